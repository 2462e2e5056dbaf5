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

std::optional<std::string> ReplyRecord::keyFor(const std::string& method, const std::string& appId,
                                               const std::string& userId, const std::string& rawQuery,
                                               const std::string& body, bool tagged) {
    if (userId.empty()) return std::nullopt;
    if (method == "GET") {
        if (!tagged) return std::nullopt;
        return sha256Hex("GET\n" + appId + "\n" + userId + "\n" + rawQuery);
    }
    return sha256Hex(method + "\n" + appId + "\n" + userId + "\n" + body);
}

std::optional<std::string> ReplyRecord::find(Database& db, const std::string& key, double now) {
    return db.scalarText("SELECT reply FROM reply_records WHERE key = ? AND time > ?", {key, now - kLifetimeSeconds});
}

void ReplyRecord::keep(Database& db, const std::string& key, const std::string& reply, double now) {
    // The first answer stands; an expired one of the same key gives way to the new.
    db.run("DELETE FROM reply_records WHERE key = ? AND time <= ?", {key, now - kLifetimeSeconds});
    db.run("INSERT OR IGNORE INTO reply_records(key, reply, time) VALUES(?, ?, ?)", {key, reply, now});
    if (++keptSinceTrim_ >= kTrimEvery) {
        keptSinceTrim_ = 0;
        forgetOld(db, now);
    }
}

void ReplyRecord::forgetOld(Database& db, double now) {
    db.run("DELETE FROM reply_records WHERE time <= ?", {now - kLifetimeSeconds});
    // Past the count or the bytes, the oldest go first.
    int64_t count = db.scalarInteger("SELECT COUNT(*) FROM reply_records").value_or(0);
    if (count > int64_t(kMaxEntries))
        db.run("DELETE FROM reply_records WHERE key IN (SELECT key FROM reply_records ORDER BY time LIMIT ?)",
               {count - int64_t(kMaxEntries)});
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
