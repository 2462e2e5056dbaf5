// Requests no kit sends: bytes that are not UTF-8, numbers past 64 bits, texts of a megabyte, a Host header
// naming another site, a request line past the library's limit. Each gets a clear answer, never an
// internal error, and nothing malformed is stored.
#include <algorithm>
#include <string>
#include <vector>

#include <zlib.h>

#include "ServiceFixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOSTILE_INPUT_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HOSTILE_INPUT_UNDER_ASAN 1
#endif
#ifdef HOSTILE_INPUT_UNDER_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace velkora::service::testing {
namespace {

// The bytes the process holds on its heap: what its allocations hold, not what the system lent it.
size_t hostileInputHeapBytes() {
#ifdef HOSTILE_INPUT_UNDER_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

class HostileInput : public ServiceTest {
protected:
    std::string ids(const std::string& command, const std::string& userId) {
        return "command=" + command + "&appId=" + app() + "&userId=" + userId;
    }
    static std::string errorOf(const Json& reply) {
        return reply.is_object() && reply.contains("error") && reply["error"].is_string()
                   ? reply["error"].get<std::string>()
                   : std::string();
    }
};

// Texts the service stores are keys as often as not (a chat room's object, a score's level, a device, an
// e-mail): bytes that are not UTF-8 are refused whole, never stored raw or replaced, so a later request
// naming the same text finds what was stored and two different texts never become one.
TEST_F(HostileInput, TextsWithBytesThatAreNotUtf8AreRefusedAndNothingIsStored) {
    const std::string user = newUser(), other = newUser();
    struct Case {
        const char* what;
        std::string query;
        const char *table, *column;
        std::string value; // the row that must not be there
    } cases[] = {
        {"a quiz suggestion", ids("suggestQuizQuestion", user) + "&quizId=1&question=A%FF%FEz&correct=ok&wrong1=ok",
         "quiz_suggestions", "user_id", user},
        {"a message",
         ids("sendMessage", other) + "&senderAppId=" + app() + "&senderUserId=" + user +
             "&message=hi%FF&contentType=text/plain&messageType=0&rating=0",
         "messages", "sender_user_id", user},
        {"a score's level", ids("setScore", user) + "&level=L%C0%AF&score=5", "scores", "user_id", user},
        {"a chat room's object", ids("getChatroomData", user) + "&object=pic%ED%A0%80&objectType=IMAGE", "topics",
         "object", "pic\xED\xA0\x80"},
        {"a liked object", ids("like", user) + "&object=o%FF&objectType=IMAGE", "likes", "user_id", user},
        {"a device", ids("setDeviceToken", user) + "&deviceId=d%FF&token=t", "devices", "device_id", "d\xFF"},
        {"a key",
         ids("sendMessage", other) + "&senderAppId=" + app() + "&senderUserId=" + user +
             "&message=hi&contentType=text/plain&messageType=0&rating=0&x%FF=1",
         "messages", "sender_user_id", user},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf(get(c.query)), "BAD_REQUEST");
        EXPECT_EQ(service().rowCount(c.table, c.column, c.value), 0);
    }
    // The e-mail of a user's record stays as it was.
    EXPECT_EQ(errorOf(get(ids("setUserData", user) + "&email=me%FF@example.com")), "BAD_REQUEST");
    EXPECT_EQ(service().userColumn(app(), user, "email"), "");
    // Text in any script is still taken and comes back as it was sent.
    EXPECT_EQ(get(ids("setUserData", user) + "&email=%E8%AE%BE@example.com"), Json::object());
    EXPECT_EQ(service().userColumn(app(), user, "email"), "\xE8\xAE\xBE@example.com");
}

// The outside stand-ins keep what they are sent too (the store its accounts and transactions): they refuse
// such bytes alike, in the query or in a form, and store nothing.
TEST_F(HostileInput, TheOutsideStandInsRefuseTextThatIsNotUtf8) {
    const struct {
        const char* what;
        std::string path, form;
    } cases[] = {
        {"a store account in a form", "/store/purchase", "account=acct%FFx&password=p&productId=coins100&quantity=1"},
        {"a product in a form", "/store/purchase", "account=acct&password=p&productId=c%C0%AF&quantity=1"},
        {"a store account in the query", "/store/purchases?account=acct%ED%A0%80&password=p", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto res = c.form.empty() ? client()->Get(c.path.c_str())
                                  : client()->Post(c.path.c_str(), c.form, "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
    }
    EXPECT_EQ(service().rowCount("store_accounts", "account", "acct\xFFx"), 0);
    EXPECT_EQ(service().rowCount("store_transactions", "account", "acct"), 0);
    EXPECT_EQ(service().rowCount("store_accounts", "account", "acct\xED\xA0\x80"), 0);
}

// One user's absurd score once broke the overall leaderboard of every user: scores past a 32-bit count are
// refused, and the boards of every period still answer.
TEST_F(HostileInput, ScoresPastTheirRangeAreRefusedAndTheBoardsStillAnswer) {
    const std::string user = newUser(), other = newUser();
    for (const char* score :
         {"9223372036854775807", "9223372036854775807", "2147483648", "-2147483649", "-9223372036854775808"}) {
        EXPECT_EQ(errorOf(get(ids("setScore", user) + "&level=1&score=" + score)), "BAD_REQUEST") << score;
    }
    EXPECT_EQ(service().rowCount("scores", "user_id", user), 0);
    // At the edge of the range a score is taken, twice, and the sums of the periods hold them.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(get(ids("setScore", user) + "&level=1&score=2147483647").contains("id"));
    EXPECT_TRUE(get(ids("setScore", other) + "&level=1&score=5").contains("id"));
    for (const char* interval : {"1", "2", "3"}) {
        for (const char* level : {"", "1"}) {
            const Json board = get(ids("getScores", other) + "&level=" + level + "&intervalType=" + interval);
            ASSERT_TRUE(board.contains("topScores")) << interval << "/" << level << ": " << board;
            EXPECT_FALSE(board["topScores"].empty()) << interval << "/" << level;
        }
    }
    EXPECT_EQ(get(ids("getScores", other) + "&level=&intervalType=1")["topScores"][0]["score"], 4294967294LL);
}

// A purchase or spend of coins past what one can be is refused, and the balance stays: the lowest 64-bit
// number, negated for a spend, has no value.
TEST_F(HostileInput, CoinsPastTheirRangeAreRefusedAndTheBalanceStays) {
    const std::string user = newUser();
    service().setUserCoins(app(), user, 50);
    for (const char* coins : {"-9223372036854775808", "-9223372036854775807", "-2147483648", "2147483648",
                              "9223372036854775807"}) {
        EXPECT_EQ(errorOf(post(ids("updateQuizProduct", user) + "&coins=" + coins + "&lives=1")), "BAD_REQUEST")
            << coins;
        EXPECT_EQ(service().userColumn(app(), user, "coins"), "50") << coins;
    }
    EXPECT_TRUE(get(ids("getUserData", user)).is_object());
}

// The kit sends no compressed body, and one that expands past every limit would hold a worker while it is
// read: any body with an encoding is refused before it is read, and the connection closed.
TEST_F(HostileInput, ACompressedBodyIsRefusedUnread) {
    // A few kilobytes of deflated text that would expand to 64 MB.
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string bomb, chunk = "command=getAppData&appId=" + app() + "&x=" + std::string(1 << 20, 'a');
    char buffer[1 << 16];
    for (int i = 0; i <= 64; ++i) {
        z.next_in = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_in = static_cast<uInt>(chunk.size());
        const int flush = i == 64 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            bomb.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
        chunk.assign(1 << 20, 'a');
    }
    deflateEnd(&z);
    auto res = client()->Post("/VelkoraServer2/api", httplib::Headers{{"Content-Encoding", "gzip"}}, bomb,
                              "application/x-www-form-urlencoded");
    // The answer goes before the body is read and the connection closes after it: a client still writing
    // the body then may find the connection reset before it reads the answer. Either way it was refused.
    if (res) {
        EXPECT_EQ(res->status, 415);
        EXPECT_EQ(errorOf(Json::parse(res->body, nullptr, false)), "BAD_REQUEST");
    }
    // The service goes on answering.
    auto next = get("command=getAppData&clientType=1&build=2.5.7&appId=" + app() + "&changeNumber=0");
    EXPECT_FALSE(next.contains("error")) << next;
}

// A place off the globe is refused by the poll that carries it, as the nearby users' search refuses one,
// and the place stored before stays.
TEST_F(HostileInput, PlacesOffTheGlobeAreRefused) {
    const std::string user = newUser();
    auto poll = [&](const std::string& longitude, const std::string& latitude) {
        return get("command=update&clientType=1&build=2.5.7&appId=" + app() + "&deviceId=" + user + "&userId=" + user +
                   "&wantMessages=0&changeNumber=0&longitude=" + longitude + "&latitude=" + latitude);
    };
    EXPECT_FALSE(poll("180", "-90").contains("error"));
    const struct {
        const char *longitude, *latitude;
    } cases[] = {{"10", "9223372036854775807"}, {"10", "90.0001"}, {"180.5", "10"}, {"-181", "10"}, {"10", "-1e300"},
                 {"9223372036854775807", "0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf(poll(c.longitude, c.latitude)), "BAD_REQUEST") << c.longitude << "," << c.latitude;
    }
    EXPECT_EQ(service().userColumn(app(), user, "longitude"), "180.0");
    EXPECT_EQ(service().userColumn(app(), user, "latitude"), "-90.0");
}

TEST_F(HostileInput, ChatPageFarPastTheEndIsEmptyNotAnError) {
    const std::string user = newUser(), other = newUser();
    service().sendMessage(app(), other, user, "hello");
    for (const char* offset : {"9223372036854775788", "9223372036854775807", "9223372036854775000"}) {
        Json reply = get(ids("getChat", user) + "&otherAppId=" + app() + "&otherUserId=" + other + "&offset=" + offset);
        ASSERT_TRUE(reply.contains("chat")) << offset << ": " << reply;
        EXPECT_EQ(reply["chat"]["messages"], Json::array()) << offset;
        EXPECT_EQ(reply["chat"]["numMessages"], 1) << offset;
    }
    EXPECT_EQ(errorOf(get(ids("getChat", user) + "&otherUserId=" + other + "&offset=9223372036854775808")),
              "BAD_REQUEST");
}

TEST_F(HostileInput, CreateUserRefusesAnIdThatCouldNotComeBackAsStored) {
    const std::string base =
        std::string("command=createUser&clientType=1&build=2.5.7&appId=") + app() + "&clientVersion=15&test=0&userId=";
    struct Case {
        const char* what;
        std::string id;
    };
    const Case cases[] = {
        {"bytes that are not UTF-8", "dev%FF%C0%AFice"},
        {"a surrogate", "dev%ED%A0%80"},
        {"a control character", "dev%0Aice"},
        {"a kilobyte", std::string(1024, 'd')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(get(base + c.id)), "BAD_REQUEST") << c.what;
    }
    EXPECT_EQ(service().rowCount("users", "user_id", "dev\xFF\xC0\xAFice"), 0);
    EXPECT_EQ(service().rowCount("users", "user_id", std::string(1024, 'd')), 0);
    // A megabyte never reaches the command: it is refused as too large.
    EXPECT_EQ(errorOf(post(base + std::string(1024 * 1024, 'd'))), "REQUEST_TOO_LARGE");
    // A device's identifier in any script is still taken.
    Json taken = get(base + "%E8%AE%BE%E5%A4%87-42");
    EXPECT_EQ(taken.value("userId", ""), "\xE8\xAE\xBE\xE5\xA4\x87-42") << taken;
}

TEST_F(HostileInput, NumberFieldsAreNumbersOnEveryPath) {
    const std::string user = newUser();
    // A like of a host object reads no comment number, a purchase of coins no quiz number: each is still
    // refused when malformed, as every other command refuses one.
    EXPECT_EQ(errorOf(get(ids("like", user) + "&object=pic&objectType=IMAGE&commentId=abc")), "BAD_REQUEST");
    EXPECT_EQ(errorOf(get(ids("like", user) + "&object=pic&objectType=IMAGE&feedId=12x")), "BAD_REQUEST");
    EXPECT_EQ(errorOf(get(ids("unlike", user) + "&object=pic&commentId=abc")), "BAD_REQUEST");
    EXPECT_EQ(errorOf(post(ids("updateQuizProduct", user) + "&coins=5&productId=p&quizId=abc")), "BAD_REQUEST");
    EXPECT_EQ(errorOf(post(ids("updateQuizProduct", user) + "&coins=5&productId=p&questionId=abc")), "BAD_REQUEST");
    EXPECT_EQ(errorOf(post(ids("updateQuizProduct", user) + "&coins=abc")), "BAD_REQUEST");
    EXPECT_EQ(service().rowCount("likes", "user_id", user), 0);
}

TEST_F(HostileInput, RedirectNeverNamesTheRequestsHost) {
    for (const char* host : {"evil.example", "evil.example:443", "127.0.0.1:1"}) {
        auto res = client()->Get("/pages/rules", {{"Host", host}});
        ASSERT_TRUE(res) << host;
        EXPECT_EQ(res->status, 301) << host;
        const std::string location = res->get_header_value("Location");
        EXPECT_EQ(location, "/pages/community") << host;
        EXPECT_EQ(res->body.find("evil"), std::string::npos) << host;
    }
    // Followed from the service's own address, the redirect still leads to the page.
    auto c = client();
    c->set_follow_location(true);
    auto followed = c->Get("/pages/rules");
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->status, 200);
    EXPECT_NE(followed->body.find("Community Rules"), std::string::npos);
}

TEST_F(HostileInput, RequestLinePastTheLimitIsAnsweredWithAJsonError) {
    const std::string user = newUser(), other = newUser();
    // 9 escaped bytes a character: 3,000 characters of Chinese fill 27 KB of request line; lines of 100 KB
    // and 900 KB pass the head's old budget of 64 KB as well.
    for (int characters : {3000, 11000, 100000}) {
        SCOPED_TRACE(characters);
        std::string text;
        for (int i = 0; i < characters; ++i)
            text += "%E4%B8%AD";
        auto c = client();
        auto res = c->Get(("/VelkoraServer2/api?" +
                           tagged(ids("sendMessage", other) + "&message=" + text + "&senderAppId=" + app() +
                                  "&senderUserId=" + user + "&contentType=text/plain&messageType=0&rating=0"))
                              .c_str());
        ASSERT_TRUE(res) << "the connection was closed unanswered";
        EXPECT_EQ(res->status, 414);
        EXPECT_EQ(res->get_header_value("Content-Type").rfind("application/json", 0), 0u);
        EXPECT_EQ(Json::parse(res->body, nullptr, false), Json({{"error", "REQUEST_TOO_LARGE"}}));
        EXPECT_TRUE(service().messagesTo(app(), other).empty());
        // The connection's next request is served as ever.
        auto next = c->Get(("/VelkoraServer2/api?" + tagged(ids("getChats", user))).c_str());
        ASSERT_TRUE(next);
        EXPECT_EQ(errorOf(Json::parse(next->body, nullptr, false)), "");
    }
}

TEST_F(HostileInput, OneValuePastItsLimitIsRefusedBeforeItIsKept) {
    const std::string user = newUser(), other = newUser();
    const std::string big(1024 * 1024, 'x');
    Json reply = post(ids("sendMessage", other) + "&message=" + big + "&senderAppId=" + app() +
                      "&senderUserId=" + user + "&contentType=text/plain&messageType=0&rating=0");
    EXPECT_EQ(errorOf(reply), "REQUEST_TOO_LARGE");
    EXPECT_TRUE(service().messagesTo(app(), other).empty());
    // Up to the limit a value is taken.
    const std::string long_(60 * 1024, 'y');
    reply = post(ids("sendMessage", other) + "&message=" + long_ + "&senderAppId=" + app() + "&senderUserId=" + user +
                 "&contentType=text/plain&messageType=0&rating=0");
    EXPECT_EQ(errorOf(reply), "");
    auto received = service().messagesTo(app(), other);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text.size(), long_.size());
}

TEST_F(HostileInput, WhatMegabyteMessagesTookIsGivenBack) {
    const std::string user = newUser(), other = newUser();
    const std::string form = ids("sendMessage", other) + "&senderAppId=" + app() + "&senderUserId=" + user +
                             "&contentType=text/plain&messageType=0&rating=0&message=";
    auto c = client();
    auto send = [&](const std::string& text) {
        auto res = c->Post("/VelkoraServer2/api", form + text, "application/x-www-form-urlencoded");
        return res ? res->body : std::string();
    };
    send("warm"); // the connection, the statements and the log are made before the count starts
    const size_t before = hostileInputHeapBytes();
    const std::string megabyte(1024 * 1024, 'm');
    for (int i = 0; i < 32; ++i)
        EXPECT_NE(send(megabyte).find("REQUEST_TOO_LARGE"), std::string::npos);
    const size_t after = hostileInputHeapBytes();
    // 32 MB went through; what is still held afterwards is the request log's bounded share and small change.
    const size_t kept = after > before ? after - before : 0;
    EXPECT_LT(kept, size_t(12) * 1024 * 1024) << "bytes still held: " << kept;
    EXPECT_EQ(service().messagesTo(app(), other).size(), 1u);
}

// Every command with each kind of bad input, against one service: each answer is a JSON object, and a
// clear error where the input cannot be taken; never an internal error, a server error or no answer.
class BadInputTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ServiceOptions options;
        options.workerThreads = 4;
        service_ = new Service(options);
        ASSERT_TRUE(service_->start());
    }
    static void TearDownTestSuite() {
        service_->stop();
        delete service_;
        service_ = nullptr;
    }
    static Service* service_;
};

Service* BadInputTable::service_ = nullptr;

TEST_F(BadInputTable, EveryCommandAnswersEveryBadInputClearly) {
    Service& service = *service_;
    const std::string app = Service::kDemoAppId;
    const std::string user = service.createUser(app);
    const std::string other = service.createUser(app);
    const char* const commands[] = {"addComment",
                                    "addImageComment",
                                    "addPaidStickerPack",
                                    "addStickerPack",
                                    "changePassword",
                                    "connectSocial",
                                    "createUser",
                                    "deleteComment",
                                    "deleteFeed2",
                                    "deleteResend2",
                                    "disconnectSocial",
                                    "dumpAppPlist",
                                    "favoriteAdd",
                                    "favoriteRemove",
                                    "forgotPassword",
                                    "getAppData",
                                    "getApps",
                                    "getChat",
                                    "getChatroomData",
                                    "getChats",
                                    "getFavorites",
                                    "getFeed2",
                                    "getLikes",
                                    "getNearbyUsers",
                                    "getOneFeed2",
                                    "getOtherFavorites",
                                    "getOtherFeed2",
                                    "getOtherUserData",
                                    "getQuiz",
                                    "getQuizzes",
                                    "getResenders2",
                                    "getScores",
                                    "getSocialNetworkFriends",
                                    "getStickerData",
                                    "getStickerPack",
                                    "getStickerStore",
                                    "getSuggestions",
                                    "getTopic",
                                    "getTopics",
                                    "getUserData",
                                    "like",
                                    "login",
                                    "markMessages",
                                    "query",
                                    "reportEvent",
                                    "reportQuiz",
                                    "resendFeed2",
                                    "savePhoto",
                                    "sendCommentFeed",
                                    "sendFeed2",
                                    "sendImageMessage",
                                    "sendJoinedFeed",
                                    "sendMessage",
                                    "setDeviceToken",
                                    "setScore",
                                    "setUserData",
                                    "setUserRelation",
                                    "signOut",
                                    "signUp",
                                    "signUpBackComp",
                                    "suggestQuizQuestion",
                                    "unlike",
                                    "update",
                                    "updateQuizProduct"};
    // The number fields the commands read, each given in every row that sets numbers.
    const char* const numbers[] = {"offset",       "topicId",  "commentId", "feedId", "quizId",       "questionId",
                                   "packId",       "score",    "scoreId",   "coins",  "changeNumber", "messageType",
                                   "rating",       "type",     "limit",     "method", "lives",        "hints",
                                   "unlockQuizId", "resendId", "page"};
    const char* const texts[] = {"message",     "text",     "object",   "objectType", "firstName", "email", "password",
                                 "otherUserId", "deviceId", "question", "correct",    "wrong1",    "level", "token"};
    auto all = [&](const char* const* keys, size_t count, const std::string& value) {
        std::string out;
        for (size_t i = 0; i < count; ++i)
            out += std::string("&") + keys[i] + "=" + value;
        return out;
    };
    const std::string who = "&appId=" + app + "&userId=" + user + "&otherAppId=" + app + "&otherUserId=" + other +
                            "&deviceId=d-" + user + "&clientType=1&build=2.5.7";
    struct Row {
        const char* what;
        std::string params; // after "command=X"
        bool mustFail;      // no command can take it but those named
        bool asForm;        // sent as a form POST (a megabyte never fits a request line)
        std::vector<std::string> mayTake = {};
    };
    auto takes = [](const Row& row, const std::string& command) {
        return std::find(row.mayTake.begin(), row.mayTake.end(), command) != row.mayTake.end();
    };
    const std::string megabyte(1024 * 1024, 'm');
    const Row rows[] = {
        {"missing ids", "&clientType=1&build=2.5.7", true, false},
        {"numbers that are words", who + all(numbers, std::size(numbers), "abc"), false, false},
        {"a megabyte in every text", who + "&message=" + megabyte, true, true},
        {"bytes that are not UTF-8", who + all(texts, std::size(texts), "%FF%C0%ED%A0%80"), true, false},
        // The application's configuration names no user; a device that is signed in nowhere is signed out.
        {"ids that are not UTF-8",
         "&appId=" + app + "&userId=%FF%FE&deviceId=%C0%AF&clientType=1",
         true,
         false,
         {"getAppData", "signOut"}},
        {"negative ids", who + all(numbers, std::size(numbers), "-1"), false, false},
        {"ids past 64 bits", who + all(numbers, std::size(numbers), "99999999999999999999"), false, false},
        {"ids at the 64-bit edge", who + all(numbers, std::size(numbers), "9223372036854775807"), false, false},
    };
    const char* const clear[] = {"BAD_REQUEST", "APP_NOT_FOUND", "USER_NOT_FOUND", "REQUEST_TOO_LARGE", "BAD_CRC"};
    auto client = [&] {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", service.port());
        c->set_ca_cert_path(service.caFile().c_str());
        c->enable_server_certificate_verification(true);
        c->set_read_timeout(120, 0);
        c->set_url_encode(false);
        return c;
    }();
    double ts = 1700000000.25;
    int answered = 0;
    for (const Row& row : rows) {
        for (const char* command : commands) {
            const std::string query = std::string("command=") + command + row.params;
            auto send = [&] {
                if (row.asForm) return client->Post("/VelkoraServer2/api", query, "application/x-www-form-urlencoded");
                char stamp[64];
                std::snprintf(stamp, sizeof stamp, "&ts=%lf", ts += 1);
                std::string text = query + stamp;
                text += "&crc=" + std::to_string(crc32Of(service.endpoint() + "?" + text));
                return client->Get(("/VelkoraServer2/api?" + text).c_str());
            };
            httplib::Result res = send();
            const std::string where = std::string(row.what) + " / " + command;
            ASSERT_TRUE(res) << where << ": no answer";
            EXPECT_LT(res->status, 500) << where;
            Json reply = Json::parse(res->body, nullptr, false);
            ASSERT_TRUE(reply.is_object()) << where << ": " << res->body.substr(0, 200);
            if (!reply.contains("error")) {
                EXPECT_FALSE(row.mustFail && !takes(row, command)) << where << " was taken";
                continue;
            }
            ASSERT_TRUE(reply["error"].is_string()) << where << ": " << reply.dump().substr(0, 200);
            const std::string error = reply["error"].get<std::string>();
            EXPECT_NE(error, "INTERNAL_ERROR") << where;
            EXPECT_FALSE(error.empty()) << where;
            if (row.mustFail) {
                EXPECT_NE(std::find(std::begin(clear), std::end(clear), error), std::end(clear)) << where;
            }
            ++answered;
        }
    }
    EXPECT_GT(answered, 0);
    // The service still answers as ever after the whole table.
    EXPECT_TRUE(service.running());
}

} // namespace
} // namespace velkora::service::testing
