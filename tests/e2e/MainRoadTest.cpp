#include "ProgramRun.h"

#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

namespace {

// A product of the local service's catalogue that the home page recommends.
constexpr const char* kProduct = "【大阪】经典全景·4日跟团游";

// The road a new user walks with `corvel`, twice: the first start on an empty store and a second
// start on what the first one kept.
class MainRoadTest : public ::testing::Test {
protected:
    ProgramRun corvel(const std::string& script, std::vector<std::string> options)
    {
        return ProgramRun::corvel(temp.path(), script, std::move(options));
    }

    TempDataFolder temp;
};

} // namespace

TEST_F(MainRoadTest, FirstStartThenASecondStartOnTheKeptStore)
{
    ProgramRun first = corvel("swipe left\n"
                              "swipe left\n"
                              "tap 立即进入\n"
                              "tap " + std::string(kProduct) + "\n"
                              "back\n"
                              "tab 我的\n"
                              "tap 登录 / 注册\n"
                              "fill mobile 13800000001\n"
                              "tap 立即登录\n"
                              "fill password secret\n"
                              "tap 立即登录\n"
                              "quit\n",
                              {"--fresh"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    SCOPED_TRACE(first.out);
    EXPECT_EQ(first.errors(), std::vector<std::string>{});

    // The welcome pages, swiped through to the last one.
    std::string screen = first.answerTo("");
    EXPECT_TRUE(shows(screen, "welcome_bg1") && shows(screen, "跳过")) << screen;
    EXPECT_FALSE(shows(screen, "立即进入"));
    EXPECT_TRUE(shows(first.answerTo("swipe left", 2), "立即进入"));

    // The tab shell with the home page from the service.
    screen = first.answerTo("tap 立即进入");
    EXPECT_TRUE(shows(screen, "tabs: 首页* | 预订 | 我的")) << screen;
    EXPECT_TRUE(shows(screen, "bar: \"柯维尔\""));
    EXPECT_TRUE(shows(screen, "人气热卖"));
    EXPECT_TRUE(shows(screen, kProduct));

    // The page of the product tapped, opened from the home page, and back.
    screen = first.answerTo("tap " + std::string(kProduct));
    EXPECT_TRUE(shows(screen, "web \"产品详情\": " + std::string(kProduct))) << screen;
    EXPECT_TRUE(shows(screen, "left: [custom]")) << screen;
    EXPECT_TRUE(shows(first.answerTo("back"), kProduct));

    // The tab "我的" with the user centre, and logging in on the login page: without a password
    // the page says so, with one the page hands the user over and closes.
    screen = first.answerTo("tab 我的");
    EXPECT_TRUE(shows(screen, "tabs: 首页 | 预订 | 我的*")) << screen;
    EXPECT_TRUE(shows(screen, "web \"我的\": 个人中心")) << screen;
    screen = first.answerTo("tap 登录 / 注册");
    EXPECT_TRUE(shows(screen, "web \"登录\"")) << screen;
    EXPECT_TRUE(shows(screen, "[button 立即登录]")) << screen;
    EXPECT_TRUE(shows(first.answerTo("tap 立即登录"), "手机号或密码错误"));
    size_t secondTry = first.answers().size() - 2;
    screen = first.answerTo("tap 立即登录", secondTry);
    EXPECT_FALSE(shows(screen, "web \"登录\"")) << screen;
    EXPECT_TRUE(shows(screen, "web \"我的\": 个人中心")) << screen;

    // The second start keeps the store: no welcome pages, and the home page comes from the cache
    // even though the app API cannot be reached now.
    ProgramRun second = corvel("quit\n", {"--api-host", "127.0.0.1:1"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    screen = second.answerTo("");
    EXPECT_FALSE(shows(screen, "跳过")) << screen;
    EXPECT_TRUE(shows(screen, "tabs: 首页* | 预订 | 我的")) << screen;
    EXPECT_TRUE(shows(screen, kProduct)) << screen;
}

// An order paid in WeChat: a booking makes an order of the traveller's own; a cancelled payment
// leaves it waiting; a paid one is known to the service, whose order page the app loads and which
// then says so, also under 我的订单. The next booking is an order of its own, waiting.
TEST_F(MainRoadTest, AnOrderPaidInWeChatShowsAsPaid)
{
    ProgramRun run = corvel(kLogInScript +
                            "tap 我的订单\n"
                            "back\n"
                            "tap 推荐产品\n"
                            "tap 立即预订\n"
                            "tap 提交订单\n"
                            "tap 微信支付\n"
                            "wechat pay cancel\n"
                            "wechat pay ok\n"
                            "back\n"
                            "tap 我的订单\n"
                            "back\n"
                            "tap 推荐产品\n"
                            "tap 立即预订\n"
                            "tap 提交订单\n"
                            "quit\n",
                            {"--fresh"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    SCOPED_TRACE(run.out);
    EXPECT_EQ(run.errors(), std::vector<std::string>{});

    // The order names the product booked: the one 推荐产品 opens.
    const std::string product = "【东京】经典全景·4日跟团游 ￥2999起";
    EXPECT_TRUE(shows(run.answerTo("tap 我的订单"), "web \"我的订单\": 我的订单 暂无订单\n"));
    EXPECT_TRUE(shows(run.answerTo("tap 立即预订"), "web \"填写订单\": 填写订单 " + product + " [input travellers"));
    EXPECT_TRUE(shows(run.answerTo("tap 提交订单"), "订单 30001 " + product + " 待支付 [button 微信支付]"));
    EXPECT_TRUE(shows(run.answerTo("tap 微信支付"), "wechat: asked to pay, partner 1900000109, prepay wx"));
    EXPECT_TRUE(shows(run.answerTo("wechat pay cancel"), "订单 30001 " + product + " 待支付 [button 微信支付]"));
    std::string paid = run.answerTo("wechat pay ok");
    EXPECT_TRUE(shows(paid, "web \"我的订单\": 我的订单 订单 30001 " + product + " 已支付\n")) << paid;
    size_t afterPayment = 0;
    while (afterPayment < run.answers().size() && run.answers()[afterPayment].first != "wechat pay ok")
        ++afterPayment;
    EXPECT_TRUE(shows(run.answerTo("tap 我的订单", afterPayment), "订单 30001 " + product + " 已支付\n"));
    EXPECT_TRUE(shows(run.answerTo("tap 提交订单", afterPayment), "订单 30002 " + product + " 待支付 [button 微信支付]"));
}
