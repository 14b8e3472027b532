/*
 * Holds one process-wide answer that every geocoder reports, and delivers it later by posting to
 * the main queue.
 */
#include "platform/media/CLGeocoder.h"

#include "platform/foundation/RunLoop.h"

namespace {

struct Answer {
    std::string placeName;
    std::optional<NSError> failure;
};

Answer& answer()
{
    static Answer setting{"", std::nullopt};
    return setting;
}

}  // namespace

void CLGeocoder::setAnswer(std::string placeName, std::optional<NSError> failure)
{
    answer() = {std::move(placeName), std::move(failure)};
}

void CLGeocoder::reverseGeocodeLocation(const CLLocation& location, Completion completion)
{
    if (!completion)
        return;
    // The answer is copied now, so a setAnswer made after this call does not change the pending
    // reply.
    Answer now = answer();
    MainQueue::post([now, location, completion] {
        std::vector<CLPlacemark> placemarks;
        // An empty name gives no placemark. A failure gives no placemark and passes its error
        // instead.
        if (!now.failure && !now.placeName.empty())
            placemarks.push_back({now.placeName, location});
        completion(placemarks, now.failure ? &*now.failure : nullptr);
    });
}
