/*
 * Shows a text message as an attributed label. setModel styles the model's text once, keeps that
 * copy without links and finds the links, and highlightLinksWithIndex paints the links over the
 * kept copy on each call. Size, height and hit testing all go through layoutOf with the label's
 * own font and line spacing. A tap routes the URL of the link holding the tapped character.
 */
#include "chat/cells/ChatTextBubbleView.h"

#include "chat/base/MessageModelManager.h"
#include "platform/ui/TextLayout.h"

#include <algorithm>

namespace {

constexpr double kMaxTextWidth = 200;
constexpr double kMinHeight = 40;
const UIColor kDetailColor = UIColor::colorWithRed(0.185, 0.624, 0.697, 1.0);
const std::string kDetailText = "详情";

TextLayout layoutOf(const std::string& text, double width)
{
    return TextLayout(text, ChatTextBubbleView::textLabelFont(), width, ChatTextBubbleView::lineSpacing());
}

} // namespace

ChatTextBubbleView::ChatTextBubbleView(CGRect frame) : ChatBaseBubbleView(frame)
{
    textLabel_ = std::make_shared<UILabel>();
    textLabel_->setNumberOfLines(0);
    textLabel_->setLineBreakMode(textLabelLineBreakModel());
    textLabel_->setFont(textLabelFont());
    textLabel_->setBackgroundColor(UIColor::clearColor());
    textLabel_->setUserInteractionEnabled(false);
    textLabel_->setTintColor(UIColor::whiteColor());
    addSubview(textLabel_);
}

void ChatTextBubbleView::setModel(std::shared_ptr<MessageModel> model)
{
    ChatBaseBubbleView::setModel(std::move(model));
    if (!this->model())
        return;
    const std::string& content = this->model()->content();
    dictionaryWithJsonString(content);
    urlMatches_ = detector_.matchesInString(content);
    NSAttributedString text(content);
    NSTextAttributes paragraph;
    paragraph.lineSpacing = lineSpacing();
    text.addAttributes(paragraph, {0, text.length()});
    if (!this->model()->talkUrl().empty()) {
        // A link message ends in "详情"; only its first one is coloured, as the message is built.
        size_t detail = content.find(kDetailText);
        NSTextAttributes coloured;
        coloured.foregroundColor = kDetailColor;
        if (detail != std::string::npos)
            text.addAttributes(coloured, {utf16Length(content.substr(0, detail)), utf16Length(kDetailText)});
    }
    if (this->model()->isSender()) {
        // White over the whole text, the "详情" of a link message included; only the links stand out.
        NSTextAttributes white;
        white.foregroundColor = UIColor::whiteColor();
        text.addAttributes(white, {0, text.length()});
        textLabel_->setTextColor(UIColor::whiteColor());
    }
    textWithoutLinks_ = std::move(text);
    // Draws the links with none highlighted, over the freshly styled text.
    highlightLinksWithIndex(kNoCharacter);
}

// The links go over the text as the model made it, not over the last highlight: a tap redraws the
// links without piling up runs.
void ChatTextBubbleView::highlightLinksWithIndex(long index)
{
    if (!textWithoutLinks_)
        return;
    NSAttributedString text = *textWithoutLinks_;
    for (const auto& match : urlMatches_) {
        if (match.resultType != NSTextCheckingType::Link)
            continue;
        NSTextAttributes link;
        // A link is grey only when index falls in its range; kNoCharacter falls in none, so every
        // link comes out blue.
        link.foregroundColor = isIndex(index, match.range) ? UIColor::grayColor() : UIColor::blueColor();
        link.underline = true;
        text.addAttributes(link, match.range);
    }
    textLabel_->setAttributedText(std::move(text));
}

bool ChatTextBubbleView::isIndex(long index, NSRange range)
{
    // The range is half-open: for location 4 and length 3, indexes 4, 5 and 6 match and 7 does
    // not.
    return range.location <= index && index < range.location + range.length;
}

CGSize ChatTextBubbleView::sizeThatFits(CGSize) const
{
    CGSize text = layoutOf(model() ? model()->content() : std::string(), kMaxTextWidth).size();
    // 24 is added to the width and 16 to the height, with 40 as the least height: one 17-point
    // line gives 40, and three such lines give 67.
    return {text.width + 24, std::max(text.height + 16, kMinHeight)};
}

double ChatTextBubbleView::heightForBubbleWithObject(const std::shared_ptr<MessageModel>& model)
{
    // The same 16 is added as in sizeThatFits but without the 40-point floor, so one short line
    // comes out lower here than the bubble's own size.
    return layoutOf(model ? model->content() : std::string(), kMaxTextWidth).size().height + 16;
}

void ChatTextBubbleView::layoutSubviews()
{
    ChatBaseBubbleView::layoutSubviews();
    textLabel_->setFrame(contentFrame());
}

long ChatTextBubbleView::characterIndexAtPoint(CGPoint point) const
{
    CGRect label = textLabel_->frame();
    // A point outside the bubble or outside the label maps to no character, even where the layout
    // would find one.
    if (!bounds().contains(point) || !label.contains(point))
        return kNoCharacter;
    // The text laid out again in the label's own width, from the label's top left corner.
    TextLayout layout = layoutOf(textLabel_->text(), label.width());
    auto index = layout.characterIndexAtPoint({point.x - label.minX(), point.y - label.minY()});
    return index ? *index : kNoCharacter;
}

std::vector<CGPoint> ChatTextBubbleView::pointsOverRange(NSRange range) const
{
    CGRect label = textLabel_->frame();
    TextLayout layout = layoutOf(textLabel_->text(), label.width());
    std::vector<CGPoint> points;
    for (const CGRect& rect : layout.rectsOfRange(range)) {
        CGPoint centre{label.minX() + rect.midX(), label.minY() + rect.midY()};
        // Centres outside the bubble or the label are dropped, so only points that
        // characterIndexAtPoint accepts come back.
        if (bounds().contains(centre) && label.contains(centre))
            points.push_back(centre);
    }
    return points;
}

Value ChatTextBubbleView::dictionaryWithJsonString(const std::string& text) const
{
    return MessageModelManager().dictionaryWithJsonString3(text);
}

void ChatTextBubbleView::bubbleViewPressed(UITapGestureRecognizer* recognizer)
{
    auto keep = sharedAs<ChatTextBubbleView>();
    if (!model())
        return;
    if (!model()->isSender())
        routeEvent(kRouterEventMenuTapEventName, {{"url", "we"}});
    long index = characterIndexAtPoint(recognizer->locationInView(this));
    // Repaints every link blue, which clears any grey highlight, before looking for the tapped
    // link.
    highlightLinksWithIndex(kNoCharacter);
    for (const auto& match : urlMatches_) {
        // The first link whose range holds the tapped character is routed and ends the search; a
        // miss, kNoCharacter included, routes nothing.
        if (isIndex(index, match.range)) {
            routeEvent(kRouterEventTextURLTapEventName, {{"url", match.URL}});
            return;
        }
    }
}
