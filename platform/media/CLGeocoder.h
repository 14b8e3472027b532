#pragma once

// CoreLocation's reverse geocoder. There is no map service: the answer for every place is a setting
// (the name of the place, or a failure), which tests and `corvel` make. The answer comes on the main
// queue, after the caller has returned, as the phone's does.
//
// Ownership: created with std::make_shared; an answer on its way keeps what its completion holds.
// Main thread only.

#include "platform/foundation/NSError.h"
#include "platform/media/CLLocation.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct CLPlacemark {
    std::string name;
    CLLocation location;
};

class CLGeocoder {
public:
    // Placemarks (none when the place has no name) and the error, when there is one.
    using Completion = std::function<void(const std::vector<CLPlacemark>& placemarks, const NSError* error)>;

    CLGeocoder() = default;
    CLGeocoder(const CLGeocoder&) = delete;
    CLGeocoder& operator=(const CLGeocoder&) = delete;

    void reverseGeocodeLocation(const CLLocation& location, Completion completion);

    // The answer every geocoder gives from now on: the name of any place (empty: no placemark), or,
    // with `failure` set, that error.
    static void setAnswer(std::string placeName, std::optional<NSError> failure = std::nullopt);
};
