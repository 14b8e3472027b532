#include "platform/ui/NSDataDetector.h"

#include "platform/foundation/AsciiText.h"
#include "platform/foundation/Url.h"
#include "platform/ui/UIFont.h"

#include <libpsl.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

namespace {

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Characters that may stand in an address as people write them.
bool isAddressCharacter(char c)
{
    if (c <= ' ' || c >= 0x7F)
        return false;
    return std::string_view("<>\"{}|\\^`").find(c) == std::string_view::npos;
}

bool joinsWord(char c)
{
    return isAsciiAlnum(c) || std::string_view(".@-_/:%+~&=#?$*").find(c) != std::string_view::npos;
}

const psl_ctx_t* suffixList()
{
    // The newer of the built-in list and the system's list file; loaded once.
    static std::unique_ptr<psl_ctx_t, void (*)(psl_ctx_t*)> list(psl_latest(nullptr), psl_free);
    return list ? list.get() : psl_builtin();
}

// A code point of UTF-8 text and the bytes it takes; a byte that starts no valid sequence counts as
// one byte of U+FFFD.
struct CodePoint {
    UChar32 c;
    size_t size;
};

CodePoint codePointAt(std::string_view text, size_t at)
{
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80)
        return {byte, 1};
    int32_t i = int32_t(at);
    int32_t length = int32_t(std::min<size_t>(text.size(), size_t(INT32_MAX)));
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
    return {c < 0 ? 0xFFFD : c, size_t(i) - at};
}

// A letter, digit or mark of a script other than ASCII's: what a host label or a path written in
// that script is made of.
bool isScriptWordCharacter(UChar32 c)
{
    return c >= 0x80 && c != 0xFFFD && (u_isalnum(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0);
}

// A symbol outside ASCII, or a piece of an emoji sequence (joiner, variation selector, keycap, tag):
// a path may hold it ("https://a.cn/😀/x"), though one that ends an address is the text's own.
bool isPathSymbol(UChar32 c)
{
    if (c < 0x80 || c == 0xFFFD)
        return false;
    if ((U_GET_GC_MASK(c) & U_GC_S_MASK) != 0)
        return true;
    return c == 0x200D || c == 0x20E3 || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0020 && c <= 0xE007F);
}

// The code point that ends `run` and the bytes it takes.
CodePoint codePointBefore(std::string_view run)
{
    int32_t end = int32_t(std::min<size_t>(run.size(), size_t(INT32_MAX)));
    int32_t i = end;
    UChar32 c;
    U8_PREV(reinterpret_cast<const uint8_t*>(run.data()), 0, i, c);
    return {c < 0 ? 0xFFFD : c, size_t(end - i)};
}

// The run without trailing punctuation, symbols and closing brackets that close nothing inside it:
// "https://a.cn/x)。" and "https://a.cn/x😀" end at the "x".
std::string_view trimmedAddress(std::string_view run)
{
    long parentheses = std::count(run.begin(), run.end(), '(') - std::count(run.begin(), run.end(), ')');
    long brackets = std::count(run.begin(), run.end(), '[') - std::count(run.begin(), run.end(), ']');
    while (!run.empty()) {
        CodePoint last = codePointBefore(run);
        bool unbalanced = (last.c == ')' && parentheses < 0) || (last.c == ']' && brackets < 0);
        bool punctuation = last.c < 0x80 && std::string_view(".,;:!?'\"").find(char(last.c)) != std::string_view::npos;
        if (!unbalanced && !punctuation && !isPathSymbol(last.c))
            break;
        parentheses += last.c == ')';
        brackets += last.c == ']';
        run.remove_suffix(last.size);
    }
    return run;
}

bool startsWithIgnoringCase(std::string_view run, std::string_view prefix)
{
    return run.size() > prefix.size() && equalsIgnoringAsciiCase(run.substr(0, prefix.size()), prefix);
}

bool startsWithScheme(std::string_view run)
{
    for (std::string_view scheme : {"http://", "https://", "ftp://"}) {
        if (startsWithIgnoringCase(run, scheme))
            return true;
    }
    return false;
}

constexpr std::string_view kMailto = "mailto:";

size_t spanOf(std::string_view text, bool (*accepts)(char))
{
    size_t n = 0;
    while (n < text.size() && accepts(text[n]))
        ++n;
    return n;
}

bool isHostCharacter(char c)
{
    return isAsciiAlnum(c) || c == '-' || c == '.';
}

bool isMailboxCharacter(char c)
{
    return isHostCharacter(c) || c == '_' || c == '%' || c == '+';
}

std::string_view withoutTrailingDots(std::string_view host)
{
    while (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    return host;
}

// The host `run` begins with: labels joined by dots, each of ASCII letters or of another script's
// letters (digits and hyphens go with either). A label ends where its script changes, so the host
// of "例子.cn看看" is "例子.cn" and a Chinese sentence right after "example.com" stays out of it.
std::string_view hostAtStartOf(std::string_view run)
{
    enum class Script { None, Ascii, Other };
    size_t end = 0;
    size_t at = 0;
    while (at < run.size()) {
        Script script = Script::None;
        size_t label = at;
        while (at < run.size()) {
            CodePoint point = codePointAt(run, at);
            Script kind = point.c < 0x80 && std::isalpha(int(point.c)) ? Script::Ascii
                          : isScriptWordCharacter(point.c)             ? Script::Other
                                                                       : Script::None;
            bool neutral = point.c == '-' || (point.c >= '0' && point.c <= '9');
            if (!neutral && (kind == Script::None || (script != Script::None && kind != script)))
                break;
            if (!neutral)
                script = kind;
            at += point.size;
        }
        if (at == label)
            break;
        end = at;
        if (at >= run.size() || run[at] != '.')
            break;
        ++at;
    }
    return run.substr(0, end);
}

// A host of at least two well-formed labels whose last label is a top-level domain of the public
// suffix list (in any script: "例子.中国").
bool isLinkableHost(std::string_view host)
{
    size_t lastDot = host.rfind('.');
    if (lastDot == std::string_view::npos)
        return false;
    for (size_t start = 0; start <= host.size();) {
        size_t dot = std::min(host.find('.', start), host.size());
        std::string_view label = host.substr(start, dot - start);
        if (label.empty() || label.front() == '-' || label.back() == '-')
            return false;
        start = dot + 1;
    }
    std::string tld;
    std::string_view last = host.substr(lastDot + 1);
    icu::UnicodeString::fromUTF8(icu::StringPiece(last.data(), int32_t(last.size()))).toLower().toUTF8String(tld);
    if (std::all_of(tld.begin(), tld.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // A text's links mostly share their top-level domain: the last answer is asked of the list once.
    thread_local std::string lastTld;
    thread_local bool lastAnswer = false;
    if (tld == lastTld)
        return lastAnswer;
    const psl_ctx_t* list = suffixList();
    lastAnswer = list && psl_is_public_suffix2(list, tld.c_str(), PSL_TYPE_ICANN | PSL_TYPE_NO_STAR_RULE);
    lastTld = std::move(tld);
    return lastAnswer;
}

// The length of what follows a host as part of its address: a port, path, query and fragment,
// written in any script and with any symbols, up to white space, punctuation outside ASCII ("，")
// or a character no address holds.
size_t restOfAddress(std::string_view rest)
{
    if (rest.empty() || std::string_view(":/?#").find(rest.front()) == std::string_view::npos)
        return 0;
    size_t at = 0;
    while (at < rest.size()) {
        CodePoint point = codePointAt(rest, at);
        bool holds = point.c < 0x80 ? isAddressCharacter(char(point.c))
                                    : isScriptWordCharacter(point.c) || isPathSymbol(point.c);
        if (!holds)
            break;
        at += point.size;
    }
    return at;
}

// The IP literal that a scheme's host may be ("[::1]", "[2001:db8::1]"): its length, or 0.
size_t ipLiteralAtStartOf(std::string_view run)
{
    if (run.empty() || run.front() != '[')
        return 0;
    auto isLiteralCharacter = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.'; };
    size_t end = 1 + spanOf(run.substr(1), isLiteralCharacter);
    if (end >= run.size() || run[end] != ']' || run.substr(1, end - 1).find(':') == std::string_view::npos)
        return 0;
    return end + 1;
}

// What the text from a word start (`rest`) begins with: a link of `length` bytes and its URL, or no
// link and the bytes in which no other link can start either. A start that is no link costs only the
// look at its host part, and an address that does not make a URL is passed over whole, so failed
// starts never rescan the text.
struct Start {
    size_t length = 0;
    std::optional<std::string> url;
};

Start linkAtStartOf(std::string_view rest)
{
    Start none{codePointAt(rest, 0).size, std::nullopt};
    size_t prefix = startsWithIgnoringCase(rest, kMailto) ? kMailto.size() : 0;
    std::string_view run = rest.substr(prefix);
    size_t mailboxEnd = spanOf(run, isMailboxCharacter);
    if (mailboxEnd < run.size() && run[mailboxEnd] == '@') {
        std::string_view domain = run.substr(mailboxEnd + 1);
        domain = withoutTrailingDots(domain.substr(0, spanOf(domain, isHostCharacter)));
        if (mailboxEnd == 0 || !isLinkableHost(domain))
            return none;
        size_t length = mailboxEnd + 1 + domain.size();
        return {prefix + length, "mailto:" + std::string(run.substr(0, length))};
    }
    if (prefix > 0)
        return none;
    size_t schemeLength = startsWithScheme(rest) ? rest.find("://") + 3 : 0;
    std::string_view afterScheme = rest.substr(schemeLength);
    size_t literal = schemeLength > 0 ? ipLiteralAtStartOf(afterScheme) : 0;
    std::string_view host = literal > 0 ? afterScheme.substr(0, literal) : hostAtStartOf(afterScheme);
    if (schemeLength > 0 ? host.empty() : !isLinkableHost(host))
        return none;
    size_t hostEnd = schemeLength + host.size();
    size_t scanned = hostEnd + restOfAddress(rest.substr(hostEnd));
    std::string_view address = trimmedAddress(rest.substr(0, scanned));
    std::optional<std::string> url = Url::fromWrittenAddress(schemeLength > 0 ? std::string(address)
                                                                              : "http://" + std::string(address));
    if (!url)
        return {scanned, std::nullopt};
    return {address.size(), std::move(url)};
}

// People write an address right after a colon or a list number's full stop ("链接:https://a.cn",
// "1.https://a.cn", "见:www.a.cn"), where that character would otherwise join it to the word before.
// After a full stop only a scheme opens one: "a.b.cn" is one host, not a word and a host.
bool opensAfterSeparator(std::string_view text, size_t at)
{
    char before = text[at - 1];
    std::string_view rest = text.substr(at);
    return before == ':' || (before == '.' && (startsWithScheme(rest) || startsWithIgnoringCase(rest, kMailto)));
}

// Where a link may start: a letter or digit that does not continue a word. An ASCII one may follow
// a Chinese character directly ("请看www.example.com"); one of another script only white space or
// punctuation, as its own script gives no word borders.
bool isLinkStart(std::string_view text, size_t at, UChar32 previous)
{
    if (isAsciiAlnum(text[at]))
        return at == 0 || !joinsWord(text[at - 1]) || opensAfterSeparator(text, at);
    if (!isScriptWordCharacter(codePointAt(text, at).c))
        return false;
    return at == 0 || ((!joinsWord(text[at - 1]) || text[at - 1] == ':') && !isScriptWordCharacter(previous));
}

} // namespace

std::vector<NSTextCheckingResult> NSDataDetector::matchesInString(std::string_view text) const
{
    std::vector<NSTextCheckingResult> results;
    size_t i = 0;
    size_t counted = 0;  // the prefix whose UTF-16 length `location` holds
    long location = 0;
    UChar32 previous = 0;
    while (i < text.size()) {
        if (!isLinkStart(text, i, previous)) {
            CodePoint point = codePointAt(text, i);
            previous = point.c;
            i += point.size;
            continue;
        }
        Start start = linkAtStartOf(text.substr(i));
        if (!start.url) {
            i += start.length;
            previous = codePointBefore(text.substr(0, i)).c;
            continue;
        }
        location += utf16Length(text.substr(counted, i - counted));
        counted = i;
        results.push_back({NSTextCheckingType::Link, {location, long(utf16Length(text.substr(i, start.length)))},
                           std::move(*start.url)});
        i += start.length;
        previous = 0;
    }
    return results;
}
