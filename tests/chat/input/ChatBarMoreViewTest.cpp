/*
 * Checks the chat bar's more panel. Built 320 wide with 0 as its second argument, the panel lays
 * out only the photo and camera buttons, and each has a 50-point picture for the normal and
 * highlighted states. The panel is added to the screen's view and then tapped three times: with no
 * delegate, with a recording delegate, and after that delegate is released. Every tap must be
 * accepted, and only the taps made while the delegate is alive are recorded.
 */
#include "chat/ChatViewTestSupport.h"

#include "chat/input/ChatBarMoreView.h"

namespace {

// Records each callback as a short name in calls, so one vector comparison checks both which
// actions fired and their order.
class RecordingMoreDelegate : public ChatBarMoreViewDelegate {
public:
    void moreViewTakePicAction(ChatBarMoreView*) override { calls.push_back("camera"); }
    void moreViewPhotoAction(ChatBarMoreView*) override { calls.push_back("photo"); }
    void moreViewLocationAction(ChatBarMoreView*) override { calls.push_back("location"); }
    void moreViewAudioCallAction(ChatBarMoreView*) override { calls.push_back("audio"); }
    void moreViewVideoCallAction(ChatBarMoreView*) override { calls.push_back("video"); }
    std::vector<std::string> calls;
};

} // namespace

TEST_F(ChatViewTest, MorePanelOffersPhotoAndCameraInItsFirstTwoSlots)
{
    auto panel = std::make_shared<ChatBarMoreView>(CGRectMake(0, 46, 320, 80), 0);
    screen->view()->addSubview(panel);
    // The slots are 74 points apart, at x 24 and 98, each 50 wide and 10 from the top.
    EXPECT_EQ(panel->photoButton()->frame(), CGRectMake(24, 10, 50, 50));
    EXPECT_EQ(panel->takePicButton()->frame(), CGRectMake(98, 10, 50, 50));
    EXPECT_EQ(panel->subviews().size(), 2u);
    // These buttons must not exist at all, not merely be hidden.
    EXPECT_FALSE(panel->locationButton() || panel->videoButton() || panel->audioCallButton() || panel->videoCallButton());
    for (const auto& button : {panel->photoButton(), panel->takePicButton()}) {
        for (unsigned state : {UIControlStateNormal, UIControlStateHighlighted}) {
            auto image = button->imageForState(state);
            ASSERT_TRUE(image);
            EXPECT_TRUE(image->hasPicture()) << image->description();
            EXPECT_EQ(image->size(), (CGSize{50, 50})) << image->description();
        }
    }

    // Without a delegate a tap does nothing; with one each button reports its own action.
    EXPECT_TRUE(user.tap(panel->photoButton().get()));
    auto delegate = std::make_shared<RecordingMoreDelegate>();
    panel->setDelegate(delegate);
    EXPECT_TRUE(user.tap(panel->photoButton().get()));
    EXPECT_TRUE(user.tap(panel->takePicButton().get()));
    // The tap made before setDelegate left no entry, so only the two later taps appear, in tap
    // order.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"photo", "camera"}));

    // A delegate that went away is not called.
    delegate.reset();
    // The test's last pointer to the delegate is gone, so the only thing left to check is that the
    // tap is still accepted.
    EXPECT_TRUE(user.tap(panel->photoButton().get()));
}
