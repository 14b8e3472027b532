#include "ProgramRun.h"

#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

namespace {

// The README's walk to the concierge: log in, tap the concierge button, chat, go to the
// background, receive two messages, tap the notification; and a wallet's return on the way, and
// the user centre afterwards.
TEST(ConciergeWalkProgramTest, FromTheButtonToTheChatAndBackThroughANotification)
{
    TempDataFolder temp;
    ProgramRun run = ProgramRun::corvel(temp.path(),
                                        "tap 跳过\n"
                                        "tap 联系管家\n"
                                        "fill mobile 13800000001\n"
                                        "fill password secret\n"
                                        "tap 立即登录\n"
                                        "tap 输入新消息\n"
                                        "type 你好\n"
                                        "send\n"
                                        "background\n"
                                        "message 第一条\n"
                                        "message {\"content\":\"第二条\"}\n"
                                        "notification-tap\n"
                                        "alipay corvelpay://safepay/?resultStatus=6001\n"
                                        "back\n"
                                        "tab 我的\n"
                                        "quit\n",
                                        {"--fresh"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    SCOPED_TRACE(run.out);
    EXPECT_EQ(run.errors(), std::vector<std::string>{});

    // Not logged in: the button opens the login page; logging in there comes back to the chat.
    EXPECT_TRUE(shows(run.answerTo("tap 联系管家"), "web \"登录\""));
    std::string screen = run.answerTo("tap 立即登录");
    EXPECT_TRUE(shows(screen, "bar: \"管家会话\"")) << screen;
    EXPECT_TRUE(shows(run.answerTo("send"), "me: 你好"));

    // Two messages in the background: one notification, the newest, and a badge of two.
    screen = run.answerTo("message {\"content\":\"第二条\"}");
    EXPECT_TRUE(shows(screen, "phone: icon badge 2")) << screen;
    EXPECT_TRUE(shows(screen, "phone: notification \"当地管家:第二条\"")) << screen;
    EXPECT_FALSE(shows(screen, "phone: notification \"当地管家:第一条\"")) << screen;

    // Tapped: the app is back on the chat, with no second chat screen pushed.
    screen = run.answerTo("notification-tap");
    EXPECT_TRUE(shows(screen, "bar: \"管家会话\"")) << screen;
    EXPECT_FALSE(shows(screen, "phone: icon badge")) << screen;
    EXPECT_FALSE(shows(screen, "in the background")) << screen;
    EXPECT_TRUE(shows(screen, "left: ")) << screen;

    // The user centre, first shown after that log-in, shows the user at once.
    screen = run.answerTo("tab 我的");
    EXPECT_TRUE(shows(screen, "web \"我的\": 个人中心 13800000001")) << screen;
}

} // namespace
