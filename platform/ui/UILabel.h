#pragma once

// UILabel: a view that shows a text in a font and colour. Takes no touches unless enabled.
// Ownership and thread as for every view.

#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIView.h"

#include <optional>

enum class NSTextAlignment { Left, Center, Right, Justified, Natural };
enum class NSLineBreakMode { ByWordWrapping, ByCharWrapping, ByClipping, ByTruncatingHead, ByTruncatingTail, ByTruncatingMiddle };

class UILabel : public UIView {
public:
    explicit UILabel(CGRect frame = {});

    const std::string& text() const { return text_; }
    // Setting a plain text drops any styled text.
    void setText(std::string text)
    {
        text_ = std::move(text);
        attributedText_.reset();
    }
    // Styled text: its characters become the label's text; its attributes apply over the label's own
    // font and colour, and a line spacing widens the fitted height.
    const std::optional<NSAttributedString>& attributedText() const { return attributedText_; }
    void setAttributedText(NSAttributedString text)
    {
        text_ = text.string();
        attributedText_ = std::move(text);
    }
    UIFont font() const { return font_; }
    void setFont(UIFont font) { font_ = std::move(font); }
    UIColor textColor() const { return textColor_; }
    void setTextColor(UIColor color) { textColor_ = color; }
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment) { alignment_ = alignment; }
    long numberOfLines() const { return numberOfLines_; }  // 0: as many as needed
    void setNumberOfLines(long lines) { numberOfLines_ = lines; }
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode) { lineBreakMode_ = mode; }
    double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(double width) { preferredMaxLayoutWidth_ = width; }

    CGSize sizeThatFits(CGSize size) const override;
    std::string displayText() const override { return text_; }

protected:
    void descriptionExtras(std::vector<std::string>& extras) const override;

private:
    // The height that line spacing adds to text of `textHeight`.
    double lineSpacingHeight(double textHeight) const;

    std::string text_;
    std::optional<NSAttributedString> attributedText_;
    UIFont font_ = UIFont::systemFontOfSize(17);
    UIColor textColor_ = UIColor::blackColor();
    NSTextAlignment alignment_ = NSTextAlignment::Natural;
    NSLineBreakMode lineBreakMode_ = NSLineBreakMode::ByTruncatingTail;
    long numberOfLines_ = 1;
    double preferredMaxLayoutWidth_ = 0;
};
