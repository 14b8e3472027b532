/*
 * Builds and fills a row of two product halves. fromNib lays out the row in code, makes each half
 * with makeSide, stores its views in weak outlets and then calls awakeFromNib. awakeFromNib styles
 * both halves and attaches tap recognizers that report through viewClickBlock. initWithModel
 * rebuilds a Side from the outlets for each half and hides a half with no product. It passes the
 * others to showProduct, which loads the picture, writes the texts, shifts the title for a leading
 * bracket and styles the price through formatPriceString.
 */
#include "app/home/HomePageRecommendCell.h"

#include "app/home/HomePageStyle.h"
#include "platform/net/RemoteImageLoader.h"
#include "platform/ui/UIGestureRecognizer.h"

namespace {

// The interface file's size of the row and of each half.
constexpr double kRowWidth = 375;
constexpr double kRowHeight = 156;
constexpr double kSideWidth = 172;
constexpr double kSideHeight = 146;
constexpr double kImageHeight = 100;
constexpr double kTitleInset = 8;
// Used when the title opens with 【; either way the title's right edge stays at 172 − 8 = 164.
constexpr double kBracketTitleInset = 2;

// Follows the left half's price; the right half's price is followed by an ordinary space instead.
const std::string kNoBreakSpace = "\u00A0";

// The last character of a UTF-8 text (a whole sequence); empty for an empty text.
std::string lastCharacter(const std::string& text)
{
    // Walks back over UTF-8 continuation bytes (10xxxxxx) to the lead byte of the final sequence.
    // For example, in "99起" the three-byte 起 makes start stop three bytes before the end.
    size_t start = text.size();
    while (start > 0) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80)
            break;
    }
    return text.substr(start);
}

} // namespace

std::shared_ptr<HomePageRecommendCell> HomePageRecommendCell::fromNib()
{
    auto cell = std::make_shared<HomePageRecommendCell>();
    // The row keeps the 375×156 layout size here; the autoresizing masks stretch the halves when
    // the table gives the real width.
    cell->setFrame(CGRectMake(0, 0, kRowWidth, kRowHeight));
    cell->contentView()->setFrame(cell->bounds());
    cell->contentView()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    Side left = makeSide(10, UIViewAutoresizingFlexibleRightMargin);
    // The right half starts at 375 − 10 − 172 = 193, so both halves keep a 10-point outer margin
    // with an 11-point gap between them (182 to 193).
    Side right = makeSide(kRowWidth - 10 - kSideWidth, UIViewAutoresizingFlexibleLeftMargin);
    cell->contentView()->addSubview(left.view);
    cell->contentView()->addSubview(right.view);
    cell->setLeftView(left.view);
    cell->setLeftImageView(left.imageView);
    cell->setLeftPriceLabel(left.priceLabel);
    cell->setLeftMainTitleLabel(left.mainTitleLabel);
    cell->setLeftSubTitleLabel(left.subTitleLabel);
    cell->setRightView(right.view);
    cell->setRightImageView(right.imageView);
    cell->setRightPriceLabel(right.priceLabel);
    cell->setRightMainTitleLabel(right.mainTitleLabel);
    cell->setRightSubTitleLabel(right.subTitleLabel);
    // Must come after the outlets are set, because awakeFromNib reads them through leftSide and
    // rightSide.
    cell->awakeFromNib();
    return cell;
}

HomePageRecommendCell::HomePageRecommendCell(std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

HomePageRecommendCell::Side HomePageRecommendCell::makeSide(double x, unsigned horizontalMask)
{
    Side side;
    // A y of 5 leaves 5 points above and 5 below inside the 156-point row (5 + 146 + 5).
    side.view = std::make_shared<UIView>(CGRectMake(x, 5, kSideWidth, kSideHeight));
    side.view->setAutoresizingMask(horizontalMask | UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    side.view->setBackgroundColor(UIColor::whiteColor());

    side.imageView = std::make_shared<UIImageView>(CGRectMake(0, 0, kSideWidth, kImageHeight));
    side.imageView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    side.imageView->setContentMode(UIViewContentMode::ScaleAspectFill);

    // Sits at the picture's bottom-left corner: y = 100 − 24 = 76.
    side.priceLabel = std::make_shared<UILabel>(CGRectMake(0, kImageHeight - 24, 96, 24));
    side.priceLabel->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    side.priceLabel->setFont(UIFont::boldSystemFontOfSize(15));
    side.priceLabel->setTextColor(UIColor::whiteColor());
    side.priceLabel->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));

    // 172 − 2×8 = 156 points for each title and sub-title.
    double textWidth = kSideWidth - 2 * kTitleInset;
    side.mainTitleLabel = std::make_shared<UILabel>(CGRectMake(kTitleInset, kImageHeight + 6, textWidth, 20));
    side.mainTitleLabel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    side.mainTitleLabel->setFont(UIFont::systemFontOfSize(14));
    side.mainTitleLabel->setTextColor(HomePageStyle::darkTextColor());

    side.subTitleLabel = std::make_shared<UILabel>(CGRectMake(kTitleInset, kImageHeight + 28, textWidth, 16));
    side.subTitleLabel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    side.subTitleLabel->setFont(UIFont::systemFontOfSize(12));
    side.subTitleLabel->setTextColor(UIColor::colorWithWhite(0.6, 1));

    // Added in this order, so the price label draws over the image.
    for (const std::shared_ptr<UIView>& part : {std::static_pointer_cast<UIView>(side.imageView),
                                                std::static_pointer_cast<UIView>(side.priceLabel),
                                                std::static_pointer_cast<UIView>(side.mainTitleLabel),
                                                std::static_pointer_cast<UIView>(side.subTitleLabel)})
        side.view->addSubview(part);
    return side;
}

double HomePageRecommendCell::getHeightWithObject(const Value&)
{
    double h = HomePageStyle::screenHeight();
    // Not truncated. On a 667-point screen it is 300×667/1280 = 156.33; on a 568-point screen it
    // is 310×568/1280 = 137.56.
    return (h < 667 ? 310 : 300) * h / 1280;
}

void HomePageRecommendCell::awakeFromNib()
{
    // No row highlight; taps are handled per half by the gesture recognizers added below.
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    styleSide(leftSide(), &HomePageRecommendCell::leftViewClick);
    styleSide(rightSide(), &HomePageRecommendCell::rightViewClick);
}

void HomePageRecommendCell::styleSide(const Side& side, void (HomePageRecommendCell::*click)())
{
    side.view->layer().setShadowColor(UIColor::blackColor());
    side.view->layer().setShadowOpacity(0.2);
    side.view->layer().setShadowOffset({0, 0});
    side.view->setUserInteractionEnabled(true);
    // The recognizer captures a weak cell and a member pointer, so a tap that comes after the cell
    // is gone does nothing.
    std::weak_ptr<HomePageRecommendCell> weak = sharedAs<HomePageRecommendCell>();
    side.view->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([weak, click](UIGestureRecognizer*) {
        if (auto cell = weak.lock())
            ((*cell).*click)();
    }));
    // The shadow is set on the half's view, while rounding and clipping are set on the image only,
    // so the clipping does not cut off the shadow.
    side.imageView->layer().setCornerRadius(3);
    side.imageView->setClipsToBounds(true);
}

HomePageRecommendCell::Side HomePageRecommendCell::leftSide() const
{
    // Locks every weak outlet; a member is null if the content view no longer holds that view.
    return {leftView(), leftImageView(), leftPriceLabel(), leftMainTitleLabel(), leftSubTitleLabel()};
}

HomePageRecommendCell::Side HomePageRecommendCell::rightSide() const
{
    return {rightView(), rightImageView(), rightPriceLabel(), rightMainTitleLabel(), rightSubTitleLabel()};
}

void HomePageRecommendCell::initWithModel(const std::vector<std::shared_ptr<ProductModel>>& list)
{
    const std::pair<Side, std::string> sides[] = {{leftSide(), kNoBreakSpace}, {rightSide(), " "}};
    for (size_t i = 0; i < 2; ++i) {
        const auto& [side, spaceAfterPrice] = sides[i];
        // A list shorter than two, or a null entry, gives null here. That half is hidden and keeps
        // the texts it showed before.
        std::shared_ptr<ProductModel> product = i < list.size() ? list[i] : nullptr;
        side.view->setHidden(!product);
        if (product)
            showProduct(side, *product, spaceAfterPrice);
    }
}

void HomePageRecommendCell::showProduct(const Side& side, const ProductModel& product, const std::string& spaceAfterPrice)
{
    RemoteImageLoader::shared().loadImage(side.imageView, product.bgImageUrl(), HomePageStyle::placeholderImage());
    // Plain text first. For example, price "99" becomes " 99" followed by the half's trailing
    // space.
    side.priceLabel->setText(" " + product.price() + spaceAfterPrice);
    side.mainTitleLabel->setText(product.title());
    side.subTitleLabel->setText(product.subTitle());

    // The title keeps its right edge; a title opening with 【 starts nearer the edge, as the
    // bracket carries its own space.
    bool bracket = product.title().rfind("【", 0) == 0;
    CGRect frame = side.mainTitleLabel->frame();
    // The right edge is read from the current frame, so on a reused cell it stays at 164. A
    // bracket gives x 2 and width 162; no bracket gives x 8 and width 156.
    double right = frame.maxX();
    frame.origin.x = bracket ? kBracketTitleInset : kTitleInset;
    frame.size.width = right - frame.origin.x;
    side.mainTitleLabel->setFrame(frame);

    // A price shorter than two UTF-16 units keeps its plain text. A longer one is replaced by
    // formatPriceString's text, which ends in an ordinary space on both halves.
    if (utf16Length(product.price()) >= 2)
        side.priceLabel->setAttributedText(formatPriceString(product.price()));
}

NSAttributedString HomePageRecommendCell::formatPriceString(const std::string& price)
{
    // For "99起" the text is " 99起 " and the unit is 起 (length 1). The location is length(" 99起") −
    // 1 = 3, so only index 3 becomes 12-point.
    std::string text = " " + price + " ";
    NSAttributedString styled(text);
    std::string unit = lastCharacter(price);
    // With no price the character before the final space is the leading space.
    long unitLength = unit.empty() ? 1 : utf16Length(unit);
    long location = utf16Length(" " + price) - unitLength;
    NSTextAttributes small;
    small.font = UIFont::systemFontOfSize(12);
    styled.addAttributes(small, {location, unitLength});
    return styled;
}

void HomePageRecommendCell::setSelected(bool selected, bool animated)
{
    UITableViewCell::setSelected(selected, animated);
}

void HomePageRecommendCell::leftViewClick()
{
    // 0 marks the left half; the controller turns it into list position 2×row + 0.
    if (viewClickBlock_)
        viewClickBlock_(0);
}

void HomePageRecommendCell::rightViewClick()
{
    if (viewClickBlock_)
        viewClickBlock_(1);
}
