// corvel: the Corvel app, headless, against the local travel service or given hosts. A person (or a
// script) types commands that act as a user would, and sees the screen after each one.
//
//     corvel [--api-host HOST:PORT] [--web-host URL] [--im-host HOST:PORT] [--port N]
//            [--catalogue-site URL] [--data DIR] [--fresh] [--screen WxH] [--script FILE] [--help]

#include "core/base/AppConfig.h"
#include "app/startup/main.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/im/ImClient.h"
#include "platform/im/XmppTransport.h"
#include "service/LocalService.h"
#include "service/im/LocalMessaging.h"
#include "service/im/MissingServerTransport.h"
#include "service/console/CommandLineReader.h"
#include "service/console/Console.h"
#include "service/console/CorvelDataFolder.h"
#include "service/console/CorvelOptions.h"
#include "tools/corvel/CommandReader.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A script is read whole before the app starts, so it has a bound, and so has each of its lines.
constexpr std::uintmax_t kMaxScriptBytes = 16 * 1024 * 1024;

// The script may be a pipe (`--script <(...)`), which has no size to ask for: the bound is kept as
// it is read.
std::optional<std::string> readScript(const std::string& path, std::vector<std::string>& lines)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return "the script " + path + " is a folder; give a file of commands, one a line";
    errno = 0;
    std::ifstream in(path);
    if (!in)
        return "cannot read the script " + path + (errno ? ": " + std::string(std::strerror(errno)) : "");
    CommandLineReader reader(in);
    std::string line;
    std::uintmax_t bytes = 0;
    for (;;) {
        auto result = reader.next(line);
        if (result == CommandLineReader::Result::End)
            break;
        if (result == CommandLineReader::Result::TooLong)
            return "line " + std::to_string(lines.size() + 1) + " of the script " + path + " is over " +
                   std::to_string(CommandLineReader::kMaxLineBytes) + " bytes";
        bytes += line.size() + 1;
        if (bytes > kMaxScriptBytes)
            return "the script " + path + " is over " + std::to_string(kMaxScriptBytes) + " bytes";
        lines.push_back(line);
    }
    if (in.bad())
        return "cannot read the script " + path;
    return std::nullopt;
}

// The system's reason why nothing can listen on 127.0.0.1:`port` ("Address already in use"); empty
// when something could.
std::string listenProblem(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::strerror(errno);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    int problem = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0)
        problem = errno;
    ::close(fd);
    return problem ? std::strerror(problem) : "";
}

// Points the app at the hosts given, and at the local service for those not given.
bool chooseHosts(const CorvelOptions& options, LocalService& service)
{
    if (options.startsLocalService() && !service.start(options.port)) {
        std::string reason = listenProblem(options.port);
        std::fprintf(stderr, "corvel: the local service cannot listen on 127.0.0.1:%d%s; give another port with "
                     "--port, or leave --port out for a free one\n",
                     options.port, reason.empty() ? "" : (": " + reason).c_str());
        return false;
    }
    AppConfig::setAppApiHost(options.apiHost.empty() ? service.apiHost() : options.apiHost);
    AppConfig::setMobileWebHost(options.webHost.empty() ? service.webHost() : options.webHost);
    // The local web site stands in for the service's own domains, so its pages carry the signed
    // common parameters as the real ones must.
    if (options.webHost.empty())
        AppConfig::setWebDomains({service.apiHost()});
    // It also stands in for the messaging service's image host, which keeps the agents' avatars.
    if (options.startsLocalService())
        AppConfig::setCustomerServiceImageHost(service.webHost());
    service.travel().catalogue().setPageSite(options.catalogueSite);
    return true;
}

// Points the app's chat at the XMPP server given, or at the local one started here with the concierge
// on it. A local server that cannot start leaves the chat without a server: the app still runs, its
// chat log-in fails at once with the reason, and `why` says what happened.
std::shared_ptr<ConciergeEnd> chooseMessaging(const CorvelOptions& options, std::unique_ptr<LocalMessaging>& local,
                                              std::string& why)
{
    if (!options.imHost.empty()) {
        ImClient::useTransport(std::make_shared<XmppTransport>(options.imHost, options.imDomain()));
        why = "the concierge's commands need the local messaging server, and corvel runs with --im-host " +
              options.imHost;
        return nullptr;
    }
    local = std::make_unique<LocalMessaging>(options.dataFolder + "/messaging");
    if (auto error = local->start()) {
        why = "the chat is unavailable: " + *error;
        local.reset();
        ImClient::useTransport(std::make_shared<MissingServerTransport>(*error));
        return nullptr;
    }
    ImClient::useTransport(std::make_shared<XmppTransport>(local->host(), ProsodyServer::kDomain));
    return local->concierge();
}

// Where the chat goes, for the banner.
std::string chatServer(const CorvelOptions& options, const LocalMessaging* local)
{
    if (!options.imHost.empty())
        return options.imHost;
    return local ? local->host() : "none";
}

} // namespace

int main(int argc, char** argv)
{
    std::string problem;
    auto options = CorvelOptions::parse(std::vector<std::string>(argv + 1, argv + argc), problem);
    if (!options) {
        std::fprintf(stderr, "corvel: %s\n\n%s", problem.c_str(), CorvelOptions::usage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(CorvelOptions::usage().c_str(), stdout);
        return 0;
    }
    std::vector<std::string> script;
    if (!options->scriptFile.empty()) {
        if (auto failure = readScript(options->scriptFile, script)) {
            std::fprintf(stderr, "corvel: %s\n", failure->c_str());
            return 2;
        }
    }
    std::unique_ptr<CorvelDataFolder> dataFolder = CorvelDataFolder::take(options->dataFolder, options->fresh, problem);
    if (!dataFolder) {
        std::fprintf(stderr, "corvel: %s\n", problem.c_str());
        return 1;
    }
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, options->screenWidth, options->screenHeight));
    LocalService service;
    if (!chooseHosts(*options, service))
        return 1;

    std::unique_ptr<LocalMessaging> messaging;
    std::string unavailable;
    std::shared_ptr<ConciergeEnd> concierge = chooseMessaging(*options, messaging, unavailable);

    std::printf("Corvel (柯维尔): app API http://%s, web site %s, chat (XMPP) %s, data in %s\n",
                AppConfig::appApiHost().c_str(), AppConfig::mobileWebHost().c_str(),
                chatServer(*options, messaging.get()).c_str(),
                options->dataFolder.c_str());
    if (concierge == nullptr)
        std::printf("%s\n", unavailable.c_str());
    std::printf("Type `help` for the commands, `quit` to end.\n\n");
    std::fflush(stdout);

    Console console(concierge, unavailable, options->startsLocalService() ? &service : nullptr);
    CommandReader reader(console, std::move(script));
    // The reader's first command runs once the application loop below has launched the app.
    reader.start();
    int result = corvelMain(argc, argv);
    // The app goes while the process's statics it reaches (window lists, queues) still live.
    UIApplication::sharedApplication().reset();
    RunLoop::main().runUntilIdle();
    return result;
}
