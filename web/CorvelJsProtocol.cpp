#include "web/CorvelJsProtocol.h"

#include "platform/foundation/RunLoop.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>

namespace {

using Call = std::function<void(CorvelJsProtocol&, const std::vector<Value>&)>;

// A whole number below 1e21 as script writes it: in full, from the shortest digits that read back
// (2^64 is "18446744073709552000"). Beyond 2^53 a double does not fit the integers exactly, and beyond
// 2^63 not an int64_t at all.
std::string wholeNumberText(double number)
{
    if (std::fabs(number) < 9007199254740992.0)
        return std::to_string(int64_t(number));
    char text[32];
    for (int precision = 0; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision, number);
        if (std::strtod(text, nullptr) == number)
            break;
    }
    // "-d.ddde+XX": the digits, then zeros up to the exponent.
    std::string sign = text[0] == '-' ? "-" : "";
    const char* exponent = std::strchr(text, 'e');
    std::string digits;
    for (const char* c = text + sign.size(); c < exponent; ++c) {
        if (*c != '.')
            digits += *c;
    }
    size_t length = size_t(std::atoi(exponent + 1)) + 1;
    if (digits.size() > length)
        return text;  // never for a whole number: its shortest digits need no fraction
    digits.resize(length, '0');
    return sign + digits;
}

// A number as script writes it: integers without a point, others in the shortest form that reads
// back ("0.5", "1e+21").
std::string numberText(double number)
{
    if (std::isnan(number))
        return "NaN";
    if (std::isinf(number))
        return number > 0 ? "Infinity" : "-Infinity";
    if (number == std::trunc(number) && std::fabs(number) < 1e21)
        return wholeNumberText(number);
    char text[32];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, number);
        if (std::strtod(text, nullptr) == number)
            break;
    }
    return text;
}

std::string scriptText(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Nil:
    case Value::Type::Null:
        return "";
    case Value::Type::String:
        return value.asString();
    case Value::Type::Boolean:
        return value.asBool() ? "true" : "false";
    case Value::Type::Integer:
        return std::to_string(value.asInteger());
    case Value::Type::Double:
        return numberText(value.asDouble());
    case Value::Type::Array: {
        std::string joined;
        for (size_t i = 0; i < value.count(); ++i) {
            if (i > 0)
                joined += ',';
            joined += scriptText(value.at(i));
        }
        return joined;
    }
    default:
        return "[object Object]";
    }
}

// A script number as the 64-bit integer it converts to: truncated towards zero, saturated at the
// ends, and 0 for NaN.
int64_t truncated(double number)
{
    if (std::isnan(number))
        return 0;
    if (number >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (number <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return int64_t(number);
}

// Script's Number() of a text: surrounding white space ignored, the empty text 0, anything that
// is not a number NaN (so 0 here).
int64_t integerOfText(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\n\r");
    if (begin == std::string::npos)
        return 0;
    std::string trimmed = text.substr(begin, text.find_last_not_of(" \t\n\r") + 1 - begin);
    char* stop = nullptr;
    double number = std::strtod(trimmed.c_str(), &stop);
    if (stop != trimmed.c_str() + trimmed.size())
        return 0;
    return truncated(number);
}

// The page may be the last to hold the screen for a moment after a call: its destruction must not
// happen on the script thread that the screen's web view would have to stop. The reference is
// handed to the main thread instead, by one task at a time however often the page calls.
class MainThreadRelease : public std::enable_shared_from_this<MainThreadRelease> {
public:
    void release(std::shared_ptr<CorvelJsProtocol> target)
    {
        std::lock_guard lock(mutex_);
        if (held_) {
            target.reset();  // never the last reference: held_ is one, and only the task takes it
            return;
        }
        held_ = std::move(target);
        MainQueue::post([self = shared_from_this()] {
            std::shared_ptr<CorvelJsProtocol> last;
            std::lock_guard lock(self->mutex_);
            last = std::move(self->held_);
        });
    }

private:
    std::mutex mutex_;
    std::shared_ptr<CorvelJsProtocol> held_;
};

ScriptFunction exportedCall(const std::weak_ptr<CorvelJsProtocol>& weak, const std::shared_ptr<MainThreadRelease>& releaser,
                            Call call)
{
    return [weak, releaser, call = std::move(call)](const std::vector<Value>& arguments) -> Value {
        std::shared_ptr<CorvelJsProtocol> target = weak.lock();
        if (!target)
            return {};
        call(*target, arguments);
        releaser->release(std::move(target));
        return {};
    };
}

} // namespace

std::string CorvelJsProtocol::textArgument(const std::vector<Value>& arguments, size_t index)
{
    return index < arguments.size() ? scriptText(arguments[index]) : std::string();
}

int64_t CorvelJsProtocol::integerArgument(const std::vector<Value>& arguments, size_t index)
{
    if (index >= arguments.size())
        return 0;
    const Value& value = arguments[index];
    if (value.isString())
        return integerOfText(value.asString());
    if (value.isDouble())
        return truncated(value.asDouble());
    return value.isNumber() ? value.asInteger() : 0;
}

ScriptObject CorvelJsProtocol::scriptObject(std::weak_ptr<CorvelJsProtocol> target)
{
    auto text = textArgument;
    auto releaser = std::make_shared<MainThreadRelease>();
    auto exported = [&releaser](const std::weak_ptr<CorvelJsProtocol>& weak, Call call) {
        return exportedCall(weak, releaser, std::move(call));
    };
    ScriptObject object;
    object["setTopbarTitle"] = exported(target, [text](CorvelJsProtocol& bridge, const std::vector<Value>& a) {
        bridge.setTopbarTitle(text(a, 0));
    });
    object["setBackCurrentTargetMsg"] = exported(target, [text](CorvelJsProtocol& bridge, const std::vector<Value>& a) {
        bridge.setBack(integerArgument(a, 0), text(a, 1), text(a, 2), text(a, 3));
    });
    object["shareFriendTitleDescriptionUrlImageCopylink"] =
        exported(target, [text](CorvelJsProtocol& bridge, const std::vector<Value>& a) {
            bridge.shareFriendTitle(text(a, 0), text(a, 1), text(a, 2), text(a, 3), text(a, 4));
        });
    object["shareUrlTitleDescImage"] = exported(target, [text](CorvelJsProtocol& bridge, const std::vector<Value>& a) {
        bridge.share(text(a, 0), text(a, 1), text(a, 2), text(a, 3), text(a, 4));
    });
    object["setUserInfo"] = exported(target, [](CorvelJsProtocol& bridge, const std::vector<Value>& a) {
        bridge.setUserInfo(a.empty() ? Value() : a[0]);
    });
    object["logout"] = exported(target, [](CorvelJsProtocol& bridge, const std::vector<Value>&) { bridge.logout(); });
    object["payType"] = exported(target, [text](CorvelJsProtocol& bridge, const std::vector<Value>& a) {
        bridge.pay(a.empty() ? Value() : a[0], text(a, 1));
    });
    object["setNavRightContentActionTypeActionContent"] =
        exported(target, [text](CorvelJsProtocol& bridge, const std::vector<Value>& a) {
            bridge.setNavRight(text(a, 0), text(a, 1), text(a, 2), text(a, 3));
        });
    object["setPageType"] = exported(target, [text](CorvelJsProtocol& bridge, const std::vector<Value>& a) {
        bridge.setPageType(text(a, 0));
    });
    return object;
}
