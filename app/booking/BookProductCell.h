#pragma once

// One row of the booking product list: the product's picture, title, price, second price and
// description. Parts of the texts are styled: the title after its first "·" in blue, the price's
// amount in bold before a smaller "起", the second price struck through after its colon. Built as
// its interface file lays it out; reuse identifier "BookProductCell".
//
// Ownership: the content view owns the parts; the outlets are weak. Main thread only.

#include "app/booking/BookProductModel.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

#include <memory>

class BookProductCell : public UITableViewCell {
public:
    static constexpr const char* reuseIdentifier = "BookProductCell";
    static constexpr double rowHeight = 152;

    BookProductCell();

    // Fills the row from `product`; nothing happens without one.
    void initProduct(const std::shared_ptr<BookProductModel>& product);

    // Outlets
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UILabel> title() const { return title_.lock(); }
    std::shared_ptr<UIImageView> image() const { return image_.lock(); }
    std::shared_ptr<UILabel> price() const { return price_.lock(); }
    std::shared_ptr<UILabel> diyPrice() const { return diyPrice_.lock(); }
    std::shared_ptr<UILabel> desc() const { return desc_.lock(); }

private:
    void showTitle(UILabel& label, const std::string& text);
    void showPrice(UILabel& label, const std::string& text);
    void showDiyPrice(UILabel& label, const std::string& text);

    std::weak_ptr<UIView> view_;
    std::weak_ptr<UILabel> title_;
    std::weak_ptr<UIImageView> image_;
    std::weak_ptr<UILabel> price_;
    std::weak_ptr<UILabel> diyPrice_;
    std::weak_ptr<UILabel> desc_;
};
