/*
 * Carries attachments through HTTP upload slots. slotRequest() asks the service for a slot and
 * readSlot() reads its answer. put() and get() queue transfers on two lanes, one for uploads and
 * one for downloads; each lane's queue is bounded and has its own worker threads. The workers run
 * upload() or download() with libcurl and call `done` on the worker thread. Each transfer's Watch
 * aborts it when the share is being destroyed or when it stalls.
 */
#include "platform/im/XmppFileShare.h"

#include "platform/foundation/SystemError.h"
#include "platform/im/XmppStanza.h"

#include <curl/curl.h>
#include <strophe.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

using XmppStanza::adopt;
using XmppStanza::attribute;
using XmppStanza::element;

namespace {

// Chosen by the lower-cased extension: "Photo.JPG" gives image/jpeg, and any unknown extension
// gives application/octet-stream.
std::string contentTypeOf(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension)
        c = char(std::tolower(uint8_t(c)));
    if (extension == ".jpg" || extension == ".jpeg")
        return "image/jpeg";
    if (extension == ".png")
        return "image/png";
    if (extension == ".amr")
        return "audio/amr";
    if (extension == ".mp4")
        return "video/mp4";
    if (extension == ".mov")
        return "video/quicktime";
    return "application/octet-stream";
}

bool isWebAddress(const std::string& url)
{
    return url.starts_with("http://") || url.starts_with("https://");
}

// Header values from the server go into our request: a line break would let it add headers of its own.
bool isSafeHeaderValue(const std::string& value)
{
    return value.find_first_of("\r\n") == std::string::npos;
}

ImError failure(const std::string& text)
{
    return ImError{ImError::AttachmentFailed, text};
}

// A file of this device that could not be written: the reason goes with the error to the screen.
ImError unwritten(const std::string& file, int errorNumber)
{
    std::string reason = SystemError::reason(errorNumber);
    return ImError{ImError::AttachmentFailed, "cannot write " + file + " (" + reason + ")", reason};
}

// Opens `path` for writing. Its folder is made again when it is missing: one that could not be made
// earlier (no room for it) must fail here by its own reason, not as a missing folder.
std::FILE* openForWriting(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // Only a missing path component (ENOENT) leads to a retry; other failures return null with
    // fopen's errno.
    if (file || errno != ENOENT)
        return file;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error) {
        // Sets errno to the folder's failure so that download() reports that reason.
        errno = error.value();
        return nullptr;
    }
    return std::fopen(path.c_str(), "wb");
}

// The reply to an upload, small, read into memory.
struct Body {
    std::string bytes;
    size_t maxBytes = 0;
    bool tooLarge = false;
};

size_t receive(char* data, size_t size, size_t count, void* userdata)
{
    auto* body = static_cast<Body*>(userdata);
    size_t length = size * count;
    // Returning less than `length` makes curl fail with CURLE_WRITE_ERROR; upload() accepts that
    // case when tooLarge is set, because only the status matters.
    if (body->bytes.size() + length > body->maxBytes) {
        body->tooLarge = true;
        return 0;  // curl stops the transfer
    }
    body->bytes.append(data, length);
    return length;
}

// A download, written to its file as it comes.
struct FileSink {
    std::FILE* file = nullptr;
    size_t written = 0;
    size_t maxBytes = 0;
    bool tooLarge = false;
    int writeError = 0;  // errno of the write that failed, for the reason ("the disk is full")
};

size_t receiveIntoFile(char* data, size_t size, size_t count, void* userdata)
{
    auto* sink = static_cast<FileSink*>(userdata);
    size_t length = size * count;
    // Checked before writing, so the file never holds more than maxBytes.
    if (sink->written + length > sink->maxBytes) {
        sink->tooLarge = true;
        return 0;
    }
    if (std::fwrite(data, 1, length, sink->file) != length) {
        // fwrite may leave errno at zero; EIO stands in for the reason then.
        sink->writeError = errno ? errno : EIO;
        return 0;
    }
    sink->written += length;
    return length;
}

// What a transfer watches while it runs: its owner going away, and how much moved since it last
// moved enough.
struct Watch {
    const std::atomic<bool>* stopping = nullptr;
    std::chrono::milliseconds stallTimeout{0};
    curl_off_t movedAtCheckpoint = 0;
    std::chrono::steady_clock::time_point checkpoint = std::chrono::steady_clock::now();
    bool stalled = false;
};

// libcurl calls this often while bytes move and about once a second while none do. Each time
// kLeastProgressBytes more have moved the clock starts again; a transfer whose clock reaches the
// stall time-out moves too little to be worth a thread.
int progress(void* userdata, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto* watch = static_cast<Watch*>(userdata);
    // A nonzero return makes curl abort the transfer.
    if (watch->stopping->load())
        return 1;
    auto now = std::chrono::steady_clock::now();
    curl_off_t moved = downloaded + uploaded;
    // A trickle that never adds up to kLeastProgressBytes within the stall time-out is stopped,
    // even though bytes still move.
    if (moved - watch->movedAtCheckpoint >= XmppFileShare::kLeastProgressBytes) {
        watch->movedAtCheckpoint = moved;
        watch->checkpoint = now;
        return 0;
    }
    // Kept so that failureText() can tell a stall from other aborts.
    watch->stalled = now - watch->checkpoint >= watch->stallTimeout;
    return watch->stalled ? 1 : 0;
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

Easy newEasy(const std::string& url, Watch& watch)
{
    Easy easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy)
        return easy;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    // Caps the whole transfer, however steadily it moves; the connect time-out reuses the stall
    // time-out.
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, long(std::chrono::milliseconds(XmppFileShare::kTransferTimeout).count()));
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, long(watch.stallTimeout.count()));
    // The progress callback runs only while NOPROGRESS is off.
    curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &watch);
    return easy;
}

// Why a transfer ended without its answer.
std::string failureText(CURLcode result, const Watch& watch)
{
    // Checked first because curl's own text would only say that the callback aborted the transfer.
    if (watch.stalled)
        return "less than " + std::to_string(XmppFileShare::kLeastProgressBytes) + " bytes moved in " +
               std::to_string(watch.stallTimeout.count()) + " ms";
    return curl_easy_strerror(result);
}

}  // namespace

XmppFileShare::XmppFileShare(std::chrono::milliseconds stallTimeout) : stallTimeout_(stallTimeout)
{
    start(uploads_, kUploadWorkers);
    start(downloads_, kDownloadWorkers);
}

XmppFileShare::~XmppFileShare()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Queued transfers are dropped without their `done` ever being called.
        uploads_.queue.clear();
        downloads_.queue.clear();
    }
    // A running transfer sees stopping_ in progress(), aborts, and calls its `done` before join()
    // returns.
    for (Lane* lane : {&uploads_, &downloads_}) {
        lane->wake.notify_all();
        for (std::thread& worker : lane->workers)
            worker.join();
    }
}

void XmppFileShare::start(Lane& lane, size_t workers)
{
    for (size_t i = 0; i < workers; ++i)
        lane.workers.emplace_back([this, &lane] { run(lane); });
}

xmpp_stanza_t* XmppFileShare::slotRequest(xmpp_ctx_t* ctx, const std::string& id, const std::string& service,
                                          const std::string& localFile)
{
    std::error_code error;
    // A missing or empty file gets no request: the caller receives null.
    uintmax_t size = std::filesystem::file_size(localFile, error);
    if (error || size == 0)
        return nullptr;
    xmpp_stanza_t* iq = xmpp_iq_new(ctx, "get", id.c_str());
    xmpp_stanza_set_to(iq, service.c_str());
    xmpp_stanza_t* request = adopt(iq, element(ctx, "request", kNamespace));
    // Only the file's name goes to the service, not its path.
    xmpp_stanza_set_attribute(request, "filename", std::filesystem::path(localFile).filename().string().c_str());
    xmpp_stanza_set_attribute(request, "size", std::to_string(size).c_str());
    xmpp_stanza_set_attribute(request, "content-type", contentTypeOf(localFile).c_str());
    return iq;
}

std::optional<XmppFileShare::Slot> XmppFileShare::readSlot(xmpp_stanza_t* iq)
{
    if (attribute(iq, "type") != "result")
        return std::nullopt;
    xmpp_stanza_t* slot = xmpp_stanza_get_child_by_name_and_ns(iq, "slot", kNamespace);
    xmpp_stanza_t* put = slot ? xmpp_stanza_get_child_by_name(slot, "put") : nullptr;
    xmpp_stanza_t* get = slot ? xmpp_stanza_get_child_by_name(slot, "get") : nullptr;
    // Both addresses must be http or https, or there is no slot.
    Slot result{attribute(put, "url"), {}, attribute(get, "url")};
    if (!isWebAddress(result.putUrl) || !isWebAddress(result.getUrl))
        return std::nullopt;
    for (xmpp_stanza_t* header = xmpp_stanza_get_children(put); header; header = xmpp_stanza_get_next(header)) {
        const char* tag = xmpp_stanza_get_name(header);
        std::string name = attribute(header, "name");
        // Only Authorization, Cookie and Expires headers are carried; any other child of put is
        // skipped.
        if (!tag || std::string(tag) != "header" || (name != "Authorization" && name != "Cookie" && name != "Expires"))
            continue;
        char* text = xmpp_stanza_get_text(header);
        std::string value = text ? text : "";
        if (text)
            xmpp_free(xmpp_stanza_get_context(header), text);
        // A value with a line break is dropped, and the upload still goes ahead without it.
        if (isSafeHeaderValue(value))
            result.headers.emplace_back(name, value);
    }
    return result;
}

void XmppFileShare::put(Slot slot, std::string localFile, ImTransport::Uploaded done)
{
    if (!enqueue(uploads_, [this, slot, localFile, done] { upload(slot, localFile, done); }))
        done({}, failure("too many attachments wait to go up"));
}

void XmppFileShare::get(std::string url, std::string localFile, size_t maxBytes, ImTransport::Done done)
{
    if (!enqueue(downloads_, [this, url, localFile, maxBytes, done] { download(url, localFile, maxBytes, done); }))
        done(failure("too many attachments wait to come down"));
}

bool XmppFileShare::enqueue(Lane& lane, std::function<void()> transfer)
{
    {
        std::lock_guard lock(mutex_);
        // kMaxQueued counts waiting transfers only, not running ones.
        if (lane.queue.size() >= kMaxQueued || stopping_)
            return false;
        lane.queue.push_back(std::move(transfer));
    }
    lane.wake.notify_one();
    return true;
}

void XmppFileShare::run(Lane& lane)
{
    while (true) {
        std::function<void()> transfer;
        {
            std::unique_lock lock(mutex_);
            // Once stopping_ is set, workers leave even if transfers still wait.
            lane.wake.wait(lock, [&] { return stopping_ || !lane.queue.empty(); });
            if (stopping_)
                return;
            transfer = std::move(lane.queue.front());
            lane.queue.pop_front();
        }
        // Runs outside the lock, so a lane runs as many transfers at once as it has workers.
        transfer();
    }
}

void XmppFileShare::upload(const Slot& slot, const std::string& localFile, const ImTransport::Uploaded& done)
{
    std::FILE* file = std::fopen(localFile.c_str(), "rb");
    if (!file) {
        done({}, failure("cannot read " + localFile));
        return;
    }
    std::error_code sizeError;
    // A size that cannot be read leaves result at CURLE_FAILED_INIT, which is reported as a
    // failure.
    uintmax_t size = std::filesystem::file_size(localFile, sizeError);
    Watch watch{&stopping_, stallTimeout_};
    Easy easy = newEasy(slot.putUrl, watch);
    curl_slist* headers = curl_slist_append(nullptr, ("Content-Type: " + contentTypeOf(localFile)).c_str());
    for (const auto& [name, value] : slot.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    // The reply is read only up to 64 KiB; only its status is used.
    Body reply{{}, 64 * 1024, false};
    CURLcode result = CURLE_FAILED_INIT;
    if (easy && !sizeError) {
        curl_easy_setopt(easy.get(), CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy.get(), CURLOPT_READDATA, file);
        curl_easy_setopt(easy.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
        curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, receive);
        curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &reply);
        result = curl_easy_perform(easy.get());
    }
    // The status stays 0 when no answer came.
    long status = 0;
    if (easy)
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    std::fclose(file);
    // A long reply body that stops receive() at 64 KiB still counts as an answer; its status is
    // checked next.
    if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && reply.tooLarge)) {
        done({}, failure("cannot upload " + localFile + ": " + failureText(result, watch)));
        return;
    }
    // Only 200 and 201 count as accepted.
    if (status != 200 && status != 201) {
        done({}, failure("the file share refused " + localFile + " (HTTP " + std::to_string(status) + ")"));
        return;
    }
    // Gives back the get address, the one that others download from.
    done(slot.getUrl, std::nullopt);
}

void XmppFileShare::download(const std::string& url, const std::string& localFile, size_t maxBytes,
                             const ImTransport::Done& done)
{
    if (!isWebAddress(url)) {
        done(failure("not an address of the file share: " + url));
        return;
    }
    // A name of its own beside the file: two fetches of one file never write into each other, and
    // the file appears whole or not at all.
    static std::atomic<uint64_t> nextPart{1};
    // For example, "a.jpg.part-7".
    std::string partial = localFile + ".part-" + std::to_string(nextPart++);
    FileSink sink{openForWriting(partial), 0, maxBytes, false};
    if (!sink.file) {
        done(unwritten(localFile, errno));
        return;
    }
    Watch watch{&stopping_, stallTimeout_};
    Easy easy = newEasy(url, watch);
    CURLcode result = CURLE_FAILED_INIT;
    long status = 0;
    if (easy) {
        curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, receiveIntoFile);
        curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &sink);
        // A server that says the length up front is refused before a byte is read.
        curl_easy_setopt(easy.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
        result = curl_easy_perform(easy.get());
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    }
    // Cleared so that a failing fclose that sets no errno is reported as EIO.
    errno = 0;
    if (std::fclose(sink.file) != 0 && sink.writeError == 0)
        sink.writeError = errno ? errno : EIO;
    std::optional<ImError> error;
    // A write failure comes first, because it also makes curl fail; after it come size, transfer
    // and then HTTP status.
    if (sink.writeError != 0)
        error = unwritten(localFile, sink.writeError);
    else if (sink.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        error = failure(url + " is larger than " + std::to_string(maxBytes) + " bytes");
    else if (result != CURLE_OK)
        error = failure("cannot fetch " + url + ": " + failureText(result, watch));
    else if (status != 200)
        error = failure("the file share answered HTTP " + std::to_string(status) + " for " + url);
    std::error_code fileError;
    if (!error) {
        // Renaming happens only after every check passed, so localFile appears whole; an existing
        // file there is replaced.
        std::filesystem::rename(partial, localFile, fileError);
        if (fileError)
            error = unwritten(localFile, fileError.value());
    }
    if (error)
        std::filesystem::remove(partial, fileError);
    done(error);
}
