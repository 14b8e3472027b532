#pragma once

// A TCP relay on 127.0.0.1 between a client and a server whose client-to-server direction can be
// held: once the client sends a chunk holding a given text, that chunk and what follows wait in the
// relay, unseen by the server, until release(), while what the server sends still reaches the
// client. A test uses it to put something in front of the server's answer to a request the client
// already made (a slow uplink, as on a phone's network). The relay reads the bytes as they pass
// (loopback runs without TLS), so a test can wait until a request is among the held ones. It can
// also lose what the server sends (acknowledgements that never arrive), hand it over late (a link
// whose every round trip takes that long) and cut every connection at once, as a network that goes
// down without a word to either end.
//
// Threads: one thread of its own relays; the members may be called from any thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HeldLink {
public:
    explicit HeldLink(int serverPort) : serverPort_(serverPort)
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~HeldLink()
    {
        stopping_ = true;
        thread_.join();
        for (Pair& pair : pairs_)
            end(pair);
        close(listener_);
    }
    HeldLink(const HeldLink&) = delete;
    HeldLink& operator=(const HeldLink&) = delete;

    // "127.0.0.1:<port>" for the client to connect to.
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    // From now on each chunk of the client's that holds `trigger` is held, with what follows it,
    // until release().
    void holdEach(const std::string& trigger)
    {
        std::lock_guard lock(mutex_);
        trigger_ = trigger;
    }
    // Lets what is held go on, at once; the next chunk holding the trigger is held again.
    void release()
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
        flushHeld();
    }
    // While on, what the server sends is lost on the way; what the client sends still arrives.
    void loseFromServer(bool on) { losing_ = on; }
    // From now on what the server sends reaches the client `delay` later, in order.
    void delayFromServer(std::chrono::milliseconds delay) { delay_ = delay; }
    // Ends every connection through the relay, at once, before anything more passes; new ones are
    // relayed as before.
    void cut()
    {
        std::unique_lock lock(mutex_);
        int asked = ++cutsAsked_;
        cutDone_.wait(lock, [&] { return cutsDone_ >= asked; });
    }

    // What the client sent that the server has not seen yet.
    std::string held() const
    {
        std::lock_guard lock(mutex_);
        std::string text;
        for (const Pair& pair : pairs_)
            text += pair.held;
        return text;
    }

private:
    struct Pair {
        int client;
        int server;
        std::string held;
    };
    struct Late {
        std::chrono::steady_clock::time_point due;
        int client;
        std::string bytes;
    };

    // Either side's close ends the pair.
    static void end(Pair& pair)
    {
        if (pair.client < 0)
            return;
        close(pair.client);
        close(pair.server);
        pair.client = pair.server = -1;
    }

    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    static bool writeAll(int fd, const char* data, size_t length)
    {
        while (length > 0) {
            ssize_t written = send(fd, data, length, MSG_NOSIGNAL);
            if (written <= 0)
                return false;
            data += written;
            length -= size_t(written);
        }
        return true;
    }

    void accept()
    {
        int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            return;
        int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(serverPort_);
        if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(client);
            close(server);
            return;
        }
        std::lock_guard lock(mutex_);
        pairs_.push_back({client, server, {}});
    }

    // Moves what one side sent on to the other, or into the held bytes; false when that side closed.
    bool relay(Pair& pair, bool upstream)
    {
        char buffer[16384];
        ssize_t length = recv(upstream ? pair.client : pair.server, buffer, sizeof buffer, 0);
        if (length <= 0)
            return false;
        if (!upstream && delay_.load().count() > 0) {
            late_.push_back({std::chrono::steady_clock::now() + delay_.load(), pair.client, std::string(buffer, size_t(length))});
            return true;
        }
        if (!upstream)
            return losing_ || writeAll(pair.client, buffer, size_t(length));
        std::lock_guard lock(mutex_);
        std::string chunk(buffer, size_t(length));
        holding_ = holding_ || (!trigger_.empty() && chunk.find(trigger_) != std::string::npos);
        pair.held += chunk;
        return true;
    }

    // What the server sent that is due at the client by now; the run thread's own.
    void handOverLate()
    {
        auto now = std::chrono::steady_clock::now();
        while (!late_.empty() && late_.front().due <= now) {
            Late next = std::move(late_.front());
            late_.pop_front();
            bool open = false;
            {
                std::lock_guard lock(mutex_);
                for (const Pair& pair : pairs_)
                    open = open || pair.client == next.client;
            }
            if (open && !losing_)
                writeAll(next.client, next.bytes.data(), next.bytes.size());
        }
    }

    // Under the lock.
    void flushHeld()
    {
        if (holding_)
            return;
        for (Pair& pair : pairs_) {
            if (pair.server >= 0)
                writeAll(pair.server, pair.held.data(), pair.held.size());
            pair.held.clear();
        }
    }

    void run()
    {
        while (!stopping_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            size_t count;
            {
                std::lock_guard lock(mutex_);
                for (; cutsDone_ < cutsAsked_; ++cutsDone_) {
                    for (Pair& pair : pairs_)
                        end(pair);
                    late_.clear();  // lost with the link
                    cutDone_.notify_all();
                }
                count = pairs_.size();
                for (const Pair& pair : pairs_) {  // an ended pair's -1 is not polled
                    fds.push_back({pair.client, POLLIN, 0});
                    fds.push_back({pair.server, POLLIN, 0});
                }
            }
            poll(fds.data(), fds.size(), 10);
            if (fds[0].revents & POLLIN)
                accept();
            for (size_t i = 0; i < count; ++i) {
                for (bool upstream : {true, false}) {
                    const pollfd& fd = fds[1 + 2 * i + (upstream ? 0 : 1)];
                    if (!(fd.revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    Pair& pair = pairs_[i];  // only this thread adds pairs
                    if (pair.client >= 0 && !relay(pair, upstream)) {
                        std::lock_guard lock(mutex_);
                        end(pair);
                    }
                }
            }
            handOverLate();
            std::lock_guard lock(mutex_);
            flushHeld();
        }
    }

    const int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::string trigger_;
    bool holding_ = false;
    std::condition_variable cutDone_;
    int cutsAsked_ = 0;
    int cutsDone_ = 0;
    std::atomic<bool> losing_ = false;
    std::atomic<std::chrono::milliseconds> delay_{std::chrono::milliseconds(0)};
    std::deque<Late> late_;
    std::vector<Pair> pairs_;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;  // last: starts once the state above exists
};
