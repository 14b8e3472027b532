// A page's scripts call the "cvapi" operations with any values they like. The input is one byte that
// chooses the operation, then JSON text for its arguments (an array; any other value is the only
// argument). Converting and running them must never crash, and a decimal text read as a number must
// give that number, as script's Number() does.

#include "ScratchFolder.h"

#include "platform/foundation/RunLoop.h"
#include "web/CorvelJsProtocol.h"
#include "web/WebViewController.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

std::vector<Value> argumentsOf(std::string_view json)
{
    std::string problem;
    Value value = Value::fromJson(json, &problem);
    if (!problem.empty())
        return {Value(std::string(json))};
    if (!value.isArray())
        return {value};
    std::vector<Value> arguments;
    for (size_t i = 0; i < value.count(); ++i)
        arguments.push_back(value.at(i));
    return arguments;
}

void checkConversions(const std::vector<Value>& arguments)
{
    for (size_t i = 0; i <= arguments.size(); ++i) {
        (void)CorvelJsProtocol::textArgument(arguments, i);
        int64_t number = CorvelJsProtocol::integerArgument(arguments, i);
        if (i == arguments.size() || !arguments[i].isString())
            continue;
        const std::string& text = arguments[i].asString();
        int64_t decimal = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), decimal);
        // Doubles hold every integer up to 2^53 exactly, so script reads those without rounding.
        bool exact = error == std::errc() && end == text.data() + text.size() && decimal < (int64_t(1) << 53) &&
                     decimal > -(int64_t(1) << 53);
        if (exact && number != decimal)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    useScratchDataFolder();
    static auto screen = std::make_shared<WebViewController>();
    static const ScriptObject cvapi = CorvelJsProtocol::scriptObject(screen);

    auto operation = cvapi.begin();
    std::advance(operation, data[0] % cvapi.size());
    std::vector<Value> arguments = argumentsOf(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    checkConversions(arguments);
    operation->second(arguments);
    RunLoop::main().runUntilIdle();
    return 0;
}
