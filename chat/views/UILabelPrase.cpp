/*
 * Defines setTextWithUsername, which ignores the name and leaves the label unchanged.
 */
#include "chat/views/UILabelPrase.h"

void setTextWithUsername(UILabel& /*label*/, const std::string& /*username*/)
{
}
