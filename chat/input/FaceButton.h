#pragma once

// One face key of the emoji grid: a button titled with the face. Its text-tree line and its line on
// the screen also show the face's code ("😃 [:D]"), so that a person reading the panel as text can
// tell the faces apart and knows what the message will carry. Ownership and thread as for every view.

#include "platform/ui/UIButton.h"

#include <string>

class FaceButton : public UIButton {
public:
    FaceButton(CGRect frame, const std::string& face);

    const std::string& code() const { return code_; }

    std::string seenText() const override;

protected:
    void descriptionExtras(std::vector<std::string>& extras) const override;

private:
    std::string code_;
};
