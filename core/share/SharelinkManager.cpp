/*
 * Routes each WeChat callback by its dynamic type. Payment results become notifications whether or
 * not a delegate is set. Every other known response or request goes to the delegate while it is
 * still alive, and any other type is dropped.
 */
#include "core/share/SharelinkManager.h"

#include "platform/foundation/NotificationCenter.h"

SharelinkManager& SharelinkManager::sharedManager()
{
    static SharelinkManager manager;
    return manager;
}

void SharelinkManager::onResponse(const WeChatResponse& response)
{
    if (auto pay = dynamic_cast<const WeChatPayResponse*>(&response)) {
        // The code is widened to int64_t to go into the Value dictionary.
        NotificationCenter::defaultCenter().post("WxPayEndNotification", nullptr,
                                                 Value::dictionary({{"resultCode", int64_t(pay->resultCode)}}));
        // Anything but 0 is a failure or a cancellation in WeChat, which the user has seen there.
        if (pay->resultCode == 0)
            NotificationCenter::defaultCenter().post("WxPaySuccessNotification");
        return;
    }
    // Locked once per callback; if the delegate is already destroyed, the callback is ignored.
    auto delegate = delegate_.lock();
    if (!delegate)
        return;
    if (auto share = dynamic_cast<const WeChatShareResponse*>(&response))
        delegate->managerDidRecvMessageResponse(*share);
    else if (auto login = dynamic_cast<const WeChatLoginResponse*>(&response))
        delegate->managerDidRecvAuthResponse(*login);
    else if (auto card = dynamic_cast<const WeChatAddCardResponse*>(&response))
        delegate->managerDidRecvAddCardResponse(*card);
}

void SharelinkManager::onRequest(const WeChatRequest& request)
{
    auto delegate = delegate_.lock();
    if (!delegate)
        return;
    // Requests are dispatched like responses, to at most one delegate method.
    if (auto get = dynamic_cast<const WeChatGetMessageRequest*>(&request))
        delegate->managerDidRecvGetMessageReq(*get);
    else if (auto show = dynamic_cast<const WeChatShowMessageRequest*>(&request))
        delegate->managerDidRecvShowMessageReq(*show);
    else if (auto launch = dynamic_cast<const WeChatLaunchRequest*>(&request))
        delegate->managerDidRecvLaunchFromWXReq(*launch);
}
