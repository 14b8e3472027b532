#include "chat/screen/NSDateFormatterCategory.h"

DateFormatter NSDateFormatterCategory::dateFormatterWithFormat(const std::string& pattern)
{
    return DateFormatter(pattern);
}

DateFormatter NSDateFormatterCategory::dateFormatter()
{
    return DateFormatter();
}

DateFormatter NSDateFormatterCategory::defaultDateFormatter()
{
    return dateFormatterWithFormat("yyyy-MM-dd HH:mm:ss");
}
