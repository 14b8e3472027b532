/*
 * Tests the archive format that values are stored in (KeyedArchiver and KeyedUnarchiver),
 * UserDefaults, a key-value store kept in a file, and DataFolder::file. The archive tests
 * round-trip a value holding every kind and feed in byte strings that must come back as nil. Each
 * UserDefaults test has its own TempDataFolder. Its restart() stands for the app stopping and
 * starting, after which UserDefaults::standard() must read the file again. Failure cases use up
 * all file descriptors, place a folder or a file where the store's file or folder should be, or
 * fill a SmallDisk, and check that errors are reported and pending changes kept.
 */
#include "platform/foundation/DataFolder.h"
#include "platform/foundation/UserDefaults.h"

#include "support/SmallDisk.h"
#include "support/TempDataFolder.h"
#include "support/ValuePrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An AppObject with no members: a Value can hold it, but no archive or store may accept it.
struct Model : AppObject {};

// A value of every archivable kind, with the corners each kind has.
Value everyKind()
{
    // Nested arrays and a dictionary, ending in an empty array.
    Value nested = Value::array({ Value::dictionary({ { "deep", Value::array({ Value::array({}) }) } }) });
    // The text and one key are built with explicit lengths so that their embedded nul bytes are
    // kept.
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
    // Types are compared first, so a boolean never matches an integer and a double never matches
    // an integer.
    ASSERT_EQ(a.type(), b.type()) << where;
    if (a.isDouble()) {
        double x = a.asDouble(), y = b.asDouble();
        // A bitwise comparison: -0.0 differs from 0.0, and a NaN matches a NaN with the same bits,
        // which == would reject.
        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << where;
    } else if (a.isArray()) {
        ASSERT_EQ(a.count(), b.count()) << where;
        for (size_t i = 0; i < a.count(); ++i)
            expectIdentical(a.at(i), b.at(i), where + "[" + std::to_string(i) + "]");
    } else if (a.isDictionary()) {
        ASSERT_EQ(a.count(), b.count()) << where;
        // With equal counts, each key of a must be found in b for the check to pass.
        for (const auto& [key, item] : a.asDictionary())
            expectIdentical(item, b[key], where + "." + key);
    } else {
        EXPECT_EQ(a, b) << where;
    }
}

TEST(KeyedArchiver, RoundTripKeepsEveryKindExactly)
{
    // The root may also be a bare string, a boolean, nil or an array holding nil.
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
    // An app object two levels down makes the whole archive nil.
    Value withObject = Value::dictionary({ { "a", Value::array({ 1, Value(std::make_shared<Model>()) }) } });
    EXPECT_TRUE(KeyedArchiver::archivedDataWithRootObject(withObject).isNil());

    // Exactly maxDepth arrays around an integer are accepted; one more level is refused.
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
    // The loop repeats one array opening many times, so the reader must stop at a depth limit
    // instead of following it.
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
    // unarchiveObjectWithData turns every failure into nil.
    for (const auto& data : cases)
        EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(Data { data }).isNil());
    // Sanity: a hand-written archive in the same notation is read.
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(Data { bytes(std::string("CVKA\x01m\x01\x01kt", 10)) }),
              Value::dictionary({ { "k", true } }));
}

class UserDefaultsTest : public ::testing::Test {
protected:
    // Constructed before and destroyed after each test, so standard() always works on this test's
    // own folder.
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

    std::string path = store.filePath();
    // The second store on the same path is synchronized explicitly and closed at the end of the
    // block, before standard() is used again.
    dataFolder.restart();
    {
        // Written while the app is down: a restart must read the file again, not keep what it had.
        UserDefaults other(path);
        other.setObject("added", "whileStopped");
        ASSERT_TRUE(other.synchronize());
    }
    UserDefaults& reopened = UserDefaults::standard();
    EXPECT_EQ(reopened.objectForKey("whileStopped"), Value("added"));
    expectIdentical(reopened.objectForKey("all"), everyKind());
    EXPECT_EQ(reopened.objectForKey("archive"), Value(Data { { 1, 2 } }));
    EXPECT_TRUE(reopened.objectForKey("removed").isNil());
    // Three keys: all, archive and whileStopped; removed is gone.
    EXPECT_EQ(reopened.dictionaryRepresentation().size(), 3u);
    EXPECT_EQ(reopened.filePath().rfind(dataFolder.path(), 0), 0u);
}

TEST_F(UserDefaultsTest, ChangesWithoutSynchronizeAreKeptOverAnOrdinaryRestart)
{
    // No synchronize: the change must still be written when the store is closed by the restart.
    UserDefaults::standard().setObject(5, "count");
    dataFolder.restart();
    EXPECT_EQ(UserDefaults::standard().objectForKey("count"), Value(5));
}

TEST_F(UserDefaultsTest, NilRemovesAndAppObjectsAreRefused)
{
    UserDefaults& store = UserDefaults::standard();
    store.setObject("x", "k");
    // Setting nil removes the key.
    store.setObject(Value(), "k");
    EXPECT_FALSE(store.dictionaryRepresentation().count("k"));

    store.setObject("kept", "k");
    // An array holding an app object is refused as a whole, and the earlier value stays.
    store.setObject(Value::array({ Value(std::make_shared<Model>()) }), "k");
    EXPECT_EQ(store.objectForKey("k"), Value("kept"));
    EXPECT_TRUE(store.synchronize());
}

TEST_F(UserDefaultsTest, EachDamagedFileIsKeptAsideAndReadAsEmpty)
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
    std::multiset<uintmax_t> damagedSizes;
    // Three kinds of damage: all bytes but the last, only the first three bytes, and an empty
    // file.
    for (size_t keep : { content.size() - 1, size_t(3), size_t(0) }) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(content.data(), std::streamsize(keep));
        }
        damagedSizes.insert(keep);
        // A damaged file is read as empty and moved aside, so nothing is left at the path.
        EXPECT_TRUE(UserDefaults::standard().dictionaryRepresentation().empty()) << keep;
        EXPECT_FALSE(std::filesystem::exists(path)) << keep;
        // The store works on: the next write makes a good file again.
        UserDefaults::standard().setObject("again", "key");
        EXPECT_TRUE(UserDefaults::standard().synchronize());
        dataFolder.restart();
        EXPECT_EQ(UserDefaults::standard().objectForKey("key"), Value("again"));
        // A second restart, so the next round's damage is read by a newly opened store.
        dataFolder.restart();
    }
    // Every damaged file is still there, each under a time-stamped name of its own (damage within
    // one second included).
    std::multiset<uintmax_t> keptSizes;
    // Moved-aside files are named after the store's file followed by ".corrupt-". Comparing sizes
    // as multisets shows that each damage was kept once, with none overwritten.
    std::string prefix = std::filesystem::path(path).filename().string() + ".corrupt-";
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            keptSizes.insert(entry.file_size());
    }
    EXPECT_EQ(keptSizes, damagedSizes);
}

// Holds every file descriptor the process may still open, as a busy process that ran out of them.
class AllDescriptorsInUse {
public:
    // The soft limit is lowered to at most 256 so the loop stops quickly, and /dev/null is opened
    // until open fails.
    AllDescriptorsInUse()
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            held_.push_back(fd);
        // Counts as exhausted only when open failed for lack of descriptors, not for another
        // reason.
        exhausted_ = errno == EMFILE;
    }
    ~AllDescriptorsInUse()
    {
        // Descriptors are closed before the old limit is restored.
        for (int fd : held_)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    AllDescriptorsInUse(const AllDescriptorsInUse&) = delete;
    AllDescriptorsInUse& operator=(const AllDescriptorsInUse&) = delete;

    bool exhausted() const { return exhausted_; }

private:
    rlimit saved_ {};
    std::vector<int> held_;
    bool exhausted_ = false;
};

TEST_F(UserDefaultsTest, AFileThatCannotBeReadIsKeptAndNoChangeIsTakenUntilItIsRead)
{
    UserDefaults::standard().setObject("kept", "a");
    UserDefaults::standard().setObject("also kept", "b");
    ASSERT_TRUE(UserDefaults::standard().synchronize());
    dataFolder.restart();
    {
        AllDescriptorsInUse busy;
        ASSERT_TRUE(busy.exhausted());
        UserDefaults& store = UserDefaults::standard();
        // The store cannot open its file, so it reads nothing and records a readError.
        EXPECT_TRUE(store.objectForKey("a").isNil());
        EXPECT_FALSE(store.readError().empty());
        // Changes made while the file is unreadable are not taken: synchronize fails and the store
        // stays empty, so the file on disk is not replaced by a store holding only c.
        store.setObject("new", "c");
        store.removeObjectForKey("b");
        EXPECT_FALSE(store.synchronize());
        EXPECT_TRUE(store.dictionaryRepresentation().empty());
    }
    // Descriptors are back: the next use reads the file, untouched, and changes are taken again.
    UserDefaults& store = UserDefaults::standard();
    EXPECT_EQ(store.objectForKey("a"), Value("kept"));
    EXPECT_TRUE(store.readError().empty());
    // c, set while descriptors were exhausted, was not kept.
    EXPECT_TRUE(store.objectForKey("c").isNil());
    store.setObject("new", "c");
    ASSERT_TRUE(store.synchronize());
    dataFolder.restart();
    // a and b come from the untouched file (the removal of b was not taken), and c from the later
    // write.
    EXPECT_EQ(UserDefaults::standard().dictionaryRepresentation(),
              (Value::Dictionary { { "a", "kept" }, { "b", "also kept" }, { "c", "new" } }));
}

TEST_F(UserDefaultsTest, AFolderWhereTheFileShouldBeIsLeftAloneUntilItGoes)
{
    std::string path = dataFolder.path() + "/folderStore";
    std::filesystem::create_directories(path + "/inside");
    // The store's path is a folder with contents.
    UserDefaults store(path);
    store.setObject(1, "k");
    // The change is not taken while the path cannot be read as the store's file.
    EXPECT_TRUE(store.objectForKey("k").isNil());
    EXPECT_FALSE(store.synchronize());
    EXPECT_FALSE(store.readError().empty());
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));

    // Once the folder is gone the same store takes changes and writes them.
    std::filesystem::remove_all(path);
    store.setObject(1, "k");
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(UserDefaults(path).objectForKey("k"), Value(1));
}

TEST_F(UserDefaultsTest, UnwritableFolderMakesSynchronizeFail)
{
    UserDefaults& store = UserDefaults::standard();
    store.setObject("first", "key");
    ASSERT_TRUE(store.synchronize());
    // A regular file where the store's folder should be: no write can succeed, not even as root.
    std::filesystem::path folder = std::filesystem::path(store.filePath()).parent_path();
    // The folder is moved away and a regular file takes its name.
    std::filesystem::rename(folder, folder.string() + ".away");
    std::ofstream(folder) << "file";

    store.setObject("value", "key");
    EXPECT_FALSE(store.synchronize());
    // A second call must also fail: the pending change is not dropped as if it had been written.
    EXPECT_FALSE(store.synchronize());  // no retry is silently reported as success
    // The value in memory stays as set.
    EXPECT_EQ(store.objectForKey("key"), Value("value"));
    dataFolder.restart();  // destruction tries once more and must not crash either
}

TEST(UserDefaultsDiskTest, AFullDiskIsNamedKeepsTheFileAndTheChangesAndTheNextWriteTakesThem)
{
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    // The Preferences folder does not exist yet; the first synchronize must create it.
    const std::string path = disk.path() + "/Preferences/standard.defaults";
    UserDefaults store(path);
    store.setObject("first", "key");
    ASSERT_TRUE(store.synchronize());

    disk.fill();
    store.setObject(std::string(64 * 1024, 'x'), "key");
    EXPECT_FALSE(store.synchronize());
    EXPECT_EQ(store.writeError(), "the disk is full");
    // A new store reads the file from disk, which still holds the value from before the disk was
    // filled.
    EXPECT_EQ(UserDefaults(path).objectForKey("key"), Value("first")) << "the file is as it was";
    // Exactly one entry: the store's own file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.path() + "/Preferences"), {}), 1)
        << "no temporary holds on to the room";

    disk.giveBack();
    EXPECT_TRUE(store.synchronize()) << "the changes were kept for the next write";
    EXPECT_EQ(store.writeError(), "");
    EXPECT_EQ(UserDefaults(path).objectForKey("key"), Value(std::string(64 * 1024, 'x')));
}

TEST_F(UserDefaultsTest, OnlyChangesAreWritten)
{
    auto fileIdentity = [](const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        return status.st_ino;  // every write replaces the file, and so changes it
    };
    UserDefaults& store = UserDefaults::standard();
    // An empty store that never changed writes no file.
    EXPECT_TRUE(store.synchronize());
    EXPECT_FALSE(std::filesystem::exists(store.filePath())) << "an empty store that never changed";

    store.setObject(1, "n");
    store.setObject("x", "text");
    ASSERT_TRUE(store.synchronize());
    auto written = fileIdentity(store.filePath());
    // Setting equal values of the same kind and removing an absent key are no changes. The inode
    // is unchanged even after the restart, which writes pending changes when the store closes.
    store.setObject(1, "n");
    store.setObject("x", "text");
    store.removeObjectForKey("absent");
    EXPECT_TRUE(store.synchronize());
    dataFolder.restart();
    EXPECT_EQ(fileIdentity(UserDefaults::standard().filePath()), written);

    // An equal value of another kind is a change: 1.0 and true are not the integer 1.
    for (Value other : { Value(1.0), Value(true) }) {
        UserDefaults::standard().setObject(other, "n");
        EXPECT_TRUE(UserDefaults::standard().synchronize());
        EXPECT_NE(fileIdentity(UserDefaults::standard().filePath()), written);
        written = fileIdentity(UserDefaults::standard().filePath());
        dataFolder.restart();
        expectIdentical(UserDefaults::standard().objectForKey("n"), other);
    }
}

TEST_F(UserDefaultsTest, TemporariesOfKilledWritesAreRemovedWhenTheStoreOpens)
{
    UserDefaults::standard().setObject("v", "k");
    ASSERT_TRUE(UserDefaults::standard().synchronize());
    std::filesystem::path folder = std::filesystem::path(UserDefaults::standard().filePath()).parent_path();
    dataFolder.restart();
    // Only files named after the store followed by ".tmp-" and six characters are removed. Another
    // file's temporary, a longer suffix and an unrelated file are kept, as the expected set shows.
    for (const char* name : { "standard.defaults.tmp-a1B2c3", "standard.defaults.tmp-ZZZZZZ", "other.tmp-a1B2c3",
                              "standard.defaults.tmp-longer1", "notes.txt" })
        std::ofstream(folder / name) << "partial";

    // Opening happens at this first use of standard() after the restart.
    EXPECT_EQ(UserDefaults::standard().objectForKey("k"), Value("v"));
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string> { "standard.defaults", "other.tmp-a1B2c3", "standard.defaults.tmp-longer1",
                                              "notes.txt" }));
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
    // After three writes only the store's file remains in its folder.
    EXPECT_EQ(names, std::vector<std::string> { "standard.defaults" });
}

TEST(DataFolder, FileCreatesParentFolders)
{
    TempDataFolder dataFolder;
    // TempDataFolder has pointed DataFolder at its own folder.
    EXPECT_EQ(DataFolder::path(), dataFolder.path());
    std::string file = DataFolder::file("a/b/c.txt");
    EXPECT_EQ(file, dataFolder.path() + "/a/b/c.txt");
    EXPECT_TRUE(std::filesystem::is_directory(dataFolder.path() + "/a/b"));
    // file() creates the parent folders but not the file itself.
    EXPECT_FALSE(std::filesystem::exists(file));

    std::string inner = dataFolder.path() + "/x/y";
    // set() creates the folder it is given.
    DataFolder::set(inner);
    EXPECT_TRUE(std::filesystem::is_directory(inner));
}

}
