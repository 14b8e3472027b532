/*
 * UI tests of alerts and the edit menu, driven through SimulatedUser, which reads what is on
 * screen and picks actions or menu items by title. They run in the UiTest fixture. The tests check
 * that choosing an action sheet button dismisses the sheet before its handler runs, and that a
 * legacy UIAlertView is kept alive by the window while shown and reports the button index to its
 * delegate. They also check that the shared edit menu runs a chosen item once, then hides, and
 * hides when emptied.
 */
#include "UiTestSupport.h"

#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIMenuController.h"
#include "platform/ui/UIPasteboard.h"

TEST_F(UiTest, ChoosingAnActionDismissesTheSheetAndThenRunsTheHandler)
{
    auto screen = controller("Start");
    show(screen);
    auto sheet = UIAlertController::alertControllerWithTitle("检测到新版本2.0", "修复问题", UIAlertControllerStyle::ActionSheet);
    bool presentedWhenHandled = true;
    auto upgrade = UIAlertAction::actionWithTitle("现在去升级", UIAlertActionStyle::Default, [&](UIAlertAction*) {
        // Records whether the sheet was still presented when the handler ran; the test expects
        // false, because dismissal comes first.
        presentedWhenHandled = screen->presentedViewController() != nullptr;
    });
    upgrade->setTitleTextColor(UIColor::orangeColor());
    sheet->addAction(upgrade);
    sheet->addAction(UIAlertAction::actionWithTitle("稍后提醒我", UIAlertActionStyle::Default));
    screen->presentViewController(sheet, true);
    EXPECT_TRUE(log->empty()) << "the screen under a sheet stays shown";

    SimulatedUser user;
    EXPECT_TRUE(user.sees("action sheet:"));
    EXPECT_TRUE(user.sees("修复问题"));
    // A title that is not on the sheet cannot be chosen.
    EXPECT_FALSE(user.chooseAlertAction("忽略此版本"));
    EXPECT_TRUE(user.chooseAlertAction("现在去升级"));
    EXPECT_FALSE(presentedWhenHandled);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // The sheet is gone after the first choice, so its other action is no longer offered.
    EXPECT_FALSE(user.chooseAlertAction("稍后提醒我"));
}

TEST_F(UiTest, AnOlderAlertViewTellsItsDelegateTheButtonIndex)
{
    struct Delegate : UIAlertViewDelegate {
        void alertViewClickedButtonAtIndex(UIAlertView*, long index) override { chosen.push_back(index); }
        std::vector<long> chosen;
    };
    show(controller("Page"));
    auto delegate = std::make_shared<Delegate>();
    std::weak_ptr<UIAlertView> weakAlert;
    {
        // Made in an inner scope so that, afterwards, only the window's reference can keep the
        // alert alive.
        auto alert = std::make_shared<UIAlertView>("", "链接已经复制到剪贴板", delegate, "确定", std::vector<std::string>{"再看看"});
        alert->show();
        weakAlert = alert;
    }
    SimulatedUser user;
    ASSERT_FALSE(weakAlert.expired()) << "the window keeps a shown alert";
    EXPECT_TRUE(user.sees("链接已经复制到剪贴板"));
    EXPECT_TRUE(user.chooseAlertAction("再看看"));
    // The first button after the cancel title gets index 1.
    EXPECT_EQ(delegate->chosen, (std::vector<long>{1}));
    // Once dismissed, the window lets go of the alert and nothing else holds it.
    EXPECT_TRUE(weakAlert.expired());
}

TEST_F(UiTest, TheEditMenuRunsTheChosenItemOnce)
{
    show(controller("Chat"));
    auto& menu = UIMenuController::sharedMenuController();
    // An item may have a null action, as 删除 does here.
    menu.setMenuItems({{"复制", [] { UIPasteboard::generalPasteboard().setString("你好"); }}, {"删除", nullptr}});
    SimulatedUser user;
    EXPECT_FALSE(user.chooseMenuItem("复制")) << "a hidden menu offers nothing";
    menu.setMenuVisible(true);
    EXPECT_TRUE(user.sees("menu: [复制] [删除]"));
    EXPECT_TRUE(user.chooseMenuItem("复制"));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "你好");
    // Choosing an item also hides the menu.
    EXPECT_FALSE(menu.isMenuVisible());

    // A menu left without items shows nothing, not an empty "menu:".
    menu.setMenuVisible(true);
    menu.setMenuItems({});
    // Emptying the items hides a visible menu.
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_FALSE(user.sees("menu:"));
}
