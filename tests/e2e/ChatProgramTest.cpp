#include "ProgramRun.h"

#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

namespace {

// A person logs in, opens the chat with the concierge, talks, sees the states, retries, copies and
// deletes, through `corvel`.
TEST(ChatProgramTest, APersonTalksWithTheConcierge)
{
    TempDataFolder temp;
    ProgramRun run = ProgramRun::corvel(temp.path(),
                                        "chat\n"
                                        "tap 跳过\n"
                                        "tab 我的\n"
                                        "tap 登录 / 注册\n"
                                        "fill mobile 13800000001\n"
                                        "fill password secret\n"
                                        "tap 立即登录\n"
                                        "chat\n"
                                        "tap 输入新消息\n"
                                        "type 你好😊\n"
                                        "send\n"
                                        "message 您好，请问去哪里？\n"
                                        "chat refuse\n"
                                        "type 敏感词\n"
                                        "send\n"
                                        "tap messageSendFail.png\n"
                                        "press 你好😊\n"
                                        "alert 删除\n"
                                        "chat again\n"
                                        "quit\n",
                                        {"--fresh"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.answerTo("chat").find("error: the chat needs the messaging account"), std::string::npos)
        << "before the log-in";
    std::string opened = run.answers()[8].second;
    EXPECT_NE(opened.find("管家 小柯: 您好，我是您的当地管家"), std::string::npos) << opened;
    EXPECT_NE(opened.find("bar: \"管家会话\""), std::string::npos) << opened;
    EXPECT_NE(run.answerTo("send").find("me: 你好😊"), std::string::npos);
    std::string replied = run.answerTo("message 您好，请问去哪里？");
    EXPECT_NE(replied.find("me: 你好😊 (read)"), std::string::npos) << replied;
    EXPECT_NE(replied.find("管家 小柯: 您好，请问去哪里？"), std::string::npos) << replied;
    std::string refused = run.answers()[15].second;
    EXPECT_NE(refused.find("me: 敏感词 (failed)"), std::string::npos) << refused;
    EXPECT_NE(refused.find("overlay: 消息含有敏感词，发送失败"), std::string::npos) << refused;
    std::string retried = run.answerTo("tap messageSendFail.png");
    EXPECT_EQ(retried.find("(failed)"), std::string::npos) << retried;
    EXPECT_NE(run.answerTo("press 你好😊").find("menu: [复制] [删除]"), std::string::npos);
    EXPECT_EQ(run.answerTo("alert 删除").find("你好😊"), std::string::npos);
    EXPECT_NE(run.answerTo("chat again").find("error: chat takes nothing, read, or refuse [CODE]"), std::string::npos);
}

} // namespace
