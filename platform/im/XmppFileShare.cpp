#include "platform/im/XmppFileShare.h"
#include "platform/im/XmppStanza.h"

#include <curl/curl.h>
#include <strophe.h>

#include <cstdio>
#include <filesystem>
#include <memory>

using XmppStanza::adopt;
using XmppStanza::attribute;
using XmppStanza::element;

namespace {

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

struct Body {
    std::string bytes;
    size_t maxBytes = 0;
    bool tooLarge = false;
};

size_t receive(char* data, size_t size, size_t count, void* userdata)
{
    auto* body = static_cast<Body*>(userdata);
    size_t length = size * count;
    if (body->bytes.size() + length > body->maxBytes) {
        body->tooLarge = true;
        return 0;  // curl stops the transfer
    }
    body->bytes.append(data, length);
    return length;
}

int progress(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool>*>(stopping)->load() ? 1 : 0;
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

Easy newEasy(const std::string& url, std::atomic<bool>& stopping)
{
    Easy easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy)
        return easy;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, long(std::chrono::milliseconds(XmppFileShare::kTransferTimeout).count()));
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, 15000L);
    curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &stopping);
    return easy;
}

}  // namespace

XmppFileShare::XmppFileShare() : thread_([this] { run(); }) {}

XmppFileShare::~XmppFileShare()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_one();
    thread_.join();
}

xmpp_stanza_t* XmppFileShare::slotRequest(xmpp_ctx_t* ctx, const std::string& id, const std::string& service,
                                          const std::string& localFile)
{
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(localFile, error);
    if (error || size == 0)
        return nullptr;
    xmpp_stanza_t* iq = xmpp_iq_new(ctx, "get", id.c_str());
    xmpp_stanza_set_to(iq, service.c_str());
    xmpp_stanza_t* request = adopt(iq, element(ctx, "request", kNamespace));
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
    Slot result{attribute(put, "url"), {}, attribute(get, "url")};
    if (!isWebAddress(result.putUrl) || !isWebAddress(result.getUrl))
        return std::nullopt;
    for (xmpp_stanza_t* header = xmpp_stanza_get_children(put); header; header = xmpp_stanza_get_next(header)) {
        const char* tag = xmpp_stanza_get_name(header);
        std::string name = attribute(header, "name");
        if (!tag || std::string(tag) != "header" || (name != "Authorization" && name != "Cookie" && name != "Expires"))
            continue;
        char* text = xmpp_stanza_get_text(header);
        std::string value = text ? text : "";
        if (text)
            xmpp_free(xmpp_stanza_get_context(header), text);
        if (isSafeHeaderValue(value))
            result.headers.emplace_back(name, value);
    }
    return result;
}

void XmppFileShare::put(Slot slot, std::string localFile, ImTransport::Uploaded done)
{
    if (!enqueue([this, slot, localFile, done] { upload(slot, localFile, done); }))
        done({}, failure("too many attachments wait to go up"));
}

void XmppFileShare::get(std::string url, size_t maxBytes, ImTransport::Downloaded done)
{
    if (!enqueue([this, url, maxBytes, done] { download(url, maxBytes, done); }))
        done({}, failure("too many attachments wait to come down"));
}

bool XmppFileShare::enqueue(std::function<void()> transfer)
{
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= kMaxQueued || stopping_)
            return false;
        queue_.push_back(std::move(transfer));
    }
    wake_.notify_one();
    return true;
}

void XmppFileShare::run()
{
    while (true) {
        std::function<void()> transfer;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            transfer = std::move(queue_.front());
            queue_.pop_front();
        }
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
    uintmax_t size = std::filesystem::file_size(localFile, sizeError);
    Easy easy = newEasy(slot.putUrl, stopping_);
    curl_slist* headers = curl_slist_append(nullptr, ("Content-Type: " + contentTypeOf(localFile)).c_str());
    for (const auto& [name, value] : slot.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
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
    long status = 0;
    if (easy)
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    std::fclose(file);
    if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && reply.tooLarge)) {
        done({}, failure("cannot upload " + localFile + ": " + curl_easy_strerror(result)));
        return;
    }
    if (status != 200 && status != 201) {
        done({}, failure("the file share refused " + localFile + " (HTTP " + std::to_string(status) + ")"));
        return;
    }
    done(slot.getUrl, std::nullopt);
}

void XmppFileShare::download(const std::string& url, size_t maxBytes, const ImTransport::Downloaded& done)
{
    if (!isWebAddress(url)) {
        done({}, failure("not an address of the file share: " + url));
        return;
    }
    Easy easy = newEasy(url, stopping_);
    if (!easy) {
        done({}, failure("cannot fetch " + url));
        return;
    }
    Body body{{}, maxBytes, false};
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    // A server that says the length up front is refused before a byte is read.
    curl_easy_setopt(easy.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    CURLcode result = curl_easy_perform(easy.get());
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (body.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        done({}, failure(url + " is larger than " + std::to_string(maxBytes) + " bytes"));
        return;
    }
    if (result != CURLE_OK) {
        done({}, failure("cannot fetch " + url + ": " + curl_easy_strerror(result)));
        return;
    }
    if (status != 200) {
        done({}, failure("the file share answered HTTP " + std::to_string(status) + " for " + url));
        return;
    }
    done(Data{std::vector<uint8_t>(body.bytes.begin(), body.bytes.end())}, std::nullopt);
}
