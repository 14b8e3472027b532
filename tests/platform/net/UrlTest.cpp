#include "platform/foundation/Url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

TEST(UrlTest, ParsesEveryPart)
{
    auto url = Url::parse("HTTP://user:pw@Example.COM:8080/a/b%20c;p?x=1&y=%41#frag/1?");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "http");
    EXPECT_EQ(url->host(), "example.com");
    EXPECT_EQ(url->port(), 8080);
    EXPECT_EQ(url->path(), "/a/b%20c;p");
    EXPECT_EQ(url->query(), "x=1&y=%41");
    EXPECT_EQ(url->fragment(), "frag/1?");
    EXPECT_EQ(url->absoluteString(), "HTTP://user:pw@Example.COM:8080/a/b%20c;p?x=1&y=%41#frag/1?");
}

TEST(UrlTest, MissingAndEmptyPartsDiffer)
{
    auto bare = Url::parse("http://a");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->path(), "");
    EXPECT_FALSE(bare->query());
    EXPECT_FALSE(bare->fragment());
    EXPECT_FALSE(bare->port());
    EXPECT_EQ(bare->effectivePort(), 80);

    auto empty = Url::parse("https://a:/?#");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->query(), "");
    EXPECT_EQ(empty->fragment(), "");
    EXPECT_FALSE(empty->port());
    EXPECT_EQ(empty->effectivePort(), 443);

    auto blank = Url::parse("about:blank");
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->scheme(), "about");
    EXPECT_EQ(blank->host(), "");
    EXPECT_EQ(blank->path(), "blank");

    auto ipv6 = Url::parse("http://[::1]:9/x");
    ASSERT_TRUE(ipv6);
    EXPECT_EQ(ipv6->host(), "::1");
    EXPECT_EQ(ipv6->port(), 9);
}

TEST(UrlTest, RefusesTextThatIsNoUrl)
{
    for (const char* text : {"", "/relative/path", "1http://a", "http://a b", "http://a/\xC3\xA9", "http://a/\"x\"",
                             "http://a/{x}", "http://a:99999/", "http://a:8x/", "http://a/#x#y", "http://a/[x]",
                             "http://[::1/x", "http://a:b:80/", "http://a/\x01"})
        EXPECT_FALSE(Url::parse(text)) << text;
}

// The reference resolution examples of RFC 3986, normal and abnormal.
TEST(UrlTest, ResolvesReferencesLikeABrowser)
{
    auto base = Url::parse("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    const std::pair<const char*, const char*> cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {"..g", "http://a/b/c/..g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"HTTPS://Other:81/x/../y", "https://Other:81/y"},
        // A path left beginning with "//" must not read back as a host.
        {"g:/..//x", "g:/.//x"},
    };
    for (const auto& [reference, expected] : cases) {
        auto resolved = base->resolve(reference);
        ASSERT_TRUE(resolved) << reference;
        EXPECT_EQ(resolved->absoluteString(), expected) << reference;
    }
    EXPECT_EQ(Url::parse("http://a")->resolve("x")->absoluteString(), "http://a/x");
    EXPECT_EQ(base->resolve("//Host:8/p")->host(), "host");
    EXPECT_FALSE(base->resolve("a b"));
}

TEST(UrlTest, PercentEncodesAQueryValue)
{
    EXPECT_EQ(Url::percentEncode("aZ09-._~ &=+%/?:@#!*\xE4\xB8\xAD"),
              "aZ09-._~%20%26%3D%2B%25%2F%3F%3A%40%23%21%2A%E4%B8%AD");
    EXPECT_EQ(Url::percentEncode(""), "");
}

TEST(UrlTest, EscapesAnAddressOnce)
{
    struct Case {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        // Valid escapes, query signs and the fragment are the address's own.
        {"http://h/far.html?q=%E4%B8%AD%20x&r=a%26b#top", "http://h/far.html?q=%E4%B8%AD%20x&r=a%26b#top"},
        {"http://h/p;x?a=1&b=!$'()*+,:@/?#f/?", "http://h/p;x?a=1&b=!$'()*+,:@/?#f/?"},
        // What may not stand in a URL is escaped; a '%' that starts no escape too.
        {"http://h/a b?q=\xE4\xB8\xAD\t\"<>\\^`{|}", "http://h/a%20b?q=%E4%B8%AD%09%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"http://h/?done=100%&x=%4g%e4", "http://h/?done=100%25&x=%254g%e4"},
        {"http://h/?x=1%", "http://h/?x=1%25"},
        // One fragment: a further '#' is text of it.
        {"http://h/a#one#two", "http://h/a#one%23two"},
        // Brackets belong to an IPv6 host only.
        {"http://[::1]:8080/p?a[0]=1#[x]", "http://[::1]:8080/p?a%5B0%5D=1#%5Bx%5D"},
        {"/p[1]", "/p%5B1%5D"},
        {"", ""},
        // An international host in IDNA form, beside a port, user information or an escaped path.
        {"http://例子.localhost:8080/p?q=值", "http://xn--fsqu00a.localhost:8080/p?q=%E5%80%BC"},
        {"http://u:p@Bücher.de/%E8%B7%AF", "http://u:p@xn--bcher-kva.de/%E8%B7%AF"},
        // A host IDNA refuses keeps its bytes, escaped: nobody answers to it.
        {"http://例子..cn/", "http://%E4%BE%8B%E5%AD%90..cn/"},
    };
    for (const Case& c : cases) {
        std::string escaped = Url::escapedOnce(c.text);
        EXPECT_EQ(escaped, c.escaped) << c.text;
        EXPECT_EQ(Url::escapedOnce(escaped), escaped) << "escaped twice: " << c.text;
    }
    EXPECT_EQ(Url::parse(Url::escapedOnce("http://[::1]:8080/a b#c#d"))->host(), "::1");
}

TEST(UrlTest, PercentDecodesLeavingBrokenEscapes)
{
    EXPECT_EQ(Url::percentDecode("%E4%b8%AD%20a+b"), "\xE4\xB8\xAD a+b");
    EXPECT_EQ(Url::percentDecode("a+b%2B", true), "a b+");
    EXPECT_EQ(Url::percentDecode("100%zz%4%"), "100%zz%4%");
    EXPECT_EQ(Url::percentDecode("%00x"), std::string("\0x", 2));
    const std::string every = "k=\xE4\xB8\xAD &+%";
    EXPECT_EQ(Url::percentDecode(Url::percentEncode(every)), every);
}

TEST(UrlTest, SameOriginIsSchemeHostAndPort)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"http://a.com/x?q", "http://A.com:80/y#f", true},
        {"https://a.com/", "https://a.com:443/z", true},
        {"http://a.com:8080/", "http://a.com:8081/", false},
        {"http://a.com/", "http://b.a.com/", false},
        {"https://a.com/", "http://a.com/", false},
        {"http://a.com:443/", "https://a.com/", false},
        {"http://127.0.0.1:8080/", "http://localhost:8080/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Url::parse(c.a)->hasSameOrigin(*Url::parse(c.b)), c.same) << c.a << " " << c.b;
        EXPECT_EQ(Url::parse(c.b)->hasSameOrigin(*Url::parse(c.a)), c.same) << c.b << " " << c.a;
    }
}

// An address as a person wrote it becomes a URL escaped once: its host in IDNA's ASCII form, what a
// URL may not hold encoded, and the escapes it had kept as they were.
TEST(UrlTest, AWrittenAddressIsEscapedOnce)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://q.cn/路径/页面", "https://q.cn/%E8%B7%AF%E5%BE%84/%E9%A1%B5%E9%9D%A2"},
        {"http://例子.cn/a?q=值#段", "http://xn--fsqu00a.cn/a?q=%E5%80%BC#%E6%AE%B5"},
        {"http://例子.中国:8080/x", "http://xn--fsqu00a.xn--fiqs8s:8080/x"},
        {"http://u:p@Bücher.de", "http://u:p@xn--bcher-kva.de"},
        {"https://a.cn/%E8%B7%AF?x=%20", "https://a.cn/%E8%B7%AF?x=%20"},  // already escaped: once
        {"HTTP://Example.com/a_(b)", "HTTP://Example.com/a_(b)"},
        {"mailto:me@a.cn", "mailto:me@a.cn"},
        {"http://ПРИМЕР.РФ/a", "http://xn--e1afmkfd.xn--p1ai/a"},
        {"http://[::1]:9000/a", "http://[::1]:9000/a"},
        {"http://[::1:9000/a", std::nullopt},  // an IP literal that never closes
        {"http://例子..cn", std::nullopt},    // an empty label, which IDNA refuses
        {"http://a.cn/#x#y", "http://a.cn/#x%23y"},  // one fragment
        {"http://a.cn/100%", "http://a.cn/100%25"},  // a '%' that starts no escape
        {"http://a.cn/a b|c", "http://a.cn/a%20b%7Cc"},
    };
    for (const auto& [address, url] : cases)
        EXPECT_EQ(Url::fromWrittenAddress(address), url) << address;
}
