/*
 * Tests the request helpers of CommonFunction. beforeSend adds common keys to the caller's
 * parameters (channel, a millisecond time stamp, the advertising identifier without dashes,
 * platform, system version, version number, and the stored ticket and device token when present),
 * with the common keys winning on a clash, then adds "sign", made by RequestSign_build over
 * formatParameters of everything else. formatUrl puts that signed query into an address, but only
 * when isOwnSite accepts its host. The fixture fixes the clock and gives each test its own data
 * folder, so time stamps and stored values are known; it also covers day texts, query splitting
 * and the reply envelope.
 */
#include "core/base/CommonFunction.h"

#include "core/base/AppConfig.h"
#include "core/store/StorageCenter.h"
#include "core/net/RequestSign.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Url.h"
#include "platform/sdk/AdvertisingIdentifier.h"
#include "platform/ui/UIDevice.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

namespace {

// The identifier is read once per run, at the first request: set it before any test runs.
const bool identifierSet = [] {
    // Runs during static initialisation, before gtest starts any test, so the identifier is in
    // place before the first request reads it.
    AdvertisingIdentifier::setUuidString("6D92078A-8246-446D-B0D1-7D1BC7E5F4A1");
    return true;
}();

std::string signatureOf(const std::string& text)
{
    // The buffer is sized by kRequestSignSize; RequestSign_build writes the signature into it, and
    // the returned value becomes the string.
    char sign[kRequestSignSize];
    return RequestSign_build(text.c_str(), sign);
}

class CommonFunctionTest : public ::testing::Test {
protected:
    // 1465201234.5678 s is 1465201234567.8 ms, which truncates to the cv_timestamp "1465201234567"
    // in the expected texts.
    void SetUp() override { Clock::setManual(1465201234.5678); }
    void TearDown() override
    {
        Clock::setSystem();
        // Restores UTC after tests that change the zone for day texts.
        Clock::setTimeZone("UTC");
    }

    TempDataFolder dataFolder;
};

} // namespace

TEST_F(CommonFunctionTest, EmptyParametersGetExactlyTheCommonKeysSignedInOrder)
{
    ASSERT_TRUE(identifierSet);
    Value sent = CommonFunction::beforeSend(Value());

    Value withoutSign = sent;
    withoutSign.remove("sign");
    // Pairs are joined as key=value with '&', sorted by key, with no encoding of the values.
    std::string p = CommonFunction::formatParameters(withoutSign);
    EXPECT_EQ(p, "channel=appstore&cv_timestamp=1465201234567&idfa=6D92078A8246446DB0D17D1BC7E5F4A1"
                 "&platform=ios&sys_version=" + UIDevice::currentDevice().systemVersion() + "&version_num=10304");
    // The sign is the signature of exactly that sorted text, with the sign itself left out.
    EXPECT_EQ(sent["sign"].asString(), signatureOf(p));
}

TEST_F(CommonFunctionTest, StoredTicketAndTokenJoinTheCommonKeys)
{
    StorageCenter::sharedInstance().setObject("tok", "deviceToken", 2);
    StorageCenter::sharedInstance().setObject("tick", "appTicket", 1);
    UIDevice::currentDevice().setSystemVersion("8.4");

    Value sent = CommonFunction::beforeSend(Value::Dictionary{});
    Value withoutSign = sent;
    withoutSign.remove("sign");
    std::string p = CommonFunction::formatParameters(withoutSign);
    EXPECT_EQ(p, "app_ticket=tick&channel=appstore&cv_timestamp=1465201234567&device_token=tok"
                 "&idfa=6D92078A8246446DB0D17D1BC7E5F4A1&platform=ios&sys_version=8.4&version_num=10304");
    EXPECT_EQ(sent["sign"].asString(), signatureOf(p));
    // Puts back the version that later expected texts spell out as 9.3.
    UIDevice::currentDevice().setSystemVersion("9.3");
}

TEST_F(CommonFunctionTest, CallerKeysAreSortedAndCommonKeysWin)
{
    // "Page" sorts before the lower-case keys because keys are ordered by byte; the caller's
    // platform and sign are replaced, and "a&b=c" goes into the signed text unchanged.
    Value caller = Value::dictionary({{"platform", "android"}, {"page", 2}, {"mark", "m"}, {"Page", "P"},
                                      {"sign", "forged"}, {"q", "a&b=c"}});
    Value sent = CommonFunction::beforeSend(caller);
    EXPECT_EQ(sent["platform"], Value("ios"));
    EXPECT_NE(sent["sign"], Value("forged"));

    Value withoutSign = sent;
    withoutSign.remove("sign");
    std::string p = CommonFunction::formatParameters(withoutSign);
    EXPECT_EQ(p, "Page=P&channel=appstore&cv_timestamp=1465201234567&idfa=6D92078A8246446DB0D17D1BC7E5F4A1"
                 "&mark=m&page=2&platform=ios&q=a&b=c&sys_version=9.3&version_num=10304");
    EXPECT_EQ(sent["sign"].asString(), signatureOf(p));
}

TEST_F(CommonFunctionTest, SameMillisecondSameSignature)
{
    Value parameters = Value::dictionary({{"page", 1}});
    // Nothing random goes into the signature: the same parameters within the same millisecond sign
    // the same.
    EXPECT_EQ(CommonFunction::beforeSend(parameters)["sign"], CommonFunction::beforeSend(parameters)["sign"]);
    Clock::advance(0.001);
    EXPECT_NE(CommonFunction::beforeSend(parameters)["sign"], CommonFunction::beforeSend(Value())["sign"]);
}

TEST_F(CommonFunctionTest, IdentifierIsReadOncePerRun)
{
    std::string first = CommonFunction::beforeSend(Value())["idfa"].asString();
    // The identifier is cached at the first request of the run, so changing it afterwards, even to
    // empty, does not change what is sent.
    AdvertisingIdentifier::setUuidString("");
    EXPECT_EQ(CommonFunction::beforeSend(Value())["idfa"].asString(), first);
    AdvertisingIdentifier::setUuidString("11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(CommonFunction::beforeSend(Value())["idfa"].asString(), first);
    EXPECT_EQ(first.find('-'), std::string::npos);
}

TEST_F(CommonFunctionTest, TimeStampIsTruncatedMilliseconds)
{
    EXPECT_EQ(CommonFunction::getTimeStamp(), "1465201234567");
    Clock::setManual(0);
    // At clock zero the time stamp is "0", with no padding.
    EXPECT_EQ(CommonFunction::getTimeStamp(), "0");
}

TEST_F(CommonFunctionTest, FormatUrlPlacesTheSignedQuery)
{
    const std::string q = CommonFunction::formatParameters(CommonFunction::beforeSend(Value()));
    struct Case {
        const char* url;
        const char* path;
        std::string expected;
    };
    // The signed query goes before the fragment, joins an existing query with '&', keeps an empty
    // fragment's '#', and drops text after a second '#'.
    const Case cases[] = {
        {"http://m.corvel.com", "/User/index.html", "http://m.corvel.com/User/index.html?" + q},
        {"http://m.corvel.com/a#top", "", "http://m.corvel.com/a?" + q + "#top"},
        {"http://m.corvel.com/a?x=1#top", "", "http://m.corvel.com/a?x=1&" + q + "#top"},
        {"http://m.corvel.com/a#one#two", "", "http://m.corvel.com/a?" + q + "#one"},
        {"http://m.corvel.com/a#", "", "http://m.corvel.com/a?" + q + "#"},
        {"http://m.corvel.com/#frag", "/p", "http://m.corvel.com/#frag/p?" + q},
        {"http://m.corvel.com/s?x=1", "", "http://m.corvel.com/s?x=1&" + q},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommonFunction::formatUrl(c.url, c.path, Value()), c.expected) << c.url << " + " << c.path;
}

// The signed parameters carry the login ticket and the device's identifiers: every road that builds
// a page address signs only the service's own hosts, and leaves any other address as it was given.
TEST_F(CommonFunctionTest, OnlyTheServicesOwnHostsGetTheSignedParameters)
{
    StorageCenter::sharedInstance().setObject("tk-1001", "appTicket", 1);
    // A bare domain accepts that host and its subdomains at any port; a domain given with a port
    // accepts only that port; an IPv6 host is given in brackets.
    AppConfig::setWebDomains({"corvel.com", "127.0.0.1:8080", "[::1]:8080"});
    // The mobile web host is accepted only at its own port.
    AppConfig::setMobileWebHost("http://web.example:9000");
    struct Case {
        std::string address;
        bool own;
    };
    // Hosts compare without regard to case. Look-alike hosts, user info before '@', the domain
    // appearing only in the path or query, a backslash, schemes other than http and https,
    // addresses without a host and the empty string are all refused.
    const Case cases[] = {
        {"http://corvel.com/p", true},
        {"https://m.Corvel.COM/p?x=1#top", true},
        {"http://m.corvel.com:8443/p", true},        // an own host at any port
        {"http://127.0.0.1:8080/p", true},           // a domain given with its port
        {"http://web.example:9000/Ucenter/index.html", true},  // the mobile web site
        {"http://corvel.com/京都 1", true},          // the rest still to be encoded
        {"http://[::1]:8080/p", true},               // an IPv6 host
        {"http://127.0.0.1:8081/p", false},          // another port
        {"http://[::1]:8081/p", false},
        {"http://web.example/p", false},             // the mobile web site's host at another port
        {"http://partner.example/p?id=1", false},
        {"http://corvel.com.evil.example/p", false},  // look-alike hosts
        {"http://evilcorvel.com/p", false},
        {"http://corvel.com@evil.example/p", false},
        {"http://evil.example/corvel.com/p?next=http://corvel.com/", false},
        {"http://evil.example\\@corvel.com/p", false},
        {"javascript://corvel.com/%0Aalert(1)", false},
        {"ftp://corvel.com/p", false},
        {"/Product/index.html?id=1", false},         // no host
        {"corvel.com/p", false},
        {"mailto:service@corvel.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(CommonFunction::isOwnSite(c.address), c.own);
        std::string address = CommonFunction::formatUrl(c.address, "", Value());
        if (c.own) {
            // app_ticket sorts first among the signed keys, so in a signed address it is always
            // followed by '&'.
            EXPECT_NE(address.find("app_ticket=tk-1001&"), std::string::npos) << address;
            EXPECT_NE(address.find("&sign="), std::string::npos) << address;
        } else {
            // A refused address comes back byte for byte as given.
            EXPECT_EQ(address, c.address);
        }
    }
    // Another site keeps the caller's own pairs, and only those; a path is judged with its base.
    EXPECT_EQ(CommonFunction::formatUrl("http://partner.example/a#top", "", Value::dictionary({{"oid", "7"}})),
              "http://partner.example/a?oid=7#top");
    EXPECT_EQ(CommonFunction::formatUrl("http://partner.example", "/Order/index", Value()),
              "http://partner.example/Order/index");
    // The path is joined to the base before the host check, so the mobile web host with a path is
    // still signed.
    EXPECT_NE(CommonFunction::formatUrl("http://web.example:9000", "/Order/index", Value()).find("&sign="),
              std::string::npos);
    AppConfig::resetHosts();
}

// Each value of the query is encoded once, so that the server decodes exactly the text that was
// signed, and the address is one a web view takes as it stands.
TEST_F(CommonFunctionTest, FormatUrlEncodesEachValueOnceAndSignsItUnencoded)
{
    AppConfig::setWebDomains({"corvel.com"});
    // The values carry the query's reserved characters, a space, a multibyte character, and text
    // that already looks percent-encoded.
    const std::string values[] = {"tk+1/a==", "tk-1001&zz=1+q", "b%23c#x", "a b", "中", "%E4%B8%AD", "=&#%+ /"};
    for (const std::string& ticket : values) {
        SCOPED_TRACE(ticket);
        StorageCenter::sharedInstance().setObject(ticket, "appTicket", 1);
        std::string address = CommonFunction::formatUrl("http://m.corvel.com/a?x=1#sec", "",
                                                        Value::dictionary({{"oid", ticket}}));
        // escapedOnce leaving the address unchanged means no character is still waiting to be
        // encoded.
        EXPECT_EQ(Url::escapedOnce(address), address);
        auto url = Url::parse(address);
        ASSERT_TRUE(url) << address;
        EXPECT_EQ(url->fragment(), "sec");
        // analyzeUrlString does not decode, so each key and value is decoded here before it is
        // compared.
        Value pairs = CommonFunction::analyzeUrlString(url->query().value_or(""));
        Value query = Value::Dictionary{};
        for (const auto& [key, value] : pairs.asDictionary())
            query.set(Url::percentDecode(key), Url::percentDecode(value.asString()));
        EXPECT_EQ(query["app_ticket"], Value(ticket));
        EXPECT_EQ(query["oid"], Value(ticket));
        EXPECT_EQ(query["x"], Value("1"));
        std::string sign = query["sign"].asString();
        query.remove("sign");
        query.remove("x");  // the address's own pair, not the caller's
        // The signature covers the decoded caller and common pairs, so formatting them again gives
        // the signed text.
        EXPECT_EQ(sign, signatureOf(CommonFunction::formatParameters(query)));
    }
    AppConfig::resetHosts();
}

TEST_F(CommonFunctionTest, DayTextsFollowThePlatformTimeZone)
{
    Clock::setTimeZone("Asia/Shanghai");
    Clock::setManual(1465232400);  // 2016-06-06 17:00 UTC, 01:00 the next day in Shanghai
    EXPECT_EQ(CommonFunction::getCurrentDate(), "2016-06-07");

    // The day text parses to midnight in the platform's zone, as seconds since 1970; a one-digit
    // month or day gives the same result.
    auto midnight = CommonFunction::getDateFromString("2016-06-07");
    ASSERT_TRUE(midnight);
    EXPECT_EQ(midnight->secondsSince1970, 1465228800);  // 2016-06-06 16:00 UTC
    EXPECT_EQ(CommonFunction::getDateFromString("2016-6-7"), midnight);

    // Each of these is refused: missing parts, another separator, a month or day out of range,
    // trailing text, a doubled hyphen and a leading hyphen.
    for (const char* bad : {"", "2016-06", "2016/06/07", "2016-13-01", "2016-02-30", "2016-06-07x", "a-b-c",
                            "2016--06-07", "-2016-06-07"})
        EXPECT_FALSE(CommonFunction::getDateFromString(bad)) << bad;
}

TEST_F(CommonFunctionTest, AnalyzeUrlStringSplitsWithoutDecoding)
{
    // Empty segments are skipped, a key without '=' gets "", only the first '=' splits and the
    // text after a second '=' is dropped, a repeated key keeps its last value, and percent escapes
    // stay as they are.
    Value pairs = CommonFunction::analyzeUrlString("a=1&&flag&c=2=3&a=4&e=%E4%BA%AC");
    EXPECT_EQ(pairs, Value::dictionary({{"a", "4"}, {"flag", ""}, {"c", "2"}, {"e", "%E4%BA%AC"}}));
    EXPECT_EQ(CommonFunction::analyzeUrlString(""), Value(Value::Dictionary{}));
}

TEST_F(CommonFunctionTest, OneProcessPoolPerRun)
{
    auto pool = CommonFunction::sharedWKProcessPool();
    ASSERT_NE(pool, nullptr);
    // Every call returns the same pool.
    EXPECT_EQ(CommonFunction::sharedWKProcessPool(), pool);
}

TEST(ReplyEnvelope, CodeAndDescription)
{
    struct Case {
        const char* json;
        bool success;
        const char* code;
        const char* desc;
    };
    // Success needs "e.code" equal to zero as an integer, as the number 0.0 or as the text "0";
    // the text "0.0" fails. The code text is "<null>" for a null code and empty when "e" is
    // missing, is not an object, or the reply is not an object.
    const Case cases[] = {
        {R"({"e":{"code":0,"desc":"ok"},"data":{}})", true, "0", "ok"},
        {R"({"e":{"code":"0"}})", true, "0", ""},
        {R"({"e":{"code":0.0}})", true, "0", ""},
        {R"({"e":{"code":"0.0","desc":"坏"}})", false, "0.0", "坏"},
        {R"({"e":{"code":1001,"desc":"签名错误"}})", false, "1001", "签名错误"},
        {R"({"e":{"code":null}})", false, "<null>", ""},
        {R"({"data":{}})", false, "", ""},
        {R"({"e":"0"})", false, "", ""},
        {R"({"e":[0]})", false, "", ""},
        {R"([{"e":{"code":0}}])", false, "", ""},
        {R"("0")", false, "", ""},
    };
    for (const auto& c : cases) {
        Value reply = Value::fromJson(c.json);
        EXPECT_EQ(CommonFunction::isRequestSuccess(reply), c.success) << c.json;
        EXPECT_EQ(CommonFunction::getRequestCode(reply), c.code) << c.json;
        EXPECT_EQ(CommonFunction::getRequestDesc(reply), c.desc) << c.json;
    }
    EXPECT_FALSE(CommonFunction::isRequestSuccess(Value()));
}
