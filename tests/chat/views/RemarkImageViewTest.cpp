/*
 * Checks the layout of RemarkImageView and the right bar button that ChatNavigationController puts
 * on its own navigation item, building each view or controller fresh and reading its frames,
 * images and items back.
 */
#include "chat/views/ChatNavigationController.h"
#include "chat/views/RemarkImageView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"

#include <gtest/gtest.h>

TEST(RemarkImageView, CaptionLiesOverTheLowerThirdOfThePicture)
{
    auto tile = std::make_shared<RemarkImageView>(CGRectMake(0, 0, 60, 60));
    EXPECT_EQ(tile->imageView().frame(), CGRectMake(5, 10, 50, 50));
    EXPECT_EQ(tile->remarkLabel().superview(), &tile->imageView());
    CGRect caption = tile->remarkLabel().frame();
    // The label sits inside the image view, so its frame is in the picture's coordinates: 50 × 2/3
    // ≈ 33.33 down, 50/3 ≈ 16.67 high and the picture's full 50 wide.
    EXPECT_DOUBLE_EQ(caption.origin.y, 50.0 * 2 / 3);
    EXPECT_DOUBLE_EQ(caption.size.height, 50.0 / 3);
    EXPECT_EQ(caption.size.width, 50);

    auto picture = std::make_shared<UIImage>("face", CGSize{50, 50}, 1, true);
    tile->setImage(picture);
    tile->setRemark("lily");
    EXPECT_EQ(tile->remark(), "lily");
    EXPECT_EQ(tile->imageView().image(), picture) << "a remark leaves the picture as it is";
    // Setting a remark stores it, yet the caption label's text stays empty.
    EXPECT_EQ(tile->remarkLabel().text(), "");
}

TEST(ChatNavigationController, ItsOwnItemCarriesTheFixedRightButton)
{
    auto navigation = std::make_shared<ChatNavigationController>(std::make_shared<UIViewController>());
    // view() is called before the item is read, so the check covers the controller after its view
    // is loaded.
    navigation->view();
    auto item = navigation->navigationItem().rightBarButtonItem();
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->customView(), nullptr);
    EXPECT_EQ(item->customView()->frame(), CGRectMake(0, 0, 35, 35));
    // Its picture is one the app ships, blank as the button does nothing.
    auto button = std::dynamic_pointer_cast<UIButton>(item->customView());
    ASSERT_NE(button, nullptr);
    auto picture = button->backgroundImageForState(UIControlStateNormal);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->name(), " ");
    EXPECT_TRUE(picture->hasPicture());
    EXPECT_EQ(picture->size(), CGSizeMake(35, 35));
    // Only the navigation controller's own item carries the button; the root view controller's
    // item stays without one.
    EXPECT_EQ(navigation->viewControllers().front()->navigationItem().rightBarButtonItem(), nullptr);
}
