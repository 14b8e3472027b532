/*
 * Checks how BookProductCell lays out and styles the title, price and second-price labels from a
 * product dictionary. Most cases reuse one cell, the way a table reuses a row, so each case also
 * shows that styling left over from the previous product is replaced.
 */
#include "app/booking/BookColors.h"
#include "app/booking/BookProductCell.h"
#include "platform/ui/UIScreen.h"

#include <gtest/gtest.h>

namespace {

// Builds a product from just the three keys the cell reads for these labels.
std::shared_ptr<BookProductModel> product(const std::string& title, const std::string& price,
                                          const std::string& diyPrice)
{
    return BookProductModel::initWithCustomData(
        Value::dictionary({{"title", title}, {"lowest_price", price}, {"diy_total_price", diyPrice}}));
}

// The attributes of the characters of `label`'s text from UTF-16 index `from`, or of the label when
// it shows plain text.
NSTextAttributes styleAt(const UILabel& label, long index)
{
    // Plain-text labels yield empty attributes, so their foregroundColor, font and strikethrough
    // checks read as unset.
    return label.attributedText() ? label.attributedText()->attributesAtIndex(index) : NSTextAttributes{};
}

TEST(BookProductCellTest, TitlesAreInsetByTheirBracketAndColouredAfterTheirDot)
{
    struct Case {
        std::string title;
        double x;
        long blueFrom;  // -1: a plain grey title
    };
    // Titles opening with 【 start at x 4 and the others at 15. Counting UTF-16 units,
    // "【东京】经典全景·5日跟团游" has its dot at 8, so blue starts at 9, and "东京经典全景·5日" has its dot at 6, so
    // blue starts at 7. Titles without a dot stay plain grey.
    const Case cases[] = {
        {"【东京】经典全景·5日跟团游", 4, 9},
        {"东京经典全景·5日", 15, 7},
        {"【东京】经典全景", 4, -1},
        {"东京经典", 15, -1},
    };
    BookProductCell cell;  // one row for every product, as a reused row is
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        cell.initProduct(product(c.title, "", ""));
        const UILabel& title = *cell.title();
        EXPECT_EQ(title.text(), c.title);
        EXPECT_EQ(title.frame().minX(), c.x);
        EXPECT_EQ(title.font(), UIFont::systemFontOfSize(20));
        if (c.blueFrom < 0) {
            EXPECT_FALSE(title.attributedText());
            EXPECT_EQ(title.textColor(), BookColors::textGrey());
            continue;
        }
        // The character before blueFrom is the dot itself, which carries no colour attribute of
        // its own.
        EXPECT_FALSE(styleAt(title, c.blueFrom - 1).foregroundColor) << "the dot keeps the label's colour";
        EXPECT_EQ(styleAt(title, c.blueFrom).foregroundColor, BookColors::accentBlue());
        // The blue runs to the last character.
        EXPECT_EQ(styleAt(title, title.attributedText()->length() - 1).foregroundColor, BookColors::accentBlue());
    }
}

TEST(BookProductCellTest, PricesSetTheAmountBoldBeforeASmallerFrom)
{
    BookProductCell cell;
    // "￥2699起" has the amount at indices 0 to 4 in bold 18 and the final character at 5 in regular
    // 15; the attributed price sits at x 12.
    cell.initProduct(product("", "￥2699起", ""));
    const UILabel& price = *cell.price();
    EXPECT_EQ(price.frame().minX(), 12);
    EXPECT_EQ(price.textColor(), BookColors::priceOrange());
    EXPECT_EQ(styleAt(price, 0).font, UIFont::boldSystemFontOfSize(18));
    EXPECT_EQ(styleAt(price, 4).font, UIFont::boldSystemFontOfSize(18));
    EXPECT_EQ(styleAt(price, 5).font, UIFont::systemFontOfSize(15));

    // Re-initialising the same cell with a bare amount drops the attributed text and moves the
    // label to x 15, with bold 18 set on the label itself.
    cell.initProduct(product("", "2699", ""));
    EXPECT_EQ(price.frame().minX(), 15);
    EXPECT_FALSE(price.attributedText());
    EXPECT_EQ(price.font(), UIFont::boldSystemFontOfSize(18));
}

TEST(BookProductCellTest, SecondPricesAreStruckThroughAfterTheirFirstColonOnly)
{
    struct Case {
        std::string text;
        long struckFrom;  // -1: nothing struck
    };
    // Strikethrough starts right after the colon. In "自由行总价:￥3499" the colon is at 5, so it starts
    // at 6, and the full-width colon gives the same result. In "总价：a:b" the ASCII colon is at 4,
    // so it starts at 5. Without a colon the text stays plain.
    const Case cases[] = {
        {"自由行总价:￥3499", 6},
        {"自由行总价：￥3499", 6},
        {"总价：a:b", 5},  // the ASCII colon wins over an earlier full-width one
        {"自由行总价￥3499", -1},
    };
    BookProductCell cell;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cell.initProduct(product("", "", c.text));
        const UILabel& diy = *cell.diyPrice();
        EXPECT_EQ(diy.text(), c.text);
        EXPECT_EQ(diy.font(), UIFont::systemFontOfSize(12));
        EXPECT_EQ(diy.textColor(), BookColors::lightGrey());
        if (c.struckFrom < 0) {
            EXPECT_FALSE(diy.attributedText());
            continue;
        }
        // The colon itself is not struck.
        EXPECT_FALSE(styleAt(diy, c.struckFrom - 1).strikethrough);
        EXPECT_EQ(styleAt(diy, c.struckFrom).strikethrough, true);
    }
}

TEST(BookProductCellTest, NoProductLeavesTheRowAsItWas)
{
    BookProductCell cell;
    cell.initProduct(product("【甲】乙·丙", "￥1起", "总价:2"));
    // A null product changes no text, and the image's rounded, clipped corners stay as they were.
    cell.initProduct(nullptr);
    EXPECT_EQ(cell.title()->text(), "【甲】乙·丙");
    EXPECT_EQ(cell.image()->layer().cornerRadius(), 3);
    EXPECT_TRUE(cell.image()->clipsToBounds());
}

} // namespace
