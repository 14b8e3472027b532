/*
 * Checks StorageCenter, which keeps values in two scopes of the standard user defaults. Scope 1,
 * the user scope, holds archived entries in one dictionary under userinfokey. Scope 2, the app
 * scope, holds archived top-level entries, and reads try it first. The tests cover archiving and
 * restarts, refused and failed writes, an unreadable store file, skipped writes when nothing
 * changes, and a real small disk that fills.
 */
#include "core/store/StorageCenter.h"

#include "platform/foundation/DataFolder.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "support/SmallDisk.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sys/stat.h>

namespace {

class StorageCenterTest : public ::testing::Test {
protected:
    TempDataFolder dataFolder;
    StorageCenter& store = StorageCenter::sharedInstance();
};

// An AppObject the store cannot archive, used to make a write fail.
struct Unarchivable : AppObject {};

// The file's inode: every write replaces the store file, so a write changes it.
ino_t storeFileIdentity()
{
    struct stat status {};
    EXPECT_EQ(::stat(UserDefaults::standard().filePath().c_str(), &status), 0);
    return status.st_ino;
}

} // namespace

TEST_F(StorageCenterTest, ScopesLiveWhereTheyBelong)
{
    EXPECT_TRUE(store.setObject("user-1", "userid", 1));
    EXPECT_TRUE(store.setObject("0123", "phone", 1));
    EXPECT_TRUE(store.setObject("tok", "deviceToken", 2));

    Value scope = UserDefaults::standard().objectForKey("userinfokey");
    ASSERT_TRUE(scope.isDictionary());
    EXPECT_EQ(scope.count(), 2u);
    EXPECT_TRUE(scope["userid"].isData()) << "values are archived";
    EXPECT_TRUE(UserDefaults::standard().objectForKey("deviceToken").isData());
    // User-scope keys live only inside the dictionary, never at top level.
    EXPECT_FALSE(UserDefaults::standard().objectForKey("userid"));

    EXPECT_EQ(store.getObjectForKey("userid"), Value("user-1"));
    EXPECT_EQ(store.getObjectForKey("phone"), Value("0123"));
    EXPECT_EQ(store.getObjectForKey("deviceToken"), Value("tok"));
    // A key in neither scope reads as a false, empty Value.
    EXPECT_FALSE(store.getObjectForKey("token"));
}

TEST_F(StorageCenterTest, AppScopeIsLookedUpAndRemovedFirst)
{
    store.setAppObject("app", "token");
    store.setUserObject("user", "token");
    EXPECT_EQ(store.getObjectForKey("token"), Value("app"));
    EXPECT_EQ(store.getUserObjectForKey("token"), Value("user"));

    // Removal also takes the app copy first, so two removals clear both copies.
    EXPECT_TRUE(store.removeObjectForKey("token"));
    EXPECT_EQ(store.getObjectForKey("token"), Value("user"));
    EXPECT_TRUE(store.removeObjectForKey("token"));
    EXPECT_FALSE(store.getObjectForKey("token"));
}

TEST_F(StorageCenterTest, RemoveUserInfoKeepsAppKeys)
{
    // Fills the user scope with the keys a session holds, then adds two app keys that
    // removeUserInfo must keep.
    for (const char* key : {"userid", "username", "phone", "token", "appTicket", "imAccount", "imPassword",
                            "skillgroup", "lastPayOid"})
        store.setObject(std::string(key) + "-value", key, 1);
    store.setObject("tok", "deviceToken", 2);
    store.setObject("10304", "firstOpenApp", 2);

    EXPECT_TRUE(store.removeUserInfo());
    // The whole userinfokey entry goes, not just its members.
    EXPECT_FALSE(UserDefaults::standard().objectForKey("userinfokey"));
    EXPECT_FALSE(store.getObjectForKey("imAccount"));
    EXPECT_FALSE(store.getObjectForKey("lastPayOid"));
    EXPECT_EQ(store.getObjectForKey("deviceToken"), Value("tok"));
    EXPECT_EQ(store.getObjectForKey("firstOpenApp"), Value("10304"));
}

TEST_F(StorageCenterTest, ValuesSurviveARestart)
{
    // Nested dictionaries, an array holding null, strings and numbers all round-trip through the
    // archive and the file.
    Value push = Value::dictionary({{"aps", Value::dictionary({{"alert", "新文章"}, {"badge", 1}})},
                                    {"type", "4"}, {"aid", 17}, {"tags", Value::array({"a", Value::null()})}});
    store.setObject(push, "lastRemotePush", 2);
    store.setObject("tick", "appTicket", 1);

    // After the restart the values come from what was written to disk.
    dataFolder.restart();
    EXPECT_EQ(store.getObjectForKey("lastRemotePush"), push);
    EXPECT_EQ(store.getObjectForKey("appTicket"), Value("tick"));
}

TEST_F(StorageCenterTest, WritesThatStoreNothingReportFalse)
{
    store.setObject("kept", "k", 2);
    // Scopes other than 1 and 2 store nothing.
    EXPECT_FALSE(store.setObject("x", "k", 0));
    EXPECT_FALSE(store.setObject("x", "k", 3));
    // A value that can't be archived must not replace (and so delete) the stored one.
    EXPECT_FALSE(store.setObject(Value(std::make_shared<Unarchivable>()), "k", 2));
    EXPECT_FALSE(store.setObject(Value(std::make_shared<Unarchivable>()), "k", 1));
    EXPECT_EQ(store.getObjectForKey("k"), Value("kept"));
    // The refused user write leaves no user copy behind.
    EXPECT_FALSE(store.getUserObjectForKey("k"));
}

TEST_F(StorageCenterTest, EntriesThatAreNotArchivesReadAsTheyStand)
{
    // Written straight into the user defaults, as an older version or another writer might.
    UserDefaults::standard().setObject(7, "plain");
    // Data that is not an archive is read back as the raw bytes.
    UserDefaults::standard().setObject(Data{{1, 2, 3}}, "bytes");
    UserDefaults::standard().setObject("not a dictionary", "userinfokey");
    EXPECT_EQ(store.getObjectForKey("plain"), Value(7));
    EXPECT_EQ(store.getObjectForKey("bytes"), Value(Data{{1, 2, 3}}));
    // A userinfokey entry that is not a dictionary yields no user values.
    EXPECT_FALSE(store.getUserObjectForKey("userid"));

    // A broken user scope counts as empty and is replaced on the next user write.
    EXPECT_TRUE(store.setUserObject("u", "userid"));
    EXPECT_EQ(store.getObjectForKey("userid"), Value("u"));
}

TEST_F(StorageCenterTest, EveryCreationIsTheOneStore)
{
    // sharedInstance hands back the same object on every call.
    EXPECT_EQ(&StorageCenter::sharedInstance(), &store);
}

TEST_F(StorageCenterTest, AChangeWhoseFlushFailsHoldsAndTheNextFlushWritesIt)
{
    ASSERT_TRUE(store.setAppObject("old", "app"));
    ASSERT_TRUE(store.setUserObject("old", "user"));
    ASSERT_TRUE(store.setUserObject("old", "gone"));
    // A regular file where the store's folder should be: every flush fails, even as root.
    std::filesystem::path folder = std::filesystem::path(UserDefaults::standard().filePath()).parent_path();
    std::filesystem::path away = folder.string() + ".away";
    std::filesystem::rename(folder, away);
    std::ofstream(folder) << "file";

    EXPECT_FALSE(store.setAppObject("new", "app"));
    EXPECT_FALSE(store.setUserObject("new", "user"));
    EXPECT_FALSE(store.removeObjectForKey("gone"));
    EXPECT_EQ(store.refusalReason(), "") << "the changes are taken, only not yet written";
    EXPECT_EQ(store.getObjectForKey("app"), Value("new"));
    EXPECT_EQ(store.getObjectForKey("user"), Value("new"));
    // Each setter returns false for the failed flush, yet reads already see the change.
    EXPECT_FALSE(store.getObjectForKey("gone"));

    // The folder is back: the next flush writes every change, as a restart finds.
    std::filesystem::remove(folder);
    std::filesystem::rename(away, folder);
    EXPECT_TRUE(store.setAppObject("later", "other"));
    // A fresh UserDefaults read straight from the file matches the in-memory one, so this flush
    // also wrote the earlier pending changes.
    EXPECT_EQ(UserDefaults(UserDefaults::standard().filePath()).objectForKey("app"),
              UserDefaults::standard().objectForKey("app"));
    dataFolder.restart();
    EXPECT_EQ(store.getObjectForKey("app"), Value("new"));
    EXPECT_EQ(store.getObjectForKey("user"), Value("new"));
    EXPECT_FALSE(store.getObjectForKey("gone"));
    EXPECT_EQ(store.getObjectForKey("other"), Value("later"));
}

TEST_F(StorageCenterTest, AStoreWhoseFileCannotBeReadRefusesChangesAndSaysWhy)
{
    ASSERT_TRUE(store.setUserObject("old", "user"));
    std::string file = UserDefaults::standard().filePath();
    std::filesystem::rename(file, file + ".away");
    std::filesystem::create_directory(file);
    // With a folder at the file's path, the reload after restart fails and the store refuses
    // changes.
    dataFolder.restart();

    EXPECT_FALSE(store.setUserObject("new", "user"));
    EXPECT_FALSE(store.removeUserInfo());
    EXPECT_NE(store.refusalReason(), "");

    std::filesystem::remove(file);
    std::filesystem::rename(file + ".away", file);
    // The reason clears as soon as the file is back, with no restart.
    EXPECT_EQ(store.refusalReason(), "");
    EXPECT_EQ(store.getObjectForKey("user"), Value("old")) << "nothing refused was applied later";
}

TEST_F(StorageCenterTest, WhatChangesNothingWritesNothing)
{
    // Every launch removes "lastRemotePush", which is mostly in neither scope.
    EXPECT_TRUE(store.removeObjectForKey("lastRemotePush"));
    // Removing an absent key succeeds without creating the file or an empty user dictionary.
    EXPECT_FALSE(std::filesystem::exists(UserDefaults::standard().filePath()));
    EXPECT_FALSE(UserDefaults::standard().objectForKey("userinfokey"));

    ASSERT_TRUE(store.setAppObject("tok", "deviceToken"));
    ASSERT_TRUE(store.setUserObject("u", "userid"));
    // The file's inode marks this write; rewriting equal values or removing absent keys must leave
    // it in place.
    ino_t written = storeFileIdentity();
    EXPECT_TRUE(store.removeObjectForKey("lastRemotePush"));
    EXPECT_TRUE(store.removeUserObjectForKey("lastRemotePush"));
    EXPECT_TRUE(store.removeAppObjectForKey("lastRemotePush"));
    EXPECT_TRUE(store.setAppObject("tok", "deviceToken"));
    EXPECT_TRUE(store.setUserObject("u", "userid"));
    EXPECT_EQ(storeFileIdentity(), written);

    EXPECT_TRUE(store.setAppObject("tok2", "deviceToken"));
    // A real change replaces the file, and so its inode.
    EXPECT_NE(storeFileIdentity(), written);
}

// On a real disk that fills up, as a phone's does: a log-in and a log-out made while it is full are
// what the app acts on at once, and hold once there is room and the app has gone to the background
// or ended.
TEST(StorageCenterDiskTest, ALogInAndALogOutOnAFullDiskHoldOnceThereIsRoom)
{
    // A 256 KiB disk the test can fill and give back; the test is skipped where it cannot be
    // mounted.
    SmallDisk disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    UserDefaults::resetStandard();
    // The standard defaults are dropped and the data folder moved to the small disk, so the
    // store's reads and writes use it.
    DataFolder::set(disk.path());
    StorageCenter& store = StorageCenter::sharedInstance();
    ASSERT_TRUE(store.setAppObject("tok", "deviceToken"));
    Value user = Value::dictionary({{"phone", "13800000001"}, {"imAccount", "corvel_u1001"}, {"appTicket", "t"}});
    // Reads the user dictionary from a fresh UserDefaults on the file, so it shows what is on disk
    // rather than in memory.
    auto stored = [&] { return UserDefaults(UserDefaults::standard().filePath()).objectForKey("userinfokey"); };

    struct Leave {
        std::function<void()> run;
        const char* what;
    };
    // Each pass tries one way of leaving: going to the background, ending, or dropping the
    // standard defaults. Each must write the change held since the disk filled.
    for (const Leave& leave : {Leave{[] { UIApplication::sharedApplication().enterBackground(); }, "background"},
                               Leave{[] { UIApplication::sharedApplication().terminate(); }, "end"},
                               Leave{[] { UserDefaults::resetStandard(); }, "restart"}}) {
        SCOPED_TRACE(leave.what);
        disk.fill();
        // On the full disk the log-in reports false, but the store already acts on it.
        EXPECT_FALSE(store.setUserObjects(user));
        EXPECT_EQ(store.getUserObjectForKey("imAccount"), Value("corvel_u1001"));
        disk.giveBack();
        leave.run();
        UIApplication::sharedApplication().enterForeground();
        EXPECT_TRUE(stored().contains("imAccount")) << "the log-in is on the disk";
        // Dropping the standard defaults makes the next read reload from the file.
        UserDefaults::resetStandard();
        EXPECT_EQ(store.getUserObjectForKey("phone"), Value("13800000001"));

        disk.fill();
        // Likewise the log-out reports false, yet the user values are already gone.
        EXPECT_FALSE(store.removeUserInfo());
        EXPECT_FALSE(store.getObjectForKey("imAccount"));
        disk.giveBack();
        leave.run();
        UIApplication::sharedApplication().enterForeground();
        EXPECT_FALSE(stored()) << "the log-out is on the disk";
        UserDefaults::resetStandard();
        EXPECT_FALSE(store.getObjectForKey("imAccount"));
        // The app-scope token survives every log-out.
        EXPECT_EQ(store.getObjectForKey("deviceToken"), Value("tok"));
    }
    // Leaves a fresh standard instance for whatever runs next.
    UserDefaults::resetStandard();
}
