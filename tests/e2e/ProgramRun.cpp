/*
 * Runs built programs for end-to-end tests and picks their output apart. start writes the input to
 * a file in a per-process temporary folder, runs the program through the shell under timeout with
 * stdin, stdout and stderr redirected to files, then reads the files back and removes the folder.
 * answers splits stdout into pairs of an echoed "> " command and the lines after it; answerTo and
 * errors search those pairs. RunningProgram instead keeps a child process connected by pipes, for
 * tests that talk to it while it runs.
 */
#include "ProgramRun.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Single quotes for the shell.
std::string quoted(const std::string& text)
{
    // Each single quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::string builtProgram(const std::string& name)
{
    // /proc/self/exe is the test binary; programs are looked up beside the folder that holds it.
    // For example, build/tests/e2e gives build/corvel.
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / name).string();
}

ProgramRun ProgramRun::start(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& input, int seconds)
{
    // The folder is named after this process, so separate test processes do not collide, but two
    // start calls in one process must not overlap.
    fs::path folder = fs::temp_directory_path() / ("corvel-e2e-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "in") << input;
    // timeout ends a hung program after seconds, so a stuck run cannot block the whole suite.
    std::string command = "timeout " + std::to_string(seconds) + " " + quoted(program);
    for (const auto& argument : arguments)
        command += " " + quoted(argument);
    command += " <" + quoted((folder / "in").string()) + " >" + quoted((folder / "out").string()) + " 2>" +
               quoted((folder / "err").string());
    int status = std::system(command.c_str());

    ProgramRun run;
    // A program ended by a signal has no exit code and is reported as -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(folder / "out");
    run.err = readFile(folder / "err");
    fs::remove_all(folder);
    return run;
}

ProgramRun ProgramRun::corvel(const std::string& folder, const std::string& script, std::vector<std::string> options)
{
    std::string file = folder + "/script.txt";
    std::ofstream(file) << script;
    // The given options come first, and --data and --script are added after them.
    options.insert(options.end(), {"--data", dataFolderIn(folder), "--script", file});
    return start(builtProgram("corvel"), options);
}

std::vector<std::pair<std::string, std::string>> ProgramRun::answers() const
{
    std::vector<std::pair<std::string, std::string>> result;
    std::istringstream lines(out);
    std::string line;
    // Lines before the banner's closing empty line are skipped. That empty line opens an entry
    // with an empty command, holding what is shown before the first command.
    bool started = false;  // the banner ends with an empty line
    while (std::getline(lines, line)) {
        if (!started) {
            if (line.empty()) {
                started = true;
                result.push_back({"", ""});
            }
            continue;
        }
        if (line.starts_with("> ")) {
            result.push_back({line.substr(2), ""});
            continue;
        }
        // result is never empty here, because starting pushed the first entry.
        result.back().second += line + "\n";
    }
    return result;
}

// from skips earlier entries, so a repeated command can be found later in the run. Returns the
// first match at or after from, or an empty string, which looks the same as an empty answer.
std::string ProgramRun::answerTo(const std::string& command, size_t from) const
{
    auto all = answers();
    for (size_t i = from; i < all.size(); ++i) {
        if (all[i].first == command)
            return all[i].second;
    }
    return {};
}

std::vector<std::string> ProgramRun::errors() const
{
    std::vector<std::string> found;
    for (const auto& [command, answer] : answers()) {
        // Only answers whose first line starts with "error:" count.
        if (answer.starts_with("error:"))
            found.push_back(command + ": " + answer);
    }
    return found;
}

// argv points into words, which stays alive until execv replaces the child, so no allocation
// happens after the fork.
RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    // Everything the child needs is made before the fork: it only execs.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int input[2];
    int output[2];
    if (pipe(input) != 0)
        return;
    if (pipe(output) != 0) {
        close(input[0]);
        close(input[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        close(input[1]);
        close(output[0]);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent closes the child's ends, so the child sees end of input when closeInput runs, and
    // readRest sees EOF when the child exits.
    close(input[0]);
    close(output[1]);
    input_ = input[1];
    output_ = fdopen(output[0], "r");
}

RunningProgram::~RunningProgram()
{
    // Input is closed before waiting so the child can reach end of input and exit; otherwise wait
    // could block forever.
    closeInput();
    wait();
    if (output_)
        std::fclose(output_);
}

std::string RunningProgram::readLine()
{
    std::string line;
    int c = 0;
    // The newline is dropped. At EOF, or with no output stream, the result is empty.
    while (output_ && (c = std::fgetc(output_)) != EOF && c != '\n')
        line += char(c);
    return line;
}

std::string RunningProgram::readRest()
{
    std::string rest;
    int c = 0;
    while (output_ && (c = std::fgetc(output_)) != EOF)
        rest += char(c);
    return rest;
}

void RunningProgram::write(const std::string& text)
{
    size_t written = 0;
    // Loops over partial writes and stops at the first error.
    while (input_ >= 0 && written < text.size()) {
        ssize_t n = ::write(input_, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
}

void RunningProgram::closeInput()
{
    if (input_ >= 0)
        close(input_);
    input_ = -1;
}

void RunningProgram::kill(int signal)
{
    // No signal is sent once the child has been waited for, because its pid may already belong to
    // another process.
    if (pid_ > 0 && !waited_)
        ::kill(pid_, signal);
}

int RunningProgram::wait()
{
    // waited_ makes repeated calls return the stored status instead of waiting again.
    if (pid_ > 0 && !waited_) {
        waitpid(pid_, &status_, 0);
        waited_ = true;
    }
    return status_;
}
