#pragma once

// The destination picker of the booking tab. It loads the booking conditions once (BookModel) and,
// when they arrive, shows the areas in a narrow list on the left and the chosen area's destinations
// as picture tiles, two per row, on the right. A tapped tile is announced by the notification
// "chooseDestCb" with {"dest_id", "dest_name"}; a failed load shows its text for a second over the
// whole app. The departure cities and type marks it loaded are read by the booking screen's panels.
//
// Both lists take their size from the main screen, not from the picker's frame, and exist from the
// first successful load on; until then the picker is empty.
//
// Ownership: made by initWithFrame into a shared_ptr; the view hierarchy owns the two lists (the
// picker refers to them weakly) and the picker owns its model. It observes its notifications for as
// long as it lives. Main thread only.

#include "app/booking/BookModel.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableView.h"

#include <cstdint>
#include <memory>

struct Notification;

class DestView : public UIView, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* chooseDestNotification = "chooseDestCb";
    static constexpr double areaListWidth = 80;
    static constexpr double areaRowHeight = 52;

    // Observes the conditions' notifications, makes the model and starts loading.
    static std::shared_ptr<DestView> initWithFrame(CGRect frame);
    explicit DestView(CGRect frame);  // use initWithFrame
    ~DestView() override;

    // Loads the conditions again (the booking tab's retry).
    void getConds();
    std::shared_ptr<BookModel> getBookModel() const { return bookModel_; }
    // Each list is made on first use and then kept.
    std::shared_ptr<UITableView> getLeftTbView();
    std::shared_ptr<UITableView> getRightTbView();

    void getProductCondsCb(const Notification& notification);
    void getProductCondsFailureCb(const Notification& notification);

    int64_t areaIndex() const { return areaIndex_; }
    std::shared_ptr<UIButton> lastChoosedButton() const { return lastChoosedButton_; }
    // The height of a row of destination tiles on the main screen.
    static double destRowHeight();

    // Both lists' data source and delegate
    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    double tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

private:
    void observe();
    std::shared_ptr<UITableViewCell> getAreaCell(UITableView* tableView, NSIndexPath indexPath);
    std::shared_ptr<UITableViewCell> getDestCell(UITableView* tableView, NSIndexPath indexPath);
    // The destinations of the chosen area; empty when it has none or lies outside the areas.
    const Value& chosenAreaDests() const;
    void areaTapped(long row, UIButton* button);
    void destTapped(const std::string& name, int64_t id);

    std::weak_ptr<UITableView> leftTbView_;
    std::weak_ptr<UITableView> rightTbView_;
    std::shared_ptr<BookModel> bookModel_;
    int64_t areaIndex_ = 0;
    std::shared_ptr<UIButton> lastChoosedButton_;
};
