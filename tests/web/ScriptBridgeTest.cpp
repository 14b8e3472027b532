#include "PageTestFixture.h"

#include "core/share/ShareInfoModel.h"
#include "core/share/ShareView.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIButton.h"

#include <filesystem>
#include <fstream>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Counts the store files written into place in the store's folder (each flush renames one there).
class StoreWrites {
public:
    StoreWrites()
        : fd_(inotify_init1(IN_NONBLOCK))
    {
        std::string folder = std::filesystem::path(UserDefaults::standard().filePath()).parent_path();
        std::filesystem::create_directories(folder);
        inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
    }
    ~StoreWrites() { ::close(fd_); }

    int count()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                ++writes_;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return writes_;
    }

private:
    int fd_;
    int writes_ = 0;
};

class ScriptBridgeTest : public PageTest {
protected:
    std::shared_ptr<WebViewController> openLogin(WebViewController::Block continuation)
    {
        auto page = std::make_shared<WebViewController>();
        page->setPageUrl(site("/User/login.html"));
        page->setLoginSuccessBlock(std::move(continuation));
        navigation->pushViewController(page, false);
        EXPECT_TRUE(titled(*page, "登录"));
        return page;
    }

    // Logs in on the login page and waits until the service's answer has reached the app: the page
    // it answers with hands the user over before it sets its title.
    void logIn(WebViewController& page, const std::string& mobile, const std::string& password = "secret")
    {
        ASSERT_TRUE(page.webview()->typeText("mobile", mobile));
        ASSERT_TRUE(page.webview()->typeText("password", password));
        page.setTitle("");
        ASSERT_TRUE(page.webview()->tapElement("submit"));
        ASSERT_TRUE(spinUntil([&] { return page.title() == "登录"; }));
        drain();
    }

    std::string pageText(WebViewController& page, const std::string& id)
    {
        return page.jsContext()->evaluateScriptToText("document.getElementById('" + id + "').innerText");
    }

    UIButton* rightButton(WebViewController& page)
    {
        auto item = page.navigationItem().rightBarButtonItem();
        return item ? dynamic_cast<UIButton*>(item->customView().get()) : nullptr;
    }

    // A person's tap on the right bar button, once the bar has laid it out.
    bool tapRightButton(WebViewController& page)
    {
        drain();
        return SimulatedUser().tap(rightButton(page));
    }

    StorageCenter& store = StorageCenter::sharedInstance();
};

TEST_F(ScriptBridgeTest, LoginPageHandsOverTheUser)
{
    struct Case {
        std::string name;
        std::string mobile;
        std::string password;
        bool withContinuation;
        bool stored;
        bool closed;
        std::string message;
    };
    const Case cases[] = {
        {"messaging account and continuation", "13800000001", "secret", true, true, true, "登录成功"},
        {"messaging account without continuation", "13800000001", "secret", false, true, false, "登录成功"},
        {"no messaging account", "13800000002", "secret", true, false, false, "登录成功"},
        {"wrong password", "13800000001", "secret2", true, false, false, "手机号或密码错误"},
        {"unknown mobile number", "13900000000", "secret", true, false, false, "手机号或密码错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.removeUserInfo();
        int continued = 0;
        auto page = openLogin(c.withContinuation ? WebViewController::Block([&] { ++continued; }) : nullptr);
        logIn(*page, c.mobile, c.password);
        EXPECT_EQ(pageText(*page, "message"), c.message);

        EXPECT_EQ(navigation->topViewController() == root, c.closed);
        EXPECT_EQ(continued, c.closed ? 1 : 0);
        if (c.stored) {
            EXPECT_EQ(store.getUserObjectForKey("userid"), Value("1001"));
            EXPECT_EQ(store.getUserObjectForKey("username"), Value("traveller1001"));
            EXPECT_EQ(store.getUserObjectForKey("phone"), Value("13800000001"));
            EXPECT_EQ(store.getUserObjectForKey("imAccount"), Value("corvel_u1001"));
            EXPECT_EQ(store.getUserObjectForKey("imPassword"), Value("im-pass-1001"));
            EXPECT_EQ(store.getUserObjectForKey("appTicket"), Value("tk-1001"));
            EXPECT_EQ(store.getUserObjectForKey("token"), Value("tok-1001"));
        } else {
            EXPECT_TRUE(store.getUserObjectForKey("userid").isNil());
            EXPECT_TRUE(store.getUserObjectForKey("imAccount").isNil());
        }
        navigation->setViewControllers({root});
        drain();
    }
}

// A script string may hold UTF-16 units without their pair: each becomes U+FFFD, as a browser's
// encoder makes it, and the rest of the text, and of the argument around it, arrives.
TEST_F(ScriptBridgeTest, IllFormedTextArrivesWithEachBadUnitReplaced)
{
    auto page = openTitled("/User/login.html", "登录");
    const std::string replacement = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> titles[] = {
        {"'a\\ud800b'", "a" + replacement + "b"},
        {"'\\udc00x\\ud800'", replacement + "x" + replacement},
        {"'\\ud800\\ud800\\udc00'", replacement + "\xF0\x90\x80\x80"},  // a lone unit, then a pair
        {"'\\ud83d\\ude00 好'", "\xF0\x9F\x98\x80 好"},
        {"'\\\\ud800'", "\\ud800"},  // a backslash and letters, no escape
    };
    for (const auto& [script, shown] : titles) {
        SCOPED_TRACE(shown);
        page->jsContext()->postScript("cvapi.setTopbarTitle(" + script + ");");
        EXPECT_TRUE(spinUntil([&] { return page->title() == shown; })) << page->title();
    }

    page->jsContext()->postScript("cvapi.setUserInfo({user_id: '1001', ticket: 'x\\ud800y', nickname: ['\\udfff'], "
                                  "im_account: 'corvel_u1001', im_password: 'p'});");
    ASSERT_TRUE(spinUntil([&] { return !store.getUserObjectForKey("appTicket").isNil(); }));
    EXPECT_EQ(store.getUserObjectForKey("appTicket"), Value("x" + replacement + "y"));
    EXPECT_EQ(store.getUserObjectForKey("imAccount"), Value("corvel_u1001"));
}

// The user record changes as one: a restart finds the old user or the new one, never a mix.
TEST_F(ScriptBridgeTest, HandedOverUserIsStoredInOneWriteOrNotAtAll)
{
    int continued = 0;
    auto page = openLogin([&] { ++continued; });
    navigation->pushViewController(std::make_shared<UIViewController>(), false);  // the page is not closed
    const Value first = Value::dictionary({{"user_id", "1001"}, {"login_name", "a"}, {"mobile", "13800000001"},
                                           {"ticket", "tk-1001"}, {"token", "tok-1001"},
                                           {"im_account", "im-a"}, {"im_password", "pa"}});
    const Value second = Value::dictionary({{"user_id", "1002"}, {"login_name", "b"}, {"mobile", "13800000002"},
                                            {"ticket", "tk-1002"}, {"token", "tok-1002"},
                                            {"im_account", "im-b"}, {"im_password", "pb"}});
    auto storedUser = [&] {
        Value user = Value::Dictionary{};
        for (const char* key : {"userid", "username", "phone", "appTicket", "token", "imAccount", "imPassword"})
            user.set(key, store.getUserObjectForKey(key));
        return user;
    };

    StoreWrites writes;
    page->setUserInfo(first);
    EXPECT_EQ(writes.count(), 1) << "seven keys, one flush";
    EXPECT_EQ(continued, 1);
    const Value firstStored = storedUser();
    EXPECT_EQ(firstStored["userid"], Value("1001"));
    EXPECT_EQ(firstStored["imPassword"], Value("pa"));

    // Every flush fails (a file where the store's folder should be, as a full disk does): the second
    // user is logged in all the same, and the next flush writes all of it.
    std::filesystem::path folder = std::filesystem::path(UserDefaults::standard().filePath()).parent_path();
    std::filesystem::rename(folder, folder.string() + ".away");
    std::ofstream(folder) << "file";
    page->setUserInfo(second);
    EXPECT_EQ(continued, 1) << "the road went on at the first hand-over";
    EXPECT_EQ(storedUser()["userid"], Value("1002"));
    std::filesystem::remove(folder);
    std::filesystem::rename(folder.string() + ".away", folder);
    dataFolder.restart();
    const Value secondStored = storedUser();
    EXPECT_EQ(secondStored["userid"], Value("1002"));
    EXPECT_EQ(secondStored["appTicket"], Value("tk-1002"));
    EXPECT_EQ(secondStored["imPassword"], Value("pb"));

    // A store whose file cannot be read keeps nothing: nobody new is logged in.
    std::string file = UserDefaults::standard().filePath();
    std::filesystem::rename(file, file + ".away");
    std::filesystem::create_directory(file);
    dataFolder.restart();
    page->setUserInfo(first);
    EXPECT_FALSE(store.getUserObjectForKey("userid"));
    std::filesystem::remove(file);
    std::filesystem::rename(file + ".away", file);
    dataFolder.restart();
    EXPECT_EQ(storedUser(), secondStored);
}

TEST_F(ScriptBridgeTest, UserThatIsNoRecordStoresNothingAndKeepsThePage)
{
    int continued = 0;
    auto page = openLogin([&] { ++continued; });
    page->jsContext()->evaluateScript("cvapi.setUserInfo('13800000001'); cvapi.setUserInfo(null); "
                                      "cvapi.setUserInfo([{im_account: 'x'}]);");
    drain();
    EXPECT_TRUE(store.getUserObjectForKey("imAccount").isNil());
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_EQ(continued, 0);
}

// A hand-over the app cannot take (a traveller the service knows but who has no messaging account,
// a user that is no record) leaves whoever was logged in so and keeps the page, whatever it says of
// the log-in; the person is told on the screen.
TEST_F(ScriptBridgeTest, AHandOverTheAppCannotTakeIsToldOnTheScreen)
{
    struct ManualClock {
        ManualClock() { Clock::setManual(Clock::now()); }
        ~ManualClock() { Clock::setSystem(); }
    } clock;  // the tip stays until the test moves the clock on
    store.setUserObjects(Value::dictionary({{"userid", "1001"}, {"imAccount", "corvel_u1001"}, {"appTicket", "tk-1001"}}));
    int continued = 0;
    auto page = openLogin([&] { ++continued; });
    auto tip = [&] { return page->hud() && page->hud()->superview() ? page->hud()->detailText() : std::string(); };

    logIn(*page, "13800000002");
    EXPECT_EQ(pageText(*page, "message"), "登录成功");
    EXPECT_EQ(tip(), "登录失败");
    for (const char* user : {"'13800000001'", "{user_id: '1003', ticket: 'tk-1003', im_account: ''}"}) {
        SCOPED_TRACE(user);
        Clock::advance(5);
        ASSERT_TRUE(spinUntil([&] { return tip().empty(); }));
        page->jsContext()->postScript(std::string("cvapi.setUserInfo(") + user + ");");
        EXPECT_TRUE(spinUntil([&] { return tip() == "登录失败"; })) << tip();
    }
    EXPECT_EQ(store.getUserObjectForKey("userid"), Value("1001"));
    EXPECT_EQ(store.getUserObjectForKey("appTicket"), Value("tk-1001"));
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_EQ(continued, 0);
}

// Hand-overs in a row (a double tap, a script that calls twice) go on with the road once, and the
// last user is the one stored.
TEST_F(ScriptBridgeTest, HandOversInARowContinueOnceAndKeepTheLastUser)
{
    int continued = 0;
    auto page = openLogin([&] { ++continued; });
    page->jsContext()->postScript(
        "cvapi.setUserInfo({user_id: '1001', ticket: 'tk-1001', im_account: 'im-a', im_password: 'pa'});"
        "cvapi.setUserInfo({user_id: '1002', ticket: 'tk-1002', im_account: 'im-b', im_password: 'pb'});");
    ASSERT_TRUE(spinUntil([&] { return store.getUserObjectForKey("userid") == Value("1002"); }));
    drain();
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(store.getUserObjectForKey("appTicket"), Value("tk-1002"));
    EXPECT_EQ(store.getUserObjectForKey("imAccount"), Value("im-b"));

    // So do log-outs in a row.
    int loggedOut = 0;
    auto account = openTitled("/User/index.html?platform=ios", "账户设置");
    account->setLogoutBlock([&] { ++loggedOut; });
    account->jsContext()->postScript("cvapi.logout(); cvapi.logout();");
    ASSERT_TRUE(spinUntil([&] { return store.getUserObjectForKey("userid").isNil(); }));
    drain();
    EXPECT_EQ(loggedOut, 1);
}

// The page closes itself only when it is the screen on top, so that another screen is never closed
// in its place; the login continuation runs either way, as the user did log in.
TEST_F(ScriptBridgeTest, LoginContinuationRunsWhenThePageIsNotOnTopAndNothingElseCloses)
{
    int continued = 0;
    auto page = openLogin([&continued] { ++continued; });
    auto above = std::make_shared<UIViewController>();
    navigation->pushViewController(above, false);
    const Value user = Value::dictionary({{"user_id", "7"}, {"im_account", "im7"}, {"ticket", "t7"}});

    page->setUserInfo(user);
    drain();
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(navigation->topViewController(), above);
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
    EXPECT_EQ(StorageCenter::sharedInstance().getObjectForKey("imAccount").asString(), "im7");

    navigation->setViewControllers({root});  // the user has left the page already
    page->setUserInfo(user);
    drain();
    EXPECT_EQ(continued, 1) << "the road went on at the first hand-over";
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(ScriptBridgeTest, LogoutDropsTheUserAndClosesOnlyWithAContinuation)
{
    store.setUserObject("1001", "userid");
    auto account = openTitled("/User/index.html?platform=ios", "账户设置");
    ASSERT_TRUE(account->webview()->tapElement("logout"));
    ASSERT_TRUE(spinUntil([&] { return store.getUserObjectForKey("userid").isNil(); }));
    drain();
    EXPECT_EQ(navigation->topViewController(), account);

    store.setUserObject("1001", "userid");
    int continued = 0;
    account->setLogoutBlock([&] { ++continued; });
    ASSERT_TRUE(account->webview()->tapElement("logout"));
    ASSERT_TRUE(spinUntil([&] { return continued == 1; }));
    EXPECT_TRUE(store.getUserObjectForKey("userid").isNil());
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(ScriptBridgeTest, ProductPageSetsItsTypeTitleShareButtonAndRightButton)
{
    auto product = open(site("/Product/index.html?platform=ios&id=10101"),
                        [](WebViewController& p) { return !p.rightNavigationButtonFunc().empty(); });
    EXPECT_EQ(product->pageViewType(), PageViewTypeProduct);
    EXPECT_EQ(product->title(), "分享产品") << "the bar shows the navigation title, not the shared one";
    ASSERT_NE(product->shareInfo(), nullptr);
    EXPECT_EQ(product->shareInfo()->title(), "【东京】经典全景·4日跟团游");
    EXPECT_EQ(product->shareInfo()->desc(), "北京出发，含往返机票与3晚酒店");
    // The service's page shares its plain address, not the signed one the app opened.
    EXPECT_EQ(product->shareInfo()->openUrl(), site("/Product/index.html?id=10101"));
    EXPECT_EQ(product->shareInfo()->linkUrl(), site("/Product/index.html?id=10101"));
    EXPECT_EQ(product->shareInfo()->imageUrl(), site("/images/share/large.jpg"));

    // The page's right button replaced the share button; its script runs on a tap.
    ASSERT_NE(rightButton(*product), nullptr);
    EXPECT_EQ(rightButton(*product)->currentTitle(), "咨询");
    ASSERT_TRUE(tapRightButton(*product));
    EXPECT_EQ(pageText(*product, "consulted"), "已发起咨询");

    // An unknown page type keeps the product type.
    product->jsContext()->evaluateScript("cvapi.setPageType('somethingElse')");
    drain();
    EXPECT_EQ(product->pageViewType(), PageViewTypeProduct);
}

TEST_F(ScriptBridgeTest, ShareButtonOpensTheSheetWithTheRecord)
{
    auto article = openTitled("/Article/index.html?platform=ios&id=1", "旅行攻略");
    article->jsContext()->evaluateScript("cvapi.shareUrlTitleDescImage('分享', 'http://s/1', '标题', '描述', 'http://s/1.png')");
    drain();
    ASSERT_NE(rightButton(*article), nullptr);
    EXPECT_EQ(rightButton(*article)->frame().size.width, 25);
    EXPECT_EQ(rightButton(*article)->frame().size.height, 20);
    EXPECT_EQ(rightButton(*article)->currentBackgroundImage()->name(), "shareIcon");
    ASSERT_TRUE(tapRightButton(*article));
    EXPECT_EQ(ShareView::info()["title"], Value("标题"));
    EXPECT_EQ(ShareView::info()["url"], Value("http://s/1"));
    EXPECT_EQ(ShareView::info()["copylink"], Value("http://s/1"));

    // The page's own share button opens the sheet at once with its record.
    ASSERT_TRUE(article->webview()->tapElement("share"));
    ASSERT_TRUE(spinUntil([] { return ShareView::info()["title"] == Value("东京旅行攻略：第一次去怎么玩"); }));
    EXPECT_EQ(ShareView::info()["description"], Value("编辑实地走访，带你了解东京的第一次去怎么玩。"));
    EXPECT_EQ(ShareView::info()["image"], Value(site("/images/share/small.jpg")));
    EXPECT_EQ(article->pageViewType(), PageViewTypeArticle);
}

TEST_F(ScriptBridgeTest, RightButtonScriptWinsOverALaterLink)
{
    auto product = open(site("/Product/index.html?platform=ios&id=10101"),
                        [](WebViewController& p) { return !p.rightNavigationButtonFunc().empty(); });
    ASSERT_TRUE(product->webview()->tapElement("consult"));  // the page now also offers a booking link
    ASSERT_TRUE(spinUntil([&] { return !product->rightNavigationButtonLink().empty(); }));
    EXPECT_EQ(rightButton(*product)->currentTitle(), "预订");

    // A call that does not show the button changes nothing.
    product->jsContext()->evaluateScript("cvapi.setNavRightContentActionTypeActionContent('0', '别的', '1', 'http://x/')");
    drain();
    EXPECT_EQ(rightButton(*product)->currentTitle(), "预订");
    EXPECT_EQ(product->rightNavigationButtonLink(), site("/Order/book.html?pid=10101"));

    ASSERT_TRUE(tapRightButton(*product));
    EXPECT_EQ(pageText(*product, "consulted"), "已发起咨询");
    drain();
    EXPECT_FALSE(product->webview()->isLoading());
    EXPECT_TRUE(requestsFor("/Order/book.html").empty());
}

TEST_F(ScriptBridgeTest, RightButtonLinkLoadsSignedInTheSameScreen)
{
    // The order is the user's own: the signed link carries their ticket.
    store.setUserObject("tk-1001", "appTicket");
    const std::string oid = orders.book("tk-1001", "10101");
    auto article = openTitled("/Article/index.html?platform=ios&id=1", "旅行攻略");
    article->jsContext()->evaluateScript(
        "cvapi.setNavRightContentActionTypeActionContent('1', '订单', '1', siteUrl('/Order/index?oid=" + oid + "'))");
    drain();
    ASSERT_TRUE(tapRightButton(*article));
    ASSERT_TRUE(titled(*article, "我的订单"));
    EXPECT_EQ(pageText(*article, "order"), "订单 " + oid);
    auto requests = requestsFor("/Order/index");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query["oid"].asString(), oid);
    EXPECT_TRUE(requests[0].query.contains("sign"));
    EXPECT_EQ(navigation->topViewController(), article);
}

} // namespace
