/*
 * Runs the start screen. On a version's first start it stores that version and shows three welcome
 * pages with skip and entry buttons; otherwise it shows only the launch image. The daily online
 * check then either hands over to the tab shell on the next main-loop turn (when today was already
 * checked and no welcome pages show), or waits for OnlineModel's notification while keeping the
 * screen alive, then hands over, records the date and may offer an update. showIndex is the one
 * handover: it puts a new tab shell, inside a navigation controller, in as the window's root.
 * Buttons and delayed work reach the screen through weak pointers, so they never keep it alive.
 */
#include "app/startup/InitViewController.h"

#include "core/base/AppConfig.h"
#include "core/base/CommonFunction.h"
#include "app/startup/OnlineModel.h"
#include "app/shell/RootTabBarViewController.h"
#include "core/store/StorageCenter.h"
#include "core/base/TextInteger.h"
#include "app/startup/UpdateOfferRule.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"


namespace {

constexpr const char* kFirstOpenAppKey = "firstOpenApp";
constexpr const char* kLastCheckOnlineDateKey = "lastCheckOnlineDate";
constexpr const char* kLastVersionNoticeKey = "last_version_notice";
// The number of seconds each welcome page stays before the carousel moves on.
constexpr double kWelcomePageSeconds = 4.0;

// The welcome version stored under "firstOpenApp": 0 for a text with "-" in it, else its integer.
int64_t storedWelcomeVersion(const Value& stored)
{
    const std::string& text = stored.asString();
    if (text.find('-') != std::string::npos)
        return 0;
    return textIntegerValue(text);
}

NSLayoutConstraint sizeConstraint(const std::shared_ptr<UIView>& view, NSLayoutAttribute attribute, double size)
{
    // A fixed width or height: no second item, a multiplier of 1, and the size as the constant.
    return NSLayoutConstraint::constraintWithItem(view, attribute, nullptr, NSLayoutAttribute::NotAnAttribute, 1, size);
}

UIWindow* applicationWindow()
{
    // Null when the application has no delegate; the handover and the offer then find no window.
    auto delegate = UIApplication::sharedApplication().delegate();
    return delegate ? delegate->window().get() : nullptr;
}

} // namespace

// Creation and lifetime

InitViewController::InitViewController()
    : imageArray_{"welcome_bg1.jpg", "welcome_bg2.jpg", "welcome_bg3.jpg"}
{
    setIsHideNavigationBar(true);
    setIsHideNavigationLeftButton(true);
}

InitViewController::~InitViewController()
{
    // Stops any observation still registered for this screen.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// View life cycle

void InitViewController::viewDidLoad()
{
    // The views are made before the check, since the check's handover is decided by
    // showsWelcomePages.
    AppBaseViewController::viewDidLoad();
    initSubViews();
    checkOnline();
}

void InitViewController::viewWillAppear(bool animated)
{
    AppBaseViewController::viewWillAppear(animated);
    // The status bar stays hidden until showIndex shows it again.
    UIApplication::sharedApplication().setStatusBarHidden(true);
}

void InitViewController::initSubViews()
{
    const Value stored = StorageCenter::sharedInstance().getObjectForKey(kFirstOpenAppKey);
    const int64_t welcomeVersion = textIntegerValue(AppConfig::versionNum);
    // A stored version at least as high as the current one shows only the launch image. A missing
    // or non-text value leads to the welcome pages, and so does a value with "-" (counted as 0)
    // whenever the current version is above 0.
    if (stored.isString() && storedWelcomeVersion(stored) >= welcomeVersion) {
        CGSize screen = UIScreen::mainScreen().bounds().size;
        bgImageView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, screen.width, screen.height));
        bgImageView_->setImage(UIImage::imageNamed("launch.png"));
        view()->addSubview(bgImageView_);
        return;
    }
    // Stored before any page is seen, so that a start after a crash on the pages shows the launch image.
    StorageCenter::sharedInstance().setAppObject(std::string(AppConfig::versionNum), kFirstOpenAppKey);
    addWelcomePages();
}

void InitViewController::addWelcomePages()
{
    auto root = view();
    double screenHeight = UIScreen::mainScreen().bounds().height();

    scrollView_ = ImageCarousel::withLocalImages(UIScreen::mainScreen().bounds(), imageArray_);
    // Without wrap-around the last page is an end point, where onScrolled swaps the skip button
    // for the entry button.
    scrollView_->setWrapsAround(false);
    // The screen is the carousel's delegate and receives each page index in onScrolled.
    scrollView_->setDelegate(sharedAs<InitViewController>());
    scrollView_->setAutoScrolls(true);
    scrollView_->setScrollInterval(kWelcomePageSeconds);

    skipButton_ = makeButton("跳过");
    skipButton_->setBackgroundColor(UIColor::blackColor().colorWithAlphaComponent(0.4));
    skipButton_->layer().setCornerRadius(12.5);
    skipButton_->titleLabel().setFont(UIFont::systemFontOfSize(13));
    skipButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);

    entryButton_ = makeButton("立即进入");
    entryButton_->setBackgroundColor(UIColor::clearColor());
    entryButton_->layer().setCornerRadius(20);
    entryButton_->layer().setBorderColor(UIColor::whiteColor());
    entryButton_->layer().setBorderWidth(1.0);
    entryButton_->setHidden(true);

    root->addSubview(scrollView_);
    root->addSubview(skipButton_);
    root->addSubview(entryButton_);

    using A = NSLayoutAttribute;
    // The skip button is 55 x 25, placed 12 from the right and 23 from the top. The entry button
    // is 120 x 40 and centred, its bottom raised by 310/1280 of the screen height; on a 667-point
    // screen that is about 161.5 points.
    root->addConstraints({
        NSLayoutConstraint::constraintWithItem(skipButton_, A::Right, root, A::Right, 1, -12),
        NSLayoutConstraint::constraintWithItem(skipButton_, A::Top, root, A::Top, 1, 23),
        sizeConstraint(skipButton_, A::Width, 55),
        sizeConstraint(skipButton_, A::Height, 25),
        NSLayoutConstraint::constraintWithItem(entryButton_, A::CenterX, root, A::CenterX, 1, 0),
        NSLayoutConstraint::constraintWithItem(entryButton_, A::Bottom, root, A::Bottom, 1, -screenHeight * 310 / 1280),
        sizeConstraint(entryButton_, A::Height, 40),
        sizeConstraint(entryButton_, A::Width, 120),
    });
}

std::shared_ptr<UIButton> InitViewController::makeButton(const std::string& title)
{
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle(title, UIControlStateNormal);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    std::weak_ptr<InitViewController> weak = sharedAs<InitViewController>();
    // Held weakly, so a button does not keep the screen alive; both buttons lead to showIndex.
    button->addTarget(this, [weak](UIControl*) {
        if (auto screen = weak.lock())
            screen->showIndex();
    }, UIControlEventTouchUpInside);
    return button;
}

void InitViewController::onScrolled(ImageCarousel*, long index)
{
    // With three images only index 2 is the last page: it shows the entry button and hides skip,
    // and scrolling back shows skip again.
    bool lastPage = index + 1 == static_cast<long>(imageArray_.size());
    if (entryButton_)
        entryButton_->setHidden(!lastPage);
    if (skipButton_)
        skipButton_->setHidden(lastPage);
}

void InitViewController::showIndex()
{
    // Kept while the window lets go of the start screen's navigation controller.
    auto keep = sharedAs<InitViewController>();
    UIApplication::sharedApplication().setStatusBarHidden(false);
    // A fresh tab shell inside its own navigation controller, the form that
    // routingNavigationController expects.
    auto shell = std::make_shared<UINavigationController>(std::make_shared<RootTabBarViewController>());
    if (auto* navigation = navigationController())
        navigation->popToRootViewControllerAnimated(false);
    if (UIWindow* window = applicationWindow())
        window->setRootViewController(shell);
}

// The daily check and the offer

void InitViewController::checkOnline()
{
    const Value lastCheck = StorageCenter::sharedInstance().getObjectForKey(kLastCheckOnlineDateKey);
    // The check runs once a day: with today's date already stored and no welcome pages, the screen
    // only hands over.
    if (lastCheck.isString() && lastCheck.asString() == CommonFunction::getCurrentDate() && !showsWelcomePages()) {
        // On the next turn of the main loop: this runs while the window is still bringing the start
        // screen in, and the window must not lose its root in the middle of that.
        std::weak_ptr<InitViewController> weak = sharedAs<InitViewController>();
        MainQueue::post([weak] {
            if (auto screen = weak.lock())
                screen->showIndex();
        });
        return;
    }
    // The screen keeps itself alive until checkOnlineCb releases it, since the observer's handler
    // uses this.
    keepUntilAnswered_ = sharedAs<InitViewController>();
    NotificationCenter::defaultCenter().addObserver(
        keepUntilAnswered_, OnlineModel::checkOnlineNotification,
        [this](const Notification& notification) { checkOnlineCb(notification); });
    // The model is not kept here; its answer comes back as OnlineModel::checkOnlineNotification.
    std::make_shared<OnlineModel>()->checkOnline();
}

void InitViewController::checkOnlineCb(const Notification& notification)
{
    // Released when this call ends, so the screen stays alive while it hands over and presents the
    // offer.
    auto keep = std::move(keepUntilAnswered_);
    // While welcome pages show, the user leaves through a button instead; the date and the offer
    // are still handled.
    if (!showsWelcomePages())
        showIndex();
    // The date is stored only once an answer has come, so a check that never answers is tried
    // again on the next start.
    StorageCenter::sharedInstance().setAppObject(CommonFunction::getCurrentDate(), kLastCheckOnlineDateKey);
    // Anything other than an OnlineModel as the notification's object means no version, and so no
    // offer.
    auto model = std::dynamic_pointer_cast<OnlineModel>(notification.objectValue.asObject());
    showUpdateAlert(model ? model->versionInfo() : nullptr);
}

void InitViewController::showUpdateAlert(const std::shared_ptr<VersionModel>& version)
{
    if (!version)
        return;
    StorageCenter& store = StorageCenter::sharedInstance();
    // UpdateOfferRule decides from the version, the last stored notice and the current time.
    if (!UpdateOfferRule::shouldOffer(*version, store.getObjectForKey(kLastVersionNoticeKey), Clock::now()))
        return;
    // The notice is stored before the sheet is shown, so the rule sees this offer even if the
    // sheet is never answered.
    store.setAppObject(UpdateOfferRule::noticeFor(*version, CommonFunction::getCurrentDate()), kLastVersionNoticeKey);

    auto sheet = UIAlertController::alertControllerWithTitle("检测到新版本" + version->version(), version->desc(),
                                                             UIAlertControllerStyle::ActionSheet);
    std::string packageUrl = version->pkgUrl();
    // The package URL is copied into the action, so it does not depend on the version model
    // staying alive.
    auto upgrade = UIAlertAction::actionWithTitle("现在去升级", UIAlertActionStyle::Default, [packageUrl](UIAlertAction*) {
        UIApplication::sharedApplication().openURL(packageUrl);
    });
    upgrade->setTitleTextColor(UIColor::orangeColor());
    sheet->addAction(upgrade);
    std::string second = UpdateOfferRule::secondActionTitle(*version);
    // When the rule gives an empty title, the upgrade action is the only one.
    if (!second.empty())
        sheet->addAction(UIAlertAction::actionWithTitle(second, UIAlertActionStyle::Default));
    sheet->messageLabel().setTextAlignment(NSTextAlignment::Left);

    // Nothing is presented when no presenter is found, although the notice is already stored.
    if (UIViewController* presenter = offerPresenter())
        presenter->presentViewController(sheet, true);
}

// Once the start screen has handed over it is out of the window and could present nothing: the
// offer then goes over whatever the window shows now.
UIViewController* InitViewController::offerPresenter()
{
    // The start screen presents only while its view is in a window.
    if (isViewLoaded() && view()->window())
        return this;
    UIWindow* window = applicationWindow();
    return window ? window->rootViewController().get() : nullptr;
}
