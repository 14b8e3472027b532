/*
 * Keeps a map view's region, pins and settings without drawing anything, and turns the reported
 * position of the person into delegate calls. setRegion stores only what regionThatFits returns,
 * so region() always holds a finite centre on the globe and spans within range. seenText sums up
 * the region, the pin count and the pin titles, and descriptionExtras adds that text to the view's
 * description.
 */
#include "platform/media/MKMapView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

MKCoordinateRegion MKCoordinateRegionMake(CLLocationCoordinate2D center, MKCoordinateSpan span)
{
    return {center, span};
}

namespace {

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

std::string degrees(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

}  // namespace

void MKMapView::setRegion(const MKCoordinateRegion& region, bool)
{
    region_ = regionThatFits(region);
}

MKCoordinateRegion MKMapView::regionThatFits(const MKCoordinateRegion& region) const
{
    MKCoordinateRegion fitted;
    // NaN or infinity becomes 0 before clamping. A latitude past a pole is pinned to it, so 95
    // becomes 90.
    fitted.center.latitude = std::clamp(finiteOr(region.center.latitude, 0), -90.0, 90.0);
    fitted.center.longitude = finiteOr(region.center.longitude, 0);
    if (fitted.center.longitude < -180.0 || fitted.center.longitude > 180.0) {
        // This wraps into [-180, 180): 190 gives fmod(370, 360) = 10, then minus 180 gives -170.
        // fmod keeps the sign, so -190 gives -10, then +360 = 350, then -180 = 170.
        double wrapped = std::fmod(fitted.center.longitude + 180.0, 360.0);
        fitted.center.longitude = (wrapped < 0 ? wrapped + 360.0 : wrapped) - 180.0;
    }
    // Negative or non-finite spans become 0.
    fitted.span.latitudeDelta = std::clamp(finiteOr(region.span.latitudeDelta, 0), 0.0, 180.0);
    fitted.span.longitudeDelta = std::clamp(finiteOr(region.span.longitudeDelta, 0), 0.0, 360.0);
    return fitted;
}

void MKMapView::addAnnotation(const std::shared_ptr<MKPointAnnotation>& annotation)
{
    // A null pin, or a pointer already on the map, is ignored, so each pin appears once.
    if (annotation && std::find(annotations_.begin(), annotations_.end(), annotation) == annotations_.end())
        annotations_.push_back(annotation);
}

void MKMapView::removeAnnotation(const MKPointAnnotation* annotation)
{
    // Pins are matched by address, so removing a pin that is not on the map does nothing.
    std::erase_if(annotations_, [&](const auto& pin) { return pin.get() == annotation; });
}

void MKMapView::locateUser(CLLocationCoordinate2D coordinate)
{
    // The delegate is not called while the user location is hidden. A delegate that has already
    // been released is skipped.
    if (!showsUserLocation_)
        return;
    if (auto receiver = delegate())
        receiver->mapViewDidUpdateUserLocation(*this, MKUserLocation{CLLocation{coordinate}});
}

void MKMapView::failToLocateUser(long code, const std::string& recoverySuggestion)
{
    if (!showsUserLocation_)
        return;
    // The recovery suggestion goes into userInfo under NSLocalizedRecoverySuggestion, in the
    // kCLErrorDomain domain.
    NSError error{"kCLErrorDomain", code, Value::dictionary({{"NSLocalizedRecoverySuggestion", recoverySuggestion}})};
    if (auto receiver = delegate())
        receiver->mapViewDidFailToLocateUserWithError(*this, error);
}

std::string MKMapView::seenText() const
{
    std::string text = "map " + degrees(region_.center.latitude) + ", " + degrees(region_.center.longitude) + " span " +
                       degrees(region_.span.latitudeDelta) + " x " + degrees(region_.span.longitudeDelta);
    // The singular is used only for exactly one pin: "0 pins", "1 pin", "2 pins".
    text += ", " + std::to_string(annotations_.size()) + (annotations_.size() == 1 ? " pin" : " pins");
    for (const auto& pin : annotations_) {
        // Untitled pins count toward the total but add no quoted title.
        if (!pin->title.empty())
            text += " \"" + pin->title + "\"";
    }
    return text;
}

void MKMapView::descriptionExtras(std::vector<std::string>& extras) const
{
    extras.push_back(seenText());
}
