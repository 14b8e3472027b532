#pragma once

// The screen of the tab "首页": one table of three sections (the banner carousel, the recommended
// products two per row, the articles) over HomePageModel. It shows the cached content at once and
// refreshes it; with nothing cached it shows the loading spinner, and the error view if that first
// load fails. Pull-to-refresh loads the first page again, reaching the end loads further articles
// until the model says there are no more. Banners, products and articles open their pages in the
// page screen (with the signed common parameters) and report the taps to usage analytics; "全部"
// switches to the booking tab. It hands the push that launched the app to the application delegate
// and asks for new home content whenever the app becomes active. Its bar carries the concierge
// button, whose red point shows from a new chat message until a chat screen has loaded, and every
// load of its view logs into the messaging service with the stored account.
//
// Ownership: the tab shell's navigation controller owns the screen; the screen owns its table and
// model. It is the table's data source and delegate (held weakly there) and observes the default
// notification centre until it goes. Main thread only.

#include "app/home/ArticleModel.h"
#include "app/home/HomePageModel.h"
#include "chat/screen/SkillGroupModel.h"
#include "core/base/AppBaseViewController.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/PullRefreshHeader.h"
#include "platform/ui/UITableView.h"

#include <memory>
#include <string>

struct Notification;

class HomePageViewController : public AppBaseViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* noMoreDataText = "表着急，管家会给你推送更多好玩的文章滴~";
    static constexpr const char* loadingText = "正在加载中...";

    // Creation and lifetime: the model is made from the cache here, before the view loads.
    HomePageViewController();
    ~HomePageViewController() override;

    // View life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override;

    // Loading
    void reloadData();    // the pull-to-refresh header's action: the first page
    void loadMoreData();  // the load-more footer's action: the next article page
    void homePageModelUpdateSuccess();
    void homePageModelUpdateFailure(const Notification& notification);
    void homePageModelUpdateEnd();
    void errorViewClick() override;
    void checkDateUpdate();  // the app became active

    // Opens `url` (empty: nothing) in a new page screen pushed on the home tab.
    void openUrl(const std::string& url);

    // Concierge button and messaging login
    // The right bar item: the concierge button with its red point for unread chat messages.
    void initNavigationRightView();
    void setRedPointHidden(bool hidden);
    void receiveImMessage(const Notification& notification);      // "newImMessage": the point shows
    void receiveImReadMessage(const Notification& notification);  // "readImMessage": it goes
    // Logs into the messaging service with the stored account, without waiting for the answer.
    void loginImService();
    // The button's tap: with a stored messaging account the skill-group lookup (and a spinner),
    // without one the login page, whose handing over of the user comes back here.
    void chatViewClick();
    // The lookup answered, either way: the messaging login (1009 counts as done), then the chat.
    void skillGroupCallBack();

    // UITableViewDataSource
    long numberOfSectionsInTableView(UITableView* tableView) override;
    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    std::shared_ptr<UITableViewCell> tableViewArticleCellWithModel(UITableView* tableView,
                                                                    const std::shared_ptr<ArticleModel>& article);

    // UITableViewDelegate
    double tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    double tableViewHeightForArticleWithModel(UITableView* tableView, const std::shared_ptr<ArticleModel>& article);
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, long section) override;
    double tableViewHeightForHeaderInSection(UITableView* tableView, long section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    // Properties
    std::shared_ptr<UITableView> tableView() const { return tableView_; }
    void setTableView(std::shared_ptr<UITableView> tableView) { tableView_ = std::move(tableView); }
    std::shared_ptr<HomePageModel> homePageModel() const { return homePageModel_; }
    void setHomePageModel(std::shared_ptr<HomePageModel> model) { homePageModel_ = std::move(model); }
    // The table's refresh header and load-more footer.
    std::shared_ptr<PullRefreshHeader> refreshHeader() const { return refreshHeader_; }
    std::shared_ptr<LoadMoreFooter> loadMoreFooter() const { return loadMoreFooter_; }
    std::shared_ptr<SkillGroupModel> skillGroupModel() const { return skillGroupModel_; }
    std::shared_ptr<UIView> chatView() const { return chatView_; }
    std::shared_ptr<UIView> redPointView() const { return redPointView_; }

private:
    void buildTable();
    void observeModel();
    void handOverLaunchPush();
    void observeChatMessages();
    void openLoginPage();
    void openChat(const std::string& account, const std::string& password);
    std::weak_ptr<HomePageViewController> weakSelf();
    // Taps
    void bannerClicked(int64_t index);
    void productClicked(long row, long side);
    void allProductsClicked();

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<HomePageModel> homePageModel_;
    std::shared_ptr<PullRefreshHeader> refreshHeader_;
    std::shared_ptr<LoadMoreFooter> loadMoreFooter_;
    std::shared_ptr<SkillGroupModel> skillGroupModel_;
    std::shared_ptr<UIView> chatView_;
    std::shared_ptr<UIView> redPointView_;
};
