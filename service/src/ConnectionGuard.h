// Watches the service's connections from their TLS handshake until they close, so that a slow or bloated
// request never holds a worker for long: a request's head must arrive whole within a deadline and within
// a byte budget, and a form's body within a deadline of its own, or the connection is shut down (its
// worker's read then fails and the worker goes on to other connections). Idle kept-alive connections are
// left to the server's own keep-alive time-out.
#pragma once

#include <openssl/ssl.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace velkora::service {

class ConnectionGuard {
public:
    struct Limits {
        double headSeconds = 10;          // from a request's first byte to its whole head
        double bodySeconds = 120;         // for a form's body, once its head is in
        uint64_t headBytes = 1024 * 1024; // TLS record bytes read until a request's head is whole
        // While connections wait for a worker, one that holds a worker for longer than the grace while it
        // sends its head or body slower than this is cut: a few clients dripping bytes can otherwise hold
        // every worker until their deadlines, and no one else is answered for minutes. The floor is low
        // (a handshake's bytes over seconds pass it, a byte a second in records of its own does not).
        double slowGraceSeconds = 0.5;
        double slowBytesPerSecond = 256;
    };

    explicit ConnectionGuard(Limits limits);
    ~ConnectionGuard(); // stops the watch
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    // Connections of this context are watched from the start of their handshake.
    void watch(SSL_CTX* context);

    // What the request handlers say of the connection of `ssl`.
    void bodyStarts(const SSL* ssl);      // the head is in; a form's body is being read
    void requestReceived(const SSL* ssl); // all of the request is in: no deadline while it is answered
    void requestAnswered(const SSL* ssl); // the connection waits for its next request

    // Connections shut down so far for a deadline, the head's budget or their slowness.
    uint64_t cutConnections() const;

    // What the server's task queue says: a connection came to wait for a worker, and a worker took one.
    void connectionQueued();
    void connectionTaken();

    // The service is stopping: from now on, a connection waiting for its next request has its reading
    // side shut, now and whenever another comes to wait. Such a connection would otherwise hold its worker,
    // and the stop, until the keep-alive timeout. A reply being written still goes out whole.
    void closeWaitingConnections();

private:
    enum class Phase { Head, Body, Answering };
    struct Watched {
        std::string peer; // "address:port", so a number reused by another connection is not mistaken
        Phase phase = Phase::Head;
        double since = 0;        // when the phase began (seconds, steady clock)
        uint64_t headBytes = 0;  // record bytes read since the head phase began
        uint64_t phaseBytes = 0; // record bytes read since the phase began (the head's from its first byte)
        bool started = false;    // some of the request arrived
        double firstByte = 0;
    };

    static void onInfo(const SSL* ssl, int where, int ret);
    static void onRecord(int writing, int version, int contentType, const void* bytes, size_t length, SSL* ssl,
                         void* argument);
    void recordRead(int fd, size_t length);
    void registerConnection(int fd);
    void setPhase(const SSL* ssl, Phase phase);
    void shutWaitingLocked();
    void run();

    Limits limits_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool closingWaiting_ = false;
    std::map<int, Watched> watched_;
    uint64_t cut_ = 0;
    size_t queued_ = 0; // connections accepted and waiting for a worker
    std::thread thread_;
};

} // namespace velkora::service
