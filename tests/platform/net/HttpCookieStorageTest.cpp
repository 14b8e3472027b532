/*
 * Exercises HttpCookie's reading of Set-Cookie headers, its matching against request URLs, and
 * HttpCookieStorage's replacement, ordering, eviction, expiry and script restrictions. Every
 * fixture test runs on a manual Clock pinned at `start`, so Max-Age results and expiry checks come
 * out the same on each run; TearDown hands the clock back to system time. Small helpers build
 * URLs, one-value cookies and name lists, so a whole store or reply can be compared as a short
 * vector of names. The last test uses no fixture and shares one storage between four writer
 * threads and the main thread.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/HttpCookieStorage.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The EXPECT records which text failed to parse, while the fallback still hands the caller a
// usable Url so the test can go on and report its own checks.
Url url(const char* text)
{
    auto parsed = Url::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(*Url::parse("http://invalid/"));
}

// Every helper cookie has the value "v" and default secure, httpOnly and expiry fields; the
// request-header check expects "deep=v" because of this.
HttpCookie cookie(std::string name, std::string domain, std::string path = "/")
{
    HttpCookie made;
    made.name = std::move(name);
    made.value = "v";
    made.domain = std::move(domain);
    made.path = std::move(path);
    return made;
}

// Keeps the input order, so tests can assert both the order of storage and the order of sending.
std::vector<std::string> names(const std::vector<HttpCookie>& cookies)
{
    std::vector<std::string> result;
    for (const HttpCookie& cookie : cookies)
        result.push_back(cookie.name);
    return result;
}

class HttpCookieTest : public ::testing::Test {
protected:
    // Max-Age results are measured from here: Max-Age=60 must give 1'000'060.
    static constexpr double start = 1'000'000;
    void SetUp() override { Clock::setManual(start); }
    // Restores system time so later tests, including the fixture-less thread test, do not inherit
    // the manual clock.
    void TearDown() override { Clock::setSystem(); }
};

}  // namespace

TEST_F(HttpCookieTest, ReadsSetCookieHeaders)
{
    // One row per header: the request URL it arrived from and every field the parsed cookie must
    // have.
    struct Case {
        const char* header;
        const char* from;
        const char* name;
        const char* value;
        const char* domain;
        const char* path;
        bool secure;
        bool httpOnly;
    };
    // The rows pin several rules. The host is lowercased. Spaces around the name and value are
    // trimmed, but inner ones are kept ("b c"). The value runs from the first '='. A Domain is
    // lowercased and given a leading dot, and an empty Domain leaves a host-only cookie. A missing
    // Path, or one not starting with '/', takes the directory of the request path: "/x/y/z" gives
    // "/x/y", while "/x" or an empty path gives "/".
    const Case cases[] = {
        {"sid=abc; Path=/; HttpOnly", "http://Shop.Example.com/a/b", "sid", "abc", "shop.example.com", "/", false, true},
        {" a = b c ; secure", "https://h/", "a", "b c", "h", "/", true, false},
        {"a=b=c", "http://h/", "a", "b=c", "h", "/", false, false},
        {"a=", "http://h/", "a", "", "h", "/", false, false},
        // Without a usable Path the cookie belongs to the directory of the request.
        {"a=1", "http://h/x/y/z", "a", "1", "h", "/x/y", false, false},
        {"a=1", "http://h/x", "a", "1", "h", "/", false, false},
        {"a=1", "http://h", "a", "1", "h", "/", false, false},
        {"a=1; Path=relative", "http://h/x/y", "a", "1", "h", "/x", false, false},
        {"a=1; path=/deep/er", "http://h/", "a", "1", "h", "/deep/er", false, false},
        // A Domain makes it a cookie of the domain and its subdomains.
        {"a=1; Domain=.Example.COM", "http://www.example.com/", "a", "1", ".example.com", "/", false, false},
        {"a=1; domain=example.com", "http://example.com/", "a", "1", ".example.com", "/", false, false},
        {"a=1; Domain=", "http://example.com/", "a", "1", "example.com", "/", false, false},
        {"a=1; Domain=127.0.0.1", "http://127.0.0.1:8080/", "a", "1", "127.0.0.1", "/", false, false},
        // Under a public suffix a domain one level below it is a site of its own; a Domain naming a
        // host that is itself a public suffix makes a cookie of that host alone.
        {"a=1; Domain=example.co.uk", "http://www.example.co.uk/", "a", "1", ".example.co.uk", "/", false, false},
        {"a=1; Domain=github.io", "http://github.io/", "a", "1", "github.io", "/", false, false},
    };
    for (const Case& c : cases) {
        auto parsed = HttpCookie::fromSetCookie(c.header, url(c.from));
        ASSERT_TRUE(parsed) << c.header;
        EXPECT_EQ(parsed->name, c.name) << c.header;
        EXPECT_EQ(parsed->value, c.value) << c.header;
        EXPECT_EQ(parsed->domain, c.domain) << c.header;
        EXPECT_EQ(parsed->path, c.path) << c.header;
        EXPECT_EQ(parsed->secure, c.secure) << c.header;
        EXPECT_EQ(parsed->httpOnly, c.httpOnly) << c.header;
        // None of these headers carries Expires or Max-Age, so each parsed cookie must have no
        // expiry.
        EXPECT_TRUE(parsed->isSessionOnly()) << c.header;
    }
}

TEST_F(HttpCookieTest, RefusesMalformedCookiesAndForeignDomains)
{
    const std::pair<const char*, const char*> cases[] = {
        {"novalue", "http://h/"},
        {"=v", "http://h/"},
        {"", "http://h/"},
        {"a=1; Domain=other.com", "http://www.example.com/"},
        {"a=1; Domain=ample.com", "http://www.example.com/"},
        {"a=1; Domain=www.example.com", "http://example.com/"},
        {"a=1; Domain=0.0.1", "http://127.0.0.1/"},
        // A public suffix would reach every site under it.
        {"a=1; Domain=com", "http://evil.example.com/"},
        {"a=1; Domain=.COM", "http://evil.example.com/"},
        {"a=1; Domain=co.uk", "http://www.bbc.co.uk/"},
        {"a=1; Domain=github.io", "http://evil.github.io/"},
        {"a=1", "about:blank"},
    };
    for (const auto& [header, from] : cases)
        EXPECT_FALSE(HttpCookie::fromSetCookie(header, url(from))) << header << " from " << from;
}

TEST_F(HttpCookieTest, ReadsLifetimes)
{
    const double october21 = 1445412480;  // 2015-10-21 07:28:00 UTC
    // Max-Age wins over Expires in either order. A zero or negative age, and the epoch date, both
    // give 0.0, an already expired cookie. The 2015 date must read the same in four spellings:
    // comma form, dashed two-digit year, asctime order, and lowercase with unpadded time.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"a=1; Max-Age=60", start + 60},
        {"a=1; Max-Age=0", 0.0},
        {"a=1; Max-Age=-5; Expires=Wed, 21 Oct 2037 07:28:00 GMT", 0.0},
        {"a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Max-Age=60", start + 60},
        {"a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT", october21},
        {"a=1; Expires=Wednesday, 21-Oct-15 07:28:00 GMT", october21},
        {"a=1; Expires=Wed Oct 21 07:28:00 2015", october21},
        {"a=1; expires=21 oct 2015 7:28:0", october21},
        {"a=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT", 0.0},
        // Dates and ages that cannot be read leave a session cookie.
        {"a=1; Expires=Mon, 30 Feb 2015 07:28:00 GMT", std::nullopt},
        {"a=1; Expires=Wed, 21 Oct 2015 25:28:00 GMT", std::nullopt},
        {"a=1; Expires=tomorrow", std::nullopt},
        {"a=1; Max-Age=1e3", std::nullopt},
        {"a=1; Max-Age=", std::nullopt},
    };
    for (const auto& [header, expires] : cases) {
        auto parsed = HttpCookie::fromSetCookie(header, url("http://h/"));
        ASSERT_TRUE(parsed) << header;
        EXPECT_EQ(parsed->expiresDate, expires) << header;
    }
}

TEST_F(HttpCookieTest, MatchesRequestsByDomainPathAndScheme)
{
    HttpCookie hostOnly = cookie("a", "example.com", "/docs");
    HttpCookie domainWide = cookie("b", ".example.com");
    HttpCookie secure = cookie("c", "example.com");
    secure.secure = true;
    HttpCookie ip = cookie("d", ".0.0.1");
    // A host-only cookie matches only its exact host, without regard to case, port, query or
    // fragment. Its path "/docs" covers "/docs" and what lies below it, but not "/docsearch". A
    // dotted domain covers the bare domain and every subdomain, but not a name that merely ends in
    // the same letters. A secure cookie needs https. A dotted run of IP digits never matches an IP
    // host.
    const std::tuple<const HttpCookie*, const char*, bool> cases[] = {
        {&hostOnly, "http://example.com/docs", true},
        {&hostOnly, "http://EXAMPLE.com:8080/docs/page?x#y", true},
        {&hostOnly, "http://example.com/docsearch", false},
        {&hostOnly, "http://example.com/", false},
        {&hostOnly, "http://www.example.com/docs", false},
        {&domainWide, "http://example.com", true},
        {&domainWide, "http://a.b.example.com/x", true},
        {&domainWide, "http://badexample.com/", false},
        {&domainWide, "http://example.com.cn/", false},
        {&secure, "http://example.com/", false},
        {&secure, "https://example.com/", true},
        {&ip, "http://127.0.0.1/", false},
    };
    for (const auto& [which, to, expected] : cases)
        EXPECT_EQ(which->matches(url(to)), expected) << which->name << " to " << to;

    // With a trailing slash in the path, only requests below "/docs/" match; "/docs" itself no
    // longer does.
    HttpCookie slashPath = cookie("e", "h", "/docs/");
    EXPECT_TRUE(slashPath.matches(url("http://h/docs/x")));
    EXPECT_FALSE(slashPath.matches(url("http://h/docs")));
}

TEST_F(HttpCookieTest, StorageReplacesOrdersAndForgets)
{
    HttpCookieStorage storage;
    storage.setCookie(cookie("root", "h"));
    storage.setCookie(cookie("deep", "h", "/a/b"));
    storage.setCookie(cookie("mid", ".h", "/a"));
    storage.setCookie(cookie("other", "elsewhere"));
    HttpCookie replaced = cookie("root", "h");
    replaced.value = "new";
    storage.setCookie(replaced);

    EXPECT_EQ(names(storage.cookies()), (std::vector<std::string>{"root", "deep", "mid", "other"}));
    EXPECT_EQ(storage.cookies()[0].value, "new");
    // Sending order is longest path first: "deep" (/a/b), then "mid" (/a), then "root" (/).
    // "other" is left out by its domain.
    auto sent = storage.cookiesForURL(url("http://h/a/b/c"));
    EXPECT_EQ(names(sent), (std::vector<std::string>{"deep", "mid", "root"}));
    // Pairs are joined with "; ", and an empty list gives an empty header.
    EXPECT_EQ(HttpCookie::requestHeader(sent), "deep=v; mid=v; root=new");
    EXPECT_EQ(HttpCookie::requestHeader({}), "");

    // The same name under another path is another cookie.
    storage.setCookie(cookie("root", "h", "/a"));
    EXPECT_EQ(storage.cookies().size(), 5u);
    storage.deleteCookie(cookie("root", "h", "/a"));
    // Deleting a cookie the store does not hold changes nothing.
    storage.deleteCookie(cookie("missing", "h"));
    EXPECT_EQ(names(storage.cookies()), (std::vector<std::string>{"root", "deep", "mid", "other"}));

    storage.deleteAllCookies();
    EXPECT_TRUE(storage.cookies().empty());
    EXPECT_TRUE(storage.cookiesForURL(url("http://h/a/b/c")).empty());
}

// An HttpOnly cookie is the server's: a page's script can neither make, replace nor delete one.
TEST_F(HttpCookieTest, ScriptsCannotTouchHttpOnlyCookies)
{
    HttpCookieStorage storage;
    HttpCookie session = cookie("sid", "h");
    session.httpOnly = true;
    storage.setCookie(session);

    HttpCookie overwrite = cookie("sid", "h");
    overwrite.value = "forged";
    HttpCookie removal = cookie("sid", "h");
    removal.expiresDate = 0.0;
    HttpCookie planted = cookie("planted", "h");
    planted.httpOnly = true;
    // The three attempts are replacing the HttpOnly cookie, expiring it, and creating a new
    // HttpOnly cookie; each must be ignored.
    for (const HttpCookie& attempt : {overwrite, removal, planted})
        storage.setCookieFromScript(attempt);
    // The store must be exactly as before, value included.
    ASSERT_EQ(storage.cookies(), std::vector<HttpCookie>{session});

    storage.setCookieFromScript(cookie("plain", "h"));
    EXPECT_EQ(names(storage.cookies()), (std::vector<std::string>{"sid", "plain"}));
    // Through setCookie, the already expired namesake removes the HttpOnly cookie.
    storage.setCookie(removal);
    EXPECT_EQ(names(storage.cookies()), std::vector<std::string>{"plain"}) << "the server may delete it";
}

// A page setting cookies in a loop cannot grow the store without end: the oldest make room.
TEST_F(HttpCookieTest, StorageKeepsABoundedNumberOfCookies)
{
    HttpCookieStorage storage;
    size_t perDomain = HttpCookieStorage::kMaximumPerDomain;
    // Two over the per-domain cap: the oldest two, c0 and c1, are dropped, leaving c2 through
    // c(perDomain+1) in order.
    for (size_t i = 0; i < perDomain + 2; ++i)
        storage.setCookie(cookie("c" + std::to_string(i), "h"));
    std::vector<std::string> kept = names(storage.cookies());
    ASSERT_EQ(kept.size(), perDomain);
    EXPECT_EQ(kept.front(), "c2");
    EXPECT_EQ(kept.back(), "c" + std::to_string(perDomain + 1));

    // Each cookie gets its own domain, so only the total cap applies. Filling it with new cookies
    // pushes out all of h's older ones.
    for (size_t i = 0; i < HttpCookieStorage::kMaximumCookies; ++i)
        storage.setCookie(cookie("d", "h" + std::to_string(i)));
    EXPECT_EQ(storage.cookies().size(), HttpCookieStorage::kMaximumCookies);
    EXPECT_EQ(storage.cookies().front().domain, "h0") << "the oldest, those of h, went first";
}

TEST_F(HttpCookieTest, StorageDropsCookiesAsTheyExpire)
{
    HttpCookieStorage storage;
    HttpCookie shortLived = cookie("short", "h");
    shortLived.expiresDate = start + 10;
    HttpCookie longLived = cookie("long", "h");
    longLived.expiresDate = start + 100;
    storage.setCookie(shortLived);
    storage.setCookie(longLived);
    storage.setCookie(cookie("session", "h"));
    EXPECT_EQ(storage.cookiesForURL(url("http://h/")).size(), 3u);

    // The clock now equals shortLived's expiry exactly, so a cookie counts as expired at its
    // expiry time, not only after it.
    Clock::advance(10);
    EXPECT_EQ(names(storage.cookiesForURL(url("http://h/"))), (std::vector<std::string>{"long", "session"}));

    // A cookie that arrives already expired deletes its live namesake and is not stored.
    auto deletion = HttpCookie::fromSetCookie("long=gone; Max-Age=0", url("http://h/"));
    ASSERT_TRUE(deletion);
    storage.setCookie(*deletion);
    EXPECT_EQ(names(storage.cookies()), (std::vector<std::string>{"session"}));

    // Unnamed or domainless cookies are not stored.
    storage.setCookie(cookie("", "h"));
    storage.setCookie(cookie("x", ""));
    // Only "session" remains; the nameless and domainless cookies were ignored.
    EXPECT_EQ(storage.cookies().size(), 1u);
}

TEST(HttpCookieStorageThreadTest, TransfersAndTheMainThreadShareTheStore)
{
    HttpCookieStorage storage;
    const Url target = *Url::parse("http://h/p");
    // Each thread writes 200 times over 20 names (i % 20), so it ends with 20 distinct cookies of
    // its own: 4 × 20 = 80 in all.
    auto writer = [&storage](int thread) {
        for (int i = 0; i < 200; ++i)
            storage.setCookie(cookie("c" + std::to_string(thread) + "_" + std::to_string(i % 20), "h"));
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(writer, t);
    size_t seen = 0;
    // Reads race with the writers; no snapshot may ever hold more than the 80 distinct cookies.
    for (int i = 0; i < 200; ++i)
        seen = std::max(seen, storage.cookiesForURL(target).size());
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(storage.cookies().size(), 80u);
    EXPECT_LE(seen, 80u);
    storage.deleteAllCookies();
    EXPECT_TRUE(storage.cookies().empty());
}
