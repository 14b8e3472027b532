/*
 * Keeps at most one share sheet, in a function-local static, and drives it through timed steps on
 * the main queue. showShareFrame replaces any earlier sheet, builds the views, records the cleaned
 * links and queues the mask into the key window; show then schedules the slide-in.
 * viewBackGroundClick marks the sheet as hiding and schedules the slide-out, the fade and the
 * removal. Each timed step holds the sheet weakly and runs only while it is still the current one,
 * so a replaced sheet's pending steps fall away.
 */
#include "core/share/ShareView.h"

#include "core/base/CommonFunction.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/sdk/WeChatRequest.h"
#include "core/share/WXHandle.h"

namespace {

// One sheet: its views, what it shares, and how far it has come. Timed steps hold it weakly and do
// nothing once a newer sheet has replaced it or it has started to go.
struct Sheet {
    // Covers the whole screen and is what goes into the key window; the panel is its child, so
    // removing the mask removes everything.
    std::shared_ptr<UIView> mask;
    std::shared_ptr<UIView> panel;
    // Filled once when the sheet is built; the button actions read the links and texts from here.
    Value info;
    // Set once the slide-out begins; it blocks a second hide, a late slide-in and a late insertion
    // into the window.
    bool hiding = false;
};

std::shared_ptr<Sheet>& currentSheet()
{
    static std::shared_ptr<Sheet> sheet;
    return sheet;
}

CGRect screenBounds()
{
    return UIScreen::mainScreen().bounds();
}

UIColor maskColor(double alpha)
{
    return UIColor::colorWithRed(0, 0, 0, alpha);
}

// Runs `step` after `seconds` of the platform clock while `sheet` is still the sheet shown.
void after(double seconds, const std::shared_ptr<Sheet>& sheet, std::function<void(Sheet&)> step)
{
    std::weak_ptr<Sheet> weak = sheet;
    MainQueue::postAfter(seconds, [weak, step = std::move(step)] {
        auto alive = weak.lock();
        if (alive && alive == currentSheet())
            step(*alive);
    });
}

std::shared_ptr<UIButton> makeButton(double x, double y, double width, const char* image, void (*action)())
{
    auto button = std::make_shared<UIButton>(CGRectMake(x, y, width, width * ShareView::buttonAspect));
    button->setBackgroundImage(UIImage::imageNamed(image), UIControlStateNormal);
    button->addTarget(nullptr, [action](UIControl*) { action(); }, UIControlEventTouchUpInside);
    return button;
}

std::shared_ptr<Sheet> makeSheet()
{
    CGRect screen = screenBounds();
    double w = screen.width();
    double h = screen.height();
    auto sheet = std::make_shared<Sheet>();
    sheet->mask = std::make_shared<UIView>(CGRectMake(0, 0, w, h));
    sheet->mask->setBackgroundColor(maskColor(ShareView::maskAlpha));
    // The panel starts one screen height down, below the bottom edge, and rises to y = 0 when
    // shown.
    sheet->panel = std::make_shared<UIView>(CGRectMake(0, h, w, h));
    sheet->panel->setBackgroundColor(UIColor::clearColor());
    sheet->panel->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        [](UIGestureRecognizer* recognizer) { ShareView::viewBackGroundClick(recognizer); }));
    sheet->mask->addSubview(sheet->panel);

    double bw = w * ShareView::buttonWidthShare;
    double gap = w * ShareView::gapShare;
    double y = h * ShareView::rowTopShare;
    // Centres the row. On a 375-point-wide screen, bw is about 62.9 and gap about 57.7, so x =
    // (375 - 188.8 - 115.4) / 2, about 35.4.
    double x = (w - 3 * bw - 2 * gap) / 2;
    sheet->panel->addSubview(makeButton(x, y, bw, "wxfriend.png", ShareView::shareWxFriend));
    sheet->panel->addSubview(makeButton(x + bw + gap, y, bw, "wxtimeline.png", ShareView::shareWxTimeline));
    sheet->panel->addSubview(makeButton(x + 2 * (bw + gap), y, bw, "copylink.png", ShareView::copylink));
    return sheet;
}

// A link to the service's pages leaves the app without what the app signed it with when it opened
// the page: the login ticket and the device's identifiers stay on the phone. Links elsewhere are the
// page's own business and stay as they are.
std::string linkToShare(const std::string& link)
{
    return CommonFunction::isOwnSite(link) ? CommonFunction::withoutSignedParameters(link) : link;
}

void shareToWeChat(int32_t scene)
{
    // The local shared pointer keeps info valid for the whole call.
    auto sheet = currentSheet();
    if (!sheet)
        return;
    // The request goes out (thumbnail download included) while the sheet is still up.
    const Value& info = sheet->info;
    WXHandle::sendLinkURLTitle(info["url"].asString(), info["title"].asString(), info["description"].asString(),
                               info["image"].asString(), scene);
    ShareView::viewBackGroundClick(nullptr);
}

} // namespace

void ShareView::showShareFrame(const std::string& title, const std::string& description, const std::string& url,
                               const std::string& image, const std::string& copylink)
{
    // Removed at once rather than slid out; its pending steps then fail the current-sheet check.
    if (auto earlier = currentSheet())
        earlier->mask->removeFromSuperview();
    auto sheet = makeSheet();
    sheet->info = Value::dictionary({
        {"title", title},
        {"description", description},
        {"url", linkToShare(url)},
        {"image", image},
        {"copylink", linkToShare(copylink)},
    });
    currentSheet() = sheet;
    std::weak_ptr<Sheet> weak = sheet;
    // Inserted on a later turn of the main queue, and only if this sheet is still current, not
    // already hiding, and a key window exists.
    MainQueue::post([weak] {
        auto alive = weak.lock();
        UIWindow* window = UIWindow::keyWindow();
        if (alive && alive == currentSheet() && !alive->hiding && window)
            window->addSubview(alive->mask);
    });
    show();
}

void ShareView::show()
{
    auto sheet = currentSheet();
    if (!sheet)
        return;
    sheet->mask->setBackgroundColor(maskColor(0));
    // Skipped when a hide began within the 0.2 s, so the panel is not raised again under a sheet
    // that is going.
    after(slideSeconds, sheet, [](Sheet& shown) {
        if (shown.hiding)
            return;
        CGRect screen = screenBounds();
        shown.mask->setBackgroundColor(maskColor(maskAlpha));
        shown.panel->setFrame(CGRectMake(0, 0, screen.width(), screen.height()));
    });
}

void ShareView::viewBackGroundClick(UIGestureRecognizer*)
{
    auto sheet = currentSheet();
    // hiding makes repeated taps, or a button followed by a tap, start the slide-out only once.
    if (!sheet || sheet->hiding)
        return;
    sheet->hiding = true;
    after(slideSeconds, sheet, [](Sheet& down) {
        CGRect screen = screenBounds();
        down.panel->setFrame(CGRectMake(0, screen.height(), screen.width(), screen.height()));
        // Timing from the tap: the panel is down at 0.2 s and the mask clear at 0.3 s, and removal
        // follows on the next queue turn.
        after(fadeSeconds, currentSheet(), [](Sheet& faded) {
            faded.mask->setBackgroundColor(maskColor(0));
            std::weak_ptr<UIView> mask = faded.mask;
            // The removal holds the mask weakly and does not check whether the sheet is still
            // current.
            MainQueue::post([mask] {
                if (auto view = mask.lock())
                    view->removeFromSuperview();
            });
        });
    });
}

void ShareView::shareWxFriend()
{
    shareToWeChat(WeChatSceneSession);
}

void ShareView::shareWxTimeline()
{
    shareToWeChat(WeChatSceneTimeline);
}

void ShareView::copylink()
{
    auto sheet = currentSheet();
    if (!sheet)
        return;
    UIPasteboard::generalPasteboard().setString(sheet->info["copylink"].asString());
    auto alert = std::make_shared<UIAlertView>("", "链接已经复制到剪贴板", std::weak_ptr<UIAlertViewDelegate>(), "确定");
    alert->show();
    viewBackGroundClick(nullptr);
}

bool ShareView::isMoving()
{
    auto sheet = currentSheet();
    // A sheet never inserted, or already removed, counts as still; the superview check comes
    // first.
    if (!sheet || !sheet->mask->superview())
        return false;
    // While in the window, the sheet is moving while hiding, or until the slide-in step has set
    // the panel's y to 0.
    return sheet->hiding || sheet->panel->frame().origin.y != 0;
}

std::shared_ptr<UIView> ShareView::mask()
{
    auto sheet = currentSheet();
    return sheet ? sheet->mask : nullptr;
}

std::shared_ptr<UIView> ShareView::panel()
{
    auto sheet = currentSheet();
    return sheet ? sheet->panel : nullptr;
}

const Value& ShareView::info()
{
    // A static empty Value keeps the returned reference valid when no sheet has been shown.
    static const Value none;
    auto& sheet = currentSheet();
    return sheet ? sheet->info : none;
}
