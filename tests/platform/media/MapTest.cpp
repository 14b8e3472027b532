/*
 * Checks the map view, the geocoder and location reporting. Requested regions are brought onto the
 * globe, and the user's position reaches the map delegate only while the map shows the user.
 * Location failures arrive as errors, pins are kept once each, and reverse geocoding answers
 * asynchronously with a result set in advance. CLGeocoder::setAnswer is static, so the geocoder
 * test resets it at the end.
 */
#include "support/MainLoop.h"

#include "platform/media/CLGeocoder.h"
#include "platform/media/CLLocationManager.h"
#include "platform/media/MKMapView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Keeps every reported coordinate and error in the order they arrive.
struct MapLog : MKMapViewDelegate {
    void mapViewDidUpdateUserLocation(MKMapView&, const MKUserLocation& user) override { located.push_back(user.coordinate()); }
    void mapViewDidFailToLocateUserWithError(MKMapView&, const NSError& error) override { errors.push_back(error); }
    std::vector<CLLocationCoordinate2D> located;
    std::vector<NSError> errors;
};

TEST(MapTest, RegionsAreKeptOnTheGlobe)
{
    MKMapView map;
    struct Case {
        MKCoordinateRegion asked;
        MKCoordinateRegion shown;
    } cases[] = {
        {{{39.9042, 116.4074}, {0.01, 0.01}}, {{39.9042, 116.4074}, {0.01, 0.01}}},
        {{{95, 190}, {200, 400}}, {{90, -170}, {180, 360}}},
        {{{-91, -181}, {-1, 0}}, {{-90, 179}, {0, 0}}},
        {{{NAN, INFINITY}, {NAN, 1}}, {{0, 0}, {0, 1}}},
    };
    for (const Case& c : cases) {
        map.setRegion(c.asked, true);
        EXPECT_NEAR(map.region().center.latitude, c.shown.center.latitude, 1e-9);
        EXPECT_NEAR(map.region().center.longitude, c.shown.center.longitude, 1e-9);
        EXPECT_EQ(map.region().span, c.shown.span);
    }
}

TEST(MapTest, ThePersonsPositionReachesTheDelegateOnlyWhileTheMapShowsIt)
{
    auto map = std::make_shared<MKMapView>();
    auto log = std::make_shared<MapLog>();
    map->setDelegate(log);
    // Before showsUserLocation is set, a position fix is dropped, so the log stays empty.
    map->locateUser({31.23, 121.47});
    EXPECT_TRUE(log->located.empty());
    map->setShowsUserLocation(true);
    map->locateUser({31.23, 121.47});
    // The text passed here comes back under NSLocalizedRecoverySuggestion in the error's userInfo.
    map->failToLocateUser(0, "请在设置中打开定位服务");
    ASSERT_EQ(log->located.size(), 1u);
    EXPECT_EQ(log->located[0], (CLLocationCoordinate2D{31.23, 121.47}));
    ASSERT_EQ(log->errors.size(), 1u);
    EXPECT_EQ(log->errors[0].userInfo["NSLocalizedRecoverySuggestion"].description(), "请在设置中打开定位服务");
}

TEST(MapTest, PinsAreListedOnceAndShownWithTheRegion)
{
    MKMapView map;
    auto pin = std::make_shared<MKPointAnnotation>(MKPointAnnotation{{39.9, 116.4}, ""});
    map.addAnnotation(pin);
    // Adding the same pin twice keeps one, as the "1 pin" in seenText shows.
    map.addAnnotation(pin);
    map.setRegion({{39.9, 116.4}, {0.01, 0.01}}, false);
    EXPECT_EQ(map.seenText(), "map 39.900000, 116.400000 span 0.010000 x 0.010000, 1 pin");
    map.removeAnnotation(pin.get());
    EXPECT_TRUE(map.annotations().empty());
}

TEST(GeocoderTest, AnswersFromTheSettingAfterTheCallerReturns)
{
    struct Case {
        const char* name;
        std::string placeName;
        std::optional<NSError> failure;
        size_t placemarks;
        bool error;
    } cases[] = {
        {"named", "北京市东城区", std::nullopt, 1, false},
        {"no name", "", std::nullopt, 0, false},
        {"failure", "北京", NSError{"kCLErrorDomain", 2, Value()}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is static and set for each case before the geocoder is made; it is reset to
        // an empty name after the loop so later tests get no leftover answer.
        CLGeocoder::setAnswer(c.placeName, c.failure);
        CLGeocoder geocoder;
        bool answered = false;
        geocoder.reverseGeocodeLocation({{39.9, 116.4}}, [&](const std::vector<CLPlacemark>& placemarks, const NSError* error) {
            answered = true;
            EXPECT_EQ(placemarks.size(), c.placemarks);
            if (!placemarks.empty()) {
                EXPECT_EQ(placemarks[0].name, c.placeName);
            }
            EXPECT_EQ(error != nullptr, c.error);
        });
        // The handler must not run inside reverseGeocodeLocation; it runs only once spinUntil lets
        // pending work go on.
        EXPECT_FALSE(answered);
        ASSERT_TRUE(spinUntil([&] { return answered; }));
    }
    CLGeocoder::setAnswer("");
}

}  // namespace
