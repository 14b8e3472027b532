/*
 * Styles a table cell's built-in text label as small grey centred text on an orange strip over a
 * red background, and turns off selection.
 */
#include "chat/cells/ChatTimeCell.h"

ChatTimeCell::ChatTimeCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(UIColor::redColor());
    UILabel* label = textLabel();
    label->setBackgroundColor(UIColor::orangeColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setTextColor(UIColor::grayColor());
    label->setFont(UIFont::systemFontOfSize(11));
    setSelectionStyle(UITableViewCellSelectionStyle::None);
}
