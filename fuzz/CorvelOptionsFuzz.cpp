// The command line of `corvel`, as a person (or a script that builds it) types it. The input is the
// arguments separated by NULs. Wrong options must be refused with a reason; accepted ones must hold
// values the program can use.

#include "service/console/CorvelOptions.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }

    std::string problem;
    auto options = CorvelOptions::parse(arguments, problem);
    if (!options) {
        if (problem.empty())
            std::abort();  // a refusal always says why
        return 0;
    }
    if (options->port < 0 || options->port > 65535)
        std::abort();
    if (!(options->screenWidth > 0 && options->screenHeight > 0))
        std::abort();
    if (!options->webHost.empty() && options->webHost.back() == '/')
        std::abort();
    return 0;
}
