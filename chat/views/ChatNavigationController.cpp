/*
 * Once the view loads, puts a 35 by 35 custom button as the right item of this controller's own
 * navigation item; the button gets no target here, so tapping it triggers nothing set up in this
 * code.
 */
#include "chat/views/ChatNavigationController.h"

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"

ChatNavigationController::ChatNavigationController(std::shared_ptr<UIViewController> rootViewController)
    : UINavigationController(std::move(rootViewController))
{
}

void ChatNavigationController::viewDidLoad()
{
    UINavigationController::viewDidLoad();
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 35, 35), UIButtonType::Custom);
    // The app ships the button's image under the name of a single space.
    button->setBackgroundImage(UIImage::imageNamed(" "), UIControlStateNormal);
    navigationItem().setRightBarButtonItem(UIBarButtonItem::withCustomView(button));
}
