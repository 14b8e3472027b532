#pragma once

// One body of a message: what kind of content it carries. Kinds with content of their own derive
// from it (ImTextBody, ...); a plain ImMessageBody stands for a kind whose content is not modelled
// yet. Bodies are shared between a message and the views that show it; they do not change.

enum class ImMessageBodyType : int {
    Text = 1,
    Image = 2,
    Video = 3,
    Location = 4,
    Voice = 5,
    File = 6,
};

class ImMessageBody {
public:
    explicit ImMessageBody(ImMessageBodyType type) : bodyType_(type) {}
    virtual ~ImMessageBody() = default;
    ImMessageBody(const ImMessageBody&) = delete;
    ImMessageBody& operator=(const ImMessageBody&) = delete;

    ImMessageBodyType bodyType() const { return bodyType_; }

private:
    ImMessageBodyType bodyType_;
};
