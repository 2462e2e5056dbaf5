#include "ReplyRecord.h"

#include <openssl/evp.h>

#include "Database.h"

namespace velkora::service {

namespace {

// Bodies carry whole pictures: the record keeps a digest of the text, not the text, written in hex so
// that the key column holds text like any other.
std::string sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) length = 0;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

// Trimming counts and sums the whole table: done every so many answers kept, not at each.
constexpr size_t kTrimEvery = 64;

} // namespace

std::optional<ReplyRecord::Key> ReplyRecord::keyFor(const std::string& method, const std::string& command,
                                                   const std::string& appId, const std::string& userId,
                                                   const std::string& sendId, const std::string& rawQuery,
                                                   const std::string& body, bool tagged) {
    if (userId.empty()) return std::nullopt;
    std::string owner = appId + "\n" + userId;
    if (!sendId.empty()) return Key{sha256Hex("ID\n" + owner + "\n" + command + "\n" + sendId), owner};
    if (method == "GET") {
        if (!tagged) return std::nullopt;
        return Key{sha256Hex("GET\n" + owner + "\n" + rawQuery), owner};
    }
    return Key{sha256Hex(method + "\n" + owner + "\n" + body), owner};
}

std::optional<std::string> ReplyRecord::find(Database& db, const Key& key, double now) {
    return db.scalarText("SELECT reply FROM reply_records WHERE key = ? AND time > ?",
                         {key.digest, now - kLifetimeSeconds});
}

void ReplyRecord::keep(Database& db, const Key& key, const std::string& reply, double now) {
    // The first answer stands; an expired one of the same key gives way to the new.
    db.run("DELETE FROM reply_records WHERE key = ? AND time <= ?", {key.digest, now - kLifetimeSeconds});
    db.run("INSERT OR IGNORE INTO reply_records(key, reply, time, owner) VALUES(?, ?, ?, ?)",
           {key.digest, reply, now, key.owner});
    // The user's own oldest answers past their bound go; a walk of at most that many rows of their index.
    db.run("DELETE FROM reply_records WHERE key IN (SELECT key FROM reply_records WHERE owner = ? ORDER BY time DESC "
           "LIMIT -1 OFFSET ?)",
           {key.owner, int64_t(kMaxPerUser)});
    if (++keptSinceTrim_ >= kTrimEvery) {
        keptSinceTrim_ = 0;
        forgetOld(db, now);
    }
}

void ReplyRecord::forgetOld(Database& db, double now) {
    db.run("DELETE FROM reply_records WHERE time <= ?", {now - kLifetimeSeconds});
    // Past the bytes, the oldest go first.
    int64_t bytes = db.scalarInteger("SELECT COALESCE(SUM(LENGTH(reply)), 0) FROM reply_records").value_or(0);
    if (bytes > int64_t(kMaxBytes)) {
        // The newest that fit within the bytes stay.
        Statement s = db.prepare(
            "SELECT time FROM (SELECT time, SUM(LENGTH(reply)) OVER (ORDER BY time DESC) AS upto FROM reply_records) "
            "WHERE upto > ? ORDER BY time DESC LIMIT 1");
        s.bindAll({int64_t(kMaxBytes)});
        if (s.step()) {
            double cutoff = s.real(0);
            s.reset();
            db.run("DELETE FROM reply_records WHERE time <= ?", {cutoff});
        }
    }
}

} // namespace velkora::service
