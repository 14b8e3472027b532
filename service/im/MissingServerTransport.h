#pragma once

// MissingServerTransport: the chat's transport when its messaging server could not start. Every
// log-in, send, upload, download and room join fails at once with the reason the server is missing
// (ImError::ServerUnreachable), and nothing connects anywhere: a port the server would have had may
// belong to another program by now, whose answers must never pass for the server's.
//
// Threads: calls may come from any thread; completions and delegate calls run on the transport's
// own queue, one at a time, as ImTransport asks. Ownership: shared by the messaging client.

#include "platform/foundation/RunLoop.h"
#include "platform/im/ImTransport.h"

#include <mutex>
#include <string>

class MissingServerTransport : public ImTransport {
public:
    // `why`: why there is no server ("prosody is not installed ...").
    explicit MissingServerTransport(std::string why);
    ~MissingServerTransport() override;
    MissingServerTransport(const MissingServerTransport&) = delete;
    MissingServerTransport& operator=(const MissingServerTransport&) = delete;

    void setDelegate(ImTransportDelegate* delegate) override;

    void registerAppKey(const std::string&, const std::string&) override {}
    void forwardLaunch(const Value&) override {}
    void forwardPushToken(const Data&) override {}
    void forwardPushTokenError(const PushRegistrationError&) override {}
    void forwardEnterBackground() override {}
    void forwardEnterForeground() override {}
    void forwardTerminate() override {}

    void login(const std::string& account, const std::string& password, Done done) override;
    void logout(bool unbindPushToken, Done done) override;
    void send(std::shared_ptr<const ImMessage> message) override;
    void sendReceipt(const ImReceipt&) override {}
    void upload(const std::string& localFile, Uploaded done) override;
    void download(const std::string& remoteUrl, const std::string& localFile, size_t maxBytes, Done done) override;
    void joinChatroom(const std::string& roomId, Joined done) override;
    void leaveChatroom(const std::string& roomId, Done done) override;
    void reset() override {}

private:
    ImError failure() const;
    // Runs `answer` on the queue, with the delegate as it is then.
    void later(std::function<void(ImTransportDelegate*)> answer);

    const std::string why_;
    std::mutex mutex_;
    ImTransportDelegate* delegate_ = nullptr;
    DispatchQueue queue_{"corvel.missing-server"};
};
