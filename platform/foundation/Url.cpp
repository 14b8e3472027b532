/*
 * Parses and resolves URLs by first cutting text into scheme, authority, path, query and fragment
 * with splitReference, then building a Url through fromParts, which takes host and port out of the
 * authority and composes the text. resolve merges a relative reference with this URL's parts and
 * removes dot segments before calling fromParts. The escaping helpers work on raw text instead:
 * withAsciiHost replaces the host found by hostSpan with its IDNA ASCII form, and escapedBytes
 * then escapes each byte that may not stand where it is. percentEncode and percentDecode are
 * separate byte-level codecs for query keys and values.
 */
#include "platform/foundation/Url.h"
#include "platform/foundation/AsciiText.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

namespace {

bool isAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isUnreserved(char c)
{
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c)
{
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Characters that may stand somewhere in a URL; where exactly is checked by the parser.
bool isUrlCharacter(char c)
{
    return isUnreserved(c) || isSubDelimiter(c) || std::string_view(":/?#[]@%").find(c) != std::string_view::npos;
}

// A scheme starts with a letter and goes on with letters, digits, '+', '-' or '.'; "1http" and
// empty text are refused, so the colon then stays in the path.
bool isScheme(std::string_view text)
{
    if (text.empty() || !isAlpha(text[0]))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; });
}

// A reference split as RFC 3986 appendix B splits one; nothing when it holds a character that may
// not stand where it is.
struct Reference {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

std::optional<Reference> splitReference(std::string_view text)
{
    // One character outside the URL set anywhere, such as a space or a byte beyond ASCII, refuses
    // the whole text before any splitting.
    if (!std::all_of(text.begin(), text.end(), isUrlCharacter))
        return std::nullopt;
    Reference reference;
    // Parts are cut off in the order fragment, query, scheme, authority, so a '?' inside the
    // fragment stays there.
    size_t hash = text.find('#');
    if (hash != std::string_view::npos) {
        reference.fragment = std::string(text.substr(hash + 1));
        if (reference.fragment->find('#') != std::string::npos)
            return std::nullopt;
        text = text.substr(0, hash);
    }
    size_t question = text.find('?');
    if (question != std::string_view::npos) {
        reference.query = std::string(text.substr(question + 1));
        text = text.substr(0, question);
    }
    size_t colon = text.find(':');
    // The colon counts only before the first '/', so in "a/b:c" it belongs to the path; with no
    // '/' at all, find returns npos and any colon qualifies.
    if (colon != std::string_view::npos && colon < text.find('/') && isScheme(text.substr(0, colon))) {
        reference.scheme = asciiLowered(text.substr(0, colon));
        text = text.substr(colon + 1);
    }
    // For "//h/p" the authority is "h" and the path "/p"; for "//h" the path is empty.
    if (text.starts_with("//")) {
        size_t end = text.find('/', 2);
        reference.authority = std::string(text.substr(2, end == std::string_view::npos ? end : end - 2));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    reference.path = std::string(text);
    // Brackets belong to an IPv6 host only.
    auto hasBracket = [](std::string_view part) { return part.find_first_of("[]") != std::string_view::npos; };
    if (hasBracket(reference.path) || hasBracket(reference.query.value_or("")) || hasBracket(reference.fragment.value_or("")))
        return std::nullopt;
    return reference;
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view input)
{
    std::string output;
    while (!input.empty()) {
        // Each pass removes a leading piece of input and appends at most one segment, so the loop
        // ends; a leading "../" or "./" is dropped, so "../a" becomes "a".
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            size_t slash = output.rfind('/');
            output.erase(slash == std::string::npos ? 0 : slash);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // Copies the next segment with its leading '/', up to the following '/'.
            size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            std::string_view segment = input.substr(0, next);
            output += segment;
            input.remove_prefix(segment.size());
        }
    }
    return output;
}

}  // namespace

// The text is kept exactly as given, so absoluteString returns it rather than the composed form.
std::optional<Url> Url::parse(std::string_view text)
{
    auto reference = splitReference(text);
    if (!reference || !reference->scheme)
        return std::nullopt;
    auto url = fromParts(*reference->scheme, reference->authority, reference->path, reference->query, reference->fragment);
    if (url)
        url->text_ = std::string(text);
    return url;
}

std::optional<Url> Url::resolve(std::string_view text) const
{
    auto reference = splitReference(text);
    if (!reference)
        return std::nullopt;
    if (reference->scheme)
        return fromParts(*reference->scheme, reference->authority, removeDotSegments(reference->path),
                         reference->query, reference->fragment);
    if (reference->authority)
        return fromParts(scheme_, reference->authority, removeDotSegments(reference->path), reference->query,
                         reference->fragment);
    // An empty path, as in "#top", keeps the base path, and the base query unless the reference
    // brings its own.
    if (reference->path.empty())
        return fromParts(scheme_, authority_, path_, reference->query ? reference->query : query_, reference->fragment);
    if (reference->path.starts_with('/'))
        return fromParts(scheme_, authority_, removeDotSegments(reference->path), reference->query, reference->fragment);
    std::string merged;
    if (authority_ && path_.empty())
        merged = "/" + reference->path;
    else
        merged = path_.substr(0, path_.rfind('/') + 1) + reference->path;
    return fromParts(scheme_, authority_, removeDotSegments(merged), reference->query, reference->fragment);
}

std::optional<Url> Url::fromParts(std::string scheme, std::optional<std::string> authority, std::string path,
                                  std::optional<std::string> query, std::optional<std::string> fragment)
{
    // Without an authority, a path that begins with "//" would read back as one.
    if (!authority && path.starts_with("//"))
        path.insert(0, "/.");
    Url url;
    url.scheme_ = std::move(scheme);
    url.authority_ = std::move(authority);
    url.path_ = std::move(path);
    url.query_ = std::move(query);
    url.fragment_ = std::move(fragment);
    // A bad host or port refuses the whole Url, so each Url returned has host_ and port_ taken
    // from authority_.
    if (!url.splitAuthority())
        return std::nullopt;
    url.text_ = url.compose();
    return url;
}

// Takes host and port out of the authority "userinfo@host:port".
bool Url::splitAuthority()
{
    if (!authority_)
        return true;
    std::string_view rest = *authority_;
    // The last '@' ends the user information, so an '@' inside it does not move the host.
    size_t at = rest.rfind('@');
    if (at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    std::string_view portText;
    // For "user@[::1]:8080" the host is "::1" and the port 8080; anything but ':' after ']' is
    // refused.
    if (rest.starts_with('[')) {
        size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return false;
        host_ = asciiLowered(rest.substr(1, close - 1));
        std::string_view after = rest.substr(close + 1);
        if (!after.empty() && after[0] != ':')
            return false;
        portText = after.empty() ? after : after.substr(1);
    } else {
        // Without brackets the port follows the last ':'; a host still holding '[', ']', '@' or
        // ':' is refused.
        size_t colon = rest.rfind(':');
        host_ = asciiLowered(rest.substr(0, colon));
        portText = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (host_.find_first_of("[]@:") != std::string::npos)
            return false;
    }
    if (portText.empty())
        return true;
    // At most five digits keep stoi within int range; the value must also not pass 65535.
    if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), isDigit))
        return false;
    int port = std::stoi(std::string(portText));
    if (port > 65535)
        return false;
    port_ = port;
    return true;
}

std::string Url::compose() const
{
    std::string text = scheme_ + ":";
    if (authority_)
        text += "//" + *authority_;
    text += path_;
    if (query_)
        text += "?" + *query_;
    if (fragment_)
        text += "#" + *fragment_;
    return text;
}

int Url::effectivePort() const
{
    if (port_)
        return *port_;
    if (scheme_ == "http")
        return 80;
    if (scheme_ == "https")
        return 443;
    return -1;
}

bool Url::hasSameOrigin(const Url& other) const
{
    return scheme_ == other.scheme_ && host_ == other.host_ && effectivePort() == other.effectivePort();
}

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Writes '%' and two upper-case hex digits, high nibble first: a space, 0x20, becomes "%20"; the
// unsigned cast keeps bytes above 0x7F from indexing with a negative value.
void appendEscape(std::string& text, char c)
{
    auto byte = static_cast<unsigned char>(c);
    text += '%';
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
}

// Where the authority of "scheme://authority/..." lies in the text; empty when it has none.
std::pair<size_t, size_t> authoritySpan(std::string_view text)
{
    size_t colon = text.find(':');
    if (colon == std::string_view::npos || !isScheme(text.substr(0, colon)) || text.substr(colon + 1, 2) != "//")
        return {0, 0};
    size_t start = colon + 3;
    size_t end = text.find_first_of("/?#", start);
    return {start, end == std::string_view::npos ? text.size() : end};
}

} // namespace

std::string Url::percentEncode(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (isUnreserved(c))
            result += c;
        else
            appendEscape(result, c);
    }
    return result;
}

namespace {

// The host in IDNA's ASCII form (UTS #46, non-transitional, as browsers map it); nothing for a name
// IDNA refuses.
std::optional<std::string> idnaAscii(std::string_view host)
{
    // An all-ASCII host, an empty one or an IPv6 literal included, is returned unchanged without
    // IDNA's checks.
    bool ascii = std::all_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return std::string(host);
    // Made once: an IDNA object is immutable and may be used from any thread.
    static const std::unique_ptr<UIDNA, void (*)(UIDNA*)> idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* made = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status);
        return std::unique_ptr<UIDNA, void (*)(UIDNA*)>(U_SUCCESS(status) ? made : nullptr, uidna_close);
    }();
    // If the IDNA object could not be made, every non-ASCII host is refused.
    if (!idna || host.size() > 253 * 4)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    char out[256];
    int32_t length = uidna_nameToASCII_UTF8(idna.get(), host.data(), int32_t(host.size()), out, sizeof out, &info, &status);
    // Any IDNA error flag, such as from the bidi or ContextJ checks requested at creation, refuses
    // the name, and so does output that fills the buffer.
    if (U_FAILURE(status) || info.errors != 0 || length <= 0 || length >= int32_t(sizeof out))
        return std::nullopt;
    return std::string(out, size_t(length));
}

// Where the host lies in the authority of the address: after the user information, before the
// port; empty when the address has no authority.
std::pair<size_t, size_t> hostSpan(std::string_view text)
{
    auto [authorityStart, authorityEnd] = authoritySpan(text);
    std::string_view authority = text.substr(authorityStart, authorityEnd - authorityStart);
    size_t at = authority.rfind('@');
    // Without an authority both ends are 0, so the span is empty and withAsciiHost returns the
    // text unchanged.
    size_t hostStart = at == std::string_view::npos ? 0 : at + 1;
    size_t hostEnd = hostStart < authority.size() && authority[hostStart] == '['
                         ? std::min(authority.find(']', hostStart), authority.size())
                         : std::min(authority.find(':', hostStart), authority.size());
    return {authorityStart + hostStart, authorityStart + hostEnd};
}

// The text with its host in IDNA's ASCII form; nothing when the host is no name IDNA takes.
std::optional<std::string> withAsciiHost(std::string_view text)
{
    auto [hostStart, hostEnd] = hostSpan(text);
    std::optional<std::string> host = idnaAscii(text.substr(hostStart, hostEnd - hostStart));
    if (!host)
        return std::nullopt;
    return std::string(text.substr(0, hostStart)) + *host + std::string(text.substr(hostEnd));
}

// Every byte that may not stand in a URL escaped, what was escaped already kept (see escapedOnce).
std::string escapedBytes(std::string_view text)
{
    auto [authorityStart, authorityEnd] = authoritySpan(text);
    bool inFragment = false;
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool keep = isUrlCharacter(c);
        // A '%' stays only before two hex digits, so "%zz" becomes "%25zz"; the exchange keeps the
        // first '#' and escapes every later one.
        if (c == '%')
            keep = i + 2 < text.size() && asciiHexValue(text[i + 1]) >= 0 && asciiHexValue(text[i + 2]) >= 0;
        else if (c == '#')
            keep = !std::exchange(inFragment, true);
        else if (c == '[' || c == ']')
            keep = i >= authorityStart && i < authorityEnd;
        // Output holds only URL characters and valid escapes, so a second run changes nothing.
        if (keep)
            result += c;
        else
            appendEscape(result, c);
    }
    return result;
}

} // namespace

std::string Url::escapedOnce(std::string_view text)
{
    // A host IDNA refuses keeps its bytes, escaped: no server answers to it, and the load says so.
    std::optional<std::string> ascii = withAsciiHost(text);
    return escapedBytes(ascii ? std::string_view(*ascii) : text);
}

std::optional<std::string> Url::fromWrittenAddress(std::string_view address)
{
    std::optional<std::string> ascii = withAsciiHost(address);
    if (!ascii)
        return std::nullopt;
    std::string text = escapedBytes(*ascii);
    // Unlike escapedOnce, the result must also parse, which needs a scheme and a valid authority.
    return parse(text) ? std::optional(text) : std::nullopt;
}

std::string Url::percentDecode(std::string_view text, bool plusAsSpace)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // '+' is tested before '%', so with plusAsSpace "a+b" gives "a b" while "%2B" still gives
        // '+'.
        if (c == '+' && plusAsSpace) {
            result += ' ';
            continue;
        }
        int high = c == '%' && i + 2 < text.size() ? asciiHexValue(text[i + 1]) : -1;
        int low = high >= 0 ? asciiHexValue(text[i + 2]) : -1;
        if (low < 0) {
            result += c;
            continue;
        }
        // "%41" gives 4 * 16 + 1 = 65, 'A'; skipping both digits means a decoded '%' is not
        // decoded again, so "%2541" gives "%41".
        result += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return result;
}
