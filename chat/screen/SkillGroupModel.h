#pragma once

// The traveller's customer-service skill group: the chat's queue name, so that the concierge back end
// routes the traveller to the right agents. The home page asks for it before it opens the chat.
//
// getTravelInfo asks "/api/concierge/get_skillgroup.json" once. On success travelType becomes the
// reply's "data"."group" (the empty text when missing), is stored under "skillgroup" (user scope) for
// a chat opened from a notification, and "SkillGroupModelSuccess" is posted. A failed reply posts
// "SkillGroupModelFailure" with {"errdesc": the reply's description}; no reply posts it with the
// network error text. A failure leaves travelType as it was.
//
// Lives in a shared_ptr; a request keeps the model alive until its reply is handled. Main thread only.

#include "core/base/AppBaseModel.h"

#include <string>

class SkillGroupModel : public AppBaseModel {
public:
    static constexpr const char* skillGroupPath = "/api/concierge/get_skillgroup.json";
    static constexpr const char* storeKey = "skillgroup";
    static constexpr const char* successNotification = "SkillGroupModelSuccess";
    static constexpr const char* failureNotification = "SkillGroupModelFailure";
    static constexpr const char* networkErrorText = "网络异常，请稍后再试";
    static constexpr const char* initialTravelType = "1";

    SkillGroupModel() = default;

    void getTravelInfo();
    const std::string& travelType() const { return travelType_; }

private:
    void answered(const Value& reply);

    std::string travelType_ = initialTravelType;
};
