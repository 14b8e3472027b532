// Arbitrary bytes through both emoji-code conversions. Neither may crash or read out of bounds, and
// a text without any face of the panel that goes to faces and back must come back as it was.

#include "chat/base/ConvertToCommonEmoticonsHelper.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string faces = ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(Value(text));
    std::string codes = ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(text);
    ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(Value(codes));
    if (ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(text) == text && !text.empty()) {
        // No face in the input: faces made from its codes turn back into exactly those codes.
        if (ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(faces) != text)
            std::abort();
    }
    return 0;
}
