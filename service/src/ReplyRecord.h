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
    // A client re-sends for at most six attempts of up to a minute each; ten minutes covers them all.
    static constexpr double kLifetimeSeconds = 600;
    static constexpr size_t kMaxEntries = 4096;
    static constexpr size_t kMaxBytes = 16 * 1024 * 1024;

    // The key of a request that may be a re-send: the same user and the same request text, tag included.
    // Nothing for requests that name no user, or GETs without their time stamp and CRC: a re-send of
    // those cannot be told from a new request.
    static std::optional<std::string> keyFor(const std::string& method, const std::string& appId,
                                             const std::string& userId, const std::string& rawQuery,
                                             const std::string& body, bool tagged);

    // The first answer to the request of this key, while it is younger than the lifetime.
    std::optional<std::string> find(Database& db, const std::string& key, double now);
    // Keeps an answer; run it inside the transaction of the command that gave it.
    void keep(Database& db, const std::string& key, const std::string& reply, double now);

private:
    void forgetOld(Database& db, double now);
    size_t keptSinceTrim_ = 0;
};

} // namespace velkora::service
