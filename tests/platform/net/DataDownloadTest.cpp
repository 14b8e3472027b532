/*
 * Fetches from two local servers with DataDownload::contentsOfUrl, which returns the body or
 * nothing. The local server serves plain, oversized, failing and redirecting routes; the other
 * server only counts how often it is asked, so the tests can show that redirects never leave the
 * first server's host and port.
 */
#include "LocalServer.h"

#include "platform/net/DataDownload.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The download blocks this thread while the servers answer on theirs, hence "Thread" in the name.
class DataDownloadThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        local.server.Get("/picture", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("picture", "image/png");
        });
        local.server.Get("/large", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(2048, 'x'), "image/png");
        });
        local.server.Get("/status/404", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("missing", "text/plain");
        });
        local.server.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/picture");
        });
        local.server.Get("/moved-in-full", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(local.url("/picture"), 301);
        });
        local.server.Get("/to-another-port", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(other.url("/picture"));
        });
        local.server.Get("/to-another-host", [this](const httplib::Request&, httplib::Response& response) {
            // Same port under the name localhost: a different host in the address is enough for
            // the download to give nothing.
            response.set_redirect("http://localhost:" + std::to_string(local.port()) + "/picture");
        });
        local.server.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
            // Redirects to itself forever; the download must give up and return nothing.
            response.set_redirect("/loop");
        });
        other.server.Get("/picture", [this](const httplib::Request&, httplib::Response& response) {
            ++otherAsked;
            response.set_content("other picture", "image/png");
        });
        local.start();
        other.start();
    }

    // Members are destroyed in reverse: local first, whose handlers read other, then other, whose
    // handler counts into otherAsked, so each server stops before what its handlers use.
    std::atomic<int> otherAsked{0};
    LocalServer other;
    LocalServer local;
};

TEST_F(DataDownloadThreadTest, RedirectsAreFollowedOnTheSameServerOnly)
{
    struct Case {
        std::string path;
        std::optional<std::string> body;
    };
    const Case cases[] = {
        {"/picture", "picture"},
        {"/moved", "picture"},
        {"/moved-in-full", "picture"},
        {"/to-another-port", std::nullopt},
        {"/to-another-host", std::nullopt},
        {"/loop", std::nullopt},
        {"/status/404", std::nullopt},
        {"/large", std::nullopt},  // over the cap below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The cap is 1024 bytes, so the 2048-byte /large body fails while the 7-byte picture
        // passes.
        std::optional<Data> data = DataDownload::contentsOfUrl(local.url(c.path), 5, 1024);
        ASSERT_EQ(data.has_value(), c.body.has_value());
        if (data) {
            EXPECT_EQ(std::string(data->bytes.begin(), data->bytes.end()), *c.body);
        }
    }
    EXPECT_EQ(otherAsked, 0) << "another server is never asked";
}

TEST_F(DataDownloadThreadTest, AddressesThatAreNoWebUrlGiveNothing)
{
    // Empty, relative, non-HTTP and file addresses, and one with an unescaped space, all give
    // nothing.
    for (const std::string& address : {std::string(), std::string("picture.png"), std::string("ftp://127.0.0.1/p"),
                                       std::string("file:///etc/hostname"), local.url("/a picture")})
        EXPECT_FALSE(DataDownload::contentsOfUrl(address, 5, 1024)) << address;
    // A 0 in the second argument gives nothing even for a route that works.
    EXPECT_FALSE(DataDownload::contentsOfUrl(local.url("/picture"), 0, 1024));
}

} // namespace
