#include "platform/ui/ImageCodec.h"

#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The mean difference per colour byte of two same-size bitmaps.
double meanDifference(const Bitmap& a, const Bitmap& b)
{
    double total = 0;
    size_t count = 0;
    for (size_t at = 0; at < a.rgba.size(); ++at) {
        if (at % 4 == 3)
            continue;
        total += std::abs(int(a.rgba[at]) - int(b.rgba[at]));
        ++count;
    }
    return total / double(count);
}

const uint8_t* pixel(const Bitmap& bitmap, int x, int y)
{
    return bitmap.rgba.data() + (size_t(y) * size_t(bitmap.width) + size_t(x)) * 4;
}

TEST(ImageCodecTest, JpegRoundTripKeepsSizeAndPicture)
{
    Bitmap photo = photoBitmap(120, 80, 0);
    auto fine = ImageCodec::encodeJpeg(photo, 0.9);
    auto coarse = ImageCodec::encodeJpeg(photo, 0.1);
    ASSERT_TRUE(fine && coarse);
    EXPECT_LT(coarse->bytes.size(), fine->bytes.size());

    auto decoded = ImageCodec::decode(*fine);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 120);
    EXPECT_EQ(decoded->height, 80);
    EXPECT_TRUE(decoded->opaque);
    EXPECT_LT(meanDifference(*decoded, photo), 3.0);
}

// Left half solid red, right half fully transparent with green left in its colour bytes (as PNG
// writers do leave them).
Bitmap halfTransparent()
{
    Bitmap bitmap;
    bitmap.width = 4;
    bitmap.height = 2;
    bitmap.opaque = false;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            bool solid = x < 2;
            bitmap.rgba.insert(bitmap.rgba.end(), {uint8_t(solid ? 255 : 0), uint8_t(solid ? 0 : 255), 0,
                                                   uint8_t(solid ? 255 : 0)});
        }
    }
    return bitmap;
}

TEST(ImageCodecTest, PngTransparencyIsReadAndJpegLaysItOverWhite)
{
    auto decoded = ImageCodec::decode(pngPicture(halfTransparent()));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->opaque);
    EXPECT_EQ(pixel(*decoded, 3, 1)[3], 0);

    auto jpeg = ImageCodec::encodeJpeg(*decoded, 1.0);
    ASSERT_TRUE(jpeg);
    auto flattened = ImageCodec::decode(*jpeg);
    ASSERT_TRUE(flattened);
    // JPEG smears colour across its 2 x 2 blocks, so look at the outer columns only loosely.
    const uint8_t* seeThrough = pixel(*flattened, 3, 0);
    EXPECT_GT(seeThrough[0], 200);
    EXPECT_GT(seeThrough[1], 200);
    EXPECT_GT(seeThrough[2], 200);
    EXPECT_GT(pixel(*flattened, 0, 0)[0], 200);
    EXPECT_LT(pixel(*flattened, 0, 0)[1], 90);

    auto opaquePng = ImageCodec::decode(pngPicture(photoBitmap(8, 8, 0)));
    ASSERT_TRUE(opaquePng);
    EXPECT_TRUE(opaquePng->opaque);
}

TEST(ImageCodecTest, ScalingAveragesTheAreaAndTransparentPixelsLendNoColour)
{
    // Shrinking 4 x 2 to 1 x 1: the mean of everything; the transparent half gives no green.
    Bitmap one = ImageCodec::scale(halfTransparent(), 1, 1);
    ASSERT_EQ(one.rgba.size(), 4u);
    EXPECT_EQ(one.rgba[0], 255);
    EXPECT_EQ(one.rgba[1], 0);
    EXPECT_NEAR(one.rgba[3], 128, 1);

    // Squeezing 3 columns into 2: each target column covers one and a half source columns.
    Bitmap stripes;
    stripes.width = 3;
    stripes.height = 1;
    stripes.rgba = {0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255};
    Bitmap two = ImageCodec::scale(stripes, 2, 1);
    EXPECT_EQ(two.rgba[0], 30);   // (0 x 1 + 90 x 0.5) / 1.5
    EXPECT_EQ(two.rgba[4], 150);  // (90 x 0.5 + 180 x 1) / 1.5

    // Growing keeps a plain picture plain, and odd requests still give a picture.
    Bitmap grown = ImageCodec::scale(stripes, 7, 5);
    EXPECT_EQ(grown.width, 7);
    EXPECT_EQ(grown.rgba.size(), 7u * 5 * 4);
    EXPECT_EQ(grown.rgba[0], 0);
    EXPECT_EQ(ImageCodec::scale(stripes, 0, -3).rgba.size(), 4u);
}


TEST(ImageCodecTest, DamagedForeignAndOversizedPicturesAreNoPicture)
{
    Data jpeg = jpegPhoto(64, 48, 40, 0.8);
    Data png = pngPicture(photoBitmap(64, 48, 40));
    auto cut = [](Data data) {
        data.bytes.resize(data.bytes.size() * 2 / 3);
        return data;
    };
    auto scrambled = [](Data data) {
        for (size_t at = data.bytes.size() / 2; at < data.bytes.size(); at += 7)
            data.bytes[at] ^= 0x5A;
        return data;
    };
    struct Case {
        const char* name;
        Data bytes;
    };
    const Case cases[] = {
        {"empty", Data{}},
        {"text", Data{{'h', 'e', 'l', 'l', 'o'}}},
        {"jpeg start only", Data{{0xFF, 0xD8, 0xFF}}},
        {"cut jpeg", cut(jpeg)},
        {"cut plain jpeg", cut(jpegPhoto(64, 48, 0, 0.8))},  // the library only warns of this one
        {"cut png", cut(png)},
        {"scrambled png", scrambled(png)},
        {"60000 x 60000 claim", jpegClaiming(60000, 60000)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ImageCodec::decode(c.bytes)) << c.name;
        // The library would keep a damaged picture's warning and refuse the next good one with it.
        EXPECT_TRUE(ImageCodec::decode(jpeg)) << "after " << c.name;
    }

    ImageCodec::Limits small;
    small.maxPixels = 64 * 48 - 1;
    small.maxSourcePixels = small.maxPixels;
    EXPECT_FALSE(ImageCodec::decode(jpeg, small));
    EXPECT_FALSE(ImageCodec::decode(png, small));
    small.maxPixels = 64 * 48;
    small.maxBytes = jpeg.bytes.size() - 1;
    EXPECT_FALSE(ImageCodec::decode(jpeg, small));
    EXPECT_TRUE(ImageCodec::decode(png, ImageCodec::Limits{png.bytes.size(), 64 * 48}));

    EXPECT_FALSE(ImageCodec::encodeJpeg(Bitmap{}, 0.5));
}

// A photo of more pixels than the memory cap takes is decoded at the largest reduced scale that
// fits it, up to 200 megapixels; past that, or a PNG past the cap, is too large.
TEST(ImageCodecTest, LargePhotosAreDecodedSmallerAndLargerOnesAreTooLarge)
{
    Data photo = greyJpeg(8064, 6048);  // 48.8 megapixels
    std::optional<Bitmap> pixels = ImageCodec::decode(photo);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 7056);  // 7/8
    EXPECT_EQ(pixels->height, 5292);
    EXPECT_EQ(pixels->rgba.size(), size_t(7056) * 5292 * 4);
    EXPECT_LE(uint64_t(pixels->width) * uint64_t(pixels->height), ImageCodec::Limits().maxPixels);
    EXPECT_FALSE(ImageCodec::isTooLarge(photo));

    Data jpeg = jpegPhoto(64, 48, 40, 0.8);
    ImageCodec::Limits small;
    small.maxPixels = 64 * 48 / 4;
    std::optional<Bitmap> half = ImageCodec::decode(jpeg, small);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width, 32);
    EXPECT_EQ(half->height, 24);

    struct Case {
        const char* name;
        Data bytes;
        bool tooLarge;
    };
    const Case cases[] = {
        {"a small photo", jpeg, false},
        {"196 megapixels claimed", jpegClaiming(14000, 14000), false},
        {"200.01 megapixels claimed", jpegClaiming(14143, 14142), true},
        {"60000 x 60000 claimed", jpegClaiming(60000, 60000), true},
        {"text", Data{{'h', 'i'}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageCodec::isTooLarge(c.bytes), c.tooLarge) << c.name;
    // A PNG cannot be decoded smaller: one over the cap is too large.
    Data pngData = pngPicture(photoBitmap(64, 48, 0));
    ImageCodec::Limits pngCap;
    pngCap.maxPixels = 64 * 48 - 1;
    EXPECT_TRUE(ImageCodec::isTooLarge(pngData, pngCap));
    EXPECT_FALSE(ImageCodec::decode(pngData, pngCap));
    ImageCodec::Limits byteCap;
    byteCap.maxBytes = jpeg.bytes.size() - 1;
    EXPECT_TRUE(ImageCodec::isTooLarge(jpeg, byteCap));
}

}  // namespace
