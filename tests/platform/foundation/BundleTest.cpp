/*
 * Tests Bundle, which reads an app's resources from a folder. It covers the main bundle's
 * information values, the Localizable.json string table, broken or missing files, resource path
 * lookup, and the environment variable that picks the folder. Every test after the first builds a
 * Bundle over a TempDataFolder holding hand-written files, so the results depend only on those
 * files. The last test changes CORVEL_RESOURCES and restores the value it had before.
 */
#include "platform/foundation/Bundle.h"

#include "support/TempDataFolder.h"
#include "support/ValuePrinter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before any Bundle reads it.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(BundleTest, MainBundleReadsTheAppsInformationValues)
{
    const Bundle& bundle = Bundle::mainBundle();
    // The main bundle reads the project's own resource files, so these expectations follow the
    // real information file.
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleShortVersionString"), Value("1.3.4"));
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleDisplayName"), Value("柯维尔"));
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("CFBundleVersion").isString());
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("NoSuchKey").isNil());
    EXPECT_NE(bundle.pathForResource("Localizable", "json"), "");
}

TEST(BundleTest, StringTableGivesTextsOrTheDefault)
{
    TempDataFolder folder;
    writeFile(folder.path() + "/Localizable.json",
              R"({"message.send": "发送", "number": 5, "empty": "", "nested": {"a": "b"}})");
    Bundle bundle(folder.path());

    EXPECT_EQ(bundle.localizedStringForKey("message.send"), "发送");
    // A key holding an empty text returns that empty text, not the fallback.
    EXPECT_EQ(bundle.localizedStringForKey("empty", "fallback"), "");
    EXPECT_EQ(bundle.localizedStringForKey("missing"), "");
    EXPECT_EQ(bundle.localizedStringForKey("missing", "fallback"), "fallback");
    // Values that are not strings, such as the number here and the object below, are treated like
    // missing keys and give the fallback.
    EXPECT_EQ(bundle.localizedStringForKey("number", "fallback"), "fallback");
    EXPECT_EQ(bundle.localizedStringForKey("nested", "fallback"), "fallback");
}

TEST(BundleTest, MissingOrBrokenFilesReadAsEmpty)
{
    // None of these texts is a JSON object: one is empty, one is cut short, one is an array, one a
    // bare string, one has a trailing comma, and one starts with bytes that are not valid UTF-8.
    const std::string broken[] = {"", "{", "[\"a\"]", "\"text\"", "{\"ok\": \"x\",}", std::string("\xff\xfe{}", 4)};
    for (const std::string& text : broken) {
        TempDataFolder folder;
        writeFile(folder.path() + "/Localizable.json", text);
        writeFile(folder.path() + "/Info.json", text);
        Bundle bundle(folder.path());
        EXPECT_EQ(bundle.localizedStringForKey("ok", "default"), "default") << text;
        // The whole information dictionary reads as nil, not as an empty dictionary.
        EXPECT_TRUE(bundle.infoDictionary().isNil()) << text;
    }
    Bundle nowhere("/nonexistent/corvel/resources");
    EXPECT_EQ(nowhere.localizedStringForKey("ok", "default"), "default");
    EXPECT_TRUE(nowhere.objectForInfoDictionaryKey("CFBundleVersion").isNil());
}

TEST(BundleTest, ResourcePathsStayInsideTheFolder)
{
    TempDataFolder folder;
    std::filesystem::create_directories(folder.path() + "/res/images");
    writeFile(folder.path() + "/res/chaticon.png", "png");
    writeFile(folder.path() + "/res/images/backIcon.png", "png");
    writeFile(folder.path() + "/outside.png", "png");
    Bundle bundle(folder.path() + "/res");

    // The type may be passed on its own or as part of the name; both give the same path.
    EXPECT_EQ(bundle.pathForResource("chaticon", "png"), folder.path() + "/res/chaticon.png");
    EXPECT_EQ(bundle.pathForResource("chaticon.png"), folder.path() + "/res/chaticon.png");
    EXPECT_EQ(bundle.pathForResource("images/backIcon", "png"), folder.path() + "/res/images/backIcon.png");
    // Every one of these must give "": a missing file, a name that is a folder, names that climb
    // out of the folder with "..", an absolute path and an empty name.
    const std::pair<std::string, std::string> absent[] = {
        {"missing", "png"}, {"images", ""}, {"../outside", "png"}, {"images/../../outside", "png"},
        {"/etc/passwd", ""}, {"", ""},
    };
    for (const auto& [name, type] : absent)
        EXPECT_EQ(bundle.pathForResource(name, type), "") << name;
}

TEST(BundleTest, EnvironmentChoosesTheResourceFolder)
{
    // The value is copied because the pointer getenv returns may not stay valid after setenv.
    const char* saved = std::getenv("CORVEL_RESOURCES");
    std::string savedValue = saved ? saved : "";

    setenv("CORVEL_RESOURCES", "/tmp/corvel-other-resources", 1);
    EXPECT_EQ(Bundle::defaultResourcePath(), "/tmp/corvel-other-resources");
    // An empty value counts as unset and falls back to CORVEL_RESOURCE_DIR.
    setenv("CORVEL_RESOURCES", "", 1);
    EXPECT_EQ(Bundle::defaultResourcePath(), CORVEL_RESOURCE_DIR);
    unsetenv("CORVEL_RESOURCES");
    EXPECT_EQ(Bundle::defaultResourcePath(), CORVEL_RESOURCE_DIR);

    // If the variable was unset at the start, the unsetenv above has already left it unset.
    if (saved)
        setenv("CORVEL_RESOURCES", savedValue.c_str(), 1);
}

}  // namespace
