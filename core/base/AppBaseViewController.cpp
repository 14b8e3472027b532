/*
 * Base screen controller that builds its navigation bar in viewDidLoad from properties set
 * beforehand, re-applies the two hide flags on each appearance, and offers a lazily made
 * full-screen error view and one reusable progress overlay. Every button and tap reaches the
 * controller through a weak pointer; posted overlay work instead holds a strong one until it runs.
 * Overlay changes all go through postToMain, so hud_ is only touched on the main queue, in request
 * order.
 */
#include "core/base/AppBaseViewController.h"

#include "core/share/ShareInfoModel.h"
#include "core/share/ShareView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"

namespace {

// The error view's label text, wrapped and centred below the icon.
const char* const kErrorText = "出错了, 点击重新加载~";
// Side of the square error icon, in points.
constexpr double kErrorImageSide = 32;
// Margin of the error label from each side of the screen.
constexpr double kErrorLabelInset = 15;
// Vertical space between the bottom of the icon and the top of the label.
constexpr double kErrorLabelGap = 5;
// Minimum overlay size applied when createDefaultTipsPanel is asked for the default size.
constexpr CGSize kDefaultPanelSize = {200, 20};

} // namespace

// Creation and lifetime

AppBaseViewController::AppBaseViewController()
{
    // Turned off so the system does not add bar insets to this screen's scroll views; the screen
    // lays out its own content.
    setAutomaticallyAdjustsScrollViewInsets(false);
}

AppBaseViewController::~AppBaseViewController() = default;

// View life cycle

void AppBaseViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    UINavigationController* navigation = navigationController();
    if (navigation) {
        // The bar's back button is the only way back: a swipe would skip the screens' own back rules.
        navigation->interactivePopGestureRecognizer().setEnabled(false);
        // The background is set only when this screen shows the bar.
        if (!isHideNavigationBar_)
            applyBarBackground();
        // Applied also while the bar is hidden, so that it looks right when a later screen shows it.
        navigation->navigationBar().setTitleTextAttributes({UIColor::whiteColor(), std::nullopt});
        // An empty shadow image removes the line under the bar.
        navigation->navigationBar().setShadowImage(UIImage::emptyImage());
    }
    // Made even when no text or image is set, which gives a 10-point-wide empty text button.
    makeRightButton();
    if (!isHideNavigationLeftButton_)
        makeBackButton();
    // Sets the bold 18-point title font that the attributes above leave unset.
    setNavigationItemTitle(viewTitle_);
}

void AppBaseViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    if (UINavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(isHideNavigationBar_, animated);
    // Hides the system back button when the custom one is switched off.
    navigationItem().setHidesBackButton(isHideNavigationLeftButton_);
}

// Bar

void AppBaseViewController::applyBarBackground()
{
    // The bar is shared by every screen of its navigation controller: this look stays until another
    // screen sets its own.
    auto image = isNavigationTransparent_ ? UIImage::emptyImage() : UIImage::imageNamed(navigationBackgroundImage_);
    // Reached only from viewDidLoad after the navigation controller was found, so the pointer is
    // not checked again here.
    navigationController()->navigationBar().setBackgroundImage(image);
}

void AppBaseViewController::setNavigationItemTitle(const std::string& title)
{
    // Outside a navigation controller only the title is set.
    if (UINavigationController* navigation = navigationController())
        navigation->navigationBar().setTitleTextAttributes({UIColor::whiteColor(), UIFont::boldSystemFontOfSize(18)});
    setTitle(title);
}

void AppBaseViewController::setRightBarButoonText(const std::string& text)
{
    // 30 points high; 50 wide for any text, 10 when the text is empty.
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, text.empty() ? 10 : 50, 30));
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Center);
    button->setTitle(text, UIControlStateNormal);
    button->titleLabel().setFont(UIFont::systemFontOfSize(12));
    // Weak so that the button's handler, held by a bar item of this controller, does not keep the
    // controller alive.
    std::weak_ptr<AppBaseViewController> weak = sharedAs<AppBaseViewController>();
    button->addTarget(this, [weak](UIControl* sender) {
        if (auto self = weak.lock())
            self->rightButtonClick(sender);
    }, UIControlEventTouchUpInside);
    navigationItem().setRightBarButtonItem(UIBarButtonItem::withCustomView(button));
}

void AppBaseViewController::makeRightButton()
{
    // An image name wins: the text is used only when no image is set.
    if (rightButtonImage_.empty()) {
        setRightBarButoonText(rightButtonText_);
        return;
    }
    std::weak_ptr<AppBaseViewController> weak = sharedAs<AppBaseViewController>();
    auto item = UIBarButtonItem::withImage(UIImage::imageNamed(rightButtonImage_), UIBarButtonItemStyle::Done,
                                           [weak](UIBarButtonItem*) {
                                               if (auto self = weak.lock())
                                                   self->rightButtonClick(nullptr);
                                           });
    item->setTintColor(UIColor::whiteColor());
    navigationItem().setRightBarButtonItem(item);
}

void AppBaseViewController::makeBackButton()
{
    std::weak_ptr<AppBaseViewController> weak = sharedAs<AppBaseViewController>();
    auto goBack = [weak](UIControl* sender) {
        if (auto self = weak.lock())
            self->leftButtonClick(sender);
    };

    // The small icon alone is hard to hit: the whole 35 x 44 container takes taps too.
    auto container = std::make_shared<UIView>(CGRectMake(0, 0, 35, 44));
    container->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([goBack](UIGestureRecognizer*) {
        // A tap on the container reports no sender, while a tap on the icon passes the button
        // itself.
        goBack(nullptr);
    }));
    auto icon = std::make_shared<UIButton>(CGRectMake(11.5, 12, 12, 20));
    icon->setBackgroundImage(UIImage::imageNamed("backIcon"), UIControlStateNormal);
    icon->addTarget(this, goBack, UIControlEventTouchUpInside);
    container->addSubview(icon);

    // The negative space pulls the container 15 points towards the bar's edge.
    auto space = UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::FixedSpace);
    space->setWidth(-15);
    navigationItem().setLeftBarButtonItems({space, UIBarButtonItem::withCustomView(container)});
}

void AppBaseViewController::leftButtonClick(UIControl*)
{
    if (UINavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void AppBaseViewController::rightButtonClick(UIControl*) {}

// Error view

void AppBaseViewController::showErrorView()
{
    // Made once and kept; later calls add the same view again.
    if (!errorView_)
        errorView_ = makeErrorView();
    view()->addSubview(errorView_);
}

void AppBaseViewController::errorViewClick()
{
    // Only removes the view; reloading is left to the subclass override.
    if (errorView_)
        errorView_->removeFromSuperview();
}

std::shared_ptr<UIView> AppBaseViewController::makeErrorView()
{
    CGRect screen = UIScreen::mainScreen().bounds();
    // Sized to the whole screen, not to the controller's view.
    auto errorView = std::make_shared<UIView>(CGRectMake(0, 0, screen.width(), screen.height()));
    errorView->setBackgroundColor(UIColor::whiteColor());

    // Example: on a 375 x 667 screen the icon sits at x 171.5, y about 222.3, and the label at x
    // 15, y about 259.3, 345 wide.
    double imageTop = screen.height() / 3;
    auto image = std::make_shared<UIImageView>(
        CGRectMake((screen.width() - kErrorImageSide) / 2, imageTop, kErrorImageSide, kErrorImageSide));
    image->setImage(UIImage::imageNamed("exclamation.png"));
    errorView->addSubview(image);

    auto label = std::make_shared<UILabel>();
    label->setText(kErrorText);
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(UIColor::colorWithWhite(0.5, 1));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setNumberOfLines(0);
    label->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    double labelWidth = screen.width() - 2 * kErrorLabelInset;
    // The label's height is fitted to its wrapped text at that width.
    double labelHeight = label->sizeThatFits({labelWidth, 0}).height;
    label->setFrame(CGRectMake(kErrorLabelInset, imageTop + kErrorImageSide + kErrorLabelGap, labelWidth, labelHeight));
    errorView->addSubview(label);

    std::weak_ptr<AppBaseViewController> weak = sharedAs<AppBaseViewController>();
    // Weak, so the error view the controller owns does not keep the controller alive.
    errorView->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer*) {
        if (auto self = weak.lock())
            self->errorViewClick();
    }));
    return errorView;
}

// Overlays

void AppBaseViewController::postToMain(std::function<void(AppBaseViewController&)> work)
{
    auto self = sharedAs<AppBaseViewController>();
    // Without a shared owner the work is dropped and never runs.
    if (!self)
        return;
    // The strong copy keeps the screen alive until the block has run.
    MainQueue::post([self, work = std::move(work)] { work(*self); });
}

void AppBaseViewController::createDefaultTipsPanel(const std::string& text, bool setDefaultSize)
{
    postToMain([text, setDefaultSize](AppBaseViewController& self) {
        // An overlay still in the view (shown, or still fading out) is reused rather than stacked.
        if (!self.hud_ || !self.hud_->superview())
            self.hud_ = ProgressOverlay::showOn(self.view().get(), true);
        // Mode and text are set on a reused overlay too, so a text overlay still in the view turns
        // into a spinner.
        self.hud_->setMode(OverlayMode::Spinner);
        self.hud_->setTitleText(text);
        // When false, a reused overlay keeps any minimum size it was given before.
        if (setDefaultSize)
            self.hud_->setMinimumSize(kDefaultPanelSize);
        self.hud_->setTitleFont(UIFont::systemFontOfSize(13));
    });
}

void AppBaseViewController::createAutoDimissTipsPanel(const std::string& text, double seconds)
{
    postToMain([text, seconds](AppBaseViewController& self) {
        // The previous overlay goes at once, without animation, so it does not show under the new
        // one.
        if (self.hud_)
            self.hud_->dismiss(false);
        self.hud_ = ProgressOverlay::showOn(self.view().get(), true);
        self.hud_->setMode(OverlayMode::TextOnly);
        self.hud_->setDetailText(text);
        // A wrapped text as large as a title.
        self.hud_->setDetailFont(self.hud_->titleFont());
        // Fades out after `seconds`; hud_ keeps pointing at it afterwards.
        self.hud_->dismissAfter(seconds, true);
    });
}

void AppBaseViewController::hideTipsPanel()
{
    // hud is read when the hide runs, after the requests made before it: a spinner whose show is
    // still waiting on the queue is hidden too, and hud is only ever touched on the main thread.
    postToMain([](AppBaseViewController& self) {
        if (self.hud_)
            self.hud_->dismiss(true);
    });
}

// Sharing

void AppBaseViewController::showShareView()
{
    // Nothing opens without a share record that has an open URL.
    if (!shareInfo_ || shareInfo_->openUrl().empty())
        return;
    ShareView::showShareFrame(shareInfo_->title(), shareInfo_->desc(), shareInfo_->openUrl(), shareInfo_->imageUrl(),
                              shareInfo_->linkUrl());
}

// Touches

void AppBaseViewController::touchesBegan(const UITouch&)
{
    // Checked first so that a touch does not load the view just to end editing.
    if (isViewLoaded())
        view()->endEditing(true);
}
