/*
 * Lays out a product row by hand and fills it from a product. The constructor places each part at
 * a fixed position, and initProduct passes each text to a styling helper. The helpers find a
 * marker in the UTF-8 text, then style ranges through rangeOf, because attributed texts count
 * UTF-16 units, not bytes. Each helper sets the label's font and colour again, so a reused cell is
 * restyled in full.
 */
#include "app/booking/BookProductCell.h"

#include "app/booking/BookColors.h"
#include "platform/net/RemoteImageLoader.h"
#include "platform/ui/UIScreen.h"

#include <string_view>

namespace {

constexpr double kImageWidth = 110;
constexpr double kImageHeight = 80;
constexpr double kMargin = 15;

bool startsWith(const std::string& text, const std::string& prefix)
{
    // compare limits the length to the text's own size, so a text shorter than the prefix gives
    // false.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Moves a label to `x` within its container, keeping its right edge where it was.
void setLeftInset(UILabel& label, double x)
{
    const CGRect frame = label.frame();
    // For example, a title at x 15 ending at 360 moved to x 4 gets width 356.
    label.setFrame(CGRectMake(x, frame.minY(), frame.maxX() - x, frame.height()));
}

// The UTF-16 range of the bytes [from, to) of `text`, as attributed texts count.
NSRange rangeOf(const std::string& text, size_t from, size_t to)
{
    // "【" is three UTF-8 bytes but one UTF-16 unit, so byte offsets cannot be passed on directly.
    const long location = utf16Length(std::string_view(text).substr(0, from));
    return {location, utf16Length(std::string_view(text).substr(from, to - from))};
}

std::shared_ptr<UILabel> addLabel(UIView& container, CGRect frame)
{
    auto label = std::make_shared<UILabel>(frame);
    container.addSubview(label);
    return label;
}

} // namespace

BookProductCell::BookProductCell() : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier)
{
    // Widths come from the main screen, not from the table, so the row assumes the table spans the
    // screen.
    const double width = UIScreen::mainScreen().bounds().width();
    setFrame(CGRectMake(0, 0, width, rowHeight));
    contentView()->setFrame(bounds());

    // The white container is 6 points shorter than the row, and the content view shows through
    // below it.
    auto container = std::make_shared<UIView>(CGRectMake(0, 0, width, rowHeight - 6));
    container->setBackgroundColor(UIColor::whiteColor());
    contentView()->addSubview(container);
    view_ = container;

    // On a 375-point screen, textRight is 240, the text labels are 225 wide, and the picture
    // starts at x 250.
    const double textRight = width - kMargin - kImageWidth - 10;
    title_ = addLabel(*container, CGRectMake(kMargin, 10, width - 2 * kMargin, 26));
    auto image = std::make_shared<UIImageView>(CGRectMake(width - kMargin - kImageWidth, 46, kImageWidth, kImageHeight));
    container->addSubview(image);
    image_ = image;
    auto desc = addLabel(*container, CGRectMake(kMargin, 44, textRight - kMargin, 38));
    desc->setNumberOfLines(2);
    desc_ = desc;
    price_ = addLabel(*container, CGRectMake(kMargin, 86, textRight - kMargin, 24));
    // The second price ends at y 130, inside the 146-point container.
    diyPrice_ = addLabel(*container, CGRectMake(kMargin, 112, textRight - kMargin, 18));
    title()->setTextColor(BookColors::textGrey());
}

void BookProductCell::initProduct(const std::shared_ptr<BookProductModel>& product)
{
    // Without a product, a reused cell keeps its previous texts.
    if (!product)
        return;
    if (auto label = title())
        showTitle(*label, product->title());
    if (auto label = price())
        showPrice(*label, product->price());
    if (auto label = diyPrice())
        showDiyPrice(*label, product->diyPrice());
    if (auto label = desc()) {
        label->setTextColor(BookColors::textGrey());
        label->setFont(UIFont::systemFontOfSize(15));
        label->setText(product->desc());
    }
    if (auto picture = image()) {
        picture->layer().setCornerRadius(3);
        picture->setClipsToBounds(true);
        // The loader gets the view, the product's image text and the bundled "placeholder.jpg" as
        // the placeholder image.
        RemoteImageLoader::shared().loadImage(picture, product->image(), UIImage::imageNamed("placeholder.jpg"));
    }
}

void BookProductCell::showTitle(UILabel& label, const std::string& text)
{
    label.setFont(UIFont::systemFontOfSize(20));
    // Only a title starting with "【" moves to x 4; any other title returns to the 15-point margin.
    setLeftInset(label, startsWith(text, "【") ? 4 : kMargin);
    const std::string dot = "·";
    // Only the first "·" counts, and the dot itself keeps the label's colour. In "Paris·Lyon", "·"
    // takes UTF-8 bytes 5 to 6, so the blue range starts at UTF-16 unit 6 with length 4.
    const size_t at = text.find(dot);
    if (at == std::string::npos) {
        label.setTextColor(BookColors::textGrey());
        label.setText(text);
        return;
    }
    NSAttributedString styled(text);
    NSTextAttributes blue;
    blue.foregroundColor = BookColors::accentBlue();
    styled.addAttributes(blue, rangeOf(text, at + dot.size(), text.size()));
    label.setAttributedText(std::move(styled));
}

void BookProductCell::showPrice(UILabel& label, const std::string& text)
{
    // A price starting with "￥" moves to x 12; any other price stays at the margin.
    setLeftInset(label, startsWith(text, "￥") ? 12 : kMargin);
    label.setTextColor(BookColors::priceOrange());
    label.setFont(UIFont::boldSystemFontOfSize(18));
    const std::string from = "起";
    const size_t at = text.find(from);
    if (at == std::string::npos) {
        label.setText(text);
        return;
    }
    NSAttributedString styled(text);
    NSTextAttributes amount;
    amount.font = UIFont::boldSystemFontOfSize(18);
    // In "￥1999起", "起" starts at byte 7. The bold amount spans UTF-16 units 0 to 5, and "起" gets
    // the 15-point font at unit 5, length 1. Any text after "起" keeps the label's bold font.
    styled.addAttributes(amount, rangeOf(text, 0, at));
    NSTextAttributes small;
    small.font = UIFont::systemFontOfSize(15);
    styled.addAttributes(small, rangeOf(text, at, at + from.size()));
    label.setAttributedText(std::move(styled));
}

void BookProductCell::showDiyPrice(UILabel& label, const std::string& text)
{
    label.setFont(UIFont::systemFontOfSize(12));
    label.setTextColor(BookColors::lightGrey());
    size_t colonEnd = std::string::npos;
    // An ASCII colon is looked for first. The full-width "：" counts only when no ASCII colon is
    // present.
    if (size_t at = text.find(':'); at != std::string::npos)
        colonEnd = at + 1;
    else if (size_t wide = text.find("："); wide != std::string::npos)
        colonEnd = wide + std::string("：").size();
    if (colonEnd == std::string::npos) {
        label.setText(text);
        return;
    }
    NSAttributedString styled(text);
    NSTextAttributes struck;
    struck.strikethrough = true;
    // In "DIY：3000", colonEnd is byte 6, so the strike covers UTF-16 units 4 to 8. A colon at the
    // very end gives an empty range.
    styled.addAttributes(struck, rangeOf(text, colonEnd, text.size()));
    label.setAttributedText(std::move(styled));
}
