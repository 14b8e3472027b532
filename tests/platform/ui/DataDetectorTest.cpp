#include "platform/ui/NSDataDetector.h"

#include <gtest/gtest.h>

namespace {

struct Found {
    long location;
    long length;
    std::string url;
    bool operator==(const Found&) const = default;
};

void PrintTo(const Found& found, std::ostream* out)
{
    *out << "{" << found.location << ", " << found.length << ", " << found.url << "}";
}

std::vector<Found> links(const std::string& text)
{
    std::vector<Found> found;
    for (const auto& match : NSDataDetector().matchesInString(text))
        found.push_back({match.range.location, match.range.length, match.URL});
    return found;
}

// A text and the links found in it.
struct Case {
    std::string text;
    std::vector<Found> found;
};

void expectLinks(const std::vector<Case>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(links(c.text), c.found) << c.text;
}

} // namespace

TEST(DataDetectorTest, FindsAddressesAsAPersonSeesThem)
{
    expectLinks({
        {"see https://example.com/a?b=1#c now", {{4, 27, "https://example.com/a?b=1#c"}}},
        {"HTTP://Example.com", {{0, 18, "HTTP://Example.com"}}},
        {"www.corvel.cn/trip", {{0, 18, "http://www.corvel.cn/trip"}}},
        {"go to example.com.", {{6, 11, "http://example.com"}}},            // sentence full stop left out
        {"(see http://x.org/a_(b))", {{5, 18, "http://x.org/a_(b)"}}},       // balanced bracket kept, outer dropped
        {"请看www.example.com谢谢", {{2, 15, "http://www.example.com"}}},   // Chinese on both sides, ranges in UTF-16
        {"😊http://a.io", {{2, 11, "http://a.io"}}},                        // the emoji is two units
        {"mail me@corvel.com, thanks", {{5, 13, "mailto:me@corvel.com"}}},
        {"a.com and b.net", {{0, 5, "http://a.com"}, {10, 5, "http://b.net"}}},
        {"example.com:8080/x", {{0, 18, "http://example.com:8080/x"}}},
        // Not links: unknown top-level domains, numbers, a scheme with nothing after it, words.
        {"readme.txt", {}},
        {"price 3.50 or 1.2.3.4", {}},
        {"http:// and https://", {}},
        {"no links here", {}},
        {"", {}},
        {"a..com", {}},
    });
}

// Addresses written in other scripts are found whole and given escaped once, and the text around
// them stays out: a Chinese word after an ASCII host, full-width punctuation, an emoji.
TEST(DataDetectorTest, FindsAddressesWrittenInAnyScriptWhole)
{
    expectLinks({
        {"看 https://q.cn/路径/页面", {{2, 18, "https://q.cn/%E8%B7%AF%E5%BE%84/%E9%A1%B5%E9%9D%A2"}}},
        {"https://q.cn/搜?词=北京，好", {{0, 19, "https://q.cn/%E6%90%9C?%E8%AF%8D=%E5%8C%97%E4%BA%AC"}}},
        {"看 例子.cn 吧", {{2, 5, "http://xn--fsqu00a.cn"}}},
        {"（例子.中国/页）。", {{1, 7, "http://xn--fsqu00a.xn--fiqs8s/%E9%A1%B5"}}},
        {"http://例子.cn看看", {{0, 12, "http://xn--fsqu00a.cn"}}},
        {"https://q.cn/a😊b", {{0, 17, "https://q.cn/a%F0%9F%98%8Ab"}}},
        {"请看www.example.com/路径谢谢", {{2, 20, "http://www.example.com/%E8%B7%AF%E5%BE%84%E8%B0%A2%E8%B0%A2"}}},
        {"https://q.cn/%E8%B7%AF", {{0, 22, "https://q.cn/%E8%B7%AF"}}},
        {"例子.看看", {}},  // no such top-level domain
    });
}

// Where a person sees a link: right after ASCII punctuation as after a space, behind "mailto:", with
// symbols inside its path, under an international host in any case, at an IPv6 literal.
TEST(DataDetectorTest, FindsAddressesWhereverAPersonSeesThem)
{
    expectLinks({
        {"链接:https://a23.cn/x", {{3, 16, "https://a23.cn/x"}}},
        {"链接：https://a23.cn/x", {{3, 16, "https://a23.cn/x"}}},
        {"1.https://a25.cn/x", {{2, 16, "https://a25.cn/x"}}},
        {"见:www.a19.cn", {{2, 10, "http://www.a19.cn"}}},
        {"email:me@a18.cn", {{6, 9, "mailto:me@a18.cn"}}},
        {"mailto:me@a6.cn", {{0, 15, "mailto:me@a6.cn"}}},
        {"写信 MAILTO:me@a6.cn。", {{3, 15, "mailto:me@a6.cn"}}},
        {"https://a14.cn/😀/x", {{0, 19, "https://a14.cn/%F0%9F%98%80/x"}}},
        {"https://a.cn/♥️/👍🏽x", {{0, 21, "https://a.cn/%E2%99%A5%EF%B8%8F/%F0%9F%91%8D%F0%9F%8F%BDx"}}},
        {"看https://a.cn/x😀", {{1, 14, "https://a.cn/x"}}},  // an emoji after the address is the text's
        {"ПРИМЕР.РФ", {{0, 9, "http://xn--e1afmkfd.xn--p1ai"}}},
        {"http://ПРИМЕР.РФ/путь", {{0, 21, "http://xn--e1afmkfd.xn--p1ai/%D0%BF%D1%83%D1%82%D1%8C"}}},
        {"http://[::1]:9000/a", {{0, 19, "http://[::1]:9000/a"}}},
        {"(http://[2001:db8::1])", {{1, 20, "http://[2001:db8::1]"}}},
        // Not links: a time, a file name after a stop, a bracket that never closes, "mailto:" alone.
        {"12:30", {}},
        {"a.readme:txt", {}},
        {"http://[::1", {}},
        {"mailto:", {}},
    });
}

TEST(DataDetectorTest, LongHostileTextStaysLinear)
{
    // Many failed starts in one run must not each rescan the rest of the text.
    std::string text;
    for (int i = 0; i < 50000; ++i)
        text += "a(";
    text += " x.com";
    auto found = links(text);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].url, "http://x.com");

    // Nor may a long tail of closing brackets be recounted for each one dropped.
    found = links("http://x.com/a" + std::string(100000, ')'));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].url, "http://x.com/a");

    // Nor may hosts that switch script at every letter rescan the run from each letter.
    text.clear();
    for (int i = 0; i < 50000; ++i)
        text += "一a";
    found = links(" " + text + ".cn");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].url, "http://a.cn");

    // Nor may an address that makes no URL be read again from each colon or stop inside it.
    for (std::string piece : {"a:http://b:c", "x.http://b:c"}) {
        text.clear();
        for (int i = 0; i < 20000; ++i)
            text += piece;
        found = links(text + " x.com");
        ASSERT_EQ(found.size(), 1u) << piece;
        EXPECT_EQ(found[0].url, "http://x.com") << piece;
    }
}
