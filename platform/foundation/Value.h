#pragma once

// Value is the Foundation object graph in one type: what JSON replies, store entries, notification
// user infos and push payloads are made of. A Value is one of
//   nil (no object at all), null (JSON null, Foundation's NSNull), boolean, integer, double, string,
//   data (bytes), date, array, dictionary, or a reference to an app object.
// Values are plain C++ values: copying one copies its arrays and dictionaries; app objects are shared.
//
// description() is Foundation's "%@" text of the value, because the app compares and shows that text:
// strings unchanged, integers in decimal, booleans "1"/"0", doubles in their shortest round-trip form,
// null "<null>", nil "(null)", data "<0a0b0c0d 0e0f>", dates "2026-12-12 12:47:52 +0000", arrays and
// dictionaries in the property-list description format ("(\n    1,\n    2\n)", "{\n    key = value;\n}",
// nested ones with Foundation's indentation). Inside containers, texts (also keys, dates, null and app
// objects) are quoted unless made only of ASCII letters, digits and "_"; quoted text escapes \ and ",
// writes a line feed as \n and non-ASCII characters as \UXXXX escapes of their UTF-16 units.
//
// Reading JSON never throws: bad text gives nil and an error message.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class Value;

// A reference to an object of the app (a model, a screen) carried inside the object graph.
class AppObject {
public:
    virtual ~AppObject() = default;
    // The "%@" text of the object; by default "<ClassName: 0x...>"-like text.
    virtual std::string description() const;
};

// Bytes, Foundation's NSData.
struct Data {
    std::vector<uint8_t> bytes;
    bool operator==(const Data&) const = default;
};

// A moment in time, Foundation's NSDate: seconds since 1970-01-01 00:00:00 UTC.
struct Date {
    double secondsSince1970 = 0;
    auto operator<=>(const Date&) const = default;
};

struct Null {
    bool operator==(const Null&) const = default;
};

class Value {
public:
    enum class Type { Nil, Null, Boolean, Integer, Double, String, Data, Date, Array, Dictionary, Object };
    using Array = std::vector<Value>;
    // Keys sorted by byte order, which is Foundation's description order for ASCII keys.
    using Dictionary = std::map<std::string, Value>;

    // Creation
    Value() = default;  // nil
    Value(std::nullptr_t) {}  // nil
    Value(Null) : storage_(Null{}) {}
    Value(bool b) : storage_(b) {}
    Value(int i) : storage_(int64_t(i)) {}
    Value(long i) : storage_(int64_t(i)) {}
    Value(long long i) : storage_(int64_t(i)) {}
    Value(unsigned i) : storage_(int64_t(i)) {}
    Value(unsigned long i) : storage_(int64_t(i)) {}
    Value(unsigned long long i) : storage_(int64_t(i)) {}
    Value(double d) : storage_(d) {}
    Value(const char* s) : storage_(std::string(s)) {}
    Value(std::string s) : storage_(std::move(s)) {}
    Value(std::string_view s) : storage_(std::string(s)) {}
    Value(::Data d) : storage_(std::move(d)) {}
    Value(::Date d) : storage_(d) {}
    Value(Array a) : storage_(std::move(a)) {}
    Value(Dictionary d) : storage_(std::move(d)) {}
    Value(std::shared_ptr<AppObject> o);  // a null pointer gives nil

    static Value null() { return Value(Null{}); }
    static Value array(std::initializer_list<Value> items) { return Value(Array(items)); }
    static Value dictionary(std::initializer_list<std::pair<const std::string, Value>> entries)
    {
        return Value(Dictionary(entries));
    }

    // Kind
    Type type() const { return static_cast<Type>(storage_.index()); }
    bool isNil() const { return type() == Type::Nil; }
    bool isNull() const { return type() == Type::Null; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isBoolean() || isInteger() || isDouble(); }  // NSNumber
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isObject() const { return type() == Type::Object; }
    explicit operator bool() const { return !isNil(); }

    // Access. The as...() accessors return the content when the kind matches and otherwise the
    // given fallback (or an empty one); they never throw.
    bool asBool(bool fallback = false) const;          // booleans and numbers (non-zero is true)
    int64_t asInteger(int64_t fallback = 0) const;     // integers, booleans, doubles (truncated, saturated, NaN 0)
    double asDouble(double fallback = 0) const;        // any number
    const std::string& asString() const;               // empty text unless a string
    const ::Data& asData() const;
    ::Date asDate() const;
    const Array& asArray() const;                      // empty array unless an array
    const Dictionary& asDictionary() const;            // empty dictionary unless a dictionary
    std::shared_ptr<AppObject> asObject() const;       // null unless an object reference
    template <typename T> std::shared_ptr<T> asObjectOf() const { return std::dynamic_pointer_cast<T>(asObject()); }

    // Mutable access: turns nil into an empty array / dictionary first; other kinds are replaced.
    Array& mutableArray();
    Dictionary& mutableDictionary();

    // Dictionary helpers: the entry for a key, or nil when this is not a dictionary or has no entry.
    const Value& operator[](const std::string& key) const;
    bool contains(const std::string& key) const;
    // Sets an entry (making this a dictionary when it is nil); a nil value removes the entry, as
    // setting nil on a mutable dictionary would be a bug on the phone and is never meant to store.
    void set(const std::string& key, Value value);
    void remove(const std::string& key);
    // Array helpers.
    const Value& at(size_t index) const;  // nil when out of range or not an array
    void append(Value value);
    size_t count() const;  // items of an array or entries of a dictionary, else 0

    // Foundation's "%@" text.
    std::string description() const;

    // JSON. fromJson gives nil and sets *error on bad text; a number with a fraction or an exponent is
    // a double, one without is an integer (integers beyond 64 bits become doubles).
    static Value fromJson(std::string_view text, std::string* error = nullptr);
    // Writes JSON: nil and null as null, data as a base64 string, dates as seconds since 1970, app
    // objects as their description text. Never throws; invalid UTF-8 is replaced.
    std::string toJson(bool pretty = false) const;

    // Equality compares kind and content (app objects by identity); integer 1 and double 1.0 are equal
    // as NSNumber's isEqual: would say, booleans equal the integers 0 and 1, and NaN equals NaN.
    bool operator==(const Value& other) const;

private:
    using Storage = std::variant<std::monostate, Null, bool, int64_t, double, std::string, ::Data, ::Date,
                                 Array, Dictionary, std::shared_ptr<AppObject>>;
    Storage storage_;
};
