#include "platform/foundation/DataFolder.h"
#include "platform/foundation/UserDefaults.h"

#include "support/TempDataFolder.h"
#include "support/ValuePrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

struct Model : AppObject {};

// A value of every archivable kind, with the corners each kind has.
Value everyKind()
{
    Value nested = Value::array({ Value::dictionary({ { "deep", Value::array({ Value::array({}) }) } }) });
    return Value::dictionary({
        { "null", Value::null() },
        { "true", true },
        { "false", false },
        { "zero", 0 },
        { "one", 1 },
        { "min", std::numeric_limits<int64_t>::min() },
        { "max", std::numeric_limits<int64_t>::max() },
        { "negZero", -0.0 },
        { "tenth", 0.1 },
        { "inf", -HUGE_VAL },
        { "nan", std::nan("") },
        { "text", std::string("中文 \"x\"\n\0end", 16) },
        { "empty", "" },
        { "data", Data { { 0, 255, 10 } } },
        { "date", Date { -12.25 } },
        { "nested", nested },
        { std::string("key\0with nul", 12), "v" },
    });
}

// Equality that also tells booleans from integers, doubles from integers and -0.0 from 0.0.
void expectIdentical(const Value& a, const Value& b, const std::string& where = "root")
{
    ASSERT_EQ(a.type(), b.type()) << where;
    if (a.isDouble()) {
        double x = a.asDouble(), y = b.asDouble();
        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << where;
    } else if (a.isArray()) {
        ASSERT_EQ(a.count(), b.count()) << where;
        for (size_t i = 0; i < a.count(); ++i)
            expectIdentical(a.at(i), b.at(i), where + "[" + std::to_string(i) + "]");
    } else if (a.isDictionary()) {
        ASSERT_EQ(a.count(), b.count()) << where;
        for (const auto& [key, item] : a.asDictionary())
            expectIdentical(item, b[key], where + "." + key);
    } else {
        EXPECT_EQ(a, b) << where;
    }
}

TEST(KeyedArchiver, RoundTripKeepsEveryKindExactly)
{
    for (const Value& value : { everyKind(), Value("top"), Value(true), Value(), Value::array({ Value(), 1 }) }) {
        Value archive = KeyedArchiver::archivedDataWithRootObject(value);
        ASSERT_TRUE(archive.isData());
        expectIdentical(KeyedUnarchiver::unarchiveObjectWithData(archive.asData()), value);
    }
    // An archived nil is an archive, unlike data that is not one.
    auto bytes = KeyedArchiver::archive(Value());
    ASSERT_TRUE(bytes);
    auto back = KeyedUnarchiver::unarchive(*bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isNil());
}

TEST(KeyedArchiver, AppObjectsAndExcessiveNestingCannotBeArchived)
{
    Value withObject = Value::dictionary({ { "a", Value::array({ 1, Value(std::make_shared<Model>()) }) } });
    EXPECT_TRUE(KeyedArchiver::archivedDataWithRootObject(withObject).isNil());

    Value deep = 1;
    for (int i = 0; i < KeyedArchiver::maxDepth; ++i)
        deep = Value::array({ deep });
    EXPECT_TRUE(KeyedArchiver::archivedDataWithRootObject(deep).isData());
    deep = Value::array({ deep });
    EXPECT_TRUE(KeyedArchiver::archivedDataWithRootObject(deep).isNil());
}

TEST(KeyedUnarchiver, DataThatIsNotAnArchiveGivesNil)
{
    std::vector<uint8_t> good = *KeyedArchiver::archive(everyKind());
    // Every truncation of a real archive is refused.
    for (size_t length = 0; length < good.size(); ++length) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + length);
        EXPECT_FALSE(KeyedUnarchiver::unarchive(cut)) << length;
    }

    auto bytes = [](std::string text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    std::vector<uint8_t> trailing = good;
    trailing.push_back('n');
    std::string deepArrays = "CVKA\x01";
    for (int i = 0; i < 100000; ++i)
        deepArrays += "a\x01";
    const std::vector<uint8_t> cases[] = {
        bytes("{\"a\":1}"),
        bytes("CVKA\x02n"),                                       // unknown version
        bytes("CVKA\x01?"),                                       // unknown tag
        trailing,                                                 // bytes after the root value
        bytes(std::string("CVKA\x01s\xff\xff\xff\xff\x0f", 11)),  // a length far beyond the data
        bytes(std::string("CVKA\x01s\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x01", 17)),  // endless varint
        bytes(std::string("CVKA\x01m\x02\x01kn\x01kn", 13)),      // the same key twice
        bytes(std::string("CVKA\x01m\x02\x01kn\x01jn", 13)),      // keys out of order
        bytes(std::string("CVKA\x01s\x81\x00x", 9)),               // a length not in its shortest form
        bytes(deepArrays),                                        // nesting without end
    };
    for (const auto& data : cases)
        EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(Data { data }).isNil());
    // Sanity: a hand-written archive in the same notation is read.
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(Data { bytes(std::string("CVKA\x01m\x01\x01kt", 10)) }),
              Value::dictionary({ { "k", true } }));
}

class UserDefaultsTest : public ::testing::Test {
protected:
    TempDataFolder dataFolder;
};

TEST_F(UserDefaultsTest, EveryKindSurvivesARestart)
{
    UserDefaults& store = UserDefaults::standard();
    EXPECT_TRUE(store.objectForKey("all").isNil());
    store.setObject(everyKind(), "all");
    store.setObject(Data { { 1, 2 } }, "archive");
    store.setObject("gone", "removed");
    store.removeObjectForKey("removed");
    ASSERT_TRUE(store.synchronize());

    dataFolder.restart();
    UserDefaults& reopened = UserDefaults::standard();
    EXPECT_NE(&reopened, &store);
    expectIdentical(reopened.objectForKey("all"), everyKind());
    EXPECT_EQ(reopened.objectForKey("archive"), Value(Data { { 1, 2 } }));
    EXPECT_TRUE(reopened.objectForKey("removed").isNil());
    EXPECT_EQ(reopened.dictionaryRepresentation().size(), 2u);
    EXPECT_EQ(reopened.filePath().rfind(dataFolder.path(), 0), 0u);
}

TEST_F(UserDefaultsTest, ChangesWithoutSynchronizeAreKeptOverAnOrdinaryRestart)
{
    UserDefaults::standard().setObject(5, "count");
    dataFolder.restart();
    EXPECT_EQ(UserDefaults::standard().objectForKey("count"), Value(5));
}

TEST_F(UserDefaultsTest, NilRemovesAndAppObjectsAreRefused)
{
    UserDefaults& store = UserDefaults::standard();
    store.setObject("x", "k");
    store.setObject(Value(), "k");
    EXPECT_FALSE(store.dictionaryRepresentation().count("k"));

    store.setObject("kept", "k");
    store.setObject(Value::array({ Value(std::make_shared<Model>()) }), "k");
    EXPECT_EQ(store.objectForKey("k"), Value("kept"));
    EXPECT_TRUE(store.synchronize());
}

TEST_F(UserDefaultsTest, DamagedFileIsMovedAsideAndReadAsEmpty)
{
    UserDefaults& store = UserDefaults::standard();
    store.setObject("value", "key");
    store.setObject(Value::array({ 1, 2, 3 }), "list");
    ASSERT_TRUE(store.synchronize());
    std::string path = store.filePath();
    dataFolder.restart();

    std::vector<char> content;
    {
        std::ifstream in(path, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (size_t keep : { content.size() - 1, size_t(3), size_t(0) }) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(content.data(), std::streamsize(keep));
        }
        EXPECT_TRUE(UserDefaults::standard().dictionaryRepresentation().empty()) << keep;
        EXPECT_FALSE(std::filesystem::exists(path)) << keep;
        EXPECT_EQ(std::filesystem::file_size(path + ".corrupt"), keep);
        // The store works on: the next write makes a good file again.
        UserDefaults::standard().setObject("again", "key");
        EXPECT_TRUE(UserDefaults::standard().synchronize());
        dataFolder.restart();
        EXPECT_EQ(UserDefaults::standard().objectForKey("key"), Value("again"));
        dataFolder.restart();
    }
}

TEST_F(UserDefaultsTest, UnwritableFolderMakesSynchronizeFail)
{
    // A regular file where the store's folder should be: no write can succeed, not even as root.
    std::string blocker = dataFolder.path() + "/blocked";
    std::ofstream(blocker) << "file";
    {
        UserDefaults store(blocker + "/Preferences/standard.defaults");
        store.setObject("value", "key");
        EXPECT_FALSE(store.synchronize());
        EXPECT_FALSE(store.synchronize());  // no retry is silently reported as success
        EXPECT_EQ(store.objectForKey("key"), Value("value"));
    }  // destruction tries once more and must not crash either

    // Nor does a store whose file is a folder.
    std::string folder = dataFolder.path() + "/folderStore";
    std::filesystem::create_directories(folder + "/inside");
    UserDefaults store(folder);
    EXPECT_TRUE(store.dictionaryRepresentation().empty());
    store.setObject(1, "k");
    EXPECT_FALSE(store.synchronize());
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));
}

TEST_F(UserDefaultsTest, SynchronizeLeavesNoTemporaryFiles)
{
    UserDefaults& store = UserDefaults::standard();
    for (int i = 0; i < 3; ++i) {
        store.setObject(i, "n");
        ASSERT_TRUE(store.synchronize());
    }
    auto folder = std::filesystem::path(store.filePath()).parent_path();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "standard.defaults" });
}

TEST(DataFolder, FileCreatesParentFolders)
{
    TempDataFolder dataFolder;
    EXPECT_EQ(DataFolder::path(), dataFolder.path());
    std::string file = DataFolder::file("a/b/c.txt");
    EXPECT_EQ(file, dataFolder.path() + "/a/b/c.txt");
    EXPECT_TRUE(std::filesystem::is_directory(dataFolder.path() + "/a/b"));
    EXPECT_FALSE(std::filesystem::exists(file));

    std::string inner = dataFolder.path() + "/x/y";
    DataFolder::set(inner);
    EXPECT_TRUE(std::filesystem::is_directory(inner));
}

}
