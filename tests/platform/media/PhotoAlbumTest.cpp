/*
 * Saves pictures through PhotoAlbum into the Photos folder of a temporary data folder and reads
 * the album back. The save helper checks that the completion never runs inside saveImage, only
 * once the main run loop is drained, then hands back the error it got. Files are named IMG_ with
 * four digits, numbered on from the highest number found, with an extension matching the picture's
 * kind. Things that are no picture give noPictureError, and an album that cannot be written gives
 * writeError.
 */
#include "platform/media/PhotoAlbum.h"

#include "platform/foundation/RunLoop.h"
#include "support/Pictures.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class PhotoAlbumTest : public ::testing::Test {
protected:
    // Saves `image` and lets its completion run; the error it was told, if any.
    std::optional<NSError> save(const std::shared_ptr<UIImage>& image)
    {
        bool told = false;
        std::optional<NSError> outcome;
        PhotoAlbum::saveImage(image, [&](std::optional<NSError> error) {
            told = true;
            outcome = std::move(error);
        });
        EXPECT_FALSE(told) << "the outcome comes afterwards, on the main queue";
        RunLoop::main().runUntilIdle();
        EXPECT_TRUE(told);
        return outcome;
    }

    static std::string names()
    {
        std::string text;
        // An album that cannot be read shows as the single name (unreadable), so it can never pass
        // for an empty one.
        for (const std::string& path : PhotoAlbum::photos().value_or(std::vector<std::string>{"(unreadable)"}))
            text += std::filesystem::path(path).filename().string() + " ";
        return text;
    }

    static Data contentsOf(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Data{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
    }

    // Gives each test its own data folder, so the album starts with no pictures.
    TempDataFolder dataFolder;
};

} // namespace

TEST_F(PhotoAlbumTest, SavedPicturesKeepTheirOwnBytesInTheOrderSaved)
{
    EXPECT_EQ(PhotoAlbum::photos(), std::vector<std::string>{}) << "no album yet is an empty one";
    Data jpeg = jpegPhoto(64, 48, 8, 0.8);
    Data png = pngPicture(photoBitmap(20, 30, 0));
    ASSERT_EQ(save(UIImage::imageWithData(jpeg, "a.jpg")), std::nullopt);
    ASSERT_EQ(save(UIImage::imageWithData(png, "b.png")), std::nullopt);
    // Saving the same bytes again gives a new file, not a reuse of IMG_0001.
    ASSERT_EQ(save(UIImage::imageWithData(jpeg, "a.jpg")), std::nullopt);
    EXPECT_EQ(names(), "IMG_0001.jpg IMG_0002.png IMG_0003.jpg ");
    auto photos = *PhotoAlbum::photos();
    EXPECT_EQ(contentsOf(photos[0]).bytes, jpeg.bytes);
    EXPECT_EQ(contentsOf(photos[1]).bytes, png.bytes);
    EXPECT_EQ(std::filesystem::path(photos[0]).parent_path(), dataFolder.path() + "/Photos");

    // Numbering goes on after the highest picture there, whatever else the folder holds.
    std::ofstream(PhotoAlbum::folder() + "/IMG_0041.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.bytes.data()), std::streamsize(jpeg.bytes.size()));
    std::ofstream(PhotoAlbum::folder() + "/notes.txt") << "not a photo";
    // Saved without a name, this PNG is still stored as IMG_0042.png, one above the IMG_0041
    // placed by hand, and notes.txt never shows in the list.
    ASSERT_EQ(save(UIImage::imageWithData(png)), std::nullopt);
    EXPECT_EQ(names(), "IMG_0001.jpg IMG_0002.png IMG_0003.jpg IMG_0041.jpg IMG_0042.png ");
}

TEST_F(PhotoAlbumTest, WhatIsNoPictureIsRefusedAndTheAlbumStaysAsItWas)
{
    Data jpeg = jpegPhoto(64, 48, 8, 0.8);
    Data cut{std::vector<uint8_t>(jpeg.bytes.begin(), jpeg.bytes.begin() + long(jpeg.bytes.size() / 2))};
    const std::pair<const char*, std::shared_ptr<UIImage>> cases[] = {
        {"no image", nullptr},
        {"a named resource", UIImage::imageNamed("backIcon")},
        {"an image without a picture", std::make_shared<UIImage>("x", CGSize{10, 10}, 1, true)},
        {"a cut JPEG", UIImage::imageWithData(cut, "cut.jpg")},
    };
    for (const auto& [what, image] : cases) {
        std::optional<NSError> error = save(image);
        ASSERT_TRUE(error) << what;
        EXPECT_EQ(error->domain, PhotoAlbum::errorDomain);
        EXPECT_EQ(error->code, PhotoAlbum::noPictureError) << what;
    }
    // None of the refused saves added a file: the album is empty, not unreadable.
    EXPECT_EQ(names(), "");

    // An album that cannot be written to says so and keeps nothing half-written.
    std::ofstream(PhotoAlbum::folder()) << "a file where the folder should be";
    std::optional<NSError> error = save(UIImage::imageWithData(jpeg));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, PhotoAlbum::writeError);
    EXPECT_EQ(PhotoAlbum::photos(), std::nullopt) << "an unreadable album is not an empty one";
}
