/*
 * Reads a version record field by field. Text is taken as it is and a number as its description.
 * Any other entry leaves the field at its in-class default.
 */
#include "app/startup/VersionModel.h"

namespace {

void read(const Value& record, const char* key, std::string& field)
{
    const Value& entry = record[key];
    if (entry.isString())
        field = entry.asString();
    else if (entry.isNumber())
        field = entry.description();
}

} // namespace

VersionModel::VersionModel(const Value& record)
{
    read(record, "version", version_);
    read(record, "platform", platform_);
    read(record, "version_num", versionNum_);
    read(record, "desc", desc_);
    read(record, "pkg_url", pkgUrl_);
    read(record, "type", type_);
    read(record, "interval", interval_);
}
