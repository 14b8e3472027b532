#pragma once

// The share sheet: a dimmed mask over the whole key window with a clear panel that slides up from
// below and holds three buttons in a centred row: send the link to a WeChat chat, post it to the
// timeline, or copy it. A tap on the panel outside the buttons takes the sheet away.
//
// Used through class operations only: the sheet on screen, its views and its info dictionary
// ("title", "description", "url", "image", "copylink") are class-level state. The two links are kept as
// they leave the app: a link to the service's own pages without the signed common parameters the
// app opened it with (the login ticket and the device's identifiers among them). The slides run on the
// platform clock (UIView animations end at once here, so the sheet times its own steps): shown 0.2 s
// after showShareFrame; hidden in 0.2 s (panel down) then 0.1 s (mask clears), then removed.
//
// One sheet at a time: showing a sheet while another is still in the window takes the earlier one
// away at once, so no mask is left behind that nothing would remove.
//
// Main thread only.

#include "platform/foundation/Value.h"

#include <memory>
#include <string>

class UIView;
class UIGestureRecognizer;

class ShareView {
public:
    // Geometry as fractions of the screen width W and height H.
    static constexpr double buttonWidthShare = 24.0 / 143;    // of W
    static constexpr double gapShare = 2.0 / 13;              // of W
    static constexpr double buttonAspect = 138.0 / 103;       // height / width
    static constexpr double rowTopShare = 166.0 / 255;        // of H, inside the panel
    static constexpr double maskAlpha = 0.8;
    static constexpr double slideSeconds = 0.2;
    static constexpr double fadeSeconds = 0.1;

    // Builds the sheet for what is to be shared, puts it in the key window and slides it in.
    static void showShareFrame(const std::string& title, const std::string& description, const std::string& url,
                               const std::string& image, const std::string& copylink);
    // Slides the sheet in: the mask clears at once, then darkens while the panel rises.
    static void show();
    // Slides the sheet out and removes it (the panel's tap).
    static void viewBackGroundClick(UIGestureRecognizer* recognizer);

    // The buttons
    static void shareWxFriend();
    static void shareWxTimeline();
    static void copylink();

    // Whether the sheet on screen is sliding in or out (a step on the clock is still to come).
    static bool isMoving();

    // The sheet shown last (its views stay readable after it is removed); null / nil before the first.
    static std::shared_ptr<UIView> mask();
    static std::shared_ptr<UIView> panel();
    static const Value& info();

    ShareView() = delete;
};
