/*
 * Checks the overlays that CommonFunction and ProgressOverlayAdditions put over the app: timed
 * text panels, a kept text panel whose handle lives in a caller's dictionary, icon overlays and a
 * spinner message. Every test runs on BaseScreenTest's window and manual clock. Overlays are found
 * by scanning a view's direct subviews with overlaysIn, and time moves only through advance, which
 * also drains the main run loop. Panels from CommonFunction appear only once the run loop has run,
 * so each test drains it before it looks.
 */
#include "BaseScreenTestSupport.h"

#include "core/base/CommonFunction.h"
#include "core/base/ProgressOverlayAdditions.h"
#include "core/base/ProgressOverlayObject.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIImageView.h"

#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using AppWideOverlayTest = BaseScreenTest;

TEST_F(AppWideOverlayTest, TimedTextGoesOverTheTopScreenOfTheWindow)
{
    auto top = push();
    // The boolean picks the panel's minimum size: true gives 200 by 20, false leaves it at zero,
    // as the checks below show.
    CommonFunction::createAutoDimissTipsPanel("请选择出发城市", 1.0, true);
    CommonFunction::createAutoDimissTipsPanel("再选一次", 2.0, false);
    // The panels are queued on the main run loop, so right after the calls the top screen still
    // has none.
    EXPECT_TRUE(overlaysIn(*top->view()).empty());
    RunLoop::main().runUntilIdle();

    auto overlays = overlaysIn(*top->view());
    ASSERT_EQ(overlays.size(), 2u);
    // Timed panels go on the top screen of the navigation stack, here the pushed one, and not on
    // the root screen below it.
    EXPECT_TRUE(overlaysIn(*root->view()).empty());
    EXPECT_EQ(overlays[0]->mode(), OverlayMode::TextOnly);
    EXPECT_EQ(overlays[0]->titleText(), "请选择出发城市");
    EXPECT_EQ(overlays[0]->minimumSize(), CGSizeMake(200, 20));
    EXPECT_EQ(overlays[1]->minimumSize(), CGSizeMake(0, 0));
    // Both panels were made at time zero: after 1.0 s only the 1.0 s panel is gone, and after 2.0
    // s the 2.0 s one is gone too.
    advance(1.0);
    EXPECT_EQ(overlaysIn(*top->view()).size(), 1u);
    advance(1.0);
    EXPECT_TRUE(overlaysIn(*top->view()).empty());
}

// A log-out the store cannot keep (its file cannot be read) would bring the user back at a later
// start: the screen says so, and why.
TEST_F(AppWideOverlayTest, ALogOutTheStoreCannotKeepIsToldOverTheTopScreen)
{
    TempDataFolder dataFolder;
    // The account is stored as a user key, which log-out has to remove.
    ASSERT_TRUE(StorageCenter::sharedInstance().setUserObject("im-a", "imAccount"));
    std::string file = UserDefaults::standard().filePath();
    // With the defaults file moved aside and a directory put at its path, the store cannot read
    // its file after the restart, so the log-out cannot be written.
    std::filesystem::rename(file, file + ".away");
    std::filesystem::create_directory(file);
    dataFolder.restart();
    CommonFunction::logout();
    RunLoop::main().runUntilIdle();
    auto overlays = overlaysIn(*root->view());
    ASSERT_EQ(overlays.size(), 1u);
    // Only the prefix is checked, because the reason that follows the bracket is the store's own
    // error text.
    EXPECT_TRUE(overlays[0]->titleText().starts_with("退出登录无法保存（")) << overlays[0]->titleText();

    // The directory is removed and the real file put back, so after this restart the store can
    // keep a log-out again.
    std::filesystem::remove(file);
    std::filesystem::rename(file + ".away", file);
    dataFolder.restart();
    CommonFunction::logout();
    RunLoop::main().runUntilIdle();
    // No time has passed, so the panel from the failed log-out is still the one overlay; a second
    // one would mean the kept log-out also reported.
    EXPECT_EQ(overlaysIn(*root->view()).size(), 1u) << "a log-out the store keeps says nothing more";
    EXPECT_FALSE(StorageCenter::sharedInstance().getObjectForKey("imAccount"));
}

TEST_F(AppWideOverlayTest, NothingIsShownWithoutAWindowScreen)
{
    // With no delegate there is no window to find, so neither the timed nor the kept panel is
    // made, and the container gets no "hud" entry.
    UIApplication::sharedApplication().setDelegate(nullptr);
    auto container = std::make_shared<Value>(Value::dictionary({}));
    CommonFunction::createAutoDimissTipsPanel("无处可显示", 1.0, true);
    CommonFunction::createTipsPanel("无处可显示", container);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(overlaysIn(*root->view()).empty());
    EXPECT_FALSE(container->contains("hud"));
}

TEST_F(AppWideOverlayTest, KeptTextStaysUntilHiddenThroughItsContainer)
{
    auto container = std::make_shared<Value>(Value::dictionary({{"other", 1}}));
    // Empty text and a null container each end without an overlay.
    CommonFunction::createTipsPanel("", container);
    CommonFunction::createTipsPanel("没有容器", nullptr);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(overlaysIn(*root->view()).empty());
    EXPECT_FALSE(container->contains("hud"));

    CommonFunction::createTipsPanel("正在提交", container);
    RunLoop::main().runUntilIdle();
    // The kept panel is stored in the container under "hud" as a ProgressOverlayObject that holds
    // the overlay.
    auto entry = (*container)["hud"].asObjectOf<ProgressOverlayObject>();
    ASSERT_TRUE(entry);
    std::shared_ptr<ProgressOverlay> overlay = entry->overlay();
    EXPECT_EQ(overlay->superview(), root->view().get());
    EXPECT_EQ(overlay->mode(), OverlayMode::TextOnly);
    EXPECT_EQ(overlay->titleText(), "正在提交");
    // A kept panel has no timeout: after a minute it is still in its superview.
    advance(60);
    EXPECT_TRUE(overlay->superview());

    // Hiding takes the overlay down at once, without the run loop, and removes only the "hud" key,
    // leaving the caller's other keys.
    CommonFunction::hideTipsPanel(container);
    EXPECT_FALSE(overlay->superview());
    EXPECT_EQ(*container, Value::dictionary({{"other", 1}}));

    // An entry that is no overlay is only taken out.
    container->set("hud", "not an overlay");
    CommonFunction::hideTipsPanel(container);
    EXPECT_EQ(*container, Value::dictionary({{"other", 1}}));
    // A null container is accepted and does nothing.
    CommonFunction::hideTipsPanel(nullptr);
}

TEST_F(AppWideOverlayTest, IconAndMessageOverlaysHideAfterAShortWhile)
{
    struct Case {
        const char* name;
        std::function<void(UIView*)> show;
        const char* icon;
    };
    const Case cases[] = {
        {"error", [](UIView* view) { ProgressOverlayAdditions::showError("保存失败", view); }, "ProgressOverlay.bundle/error.png"},
        {"success", [](UIView* view) { ProgressOverlayAdditions::showSuccess("保存成功", view); }, "ProgressOverlay.bundle/success.png"},
    };
    for (const auto& c : cases) {
        // A null target means the key window; otherwise the overlay goes on the view given.
        for (UIView* target : {static_cast<UIView*>(nullptr), root->view().get()}) {
            SCOPED_TRACE(std::string(c.name) + (target ? " on a view" : " on the key window"));
            c.show(target);
            UIView& host = target ? *target : *window;
            auto overlays = overlaysIn(host);
            ASSERT_EQ(overlays.size(), 1u);
            EXPECT_EQ(overlays[0]->mode(), OverlayMode::Icon);
            auto* icon = dynamic_cast<UIImageView*>(overlays[0]->iconView().get());
            ASSERT_TRUE(icon);
            EXPECT_EQ(icon->image()->name(), c.icon);
            // The icon overlays hide 0.7 s after they are shown: at 0.69 s one is still there, and
            // 0.01 s later it is gone.
            advance(0.69);
            EXPECT_EQ(overlaysIn(host).size(), 1u);
            advance(0.01);
            EXPECT_TRUE(overlaysIn(host).empty());
        }
    }

    // With a null view the message goes on the window, as a spinner that dims the background, and
    // it too is gone after 0.7 s.
    std::shared_ptr<ProgressOverlay> message = ProgressOverlayAdditions::showMessag("请稍候", nullptr);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->superview(), window.get());
    EXPECT_EQ(message->mode(), OverlayMode::Spinner);
    EXPECT_EQ(message->titleText(), "请稍候");
    EXPECT_TRUE(message->dimsBackground());
    advance(0.7);
    EXPECT_FALSE(message->superview());
}

} // namespace
