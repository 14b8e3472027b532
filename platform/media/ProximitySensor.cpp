#include "platform/media/ProximitySensor.h"

#include "platform/ui/UIDevice.h"

namespace {

bool present = true;
bool close = false;

} // namespace

bool ProximitySensor::isPresent()
{
    return present;
}

void ProximitySensor::setPresent(bool value)
{
    present = value;
    if (!present)
        UIDevice::currentDevice().setProximityMonitoringEnabled(false);
}

bool ProximitySensor::isClose()
{
    return close;
}

void ProximitySensor::setClose(bool value)
{
    bool before = UIDevice::currentDevice().proximityState();
    close = value;
    if (UIDevice::currentDevice().proximityState() != before)
        UIDevice::currentDevice().postProximityStateChange();
}
