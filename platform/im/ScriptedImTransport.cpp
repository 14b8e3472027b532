/*
 * Implements the scripted in-process transport. Each client call is recorded, then its answer runs
 * as a task on a private queue standing in for the server, so completions and delegate calls never
 * run inside the asking call. A mutex guards the scripted state that both test threads and queue
 * tasks touch; delegate_ is written through a synchronous queue task and read inside queued tasks.
 * Tests script answers by queueing errors or holds, then release held sends, joins and downloads
 * by id, room or address. A generation counter lets reset() void tasks already queued.
 */
#include "platform/im/ScriptedImTransport.h"

#include "platform/foundation/Clock.h"
#include "platform/im/ImAttachmentFiles.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps what follows the last '/', e.g. /tmp/a/clip.mp4 gives clip.mp4; a path without a slash is
// returned whole, and one ending in '/' gives an empty name.
std::string fileName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::shared_ptr<ScriptedImTransport> ScriptedImTransport::shared()
{
    // One transport per process, held by a shared_ptr so the client can share ownership as the
    // interface expects.
    static std::shared_ptr<ScriptedImTransport> transport = std::make_shared<ScriptedImTransport>();
    return transport;
}

ScriptedImTransport::ScriptedImTransport() = default;

ScriptedImTransport::~ScriptedImTransport()
{
    // Waits until every task already queued has run, because those tasks use this.
    flush();
}

void ScriptedImTransport::onServer(std::function<void()> task)
{
    // The generation is read when the task is queued, not when it runs.
    unsigned generation;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    queue_.async([this, generation, task = std::move(task)] {
        {
            std::lock_guard lock(mutex_);
            // A task queued before reset() sees a newer generation and does nothing: e.g. queued
            // at 3, reset() makes it 4, and the task returns unrun.
            if (generation != generation_)
                return;
        }
        // Runs outside mutex_, so a task can take the lock itself and call methods that lock it,
        // such as isLoggedIn() or file().
        task();
    });
}

void ScriptedImTransport::flush()
{
    // An empty synchronous task returns only once everything queued before it has run; the
    // destructor relies on this.
    queue_.sync([] {});
}

void ScriptedImTransport::setDelegate(ImTransportDelegate* delegate)
{
    // Through the queue: once this returns, no earlier delegate call or completion is still to run.
    queue_.sync([&] { delegate_ = delegate; });
}

// The app and the device

void ScriptedImTransport::registerAppKey(const std::string& appKey, const std::string& apnsCertName)
{
    recorder_.record("registerAppKey", {appKey, apnsCertName});
}

void ScriptedImTransport::forwardLaunch(const Value& launchOptions)
{
    recorder_.record("forwardLaunch", {launchOptions});
}

void ScriptedImTransport::forwardPushToken(const Data& token)
{
    recorder_.record("forwardPushToken", {token});
    std::lock_guard lock(mutex_);
    pushToken_ = token;
}

void ScriptedImTransport::forwardPushTokenError(const PushRegistrationError& error)
{
    recorder_.record("forwardPushTokenError", {error.code, error.description});
    std::lock_guard lock(mutex_);
    pushToken_ = {};
}

void ScriptedImTransport::forwardEnterBackground()
{
    recorder_.record("forwardEnterBackground");
}

void ScriptedImTransport::forwardEnterForeground()
{
    recorder_.record("forwardEnterForeground");
}

void ScriptedImTransport::forwardTerminate()
{
    recorder_.record("forwardTerminate");
}

// Session

void ScriptedImTransport::login(const std::string& account, const std::string& password, Done done)
{
    recorder_.record("login", {account, password});
    // Account and password are captured by value, because the task runs after the caller's strings
    // may be gone.
    onServer([this, account, password, done = std::move(done)] {
        std::optional<ImError> error;
        std::vector<std::shared_ptr<ImMessage>> waiting;
        {
            std::lock_guard lock(mutex_);
            // A queued error takes precedence over the credential check; there is no
            // already-logged-in check here, so a second log-in succeeds and replaces the account.
            if (!loginErrors_.empty()) {
                error = loginErrors_.front();
                loginErrors_.pop_front();
            } else if (account.empty() || password.empty()) {
                error = ImError{ImError::InvalidCredentials, "account or password missing"};
            }
            if (!error) {
                account_ = account;
                // Waiting messages are taken and addressed under the lock, then handed over only
                // after done() has reported success.
                waiting.swap(waiting_);
                for (auto& message : waiting) {
                    if (message->receiver().empty())
                        message->setReceiver(account);
                }
            }
        }
        done(error);
        // Handed over as one batch with offline true, after the completion.
        if (!waiting.empty())
            deliver(std::move(waiting), true);
    });
}

void ScriptedImTransport::logout(bool unbindPushToken, Done done)
{
    recorder_.record("logout", {unbindPushToken});
    onServer([this, unbindPushToken, done = std::move(done)] {
        std::optional<ImError> error;
        {
            std::lock_guard lock(mutex_);
            // A queued error leaves the account, rooms and token as they were.
            if (!logoutErrors_.empty()) {
                error = logoutErrors_.front();
                logoutErrors_.pop_front();
            } else {
                account_.reset();
                // A log-out also forgets every joined room.
                chatrooms_.clear();
                if (unbindPushToken)
                    pushToken_ = {};
            }
        }
        done(error);
    });
}

bool ScriptedImTransport::isLoggedIn() const
{
    std::lock_guard lock(mutex_);
    return account_.has_value();
}

// Messages

void ScriptedImTransport::send(std::shared_ptr<const ImMessage> message)
{
    // message is dereferenced before any check, so it must not be null.
    recorder_.record("send", {message->id(), message->receiver()});
    onServer([this, message] {
        SendAnswer answer;
        {
            std::lock_guard lock(mutex_);
            // Every send is kept in sent_, even a refused or held one, for sentMessages().
            sent_.push_back(message);
            // One scripted answer per send, in order; the not-logged-in rule applies only when
            // none is queued, so a held send is held even while logged out.
            if (!sendAnswers_.empty()) {
                answer = sendAnswers_.front();
                sendAnswers_.pop_front();
            } else if (!account_) {
                answer.error = ImError{ImError::NotLoggedIn, "not logged in"};
            }
            if (answer.hold) {
                held_.insert(message->id());
                // A held send gets no answer until finishSend or bounce; returning here skips
                // answerSend.
                return;
            }
        }
        answerSend(message->id(), answer.error);
    });
}

void ScriptedImTransport::answerSend(const std::string& messageId, std::optional<ImError> error)
{
    // With no delegate set, the answer is dropped, not saved for later.
    if (delegate_)
        delegate_->transportSendFinished(messageId, std::move(error));
}

void ScriptedImTransport::finishSend(const std::string& messageId, std::optional<ImError> error)
{
    onServer([this, messageId, error] {
        {
            std::lock_guard lock(mutex_);
            // Only a send still held is answered: finishing an unknown id, or the same id twice,
            // does nothing.
            if (held_.erase(messageId) == 0)
                return;
        }
        answerSend(messageId, error);
    });
}

void ScriptedImTransport::bounce(const std::string& messageId, ImError error)
{
    // Unlike finishSend, bounce answers any id, held or not, and leaves a held one in held_, so a
    // later finishSend still answers it.
    onServer([this, messageId, error] { answerSend(messageId, error); });
}

void ScriptedImTransport::sendReceipt(const ImReceipt& receipt)
{
    recorder_.record("sendReceipt", {static_cast<int>(receipt.kind), receipt.messageId});
    // Receipts are stored at once under the lock, not through the queue, so sentReceipts() sees
    // one as soon as this returns.
    std::lock_guard lock(mutex_);
    receipts_.push_back(receipt);
}

void ScriptedImTransport::queueLoginError(ImError error)
{
    std::lock_guard lock(mutex_);
    loginErrors_.push_back(std::move(error));
}

void ScriptedImTransport::queueLogoutError(ImError error)
{
    std::lock_guard lock(mutex_);
    logoutErrors_.push_back(std::move(error));
}

void ScriptedImTransport::queueSendError(ImError error)
{
    std::lock_guard lock(mutex_);
    // Not held: the matching send is answered at once with this error.
    sendAnswers_.push_back({false, std::move(error)});
}

void ScriptedImTransport::holdNextSend()
{
    std::lock_guard lock(mutex_);
    // Held with no error; the outcome comes from whichever of finishSend or bounce is called.
    sendAnswers_.push_back({true, std::nullopt});
}

void ScriptedImTransport::queueChatroomJoinError(ImError error)
{
    std::lock_guard lock(mutex_);
    joinErrors_.push_back(std::move(error));
}

std::vector<std::shared_ptr<const ImMessage>> ScriptedImTransport::sentMessages() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

std::vector<ImReceipt> ScriptedImTransport::sentReceipts() const
{
    std::lock_guard lock(mutex_);
    return receipts_;
}

// Incoming

void ScriptedImTransport::receiveMessage(std::shared_ptr<ImMessage> message)
{
    if (!message)
        return;
    {
        // nextNumber_ is shared with upload addresses, so both take it under mutex_.
        std::lock_guard lock(mutex_);
        // Unique across runs too: a history on disk outlives the process.
        if (message->id().empty())
            message->setId("scripted-" + std::to_string(int64_t(std::llround(Clock::now() * 1000))) + "-" +
                           std::to_string(nextNumber_++));
    }
    // A one-to-one message is filed under its sender; any other chat type is filed under its
    // receiver.
    if (message->conversationId().empty())
        message->setConversationId(message->chatType() == ImChat::Single ? message->sender() : message->receiver());
    if (message->timestampMs() == 0)
        message->setTimestampMs(int64_t(std::llround(Clock::now() * 1000)));
    // Marked delivered before queueing, so a message waiting for a log-in already carries that
    // state.
    message->setDelivery(ImDeliveryState::Delivered);
    // The task only reads the filled fields, except the receiver, which it sets under the lock
    // once an account is known.
    onServer([this, message] {
        {
            std::lock_guard lock(mutex_);
            // With nobody logged in, the message waits for the next successful login(), which
            // hands it over with offline true.
            if (!account_) {
                waiting_.push_back(message);
                return;
            }
            if (message->receiver().empty())
                message->setReceiver(*account_);
        }
        deliver({message}, false);
    });
}

void ScriptedImTransport::deliver(std::vector<std::shared_ptr<ImMessage>> messages, bool offline)
{
    // The delegate's answer (whether the history kept the messages) is ignored.
    if (delegate_)
        delegate_->transportReceivedMessages(std::move(messages), offline);
}

void ScriptedImTransport::receiveReceipt(ImReceipt receipt)
{
    onServer([this, receipt] {
        // A receipt that comes while logged out is dropped, not kept the way messages are.
        if (delegate_ && isLoggedIn())
            delegate_->transportReceivedReceipt(receipt);
    });
}

void ScriptedImTransport::chatroomOccupant(const ImChatroom& room, const std::string& username, bool joined)
{
    onServer([this, room, username, joined] {
        if (delegate_)
            delegate_->transportChatroomOccupant(room, username, joined);
    });
}

void ScriptedImTransport::removeFromChatroom(const ImChatroom& room, ImChatroomRemovalReason reason)
{
    onServer([this, room, reason] {
        {
            std::lock_guard lock(mutex_);
            // The room is forgotten before the delegate hears of it, so isInChatroom() is already
            // false during the callback.
            chatrooms_.erase(room.id);
        }
        if (delegate_)
            delegate_->transportRemovedFromChatroom(room, reason);
    });
}

void ScriptedImTransport::notRejoinChatroom(const ImChatroom& room)
{
    // chatrooms_ is left as it is.
    onServer([this, room] {
        if (delegate_)
            delegate_->transportChatroomNotRejoined(room);
    });
}

void ScriptedImTransport::leaveGroup(const ImGroup& group, ImGroupLeaveReason reason)
{
    onServer([this, group, reason] {
        if (delegate_)
            delegate_->transportGroupLeft(group, reason);
    });
}

void ScriptedImTransport::updateGroup(const ImGroup& group)
{
    onServer([this, group] {
        if (delegate_)
            delegate_->transportGroupUpdated(group);
    });
}

void ScriptedImTransport::endSession(ImTransportDelegate::SessionEnd why)
{
    onServer([this, why] {
        {
            std::lock_guard lock(mutex_);
            // The same state change as a successful logout, but the push token stays bound.
            account_.reset();
            chatrooms_.clear();
        }
        if (delegate_)
            delegate_->transportSessionEnded(why);
    });
}

// Files

void ScriptedImTransport::putFile(const std::string& url, Data bytes)
{
    std::lock_guard lock(mutex_);
    // Replaces any file already at that address.
    files_[url] = std::move(bytes);
}

std::optional<Data> ScriptedImTransport::file(const std::string& url) const
{
    std::lock_guard lock(mutex_);
    auto found = files_.find(url);
    if (found == files_.end())
        return std::nullopt;
    // Returns a copy of the bytes.
    return found->second;
}

void ScriptedImTransport::upload(const std::string& localFile, Uploaded done)
{
    recorder_.record("upload", {localFile});
    onServer([this, localFile, done = std::move(done)] {
        // The local file is read when the task runs, not when upload is called.
        std::optional<Data> bytes = ImAttachmentFiles::read(localFile);
        if (!bytes) {
            done({}, ImError{ImError::AttachmentFailed, "cannot read " + localFile});
            return;
        }
        std::string url;
        {
            std::lock_guard lock(mutex_);
            url = "scripted://files/" + std::to_string(nextNumber_++) + "/" + fileName(localFile);
            files_[url] = std::move(*bytes);
        }
        done(url, std::nullopt);
    });
}

void ScriptedImTransport::download(const std::string& remoteUrl, const std::string& localFile, size_t maxBytes,
                                   Done done)
{
    recorder_.record("download", {remoteUrl});
    // Built now and run either at once or, when held, by finishDownload; it looks the file up only
    // when it runs, so a test may putFile after holding.
    auto answer = [this, remoteUrl, localFile, maxBytes, done = std::move(done)] {
        std::optional<Data> bytes = file(remoteUrl);
        if (!bytes) {
            done(ImError{ImError::AttachmentFailed, "no file at " + remoteUrl});
            return;
        }
        // Exactly maxBytes passes and one byte more fails, e.g. 101 bytes with maxBytes 100.
        if (bytes->bytes.size() > maxBytes) {
            done(ImError{ImError::AttachmentFailed, "the file at " + remoteUrl + " is too large"});
            return;
        }
        // The reason write reports through why goes into the message and is also passed as the
        // error's third field.
        if (std::string why; !ImAttachmentFiles::write(localFile, *bytes, &why)) {
            done(ImError{ImError::AttachmentFailed, "cannot write " + localFile + " (" + why + ")", why});
            return;
        }
        done(std::nullopt);
    };
    onServer([this, remoteUrl, answer = std::move(answer)] {
        {
            std::lock_guard lock(mutex_);
            // Holds count downloads, not addresses: each hold catches the next download whatever
            // its address.
            if (downloadsToHold_ > 0) {
                --downloadsToHold_;
                heldDownloads_.emplace_back(remoteUrl, answer);
                return;
            }
        }
        answer();
    });
}

void ScriptedImTransport::holdNextDownload()
{
    std::lock_guard lock(mutex_);
    ++downloadsToHold_;
}

void ScriptedImTransport::finishDownload(const std::string& remoteUrl)
{
    onServer([this, remoteUrl] {
        std::function<void()> answer;
        {
            std::lock_guard lock(mutex_);
            // Releases the earliest held download for that address; two held for the same address
            // need two calls, and an address with none held does nothing.
            auto held = std::find_if(heldDownloads_.begin(), heldDownloads_.end(),
                                     [&](const auto& download) { return download.first == remoteUrl; });
            if (held == heldDownloads_.end())
                return;
            answer = std::move(held->second);
            heldDownloads_.erase(held);
        }
        answer();
    });
}

// Chat rooms

void ScriptedImTransport::joinChatroom(const std::string& roomId, Joined done)
{
    recorder_.record("joinChatroom", {roomId});
    onServer([this, roomId, done = std::move(done)] {
        std::optional<ImError> error;
        {
            std::lock_guard lock(mutex_);
            // A held join skips joinErrors_; its error comes from finishChatroomJoin instead.
            if (joinsToHold_ > 0) {
                --joinsToHold_;
                heldJoins_.emplace_back(roomId, done);
                return;
            }
            if (!joinErrors_.empty()) {
                error = joinErrors_.front();
                joinErrors_.pop_front();
            }
        }
        answerJoin(roomId, error, done);
    });
}

void ScriptedImTransport::answerJoin(const std::string& roomId, std::optional<ImError> error, const Joined& done)
{
    {
        std::lock_guard lock(mutex_);
        // Checked when the answer is given, so a held join finished after a log-out fails even if
        // it was asked while logged in.
        if (!error && !account_)
            error = ImError{ImError::NotLoggedIn, "not logged in"};
        // AlreadyInChatroom counts as being in the room, so the room is recorded even though done
        // gets that error.
        if (!error || error->code == ImError::AlreadyInChatroom)
            chatrooms_.insert(roomId);
    }
    done(ImChatroom{roomId, ""}, error);
}

void ScriptedImTransport::holdNextChatroomJoin()
{
    std::lock_guard lock(mutex_);
    ++joinsToHold_;
}

void ScriptedImTransport::finishChatroomJoin(const std::string& roomId, std::optional<ImError> error)
{
    onServer([this, roomId, error] {
        Joined done;
        {
            std::lock_guard lock(mutex_);
            // Releases the earliest held join for the room id; a room with none held does nothing.
            auto held = std::find_if(heldJoins_.begin(), heldJoins_.end(),
                                     [&](const auto& join) { return join.first == roomId; });
            if (held == heldJoins_.end())
                return;
            done = std::move(held->second);
            heldJoins_.erase(held);
        }
        // The error given here, not one from joinErrors_, still goes through the not-logged-in
        // check.
        answerJoin(roomId, error, done);
    });
}

void ScriptedImTransport::leaveChatroom(const std::string& roomId, Done done)
{
    recorder_.record("leaveChatroom", {roomId});
    onServer([this, roomId, done = std::move(done)] {
        {
            std::lock_guard lock(mutex_);
            // Leaving always succeeds, even for a room that was never joined or while logged out.
            chatrooms_.erase(roomId);
        }
        done(std::nullopt);
    });
}

void ScriptedImTransport::catchUp()
{
    // Only recorded; no archive is read.
    recorder_.record("catchUp");
}

bool ScriptedImTransport::isInChatroom(const std::string& roomId) const
{
    std::lock_guard lock(mutex_);
    return chatrooms_.contains(roomId);
}

// State

Data ScriptedImTransport::boundPushToken() const
{
    std::lock_guard lock(mutex_);
    return pushToken_;
}

void ScriptedImTransport::reset()
{
    recorder_.clear();
    std::lock_guard lock(mutex_);
    // Tasks already queued carry the old generation and return without running, so their
    // completions are never called.
    ++generation_;
    account_.reset();
    loginErrors_.clear();
    logoutErrors_.clear();
    sendAnswers_.clear();
    joinErrors_.clear();
    joinsToHold_ = 0;
    heldJoins_.clear();
    downloadsToHold_ = 0;
    heldDownloads_.clear();
    chatrooms_.clear();
    held_.clear();
    sent_.clear();
    receipts_.clear();
    waiting_.clear();
    // Uploaded and put files go too; nextNumber_ is not reset, so addresses and ids keep counting
    // up.
    files_.clear();
    pushToken_ = {};
}
