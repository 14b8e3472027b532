#pragma once

// Runs the built programs (`corvel`, `corvel-service`) as a person would, for the end-to-end tests:
// with a script, an input, a data folder; and reads back what they printed, command by command.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// The path of a program built beside the tests (build/corvel for build/tests/test_e2e).
std::string builtProgram(const std::string& name);

// Whether the screen (or any answer) shows `text`.
inline bool shows(const std::string& screen, const std::string& text)
{
    return screen.find(text) != std::string::npos;
}

// Past the welcome pages and logged in on the 我的 tab, as a script of commands.
inline const std::string kLogInScript = "tap 跳过\n"
                                        "tab 我的\n"
                                        "tap 登录 / 注册\n"
                                        "fill mobile 13800000001\n"
                                        "fill password secret\n"
                                        "tap 立即登录\n";

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;

    // Runs `program` with `arguments` and `input` as standard input, stopped after `seconds`.
    static ProgramRun start(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& input = {}, int seconds = 60);

    // Runs `corvel` with `options`, on the data folder `folder`/corvel, with the commands of `script`
    // (written to `folder`/script.txt) and no further input.
    static ProgramRun corvel(const std::string& folder, const std::string& script, std::vector<std::string> options);
    static std::string dataFolderIn(const std::string& folder) { return folder + "/corvel"; }

    // What `corvel` printed after each command, in order: the command (without "> ") and its answer.
    // The screen printed at start comes first, under the command "".
    std::vector<std::pair<std::string, std::string>> answers() const;
    // The answer to the first command `command` at or after position `from`; empty when none.
    std::string answerTo(const std::string& command, size_t from = 0) const;
    // The commands answered with an error, each with its answer ("tap x: error: ...").
    std::vector<std::string> errors() const;
};

// A program left running with its standard input and output on pipes, for tests that act on it
// while it runs (a second copy beside it, a kill). Destroying it closes its input and waits for it.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& arguments);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return pid_ > 0; }
    // The next line it prints, without its line end; empty at the end of its output.
    std::string readLine();
    // What it prints from now until it ends.
    std::string readRest();
    void write(const std::string& text);
    void closeInput();
    void kill(int signal);
    // Waits for it to end; its wait status.
    int wait();

private:
    int pid_ = -1;
    int input_ = -1;
    FILE* output_ = nullptr;
    bool waited_ = false;
    int status_ = 0;
};
