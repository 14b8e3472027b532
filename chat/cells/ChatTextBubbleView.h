#pragma once

// ChatTextBubbleView: the bubble of a text message. It sizes itself to the text within a width of
// 200, shows web links blue and underlined and the "详情" of a link message in its own colour, and
// turns a tap into the link under the finger: "kRouterEventTextURLTapEventName" with the link's URL.
// Every tap on the other side's text first raises "kRouterEventMenuTapEventName".
//
// The same text layout measures the bubble and finds the character under a tap, so the hit test
// sees the lines the bubble was sized for. Ownership and thread as for every bubble.

#include "chat/cells/ChatBaseBubbleView.h"
#include "platform/ui/NSDataDetector.h"
#include "platform/ui/UILabel.h"

#include <limits>
#include <optional>
#include <vector>

inline const std::string kRouterEventTextURLTapEventName = "kRouterEventTextURLTapEventName";
inline const std::string kRouterEventMenuTapEventName = "kRouterEventMenuTapEventName";

class ChatTextBubbleView : public ChatBaseBubbleView {
public:
    // The index that stands for no character.
    static constexpr long kNoCharacter = std::numeric_limits<long>::max();

    explicit ChatTextBubbleView(CGRect frame = {});

    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }
    // The links of the text shown now.
    const std::vector<NSTextCheckingResult>& urlMatches() const { return urlMatches_; }

    // The text's look, for measuring and showing alike.
    static UIFont textLabelFont() { return UIFont::systemFontOfSize(14); }
    static double lineSpacing() { return 0; }
    static NSLineBreakMode textLabelLineBreakModel() { return NSLineBreakMode::ByCharWrapping; }

    void setModel(std::shared_ptr<MessageModel> model) override;
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    static double heightForBubbleWithObject(const std::shared_ptr<MessageModel>& model);
    void bubbleViewPressed(UITapGestureRecognizer* recognizer) override;

    // Shows every link blue and underlined, the one holding `index` grey.
    void highlightLinksWithIndex(long index);
    static bool isIndex(long index, NSRange range);
    // The UTF-16 index of the character under `point` (in the bubble), or kNoCharacter.
    long characterIndexAtPoint(CGPoint point) const;
    // Points of the bubble over the characters of `range` (UTF-16 units of the text), one per
    // character in text order, each of which characterIndexAtPoint answers with that character.
    std::vector<CGPoint> pointsOverRange(NSRange range) const;
    // The JSON text read into a value; nil for no text or text that is not JSON.
    Value dictionaryWithJsonString(const std::string& text) const;

private:
    NSDataDetector detector_;
    std::vector<NSTextCheckingResult> urlMatches_;
    std::optional<NSAttributedString> textWithoutLinks_;  // the model's text, styled, before its links
    std::shared_ptr<UILabel> textLabel_;
};
