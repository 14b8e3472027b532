#pragma once

// One row of the destination picker's right list: two destination tiles side by side, each a
// picture with the destination's name over it. A tile shows only when it has both a name and a
// picture URL; a tap on a shown tile runs clickCallback with 0 (left) or 1 (right). Built as its
// interface file lays it out; reuse identifier "DestCell".
//
// Ownership: the content view owns the tiles; the outlets are weak. The cell keeps its own copy of
// the callback. Main thread only.

#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class DestCell : public UITableViewCell {
public:
    static constexpr const char* reuseIdentifier = "DestCell";
    using ClickCallback = std::function<void(int flag)>;
    using Text = std::optional<std::string>;  // none: the destination has no such value

    // A row as wide as the picker's right list (the main screen's width less the area list).
    DestCell();

    void initDestNameImg(const Text& leftName, const Text& leftImg, const Text& rightName, const Text& rightImg);
    void leftClickCallback();
    void rightClickCallback();

    const ClickCallback& clickCallback() const { return clickCallback_; }
    void setClickCallback(ClickCallback callback) { clickCallback_ = std::move(callback); }

    // Outlets
    std::shared_ptr<UIView> left() const { return left_.lock(); }
    std::shared_ptr<UIView> right() const { return right_.lock(); }
    std::shared_ptr<UIImageView> leftImg() const { return leftImg_.lock(); }
    std::shared_ptr<UIImageView> rightImg() const { return rightImg_.lock(); }
    std::shared_ptr<UILabel> leftName() const { return leftName_.lock(); }
    std::shared_ptr<UILabel> rightName() const { return rightName_.lock(); }

private:
    struct Tile {
        std::shared_ptr<UIView> view;
        std::shared_ptr<UIImageView> image;
        std::shared_ptr<UILabel> name;
    };
    Tile makeTile(CGRect frame, std::function<void()> tapped);
    static void fillTile(const Tile& tile, const Text& name, const Text& imageUrl);

    std::weak_ptr<UIView> left_;
    std::weak_ptr<UIView> right_;
    std::weak_ptr<UIImageView> leftImg_;
    std::weak_ptr<UIImageView> rightImg_;
    std::weak_ptr<UILabel> leftName_;
    std::weak_ptr<UILabel> rightName_;
    ClickCallback clickCallback_;
};
