// Pages are written by whoever runs the site: parsing any text must give a document whose visible
// items, texts and rewritten texts stay within it, never a crash or a read past its elements.

#include "platform/web/WebDocument.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void checkItems(const WebDocument& document)
{
    for (const WebVisibleItem& item : document.visibleItems()) {
        if (item.element < 0 || item.element >= int(document.elements().size()))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view html(reinterpret_cast<const char*>(data), size);
    WebDocument document = WebDocument::parse(html);
    const auto& elements = document.elements();
    for (size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].parent >= int(i) || elements[i].end <= int(i) || elements[i].end > int(elements.size()))
            std::abort();
    }
    checkItems(document);
    (void)document.innerText(-1);
    (void)document.innerText(int(elements.size()));
    // A script replaces the text of an element in the middle of the page, then the page is shown again.
    if (!elements.empty()) {
        int middle = int(elements.size() / 2);
        document.setInnerText(middle, "replaced");
        (void)document.innerText(middle);
        checkItems(document);
    }
    return 0;
}
