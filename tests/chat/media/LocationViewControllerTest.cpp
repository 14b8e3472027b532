/*
 * Checks both modes of LocationViewController, each pushed onto a navigation controller that the
 * fixture makes the window's root. initWithLocation shows a received point with one pin, and it
 * has no location manager and no send button. initWithNibName starts a location manager and shows
 * a locating overlay, and it enables send only after the geocoder names a position. The
 * location-services switch and the geocoder's canned answer are process-wide. SetUp sets them, and
 * TearDown turns services back on and clears the answer. Locating and failing are driven by hand
 * through the map view, and the main run loop is drained where the controller works
 * asynchronously.
 */
#include "chat/ChatViewTestSupport.h"
#include "support/MainLoop.h"

#include "chat/media/LocationViewController.h"
#include "platform/media/CLGeocoder.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationController.h"

namespace {

// Collects every location handed to the delegate, so a test can check the coordinates and address
// of each send.
struct SentPlaces : LocationViewDelegate {
    void sendLocationLatitude(double latitude, double longitude, const std::string& address) override
    {
        sent.push_back({latitude, longitude, address});
    }
    struct Place {
        double latitude, longitude;
        std::string address;
    };
    std::vector<Place> sent;
};

class LocationViewControllerTest : public ChatViewTest {
protected:
    void SetUp() override
    {
        ChatViewTest::SetUp();
        navigation = std::make_shared<UINavigationController>(screen);
        window->setRootViewController(navigation);
        CLLocationManager::setLocationServicesEnabled(true);
        CLGeocoder::setAnswer("北京市东城区东长安街");
    }
    void TearDown() override
    {
        CLGeocoder::setAnswer("");
        CLLocationManager::setLocationServicesEnabled(true);
        ChatViewTest::TearDown();
    }
    // Pushes with animation, then drains the main loop so that the push and the controller's setup
    // have finished before any check.
    void open(const std::shared_ptr<LocationViewController>& location)
    {
        navigation->pushViewController(location, true);
        RunLoop::main().runUntilIdle();
    }
    // A substring search of all visible text, used both for the overlay's message and for alerts.
    bool overlayShows(const std::string& text)
    {
        return user.screenText().find(text) != std::string::npos;
    }

    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(LocationViewControllerTest, AReceivedLocationIsCentredWithAHundredthOfADegreeAndOneUntitledPin)
{
    auto location = LocationViewController::initWithLocation({39.9087, 116.3975});
    open(location);
    EXPECT_EQ(location->title(), "位置信息");
    const MKCoordinateRegion& region = location->mapView()->region();
    EXPECT_EQ(region.center, (CLLocationCoordinate2D{39.9087, 116.3975}));
    // The span is the float 0.01 widened to double, so it is compared with double(0.01f), which is
    // not exactly 0.01.
    EXPECT_EQ(region.span.latitudeDelta, double(0.01f));
    EXPECT_EQ(region.span.longitudeDelta, double(0.01f));
    ASSERT_EQ(location->mapView()->annotations().size(), 1u);
    EXPECT_EQ(location->mapView()->annotations()[0]->title, "");
    EXPECT_FALSE(location->mapView()->showsUserLocation());
    EXPECT_EQ(location->locationManager(), nullptr);
    EXPECT_EQ(location->sendItem(), nullptr);
    // The screen text shows the region to six decimals and counts the pins.
    EXPECT_NE(user.screenText().find("map 39.908700, 116.397500 span 0.010000 x 0.010000, 1 pin"), std::string::npos)
        << user.screenText();

    // The left bar item pops the controller, leaving only the root screen.
    ASSERT_TRUE(user.tapLeftBarItem());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(LocationViewControllerTest, SendModeWaitsForANamedPositionThenSendsItAndCloses)
{
    auto places = std::make_shared<SentPlaces>();
    auto location = LocationViewController::initWithNibName();
    location->setDelegate(places);
    open(location);
    ASSERT_TRUE(location->locationManager());
    // A 5-metre distance filter at navigation accuracy, with exactly one when-in-use authorization
    // request.
    EXPECT_EQ(location->locationManager()->distanceFilter(), 5);
    EXPECT_EQ(location->locationManager()->desiredAccuracy(), kCLLocationAccuracyBestForNavigation);
    EXPECT_EQ(location->locationManager()->whenInUseRequests(), 1);
    EXPECT_TRUE(overlayShows("正在定位..."));
    ASSERT_TRUE(location->sendItem());
    EXPECT_FALSE(location->sendItem()->isEnabled());

    // A place the geocoder cannot name changes nothing.
    CLGeocoder::setAnswer("");
    location->mapView()->locateUser({31.2304, 121.4737});
    // Draining the loop lets the geocoder's reply arrive before the checks.
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(location->sendItem()->isEnabled());
    EXPECT_TRUE(location->mapView()->annotations().empty());

    CLGeocoder::setAnswer("上海市黄浦区人民大道");
    location->mapView()->locateUser({31.2304, 121.4737});
    // spinUntil runs the main loop until send is enabled; the ASSERT stops the test if it returns
    // false.
    ASSERT_TRUE(spinUntil([&] { return location->sendItem()->isEnabled(); }));
    EXPECT_EQ(location->addressString(), "上海市黄浦区人民大道");
    EXPECT_FALSE(overlayShows("正在定位..."));
    EXPECT_EQ(location->mapView()->annotations().size(), 1u);

    // The right bar item sends once with the located coordinates and the geocoded address, then
    // pops back to the root.
    ASSERT_TRUE(user.tapRightBarItem());
    ASSERT_EQ(places->sent.size(), 1u);
    EXPECT_EQ(places->sent[0].latitude, 31.2304);
    EXPECT_EQ(places->sent[0].longitude, 121.4737);
    EXPECT_EQ(places->sent[0].address, "上海市黄浦区人民大道");
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(LocationViewControllerTest, FailingToLocateShowsTheSuggestionOnlyForCodeZero)
{
    auto location = LocationViewController::initWithNibName();
    open(location);
    // Code 1 hides the overlay without an alert, so its message never reaches the screen.
    location->mapView()->failToLocateUser(1, "denied");
    EXPECT_FALSE(overlayShows("正在定位..."));
    EXPECT_EQ(user.screenText().find("denied"), std::string::npos);

    // Only code 0 raises an alert carrying the given message and a confirm button.
    location->mapView()->failToLocateUser(0, "请在设置中打开定位服务");
    std::string shown = user.screenText();
    EXPECT_NE(shown.find("请在设置中打开定位服务"), std::string::npos) << shown;
    EXPECT_NE(shown.find("确定"), std::string::npos);
}

TEST_F(LocationViewControllerTest, WithLocationServicesOffTheOverlayStaysAndNoManagerIsMade)
{
    // Switched off before the controller is built; TearDown turns it back on.
    CLLocationManager::setLocationServicesEnabled(false);
    auto location = LocationViewController::initWithNibName();
    open(location);
    EXPECT_EQ(location->locationManager(), nullptr);
    EXPECT_TRUE(overlayShows("正在定位..."));
    // The send item still exists in this mode and stays disabled.
    EXPECT_FALSE(location->sendItem()->isEnabled());
}

}  // namespace
