#pragma once

// A row of two recommended products of the home table, side by side: each half shows the product's
// picture with its price over it, its title and its sub-title, and reports a tap through
// viewClickBlock (0 the left half, 1 the right one). A half without a product is hidden.
//
// The layout is the cell's interface file, built in code by fromNib, which then calls awakeFromNib;
// the outlets point into it weakly (the content view owns the views).
//
// Ownership: the table owns the cell. Main thread only.

#include "app/home/ProductModel.h"
#include "platform/foundation/Value.h"
#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UITableViewCell.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class HomePageRecommendCell : public UITableViewCell {
public:
    using ViewClick = std::function<void(long side)>;

    // The cell of the interface file "HomePageRecommendCell", awoken.
    static std::shared_ptr<HomePageRecommendCell> fromNib();
    explicit HomePageRecommendCell(std::string reuseIdentifier = "HomePageRecommendCell");

    // (310 when H < 667, else 300) x H / 1280.
    static double getHeightWithObject(const Value& object = {});

    void awakeFromNib();
    // Entry 0 is the left product, entry 1 the right one; a missing or null entry hides its half.
    void initWithModel(const std::vector<std::shared_ptr<ProductModel>>& list);
    void setSelected(bool selected, bool animated = false) override;
    // " <price> " with the price's last character (its unit, such as 起) in the 12-point system font.
    static NSAttributedString formatPriceString(const std::string& price);

    void leftViewClick();
    void rightViewClick();

    // Outlets
    std::shared_ptr<UIView> leftView() const { return leftView_.lock(); }
    void setLeftView(const std::shared_ptr<UIView>& view) { leftView_ = view; }
    std::shared_ptr<UIImageView> leftImageView() const { return leftImageView_.lock(); }
    void setLeftImageView(const std::shared_ptr<UIImageView>& view) { leftImageView_ = view; }
    std::shared_ptr<UILabel> leftPriceLabel() const { return leftPriceLabel_.lock(); }
    void setLeftPriceLabel(const std::shared_ptr<UILabel>& label) { leftPriceLabel_ = label; }
    std::shared_ptr<UILabel> leftMainTitleLabel() const { return leftMainTitleLabel_.lock(); }
    void setLeftMainTitleLabel(const std::shared_ptr<UILabel>& label) { leftMainTitleLabel_ = label; }
    std::shared_ptr<UILabel> leftSubTitleLabel() const { return leftSubTitleLabel_.lock(); }
    void setLeftSubTitleLabel(const std::shared_ptr<UILabel>& label) { leftSubTitleLabel_ = label; }
    std::shared_ptr<UIView> rightView() const { return rightView_.lock(); }
    void setRightView(const std::shared_ptr<UIView>& view) { rightView_ = view; }
    std::shared_ptr<UIImageView> rightImageView() const { return rightImageView_.lock(); }
    void setRightImageView(const std::shared_ptr<UIImageView>& view) { rightImageView_ = view; }
    std::shared_ptr<UILabel> rightPriceLabel() const { return rightPriceLabel_.lock(); }
    void setRightPriceLabel(const std::shared_ptr<UILabel>& label) { rightPriceLabel_ = label; }
    std::shared_ptr<UILabel> rightMainTitleLabel() const { return rightMainTitleLabel_.lock(); }
    void setRightMainTitleLabel(const std::shared_ptr<UILabel>& label) { rightMainTitleLabel_ = label; }
    std::shared_ptr<UILabel> rightSubTitleLabel() const { return rightSubTitleLabel_.lock(); }
    void setRightSubTitleLabel(const std::shared_ptr<UILabel>& label) { rightSubTitleLabel_ = label; }

    const ViewClick& viewClickBlock() const { return viewClickBlock_; }
    void setViewClickBlock(ViewClick block) { viewClickBlock_ = std::move(block); }

private:
    // The views of one half.
    struct Side {
        std::shared_ptr<UIView> view;
        std::shared_ptr<UIImageView> imageView;
        std::shared_ptr<UILabel> priceLabel;
        std::shared_ptr<UILabel> mainTitleLabel;
        std::shared_ptr<UILabel> subTitleLabel;
    };
    // The interface file's layout of one half at `x`.
    static Side makeSide(double x, unsigned horizontalMask);
    void styleSide(const Side& side, void (HomePageRecommendCell::*click)());
    static void showProduct(const Side& side, const ProductModel& product, const std::string& spaceAfterPrice);
    Side leftSide() const;
    Side rightSide() const;

    std::weak_ptr<UIView> leftView_;
    std::weak_ptr<UIImageView> leftImageView_;
    std::weak_ptr<UILabel> leftPriceLabel_;
    std::weak_ptr<UILabel> leftMainTitleLabel_;
    std::weak_ptr<UILabel> leftSubTitleLabel_;
    std::weak_ptr<UIView> rightView_;
    std::weak_ptr<UIImageView> rightImageView_;
    std::weak_ptr<UILabel> rightPriceLabel_;
    std::weak_ptr<UILabel> rightMainTitleLabel_;
    std::weak_ptr<UILabel> rightSubTitleLabel_;
    ViewClick viewClickBlock_;
};
