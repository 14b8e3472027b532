#pragma once

// RecordView: the overlay shown while a voice message is recorded: a grey rounded panel with a
// microphone picture that follows the recording level (VoiceSearchFeedback001 to 020) and a line of
// text that says how to cancel. The input bar's hold-to-talk button drives it through the touch
// operations; this app's input bar builds no such button.
//
// Ownership: owns its subviews and its level timer (which stops when the view goes). Main thread only.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <string>

class RecordView : public UIView {
public:
    explicit RecordView(CGRect frame);
    ~RecordView() override;

    // Touches of the hold-to-talk button
    void recordButtonTouchDown();
    void recordButtonTouchUpInside();
    void recordButtonTouchUpOutside();
    void recordButtonDragInside();
    void recordButtonDragOutside();

    // Shows the picture for the recorder's level now.
    void setVoiceImage();
    // The picture for a level from 0 to 1: "VoiceSearchFeedback001" for none, then one step for each
    // 0.05 up to 0.90 (a level on a step's edge takes that step), "VoiceSearchFeedback020" above 0.90.
    static std::string voiceImageNameForLevel(double level);

    const std::shared_ptr<Timer>& timer() const { return timer_; }
    const std::shared_ptr<UIImageView>& recordAnimationView() const { return recordAnimationView_; }
    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }

private:
    void showText(const std::string& key, UIColor background);
    void stopTimer();

    std::shared_ptr<Timer> timer_;
    std::shared_ptr<UIImageView> recordAnimationView_;
    std::shared_ptr<UILabel> textLabel_;
};
