#include "ProgramRun.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Single quotes for the shell.
std::string quoted(const std::string& text)
{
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
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / name).string();
}

ProgramRun ProgramRun::start(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& input, int seconds)
{
    fs::path folder = fs::temp_directory_path() / ("corvel-e2e-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "in") << input;
    std::string command = "timeout " + std::to_string(seconds) + " " + quoted(program);
    for (const auto& argument : arguments)
        command += " " + quoted(argument);
    command += " <" + quoted((folder / "in").string()) + " >" + quoted((folder / "out").string()) + " 2>" +
               quoted((folder / "err").string());
    int status = std::system(command.c_str());

    ProgramRun run;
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
    options.insert(options.end(), {"--data", dataFolderIn(folder), "--script", file});
    return start(builtProgram("corvel"), options);
}

std::vector<std::pair<std::string, std::string>> ProgramRun::answers() const
{
    std::vector<std::pair<std::string, std::string>> result;
    std::istringstream lines(out);
    std::string line;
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
        result.back().second += line + "\n";
    }
    return result;
}

std::string ProgramRun::answerTo(const std::string& command, size_t from) const
{
    auto all = answers();
    for (size_t i = from; i < all.size(); ++i) {
        if (all[i].first == command)
            return all[i].second;
    }
    return {};
}
