/*
 * Gives the one process-wide instance, built on the first call to shared.
 */
#include "platform/ui/KeyboardAvoidance.h"

KeyboardAvoidance& KeyboardAvoidance::shared()
{
    static KeyboardAvoidance avoidance;
    return avoidance;
}
