// The parameter readers of a command and the rows that several commands share: users and messages.
#include <cmath>
#include <ctime>
#include <random>

#include "Commands.h"

namespace velkora::service {

// Throws bad-request only when the key is absent. An empty value passes and is returned as it is,
// so callers that need content use nonEmpty instead.
std::string CommandContext::text(const char* key) const {
    const std::string* v = params_.find(key);
    if (!v) throw CommandError(errors::kBadRequest);
    return *v;
}

// An absent key and an empty value end in the same bad-request error; the first is raised inside
// text.
std::string CommandContext::nonEmpty(const char* key) const {
    std::string v = text(key);
    if (v.empty()) throw CommandError(errors::kBadRequest);
    return v;
}

// An absent key gives nothing, while a key present with an empty value gives an empty string.
std::optional<std::string> CommandContext::optText(const char* key) const {
    const std::string* v = params_.find(key);
    if (!v) return std::nullopt;
    return *v;
}

// Has three outcomes: an absent key gives nullopt, text that parseInteger rejects throws
// bad-request, and anything else gives the number. A malformed value is therefore never taken as
// missing.
std::optional<int64_t> CommandContext::optInteger(const char* key) const {
    const std::string* v = params_.find(key);
    if (!v) return std::nullopt;
    std::optional<int64_t> n = parseInteger(*v);
    if (!n) throw CommandError(errors::kBadRequest);
    return n;
}

// A missing key throws here, and a malformed one throws earlier inside optInteger.
int64_t CommandContext::integer(const char* key) const {
    std::optional<int64_t> n = optInteger(key);
    if (!n) throw CommandError(errors::kBadRequest);
    return *n;
}

// The fallback covers only an absent key. A present value that does not parse still throws in
// optInteger instead of falling back.
int64_t CommandContext::integer(const char* key, int64_t fallback) const {
    return optInteger(key).value_or(fallback);
}

// Follows the same rules as optInteger, with parseDecimal as the judge, so "abc" throws and an
// absent key gives nullopt.
std::optional<double> CommandContext::optDecimal(const char* key) const {
    const std::string* v = params_.find(key);
    if (!v) return std::nullopt;
    std::optional<double> d = parseDecimal(*v);
    if (!d) throw CommandError(errors::kBadRequest);
    return d;
}

// Validates without reading. Each listed key that is present must parse as an integer or
// bad-request is thrown. The parsed values are discarded, and absent keys pass.
void CommandContext::requireNumbers(std::initializer_list<const char*> keys) const {
    for (const char* key : keys)
        optInteger(key);
}

// Any nonzero integer reads as true and "0" as false. An absent key gives the fallback, but a
// non-numeric value such as "yes" throws instead of falling back.
bool CommandContext::flag(const char* key, bool fallback) const {
    std::optional<int64_t> n = optInteger(key);
    return n ? *n != 0 : fallback;
}

// A blank id fails as bad-request before any lookup, and an unknown one fails as app-not-found, so
// the two errors stay distinct.
std::string CommandContext::requireApp(const char* key) {
    std::string appId = nonEmpty(key);
    if (!rows::appExists(db_, appId)) throw CommandError(errors::kAppNotFound);
    return appId;
}

// The user is looked up within the given app only, so an id that exists under another app still
// fails as user-not-found.
std::string CommandContext::requireUser(const std::string& appId, const char* key) {
    std::string userId = nonEmpty(key);
    if (!rows::userExists(db_, appId, userId)) throw CommandError(errors::kUserNotFound);
    return userId;
}

// Inserts the user row first. Only when the table's welcomeNewUsers flag is set does it seed the
// welcome content, with the same now_ as the insert.
void CommandContext::insertNewUser(const std::string& appId, const std::string& userId) {
    rows::insertUser(db_, appId, userId, now_);
    if (table_.welcomeNewUsers) rows::welcomeUser(db_, appId, userId, now_);
}

namespace rows {

// floor drops the fraction before conversion, so 100.9 and 100.0 print the same second. The result
// is in the server's local zone, and its 19 characters fit the 32-byte buffer.
std::string formatServerTime(double secondsSince1970) {
    auto t = static_cast<time_t>(std::floor(secondsSince1970));
    struct tm parts {};
    localtime_r(&t, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
    return buffer;
}

// Only whether the query yields a row matters; the selected 1 itself is never read.
bool appExists(Database& db, const std::string& appId) {
    return db.scalarInteger("SELECT 1 FROM apps WHERE app_id = ?", {appId}).has_value();
}

bool userExists(Database& db, const std::string& appId, const std::string& userId) {
    return db.scalarInteger("SELECT 1 FROM users WHERE app_id = ? AND user_id = ?", {appId, userId}).has_value();
}

// Masks the draw to 60 bits, which is 15 hex digits. It prints them zero-padded after "u", so
// 0xabc becomes "u000000000000abc". It then draws again until the id is unused in the app. The
// generator is per thread and seeded once.
std::string newUserId(Database& db, const std::string& appId) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (;;) {
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "u%015llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFFFFull));
        if (!userExists(db, appId, buffer)) return buffer;
    }
}

// is_test is 1 exactly when the id starts with "test", because rfind at position 0 is a prefix
// test. So "testAnna" is marked as a test user and "mytest" is not.
void insertUser(Database& db, const std::string& appId, const std::string& userId, double now) {
    db.run("INSERT INTO users(app_id, user_id, is_test, created) VALUES(?, ?, ?, ?)",
           {appId, userId, int64_t(userId.rfind("test", 0) == 0 ? 1 : 0), now});
}

// A new user of an application that seeds a welcome finds the owner's messages in the inbox and a few
// people in the friends lists, so a fresh install has something to show.
void welcomeUser(Database& db, const std::string& appId, const std::string& userId, double now) {
    // Copies each welcome message of the app into the new user's inbox in id order. The sender is
    // '_OWNER', is_system is 1, and the welcome title becomes message_name. The numbered
    // parameters ?1, ?2 and ?3 are app, user and now, each reused by its number.
    db.run("INSERT INTO messages(app_id, sender_user_id, recipient_user_id, message, content_type, is_system, "
           "message_name, extra_data, time) SELECT app_id, '_OWNER', ?2, message, content_type, 1, title, extra_data, "
           "?3 FROM welcome_messages WHERE app_id = ?1 ORDER BY id",
           {appId, userId, now});
    // A nonzero follower makes the listed user follow the newcomer; zero makes the newcomer follow
    // the listed user. OR IGNORE skips rows that conflict with existing ones instead of failing
    // the welcome.
    db.run("INSERT OR IGNORE INTO follows(app_id, user_id, other_app_id, other_user_id, created) "
           "SELECT app_id, CASE WHEN follower <> 0 THEN user_id ELSE ?2 END, app_id, "
           "CASE WHEN follower <> 0 THEN ?2 ELSE user_id END, ?3 FROM welcome_follows WHERE app_id = ?1",
           {appId, userId, now});
}

// Returns SQL text, not a result. The condition holds unless the viewer has a nonzero 'b' relation
// to the user in the named columns, within the same app. The three arguments are spliced into the
// SQL as written, so they must be placeholders or column names.
std::string notBlockedBy(const std::string& viewerParam, const std::string& appColumn, const std::string& userColumn) {
    return "NOT EXISTS (SELECT 1 FROM relations rb WHERE rb.app_id = " + appColumn + " AND rb.user_id = " + viewerParam +
           " AND rb.other_app_id = " + appColumn + " AND rb.other_user_id = " + userColumn +
           " AND rb.type = 'b' AND rb.value <> 0)";
}

// Counts the rows where this user is the other side of a follow, which means the people who follow
// them. The dereference relies on COUNT(*) always yielding one row.
int followerCount(Database& db, const std::string& appId, const std::string& userId) {
    return static_cast<int>(*db.scalarInteger(
        "SELECT COUNT(*) FROM follows WHERE other_app_id = ? AND other_user_id = ?", {appId, userId}));
}

// Counts the rows where this user is the following side.
int followingCount(Database& db, const std::string& appId, const std::string& userId) {
    return static_cast<int>(
        *db.scalarInteger("SELECT COUNT(*) FROM follows WHERE app_id = ? AND user_id = ?", {appId, userId}));
}

// Returns JSON null when the user row is missing, and callers test is_null. An empty viewerUserId
// means there is no viewer: the e-mail is shown and the relation fields are left out. Column
// indices below follow the order of the SELECT.
Json userJson(Database& db, const std::string& appId, const std::string& userId, const std::string& viewerUserId) {
    Statement s = db.prepare(
        "SELECT first_name, last_name, photo_url, email, city, state, country, zipcode, custom_string1, "
        "custom_string2, custom_string3, custom_float1, custom_float2, custom_float3, age, gender, data, "
        "facebook_id, twitter_id, longitude, latitude, score, coins FROM users WHERE app_id = ? AND user_id = ?");
    s.bindAll({appId, userId});
    if (!s.step()) return nullptr;

    Json u = Json::object();
    u["appId"] = appId;
    u["userId"] = userId;
    // The 11 names match the first 11 selected columns in order, so index 3 is email.
    static const char* const kTextKeys[] = {"firstName",     "lastName",      "photoUrl",     "email",
                                            "city",          "state",         "country",      "zipcode",
                                            "customString1", "customString2", "customString3"};
    // Null text columns are left out of the object instead of being sent as null.
    for (int i = 0; i < 11; ++i) {
        if (s.isNull(i)) continue;
        // Another user's e-mail address is theirs to keep.
        if (i == 3 && !viewerUserId.empty() && viewerUserId != userId) continue;
        u[kTextKeys[i]] = s.text(i);
    }
    static const char* const kFloatKeys[] = {"customFloat1", "customFloat2", "customFloat3"};
    // Columns 11 to 13 map in order to the three float keys, and each key is left out when its
    // column is null.
    for (int i = 0; i < 3; ++i)
        if (auto f = s.optReal(11 + i)) u[kFloatKeys[i]] = *f;
    if (auto age = s.optInteger(14)) u["age"] = *age;
    if (!s.isNull(15)) u["gender"] = s.text(15);
    if (!s.isNull(16)) u["data"] = s.text(16);
    // These four fields are always emitted with no null check, unlike the optional fields above.
    u["facebookId"] = s.integer(17);
    u["twitterId"] = s.integer(18);
    // Location appears only when both coordinates are present; if one is null, both are dropped.
    if (!s.isNull(19) && !s.isNull(20)) u["location"] = {{"longitude", s.real(19)}, {"latitude", s.real(20)}};
    u["score"] = s.integer(21);
    u["coins"] = s.integer(22);

    u["followers"] = followerCount(db, appId, userId);
    u["following"] = followingCount(db, appId, userId);
    u["feeds"] = *db.scalarInteger("SELECT COUNT(*) FROM feed WHERE app_id = ? AND user_id = ? AND deleted = 0",
                                   {appId, userId});

    // Packs are listed in the order of their time column.
    Json packs = Json::array();
    Statement p = db.prepare("SELECT pack_id FROM user_sticker_packs WHERE app_id = ? AND user_id = ? ORDER BY time");
    p.bindAll({appId, userId});
    while (p.step())
        packs.push_back(p.integer(0));
    u["stickerPackIds"] = packs;

    // Relation fields are filled only for another user's view. Viewing oneself, or having no
    // viewer, leaves out isFavorite, isBlocked and isReported.
    if (!viewerUserId.empty() && viewerUserId != userId) {
        // The follow is named only when it holds; next to "isBlocked" and "isReported" its absence says
        // the viewer does not follow this user.
        if (db.scalarInteger("SELECT 1 FROM follows WHERE app_id = ? AND user_id = ? AND other_app_id = ? AND "
                             "other_user_id = ?",
                             {appId, viewerUserId, appId, userId}))
            u["isFavorite"] = true;
        // A missing relation row reads as false, and so does a row whose value is 0.
        auto relation = [&](const char* type) {
            return db.scalarInteger("SELECT value FROM relations WHERE app_id = ? AND user_id = ? AND "
                                    "other_app_id = ? AND other_user_id = ? AND type = ?",
                                    {appId, viewerUserId, appId, userId, std::string(type)})
                       .value_or(0) != 0;
        };
        u["isBlocked"] = relation("b");
        u["isReported"] = relation("r");
    }
    return u;
}

// A missing or empty sendId becomes SQL null through monostate. More than 64 characters is
// bad-request; anything else is bound as text.
SqlValue sendIdOf(CommandContext& ctx) {
    std::string id = ctx.optText("sendId").value_or("");
    if (id.empty()) return std::monostate{};
    if (id.size() > 64) throw CommandError(errors::kBadRequest);
    return id;
}

// Takes a row already stepped by the caller. Each user is described as the other party sees them,
// so the sender's e-mail stays hidden from the recipient and the recipient's from the sender.
Json messageJson(Database& db, Statement& row) {
    // Column order of "SELECT * FROM messages".
    std::string appId = row.text(1);
    std::string sender = row.text(2);
    std::string recipient = row.text(3);
    Json m = Json::object();
    m["sender"] = userJson(db, appId, sender, recipient);
    m["otherUser"] = userJson(db, appId, recipient, sender);
    m["message"] = row.isNull(4) ? Json(nullptr) : Json(row.text(4));
    m["contentType"] = row.text(5);
    // The change number is column 0, the first column of the row.
    m["changeNumber"] = row.integer(0);
    m["messageType"] = row.integer(6);
    m["isSystem"] = row.integer(8) != 0;
    if (!row.isNull(9)) m["messageName"] = row.text(9);
    if (!row.isNull(10)) m["extraData"] = row.text(10);
    m["wasRead"] = row.integer(11) != 0;
    // Column 14 holds the time in seconds, shown as local server time.
    m["time"] = formatServerTime(row.real(14));
    // The sender's device tells by it which of its unconfirmed messages this is.
    if (!row.isNull(15)) m["sendId"] = row.text(15);
    return m;
}

} // namespace rows
} // namespace velkora::service

namespace velkora::service::rows {

namespace {

// A null column leaves the key absent instead of setting it to JSON null.
void putText(Json& out, const char* key, Statement& s, int column) {
    if (!s.isNull(column)) out[key] = s.text(column);
}

// Likers come in time order, with user id breaking ties. Likers whose user row is gone are
// skipped, so the list can be shorter than the likes stored.
Json usersWhoLike(Database& db, int64_t objectId, const std::string& appId, const std::string& viewerUserId) {
    Json users = Json::array();
    Statement s = db.prepare("SELECT user_id FROM likes WHERE object_id = ? ORDER BY time, user_id");
    s.bindAll({objectId});
    while (s.step()) {
        Json u = userJson(db, appId, s.text(0), viewerUserId);
        if (!u.is_null()) users.push_back(std::move(u));
    }
    return users;
}

} // namespace

// Counts through like_objects, keyed by app, type and object text, such as "POST" with a decimal
// feed id.
int likeCount(Database& db, const std::string& appId, const std::string& type, const std::string& object) {
    return static_cast<int>(db.scalarInteger("SELECT COUNT(*) FROM likes JOIN like_objects o ON o.id = likes.object_id "
                                             "WHERE o.app_id = ? AND o.type = ? AND o.object = ?",
                                             {appId, type, object})
                                .value_or(0));
}

// Finds or creates the object. The new id is read with lastInsertId directly after the insert,
// before any other statement on this connection can insert.
int64_t likeObjectId(Database& db, const std::string& appId, const std::string& type, const std::string& object,
                     double now) {
    if (auto id = db.scalarInteger("SELECT id FROM like_objects WHERE app_id = ? AND type = ? AND object = ?",
                                   {appId, type, object}))
        return *id;
    db.run("INSERT INTO like_objects(app_id, type, object, time) VALUES(?, ?, ?, ?)", {appId, type, object, now});
    return db.lastInsertId();
}

// Advances the "likes" sequence and stamps the object on every call. This happens even when the
// user's like already exists and INSERT OR IGNORE adds nothing.
void likeFeedItem(Database& db, const std::string& appId, const std::string& userId, int64_t feedId, double now) {
    int64_t objectId = likeObjectId(db, appId, "POST", std::to_string(feedId), now);
    db.run("UPDATE like_objects SET feed_id = ?, change_number = ? WHERE id = ?",
           {feedId, db.nextSequence("likes"), objectId});
    db.run("INSERT OR IGNORE INTO likes(object_id, user_id, time) VALUES(?, ?, ?)", {objectId, userId, now});
}

// The topic takes the next value of the "topics" sequence, so a reader asking for changes after
// its last number sees this topic.
void touchTopic(Database& db, int64_t topicId) {
    db.run("UPDATE topics SET change_number = ? WHERE id = ?", {db.nextSequence("topics"), topicId});
}

// Returns JSON null for an item that is missing, belongs to another app, or is marked deleted.
Json feedItemJson(Database& db, const std::string& appId, int64_t feedId, const std::string& viewerUserId) {
    Statement s =
        db.prepare("SELECT user_id, message, content_type, url, message_type, other_user_id, reply_to, original_id, "
                   "desc_image_url, desc_text, desc_sub_text, action_verb, action_id, topic_id, topic_title, time "
                   "FROM feed WHERE app_id = ? AND id = ? AND deleted = 0");
    s.bindAll({appId, feedId});
    if (!s.step()) return nullptr;
    Json f = Json::object();
    f["id"] = feedId;
    f["sender"] = userJson(db, appId, s.text(0), viewerUserId);
    putText(f, "message", s, 1);
    f["contentType"] = s.text(2);
    putText(f, "url", s, 3);
    f["messageType"] = s.integer(4);
    if (!s.isNull(5)) f["otherUser"] = userJson(db, appId, s.text(5), viewerUserId);
    f["replyTo"] = s.integer(6);
    // A positive reply_to marks a reply. The parent lookup has no deleted filter, so a deleted
    // parent still names its poster.
    if (s.integer(6) > 0) {
        if (auto poster = db.scalarText("SELECT user_id FROM feed WHERE app_id = ? AND id = ?", {appId, s.integer(6)}))
            f["replyToUser"] = userJson(db, appId, *poster, viewerUserId);
    }
    // When original_id is 0 or negative, the item counts as its own original.
    f["originalId"] = s.integer(7) > 0 ? s.integer(7) : feedId;
    putText(f, "descImageUrl", s, 8);
    putText(f, "descText", s, 9);
    putText(f, "descSubText", s, 10);
    putText(f, "actionVerb", s, 11);
    putText(f, "actionId", s, 12);
    f["topicId"] = s.integer(13);
    putText(f, "topicTitle", s, 14);
    f["time"] = formatServerTime(s.real(15));

    // Rows come oldest first, so latest ends as the newest resend time, or stays 0 and leaves
    // resendTime out. resends counts only resenders whose user row still exists.
    Json resenders = Json::array();
    double latest = 0;
    Statement r = db.prepare("SELECT user_id, time FROM feed_resends WHERE app_id = ? AND feed_id = ? ORDER BY time");
    r.bindAll({appId, feedId});
    while (r.step()) {
        Json u = userJson(db, appId, r.text(0), viewerUserId);
        if (!u.is_null()) resenders.push_back(std::move(u));
        latest = r.real(1);
    }
    f["resends"] = resenders.size();
    f["resenders"] = resenders;
    if (latest > 0) f["resendTime"] = formatServerTime(latest);
    // Likes are counted on the original. An item 42 with original_id 7 reports the likes of "POST"
    // "7".
    f["numLikes"] = likeCount(db, appId, "POST", std::to_string(f["originalId"].get<int64_t>()));
    return f;
}

// Returns JSON null for a comment that is missing, in another app, or deleted. Its likes live
// under type "COMMENT" with the decimal id.
Json commentJson(Database& db, const std::string& appId, int64_t commentId, const std::string& viewerUserId) {
    Statement s = db.prepare("SELECT user_id, text, content_type, time FROM topic_comments "
                             "WHERE app_id = ? AND id = ? AND deleted = 0");
    s.bindAll({appId, commentId});
    if (!s.step()) return nullptr;
    Json c = Json::object();
    c["id"] = commentId;
    c["nLikes"] = likeCount(db, appId, "COMMENT", std::to_string(commentId));
    c["text"] = s.isNull(1) ? Json(nullptr) : Json(s.text(1));
    c["contentType"] = s.text(2);
    c["user"] = userJson(db, appId, s.text(0), viewerUserId);
    c["time"] = formatServerTime(s.real(3));
    return c;
}

// Removed topics are still returned, with removed set to true. commentsAfter filters comments by
// change number, and maxComments of 0 or less skips the query and leaves the list empty.
Json topicJson(Database& db, const std::string& appId, int64_t topicId, const std::string& viewerUserId,
               int64_t commentsAfter, int maxComments) {
    Statement s = db.prepare("SELECT title, text, content_type, photo_url, user_id, is_object, change_number, time, "
                             "removed FROM topics WHERE app_id = ? AND id = ?");
    s.bindAll({appId, topicId});
    if (!s.step()) return nullptr;
    Json t = Json::object();
    t["id"] = topicId;
    t["changeNumber"] = s.integer(6);
    t["removed"] = s.integer(8) != 0;
    t["isObject"] = s.integer(5) != 0;
    // Counts every non-deleted comment, whatever commentsAfter is.
    t["nComments"] =
        *db.scalarInteger("SELECT COUNT(*) FROM topic_comments WHERE topic_id = ? AND deleted = 0", {topicId});
    t["nLikes"] = likeCount(db, appId, "TOPIC", std::to_string(topicId));
    putText(t, "title", s, 0);
    putText(t, "text", s, 1);
    t["contentType"] = s.text(2);
    putText(t, "photoUrl", s, 3);
    if (!s.isNull(4)) t["user"] = userJson(db, appId, s.text(4), viewerUserId);
    t["time"] = formatServerTime(s.real(7));

    Json comments = Json::array();
    if (maxComments > 0) {
        // The inner query keeps the newest maxComments by id and the outer one reorders them
        // oldest first. With comments 1 to 10 all newer and a limit of 3, the result is 8, 9, 10.
        Statement c = db.prepare("SELECT id FROM (SELECT id FROM topic_comments WHERE topic_id = ? AND deleted = 0 "
                                 "AND change_number > ? ORDER BY id DESC LIMIT ?) ORDER BY id");
        c.bindAll({topicId, commentsAfter, int64_t(maxComments)});
        while (c.step()) {
            Json comment = commentJson(db, appId, c.integer(0), viewerUserId);
            if (!comment.is_null()) comments.push_back(std::move(comment));
        }
    }
    t["comments"] = comments;
    return t;
}

// Returns JSON null when the object is not in this app.
Json likeObjectJson(Database& db, const std::string& appId, int64_t objectId, const std::string& viewerUserId) {
    Statement s = db.prepare("SELECT type, object, description, feed_id, topic_id, comment_id, change_number "
                             "FROM like_objects WHERE app_id = ? AND id = ?");
    s.bindAll({appId, objectId});
    if (!s.step()) return nullptr;
    Json l = Json::object();
    l["objectId"] = objectId;
    Json users = usersWhoLike(db, objectId, appId, viewerUserId);
    // Found by scanning the returned users, so a viewer whose user row is gone is never matched.
    bool viewerLikes = false;
    for (const Json& u : users)
        if (u.value("userId", std::string()) == viewerUserId) viewerLikes = true;
    // The count is the length of the list, so it covers only likers with user rows and can fall
    // below likeCount.
    l["numLikes"] = users.size();
    l["users"] = std::move(users);
    if (auto feedId = s.optInteger(3)) {
        Json item = feedItemJson(db, appId, *feedId, viewerUserId);
        if (!item.is_null()) l["feedMessage"] = std::move(item);
    }
    if (auto topicId = s.optInteger(4)) {
        // With maxComments 0 no comments are loaded, so the comments array holds at most the liked
        // comment added below.
        Json topic = topicJson(db, appId, *topicId, viewerUserId, -1, 0);
        if (!topic.is_null()) {
            if (auto commentId = s.optInteger(5)) {
                Json comment = commentJson(db, appId, *commentId, viewerUserId);
                if (!comment.is_null()) topic["comments"].push_back(std::move(comment));
            }
            l["topic"] = std::move(topic);
        }
    }
    l["object"] = s.text(1);
    putText(l, "desc", s, 2);
    l["type"] = s.text(0);
    // The latest like's time arrives as text and is parsed with stod before formatting.
    if (auto latest = db.scalarText("SELECT MAX(time) FROM likes WHERE object_id = ?", {objectId}))
        l["time"] = formatServerTime(std::stod(*latest));
    l["changeNumber"] = s.integer(6);
    l["isLike"] = viewerLikes;
    return l;
}

} // namespace velkora::service::rows
