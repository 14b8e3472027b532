#pragma once

// UIAlertAction: one button of an alert or action sheet: a title, a style and a handler that runs
// after the alert has gone. Shared (std::shared_ptr) by its alert; main thread only.

#include "platform/ui/UIColor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

enum class UIAlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

class UIAlertAction {
public:
    using Handler = std::function<void(UIAlertAction*)>;

    static std::shared_ptr<UIAlertAction> actionWithTitle(std::string title, UIAlertActionStyle style, Handler handler = {});
    UIAlertAction(std::string title, UIAlertActionStyle style, Handler handler)
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}
    UIAlertAction(const UIAlertAction&) = delete;
    UIAlertAction& operator=(const UIAlertAction&) = delete;

    const std::string& title() const { return title_; }
    UIAlertActionStyle style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // The title's colour; none for the sheet's own (the phone keeps it under "_titleTextColor").
    std::optional<UIColor> titleTextColor() const { return titleTextColor_; }
    void setTitleTextColor(UIColor color) { titleTextColor_ = color; }

    // Runs the handler, if any.
    void perform();

private:
    std::string title_;
    UIAlertActionStyle style_;
    Handler handler_;
    std::optional<UIColor> titleTextColor_;
    bool enabled_ = true;
};
