// The answers the service gave to requests that changed something, kept a short while so that a
// client re-sending a request whose answer it never received gets that answer again instead of a
// second copy of the effect (a second message, a second score). The record is a table of the service's
// database, written in the transaction of the command whose answer it keeps: a command committed just
// before the service died is answered from it after the restart, never run again.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace velkora::service {

class Database;

class ReplyRecord {
public:
    // A client re-sends a request it never heard back about when it can: at once, or once the network is
    // back, or when it starts again. The record of a user's answers is kept long enough for that, and only
    // that user's own newer answers push one out, never a crowd of other users' writes.
    static constexpr double kLifetimeSeconds = 7 * 24 * 3600;
    static constexpr size_t kMaxPerUser = 256;
    // The whole table's bound, far above what the users' own bounds leave in it in a normal week.
    static constexpr size_t kMaxBytes = 64 * 1024 * 1024;

    struct Key {
        std::string digest; // of the request, or of the id its sender gave it
        std::string owner;  // the application and user it answered
    };

    // The key of a request that may be a re-send. A request that carries the sender's own id for it
    // ("sendId") is one request under that id whatever else its text holds (a re-send after a restart
    // of the client has a new time stamp). Otherwise the same request text, tag included. Nothing for
    // requests that name no user, or GETs without their time stamp and CRC: a re-send of those cannot be
    // told from a new request.
    static std::optional<Key> keyFor(const std::string& method, const std::string& command, const std::string& appId,
                                     const std::string& userId, const std::string& sendId,
                                     const std::string& rawQuery, const std::string& body, bool tagged);

    // The first answer to the request of this key, while it is younger than the lifetime.
    std::optional<std::string> find(Database& db, const Key& key, double now);
    // Keeps an answer; run it inside the transaction of the command that gave it.
    void keep(Database& db, const Key& key, const std::string& reply, double now);

private:
    void forgetOld(Database& db, double now);
    size_t keptSinceTrim_ = 0;
};

} // namespace velkora::service
