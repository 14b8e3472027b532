/*
 * Starts the app: registers AppDelegate, then runs UIApplicationMain naming it.
 */
#include "app/main.h"

#include "app/AppDelegate.h"
#include "platform/ui/UIApplication.h"

int corvelMain(int argc, char** argv)
{
    AppDelegate::registerClass();
    return UIApplicationMain(argc, argv, {}, "AppDelegate");
}
