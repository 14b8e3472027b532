#include "ProgramRun.h"

#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

// What no screen of the app opens, reached through corvel's commands: the service's update offer at
// the app's daily online check, its home content changing, and a launch from a tapped push.
TEST(LaunchProgramTest, UpdateOffersContentChangesAndALaunchFromAPush)
{
    TempDataFolder temp;
    ProgramRun run = ProgramRun::corvel(temp.path(),
                                        "tap 跳过\n"
                                        "service-update 3 1.4.0\n"
                                        "relaunch\n"
                                        "days 1\n"
                                        "relaunch\n"
                                        "alert 忽略此版本\n"
                                        "days 1\n"
                                        "relaunch\n"
                                        "service-update 2 1.5.0\n"
                                        "days 1\n"
                                        "relaunch\n"
                                        "alert 现在去升级\n"
                                        "service-content\n"
                                        "background\n"
                                        "foreground\n"
                                        "relaunch {\"aps\":{\"alert\":\"新产品\"},\"url\":\"/Product/index.html?id=10201\"}\n"
                                        "quit\n",
                                        {"--fresh"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    SCOPED_TRACE(run.out);
    EXPECT_EQ(run.errors(), std::vector<std::string>{});
    auto answers = run.answers();
    ASSERT_EQ(answers.size(), 18u);
    auto answer = [&](size_t step) { return answers[step].second; };

    // The day's check was made at the first start: a start on the same day asks nothing.
    EXPECT_TRUE(shows(answer(3), "tabs: 首页* | 预订 | 我的")) << answer(3);
    EXPECT_FALSE(shows(answer(3), "action sheet"));
    // A day later the offer shows; one that may be ignored, once ignored, never again.
    EXPECT_TRUE(shows(answer(4), "the phone's date is "));
    EXPECT_TRUE(shows(answer(5), "action sheet:\n  检测到新版本1.4.0\n")) << answer(5);
    EXPECT_TRUE(shows(answer(5), "  现在去升级\n  忽略此版本\n"));
    EXPECT_FALSE(shows(answer(6), "action sheet"));
    EXPECT_FALSE(shows(answer(8), "action sheet")) << answer(8);
    // A forced offer has no second action; its one opens the package's address.
    EXPECT_TRUE(shows(answer(11), "检测到新版本1.5.0")) << answer(11);
    EXPECT_FALSE(shows(answer(11), "忽略此版本"));
    EXPECT_FALSE(shows(answer(11), "稍后提醒我"));
    EXPECT_TRUE(shows(answer(12), "phone: the app opened https://")) << answer(12);

    // New home content shows as the home tab's red point once the app is active again.
    EXPECT_TRUE(shows(answer(13), "the service's content hash is changed-1 now"));
    EXPECT_FALSE(shows(answer(14), "[mark tag=888]"));
    EXPECT_TRUE(shows(answer(15), "tabs: 首页* | 预订 | 我的 [mark tag=888]")) << answer(15);

    // Started from a tapped push, the app opens the push's page over the home page, and shows only it.
    EXPECT_TRUE(shows(answer(16), "web \"产品详情\": 【大阪】经典全景·4日跟团游")) << answer(16);
    EXPECT_FALSE(shows(answer(16), "人气热卖")) << answer(16);
}
