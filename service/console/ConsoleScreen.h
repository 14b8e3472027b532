#pragma once

// What the `corvel` console reads of the running app: when it has settled, what a person sees of
// it, and the views a command acts on (the frontmost list, a shown row). Main thread only.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

class UINavigationController;
class UIScrollView;
class UITabBarController;
class UITableView;
class UITableViewCell;
class UIView;
class UIViewController;
class WebContentView;

class ConsoleScreen {
public:
    // Runs the main loop until the app is idle, or until `limit` of real time has passed; returns
    // whether it became idle. Idle: no task of a background queue or a page's script waiting or
    // running (a script waiting for the person's answer to its dialog is idle), nothing posted, no
    // one-shot delayed work due within a moment, no web view loading; and no HTTP request, chat
    // download, messaging log-in or send in flight (or waiting to call back), or none that began or
    // ended for kHttpMoment: a slow server, a long download or a messaging server that stopped
    // answering then shows as what the app shows meanwhile (its spinner). Timers that repeat (a
    // carousel) do not keep it busy.
    static constexpr std::chrono::milliseconds kHttpMoment{1500};
    static bool settle(std::chrono::milliseconds limit = std::chrono::seconds(15));

    // What a person sees of the key window, then what the phone shows around the app: that it is in
    // the background, its icon badge, the notifications waiting in the list, URLs it opened and what
    // it put on the pasteboard since the last call. "nothing on the screen" when there is no window yet.
    static std::string report();
    // The app started again: what it opens is counted from nothing.
    static void restartReports();

    // The frontmost list on the screen: the last visible table view in the key window, else the
    // last visible scroll view; null when there is none.
    static UIScrollView* frontmostList();
    // The frontmost view that pages sideways (a carousel, welcome pages): the last visible scroll
    // view whose content is wider than it; null when there is none.
    static UIScrollView* frontmostPager();
    // Scrolls `table` row by row until a row whose texts contain `text` is shown, and returns its
    // cell; null, with the table where it was, when no row has it.
    static UITableViewCell* rowShowing(UITableView& table, const std::string& text);
    // The navigation and the tabs of the screen shown, also under an alert, which lies over the
    // screen and leaves its bar and tabs in sight; null when it has none.
    static UINavigationController* shownNavigation();
    static UITabBarController* shownTabs();
    // The back button of the bar shown: the bar's own, or the app's back arrow among its left items
    // (the page screens show it beside their close button); null when the bar shows none (the
    // booking tab's destination item is no back button).
    static UIView* backButton();
    // Button `index` (from 0) of the bar's left or right items; null when the bar shows no such button.
    static UIView* barButton(bool right, long index);
    // The frontmost web view on the screen; null when there is none.
    static WebContentView* frontmostWebView();
    // A shown row of `table` whose texts contain `text`; null when none does.
    static UITableViewCell* shownRowShowing(UITableView& table, const std::string& text);
    // The frontmost visible view whose own text (or seen text) contains `text`; null when none does.
    static UIView* frontmostViewShowing(const std::string& text);
    // What a touch in the middle of `view` would reach instead of it, as a person names it ("the share
    // sheet", "an alert", "an overlay"); empty when the touch reaches it.
    static std::string whatCovers(const UIView& view);
    // Whether the share sheet, an alert or an overlay lies over the middle of `view`.
    static bool coveredByOverlay(const UIView& view);
    // Whether `view` or a visible view in it shows a text that contains `text`.
    static bool showsText(const UIView& view, const std::string& text);

    // `text` as a terminal may print it: control characters and bytes that are no UTF-8 written
    // visibly ("\x00", "\x1b", "\xff", "\u009b"), line breaks and tabs kept. Texts come from the
    // service, its pages and the person's own lines: a NUL would cut what follows, an escape sequence
    // rewrite what the terminal shows, and broken UTF-8 garble it.
    static std::string visibleText(std::string_view text);
    // The character that begins at byte `at` of `text`, and how many bytes it takes; -1 for bytes
    // that are no UTF-8, with as many bytes as a decoder passes over.
    static std::pair<int32_t, size_t> characterAt(std::string_view text, size_t at);

    ConsoleScreen() = delete;
};
