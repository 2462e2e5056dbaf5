#include "Database.h"

#include <sqlite3.h>

#include <unordered_map>

namespace velkora::service {

// Idle prepared statements of one connection by their text, a few of each (a statement may be in use
// inside a loop over another of the same text), and not many texts: some are built with values in them.
class StatementCache {
public:
    // At most four idle copies of one text are kept. A fifth given back at once is finalised
    // rather than stored.
    static constexpr size_t kPerText = 4;
    // Caps idle statements across all texts, since texts built with values in them would otherwise
    // each claim a slot forever.
    static constexpr size_t kTotal = 512;

    ~StatementCache() { clear(); }
    // Returns the copy given back most recently, or nullptr when none is idle; the caller then
    // compiles a fresh one. count_ tracks only idle statements, so a statement taken out is no
    // longer counted.
    sqlite3_stmt* take(const std::string& sql) {
        auto it = idle_.find(sql);
        if (it == idle_.end() || it->second.empty()) return nullptr;
        sqlite3_stmt* stmt = it->second.back();
        it->second.pop_back();
        --count_;
        return stmt;
    }
    // Takes the statement back, or finalises it when the cache is full.
    void give(const std::string& sql, sqlite3_stmt* stmt) {
        // Reset and unbound before it is stored or finalised, so the next take starts from the
        // first row with no values left from the last use.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        // operator[] leaves an empty list under a text even when the statement is finalised below,
        // which is why take checks for an empty list as well as a missing key.
        auto& list = idle_[sql];
        if (list.size() >= kPerText || count_ >= kTotal) {
            sqlite3_finalize(stmt);
            return;
        }
        list.push_back(stmt);
        ++count_;
    }
    // Finalises only the idle statements; one taken out by a live Statement is not held here and
    // is finalised or given back by that Statement.
    void clear() {
        for (auto& [sql, list] : idle_)
            for (sqlite3_stmt* stmt : list)
                sqlite3_finalize(stmt);
        idle_.clear();
        count_ = 0;
    }

private:
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
    size_t count_ = 0;
};

// sql_ is kept only when there is a cache, because the destructor gives the statement back under
// that text. Without a cache every Statement compiles its own.
Statement::Statement(sqlite3* db, const std::string& sql, StatementCache* cache) : db_(db), cache_(cache) {
    if (cache_) {
        sql_ = sql;
        stmt_ = cache_->take(sql);
        if (stmt_) return;
    }
    // The length is passed, so the text need not be re-measured; only the first statement in the
    // text is compiled. On failure stmt_ is finalised (a no-op when null) before the error, which
    // carries the SQL, is thrown.
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw DatabaseError(std::string("prepare: ") + sqlite3_errmsg(db_) + " in " + sql);
    }
}

// A statement from the cache goes back to it, a cacheless one is finalised; a null stmt_ is left
// alone or finalised harmlessly.
Statement::~Statement() {
    if (cache_ && stmt_)
        cache_->give(sql_, stmt_);
    else
        sqlite3_finalize(stmt_);
}

// Indexes are 1-based as SQLite numbers them. SQLITE_TRANSIENT makes SQLite copy the text, so the
// caller's string may go away before the statement is stepped.
Statement& Statement::bind(int index, const SqlValue& value) {
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
        rc = sqlite3_bind_null(stmt_, index);
    } else if (const auto* i = std::get_if<int64_t>(&value)) {
        rc = sqlite3_bind_int64(stmt_, index, *i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(stmt_, index, *d);
    } else {
        const auto& s = std::get<std::string>(value);
        rc = sqlite3_bind_text64(stmt_, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK) throw DatabaseError(std::string("bind: ") + sqlite3_errmsg(db_));
    return *this;
}

// values[0] binds to ?1, values[1] to ?2 and so on, so texts written with ?1, ?2, ?3 can name one
// value more than once, as the welcome-message insert does.
Statement& Statement::bindAll(const std::vector<SqlValue>& values) {
    for (size_t i = 0; i < values.size(); ++i)
        bind(static_cast<int>(i + 1), values[i]);
    return *this;
}

// Any result other than a row or done throws, including SQLITE_BUSY once the connection's
// five-second busy wait runs out.
bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DatabaseError(std::string("step: ") + sqlite3_errmsg(db_));
}

// Lets the same Statement be stepped again with new values.
void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}
double Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

// The text pointer is taken before the byte count, the order SQLite asks for so the count matches
// the converted text. The copy uses that count, so embedded NUL bytes survive; a NULL column gives
// an empty string.
std::string Statement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

// Tells NULL apart from 0, which integer alone cannot do.
std::optional<int64_t> Statement::optInteger(int column) const {
    if (isNull(column)) return std::nullopt;
    return integer(column);
}

std::optional<double> Statement::optReal(int column) const {
    if (isNull(column)) return std::nullopt;
    return real(column);
}

// NOMUTEX turns off SQLite's own locking of this connection, so one Database must be used by one
// thread at a time. A failed open may still leave a handle, which is closed; a null handle means
// SQLite could not allocate one.
Database::Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("open " + path + ": " + message);
    }
    // A locked database is retried for up to 5000 ms before a statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    cache_ = std::make_unique<StatementCache>();
    // Foreign keys are off by default in every new SQLite connection. WAL lets readers go on while
    // one writer writes, and NORMAL sync is what WAL usually pairs with.
    exec("PRAGMA foreign_keys = ON");
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA synchronous = NORMAL");
    // The default page cache (2 MB) is smaller than a busy inbox's messages, feed and users, so replies
    // that walk them fell back to the file on every page once the data outgrew it: each request then cost
    // more per row the more rows there were. Pages are taken only as they are read.
    exec("PRAGMA cache_size = -65536");
}

Database::~Database() {
    // Every statement must be finalised before the connection closes.
    cache_.reset();
    sqlite3_close(db_);
}

// Unlike prepare, sqlite3_exec runs every statement in the text in turn, which is why the schema
// scripts go through here. SQLite's error text is copied before it is freed.
void Database::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown";
        sqlite3_free(message);
        throw DatabaseError("exec: " + text);
    }
}

// Steps to the end and drops any rows; the statement returns to the cache as s leaves scope.
void Database::run(const std::string& sql, const std::vector<SqlValue>& values) {
    Statement s = prepare(sql);
    s.bindAll(values);
    while (s.step()) {
    }
}

// Reads only the first row's first column: no row and a NULL both give nullopt, which addColumn
// uses as a test for absence.
std::optional<int64_t> Database::scalarInteger(const std::string& sql, const std::vector<SqlValue>& values) {
    Statement s = prepare(sql);
    s.bindAll(values);
    if (!s.step() || s.isNull(0)) return std::nullopt;
    return s.integer(0);
}

std::optional<std::string> Database::scalarText(const std::string& sql, const std::vector<SqlValue>& values) {
    Statement s = prepare(sql);
    s.bindAll(values);
    if (!s.step() || s.isNull(0)) return std::nullopt;
    return s.text(0);
}

int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}
// Counts rows changed by the most recent INSERT, UPDATE or DELETE on this connection. After an
// INSERT OR IGNORE it is 0 when the row already existed, as the update command checks for a log
// batch already stored.
int Database::changes() const {
    return sqlite3_changes(db_);
}
int64_t Database::totalChanges() const {
    return sqlite3_total_changes64(db_);
}

// Autocommit is off exactly while a BEGIN is open on this connection.
bool Database::inTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

// The first call for a name inserts 1; each later call adds one, so "likes" yields 1, 2, 3 in
// turn. The value is read back with a second query after the upsert.
int64_t Database::nextSequence(const std::string& name) {
    run("INSERT INTO sequences(name, value) VALUES(?, 1) ON CONFLICT(name) DO UPDATE SET value = value + 1", {name});
    return *scalarInteger("SELECT value FROM sequences WHERE name = ?", {name});
}

// One schema for every command. Rows name users by (app_id, user_id) as the requests do; change
// numbers only ever grow, so the kit's cursors can ask for "everything after N".
void Database::createSchema() {
    // Every statement says IF NOT EXISTS, so running this on an existing file leaves its tables
    // and rows as they are.
    exec(R"SQL(
CREATE TABLE IF NOT EXISTS sequences (name TEXT PRIMARY KEY, value INTEGER NOT NULL);

CREATE TABLE IF NOT EXISTS apps (
    app_id TEXT PRIMARY KEY,
    config TEXT NOT NULL DEFAULT '{}',         -- the "appData" object of getAppData, without changeNumber
    change_number INTEGER NOT NULL DEFAULT 1,
    unlock_all_quizzes_coins INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS users (
    app_id TEXT NOT NULL,
    user_id TEXT NOT NULL,
    first_name TEXT, last_name TEXT, photo_url TEXT, email TEXT,
    city TEXT, state TEXT, country TEXT, zipcode TEXT,
    custom_string1 TEXT, custom_string2 TEXT, custom_string3 TEXT,
    custom_float1 REAL, custom_float2 REAL, custom_float3 REAL,
    age INTEGER, gender TEXT, data TEXT,
    facebook_id INTEGER NOT NULL DEFAULT 0,
    twitter_id INTEGER NOT NULL DEFAULT 0,
    longitude REAL, latitude REAL,
    score INTEGER NOT NULL DEFAULT 0,
    coins INTEGER NOT NULL DEFAULT 0,
    password TEXT,                              -- a salted hash of the digest the kit sends
    signed_up INTEGER NOT NULL DEFAULT 0,
    is_test INTEGER NOT NULL DEFAULT 0,
    created REAL NOT NULL,
    PRIMARY KEY (app_id, user_id)
);
CREATE INDEX IF NOT EXISTS users_email ON users(app_id, email);

CREATE TABLE IF NOT EXISTS devices (
    device_id TEXT NOT NULL,
    app_id TEXT NOT NULL,
    user_id TEXT NOT NULL,
    push_token TEXT,
    last_seen REAL,
    PRIMARY KEY (app_id, device_id)
);

CREATE TABLE IF NOT EXISTS follows (
    app_id TEXT NOT NULL, user_id TEXT NOT NULL,
    other_app_id TEXT NOT NULL, other_user_id TEXT NOT NULL,
    created REAL NOT NULL,
    PRIMARY KEY (app_id, user_id, other_app_id, other_user_id)
);
CREATE INDEX IF NOT EXISTS follows_other ON follows(other_app_id, other_user_id);

CREATE TABLE IF NOT EXISTS relations (          -- "b" block, "r" report
    app_id TEXT NOT NULL, user_id TEXT NOT NULL,
    other_app_id TEXT NOT NULL, other_user_id TEXT NOT NULL,
    type TEXT NOT NULL, value INTEGER NOT NULL,
    PRIMARY KEY (app_id, user_id, other_app_id, other_user_id, type)
);

CREATE TABLE IF NOT EXISTS messages (
    change_number INTEGER PRIMARY KEY AUTOINCREMENT,
    app_id TEXT NOT NULL,
    sender_user_id TEXT NOT NULL,
    recipient_user_id TEXT NOT NULL,
    message TEXT, content_type TEXT NOT NULL DEFAULT 'text/plain',
    message_type INTEGER NOT NULL DEFAULT 0, rating INTEGER NOT NULL DEFAULT 0,
    is_system INTEGER NOT NULL DEFAULT 0, message_name TEXT, extra_data TEXT,
    was_read INTEGER NOT NULL DEFAULT 0,
    deleted_by_sender INTEGER NOT NULL DEFAULT 0, deleted_by_recipient INTEGER NOT NULL DEFAULT 0,
    time REAL NOT NULL,
    send_id TEXT                                -- the sender's own id for the message, when it gave one
);
CREATE INDEX IF NOT EXISTS messages_recipient ON messages(app_id, recipient_user_id, change_number);
CREATE INDEX IF NOT EXISTS messages_sender ON messages(app_id, sender_user_id, change_number);
-- One conversation's messages in each direction, newest last, without reading the user's other chats.
CREATE INDEX IF NOT EXISTS messages_pair ON messages(app_id, sender_user_id, recipient_user_id, change_number);

CREATE TABLE IF NOT EXISTS feed (
    id INTEGER PRIMARY KEY AUTOINCREMENT,       -- also the item's place in the feed order
    app_id TEXT NOT NULL, user_id TEXT NOT NULL,
    message TEXT, content_type TEXT NOT NULL DEFAULT 'text/plain', url TEXT,
    message_type INTEGER NOT NULL DEFAULT 0,
    other_user_id TEXT, reply_to INTEGER NOT NULL DEFAULT 0, original_id INTEGER NOT NULL DEFAULT 0,
    desc_image_url TEXT, desc_text TEXT, desc_sub_text TEXT, action_verb TEXT, action_id TEXT,
    topic_id INTEGER NOT NULL DEFAULT 0, topic_title TEXT,
    time REAL NOT NULL, deleted INTEGER NOT NULL DEFAULT 0
);
-- Every user in a reply carries the count of their posts.
CREATE INDEX IF NOT EXISTS feed_user ON feed(app_id, user_id, deleted);
CREATE TABLE IF NOT EXISTS feed_resends (
    feed_id INTEGER NOT NULL, app_id TEXT NOT NULL, user_id TEXT NOT NULL, time REAL NOT NULL,
    PRIMARY KEY (feed_id, app_id, user_id)
);

-- A liked thing: a host object named by its text ("object"), a feed item, a topic or a comment.
-- Its change number moves at every like and unlike, so the poll brings the objects whose likes changed.
CREATE TABLE IF NOT EXISTS like_objects (
    id INTEGER PRIMARY KEY AUTOINCREMENT,        -- "objectId" of the replies
    app_id TEXT NOT NULL,
    type TEXT NOT NULL,                          -- NONE, IMAGE, VIDEO, POST, COMMENT, TOPIC, OTHER
    object TEXT NOT NULL,                        -- the host object's text, or the feed item, topic or comment id
    description TEXT,
    feed_id INTEGER, topic_id INTEGER, comment_id INTEGER,
    change_number INTEGER NOT NULL DEFAULT 0,    -- from the "likes" sequence
    time REAL NOT NULL,
    UNIQUE (app_id, type, object)
);
CREATE TABLE IF NOT EXISTS likes (
    object_id INTEGER NOT NULL REFERENCES like_objects(id),
    user_id TEXT NOT NULL,
    time REAL NOT NULL,
    PRIMARY KEY (object_id, user_id)
);

CREATE TABLE IF NOT EXISTS topics (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    app_id TEXT NOT NULL,
    title TEXT, text TEXT,
    content_type TEXT NOT NULL DEFAULT 'text/html', -- text/html, image, link, video
    photo_url TEXT,
    user_id TEXT,                                -- the poster; null for the owner's topics
    is_object INTEGER NOT NULL DEFAULT 0,        -- bound to an object of the host application
    object TEXT, object_type TEXT,
    position INTEGER NOT NULL DEFAULT 0,
    change_number INTEGER NOT NULL DEFAULT 0,    -- from the "topics" sequence, moved by every change
    time REAL NOT NULL, removed INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS topic_comments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    topic_id INTEGER NOT NULL REFERENCES topics(id), app_id TEXT NOT NULL, user_id TEXT NOT NULL,
    text TEXT,                                   -- for image and sticker comments, the picture's address
    content_type TEXT NOT NULL DEFAULT 'text/plain', -- text/plain, image, sticker
    change_number INTEGER NOT NULL DEFAULT 0,    -- from the "topics" sequence
    time REAL NOT NULL, deleted INTEGER NOT NULL DEFAULT 0,
    send_id TEXT                                 -- the writer's own id for the comment, when it gave one
);
CREATE INDEX IF NOT EXISTS topic_comments_topic ON topic_comments(topic_id, id);


CREATE TABLE IF NOT EXISTS sticker_packs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    app_id TEXT NOT NULL,
    data TEXT NOT NULL DEFAULT '{}',             -- title, subtitle, productId, icon as the replies give them
    position INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS stickers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    pack_id INTEGER NOT NULL REFERENCES sticker_packs(id),
    data TEXT NOT NULL DEFAULT '{}',
    position INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS user_sticker_packs (
    app_id TEXT NOT NULL, user_id TEXT NOT NULL, pack_id INTEGER NOT NULL,
    receipt TEXT, time REAL NOT NULL,
    PRIMARY KEY (app_id, user_id, pack_id)
);

CREATE TABLE IF NOT EXISTS quizzes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    app_id TEXT NOT NULL,
    data TEXT NOT NULL DEFAULT '{}',             -- name, description, coins, questions, reserves as replies give them
    position INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS user_quizzes (         -- quizzes a user unlocked with coins
    app_id TEXT NOT NULL, user_id TEXT NOT NULL, quiz_id INTEGER NOT NULL,
    PRIMARY KEY (app_id, user_id, quiz_id)
);
CREATE TABLE IF NOT EXISTS scores (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    app_id TEXT NOT NULL, user_id TEXT NOT NULL,
    score INTEGER NOT NULL, level INTEGER NOT NULL DEFAULT 0,
    time REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS purchases (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    app_id TEXT NOT NULL, user_id TEXT NOT NULL,
    product_id TEXT, receipt TEXT, data TEXT, time REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS quiz_suggestions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    app_id TEXT NOT NULL, user_id TEXT NOT NULL, data TEXT NOT NULL, time REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS suggestion_pins (       -- a user's suggestions as a cache kept them
    app_id TEXT NOT NULL, user_id TEXT NOT NULL, position INTEGER NOT NULL, other_user_id TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS app_deals (            -- promoted applications
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    app_id TEXT NOT NULL,
    data TEXT NOT NULL DEFAULT '{}',             -- name, icon, category, developer, url, price, isFree, rating
    position INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    app_id TEXT, user_id TEXT, device_id TEXT,
    type TEXT NOT NULL, message TEXT,
    time REAL NOT NULL
);

CREATE TABLE IF NOT EXISTS images (           -- pictures posted by the clients, served under /images/
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    app_id TEXT NOT NULL, user_id TEXT,
    bytes BLOB NOT NULL, time REAL NOT NULL
);

CREATE TABLE IF NOT EXISTS image_smalls (     -- a message picture's small copy, served at <id>_small.jpg
    image_id INTEGER PRIMARY KEY, small_id INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS new_user_messages ( -- what each user the application creates receives
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    app_id TEXT NOT NULL, from_user_id TEXT NOT NULL,
    message TEXT, content_type TEXT NOT NULL DEFAULT 'text/plain', seconds_ago REAL NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS plist_dumps (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    app_id TEXT, user_id TEXT, data TEXT, time REAL NOT NULL
);

CREATE TABLE IF NOT EXISTS welcome_messages (  -- the owner's messages every new user of an app receives
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    app_id TEXT NOT NULL, title TEXT, content_type TEXT NOT NULL DEFAULT 'text/html',
    message TEXT, extra_data TEXT
);

-- The answers to requests that changed something, by a digest of the request: a re-send of one is
-- answered from here, also after a restart, instead of running twice. Written in the transaction of the
-- command whose answer it keeps; data folders from before it get the table when they open.
CREATE TABLE IF NOT EXISTS reply_records (
    key TEXT PRIMARY KEY, reply TEXT NOT NULL, time REAL NOT NULL,
    owner TEXT NOT NULL DEFAULT ''             -- the application and user whose request it answered
);
CREATE INDEX IF NOT EXISTS reply_records_time ON reply_records(time);

-- The batches of usage events already stored, by the id the kit gives each batch: a poll re-sent after
-- its answer was lost, or a batch sent again with the next poll, stores its events once.
CREATE TABLE IF NOT EXISTS log_batches (
    app_id TEXT NOT NULL, user_id TEXT NOT NULL, batch_id TEXT NOT NULL, time REAL NOT NULL,
    PRIMARY KEY (app_id, user_id, batch_id)
);

CREATE TABLE IF NOT EXISTS welcome_follows (   -- seed users who follow (or are followed by) every new user
    app_id TEXT NOT NULL, user_id TEXT NOT NULL, follower INTEGER NOT NULL,
    PRIMARY KEY (app_id, user_id, follower)
);
)SQL");
    // Data folders from before these columns get them, empty, as they open.
    auto addColumn = [this](const char* table, const char* column, const char* type) {
        if (!scalarInteger(std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = ?",
                           {std::string(column)}))
            exec(std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + type);
    };
    addColumn("messages", "send_id", "TEXT");
    addColumn("topic_comments", "send_id", "TEXT");
    addColumn("reply_records", "owner", "TEXT NOT NULL DEFAULT ''");
    // These indexes come after addColumn because they name send_id and owner, which older tables
    // have only once the columns are added. The partial unique indexes skip rows whose send_id is
    // NULL, so messages and comments sent without an id are never refused as duplicates.
    exec(R"SQL(
-- One message per id its sender gave: a message sent again under the same id is the one already stored.
CREATE UNIQUE INDEX IF NOT EXISTS messages_send_id ON messages(app_id, sender_user_id, send_id)
    WHERE send_id IS NOT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS topic_comments_send_id ON topic_comments(app_id, user_id, send_id)
    WHERE send_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS reply_records_owner ON reply_records(owner, time);
)SQL");
}

} // namespace velkora::service
