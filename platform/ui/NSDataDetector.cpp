#include "platform/ui/NSDataDetector.h"

#include "platform/foundation/AsciiText.h"
#include "platform/ui/UIFont.h"

#include <libpsl.h>

#include <algorithm>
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

bool isHostLabel(std::string_view label)
{
    if (label.empty() || label.front() == '-' || label.back() == '-')
        return false;
    return std::all_of(label.begin(), label.end(), [](char c) { return isAsciiAlnum(c) || c == '-'; });
}

const psl_ctx_t* suffixList()
{
    // The newer of the built-in list and the system's list file; loaded once.
    static std::unique_ptr<psl_ctx_t, void (*)(psl_ctx_t*)> list(psl_latest(nullptr), psl_free);
    return list ? list.get() : psl_builtin();
}

// A host of at least two labels whose last label is a top-level domain of the public suffix list.
bool isLinkableHost(std::string_view host)
{
    size_t lastDot = host.rfind('.');
    if (lastDot == std::string_view::npos)
        return false;
    for (size_t start = 0; start <= host.size();) {
        size_t dot = std::min(host.find('.', start), host.size());
        if (!isHostLabel(host.substr(start, dot - start)))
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

bool startsWithScheme(std::string_view run)
{
    for (std::string_view scheme : {"http://", "https://", "ftp://"}) {
        if (run.size() > scheme.size() && equalsIgnoringAsciiCase(run.substr(0, scheme.size()), scheme) &&
            isAsciiAlnum(run[scheme.size()]))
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

// The link that the text from a word start (`rest`) begins with: its length and its URL. A start
// that is no link costs only the look at its host part, so failed starts never rescan the text.
std::optional<std::pair<size_t, std::string>> linkAtStartOf(std::string_view rest)
{
    auto wholeRun = [&] { return trimmedAddress(rest.substr(0, spanOf(rest, isAddressCharacter))); };
    if (startsWithScheme(rest)) {
        std::string_view run = wholeRun();
        return std::pair{run.size(), std::string(run)};
    }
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
    std::string_view host = withoutTrailingDots(run.substr(0, spanOf(run, isHostCharacter)));
    if (!isLinkableHost(host))
        return std::nullopt;
    run = wholeRun();
    return std::pair{run.size(), "http://" + std::string(run)};
}

} // namespace

std::vector<NSTextCheckingResult> NSDataDetector::matchesInString(std::string_view text) const
{
    std::vector<NSTextCheckingResult> results;
    size_t i = 0;
    size_t counted = 0;  // the prefix whose UTF-16 length `location` holds
    long location = 0;
    while (i < text.size()) {
        // A link starts a word: never in the middle of letters, digits or an address's punctuation,
        // but right after an opening bracket, a quote or a Chinese character.
        bool wordStart = i == 0 || !joinsWord(text[i - 1]);
        if (!wordStart || !isAsciiAlnum(text[i])) {
            ++i;
            continue;
        }
        auto link = linkAtStartOf(text.substr(i));
        if (!link) {
            ++i;
            continue;
        }
        location += utf16Length(text.substr(counted, i - counted));
        counted = i;
        results.push_back({NSTextCheckingType::Link, {location, long(link->first)}, std::move(link->second)});
        i += link->first;
    }
    return results;
}
