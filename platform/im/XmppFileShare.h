#pragma once

// XmppFileShare carries the chat's attachments for XmppTransport through the server's HTTP file
// share (HTTP File Upload, XEP-0363):
//
//   upload      an <iq type="get"> to the file share (upload.<domain>) asks for a slot with the
//               file's name, size and content type; the answer's <slot> holds a PUT address (with
//               the headers to send along: Authorization, Cookie, Expires, nothing else) and a GET
//               address; the file goes up with an HTTP PUT, and the GET address is the attachment's
//               address on the server (ImAttachment::remoteUrl, and the <body> a plain client shows)
//   download    an HTTP GET of that address, written to its file as it comes (never whole in
//               memory), given up as soon as the body grows past the caller's cap, so a hostile
//               server cannot make us read or keep a file whole
//
// The XMPP half (building the slot request, reading the slot) runs on the transport's thread with
// its libstrophe context; the HTTP half runs here, in two lanes of threads of our own, each fed from
// a bounded queue: the user's uploads (kUploadWorkers at once) never wait behind downloads, which a
// peer's addresses decide (kDownloadWorkers at once, so one slow address holds up no other). A
// transfer ends with an error when it passes kTransferTimeout in all, or when less than
// kLeastProgressBytes move within the stall time-out (kStallTimeout unless the owner says
// otherwise): an address that sends a byte a second holds a thread for that long, not for minutes.
//
// Ownership: owned by its XmppTransport. Threads: put() and get() from any thread; their
// completions run on one of this object's threads (at once, in the call, when the queue is full).
// Destroying it drops what waits in the queue without calling back and stops the transfers under
// way.

#include "platform/im/ImTransport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct _xmpp_ctx_t;
struct _xmpp_stanza_t;

class XmppFileShare {
public:
    static constexpr const char* kNamespace = "urn:xmpp:http:upload:0";
    // Longest wait for one transfer, from the connection to the last byte.
    static constexpr std::chrono::seconds kTransferTimeout{120};
    // Longest time a transfer may take to move kLeastProgressBytes more (the connection included).
    static constexpr std::chrono::seconds kStallTimeout{15};
    static constexpr long kLeastProgressBytes = 1024;
    // Transfers under way at once, in each lane.
    static constexpr size_t kUploadWorkers = 2;
    static constexpr size_t kDownloadWorkers = 4;
    // Most transfers waiting for a thread in each lane; one beyond fails at once.
    static constexpr size_t kMaxQueued = 256;

    struct Slot {
        std::string putUrl;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string getUrl;
    };

    explicit XmppFileShare(std::chrono::milliseconds stallTimeout = kStallTimeout);
    ~XmppFileShare();
    XmppFileShare(const XmppFileShare&) = delete;
    XmppFileShare& operator=(const XmppFileShare&) = delete;

    // The file share of the accounts' domain.
    static std::string serviceFor(const std::string& domain) { return "upload." + domain; }
    // The slot request for `localFile` (name, size and type taken from it), or null when the file
    // cannot be read; the caller sends and releases it. Transport's thread.
    static _xmpp_stanza_t* slotRequest(_xmpp_ctx_t* ctx, const std::string& id, const std::string& service,
                                       const std::string& localFile);
    // The slot of an <iq type="result">, or nothing when it holds no usable one (addresses that are
    // not http(s), a missing half).
    static std::optional<Slot> readSlot(_xmpp_stanza_t* iq);

    // PUTs `localFile` to the slot; `done` gets the slot's GET address, or the error.
    void put(Slot slot, std::string localFile, ImTransport::Uploaded done);
    // GETs `url` into `localFile` (see ImTransport::download), at most `maxBytes` of body.
    void get(std::string url, std::string localFile, size_t maxBytes, ImTransport::Done done);

private:
    struct Lane {
        std::deque<std::function<void()>> queue;
        std::condition_variable wake;
        std::vector<std::thread> workers;
    };
    void start(Lane& lane, size_t workers);
    bool enqueue(Lane& lane, std::function<void()> transfer);  // false when the queue is full
    void run(Lane& lane);
    void upload(const Slot& slot, const std::string& localFile, const ImTransport::Uploaded& done);
    void download(const std::string& url, const std::string& localFile, size_t maxBytes, const ImTransport::Done& done);

    const std::chrono::milliseconds stallTimeout_;
    std::mutex mutex_;  // over both lanes' queues
    std::atomic<bool> stopping_ = false;  // also read by the transfers under way, to give up
    Lane uploads_;
    Lane downloads_;
};
