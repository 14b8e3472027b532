#pragma once

// Text attributes of bar titles and tab titles: foreground colour and font, each optional.

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

#include <optional>

struct UITextAttributes {
    std::optional<UIColor> foregroundColor;
    std::optional<UIFont> font;
    bool operator==(const UITextAttributes&) const = default;
};
