/*
 * Checks the photo browser of MessageReadManager. showBrowserWithImages turns a list of pictures
 * and parsed addresses into photos, drops empty entries, and presents a navigation controller from
 * the test screen. The manager is a shared singleton reached through defaultManager, so its
 * browser, navigation controller and photo list carry over between calls and between tests.
 * TearDown dismisses anything still presented, so each test starts with nothing on screen.
 */
#include "chat/ChatViewTestSupport.h"

#include "chat/media/MessageReadManager.h"

namespace {

class ImageBrowsingTest : public ChatViewTest {
protected:
    void TearDown() override
    {
        if (screen->presentedViewController())
            screen->dismissViewControllerAnimated(false);
        ChatViewTest::TearDown();
    }
    MessageReadManager& manager = MessageReadManager::defaultManager();
};

TEST_F(ImageBrowsingTest, PicturesAndAddressesBecomePhotosOfABrowserPresentedFromTheRootScreen)
{
    auto photo = UIImage::imageNamed("placeholder.jpg");
    // Of these four entries only the picture and the address become photos; the std::monostate and
    // the null image are dropped, as the size of 2 below shows.
    manager.showBrowserWithImages({photo, std::monostate(), *Url::parse("http://127.0.0.1/a.jpg"),
                                   std::shared_ptr<UIImage>()});
    ASSERT_EQ(screen->presentedViewController(), manager.photoNavigationController());
    EXPECT_EQ(manager.photoNavigationController()->modalTransitionStyle(), UIModalTransitionStyle::CrossDissolve);
    ASSERT_EQ(manager.photos().size(), 2u);
    EXPECT_EQ(manager.photos()[0]->image(), photo);
    EXPECT_EQ(manager.photos()[1]->url(), "http://127.0.0.1/a.jpg");
    auto browser = manager.photoBrowser();
    // The title counts from the first photo: 1 of 2.
    EXPECT_EQ(browser->title(), "1 / 2");
    EXPECT_TRUE(browser->displayActionButton);
    EXPECT_TRUE(browser->displayNavArrows);
    EXPECT_FALSE(browser->displaySelectionButtons);
    EXPECT_FALSE(browser->enableGrid);
    EXPECT_TRUE(browser->zoomPhotosToFill);

    // The source's rule for an index past the end.
    EXPECT_EQ(manager.itemAt(*browser, 2), nullptr);
    // Index 1 is the last valid one and yields the very photo pointer the manager holds.
    EXPECT_EQ(manager.itemAt(*browser, 1), manager.photos()[1]);
    EXPECT_EQ(manager.numberOfItems(*browser), 2u);

    // The person closes it; the browser and its navigation controller are kept for the next picture.
    ASSERT_TRUE(user.tapText("完成"));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    auto navigation = manager.photoNavigationController();
    // The second call presents the same navigation controller again, and the title is recomputed
    // for the new one-photo list.
    manager.showBrowserWithImages({UIImage::imageNamed("chaticon.png")});
    EXPECT_EQ(screen->presentedViewController(), navigation);
    EXPECT_EQ(manager.photoBrowser(), browser);
    EXPECT_EQ(browser->title(), "1 / 1");
}

TEST_F(ImageBrowsingTest, AnEmptyListShowsThePhotosOfTheCallBefore)
{
    manager.showBrowserWithImages({UIImage::imageNamed("placeholder.jpg")});
    screen->dismissViewControllerAnimated(false);
    // An empty list leaves the stored photos unchanged, so the browser reopens on the earlier
    // placeholder picture.
    manager.showBrowserWithImages({});
    EXPECT_NE(screen->presentedViewController(), nullptr);
    ASSERT_EQ(manager.photos().size(), 1u);
    EXPECT_EQ(manager.photos()[0]->image()->name(), "placeholder.jpg");
    EXPECT_NE(user.screenText().find("placeholder.jpg"), std::string::npos);
}

TEST_F(ImageBrowsingTest, AWindowThatWentIsNotKept)
{
    manager.showBrowserWithImages({UIImage::imageNamed("placeholder.jpg")});
    screen->dismissViewControllerAnimated(false);
    auto next = std::make_shared<RouterEventScreen>();
    // After the screen is replaced, setScreenHeight makes a new key window. keyWindow must then
    // match the fixture's new window, and the browser must be presented from the new screen.
    screen = next;
    setScreenHeight(667);  // a new key window; the old one is gone
    manager.showBrowserWithImages({UIImage::imageNamed("placeholder.jpg")});
    EXPECT_EQ(manager.keyWindow(), window.get());
    EXPECT_NE(next->presentedViewController(), nullptr);
}

}  // namespace
