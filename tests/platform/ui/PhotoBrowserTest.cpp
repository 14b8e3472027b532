/*
 * Tests a photo browser fed by a list-backed source: the page title, paging, reloading after the
 * source changes, and dismissal. The fixture creates the source and hands it to the browser. Each
 * test fills or empties source->items, calls reload(), and then reads the browser's index, title
 * and the simulated screen text.
 */
#include "platform/ui/UiTestSupport.h"

#include "platform/ui/PhotoBrowser.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UINavigationController.h"

namespace {

struct ListSource : PhotoBrowserSource {
    size_t numberOfItems(PhotoBrowser&) override { return items.size(); }
    std::shared_ptr<PhotoBrowserItem> itemAt(PhotoBrowser&, size_t index) override
    {
        // An index past the end yields null instead of reading out of range.
        return index < items.size() ? items[index] : nullptr;
    }
    std::vector<std::shared_ptr<PhotoBrowserItem>> items;
};

class PhotoBrowserTest : public UiTest {
protected:
    std::shared_ptr<ListSource> source = std::make_shared<ListSource>();
    // The browser is built from the fixture's source, so the tests can change the items afterwards
    // and reload.
    std::shared_ptr<PhotoBrowser> browser = std::make_shared<PhotoBrowser>(source);
};

TEST_F(PhotoBrowserTest, ShowsWhichPhotoOfHowManyAndPagesWithinThem)
{
    source->items = {PhotoBrowserItem::fromImage(UIImage::imageNamed("placeholder.jpg")),
                     PhotoBrowserItem::fromUrl("http://127.0.0.1/images/a.jpg")};
    auto screen = controller("chat");
    show(screen);
    auto navigation = std::make_shared<UINavigationController>(browser);
    // reload() runs before presenting, so the first title already counts both items.
    browser->reload();
    screen->presentViewController(navigation, true);
    EXPECT_EQ(browser->title(), "1 / 2");
    std::string shown = SimulatedUser().screenText();
    size_t first = shown.find("placeholder.jpg");
    ASSERT_NE(first, std::string::npos);
    // The placeholder picture's name must appear exactly once, so the second search, which starts
    // after the first hit, must find nothing.
    EXPECT_EQ(shown.find("placeholder.jpg", first + 1), std::string::npos) << "the picture's name once:\n" << shown;

    browser->showNext();
    // The second showNext goes past the last photo, and the title stays at 2 / 2.
    browser->showNext();  // no third photo
    EXPECT_EQ(browser->title(), "2 / 2");
    EXPECT_NE(SimulatedUser().screenText().find("http://127.0.0.1/images/a.jpg"), std::string::npos);

    // The source shrank: the browser stays within what it has.
    source->items.pop_back();
    browser->reload();
    // After the list drops to one item, the index that pointed at item 2 comes back to 0.
    EXPECT_EQ(browser->currentIndex(), 0u);
    EXPECT_EQ(browser->title(), "1 / 1");

    // Tapping the done button dismisses the whole presented navigation stack.
    ASSERT_TRUE(SimulatedUser().tapText("完成"));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(PhotoBrowserTest, AnEmptyOrGoneSourceShowsNothing)
{
    browser->reload();
    EXPECT_EQ(browser->numberOfItems(), 0u);
    EXPECT_EQ(browser->currentItem(), nullptr);
    // With no items, the title is empty rather than 0 / 0.
    EXPECT_EQ(browser->title(), "");
    source->items = {PhotoBrowserItem::fromUrl("x")};
    // The fixture drops its handle after filling the list. The expectation of zero items holds
    // only if the browser does not keep the source alive itself.
    source.reset();
    browser->reload();
    EXPECT_EQ(browser->numberOfItems(), 0u);
}

}  // namespace
