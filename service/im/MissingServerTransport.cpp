/*
 * Every ImTransport request is answered on queue_ rather than inside the call, and each answer
 * fails except logout. later() queues the reply and reads delegate_ under mutex_ only when the
 * reply runs, so replies run one at a time in the order they were queued. setDelegate() waits for
 * the replies queued before it, so once it returns none of them is still pending.
 */
#include "service/im/MissingServerTransport.h"

MissingServerTransport::MissingServerTransport(std::string why) : why_(std::move(why)) {}

MissingServerTransport::~MissingServerTransport() = default;

// The error is rebuilt from why_ at each call, so every failure carries the same code and reason.
ImError MissingServerTransport::failure() const
{
    return ImError{ImError::ServerUnreachable, "there is no messaging server: " + why_};
}

void MissingServerTransport::setDelegate(ImTransportDelegate* delegate)
{
    {
        std::lock_guard lock(mutex_);
        delegate_ = delegate;
    }
    // Whatever was queued for the delegate before has run once this returns.
    if (!queue_.isCurrent())
        queue_.sync([] {});
}

void MissingServerTransport::later(std::function<void(ImTransportDelegate*)> answer)
{
    // The reply reads delegate_ when it runs, not when it was queued, so a delegate cleared
    // meanwhile is seen as null.
    queue_.async([this, answer = std::move(answer)] {
        ImTransportDelegate* delegate = nullptr;
        {
            std::lock_guard lock(mutex_);
            delegate = delegate_;
        }
        answer(delegate);
    });
}

void MissingServerTransport::login(const std::string&, const std::string&, Done done)
{
    later([done = std::move(done), error = failure()](ImTransportDelegate*) { done(error); });
}

void MissingServerTransport::logout(bool, Done done)
{
    // With no server there is nothing to fail, so logging out reports success.
    later([done = std::move(done)](ImTransportDelegate*) { done(std::nullopt); });
}

void MissingServerTransport::send(std::shared_ptr<const ImMessage> message)
{
    // Only the message id is captured. With no delegate, the failure goes nowhere.
    later([id = message->id(), error = failure()](ImTransportDelegate* delegate) {
        if (delegate)
            delegate->transportSendFinished(id, error);
    });
}

void MissingServerTransport::upload(const std::string&, Uploaded done)
{
    later([done = std::move(done), error = failure()](ImTransportDelegate*) { done({}, error); });
}

void MissingServerTransport::download(const std::string&, const std::string&, size_t, Done done)
{
    later([done = std::move(done), error = failure()](ImTransportDelegate*) { done(error); });
}

void MissingServerTransport::joinChatroom(const std::string& roomId, Joined done)
{
    // The room handed back has only its id set, copied from the request.
    later([done = std::move(done), roomId, error = failure()](ImTransportDelegate*) {
        ImChatroom room;
        room.id = roomId;
        done(room, error);
    });
}

void MissingServerTransport::leaveChatroom(const std::string&, Done done)
{
    later([done = std::move(done), error = failure()](ImTransportDelegate*) { done(error); });
}
