/*
 * Hands out the one function-local static configuration, built on first use.
 */
#include "platform/sdk/AnalyticsConfig.h"

AnalyticsConfig& AnalyticsConfig::shared()
{
    static AnalyticsConfig config;
    return config;
}
