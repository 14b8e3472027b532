// A page's alert() and confirm() on both page screens: each shows as the app's alert, the page's
// script waits for the person, and every way the wait can end without an answer lets it go on.

#include "PageTestFixture.h"

#include "platform/ui/UIAlertController.h"
#include "web/WkWebViewController.h"

#include "../platform/net/LocalServer.h"

namespace {

template <typename Screen>
class PageDialogTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        site.server.Get("/dialogs.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"(<title>Dialogs</title><button id="go" onclick="
                alert('hello');
                document.title = confirm('sure?') ? 'yes' : 'no';">go</button>)", "text/html");
        });
        site.server.Get("/plain.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<title>Plain</title><script>document.title = 'Plain ran';</script>", "text/html");
        });
        site.start();
        ownHost = "127.0.0.1:" + std::to_string(site.port());
        AppConfig::setWebDomains({ownHost});
        AppConfig::setMobileWebHost("http://" + ownHost);
    }

    std::string own(const std::string& path) const { return "http://" + ownHost + path + "?platform=1"; }

    std::shared_ptr<Screen> openDialogs()
    {
        auto screen = std::make_shared<Screen>();
        screen->setPageUrl(own("/dialogs.html"));
        navigation->pushViewController(screen, false);
        EXPECT_TRUE(spinUntil([&] { return screen->webview() && !screen->webview()->isLoading(); }));
        return screen;
    }

    // The alert presented over the screen's navigation controller.
    std::shared_ptr<UIAlertController> alertShown() const
    {
        return std::dynamic_pointer_cast<UIAlertController>(navigation->presentedViewController());
    }
    bool alertAsks(const std::string& message) const
    {
        return spinUntil([&] { return alertShown() && alertShown()->message() == message; });
    }
    // Taps the page's button, which asks "hello" and then "sure?".
    void tapGo(Screen& screen)
    {
        ASSERT_TRUE(screen.webview()->tapElement("go"));
        ASSERT_TRUE(alertAsks("hello"));
    }

    LocalServer site;
    std::string ownHost;
};

using Screens = ::testing::Types<WebViewController, WkWebViewController>;
TYPED_TEST_SUITE(PageDialogTest, Screens);

TYPED_TEST(PageDialogTest, PageWaitsForTheAlertAndTheConfirmAnswer)
{
    auto screen = this->openDialogs();
    this->tapGo(*screen);
    auto alert = this->alertShown();
    EXPECT_EQ(alert->title(), "");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(screen->webview()->title(), "Dialogs");  // the page waits

    ASSERT_TRUE(alert->chooseAction("确定"));
    ASSERT_TRUE(this->alertAsks("sure?"));
    ASSERT_EQ(this->alertShown()->actions().size(), 2u);
    EXPECT_EQ(screen->webview()->title(), "Dialogs");
    ASSERT_TRUE(this->alertShown()->chooseAction("取消"));
    EXPECT_TRUE(spinUntil([&] { return screen->webview()->title() == "no"; }));

    this->tapGo(*screen);
    ASSERT_TRUE(this->alertShown()->chooseAction("确定"));
    ASSERT_TRUE(this->alertAsks("sure?"));
    ASSERT_TRUE(this->alertShown()->chooseAction("确定"));
    EXPECT_TRUE(spinUntil([&] { return screen->webview()->title() == "yes"; }));
}

// A dialog that cannot be shown (the screen presents something already) is answered no at once
// rather than left waiting.
TYPED_TEST(PageDialogTest, DialogThatCannotShowIsAnsweredNo)
{
    auto screen = this->openDialogs();
    auto cover = std::make_shared<UIViewController>();
    this->navigation->presentViewController(cover, false);
    ASSERT_TRUE(screen->webview()->tapElement("go"));
    EXPECT_TRUE(spinUntil([&] { return screen->webview()->title() == "no"; }));
    EXPECT_EQ(this->navigation->presentedViewController(), cover);
}

// The page left while it waits: its script ends and the next page's scripts run.
TYPED_TEST(PageDialogTest, PageLeftWhileItWaitsEndsTheWait)
{
    auto screen = this->openDialogs();
    this->tapGo(*screen);
    screen->webview()->loadRequest(URLRequest(this->own("/plain.html")));
    EXPECT_TRUE(spinUntil([&] { return screen->webview()->title() == "Plain ran"; }));
    EXPECT_FALSE(screen->webview()->isWaitingForPerson());
    EXPECT_EQ(screen->webview()->alerts(), std::vector<std::string>{"hello"}) << "the ended script asked nothing more";
    // The answer that comes late reaches nothing.
    ASSERT_TRUE(this->alertShown()->chooseAction("确定"));
    this->drain();
    EXPECT_EQ(this->alertShown(), nullptr);
}

// Leaving the screen while its page waits for an answer ends the page's script and lets the screen go.
TYPED_TEST(PageDialogTest, ScreenThatGoesWhileItsPageWaitsIsLetGo)
{
    std::weak_ptr<TypeParam> weak;
    {
        auto screen = this->openDialogs();
        weak = screen;
        this->tapGo(*screen);
        this->navigation->dismissViewControllerAnimated(false);
        this->navigation->popViewControllerAnimated(false);
    }
    EXPECT_TRUE(spinUntil([&] { return weak.expired(); }));
}

} // namespace
