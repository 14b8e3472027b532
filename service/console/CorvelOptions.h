#pragma once

// The command line of the `corvel` program:
//
//     corvel [--api-host HOST:PORT] [--web-host URL] [--im-host HOST:PORT] [--port N]
//            [--catalogue-site URL] [--data DIR] [--fresh] [--screen WxH] [--script FILE] [--help]
//
// Without --api-host or --web-host the program starts the local travel service itself (on --port N,
// else on a free port) and takes the missing hosts from it; --catalogue-site puts the pages its
// catalogue links to on another site. Without --im-host it starts the local messaging server
// (Prosody) and the concierge on it.

#include <optional>
#include <string>
#include <vector>

struct CorvelOptions {
    std::string apiHost;   // "HOST:PORT"; empty: the local service
    std::string webHost;   // "http://HOST[:PORT]" without a trailing "/"; empty: the local service
    std::string imHost;    // "HOST:PORT" of an XMPP server; empty: the local messaging server
    int port = 0;          // for the local service; 0 picks a free one
    std::string catalogueSite;  // "http://HOST[:PORT]" the local catalogue links to; empty: itself
    std::string dataFolder;
    bool fresh = false;
    double screenWidth = 375;
    double screenHeight = 667;
    std::string scriptFile;
    bool help = false;

    // The options of `arguments` (without the program's name), or the reason they are wrong in
    // `error`. The data folder defaults to defaultDataFolder().
    static std::optional<CorvelOptions> parse(const std::vector<std::string>& arguments, std::string& error);
    // $XDG_STATE_HOME/corvel, else ~/.local/state/corvel, else ./corvel-data.
    static std::string defaultDataFolder();
    static std::string usage();

    bool startsLocalService() const { return apiHost.empty() || webHost.empty(); }
    // The accounts' domain on the --im-host server: its host name, or "localhost" for an address
    // (a server reached by its address is one of this machine's stand-ins).
    std::string imDomain() const;
};
