/*
 * Keeps the share sheet's info in a function-local static dictionary: each showShareFrame call
 * overwrites it with its five texts, and info returns whatever the last call stored.
 */
#include "web/ShareView.h"

namespace {

Value& sheetInfo()
{
    static Value info;
    return info;
}

} // namespace

void ShareView::showShareFrame(const std::string& title, const std::string& description, const std::string& url,
                               const std::string& image, const std::string& copylink)
{
    sheetInfo() = Value::dictionary({
        {"title", title},
        {"description", description},
        {"url", url},
        {"image", image},
        {"copylink", copylink},
    });
}

const Value& ShareView::info()
{
    return sheetInfo();
}
