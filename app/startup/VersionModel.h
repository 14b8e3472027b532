#pragma once

// The update offer of the online check, read from the top-level "version" object of its answer (JSON
// keys in brackets, defaults after "="): version (version) = "0.0.0", platform (platform) = "ios",
// versionNum (version_num) = "0", desc (desc) = "", pkgUrl (pkg_url) = "", type (type) = "1",
// interval (interval) = "0".
//
// type: "1" an ordinary offer, "2" a forced one, "3" one that may be ignored for good; interval: whole
// days before an ordinary offer of the same version shows again.
//
// A plain record, not a request model. A text entry is taken as it is and a number as its decimal
// text; a missing entry, and one of any other kind (null, list, object), gives the default.

#include "platform/foundation/Value.h"

#include <string>

class VersionModel {
public:
    VersionModel() = default;  // every field at its default
    explicit VersionModel(const Value& record);

    const std::string& version() const { return version_; }
    void setVersion(std::string value) { version_ = std::move(value); }
    const std::string& platform() const { return platform_; }
    void setPlatform(std::string value) { platform_ = std::move(value); }
    const std::string& versionNum() const { return versionNum_; }
    void setVersionNum(std::string value) { versionNum_ = std::move(value); }
    const std::string& desc() const { return desc_; }
    void setDesc(std::string value) { desc_ = std::move(value); }
    const std::string& pkgUrl() const { return pkgUrl_; }
    void setPkgUrl(std::string value) { pkgUrl_ = std::move(value); }
    const std::string& type() const { return type_; }
    void setType(std::string value) { type_ = std::move(value); }
    const std::string& interval() const { return interval_; }
    void setInterval(std::string value) { interval_ = std::move(value); }

private:
    std::string version_ = "0.0.0";
    std::string platform_ = "ios";
    std::string versionNum_ = "0";
    std::string desc_;
    std::string pkgUrl_;
    std::string type_ = "1";
    std::string interval_ = "0";
};
