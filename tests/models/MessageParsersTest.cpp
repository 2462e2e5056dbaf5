/*
 * Checks the reply parsers that turn server JSON into private messages, feed items and chats, and
 * the shared formatter that reads the server's date strings. Each test builds its input with
 * json(), passes it to one parser and checks the model objects it returns. A Log::Capture held for
 * the test records what the parsers logged. The fixture fixes the time zone and clears the users
 * repository before every test, so dates read the same in every test and senders parsed in one
 * test are not found by the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "ModelsTestSupport.h"
#include "data/VelkoraUtils.h"
#include "platform/foundation/Log.h"
#include "server/VelkoraReplyParsers.h"

using namespace velkora;
using velkora::test::json;

namespace {

class MessageParsersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Dates in replies are read in the process's zone, so setting it to UTC makes each
        // expected value below the plain UTC reading of its string; tzset() makes the new TZ take
        // effect.
        setenv("TZ", "UTC", 1);
        tzset();
        // The parsers share user objects by id through this singleton; without the reset, a sender
        // parsed by an earlier test would still be registered.
        VelkoraUsersRepository::instance().reset();
    }
};

}  // namespace

TEST_F(MessageParsersTest, PrivateMessagesByContentType) {
    foundation::Log::Capture log;
    auto messages = parseMessages(json(R"([
        {"sender": {"userId": "s"}, "message": "hi", "contentType": "text/plain", "changeNumber": 11, "id": 99},
        {"sender": {"userId": "s"}, "message": "clip", "contentType": "video", "changeNumber": 12},
        {"sender": {"userId": "s"}, "message": "null type", "contentType": null, "changeNumber": 13},
        {"sender": {"userId": "s"}, "message": "no type", "changeNumber": 14},
        {"sender": {"userId": "s"}, "contentType": "sticker", "changeNumber": 15},
        {"sender": {"userId": "s"}, "contentType": "image", "changeNumber": 16},
        {"sender": {"userId": "s"}, "contentType": "text/html", "changeNumber": 17},
        {"sender": {"userId": "s"}, "contentType": "text/link", "changeNumber": 18},
        {"sender": {"userId": "s"}, "contentType": 5, "changeNumber": 19}
    ])"));
    std::vector<int32_t> ids;
    // The id comes from changeNumber, not from "id": the first entry has "id": 99 and still yields
    // 11.
    for (const auto& m : messages) ids.push_back(m->messageId());
    // Kept are text/plain, null, sticker, image, text/html and text/link; dropped are video (12),
    // a missing key (14) and a number (19), so a null type and a missing one are not treated
    // alike.
    EXPECT_EQ(ids, (std::vector<int32_t>{11, 13, 15, 16, 17, 18}));
    EXPECT_EQ(messages[0]->contentType(), "text/plain");
    // The null content type of entry 13 is stored as text/plain.
    EXPECT_EQ(messages[1]->contentType(), "text/plain");
    EXPECT_EQ(messages[1]->message(), "null type");
    EXPECT_TRUE(log.lines().empty());  // dropped content types are dropped silently
}

TEST_F(MessageParsersTest, PrivateMessageFieldsAndMissingSender) {
    foundation::Log::Capture log;
    auto messages = parseMessages(json(R"([
        {"message": "orphan", "contentType": "text/plain", "changeNumber": 1},
        {"sender": {"userId": "s", "firstName": "Sam"}, "otherUser": {"userId": "o"}, "message": "m",
         "contentType": "text/plain", "changeNumber": "21", "wasRead": true, "isSystem": 1,
         "messageName": "welcome", "extraData": "extra", "time": "2024-03-05 07:08:09", "messageType": 2},
        {"sender": {"userId": "s2"}, "contentType": "image", "time": ""},
        {"sender": {"userId": "s2"}, "contentType": "image", "time": "yesterday"},
        "not a message"
    ])"));
    // Of five entries, the one without a sender and the bare string are left out.
    ASSERT_EQ(messages.size(), 3u);
    // A missing sender produces both a user-parse failure line and a message-parse failure line.
    EXPECT_TRUE(log.contains("Velkora - parse user failed. uId is nil."));
    EXPECT_TRUE(log.contains("Velkora - parse message failed. sender is nil."));
    const auto& m = messages[0];
    EXPECT_EQ(m->sender()->firstName(), "Sam");
    EXPECT_EQ(m->otherUser()->userId(), "o");
    // The changeNumber "21" arrives as a string and is still read as a number, just as isSystem 1
    // is read as true.
    EXPECT_EQ(m->messageId(), 21);
    EXPECT_TRUE(m->wasRead());
    EXPECT_TRUE(m->isSystem());
    EXPECT_EQ(m->messageName(), "welcome");
    EXPECT_EQ(m->extraData(), "extra");
    // For a system message of type text/plain the plain text is extraData, not message;
    // PlainTextOfSystemMessages covers the other cases.
    EXPECT_EQ(m->getPlainText(), "extra");
    // With TZ at UTC this is the date string read as UTC seconds since the epoch.
    EXPECT_EQ(m->time(), 1709622489.0);
    EXPECT_EQ(m->messageType(), 2);
    // Both an empty time and one that is not in the server format give no time rather than an
    // error.
    EXPECT_EQ(messages[1]->time(), std::nullopt);
    EXPECT_EQ(messages[2]->time(), std::nullopt);
    EXPECT_EQ(messages[1]->otherUser(), nullptr);
}

TEST_F(MessageParsersTest, PlainTextOfSystemMessages) {
    VelkoraMessageInternal m;
    m.setMessage(std::string("text"));
    m.setExtraData(std::string("extra"));
    m.setContentType(std::string("image"));
    m.setIsSystem(true);
    // Only the pair of system and text/plain picks extraData: an image system message and a
    // non-system text/plain one both give the message.
    EXPECT_EQ(m.getPlainText(), "text");
    m.setContentType(std::string("text/plain"));
    EXPECT_EQ(m.getPlainText(), "extra");
    m.setIsSystem(false);
    EXPECT_EQ(m.getPlainText(), "text");
}

TEST_F(MessageParsersTest, FeedItems) {
    foundation::Log::Capture log;
    auto items = parseFeedMessages(json(R"([
        {"sender": {"userId": "p"}, "id": 42, "changeNumber": 7, "contentType": "sticker", "message": "m",
         "url": "http://l", "resenders": [{"userId": "r1"}, {"userId": null}, {"userId": "r2"}],
         "replyToUser": {"userId": "q"}, "replyTo": 3, "resends": 2, "originalId": 40,
         "time": "2024-03-05 07:08:09", "resendTime": "2024-03-06 00:00:00", "messageType": 3,
         "descImageUrl": "di", "descText": "dt", "descSubText": "ds", "actionVerb": "Play", "actionId": "a1",
         "numLikes": 5, "otherUser": {"userId": "o"}, "topicId": 8, "topicTitle": "Cats"},
        {"sender": {"userId": "p"}, "id": 43, "contentType": null},
        {"sender": {"userId": "p"}, "id": 44, "contentType": "image"},
        {"id": 45, "contentType": "image"}
    ])"));
    ASSERT_EQ(items.size(), 3u);
    const auto& f = items[0];
    // Unlike private messages, a feed item takes its id from "id" (42), not from changeNumber (7),
    // and resendId follows it.
    EXPECT_EQ(f->messageId(), 42);
    EXPECT_EQ(f->resendId(), 42);
    // The sticker type is not kept for a feed item; it falls back to text/plain, as does the null
    // type of items[1].
    EXPECT_EQ(f->contentType(), "text/plain");
    // Two entries fall back to the default type, yet the warning appears only once.
    EXPECT_EQ(log.count("Velkora - Unknown contentType. Using default! "), 1u);
    EXPECT_EQ(log.count("Velkora - parse feed message failed. sender is nil."), 1u);
    EXPECT_EQ(f->externalLink(), "http://l");
    // The resender with a null userId is skipped, which leaves r1 and r2 in order.
    ASSERT_EQ(f->resenders().size(), 2u);
    EXPECT_EQ(f->resenders()[1]->userId(), "r2");
    // The repository returns the very object the parser put in resenders, so the check works on
    // shared objects; q is known only as replyToUser.
    EXPECT_TRUE(f->isUserResender(VelkoraUsersRepository::instance().userWithId("r1")));
    EXPECT_FALSE(f->isUserResender(VelkoraUsersRepository::instance().userWithId("q")));
    EXPECT_EQ(f->replyToUser()->userId(), "q");
    EXPECT_EQ(f->replyTo(), 3);
    EXPECT_EQ(f->resends(), 2);
    EXPECT_EQ(f->originalId(), 40);
    EXPECT_EQ(f->time(), 1709622489.0);
    // Midnight of the next day in UTC, read the same way as time.
    EXPECT_EQ(f->resendTime(), 1709683200.0);
    EXPECT_EQ(f->messageType(), 3);
    EXPECT_EQ(f->descImageUrl(), "di");
    EXPECT_EQ(f->descText(), "dt");
    EXPECT_EQ(f->descSubText(), "ds");
    EXPECT_EQ(f->actionVerb(), "Play");
    EXPECT_EQ(f->actionId(), "a1");
    EXPECT_EQ(f->numLikes(), 5);
    EXPECT_EQ(f->otherUser()->userId(), "o");
    EXPECT_EQ(f->topicId(), 8);
    EXPECT_EQ(f->topicTitle(), "Cats");
    // The activity id is built from a fixed prefix and messageId.
    EXPECT_EQ(f->activityId(), "feed-message-42");
    EXPECT_FALSE(f->isLike());
    EXPECT_EQ(f->getPoster()->userId(), "p");
    EXPECT_EQ(items[1]->contentType(), "text/plain");
    EXPECT_EQ(items[2]->contentType(), "image");
    EXPECT_TRUE(items[1]->resenders().empty());
}

TEST_F(MessageParsersTest, OneFeedItemIsAlwaysAnItem) {
    foundation::Log::Capture log;
    // Even input with no fields yields an item with defaults rather than null, unlike parseChat.
    auto f = parseOneFeedMessage(json("[]"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->sender(), nullptr);
    EXPECT_EQ(f->contentType(), "text/plain");
}

TEST_F(MessageParsersTest, Chats) {
    foundation::Log::Capture log;
    auto chat = parseChat(json(R"({"user": {"userId": "o"}, "isSystem": true, "messages": [
        {"sender": {"userId": "o"}, "contentType": "text/plain", "changeNumber": 3},
        {"sender": {"userId": "me"}, "contentType": "text/plain", "changeNumber": 2}]})"));
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->user()->userId(), "o");
    EXPECT_TRUE(chat->systemChat());
    // numMessages is read from its own key and is not the length of the messages array.
    EXPECT_EQ(chat->numMessages(), 0);
    ASSERT_EQ(chat->messages().size(), 2u);
    EXPECT_EQ(chat->messages()[0]->messageId(), 3);  // newest first, as sent

    EXPECT_EQ(parseChat(json(R"({"numMessages": 12, "user": {"userId": "o"}})"))->numMessages(), 12);
    // A user whose id is null makes the whole chat null and logs the line below; a user given as a
    // bare string, or a null document, also gives null.
    EXPECT_EQ(parseChat(json(R"({"user": {"userId": null}, "messages": []})")), nullptr);
    EXPECT_TRUE(log.contains("Velkora - empty user in chat...ignoring chat"));
    EXPECT_EQ(parseChat(json(R"({"user": "o"})")), nullptr);
    EXPECT_EQ(parseChat(json("null")), nullptr);
}

TEST_F(MessageParsersTest, ServerDateFormat) {
    const auto& f = VelkoraUtils::getInputDateFormatter();
    // getInputDateFormatter hands out one shared instance, not a new formatter per call.
    EXPECT_EQ(&f, &VelkoraUtils::getInputDateFormatter());
    EXPECT_EQ(f.dateFromString("1970-01-01 00:00:00"), 0.0);
    // One second before 2024-03-01 00:00:00 UTC, which is 1709251200; the leap day parses and
    // formats back to the same string.
    EXPECT_EQ(f.dateFromString("2024-02-29 23:59:59"), 1709251199.0);
    EXPECT_EQ(f.stringFromDate(1709251199.0), "2024-02-29 23:59:59");
    for (const char* bad : {"", "2023-02-29 00:00:00", "2024-13-01 00:00:00", "2024-01-01", "2024-01-01 24:00:00",
                            "2024-01-01 00:00:00 ", "2024/01/01 00:00:00", "20240-01-01 00:00:00"}) {
        // The reader is strict: an impossible day (29 February 2023), month 13, no time part, hour
        // 24, a trailing space, slashes and a five-digit year all give nullopt.
        EXPECT_EQ(f.dateFromString(bad), std::nullopt) << bad;
    }
    setenv("TZ", "Europe/Oslo", 1);
    tzset();
    // Oslo is two hours ahead of UTC in July, so 12:00 local is 10:00 UTC, which is 1719828000.
    EXPECT_EQ(f.dateFromString("2024-07-01 12:00:00"), 1719828000.0);  // read in the process's zone
    // Either side of the zone's changes of offset, and in the hour the spring's change skips, a date is read
    // as mktime() reads it; the hour the autumn's change repeats names two instants, and it is one of them
    // (mktime() itself picks by the date it read before).
    for (const char* text : {"2024-01-15 12:00:00", "2024-03-31 01:59:59", "2024-03-31 02:30:00", "2024-03-31 03:00:00",
                             "2024-10-27 01:59:59", "2024-10-27 03:00:00", "1970-01-01 00:30:00"}) {
        std::tm tm{};
        ASSERT_TRUE(strptime(text, "%Y-%m-%d %H:%M:%S", &tm)) << text;
        // -1 lets mktime() decide whether summer time applies, so the expected value is mktime()'s
        // own reading of the same fields.
        tm.tm_isdst = -1;
        EXPECT_EQ(f.dateFromString(text), static_cast<double>(std::mktime(&tm))) << text;
    }
    const double repeated = 1729996200; // 2024-10-27 02:30:00 UTC
    // In the repeated hour, 02:30 local is either 00:30 UTC at two hours ahead or 01:30 UTC at one
    // hour ahead, so either reading passes; value_or(0) turns a failed parse into a value that
    // matches neither.
    EXPECT_THAT(f.dateFromString("2024-10-27 02:30:00").value_or(0),
                ::testing::AnyOf(repeated - 7200, repeated - 3600));
}
