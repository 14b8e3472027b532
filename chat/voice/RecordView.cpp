/*
 * Builds the recording overlay and keeps its picture and hint text in step with the hold-to-talk
 * button. A touch down restarts a repeating timer, whose ticks read the recorder's peak level from
 * ChatDeviceManager and show the matching picture. Drags in and out swap the hint between "up to
 * cancel" and a red "release to cancel". Lifting the finger, or destroying the view, stops the
 * timer.
 */
#include "chat/voice/RecordView.h"

#include "chat/voice/ChatDeviceManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/UIImage.h"

#include <cstdio>
#include <iterator>

namespace {

// In seconds: twenty level pictures a second.
constexpr double kLevelInterval = 0.05;
constexpr const char* kUpCancelKey = "message.toolBar.record.upCancel";
constexpr const char* kLoosenCancelKey = "message.toolBar.record.loosenCancel";

// The upper edges of the level steps, as decimals, so that a level written as one lands on its step.
constexpr double kLevelSteps[] = {0.05, 0.10, 0.15, 0.20, 0.25, 0.30, 0.35, 0.40, 0.45,
                                  0.50, 0.55, 0.60, 0.65, 0.70, 0.75, 0.80, 0.85, 0.90};

std::string localized(const char* key)
{
    return Bundle::mainBundle().localizedStringForKey(key, "");
}

} // namespace

RecordView::RecordView(CGRect frame) : UIView(frame)
{
    // The grey fill and its 0.6 alpha belong to a separate background subview, so the picture and
    // label on top are not faded with it.
    auto background = std::make_shared<UIView>(bounds());
    background->setBackgroundColor(UIColor::grayColor());
    background->layer().setCornerRadius(5);
    background->setClipsToBounds(true);
    background->setAlpha(0.6);
    addSubview(background);

    const double width = frame.width();
    const double height = frame.height();
    // For a 200 by 200 frame, the picture sits at (10, 0) and measures 180 by 190; the label sits
    // at (5, 170) and measures 190 by 25.
    recordAnimationView_ = std::make_shared<UIImageView>(CGRectMake(10, 0, width - 20, height - 10));
    recordAnimationView_->setImage(UIImage::imageNamed("VoiceSearchFeedback001"));
    addSubview(recordAnimationView_);

    textLabel_ = std::make_shared<UILabel>(CGRectMake(5, height - 30, width - 10, 25));
    textLabel_->setTextAlignment(NSTextAlignment::Center);
    textLabel_->setBackgroundColor(UIColor::clearColor());
    textLabel_->setText(localized(kUpCancelKey));
    textLabel_->setFont(UIFont::systemFontOfSize(13));
    textLabel_->setTextColor(UIColor::whiteColor());
    textLabel_->layer().setCornerRadius(5);
    textLabel_->layer().setBorderColor(UIColor::redColor().colorWithAlphaComponent(0.5));
    textLabel_->setClipsToBounds(true);
    addSubview(textLabel_);
}

RecordView::~RecordView()
{
    stopTimer();
}

void RecordView::recordButtonTouchDown()
{
    showText(kUpCancelKey, UIColor::clearColor());
    // Stopping first means a repeated touch down never leaves two timers running.
    stopTimer();
    // The timer belongs to the view and stops with it, so it never calls a view that is gone.
    timer_ = Timer::scheduled(kLevelInterval, true, [this] { setVoiceImage(); });
}

void RecordView::recordButtonTouchUpInside()
{
    // Lifting inside or outside only stops the level updates; the overlay's text is left as it
    // was.
    stopTimer();
}

void RecordView::recordButtonTouchUpOutside()
{
    stopTimer();
}

void RecordView::recordButtonDragInside()
{
    showText(kUpCancelKey, UIColor::clearColor());
}

void RecordView::recordButtonDragOutside()
{
    showText(kLoosenCancelKey, UIColor::redColor());
}

void RecordView::setVoiceImage()
{
    recordAnimationView_->setImage(UIImage::imageNamed("VoiceSearchFeedback001"));
    const double level = ChatDeviceManager::sharedInstance().emPeekRecorderVoiceMeter();
    recordAnimationView_->setImage(UIImage::imageNamed(voiceImageNameForLevel(level)));
}

std::string RecordView::voiceImageNameForLevel(double level)
{
    int number = 1;
    // Levels of 0 or below keep picture 1; otherwise the first edge at or above the level picks
    // the step. For example 0.05 gives 2, 0.07 gives 3 and 0.90 gives 19. Anything above 0.90
    // finds no edge and keeps 20.
    if (level > 0) {
        number = 20;
        for (int step = 0; step < int(std::size(kLevelSteps)); ++step) {
            if (level <= kLevelSteps[step]) {
                number = step + 2;
                break;
            }
        }
    }
    // The longest name is 19 letters plus three digits plus the terminator, 23 bytes, well within
    // 32.
    char name[32];
    std::snprintf(name, sizeof name, "VoiceSearchFeedback%03d", number);
    return name;
}

void RecordView::showText(const std::string& key, UIColor background)
{
    textLabel_->setText(localized(key.c_str()));
    textLabel_->setBackgroundColor(background);
}

void RecordView::stopTimer()
{
    // Invalidated before being released, so the run loop stops calling the captured `this`.
    if (timer_)
        timer_->invalidate();
    timer_.reset();
}
