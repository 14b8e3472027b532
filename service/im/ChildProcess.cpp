/*
 * Starts, watches and ends child processes without keeping any state: each function works from a
 * pid or a name. spawn() prepares argv and the environment before forking, and the child then only
 * redirects its standard streams and signals before exec. stop() and waitForExit() bound every
 * wait by polling. freeLoopbackPort() and listensOn() pick a port and then confirm that the child
 * itself is listening on it, using /proc.
 */
#include "service/im/ChildProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process's own environment, copied into the child's by spawn().
extern char** environ;

std::optional<std::string> ChildProcess::findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // With PATH unset, /usr/bin and /bin are searched. The first executable candidate wins.
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

pid_t ChildProcess::spawn(const std::vector<std::string>& arguments, const std::string& logFile,
                          const std::vector<std::string>& environment, const std::string& folder)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Ours, less what `environment` sets anew, then `environment`; made before the fork, as the
    // child may only make async-signal-safe calls.
    std::vector<char*> envp;
    for (char** variable = environ; *variable; ++variable) {
        bool replaced = false;
        for (const std::string& setting : environment)
            replaced = replaced || std::strncmp(*variable, setting.c_str(), setting.find('=') + 1) == 0;
        if (!replaced)
            envp.push_back(*variable);
    }
    for (const std::string& setting : environment)
        envp.push_back(const_cast<char*>(setting.c_str()));
    envp.push_back(nullptr);
    // O_CLOEXEC closes this descriptor at exec, while the dup2 copies made on stdout and stderr
    // stay open in the child.
    int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0)
        return 0;
    // The parent's pid is read before the fork so the child can detect that the parent died before
    // prctl took effect, when PDEATHSIG would never fire.
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        int input = ::open("/dev/null", O_RDONLY);
        ::dup2(input, STDIN_FILENO);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        // A parent that blocks the stop signals to sigwait on them must not pass that on: the child
        // would never hear our SIGTERM.
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(log);
    // A failed fork (-1) is reported as 0, like a log file that could not be opened.
    return pid > 0 ? pid : 0;
}

bool ChildProcess::waitForExit(pid_t pid, std::chrono::milliseconds timeout, int* status)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int ignored = 0;
    while (true) {
        // This polls every 10 ms with WNOHANG. ECHILD means there is nothing left to reap, which
        // counts as ended. A zero timeout makes a single check.
        pid_t result = ::waitpid(pid, status ? status : &ignored, WNOHANG);
        if (result == pid || (result < 0 && errno == ECHILD))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ChildProcess::pause(pid_t pid)
{
    if (pid > 0)
        ::kill(pid, SIGSTOP);
}

void ChildProcess::resume(pid_t pid)
{
    if (pid > 0)
        ::kill(pid, SIGCONT);
}

void ChildProcess::stop(pid_t pid, std::chrono::milliseconds grace)
{
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);  // a stopped program would act on nothing
    if (!waitForExit(pid, grace)) {
        ::kill(pid, SIGKILL);
        // After SIGKILL the wait is bounded too, at five seconds.
        waitForExit(pid, std::chrono::seconds(5));
    }
}

int ChildProcess::freeLoopbackPort()
{
    // Binding to port 0 lets the kernel pick. The socket is closed before returning, so the port
    // is free again, and 0 means no port was found.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool ChildProcess::listensOn(pid_t pid, int port)
{
    // The kernel's table of IPv4 sockets: "sl local_address rem_address st ... inode", addresses as
    // hexadecimal "ADDRESS:PORT", state 0A for listening.
    std::set<std::string> listeners;
    // The first line is a header and is skipped. A local address such as "0100007F:1F90" has port
    // 0x1F90 = 8080.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        size_t colon = local.find(':');
        if (!fields || state != "0A" || colon == std::string::npos)
            continue;
        if (std::strtol(local.c_str() + colon + 1, nullptr, 16) == port)
            listeners.insert("socket:[" + inode + "]");
    }
    if (listeners.empty())
        return false;
    // The child may end while we look: every step reports rather than throws.
    std::error_code error;
    // A descriptor listening on the port reads as the link "socket:[INODE]" under /proc/PID/fd. If
    // the process is gone, the iterator reports an error and the result is false.
    std::filesystem::directory_iterator entry("/proc/" + std::to_string(pid) + "/fd", error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        std::error_code unreadable;
        if (listeners.contains(std::filesystem::read_symlink(entry->path(), unreadable).string()))
            return true;
    }
    return false;
}
