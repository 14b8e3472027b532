/*
 * Checks CommonFunction::logout. It removes user-scope values from StorageCenter and keeps
 * app-scope ones. It deletes every stored HTTP cookie, whatever its domain, and stops beforeSend
 * from adding app_ticket. It also logs the messaging client out through the scripted transport.
 */
#include "core/base/CommonFunction.h"

#include "core/store/StorageCenter.h"
#include "platform/foundation/HttpCookieStorage.h"
#include "platform/im/ImClient.h"
#include "platform/im/ScriptedImTransport.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

namespace {

class LogoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImClient::shared().reset();
        HttpCookieStorage::shared().deleteAllCookies();
    }
    void TearDown() override
    {
        // Work that logout posts to the main loop runs here, before the messaging client is reset.
        RunLoop::main().runUntilIdle();
        ImClient::shared().reset();
        HttpCookieStorage::shared().deleteAllCookies();
    }

    void addCookie(const std::string& name, const std::string& domain)
    {
        HttpCookie cookie;
        cookie.name = name;
        cookie.value = "v";
        cookie.domain = domain;
        cookie.path = "/";
        HttpCookieStorage::shared().setCookie(cookie);
    }

    TempDataFolder dataFolder;
    StorageCenter& store = StorageCenter::sharedInstance();
};

} // namespace

TEST_F(LogoutTest, ClearsTheUserCookiesAndTheMessagingSession)
{
    store.setObject("im1", "imAccount", 1);
    store.setObject("tick", "appTicket", 1);
    // Scope 1 is the user scope that logout clears; scope 2 is the app scope it keeps.
    store.setObject("tok", "deviceToken", 2);
    addCookie("PHPSESSID", "m.corvel.com");
    addCookie("login", ".corvel.cn");

    CommonFunction::logout();

    EXPECT_FALSE(store.getObjectForKey("imAccount"));
    EXPECT_FALSE(store.getObjectForKey("appTicket"));
    EXPECT_EQ(store.getObjectForKey("deviceToken"), Value("tok"));
    EXPECT_TRUE(HttpCookieStorage::shared().cookies().empty());
    // With appTicket gone, the parameters beforeSend builds from an empty value carry no ticket.
    EXPECT_FALSE(CommonFunction::beforeSend(Value()).contains("app_ticket"));

    auto calls = ScriptedImTransport::shared()->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), (RecordedCall{"logout", {true}}));
}

TEST_F(LogoutTest, WithNobodyLoggedInStillClearsCookiesAndLogsOff)
{
    addCookie("PHPSESSID", "m.corvel.com");
    CommonFunction::logout();
    EXPECT_TRUE(HttpCookieStorage::shared().cookies().empty());
    // Logout is the only messaging call, even with no account stored.
    EXPECT_EQ(ScriptedImTransport::shared()->callNames(), std::vector<std::string>{"logout"});
}
