/*
 * Implements the older alert as a full-screen dimmed view added straight to the key window. The
 * constructor fixes the button indexes, with the cancel button first when it has a title. show
 * builds a fresh panel and attaches the view to the window. Each button's touch calls
 * dismissWithClickedButtonIndex with its own index, which removes the view and then reports that
 * index to the weakly held delegate.
 */
#include "platform/ui/UIAlertView.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

UIAlertView::UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                         std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : UIView(UIScreen::mainScreen().bounds()), title_(std::move(title)), message_(std::move(message))
    , delegate_(std::move(delegate))
{
    setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    if (!cancelButtonTitle.empty()) {
        // The index is 0 only for a non-empty cancel title; otherwise it stays -1 and the other
        // buttons start at 0.
        cancelButtonIndex_ = 0;
        buttonTitles_.push_back(std::move(cancelButtonTitle));
    }
    for (auto& other : otherButtonTitles)
        buttonTitles_.push_back(std::move(other));
}

long UIAlertView::addButtonWithTitle(const std::string& title)
{
    buttonTitles_.push_back(title);
    // Returns the new button's index: with a cancel button and two others, the next added button
    // gets 3.
    return long(buttonTitles_.size()) - 1;
}

std::string UIAlertView::buttonTitleAtIndex(long index) const
{
    // Any index outside the list gives an empty title.
    if (index < 0 || index >= long(buttonTitles_.size()))
        return {};
    return buttonTitles_[size_t(index)];
}

void UIAlertView::show()
{
    UIWindow* window = UIWindow::keyWindow();
    // Without a key window nothing is laid out or shown.
    if (!window)
        return;
    layoutPanel();
    setFrame(window->bounds());
    window->addSubview(sharedAs<UIView>());
}

void UIAlertView::layoutPanel()
{
    // The panel is rebuilt from scratch on each show, so showing twice does not stack panels.
    for (auto& view : std::vector<std::shared_ptr<UIView>>(subviews()))
        view->removeFromSuperview();
    CGRect screen = UIScreen::mainScreen().bounds();
    double width = 270;
    auto panel = std::make_shared<UIView>();
    panel->setBackgroundColor(UIColor::whiteColor());
    double y = 16;
    for (const auto* text : {&title_, &message_}) {
        if (text->empty())
            continue;
        auto label = std::make_shared<UILabel>();
        label->setText(*text);
        label->setNumberOfLines(0);
        label->setTextAlignment(NSTextAlignment::Center);
        label->setFrame(CGRectMake(16, y, width - 32, label->sizeThatFits({width - 32, 0}).height));
        panel->addSubview(label);
        y = label->frame().maxY() + 4;
    }
    // Together with the 4 added after the last label, this leaves a 16 gap before the buttons.
    y += 12;
    for (long index = 0; index < long(buttonTitles_.size()); ++index) {
        auto button = std::make_shared<UIButton>(CGRectMake(0, y, width, 44), UIButtonType::System);
        button->setTitle(buttonTitles_[size_t(index)], UIControlStateNormal);
        button->addTarget(this, [this, index](UIControl*) { dismissWithClickedButtonIndex(index, true); },
                          UIControlEventTouchUpInside);
        panel->addSubview(button);
        y += 44;
    }
    panel->setFrame(CGRectMake((screen.width() - width) / 2, (screen.height() - y) / 2, width, y));
    addSubview(panel);
}

void UIAlertView::dismissWithClickedButtonIndex(long index, bool)
{
    // Removal drops the window's ownership; this reference keeps the alert alive through the
    // delegate call. The delegate is told after removal, so isVisible() is false inside the
    // callback.
    auto keep = sharedAs<UIAlertView>();
    removeFromSuperview();
    if (auto delegate = delegate_.lock())
        delegate->alertViewClickedButtonAtIndex(this, index);
}

void UIAlertView::descriptionExtras(std::vector<std::string>& extras) const
{
    extras.push_back("\"" + title_ + "\" \"" + message_ + "\"");
    for (const auto& title : buttonTitles_)
        extras.push_back("[" + title + "]");
}
