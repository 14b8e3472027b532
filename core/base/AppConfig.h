#pragma once

// The app's compiled-in configuration, in one place: the hosts it talks to, its version number, the
// request-signing constants and the keys of the outside services it registers with at start-up.
//
// The hosts start at the local travel service and can be changed at run time (tests point them at a
// server on a free port, `corvel` at the hosts given on its command line). Set them on the main
// thread before the first request; everything else here is constant.

#include <string>
#include <string_view>
#include <vector>

class AppConfig {
public:
    // Hosts
    // The app API host without scheme, e.g. "127.0.0.1:8080"; requests go to appApiBase().
    static const std::string& appApiHost();
    static void setAppApiHost(std::string host);
    // "http://" followed by the app API host, without a trailing "/".
    static std::string appApiBase();
    // The mobile web site, scheme included, without a trailing "/", e.g. "http://127.0.0.1:8080".
    static const std::string& mobileWebHost();
    static void setMobileWebHost(std::string url);
    // The two domain names of the service's own web sites (one under .com, one under .cn).
    static const std::vector<std::string>& webDomains();
    static void setWebDomains(std::vector<std::string> domains);
    // The customer-service image host of the messaging service, scheme included, without a trailing
    // "/"; agents' avatars are under "/ossimages" there.
    static const std::string& customerServiceImageHost();
    static void setCustomerServiceImageHost(std::string url);
    // Back to the compiled-in hosts.
    static void resetHosts();

    // The app's version number, sent as `version_num` and used as the welcome-page version.
    static constexpr std::string_view versionNum = "10304";

    // Request signing, shared with the service: the key K closes the signed text; the digit table D
    // renders each timestamp digit as a punctuation character (only positions 0 to 9 are read).
    static constexpr std::string_view signKey =
        "iO,*8x[/kpBC3d`U5gZ.:#NAXY=s#2`&jOI'd,z8Viy$VijxXQ85gU}{3]o_2o9;-2bAN-/6Zw1V1ywf$*wD<NzyY8^J";
    static constexpr std::string_view signDigitTable = ":{~^@;|]*&+<,-_.>!'%`[?(=#/})";

    // Outside services registered at start-up.
    static constexpr std::string_view imAppKey = "corvel#corveltravel";
    static constexpr std::string_view imPushCertName = "corvel_apns_production";
    static constexpr std::string_view weChatAppId = "wx5c1e0d8a93b27f46";
    // The URL scheme through which the Alipay wallet returns to the app.
    static constexpr std::string_view paymentUrlScheme = "corvelpay";
    static constexpr std::string_view analyticsAppKey = "5f3a9c1e7b2d4068a1c3e5f7";
    static constexpr std::string_view analyticsChannel = "App Store";

    // The messaging account of the concierge (当地管家) that every chat talks to.
    static constexpr std::string_view conciergeAccount = "corvel_customerservice";
    // The customer-service back end's second agent persona; the chat shows it as "当地管家" as it
    // does the dispatcher ("调度员").
    static constexpr std::string_view secondAgentNickname = "柯维尔客服";

    AppConfig() = delete;
};

static_assert(AppConfig::signKey.size() == 92);
static_assert(AppConfig::signDigitTable.size() == 29);
