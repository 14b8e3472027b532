/*
 * Fetches the booking conditions and posts either the model itself or a failure text on the
 * default notification centre. getConds sends the request; conditionsLoaded fills the four lists
 * from the reply and then announces them.
 */
#include "app/booking/BookModel.h"

#include "core/base/CommonFunction.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

void postFailure(const std::string& text)
{
    NotificationCenter::defaultCenter().postObject(BookModel::failureNotification, Value(text));
}

} // namespace

void BookModel::getConds()
{
    auto model = std::static_pointer_cast<BookModel>(shared_from_this());
    // Both callbacks hold the model, keeping it alive until the reply arrives. The request carries
    // no parameters.
    sendHttpRequestWithUrl(
        conditionsPath, getType, Value::Dictionary{},
        [model](const Value& reply) { model->conditionsLoaded(reply); },
        [model](const HttpError&) { postFailure("获取目的地列表出现错误了~"); });
}

void BookModel::conditionsLoaded(const Value& reply)
{
    if (!CommonFunction::isRequestSuccess(reply)) {
        // On an error reply the lists keep whatever they held before.
        postFailure("获取目的地列表出现错误了\n" + CommonFunction::getRequestDesc(reply));
        return;
    }
    // A missing or non-dictionary "data" gives lists that are all empty.
    const Value data = getDictionaryForKey("data", reply);
    dests_ = getArrayForKey("dests", data);
    cities_ = getArrayForKey("cities", data);
    marks_ = getArrayForKey("marks", data);
    areas_ = getArrayForKey("areas", data);
    NotificationCenter::defaultCenter().postObject(successNotification, Value(shared_from_this()));
}
