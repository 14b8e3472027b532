#pragma once

// The device the app runs on, UIKit's UIDevice, for what the app asks of it: the operating system's
// version text and the proximity sensor. There is no phone here, so the version is a setting ("9.3"
// unless set) and the sensor is the ProximitySensor stand-in (platform/media), which hands the device
// its readings as they change.
//
// One instance per process (currentDevice()); main thread only.

#include <string>

inline constexpr const char* UIDeviceProximityStateDidChangeNotification = "UIDeviceProximityStateDidChangeNotification";

class UIDevice {
public:
    static UIDevice& currentDevice();

    const std::string& systemVersion() const { return systemVersion_; }
    void setSystemVersion(std::string version) { systemVersion_ = std::move(version); }

    // Monitoring stays off on a phone without a sensor.
    bool isProximityMonitoringEnabled() const { return proximityMonitoringEnabled_; }
    void setProximityMonitoringEnabled(bool enabled);
    // Whether the phone is close to the user, while monitoring is on; false otherwise.
    bool proximityState() const;
    // What the sensor reads: whether the phone has one and whether something is close to it. A change
    // of the state the app sees posts UIDeviceProximityStateDidChangeNotification with the device as
    // its object; losing the sensor turns monitoring off.
    void setProximitySensorReadings(bool present, bool close);

    UIDevice(const UIDevice&) = delete;
    UIDevice& operator=(const UIDevice&) = delete;

private:
    UIDevice() = default;
    void postProximityStateChange();

    std::string systemVersion_ = "9.3";
    bool proximityMonitoringEnabled_ = false;
    bool proximitySensorPresent_ = true;
    bool proximitySensorClose_ = false;
};
