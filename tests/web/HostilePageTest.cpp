// Page screens against pages that try to freeze the app, leak the login or plant cookies. The
// hostile site is a test server of its own; it stands for the service's own web domain unless a case
// reaches it under another host name ("localhost").

#include "PageTestFixture.h"

#include "app/store/StorageCenter.h"

#include "../platform/net/LocalServer.h"

#include <mutex>

namespace {

class HostilePageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        page("/plain.html", "<title>Plain</title><p>plain text</p>");
        hostile.start();
        hostileHost = "127.0.0.1:" + std::to_string(hostile.port());
        AppConfig::setWebDomains({hostileHost});
    }

    // Serves `html` at `path` and notes every request for it.
    void page(const std::string& path, const std::string& html)
    {
        hostile.server.Get(path, [this, html](const httplib::Request& request, httplib::Response& response) {
            note(request);
            response.set_content(html, "text/html");
        });
    }

    void note(const httplib::Request& request)
    {
        Value query = Value::Dictionary{};
        for (const auto& [key, value] : request.params)
            query.set(key, value);
        std::lock_guard lock(mutex);
        seen.push_back({request.path, query});
    }

    // The decoded queries of the requests for `path`, in order.
    std::vector<Value> queriesFor(const std::string& path)
    {
        std::lock_guard lock(mutex);
        std::vector<Value> found;
        for (const auto& [seenPath, query] : seen) {
            if (seenPath == path)
                found.push_back(query);
        }
        return found;
    }

    // The hostile site under its own-domain name, and under a foreign one.
    std::string own(const std::string& path) const { return "http://" + hostileHost + path; }
    std::string foreign(const std::string& path) const
    {
        return "http://localhost:" + std::to_string(hostile.port()) + path;
    }

    LocalServer hostile;
    std::string hostileHost;
    std::mutex mutex;
    std::vector<std::pair<std::string, Value>> seen;
};

// A page may hand any text to setUserInfo as the ticket; the rewrite that signs own pages must still
// end, and the page must receive the ticket as it was signed.
TEST_F(HostilePageTest, TicketOfAnyTextIsCarriedByOneSignedLoad)
{
    for (const std::string ticket : {"t#1", "t 1", "t%41", "票&x=?y"}) {
        SCOPED_TRACE(ticket);
        StorageCenter::sharedInstance().setUserObject(Value(ticket), "appTicket");
        size_t before = queriesFor("/plain.html").size();
        auto screen = open(own("/plain.html"), [](WebViewController& p) { return p.webview()->title() == "Plain"; });
        EXPECT_FALSE(errorViewShown(*screen));
        auto queries = queriesFor("/plain.html");
        ASSERT_EQ(queries.size(), before + 1);
        EXPECT_EQ(queries.back()["app_ticket"].asString(), ticket);
        EXPECT_EQ(queries.back()["platform"].asString(), "ios");
        navigation->popViewControllerAnimated(false);
    }
}

} // namespace
