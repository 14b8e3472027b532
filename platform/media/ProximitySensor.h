#pragma once

// The phone's proximity sensor: whether the phone has one and whether something (the user's face) is
// close to it. A test or `corvel` moves the phone; UIDevice reports the state, and posts
// UIDeviceProximityStateDidChangeNotification when it changes, while the app has monitoring on.
// Main thread only.

class ProximitySensor {
public:
    ProximitySensor() = delete;

    // Whether the phone has a sensor (default true).
    static bool isPresent();
    static void setPresent(bool present);

    // Whether the phone is close to the user's face.
    static bool isClose();
    static void setClose(bool close);
};
