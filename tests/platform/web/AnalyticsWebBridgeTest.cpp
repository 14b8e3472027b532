/*
 * Checks which URLs the analytics bridge claims. The scheme must match, ignoring case, and be
 * followed by a colon. Claimed URLs are recorded in the order they came.
 */
#include "platform/web/AnalyticsWebBridge.h"

#include <gtest/gtest.h>

namespace {

TEST(AnalyticsWebBridgeTest, ClaimsOnlyAddressesOfItsOwnScheme)
{
    // The record carries over between tests, so it is cleared first and checked empty after the
    // final reset.
    AnalyticsWebBridge::reset();
    struct Case {
        const char* url;
        bool claimed;
    };
    const Case cases[] = {
        {"corvelanalytics:event?id=Corvel_Page_view", true},
        {"CorvelAnalytics://event?id=x", true},
        {"corvelanalytics:", true},
        {"corvelanalytics", false},
        {"corvelanalyticsx:event", false},
        {"http://m.corvel.test/corvelanalytics:event", false},
        {"", false},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(AnalyticsWebBridge::handle(c.url, nullptr), c.claimed) << c.url;
        if (c.claimed)
            expected.push_back(c.url);
    }
    EXPECT_EQ(AnalyticsWebBridge::handledUrls(), expected);
    AnalyticsWebBridge::reset();
    EXPECT_TRUE(AnalyticsWebBridge::handledUrls().empty());
}

}  // namespace
