/*
 * Builds the picker's two-tile row in code, sizing it from the screen width, and fills it for each
 * destination pair through initDestNameImg. Each tile is a view holding a picture and a name label
 * over it. The cell keeps only weak outlets to them, and a tile's tap goes to the left or right
 * callback, which passes 0 or 1 to clickCallback.
 */
#include "app/booking/DestCell.h"

#include "platform/net/RemoteImageLoader.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIScreen.h"

namespace {

constexpr double kAreaListWidth = 80;
constexpr double kMargin = 8;  // around and between the two tiles

} // namespace

DestCell::DestCell() : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier)
{
    // On a 375-point screen the row is 295 wide, and each tile is (295 − 24) / 2 = 135.5 wide and
    // 135.5 / 128 × 87 ≈ 92.1 tall, so with the 10-point top gap the row is about 102.1 high.
    const double rowWidth = UIScreen::mainScreen().bounds().width() - kAreaListWidth;
    const double tileWidth = (rowWidth - 3 * kMargin) / 2;
    const double tileHeight = tileWidth / 128 * 87;
    setFrame(CGRectMake(0, 0, rowWidth, tileHeight + 10));
    contentView()->setFrame(bounds());

    // The tap lambdas capture this without ownership; they live in the tiles' recognizers.
    Tile left = makeTile(CGRectMake(kMargin, 10, tileWidth, tileHeight), [this] { leftClickCallback(); });
    Tile right = makeTile(CGRectMake(2 * kMargin + tileWidth, 10, tileWidth, tileHeight),
                          [this] { rightClickCallback(); });
    left_ = left.view;
    leftImg_ = left.image;
    leftName_ = left.name;
    right_ = right.view;
    rightImg_ = right.image;
    rightName_ = right.name;
}

DestCell::Tile DestCell::makeTile(CGRect frame, std::function<void()> tapped)
{
    Tile tile;
    tile.view = std::make_shared<UIView>(frame);
    tile.image = std::make_shared<UIImageView>(CGRectMake(0, 0, frame.width(), frame.height()));
    tile.name = std::make_shared<UILabel>(CGRectMake(0, frame.height() / 2 - 12, frame.width(), 24));
    tile.name->setTextAlignment(NSTextAlignment::Center);
    tile.name->setTextColor(UIColor::whiteColor());
    tile.name->setFont(UIFont::boldSystemFontOfSize(17));
    // The shadow keeps a white name readable on a light picture; it must not be clipped away.
    tile.name->layer().setShadowColor(UIColor::blackColor());
    tile.name->layer().setShadowOffset(CGSizeMake(0, 0));
    tile.name->layer().setShadowOpacity(0.7);
    tile.name->layer().setShadowRadius(5);
    tile.name->setClipsToBounds(false);
    tile.view->addSubview(tile.image);
    tile.view->addSubview(tile.name);
    tile.view->setUserInteractionEnabled(true);
    tile.view->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>([tapped = std::move(tapped)](UIGestureRecognizer*) { tapped(); }));
    contentView()->addSubview(tile.view);
    return tile;
}

void DestCell::initDestNameImg(const Text& leftName, const Text& leftImg, const Text& rightName, const Text& rightImg)
{
    // The outlets are read through their weak pointers; fillTile skips a tile if any of its parts
    // is gone.
    fillTile({left(), this->leftImg(), this->leftName()}, leftName, leftImg);
    fillTile({right(), this->rightImg(), this->rightName()}, rightName, rightImg);
}

void DestCell::fillTile(const Tile& tile, const Text& name, const Text& imageUrl)
{
    if (!tile.view || !tile.image || !tile.name)
        return;
    // An empty text still counts as present; only a missing name or picture URL hides the tile.
    const bool shown = name && imageUrl;
    tile.view->setHidden(!shown);
    if (!shown) {
        // A reused row must not get the picture of the destination it showed before.
        RemoteImageLoader::shared().cancelLoad(tile.image.get());
        return;
    }
    tile.name->setText(*name);
    // The rounded corners need clipping on the image view, unlike the name label, whose shadow
    // must stay unclipped.
    tile.image->layer().setCornerRadius(3);
    tile.image->setClipsToBounds(true);
    RemoteImageLoader::shared().loadImage(tile.image, *imageUrl, UIImage::imageNamed("placeholder.jpg"));
}

void DestCell::leftClickCallback()
{
    if (clickCallback_)
        clickCallback_(0);
}

void DestCell::rightClickCallback()
{
    if (clickCallback_)
        clickCallback_(1);
}
