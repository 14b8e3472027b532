/*
 * Drives a Console one command line at a time against a small app built in the fixture: a tab bar
 * whose tab 0 is a navigation controller around a list screen of 2 sections of 20 rows, and whose
 * tab 1 is a counter screen with buttons, labels, a text field and an alert. A recording app
 * delegate keeps each push with the app's state at delivery and each URL handed to the app, so
 * tests can check what a command reached. Each test calls `execute` and checks both the answer's
 * text and the app's state. SetUp and TearDown reset the shared application and messaging client,
 * so one test's windows, listeners and pending work do not carry into the next.
 */
#include "service/console/Console.h"

#include "platform/im/ImClient.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/ScriptedImTransport.h"
#include "platform/net/HttpClient.h"
#include "platform/sdk/WeChatClient.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/PullRefreshHeader.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/net/LocalServer.h"
#include "service/console/ConsoleScreen.h"
#include "core/share/ShareView.h"
#include "chat/base/MessageModel.h"
#include "chat/cells/ChatTextBubbleView.h"
#include "support/MainLoop.h"

#include "support/TempDataFolder.h"
#include "core/base/AppConfig.h"
#include "service/LocalService.h"

#include <functional>
#include <sstream>

#include <gtest/gtest.h>

namespace {

// Builds a label with its text and frame in one call; the counter screen's two labels and the
// list's detail screen use it, and their texts are what the tests look for in the printed screen.
std::shared_ptr<UILabel> label(const std::string& text, CGRect frame)
{
    // The frame decides where the label lies on the screen, and so whether a cover over that spot
    // takes a touch meant for it.
    auto view = std::make_shared<UILabel>(frame);
    view->setText(text);
    return view;
}

// A screen with one list: 2 sections of 20 rows ("行 S-R"), pull to refresh and load more.
// Selecting a row pushes a screen that names the row.
class ListScreen : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    // Builds the list when the view loads: the screen is the table's own data source and delegate,
    // and the pull header and load-more footer only count their calls, which the refresh and end
    // commands are checked against.
    void viewDidLoad() override
    {
        setTitle("列表");
        // The bar's only right button counts taps in `edits`; `bar right` and `bar right 0` both
        // reach it, so one run of each gives 2.
        navigationItem().setRightBarButtonItem(
            UIBarButtonItem::withTitle("编辑", UIBarButtonItemStyle::Plain, [this](UIBarButtonItem*) { ++edits; }));
        table = std::make_shared<UITableView>(view()->bounds());
        // The factory's identifier "Row" has to match the one dequeued in the cell method below,
        // or no cell could be made for a row.
        table->registerClass([](const std::string& id) {
            return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, id);
        }, "Row");
        // `shared_from_this` needs the screen to be owned by a shared_ptr by the time its view
        // loads; the fixture makes it with make_shared before the window shows it.
        auto self = std::static_pointer_cast<ListScreen>(shared_from_this());
        table->setDataSource(self);
        table->setDelegate(self);
        // Each callback only bumps a counter, so a test can tell a pull or a scroll to the end
        // from nothing having happened.
        table->setRefreshHeaderSlot(PullRefreshHeader::create([this] { ++refreshes; }));
        table->setLoadMoreFooterSlot(LoadMoreFooter::create([this] { ++loadMores; }));
        view()->addSubview(table);
    }
    // Two sections and twenty rows in each are what the console's error for `row 5 0` reports
    // back: "20 rows in section 0, 20 rows in section 1".
    long numberOfSectionsInTableView(UITableView*) override { return 2; }
    // Every section has the same count, so any row S R with S in 0..1 and R in 0..19 exists, and
    // row 1 19 lies far below the first screenful.
    long tableViewNumberOfRowsInSection(UITableView*, long) override { return 20; }
    // Each row's text is "行 " followed by the index path's description, for example "行 1.7" for
    // section 1, row 7; `row TEXT` and the top-down order checks search for these texts.
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* t, NSIndexPath path) override
    {
        // Cells are reused while the list scrolls, so the text is set anew for each path rather
        // than once per cell.
        auto cell = t->dequeueReusableCellWithIdentifierForIndexPath("Row", path);
        cell->textLabel()->setText("行 " + path.description());
        return cell;
    }
    // Selecting a row pushes a detail screen whose label names the path, such as "选了 1.7", so a
    // test can see which row the console tapped.
    void tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath path) override
    {
        auto detail = std::make_shared<UIViewController>();
        detail->setTitle("详情");
        detail->view()->addSubview(label("选了 " + path.description(), CGRectMake(20, 100, 300, 30)));
        // Pushed without animation, so the detail screen is on top as soon as the selection
        // returns.
        navigationController()->pushViewController(detail, false);
    }

    // Held so tests can read the table's content offset, which shows whether a command scrolled
    // the list.
    std::shared_ptr<UITableView> table;
    // Counts of pull-to-refresh, load-more and edit-button calls, all zero until a command reaches
    // them.
    int refreshes = 0;
    int loadMores = 0;
    int edits = 0;
};

// A screen with a button that counts its taps in a label, a label for chat messages, a field whose
// Send key puts its text in that label, and a button that asks before it clears the counter.
class CounterScreen : public UIViewController, public ImChatListener, public UITextFieldDelegate {
public:
    // Lays out the counter label at y 100, the message label at y 140, the tap button at y 200,
    // the text field at y 260 and the button that asks to clear at y 320, all 20 points from the
    // left.
    void viewDidLoad() override
    {
        counter = label("点了 0 次", CGRectMake(20, 100, 300, 30));
        lastMessage = label("没有消息", CGRectMake(20, 140, 300, 30));
        button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(20, 200, 120, 44));
        button->setTitle("加一", UIControlStateNormal);
        // The count is incremented before it is formatted, so the first tap shows "点了 1 次"; a
        // later test adds a second target to the same button, and both run on one tap.
        button->addTarget(this, [this](UIControl*) { counter->setText("点了 " + std::to_string(++taps) + " 次"); },
                          UIControlEventTouchUpInside);
        view()->addSubview(counter);
        view()->addSubview(lastMessage);
        view()->addSubview(button);

        field = std::make_shared<UITextField>(CGRectMake(20, 260, 300, 40));
        field->setPlaceholder("说点什么");
        // The screen is its own field delegate, so `send` on this field reaches
        // `textFieldShouldReturn` below.
        field->setDelegate(std::static_pointer_cast<CounterScreen>(shared_from_this()));
        view()->addSubview(field);

        auto ask = UIButton::buttonWithType(UIButtonType::Custom);
        ask->setFrame(CGRectMake(20, 320, 120, 44));
        ask->setTitle("清零", UIControlStateNormal);
        // The clear button only presents an alert; the counter changes to "已清零" only through the
        // destructive action, and the cancel action leaves it as it was.
        ask->addTarget(this, [this](UIControl*) {
            auto alert = UIAlertController::alertControllerWithTitle("确定要清零吗", "", UIAlertControllerStyle::Alert);
            alert->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel));
            alert->addAction(UIAlertAction::actionWithTitle("清零", UIAlertActionStyle::Destructive,
                                                            [this](UIAlertAction*) { counter->setText("已清零"); }));
            // Presented with animation, yet the alert test still finds its title in the screen
            // printed right after `tap 清零`.
            presentViewController(alert, true);
        }, UIControlEventTouchUpInside);
        view()->addSubview(ask);
    }
    // Copies the field's text into the message label with the prefix "发出: " and returns true, so
    // `type 你好` then `send` shows "发出: 你好".
    bool textFieldShouldReturn(UITextField* sender) override
    {
        lastMessage->setText("发出: " + sender->text());
        return true;
    }
    // Only the message's first body is read; a body that is not text shows "?" after the sender.
    void onMessageReceived(const std::shared_ptr<ImMessage>& message) override
    {
        auto* text = dynamic_cast<ImTextBody*>(message->bodies().front().get());
        lastMessage->setText(message->sender() + ": " + (text ? text->text() : "?"));
    }
    // Of the messages that waited offline, only the last is shown, by passing it through the
    // live-message path.
    void onOfflineMessages(const std::vector<std::shared_ptr<ImMessage>>& messages) override
    {
        onMessageReceived(messages.back());
    }

    // Held so tests can read or replace the label's text and add targets to the button.
    std::shared_ptr<UILabel> counter;
    std::shared_ptr<UILabel> lastMessage;
    std::shared_ptr<UITextField> field;
    std::shared_ptr<UIButton> button;
    // The number of taps on the button, which is the number the counter label shows.
    int taps = 0;
};

// Records what the application hands its delegate, so tests can check deliveries without any real
// app code behind them.
class RecordingDelegate : public UIApplicationDelegate {
public:
    // Each push is kept with the application's state at the moment of delivery: Active for a plain
    // push while in front, Inactive for a push tapped from the background.
    void applicationDidReceiveRemoteNotification(UIApplication* app, const Value& payload) override
    {
        pushes.push_back({payload, app->applicationState()});
    }
    bool applicationOpenURLOptions(UIApplication*, const std::string& url, const Value& options) override
    {
        urls.push_back(url + " from " + options["UIApplicationOpenURLOptionsSourceApplicationKey"].asString());
        return url.starts_with("wx");
    }

    // In delivery order; each fixture makes a new delegate, so each test starts with both lists
    // empty.
    std::vector<std::pair<Value, UIApplicationState>> pushes;
    std::vector<std::string> urls;
};

// One phone-sized app with two tabs and a console that acts on it; the Console member is
// constructed with the fixture, before SetUp builds the window.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first so an earlier test's windows, delegate and state are gone; the
        // recording delegate is then set on the fresh application.
        UIApplication::sharedApplication().reset();
        UIApplication::sharedApplication().setDelegate(delegate);
        // The messaging client is reset before the counter screen is added as a listener, so only
        // this test's listener hears messages.
        ImClient::shared().reset();
        // A 375 by 667 screen; the share sheet test checks that its panel no longer sits at y 667,
        // the bottom edge, after it slides in.
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        list = std::make_shared<ListScreen>();
        counter = std::make_shared<CounterScreen>();
        list->setTabBarItem(std::make_shared<UITabBarItem>("列表", nullptr, nullptr));
        counter->setTabBarItem(std::make_shared<UITabBarItem>("计数", nullptr, nullptr));
        auto tabs = std::make_shared<UITabBarController>();
        // Tab 0 wraps the list in a navigation controller, so it has a bar and can push rows'
        // detail screens; tab 1 is the bare counter screen, with no bar.
        tabs->setViewControllers({std::make_shared<UINavigationController>(list), counter});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        // Lets chat messages sent by the `message` command reach the counter screen's message
        // label.
        ImClient::shared().chatService().addListener(counter);
    }
    // Resets the shared objects, then runs the main loop until idle, so work posted during the
    // test runs now rather than inside the next test.
    void TearDown() override
    {
        ImClient::shared().reset();
        UIApplication::sharedApplication().reset();
        RunLoop::main().runUntilIdle();
    }

    // Declared before the other members, so it is made before them and removed after them.
    TempDataFolder dataFolder;  // the messaging history of the test's log-ins

    // Runs `line`, expects it to succeed and returns what it printed.
    std::string run(const std::string& line)
    {
        // Failure is reported with the line and the answer's text, but the text is returned either
        // way so the caller's checks still run.
        Console::Answer answer = console.execute(line);
        EXPECT_TRUE(answer.ok) << line << "\n" << answer.text;
        return answer.text;
    }

    // Shared ownership, as the application's `setDelegate` takes it; the test reads its lists
    // afterwards.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<ListScreen> list;
    std::shared_ptr<CounterScreen> counter;
    // A console with no local service; the service commands on it answer with an error, which the
    // wrong-lines test checks.
    Console console;
};

} // namespace

// Every wrong line must fail with "error: " and a message naming the problem, and none of them may
// move a screen, scroll the list, deliver a push or ask to quit.
TEST_F(ConsoleTest, WrongLinesAnswerAClearErrorAndChangeNothing)
{
    struct Case {
        const char* line;
        const char* error;
    };
    // Each error only has to begin the answer, so longer answers such as the push's example still
    // match. UTF-8 bytes count from 1: "type " is five bytes, so \xff is byte 6; "tap " and the
    // three bytes of 你 make seven, so the cut \xe5 is byte 8. The JSON's byte 2 is the "a" after
    // the opening brace.
    const Case cases[] = {
        {"fly away", "unknown command \"fly\"; `help` lists the commands"},
        {"tap", "`tap` needs TEXT"},
        {"back now", "`back` takes no arguments"},
        {"tap 不存在的字", "nothing on the screen shows \"不存在的字\""},
        {"row 5 0", "no row 5 0: the list has 20 rows in section 0, 20 rows in section 1"},
        {"row 0 -1", "no row 0 -1"},
        {"row 不存在的行", "no row of the list shows \"不存在的行\""},
        {"bar middle", "`bar` takes left or right, and the button's number from 0"},
        {"bar right x", "`bar` takes left or right, and the button's number from 0"},
        {"bar right 1", "the bar has no right button 1"},
        {"bar left", "the bar has no left button 0"},
        {"swipe up", "swipe takes left (to the next page) or right (back)"},
        {"swipe left", "nothing on the screen pages sideways"},
        {"tab 2", "there are 2 tabs, numbered from 0"},
        {"tab 我的", "no tab is called \"我的\""},
        {"back", "there is no back button on the screen"},
        {"foreground", "the app is not in the background"},
        {"push {\"aps\":", "the push is not JSON: it ends too early; a push is a JSON object, such as"},
        {"push {aps}", "the push is not JSON at byte 2: \"aps}\"; a push is a JSON object"},
        {"type \xff\xfe", "the line is not UTF-8 text from byte 6 on; corvel takes UTF-8 only"},
        {"tap 你\xe5", "the line is not UTF-8 text from byte 8 on"},
        {"push [1, 2]", "a push is a JSON object"},
        {"notification-tap", "the app has no notification waiting"},
        {"type 你好", "nothing takes typing: tap a text field first"},
        {"send", "nothing is being typed in, so no keyboard shows: tap a text field first"},
        {"alert 确定", "no alert or menu shows the action \"确定\""},
        {"fill name Ann", "there is no web page on the screen"},
        {"fill name", "`fill` needs INPUT TEXT"},
        {"relaunch [1]", "a push is a JSON object"},
        {"days 0", "`days` takes a whole number of days from 1 to 3650"},
        {"days tomorrow", "`days` takes a whole number of days from 1 to 3650"},
        {"service-update 1 1.4.0", "the service's commands need the local service, and corvel runs against other hosts"},
        {"service-content", "the service's commands need the local service"},
        {"record 3", "no chat is open (`chat` opens the concierge's)"},
        {"record 0", "record needs the seconds to hold the button, from 0.1 to 60"},
        {"record 61", "record needs the seconds to hold the button, from 0.1 to 60"},
        {"record 2 /no/such.wav", "there is no sound file /no/such.wav"},
        {"map-send", "no chat is open"},
        {"locate 39.9 116.4", "there is no map on the screen"},
    };
    // Runs each case on the same console, so a later case also shows an earlier wrong line left
    // nothing behind.
    for (const Case& c : cases) {
        Console::Answer answer = console.execute(c.line);
        EXPECT_FALSE(answer.ok) << c.line;
        EXPECT_TRUE(answer.text.starts_with(std::string("error: ") + c.error)) << c.line << "\n" << answer.text;
    }
    // One view controller means no row or bar button pushed a screen.
    EXPECT_EQ(list->navigationController()->viewControllers().size(), 1u);
    EXPECT_EQ(list->table->contentOffset().y, 0) << "a row searched for in vain leaves the list where it was";
    EXPECT_TRUE(delegate->pushes.empty());
    // Not one of the failed lines asked the console to quit.
    EXPECT_FALSE(console.quitRequested());
}

// The service's side: what it offers at the app's online check and its home content's hash.
TEST_F(ConsoleTest, TheServiceCommandsChangeWhatTheLocalServiceOffers)
{
    // A local service of the test's own, which the console below is given as its third argument;
    // the service commands act on its travel catalogue.
    LocalService service;
    Console withService(nullptr, {}, &service);
    TravelCatalogue& catalogue = service.travel().catalogue();
    auto run = [&](const std::string& line) {
        Console::Answer answer = withService.execute(line);
        EXPECT_TRUE(answer.ok) << line << "\n" << answer.text;
        return answer.text;
    };

    // The version number packs each part into two digits: 1.5.3 gives 1*10000 + 5*100 + 3 = 10503,
    // and 2.0.10 gives 20010. DAYS is optional and becomes 0 when left out.
    EXPECT_TRUE(run("service-update 2 1.5.3 7").starts_with("the service offers version 1.5.3 (10503), type 2, again "
                                                            "after 7 days\n"));
    ASSERT_TRUE(catalogue.versionOffer());
    EXPECT_EQ(catalogue.versionOffer()->version, "1.5.3");
    EXPECT_EQ(catalogue.versionOffer()->versionNum, "10503");
    EXPECT_EQ(catalogue.versionOffer()->type, 2);
    EXPECT_EQ(catalogue.versionOffer()->interval, 7);
    run("service-update 3 2.0.10");
    EXPECT_EQ(catalogue.versionOffer()->versionNum, "20010");
    EXPECT_EQ(catalogue.versionOffer()->interval, 0);
    const std::string type = "service-update's TYPE is 1 (an offer), 2 (a forced one) or 3 (one that may be ignored)";
    const std::string version = "service-update's VERSION is three numbers from 0 to 99 joined by dots";
    const std::string days = "service-update's DAYS is a whole number of days from 0 to 3650";
    // Each part of VERSION must lie in 0..99 (so 1.100.0 is refused) and there must be exactly
    // three; DAYS runs from 0 to 3650; some errors quote the wrong value.
    const std::vector<std::pair<std::string, std::string>> wrongs = {
        {"service-update 4 1.4.0", type + ", not \"4\""},
        {"service-update 1 1.4", version},
        {"service-update 1 1.4.0.1", version},
        {"service-update 1 1.100.0", version},
        {"service-update 1 a.b.c", version},
        {"service-update 1 1.4.", version},
        {"service-update 1 .4.0", version + ", such as 1.4.0, not \".4.0\""},
        {"service-update 1 1.4.0 x", days},
        {"service-update 1 1.2.3 -5", days + ", not \"-5\""},
        {"service-update 1 1.4.0 99999", days},
        {"service-update 1 1.4.0 1 2", "service-update takes TYPE VERSION [DAYS]"},
        {"service-update 1", "service-update takes TYPE VERSION [DAYS]"},
    };
    for (const auto& [wrong, error] : wrongs) {
        Console::Answer answer = withService.execute(wrong);
        EXPECT_FALSE(answer.ok) << wrong;
        EXPECT_TRUE(answer.text.starts_with("error: " + error)) << wrong << "\n" << answer.text;
    }
    // The last good offer is still in place after all the refused lines.
    EXPECT_EQ(catalogue.versionOffer()->versionNum, "20010") << "a wrong line changes nothing";
    // "none" takes the offer away altogether.
    run("service-update none");
    EXPECT_FALSE(catalogue.versionOffer());

    // With no argument, each `service-content` gives a new hash, different from the one before;
    // with an argument the hash becomes that text, and asking for the hash already held still
    // changes it.
    std::string before = catalogue.contentHash();
    run("service-content");
    std::string first = catalogue.contentHash();
    run("service-content");
    EXPECT_NE(first, before);
    EXPECT_NE(catalogue.contentHash(), first);
    EXPECT_TRUE(run("service-content abc").starts_with("the service's content hash is abc now\n"));
    run("service-content abc");
    EXPECT_NE(catalogue.contentHash(), "abc") << "asked for the hash it has, it still changes";
}

// Blank lines, lines of spaces and lines starting with "#" answer nothing and succeed; `quit` is
// found with spaces around it and only sets the flag.
TEST_F(ConsoleTest, CommentsAndBlankLinesAnswerNothingAndQuitEnds)
{
    for (const char* line : {"", "   ", "# tap 加一"}) {
        Console::Answer answer = console.execute(line);
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.text, "");
    }
    EXPECT_EQ(console.execute("  quit  ").text, "");
    EXPECT_TRUE(console.quitRequested());
}

// Each summary is wrapped to fit a terminal, under its own column; `help COMMAND` shows one.
TEST_F(ConsoleTest, HelpFitsATerminalAndShowsOneCommand)
{
    // Each line of `help` is checked as bytes: 150 bytes is room for a line whose Chinese
    // characters take three bytes each.
    std::istringstream lines(run("help"));
    std::string line;
    size_t count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_LE(line.size(), 150u) << line;  // bytes: a Chinese character is three of them and two columns
        // After the first line, every line is an entry or a continuation, and both start with two
        // spaces.
        if (count > 1 && !line.starts_with("  ") )
            ADD_FAILURE() << "not an entry: " << line;
    }
    EXPECT_GT(count, 40u);

    // The summary starts at column 24: two spaces, "back" and 18 spaces. A head longer than that,
    // as for `wechat`, puts the summary on the next line, indented 24 spaces, and wrapped lines
    // keep that indent.
    EXPECT_EQ(run("help back"), "  back                  tap the back button of the bar\n");
    EXPECT_EQ(run("help wechat"),
              "  wechat URL | pay ok|cancel | installed|uninstalled\n"
              "                        WeChat returns to the app with URL, or ends the payment it was asked for\n"
              "                        (paid or cancelled); or WeChat is put on the phone or taken off it\n");
    // An unknown command under `help` fails, with its own wording, not that of an unknown command
    // line.
    Console::Answer unknown = console.execute("help fly");
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.text, "error: there is no command \"fly\"; `help` lists them\n");
}

TEST_F(ConsoleTest, HelpListsEveryCommandWithItsArguments)
{
    // Every command the console offers must appear with its arguments, at the start of an entry.
    std::string help = run("help");
    for (const char* entry : {"tap TEXT", "row S R | TEXT", "type TEXT", "send", "fill INPUT TEXT", "alert TITLE",
                              "tab N | TITLE", "back", "bar left|right [N]", "refresh", "end", "swipe left | right", "background",
                              "foreground", "push JSON", "push-tap JSON", "notification-tap", "wechat URL | pay ok|cancel | installed|uninstalled",
                              "alipay URL", "message TEXT", "message-image [FILE]", "message-video [FILE]", "message-location [LAT LON ADDRESS]",
                              "pick photo FILE | camera FILE | cancel", "screen", "tree", "help [COMMAND]", "quit",
                              "message-voice [FILE]", "link TEXT", "bubble S R | TEXT", "press-picture S R | TEXT",
                              "album", "choose-list [NAME ...]", "search-list [NAME ...]"}) {
        // The summary follows on the line, or on the next one after a long head.
        bool listed = help.find("\n  " + std::string(entry) + " ") != std::string::npos ||
                      help.find("\n  " + std::string(entry) + "\n") != std::string::npos;
        EXPECT_TRUE(listed) << entry;
    }
}

// Walks the app only through commands: print the screen, tap rows by index or by text, go back,
// switch tabs.
TEST_F(ConsoleTest, TabsRowsAndBackWalkTheScreensAndPrintThem)
{
    std::string screen = run("screen");
    EXPECT_NE(screen.find("行 0.0"), std::string::npos) << screen;
    EXPECT_NE(screen.find("列表"), std::string::npos);

    // A row far down is scrolled into view and tapped; the pushed screen is printed.
    screen = run("row 1 7");
    // Row 1 7 is below the first screenful, so the console scrolls it into view before it taps,
    // and the answer is the pushed detail screen.
    EXPECT_NE(screen.find("选了 1.7"), std::string::npos) << screen;
    screen = run("back");
    EXPECT_EQ(screen.find("选了"), std::string::npos) << screen;
    // Rows read from the top down, however their cells came and went while scrolling.
    size_t above = screen.find("行 1.6"), tapped = screen.find("行 1.7"), below = screen.find("行 1.8");
    // Cells are reused while scrolling, so this checks the printed order follows the rows, 1.6
    // before 1.7 before 1.8, rather than the order the cells were made in.
    EXPECT_TRUE(above < tapped && tapped < below && below != std::string::npos) << screen;

    // By a part of a row's text, shown or further down.
    EXPECT_NE(run("row 1.8").find("选了 1.8"), std::string::npos);
    run("back");
    EXPECT_NE(run("row 行 1.19").find("选了 1.19"), std::string::npos);
    run("back");

    // A tab can be chosen by its title or by its number from 0.
    EXPECT_NE(run("tab 计数").find("点了 0 次"), std::string::npos);
    EXPECT_NE(run("tab 0").find("行 "), std::string::npos);
    EXPECT_NE(run("tab 1").find("点了 0 次"), std::string::npos);
}

// The chat's choice list and search list, which no screen of the app opens, open by command over a
// stand-in screen that shows what was chosen.
TEST_F(ConsoleTest, TheChoiceAndSearchListsOpenByCommandAndShowWhatWasChosen)
{
    // Both commands' help says that no screen of the app opens these lists.
    for (const char* command : {"choose-list", "search-list"})
        EXPECT_NE(run(std::string("help ") + command).find("which no screen of the app opens"), std::string::npos);

    // Names are sorted without regard to case, so "alice" comes before "Ann" and is row 0.0; the
    // index holds the capital initials A, B and Z.
    std::string screen = run("choose-list bob Ann zoe alice");
    EXPECT_NE(screen.find("index: A B Z"), std::string::npos) << screen;
    EXPECT_NE(screen.find("row 0.0: alice"), std::string::npos) << screen;
    // After the choose button, tapped rows are collected, and "完成" lists them in the order they
    // were tapped, zoe before Ann.
    run("tap 选择");
    run("row zoe");
    run("row Ann");
    screen = run("tap 完成");
    EXPECT_NE(screen.find("chosen: zoe Ann"), std::string::npos) << screen;
    run("back");

    run("search-list bob Ann zoe alice");
    run("tap name");
    // Typing "o" keeps only the names holding that letter, bob and zoe, and numbers them afresh
    // from row 0.0; Ann and alice drop out.
    screen = run("type o");
    EXPECT_NE(screen.find("row 0.0: bob\nrow 0.1: zoe\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Ann"), std::string::npos) << screen;
    EXPECT_NE(run("row zoe").find("chosen: zoe"), std::string::npos);
}

// A list opened over a screen without a bar (the welcome pages) comes with one: back leads out of it.
TEST_F(ConsoleTest, EveryListOpenedHasAWayBack)
{
    // Each list is opened over a screen whose bar is hidden, and every `back` must succeed until
    // only the list screen is left.
    for (const char* command : {"choose-list", "search-list"}) {
        SCOPED_TRACE(command);
        run("tab 列表");
        UINavigationController* navigation = list->navigationController();
        navigation->setNavigationBarHidden(true);
        run(command);
        ASSERT_GT(navigation->viewControllers().size(), 1u);
        while (navigation->viewControllers().size() > 1)
            ASSERT_TRUE(console.execute("back").ok) << navigation->viewControllers().size();
        EXPECT_EQ(navigation->topViewController(), list);
    }
}

// Whole texts are tried before parts of texts.
TEST_F(ConsoleTest, TapTakesWholeTextsThenParts)
{
    run("tab 计数");
    // The whole title "加一" taps the button, and the counter reads 1.
    EXPECT_NE(run("tap 加一").find("点了 1 次"), std::string::npos);
    // Part of a label's text: the touch lands on the label (which takes no touches) and nothing
    // else happens, but it is not an error.
    EXPECT_NE(run("tap 点了").find("点了 1 次"), std::string::npos);
    // No whole text is "加", so the part match finds the button's title "加一", and the count goes to
    // 2.
    EXPECT_NE(run("tap 加").find("点了 2 次"), std::string::npos);
    // A tab's title.
    EXPECT_NE(run("tap 列表").find("行 0.0"), std::string::npos);
}

TEST_F(ConsoleTest, TypingSendingAndAlerts)
{
    run("tab 计数");
    // Tapping the field by its placeholder starts typing in it; the field shows in brackets, with
    // its placeholder until text is typed.
    EXPECT_NE(run("tap 说点什么").find("[说点什么]"), std::string::npos);
    EXPECT_NE(run("type 你好").find("[你好]"), std::string::npos);
    EXPECT_NE(run("send").find("发出: 你好"), std::string::npos);

    std::string screen = run("tap 清零");
    EXPECT_NE(screen.find("确定要清零吗"), std::string::npos) << screen;
    // "好的" is no action of the alert, so the command fails and the alert stays up for the next
    // line.
    EXPECT_FALSE(console.execute("alert 好的").ok);
    // "清零" is both the button's title and the destructive action's; with the alert up, `alert`
    // picks the action and the counter is cleared.
    screen = run("alert 清零");
    EXPECT_NE(screen.find("已清零"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("确定要清零吗"), std::string::npos) << screen;
}

TEST_F(ConsoleTest, PullAndScrollToEndReachTheListsRefreshComponents)
{
    // With no number, `bar right` means button 0, so both lines tap the same edit button.
    run("bar right");
    run("bar right 0");
    EXPECT_EQ(list->edits, 2);
    // `refresh` pulls the list and `end` scrolls it to its end; each should call its component
    // exactly once.
    run("refresh");
    EXPECT_EQ(list->refreshes, 1);
    run("end");
    EXPECT_EQ(list->loadMores, 1);
}

TEST_F(ConsoleTest, BackgroundAndForegroundShowThePhonesState)
{
    // The printed screen gains a phone line for the background state, and a second `background`
    // fails while the app is already there.
    std::string screen = run("background");
    EXPECT_EQ(UIApplication::sharedApplication().applicationState(), UIApplicationState::Background);
    EXPECT_NE(screen.find("phone: the app is in the background"), std::string::npos) << screen;
    EXPECT_FALSE(console.execute("background").ok);

    // A local notification and an icon badge set while in the background both show as phone lines
    // of the screen.
    UILocalNotification notification;
    notification.alertBody = "当地管家:你好";
    UIApplication::sharedApplication().setApplicationIconBadgeNumber(1);
    UIApplication::sharedApplication().presentLocalNotificationNow(notification);
    screen = run("screen");
    EXPECT_NE(screen.find("phone: icon badge 1"), std::string::npos) << screen;
    EXPECT_NE(screen.find("phone: notification \"当地管家:你好\""), std::string::npos) << screen;

    // Tapping the notification brings the app back to Active and the notification line is gone
    // from the screen.
    screen = run("notification-tap");
    EXPECT_EQ(UIApplication::sharedApplication().applicationState(), UIApplicationState::Active);
    EXPECT_EQ(screen.find("phone: notification"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("in the background"), std::string::npos) << screen;
}

TEST_F(ConsoleTest, PushesReturnUrlsAndChatMessagesComeFromOutside)
{
    // A push while the app is in front is delivered as is, with the state Active.
    run(R"(push {"aps": {"alert": "新文章"}, "type": "4", "url": "http://x/a.html"})");
    ASSERT_EQ(delegate->pushes.size(), 1u);
    EXPECT_EQ(delegate->pushes[0].first["aps"]["alert"].asString(), "新文章");
    EXPECT_EQ(delegate->pushes[0].second, UIApplicationState::Active);

    run("background");
    // `push-tap` from the background delivers the push with the state Inactive, as checked below,
    // and leaves the app Active.
    run(R"(push-tap {"url": "http://x/b.html"})");
    ASSERT_EQ(delegate->pushes.size(), 2u);
    EXPECT_EQ(delegate->pushes[1].first["url"].asString(), "http://x/b.html");

    // A path is a page of the web site this run uses, as the push service would write it whole.
    AppConfig::setMobileWebHost("http://127.0.0.1:8080");
    run(R"(push {"aps": {"alert": "新产品"}, "url": "/Product/index.html?id=10201"})");
    ASSERT_EQ(delegate->pushes.size(), 3u);
    EXPECT_EQ(delegate->pushes[2].first["url"].asString(), "http://127.0.0.1:8080/Product/index.html?id=10201");
    AppConfig::resetHosts();
    EXPECT_EQ(delegate->pushes[1].second, UIApplicationState::Inactive);
    EXPECT_EQ(UIApplication::sharedApplication().applicationState(), UIApplicationState::Active);

    // This URL starts with "wx", so the delegate takes it and the answer does not say otherwise.
    EXPECT_FALSE(run("wechat wx5c1e0d8a93b27f46://pay/?returnKey=k&ret=0").starts_with("the app did not take"));
    EXPECT_TRUE(run("wechat other://x").starts_with("the app did not take the URL\n"));
    run("alipay corvelpay://safepay/?resultStatus=9000");
    // Each handed-over URL is recorded with the source application the command named, whether or
    // not the app took it.
    EXPECT_EQ(delegate->urls, (std::vector<std::string>{"wx5c1e0d8a93b27f46://pay/?returnKey=k&ret=0 from com.tencent.xin",
                                                        "other://x from com.tencent.xin",
                                                        "corvelpay://safepay/?resultStatus=9000 from com.alipay.iphoneclient"}));

    run("tab 计数");
    // Before any log-in the message only waits on the scripted service, and the label still reads
    // "没有消息".
    std::string screen = run("message 您好，我是管家");
    EXPECT_TRUE(screen.starts_with("the message waits on the service until the app logs in to it\n")) << screen;
    EXPECT_NE(screen.find("没有消息"), std::string::npos) << screen;
    ImClient::shared().chatService().loginAsync("visitor", "secret", nullptr);
    // Flushing the scripted transport delivers the waiting message, which then reaches the counter
    // screen's listener.
    ScriptedImTransport::shared()->flush();
    EXPECT_NE(run("screen").find("corvel_customerservice: 您好，我是管家"), std::string::npos);
    EXPECT_NE(run("message 还在吗").find("corvel_customerservice: 还在吗"), std::string::npos);
}

// The screen is printed only after the replies its tap started have come in.
TEST_F(ConsoleTest, TheScreenIsPrintedOnceTheRepliesHaveCome)
{
    LocalServer server;
    server.server.Get("/count", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"count": 41})", "application/json");
    });
    server.start();
    run("tab 计数");
    std::shared_ptr<HttpClient> client = HttpClient::create();
    // A second target on the same button starts a request to the local server, whose reply
    // replaces the counter label's text.
    counter->button->addTarget(this, [&](UIControl*) {
        client->get(server.url("/count"), Value(), [this](const Value& reply) {
            counter->counter->setText("服务器说 " + reply["count"].description());
        }, nullptr);
    }, UIControlEventTouchUpInside);

    EXPECT_NE(run("tap 加一").find("服务器说 41"), std::string::npos);
    // No transfer is left in flight once the answer has been printed.
    EXPECT_EQ(HttpClient::transfersInFlight(), 0u);
}

TEST_F(ConsoleTest, SettlingGivesUpAtItsLimitWhileAReplyIsLate)
{
    LocalServer server;
    Semaphore release;
    server.server.Get("/late", [&](const httplib::Request&, httplib::Response& response) {
        // The handler holds its reply for up to ten seconds, well past the 200 ms settle below.
        release.wait(std::chrono::seconds(10));
        response.set_content("{}", "application/json");
    });
    server.start();
    bool answered = false;
    auto client = HttpClient::create();
    client->get(server.url("/late"), Value(), [&](const Value&) { answered = true; }, nullptr);

    // Settling gives up at its limit and reports false while the reply is late.
    EXPECT_FALSE(ConsoleScreen::settle(std::chrono::milliseconds(200)));
    EXPECT_FALSE(answered);
    release.signal();
    // Once the server is released, settling waits for the reply and its handler.
    EXPECT_TRUE(ConsoleScreen::settle());
    EXPECT_TRUE(answered);
}

// A text from the service may hold a NUL or a terminal's escape sequence: the whole screen is still
// printed, with the control characters written out.
TEST_F(ConsoleTest, ControlCharactersInTextsAreWrittenVisiblyAndCutNothing)
{
    run("tab 计数");
    // The length is given as 14 because of the NUL in the middle; without it the text would end
    // after "a".
    counter->counter->setText(std::string("a\0b\x1b[2Jc\rd\x7f\xc2\x9b" "e", 14));
    std::string screen = run("screen");
    EXPECT_NE(screen.find("a\\x00b\\x1b[2Jc\\x0dd\\x7f\\u009be\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("tabs: 列表 | 计数*"), std::string::npos) << "the rest of the screen follows";
    EXPECT_EQ(screen.find('\0'), std::string::npos);

    struct Case {
        std::string text;
        std::string shown;
    };
    // Line breaks, tabs and valid letters stay as they are, and each byte that is not part of
    // valid UTF-8 is written as \x and its two hex digits.
    const Case cases[] = {
        {"行一\n\t行二", "行一\n\t行二"},         // line breaks and tabs stay
        {"\xc2\xa0é", "\xc2\xa0é"},               // other two-byte letters stay as they are
        {std::string("\0", 1), "\\x00"},
        // Bytes that are no UTF-8: a cut letter, a stray continuation, an overlong form, a surrogate.
        {"a\xc2", "a\\xc2"},
        {"\x80中\xff", "\\x80中\\xff"},
        {"\xc0\xaf|\xed\xa0\x80", "\\xc0\\xaf|\\xed\\xa0\\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConsoleScreen::visibleText(c.text), c.shown) << c.shown;
}

TEST_F(ConsoleTest, WeChatRequestsShowBelowTheScreenAndPayAnswersTheLastPayment)
{
    // WeChat's client is shared between tests, so it is reset and given an app id before use, and
    // reset again at the end.
    WeChatClient& wechat = WeChatClient::shared();
    wechat.reset();
    wechat.registerAppId("wx5c1e0d8a93b27f46");
    // With no payment asked for, `wechat pay ok` fails, and "later" is no answer a payment takes.
    Console::Answer none = console.execute("wechat pay ok");
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.text, "error: WeChat was asked for no payment\n");
    EXPECT_FALSE(console.execute("wechat pay later").ok);

    WeChatShareRequest share;
    share.scene = WeChatSceneTimeline;
    share.message.title = "清迈";
    share.message.mediaObject.webpageUrl = "http://s/p/1";
    // 12948 bytes of thumbnail, which the screen reports as its size, with its 150 by 150 pixels.
    share.message.thumbData = Data{std::vector<uint8_t>(12948, 1)};
    share.message.thumbWidth = 150;
    share.message.thumbHeight = 150;
    wechat.sendRequest(share);
    WeChatPayRequest pay;
    pay.partner = "1900000109";
    pay.prepay = "wx2014";
    wechat.sendRequest(pay);
    std::string screen = run("screen");
    EXPECT_NE(screen.find("wechat: asked to share to the timeline: \"清迈\" http://s/p/1, thumbnail 12948 bytes, "
                          "150 x 150 pixels\n"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("wechat: asked to pay, partner 1900000109, prepay wx2014"), std::string::npos) << screen;
    // Each request is shown below one printed screen only, not on the next.
    EXPECT_EQ(run("screen").find("wechat:"), std::string::npos) << "each request is shown once";

    // The prepay id becomes the returned URL's returnKey; cancel returns ret=-2 and ok returns
    // ret=0, as the recorded URLs show.
    run("wechat pay cancel");
    run("wechat pay ok");
    // Taking WeChat off the phone and putting it back only changes `isInstalled`; neither hands a
    // URL to the app.
    run("wechat uninstalled");
    EXPECT_FALSE(wechat.isInstalled());
    run("wechat installed");
    EXPECT_TRUE(wechat.isInstalled());
    EXPECT_EQ(delegate->urls, (std::vector<std::string>{"wx5c1e0d8a93b27f46://pay/?returnKey=wx2014&ret=-2 from com.tencent.xin",
                                                        "wx5c1e0d8a93b27f46://pay/?returnKey=wx2014&ret=0 from com.tencent.xin"}));
    wechat.reset();
}

TEST_F(ConsoleTest, TheShareSheetIsShownWhenInAndItsPicturesAreTappedByName)
{
    // The sheet's pictures show by their image names, such as "[bg:wxfriend.png]", once it has
    // slid in.
    ShareView::showShareFrame("t", "d", "http://s/1", "", "http://s/copy");
    std::string screen = run("screen");
    EXPECT_NE(screen.find("[bg:wxfriend.png]"), std::string::npos) << "the sheet has slid in before the screen shows\n"
                                                                    << screen;
    EXPECT_NE(ShareView::panel()->frame().origin.y, 667);
    // Tapping the copy picture closes the sheet, shows a message and puts the link on the
    // pasteboard, which the screen reports once.
    screen = run("tap copylink");
    EXPECT_NE(screen.find("链接已经复制到剪贴板"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("[bg:wxfriend.png]"), std::string::npos) << "the sheet has gone\n" << screen;
    EXPECT_NE(screen.find("phone: the pasteboard holds \"http://s/copy\"\n"), std::string::npos) << screen;
    screen = run("alert 确定");
    // After the alert is answered, the pasteboard line is not repeated.
    EXPECT_EQ(screen.find("pasteboard"), std::string::npos) << "said once\n" << screen;
    ShareView::showShareFrame("t", "d", "http://s/1", "", "http://s/copy");
    run("screen");
    // Copying the same text again is still reported, though the pasteboard's content has not
    // changed.
    EXPECT_NE(run("tap copylink").find("the pasteboard holds"), std::string::npos) << "the same text copied again";
    run("alert 确定");
}

// The share sheet covers the back button: the touch goes to the sheet, which closes, and the answer
// says so above the screen.
TEST_F(ConsoleTest, BackUnderTheShareSheetSaysWhatTookTheTouch)
{
    // Row 0 5 pushes a detail screen, so the bar has a back button before the sheet is opened over
    // it.
    run("row 0 5");
    ShareView::showShareFrame("t", "d", "http://s/1", "", "http://s/copy");
    run("screen");
    std::string screen = run("back");
    EXPECT_TRUE(screen.starts_with("the back button is under the share sheet, which took the touch\n")) << screen;
    EXPECT_EQ(screen.find("[bg:wxfriend.png]"), std::string::npos) << "the sheet has gone\n" << screen;
    // The sheet took the touch and closed, so the detail screen is still on top, and the next
    // `back` leaves it.
    EXPECT_EQ(list->navigationController()->viewControllers().size(), 2u) << "the screen under it stays";
    EXPECT_NE(run("back").find("bar: \"列表\""), std::string::npos);

    // A row of the list under the sheet is not selected, whether tapped or pressed.
    for (const char* command : {"row 0 6", "press 0 6"}) {
        // Both commands find the sheet over the row; the sheet is closed through its own
        // background tap, and the loop waits until its mask has left the view tree before the next
        // command.
        SCOPED_TRACE(command);
        ShareView::showShareFrame("t", "d", "http://s/1", "", "http://s/copy");
        run("screen");
        screen = run(command);
        EXPECT_TRUE(screen.starts_with("the row is under the share sheet, which took the ")) << screen;
        EXPECT_EQ(list->navigationController()->viewControllers().size(), 1u) << "no row was selected";
        ShareView::viewBackGroundClick(nullptr);
        ASSERT_TRUE(spinUntil([] { return !ShareView::mask() || !ShareView::mask()->superview(); }));
    }
}

// Whatever lies over the screen takes the finger of every command that touches it: the bar's
// buttons, the tabs and the drags of a list reach nothing beneath, a row out of sight is not scrolled
// to, and the answer names the cover, as for a tap and the back button.
TEST_F(ConsoleTest, EveryTouchUnderACoverGoesToTheCover)
{
    // Three covers, each tried with seven commands: every touch must go to the cover, and nothing
    // under it may change.
    auto tabs = std::static_pointer_cast<UITabBarController>(window->rootViewController());
    // A chat message with a link over the list.
    auto message = std::make_shared<MessageModel>();
    message->setType(ImMessageBodyType::Text);
    message->setMessage(std::make_shared<ImMessage>());
    message->setContent("看 https://q.cn/x");
    auto bubble = std::make_shared<ChatTextBubbleView>(CGRectMake(50, 300, 0, 0));
    // A chat bubble with a link is put over the list, so `link q.cn` has something to touch under
    // each cover.
    list->view()->addSubview(bubble);
    bubble->setModel(message);
    bubble->sizeToFit();
    // Set by the overlay's show and used by its hide, so it is shared between the two lambdas by
    // reference.
    std::shared_ptr<ProgressOverlay> overlay;
    struct Cover {
        const char* name;
        std::function<void()> show;
        std::function<void()> hide;
    };
    const Cover covers[] = {
        {"the share sheet", [] { ShareView::showShareFrame("t", "d", "http://s/1", "", "http://s/copy"); },
         [] {
             ShareView::viewBackGroundClick(nullptr);
             EXPECT_TRUE(spinUntil([] { return !ShareView::mask() || !ShareView::mask()->superview(); }));
         }},
        {"an alert",
         [&] {
             auto alert = UIAlertController::alertControllerWithTitle("稍等", "", UIAlertControllerStyle::Alert);
             alert->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel));
             tabs->presentViewController(alert, false);
         },
         [&] { EXPECT_TRUE(SimulatedUser().chooseAlertAction("取消")); }},
        {"an overlay", [&] { overlay = ProgressOverlay::showOn(window.get(), false); }, [&] { overlay->dismiss(false); }},
    };
    struct Case {
        const char* line;
        std::string said;  // before the cover's name
        const char* after;
    };
    // A row that is out of sight would need a drag of the covered list, so for `row 1 15` and a
    // row text that is not in sight the command fails rather than scrolling.
    const Case cases[] = {
        {"bar right", "the bar's right button 0 is under ", ", which took the touch\n"},
        {"tab 计数", "the tab \"计数\" is under ", ", which took the touch\n"},
        {"refresh", "the list is under ", ", which took the drag\n"},
        {"end", "the list is under ", ", which took the drag\n"},
        {"row 1 15", "error: row 1 15 is out of sight, and the list is under ", ", which would take the drag\n"},
        {"row 行 1.15", "error: no row in sight shows \"行 1.15\", and the list is under ", ", which would take the drag\n"},
        {"link q.cn", "the link with \"q.cn\" is under ", ", which took the touch\n"},
    };
    for (const Cover& cover : covers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(cover.name) + ": " + c.line);
            // The screen is printed after the cover shows, so the cover is in place when the
            // command runs.
            cover.show();
            run("screen");
            Console::Answer answer = console.execute(c.line);
            EXPECT_TRUE(answer.text.starts_with(c.said + cover.name + c.after)) << answer.text;
            EXPECT_EQ(list->edits, 0);
            EXPECT_EQ(tabs->selectedIndex(), 0);
            EXPECT_EQ(list->refreshes + list->loadMores, 0);
            // The list's offset is still 0, so no drag or scroll reached it.
            EXPECT_EQ(list->table->contentOffset().y, 0) << "the list under the cover has not moved";
            // Each case removes its cover, so the next case starts from an uncovered screen.
            cover.hide();
            run("screen");
        }
    }
    // With the cover gone, the same touches reach the screen.
    EXPECT_EQ(run("link q.cn").find("took the touch"), std::string::npos);
    run("bar right");
    EXPECT_EQ(list->edits, 1);
    run("tab 计数");
    EXPECT_EQ(tabs->selectedIndex(), 1);
}

TEST_F(ConsoleTest, MediaCommandsRefuseWhatTheyCannotDo)
{
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"pick photo /nowhere/a.jpg", "there is no image picker on the screen"},
        {"message-location north 116.4 天安门", "message-location needs LAT LON ADDRESS"},
        {"message-location 91 116.4 天安门", "a place is a latitude from -90 to 90"},
        {"message-image /nowhere/a.jpg", "cannot read /nowhere/a.jpg"},
        {"message-video /nowhere/a.mov", "/nowhere/a.mov is not a movie"},
        {"bubble 0 0", "no chat message is row 0 0"},
        {"bubble [video]", "no chat message shows [video]"},
        {"press-picture 0 0", "no chat message is row 0 0"},
    };
    // These errors are searched for anywhere in the answer, not only at its start.
    for (const Case& c : cases) {
        Console::Answer answer = console.execute(c.line);
        EXPECT_FALSE(answer.ok) << c.line;
        EXPECT_NE(answer.text.find(c.error), std::string::npos) << c.line << "\n" << answer.text;
    }
}

// On the scripted messaging service (tests, fuzzing) the room commands say why they cannot run, and
// start nothing.
TEST_F(ConsoleTest, RoomCommandsSayWhyTheyCannotRun)
{
    const std::pair<const char*, const char*> cases[] = {
        {"room lobby", "error: the chat needs the messaging account of a logged-in user"},
        {"room-enter lobby", "error: the concierge keeps no chat rooms on this messaging service (chat room lobby)"},
        {"room-kick lobby", "error: the concierge keeps no chat rooms"},
        {"room-message lobby", "error: `room-message` needs ROOM TEXT"},
        {"room-people lobby", "error: the concierge is not in chat room lobby"},
    };
    // Each room command fails at once with its reason, on the scripted messaging service the
    // fixture uses.
    for (const auto& [line, expected] : cases) {
        Console::Answer answer = console.execute(line);
        EXPECT_FALSE(answer.ok) << line;
        EXPECT_TRUE(answer.text.starts_with(expected)) << line << "\n" << answer.text;
    }
}
