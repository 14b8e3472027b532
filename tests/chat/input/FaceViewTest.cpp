/*
 * Checks the emoji panel built by FaceView::create and its inner FacialView grid. The grid's
 * subviews start with the delete key at index 0 and the send key at index 1. They are followed by
 * 35 face buttons tagged 0 to 34 and laid out eight to a row. The helpers find keys by those
 * positions and tags. The fixture builds a 320x200 panel. The tests cover layout, each face's code
 * in the text tree, forwarding to the delegate, dropped taps and stringIsFace.
 */
#include "chat/input/FaceButton.h"
#include "chat/input/FaceView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Turns each callback into one string so a whole sequence of taps is checked by one vector
// comparison; a deletion from the grid arrives with empty text and gives "delete:".
class RecordingFaceDelegate : public FaceDelegate {
public:
    void selectedFacialView(const std::string& text, bool isDelete) override
    {
        events.push_back((isDelete ? "delete:" : "face:") + text);
    }
    void sendFace() override { events.push_back("send"); }

    std::vector<std::string> events;
};

// Searches the subviews in order for a matching tag; a view whose tag matches but is not a
// FaceButton is skipped, and null means no face has that tag, which is how the test shows there is
// no face 35.
FaceButton* faceKey(const FacialView& grid, long index)
{
    for (const auto& view : grid.subviews()) {
        if (view->tag() == index)
            if (auto* face = dynamic_cast<FaceButton*>(view.get()))
                return face;
    }
    return nullptr;
}

// Depends on the delete key being the grid's first subview; at throws std::out_of_range on an
// empty grid, and the cast gives null if that view is not a UIButton.
UIButton* deleteKey(const FacialView& grid)
{
    return dynamic_cast<UIButton*>(grid.subviews().at(0).get());
}

// Depends on the send key coming second, right after the delete key.
UIButton* sendKey(const FacialView& grid)
{
    return dynamic_cast<UIButton*>(grid.subviews().at(1).get());
}

// The panel as the input bar makes it: 200 points high on a 320-point screen.
class FaceViewTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so panel is built before grid binds to its
    // facialView; swapping the two fields would read panel before it exists.
    std::shared_ptr<FaceView> panel = FaceView::create(CGRectMake(0, 200, 320, 200));
    FacialView& grid = *panel->facialView();
};

TEST_F(FaceViewTest, GridHoldsTheFacesThenSendAndDeleteInTheBottomRow)
{
    // The grid is inset 5 points on each side: 320 − 10 = 310 wide and 200 − 10 = 190 high.
    EXPECT_EQ(grid.frame(), CGRectMake(5, 5, 310, 190));
    ASSERT_EQ(grid.subviews().size(), 2u + 35u);
    // Each cell is 310 / 8 = 38.75 points wide and 38 high, so five rows fill the 190-point grid.
    double w = 310.0 / 8, h = 38;

    ASSERT_NE(deleteKey(grid), nullptr);
    EXPECT_EQ(deleteKey(grid)->tag(), FacialView::deleteKeyTag);
    EXPECT_EQ(deleteKey(grid)->frame(), CGRectMake(7 * w, 4 * h, w, h));
    EXPECT_EQ(deleteKey(grid)->displayImageName(), "faceDelete");

    // Send sits in column 6 (counting from 0) of the bottom row. It is widened 10 points to the
    // left and inset 5 at top and bottom, which gives x = 6w − 10, y = 4h + 5 and a height of 38 −
    // 10 = 28.
    EXPECT_EQ(sendKey(grid)->frame(), CGRectMake(6 * w - 10, 4 * h + 5, w + 10, h - 10));
    EXPECT_EQ(sendKey(grid)->currentTitle(), "发送");

    UIButton* first = faceKey(grid, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->currentTitle(), "😊");
    EXPECT_EQ(first->frame(), CGRectMake(0, 0, w, h));
    EXPECT_EQ(first->titleLabel().font().fontName, "AppleColorEmoji");
    EXPECT_EQ(faceKey(grid, 7)->frame(), CGRectMake(7 * w, 0, w, h));
    UIButton* last = faceKey(grid, 34);
    EXPECT_EQ(last->currentTitle(), "👍");
    // Face 34 is in row 34 / 8 = 4 and column 34 % 8 = 2, so the bottom row holds only faces 32 to
    // 34 ahead of the send and delete keys.
    EXPECT_EQ(last->frame(), CGRectMake(2 * w, 4 * h, w, h));
    EXPECT_EQ(faceKey(grid, 35), nullptr);
}

TEST_F(FaceViewTest, EachFaceShowsItsCodeInTheTextTree)
{
    FaceButton* face = faceKey(grid, 1);
    ASSERT_NE(face, nullptr);
    // The face's emoji and its text code, joined by one space.
    EXPECT_EQ(face->seenText(), "😃 [:D]");
    // The panel's tree description quotes each face's title and then code=, so the first face's
    // code can be found there too.
    EXPECT_NE(panel->treeDescription().find("\"😊\" code=[):]"), std::string::npos) << panel->treeDescription();
}

TEST_F(FaceViewTest, TapsReachTheDelegateAsFacesDeletionsAndSend)
{
    auto delegate = std::make_shared<RecordingFaceDelegate>();
    panel->setDelegate(delegate);

    // Face, then delete, then send; the delegate must see them in this order.
    faceKey(grid, 2)->sendActionsForControlEvents(UIControlEventTouchUpInside);
    deleteKey(grid)->sendActionsForControlEvents(UIControlEventTouchUpInside);
    sendKey(grid)->sendActionsForControlEvents(UIControlEventTouchUpInside);

    EXPECT_EQ(delegate->events, (std::vector<std::string> { "face:😉", "delete:", "send" }));
}

TEST_F(FaceViewTest, TapsWithoutADelegateAreDropped)
{
    auto gone = std::make_shared<RecordingFaceDelegate>();
    panel->setDelegate(gone);
    // With the panel's delegate released, the face tap and the send tap below are recorded
    // nowhere.
    gone.reset();  // the input bar went away
    faceKey(grid, 0)->sendActionsForControlEvents(UIControlEventTouchUpInside);
    sendKey(grid)->sendActionsForControlEvents(UIControlEventTouchUpInside);

    // A grid without its panel drops taps too, and reports again once it has a delegate.
    grid.setDelegate({});
    faceKey(grid, 3)->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto later = std::make_shared<RecordingFaceDelegate>();
    panel->setDelegate(later);
    // The aliasing constructor shares ownership of panel while pointing at its FacialViewDelegate
    // base, which reconnects the grid to its own panel.
    grid.setDelegate(std::shared_ptr<FacialViewDelegate>(panel, static_cast<FacialViewDelegate*>(panel.get())));
    faceKey(grid, 4)->sendActionsForControlEvents(UIControlEventTouchUpInside);

    // Face 3 was tapped while the grid had no delegate, so only face 4 reaches later.
    EXPECT_EQ(later->events, (std::vector<std::string> { "face:😋" }));
}

TEST_F(FaceViewTest, StringIsFaceKnowsOnlyThePanelsFaces)
{
    EXPECT_TRUE(panel->stringIsFace("😊"));
    EXPECT_TRUE(panel->stringIsFace("👍"));
    EXPECT_FALSE(panel->stringIsFace("😀"));
    EXPECT_FALSE(panel->stringIsFace("[:D]"));
    // Only the panel's own emoji match: an emoji outside the panel, even a face's own text code,
    // and empty input are all rejected.
    EXPECT_FALSE(panel->stringIsFace(""));
}

}  // namespace
