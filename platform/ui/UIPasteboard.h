#pragma once

// The general pasteboard: the text that copy puts there. One shared object; main thread only.

#include <string>

class UIPasteboard {
public:
    static UIPasteboard& generalPasteboard();

    const std::string& string() const { return string_; }
    void setString(std::string text)
    {
        string_ = std::move(text);
        ++changeCount_;
    }
    // Grows by one at every change, also one that puts the same text there again.
    long changeCount() const { return changeCount_; }

    UIPasteboard(const UIPasteboard&) = delete;
    UIPasteboard& operator=(const UIPasteboard&) = delete;

private:
    UIPasteboard() = default;
    std::string string_;
    long changeCount_ = 0;
};
