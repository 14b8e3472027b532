/*
 * Shows a map screen in one of two modes, chosen by the creator that made it. In view mode,
 * viewDidLoad centres the map on the given coordinate and pins it. In send mode it turns on the
 * person's own position and startLocation shows a waiting overlay. Each position the map reports
 * is reverse-geocoded, and the answer goes to removeToLocation, which re-centres the map, moves
 * the single pin and enables the send button. sendLocation then hands coordinate_ and
 * addressString_, the state these steps share, to the delegate.
 */
#include "chat/media/LocationViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/media/CLGeocoder.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"

#include <cstdlib>

namespace {

std::string localized(const char* key)
{
    return Bundle::mainBundle().localizedStringForKey(key, "");
}

// The span the phone keeps is a single-precision 0.01.
constexpr double kSpanDegrees = double(0.01f);

}  // namespace

std::shared_ptr<LocationViewController> LocationViewController::initWithLocation(CLLocationCoordinate2D coordinate)
{
    auto screen = std::make_shared<LocationViewController>();
    screen->isSendLocation_ = false;
    screen->coordinate_ = coordinate;
    return screen;
}

std::shared_ptr<LocationViewController> LocationViewController::initWithNibName()
{
    auto screen = std::make_shared<LocationViewController>();
    screen->isSendLocation_ = true;
    return screen;
}

std::shared_ptr<LocationViewController> LocationViewController::defaultLocation()
{
    // A function-local static is built once, on the first call, and is never released. Every
    // caller gets the same screen, so its pin, coordinate and address carry over from one use to
    // the next.
    static std::shared_ptr<LocationViewController> shared = initWithNibName();
    return shared;
}

std::shared_ptr<LocationViewController> LocationViewController::self()
{
    // shared_from_this works only on an object already owned by a shared_ptr. The creators above
    // guarantee that through make_shared, so viewDidLoad and startLocation must not run on a
    // screen built any other way.
    return std::static_pointer_cast<LocationViewController>(shared_from_this());
}

void LocationViewController::viewDidLoad()
{
    setTitle(localized("location.messageType"));
    auto back = UIButton::buttonWithType(UIButtonType::Custom);
    back->setFrame({0, 0, 44, 44});
    back->setImage(UIImage::imageNamed("back.png"), UIControlStateNormal);
    // Pops whatever screen is on top of the navigation stack; with no navigation controller the
    // tap does nothing.
    back->addTarget(this, [this](UIControl*) {
        if (UINavigationController* navigation = navigationController())
            navigation->popViewControllerAnimated(true);
    }, UIControlEventTouchUpInside);
    navigationItem().setLeftBarButtonItem(UIBarButtonItem::withCustomView(back));

    mapView_ = std::make_shared<MKMapView>(view()->bounds());
    // Held weakly, so the map never keeps the screen alive.
    mapView_->setDelegate(std::weak_ptr<MKMapViewDelegate>(self()));
    mapView_->setMapType(MKMapType::Standard);
    mapView_->setZoomEnabled(true);
    view()->addSubview(mapView_);

    // View mode needs no location manager and no send button: the pin goes straight onto
    // coordinate_.
    if (!isSendLocation_) {
        removeToLocation(coordinate_);
        return;
    }
    mapView_->setShowsUserLocation(true);
    auto send = UIButton::buttonWithType(UIButtonType::Custom);
    send->setFrame({0, 0, 60, 44});
    send->setTitle(localized("send"), UIControlStateNormal);
    // The colour is RGB 32, 134, 158, each scaled to the 0–1 range the call takes.
    send->setTitleColor(UIColor::colorWithRed(32 / 255.0, 134 / 255.0, 158 / 255.0, 1), UIControlStateNormal);
    send->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    send->addTarget(this, [this](UIControl*) { sendLocation(); }, UIControlEventTouchUpInside);
    sendItem_ = UIBarButtonItem::withCustomView(send);
    // The button stays off until a geocoded position reaches removeToLocation.
    sendItem_->setEnabled(false);
    navigationItem().setRightBarButtonItem(sendItem_);
    startLocation();
}

void LocationViewController::startLocation()
{
    // When location services are off, no manager is made, yet the overlay is still shown and send
    // stays disabled.
    if (CLLocationManager::locationServicesEnabled()) {
        locationManager_ = std::make_shared<CLLocationManager>();
        locationManager_->setDelegate(std::weak_ptr<CLLocationManagerDelegate>(self()));
        // Position updates arrive only after a move of at least 5 metres.
        locationManager_->setDistanceFilter(5);
        locationManager_->setDesiredAccuracy(kCLLocationAccuracyBestForNavigation);
        // atof reads only the leading number: "8.1" gives 8.1, which asks; "7.1.2" gives 7.1,
        // which skips the request.
        if (std::atof(UIDevice::currentDevice().systemVersion().c_str()) >= 8)
            locationManager_->requestWhenInUseAuthorization();
    }
    // Turning send off again on a restart keeps an earlier coordinate from being sent before a new
    // one is found.
    if (isSendLocation_ && sendItem_)
        sendItem_->setEnabled(false);
    showHudInView(view().get(), localized("location.ongoning"));
}

void LocationViewController::mapViewDidUpdateUserLocation(MKMapView&, const MKUserLocation& userLocation)
{
    auto geocoder = std::make_shared<CLGeocoder>();
    // Copied now, so the pin lands where the person was when this update came, not wherever they
    // are when the answer arrives.
    CLLocationCoordinate2D coordinate = userLocation.coordinate();
    // The answer holds the screen (and its geocoder) until it comes.
    geocoder->reverseGeocodeLocation(userLocation.location, [screen = self(), geocoder, coordinate](
                                                                const std::vector<CLPlacemark>& placemarks,
                                                                const NSError* error) {
        // On failure or an empty answer, the overlay, the send button and the earlier address are
        // all left as they are.
        if (error || placemarks.empty())
            return;
        // The first placemark's name becomes the address that sendLocation passes on.
        screen->addressString_ = placemarks.front().name;
        screen->removeToLocation(coordinate);
    });
}

void LocationViewController::mapViewDidFailToLocateUserWithError(MKMapView&, const NSError& error)
{
    hideHud();
    // Only an error with code 0 shows an alert with the recovery suggestion; every other code just
    // hides the overlay.
    if (error.code != 0)
        return;
    auto alert = std::make_shared<UIAlertView>("", error.userInfo["NSLocalizedRecoverySuggestion"].description(),
                                               std::weak_ptr<UIAlertViewDelegate>(), localized("ok"));
    alert->show();
}

void LocationViewController::locationManagerDidChangeAuthorizationStatus(CLLocationManager& manager,
                                                                         CLAuthorizationStatus status)
{
    // Asks again each time the status reports it has not been decided.
    if (status == CLAuthorizationStatus::NotDetermined)
        manager.requestWhenInUseAuthorization();
}

void LocationViewController::removeToLocation(CLLocationCoordinate2D coordinate)
{
    hideHud();
    coordinate_ = coordinate;
    if (mapView_) {
        // A span of 0.01 degrees of latitude is about 1.1 km. regionThatFits adjusts the region to
        // the map's shape before it is animated there.
        MKCoordinateRegion region = MKCoordinateRegionMake(coordinate, {kSpanDegrees, kSpanDegrees});
        mapView_->setRegion(mapView_->regionThatFits(region), true);
    }
    if (isSendLocation_ && sendItem_)
        sendItem_->setEnabled(true);
    createAnnotationWithCoords(coordinate);
}

void LocationViewController::createAnnotationWithCoords(CLLocationCoordinate2D coordinate)
{
    // One pin lives for the whole life of the screen. On later calls it is taken off the map,
    // moved, and put back, so the map never shows two pins.
    if (!annotation_)
        annotation_ = std::make_shared<MKPointAnnotation>();
    else if (mapView_)
        mapView_->removeAnnotation(annotation_.get());
    annotation_->coordinate = coordinate;
    if (mapView_)
        mapView_->addAnnotation(annotation_);
}

void LocationViewController::sendLocation()
{
    // The delegate is weak: if it is gone, nothing is sent, but the screen still pops.
    if (auto receiver = delegate())
        receiver->sendLocationLatitude(coordinate_.latitude, coordinate_.longitude, addressString_);
    if (UINavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
