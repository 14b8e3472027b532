#pragma once

#include "platform/ui/PhotoBrowserItem.h"

#include <cstddef>
#include <memory>

class PhotoBrowser;

// Where a PhotoBrowser gets its photos; asked again on every PhotoBrowser.reload.
class PhotoBrowserSource {
public:
    virtual ~PhotoBrowserSource() = default;
    virtual size_t numberOfItems(PhotoBrowser& browser) = 0;
    // The photo at `index`, or null when there is none.
    virtual std::shared_ptr<PhotoBrowserItem> itemAt(PhotoBrowser& browser, size_t index) = 0;
};
