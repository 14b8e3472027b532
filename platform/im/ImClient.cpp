#include "platform/im/ImClient.h"

#include "platform/im/ScriptedImTransport.h"

#include <mutex>

namespace {

std::mutex sharedMutex;
std::shared_ptr<ImTransport> chosenTransport;
bool sharedMade = false;

}  // namespace

bool ImClient::useTransport(std::shared_ptr<ImTransport> transport)
{
    std::lock_guard lock(sharedMutex);
    if (sharedMade || !transport)
        return false;
    chosenTransport = std::move(transport);
    return true;
}

ImClient& ImClient::shared()
{
    static ImClient client([] {
        std::lock_guard lock(sharedMutex);
        sharedMade = true;
        if (chosenTransport)
            return std::move(chosenTransport);
        return std::shared_ptr<ImTransport>(ScriptedImTransport::shared());
    }());
    return client;
}

ImClient::ImClient(std::shared_ptr<ImTransport> transport) : transport_(transport), chatService_(transport) {}

void ImClient::registerAppKey(const std::string& appKey, const std::string& apnsCertName)
{
    transport_->registerAppKey(appKey, apnsCertName);
}

void ImClient::forwardLaunch(const Value& launchOptions)
{
    transport_->forwardLaunch(launchOptions);
}

void ImClient::forwardPushToken(const Data& token)
{
    transport_->forwardPushToken(token);
}

void ImClient::forwardPushTokenError(const PushRegistrationError& error)
{
    transport_->forwardPushTokenError(error);
}

void ImClient::forwardEnterBackground()
{
    transport_->forwardEnterBackground();
}

void ImClient::forwardEnterForeground()
{
    transport_->forwardEnterForeground();
}

void ImClient::forwardTerminate()
{
    transport_->forwardTerminate();
}

void ImClient::reset()
{
    // The service first: its reset waits for what the transport is handing it, so nothing it does
    // with that (a receipt for a message it was taking in) reaches the transport after the
    // transport's own reset.
    chatService_.reset();
    transport_->reset();
}
