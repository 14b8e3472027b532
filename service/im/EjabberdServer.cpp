#include "service/im/EjabberdServer.h"

#include "service/im/ChildProcess.h"
#include "service/im/ProsodyServer.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Where Debian puts ejabberd's Erlang applications.
const char* kErlangLibraries = "/usr/lib/x86_64-linux-gnu";
// Installed with the package; we run the Erlang machine ourselves rather than through it, since it
// would switch to the package's user, who cannot reach our folder.
const char* kPackageMark = "/usr/sbin/ejabberdctl";

}  // namespace

EjabberdServer::EjabberdServer(std::string folder) : folder_(std::move(folder)) {}

EjabberdServer::~EjabberdServer()
{
    stop();
}

std::optional<std::string> EjabberdServer::addAccount(const std::string& user, const std::string& password)
{
    // Both go into Erlang source as binaries: nothing that could end one.
    auto unsafe = [](const std::string& text) {
        return text.empty() || text.find_first_of("@/ \"'&<>:\\\n") != std::string::npos;
    };
    if (unsafe(user) || unsafe(password))
        return "not a usable account name or password: " + user;
    accounts_.emplace_back(user, password);
    return std::nullopt;
}

std::optional<std::string> EjabberdServer::writeConfig() const
{
    std::error_code error;
    std::filesystem::create_directories(folder_ + "/database", error);
    if (error)
        return "cannot create " + folder_ + ": " + error.message();
    std::ofstream config(folder_ + "/ejabberd.yml", std::ios::trunc);
    // Loopback only and no TLS, as for the local Prosody; the same services the client uses there.
    config << "hosts:\n  - " << kDomain << "\n"
           << "loglevel: info\n"
           << "log_rotate_count: 0\n"
           << "listen:\n"
           << "  -\n"
           << "    port: " << port_ << "\n"
           << "    ip: \"127.0.0.1\"\n"
           << "    module: ejabberd_c2s\n"
           << "    starttls_required: false\n"
           << "auth_method: internal\n"
           << "access_rules:\n"
           << "  c2s:\n    allow: all\n"
           << "  room_creation:\n    allow: all\n"
           << "modules:\n"
           << "  mod_caps: {}\n"
           << "  mod_disco: {}\n"
           << "  mod_mam:\n    default: always\n"
           // Rooms are not anonymous, as the local Prosody's: occupants learn who is behind a nickname.
           << "  mod_muc:\n    host: \"conference.@HOST@\"\n    access_create: room_creation\n"
           << "    default_room_options:\n      anonymous: false\n"
           << "  mod_offline: {}\n"
           << "  mod_ping: {}\n"
           << "  mod_roster: {}\n"
           << "  mod_stream_mgmt: {}\n";
    config.close();
    if (!config)
        return "cannot write " + folder_ + "/ejabberd.yml";
    return std::nullopt;
}

std::string EjabberdServer::registrations() const
{
    std::string code;
    for (const auto& [user, password] : accounts_)
        code += "ejabberd_auth:try_register(<<\"" + user + "\">>, <<\"" + kDomain + "\">>, <<\"" + password + "\">>), ";
    return code + "file:write_file(\"" + folder_ + "/registered\", <<\"ok\">>).";
}

std::optional<std::string> EjabberdServer::start(std::chrono::milliseconds timeout)
{
    if (child_ > 0)
        return std::nullopt;
    std::optional<std::string> erl = ChildProcess::findProgram("erl");
    if (!erl || !std::filesystem::exists(kPackageMark))
        return "ejabberd is not installed (tools/install-deps.sh installs the Debian package ejabberd)";
    if (port_ == 0)
        port_ = ChildProcess::freeLoopbackPort();
    if (port_ == 0)
        return "no free port on 127.0.0.1";
    if (auto error = writeConfig())
        return error;
    std::error_code ignored;
    std::filesystem::remove(folder_ + "/registered", ignored);
    // One scheduler of each kind, none of them spinning while it waits for work: by default the Erlang
    // machine runs a spinning scheduler per core, and on a machine that is busy with other work (a
    // test suite run side by side) those threads wait for time slices at every hand-over between
    // them, so that starting took a minute instead of seconds and log-ins outlasted the client's wait.
    child_ = ChildProcess::spawn({*erl, "+S", "1:1", "+SDcpu", "1:1", "+SDio", "1", "+A", "1", "+sbwt", "none", "+sbwtdcpu",
                                  "none", "+sbwtdio", "none", "-noinput", "-noshell", "-mnesia", "dir",
                                  "\"" + folder_ + "/database\"", "-s", "ejabberd", "-eval", registrations()},
                                 folder_ + "/ejabberd.out",
                                 {"EJABBERD_CONFIG_PATH=" + folder_ + "/ejabberd.yml", "EJABBERD_LOG_PATH=" + logFile(),
                                  "ERL_LIBS=" + std::string(kErlangLibraries), "ERL_CRASH_DUMP=" + folder_ + "/erl_crash.dump",
                                  "HOME=" + folder_},
                                 folder_);
    if (child_ == 0)
        return "cannot start " + *erl;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Its own listener: should another program take the port first, ejabberd stops.
    while (!ChildProcess::listensOn(child_, port_) || !std::filesystem::exists(folder_ + "/registered")) {
        if (ChildProcess::waitForExit(child_, std::chrono::milliseconds(0))) {
            child_ = 0;
            return "ejabberd stopped while starting; see " + folder_ + "/ejabberd.out";
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            stop();
            return "ejabberd did not start in time; see " + logFile();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

void EjabberdServer::stop()
{
    if (child_ <= 0)
        return;
    // The Erlang machine takes SIGTERM as an orderly stop of every application.
    ChildProcess::stop(child_, std::chrono::seconds(10));
    child_ = 0;
}

void EjabberdServer::pause()
{
    ChildProcess::pause(child_);
}

void EjabberdServer::resume()
{
    ChildProcess::resume(child_);
}

void EjabberdServer::kill()
{
    if (child_ <= 0)
        return;
    ::kill(child_, SIGKILL);
    ChildProcess::waitForExit(child_, std::chrono::seconds(5));
    child_ = 0;
}
