/*
 * Turns a Value into a tagged byte stream and back. Writer appends to its public byte vector
 * through the recursive write, and fails only for app objects or nesting that is too deep. archive
 * puts the magic and the version byte in front and returns nothing if the write fails. Reader
 * walks a pointer range: it checks the header, reads one root value, and unarchive requires that
 * no bytes follow. Both sides count depth from 0 at the root and refuse a container at maxDepth,
 * so what can be written is exactly what can be read.
 */
#include "platform/foundation/KeyedArchiver.h"

#include <cstring>

namespace {

constexpr char magic[] = { 'C', 'V', 'K', 'A' };
constexpr uint8_t formatVersion = 1;

enum Tag : uint8_t {
    NilTag = 'z',
    NullTag = 'n',
    TrueTag = 't',
    FalseTag = 'f',
    IntegerTag = 'i',
    DoubleTag = 'd',
    StringTag = 's',
    DataTag = 'b',
    DateTag = 'w',
    ArrayTag = 'a',
    DictionaryTag = 'm',
};

class Writer {
public:
    std::vector<uint8_t> bytes;

    bool write(const Value& value, int depth)
    {
        switch (value.type()) {
        case Value::Type::Nil: return tag(NilTag);
        case Value::Type::Null: return tag(NullTag);
        case Value::Type::Boolean: return tag(value.asBool() ? TrueTag : FalseTag);
        // An integer is stored as its two's-complement bits; the reader's int64_t cast restores
        // negative values.
        case Value::Type::Integer: return tag(IntegerTag) && fixed(uint64_t(value.asInteger()));
        case Value::Type::Double: return tag(DoubleTag) && fixed(bitsOf(value.asDouble()));
        case Value::Type::String: return tag(StringTag) && text(value.asString());
        case Value::Type::Data: return tag(DataTag) && text(value.asData().bytes);
        // A date is its seconds stored as double bits under a tag of its own, so the reader can
        // tell it from a plain double.
        case Value::Type::Date: return tag(DateTag) && fixed(bitsOf(value.asDate().secondsSince1970));
        case Value::Type::Array: return array(value.asArray(), depth);
        case Value::Type::Dictionary: return dictionary(value.asDictionary(), depth);
        // App objects cannot be archived; returning false aborts the whole archive.
        case Value::Type::Object: return false;
        }
        return false;
    }

private:
    static uint64_t bitsOf(double d)
    {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    }

    bool tag(Tag t)
    {
        bytes.push_back(t);
        return true;
    }

    bool fixed(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return true;
    }

    void varint(uint64_t v)
    {
        // Each byte carries seven bits, lowest group first, with the high bit meaning more bytes
        // follow: 300 becomes 0xAC then 0x02.
        while (v >= 0x80) {
            bytes.push_back(uint8_t(v | 0x80));
            v >>= 7;
        }
        bytes.push_back(uint8_t(v));
    }

    template <typename Bytes> bool text(const Bytes& content)
    {
        varint(content.size());
        bytes.insert(bytes.end(), content.begin(), content.end());
        return true;
    }

    bool array(const Value::Array& items, int depth)
    {
        // Checked before the tag is written; the partial bytes left behind by a failure are
        // discarded by archive.
        if (depth >= KeyedArchiver::maxDepth)
            return false;
        tag(ArrayTag);
        varint(items.size());
        for (const auto& item : items) {
            if (!write(item, depth + 1))
                return false;
        }
        return true;
    }

    bool dictionary(const Value::Dictionary& entries, int depth)
    {
        if (depth >= KeyedArchiver::maxDepth)
            return false;
        tag(DictionaryTag);
        varint(entries.size());
        for (const auto& [key, item] : entries) {
            // Each key is written as a length-prefixed text just before its value, which is the
            // layout Reader::dictionary reads.
            text(key);
            if (!write(item, depth + 1))
                return false;
        }
        return true;
    }
};

// Reads what Writer wrote; every read checks the bytes left, so damaged input fails cleanly.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

    bool atEnd() const { return p_ == end_; }

    bool header()
    {
        // Both the four magic bytes and the version byte must be present, which is why the version
        // byte is read without another bounds check.
        if (left() < sizeof magic + 1 || std::memcmp(p_, magic, sizeof magic) != 0)
            return false;
        p_ += sizeof magic;
        return *p_++ == formatVersion;
    }

    bool read(Value& out, int depth)
    {
        if (atEnd())
            return false;
        switch (*p_++) {
        case NilTag: out = Value(); return true;
        case NullTag: out = Value::null(); return true;
        case TrueTag: out = Value(true); return true;
        case FalseTag: out = Value(false); return true;
        case IntegerTag: return integer(out);
        case DoubleTag: return real(out, false);
        case DateTag: return real(out, true);
        case StringTag: return string(out);
        case DataTag: return data(out);
        case ArrayTag: return array(out, depth);
        case DictionaryTag: return dictionary(out, depth);
        default: return false;
        }
    }

private:
    size_t left() const { return size_t(end_ - p_); }

    bool fixed(uint64_t& v)
    {
        if (left() < 8)
            return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= uint64_t(p_[i]) << (8 * i);
        p_ += 8;
        return true;
    }

    // Only the shortest encoding is accepted, so that every archive has exactly one spelling.
    bool varint(uint64_t& v)
    {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (atEnd())
                return false;
            uint8_t b = *p_++;
            // At shift 63 only one bit of a 64-bit value remains, so a final byte above 1 would
            // overflow.
            if (shift == 63 && b > 1)
                return false;
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return b != 0 || shift == 0;
        }
        return false;
    }

    // A length or count, which can never exceed the bytes left (every item takes at least one).
    bool length(size_t& n)
    {
        uint64_t v;
        // Bounding the value by the bytes left stops a damaged count from asking for more than the
        // input holds, so strings and data copy only bytes that exist.
        if (!varint(v) || v > left())
            return false;
        n = size_t(v);
        return true;
    }

    bool bytes(std::string& out)
    {
        size_t n;
        if (!length(n))
            return false;
        out.assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return true;
    }

    bool integer(Value& out)
    {
        uint64_t v;
        if (!fixed(v))
            return false;
        out = Value(int64_t(v));
        return true;
    }

    bool real(Value& out, bool isDate)
    {
        uint64_t bits;
        if (!fixed(bits))
            return false;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        out = isDate ? Value(Date { d }) : Value(d);
        return true;
    }

    bool string(Value& out)
    {
        std::string s;
        if (!bytes(s))
            return false;
        out = Value(std::move(s));
        return true;
    }

    bool data(Value& out)
    {
        size_t n;
        if (!length(n))
            return false;
        out = Value(Data { std::vector<uint8_t>(p_, p_ + n) });
        p_ += n;
        return true;
    }

    bool array(Value& out, int depth)
    {
        size_t n;
        // This depth check mirrors Writer::array, so the deepest archive that can be written also
        // reads back.
        if (depth >= KeyedArchiver::maxDepth || !length(n))
            return false;
        // No reserve: a damaged count must not make nested arrays claim memory they never fill.
        Value::Array items;
        for (size_t i = 0; i < n; ++i) {
            Value item;
            if (!read(item, depth + 1))
                return false;
            items.push_back(std::move(item));
        }
        out = Value(std::move(items));
        return true;
    }

    bool dictionary(Value& out, int depth)
    {
        size_t n;
        if (depth >= KeyedArchiver::maxDepth || !length(n))
            return false;
        Value::Dictionary entries;
        for (size_t i = 0; i < n; ++i) {
            std::string key;
            Value item;
            if (!bytes(key) || !read(item, depth + 1))
                return false;
            // Keys come in ascending order, each once; anything else was not written by us.
            if (!entries.empty() && key <= entries.rbegin()->first)
                return false;
            // The end() hint fits because each accepted key is larger than every key before it.
            entries.emplace_hint(entries.end(), std::move(key), std::move(item));
        }
        out = Value(std::move(entries));
        return true;
    }

    const uint8_t* p_;
    const uint8_t* end_;
};

}

std::optional<std::vector<uint8_t>> KeyedArchiver::archive(const Value& value)
{
    Writer writer;
    writer.bytes.assign(std::begin(magic), std::end(magic));
    writer.bytes.push_back(formatVersion);
    if (!writer.write(value, 0))
        return std::nullopt;
    return std::move(writer.bytes);
}

Value KeyedArchiver::archivedDataWithRootObject(const Value& value)
{
    auto bytes = archive(value);
    if (!bytes)
        return Value();
    return Value(Data { std::move(*bytes) });
}

std::optional<Value> KeyedUnarchiver::unarchive(const std::vector<uint8_t>& bytes)
{
    Reader reader(bytes.data(), bytes.size());
    Value value;
    // Trailing bytes after the root value make the whole input count as not an archive.
    if (!reader.header() || !reader.read(value, 0) || !reader.atEnd())
        return std::nullopt;
    return value;
}

Value KeyedUnarchiver::unarchiveObjectWithData(const Data& data)
{
    // value_or turns any failure into a default Value.
    return unarchive(data.bytes).value_or(Value());
}
