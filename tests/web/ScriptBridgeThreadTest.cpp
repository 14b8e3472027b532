/*
 * Tests the bridge that pages reach as "cvapi": each call lands in a bridge protocol
 * implementation off the main thread, with its JavaScript arguments converted to texts, integers
 * or Values. A back rule is stored on the calling thread, while titles and page types wait for the
 * main queue. Back taps during a flood of rule writes leave the page on top with nothing
 * presented, and a screen dropped while its page is still calling is freed. RecordingBridge keeps
 * calls under a mutex so the test thread can read them while the page thread may still append.
 */
#include "PageTestFixture.h"

#include "platform/foundation/RunLoop.h"

#include <mutex>
#include <thread>

namespace {

// Records every call a page makes, with the thread it came on.
class RecordingBridge : public CorvelJsProtocol {
public:
    // One recorded invocation, named by the protocol method rather than the script name
    // (setBackCurrentTargetMsg is recorded as "setBack"), with the thread flag taken at the moment
    // of the call.
    struct Call {
        std::string name;
        std::vector<Value> arguments;
        bool onMainThread;
    };

    // Returns a copy made under the lock, so the caller can walk it while the page thread keeps
    // appending.
    std::vector<Call> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    void setTopbarTitle(const std::string& title) override { record("setTopbarTitle", {title}); }
    // The type arrives as int64_t, so the script's 2.9 is expected as 2, ' -7 ' as -7 and null as
    // 0.
    void setBack(int64_t type, const std::string& currentUrl, const std::string& targetUrl,
                 const std::string& alertMsg) override
    {
        record("setBack", {type, currentUrl, targetUrl, alertMsg});
    }
    void shareFriendTitle(const std::string& title, const std::string& description, const std::string& url,
                          const std::string& image, const std::string& copylink) override
    {
        record("shareFriendTitle", {title, description, url, image, copylink});
    }
    void share(const std::string& navTitle, const std::string& url, const std::string& title,
               const std::string& desc, const std::string& image) override
    {
        record("share", {navTitle, url, title, desc, image});
    }
    void setUserInfo(const Value& user) override { record("setUserInfo", {user}); }
    void logout() override { record("logout", {}); }
    // payInfo stays a Value, so a non-dictionary text arrives unchanged; a missing type arrives as
    // "".
    void pay(const Value& payInfo, const std::string& type) override { record("pay", {payInfo, type}); }
    void setNavRight(const std::string& show, const std::string& content, const std::string& actionType,
                     const std::string& actionContent) override
    {
        record("setNavRight", {show, content, actionType, actionContent});
    }
    void setPageType(const std::string& type) override { record("setPageType", {type}); }

private:
    // isMainThread() is sampled inside the call, so the flag reflects the thread that entered the
    // bridge, not the thread that later reads calls().
    void record(std::string name, std::vector<Value> arguments)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back({std::move(name), std::move(arguments), isMainThread()});
    }

    // Mutable so the const calls() can lock it.
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

using ScriptBridgeThreadTest = PageTest;

TEST_F(ScriptBridgeThreadTest, PagesCallTheNineOperationsOffTheMainThreadWithConvertedArguments)
{
    auto page = openTitled("/Ucenter/index.html?platform=ios", "我的");
    auto bridge = std::make_shared<RecordingBridge>();
    // Binds the recording bridge to the name the script below calls.
    page->jsContext()->setObject("cvapi", CorvelJsProtocol::scriptObject(bridge));
    // Script names carry extra words that the protocol drops; surplus arguments are discarded
    // (logout('ignored') records none) and missing ones become empty.
    page->jsContext()->evaluateScript(R"JS(
        cvapi.setTopbarTitle(null);
        cvapi.setTopbarTitle();
        cvapi.setTopbarTitle(undefined);
        cvapi.setTopbarTitle(5);
        cvapi.setTopbarTitle(0.5);
        cvapi.setTopbarTitle(true);
        cvapi.setTopbarTitle({a: 1});
        cvapi.setTopbarTitle('标题');
        cvapi.setBackCurrentTargetMsg(null, null);
        cvapi.setBackCurrentTargetMsg(2.9, 'c', 't', 'm');
        cvapi.setBackCurrentTargetMsg(' -7 ', undefined, 1, 'm');
        cvapi.shareFriendTitleDescriptionUrlImageCopylink('t', 'd');
        cvapi.shareUrlTitleDescImage('n', 'u', 't', 'd', 'i');
        cvapi.setUserInfo({user_id: 7, im_account: 'a', nested: {x: [1, 'y']}});
        cvapi.setUserInfo();
        cvapi.logout('ignored');
        cvapi.payType({oid: '9'}, 'weixin');
        cvapi.payType('not a dictionary');
        cvapi.setNavRightContentActionTypeActionContent('1', '咨询', 2, 'consult()');
        cvapi.setPageType('productDetail');
    )JS");

    using V = std::vector<Value>;
    // Expected conversions: null, a missing argument and undefined all give ""; numbers print as
    // JavaScript prints them (5 gives "5", 0.5 gives "0.5"); an object gives "[object Object]";
    // setUserInfo() gives an empty Value.
    const std::vector<std::pair<std::string, V>> expected = {
        {"setTopbarTitle", {""}},
        {"setTopbarTitle", {""}},
        {"setTopbarTitle", {""}},
        {"setTopbarTitle", {"5"}},
        {"setTopbarTitle", {"0.5"}},
        {"setTopbarTitle", {"true"}},
        {"setTopbarTitle", {"[object Object]"}},
        {"setTopbarTitle", {"标题"}},
        {"setBack", {0, "", "", ""}},
        {"setBack", {2, "c", "t", "m"}},
        {"setBack", {-7, "", "1", "m"}},
        {"shareFriendTitle", {"t", "d", "", "", ""}},
        {"share", {"n", "u", "t", "d", "i"}},
        {"setUserInfo", {Value::dictionary({{"user_id", 7}, {"im_account", "a"},
                                            {"nested", Value::dictionary({{"x", Value::array({1, "y"})}})}})}},
        {"setUserInfo", {Value()}},
        {"logout", {}},
        {"pay", {Value::dictionary({{"oid", "9"}}), "weixin"}},
        {"pay", {"not a dictionary", ""}},
        {"setNavRight", {"1", "咨询", "2", "consult()"}},
        {"setPageType", {"productDetail"}},
    };
    auto calls = bridge->calls();
    // ASSERT rather than EXPECT, so the loop below never indexes past either vector.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].name, expected[i].first);
        EXPECT_EQ(calls[i].arguments, expected[i].second);
        EXPECT_FALSE(calls[i].onMainThread);
    }
}

TEST_F(ScriptBridgeThreadTest, BackRuleTakesEffectOnTheCallingThreadTheRestOnTheMainQueue)
{
    auto page = openTitled("/Ucenter/index.html?platform=ios", "我的");
    // evaluateScript returns once the script has run; the main loop has not turned since.
    page->jsContext()->evaluateScript("cvapi.setBackCurrentTargetMsg(1, location.href, '', '');"
                                      "cvapi.setTopbarTitle('稍后');"
                                      "cvapi.setPageType('articleDetail');");
    // The back rule is already stored before the main loop has turned: exactly one entry.
    EXPECT_EQ(page->backActionDictionary().count(), 1u);
    // Title and page type still hold their old values, because those operations were only queued
    // on the main loop.
    EXPECT_EQ(page->title(), "我的");
    EXPECT_EQ(page->pageViewType(), PageViewTypeNormal);
    // Running the queued main-loop work applies them; articleDetail maps to PageViewTypeArticle.
    drain();
    EXPECT_EQ(page->title(), "稍后");
    EXPECT_EQ(page->pageViewType(), PageViewTypeArticle);
}

TEST_F(ScriptBridgeThreadTest, BackRulesWrittenByThePageWhileBackTapsReadThem)
{
    auto page = openTitled("/Ucenter/index.html?platform=ios", "我的");
    // A close rule with a target makes a back tap read the rule and stay.
    page->jsContext()->evaluateScript(
        "setTimeout(function () {"
        "  for (var i = 0; i < 5000; ++i)"
        "    cvapi.setBackCurrentTargetMsg(1, location.href, 'stay' + i, '');"
        "}, 0);");
    // The rule dictionary is keyed by the page's request address, the same address the script
    // passes as location.href.
    const std::string address = page->webview()->request().url;
    auto lastTarget = [&] { return page->backActionDictionary()[address]["targetUrl"].asString(); };
    // Waits for the first write, so the taps below always meet a rule.
    ASSERT_TRUE(spinUntil([&] { return !lastTarget().empty(); }));
    // Back taps for as long as the page writes, without turning the main loop.
    int taps = 0;
    // Taps until the last write ("stay4999") is visible, so every tap races a write.
    while (lastTarget() != "stay4999") {
        page->leftButtonClick(nullptr);
        ++taps;
        std::this_thread::yield();  // the mutex is not fair: let the page in
    }
    EXPECT_GT(taps, 0);
    // A close rule with a target keeps the page: it is still on top and nothing was presented.
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
}

TEST_F(ScriptBridgeThreadTest, ScreenLetGoWhileItsPageCallsIsDestroyedOnTheMainThread)
{
    auto page = openTitled("/Ucenter/index.html?platform=ios", "我的");
    page->jsContext()->evaluateScript(
        "setTimeout(function () {"
        "  for (var i = 0; i < 100000; ++i) {"
        "    cvapi.setTopbarTitle('t' + i);"
        "    cvapi.setBackCurrentTargetMsg(1, location.href, '', '');"
        "  }"
        "}, 0);");
    // A changed title proves the flood is under way before the screen is let go.
    ASSERT_TRUE(spinUntil([&] { return page->title() != "我的"; }));
    std::weak_ptr<WebViewController> weak = page;
    // Removes the page from navigation, then drops the test's own reference; only in-flight bridge
    // work could still hold it.
    navigation->setViewControllers({root});
    page.reset();
    // The weak pointer must expire while the main loop spins, even with calls still arriving.
    EXPECT_TRUE(spinUntil([&] { return weak.expired(); }));
}

} // namespace
