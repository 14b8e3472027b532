/*
 * imageWithUsername gives the generic head image at 34 by 34 when no placeholder is passed and the
 * placeholder itself otherwise, and it never sets the image on the view it is given;
 * setTextWithUsername leaves the label's text as it was for this user name.
 */
#include "core/base/UIImageViewHeadImage.h"
#include "core/base/UILabelPrase.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <gtest/gtest.h>

TEST(HeadImage, FallsBackToTheGenericHeadAndLeavesTheViewAsItIs)
{
    auto shown = std::make_shared<UIImage>("shown", CGSize{34, 34}, 1, true);
    UIImageView imageView;
    imageView.setImage(shown);

    auto head = imageWithUsername(imageView, "lily", nullptr);
    ASSERT_NE(head, nullptr) << "the bundle ships chatListCellHead";
    EXPECT_EQ(head->size(), (CGSize{34, 34}));
    auto placeholder = std::make_shared<UIImage>("placeholder", CGSize{10, 10}, 1, true);
    EXPECT_EQ(imageWithUsername(imageView, "lily", placeholder), placeholder);
    EXPECT_EQ(imageView.image(), shown);

    UILabel label;
    label.setText("Lily");
    setTextWithUsername(label, "lily");
    EXPECT_EQ(label.text(), "Lily");
}
