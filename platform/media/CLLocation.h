#pragma once

// A place on the earth (CoreLocation's coordinate and location): degrees of latitude and longitude.
// Plain values.

struct CLLocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const CLLocationCoordinate2D&) const = default;
};

struct CLLocation {
    CLLocationCoordinate2D coordinate;
};
