#include "platform/ui/NSDataDetector.h"

#include "platform/foundation/AsciiText.h"
#include "platform/foundation/Url.h"
#include "platform/ui/UIFont.h"

#include <libpsl.h>
#include <unicode/uchar.h>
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

// The run without trailing punctuation and closing brackets that close nothing inside it.
std::string_view trimmedAddress(std::string_view run)
{
    long parentheses = std::count(run.begin(), run.end(), '(') - std::count(run.begin(), run.end(), ')');
    long brackets = std::count(run.begin(), run.end(), '[') - std::count(run.begin(), run.end(), ']');
    while (!run.empty()) {
        char last = run.back();
        bool unbalanced = (last == ')' && parentheses < 0) || (last == ']' && brackets < 0);
        if (!unbalanced && std::string_view(".,;:!?'\"").find(last) == std::string_view::npos)
            break;
        parentheses += last == ')';
        brackets += last == ']';
        run.remove_suffix(1);
    }
    return run;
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
// that script is made of. Punctuation (，。), symbols, emoji and spaces end an address.
bool isScriptWordCharacter(UChar32 c)
{
    return c >= 0x80 && c != 0xFFFD && (u_isalnum(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0);
}

bool startsWithScheme(std::string_view run)
{
    for (std::string_view scheme : {"http://", "https://", "ftp://"}) {
        if (run.size() > scheme.size() && equalsIgnoringAsciiCase(run.substr(0, scheme.size()), scheme))
            return true;
    }
    return false;
}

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
    std::string tld = asciiLowered(host.substr(lastDot + 1));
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
// written in any script, up to white space or a character no address holds.
size_t restOfAddress(std::string_view rest)
{
    if (rest.empty() || std::string_view(":/?#").find(rest.front()) == std::string_view::npos)
        return 0;
    size_t at = 0;
    while (at < rest.size()) {
        CodePoint point = codePointAt(rest, at);
        bool holds = point.c < 0x80 ? isAddressCharacter(char(point.c)) : isScriptWordCharacter(point.c);
        if (!holds)
            break;
        at += point.size;
    }
    return at;
}

// The link that the text from a word start (`rest`) begins with: its length and its URL. A start
// that is no link costs only the look at its host part, so failed starts never rescan the text.
std::optional<std::pair<size_t, std::string>> linkAtStartOf(std::string_view rest)
{
    std::string_view run = rest;
    size_t mailboxEnd = spanOf(run, isMailboxCharacter);
    if (mailboxEnd < run.size() && run[mailboxEnd] == '@') {
        std::string_view domain = run.substr(mailboxEnd + 1);
        domain = withoutTrailingDots(domain.substr(0, spanOf(domain, isHostCharacter)));
        if (!isLinkableHost(domain))
            return std::nullopt;
        size_t length = mailboxEnd + 1 + domain.size();
        return std::pair{length, "mailto:" + std::string(run.substr(0, length))};
    }
    size_t schemeLength = startsWithScheme(rest) ? rest.find("://") + 3 : 0;
    std::string_view host = hostAtStartOf(rest.substr(schemeLength));
    if (schemeLength > 0 ? host.empty() : !isLinkableHost(host))
        return std::nullopt;
    size_t hostEnd = schemeLength + host.size();
    std::string_view address = trimmedAddress(rest.substr(0, hostEnd + restOfAddress(rest.substr(hostEnd))));
    std::optional<std::string> url = Url::fromWrittenAddress(schemeLength > 0 ? std::string(address)
                                                                              : "http://" + std::string(address));
    if (!url)
        return std::nullopt;
    return std::pair{address.size(), std::move(*url)};
}

// Where a link may start: a letter or digit that does not continue a word. An ASCII one may follow
// a Chinese character directly ("请看www.example.com"); one of another script only white space or
// punctuation, as its own script gives no word borders.
bool isLinkStart(std::string_view text, size_t at, UChar32 previous)
{
    if (isAsciiAlnum(text[at]))
        return at == 0 || !joinsWord(text[at - 1]);
    if (!isScriptWordCharacter(codePointAt(text, at).c))
        return false;
    return at == 0 || (!joinsWord(text[at - 1]) && !isScriptWordCharacter(previous));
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
        CodePoint point = codePointAt(text, i);
        if (!isLinkStart(text, i, previous)) {
            previous = point.c;
            i += point.size;
            continue;
        }
        auto link = linkAtStartOf(text.substr(i));
        if (!link) {
            previous = point.c;
            i += point.size;
            continue;
        }
        location += utf16Length(text.substr(counted, i - counted));
        counted = i;
        results.push_back({NSTextCheckingType::Link, {location, long(utf16Length(text.substr(i, link->first)))},
                           std::move(link->second)});
        i += link->first;
        previous = 0;
    }
    return results;
}
