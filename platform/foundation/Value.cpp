/*
 * Holds the behaviour of Value declared in Value.h: typed accessors that fall back instead of
 * throwing, Foundation-style equality, the "%@" description text, and JSON reading and writing.
 * Reading streams parser events into a ValueBuilder, which keeps its own stack of open containers.
 * Writing converts a Value into an nlohmann::json tree and then dumps it. The description code
 * recurses through describe, which quotes and escapes texts with nextCodePoint and quotedText.
 */
#include "platform/foundation/Value.h"

#include "platform/foundation/DateContext.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cxxabi.h>
#include <limits>
#include <typeinfo>

// ---- App objects -------------------------------------------------------------------------------

std::string AppObject::description() const
{
    // typeid on *this names the dynamic type, so a subclass reports its own class. If demangling
    // fails, the raw mangled name is used; freeing a null result does nothing.
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + name + ": " + address + ">";
}

Value::Value(std::shared_ptr<AppObject> o)
{
    // A null pointer leaves storage_ as monostate, so a Value holding an object never holds a null
    // pointer; description() relies on this when it calls the object without checking.
    if (o)
        storage_ = std::move(o);
}

// ---- Access ------------------------------------------------------------------------------------

namespace {

// Accessors return references to these shared empties when the kind does not match, so the
// returned reference stays valid whatever the Value holds.
const std::string emptyString;
const Data emptyData;
const Value::Array emptyArray;
const Value::Dictionary emptyDictionary;
// operator[] and at() return this by reference for missing entries and out-of-range indexes.
const Value nilValue;

// Truncates toward zero like a C cast would, but without undefined behaviour for NaN or values
// outside int64.
int64_t truncatedInteger(double d)
{
    if (std::isnan(d))
        return 0;
    // 9223372036854775807.0 rounds to 2^63 as a double, so any d from 2^63 up saturates instead of
    // overflowing the cast.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return int64_t(d);
}

}

bool Value::asBool(bool fallback) const
{
    if (auto* b = std::get_if<bool>(&storage_))
        return *b;
    if (auto* i = std::get_if<int64_t>(&storage_))
        return *i != 0;
    // NaN compares unequal to 0, so a NaN double reads as true.
    if (auto* d = std::get_if<double>(&storage_))
        return *d != 0;
    return fallback;
}

int64_t Value::asInteger(int64_t fallback) const
{
    if (auto* b = std::get_if<bool>(&storage_))
        return *b ? 1 : 0;
    if (auto* i = std::get_if<int64_t>(&storage_))
        return *i;
    if (auto* d = std::get_if<double>(&storage_))
        return truncatedInteger(*d);
    return fallback;
}

double Value::asDouble(double fallback) const
{
    if (auto* b = std::get_if<bool>(&storage_))
        return *b ? 1 : 0;
    // Integers above 2^53 may lose their lowest bits in this conversion.
    if (auto* i = std::get_if<int64_t>(&storage_))
        return double(*i);
    if (auto* d = std::get_if<double>(&storage_))
        return *d;
    return fallback;
}

const std::string& Value::asString() const
{
    auto* s = std::get_if<std::string>(&storage_);
    return s ? *s : emptyString;
}

const ::Data& Value::asData() const
{
    auto* d = std::get_if<::Data>(&storage_);
    return d ? *d : emptyData;
}

::Date Value::asDate() const
{
    auto* d = std::get_if<::Date>(&storage_);
    return d ? *d : ::Date {};
}

const Value::Array& Value::asArray() const
{
    auto* a = std::get_if<Array>(&storage_);
    return a ? *a : emptyArray;
}

const Value::Dictionary& Value::asDictionary() const
{
    auto* d = std::get_if<Dictionary>(&storage_);
    return d ? *d : emptyDictionary;
}

std::shared_ptr<AppObject> Value::asObject() const
{
    auto* o = std::get_if<std::shared_ptr<AppObject>>(&storage_);
    return o ? *o : nullptr;
}

Value::Array& Value::mutableArray()
{
    // Any other kind, such as a string, is discarded and replaced by an empty array, not only nil.
    if (!isArray())
        storage_ = Array {};
    return std::get<Array>(storage_);
}

Value::Dictionary& Value::mutableDictionary()
{
    // Replaces any non-dictionary content, so set() on a string Value turns it into a one-entry
    // dictionary.
    if (!isDictionary())
        storage_ = Dictionary {};
    return std::get<Dictionary>(storage_);
}

const Value& Value::operator[](const std::string& key) const
{
    auto* d = std::get_if<Dictionary>(&storage_);
    if (!d)
        return nilValue;
    auto it = d->find(key);
    return it == d->end() ? nilValue : it->second;
}

bool Value::contains(const std::string& key) const
{
    auto* d = std::get_if<Dictionary>(&storage_);
    return d && d->count(key);
}

void Value::set(const std::string& key, Value value)
{
    // Nil never gets stored, so contains() never reports a key whose value is nil.
    if (value.isNil()) {
        remove(key);
        return;
    }
    mutableDictionary()[key] = std::move(value);
}

void Value::remove(const std::string& key)
{
    // On anything but a dictionary there is nothing to erase, and the Value keeps its kind.
    if (auto* d = std::get_if<Dictionary>(&storage_))
        d->erase(key);
}

const Value& Value::at(size_t index) const
{
    auto* a = std::get_if<Array>(&storage_);
    return a && index < a->size() ? (*a)[index] : nilValue;
}

void Value::append(Value value)
{
    mutableArray().push_back(std::move(value));
}

size_t Value::count() const
{
    if (auto* a = std::get_if<Array>(&storage_))
        return a->size();
    if (auto* d = std::get_if<Dictionary>(&storage_))
        return d->size();
    return 0;
}

// ---- Equality ----------------------------------------------------------------------------------

namespace {

// An integer equals a double only when the double holds exactly that whole number.
bool integerEqualsDouble(int64_t i, double d)
{
    // The half-open range keeps int64_t(d) defined: 2^63 itself is rejected, while -2^63 is exact.
    // NaN fails both comparisons. Example: 3 vs 3.0 is true, and 3 vs 3.5 fails the trunc test.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::trunc(d) != d)
        return false;
    return int64_t(d) == i;
}

}

bool Value::operator==(const Value& other) const
{
    // Booleans count as numbers, so true and integer 1 compare as 1 == 1 through asInteger, and
    // true equals 1.0 through integerEqualsDouble.
    if (isNumber() && other.isNumber()) {
        bool leftDouble = isDouble();
        bool rightDouble = other.isDouble();
        if (!leftDouble && !rightDouble)
            return asInteger() == other.asInteger();
        if (leftDouble && rightDouble) {
            double a = asDouble(), b = other.asDouble();
            // NaN equals NaN, as NSNumber's isEqual: says, so that a value always equals its copy.
            return a == b || (std::isnan(a) && std::isnan(b));
        }
        // Mixed case: whichever side holds the double supplies it, and the other side's integer or
        // boolean value is tested for an exact match.
        return leftDouble ? integerEqualsDouble(other.asInteger(), asDouble())
                          : integerEqualsDouble(asInteger(), other.asDouble());
    }
    // Past the number branch, kinds must match exactly: a string "1" never equals integer 1.
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Nil:
    case Type::Null:
        return true;
    case Type::String:
        return asString() == other.asString();
    case Type::Data:
        return asData() == other.asData();
    case Type::Date:
        return asDate() == other.asDate();
    case Type::Array:
        return asArray() == other.asArray();
    case Type::Dictionary:
        return asDictionary() == other.asDictionary();
    case Type::Object:
        // App objects compare by shared pointer identity, not by content or description.
        return asObject() == other.asObject();
    default:
        return false;
    }
}

// ---- Description -------------------------------------------------------------------------------

namespace {

std::string doubleText(double d)
{
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d > 0 ? "inf" : "-inf";
    char buffer[64];
    // to_chars without a precision gives the shortest text that reads back as the same double,
    // e.g. 0.1 gives "0.1". NaN and infinities are spelled out above.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, result.ptr);
}

std::string dataText(const Data& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "<";
    for (size_t i = 0; i < data.bytes.size(); ++i) {
        // A space goes before every fourth byte after the first, so 6 bytes give "<0a0b0c0d
        // 0e0f>".
        if (i > 0 && i % 4 == 0)
            text += ' ';
        text += digits[data.bytes[i] >> 4];
        text += digits[data.bytes[i] & 15];
    }
    return text + ">";
}

std::string dateText(Date date)
{
    return DateContext::utcDescription(date);
}

// Decodes one UTF-8 sequence at `i`, advancing past it; malformed input reads as U+FFFD.
char32_t nextCodePoint(std::string_view text, size_t& i)
{
    unsigned char lead = text[i++];
    if (lead < 0x80)
        return lead;
    int length = 0;
    // Starting at 0xC2 rejects overlong two-byte forms. Stray continuation bytes (0x80–0xBF) and
    // leads above 0xF4 fall through to U+FFFD, consuming one byte.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0xFFFD;
    // Keeps the lead byte's payload bits: mask 0x1F for 2-byte, 0x0F for 3-byte, 0x07 for 4-byte
    // sequences.
    char32_t code = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        // On a missing or bad continuation byte, i is not advanced past it, so that byte is read
        // again as the next lead.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0xFFFD;
    return code;
}

void appendUnicodeEscape(std::string& out, unsigned unit)
{
    char buffer[8];
    // Writes at least four lowercase hex digits, e.g. U+00E9 becomes \U00e9.
    std::snprintf(buffer, sizeof buffer, "\\U%04x", unit);
    out += buffer;
}

// Text that is not made only of ASCII letters, digits and "_" is quoted inside containers, with
// non-ASCII characters as \U escapes of their UTF-16 units.
bool needsQuotes(std::string_view text)
{
    // Empty text is quoted, so an empty key shows as "".
    if (text.empty())
        return true;
    for (char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain)
            return true;
    }
    return false;
}

std::string quotedText(std::string_view text)
{
    if (!needsQuotes(text))
        return std::string(text);
    std::string out = "\"";
    size_t i = 0;
    while (i < text.size()) {
        char32_t c = nextCodePoint(text, i);
        switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\t': out += "\\t"; continue;
        case '\r': out += "\\r"; continue;
        default: break;
        }
        // Control characters other than \n, \t and \r, as well as DEL, fall through to \U escapes.
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else if (c < 0x10000) {
            appendUnicodeEscape(out, unsigned(c));
        } else {
            // Code points above U+FFFF are written as UTF-16 surrogate pairs: U+1F600 gives v =
            // 0xF600, high 0xD83D and low 0xDE00.
            char32_t v = c - 0x10000;
            appendUnicodeEscape(out, unsigned(0xD800 + (v >> 10)));
            appendUnicodeEscape(out, unsigned(0xDC00 + (v & 0x3FF)));
        }
    }
    return out + "\"";
}

// Foundation's descriptionWithLocale:indent:. A container at `level` starts with its own indentation;
// its parent has already written the indentation of the line it sits on, which is why nested
// containers show the familiar "key =     {" and "        (" spacing.
void describe(const Value& value, int level, std::string& out)
{
    // Each level adds four spaces. The parent has already written its own indent plus four spaces
    // before recursing, so a nested container's own indent lands after it, giving "key =     {".
    std::string indent(size_t(level) * 4, ' ');
    if (value.isArray()) {
        const auto& items = value.asArray();
        out += indent + "(\n";
        for (size_t i = 0; i < items.size(); ++i) {
            out += indent + "    ";
            describe(items[i], level + 1, out);
            // Array items are separated by commas, with none after the last; dictionary entries
            // below each end with ";".
            out += i + 1 < items.size() ? ",\n" : "\n";
        }
        out += indent + ")";
        return;
    }
    if (value.isDictionary()) {
        out += indent + "{\n";
        for (const auto& [key, item] : value.asDictionary()) {
            out += indent + "    " + quotedText(key) + " = ";
            describe(item, level + 1, out);
            out += ";\n";
        }
        out += indent + "}";
        return;
    }
    // Numbers and data are never quoted. Everything else goes through quotedText, including dates,
    // null and object texts, which all contain characters that need quotes.
    if (value.isNumber() || value.isData()) {
        out += value.description();
        return;
    }
    out += quotedText(value.description());
}

}

std::string Value::description() const
{
    switch (type()) {
    case Type::Nil:
        return "(null)";
    case Type::Null:
        return "<null>";
    case Type::Boolean:
        return asBool() ? "1" : "0";
    case Type::Integer:
        return std::to_string(asInteger());
    case Type::Double:
        return doubleText(asDouble());
    case Type::String:
        return asString();
    case Type::Data:
        return dataText(asData());
    case Type::Date:
        return dateText(asDate());
    case Type::Object:
        // Safe to dereference, since an Object Value always holds a non-null pointer.
        return asObject()->description();
    case Type::Array:
    case Type::Dictionary:
        break;
    }
    std::string out;
    describe(*this, 0, out);
    return out;
}

// ---- JSON --------------------------------------------------------------------------------------

namespace {

using Json = nlohmann::json;

// Builds Values straight from the parser's events with an explicit stack, so that deeply nested
// text can neither overflow the call stack while reading nor build a Value too deep to destroy.
class ValueBuilder : public nlohmann::json_sax<Json> {
public:
    // open() refuses a container once 512 are already open, so at most 512 levels are built.
    static constexpr size_t maxDepth = 512;

    explicit ValueBuilder(std::string_view text) : text_(text) {}

    Value result;
    std::string error;

    bool null() override { return add(Value::null()); }
    bool boolean(bool b) override { return add(Value(b)); }
    bool number_integer(number_integer_t i) override { return add(Value(int64_t(i))); }
    bool number_unsigned(number_unsigned_t u) override
    {
        // Unsigned values above INT64_MAX cannot fit in int64_t, so they become (rounded) doubles,
        // as the header promises.
        if (u > uint64_t(std::numeric_limits<int64_t>::max()))
            return add(Value(double(u)));
        return add(Value(int64_t(u)));
    }
    bool number_float(number_float_t d, const string_t&) override { return add(Value(double(d))); }
    bool string(string_t& s) override { return add(Value(std::move(s))); }
    // Binary values have no JSON text form, so one reads as null.
    bool binary(binary_t&) override { return add(Value::null()); }
    bool start_object(std::size_t) override { return open(Value(Value::Dictionary {})); }
    bool key(string_t& k) override
    {
        // The key waits on the open container until its value arrives in add(). A repeated key
        // overwrites the earlier entry.
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Value(Value::Array {})); }
    bool end_array() override { return close(); }
    // Said for a person: where the text stops being JSON and what stands there, not the parser's
    // own wording.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override
    {
        constexpr size_t kShown = 16;
        // Position 0, or a position past the text, means the input ran out, so no excerpt can be
        // shown.
        if (position == 0 || position > text_.size()) {
            error = "not JSON: it ends too early";
            return false;
        }
        // The excerpt starts at byte position - 1 and shows at most 16 bytes. An ellipsis marks
        // text that continues beyond it.
        size_t start = position - 1;
        size_t end = std::min(text_.size(), start + kShown);
        // Whole characters only: a cut never falls inside one.
        while (end < text_.size() && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80)
            --end;
        std::string shown(text_.substr(start, end - start));
        error = "not JSON at byte " + std::to_string(position) + ": \"" + shown +
                (end < text_.size() ? "...\"" : "\"");
        return false;
    }

private:
    struct Open {
        Value container;
        std::string key;
    };

    std::string_view text_;

    bool add(Value value)
    {
        if (stack_.empty()) {
            // With no container open, the value is the whole document.
            result = std::move(value);
            return true;
        }
        Open& top = stack_.back();
        if (top.container.isArray())
            top.container.append(std::move(value));
        else
            top.container.mutableDictionary()[top.key] = std::move(value);
        return true;
    }

    bool open(Value container)
    {
        if (stack_.size() >= maxDepth) {
            error = "JSON nested deeper than " + std::to_string(maxDepth) + " levels";
            return false;
        }
        stack_.push_back({ std::move(container), {} });
        return true;
    }

    bool close()
    {
        // The finished container is moved out before pop_back, then added to its parent, or
        // becomes the result if it was outermost.
        Value done = std::move(stack_.back().container);
        stack_.pop_back();
        return add(std::move(done));
    }

    std::vector<Open> stack_;
};

std::string base64(const Data& data)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto& b = data.bytes;
    std::string out;
    // Each 3 bytes become 4 characters, and a short final group is padded with '=': 2 bytes give 3
    // characters and "=", 1 byte gives 2 characters and "==".
    for (size_t i = 0; i < b.size(); i += 3) {
        uint32_t n = uint32_t(b[i]) << 16;
        if (i + 1 < b.size())
            n |= uint32_t(b[i + 1]) << 8;
        if (i + 2 < b.size())
            n |= b[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < b.size() ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < b.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

Json toJsonValue(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Nil:
    case Value::Type::Null:
        return nullptr;
    case Value::Type::Boolean:
        return value.asBool();
    case Value::Type::Integer:
        return value.asInteger();
    case Value::Type::Double:
        return value.asDouble();
    case Value::Type::String:
        return value.asString();
    case Value::Type::Data:
        return base64(value.asData());
    case Value::Type::Date:
        // Dates are written as plain numbers, so reading the JSON back yields a double, not a
        // Date.
        return value.asDate().secondsSince1970;
    case Value::Type::Object:
        // Object references are written as their description text and come back from fromJson as
        // strings.
        return value.description();
    case Value::Type::Array: {
        Json array = Json::array();
        for (const auto& item : value.asArray())
            array.push_back(toJsonValue(item));
        return array;
    }
    case Value::Type::Dictionary: {
        Json object = Json::object();
        for (const auto& [key, item] : value.asDictionary())
            object[key] = toJsonValue(item);
        return object;
    }
    }
    return nullptr;
}

}

Value Value::fromJson(std::string_view text, std::string* error)
{
    ValueBuilder builder(text);
    bool ok = false;
    try {
        // The builder returning false stops the parse; errors the parser raises as exceptions are
        // caught below, so fromJson never throws.
        ok = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        builder.error = e.what();
    }
    if (!ok) {
        // An empty message can only come from a failure with no reason attached; it is reported
        // generically.
        if (error)
            *error = builder.error.empty() ? "invalid JSON" : builder.error;
        return Value();
    }
    // On success the caller's error text is cleared, so a reused string never carries an earlier
    // failure.
    if (error)
        error->clear();
    return std::move(builder.result);
}

std::string Value::toJson(bool pretty) const
{
    try {
        // An indent of -1 gives compact output and 2 gives pretty output. The replace handler
        // substitutes U+FFFD for invalid UTF-8 instead of throwing.
        return toJsonValue(*this).dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception&) {
        // Only allocation can fail here; an empty answer is better than an escaping exception.
        return std::string();
    }
}
