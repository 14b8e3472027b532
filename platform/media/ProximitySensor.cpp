/*
 * Keeps the two readings in file-level state and, whenever either changes, passes both to
 * UIDevice, which reports them to the app.
 */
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
    UIDevice::currentDevice().setProximitySensorReadings(present, close);
}

bool ProximitySensor::isClose()
{
    return close;
}

void ProximitySensor::setClose(bool value)
{
    close = value;
    UIDevice::currentDevice().setProximitySensorReadings(present, close);
}
