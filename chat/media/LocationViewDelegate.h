#pragma once

#include <string>

// Receives the place chosen on the location screen in its send mode.
class LocationViewDelegate {
public:
    virtual ~LocationViewDelegate() = default;
    virtual void sendLocationLatitude(double latitude, double longitude, const std::string& address) = 0;
};
