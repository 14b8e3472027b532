/*
 * Leaves the label untouched; the user name is not read.
 */
#include "core/base/UILabelPrase.h"

void setTextWithUsername(UILabel& /*label*/, const std::string& /*username*/)
{
}
