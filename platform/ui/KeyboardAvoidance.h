#pragma once

// App-wide keyboard avoidance: active from the start of the process; the app may switch off the
// toolbar it would put above the keyboard. One shared object that keeps the two flags; main thread
// only.

class KeyboardAvoidance {
public:
    static KeyboardAvoidance& shared();

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isToolbarEnabled() const { return toolbarEnabled_; }
    void setToolbarEnabled(bool enabled) { toolbarEnabled_ = enabled; }

    KeyboardAvoidance(const KeyboardAvoidance&) = delete;
    KeyboardAvoidance& operator=(const KeyboardAvoidance&) = delete;

private:
    KeyboardAvoidance() = default;
    bool enabled_ = true;
    bool toolbarEnabled_ = true;
};
