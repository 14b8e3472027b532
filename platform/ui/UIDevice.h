#pragma once

// The device the app runs on, UIKit's UIDevice, for what the app asks of it: the operating system's
// version text. There is no phone here, so the version is a setting ("9.3" unless set).
//
// One instance per process (currentDevice()); main thread only.

#include <string>

class UIDevice {
public:
    static UIDevice& currentDevice();

    const std::string& systemVersion() const { return systemVersion_; }
    void setSystemVersion(std::string version) { systemVersion_ = std::move(version); }

    UIDevice(const UIDevice&) = delete;
    UIDevice& operator=(const UIDevice&) = delete;

private:
    UIDevice() = default;
    std::string systemVersion_ = "9.3";
};
