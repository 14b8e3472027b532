#include "platform/im/ImChatService.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DataFolder.h"
#include "platform/foundation/RunLoop.h"
#include "platform/im/ImAttachmentFiles.h"
#include "platform/im/ImCommandBody.h"
#include "platform/im/ImHistoryStore.h"
#include "platform/im/ImImageBody.h"
#include "platform/media/AmrFrame.h"
#include "platform/media/MovieFile.h"
#include "platform/ui/ImageCodec.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

namespace {

// The JPEG quality of a sent picture whose options say none, and of every thumbnail.
constexpr double kDefaultJpegQuality = 0.6;
// The longer side of the thumbnails the client makes, in pixels.
constexpr int kThumbnailSide = 200;
constexpr double kLongestMovieSeconds = 24 * 3600;
// How far ahead of this device's clock a received message's time may be.
constexpr int64_t kClockSkewMs = 60 * 1000;

int64_t nowMs()
{
    return int64_t(std::llround(Clock::now() * 1000));
}

// Holds a count up for the length of a scope: a transport callback that changes the history or
// ends a log-in or a transfer counts as in flight until it has posted what follows, so the service
// never looks idle in between.
class CountedScope {
public:
    explicit CountedScope(std::atomic<size_t>& count) : count_(count) { ++count_; }
    ~CountedScope() { --count_; }
    CountedScope(const CountedScope&) = delete;
    CountedScope& operator=(const CountedScope&) = delete;

private:
    std::atomic<size_t>& count_;
};

// The extension a fetched or copied file gets: "amr" for voice (played copies sit beside them as
// "wav", so a voice file must never be one), else the sender's when it is a plain short one, else
// one by kind.
std::string extensionFor(const ImMessageBody& body, const std::string& nameOrUrl)
{
    if (body.bodyType() == ImMessageBodyType::Voice)
        return "amr";
    size_t dot = nameOrUrl.rfind('.');
    size_t slash = nameOrUrl.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string extension = nameOrUrl.substr(dot + 1);
        bool plain = !extension.empty() && extension.size() <= 8 &&
                     std::all_of(extension.begin(), extension.end(), [](unsigned char c) { return std::isalnum(c); });
        if (plain) {
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            return extension;
        }
    }
    switch (body.bodyType()) {
    case ImMessageBodyType::Voice:
        return "amr";
    case ImMessageBodyType::Image:
        return "jpg";
    case ImMessageBodyType::Video:
        return "mp4";
    default:
        return "bin";
    }
}

// Whatever a peer says of a file's place on this device is not believed: only our own downloads
// name local files, so a message cannot point the app at a file of the phone.
void forgetPeersFileState(const ImMessage& message)
{
    for (const auto& body : message.bodies()) {
        if (!body || !body->hasAttachment())
            continue;
        body->updateAttachment([](ImAttachment& attachment) {
            attachment.localFile.clear();
            attachment.thumbnailFile.clear();
            attachment.downloadStatus = ImDownloadStatus::NotStarted;
            attachment.thumbnailStatus = ImDownloadStatus::NotStarted;
        });
    }
}

// A file is what it decodes to: a "picture" that is a web page, or a voice message that is no AMR,
// came down but is no attachment, and its download failed. The chat would otherwise mark it fetched
// and, unable to show it, fetch it again at every showing. What nothing here can check (a movie, a
// file) counts as it came.
bool decodesAsClaimed(const ImMessageBody& body, bool thumbnail, const std::string& path)
{
    ImMessageBodyType type = body.bodyType();
    if (type == ImMessageBodyType::Image || (thumbnail && type == ImMessageBodyType::Video)) {
        std::optional<Data> bytes = ImAttachmentFiles::read(path);
        return bytes && ImageCodec::decode(*bytes).has_value();
    }
    if (type == ImMessageBodyType::Voice)
        return amrFileDecodes(path);
    return true;
}

}  // namespace

ImChatService::ImChatService(std::shared_ptr<ImTransport> transport) : transport_(std::move(transport))
{
    transport_->setDelegate(this);
}

ImChatService::~ImChatService()
{
    transport_->setDelegate(nullptr);
    if (std::optional<Session> kept = history())
        saveUnsaved(*kept);
}

// Listeners

void ImChatService::addListener(const std::weak_ptr<ImChatListener>& listener)
{
    std::shared_ptr<ImChatListener> strong = listener.lock();
    if (!strong)
        return;
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [](const auto& entry) { return entry.listener.expired(); });
    if (std::none_of(listeners_.begin(), listeners_.end(), [&](const auto& entry) { return entry.key == strong.get(); }))
        listeners_.push_back({strong.get(), listener});
}

void ImChatService::removeListener(const ImChatListener* listener)
{
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [&](const auto& entry) { return entry.key == listener; });
}

bool ImChatService::hasListener(const ImChatListener* listener) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [&](const auto& entry) { return entry.key == listener && !entry.listener.expired(); });
}

void ImChatService::addCallListener(const std::weak_ptr<ImCallListener>& listener)
{
    std::shared_ptr<ImCallListener> strong = listener.lock();
    if (!strong)
        return;
    std::lock_guard lock(mutex_);
    std::erase_if(callListeners_, [](const auto& entry) { return entry.listener.expired(); });
    if (std::none_of(callListeners_.begin(), callListeners_.end(),
                     [&](const auto& entry) { return entry.key == strong.get(); }))
        callListeners_.push_back({strong.get(), listener});
}

void ImChatService::removeCallListener(const ImCallListener* listener)
{
    std::lock_guard lock(mutex_);
    std::erase_if(callListeners_, [&](const auto& entry) { return entry.key == listener; });
}

// Contacts

void ImChatService::setContacts(std::vector<std::string> accounts)
{
    std::lock_guard lock(mutex_);
    contacts_ = std::move(accounts);
}

bool ImChatService::isContact(const std::string& account) const
{
    std::lock_guard lock(mutex_);
    return !account.empty() && std::find(contacts_.begin(), contacts_.end(), account) != contacts_.end();
}

bool ImChatService::isFromContact(const ImMessage& message) const
{
    return isContact(message.chatType() == ImChat::Single ? message.sender() : message.groupSender());
}

void ImChatService::post(std::function<void()> task)
{
    unsigned generation;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    std::weak_ptr<int> alive = alive_;
    MainQueue::post([this, alive, generation, task = std::move(task)] {
        if (!alive.lock())
            return;
        {
            std::lock_guard lock(mutex_);
            if (generation != generation_)
                return;
        }
        task();
    });
}

// Runs on the main thread. Listeners are looked up one by one, so that one removed (or destroyed) by
// an earlier listener's callback is not called.
void ImChatService::notify(const std::function<void(ImChatListener&)>& call)
{
    std::vector<const ImChatListener*> keys;
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : listeners_)
            keys.push_back(entry.key);
    }
    for (const ImChatListener* key : keys) {
        std::shared_ptr<ImChatListener> listener;
        {
            std::lock_guard lock(mutex_);
            for (const auto& entry : listeners_) {
                if (entry.key == key)
                    listener = entry.listener.lock();
            }
        }
        if (listener)
            call(*listener);
    }
}

// Log-in

void ImChatService::loginAsync(const std::string& account, const std::string& password, ImLoginCompletion completion)
{
    unsigned generation;
    bool busy;
    {
        std::lock_guard lock(mutex_);
        busy = session_ || loggingIn_;
        loggingIn_ = loggingIn_ || !busy;
        generation = generation_;
    }
    if (busy) {
        post([completion] {
            if (completion) {
                ImError error{ImError::AlreadyLoggedIn, "already logged in"};
                completion(Value(), &error);
            }
        });
        return;
    }
    // The chat opened meanwhile shows the history on disk, and what is sent then is kept there and
    // waits for the log-in (the transport holds it under the bound of every send).
    if (!account.empty())
        openSession(account, false);
    transport_->login(account, password, [this, account, generation, completion](std::optional<ImError> error) {
        CountedScope handingOver(handingOver_);
        {
            std::lock_guard lock(mutex_);
            if (generation != generation_)
                return;
            loggingIn_ = false;
        }
        // A log-in that failed still opens the account's history: the chat shows it, and what the
        // person sends is kept there, failed, for a retry. No name names no history.
        if (!error || !account.empty())
            openSession(account, !error);
        post([account, error, completion] {
            if (!completion)
                return;
            if (error)
                completion(Value(), &*error);
            else
                completion(Value::dictionary({{"username", account}}), nullptr);
        });
    });
}

void ImChatService::openSession(const std::string& account, bool loggedIn)
{
    std::optional<Session> kept = history();
    if (!kept || kept->account != account) {
        Session session;
        session.account = account;
        session.folder = DataFolder::path() + "/im/" + ImAttachmentFiles::safeName(account);
        std::error_code ignored;
        std::filesystem::create_directories(session.filesFolder(), ignored);
        ImHistoryStore::Opened opened = ImHistoryStore::open(session.folder + "/history.sqlite");
        session.history = opened.store;
        session.history->setReplacedHandler([this, history = std::weak_ptr(opened.store)] { historyReplaced(history); });
        std::vector<ImHistoryStore::ConversationRecord> records = session.history->conversations();
        std::lock_guard lock(mutex_);
        kept_ = session;
        historyError_ = opened.error;
        conversations_.clear();
        for (const auto& record : records)
            conversations_[record.peer] = session.conversation(record.peer, record.type);
        kept = session;
    }
    if (loggedIn) {
        std::lock_guard lock(mutex_);
        session_ = kept;
    }
}

// The history found itself damaged and began anew: it knows the conversations again, and the
// server's archive fills it as it would a new device's.
void ImChatService::historyReplaced(const std::weak_ptr<ImHistoryStore>& replaced)
{
    std::shared_ptr<ImHistoryStore> history = replaced.lock();
    if (!history)
        return;
    std::vector<std::pair<std::string, ImChatType>> known;
    {
        std::lock_guard lock(mutex_);
        if (!kept_ || kept_->history != history)
            return;
        historyError_ = history->lastError();
        refillPending_ = true;
        for (const auto& [peer, conversation] : conversations_)
            known.emplace_back(peer, conversation->type());
    }
    for (const auto& [peer, type] : known)
        history->addConversation(peer, type);
    transport_->catchUp();
}

void ImChatService::logoutAsync(bool unbindPushToken, ImCompletion completion)
{
    unsigned generation;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    transport_->logout(unbindPushToken, [this, generation, completion](std::optional<ImError> error) {
        if (std::optional<Session> kept = history(); kept && !error)
            saveUnsaved(*kept);
        {
            std::lock_guard lock(mutex_);
            if (generation != generation_)
                return;
            if (!error) {
                session_.reset();
                kept_.reset();
                historyError_.reset();
                refillPending_ = false;
                conversations_.clear();
                inFlight_.clear();
            }
        }
        post([error, completion] {
            if (completion)
                completion(error ? &*error : nullptr);
        });
    });
}

std::optional<ImChatService::Session> ImChatService::session() const
{
    std::lock_guard lock(mutex_);
    return session_;
}

std::optional<ImChatService::Session> ImChatService::history() const
{
    std::lock_guard lock(mutex_);
    return kept_;
}

std::string ImChatService::account() const
{
    std::optional<Session> kept = history();
    return kept ? kept->account : std::string();
}

bool ImChatService::isLoggedIn() const
{
    return session().has_value();
}

bool ImChatService::isLoggingIn() const
{
    std::lock_guard lock(mutex_);
    return loggingIn_;
}

Value ImChatService::currentLogin() const
{
    std::optional<Session> current = session();
    if (!current)
        return Value();
    return Value::dictionary({{"username", current->account}});
}

std::optional<ImError> ImChatService::historyError() const
{
    std::lock_guard lock(mutex_);
    return historyError_;
}

// Conversations

std::shared_ptr<ImConversation> ImChatService::openConversation(const std::string& peer, ImChatType type)
{
    std::optional<Session> current = history();
    if (!current)
        return std::make_shared<ImConversation>(peer, type, nullptr, std::string());
    {
        std::lock_guard lock(mutex_);
        auto found = conversations_.find(peer);
        if (found != conversations_.end())
            return found->second;
    }
    current->history->addConversation(peer, type);
    auto conversation = current->conversation(peer, type);
    std::lock_guard lock(mutex_);
    return conversations_.try_emplace(peer, conversation).first->second;
}

bool ImChatService::deleteConversation(const std::string& peer, bool deleteMessages, bool)
{
    std::optional<Session> current = history();
    if (!current)
        return false;
    bool deleted = current->history->deleteConversation(peer);
    if (deleteMessages) {
        // The conversation's type plays no part in deleting its messages and their files.
        ImConversation messages(peer, ImChat::Single, current->history, current->filesFolder());
        deleted = messages.deleteAllMessages() && deleted;
    }
    std::lock_guard lock(mutex_);
    conversations_.erase(peer);
    return deleted;
}

std::vector<std::shared_ptr<ImConversation>> ImChatService::conversations() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<ImConversation>> list;
    for (const auto& [peer, conversation] : conversations_)
        list.push_back(conversation);
    return list;
}

void ImChatService::reloadLocalData()
{
    std::optional<Session> current = history();
    if (!current)
        return;
    std::vector<ImHistoryStore::ConversationRecord> records = current->history->conversations();
    std::lock_guard lock(mutex_);
    std::map<std::string, std::shared_ptr<ImConversation>> reloaded;
    for (const auto& record : records) {
        auto known = conversations_.find(record.peer);
        reloaded[record.peer] = known != conversations_.end() && known->second->type() == record.type
                                    ? known->second
                                    : current->conversation(record.peer, record.type);
    }
    conversations_.swap(reloaded);
}

// Sending

std::string ImChatService::newMessageId()
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    uint64_t number;
    {
        std::lock_guard lock(mutex_);
        number = nextMessageNumber_++;
    }
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    return std::to_string(nowMs()) + "-" + std::to_string(number) + "-" + suffix;
}

std::shared_ptr<ImMessage> ImChatService::sendAsync(std::shared_ptr<ImMessage> message)
{
    if (!message)
        return nullptr;
    if (message->id().empty())
        message->setId(newMessageId());
    if (message->conversationId().empty())
        message->setConversationId(message->receiver());
    message->setTimestampMs(nowMs());
    message->updateState([](ImMessage::State& state) {
        state.delivery = ImDeliveryState::Delivering;
        state.readLocally = true;
    });

    std::optional<Session> current = history();
    if (!current) {
        failUnsent(message, {ImError::NotLoggedIn, "not logged in"});
        return message;
    }
    // The user's own, in a room or group too, where the member who wrote it decides its side.
    message->setSender(current->account);
    if (message->chatType() != ImChat::Single)
        message->setGroupSender(current->account);
    startSend(message, *current);
    return message;
}

std::shared_ptr<ImMessage> ImChatService::resendAsync(std::shared_ptr<ImMessage> message)
{
    if (!message)
        return nullptr;
    {
        std::lock_guard lock(mutex_);
        if (inFlight_.contains(message->id()))
            return message;
    }
    if (message->id().empty())
        message->setId(newMessageId());
    message->setDelivery(ImDeliveryState::Delivering);
    std::optional<Session> current = history();
    if (!current) {
        failUnsent(message, {ImError::NotLoggedIn, "not logged in"});
        return message;
    }
    startSend(message, *current);
    return message;
}

// A send that cannot start still ends the way every send ends: through the listeners.
void ImChatService::failUnsent(const std::shared_ptr<ImMessage>& message, const ImError& error)
{
    message->setDelivery(ImDeliveryState::Failed);
    post([this, message, error] {
        notify([&](ImChatListener& listener) { listener.onMessageSent(message, &error); });
        notify([&](ImChatListener& listener) {
            listener.onSendFailure(message->id(), message->conversationId(), &error);
        });
    });
}

// `session` is the account's history; without a log-in the message is kept, failed, with its
// files, so that a retry sends it once a session is back, after a restart too.
void ImChatService::startSend(const std::shared_ptr<ImMessage>& message, const Session& session)
{
    std::optional<ImError> problem;
    if (message->receiver().empty() || message->bodies().empty())
        problem = ImError{ImError::InvalidMessage, "a message needs a receiver and a body"};
    if (!problem)
        problem = prepareAttachments(*message, session);
    if (!problem && !isLoggedIn() && !isLoggingIn())
        problem = ImError{ImError::NotLoggedIn, "not logged in"};
    if (problem)
        message->setDelivery(ImDeliveryState::Failed);

    // Stored before anything is reported, failed or not: the chat shows it, so the history keeps it.
    // One the history cannot keep is not sent: shown sent, it would be gone after a restart.
    message->setExtensionSaver(session.history->extensionSaver());
    saveUnsaved(session);
    if (!session.history->save(*message)) {
        message->setDelivery(ImDeliveryState::Failed);
        if (!problem)
            problem = unstoredError(session);
        keepUnsaved(message);
    }
    session.history->addConversation(message->conversationId(), message->chatType());
    {
        std::lock_guard lock(mutex_);
        if (!conversations_.contains(message->conversationId()))
            conversations_[message->conversationId()] =
                session.conversation(message->conversationId(), message->chatType());
    }
    if (problem) {
        failUnsent(message, *problem);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        inFlight_[message->id()] = message;
    }
    uploadNext(message, 0);
}

// The history is tried again with what it could not keep whenever the service writes the user's
// own next message and when the session ends, so that a failed message that was shown stays, failed,
// after a restart once there is room again.
void ImChatService::keepUnsaved(const std::shared_ptr<ImMessage>& message)
{
    std::lock_guard lock(mutex_);
    if (std::any_of(unsaved_.begin(), unsaved_.end(), [&](const auto& kept) { return kept->id() == message->id(); }))
        return;
    if (unsaved_.size() == kUnsavedLimit)
        unsaved_.erase(unsaved_.begin());
    unsaved_.push_back(message);
}

void ImChatService::saveUnsaved(const Session& session)
{
    std::vector<std::shared_ptr<ImMessage>> waiting;
    {
        std::lock_guard lock(mutex_);
        waiting.swap(unsaved_);
    }
    for (size_t index = 0; index < waiting.size(); ++index) {
        if (!session.history->save(*waiting[index])) {
            std::lock_guard lock(mutex_);
            unsaved_.insert(unsaved_.begin(), waiting.begin() + long(index), waiting.end());
            return;
        }
    }
}

ImError ImChatService::unstoredError(const Session& session)
{
    std::optional<ImError> cause = session.history->lastError();
    std::string why = cause ? cause->description : "the history cannot be written";
    return ImError{ImError::HistoryWriteFailed, "the message was not sent, as it cannot be kept (" + why + ")"};
}

// Copies the files of a new message into the account's folder, so the history never points at a
// file the app may delete (a recording, a converted movie).
std::optional<ImError> ImChatService::prepareAttachments(ImMessage& message, const Session& session)
{
    for (size_t index = 0; index < message.bodies().size(); ++index) {
        ImMessageBody& body = *message.bodies()[index];
        if (!body.hasAttachment())
            continue;
        ImAttachment attachment = body.attachment();
        if (!attachment.remoteUrl.empty())
            continue;  // already on the server (a resend)
        std::string stem = session.filesFolder() + "/" + ImAttachmentFiles::safeName(message.id()) + "~" + std::to_string(index);
        if (attachment.localFile.empty()) {
            auto* image = dynamic_cast<ImImageBody*>(&body);
            if (!image || !image->sourceImage() || image->sourceImage()->data().bytes.empty())
                return ImError{ImError::AttachmentMissing, "the message has no file to send"};
            if (std::optional<ImError> problem = encodePicture(*image, stem))
                return problem;
            continue;
        }
        std::string target = stem + "." + extensionFor(body, attachment.displayName.empty() ? attachment.localFile
                                                                               : attachment.displayName);
        if (attachment.localFile != target) {
            std::optional<Data> bytes = ImAttachmentFiles::read(attachment.localFile);
            if (!bytes)
                return ImError{ImError::AttachmentMissing, "cannot read " + attachment.localFile};
            std::string why;
            if (!ImAttachmentFiles::write(target, *bytes, &why))
                return ImError{ImError::AttachmentFailed, "the file cannot be stored (" + why + ")"};
            attachment.fileLength = int64_t(bytes->bytes.size());
            attachment.localFile = target;
        }
        attachment.downloadStatus = ImDownloadStatus::Succeeded;
        if (body.bodyType() == ImMessageBodyType::Video)
            describeMovie(attachment, stem);
        // The picture is its own thumbnail on the device that sends it, unless it has one already
        // (made from an image at the first try: a retry keeps it, and its size).
        if (body.bodyType() == ImMessageBodyType::Image && attachment.thumbnailFile.empty()) {
            attachment.thumbnailFile = attachment.localFile;
            attachment.thumbSize = attachment.mediaSize;
            attachment.thumbnailStatus = ImDownloadStatus::Succeeded;
        }
        body.setAttachment(attachment);
    }
    return std::nullopt;
}

// A movie goes out with what a receiver shows before it plays: its length, its size and its first
// picture, made once, at the first try.
void ImChatService::describeMovie(ImAttachment& attachment, const std::string& stem)
{
    if (std::optional<MovieInfo> info = MovieFile::probe(attachment.localFile)) {
        // A file may claim anything: a length beyond a long day's or not a number is unknown.
        double seconds = info->durationSeconds;
        if (attachment.durationSeconds <= 0 && std::isfinite(seconds) && seconds > 0 && seconds < kLongestMovieSeconds)
            attachment.durationSeconds = int64_t(std::ceil(seconds));
        if (info->width > 0 && info->height > 0)
            attachment.mediaSize = {double(info->width), double(info->height)};
    }
    if (!attachment.thumbnailFile.empty())
        return;
    std::optional<Bitmap> frame = MovieFile::firstFrame(attachment.localFile);
    if (!frame || frame->isEmpty())
        return;  // a movie without a picture still goes, as a bubble with no thumbnail
    Bitmap small = ImageCodec::scaledToFit(*frame, kThumbnailSide);
    std::optional<Data> thumbnail = ImageCodec::encodeJpeg(small, kDefaultJpegQuality);
    std::string path = stem + "~thumb.jpg";
    if (!thumbnail || !ImAttachmentFiles::write(path, *thumbnail))
        return;
    attachment.thumbnailFile = path;
    attachment.thumbSize = {double(small.width), double(small.height)};
    attachment.thumbnailStatus = ImDownloadStatus::Succeeded;
}

// A picture handed over as an image is stored and sent as a JPEG at the options' quality, with a
// thumbnail at most kThumbnailSide pixels on its longer side.
std::optional<ImError> ImChatService::encodePicture(ImImageBody& body, const std::string& stem)
{
    std::optional<Bitmap> pixels = ImageCodec::decode(body.sourceImage()->data());
    if (!pixels)
        return ImError{ImError::AttachmentMissing, "the picture cannot be read"};
    double quality = body.options() ? body.options()->compressionQuality() : kDefaultJpegQuality;
    std::optional<Data> full = ImageCodec::encodeJpeg(*pixels, quality);

    Bitmap small = ImageCodec::scaledToFit(*pixels, kThumbnailSide);
    std::optional<Data> thumbnail = ImageCodec::encodeJpeg(small, kDefaultJpegQuality);

    ImAttachment attachment = body.attachment();
    attachment.localFile = stem + ".jpg";
    attachment.thumbnailFile = stem + "~thumb.jpg";
    if (!full || !thumbnail)
        return ImError{ImError::AttachmentFailed, "the picture cannot be encoded"};
    std::string why;
    if (!ImAttachmentFiles::write(attachment.localFile, *full, &why) ||
        !ImAttachmentFiles::write(attachment.thumbnailFile, *thumbnail, &why))
        return ImError{ImError::AttachmentFailed, "the picture cannot be stored (" + why + ")"};
    attachment.mediaSize = {double(pixels->width), double(pixels->height)};
    attachment.thumbSize = {double(small.width), double(small.height)};
    attachment.fileLength = int64_t(full->bytes.size());
    attachment.downloadStatus = ImDownloadStatus::Succeeded;
    attachment.thumbnailStatus = ImDownloadStatus::Succeeded;
    if (attachment.displayName.empty())
        attachment.displayName = "image";
    body.setAttachment(attachment);
    return std::nullopt;
}

namespace {

// A movie's first picture goes up too: a receiver shows it before the movie comes down.
bool thumbnailGoesUp(const ImMessageBody& body)
{
    return body.bodyType() == ImMessageBodyType::Video && !body.thumbnailFile().empty() &&
           body.thumbnailRemoteUrl().empty();
}

bool allUp(const ImMessageBody& body)
{
    return !body.hasAttachment() || (!body.remoteUrl().empty() && !thumbnailGoesUp(body));
}

}  // namespace

void ImChatService::uploadNext(const std::shared_ptr<ImMessage>& message, size_t bodyIndex)
{
    const auto& bodies = message->bodies();
    while (bodyIndex < bodies.size() && allUp(*bodies[bodyIndex]))
        ++bodyIndex;
    if (bodyIndex == bodies.size()) {
        transport_->send(message->clone());
        return;
    }
    std::shared_ptr<ImMessageBody> body = bodies[bodyIndex];
    bool thumbnail = thumbnailGoesUp(*body);
    std::string file = thumbnail ? body->thumbnailFile() : body->localFile();
    transport_->upload(file, [this, message, body, bodyIndex, thumbnail](std::string url, std::optional<ImError> error) {
        CountedScope handingOver(handingOver_);
        if (error || url.empty()) {
            finishSend(message->id(), ImError{ImError::AttachmentFailed, error ? error->description : "no address"});
            return;
        }
        body->updateAttachment([&](ImAttachment& attachment) {
            (thumbnail ? attachment.thumbnailRemoteUrl : attachment.remoteUrl) = url;
        });
        if (std::optional<Session> current = history())
            current->history->setBodies(message->id(), message->bodies());
        uploadNext(message, bodyIndex);
    });
}

void ImChatService::transportSendFinished(const std::string& messageId, std::optional<ImError> error)
{
    CountedScope handingOver(handingOver_);
    finishSend(messageId, std::move(error));
}

void ImChatService::finishSend(const std::string& messageId, std::optional<ImError> error)
{
    ImDeliveryState state = error ? ImDeliveryState::Failed : ImDeliveryState::Delivered;
    std::shared_ptr<ImMessage> message;
    std::optional<Session> current;
    {
        std::lock_guard lock(mutex_);
        auto found = inFlight_.find(messageId);
        if (found != inFlight_.end()) {
            message = found->second;
            inFlight_.erase(found);
        }
        current = kept_;
    }
    if (!message) {
        if (current)
            settleLate(messageId, std::move(error), *current);
        return;
    }
    if (current)
        current->history->setDelivery(messageId, state);
    reportSent(message, state, std::move(error));
}

// What the server or the recipient says of a send that had ended: a bounce from the recipient after
// the server took the message fails it; the server found holding a message that had failed (its
// acknowledgement lost with the connection) makes it sent. Anything else (a log-out's end of sends
// that never went) leaves the row as it is.
void ImChatService::settleLate(const std::string& messageId, std::optional<ImError> error, const Session& session)
{
    std::shared_ptr<ImMessage> message = session.history->message(messageId);
    if (!message || message->sender() != session.account)
        return;
    ImDeliveryState from = error ? ImDeliveryState::Delivered : ImDeliveryState::Failed;
    if (message->delivery() != from)
        return;
    ImDeliveryState state = error ? ImDeliveryState::Failed : ImDeliveryState::Delivered;
    session.history->setDelivery(messageId, state);
    reportSent(message, state, std::move(error));
}

void ImChatService::reportSent(const std::shared_ptr<ImMessage>& message, ImDeliveryState state,
                               std::optional<ImError> error)
{
    post([this, message, state, error] {
        message->setDelivery(state);
        const ImError* failure = error ? &*error : nullptr;
        notify([&](ImChatListener& listener) { listener.onMessageSent(message, failure); });
        if (failure) {
            notify([&](ImChatListener& listener) {
                listener.onSendFailure(message->id(), message->conversationId(), failure);
            });
        }
    });
}

bool ImChatService::sendReadReceipt(const std::shared_ptr<ImMessage>& message)
{
    std::optional<Session> current = session();
    if (!message || !current)
        return false;
    bool already = false;
    message->updateState([&](ImMessage::State& state) {
        already = state.readAcknowledged;
        state.readAcknowledged = true;
    });
    if (already)
        return true;
    current->history->setReadAcknowledged(message->id());
    transport_->sendReceipt({ImReceiptKind::Read, message->wireId(), message->conversationId(), current->account, nowMs()});
    return true;
}

bool ImChatService::storeMessage(const std::shared_ptr<ImMessage>& message, bool)
{
    std::optional<Session> current = history();
    if (!message || !current)
        return false;
    if (message->id().empty())
        message->setId(newMessageId());
    if (message->conversationId().empty())
        message->setConversationId(message->receiver());
    if (message->timestampMs() == 0)
        message->setTimestampMs(nowMs());
    message->setExtensionSaver(current->history->extensionSaver());
    if (!current->history->save(*message))
        return false;
    openConversation(message->conversationId(), message->chatType());
    return true;
}

// Receiving

std::shared_ptr<ImMessage> ImChatService::admitIncoming(const std::shared_ptr<ImMessage>& message,
                                                         const Session& session, bool offline, bool& kept)
{
    if (message->id().empty())
        message->setId(newMessageId());
    if (message->receiver().empty())
        message->setReceiver(session.account);
    if (message->conversationId().empty()) {
        bool single = message->chatType() == ImChat::Single;
        message->setConversationId(single && message->sender() != session.account ? message->sender()
                                                                                   : message->receiver());
    }
    if (message->chatType() == ImChat::Room)
        nameRoomMember(*message);
    // A time later than now, beyond a small skew, is made up: it would sort the message after
    // everything, for good.
    int64_t now = nowMs();
    if (message->timestampMs() <= 0 || message->timestampMs() > now + kClockSkewMs)
        message->setTimestampMs(now);
    forgetPeersFileState(*message);
    message->setExtensionSaver(session.history->extensionSaver());
    // A contact's single-chat message that asks for it is acknowledged to its sender as it
    // arrives, once; the mark goes to disk in the same write as the message. A stranger learns
    // nothing from us, not even that the account is here.
    bool acknowledge = message->chatType() == ImChat::Single && message->receiptRequested() && isFromContact(*message);
    message->setDeliverAcknowledged(acknowledge);
    // A read mark goes only to a sender that asked for one; the rest owe none, across restarts too.
    if (message->sender() != session.account && !message->markable())
        message->setReadAcknowledged(true);

    ImHistoryStore::InsertResult result = session.history->insert(*message);
    if (result == ImHistoryStore::InsertResult::IdTaken) {
        // Someone else's message holds the id: this one is new all the same, under an id of ours.
        std::string wireId = message->id();
        message->setWireId(wireId);
        message->setId(newMessageId());
        result = session.history->insert(*message);
    }
    // The server sent it again (it was reported the first time), or the user deleted it. The user's
    // own message coming back from the server was taken by it, whatever the row says.
    if (result == ImHistoryStore::InsertResult::AlreadyStored && message->sender() == session.account)
        settleLate(message->id(), std::nullopt, session);
    if (result == ImHistoryStore::InsertResult::AlreadyStored || result == ImHistoryStore::InsertResult::Deleted)
        return nullptr;
    if (result == ImHistoryStore::InsertResult::Failed) {
        kept = false;
        // The catch-up's position stays before it, so the next catch-up brings it again: shown
        // now, it would show twice.
        if (offline) {
            std::fprintf(stderr, "im: message %s could not be stored; the next catch-up brings it again\n",
                         message->id().c_str());
            return nullptr;
        }
        std::fprintf(stderr, "im: message %s could not be stored; it is shown all the same\n", message->id().c_str());
    }
    bool known;
    {
        std::lock_guard lock(mutex_);
        known = conversations_.contains(message->conversationId());
    }
    if (!known) {
        session.history->addConversation(message->conversationId(), message->chatType());
        std::lock_guard lock(mutex_);
        conversations_.try_emplace(message->conversationId(),
                                   session.conversation(message->conversationId(), message->chatType()));
    }
    if (acknowledge) {
        transport_->sendReceipt(
            {ImReceiptKind::Delivered, message->wireId(), message->conversationId(), session.account, nowMs()});
    }
    return message;
}

// In a room the transport gives the speaker's address in the room as the sender and, as the member,
// the account the room told behind it when it told one. A contact's words are the contact's own,
// sent and stored as from its account; anyone else, whatever account or nickname, is only an
// occupant of the room, known by that address.
void ImChatService::nameRoomMember(ImMessage& message) const
{
    std::string member = isContact(message.groupSender()) ? message.groupSender() : message.sender();
    message.setSender(member);
    message.setGroupSender(member);
}

bool ImChatService::transportReceivedMessages(std::vector<std::shared_ptr<ImMessage>> messages, bool offline)
{
    CountedScope handingOver(handingOver_);
    std::optional<Session> current = session();
    if (!current)
        return false;
    bool kept = true;
    std::vector<std::shared_ptr<ImMessage>> commands;
    std::vector<std::shared_ptr<ImMessage>> admitted;
    for (const auto& message : messages) {
        // A message without a body has nothing to show: the server's fault, not the app's problem.
        if (!message || !message->firstBody()) {
            std::fprintf(stderr, "im: a message without a body was dropped\n");
            continue;
        }
        auto first = message->firstBody();
        if (first && first->bodyType() == ImMessageBodyType::Command)
            commands.push_back(message);
        else if (auto shown = admitIncoming(message, *current, offline, kept))
            admitted.push_back(shown);
    }
    post([this, commands, admitted, offline] {
        for (const auto& command : commands)
            notify([&](ImChatListener& listener) { listener.onCommandMessage(command); });
        if (offline && !admitted.empty())
            notify([&](ImChatListener& listener) { listener.onOfflineMessages(admitted); });
        if (!offline) {
            for (const auto& message : admitted)
                notify([&](ImChatListener& listener) { listener.onMessageReceived(message); });
        }
    });
    for (const auto& message : admitted)
        fetchAttachmentsOf(message);
    return kept;
}

// A contact's thumbnails of pictures and whole voice messages come down by themselves, as the chat
// shows them without being asked; pictures and videos in full only when the app asks. A stranger's
// files wait for the app: an address in a stranger's message is fetched only when the person asks.
void ImChatService::fetchAttachmentsOf(const std::shared_ptr<ImMessage>& message)
{
    auto first = message->firstBody();
    if (!first || !isFromContact(*message))
        return;
    switch (first->bodyType()) {
    case ImMessageBodyType::Image:
    case ImMessageBodyType::Video:
        download(message, true, nullptr);
        break;
    case ImMessageBodyType::Voice:
        download(message, false, nullptr);
        break;
    default:
        break;
    }
}

void ImChatService::transportReceivedReceipt(const ImReceipt& receipt)
{
    CountedScope handingOver(handingOver_);
    std::optional<Session> current = session();
    if (!current)
        return;
    // Only the account a message went to speaks for it: a stranger's mark for our message to
    // someone else, or a mark for a message that is not ours, changes nothing.
    bool read = receipt.kind == ImReceiptKind::Read;
    std::optional<bool> taken = current->history->takeReceipt(receipt.messageId, receipt.from, current->account, read);
    // A mark the history cannot write (a full disk) is still shown for the user's own message to
    // that account: it is only not kept for a restart.
    if (taken ? !*taken : !isOwnMessageTo(*current, receipt.messageId, receipt.from))
        return;
    post([this, receipt] {
        notify([&](ImChatListener& listener) {
            if (receipt.kind == ImReceiptKind::Read)
                listener.onReadReceipt(receipt);
            else
                listener.onDeliveryReceipt(receipt);
        });
    });
}

bool ImChatService::isOwnMessageTo(const Session& session, const std::string& messageId, const std::string& peer)
{
    std::shared_ptr<ImMessage> message = session.history->message(messageId);
    return message && message->chatType() == ImChat::Single && message->sender() == session.account &&
           message->conversationId() == peer;
}

// Attachments

void ImChatService::downloadThumbnailAsync(const std::shared_ptr<ImMessage>& message, ImMessageCompletion completion)
{
    download(message, true, std::move(completion));
}

void ImChatService::downloadAttachmentAsync(const std::shared_ptr<ImMessage>& message, ImMessageCompletion completion)
{
    download(message, false, std::move(completion));
}

void ImChatService::download(const std::shared_ptr<ImMessage>& message, bool thumbnail, ImMessageCompletion completion)
{
    if (!message)
        return;
    auto fail = [&](ImError error) {
        post([message, error, completion] {
            if (completion)
                completion(message, &error);
        });
    };
    std::optional<Session> current = session();
    if (!current)
        return fail({ImError::NotLoggedIn, "not logged in"});
    auto body = message->firstBody();
    if (!body || !body->hasAttachment())
        return fail({ImError::AttachmentMissing, "the message has no attachment"});
    ImAttachment attachment = body->attachment();
    // A server that keeps no thumbnail of a picture gives the picture itself.
    std::string url = thumbnail && !attachment.thumbnailRemoteUrl.empty() ? attachment.thumbnailRemoteUrl
                      : thumbnail && body->bodyType() != ImMessageBodyType::Image ? std::string()
                                                                                  : attachment.remoteUrl;
    if (url.empty())
        return fail({ImError::AttachmentMissing, "the attachment has no address on the server"});
    std::string source = thumbnail ? attachment.thumbnailRemoteUrl : attachment.displayName;
    std::string path = current->filesFolder() + "/" + ImAttachmentFiles::safeName(message->id()) +
                       (thumbnail ? "~thumb." : ".") + extensionFor(*body, source.empty() ? attachment.remoteUrl : source);

    body->updateAttachment([&](ImAttachment& state) {
        (thumbnail ? state.thumbnailStatus : state.downloadStatus) = ImDownloadStatus::Downloading;
    });
    std::string folder = current->folder;
    // Only a message stored when the fetch begins counts as deleted when its row is gone at the
    // end; one that could not be stored is shown all the same and keeps its file.
    bool wasStored = current->history->holds(message->id()) == true;
    // One sender's files may not fill the queue of downloads: beyond its share they fail at once
    // and wait for the person's tap, and everyone else's still come down.
    std::string sender = message->chatType() == ImChat::Single ? message->sender() : message->groupSender();
    unsigned generation;
    bool admitted = false;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
        size_t& bySender = downloadsBySender_[sender];
        admitted = bySender < kMostDownloadsPerSender;
        if (admitted) {
            ++bySender;
            ++downloadsInFlight_;
        } else if (bySender == 0) {
            downloadsBySender_.erase(sender);
        }
    }
    if (!admitted) {
        finishDownload(message, thumbnail, folder, wasStored, path,
                       ImError{ImError::AttachmentFailed, "too many files of this sender wait to come down"}, completion);
        return;
    }
    transport_->download(url, path, ImAttachmentFiles::kMaxBytes,
                         [this, message, thumbnail, folder, path, wasStored, completion, generation,
                          sender](std::optional<ImError> error) {
                             CountedScope handingOver(handingOver_);
                             downloadEnded(generation, sender);
                             finishDownload(message, thumbnail, folder, wasStored, path, std::move(error), completion);
                         });
}

void ImChatService::downloadEnded(unsigned generation, const std::string& sender)
{
    std::lock_guard lock(mutex_);
    if (generation != generation_)
        return;
    if (downloadsInFlight_ > 0)
        --downloadsInFlight_;
    auto found = downloadsBySender_.find(sender);
    if (found != downloadsBySender_.end() && --found->second == 0)
        downloadsBySender_.erase(found);
}

void ImChatService::finishDownload(const std::shared_ptr<ImMessage>& message, bool thumbnail, const std::string& folder,
                                   bool wasStored, const std::string& path, std::optional<ImError> error,
                                   ImMessageCompletion completion)
{
    std::optional<Session> current = session();
    if (current && current->folder != folder)
        current.reset();
    // Looked for after the file is in place: a deletion that looked for the message's files
    // before it was written has removed the row by now. A history that cannot be read keeps it.
    if (!error && wasStored && current && current->history->holds(message->id()) == false) {
        ImAttachmentFiles::removeFilesOfMessages(current->filesFolder(), {message->id()});
        error = ImError{ImError::AttachmentFailed, "the message was deleted"};
    }
    if (!error && !decodesAsClaimed(*message->firstBody(), thumbnail, path)) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        error = ImError{ImError::AttachmentFailed, "what came down is not the attachment it claims to be"};
    }
    std::error_code sizeError;
    int64_t length = error ? 0 : int64_t(std::filesystem::file_size(path, sizeError));
    message->firstBody()->updateAttachment([&](ImAttachment& state) {
        ImDownloadStatus status = error ? ImDownloadStatus::Failed : ImDownloadStatus::Succeeded;
        if (thumbnail) {
            state.thumbnailStatus = status;
            if (!error)
                state.thumbnailFile = path;
        } else {
            state.downloadStatus = status;
            if (!error) {
                state.localFile = path;
                state.fileLength = length;
            }
        }
    });
    if (current)
        current->history->setBodies(message->id(), message->bodies());
    post([this, message, error, completion] {
        const ImError* failure = error ? &*error : nullptr;
        if (completion)
            completion(message, failure);
        notify([&](ImChatListener& listener) { listener.onAttachmentStatus(message, failure); });
    });
}

// Chat rooms and groups

void ImChatService::joinChatroomAsync(const std::string& roomId, ImChatroomCompletion completion)
{
    transport_->joinChatroom(roomId, [this, completion](ImChatroom room, std::optional<ImError> error) {
        if (!error || error->code == ImError::AlreadyInChatroom) {
            if (std::optional<Session> current = session())
                openConversation(room.id, ImChat::Room);
        }
        post([room, error, completion] {
            if (completion)
                completion(room, error ? &*error : nullptr);
        });
    });
}

void ImChatService::leaveChatroomAsync(const std::string& roomId, ImCompletion completion)
{
    transport_->leaveChatroom(roomId, [this, completion](std::optional<ImError> error) {
        post([error, completion] {
            if (completion)
                completion(error ? &*error : nullptr);
        });
    });
}

void ImChatService::transportChatroomOccupant(const ImChatroom& room, const std::string& username, bool joined)
{
    post([this, room, username, joined] {
        notify([&](ImChatListener& listener) {
            if (joined)
                listener.onChatroomJoin(room, username);
            else
                listener.onChatroomLeave(room, username);
        });
    });
}

void ImChatService::transportRemovedFromChatroom(const ImChatroom& room, ImChatroomRemovalReason reason)
{
    post([this, room, reason] { notify([&](ImChatListener& listener) { listener.onKickedFromChatroom(room, reason); }); });
}

void ImChatService::transportChatroomNotRejoined(const ImChatroom& room)
{
    post([this, room] { notify([&](ImChatListener& listener) { listener.onChatroomNotRejoined(room); }); });
}

void ImChatService::transportGroupLeft(const ImGroup& group, ImGroupLeaveReason reason)
{
    post([this, group, reason] {
        notify([&](ImChatListener& listener) { listener.onGroupLeft(group, reason, nullptr); });
    });
}

void ImChatService::transportGroupUpdated(const ImGroup& group)
{
    post([this, group] { notify([&](ImChatListener& listener) { listener.onGroupUpdated(group, nullptr); }); });
}

void ImChatService::transportSessionEnded(SessionEnd why)
{
    CountedScope handingOver(handingOver_);
    std::vector<std::string> unfinished;
    {
        // The history stays open: the chat still shows it and keeps what the person sends.
        std::lock_guard lock(mutex_);
        session_.reset();
        for (const auto& [id, message] : inFlight_)
            unfinished.push_back(id);
    }
    // A send the session ended under (an upload, say) ends too, failed, for a retry.
    for (const std::string& id : unfinished)
        finishSend(id, ImError{ImError::NotLoggedIn, "the session ended"});
    post([this, why] {
        notify([&](ImChatListener& listener) {
            if (why == SessionEnd::LoggedInElsewhere)
                listener.onLoggedInElsewhere();
            else
                listener.onAccountRemoved();
        });
    });
}

std::optional<int64_t> ImChatService::transportNewestReceived()
{
    std::optional<Session> current = session();
    if (!current)
        return std::nullopt;
    // A history written before times were checked may hold a peer's future date: it must not
    // empty the catch-up.
    std::optional<int64_t> newest = current->history->newestReceivedBy(current->account);
    return newest ? std::optional<int64_t>(std::min(*newest, nowMs())) : std::nullopt;
}

std::optional<std::string> ImChatService::transportArchivePosition()
{
    {
        std::lock_guard lock(mutex_);
        refillPending_ = false;  // a catch-up begins
    }
    std::optional<Session> current = session();
    return current ? current->history->archivePosition() : std::nullopt;
}

std::optional<int64_t> ImChatService::transportHeldTime(const ImMessage& message)
{
    std::optional<Session> current = session();
    return current ? current->history->heldTime(message) : std::nullopt;
}

bool ImChatService::transportAnswersTo(const std::string& account)
{
    // As with receipts: a stranger learns nothing from us, not even that the account is here.
    return isContact(account);
}

void ImChatService::transportArchivePositionReached(const std::string& position)
{
    {
        std::lock_guard lock(mutex_);
        if (refillPending_)
            return;
    }
    if (std::optional<Session> current = session())
        current->history->setArchivePosition(position);
}

// Tests

void ImChatService::reset()
{
    // Waits for whatever the transport is doing for this service, so nothing of it lands after.
    transport_->setDelegate(this);
    if (std::optional<Session> kept = history())
        saveUnsaved(*kept);
    std::lock_guard lock(mutex_);
    ++generation_;
    session_.reset();
    kept_.reset();
    historyError_.reset();
    refillPending_ = false;
    loggingIn_ = false;
    listeners_.clear();
    callListeners_.clear();
    contacts_.clear();
    conversations_.clear();
    inFlight_.clear();
    unsaved_.clear();
    downloadsInFlight_ = 0;
    downloadsBySender_.clear();
}

size_t ImChatService::workInFlight() const
{
    std::lock_guard lock(mutex_);
    return (loggingIn_ ? 1 : 0) + inFlight_.size() + downloadsInFlight_ + handingOver_;
}

size_t ImChatService::downloadsInFlight() const
{
    std::lock_guard lock(mutex_);
    return downloadsInFlight_;
}

size_t ImChatService::workInFlightBesidesDownloads() const
{
    std::lock_guard lock(mutex_);
    return (loggingIn_ ? 1 : 0) + inFlight_.size() + handingOver_;
}
