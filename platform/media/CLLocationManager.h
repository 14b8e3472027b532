#pragma once

// CoreLocation's location manager. There is no receiver: the manager keeps what the app set and
// asked for (accuracy, distance filter, authorisation requests, updates started). Whether location
// services are on, and the authorisation status, are the phone's settings, which tests and `corvel`
// set.
//
// Ownership: created with std::make_shared by the app; the delegate is held weakly. Main thread only.

#include <memory>

class CLLocationManager;

enum class CLAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, AuthorizedAlways = 3, AuthorizedWhenInUse = 4 };

inline constexpr double kCLLocationAccuracyBestForNavigation = -2;
inline constexpr double kCLLocationAccuracyBest = -1;

class CLLocationManagerDelegate {
public:
    virtual ~CLLocationManagerDelegate() = default;
    virtual void locationManagerDidChangeAuthorizationStatus(CLLocationManager& manager, CLAuthorizationStatus status) = 0;
};

class CLLocationManager {
public:
    CLLocationManager() = default;
    CLLocationManager(const CLLocationManager&) = delete;
    CLLocationManager& operator=(const CLLocationManager&) = delete;

    // The phone's settings
    static bool locationServicesEnabled();
    static void setLocationServicesEnabled(bool enabled);
    static CLAuthorizationStatus authorizationStatus();
    static void setAuthorizationStatus(CLAuthorizationStatus status);

    std::shared_ptr<CLLocationManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CLLocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    double distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(double metres) { distanceFilter_ = metres; }
    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double accuracy) { desiredAccuracy_ = accuracy; }

    // Requests, counted
    void requestWhenInUseAuthorization() { ++whenInUseRequests_; }
    int whenInUseRequests() const { return whenInUseRequests_; }
    void startUpdatingLocation() { updating_ = true; }
    void stopUpdatingLocation() { updating_ = false; }
    bool isUpdatingLocation() const { return updating_; }

private:
    std::weak_ptr<CLLocationManagerDelegate> delegate_;
    double distanceFilter_ = -1;  // kCLDistanceFilterNone
    double desiredAccuracy_ = kCLLocationAccuracyBest;
    int whenInUseRequests_ = 0;
    bool updating_ = false;
};
