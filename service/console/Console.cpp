/*
 * Turns command lines into what a person, or the world outside the phone, does to the running app:
 * taps, typing, drags, pushes, relaunches, payment returns, concierge messages, chat rooms and
 * changes to the local service. The constructor registers every command as a name, an argument
 * pattern, a summary and a handler; run trims the line, skips comments, refuses non-UTF-8 bytes,
 * splits off the name, checks that arguments are given or absent as the pattern says, and calls
 * the handler. Most handlers end with screenAfterwards, which lets the app settle and reports the
 * screen; failures come back as answers marked false beginning "error:". Before a gesture,
 * handlers ask whether an overlay covers the target and let the cover take it, as it would take a
 * finger.
 */
#include "service/console/Console.h"

#include "core/base/AppConfig.h"
#include "core/base/CommonFunction.h"
#include "app/home/HomePageViewController.h"
#include "core/store/StorageCenter.h"
#include "core/store/UserInfoModel.h"
#include "chat/cells/ChatImageBubbleView.h"
#include "chat/cells/ChatTextBubbleView.h"
#include "chat/cells/ChatViewCell.h"
#include "chat/screen/ChatViewController.h"
#include "chat/screen/SkillGroupModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/im/ImMessage.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/ImChatListener.h"
#include "platform/im/ImClient.h"
#include "platform/im/XmppTransport.h"
#include "platform/sdk/WeChatClient.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/PullRefreshHeader.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/WebContentView.h"
#include "service/LocalService.h"
#include "service/TravelCatalogue.h"
#include "service/ScriptedConcierge.h"
#include "service/console/ConsoleLists.h"
#include "service/console/ConsoleMedia.h"
#include "service/console/ConsoleScreen.h"
#include "service/voice/ConciergeVoice.h"
#include "web/WkWebViewController.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <future>
#include <chrono>
#include <limits>
#include <optional>
#include <sstream>
#include <tuple>

#include <unicode/unistr.h>

namespace {

// The source application WeChat opens return URLs with.
constexpr const char* kWeChatBundleId = "com.tencent.xin";
// The app's delegate class, which the system launches by name.
constexpr const char* kAppDelegateClass = "AppDelegate";
// The source application the Alipay wallet opens return URLs with.
constexpr const char* kAlipayBundleId = "com.alipay.iphoneclient";

std::string_view trimmed(std::string_view text)
{
    // Only these four count as space; a form feed or vertical tab stays part of the text.
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<long> wholeNumber(std::string_view text)
{
    long value = 0;
    // The whole text must be one decimal number: "" and " 3" and "+3" fail, "-3" passes (callers
    // check ranges), and a value beyond long fails.
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "1.4.0" as the number the app compares versions by (10400); none for anything else.
std::optional<long> versionNumber(const std::string& text)
{
    // Each of three parts takes two digits at most and is shifted by 100: "1.4.0" gives 1, then
    // 104, then 10400; "2.10.3" gives 21003.
    std::istringstream parts(text);
    std::string part;
    long number = 0;
    int count = 0;
    while (std::getline(parts, part, '.')) {
        // A part of three or more characters ("100") is refused without parsing, and an empty part
        // ("1..0") fails in wholeNumber; "-1" fits two characters and parses, so the sign check
        // catches it.
        std::optional<long> value = part.size() <= 2 ? wholeNumber(part) : std::nullopt;
        if (!value || *value < 0 || ++count > 3)
            return std::nullopt;
        number = number * 100 + *value;
    }
    // getline yields no empty last part for "1.4.0.", so the trailing dot is checked here; an
    // empty text has count 0 and fails before back() is read.
    if (count != 3 || text.back() == '.')
        return std::nullopt;
    return number;
}

// "0 3" as a section and a row.
std::optional<NSIndexPath> indexPath(const std::string& text)
{
    std::istringstream in(text);
    std::string section, row, extra;
    // Exactly two words: "0" and "0 3 x" are refused; negative numbers parse here and are checked
    // by the caller.
    if (!(in >> section >> row) || (in >> extra))
        return std::nullopt;
    auto s = wholeNumber(section);
    auto r = wholeNumber(row);
    if (!s || !r)
        return std::nullopt;
    // The row comes first and the section second.
    return NSIndexPath::indexPathForRow(*r, *s);
}

std::string rowCounts(const UITableView& table)
{
    // E.g. "the list has 3 rows in section 0, 1 row in section 1".
    if (table.numberOfSections() == 0)
        return "the list has no rows";
    std::string out = "the list has";
    for (long section = 0; section < table.numberOfSections(); ++section) {
        long rows = table.numberOfRowsInSection(section);
        out += section == 0 ? " " : ", ";
        out += std::to_string(rows) + (rows == 1 ? " row" : " rows") + " in section " + std::to_string(section);
    }
    return out;
}

// Where `text` stops being UTF-8, or none when it is UTF-8 throughout.
std::optional<size_t> firstNonUtf8Byte(std::string_view text)
{
    size_t length = 0;
    // characterAt gives a code point and its byte length; a negative code point marks the first
    // byte that does not start valid UTF-8, returned from 0 (run adds 1 when it reports it).
    for (size_t at = 0; at < text.size(); at += length) {
        int32_t character = 0;
        std::tie(character, length) = ConsoleScreen::characterAt(text, at);
        if (character < 0)
            return at;
    }
    return std::nullopt;
}

// How many columns `text` takes on a terminal: a character of three bytes or more (Chinese, the
// full-width forms) takes two.
size_t columns(std::string_view text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        // Continuation bytes (10xxxxxx) add nothing; a lead byte of 0xE0 or more starts a
        // character of three or four bytes and counts 2, so "中a" takes 3 columns.
        if ((byte & 0xC0) == 0x80)
            continue;
        count += byte >= 0xE0 ? 2 : 1;
    }
    return count;
}

// `text` broken at spaces into lines of at most `width` columns (a longer word stands alone), every
// line after the first indented by `indent` spaces.
std::string wrapped(const std::string& text, size_t firstColumn, size_t indent, size_t width)
{
    // Reading words with >> splits on any whitespace, so runs of spaces and line breaks in the
    // text collapse into one space.
    std::istringstream words(text);
    std::string out, word;
    size_t column = firstColumn;
    bool lineEmpty = true;
    while (words >> word) {
        size_t wordColumns = columns(word);
        // A word never breaks an empty line, so the first word and any word too wide for a line
        // stand where they fall; with width 100 at column 95, a 6-column word needs 95 + 1 + 6 =
        // 102 and goes to a new line.
        if (!lineEmpty && column + 1 + wordColumns > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += wordColumns;
        lineEmpty = false;
    }
    return out;
}

// A null bubble means no link was found; the range counts UTF-16 units of the bubble's text, as
// the link detector measures.
struct LinkInBubble {
    ChatTextBubbleView* bubble = nullptr;
    NSRange range;
};

// The link as the message shows it: its range (UTF-16 units) of the bubble's text.
std::string shownLinkText(const icu::UnicodeString& text, NSRange range)
{
    std::string shown;
    // The range is applied to the UTF-16 form of the text, since UTF-8 byte offsets would cut
    // Chinese characters apart.
    text.tempSubString(int32_t(range.location), int32_t(range.length)).toUTF8String(shown);
    return shown;
}

// Whether `match`, a link of `content`, holds `text` as shown or as it opens.
bool linkHolds(const NSTextCheckingResult& match, const icu::UnicodeString& content, const std::string& text)
{
    // Either the address the link opens or the characters the bubble shows must contain the text,
    // case-sensitively.
    return match.URL.find(text) != std::string::npos || shownLinkText(content, match.range).find(text) != std::string::npos;
}

icu::UnicodeString utf16Of(const std::string& text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

// The last shown text bubble (the frontmost) with a link whose address, as shown or as opened,
// contains `text`.
void findLink(UIView& view, const std::string& text, LinkInBubble& found)
{
    // A hidden or nearly transparent view hides its whole subtree, so nothing under it is
    // searched.
    if (view.isHidden() || view.alpha() <= 0.01)
        return;
    // A bubble counts only while it is on screen and has a message; each later matching link of
    // the bubble replaces the earlier one.
    if (auto* bubble = dynamic_cast<ChatTextBubbleView*>(&view); bubble && bubble->isVisibleOnScreen() && bubble->model()) {
        icu::UnicodeString shown = utf16Of(bubble->model()->content());
        for (const NSTextCheckingResult& match : bubble->urlMatches()) {
            if (linkHolds(match, shown, text))
                found = {bubble, match.range};
        }
    }
    // The walk goes on depth first in subview order, so a later view that matches replaces an
    // earlier one: the one drawn last, in front, wins.
    for (const auto& child : view.subviews())
        findLink(*child, text, found);
}

// A point of the window over a character of the link, as the bubble's text lays it out, that a
// touch reaches: none when every character lies outside the window, beyond the list's edge or under
// something else (a bar, the input bar).
std::optional<CGPoint> pointOnLink(const ChatTextBubbleView& bubble, NSRange range, UIWindow& window)
{
    // Points are tried in the bubble's order; nullptr converts into window coordinates, and the
    // hit test must land in the bubble itself or its subviews, not on a bar or panel drawn over
    // it.
    for (CGPoint point : bubble.pointsOverRange(range)) {
        CGPoint inWindow = bubble.convertPointToView(point, nullptr);
        if (!window.bounds().contains(inWindow))
            continue;
        UIView* hit = window.hitTest(inWindow);
        if (hit && hit->isDescendantOfView(&bubble))
            return inWindow;
    }
    return std::nullopt;
}

UIScrollView* enclosingScrollView(const UIView& view)
{
    // The nearest scroll view above the view, the list a finger on it would drag.
    for (UIView* parent = view.superview(); parent; parent = parent->superview()) {
        if (auto* scrollView = dynamic_cast<UIScrollView*>(parent))
            return scrollView;
    }
    return nullptr;
}

// Drags the open chat's list, as a person would, until the newest message whose text has a link
// holding `text` stands in its middle (or the list's end stops the drag); false when no chat is open,
// no message of it has such a link or the list cannot move.
bool scrollMessageWithLinkIntoView(SimulatedUser& user, const std::string& text)
{
    // Only the chat screen on top of the shown navigation is searched.
    UINavigationController* navigation = user.visibleNavigationController();
    auto* chat = navigation ? dynamic_cast<ChatViewController*>(navigation->topViewController().get()) : nullptr;
    if (!chat)
        return false;
    const auto& rows = chat->dataSource();
    NSDataDetector detector;
    // Rows are searched from the newest back; the detector runs on each message's text, so
    // messages whose rows are out of sight are found too.
    for (size_t row = rows.size(); row-- > 0;) {
        if (rows[row].isTimeRow() || rows[row].model->type() != ImMessageBodyType::Text)
            continue;
        const std::string& content = rows[row].model->content();
        icu::UnicodeString shown = utf16Of(content);
        auto matches = detector.matchesInString(content);
        if (std::none_of(matches.begin(), matches.end(), [&](const auto& match) { return linkHolds(match, shown, text); }))
            continue;
        UITableView& table = *chat->tableView();
        // The row index of the data source is taken as the row of section 0.
        CGRect rect = table.rectForRowAtIndexPath(NSIndexPath::indexPathForRow(long(row), 0));
        // The goal centres the row, clamped to what the list can scroll: content 2000 high and
        // bounds 600 allow up to 1400, so a row centred at 1900 (goal 1600) gets 1400.
        double most = std::max(0.0, table.contentSize().height - table.bounds().height());
        double goal = std::clamp(rect.midY() - table.bounds().height() / 2, 0.0, most);
        // A goal equal to the current offset leaves nothing to drag, and the message counts as not
        // brought into view.
        if (goal == table.contentOffset().y)
            return false;
        user.scroll(&table, {table.contentOffset().x, goal});
        return true;
    }
    return false;
}

// Drags the list the bubble lies in, as a person would, until the link's first character stands in
// the middle of it (or the list's end stops the drag); false when nothing can move it.
bool scrollLinkIntoView(SimulatedUser& user, const ChatTextBubbleView& bubble, NSRange range)
{
    UIScrollView* list = enclosingScrollView(bubble);
    std::vector<CGPoint> points = bubble.pointsOverRange(range);
    if (!list || points.empty())
        return false;
    // Converting into the list itself gives a position in its content, which the offset is
    // measured in.
    CGPoint first = bubble.convertPointToView(points.front(), list);  // in the list's content
    double most = std::max(0.0, list->contentSize().height - list->bounds().height());
    double goal = std::clamp(first.y - list->bounds().height() / 2, 0.0, most);
    if (goal == list->contentOffset().y)
        return false;
    user.scroll(list, {list->contentOffset().x, goal});
    return true;
}

} // namespace

std::shared_ptr<ConciergeEnd> Console::defaultConcierge()
{
    // The concierge answering from a script within this program.
    return std::make_shared<ScriptedConcierge>();
}

Console::Console(std::shared_ptr<ConciergeEnd> concierge, std::string unavailable, LocalService* service)
    : concierge_(std::move(concierge))
    , unavailable_(unavailable.empty() ? "the concierge is not available" : std::move(unavailable))
    , rooms_(std::make_shared<ConsoleRooms>(concierge_, kDeliveryLimit))
    , service_(service)
{
    // help lists the commands in the order they are added here.
    addUserCommands();
    addOutsideCommands();
    addServiceCommands();
    addRoomCommands();
    addProgramCommands();
}

// find returns the first command with a name, so a second command added under the same name would
// never run.
void Console::add(std::string name, std::string arguments, std::string summary, Handler run)
{
    // Arguments written in brackets may be left out.
    bool takesArguments = !arguments.empty() && arguments.front() != '[';
    commands_.push_back({std::move(name), std::move(arguments), std::move(summary), std::move(run), takesArguments});
}

void Console::addUserCommands()
{
    // tapText tries the app's own views, then the web page, then pictures by name.
    add("tap", "TEXT",
        "tap what shows TEXT: a button, a label, a tab, a link or button of the page, or a picture by its name "
        "(what covers the page, the share sheet, an alert or an overlay, takes the touch, and the answer says so)",
        tapText);
    add("row", "S R | TEXT", "tap a row of the list: by section and row (from 0), or the first row with TEXT",
        tapRow);
    add("link", "TEXT", "tap the link showing TEXT inside a chat message (as written or as it opens), scrolling the chat to it first", tapLink);
    add("press", "S R | TEXT", "press and hold a row of the list (the chat's menu: copy, delete)", pressRow);
    // typeText fails when no field is being edited.
    add("type", "TEXT", "type TEXT on the keyboard (into the field being edited)", [](const std::string& text) {
        if (!SimulatedUser().typeText(text))
            return error("nothing takes typing: tap a text field first");
        return screenAfterwards();
    });
    add("send", "", "press the keyboard's Send key", [](const std::string&) { return pressSend(); });
    add("retry", "[TEXT]",
        "send a failed message of the open chat again: tap the retry mark (the red messageSendFail.png) beside the "
        "newest failed message shown, or beside the newest failed one showing TEXT",
        retryMessage);
    add("fill", "INPUT TEXT", "type TEXT into the page's input INPUT (its id), replacing what it holds",
        typeIntoPage);
    add("open-wk", "URL", "open URL (or a path of the mobile web site) in the page screen on the newer web view, "
        "which no screen of the app opens (its pages post their bridge calls as script messages)",
        [](const std::string& address) {
            // A path (beginning "/") is put on the mobile web host this run uses; anything else is
            // opened as written.
            std::string url = address.starts_with("/") ? AppConfig::mobileWebHost() + address : address;
            UINavigationController* navigation = SimulatedUser().visibleNavigationController();
            if (!navigation)
                return error("no tab is shown to open the page on");
            // The page hides the tab bar and is pushed on the navigation of the tab shown.
            auto page = std::make_shared<WkWebViewController>();
            page->setPageUrl(url);
            page->setHidesBottomBarWhenPushed(true);
            navigation->pushViewController(page, true);
            return screenAfterwards();
        });
    add("choose-list", "[NAME ...]",
        "open the chat's choice list, which no screen of the app opens, on the NAMEs (a sample when left "
        "out): sections A to Z and # with the index beside them (`tap M` scrolls to M); `tap 选择`, then "
        "`row NAME` marks rows, `tap 完成` confirms and the screen under it shows what was chosen",
        [](const std::string& names) {
            // An empty problem text means the list opened.
            std::string problem = ConsoleLists::openChoiceList(names);
            return problem.empty() ? screenAfterwards() : error(problem);
        });
    add("search-list", "[NAME ...]",
        "open the chat's search list, which no screen of the app opens, on the NAMEs (a sample when left "
        "out): `tap name` and `type` show the names holding what was typed; `row NAME` picks one",
        [](const std::string& names) {
            std::string problem = ConsoleLists::openSearchList(names);
            return problem.empty() ? screenAfterwards() : error(problem);
        });
    add("alert", "TITLE", "choose the action TITLE of the alert, action sheet or menu shown",
        [](const std::string& title) {
            SimulatedUser user;
            // Alert actions are tried first, then menu items of the same title.
            if (!user.chooseAlertAction(title) && !user.chooseMenuItem(title))
                return error("no alert or menu shows the action \"" + title + "\"");
            return screenAfterwards();
        });
    add("tab", "N | TITLE", "select a tab by number (from 0) or by title", selectTab);
    add("back", "", "tap the back button of the bar", [](const std::string&) {
        UIView* back = ConsoleScreen::backButton();
        if (!back)
            return error("there is no back button on the screen");
        // The back button goes through tapCovered, so a sheet or alert over it takes the touch.
        return tapCovered(*back, "the back button");
    });
    add("bar", "left|right [N]", "tap a button of the bar, counted from 0 (for buttons that show no text)",
        tapBarButton);
    add("refresh", "", "pull the list down and let go (pull to refresh)", [](const std::string&) {
        return pullToRefresh();
    });
    add("end", "", "scroll the list to its end (loads more)", [](const std::string&) { return scrollToEnd(); });
    add("swipe", "left | right", "swipe the pages shown sideways (welcome pages, a carousel)", swipe);
    add("background", "", "send the app to the background (the home button)", [](const std::string&) {
        // Each of the pair refuses a change of state that is already made, judged by the
        // application's state.
        if (UIApplication::sharedApplication().applicationState() == UIApplicationState::Background)
            return error("the app is already in the background");
        SimulatedUser().sendAppToBackground();
        return screenAfterwards();
    });
    add("foreground", "", "bring the app back from the background", [](const std::string&) {
        if (UIApplication::sharedApplication().applicationState() != UIApplicationState::Background)
            return error("the app is not in the background");
        SimulatedUser().bringAppToForeground();
        return screenAfterwards();
    });
}

void Console::addOutsideCommands()
{
    // The push arrives while the app runs; push-tap delivers it as tapped.
    add("push", "JSON", "a push arrives, e.g. push {\"aps\":{\"alert\":\"新文章\"},\"type\":\"4\",\"url\":\"...\"}; "
        "a url that is a path (/Product/index.html?id=10201) is a page of this run's web site",
        [](const std::string& json) { return deliverPush(json, false); });
    add("push-tap", "JSON", "the user taps a push (the app comes from the background)",
        [](const std::string& json) { return deliverPush(json, true); });
    add("relaunch", "[JSON]",
        "the user ends the app and starts it again; with the push JSON, by tapping that push (a launch "
        "from a push, which nothing else reaches)",
        [](const std::string& json) { return relaunch(json); });
    add("days", "N", "the phone's date moves N days ahead (1 to 3650), as when days pass: the app's daily "
        "online check runs again at its next start (`relaunch`)",
        [](const std::string& days) {
            // Outside 1 to 3650, or not a whole number, nothing moves.
            std::optional<long> count = wholeNumber(days);
            if (!count || *count < 1 || *count > 3650)
                return error("`days` takes a whole number of days from 1 to 3650");
            // N days move the clock N × 86400 seconds ahead: 2 days are 172800.
            Clock::moveSystemClockAhead(double(*count) * 86400);
            return screenAfterwards("the phone's date is " + CommonFunction::getCurrentDate() + " now");
        });
    add("notification-tap", "", "the user taps the latest notification of the app", [](const std::string&) {
        return tapLocalNotification();
    });
    // Captures this because the payment branch notes the order as paid in the local service.
    add("wechat", "URL | pay ok|cancel | installed|uninstalled",
        "WeChat returns to the app with URL, or ends the payment it was asked for (paid or cancelled); or "
        "WeChat is put on the phone or taken off it",
        [this](const std::string& arguments) { return returnFromWeChat(arguments); });
    add("alipay", "URL", "the Alipay wallet returns to the app with URL, e.g. alipay "
        "corvelpay://safepay/?resultStatus=9000&result=out_trade_no%3D30007",
        returnFromAlipay);
    add("message", "TEXT", "the concierge reads what you sent and sends the chat message TEXT",
        [this](const std::string& text) {
            // readFirst is true: what the traveller sent is read before the concierge's message
            // goes out.
            return fromConcierge([&](ConciergeEnd& end, const std::string& traveller) { return end.say(traveller, text); },
                                 true);
        });
    // Adapts a media command that gives a problem text (empty for none) into an answer; a lambda
    // without captures, as map-send's, converts to the function pointer it takes.
    auto media = [](std::string (*command)(const std::string&)) {
        return [command](const std::string& arguments) {
            std::string problem = command(arguments);
            return problem.empty() ? screenAfterwards() : error(problem);
        };
    };
    // Pictures, movies and places are sent without reading first.
    add("message-image", "[FILE]", "the concierge sends the picture FILE (PNG or JPEG; the service's own when left out)",
        [this](const std::string& path) {
            return fromConcierge([&](ConciergeEnd& end, const std::string& traveller) {
                return ConsoleMedia::receiveImage(end, traveller, path);
            }, false);
        });
    add("message-video", "[FILE]", "the concierge sends the movie FILE (the service's own when left out)",
        [this](const std::string& path) {
            return fromConcierge([&](ConciergeEnd& end, const std::string& traveller) {
                return ConsoleMedia::receiveVideo(end, traveller, path);
            }, false);
        });
    add("message-location", "[LAT LON ADDRESS]",
        "the concierge sends a place: degrees and its address (天安门广场 when left out)",
        [this](const std::string& arguments) {
            return fromConcierge([&](ConciergeEnd& end, const std::string& traveller) {
                return ConsoleMedia::receiveLocation(end, traveller, arguments);
            }, false);
        });
    add("bubble", "S R | TEXT",
        "tap a chat message's picture, movie, place or voice (row S R, or the newest row showing TEXT, "
        "e.g. [video])",
        [](const std::string& arguments) { return touchBubble(arguments, false); });
    add("press-picture", "S R | TEXT",
        "hold a chat message's picture for 0.2 s (row S R, or the newest row showing TEXT): the app makes "
        "this press but puts it on no view (holding a row shows the chat's menu), so only this command "
        "reaches it; the alert offers 保存图片到手机相册 (into the photo album, see `album`) or 取消",
        [](const std::string& arguments) { return touchBubble(arguments, true); });
    add("record", "SECONDS [FILE | cancel]",
        "hold to talk in the open chat for SECONDS (0.1 to 60) and let go: the recording is sent (under "
        "a second it is too short); the microphone hears the WAV FILE, else silence; cancel drags off the "
        "button before letting go. The chat has no such button, so only this command reaches its "
        "recording",
        media(ConsoleMedia::record));
    add("map-send", "", "open the map that sends your place from the open chat (the more panel shows no "
        "button for it, so only this command reaches it); then locate finds you, and tap 发送 sends the place",
        media([](const std::string&) { return ConsoleMedia::openMapToSend(); }));
    add("locate", "LAT LON [NAME] | fail [TEXT]",
        "the phone finds you at LAT LON, a place its geocoder names NAME, for the map on the screen that "
        "looks for you; fail: it cannot (with TEXT as its advice)",
        media(ConsoleMedia::locate));
    // The album listing answers at once, without settling or reporting the screen.
    add("album", "", "list the pictures saved in the phone's photo album (the folder Photos of the data folder)",
        [](const std::string&) { return Answer{true, ConsoleMedia::album()}; });
    add("pick", "photo FILE | camera FILE | cancel",
        "choose FILE (a picture, or a movie for the camera) in the image picker on the screen, or close it",
        media(ConsoleMedia::pick));
    add("message-voice", "[FILE]",
        "the concierge reads what you sent and sends the AMR voice file FILE (the service's own clip "
        "when left out)",
        [this](const std::string& file) {
            // An empty FILE takes the service's own clip.
            std::string path = file.empty() ? ConciergeVoice::clipPath() : file;
            return fromConcierge([&](ConciergeEnd& end, const std::string& traveller) { return end.sendVoice(traveller, path); },
                                 true);
        });
    add("chat", "[read | refuse [CODE]]",
        "open the chat with the concierge at once (a person taps 联系管家 on the home page); read: the "
        "concierge reads what you sent; refuse: the service refuses your next message (1015, a forbidden "
        "word, unless CODE says otherwise)",
        [this](const std::string& arguments) { return chat(arguments); });
}

void Console::addServiceCommands()
{
    add("service-update", "TYPE VERSION [DAYS] | none",
        "the service offers an update to VERSION (1.4.0) at the app's online check, once a day at its "
        "start (`days`, `relaunch`): TYPE 1 an offer, 2 a forced one, 3 one that may be ignored for "
        "good; DAYS before an offer of the same version shows again (0 when left out); none: no offer. "
        "No screen of the app asks for it",
        [this](const std::string& arguments) { return offerUpdate(arguments); });
    add("service-content", "[HASH]",
        "the service's home content changes: its content hash becomes HASH (a new one when left out), "
        "which the home page checks whenever the app becomes active (`background`, `foreground`) and "
        "marks with a red point on its tab",
        [this](const std::string& hash) {
            if (!service_)
                return error("the service's commands need the local service, and corvel runs against other hosts");
            TravelCatalogue& catalogue = service_->travel().catalogue();
            // With no HASH, a counter makes "changed-1", "changed-2", …; the counter lives in the
            // console, so it keeps counting for the program's whole run.
            std::string next = hash.empty() ? "changed-" + std::to_string(++contentChanges_) : hash;
            // The hash always changes: asking for the current one, e.g. "abc", sets "abc+"
            // instead.
            if (next == catalogue.contentHash())
                next += "+";
            catalogue.setContentHash(next);
            return screenAfterwards("the service's content hash is " + next + " now");
        });
}

Console::Answer Console::offerUpdate(const std::string& arguments)
{
    // Both service commands need the local service, which the console holds only when it runs
    // against it.
    if (!service_)
        return error("the service's commands need the local service, and corvel runs against other hosts");
    TravelCatalogue& catalogue = service_->travel().catalogue();
    // none removes the offer, so the online check answers without a "version" record.
    if (arguments == "none") {
        catalogue.setVersionOffer(std::nullopt);
        return screenAfterwards("the service offers no update now");
    }
    std::istringstream words(arguments);
    std::string type, version, days, extra;
    // A fourth word lands in `extra`, which makes the line's shape wrong.
    words >> type >> version >> days >> extra;
    // DAYS left out is 0; both numbers are computed here and only checked after the shape and the
    // type.
    std::optional<long> interval = days.empty() ? std::optional<long>(0) : wholeNumber(days);
    std::optional<long> number = versionNumber(version);
    if (type.empty() || version.empty() || !extra.empty())
        return error("service-update takes TYPE VERSION [DAYS], such as service-update 1 1.4.0 7, or none");
    if (type != "1" && type != "2" && type != "3")
        return error("service-update's TYPE is 1 (an offer), 2 (a forced one) or 3 (one that may be ignored), not \"" +
                     type + "\"");
    if (!number)
        return error("service-update's VERSION is three numbers from 0 to 99 joined by dots, such as 1.4.0, not \"" +
                     version + "\"");
    if (!interval || *interval < 0 || *interval > 3650)
        return error("service-update's DAYS is a whole number of days from 0 to 3650, not \"" + days + "\"");
    TravelCatalogue::VersionOffer offer;
    // TYPE is known by now to be one of "1", "2" or "3", so its one character is its number.
    offer.type = int(type[0] - '0');
    offer.version = version;
    // versionNum is derived from VERSION rather than given: 1.4.0 becomes "10400".
    offer.versionNum = std::to_string(*number);
    offer.interval = int(*interval);
    catalogue.setVersionOffer(offer);
    return screenAfterwards("the service offers version " + version + " (" + offer.versionNum + "), type " + type +
                            ", again after " + std::to_string(*interval) + " days");
}

void Console::addRoomCommands()
{
    add("room", "ID",
        "open the chat screen on chat room ID, which no screen of the app does: the app joins the room on "
        "the messaging server's room service, conference.DOMAIN (a new room is made by whoever comes first, "
        "its owner; with --im-host that server needs a room service). A group chat has no command: the "
        "messaging transport serves no groups",
        [this](const std::string& room) { return openRoom(room); });
    add("room-enter", "ID", "the concierge enters chat room ID (first in, it owns the room: room-kick and "
        "room-destroy need that)",
        [this](const std::string& room) {
            // inRoom checks the concierge and the server first, then hands the action the rooms
            // and the traveller's account.
            return inRoom([&](ConsoleRooms& rooms, const std::string&) { return rooms.enter(room); });
        });
    add("room-leave", "ID", "the concierge leaves chat room ID", [this](const std::string& room) {
        return inRoom([&](ConsoleRooms& rooms, const std::string&) { return rooms.leave(room); });
    });
    add("room-message", "ID TEXT", "the concierge says TEXT in chat room ID", [this](const std::string& arguments) {
        return inRoom([&](ConsoleRooms& rooms, const std::string&) { return rooms.say(arguments); });
    });
    add("room-kick", "ID", "the concierge takes you out of chat room ID", [this](const std::string& room) {
        // room-kick and room-people need the traveller's account; the other room actions ignore
        // it.
        return inRoom([&](ConsoleRooms& rooms, const std::string& traveller) { return rooms.kick(room, traveller); });
    });
    add("room-destroy", "ID [REASON]", "the concierge ends chat room ID", [this](const std::string& arguments) {
        return inRoom([&](ConsoleRooms& rooms, const std::string&) { return rooms.destroy(arguments); });
    });
    add("room-people", "ID", "who the concierge has seen come into chat room ID since it entered, and not leave",
        [this](const std::string& room) {
            return inRoom([&](ConsoleRooms& rooms, const std::string& traveller) { return rooms.people(room, traveller); });
        });
}

void Console::addProgramCommands()
{
    add("screen", "", "show the screen again", [](const std::string&) { return screenAfterwards(); });
    add("tree", "", "show the controllers and views of the screen in full", [](const std::string&) {
        return Answer{true, SimulatedUser().screenTree()};
    });
    add("help", "[COMMAND]", "list the commands, or say what COMMAND does", [this](const std::string& name) {
        if (name.empty())
            return Answer{true, helpText()};
        const Command* command = find(name);
        if (!command)
            return error("there is no command \"" + name + "\"; `help` lists them");
        return Answer{true, helpEntry(*command)};
    });
    add("quit", "", "end the program", [this](const std::string&) {
        // The flag is only set here; the command answers a default Answer.
        quitRequested_ = true;
        return Answer{};
    });
}

const Console::Command* Console::find(const std::string& name) const
{
    // A linear search, first match, exact and case-sensitive.
    auto it = std::find_if(commands_.begin(), commands_.end(), [&](const Command& c) { return c.name == name; });
    return it == commands_.end() ? nullptr : &*it;
}

std::string Console::helpEntry(const Command& command)
{
    constexpr size_t kSummaryColumn = 24;
    constexpr size_t kWidth = 100;
    // The head is two spaces, the name and the pattern, e.g. "  tap TEXT", 10 columns.
    std::string head = "  " + command.name + (command.arguments.empty() ? "" : " " + command.arguments);
    size_t headColumns = columns(head);
    std::string out = head;
    // Summaries start at column 24: a head of 10 columns is padded with 14 spaces, and one of 23
    // columns or more puts the summary on the next line, indented 24.
    if (headColumns + 2 > kSummaryColumn)
        out += "\n" + std::string(kSummaryColumn, ' ');
    else
        out += std::string(kSummaryColumn - headColumns, ' ');
    // The summary wraps at 100 columns, its further lines indented to column 24.
    return out + wrapped(command.summary, kSummaryColumn, kSummaryColumn, kWidth) + "\n";
}

std::string Console::helpText() const
{
    std::string out = "Commands (texts need no quotes; lines beginning with # are comments; `help COMMAND` "
                      "shows one):\n";
    for (const auto& command : commands_)
        out += helpEntry(command);
    return out;
}

Console::Answer Console::execute(std::string_view line)
{
    // Every answer, error or not, goes through visibleText before it is handed on.
    Answer answer = run(line);
    answer.text = ConsoleScreen::visibleText(answer.text);
    return answer;
}

Console::Answer Console::run(std::string_view line)
{
    line = trimmed(line);
    // A blank line or one beginning with # answers a default Answer.
    if (line.empty() || line.front() == '#')
        return {};
    // The phone's keyboard, and every text the app sends, is UTF-8: other bytes would reach the app
    // as no person's typing could.
    if (std::optional<size_t> bad = firstNonUtf8Byte(line))
        return error("the line is not UTF-8 text from byte " + std::to_string(*bad + 1) + " on; corvel takes UTF-8 only");
    // The name ends at the first space or tab and the rest is trimmed: "tap   确定 " runs tap with
    // "确定"; spaces inside the arguments stay.
    size_t space = line.find_first_of(" \t");
    std::string name(line.substr(0, space));
    std::string arguments(space == std::string_view::npos ? std::string_view() : trimmed(line.substr(space)));
    const Command* command = find(name);
    if (!command)
        return error("unknown command \"" + name + "\"; `help` lists the commands");
    // E.g. "`fill` needs INPUT TEXT".
    if (command->takesArguments && arguments.empty())
        return error("`" + name + "` needs " + command->arguments);
    // A command whose pattern is empty refuses any arguments, while a bracketed pattern lets them
    // be left out.
    if (command->arguments.empty() && !arguments.empty())
        return error("`" + name + "` takes no arguments");
    return command->run(arguments);
}

Console::Answer Console::screenAfterwards(const std::string& note)
{
    // The app is let run until it settles before the screen is reported, so what the command
    // started shows in the report.
    ConsoleScreen::settle();
    std::string screen = ConsoleScreen::report();
    return {true, note.empty() ? screen : note + "\n" + screen};
}

Console::Answer Console::error(std::string text)
{
    // Marked false, with "error: " before the text and a line break after it.
    return {false, "error: " + text + "\n"};
}

// The user's commands

Console::Answer Console::tapText(const std::string& text)
{
    // The app's own views showing the text are tried first; the web page only when none of them
    // takes the tap.
    SimulatedUser user;
    if (user.tapText(text))
        return screenAfterwards();
    WebContentView* page = ConsoleScreen::frontmostWebView();
    // Only a page link or button showing the text (or with that id) counts, and then a cover over
    // the page takes the finger, as it would.
    if (page && pageOffers(*page, text, {WebVisibleItem::Kind::Link, WebVisibleItem::Kind::Button})) {
        // A finger on the page lands on whatever lies over it first: a sheet, an alert, an overlay.
        if (!ConsoleScreen::whatCovers(*page).empty())
            return tapCovered(*page, "\"" + text + "\"");
    }
    // tapElement looks the text up again on the page.
    if (page && page->tapElement(text)) {
        // The click runs on the page's script thread: a script of our own queued behind it returns
        // once the click has run, and what it started (a navigation, bridge calls) is then posted.
        page->waitForPostedScripts();
        return screenAfterwards();
    }
    // Last, any frontmost view showing the text, a picture by its name included, tapped through
    // whatever covers it.
    if (UIView* view = ConsoleScreen::frontmostViewShowing(text))
        return tapCovered(*view, "\"" + text + "\"");
    return error("nothing on the screen shows \"" + text + "\"");
}

bool Console::pageOffers(WebContentView& page, const std::string& idOrLabel, std::initializer_list<WebVisibleItem::Kind> kinds)
{
    std::vector<WebVisibleItem> items = page.visibleItems();
    // An item matches on its id or on its whole shown text, exactly, and only when its kind is one
    // of `kinds`.
    return std::any_of(items.begin(), items.end(), [&](const WebVisibleItem& item) {
        bool kind = std::find(kinds.begin(), kinds.end(), item.kind) != kinds.end();
        return kind && (item.id == idOrLabel || item.text == idOrLabel);
    });
}

Console::Answer Console::tapCovered(UIView& view, const std::string& what)
{
    // The cover is named before the tap, since the tap itself can change the screen; the tap's
    // outcome decides the answer, and the name only explains it.
    std::string cover = ConsoleScreen::whatCovers(view);
    bool reached = SimulatedUser().tap(&view);
    if (reached)
        return screenAfterwards();
    return screenAfterwards(what + " is under " + (cover.empty() ? "something else" : cover) + ", which took the touch");
}

std::optional<Console::Answer> Console::takenByCover(UIView& view, const std::string& what, Gesture gesture)
{
    // Nothing happens unless an overlay lies over the view: then the answer names what took the
    // gesture.
    if (!ConsoleScreen::coveredByOverlay(view))
        return std::nullopt;
    std::string cover = ConsoleScreen::whatCovers(view);
    // Only a gesture with seconds is made, as a long press on the view that the cover then takes;
    // one without seconds is only reported.
    if (gesture.seconds > 0)
        SimulatedUser().longPress(&view, gesture.seconds);
    return screenAfterwards(what + " is under " + cover + ", which took the " + gesture.name);
}

Console::Answer Console::tapLink(const std::string& text)
{
    SimulatedUser user;
    UIWindow* window = user.window();
    if (!window)
        return error("nothing on the screen shows a link");
    // Layout first, so the bubbles' frames and on-screen tests are current.
    window->layoutIfNeeded();
    LinkInBubble link;
    findLink(*window, text, link);
    // Under the share sheet, an alert or an overlay the finger lands on that, and the list it would
    // drag stays where it is.
    if (link.bubble) {
        if (std::optional<Answer> taken = takenByCover(*link.bubble, "the link with \"" + text + "\"", kTouch))
            return *taken;
    } else if (UIScrollView* list = ConsoleScreen::frontmostList(); list && ConsoleScreen::coveredByOverlay(*list)) {
        return error("no chat message in sight shows a link with \"" + text + "\", and the list is under " +
                     ConsoleScreen::whatCovers(*list) + ", which would take the drag");
    }
    // A link out of sight is looked up in the chat's messages, the list dragged to it, and the
    // bubbles searched again.
    if (!link.bubble && scrollMessageWithLinkIntoView(user, text)) {
        ConsoleScreen::settle();
        window->layoutIfNeeded();
        findLink(*window, text, link);
    }
    if (!link.bubble)
        return error("no chat message shows a link with \"" + text + "\"");
    // A link out of sight is scrolled to first; the list's rows are laid out anew as it moves, so the
    // link is looked up again after each drag.
    std::optional<CGPoint> point = pointOnLink(*link.bubble, link.range, *window);
    // At most two further drags, each only while no point is reachable and the list can still
    // move; rows are laid out anew as the list moves, so the link is found afresh after each drag.
    for (int drag = 0; !point && drag < 2 && scrollLinkIntoView(user, *link.bubble, link.range); ++drag) {
        ConsoleScreen::settle();
        window->layoutIfNeeded();
        link = {};
        findLink(*window, text, link);
        if (!link.bubble)
            return error("the message with the link to \"" + text + "\" left the screen as the list moved");
        point = pointOnLink(*link.bubble, link.range, *window);
    }
    if (!point) {
        // The cover, if any, is named to tell why no character of the link can be touched.
        std::string cover = ConsoleScreen::whatCovers(*link.bubble);
        return error("no part of the link with \"" + text + "\" can be brought where a touch reaches it"
                     + (cover.empty() ? std::string() : " (" + cover + " covers it)"));
    }
    // The tap goes to a window point; the answer says when it lands outside the bubble.
    std::shared_ptr<UIView> hit = user.tapAt(*point);
    if (!hit || !hit->isDescendantOfView(link.bubble))
        return screenAfterwards("the touch on the link with \"" + text + "\" reached something else");
    return screenAfterwards();
}

Console::Answer Console::typeIntoPage(const std::string& arguments)
{
    // INPUT is the first word, TEXT the rest, trimmed and possibly holding spaces; a lone word is
    // refused since run has trimmed away any space after it.
    size_t space = arguments.find_first_of(" \t");
    if (space == std::string::npos)
        return error("`fill` needs INPUT TEXT");
    std::string input = arguments.substr(0, space);
    std::string text(trimmed(std::string_view(arguments).substr(space)));
    WebContentView* page = ConsoleScreen::frontmostWebView();
    if (!page)
        return error("there is no web page on the screen");
    // The input must be on the page as an Input item, matched by id or shown text.
    if (!pageOffers(*page, input, {WebVisibleItem::Kind::Input}))
        return error("the page has no input \"" + input + "\"");
    // Typing begins with a tap on the input, which whatever lies over the page takes first.
    if (!ConsoleScreen::whatCovers(*page).empty())
        return tapCovered(*page, "the input \"" + input + "\"");
    if (!page->typeText(input, text))
        return error("the page has no input \"" + input + "\"");
    return screenAfterwards();
}

UITableViewCell* Console::findRow(const std::string& arguments, std::string& problem)
{
    // Only a table list counts as the list of rows.
    auto* table = dynamic_cast<UITableView*>(ConsoleScreen::frontmostList());
    if (!table) {
        problem = "there is no list on the screen";
        return nullptr;
    }
    // A finger cannot drag a list that something lies over: only the rows in sight are at hand.
    bool covered = ConsoleScreen::coveredByOverlay(*table);
    UITableViewCell* cell = nullptr;
    std::optional<NSIndexPath> path = indexPath(arguments);
    if (path) {
        // An index outside the list, e.g. "2 0" on a list of one section, is refused with the
        // list's row counts.
        if (path->section < 0 || path->section >= table->numberOfSections() || path->row < 0 ||
            path->row >= table->numberOfRowsInSection(path->section)) {
            problem = "no row " + arguments + ": " + rowCounts(*table);
            return nullptr;
        }
        if (!covered) {
            // Scrolling the row to the middle without animation, then laying out, gives the row a
            // cell to take.
            table->scrollToRowAtIndexPath(*path, UITableViewScrollPosition::Middle, false);
            table->layoutIfNeeded();
        }
        cell = table->cellForRowAtIndexPath(*path).get();
    } else {
        cell = covered ? ConsoleScreen::shownRowShowing(*table, arguments) : ConsoleScreen::rowShowing(*table, arguments);
    }
    // With no cell, a covered list says that the cover would take the drag; an open one suggests
    // loading more with `end`.
    if (!cell && covered)
        problem = (path ? "row " + arguments + " is out of sight" : "no row in sight shows \"" + arguments + "\"") +
                  ", and the list is under " + ConsoleScreen::whatCovers(*table) + ", which would take the drag";
    else if (!cell)
        problem = "no row of the list shows \"" + arguments + "\" (`end` loads more)";
    return cell;
}

Console::Answer Console::tapRow(const std::string& arguments)
{
    std::string problem;
    UITableViewCell* cell = findRow(arguments, problem);
    if (!cell)
        return error(problem);
    // A cell under an overlay lets the overlay take the touch, and the answer says so.
    if (std::optional<Answer> taken = takenByCover(*cell, "the row", kTouch))
        return *taken;
    // The touch goes to the row's middle, which a button of the row may take instead.
    if (!SimulatedUser().tap(cell))
        return error("a touch in the middle of the row reaches something else; tap a text of the row instead");
    return screenAfterwards();
}

Console::Answer Console::pressRow(const std::string& arguments)
{
    std::string problem;
    UITableViewCell* cell = findRow(arguments, problem);
    if (!cell)
        return error(problem);
    if (std::optional<Answer> taken = takenByCover(*cell, "the row", kPress))
        return *taken;
    // A long press of the row's middle; holding a chat row opens its menu.
    if (!SimulatedUser().longPress(cell))
        return error("a press in the middle of the row reaches something else");
    return screenAfterwards();
}

Console::Answer Console::touchBubble(const std::string& arguments, bool pressPicture)
{
    std::string problem;
    ChatBaseBubbleView* bubble = ConsoleMedia::chatBubble(arguments, problem);
    if (!bubble)
        return error(problem);
    // A plain touch of any bubble goes through tapCovered.
    if (!pressPicture)
        return tapCovered(*bubble, "the message's bubble");
    // Holding is offered only for picture bubbles, and a cover takes a 0.2 s press in its stead.
    auto* picture = dynamic_cast<ChatImageBubbleView*>(bubble);
    if (!picture)
        return error("the message of row " + arguments + " shows no picture");
    if (std::optional<Answer> taken = takenByCover(*picture, "the picture", {"press", 0.2}))
        return *taken;
    ConsoleMedia::holdPicture(*picture);
    return screenAfterwards();
}

Console::Answer Console::selectTab(const std::string& arguments)
{
    SimulatedUser user;
    UITabBarController* tabs = ConsoleScreen::shownTabs();
    if (!tabs)
        return error("there are no tabs on the screen");
    const auto& items = tabs->tabBar().items();
    // A whole number is taken as an index first; only other texts are looked up among the titles,
    // so a tab titled "2" is reached only as tab 2.
    std::optional<long> index = wholeNumber(arguments);
    if (!index) {
        auto it = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->title() == arguments; });
        if (it == items.end())
            return error("no tab is called \"" + arguments + "\"");
        index = long(it - items.begin());
    }
    // An index from the title search is always in range; this check catches numbers such as "5"
    // with four tabs.
    if (*index < 0 || *index >= long(items.size()))
        return error("there are " + std::to_string(items.size()) + " tabs, numbered from 0");
    // A tab bar hidden by a pushed screen cannot be touched, so nothing is selected.
    if (tabs->tabBar().isHidden() || !tabs->tabBar().isVisibleOnScreen())
        return error("this screen hides the tabs: go `back` until they show, then select the tab");
    std::string what = "the tab \"" + items[size_t(*index)]->title() + "\"";
    if (std::optional<Answer> taken = takenByCover(tabs->tabBar(), what, kTouch))
        return *taken;
    if (!user.selectTab(*index))
        return error("the tab did not take the touch");
    return screenAfterwards();
}

Console::Answer Console::retryMessage(const std::string& text)
{
    UINavigationController* navigation = SimulatedUser().visibleNavigationController();
    auto* chat = navigation ? dynamic_cast<ChatViewController*>(navigation->topViewController().get()) : nullptr;
    if (!chat)
        return error("no chat is open (`chat` opens the concierge's)");
    UITableView& table = *chat->tableView();
    // Layout first, so the visible cells and their retry marks are current.
    table.layoutIfNeeded();
    const auto cells = table.visibleCells();
    // Visible cells are scanned from the last, the lowest on screen, so the newest failed message
    // shown is retried first.
    for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
        auto* row = dynamic_cast<ChatViewCell*>(cell->get());
        // A row counts only while its retry mark is on screen.
        if (!row || !row->retryButton() || !row->retryButton()->isVisibleOnScreen())
            continue;
        if (text.empty() || ConsoleScreen::showsText(*row, text))
            return tapCovered(*row->retryButton(), "the retry mark");
    }
    if (text.empty())
        return error("no message shown has failed, so there is nothing to send again");
    return error("no failed message shown shows \"" + text + "\"");
}

Console::Answer Console::pressSend()
{
    // Without a first responder no keyboard is shown, so there is no Send key.
    UIResponder* responder = UIResponder::currentFirstResponder();
    if (!responder)
        return error("nothing is being typed in, so no keyboard shows: tap a text field first (in the chat, "
                     "tap 输入新消息), then type");
    if (SimulatedUser().pressSend())
        return screenAfterwards();
    // A text view that is empty explains why Send did nothing; any other failure means the
    // keyboard has no Send key.
    if (auto* view = dynamic_cast<UITextView*>(responder); view && view->text().empty())
        return error("the field is empty, and the keyboard's Send key stays off until it holds a text: type first");
    return error("the keyboard shown has no Send key to press");
}

Console::Answer Console::tapBarButton(const std::string& arguments)
{
    std::istringstream in(arguments);
    std::string side, number, extra;
    in >> side >> number >> extra;
    // The number defaults to 0: "bar right" taps the first right button, "bar left 1" the second
    // left one.
    std::optional<long> index = number.empty() ? std::optional<long>(0) : wholeNumber(number);
    if ((side != "left" && side != "right") || !index || !extra.empty())
        return error("`bar` takes left or right, and the button's number from 0");
    UIView* button = ConsoleScreen::barButton(side == "right", *index);
    if (!button)
        return error("the bar has no " + side + " button " + std::to_string(*index));
    return tapCovered(*button, "the bar's " + side + " button " + std::to_string(*index));
}

Console::Answer Console::pullToRefresh()
{
    UIScrollView* list = ConsoleScreen::frontmostList();
    if (!list)
        return error("there is no list on the screen");
    if (std::optional<Answer> taken = takenByCover(*list, "the list", kDrag))
        return *taken;
    // The pull goes 20 points beyond the refresh header's height, so letting go passes the point
    // where it refreshes.
    SimulatedUser().pullDown(list, PullRefreshHeader::kHeight + 20);
    return screenAfterwards();
}

Console::Answer Console::swipe(const std::string& direction)
{
    if (direction != "left" && direction != "right")
        return error("swipe takes left (to the next page) or right (back)");
    UIScrollView* pager = ConsoleScreen::frontmostPager();
    if (!pager)
        return error("nothing on the screen pages sideways");
    if (std::optional<Answer> taken = takenByCover(*pager, "the pages", kDrag))
        return *taken;
    // One drag of a whole page width: left from offset 375 in a 375-wide pager goes to 750, right
    // goes back to 0.
    double width = pager->bounds().width();
    CGPoint offset = pager->contentOffset();
    SimulatedUser().scroll(pager, {offset.x + (direction == "left" ? width : -width), offset.y});
    return screenAfterwards();
}

Console::Answer Console::scrollToEnd()
{
    UIScrollView* list = ConsoleScreen::frontmostList();
    if (!list)
        return error("there is no list on the screen");
    if (std::optional<Answer> taken = takenByCover(*list, "the list", kDrag))
        return *taken;
    // The drag to the end reaches past the footer's height, which is what starts loading more.
    SimulatedUser().scrollToEnd(list, LoadMoreFooter::kHeight);
    return screenAfterwards();
}

// The outside world's commands

std::optional<Value> Console::pushPayload(const std::string& json, std::string& problem)
{
    // fromJson reports a parse problem through `problem`; a non-empty problem means the text is
    // not JSON.
    Value payload = Value::fromJson(json, &problem);
    if (!problem.empty()) {
        problem = "the push is " + problem + "; a push is a JSON object, such as {\"aps\":{\"alert\":\"...\"}}";
        return std::nullopt;
    }
    // Valid JSON that is not an object (an array, a number) is refused too.
    if (!payload.isDictionary()) {
        problem = "a push is a JSON object, such as {\"aps\":{\"alert\":\"...\"}}";
        return std::nullopt;
    }
    // The push service sends whole addresses; a path names a page of the web site this run uses.
    if (std::string url = payload["url"].asString(); url.starts_with("/"))
        payload.set("url", AppConfig::mobileWebHost() + url);
    return payload;
}

Console::Answer Console::deliverPush(const std::string& json, bool tapped)
{
    std::string problem;
    std::optional<Value> payload = pushPayload(json, problem);
    if (!payload)
        return error(problem);
    UIApplication& app = UIApplication::sharedApplication();
    // A tapped push is handed over as the user's tap on it; otherwise it arrives as delivered to
    // the running app.
    if (tapped)
        app.tapRemoteNotification(*payload);
    else
        app.deliverRemoteNotification(*payload);
    return screenAfterwards();
}

Console::Answer Console::relaunch(const std::string& json)
{
    // Without JSON the launch options stay nil; with it, the push goes under the
    // remote-notification launch key.
    Value options;
    if (!json.empty()) {
        std::string problem;
        std::optional<Value> payload = pushPayload(json, problem);
        if (!payload)
            return error(problem);
        options = Value::dictionary({{UIApplicationLaunchOptionsRemoteNotificationKey, *payload}});
    }
    // The app ends as when the person swipes it away: told that it terminates, then gone with all it
    // held in memory, its connection to the messaging server too. What it stored stays.
    UIApplication& app = UIApplication::sharedApplication();
    // Each step settles before the next: the app is told it terminates, then its state and the
    // messaging client are reset, so the new launch starts with neither in memory.
    app.terminate();
    ConsoleScreen::settle(std::chrono::seconds(1));
    app.reset();
    ImClient::shared().reset();
    ConsoleScreen::settle(std::chrono::seconds(1));
    // Restarted reports begin afresh for the new launch.
    ConsoleScreen::restartReports();
    if (!app.launch(kAppDelegateClass, options))
        return error("there is no app to start");
    return screenAfterwards();
}

Console::Answer Console::tapLocalNotification()
{
    UIApplication& app = UIApplication::sharedApplication();
    if (app.deliveredLocalNotifications().empty())
        return error("the app has no notification waiting");
    // The latest delivered notification is the last of the list.
    UILocalNotification latest = app.deliveredLocalNotifications().back();
    app.tapLocalNotification(latest);
    return screenAfterwards();
}

Console::Answer Console::returnFromWeChat(const std::string& arguments)
{
    // installed and uninstalled only change whether WeChat is on the phone; nothing returns to the
    // app.
    if (arguments == "installed" || arguments == "uninstalled") {
        WeChatClient::shared().setInstalled(arguments == "installed");
        return screenAfterwards();
    }
    std::string url = arguments;
    // For "pay" alone, substr(3) leaves an empty answer and is refused like any word but ok or
    // cancel.
    if (arguments.starts_with("pay ") || arguments == "pay") {
        std::string_view answer = trimmed(std::string_view(arguments).substr(3));
        if (answer != "ok" && answer != "cancel")
            return error("`wechat pay` needs ok or cancel");
        // The result code is 0 for a payment made and -2 for one cancelled; an empty URL means
        // WeChat was asked for no payment.
        url = WeChatClient::shared().payReturnUrl(answer == "ok" ? 0 : -2);
        if (url.empty())
            return error("WeChat was asked for no payment");
        // WeChat's server tells the merchant of a payment, as WeChat tells the app.
        if (answer == "ok" && service_)
            service_->orders().notePaid(WeChatClient::shared().lastPayRequest()->prepay);
    }
    // Any other argument is passed as the URL just as written.
    return deliverReturnUrl(url, kWeChatBundleId);
}

Console::Answer Console::returnFromAlipay(const std::string& url)
{
    // The URL is trimmed again, so a line of spaces is refused.
    if (trimmed(url).empty())
        return error("`alipay` needs the URL the wallet returns with");
    return deliverReturnUrl(std::string(trimmed(url)), kAlipayBundleId);
}

Console::Answer Console::deliverReturnUrl(const std::string& url, const std::string& sourceApplication)
{
    // An app that refuses the URL still gets its screen reported, with a note.
    bool taken = UIApplication::sharedApplication().deliverOpenURL(url, sourceApplication);
    return screenAfterwards(taken ? "" : "the app did not take the URL");
}

namespace {

// The account the concierge writes to: the one logged in to the messaging service, else the one the
// login page handed over (its messages then wait on the server).
std::string travellerAccount()
{
    // The messaging service's current login comes first; the stored imAccount only when nobody is
    // logged in.
    Value login = ImClient::shared().chatService().currentLogin();
    if (!login["username"].asString().empty())
        return login["username"].asString();
    return StorageCenter::sharedInstance().getUserObjectForKey("imAccount").asString();
}

// The read marks the app has heard of, as a listener of its chat service: on a full disk its history
// cannot keep them, and a wait that looked there alone would sit out its whole bound.
class HeardReadMarks : public ImChatListener {
public:
    static std::shared_ptr<HeardReadMarks> shared()
    {
        // One instance for the program, created on first use.
        static auto marks = std::make_shared<HeardReadMarks>();
        // Asked each time: a reset of the chat service forgets its listeners.
        ImChatService& service = ImClient::shared().chatService();
        // Re-added whenever the chat service has lost it, so each call site that asks for it first
        // is sure to be listening.
        if (!service.hasListener(marks.get()))
            service.addListener(marks);
        return marks;
    }
    bool heard(const std::string& id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }
    void onReadReceipt(const ImReceipt& receipt) override
    {
        // Only the newest 200 message ids are kept; the oldest goes first.
        ids_.push_back(receipt.messageId);
        if (ids_.size() > kKept)
            ids_.pop_front();
    }

private:
    static constexpr size_t kKept = 200;
    std::deque<std::string> ids_;
};

// Whether the app holds the traveller's message read by the concierge, on disk or as it heard.
bool readInApp(const ImMessage& message)
{
    // A mark on the message itself or one heard by the listener, so a mark that could not be
    // stored still counts.
    return message.readAcknowledged() || HeardReadMarks::shared()->heard(message.id());
}

// Runs the main loop until the app's copies of the traveller's messages `ids` are marked read by the
// concierge, or the time is up.
void waitUntilRead(const std::vector<std::string>& ids)
{
    // Nothing read, nothing to wait for.
    if (ids.empty())
        return;
    ImChatService& service = ImClient::shared().chatService();
    RunLoop::main().spinUntil([&] {
        auto conversation = service.openConversation(std::string(AppConfig::conciergeAccount), ImChat::Single);
        // Only the last id read is looked for, among the newest ids.size() + 50 messages; that it
        // is read stands for all of them.
        for (const auto& message : conversation->loadEarlier(int64_t(ids.size()) + 50, std::numeric_limits<int64_t>::max())) {
            if (message->id() == ids.back())
                return readInApp(*message);
        }
        return true;  // not in the app's history: nothing to wait for
    }, Console::kDeliveryLimit);
}

// When this program started, in milliseconds since 1970 as messages are stamped.
const int64_t programStartMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();

// The concierge reads every message of the traveller it has; one the messaging server has taken
// from the app may still be on its way to the concierge, so this waits (bounded) until every such
// message sent in this run is read, now or before (the app then holds its read mark or is about to
// get it). Messages of an earlier run may never reach this run's concierge.
std::vector<std::string> readEverythingSent(ConciergeEnd& concierge, const std::string& traveller)
{
    // Without a messaging login nothing can be delivered now, so the concierge reads once and
    // nothing is waited for.
    ImChatService& service = ImClient::shared().chatService();
    if (!service.isLoggedIn())
        return concierge.readEverything(traveller);
    auto conversation = service.openConversation(std::string(AppConfig::conciergeAccount), ImChat::Single);
    const std::string account = service.currentLogin()["username"].asString();
    std::vector<std::string> read;
    RunLoop::main().spinUntil([&] {
        // Each turn the concierge reads whatever has reached it, and its ids are gathered across
        // turns.
        std::vector<std::string> now = concierge.readEverything(traveller);
        read.insert(read.end(), now.begin(), now.end());
        for (const auto& message : conversation->loadEarlier(50, std::numeric_limits<int64_t>::max())) {
            // A message waits only when it is the traveller's own, delivered to the server,
            // stamped in this run, and read neither in the app nor by the concierge so far.
            bool sent = message->sender() == account && message->delivery() == ImDeliveryState::Delivered &&
                        message->timestampMs() >= programStartMs;
            if (sent && !readInApp(*message) && std::find(read.begin(), read.end(), message->id()) == read.end())
                return false;
        }
        // The wait ends when no such message is left, or when kDeliveryLimit runs out.
        return true;
    }, Console::kDeliveryLimit);
    return read;
}

}  // namespace

Console::Answer Console::fromConcierge(const ConciergeSend& send, bool readFirst)
{
    if (!concierge_)
        return error(unavailable_);
    // The listener is in place before anything is read, so the read marks that follow cannot be
    // missed.
    HeardReadMarks::shared();  // before the concierge's marks can come
    if (std::string problem = serverUnreachable(); !problem.empty())
        return error(problem);
    std::string traveller = travellerAccount();
    // Without a messaging login, the message is left on the server: delivery is not waited for and
    // neither are read marks.
    bool waits = !ImClient::shared().chatService().isLoggedIn();
    std::vector<std::string> read;
    // Reading first makes the concierge's read marks come before its own message.
    if (readFirst)
        read = readEverythingSent(*concierge_, traveller);
    std::string problem = send(*concierge_, traveller);
    if (!problem.empty())
        return error(problem);
    // A zero wait when the app is not logged in; otherwise up to kDeliveryLimit for the message to
    // reach the app.
    bool arrived = concierge_->deliver(waits ? std::chrono::milliseconds(0) : kDeliveryLimit);
    if (!waits)
        waitUntilRead(read);
    if (waits)
        return screenAfterwards("the message waits on the service until the app logs in to it");
    return screenAfterwards(arrived ? "" : "the message has not reached the app yet");
}

Console::Answer Console::readChat()
{
    if (!concierge_)
        return error(unavailable_);
    HeardReadMarks::shared();
    if (std::string problem = serverUnreachable(); !problem.empty())
        return error(problem);
    // The same reading as a reply's, without a message after it.
    std::vector<std::string> read = readEverythingSent(*concierge_, travellerAccount());
    concierge_->deliver(kDeliveryLimit);
    if (ImClient::shared().chatService().isLoggedIn())
        waitUntilRead(read);
    return screenAfterwards();
}

Console::Answer Console::chat(const std::string& arguments)
{
    std::istringstream words(arguments);
    std::string what, code, extra;
    words >> what >> code >> extra;
    // No words opens the chat; "read" only when nothing follows it.
    if (what.empty())
        return openChat();
    if (what == "read" && code.empty())
        return readChat();
    if (what != "refuse" || !extra.empty())
        return error("chat takes nothing, read, or refuse [CODE]");
    // Without CODE the refusal is ImError::ForbiddenWords; a given code must be 1 to 99999.
    auto number = code.empty() ? std::optional<long>(ImError::ForbiddenWords) : wholeNumber(code);
    if (!number || *number <= 0 || *number > 99999)
        return error("the refusal code must be a whole number from 1 to 99999");
    if (!concierge_)
        return error(unavailable_);
    // The refusal is set on the concierge's side for the traveller's next message; the concierge's
    // problem text, if any, is the error.
    if (std::string problem = concierge_->refuseNextSend(travellerAccount(), int(*number)); !problem.empty())
        return error(problem);
    return screenAfterwards("the service refuses your next message with " + std::to_string(*number));
}

// Logs the messaging service in as `account`, waiting a moment for the answer; why it failed, or
// empty. A log-in the app started itself (after the login page) may be under way: its outcome counts,
// and a failed one is tried again here to learn why. A server that answers, slowly, is not waited
// for: the transport keeps at it, and ImChatService::isLoggingIn() tells it is under way.
std::string Console::logIn(const std::string& account, const std::string& password)
{
    ImChatService& service = ImClient::shared().chatService();
    // One deadline bounds every attempt together.
    const auto deadline = std::chrono::steady_clock::now() + kLoginMoment;
    auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    };
    while (!service.isLoggedIn() && left().count() > 0) {
        // Outer optional: an answer came; inner: its error, if any. It is shared with the callback
        // so a late answer writes into live storage after the loop moved on.
        auto answer = std::make_shared<std::optional<std::optional<ImError>>>();
        service.loginAsync(account, password, [answer](const Value&, const ImError* error) {
            *answer = error ? std::optional<ImError>(*error) : std::nullopt;
        });
        RunLoop::main().spinUntil([&] { return answer->has_value() || service.isLoggedIn(); }, left());
        // No answer in time, or a success, goes back to the loop's test of isLoggedIn.
        if (!answer->has_value() || !answer->value())
            continue;
        // A refusal other than "already logged in" ends the attempts with its description.
        if (answer->value()->code != ImError::AlreadyLoggedIn)
            return answer->value()->description;
        // "Already logged in" means the app's own log-in is finishing: wait up to 200 ms for the
        // state to show it.
        RunLoop::main().spinUntil([&] { return service.isLoggedIn(); }, std::min(left(), std::chrono::milliseconds(200)));
    }
    return {};
}

std::string Console::logInHandedOver(std::string& account, std::string& password, bool& underWay) const
{
    underWay = false;
    StorageCenter& store = StorageCenter::sharedInstance();
    // The account and password the login page stored; both are handed back to the caller.
    account = store.getUserObjectForKey("imAccount").asString();
    password = store.getUserObjectForKey("imPassword").asString();
    if (account.empty())
        return "the chat needs the messaging account of a logged-in user: log in first (tab 我的)";
    ImChatService& service = ImClient::shared().chatService();
    // Already logged in needs nothing more, even with the server unreachable.
    if (service.isLoggedIn())
        return {};
    if (std::string problem = serverUnreachable(); !problem.empty())
        return problem;
    std::string refusal = logIn(account, password);
    // underWay: not logged in, but a log-in is still going, so the caller may go on while what is
    // sent waits.
    underWay = !service.isLoggedIn() && service.isLoggingIn();
    if (underWay)
        return "the log-in of " + account + " to the messaging service is under way (the server answers slowly): "
               "the chat shows what this device holds, and what is sent waits for the log-in";
    // A refusal gives its reason when logIn learned one.
    if (!service.isLoggedIn())
        return "the messaging service refused the log-in of " + account + (refusal.empty() ? "" : ": " + refusal);
    return {};
}

Console::Answer Console::openRoom(const std::string& room)
{
    UINavigationController* navigation = SimulatedUser().visibleNavigationController();
    if (!navigation)
        return error("no tab is shown to open the chat room on");
    // One chat at a time on the shown navigation.
    if (dynamic_cast<ChatViewController*>(navigation->topViewController().get()))
        return error("a chat is open: go back first");
    std::string account, password;
    bool underWay = false;
    if (std::string problem = logInHandedOver(account, password, underWay); !problem.empty())
        return error(problem);
    // The server is asked while the screen settles: one that does not answer costs a moment once.
    auto unreachable = std::async(std::launch::async, [this] { return serverUnreachable(); });
    auto chat = ChatViewController::initWithChatter(room, ImChat::Room);
    chat->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(chat, true);
    ConsoleScreen::settle();
    // With the server unreachable, the chat stays open and the screen is reported as a success,
    // with the problem above it, rather than waiting for a join.
    if (std::string problem = unreachable.get(); !problem.empty())
        return {true, problem + "\n" + ConsoleScreen::report()};
    // The join is waited for by the rooms, which say how it went in a note.
    ConsoleRooms::Outcome joined = rooms_->waitForJoin(*chat);
    return screenAfterwards(joined.note);
}

std::string Console::serverUnreachable() const
{
    // Without a concierge nothing is asked, and the server counts as reachable.
    return concierge_ ? concierge_->unreachable(ConsoleScreen::kHttpMoment) : std::string();
}

Console::Answer Console::inRoom(const RoomAction& action)
{
    if (!concierge_)
        return error(unavailable_);
    if (std::string problem = serverUnreachable(); !problem.empty())
        return error(problem);
    // The action's problem is the error; otherwise its note comes above the screen.
    ConsoleRooms::Outcome outcome = action(*rooms_, travellerAccount());
    if (!outcome.problem.empty())
        return error(outcome.problem);
    return screenAfterwards(outcome.note);
}

// A person's tap on the home page's concierge button, once the login page has handed over a messaging
// account: the home page's own road (skill group, messaging log-in, the chat pushed on its tab) opens
// the chat. A second road of our own would open a second chat, since the home page takes any skill
// group answer for its own.
Console::Answer Console::openChat()
{
    std::string account, password;
    bool underWay = false;
    std::string problem = logInHandedOver(account, password, underWay);
    // Without a messaging account nothing can be opened; a log-in still under way does not stop
    // the chat, while another problem does, after the screen checks below.
    if (account.empty())
        return error(problem);
    UINavigationController* navigation = SimulatedUser().visibleNavigationController();
    if (!navigation)
        return error("no tab is shown to open the chat on");
    if (dynamic_cast<ChatViewController*>(navigation->topViewController().get()))
        return error("the chat is open");
    if (!problem.empty() && !underWay)
        return error(problem);
    UITabBarController* tabs = SimulatedUser().visibleTabBarController();
    std::shared_ptr<HomePageViewController> home;
    // The first tab whose navigation has the home page as its root is selected; later tabs are not
    // looked at.
    for (size_t index = 0; tabs && !home && index < tabs->viewControllers().size(); ++index) {
        auto tab = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers()[index]);
        if (tab && !tab->viewControllers().empty())
            home = std::dynamic_pointer_cast<HomePageViewController>(tab->viewControllers().front());
        if (home)
            tabs->setSelectedIndex(long(index));
    }
    if (!home || !home->navigationController())
        return error("no home page to open the chat from");
    UINavigationController* homeNavigation = home->navigationController();
    // The home page's own button handler opens the chat, so this waits up to kChatOpenTimeout for
    // a chat screen on top of the home navigation.
    home->chatViewClick();
    RunLoop::main().spinUntil(
        [&] { return dynamic_cast<ChatViewController*>(homeNavigation->topViewController().get()) != nullptr; },
        kChatOpenTimeout);
    auto chat = std::dynamic_pointer_cast<ChatViewController>(homeNavigation->topViewController());
    if (!chat)
        return error("the home page did not open the chat");
    // An agent greets a traveller who has not talked to the concierge yet.
    if (!chat->conversation()->lastMessage() && concierge_ && serverUnreachable().empty()) {
        concierge_->say(account, ConciergeAgents::greetingText);
        concierge_->deliver(underWay ? std::chrono::milliseconds(0) : kDeliveryLimit);
    }
    // A log-in still under way is noted above the screen.
    return screenAfterwards(problem);
}
