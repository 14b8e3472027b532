/*
 * Tests router events: a view's routerEventWithName climbs from view to superview until a view
 * controller handles it. The recording controller overrides the handler and stores each name with
 * its payload, so the test can see what reached the screen and what was dropped.
 */
#include "UiTestSupport.h"

#include "platform/ui/ResponderObject.h"

namespace {

class DispatchingController : public UIViewController {
public:
    void routerEventWithName(const std::string& name, const Value& userInfo) override
    {
        events.push_back({name, userInfo});
    }
    std::vector<std::pair<std::string, Value>> events;
};

} // namespace

TEST(RouterEventTest, EventsClimbFromADeepViewToTheScreen)
{
    auto controller = std::make_shared<DispatchingController>();
    auto middle = std::make_shared<UIView>();
    auto leaf = std::make_shared<UIView>();
    controller->view()->addSubview(middle);
    middle->addSubview(leaf);

    // The payload holds a ResponderObject wrapping the leaf, so the test can check that the object
    // arrives unchanged after climbing two views.
    Value info = Value::dictionary({{"cell", Value(std::make_shared<ResponderObject>(leaf))}});
    leaf->routerEventWithName("kTapped", info);
    ASSERT_EQ(controller->events.size(), 1u);
    EXPECT_EQ(controller->events[0].first, "kTapped");
    // asObjectOf gives back the wrapped object only if it has that type; otherwise it gives a
    // false value, which the ASSERT catches.
    auto carried = controller->events[0].second["cell"].asObjectOf<ResponderObject>();
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->responder(), leaf);

    // A view in no screen drops the event at the end of its chain.
    auto loose = std::make_shared<UIView>();
    loose->routerEventWithName("kTapped", Value());
    // The loose view has no controller above it, so the count stays at one.
    EXPECT_EQ(controller->events.size(), 1u);
}
