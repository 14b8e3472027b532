// A share's thumbnail picture comes from any server: whatever the bytes, the shrinking road must not
// crash, bytes within the limit come back as they are, and anything else comes back as nothing or as
// a picture the codec reads again.

#include "core/share/WXHandle.h"
#include "platform/ui/ImageCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Data bytes{std::vector<uint8_t>(data, data + size)};
    // Small inputs would all come back unchanged: pad them past the limit (a JPEG or PNG decoder
    // ignores what follows the picture's end) so that the decoding road is what gets explored.
    Data padded = bytes;
    if (padded.bytes.size() <= WXHandle::thumbLimit)
        padded.bytes.resize(WXHandle::thumbLimit + 1, 0);

    if (WXHandle::checkThumbImageSize(bytes).bytes != bytes.bytes && size <= WXHandle::thumbLimit)
        std::abort();
    Data out = WXHandle::checkThumbImageSize(padded);
    if (!out.bytes.empty() && !ImageCodec::decode(out))
        std::abort();
    return 0;
}
