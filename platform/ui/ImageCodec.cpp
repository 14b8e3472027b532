/*
 * Turns JPEG and PNG bytes into Bitmaps within Limits, resizes Bitmaps and encodes them back to
 * JPEG. decode checks the byte limit, tells the format by its signature and hands off to TurboJPEG
 * or libpng's simplified API; a JPEG too big for the pixel limit is decoded at a reduced library
 * scale instead when one fits. isTooLarge applies the same rules from the headers alone. scale
 * resamples in fixed point, premultiplying alpha when the source is not opaque, and encodeJpeg
 * lays see-through pixels over white. The TurboJPEG handles are per-thread state shared by every
 * call on that thread.
 */
#include "platform/ui/ImageCodec.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// One TurboJPEG handle of each kind per thread: making one costs more than a small decode. A handle
// that has failed is made anew: the library keeps a warning from one picture and would refuse every
// later one with it.
class TurboHandle {
public:
    // make may fail and leave handle_ null; every user checks get() before using it.
    explicit TurboHandle(tjhandle (*make)()) : make_(make), handle_(make()) {}
    ~TurboHandle() { destroy(); }
    TurboHandle(const TurboHandle&) = delete;
    TurboHandle& operator=(const TurboHandle&) = delete;

    tjhandle get() const { return handle_; }
    void renewAfterFailure()
    {
        // The new handle may be null too when creation fails, and the next caller then returns
        // nothing.
        destroy();
        handle_ = make_();
    }

private:
    void destroy()
    {
        if (handle_)
            tjDestroy(handle_);
        handle_ = nullptr;
    }

    tjhandle (*make_)();
    tjhandle handle_;
};

TurboHandle& decompressor()
{
    // thread_local gives each thread its own handle, made on first use and destroyed at thread
    // exit, so no handle is ever used by two threads.
    thread_local TurboHandle handle(tjInitDecompress);
    return handle;
}

TurboHandle& compressor()
{
    thread_local TurboHandle handle(tjInitCompress);
    return handle;
}

bool withinLimits(int width, int height, const ImageCodec::Limits& limits)
{
    // Zero or negative sizes never fit; the 64-bit product keeps, say, 50000 x 50000 from
    // overflowing int.
    return width > 0 && height > 0 && uint64_t(width) * uint64_t(height) <= limits.maxPixels;
}

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The size a JPEG of width x height decodes to within the limits: its own when it fits, else that of
// the largest reduced scale the library offers that fits; none beyond maxSourcePixels.
std::optional<PixelSize> jpegDecodedSize(int width, int height, const ImageCodec::Limits& limits)
{
    if (withinLimits(width, height, limits))
        return PixelSize{width, height};
    if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > limits.maxSourcePixels)
        return std::nullopt;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    std::optional<PixelSize> best;
    for (int i = 0; factors && i < count; ++i) {
        tjscalingfactor factor = factors[i];
        // Only reducing factors are useful here; the table also lists scales of 1 and above.
        if (factor.num >= factor.denom)
            continue;
        // Example with an 8000 x 6000 source and a 20 million pixel limit: 3/4 gives 6000 x 4500
        // (27 million) and is refused, while 1/2 gives 4000 x 3000 (12 million) and fits.
        PixelSize scaled{TJSCALED(width, factor), TJSCALED(height, factor)};
        // Comparing areas picks the largest fitting scale whatever order the library lists its
        // factors in.
        bool larger = !best || uint64_t(scaled.width) * uint64_t(scaled.height) > uint64_t(best->width) * uint64_t(best->height);
        if (withinLimits(scaled.width, scaled.height, limits) && larger)
            best = scaled;
    }
    return best;
}

bool isJpeg(const std::vector<uint8_t>& bytes)
{
    // A JPEG starts with the start-of-image marker FF D8 followed by the FF of the next marker.
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool isPng(const std::vector<uint8_t>& bytes)
{
    // png_sig_cmp checks libpng's 8-byte PNG signature.
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

std::optional<Bitmap> decodeJpeg(tjhandle handle, const std::vector<uint8_t>& bytes, const ImageCodec::Limits& limits)
{
    // The TurboJPEG calls used take a non-const source pointer.
    auto* data = const_cast<unsigned char*>(bytes.data());
    auto size = static_cast<unsigned long>(bytes.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colorspace) != 0)
        return std::nullopt;
    std::optional<PixelSize> decoded = jpegDecodedSize(width, height, limits);
    if (!decoded)
        return std::nullopt;
    Bitmap bitmap;
    bitmap.width = decoded->width;
    bitmap.height = decoded->height;
    // Sized for the decoded (possibly reduced) size; a pitch of 0 below means rows packed at width
    // x 4 bytes.
    bitmap.rgba.resize(size_t(bitmap.width) * size_t(bitmap.height) * 4);
    // A warning means pixels were made up (a cut file): such a picture is not the one that was sent.
    // Limiting scans keeps a crafted progressive file from taking minutes. Asked for the reduced
    // size, the library decodes at the scale that gives it.
    int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    if (tjDecompress2(handle, data, size, bitmap.rgba.data(), bitmap.width, 0, bitmap.height, TJPF_RGBA, flags) != 0)
        return std::nullopt;
    return bitmap;
}

// The pixel size a JPEG's header claims; none when the header cannot be read.
std::optional<PixelSize> jpegHeaderSize(const std::vector<uint8_t>& bytes)
{
    // The thread's one decompressor, shared with decodeJpeg.
    TurboHandle& handle = decompressor();
    if (!handle.get())
        return std::nullopt;
    PixelSize size;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle.get(), const_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()),
                            &size.width, &size.height, &subsampling, &colorspace) != 0) {
        // A failed header read counts as a failure too, so the handle is remade before the next
        // picture.
        handle.renewAfterFailure();
        return std::nullopt;
    }
    return size;
}

// The pixel size a PNG's header claims; none when the header cannot be read.
std::optional<std::pair<uint64_t, uint64_t>> pngHeaderSize(const std::vector<uint8_t>& bytes)
{
    // The simplified API needs a zeroed png_image with its version set.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    std::pair<uint64_t, uint64_t> size{image.width, image.height};
    // Only the header was needed, so libpng's state is released at once.
    png_image_free(&image);
    return size;
}

std::optional<Bitmap> decodeJpeg(const std::vector<uint8_t>& bytes, const ImageCodec::Limits& limits)
{
    TurboHandle& handle = decompressor();
    if (!handle.get())
        return std::nullopt;
    std::optional<Bitmap> bitmap = decodeJpeg(handle.get(), bytes, limits);
    // Any empty result, including a refusal by the limits, remakes the handle.
    if (!bitmap)
        handle.renewAfterFailure();
    return bitmap;
}

bool hasSeeThroughPixel(const Bitmap& bitmap)
{
    // Checks every fourth byte starting at the first alpha, and stops at the first alpha below
    // 255.
    for (size_t at = 3; at < bitmap.rgba.size(); at += 4) {
        if (bitmap.rgba[at] != 255)
            return true;
    }
    return false;
}

std::optional<Bitmap> decodePng(const std::vector<uint8_t>& bytes, const ImageCodec::Limits& limits)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    // From here on the image holds libpng's state until finish_read or free.
    if (!withinLimits(int(std::min<png_uint_32>(image.width, INT32_MAX)),
                      int(std::min<png_uint_32>(image.height, INT32_MAX)), limits)) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Asks libpng to convert any colour type and bit depth to 8-bit RGBA with straight alpha.
    image.format = PNG_FORMAT_RGBA;
    Bitmap bitmap;
    bitmap.width = int(image.width);
    bitmap.height = int(image.height);
    // PNG_IMAGE_SIZE reads the format set just above, giving width x height x 4 bytes.
    bitmap.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means packed rows, top row first; no background colour or colour map is
    // used.
    if (!png_image_finish_read(&image, nullptr, bitmap.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    // A warning recorded during the read rejects the picture as well, as TJFLAG_STOPONWARNING does
    // for JPEG.
    if (PNG_IMAGE_FAILED(image))
        return std::nullopt;
    // A PNG without see-through pixels is marked opaque, so scaling and encoding skip the alpha
    // work.
    bitmap.opaque = !hasSeeThroughPixel(bitmap);
    return bitmap;
}

// Resampling works in 14-bit fixed point: one target pixel is the sum of weight x source pixel over
// the source pixels its area covers, the weights of one target pixel adding up to exactly 1 << 14.
constexpr int kWeightBits = 14;
constexpr uint32_t kWeightOne = 1u << kWeightBits;

struct Contribution {
    int first = 0;                // first source index
    std::vector<uint32_t> weights;  // one per source index from `first`
};

// Builds the box-filter weights for one axis. Example, 5 to 2: target 0 covers 0 to 2.5, so
// sources 0, 1 and 2 cover 1, 1 and 0.5 of it, giving 6554, 6554 and 3277, a sum of 16385, and the
// first largest drops to 6553. When enlarging, each target lies inside one source, so pixels
// repeat.
std::vector<Contribution> contributions(int sourceSize, int targetSize)
{
    std::vector<Contribution> table(static_cast<size_t>(targetSize));
    double ratio = double(sourceSize) / targetSize;
    for (int target = 0; target < targetSize; ++target) {
        double begin = target * ratio;
        double end = std::min(double(sourceSize), (target + 1) * ratio);
        // The clamps keep indexes inside the source when floating-point rounding lands on or past
        // its end.
        int first = std::min(sourceSize - 1, int(begin));
        int last = std::max(first, std::min(sourceSize - 1, int(std::ceil(end)) - 1));
        Contribution& entry = table[size_t(target)];
        entry.first = first;
        uint32_t given = 0;
        for (int source = first; source <= last; ++source) {
            double covered = std::min(end, source + 1.0) - std::max(begin, double(source));
            auto weight = uint32_t(std::lround(std::max(0.0, covered) / (end - begin) * kWeightOne));
            entry.weights.push_back(weight);
            given += weight;
        }
        // Rounding may leave the sum a little off; the largest weight takes the difference.
        auto largest = std::max_element(entry.weights.begin(), entry.weights.end());
        *largest = *largest + kWeightOne - given;
    }
    return table;
}

uint8_t fixedToByte(uint32_t sum)
{
    // Rounds to nearest and caps at 255: a sum of 255 x 16384 gives 255.
    return uint8_t(std::min<uint32_t>(255, (sum + kWeightOne / 2) >> kWeightBits));
}

// Rows first: each target row mixes whole source rows, a loop over contiguous bytes that the
// compiler vectorises, and it leaves only target-height rows for the columns pass.
std::vector<uint8_t> scaleRows(const std::vector<uint8_t>& source, int width, int sourceHeight, int targetHeight)
{
    size_t rowBytes = size_t(width) * 4;
    std::vector<uint8_t> target(rowBytes * size_t(targetHeight));
    std::vector<uint32_t> sums(rowBytes);
    // y counts target rows alongside the table entries, one entry per target row.
    for (int y = 0; const Contribution& entry : contributions(sourceHeight, targetHeight)) {
        std::fill(sums.begin(), sums.end(), 0);
        for (size_t k = 0; k < entry.weights.size(); ++k) {
            const uint8_t* row = source.data() + size_t(entry.first + int(k)) * rowBytes;
            uint32_t weight = entry.weights[k];
            for (size_t x = 0; x < rowBytes; ++x)
                sums[x] += weight * row[x];
        }
        uint8_t* out = target.data() + size_t(y++) * rowBytes;
        for (size_t x = 0; x < rowBytes; ++x)
            out[x] = fixedToByte(sums[x]);
    }
    return target;
}

std::vector<uint8_t> scaleColumns(const std::vector<uint8_t>& source, int sourceWidth, int height, int targetWidth)
{
    std::vector<uint8_t> target(size_t(targetWidth) * size_t(height) * 4);
    std::vector<Contribution> table = contributions(sourceWidth, targetWidth);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = source.data() + size_t(y) * size_t(sourceWidth) * 4;
        uint8_t* out = target.data() + size_t(y) * size_t(targetWidth) * 4;
        for (const Contribution& entry : table) {
            uint32_t sums[4] = {0, 0, 0, 0};
            // Each table entry is one target pixel; its four channels are summed over the covered
            // source pixels.
            const uint8_t* pixel = row + size_t(entry.first) * 4;
            for (uint32_t weight : entry.weights) {
                for (int c = 0; c < 4; ++c)
                    sums[c] += weight * pixel[c];
                pixel += 4;
            }
            for (int c = 0; c < 4; ++c)
                *out++ = fixedToByte(sums[c]);
        }
    }
    return target;
}

// Colours are weighted by alpha before mixing, so transparent pixels add no colour at edges.
// Example: red 255 at alpha 128 becomes 128.
void premultiply(std::vector<uint8_t>& rgba)
{
    for (size_t at = 0; at < rgba.size(); at += 4) {
        uint32_t alpha = rgba[at + 3];
        for (int c = 0; c < 3; ++c)
            rgba[at + size_t(c)] = uint8_t((rgba[at + size_t(c)] * alpha + 127) / 255);
    }
}

void unpremultiply(std::vector<uint8_t>& rgba)
{
    for (size_t at = 0; at < rgba.size(); at += 4) {
        uint32_t alpha = rgba[at + 3];
        for (int c = 0; c < 3; ++c)
            rgba[at + size_t(c)] = alpha ? uint8_t(std::min<uint32_t>(255, (rgba[at + size_t(c)] * 255 + alpha / 2) / alpha)) : 0;
    }
}

// The pixels as JPEG takes them: RGBX as they are when opaque, else laid over white.
std::vector<uint8_t> flattenedOverWhite(const Bitmap& bitmap)
{
    std::vector<uint8_t> flat(bitmap.rgba);
    for (size_t at = 0; at < flat.size(); at += 4) {
        uint32_t alpha = flat[at + 3];
        for (int c = 0; c < 3; ++c)
            flat[at + size_t(c)] = uint8_t((flat[at + size_t(c)] * alpha + 255 * (255 - alpha) + 127) / 255);
        flat[at + 3] = 255;
    }
    return flat;
}

} // namespace

bool ImageCodec::hasPictureSignature(const Data& bytes)
{
    // Checks only the leading signature bytes, not whether the rest decodes.
    return isJpeg(bytes.bytes) || isPng(bytes.bytes);
}

bool ImageCodec::isTooLarge(const Data& data, Limits limits)
{
    const std::vector<uint8_t>& bytes = data.bytes;
    // Bytes that are not a picture are not reported as too large.
    if (!hasPictureSignature(data))
        return false;
    if (bytes.size() > limits.maxBytes)
        return true;
    if (isJpeg(bytes)) {
        std::optional<PixelSize> claimed = jpegHeaderSize(bytes);
        // An unreadable header does not count as too large, and neither does a JPEG that a reduced
        // scale brings within the limits.
        return claimed && claimed->width > 0 && claimed->height > 0 &&
               !jpegDecodedSize(claimed->width, claimed->height, limits);
    }
    std::optional<std::pair<uint64_t, uint64_t>> claimed = pngHeaderSize(bytes);
    // PNGs have no reduced decode, so their full header size is compared with maxPixels.
    return claimed && claimed->first * claimed->second > limits.maxPixels;
}

std::optional<Bitmap> ImageCodec::decode(const Data& data, Limits limits)
{
    const std::vector<uint8_t>& bytes = data.bytes;
    // The byte limit is checked before looking at the format.
    if (bytes.size() > limits.maxBytes)
        return std::nullopt;
    if (isJpeg(bytes))
        return decodeJpeg(bytes, limits);
    if (isPng(bytes))
        return decodePng(bytes, limits);
    return std::nullopt;
}

Bitmap ImageCodec::scaledToFit(const Bitmap& source, int longestSide)
{
    // Never enlarges, since the factor is at most 1; the 1 in the max avoids dividing by zero.
    // Example: 4000 x 3000 with a longest side of 1000 gives 1000 x 750.
    double factor = std::min(1.0, double(longestSide) / std::max({source.width, source.height, 1}));
    return scale(source, std::max(1, int(std::lround(source.width * factor))),
                 std::max(1, int(std::lround(source.height * factor))));
}

Bitmap ImageCodec::scale(const Bitmap& source, int width, int height)
{
    Bitmap target;
    // Sizes below 1 are raised to 1, so the resampling tables always have a target.
    target.width = std::max(1, width);
    target.height = std::max(1, height);
    target.opaque = source.opaque;
    if (source.isEmpty()) {
        // An empty source gives fully transparent black pixels at the asked size.
        target.rgba.assign(size_t(target.width) * size_t(target.height) * 4, 0);
        target.opaque = false;
        return target;
    }
    if (source.opaque) {
        // Rows pass first, then columns, on the already shortened rows.
        target.rgba = scaleColumns(scaleRows(source.rgba, source.width, source.height, target.height), source.width,
                                   target.height, target.width);
        return target;
    }
    // Works on a copy so the source keeps its straight alpha.
    std::vector<uint8_t> premultiplied = source.rgba;
    premultiply(premultiplied);
    target.rgba = scaleColumns(scaleRows(premultiplied, source.width, source.height, target.height), source.width,
                               target.height, target.width);
    unpremultiply(target.rgba);
    return target;
}

std::optional<Data> ImageCodec::encodeJpeg(const Bitmap& bitmap, double quality)
{
    // Refuses pixel buffers whose length does not match the stated size.
    if (bitmap.isEmpty() || bitmap.rgba.size() != size_t(bitmap.width) * size_t(bitmap.height) * 4)
        return std::nullopt;
    TurboHandle& handle = compressor();
    if (!handle.get())
        return std::nullopt;
    std::vector<uint8_t> flat;
    const uint8_t* pixels = bitmap.rgba.data();
    if (!bitmap.opaque) {
        flat = flattenedOverWhite(bitmap);
        pixels = flat.data();
    }
    // Maps quality 0 to 1 onto 0 to 100 (0.85 gives 85), with NaN read as 0; the max below keeps
    // the lowest quality at 1.
    int libjpegQuality = int(std::lround(std::clamp(std::isnan(quality) ? 0.0 : quality, 0.0, 1.0) * 100));
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // TJPF_RGBX ignores the fourth byte, so alpha never reaches the file; the library allocates
    // out for the result.
    int failed = tjCompress2(handle.get(), pixels, bitmap.width, 0, bitmap.height, TJPF_RGBX, &out, &size,
                             TJSAMP_420, std::max(1, libjpegQuality), 0);
    // The library buffer is freed through tjFree on every path, failure included.
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(out, tjFree);
    if (failed) {
        handle.renewAfterFailure();
        return std::nullopt;
    }
    // The bytes are copied out of the library's buffer before owned frees it.
    return Data{std::vector<uint8_t>(out, out + size)};
}
