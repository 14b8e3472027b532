#include "core/share/WXHandle.h"
#include "platform/ui/ImageCodec.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Black and white squares of `block` pixels at random, each colour on its own: as much detail as
// JPEG can be asked to keep, so that its encodings stay large at the sizes the steps try (a large
// picture needs large squares, or the first squeeze averages the detail away).
Bitmap speckles(int width, int height, int block = 1, bool withTransparency = false)
{
    Bitmap bitmap = photoBitmap(width, height, 0);
    uint32_t seed = 7;
    std::vector<uint8_t> squares(size_t(width / block + 1) * size_t(height / block + 1) * 3);
    for (uint8_t& square : squares) {
        seed = seed * 1103515245u + 12345u;
        square = (seed >> 16) & 1 ? 255 : 0;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = bitmap.rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            const uint8_t* square = squares.data() + (size_t(y / block) * size_t(width / block + 1) + size_t(x / block)) * 3;
            std::copy(square, square + 3, pixel);
            if (withTransparency)
                pixel[3] = x < width / 2 ? 255 : 0;
        }
    }
    bitmap.opaque = !withTransparency;
    return bitmap;
}

Bitmap decoded(const Data& data)
{
    std::optional<Bitmap> bitmap = ImageCodec::decode(data);
    if (!bitmap)
        throw std::runtime_error("not a picture");
    return *bitmap;
}

Data jpeg(const Bitmap& bitmap, double quality)
{
    return *ImageCodec::encodeJpeg(bitmap, quality);
}

TEST(ThumbnailTest, BytesWithinTheLimitStayAndOthersAreEncodedAgain)
{
    Data small = jpegPhoto(64, 48, 20, 0.9);
    Data atLimit = paddedJpeg(small, WXHandle::thumbLimit);
    EXPECT_EQ(WXHandle::checkThumbImageSize(atLimit), atLimit);

    Data overLimit = paddedJpeg(small, WXHandle::thumbLimit + 1);
    Data out = WXHandle::checkThumbImageSize(overLimit);
    EXPECT_EQ(out, jpeg(decoded(overLimit), 0.5)) << "one encoding at 0.5, already small enough";
    EXPECT_LE(out.bytes.size(), WXHandle::thumbLimit);
    EXPECT_EQ(decoded(out).width, 64);
}

TEST(ThumbnailTest, EachStepRunsOnlyWhileTooLargeAndLargerThanItsSide)
{
    // 300 x 200 is not larger than 400: its first squeeze is to 250 x 250 at 0.75, and since that is
    // still too large, the next to 150 x 150.
    Data wide = jpeg(speckles(300, 200), 0.9);
    Bitmap start = decoded(wide);
    ASSERT_GT(jpeg(start, 0.5).bytes.size(), WXHandle::thumbLimit);
    Bitmap at250 = ImageCodec::scale(start, 250, 250);
    ASSERT_GT(jpeg(at250, 0.75).bytes.size(), WXHandle::thumbLimit);
    Data expected = jpeg(ImageCodec::scale(at250, 150, 150), 0.75);
    EXPECT_EQ(WXHandle::checkThumbImageSize(wide), expected);
    EXPECT_LE(expected.bytes.size(), WXHandle::thumbLimit);

    // A large picture goes through 400, 250 and 150, each from the one before.
    Data large = jpeg(speckles(1600, 1200, 6), 0.9);
    Bitmap step = ImageCodec::scale(decoded(large), 400, 400);
    for (int side : {250, 150}) {
        ASSERT_GT(jpeg(step, side == 250 ? 0.5 : 0.75).bytes.size(), WXHandle::thumbLimit) << side;
        step = ImageCodec::scale(step, side, side);
    }
    EXPECT_EQ(WXHandle::checkThumbImageSize(large), jpeg(step, 0.75));

    // 90 x 90 is within every side: the first encoding is the answer, whatever its size.
    Data square = paddedJpeg(jpeg(speckles(90, 90), 0.9), WXHandle::thumbLimit + 100);
    Data out = WXHandle::checkThumbImageSize(square);
    EXPECT_EQ(out, jpeg(decoded(square), 0.5));
    EXPECT_EQ(decoded(out).width, 90);
}

TEST(ThumbnailTest, TransparentPngBecomesAJpegOverWhite)
{
    Data png = pngPicture(speckles(200, 200, 1, true));
    ASSERT_GT(png.bytes.size(), WXHandle::thumbLimit);
    Data out = WXHandle::checkThumbImageSize(png);
    ASSERT_LE(out.bytes.size(), WXHandle::thumbLimit);
    Bitmap thumb = decoded(out);
    EXPECT_TRUE(thumb.opaque);
    // The transparent right half is white, not the black or noise its colour bytes hold.
    const uint8_t* corner = thumb.rgba.data() + (size_t(thumb.width) - 1) * 4;
    EXPECT_GT(corner[0], 230);
    EXPECT_GT(corner[1], 230);
    EXPECT_GT(corner[2], 230);
}

TEST(ThumbnailTest, BytesThatAreNoPictureGiveNoThumbnail)
{
    Data cut = jpeg(speckles(300, 200), 0.9);
    cut.bytes.resize(cut.bytes.size() - 500);
    Data text{std::vector<uint8_t>(WXHandle::thumbLimit + 1, 'x')};
    for (const Data& bytes : {cut, text})
        EXPECT_TRUE(WXHandle::checkThumbImageSize(bytes).bytes.empty());
}

TEST(ThumbnailTest, CompressImageKeepsTheAspectRatioWhenHeightIsZero)
{
    Bitmap photo = photoBitmap(300, 200, 0);
    Bitmap kept = WXHandle::compressImage(photo, 150, 0);
    EXPECT_EQ(kept.width, 150);
    EXPECT_EQ(kept.height, 100);
    Bitmap squeezed = WXHandle::compressImage(photo, 250, 250);
    EXPECT_EQ(squeezed.height, 250);
}

}  // namespace
