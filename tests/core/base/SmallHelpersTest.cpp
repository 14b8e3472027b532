/*
 * Tests small shared helpers. CookieManager keeps one cookie string per host in a dictionary
 * stored under "cookiekey"; isChinese accepts text made only of ideographs from U+4E00 to U+9FA5;
 * BaseTableViewCell reports long presses on its rows to a delegate and lays out its avatar, name
 * and bottom rule; setupForDismissKeyboard lets a tap close the keyboard. Each cookie test gets
 * its own data folder, and restart makes the store read its file again.
 */
#include "core/base/BaseTableViewCell.h"
#include "core/base/CookieManager.h"
#include "core/base/NSStringValid.h"
#include "core/base/UIViewControllerDismissKeyboard.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CookieManager, CookiesPerHostSurviveARestart)
{
    TempDataFolder dataFolder;
    auto& cookies = CookieManager::sharedInstance();
    EXPECT_EQ(cookies.getCookieForHost("a.example"), "") << "empty store";

    EXPECT_TRUE(cookies.setCookie("sid=1", "a.example"));
    EXPECT_TRUE(cookies.setCookie("sid=2", "b.example"));
    // A later cookie for the same host replaces the earlier one, so a.example reads "sid=3" after
    // the restart.
    EXPECT_TRUE(cookies.setCookie("sid=3", "a.example"));
    dataFolder.restart();
    EXPECT_EQ(cookies.getCookieForHost("a.example"), "sid=3");
    EXPECT_EQ(cookies.getCookieForHost("b.example"), "sid=2");
    EXPECT_EQ(cookies.getCookieForHost("c.example"), "");

    StorageCenter::sharedInstance().removeUserInfo();
    // removeUserInfo removes only user keys, and the cookie dictionary is not one of them.
    EXPECT_EQ(cookies.getCookieForHost("b.example"), "sid=2") << "cookies are app keys, kept at log-out";
}

TEST(CookieManager, WrongStoredTypesReadAsNoCookie)
{
    TempDataFolder dataFolder;
    auto& store = StorageCenter::sharedInstance();
    auto& cookies = CookieManager::sharedInstance();

    store.setObject(Value::dictionary({{"a.example", 7}, {"b.example", "ok"}}), "cookiekey", 2);
    // A host whose stored value is not a string reads as no cookie, while the other hosts in the
    // same dictionary still read.
    EXPECT_EQ(cookies.getCookieForHost("a.example"), "");
    EXPECT_EQ(cookies.getCookieForHost("b.example"), "ok");

    // A non-dictionary under the key counts as empty: the next cookie starts a fresh dictionary.
    store.setObject(Value::array({"x"}), "cookiekey", 2);
    EXPECT_EQ(cookies.getCookieForHost("b.example"), "");
    EXPECT_TRUE(cookies.setCookie("sid=9", "c.example"));
    // The fresh dictionary holds only the new host; the array stored before it is gone.
    EXPECT_EQ(store.getObjectForKey("cookiekey"), Value::dictionary({{"c.example", "sid=9"}}));
}

TEST(NSStringValid, ChineseOnlyText)
{
    struct Case {
        const char* text;
        bool chinese;
    };
    // Every character must lie in the range, so the empty string, any other character, text cut
    // inside a character and broken UTF-8 are all refused.
    const Case cases[] = {
        {"中文", true},
        {"一", true},
        {"龥", true},
        {"", false},
        {"中a文", false},
        {"中文1", false},
        {" 中文", false},
        {"中 文", false},
        {"中文。", false},      // full-width punctuation is not a character of the script
        {"中文😀", false},      // emoji
        {"😀", false},
        {"かな", false},        // Japanese kana
        {"한국", false},        // Hangul
        {"Привет", false},
        {"中\xff文", false},    // broken UTF-8
        {"\xe4\xb8\x80\xe9\xbe\xa5", true},   // U+4E00 and U+9FA5, the two ends of the range
        {"中\xe9\xbe\xa6", false},  // U+9FA6, just past the end
        {"中\xe4\xb7\xbf", false},  // U+4DFF, just before the start
        {"\xe3\x90\x80", false},    // U+3400, the first extension block
        {"\xf0\xa0\x80\x80", false},  // U+20000, beyond the basic plane
        {"\xef\xa4\x80", false},    // U+F900, a compatibility ideograph
        {"〇", false},
        {"々", false},
        {"⺀", false},          // a radical
        {"中\xe4\xb8", false},  // cut in the middle of a character
    };
    for (const auto& c : cases)
        EXPECT_EQ(isChinese(c.text), c.chinese) << c.text;
}

namespace {

struct RecordingDelegate : BaseTableCellDelegate {
    // Records each index path reported, in order.
    std::vector<NSIndexPath> reported;
    void cellImageViewLongPressAtIndexPath(NSIndexPath indexPath) override { reported.push_back(indexPath); }
};

// Returns the view's first long-press recogniser, or null when it has none.
UIGestureRecognizer* longPressOf(UIView& view)
{
    for (const auto& recognizer : view.gestureRecognizers())
        if (dynamic_cast<UILongPressGestureRecognizer*>(recognizer.get()))
            return recognizer.get();
    return nullptr;
}

} // namespace

TEST(BaseTableViewCell, LongPressReportsOncePerPressAndOnlyWithAnIndexPath)
{
    auto cell = std::make_shared<BaseTableViewCell>(UITableViewCellStyle::Default, "ContactListCell");
    RecordingDelegate delegate;
    cell->setDelegate(&delegate);
    UIGestureRecognizer* press = longPressOf(*cell);
    ASSERT_NE(press, nullptr);

    press->recognize(UIGestureRecognizerState::Began, {});
    // A cell with no index path has nothing to report, so the press is dropped.
    EXPECT_TRUE(delegate.reported.empty()) << "a row without index path reports nothing";

    cell->setIndexPath(NSIndexPath::indexPathForRow(3, 1));
    for (auto state : {UIGestureRecognizerState::Began, UIGestureRecognizerState::Changed,
                       UIGestureRecognizerState::Changed, UIGestureRecognizerState::Ended})
        press->recognize(state, {});
    // One press, from Began through Ended, reports once: only Began reports.
    EXPECT_EQ(delegate.reported, (std::vector<NSIndexPath>{NSIndexPath::indexPathForRow(3, 1)}));

    cell->setDelegate(nullptr);
    // With the delegate cleared, a press reports nowhere.
    press->recognize(UIGestureRecognizerState::Began, {});
    EXPECT_EQ(delegate.reported.size(), 1u);
}

TEST(BaseTableViewCell, LayoutPlacesAvatarNameAndRule)
{
    auto cell = std::make_shared<BaseTableViewCell>();
    cell->setFrame(CGRect{{0, 0}, {320, 50}});
    cell->setUsername("lily");
    EXPECT_EQ(cell->username(), "lily");
    cell->layoutSubviews();

    EXPECT_EQ(cell->imageView()->frame(), (CGRect{{10, 8}, {34, 34}}));
    // The avatar sits 10 points in at 34 points wide, so the label starts at 10 + 34 + 10 = 54.
    EXPECT_EQ(cell->textLabel()->frame().origin.x, 54);
    CGRect content = cell->contentView()->frame();
    // The rule is 1 point high along the bottom of the content view, and it is a subview of the
    // content view, not of the cell.
    EXPECT_EQ(cell->bottomLineView()->frame(), (CGRect{{0, content.size.height - 1}, {content.size.width, 1}}));
    EXPECT_EQ(cell->bottomLineView()->superview(), cell->contentView().get());
}

TEST(DismissKeyboard, ATapAnywhereClosesTheKeyboardOnlyWhileItShows)
{
    auto screen = std::make_shared<UIViewController>();
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    setupForDismissKeyboard(screen);
    auto view = screen->view();
    auto field = std::make_shared<UITextField>(CGRectMake(10, 100, 300, 30));
    view->addSubview(field);
    SimulatedUser user;
    // No recogniser is added until the keyboard shows.
    EXPECT_TRUE(view->gestureRecognizers().empty());

    ASSERT_TRUE(user.tap(field.get()));
    ASSERT_TRUE(field->isFirstResponder());
    // Tapping the field shows the keyboard, and that adds the one tap recogniser.
    EXPECT_EQ(view->gestureRecognizers().size(), 1u);
    NotificationCenter::defaultCenter().post(UIKeyboardWillShowNotification);
    EXPECT_EQ(view->gestureRecognizers().size(), 1u) << "a repeated show adds no second recogniser";

    ASSERT_TRUE(user.tap(view.get()));
    // A tap on the view resigns the field, and the recogniser goes when the keyboard does.
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(view->gestureRecognizers().empty()) << "gone with the keyboard";

    window->setRootViewController(nullptr);
    view.reset();
    screen.reset();
    // After the window, view and screen have been released, a keyboard notification finds no
    // screen to act on.
    NotificationCenter::defaultCenter().post(UIKeyboardWillShowNotification);  // the screen is gone: no effect
}
