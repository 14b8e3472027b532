#include "service/console/Console.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/LocalServer.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"
#include "platform/ui/UINavigationController.h"
#include "core/base/AppConfig.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UILabel.h"
#include "web/WebViewController.h"
#include "core/share/ShareView.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

namespace {

// One screen that shows a web page of a local server.
class ConsolePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIApplication::sharedApplication().reset();
        page("/a", R"html(<title>A</title>
            <input id="name" value="">
            <input id="secret" type="Password" value="">
            <button onclick="document.title = 'Hello ' + document.getElementById('name').value">Greet</button>
            <a href="/b">Next</a>)html");
        page("/b", "<title>B</title><p>Second page</p>");
        server.start();
        auto screen = std::make_shared<UIViewController>();
        web = std::make_shared<UIWebView>(UIScreen::mainScreen().bounds());
        screen->view()->addSubview(web);
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        web->loadRequest(URLRequest(server.url("/a")));
    }
    void TearDown() override
    {
        window.reset();
        web.reset();
        UIApplication::sharedApplication().reset();
        RunLoop::main().runUntilIdle();
    }

    void page(const std::string& path, const std::string& html)
    {
        server.server.Get(path, [html](const httplib::Request&, httplib::Response& response) {
            response.set_content(html, "text/html");
        });
    }
    std::string run(const std::string& line)
    {
        Console::Answer answer = console.execute(line);
        EXPECT_TRUE(answer.ok) << line << "\n" << answer.text;
        return answer.text;
    }

    LocalServer server;
    std::shared_ptr<UIWebView> web;
    std::shared_ptr<UIWindow> window;
    Console console;
};

} // namespace

TEST_F(ConsolePageTest, FillsInputsAndTapsButtonsAndLinksOfThePageShown)
{
    std::string screen = run("screen");
    EXPECT_NE(screen.find("web \"A\""), std::string::npos) << "the screen waits for the page\n" << screen;

    EXPECT_NE(run("fill name Ann Lee").find("name=\"Ann Lee\""), std::string::npos);
    // A password shows as the phone shows it, a dot for each character; the page has it whole.
    screen = run("fill secret 密码 ab");
    EXPECT_NE(screen.find("[input secret=\"•••••\"]"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("密码"), std::string::npos) << screen;
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.getElementById('secret').value"), "密码 ab");
    // The button's script has run before the screen is shown.
    EXPECT_NE(run("tap Greet").find("web \"Hello Ann Lee\""), std::string::npos);
    // And the page a link opens has loaded.
    screen = run("tap Next");
    EXPECT_NE(screen.find("web \"B\""), std::string::npos) << screen;
    EXPECT_NE(screen.find("Second page"), std::string::npos) << screen;

    Console::Answer missing = console.execute("fill name Ann");
    EXPECT_EQ(missing.text, "error: the page has no input \"name\"\n");
    EXPECT_EQ(console.execute("tap Greet").text, "error: nothing on the screen shows \"Greet\"\n");
}

// The newer web view's page screen, which only the console opens: the page's script messages reach
// the bar, and its confirm() shows as the app's alert that `alert` answers.
TEST_F(ConsolePageTest, OpenWkShowsThePageOnTheNewerWebViewAndItsDialogs)
{
    page("/wk", R"html(<title>WK</title>
        <script>window.webkit.messageHandlers.cvapi.postMessage({function: 'setTopbarTitle', params: ['新页面']});</script>
        <button onclick="document.title = confirm('继续?') ? 'yes' : 'no'">Ask</button>)html");
    std::vector<std::string> domains = AppConfig::webDomains();
    AppConfig::setWebDomains({"127.0.0.1:" + std::to_string(server.port())});
    auto navigation = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    window->setRootViewController(navigation);

    std::string screen = run("open-wk " + server.url("/wk?platform=1"));
    EXPECT_NE(screen.find("web \"WK\""), std::string::npos) << screen;
    EXPECT_NE(screen.find("新页面"), std::string::npos) << screen;

    screen = run("tap Ask");
    EXPECT_NE(screen.find("继续?"), std::string::npos) << screen;
    screen = run("alert 确定");
    EXPECT_NE(screen.find("web \"yes\""), std::string::npos) << screen;

    window->setRootViewController(std::make_shared<UIViewController>());
    AppConfig::setWebDomains(domains);
    EXPECT_EQ(console.execute("open-wk " + server.url("/wk")).text, "error: no tab is shown to open the page on\n");
}

// `back` taps the back button itself, also when the close button shows beside it, and nothing else:
// a bar whose left item is no back button (the booking tab's destination item) has none.
TEST_F(ConsolePageTest, BackTapsOnlyTheBackButton)
{
    auto root = std::make_shared<UIViewController>();
    auto navigation = std::make_shared<UINavigationController>(root);
    window->setRootViewController(navigation);
    auto page = std::make_shared<WebViewController>();
    page->setPageUrl(server.url("/a"));
    navigation->pushViewController(page, false);
    ASSERT_NE(run("screen").find("web \"A\""), std::string::npos);
    page->setCloseButtonHidden(false);  // as after going back in the page's history

    run("back");
    EXPECT_EQ(navigation->topViewController(), root) << "the back button closed the page";

    auto destinationItem = std::make_shared<UILabel>(CGRectMake(0, 0, 100, 30));
    destinationItem->setText("目的地");
    int tapped = 0;
    destinationItem->setUserInteractionEnabled(true);
    destinationItem->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer*) { ++tapped; }));
    root->navigationItem().setLeftBarButtonItem(UIBarButtonItem::withCustomView(destinationItem));
    Console::Answer answer = console.execute("back");
    EXPECT_EQ(answer.text, "error: there is no back button on the screen\n");
    EXPECT_EQ(tapped, 0);
}

// What lies over the page takes a finger's touch first: a tap or a fill meant for the page reaches
// the share sheet or the alert instead, as `back` does, and the page stays as it was.
TEST_F(ConsolePageTest, ASheetOrAnAlertOverThePageTakesItsTouches)
{
    ASSERT_NE(run("screen").find("web \"A\""), std::string::npos);
    ShareView::showShareFrame("t", "d", "http://s/1", "", "http://s/copy");
    run("screen");
    std::string screen = run("tap Next");
    EXPECT_TRUE(screen.starts_with("\"Next\" is under the share sheet, which took the touch\n")) << screen;
    EXPECT_NE(screen.find("web \"A\""), std::string::npos) << "the link was not followed\n" << screen;

    auto alert = UIAlertController::alertControllerWithTitle("离开吗", "", UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel));
    window->rootViewController()->presentViewController(alert, false);
    screen = run("fill name Ann");
    EXPECT_TRUE(screen.starts_with("the input \"name\" is under an alert, which took the touch\n")) << screen;
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.getElementById('name').value"), "");
    screen = run("tap Greet");
    EXPECT_TRUE(screen.starts_with("\"Greet\" is under an alert, which took the touch\n")) << screen;
    EXPECT_NE(run("screen").find("web \"A\""), std::string::npos);

    run("alert 取消");
    ShareView::viewBackGroundClick(nullptr);  // the sheet's own way out
    ASSERT_TRUE(spinUntil([] { return !ShareView::mask() || !ShareView::mask()->superview(); }));
    screen = run("tap Next");
    EXPECT_NE(screen.find("web \"B\""), std::string::npos) << "uncovered, the page takes the touch\n" << screen;
}
