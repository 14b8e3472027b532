/*
 * Checks the recording overlay in two parts. The first is the mapping from a sound level to one of
 * the numbered feedback pictures. The second is how the record button's touch events switch the
 * label's text and colour and start or drop the level timer, which ticks every 0.05 seconds.
 */
#include "chat/voice/RecordView.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

namespace {

// Each picture covers a band of 0.05 that includes its top: 0.05 still shows 002 while 0.051 shows
// 003, 0.9001 already reaches 020, and zero or a negative level stays on 001.
TEST(RecordViewTest, LevelPicturesStepEveryFiveHundredths)
{
    struct Case {
        double level;
        const char* image;
    } cases[] = {
        {0, "VoiceSearchFeedback001"},     {-0.5, "VoiceSearchFeedback001"}, {0.01, "VoiceSearchFeedback002"},
        {0.05, "VoiceSearchFeedback002"},  {0.051, "VoiceSearchFeedback003"}, {0.15, "VoiceSearchFeedback004"},
        {0.90, "VoiceSearchFeedback019"},  {0.9001, "VoiceSearchFeedback020"}, {0.95, "VoiceSearchFeedback020"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordView::voiceImageNameForLevel(c.level), c.image) << c.level;
}

TEST(RecordViewTest, TouchesSwitchTheTextAndTheLevelTimer)
{
    // A 140-point square gives the animation a 120 by 130 frame, 10 points in from each side, and
    // gives the label a 130-point width, 5 points in and 110 points down.
    auto view = std::make_shared<RecordView>(CGRectMake(0, 0, 140, 140));
    EXPECT_EQ(view->recordAnimationView()->frame(), CGRectMake(10, 0, 120, 130));
    EXPECT_EQ(view->textLabel()->frame(), CGRectMake(5, 110, 130, 25));
    EXPECT_EQ(view->recordAnimationView()->image()->name(), "VoiceSearchFeedback001");
    const std::string upCancel = view->textLabel()->text();
    EXPECT_FALSE(upCancel.empty());

    view->recordButtonTouchDown();
    ASSERT_TRUE(view->timer());
    EXPECT_TRUE(view->timer()->isValid());
    EXPECT_DOUBLE_EQ(view->timer()->interval(), 0.05);

    // Dragging out swaps in a different prompt on a red background; dragging back restores the
    // first text on a clear background.
    view->recordButtonDragOutside();
    EXPECT_NE(view->textLabel()->text(), upCancel);
    EXPECT_EQ(view->textLabel()->backgroundColor(), UIColor::redColor());
    view->recordButtonDragInside();
    EXPECT_EQ(view->textLabel()->text(), upCancel);
    EXPECT_EQ(view->textLabel()->backgroundColor(), UIColor::clearColor());

    // Lifting the finger inside leaves the view with no timer at all, not just a stopped one.
    view->recordButtonTouchUpInside();
    EXPECT_FALSE(view->timer());
}

} // namespace
