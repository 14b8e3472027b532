#pragma once

// Told when the user long-presses a BaseTableViewCell: the row reports its index path.

#include "platform/ui/UIGeometry.h"

class BaseTableCellDelegate {
public:
    virtual ~BaseTableCellDelegate() = default;
    virtual void cellImageViewLongPressAtIndexPath(NSIndexPath /*indexPath*/) {}
};
