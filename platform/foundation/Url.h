#pragma once

// Url is an absolute URL split into its parts, Foundation's NSURL for what the app asks of one: the
// scheme, host, port, path, query and fragment, the absolute text, and a relative reference resolved
// against it. It also holds the percent-encoding the app uses.
//
// Parsing is strict in the way NSURL's is: text with a space, a control character, a byte outside
// ASCII or one of '"<>\^`{|}' is not a URL (encode it first); a bad port or a second '#' neither.
// A '%' that does not start an escape is let through, as browsers do. A Url is a plain value: copy
// it freely, from any thread.

#include <optional>
#include <string>
#include <string_view>

class Url {
public:
    // An absolute URL ("scheme:..."), or nothing when the text is not one.
    static std::optional<Url> parse(std::string_view text);

    // The reference (absolute, or relative such as "../b?q" or "#top") resolved against this URL as
    // a browser resolves a link; nothing when the reference holds characters a URL may not.
    std::optional<Url> resolve(std::string_view reference) const;

    // Parts. The scheme and host are lower-cased; the others stand as written, escapes kept.
    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }  // without the brackets of an IPv6 address
    std::optional<int> port() const { return port_; }
    int effectivePort() const;  // the port, else 80 for http and 443 for https, else -1
    const std::string& path() const { return path_; }  // "" for "http://a"
    const std::optional<std::string>& query() const { return query_; }  // without the '?'
    const std::optional<std::string>& fragment() const { return fragment_; }  // without the '#'

    // The whole text: as parsed, or composed after resolving.
    const std::string& absoluteString() const { return text_; }

    bool operator==(const Url& other) const { return text_ == other.text_; }
    // Whether both name the same server: the same scheme, host and effective port.
    bool hasSameOrigin(const Url& other) const;

    // A key or value of a form-encoded query, percent-encoded: only A-Z a-z 0-9 - . _ ~ stay; every
    // other byte of the UTF-8 text, space, '&', '=', '+' and '%' among them, is written "%XX"
    // (upper-case hex).
    static std::string percentEncode(std::string_view text);

    // The one writer of an address as a person or a page writes it ("https://例子.cn/路径?q=值"): the
    // text as a URL, escaped once. The host goes in its IDNA ASCII form ("xn--..."); a byte that may
    // not stand in a URL (a space, a control character, text beyond ASCII, '"<>\^`{|}') and a '%'
    // that starts no escape become "%XX"; a valid escape, the first '#' (the fragment) and the
    // brackets of an IPv6 host stay as they are, a further '#' and a bracket elsewhere are escaped.
    // An address written with valid escapes comes back unchanged, so escaping twice is escaping
    // once. A host IDNA refuses keeps its bytes, escaped (no server answers to it).
    static std::string escapedOnce(std::string_view text);
    // The same, for an address that must come out a URL: nothing when IDNA refuses the host or the
    // result is no URL.
    static std::optional<std::string> fromWrittenAddress(std::string_view address);

    // Replaces each "%XX" escape by its byte; a '%' without two hex digits after it stays as it is.
    // '+' becomes a space only when asked (form-encoded text).
    static std::string percentDecode(std::string_view text, bool plusAsSpace = false);

private:
    Url() = default;
    static std::optional<Url> fromParts(std::string scheme, std::optional<std::string> authority, std::string path,
                                        std::optional<std::string> query, std::optional<std::string> fragment);
    bool splitAuthority();
    std::string compose() const;

    std::string text_;
    std::string scheme_;
    std::optional<std::string> authority_;  // as written, userinfo included
    std::string host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};
