/*
 * Stores the phone's location settings in one static that all managers share. Services start on
 * and authorisation starts as NotDetermined, until a setter changes them.
 */
#include "platform/media/CLLocationManager.h"

namespace {

struct Settings {
    bool servicesEnabled = true;
    CLAuthorizationStatus status = CLAuthorizationStatus::NotDetermined;
};

Settings& settings()
{
    static Settings phone;
    return phone;
}

}  // namespace

bool CLLocationManager::locationServicesEnabled()
{
    return settings().servicesEnabled;
}

void CLLocationManager::setLocationServicesEnabled(bool enabled)
{
    settings().servicesEnabled = enabled;
}

CLAuthorizationStatus CLLocationManager::authorizationStatus()
{
    return settings().status;
}

void CLLocationManager::setAuthorizationStatus(CLAuthorizationStatus status)
{
    settings().status = status;
}
