// Chat texts come from the concierge's side and the server: finding their links and laying them out
// for the bubble must never crash, and every link and every line must lie inside the text.

#include "platform/ui/NSDataDetector.h"
#include "platform/ui/TextLayout.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    static const NSDataDetector detector;

    long length = utf16Length(text);
    long previousEnd = 0;
    for (const auto& match : detector.matchesInString(text)) {
        require(match.range.length > 0 && match.range.location >= previousEnd);
        previousEnd = match.range.location + match.range.length;
        require(previousEnd <= length);
        require(!match.URL.empty());
    }

    const UIFont font = UIFont::systemFontOfSize(14);
    TextLayout layout(text, font, 200);
    long lineStart = 0;
    for (const auto& line : layout.lines()) {
        require(line.range.location >= lineStart);
        lineStart = line.range.location + line.range.length;
        for (const auto& character : line.characters)
            require(character.x + character.width <= 200 || character.x == 0);
    }
    // Lines and link ranges count the text alike, bad UTF-8 included.
    require(layout.lines().empty() || lineStart == length);
    for (const auto& line : layout.lines()) {
        for (double x : {0.0, 3.5, 100.0, 199.0}) {
            if (auto index = layout.characterIndexAtPoint({x, line.y + 1}))
                require(*index >= line.range.location && *index < line.range.location + line.range.length);
        }
    }
    return 0;
}
