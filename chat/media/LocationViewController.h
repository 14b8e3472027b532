#pragma once

// The map screen of the chat. In view mode it shows a received location: the map centred on it with
// a span of 0.01 degrees and one untitled pin. In send mode it waits under a "locating" overlay for
// the map's first position of the person, names the place with the reverse geocoder and lets the
// person send it to its delegate ("send" on the right of the bar). No screen opens send mode yet.
//
// Ownership: created with std::make_shared and pushed on a navigation controller, which owns it; it
// owns its map, pin and location manager; the delegate is held weakly. Main thread only; the map,
// the location manager and the geocoder call it on the main thread.

#include "chat/media/LocationViewDelegate.h"
#include "chat/views/UIViewControllerHUD.h"
#include "platform/media/CLLocationManager.h"
#include "platform/media/MKMapView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIViewController.h"

#include <memory>
#include <string>

class LocationViewController : public UIViewController,
                               public UIViewControllerHUD,
                               public MKMapViewDelegate,
                               public CLLocationManagerDelegate {
public:
    // View mode on `coordinate`.
    static std::shared_ptr<LocationViewController> initWithLocation(CLLocationCoordinate2D coordinate);
    // Send mode.
    static std::shared_ptr<LocationViewController> initWithNibName();
    // One shared send-mode screen, made on the first call.
    static std::shared_ptr<LocationViewController> defaultLocation();
    LocationViewController(const LocationViewController&) = delete;
    LocationViewController& operator=(const LocationViewController&) = delete;

    // State
    const std::shared_ptr<MKMapView>& mapView() const { return mapView_; }
    const std::shared_ptr<MKPointAnnotation>& annotation() const { return annotation_; }
    const std::shared_ptr<CLLocationManager>& locationManager() const { return locationManager_; }
    CLLocationCoordinate2D currentLocationCoordinate() const { return coordinate_; }
    bool isSendLocation() const { return isSendLocation_; }
    const std::string& addressString() const { return addressString_; }
    std::shared_ptr<LocationViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LocationViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // The send item on the right of the bar (send mode only).
    const std::shared_ptr<UIBarButtonItem>& sendItem() const { return sendItem_; }

    void viewDidLoad() override;

    // Locating and the pin
    void startLocation();
    void removeToLocation(CLLocationCoordinate2D coordinate);
    void createAnnotationWithCoords(CLLocationCoordinate2D coordinate);
    void sendLocation();

    // MKMapViewDelegate, CLLocationManagerDelegate
    void mapViewDidUpdateUserLocation(MKMapView& map, const MKUserLocation& userLocation) override;
    void mapViewDidFailToLocateUserWithError(MKMapView& map, const NSError& error) override;
    void locationManagerDidChangeAuthorizationStatus(CLLocationManager& manager, CLAuthorizationStatus status) override;

    LocationViewController() = default;  // for std::make_shared; use the creators above

private:
    std::shared_ptr<LocationViewController> self();

    std::shared_ptr<MKMapView> mapView_;
    std::shared_ptr<MKPointAnnotation> annotation_;
    std::shared_ptr<CLLocationManager> locationManager_;
    CLLocationCoordinate2D coordinate_;
    bool isSendLocation_ = false;
    std::string addressString_;
    std::weak_ptr<LocationViewDelegate> delegate_;
    std::shared_ptr<UIBarButtonItem> sendItem_;
};
