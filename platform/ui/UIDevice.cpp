/*
 * Holds the single device's sensor readings and monitoring flag. A notification is posted whenever
 * proximityState, which requires both monitoring and closeness, changes value.
 */
#include "platform/ui/UIDevice.h"

#include "platform/foundation/NotificationCenter.h"

UIDevice& UIDevice::currentDevice()
{
    static UIDevice device;
    return device;
}

void UIDevice::setProximityMonitoringEnabled(bool enabled)
{
    // Enabling without a sensor becomes disabling, so monitoring never turns on without one.
    enabled = enabled && proximitySensorPresent_;
    if (enabled == proximityMonitoringEnabled_)
        return;
    bool before = proximityState();
    proximityMonitoringEnabled_ = enabled;
    if (proximityState() != before)
        postProximityStateChange();
}

bool UIDevice::proximityState() const
{
    return proximityMonitoringEnabled_ && proximitySensorClose_;
}

void UIDevice::setProximitySensorReadings(bool present, bool close)
{
    bool before = proximityState();
    proximitySensorPresent_ = present;
    proximitySensorClose_ = close;
    if (!present)
        proximityMonitoringEnabled_ = false;
    if (proximityState() != before)
        postProximityStateChange();
}

void UIDevice::postProximityStateChange()
{
    NotificationCenter::defaultCenter().post(UIDeviceProximityStateDidChangeNotification, this);
}
