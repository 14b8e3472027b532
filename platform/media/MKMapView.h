#pragma once

// MapKit's map view. Nothing is drawn: the map keeps the region it shows, its pins and its settings,
// and reports the person's position as the phone's map would, when it shows the user's location:
// a test or `corvel` says where the person is (locateUser) or that locating failed (failToLocateUser).
//
// Ownership: a view like any other (owned by its superview); pins are shared with the app, the
// delegate is held weakly. Main thread only; the delegate is called on the main thread.

#include "platform/foundation/NSError.h"
#include "platform/media/CLLocation.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <string>
#include <vector>

class MKMapView;

struct MKCoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    bool operator==(const MKCoordinateSpan&) const = default;
};

struct MKCoordinateRegion {
    CLLocationCoordinate2D center;
    MKCoordinateSpan span;
    bool operator==(const MKCoordinateRegion&) const = default;
};

MKCoordinateRegion MKCoordinateRegionMake(CLLocationCoordinate2D center, MKCoordinateSpan span);

// A pin: a coordinate and an optional title.
struct MKPointAnnotation {
    CLLocationCoordinate2D coordinate;
    std::string title;
};

struct MKUserLocation {
    CLLocation location;
    CLLocationCoordinate2D coordinate() const { return location.coordinate; }
};

enum class MKMapType { Standard = 0, Satellite = 1, Hybrid = 2 };

class MKMapViewDelegate {
public:
    virtual ~MKMapViewDelegate() = default;
    virtual void mapViewDidUpdateUserLocation(MKMapView& map, const MKUserLocation& userLocation) = 0;
    virtual void mapViewDidFailToLocateUserWithError(MKMapView& map, const NSError& error) = 0;
};

class MKMapView : public UIView {
public:
    MKMapView() = default;
    explicit MKMapView(CGRect frame) { setFrame(frame); }

    // Settings
    std::shared_ptr<MKMapViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MKMapViewDelegate> delegate) { delegate_ = std::move(delegate); }
    MKMapType mapType() const { return mapType_; }
    void setMapType(MKMapType type) { mapType_ = type; }
    bool isZoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool enabled) { zoomEnabled_ = enabled; }
    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool shows) { showsUserLocation_ = shows; }

    // Region
    const MKCoordinateRegion& region() const { return region_; }
    void setRegion(const MKCoordinateRegion& region, bool animated);
    // The region the map can show that contains `region`: the centre kept on the globe, each span
    // within what the map shows at once (at most 180 degrees of latitude and 360 of longitude).
    MKCoordinateRegion regionThatFits(const MKCoordinateRegion& region) const;

    // Pins, in the order added
    const std::vector<std::shared_ptr<MKPointAnnotation>>& annotations() const { return annotations_; }
    void addAnnotation(const std::shared_ptr<MKPointAnnotation>& annotation);
    void removeAnnotation(const MKPointAnnotation* annotation);

    // The person's position, as the map learns it; nothing happens when the map does not show it.
    void locateUser(CLLocationCoordinate2D coordinate);
    // Locating failed with `code` and a recovery suggestion (NSLocalizedRecoverySuggestion).
    void failToLocateUser(long code, const std::string& recoverySuggestion);

    // "map 39.904200, 116.407400 span 0.010000 x 0.010000, 1 pin": what a person reads off the map.
    std::string seenText() const override;

protected:
    void descriptionExtras(std::vector<std::string>& extras) const override;

private:
    std::weak_ptr<MKMapViewDelegate> delegate_;
    MKMapType mapType_ = MKMapType::Standard;
    bool zoomEnabled_ = true;
    bool showsUserLocation_ = false;
    MKCoordinateRegion region_;
    std::vector<std::shared_ptr<MKPointAnnotation>> annotations_;
};
