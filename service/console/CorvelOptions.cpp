/*
 * Turns corvel's argument list into a CorvelOptions, rejecting an unknown option, a missing value
 * or a malformed one, and reports the reason as text. Small validators in the anonymous namespace
 * check numbers, screen sizes, HOST:PORT pairs and web addresses. parse() applies them option by
 * option, then checks the combinations, which depend on startsLocalService(). imDomain(),
 * defaultDataFolder() and usage() derive their text from the parsed options and from the
 * environment.
 */
#include "service/console/CorvelOptions.h"

#include <charconv>
#include <cstdlib>

namespace {

// The whole text must be a base-10 number within least..most inclusive. "12a" stops at 'a' and is
// refused, as are "", " 12" and "+12".
std::optional<long> wholeNumber(const std::string& text, long least, long most)
{
    long value = 0;
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

bool parseScreen(const std::string& text, CorvelOptions& options)
{
    // The first 'x' splits the text: "375x667" gives 375 and 667. "375x" (empty height) and
    // "3x6x7" (height "6x7") both fail. Options change only when both numbers are valid.
    size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    auto width = wholeNumber(text.substr(0, x), 1, 10000);
    auto height = wholeNumber(text.substr(x + 1), 1, 10000);
    if (!width || !height)
        return false;
    options.screenWidth = double(*width);
    options.screenHeight = double(*height);
    return true;
}

// "HOST:PORT" with a port from 1 to 65535 and no scheme or path.
bool isHostAndPort(const std::string& text)
{
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || text.find('/') != std::string::npos)
        return false;
    return wholeNumber(text.substr(colon + 1), 1, 65535).has_value();
}

bool isWebAddress(const std::string& text)
{
    for (const char* scheme : {"http://", "https://"}) {
        std::string_view prefix(scheme);
        if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

// An http:// or https:// address without its trailing "/"; nothing when it is none.
std::optional<std::string> webAddress(const std::string& text)
{
    std::string address = text;
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    if (!isWebAddress(address))
        return std::nullopt;
    return address;
}

} // namespace

std::optional<CorvelOptions> CorvelOptions::parse(const std::vector<std::string>& arguments, std::string& error)
{
    CorvelOptions options;
    // The default is set before the loop so that --data can replace it. A repeated option keeps
    // its last value.
    options.dataFolder = defaultDataFolder();
    // The port defaults to 0, and "--port 0" is allowed, so only this flag tells whether --port
    // was given.
    bool portGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            continue;
        }
        if (option == "--fresh") {
            options.fresh = true;
            continue;
        }
        bool takesValue = option == "--api-host" || option == "--web-host" || option == "--im-host" || option == "--port" ||
                          option == "--catalogue-site" || option == "--data" || option == "--screen" ||
                          option == "--script";
        if (!takesValue) {
            error = "unknown option \"" + option + "\"";
            return std::nullopt;
        }
        // Only an empty value is refused: "--data --fresh" takes "--fresh" as the folder.
        if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
            error = option + " needs a value";
            return std::nullopt;
        }
        // ++i consumes the value, so the loop continues with the option after it.
        const std::string& value = arguments[++i];
        if (option == "--api-host") {
            if (!isHostAndPort(value)) {
                error = "--api-host takes HOST:PORT, such as 127.0.0.1:8080, not \"" + value + "\"";
                return std::nullopt;
            }
            options.apiHost = value;
        } else if (option == "--im-host") {
            if (!isHostAndPort(value)) {
                error = "--im-host takes HOST:PORT of an XMPP server, such as 127.0.0.1:5222, not \"" + value + "\"";
                return std::nullopt;
            }
            options.imHost = value;
        } else if (option == "--web-host" || option == "--catalogue-site") {
            std::optional<std::string> address = webAddress(value);
            if (!address) {
                error = option + " takes an http:// or https:// address, not \"" + value + "\"";
                return std::nullopt;
            }
            (option == "--web-host" ? options.webHost : options.catalogueSite) = *address;
        } else if (option == "--port") {
            // 0 is accepted here and means a free port, unlike the 1..65535 of HOST:PORT.
            auto port = wholeNumber(value, 0, 65535);
            if (!port) {
                error = "--port takes a number from 0 to 65535, not \"" + value + "\"";
                return std::nullopt;
            }
            options.port = int(*port);
            portGiven = true;
        } else if (option == "--data") {
            options.dataFolder = value;
        } else if (option == "--screen") {
            if (!parseScreen(value, options)) {
                error = "--screen takes WIDTHxHEIGHT in points, such as 375x667, not \"" + value + "\"";
                return std::nullopt;
            }
        } else {
            // Only --script is left here, since takesValue allowed no other name.
            options.scriptFile = value;
        }
    }
    // These combinations are checked after the loop, so the order of the options does not matter.
    if (portGiven && !options.startsLocalService()) {
        error = "--port is for the local service, which does not start when --api-host and --web-host are given";
        return std::nullopt;
    }
    if (!options.catalogueSite.empty() && !options.apiHost.empty()) {
        error = "--catalogue-site is for the local service's catalogue, which the app does not ask when --api-host is given";
        return std::nullopt;
    }
    return options;
}

std::string CorvelOptions::imDomain() const
{
    std::string host = imHost.substr(0, imHost.rfind(':'));
    bool address = host.find_first_not_of("0123456789.") == std::string::npos || host.find(':') != std::string::npos ||
                   host.starts_with('[');
    return address ? "localhost" : host;
}

std::string CorvelOptions::defaultDataFolder()
{
    // XDG_STATE_HOME counts only when it is an absolute path. An empty or relative value falls
    // through to HOME.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/')
        return std::string(state) + "/corvel";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.local/state/corvel";
    // The last resort is relative, so it lands in the current working folder.
    return "corvel-data";
}

std::string CorvelOptions::usage()
{
    // The default shown in the text comes from the current environment, as parse() would use it.
    return "usage: corvel [options]\n"
           "Runs the Corvel app headless and takes commands, one a line, from standard input\n"
           "(type `help` for the list); after each command it shows the screen.\n"
           "\n"
           "  --api-host HOST:PORT  the app API to use (default: the local service)\n"
           "  --web-host URL        the mobile web site to use (default: the local service)\n"
           "  --im-host HOST:PORT   the XMPP server the chat uses, its accounts ACCOUNT@HOST (@localhost\n"
           "                        for an address); the concierge's commands then do not run\n"
           "                        (default: a local Prosody with the concierge on it)\n"
           "  --port N              the port of the local service (default: a free one)\n"
           "  --catalogue-site URL  the site the local catalogue's banners, products and articles\n"
           "                        link to, to try another site's pages (default: the local service)\n"
           "  --data DIR            where the app keeps its store and caches: a new or empty folder,\n"
           "                        or one that corvel made; one corvel at a time uses it\n"
           "                        (default: " + defaultDataFolder() + ")\n"
           "  --fresh               start with an empty store (empties the data folder, which is\n"
           "                        only ever one that corvel made)\n"
           "  --screen WxH          the screen's size in points (default: 375x667)\n"
           "  --script FILE         run the commands in FILE first, then read standard input\n"
           "  --help                this text\n";
}
