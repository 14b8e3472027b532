#include "platform/ui/UIDevice.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/ProximitySensor.h"

UIDevice& UIDevice::currentDevice()
{
    static UIDevice device;
    return device;
}

void UIDevice::setProximityMonitoringEnabled(bool enabled)
{
    enabled = enabled && ProximitySensor::isPresent();
    if (enabled == proximityMonitoringEnabled_)
        return;
    bool before = proximityState();
    proximityMonitoringEnabled_ = enabled;
    if (proximityState() != before)
        postProximityStateChange();
}

bool UIDevice::proximityState() const
{
    return proximityMonitoringEnabled_ && ProximitySensor::isClose();
}

void UIDevice::postProximityStateChange()
{
    NotificationCenter::defaultCenter().post(UIDeviceProximityStateDidChangeNotification, this);
}
