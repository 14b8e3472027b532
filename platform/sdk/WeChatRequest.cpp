/*
 * Turns each WeChat request into a Value dictionary tagged with a "kind"; WeChatClient records
 * that dictionary as the call's argument.
 */
#include "platform/sdk/WeChatRequest.h"

Value WeChatShareRequest::description() const
{
    // scene and the thumbnail sizes are cast to int64_t so that they are stored as Value integers,
    // and thumbData carries the thumbnail bytes.
    return Value::dictionary({
        {"kind", "share"},
        {"textOnly", textOnly},
        {"text", text},
        {"scene", int64_t(scene)},
        {"title", message.title},
        {"description", message.description},
        {"webpageUrl", message.mediaObject.webpageUrl},
        {"thumbData", message.thumbData},
        {"thumbWidth", int64_t(message.thumbWidth)},
        {"thumbHeight", int64_t(message.thumbHeight)},
    });
}

Value WeChatPayRequest::description() const
{
    // Some keys differ from the field names: prepay is recorded as "prepayId", nonce as "nonceStr"
    // and signature as "sign".
    return Value::dictionary({
        {"kind", "pay"},
        {"partnerId", partner},
        {"prepayId", prepay},
        {"package", packageValue},
        {"nonceStr", nonce},
        {"timeStamp", int64_t(timestamp)},
        {"sign", signature},
    });
}

Value WeChatLoginRequest::description() const
{
    return Value::dictionary({{"kind", "login"}, {"scope", scope}, {"state", state}, {"appId", appId}});
}
