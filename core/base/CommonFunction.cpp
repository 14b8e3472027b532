#include "core/base/CommonFunction.h"

#include "core/base/AppConfig.h"
#include "core/base/ProgressOverlayObject.h"
#include "core/store/StorageCenter.h"
#include "core/net/RequestSign.h"
#include "platform/foundation/AsciiText.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/HttpCookieStorage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/im/ImClient.h"
#include "platform/sdk/AdvertisingIdentifier.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/WKProcessPool.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// Whether the URL's host is `domain` or lies under it ("m.corvel.com" under "corvel.com"); a domain
// written with a port ("127.0.0.1:8080") also asks for that port.
bool hostIsUnder(const Url& url, const std::string& domain)
{
    std::string name = domain;
    size_t colon = domain.rfind(':');
    if (colon != std::string::npos && domain.find(']', colon) == std::string::npos) {
        name = domain.substr(0, colon);
        if (std::to_string(url.effectivePort()) != domain.substr(colon + 1))
            return false;
    }
    name = asciiLowered(name);
    // An IPv6 address is written in brackets; the URL's host is the address alone.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    const std::string& host = url.host();
    if (name.empty())
        return false;
    return host == name || (host.size() > name.size() && host.ends_with(name) && host[host.size() - name.size() - 1] == '.');
}

const char* const kDayFormat = "yyyy-MM-dd";

// Every key that beforeSend writes: the common parameters and the signature over them.
constexpr std::string_view kSignedKeys[] = {"platform", "channel", "cv_timestamp", "version_num", "sys_version",
                                            "idfa", "device_token", "app_ticket", "sign"};

bool isSignedKey(std::string_view key)
{
    return std::find(std::begin(kSignedKeys), std::end(kSignedKeys), key) != std::end(kSignedKeys);
}

// The advertising identifier without its dashes, read once per run: a later change of the setting
// (or an identifier that only becomes available later) does not reach requests of this run.
const std::string& idfaText()
{
    static const std::string idfa = [] {
        std::string text;
        for (char c : AdvertisingIdentifier::uuidString()) {
            if (c != '-')
                text += c;
        }
        return text;
    }();
    return idfa;
}

void setFromStore(Value& parameters, const std::string& parameter, const std::string& storeKey)
{
    Value stored = StorageCenter::sharedInstance().getObjectForKey(storeKey);
    if (stored)
        parameters.set(parameter, stored);
}

std::string signatureOf(const std::string& parameterText)
{
    char sign[kRequestSignSize];
    RequestSign_build(parameterText.c_str(), sign);
    return sign;
}

} // namespace

Value CommonFunction::beforeSend(const Value& parameters)
{
    Value result = parameters.isDictionary() ? parameters : Value(Value::Dictionary{});
    // A caller's own "sign" would otherwise be signed and then replaced, leaving a signature that
    // covers a pair the request no longer carries.
    result.remove("sign");
    result.set("platform", "ios");
    result.set("channel", "appstore");
    result.set("cv_timestamp", getTimeStamp());
    result.set("version_num", AppConfig::versionNum);
    result.set("sys_version", UIDevice::currentDevice().systemVersion());
    result.set("idfa", idfaText());
    setFromStore(result, "device_token", "deviceToken");
    setFromStore(result, "app_ticket", "appTicket");
    result.set("sign", signatureOf(formatParameters(result)));
    return result;
}

std::string CommonFunction::formatParameters(const Value& parameters)
{
    std::string text;
    for (const auto& [key, value] : parameters.asDictionary()) {
        if (!text.empty())
            text += '&';
        text += key;
        text += '=';
        text += value.description();
    }
    return text;
}

namespace {

// The pairs of formatParameters with each key and value form-encoded: "#" would end the query, "%"
// start an escape, "&" and "=" split a value, "+" read as a space, and spaces and text beyond ASCII
// are no URL at all. The server decodes them back to the signed text.
std::string urlQueryText(const Value& parameters)
{
    std::string text;
    for (const auto& [key, value] : parameters.asDictionary()) {
        if (!text.empty())
            text += '&';
        text += Url::percentEncode(key);
        text += '=';
        text += Url::percentEncode(value.description());
    }
    return text;
}

std::string addressWithQuery(const std::string& url, const std::string& path, const std::string& query)
{
    std::string base = url;
    std::string fragment;
    if (!base.empty() && path.empty()) {
        size_t hash = base.find('#');
        if (hash != std::string::npos) {
            size_t secondHash = base.find('#', hash + 1);
            fragment = base.substr(hash, secondHash == std::string::npos ? std::string::npos : secondHash - hash);
            base.erase(hash);
        }
    }
    std::string address = base + path;
    char separator = address.find('?') == std::string::npos ? '?' : '&';
    return address + separator + query + fragment;
}

} // namespace

std::string CommonFunction::formatUrl(const std::string& url, const std::string& path, const Value& parameters)
{
    // The signed parameters carry the login ticket and the device's identifiers: another site's
    // address is left as the caller gave it.
    if (isOwnSite(url + path))
        return Url::escapedOnce(addressWithQuery(url, path, urlQueryText(beforeSend(parameters))));
    if (!parameters.isDictionary() || parameters.asDictionary().empty())
        return url + path;
    return addressWithQuery(url, path, urlQueryText(parameters));
}

std::string CommonFunction::withoutSignedParameters(const std::string& address)
{
    size_t hash = address.find('#');
    std::string fragment = hash == std::string::npos ? std::string() : address.substr(hash);
    std::string_view rest = std::string_view(address).substr(0, hash);
    size_t question = rest.find('?');
    if (question == std::string_view::npos)
        return address;
    std::string result(rest.substr(0, question));
    std::string_view query = rest.substr(question + 1);
    std::string kept;
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty() || isSignedKey(Url::percentDecode(pair.substr(0, pair.find('=')), true)))
            continue;
        kept += kept.empty() ? "" : "&";
        kept += pair;
    }
    if (!kept.empty())
        result += "?" + kept;
    return result + fragment;
}

namespace {

// The scheme and authority of the address as a URL of their own: the host lies there whatever the
// rest holds (text still to be encoded, a second "#"). Nothing when the address has no authority.
std::optional<Url> siteOf(std::string_view address)
{
    size_t authority = address.find("://");
    if (authority == std::string_view::npos)
        return std::nullopt;
    return Url::parse(address.substr(0, address.find_first_of("/?#", authority + 3)));
}

} // namespace

bool CommonFunction::isOwnSite(const std::string& address)
{
    std::optional<Url> url = siteOf(address);
    if (!url || (url->scheme() != "http" && url->scheme() != "https") || url->host().empty())
        return false;
    const auto& domains = AppConfig::webDomains();
    bool underDomain = std::any_of(domains.begin(), domains.end(), [&url](const std::string& domain) {
        return hostIsUnder(*url, domain);
    });
    if (underDomain)
        return true;
    std::optional<Url> mobileSite = Url::parse(AppConfig::mobileWebHost());
    return mobileSite && url->host() == mobileSite->host() && url->effectivePort() == mobileSite->effectivePort();
}

std::string CommonFunction::getTimeStamp()
{
    double milliseconds = Clock::now() * 1000;
    return std::to_string(milliseconds > 0 ? uint64_t(milliseconds) : 0);
}

std::string CommonFunction::getCurrentDate()
{
    return DateFormatter(kDayFormat).stringFromDate(Date{Clock::now()});
}

std::optional<Date> CommonFunction::getDateFromString(std::string_view text)
{
    return DateFormatter(kDayFormat).dateFromString(text);
}

Value CommonFunction::analyzeUrlString(std::string_view text)
{
    Value result = Value::Dictionary{};
    while (!text.empty()) {
        size_t amp = text.find('&');
        std::string_view piece = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (piece.empty())
            continue;
        size_t equals = piece.find('=');
        std::string_view key = piece.substr(0, equals);
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = piece.substr(equals + 1);
            value = value.substr(0, value.find('='));
        }
        result.set(std::string(key), std::string(value));
    }
    return result;
}

std::shared_ptr<WKProcessPool> CommonFunction::sharedWKProcessPool()
{
    static const std::shared_ptr<WKProcessPool> pool = std::make_shared<WKProcessPool>();
    return pool;
}

bool CommonFunction::isRequestSuccess(const Value& reply)
{
    return getRequestCode(reply) == "0";
}

std::string CommonFunction::getRequestCode(const Value& reply)
{
    const Value& code = reply["e"]["code"];
    return code ? code.description() : std::string();
}

std::string CommonFunction::getRequestDesc(const Value& reply)
{
    const Value& desc = reply["e"]["desc"];
    return desc ? desc.description() : std::string();
}

void CommonFunction::printLog(std::string_view)
{
}

void CommonFunction::logout()
{
    // A flush that failed keeps the log-out for a later write; a store that takes no change reads
    // as nobody logged in for now, but would bring the user back at a later start: said on the screen.
    StorageCenter& store = StorageCenter::sharedInstance();
    std::string refused = store.removeUserInfo() ? std::string() : store.refusalReason();
    if (!refused.empty())
        createAutoDimissTipsPanel("退出登录无法保存（" + refused + "）", 3, false);
    clearCookie();
    MainQueue::post([] {});
    ImClient::shared().chatService().logoutAsync(true, [](const ImError*) {});
}

void CommonFunction::clearCookie()
{
    HttpCookieStorage& storage = HttpCookieStorage::shared();
    for (const auto& cookie : storage.cookies())
        storage.deleteCookie(cookie);
}

// App-wide overlays

namespace {

constexpr CGSize kDefaultPanelSize = {200, 20};

// The view of the last screen in the stack of the navigation controller at the root of the
// delegate's window: after start-up the tab shell, whose view covers the whole window.
UIView* topScreenView()
{
    auto delegate = UIApplication::sharedApplication().delegate();
    auto window = delegate ? delegate->window() : nullptr;
    auto navigation = window ? std::dynamic_pointer_cast<UINavigationController>(window->rootViewController()) : nullptr;
    if (!navigation || navigation->viewControllers().empty())
        return nullptr;
    return navigation->viewControllers().back()->view().get();
}

std::shared_ptr<ProgressOverlay> showTextPanel(const std::string& text)
{
    UIView* view = topScreenView();
    if (!view)
        return nullptr;
    auto overlay = ProgressOverlay::showOn(view, true);
    overlay->setMode(OverlayMode::TextOnly);
    overlay->setTitleText(text);
    return overlay;
}

} // namespace

void CommonFunction::createAutoDimissTipsPanel(const std::string& text, double seconds, bool setDefaultSize)
{
    MainQueue::post([text, seconds, setDefaultSize] {
        auto overlay = showTextPanel(text);
        if (!overlay)
            return;
        if (setDefaultSize)
            overlay->setMinimumSize(kDefaultPanelSize);
        overlay->dismissAfter(seconds, true);
    });
}

void CommonFunction::createTipsPanel(const std::string& text, const std::shared_ptr<Value>& container)
{
    if (text.empty() || !container)
        return;
    MainQueue::post([text, container] {
        if (auto overlay = showTextPanel(text))
            container->set("hud", Value(std::make_shared<ProgressOverlayObject>(overlay)));
    });
}

void CommonFunction::hideTipsPanel(const std::shared_ptr<Value>& container)
{
    if (!container || !container->contains("hud"))
        return;
    if (auto entry = (*container)["hud"].asObjectOf<ProgressOverlayObject>())
        entry->overlay()->dismiss(true);
    container->remove("hud");
}
