/*
 * Makes immutable image values in three ways. Named resources get their pixel size and opacity
 * from PNG or JPEG headers, without decoding. Files and data must decode through ImageCodec. The
 * variant methods copy an existing image and change one look property. The file-local helpers read
 * bytes under the kMaxFileBytes cap, parse header sizes and judge transparency. The resource
 * folder is one shared string that imageNamed reads on each call, so setResourceDirectory affects
 * only later lookups.
 */
#include "platform/ui/UIImage.h"

#include "platform/ui/ImageCodec.h"

#include <cstdint>
#include <fstream>
#include <optional>

namespace {

std::string& resourceFolder()
{
    // Initialised once from the build's resource folder; setResourceDirectory assigns through the
    // returned reference.
    static std::string folder = CORVEL_RESOURCE_DIR;
    return folder;
}

uint32_t bigEndian(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    // Reads `bytes` bytes from `at`, most significant first, and the caller must ensure they
    // exist: bytes 0x01 0x2C give 300.
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | b[at + i];
    return value;
}

// Pixel size of PNG or JPEG bytes, read from their headers.
std::optional<CGSize> pixelSize(const std::vector<uint8_t>& b)
{
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static const uint8_t header[4] = {'I', 'H', 'D', 'R'};
    // A PNG size lies in the IHDR chunk, with width at bytes 16 to 19 and height at 20 to 23, so
    // 24 bytes are needed.
    if (b.size() >= 24 && std::equal(png, png + 8, b.begin())) {
        // The header chunk comes first; PNG sizes run from 1 to 2^31 - 1.
        uint32_t width = bigEndian(b, 16, 4);
        uint32_t height = bigEndian(b, 20, 4);
        if (!std::equal(header, header + 4, b.begin() + 12) || width == 0 || height == 0 || width > 0x7FFFFFFF ||
            height > 0x7FFFFFFF)
            return std::nullopt;
        return CGSize{double(width), double(height)};
    }
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return std::nullopt;
    size_t at = 2;
    // JPEG segments are walked from just after the start marker. Each is a marker pair followed by
    // a two-byte length that counts itself but not the marker, so the next segment starts 2 +
    // length further on. The bound keeps a frame header's size fields, up to at + 8, in range.
    while (at + 9 < b.size()) {
        if (b[at] != 0xFF)
            return std::nullopt;
        uint8_t marker = b[at + 1];
        // Start-of-frame markers; the three codes excluded from that range mark other kinds of
        // segment.
        bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader)
            return CGSize{double(bigEndian(b, at + 7, 2)), double(bigEndian(b, at + 5, 2))};
        at += 2 + bigEndian(b, at + 2, 2);
    }
    return std::nullopt;
}

// Whether PNG or JPEG bytes (already known to be one of them) hold a picture without see-through
// pixels: JPEG has no transparency; a PNG has it through an alpha colour type (4 or 6) or a tRNS chunk.
bool opaquePicture(const std::vector<uint8_t>& b)
{
    if (b[0] == 0xFF)
        return true;
    if (b.size() < 26)
        return false;
    // The colour type is the IHDR byte after width, height and bit depth.
    uint8_t colourType = b[25];
    if (colourType == 4 || colourType == 6)
        return false;
    // Walks the chunks after the 8-byte signature, each taking 12 bytes plus its data; a tRNS
    // chunk must come before the image data, so reaching IDAT or IEND means there is none.
    size_t at = 8;
    while (at + 8 <= b.size()) {
        uint32_t length = bigEndian(b, at, 4);
        std::string type(b.begin() + long(at) + 4, b.begin() + long(at) + 8);
        if (type == "tRNS")
            return false;
        if (type == "IDAT" || type == "IEND")
            return true;
        at += 12 + size_t(length);
    }
    return true;
}

// The file's bytes; none when it cannot be read, is not a file of known size or is larger than
// UIImage::kMaxFileBytes.
std::optional<std::vector<uint8_t>> readFile(const std::string& path)
{
    // Opened at the end so that tellg gives the size, which is -1 when it cannot be told.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    std::streamoff size = in.tellg();
    if (size < 0 || uintmax_t(size) > UIImage::kMaxFileBytes)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return std::nullopt;
    return bytes;
}

std::string fileName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

UIImage::UIImage(std::string name, CGSize size, double scale, bool hasPicture, bool opaque)
    : name_(std::move(name)), size_(size), scale_(scale), hasPicture_(hasPicture), opaque_(hasPicture && opaque)
{
}

std::string UIImage::resourceDirectory()
{
    return resourceFolder();
}

void UIImage::setResourceDirectory(const std::string& path)
{
    resourceFolder() = path;
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name)
{
    std::vector<std::pair<std::string, double>> candidates{{name, 1}};
    if (name.find('.') == std::string::npos)
        candidates = {{name + ".png", 1}, {name + "@2x.png", 2}, {name + ".jpg", 1}};
    for (const auto& [file, scale] : candidates) {
        auto bytes = readFile(resourceFolder() + "/" + file);
        if (!bytes)
            continue;
        auto pixels = pixelSize(*bytes);
        if (!pixels)
            continue;
        double fileScale = file.find("@2x.") != std::string::npos ? 2 : scale;
        // Points are pixels divided by the file scale: a 120 × 80 pixel @2x file gives 60 × 40
        // points.
        return std::make_shared<UIImage>(name, CGSize{pixels->width / fileScale, pixels->height / fileScale},
                                         fileScale, true, opaquePicture(*bytes));
    }
    return std::make_shared<UIImage>(name, CGSize{}, 1, false);
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path)
{
    auto bytes = readFile(path);
    if (!bytes)
        return nullptr;
    return imageWithData(::Data{std::move(*bytes)}, fileName(path));
}

bool UIImage::isTooLargeAPicture(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    std::streamoff size = in.tellg();
    // A file over the cap is not read whole; its first 8 bytes alone decide whether it is a PNG or
    // JPEG.
    if (size >= 0 && uintmax_t(size) > kMaxFileBytes) {
        ::Data start{std::vector<uint8_t>(8)};
        in.seekg(0);
        return in.read(reinterpret_cast<char*>(start.bytes.data()), 8) && ImageCodec::hasPictureSignature(start);
    }
    auto bytes = readFile(path);
    return bytes && ImageCodec::isTooLarge(::Data{std::move(*bytes)});
}

std::shared_ptr<UIImage> UIImage::imageWithData(const ::Data& data, const std::string& name)
{
    // A header may claim any size over a cut or made-up body: only pixels that decode make a picture.
    std::optional<Bitmap> pixels = ImageCodec::decode(data);
    if (!pixels)
        return nullptr;
    CGSize size{double(pixels->width), double(pixels->height)};
    // The size is in decoded pixels at scale 1, and the bytes are kept for data().
    auto image = std::make_shared<UIImage>(name, size, 1, true, opaquePicture(data.bytes));
    image->data_ = data;
    return image;
}

std::shared_ptr<UIImage> UIImage::emptyImage()
{
    return std::make_shared<UIImage>(std::string(), CGSize{}, 1, false);
}

std::shared_ptr<UIImage> UIImage::imageWithRenderingMode(UIImageRenderingMode mode) const
{
    auto copy = std::make_shared<UIImage>(*this);
    copy->renderingMode_ = mode;
    return copy;
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(UIEdgeInsets insets) const
{
    auto copy = std::make_shared<UIImage>(*this);
    copy->capInsets_ = insets;
    return copy;
}

std::shared_ptr<UIImage> UIImage::stretchableImageWithLeftCapWidth(long leftCapWidth, long topCapHeight) const
{
    // Only the one column after the left cap and the one row after the top cap stretch.
    double right = leftCapWidth > 0 ? size_.width - leftCapWidth - 1 : 0;
    // A 20 × 30 image with caps 5 and 10 gives insets top 10, left 5, bottom 19 and right 14; a
    // cap of zero or less leaves the opposite inset at 0.
    double bottom = topCapHeight > 0 ? size_.height - topCapHeight - 1 : 0;
    return resizableImageWithCapInsets({double(topCapHeight), double(leftCapWidth), std::max(0.0, bottom),
                                        std::max(0.0, right)});
}

std::shared_ptr<UIImage> UIImage::imageWithTint(Tint tint) const
{
    auto copy = std::make_shared<UIImage>(*this);
    copy->tint_ = tint;
    return copy;
}

std::string UIImage::description() const
{
    std::string text = name_.empty() ? "<image>" : name_;
    if (!hasPicture_ && !name_.empty())
        text += " (missing)";
    if (tint_)
        text += " tinted " + tint_->color.description();
    return text;
}
