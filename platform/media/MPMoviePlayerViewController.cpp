/*
 * Builds the full-screen movie screen: a black view with a centred label and a close button. The
 * label is refreshed from the player's state when the view loads and again when it appears.
 * Appearing calls play, which probes the file on the first play; disappearing stops the player.
 */
#include "platform/media/MPMoviePlayerViewController.h"

#include "platform/ui/UIButton.h"

#include <cmath>
#include <filesystem>

MPMoviePlayerViewController::MPMoviePlayerViewController(std::string contentURL) : player_(std::move(contentURL))
{
    setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
}

std::string MPMoviePlayerViewController::durationText(double seconds)
{
    // Rounds up to whole seconds and treats NaN, infinity or non-positive values as 0. For
    // example, 61.2 seconds becomes 62, shown as 1:02.
    long whole = std::isfinite(seconds) && seconds > 0 ? long(std::ceil(seconds)) : 0;
    std::string secondsText = std::to_string(whole % 60);
    if (secondsText.size() < 2)
        secondsText = "0" + secondsText;
    return std::to_string(whole / 60) + ":" + secondsText;
}

void MPMoviePlayerViewController::viewDidLoad()
{
    CGRect bounds = view()->bounds();
    view()->setBackgroundColor(UIColor::blackColor());
    label_ = std::make_shared<UILabel>();
    // The label is 40 points tall and centred vertically on the bounds the view has when it loads.
    label_->setFrame({{0, bounds.size.height / 2 - 20}, {bounds.size.width, 40}});
    label_->setTextAlignment(NSTextAlignment::Center);
    label_->setTextColor(UIColor::whiteColor());
    view()->addSubview(label_);

    auto done = UIButton::buttonWithType(UIButtonType::Custom);
    done->setFrame({{10, 20}, {60, 44}});
    done->setTitle("完成", UIControlStateNormal);
    // A touch-up-inside on the button dismisses this screen with animation.
    done->addTarget(this, [this](UIControl*) { dismissViewControllerAnimated(true); }, UIControlEventTouchUpInside);
    view()->addSubview(done);
    showState();
}

void MPMoviePlayerViewController::viewDidAppear(bool)
{
    player_.play();
    showState();
}

void MPMoviePlayerViewController::viewWillDisappear(bool)
{
    player_.stop();
}

void MPMoviePlayerViewController::showState()
{
    // There is nothing to update before viewDidLoad has made the label.
    if (!label_)
        return;
    // Without a title, the last path component is used, so "/a/clip.mp4" shows as "clip.mp4".
    std::string name = title().empty() ? std::filesystem::path(player_.contentURL()).filename().string() : title();
    // A failed file shows the name with 无法播放, a prepared one adds the length, and before either
    // the name appears alone.
    if (player_.hasFailed())
        label_->setText(name + " 无法播放");
    else if (player_.isPreparedToPlay())
        label_->setText(name + " " + durationText(player_.duration()));
    else
        label_->setText(name);
}

std::string MPMoviePlayerViewController::descriptionLine() const
{
    return "MPMoviePlayerViewController " + player_.contentURL();
}
