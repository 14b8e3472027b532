#pragma once

// The full-screen movie screen: its player, a label with the movie's name and length (or that it
// cannot be played) and a "完成" button with which the person closes it. It starts playing when it
// appears and stops when it goes. The name is the screen's title when the app set one, else the
// file's name.
//
// Ownership: created with std::make_shared, owned by the controller that presents it; it owns its
// player. Main thread only.

#include "platform/media/MPMoviePlayerController.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIViewController.h"

#include <memory>
#include <string>

class MPMoviePlayerViewController : public UIViewController {
public:
    explicit MPMoviePlayerViewController(std::string contentURL);
    MPMoviePlayerViewController(const MPMoviePlayerViewController&) = delete;
    MPMoviePlayerViewController& operator=(const MPMoviePlayerViewController&) = delete;

    MPMoviePlayerController& moviePlayer() { return player_; }
    // The length as the screen shows it: "0:02" (minutes:seconds, rounded up from any fraction).
    static std::string durationText(double seconds);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    std::string descriptionLine() const override;

private:
    void showState();

    MPMoviePlayerController player_;
    std::shared_ptr<UILabel> label_;
};
