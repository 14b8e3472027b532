#pragma once

// The daily online check: asks "/api/user/check_online.json" and keeps what the answer says.
//
// After every answer, success or failure, the model posts "checkOnlineCb" on the default centre with
// itself as the object (Notification::objectValue holds the model, Notification::object its address)
// and no user info. The answer's code is not examined: an error envelope is read like any other.
//
// Lives in a shared_ptr; the request keeps it alive until the answer has been posted. Main thread only.

#include "app/startup/VersionModel.h"
#include "core/base/AppBaseModel.h"

#include <memory>
#include <string>

class OnlineModel : public AppBaseModel {
public:
    static constexpr const char* checkOnlinePath = "/api/user/check_online.json";
    static constexpr const char* checkOnlineNotification = "checkOnlineCb";

    OnlineModel() = default;

    // Sends the check with no parameters of its own.
    void checkOnline();

    // "data"."is_online" of the last answer as text; "0" until then and when the answer has none.
    const std::string& isOnline() const { return isOnline_; }
    void setIsOnline(std::string value) { isOnline_ = std::move(value); }
    // The update offer of the last answer: present only when it carried a "version" object with at
    // least one entry.
    const std::shared_ptr<VersionModel>& versionInfo() const { return versionInfo_; }
    void setVersionInfo(std::shared_ptr<VersionModel> value) { versionInfo_ = std::move(value); }

private:
    void readAnswer(const Value& reply);
    void postAnswered();

    std::string isOnline_ = "0";
    std::shared_ptr<VersionModel> versionInfo_;
};
