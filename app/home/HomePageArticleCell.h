#pragma once

// What both article cells of the home table share: a grey separator band on top, the article's
// picture with rounded corners and its title, as outlets into the cell's interface file (held
// weakly; the content view owns the views). The two cells differ in their layout and in how the
// title shows (HomePageProductNormalCell, HomePageProductMainCell).
//
// Ownership: the table owns the cell. Main thread only.

#include "app/home/ArticleModel.h"
#include "platform/ui/UITableViewCell.h"

#include <memory>
#include <string>

class HomePageArticleCell : public UITableViewCell {
public:
    // No selection highlight; the separator light grey; the picture's corners rounded (3 points).
    void awakeFromNib();
    void setSelected(bool selected, bool animated = false) override;

    // Shows `article`; null changes nothing.
    virtual void initWithModel(const std::shared_ptr<ArticleModel>& article) = 0;

    // Outlets
    std::shared_ptr<UIView> separatorView() const { return separatorView_.lock(); }
    void setSeparatorView(const std::shared_ptr<UIView>& view) { separatorView_ = view; }
    std::shared_ptr<UIImageView> bgImageView() const { return bgImageView_.lock(); }
    void setBgImageView(const std::shared_ptr<UIImageView>& view) { bgImageView_ = view; }
    std::shared_ptr<UILabel> titleLabel() const { return titleLabel_.lock(); }
    void setTitleLabel(const std::shared_ptr<UILabel>& label) { titleLabel_ = label; }

protected:
    explicit HomePageArticleCell(std::string reuseIdentifier);
    // The interface file's common part: a cell of `size` with the separator band and the outlets
    // set to the given picture and title views, which the caller has placed.
    void buildNib(CGSize size, const std::shared_ptr<UIImageView>& picture, const std::shared_ptr<UILabel>& title);
    // Loads the article's picture into bgImageView, the placeholder first.
    void loadPicture(const ArticleModel& article);

private:
    std::weak_ptr<UIView> separatorView_;
    std::weak_ptr<UIImageView> bgImageView_;
    std::weak_ptr<UILabel> titleLabel_;
};
