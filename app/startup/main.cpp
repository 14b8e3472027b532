/*
 * Registers the delegate class first, because the loop is given only its name.
 */
#include "app/startup/main.h"

#include "app/startup/AppDelegate.h"
#include "platform/ui/UIApplication.h"

int corvelMain(int argc, char** argv)
{
    AppDelegate::registerClass();
    return UIApplicationMain(argc, argv, {}, "AppDelegate");
}
