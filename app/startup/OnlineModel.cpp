/*
 * Sends the online check and posts "checkOnlineCb" with the model as its object on either outcome.
 * A success reads the reply into the model. A failure clears only the version offer and keeps the
 * last is_online text.
 */
#include "app/startup/OnlineModel.h"

#include "platform/foundation/NotificationCenter.h"

void OnlineModel::checkOnline()
{
    // Both callbacks hold a shared pointer to the model, which keeps it alive for as long as the
    // request holds them.
    auto self = std::static_pointer_cast<OnlineModel>(shared_from_this());
    sendHttpRequestWithUrl(
        checkOnlinePath, getType, Value::Dictionary{},
        [self](const Value& reply) {
            self->readAnswer(reply);
            self->postAnswered();
        },
        [self](const HttpError&) {
            self->versionInfo_.reset();
            self->postAnswered();
        });
}

void OnlineModel::readAnswer(const Value& reply)
{
    isOnline_ = getValueForKey("is_online", getDictionaryForKey("data", reply), "0");
    const Value& version = reply["version"];
    if (version.isDictionary() && version.count() > 0)
        versionInfo_ = std::make_shared<VersionModel>(version);
    else
        versionInfo_.reset();
}

void OnlineModel::postAnswered()
{
    NotificationCenter::defaultCenter().postObject(checkOnlineNotification, Value(shared_from_this()));
}
