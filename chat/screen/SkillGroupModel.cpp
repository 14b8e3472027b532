/*
 * Sends one GET for the skill group and turns its reply into the stored travel type and a success
 * or failure notice.
 */
#include "chat/screen/SkillGroupModel.h"

#include "core/base/CommonFunction.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/NotificationCenter.h"

#include <memory>

void SkillGroupModel::getTravelInfo()
{
    // shared_from_this yields the base class's pointer, so it is cast back for the callbacks to
    // reach answered.
    auto model = std::static_pointer_cast<SkillGroupModel>(shared_from_this());
    sendHttpRequestWithUrl(
        skillGroupPath, getType, Value::Dictionary{}, [model](const Value& reply) { model->answered(reply); },
        [model](const HttpError&) { model->postFailureNoticationName(failureNotification, networkErrorText); });
}

void SkillGroupModel::answered(const Value& reply)
{
    if (!CommonFunction::isRequestSuccess(reply)) {
        postFailureNoticationName(failureNotification, CommonFunction::getRequestDesc(reply));
        return;
    }
    travelType_ = getValueForKey("group", getDictionaryForKey("data", reply), "");
    // Stored before the notice is posted, so a listener that reads the store sees the new group.
    StorageCenter::sharedInstance().setObject(travelType_, storeKey, StorageCenter::userType);
    NotificationCenter::defaultCenter().post(successNotification, nullptr, Value());
}
