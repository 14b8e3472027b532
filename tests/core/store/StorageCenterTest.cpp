#include "core/store/StorageCenter.h"

#include "platform/foundation/UserDefaults.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

class StorageCenterTest : public ::testing::Test {
protected:
    TempDataFolder dataFolder;
    StorageCenter& store = StorageCenter::sharedInstance();
};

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
    EXPECT_FALSE(UserDefaults::standard().objectForKey("userid"));

    EXPECT_EQ(store.getObjectForKey("userid"), Value("user-1"));
    EXPECT_EQ(store.getObjectForKey("phone"), Value("0123"));
    EXPECT_EQ(store.getObjectForKey("deviceToken"), Value("tok"));
    EXPECT_FALSE(store.getObjectForKey("token"));
}

TEST_F(StorageCenterTest, AppScopeIsLookedUpAndRemovedFirst)
{
    store.setAppObject("app", "token");
    store.setUserObject("user", "token");
    EXPECT_EQ(store.getObjectForKey("token"), Value("app"));
    EXPECT_EQ(store.getUserObjectForKey("token"), Value("user"));

    EXPECT_TRUE(store.removeObjectForKey("token"));
    EXPECT_EQ(store.getObjectForKey("token"), Value("user"));
    EXPECT_TRUE(store.removeObjectForKey("token"));
    EXPECT_FALSE(store.getObjectForKey("token"));
}

TEST_F(StorageCenterTest, RemoveUserInfoKeepsAppKeys)
{
    for (const char* key : {"userid", "username", "phone", "token", "appTicket", "imAccount", "imPassword",
                            "skillgroup", "lastPayOid"})
        store.setObject(std::string(key) + "-value", key, 1);
    store.setObject("tok", "deviceToken", 2);
    store.setObject("10304", "firstOpenApp", 2);

    EXPECT_TRUE(store.removeUserInfo());
    EXPECT_FALSE(UserDefaults::standard().objectForKey("userinfokey"));
    EXPECT_FALSE(store.getObjectForKey("imAccount"));
    EXPECT_FALSE(store.getObjectForKey("lastPayOid"));
    EXPECT_EQ(store.getObjectForKey("deviceToken"), Value("tok"));
    EXPECT_EQ(store.getObjectForKey("firstOpenApp"), Value("10304"));
}

TEST_F(StorageCenterTest, ValuesSurviveARestart)
{
    Value push = Value::dictionary({{"aps", Value::dictionary({{"alert", "新文章"}, {"badge", 1}})},
                                    {"type", "4"}, {"aid", 17}, {"tags", Value::array({"a", Value::null()})}});
    store.setObject(push, "lastRemotePush", 2);
    store.setObject("tick", "appTicket", 1);

    dataFolder.restart();
    EXPECT_EQ(store.getObjectForKey("lastRemotePush"), push);
    EXPECT_EQ(store.getObjectForKey("appTicket"), Value("tick"));
}

TEST_F(StorageCenterTest, WritesThatStoreNothingReportFalse)
{
    store.setObject("kept", "k", 2);
    EXPECT_FALSE(store.setObject("x", "k", 0));
    EXPECT_FALSE(store.setObject("x", "k", 3));
    // A value that can't be archived must not replace (and so delete) the stored one.
    EXPECT_FALSE(store.setObject(Value(std::make_shared<Unarchivable>()), "k", 2));
    EXPECT_FALSE(store.setObject(Value(std::make_shared<Unarchivable>()), "k", 1));
    EXPECT_EQ(store.getObjectForKey("k"), Value("kept"));
    EXPECT_FALSE(store.getUserObjectForKey("k"));
}

TEST_F(StorageCenterTest, EntriesThatAreNotArchivesReadAsTheyStand)
{
    // Written straight into the user defaults, as an older version or another writer might.
    UserDefaults::standard().setObject(7, "plain");
    UserDefaults::standard().setObject(Data{{1, 2, 3}}, "bytes");
    UserDefaults::standard().setObject("not a dictionary", "userinfokey");
    EXPECT_EQ(store.getObjectForKey("plain"), Value(7));
    EXPECT_EQ(store.getObjectForKey("bytes"), Value(Data{{1, 2, 3}}));
    EXPECT_FALSE(store.getUserObjectForKey("userid"));

    // A broken user scope counts as empty and is replaced on the next user write.
    EXPECT_TRUE(store.setUserObject("u", "userid"));
    EXPECT_EQ(store.getObjectForKey("userid"), Value("u"));
}

TEST_F(StorageCenterTest, EveryCreationIsTheOneStore)
{
    EXPECT_EQ(&StorageCenter::sharedInstance(), &store);
}

TEST_F(StorageCenterTest, AFailedFlushLeavesTheStoreAsItWas)
{
    ASSERT_TRUE(store.setAppObject("old", "app"));
    ASSERT_TRUE(store.setUserObject("old", "user"));
    // A regular file where the store's folder should be: every flush fails, even as root.
    std::filesystem::path folder = std::filesystem::path(UserDefaults::standard().filePath()).parent_path();
    std::filesystem::path away = folder.string() + ".away";
    std::filesystem::rename(folder, away);
    std::ofstream(folder) << "file";

    EXPECT_FALSE(store.setAppObject("new", "app"));
    EXPECT_FALSE(store.setUserObject("new", "user"));
    EXPECT_FALSE(store.setUserObject("new", "fresh"));
    EXPECT_FALSE(store.removeObjectForKey("app"));
    EXPECT_FALSE(store.removeUserInfo());
    EXPECT_EQ(store.getObjectForKey("app"), Value("old"));
    EXPECT_EQ(store.getObjectForKey("user"), Value("old"));
    EXPECT_FALSE(store.getObjectForKey("fresh"));

    // The folder is back: a later flush stores none of the failed changes.
    std::filesystem::remove(folder);
    std::filesystem::rename(away, folder);
    EXPECT_TRUE(store.setAppObject("later", "other"));
    dataFolder.restart();
    EXPECT_EQ(store.getObjectForKey("app"), Value("old"));
    EXPECT_EQ(store.getObjectForKey("user"), Value("old"));
    EXPECT_FALSE(store.getObjectForKey("fresh"));
    EXPECT_EQ(store.getObjectForKey("other"), Value("later"));
}

TEST_F(StorageCenterTest, WhatChangesNothingWritesNothing)
{
    // Every launch removes "lastRemotePush", which is mostly in neither scope.
    EXPECT_TRUE(store.removeObjectForKey("lastRemotePush"));
    EXPECT_FALSE(std::filesystem::exists(UserDefaults::standard().filePath()));
    EXPECT_FALSE(UserDefaults::standard().objectForKey("userinfokey"));

    ASSERT_TRUE(store.setAppObject("tok", "deviceToken"));
    ASSERT_TRUE(store.setUserObject("u", "userid"));
    ino_t written = storeFileIdentity();
    EXPECT_TRUE(store.removeObjectForKey("lastRemotePush"));
    EXPECT_TRUE(store.removeUserObjectForKey("lastRemotePush"));
    EXPECT_TRUE(store.removeAppObjectForKey("lastRemotePush"));
    EXPECT_TRUE(store.setAppObject("tok", "deviceToken"));
    EXPECT_TRUE(store.setUserObject("u", "userid"));
    EXPECT_EQ(storeFileIdentity(), written);

    EXPECT_TRUE(store.setAppObject("tok2", "deviceToken"));
    EXPECT_NE(storeFileIdentity(), written);
}
