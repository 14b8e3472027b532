#pragma once

// ChatTimeCell: the row of the chat table that shows a time between messages, in its own text label
// (small grey centred text on an orange strip). The chat screen sets the text and the row's height.
//
// Ownership and thread as for every table cell.

#include "platform/ui/UITableViewCell.h"

class ChatTimeCell : public UITableViewCell {
public:
    ChatTimeCell(UITableViewCellStyle style, std::string reuseIdentifier);
};
