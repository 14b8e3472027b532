#pragma once

// The booking tab's screen. It runs in three stages: the destination picker (DestView) fills the
// screen until a destination is chosen; then a filter bar (destination, departure city, type)
// replaces the navigation bar's title and buttons and a paged list of the destination's products is
// shown, with pull-to-refresh and load-more; the bar's items open panels over the list that pick
// the departure city and the type, or bring the picker back. A tapped product opens its page.
//
// Requests: every page is asked for by a new loader and none is cancelled; results are applied in
// the order they arrive. A request whose conditions (destination, city, type and page) are those of
// the last request sent is not sent again: the refresh just ends.
//
// Ownership: made with std::make_shared; the screen's view owns the picker, the panels and the
// list; the screen also keeps them (and the list's data source, BookProductView). It observes its
// notifications from viewDidLoad for as long as it lives. Main thread only.

#include "app/booking/BookProductView.h"
#include "app/booking/DestView.h"
#include "core/base/AppBaseViewController.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct Notification;

class BookViewController : public AppBaseViewController {
public:
    // Flags of showCond
    static constexpr int destCond = 1;
    static constexpr int departCityCond = 2;
    static constexpr int markCond = 4;
    // Types of setButtonChoosed
    static constexpr int departCityType = 1;
    static constexpr int markType = 2;

    // Creation and lifetime
    BookViewController();
    ~BookViewController() override;
    void viewDidLoad() override;

    // Stages and the list
    void chooseDestCb(const Notification& notification);
    void initTableView();
    void loadData();
    void loadMoreData();
    void getProducts();
    void getBookProductsCb(const Notification& notification);
    void getBookProductsEndCb(const Notification& notification);
    void getBookProductsFailureCb(const Notification& notification);
    void getProductCondsFailureCb();
    void errorViewClick() override;
    void clickProductCb(const Notification& notification);

    // Filter bar and panels
    void initCustomCond();
    void showDestCond();
    void showDepartCityCond();
    void showMarkCond();
    void showCond(int flag);
    void initDepartCityView();
    void initMarkView();
    void chooseDepartCityCb(UIButton* button);
    void chooseMarkCb(UIButton* button);
    void setButtonChoosed(UIButton* button, int chooseType);
    void setButtonUnchoosed(UIButton* button);

    // State
    std::shared_ptr<DestView> destView() const { return destView_; }
    std::shared_ptr<UIView> departCityView() const { return departCityView_; }
    std::shared_ptr<UIView> markView() const { return markView_; }
    bool isCondInited() const { return isCondInited_; }
    const std::string& choosedDestId() const { return choosedDestId_; }
    const std::string& choosedDestName() const { return choosedDestName_; }
    std::shared_ptr<UILabel> destCondLabel() const { return destCondLabel_; }
    std::shared_ptr<UILabel> departCityCondLabel() const { return departCityCondLabel_; }
    std::shared_ptr<UILabel> markCondLabel() const { return markCondLabel_; }
    std::shared_ptr<UIButton> lastChoosedDepartCityBtn() const { return lastChoosedDepartCityBtn_; }
    std::shared_ptr<UIButton> lastChoosedMarkBtn() const { return lastChoosedMarkBtn_; }
    std::shared_ptr<BookProductView> bookProductView() const { return bookProductView_; }
    std::shared_ptr<UITableView> tableView() const { return tableView_; }
    int64_t page() const { return page_; }
    const std::optional<std::string>& lastConds() const { return lastConds_; }

private:
    void observe();
    void applyProducts(const Notification& notification, bool lastPage);
    void startRefreshing();
    void stopRefreshing();
    Value productParameters() const;
    // The parameters as one text that tells different conditions apart.
    static std::string conditionKey(const Value& parameters);
    std::shared_ptr<UIView> makeCondItem(double x, const std::string& text, std::shared_ptr<UILabel>& label,
                                         void (BookViewController::*tapped)());
    static void layoutCondItem(UIView& item);
    void setCondLabelText(const std::shared_ptr<UILabel>& label, const std::string& text);
    // Marks a panel's chosen button, closes the panel and shows the choice in the bar ("全部" as the
    // item's own name); returns the button's title.
    std::string takeChoice(UIButton* button, int chooseType, UIView* panel, const std::shared_ptr<UILabel>& label,
                           const std::string& allText);
    // Builds a panel of choice buttons, one per item (departure cities or type marks).
    std::shared_ptr<UIView> makePanel(const std::string& title, const Value& items, int chooseType);
    // Shows `panel` in front, hides the other two covers and the list.
    void showCover(UIView* panel);
    void hideCoverShowList(UIView* cover);

    std::shared_ptr<DestView> destView_;
    std::shared_ptr<UIView> departCityView_;
    std::shared_ptr<UIView> markView_;
    bool isCondInited_ = false;
    std::string choosedDestId_;
    std::string choosedDestName_;
    std::shared_ptr<UILabel> destCondLabel_;
    std::shared_ptr<UILabel> departCityCondLabel_;
    std::shared_ptr<UILabel> markCondLabel_;
    std::shared_ptr<UIButton> lastChoosedDepartCityBtn_;
    std::shared_ptr<UIButton> lastChoosedMarkBtn_;
    std::shared_ptr<BookProductView> bookProductView_;
    std::shared_ptr<UITableView> tableView_;
    int64_t page_ = 1;
    std::optional<std::string> lastConds_;
};
