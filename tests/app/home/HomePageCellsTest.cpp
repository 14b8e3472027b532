/*
 * Checks the home page's cells and section headers on a 375-point screen at scale 2. It covers
 * their heights for three screen heights, the banner carousel, the two-product recommended row
 * with its price styling, the article cells and the two headers. Each view goes into the shared
 * window through show, which sets its frame and lays it out as a table would. Image URLs point
 * where nothing answers, so every picture keeps its placeholder. SetUp and TearDown both reset the
 * screen and the application, because tests change the screen's height and scale.
 */
#include "app/home/HomePageHeaderCell.h"
#include "app/home/HomePageProductHeaderView.h"
#include "app/home/HomePageProductMainCell.h"
#include "app/home/HomePageProductNormalCell.h"
#include "app/home/HomePageRecommendCell.h"
#include "app/home/HomePageRecommendHeaderView.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIApplication.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Pictures nobody serves: the views keep their placeholder.
const std::string kNowhere = "http://127.0.0.1:1/";

// Builds a product whose subtitle is its title plus 副标题 and whose picture lies under kNowhere;
// tests can set the price and the picture file.
std::shared_ptr<ProductModel> product(const std::string& title, const std::string& price = "1999起",
                                      const std::string& image = "p.png")
{
    auto model = std::make_shared<ProductModel>();
    model->setTitle(title);
    model->setSubTitle(title + "副标题");
    model->setPrice(price);
    model->setBgImageUrl(kNowhere + image);
    return model;
}

std::shared_ptr<ArticleModel> article(const std::string& title)
{
    auto model = std::make_shared<ArticleModel>();
    model->setTitle(title);
    model->setImageUrl(kNowhere + "a.png");
    return model;
}

class HomePageCellsTest : public ManualClockTest {
protected:
    void SetUp() override
    {
        ManualClockTest::SetUp();
        UIApplication::sharedApplication().reset();
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
        UIScreen::mainScreen().setScale(2);
        // The window is made key once here, and show adds each view to it.
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
        UIScreen::mainScreen().setScale(2);
        UIApplication::sharedApplication().reset();
        ManualClockTest::TearDown();
    }

    // Puts `view` into the window at `frame` and lays it out, as a table shows a row.
    void show(const std::shared_ptr<UIView>& view, CGRect frame)
    {
        // The frame is set first, then the view joins the window, then layout runs, so the view
        // lays itself out at the size a table row would give it.
        view->setFrame(frame);
        window->addSubview(view);
        window->layoutIfNeeded();
    }

    TempDataFolder dataFolder;
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    SimulatedUser user;
};

TEST_F(HomePageCellsTest, HeightsFollowTheScreenHeight)
{
    struct Case {
        double screen, banner, recommend, normal, main, articleHeader;
    };
    // Per screen height, the expected heights of the banner, recommended row, article row, main
    // article and article header; the recommended header stays 40 at every height.
    for (Case c : {Case{568, 190.8125, 137.5625, 94, 154, 35}, Case{667, 224.0703125, 156.328125, 111, 181, 41},
                   Case{736, 247.25, 172.5, 123, 200, 46}}) {
        SCOPED_TRACE(c.screen);
        // The width stays 375, and only the height changes between cases.
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, c.screen));
        EXPECT_EQ(HomePageHeaderCell::getHeightWithObject(), c.banner);
        EXPECT_EQ(HomePageRecommendCell::getHeightWithObject(), c.recommend);
        EXPECT_EQ(HomePageProductNormalCell::getHeightWithObject(), c.normal);
        EXPECT_EQ(HomePageProductMainCell::getHeightWithObject(), c.main);
        EXPECT_EQ(HomePageRecommendHeaderView::getHeightWithObject(), 40);
        EXPECT_EQ(HomePageProductHeaderView::getHeightWithObject(), c.articleHeader);
    }
}

TEST_F(HomePageCellsTest, BannersGivenBeforeTheFirstDrawShowFromItAndTapsReportThePage)
{
    auto cell = std::make_shared<HomePageHeaderCell>();
    // Four entries with a null second one: the carousel gets three URLs, and the null is skipped.
    cell->initWithModel({product("a", "1", "1.png"), nullptr, product("b", "1", "2.png"), product("c", "1", "3.png")});
    // No carousel exists before the first draw.
    EXPECT_FALSE(cell->photoScrollView());

    show(cell, CGRectMake(0, 0, 375, 224));
    auto carousel = cell->photoScrollView();
    ASSERT_TRUE(carousel);
    EXPECT_EQ(carousel->imageUrls(), (std::vector<std::string>{kNowhere + "1.png", kNowhere + "2.png", kNowhere + "3.png"}));
    // The carousel takes 211.5 of the 224-point cell; the slogan at y 199, 25 tall, overlaps the
    // carousel's lower part and lies on top as the last subview.
    EXPECT_EQ(carousel->frame(), CGRectMake(0, 0, 375, 211.5));
    EXPECT_EQ(carousel->dotsBottomOffset(), 4);
    EXPECT_TRUE(carousel->autoScrolls());
    EXPECT_EQ(carousel->scrollInterval(), 6);
    EXPECT_EQ(carousel->pageView(0)->image()->name(), "placeholder.jpg");
    auto slogan = cell->staticImageView();
    EXPECT_EQ(slogan->frame(), CGRectMake(10, 199, 355, 25));
    EXPECT_EQ(slogan->image()->name(), "slogan.png");
    EXPECT_EQ(cell->contentView()->subviews().back(), slogan);

    // Drawn again: still the one carousel; a new list replaces the pages.
    cell->drawRect(cell->bounds());
    EXPECT_EQ(cell->photoScrollView(), carousel);
    cell->initWithModel({product("d", "1", "4.png")});
    EXPECT_EQ(carousel->imageUrls(), (std::vector<std::string>{kNowhere + "4.png"}));

    cell->initWithModel({product("a", "1", "1.png"), product("b", "1", "2.png"), product("c", "1", "3.png")});
    std::vector<int64_t> taps;
    cell->setImageClickBlock([&](int64_t index) { taps.push_back(index); });
    // Jumps without animation to the third page; the tap reports its zero-based index, 2.
    carousel->scrollToIndex(2, false);
    EXPECT_TRUE(user.tap(&carousel->scrollView()));
    EXPECT_EQ(taps, (std::vector<int64_t>{2}));
}

TEST_F(HomePageCellsTest, RecommendedRowShowsEachProductAndHidesAMissingHalf)
{
    auto cell = HomePageRecommendCell::fromNib();
    show(cell, CGRectMake(0, 0, 375, 156.328125));
    // A null right product hides the right half.
    cell->initWithModel({product("【特价】巴厘岛", "1999起"), nullptr});

    EXPECT_FALSE(cell->leftView()->isHidden());
    EXPECT_TRUE(cell->rightView()->isHidden());
    EXPECT_EQ(cell->leftMainTitleLabel()->text(), "【特价】巴厘岛");
    EXPECT_EQ(cell->leftSubTitleLabel()->text(), "【特价】巴厘岛副标题");
    EXPECT_EQ(cell->leftMainTitleLabel()->frame().minX(), 2);
    EXPECT_EQ(cell->leftImageView()->image()->name(), "placeholder.jpg");
    EXPECT_EQ(cell->leftView()->layer().shadowOpacity(), 0.2);
    EXPECT_EQ(cell->leftImageView()->layer().cornerRadius(), 3);
    EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyle::None);

    // Reused for another row: the title moves back to 8 points, the right half shows again.
    double rightEdge = cell->leftMainTitleLabel()->frame().maxX();
    cell->initWithModel({product("普吉岛", "0"), product("清迈", "0")});
    EXPECT_EQ(cell->leftMainTitleLabel()->frame().minX(), 8);
    EXPECT_EQ(cell->leftMainTitleLabel()->frame().maxX(), rightEdge);
    EXPECT_FALSE(cell->rightView()->isHidden());
}

TEST_F(HomePageCellsTest, PricesOfTwoOrMoreCharactersSetTheirLastOneSmaller)
{
    auto cell = HomePageRecommendCell::fromNib();
    cell->initWithModel({product("a", "1999起"), product("b", "0")});
    // In " 1999起 ", index 0 is a space, 1 to 4 are the digits, 5 is 起 and 6 is a space; only index
    // 5 takes the 12-point font.
    auto styled = cell->leftPriceLabel()->attributedText();
    ASSERT_TRUE(styled);
    EXPECT_EQ(styled->string(), " 1999起 ");
    EXPECT_EQ(styled->attributesAtIndex(5).font, UIFont::systemFontOfSize(12));
    EXPECT_FALSE(styled->attributesAtIndex(4).font);
    EXPECT_FALSE(styled->attributesAtIndex(6).font);
    // One character stays plain text, a no-break space after it on the left, a space on the right.
    EXPECT_FALSE(cell->rightPriceLabel()->attributedText());
    EXPECT_EQ(cell->rightPriceLabel()->text(), " 0 ");
    cell->initWithModel({product("a", "0"), product("b", "0")});
    EXPECT_FALSE(cell->leftPriceLabel()->attributedText());
    EXPECT_EQ(cell->leftPriceLabel()->text(), " 0\u00A0");

    // An empty price gives only the two padding spaces, and the small font lands on index 0.
    auto empty = HomePageRecommendCell::formatPriceString("");
    EXPECT_EQ(empty.string(), "  ");
    EXPECT_EQ(empty.attributesAtIndex(0).font, UIFont::systemFontOfSize(12));
}

TEST_F(HomePageCellsTest, TappingAHalfReportsItsSide)
{
    auto cell = HomePageRecommendCell::fromNib();
    show(cell, CGRectMake(0, 0, 375, 156.328125));
    cell->initWithModel({product("a"), product("b")});
    std::vector<long> sides;
    EXPECT_TRUE(user.tap(cell->rightView().get()));  // no block yet: nothing happens
    cell->setViewClickBlock([&](long side) { sides.push_back(side); });
    // Right reports 1 and left reports 0, in the order of the taps.
    EXPECT_TRUE(user.tap(cell->rightView().get()));
    EXPECT_TRUE(user.tap(cell->leftView().get()));
    EXPECT_EQ(sides, (std::vector<long>{1, 0}));
}

TEST_F(HomePageCellsTest, ArticleCellsShowTheirTitleAndPicture)
{
    auto normal = HomePageProductNormalCell::fromNib();
    normal->initWithModel(article("清迈的雨季"));
    EXPECT_EQ(normal->titleLabel()->text(), "清迈的雨季");
    EXPECT_FALSE(normal->titleLabel()->attributedText());
    EXPECT_EQ(normal->bgImageView()->image()->name(), "placeholder.jpg");
    EXPECT_EQ(normal->bgImageView()->layer().cornerRadius(), 3);
    EXPECT_EQ(normal->separatorView()->backgroundColor(), UIColor::colorWithRed(238 / 255.0, 238 / 255.0, 238 / 255.0, 1));
    // A null model leaves the last title in place.
    normal->initWithModel(nullptr);
    EXPECT_EQ(normal->titleLabel()->text(), "清迈的雨季");

    auto main = HomePageProductMainCell::fromNib();
    std::string longTitle = "在巴厘岛的悬崖边看一场日落，再去乌布的稻田里走一走";
    main->initWithModel(article(longTitle));
    auto styled = main->titleLabel()->attributedText();
    ASSERT_TRUE(styled);
    EXPECT_EQ(styled->string(), longTitle);
    // Line spacing 4 covers the whole string, from the first character to the last.
    EXPECT_EQ(styled->attributesAtIndex(0).lineSpacing, 4);
    EXPECT_EQ(styled->attributesAtIndex(styled->length() - 1).lineSpacing, 4);
    // Two lines of 17-point text with 4 points between them.
    UIFont font = main->titleLabel()->font();
    EXPECT_EQ(main->titleLabel()->frame().height(), std::ceil(2 * font.lineHeight()) + 4);
    EXPECT_TRUE(main->darkView());

    main->initWithModel(article("短标题"));
    // A short title fits on one line, so no gap is added.
    EXPECT_EQ(main->titleLabel()->frame().height(), std::ceil(font.lineHeight()));
}

TEST_F(HomePageCellsTest, RecommendedHeaderPlacesItsPartsAndReportsAll)
{
    // At both scales the only expected value that changes is the arrow's vertical centre: 18.5 at
    // scale 2, 20 at scale 3.
    for (double scale : {2.0, 3.0}) {
        SCOPED_TRACE(scale);
        UIScreen::mainScreen().setScale(scale);
        auto header = std::make_shared<HomePageRecommendHeaderView>(CGRectMake(0, 0, 375, 40));
        show(header, CGRectMake(0, 300, 375, 40));
        // Exactly a label, an arrow and a button, in that order.
        ASSERT_EQ(header->subviews().size(), 3u);
        auto* label = dynamic_cast<UILabel*>(header->subviews()[0].get());
        auto* arrow = dynamic_cast<UIImageView*>(header->subviews()[1].get());
        auto* button = dynamic_cast<UIButton*>(header->subviews()[2].get());
        ASSERT_TRUE(label && arrow && button);
        EXPECT_EQ(label->text(), "人气热卖");
        EXPECT_EQ(label->font(), UIFont::boldSystemFontOfSize(15));
        EXPECT_EQ(label->frame().minX(), 16);
        EXPECT_EQ(label->frame().midY(), 20);
        EXPECT_EQ(arrow->image()->name(), "more.png");
        EXPECT_EQ(arrow->frame().maxX(), 375 - 8);
        EXPECT_EQ(arrow->frame().midY(), scale == 2 ? 18.5 : 20);
        EXPECT_EQ(button->currentTitle(), "全部");
        // The button's right edge reaches 8 points past the arrow's left edge, so the button
        // overlaps the arrow.
        EXPECT_EQ(button->frame().maxX(), arrow->frame().minX() + 8);
        EXPECT_EQ(button->frame().midY(), 20);

        int alls = 0;
        header->setMoreButtonClickBlock([&] { ++alls; });
        EXPECT_TRUE(user.tap(button));
        EXPECT_EQ(alls, 1);
        // Removed so the next scale's header is alone in the window.
        header->removeFromSuperview();
    }
}

TEST_F(HomePageCellsTest, ArticleHeaderIsABandAndAPanelWithItsTitle)
{
    // Created 40 tall but shown 41 tall: the parts follow the shown frame, an 8-point band over a
    // 33-point panel, 8 + 33 = 41.
    auto header = std::make_shared<HomePageProductHeaderView>(CGRectMake(0, 0, 375, 40));
    show(header, CGRectMake(0, 0, 375, 41));
    ASSERT_EQ(header->subviews().size(), 2u);
    EXPECT_EQ(header->subviews()[0]->frame(), CGRectMake(0, 0, 375, 8));
    EXPECT_EQ(header->subviews()[1]->frame(), CGRectMake(0, 8, 375, 33));
    EXPECT_EQ(header->subviews()[1]->backgroundColor(), UIColor::whiteColor());
    // The title label is the panel's first subview and spans the panel's full height.
    auto* label = dynamic_cast<UILabel*>(header->subviews()[1]->subviews().at(0).get());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "精彩内容");
    EXPECT_EQ(label->frame(), CGRectMake(20, 0, 80, 33));
}

} // namespace
