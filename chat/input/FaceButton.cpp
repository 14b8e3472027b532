/*
 * An emoji key with a clear background, titled with its face, that keeps the face's common code
 * and appends it to both its screen text and its description line.
 */
#include "chat/input/FaceButton.h"

#include "chat/base/ConvertToCommonEmoticonsHelper.h"

namespace {

constexpr double faceFontSize = 29;

}  // namespace

FaceButton::FaceButton(CGRect frame, const std::string& face)
    : UIButton(frame, UIButtonType::Custom)
    , code_(ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(face))
{
    setBackgroundColor(UIColor::clearColor());
    // The emoji font at 29 points draws the title as a colour face rather than as plain text.
    titleLabel().setFont(UIFont::fontWithName("AppleColorEmoji", faceFontSize));
    setTitle(face, UIControlStateNormal);
}

std::string FaceButton::seenText() const
{
    return currentTitle() + " " + code_;
}

void FaceButton::descriptionExtras(std::vector<std::string>& extras) const
{
    UIButton::descriptionExtras(extras);
    // The code goes after the base button's entries.
    extras.push_back("code=" + code_);
}
