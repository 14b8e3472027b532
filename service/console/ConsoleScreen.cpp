#include "service/console/ConsoleScreen.h"

#include "core/share/ShareView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/im/ImClient.h"
#include "platform/net/HttpClient.h"
#include "platform/sdk/WeChatClient.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/ScriptThread.h"
#include "platform/web/WebContentView.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace {


// Delayed work on the main loop due within this long is waited for (a step of an animation); work
// due later is what the screen shows as waiting.
constexpr double kSoonSeconds = 0.06;

// URLs of UIApplication::openedURLs() already reported.
size_t reportedOpenedURLs = 0;
// Calls of WeChatClient::calls() already reported.
size_t reportedWeChatCalls = 0;
// The pasteboard's change count when it was last reported.
long reportedPasteboardChange = 0;

bool anyWebViewLoading(const UIView& view)
{
    // A page that waits for the person to answer its dialog is as far as it goes by itself.
    if (auto* web = dynamic_cast<const WebContentView*>(&view); web && web->isLoading() && !web->isWaitingForPerson())
        return true;
    return std::any_of(view.subviews().begin(), view.subviews().end(),
                       [](const auto& child) { return anyWebViewLoading(*child); });
}

std::string describeShare(const Value& share)
{
    if (share["textOnly"].asBool())
        return "asked to share the text \"" + share["text"].asString() + "\"";
    std::string where = share["scene"].asInteger() == 1 ? "the timeline" : "a chat";
    std::string text = "asked to share to " + where + ": \"" + share["title"].asString() + "\" " +
                       share["webpageUrl"].asString();
    size_t bytes = share["thumbData"].asData().bytes.size();
    if (bytes == 0)
        return text + ", no thumbnail";
    return text + ", thumbnail " + std::to_string(bytes) + " bytes, " + std::to_string(share["thumbWidth"].asInteger()) +
           " x " + std::to_string(share["thumbHeight"].asInteger()) + " pixels";
}

bool anyPageLoading()
{
    const auto& windows = UIWindow::allWindows();
    return std::any_of(windows.begin(), windows.end(), [](const UIWindow* w) { return anyWebViewLoading(*w); });
}


// Work that is sure to reach the main loop: tasks of background queues and page scripts (a
// script's short timers among them) and what they have posted, and one-shot delayed work due within
// a moment. The threads that hand work on to the main queue are read first, so that work they post
// between the readings is still seen. With a manual clock nothing delayed comes due by waiting.
bool workIsComing()
{
    if (DispatchQueue::tasksInFlight() > 0 || ScriptThread::workInFlight() > 0)
        return true;
    const RunLoop& loop = RunLoop::main();
    if (loop.pendingPostedCount() > 0)
        return true;
    return !Clock::isManual() && loop.secondsUntilOneShotWork() <= kSoonSeconds;
}


bool isShown(const UIView& view)
{
    return !view.isHidden() && view.alpha() > 0.01;
}

void findLists(UIView& view, const CGRect& windowBounds, UIScrollView*& table, UIScrollView*& scroll)
{
    if (!isShown(view))
        return;
    if (auto* scrollView = dynamic_cast<UIScrollView*>(&view)) {
        if (view.convertRectToView(view.bounds(), nullptr).intersects(windowBounds)) {
            scroll = scrollView;
            if (dynamic_cast<UITableView*>(scrollView))
                table = scrollView;
        }
    }
    for (const auto& child : view.subviews())
        findLists(*child, windowBounds, table, scroll);
}

template <typename Kind>
void findLast(UIView& view, Kind*& found)
{
    if (!isShown(view))
        return;
    if (auto* match = dynamic_cast<Kind*>(&view))
        found = match;
    for (const auto& child : view.subviews())
        findLast(*child, found);
}

void findViewShowing(UIView& view, const std::string& text, UIView*& found)
{
    if (!isShown(view))
        return;
    // The seen text also holds what a view shows besides its own text (a field's placeholder).
    // A picture that stands for a button (the share sheet's) is found by its name, as the screen shows it.
    bool shows = view.displayText().find(text) != std::string::npos || view.seenText().find(text) != std::string::npos ||
                 view.displayImageName().find(text) != std::string::npos;
    if (shows && view.isVisibleOnScreen())
        found = &view;
    for (const auto& child : view.subviews())
        findViewShowing(*child, text, found);
}

// Whether `view` shows one of the pictures the app draws its back buttons with: "backIcon" (the
// screens' own bars, the chat's) and "back" (the map's). Its picture names read "backIcon.png" or,
// for a background, "bg:backIcon", several joined with ",".
bool showsBackPicture(const UIView& view)
{
    std::string names = view.displayImageName();
    for (size_t start = 0; start < names.size();) {
        size_t end = std::min(names.find(',', start), names.size());
        std::string name = names.substr(start, end - start);
        if (name.starts_with("bg:"))
            name.erase(0, 3);
        if (name.ends_with(".png"))
            name.erase(name.size() - 4);
        if (name == "backIcon" || name == "back")
            return true;
        start = end + 1;
    }
    return false;
}

UIView* backArrowIn(UIView& view)
{
    if (!isShown(view))
        return nullptr;
    if (showsBackPicture(view))
        return &view;
    for (const auto& child : view.subviews()) {
        if (UIView* found = backArrowIn(*child))
            return found;
    }
    return nullptr;
}

// What WeChat was asked since the last report: shares with their thumbnail, payments, logins.
void appendWeChatRequests(std::string& out)
{
    std::vector<RecordedCall> calls = WeChatClient::shared().calls();
    for (size_t i = std::min(reportedWeChatCalls, calls.size()); i < calls.size(); ++i) {
        const Value& request = calls[i].arguments.empty() ? Value() : calls[i].arguments[0];
        std::string kind = request["kind"].asString();
        if (kind == "share")
            out += "wechat: " + describeShare(request) + "\n";
        else if (kind == "pay")
            out += "wechat: asked to pay, partner " + request["partnerId"].asString() + ", prepay " +
                   request["prepayId"].asString() + " (answer with `wechat pay ok|cancel`)\n";
        else if (kind == "login")
            out += "wechat: asked to log in, scope " + request["scope"].asString() + "\n";
    }
    reportedWeChatCalls = calls.size();
}

void appendPhoneState(std::string& out)
{
    UIApplication& app = UIApplication::sharedApplication();
    if (app.applicationState() == UIApplicationState::Background)
        out += "phone: the app is in the background\n";
    if (app.applicationIconBadgeNumber() > 0)
        out += "phone: icon badge " + std::to_string(app.applicationIconBadgeNumber()) + "\n";
    for (const auto& notification : app.deliveredLocalNotifications())
        out += "phone: notification \"" + notification.alertBody + "\"\n";
    const auto& opened = app.openedURLs();
    for (size_t i = std::min(reportedOpenedURLs, opened.size()); i < opened.size(); ++i)
        out += "phone: the app opened " + opened[i] + "\n";
    reportedOpenedURLs = opened.size();
    const UIPasteboard& pasteboard = UIPasteboard::generalPasteboard();
    if (pasteboard.changeCount() != reportedPasteboardChange)
        out += "phone: the pasteboard holds \"" + pasteboard.string() + "\"\n";
    reportedPasteboardChange = pasteboard.changeCount();
    appendWeChatRequests(out);
}

} // namespace

bool ConsoleScreen::settle(std::chrono::milliseconds limit)
{
    // HTTP requests, the chat's downloads and its log-ins and sends that keep coming and going are
    // progress, waited for; a moment in which none came or went is a slow server, a long download or
    // a messaging server that stopped answering, which the screen does not wait for (a page that
    // loads over it neither): it shows what the app shows meanwhile.
    auto transfers = [] {
        const ImChatService& chat = ImClient::shared().chatService();
        return std::tuple(HttpClient::transfersInFlight(), chat.downloadsInFlight(), chat.workInFlightBesidesDownloads());
    };
    auto seen = transfers();
    auto deadline = std::chrono::steady_clock::now() + kHttpMoment;
    return RunLoop::main().spinUntil([&] {
        const auto now = std::chrono::steady_clock::now();
        if (auto inFlight = transfers(); inFlight != seen) {
            seen = inFlight;
            deadline = now + kHttpMoment;
        }
        // The share sheet slides on the clock: the screen is settled once it is in or out.
        if (ShareView::isMoving() || workIsComing())
            return false;
        if (seen == std::tuple<size_t, size_t, size_t>{})
            return !anyPageLoading();
        return now >= deadline;
    }, limit);
}

std::string ConsoleScreen::report()
{
    std::string out;
    if (UIWindow::keyWindow())
        out = SimulatedUser().screenText();
    if (out.empty())
        out = "(nothing on the screen)\n";
    appendPhoneState(out);
    return out;
}

void ConsoleScreen::restartReports()
{
    reportedOpenedURLs = 0;
}

UIScrollView* ConsoleScreen::frontmostList()
{
    UIWindow* window = UIWindow::keyWindow();
    if (!window)
        return nullptr;
    window->layoutIfNeeded();
    UIScrollView* table = nullptr;
    UIScrollView* scroll = nullptr;
    findLists(*window, window->bounds(), table, scroll);
    return table ? table : scroll;
}

UIView* ConsoleScreen::frontmostViewShowing(const std::string& text)
{
    UIWindow* window = UIWindow::keyWindow();
    if (!window || text.empty())
        return nullptr;
    window->layoutIfNeeded();
    UIView* found = nullptr;
    findViewShowing(*window, text, found);
    return found;
}

std::string ConsoleScreen::whatCovers(const UIView& view)
{
    UIWindow* window = UIWindow::keyWindow();
    if (!window)
        return {};
    window->layoutIfNeeded();
    UIView* hit = window->hitTest(view.convertRectToView(view.bounds(), nullptr).center());
    for (UIView* above = hit; above; above = above->superview()) {
        if (above == &view)
            return {};
    }
    for (UIView* above = hit; above; above = above->superview()) {
        if (above == ShareView::mask().get())
            return "the share sheet";
        if (dynamic_cast<UIAlertView*>(above) || dynamic_cast<UIAlertController*>(above->viewController()))
            return "an alert";
        if (dynamic_cast<ProgressOverlay*>(above))
            return "an overlay";
    }
    return hit ? "something else" : "nothing that takes touches";
}

bool ConsoleScreen::coveredByOverlay(const UIView& view)
{
    std::string cover = whatCovers(view);
    return !cover.empty() && cover != "something else" && cover != "nothing that takes touches";
}

UIScrollView* ConsoleScreen::frontmostPager()
{
    UIWindow* window = UIWindow::keyWindow();
    if (!window)
        return nullptr;
    window->layoutIfNeeded();
    UIScrollView* pager = nullptr;
    std::function<void(UIView&)> visit = [&](UIView& view) {
        if (!isShown(view))
            return;
        if (auto* scroll = dynamic_cast<UIScrollView*>(&view);
            scroll && scroll->contentSize().width > scroll->bounds().width() && view.isVisibleOnScreen())
            pager = scroll;
        for (const auto& child : view.subviews())
            visit(*child);
    };
    visit(*window);
    return pager;
}

UITableViewCell* ConsoleScreen::rowShowing(UITableView& table, const std::string& text)
{
    if (UITableViewCell* shown = shownRowShowing(table, text))
        return shown;
    const CGPoint start = table.contentOffset();
    for (long section = 0; section < table.numberOfSections(); ++section) {
        for (long row = 0; row < table.numberOfRowsInSection(section); ++row) {
            NSIndexPath path = NSIndexPath::indexPathForRow(row, section);
            table.scrollToRowAtIndexPath(path, UITableViewScrollPosition::Middle, false);
            table.layoutIfNeeded();
            auto cell = table.cellForRowAtIndexPath(path);
            if (cell && showsText(*cell, text))
                return cell.get();
        }
    }
    table.setContentOffset(start);
    table.layoutIfNeeded();
    return nullptr;
}

namespace {

// The screen shown: the one under the alerts presented over it.
UIViewController* screenUnderAlerts()
{
    UIViewController* visible = SimulatedUser().visibleViewController();
    while (auto* alert = dynamic_cast<UIAlertController*>(visible)) {
        visible = alert->presentingViewController();
        while (visible && visible->shownChildViewController())
            visible = visible->shownChildViewController();
    }
    return visible;
}

} // namespace

UINavigationController* ConsoleScreen::shownNavigation()
{
    UIViewController* screen = screenUnderAlerts();
    if (auto* navigation = dynamic_cast<UINavigationController*>(screen))
        return navigation;
    return screen ? screen->navigationController() : nullptr;
}

UITabBarController* ConsoleScreen::shownTabs()
{
    UIViewController* screen = screenUnderAlerts();
    if (auto* tabs = dynamic_cast<UITabBarController*>(screen))
        return tabs;
    return screen ? screen->tabBarController() : nullptr;
}

UIView* ConsoleScreen::backButton()
{
    UINavigationController* navigation = shownNavigation();
    if (!navigation || navigation->isNavigationBarHidden())
        return nullptr;
    UINavigationBar& bar = navigation->navigationBar();
    bar.layoutIfNeeded();
    if (UIButton* own = bar.backButton())
        return own;
    for (UIView* item : bar.leftItemViews()) {
        if (UIView* arrow = backArrowIn(*item))
            return arrow;
    }
    return nullptr;
}

UIView* ConsoleScreen::barButton(bool right, long index)
{
    UINavigationController* navigation = shownNavigation();
    if (!navigation || navigation->isNavigationBarHidden())
        return nullptr;
    UINavigationBar& bar = navigation->navigationBar();
    bar.layoutIfNeeded();
    std::vector<UIView*> buttons = right ? bar.rightItemViews() : bar.leftItemViews();
    if (index < 0 || index >= long(buttons.size()))
        return nullptr;
    return buttons[size_t(index)];
}

WebContentView* ConsoleScreen::frontmostWebView()
{
    UIWindow* window = UIWindow::keyWindow();
    if (!window)
        return nullptr;
    WebContentView* found = nullptr;
    findLast(*window, found);
    return found;
}

UITableViewCell* ConsoleScreen::shownRowShowing(UITableView& table, const std::string& text)
{
    for (const auto& cell : table.visibleCells()) {
        if (showsText(*cell, text))
            return cell.get();
    }
    return nullptr;
}

bool ConsoleScreen::showsText(const UIView& view, const std::string& text)
{
    if (!isShown(view))
        return false;
    if (view.displayText().find(text) != std::string::npos)
        return true;
    return std::any_of(view.subviews().begin(), view.subviews().end(),
                       [&](const auto& child) { return showsText(*child, text); });
}

std::pair<int32_t, size_t> ConsoleScreen::characterAt(std::string_view text, size_t at)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = int64_t(text.size());
    int64_t next = int64_t(at);
    UChar32 character = 0;
    U8_NEXT(bytes, next, length, character);
    return {character, size_t(next) - at};
}

std::string ConsoleScreen::visibleText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    char escaped[8];
    size_t length = 0;
    for (size_t at = 0; at < text.size(); at += length) {
        int32_t character = 0;
        std::tie(character, length) = characterAt(text, at);
        // Bytes that are no UTF-8 would reach the terminal as whatever it makes of them.
        if (character < 0 || (character < 0x20 && character != '\n' && character != '\t') || character == 0x7f) {
            for (size_t i = at; i < at + length; ++i) {
                std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[i]));
                out += escaped;
            }
            continue;
        }
        // The C1 controls (U+0080 to U+009F) act as escapes on some terminals.
        if (character >= 0x80 && character <= 0x9f) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(character));
            out += escaped;
            continue;
        }
        out.append(text.substr(at, length));
    }
    return out;
}
