#pragma once

// Helpers of the whole app, as class operations: the common request parameters and their signature,
// page URLs that carry them, the app API's reply envelope, day texts, the query-text splitter, the
// shared process pool of the newer web view, the diagnostic sink and the log-out.
//
// Main thread only: the idfa text and the process pool are filled on first use without a lock.

#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class WKProcessPool;

class CommonFunction {
public:
    // Request parameters and page URLs
    // A new dictionary: the caller's entries (nil or a non-dictionary counts as none), then the
    // common parameters replacing caller entries of the same key, then `sign` over all of them.
    static Value beforeSend(const Value& parameters);
    // "key=value" pairs, keys in byte order, joined with "&"; nothing is escaped. Values that are not
    // texts are written as their description.
    static std::string formatParameters(const Value& parameters);
    // The one way to write a page address: `url` + `path` with "?" (or "&" when a "?" is there) and
    // the signed parameters; a fragment of `url` moves behind the query when `path` is empty. Each
    // key and value of the query is percent-encoded as the app API's query is (a ticket may hold any
    // text, "+", "#" and "&" included), while the signature covers them unencoded, and the address
    // as a whole is escaped once (Url::escapedOnce), ready for a web view. Only an address of the
    // service's own hosts (isOwnSite) gets the common parameters and the signature: any other comes
    // back exactly as given, with only the caller's own parameters, if any.
    static std::string formatUrl(const std::string& url, const std::string& path, const Value& parameters);
    // The address with every pair that beforeSend adds (the common parameters, the login ticket,
    // the device's identifiers and `sign`) taken out of its query, so that it can leave the app.
    // Other pairs stay as they are, in their order, and so does the fragment; a query left empty
    // loses its "?".
    static std::string withoutSignedParameters(const std::string& address);
    // Whether the address is an http or https page of the service's own hosts: a host that is one of
    // its web domains or lies under one (at the domain's port when the domain names one), or the host
    // and port of the mobile web site the app is configured with. The one rule for what the login
    // ticket may reach: only these addresses are signed, only their pages get the bridge, and links
    // to them are shared without the signed parameters. Only the scheme and the authority are read
    // (the rest may be text still to be encoded); an address without them is no own page.
    static bool isOwnSite(const std::string& address);
    // Milliseconds since 1970 in decimal.
    static std::string getTimeStamp();

    // Day texts ("yyyy-MM-dd" in the platform's time zone)
    static std::string getCurrentDate();
    // Midnight of the day that `text` names, or nothing when it is not a "yyyy-MM-dd" day.
    static std::optional<Date> getDateFromString(std::string_view text);

    // "a=1&b=2" to {"a": "1", "b": "2"}: empty pieces skipped, a piece without "=" maps to "", text
    // after a second "=" dropped, later keys win, nothing decoded.
    static Value analyzeUrlString(std::string_view text);

    // The one process pool that every newer web view of the run shares.
    static std::shared_ptr<WKProcessPool> sharedWKProcessPool();

    // The reply envelope {"e": {"code", "desc"}, "data"}
    static bool isRequestSuccess(const Value& reply);  // code's text is "0"
    static std::string getRequestCode(const Value& reply);  // "" when missing
    static std::string getRequestDesc(const Value& reply);  // "" when missing

    // Diagnostics go here and are discarded.
    static void printLog(std::string_view text);

    // Log-out: the user scope of the store, every cookie, and the messaging client's session.
    static void logout();
    static void clearCookie();

    // App-wide overlays, over the view of the top screen of the window's navigation controller, so
    // that they stay while the user changes tabs or opens a screen. Each posts its work to the main
    // queue and returns at once; nothing is shown while the window has no such screen.
    // A one-line text hidden after `seconds`; `setDefaultSize` gives it a minimum of 200 x 20 points.
    static void createAutoDimissTipsPanel(const std::string& text, double seconds, bool setDefaultSize);
    // A one-line text that stays until hideTipsPanel; kept in `container` under "hud" (as a
    // ProgressOverlayObject). Nothing happens for an empty text or without a container.
    static void createTipsPanel(const std::string& text, const std::shared_ptr<Value>& container);
    // Hides the overlay kept under "hud" and removes the entry, whatever it holds. Runs at once;
    // main thread only.
    static void hideTipsPanel(const std::shared_ptr<Value>& container);

    CommonFunction() = delete;
};
