/*
 * Checks that AtomicFile::write on a full disk returns false with the reason "the disk is full",
 * keeps the earlier file's contents and leaves no ".part" file. It then checks that the same write
 * succeeds once the space is given back. SmallDisk provides a small filesystem whose free space
 * can be taken and returned; the test is skipped where it cannot be mounted.
 */
#include "platform/foundation/AtomicFile.h"

#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; a missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Data bytesOf(const std::string& text)
{
    return Data{std::vector<uint8_t>(text.begin(), text.end())};
}

TEST(AtomicFileTest, AWriteThatFindsNoRoomSaysSoLeavesTheOldFileAndNoPartAndWorksOnceThereIsRoom)
{
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    const std::string path = disk.path() + "/file";
    ASSERT_TRUE(AtomicFile::write(path, bytesOf("old")));

    disk.fill();
    const std::string large(64 * 1024, 'n');
    std::string why;
    EXPECT_FALSE(AtomicFile::write(path, bytesOf(large), &why));
    EXPECT_EQ(why, "the disk is full");
    EXPECT_EQ(contentsOf(path), "old");
    EXPECT_FALSE(std::filesystem::exists(path + ".part")) << "a part would keep the room taken";

    disk.giveBack();
    EXPECT_TRUE(AtomicFile::write(path, bytesOf(large), &why));
    EXPECT_EQ(contentsOf(path), large);
}

} // namespace
