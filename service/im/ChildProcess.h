#pragma once

// ChildProcess starts and ends the programs of the local servers (Prosody, ejabberd) as child
// processes, with bounded waits: a program that hangs is killed, never waited for without end.
//
// Threads: any; the functions keep no state.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = delete;

    // The full path of `name` found on PATH.
    static std::optional<std::string> findProgram(const std::string& name);
    // Starts `arguments` with its output appended to `logFile`, `environment` ("NAME=value") added to
    // ours, in `folder` when given; 0 when it could not be started. The child gets SIGTERM when the
    // thread that started it ends, so with its process however that goes (a crash, a kill): no
    // server outlives the program that started it.
    static pid_t spawn(const std::vector<std::string>& arguments, const std::string& logFile,
                       const std::vector<std::string>& environment = {}, const std::string& folder = {});
    // Waits up to `timeout` for `pid` to end; true when it ended (and was reaped).
    static bool waitForExit(pid_t pid, std::chrono::milliseconds timeout, int* status = nullptr);
    // Stops `pid` where it is (SIGSTOP), its sockets open; resume() lets it carry on. Nothing for 0.
    static void pause(pid_t pid);
    static void resume(pid_t pid);
    // SIGTERM (to a stopped program as well), then SIGKILL when it has not ended after `grace`.
    static void stop(pid_t pid, std::chrono::milliseconds grace);
    // A port nobody listens on now: the kernel's pick for a socket bound to port 0 on 127.0.0.1.
    static int freeLoopbackPort();
    // Whether `pid` itself holds a socket that listens on `port` over IPv4. A picked port is only
    // free until someone binds it: another program may take it before the child does.
    static bool listensOn(pid_t pid, int port);
};
