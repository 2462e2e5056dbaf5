// Private messages between two users, as the kit sends and reads them: what one sends, the other
// sees in the update poll and in the chats.
#include "AccountFixture.h"

namespace velkora::service::testing {
namespace {

// Sends and reads the kit's command queries through the fixture's kit, post and fetch helpers.
// Every helper here returns the parsed reply, and an empty object is the answer to a command that
// succeeded.
class MessageCommands : public KitRequestTest {
protected:
    // The client type and build that every command here carries right after its name.
    static std::string kv() { return "&clientType=1&build=2.5.7"; }

    // The message text alone goes through esc, so characters such as "&", "=" and "+" inside it
    // stay part of the message. The defaults make a plain text message, type 0 with rating 0. The
    // feedback cases change the type and rating.
    Json send(const std::string& from, const std::string& to, const std::string& text,
              const std::string& contentType = "text/plain", int messageType = 0, int rating = 0) {
        return kit("command=sendMessage" + kv() + "&appId=" + app() + "&userId=" + to + "&message=" + esc(text) +
                   "&senderAppId=" + app() + "&senderUserId=" + from + "&contentType=" + contentType +
                   "&messageType=" + std::to_string(messageType) + "&rating=" + std::to_string(rating));
    }
    // Asks only for messages, with every other want flag at 0. With a change number of 0 it
    // returns all of the user's messages; with the last change number the user received it returns
    // only newer ones. The device id is made from the user id, so each user polls as one device.
    Json poll(const std::string& user, int64_t changeNumber) {
        return kit("command=update" + kv() + "&appId=" + app() + "&deviceId=d-" + user + "&userId=" + user +
                   "&wantMessages=1&changeNumber=" + std::to_string(changeNumber) +
                   "&wantFeed2=0&feedChangeNumber=0&wantLikes=0&likesChangeNumber=0&wantTopics=0&topicsChangeNumber=0"
                   "&wantTopic=0&topicChangeNumber=0&topicId=0&logs=&protocolVersion=15");
    }
    // Returns only the "chats" member of the reply. A check that needs the whole reply, such as
    // the warning, calls kit directly.
    Json chats(const std::string& user) {
        return kit("command=getChats" + kv() + as(user) + "&protocolVersion=15")["chats"];
    }
    // Adds an offset only when one is given, so the plain call asks for the first page. This also
    // lets a negative offset be sent to check that it is refused.
    Json chat(const std::string& user, const std::string& other, std::optional<int> offset = {}) {
        std::string q = "command=getChat" + kv() + as(user) + "&otherAppId=" + app() + "&otherUserId=" + other;
        if (offset) q += "&offset=" + std::to_string(*offset);
        return kit(q + "&protocolVersion=15");
    }
    // The ids go in as raw text, so callers can pass one id, a comma list or a bracketed list. A
    // deleted value of 1 marks the messages deleted and 0 marks them read.
    Json mark(const std::string& user, const std::string& ids, int deleted) {
        return kit("command=markMessages" + kv() + as(user) + "&messages=" + ids +
                   "&markDeleted=" + std::to_string(deleted));
    }
    // A message whose "message" member is not a string becomes an empty string, so it shows up as
    // a mismatch instead of throwing from get.
    static std::vector<std::string> texts(const Json& messages) {
        std::vector<std::string> out;
        for (const Json& m : messages)
            out.push_back(m["message"].is_string() ? m["message"].get<std::string>() : "");
        return out;
    }
};

TEST_F(MessageCommands, WhatOneSendsTheOtherReceives) {
    std::string a = newUser(), b = newUser();
    // Holds "&", "=", "+", "#", "%", ";" and a two-byte UTF-8 sequence, each of which would cut or
    // change an unescaped query.
    const std::string text = "a&b=c+d #1 100% ok; caf\xC3\xA9";
    EXPECT_EQ(send(a, b, text), Json::object());
    EXPECT_EQ(send(a, b, "1F600", "sticker"), Json::object());

    // A poll from 0 returns both messages in the order they were sent.
    Json update = poll(b, 0);
    ASSERT_EQ(texts(update["messages"]), (std::vector<std::string>{text, "1F600"})) << update;
    EXPECT_EQ(update["messages"][0]["sender"]["userId"], a);
    EXPECT_EQ(update["messages"][1]["contentType"], "sticker");
    // The change number of the last message received is where the next poll starts, so polling
    // from it returns nothing.
    int64_t last = update["messages"][1]["changeNumber"];
    EXPECT_EQ(poll(b, last)["messages"], Json::array());
    EXPECT_EQ(poll(a, 0)["messages"], Json::array()) << "the sender's poll carries only what it receives";

    // Both see the chat, with the other as its user and the newest message first.
    for (const auto& [me, them] : {std::pair{b, a}, std::pair{a, b}}) {
        Json list = chats(me);
        ASSERT_EQ(list.size(), 1u) << list;
        EXPECT_EQ(list[0]["user"]["userId"], them);
        EXPECT_EQ(list[0]["numMessages"], 2);
        // The chats list carries only each chat's newest message, while numMessages counts all of
        // them: 2 here.
        EXPECT_EQ(texts(list[0]["messages"]), std::vector<std::string>{"1F600"});
        Json one = chat(me, them)["chat"];
        // The chat itself lists its messages newest first, so the sticker comes before the text.
        EXPECT_EQ(texts(one["messages"]), (std::vector<std::string>{"1F600", text}));
        EXPECT_EQ(one["isSystem"], false);
    }
    // A user with no chats gets an empty array, not null.
    EXPECT_EQ(chats(newUser()), Json::array());

    struct Case {
        const char* what;
        Json reply;
        const char* error;
    };
    // Each reply is fetched as the array is built, so all five requests are sent before any check
    // runs. SCOPED_TRACE then names the case behind a failing check.
    const Case failures[] = {
        {"unknown recipient", send(a, "nobody", "hi"), "USER_NOT_FOUND"},
        {"unknown sender", send("nobody", b, "hi"), "USER_NOT_FOUND"},
        {"to oneself", send(a, a, "hi"), "BAD_REQUEST"},
        {"chat with nobody", chat(a, "nobody"), "USER_NOT_FOUND"},
        {"negative offset", chat(a, b, -1), "BAD_REQUEST"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(error(c.reply), c.error) << c.reply;
    }
}

TEST_F(MessageCommands, ChatPagesGoBackByOffset) {
    std::string a = newUser(), b = newUser();
    // Odd i sends from a to b and even i from b to a, so both directions fill one chat: m0 from b,
    // m1 from a, and so on.
    for (int i = 0; i < 25; ++i)
        send(i % 2 ? a : b, i % 2 ? b : a, std::string("m").append(std::to_string(i)));
    Json first = chat(a, b)["chat"];
    EXPECT_EQ(first["numMessages"], 25);
    // A page holds the 20 newest messages, starting with m24, even though numMessages counts all
    // 25.
    ASSERT_EQ(first["messages"].size(), 20u);
    EXPECT_EQ(first["messages"][0]["message"], "m24");
    // Offset 20 skips the 20 newest and leaves the last five, m4 to m0. An offset equal to the
    // count, 25, gives an empty array.
    Json older = chat(a, b, 20)["chat"];
    EXPECT_EQ(texts(older["messages"]), (std::vector<std::string>{"m4", "m3", "m2", "m1", "m0"}));
    EXPECT_EQ(chat(a, b, 25)["chat"]["messages"], Json::array());
}

// Four chats that differ only in when their latest message came.
TEST_F(MessageCommands, ChatsListTheLatestConversationFirstAndOnlyThoseStillSeen) {
    std::string a = newUser(), b = newUser(), c = newUser(), d = newUser();
    send(b, a, "from b");
    send(a, c, "to c");
    send(d, a, "from d");
    send(a, b, "to b");
    auto others = [&](const std::string& user) {
        std::vector<std::string> ids;
        for (const auto& chat : chats(user))
            ids.push_back(chat["user"]["userId"]);
        return ids;
    };
    // a's chats go by their latest message. The chat with b was written to last ("to b"), then d,
    // then c, and it does not matter who sent the message.
    EXPECT_EQ(others(a), (std::vector<std::string>{b, d, c}));
    EXPECT_EQ(texts(chats(a)[0]["messages"]), std::vector<std::string>{"to b"});
    // The chat with b counts both "from b" and "to b".
    EXPECT_EQ(chats(a)[0]["numMessages"], 2);

    // What a deleted of the chat with c is gone from a's list only.
    const std::string toC = std::to_string(poll(c, 0)["messages"][0]["changeNumber"].get<int64_t>());
    // The id comes from c's poll, because the message to c is one a sent and so is not in a's own
    // poll. Deleting it for a drops the chat from a's list, while c keeps it.
    EXPECT_EQ(mark(a, toC, 1), Json::object());
    EXPECT_EQ(others(a), (std::vector<std::string>{b, d}));
    EXPECT_EQ(others(c), std::vector<std::string>{a});

    // The list is written out chat by chat: none at all is still a list, and a warning still joins it.
    EXPECT_EQ(chats(newUser()), Json::array());
    // The injected warning rides along with the getChats reply. The list beside it must match the
    // list without the warning.
    service().addFault({"getChats", Fault::Kind::Warning, "slow down"});
    Json warned = kit("command=getChats" + kv() + as(a) + "&protocolVersion=15");
    EXPECT_EQ(warned.value("warning", ""), "slow down");
    EXPECT_EQ(warned["chats"], chats(a));
}

TEST_F(MessageCommands, ReadAndDeletedMarksAreTheMarkersOwn) {
    std::string a = newUser(), b = newUser();
    send(a, b, "one");
    send(a, b, "two");
    Json messages = poll(b, 0)["messages"];
    ASSERT_EQ(messages.size(), 2u);
    // The change numbers that the recipient's poll returns serve as the message ids for
    // markMessages.
    std::string one = std::to_string(messages[0]["changeNumber"].get<int64_t>());
    std::string two = std::to_string(messages[1]["changeNumber"].get<int64_t>());

    // The sender's mark is answered {} but changes nothing. b's chat, newest first, still shows
    // "one" at index 1 as unread.
    EXPECT_EQ(mark(a, one, 0), Json::object()) << "the sender cannot mark its own message read";
    EXPECT_EQ(chat(b, a)["chat"]["messages"][1]["wasRead"], false);
    // The comma list marks both messages read, and only the recipient's mark takes effect.
    EXPECT_EQ(mark(b, one + "," + two, 0), Json::object());
    EXPECT_EQ(chat(b, a)["chat"]["messages"][0]["wasRead"], true);
    // The read flag set by the recipient also shows in the sender's view of the chat.
    EXPECT_EQ(chat(a, b)["chat"]["messages"][1]["wasRead"], true) << "the sender sees it read";

    // The bracketed form is accepted too. Deleting "one" hides it from b's chat and poll but not
    // from a's chat.
    EXPECT_EQ(mark(b, "[" + one + "]", 1), Json::object());
    EXPECT_EQ(texts(chat(b, a)["chat"]["messages"]), std::vector<std::string>{"two"});
    EXPECT_EQ(texts(chat(a, b)["chat"]["messages"]), (std::vector<std::string>{"two", "one"}));
    EXPECT_EQ(texts(poll(b, 0)["messages"]), std::vector<std::string>{"two"});
    // a deletes "two" in its own view only. a keeps "one", and b's chat counts the one message it
    // has not deleted.
    EXPECT_EQ(mark(a, two, 1), Json::object());
    EXPECT_EQ(texts(chat(a, b)["chat"]["messages"]), std::vector<std::string>{"one"});
    EXPECT_EQ(chats(b)[0]["numMessages"], 1);
}

TEST_F(MessageCommands, ChatsComeLatestConversationFirstWhateverTheUsersIds) {
    const std::string me = newUser();
    std::vector<std::string> others;
    for (int i = 0; i < 6; ++i)
        others.push_back(newUser());
    // Written to in turn, then the second and the fifth again, one of them by the other side.
    for (const auto& other : others)
        send(me, other, "hello " + other);
    send(others[1], me, "back to you");
    send(me, others[4], "once more");
    // others[4] came last, then others[1] wrote back, and the other four follow in reverse order
    // of their first message: 5, 3, 2, 0.
    const std::vector<std::string> expected{others[4], others[1], others[5], others[3], others[2], others[0]};

    std::vector<std::string> got, newest;
    for (const Json& chat : chats(me)) {
        got.push_back(chat["user"]["userId"]);
        // at(0) throws if a chat comes without messages, so the check fails instead of reading
        // past the end.
        newest.push_back(texts(chat["messages"]).at(0));
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(newest, (std::vector<std::string>{"once more", "back to you", "hello " + others[5],
                                                "hello " + others[3], "hello " + others[2], "hello " + others[0]}));
}

TEST_F(MessageCommands, FeedbackToTheOwnerIsASystemChat) {
    std::string a = newUser();
    // A message to "_OWNER" with type 2 and rating 5 is stored as feedback and shows up as a
    // system chat.
    EXPECT_EQ(send(a, "_OWNER", "Great app & more", "text/plain", 2, 5), Json::object());
    Json list = chats(a);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["user"]["userId"], "_OWNER");
    EXPECT_EQ(list[0]["isSystem"], true);
    EXPECT_EQ(list[0]["messages"][0]["messageType"], 2);
    EXPECT_EQ(list[0]["messages"][0]["message"], "Great app & more");
}

TEST_F(MessageCommands, FeedbackKindsAndStarsOutsideTheirRangesAreRefused) {
    std::string a = newUser();
    struct Case {
        int type, rating;
        bool accepted;
    } cases[] = {{0, 0, true},  {1, 0, true},   {2, 3, true},  {4, 5, true},  {3, 0, false},
                 {5, 1, false}, {-1, 0, false}, {4, 6, false}, {4, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.rating));
        Json reply = send(a, "_OWNER", "kind", "text/plain", c.type, c.rating);
        if (c.accepted)
            EXPECT_EQ(reply, Json::object());
        else
            EXPECT_EQ(reply["error"], "BAD_REQUEST");
    }
    // The service's own store must hold exactly the four accepted sends; a refused send leaves
    // nothing behind.
    EXPECT_EQ(service().messagesTo(app(), "_OWNER").size(), 4u);
}

TEST_F(MessageCommands, BlockedSendersAreNotDelivered) {
    std::string a = newUser(), b = newUser();
    // b blocks a. a's send is still answered {}, but nothing reaches b's poll or chats, while a's
    // own chat keeps the message.
    kit("command=setUserRelation" + kv() + as(b) + "&otherAppId=" + app() + "&otherUserId=" + a +
        "&type=b&value=1&v=2");
    EXPECT_EQ(send(a, b, "let me in"), Json::object());
    EXPECT_EQ(poll(b, 0)["messages"], Json::array());
    EXPECT_EQ(chats(b), Json::array());
    EXPECT_EQ(texts(chat(a, b)["chat"]["messages"]), std::vector<std::string>{"let me in"});
}

TEST_F(MessageCommands, ImageMessageIsStoredAndDelivered) {
    std::string a = newUser(), b = newUser();
    // The lengths are given because the image ends in a zero byte, which a plain char pointer
    // would cut off: 8 header bytes, " big " and 3 more make 16.
    const std::string image("\xFF\xD8\xFF\xFB\xEF\xBE\xFF\xD8 big \xFF\xD9\x00", 16),
        small("\xFF\xD8\xFF\xFB\xEF\xFF\xD9\x01", 8);
    auto body = [&](const std::string& imageText) {
        return "command=sendImageMessage&appId=" + app() + "&userId=" + b + "&senderAppId=" + app() +
               "&senderUserId=" + a + "&image=" + imageText + "&smallImage=" + kitBase64(small);
    };
    // The url in the reply names the stored picture, and fetching it must return the same 16
    // bytes.
    Json reply = post(body(kitBase64(image)));
    ASSERT_TRUE(reply["url"].is_string()) << reply;
    EXPECT_EQ(fetch(reply["url"]), image);

    Json m = poll(b, 0)["messages"];
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0]["contentType"], "image");
    // The delivered message carries the picture's url as its text and the small copy's url in
    // extraData.
    EXPECT_EQ(m[0]["message"], reply["url"]);
    EXPECT_EQ(fetch(m[0]["extraData"]), small);

    // The standard alphabet, unescaped: the form decoder turns its "+" into blanks.
    std::string standard = "/9j/++++/9ggYmlnIP/ZAA==";
    // This text must store the same 16 bytes as the kit's own encoding, and text that is not
    // encoding at all is refused.
    Json plain = post(body(standard));
    ASSERT_TRUE(plain["url"].is_string()) << plain;
    EXPECT_EQ(fetch(plain["url"]), image);
    EXPECT_EQ(error(post(body("***"))), "BAD_REQUEST");
}

// A reply lost on its way back: the command ran, the client heard nothing and sends the same request
// again, tag and all. The service answers it as it answered the first time and keeps one message.
TEST_F(MessageCommands, ARequestSentAgainWithItsTagRunsOnce) {
    std::string a = newUser(), b = newUser();
    const std::string query = "command=sendMessage" + kv() + "&appId=" + app() + "&userId=" + b +
                              "&message=once&senderAppId=" + app() + "&senderUserId=" + a +
                              "&contentType=text/plain&messageType=0&rating=0";
    // The command runs, then its reply is dropped, so the client sees only a transport failure.
    service().addFault({"sendMessage", Fault::Kind::RunThenDrop, ""});
    // The one time stamp is reused for every send after it, which makes the tag identical each
    // time.
    double ts = nextTimestamp();
    EXPECT_EQ(kit(query, ts), "transport failure");
    EXPECT_EQ(texts(chat(b, a)["chat"]["messages"]), std::vector<std::string>{"once"}) << "it ran before the drop";

    // Each re-send is answered as the first was and stores nothing new, as the chat after it
    // shows.
    EXPECT_EQ(kit(query, ts), Json::object());
    EXPECT_EQ(kit(query, ts), Json::object());
    EXPECT_EQ(texts(chat(b, a)["chat"]["messages"]), std::vector<std::string>{"once"});
    // The same words with a time stamp of their own are a new message; so is a tag another user sent.
    EXPECT_EQ(kit(query), Json::object());
    const std::string fromB = "command=sendMessage" + kv() + "&appId=" + app() + "&userId=" + a +
                              "&message=once&senderAppId=" + app() + "&senderUserId=" + b +
                              "&contentType=text/plain&messageType=0&rating=0";
    EXPECT_EQ(kit(fromB, ts), Json::object());
    // The three copies are the first send, the send with its own time stamp, and the one b sent
    // under the same tag.
    EXPECT_EQ(texts(chat(b, a)["chat"]["messages"]), (std::vector<std::string>{"once", "once", "once"}));
}

TEST_F(MessageCommands, APictureFormSentAgainIsStoredOnce) {
    std::string a = newUser(), b = newUser();
    // As the kit closes the form: its time and the number drawn for this send.
    auto form = [&](const char* sendId) {
        return "command=sendImageMessage&appId=" + app() + "&userId=" + b + "&senderAppId=" + app() +
               "&senderUserId=" + a + "&image=" + kitBase64("\xFF\xD8\xFF one \xFF\xD9") +
               "&ts=1700000000.250000&sendId=" + sendId;
    };
    service().addFault({"sendImageMessage", Fault::Kind::RunThenDrop, ""});
    // The dropped first send ran. The second send, with the same sendId, must be answered with the
    // url the first one stored.
    EXPECT_EQ(post(form("00000000000000a1")), "transport failure");
    Json again = post(form("00000000000000a1"));
    ASSERT_TRUE(again["url"].is_string()) << again;
    Json messages = poll(b, 0)["messages"];
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["message"], again["url"]) << "the answer names the picture the first request stored";
    // The same picture sent again on purpose is a second message.
    Json second = post(form("00000000000000b2"));
    ASSERT_TRUE(second["url"].is_string()) << second;
    EXPECT_NE(second["url"], again["url"]);
    EXPECT_EQ(poll(b, 0)["messages"].size(), 2u);
}

// A text too long for a request line comes as a form, closed as the kit closes one: the fetcher's re-send
// of it after a lost answer is stored once, a second send of the same words is a message of its own.
TEST_F(MessageCommands, ALongTextFormSentAgainIsStoredOnce) {
    std::string a = newUser(), b = newUser();
    std::string words;
    // 1000 percent triples make 9000 characters of query for the message alone, which is long
    // enough that it is sent as a form.
    for (int i = 0; i < 1000; ++i)
        words += "%E4%B8%AD";
    auto form = [&](const char* sendId) {
        return "command=sendMessage" + kv() + "&appId=" + app() + "&userId=" + b + "&message=" + words +
               "&senderAppId=" + app() + "&senderUserId=" + a +
               "&contentType=text/plain&messageType=0&rating=0&ts=1700000000.250000&sendId=" + sendId;
    };
    service().addFault({"sendMessage", Fault::Kind::RunThenDrop, ""});
    EXPECT_EQ(post(form("00000000000000c3")), "transport failure");
    // The re-send with the same sendId is answered {} and stores nothing. A new sendId then adds
    // the second message.
    EXPECT_EQ(post(form("00000000000000c3")), Json::object());
    Json messages = poll(b, 0)["messages"];
    ASSERT_EQ(messages.size(), 1u);
    // Each triple decodes to one byte, so the stored message must be these 3000 bytes.
    std::string chinese;
    for (int i = 0; i < 1000; ++i)
        chinese += "\xE4\xB8\xAD";
    EXPECT_EQ(messages[0]["message"], chinese);
    EXPECT_EQ(post(form("00000000000000d4")), Json::object());
    EXPECT_EQ(poll(b, 0)["messages"].size(), 2u);
}

// A message sent under the sender's own id is one message for good: sent again under that id with a new
// time stamp, after the sender's own record of answers has moved on, it is answered as the first was and
// stored once; the same words under another id are a second message. The chat names each message's id.
TEST_F(MessageCommands, AMessageSentAgainUnderItsIdIsStoredOnceHoweverLateItComes) {
    std::string a = newUser(), b = newUser();
    auto text = [&](const std::string& id) {
        return kit("command=sendMessage" + kv() + "&appId=" + app() + "&userId=" + b + "&message=ok&senderAppId=" +
                   app() + "&senderUserId=" + a + "&contentType=text/plain&messageType=0&rating=0&sendId=" + id);
    };
    auto photo = [&](const std::string& id) {
        return post("command=sendImageMessage&appId=" + app() + "&userId=" + b + "&senderAppId=" + app() +
                    "&senderUserId=" + a + "&image=" + kitBase64("\xFF\xD8\xFF one \xFF\xD9") +
                    "&ts=1700000000.250000&sendId=" + id);
    };
    EXPECT_EQ(text("e1"), Json::object());
    Json first = photo("p1");
    ASSERT_TRUE(first["url"].is_string()) << first;
    // More of the sender's own writes than the record of answers keeps for one user.
    for (int i = 0; i < 300; ++i)
        ASSERT_FALSE(kit("command=setScore" + kv() + as(a) + "&level=7&score=" + std::to_string(i)).contains("error"));
    // After 300 other writes by a, the same sendId is still recognised and answered {} without
    // storing again.
    EXPECT_EQ(text("e1"), Json::object());
    EXPECT_EQ(photo("p1")["url"], first["url"]) << "the photo sent again is answered with the stored one";
    EXPECT_EQ(text("e2"), Json::object());
    // Newest first, the chat holds e2, p1 and e1, once each: the repeated e1 and p1 added nothing.
    Json messages = chat(b, a)["chat"]["messages"];
    ASSERT_EQ(messages.size(), 3u) << messages;
    std::vector<std::string> ids;
    for (const Json& m : messages)
        ids.push_back(m.value("sendId", ""));
    EXPECT_EQ(ids, (std::vector<std::string>{"e2", "p1", "e1"}));
    // An id too long to be one is refused, not stored.
    EXPECT_EQ(text(std::string(65, 'x')), (Json{{"error", "BAD_REQUEST"}}));
}

// Forms well past the 8 KB a plain form reader accepts: photo-sized pictures reach the commands and are
// served back whole.
TEST_F(MessageCommands, PhotoSizedPicturesArriveWhole) {
    std::string a = newUser(), b = newUser();
    // 204800 bytes, twenty-five times the 8 KB limit.
    std::string photo(200 * 1024, '\0');
    // Shift-and-xor steps from a fixed seed give the same pseudo-random bytes on every run, so a
    // failure repeats.
    uint32_t state = 2463534242u;
    for (char& c : photo) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        c = static_cast<char>(state);
    }
    // Gives the photo the same leading bytes as the accepted pictures elsewhere in these tests, so
    // the format check lets it through.
    photo.replace(0, 3, "\xFF\xD8\xFF");
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"image message", "command=sendImageMessage&appId=" + app() + "&userId=" + b + "&senderAppId=" + app() +
                              "&senderUserId=" + a + "&image=" + kitBase64(photo)},
        {"profile photo",
         "command=savePhoto&appId=" + app() + "&deviceId=dev-photo&clientType=1&build=2.5.7&image=" + kitBase64(photo)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json reply = post(c.body);
        ASSERT_TRUE(reply["url"].is_string()) << reply;
        std::optional<std::string> served = fetch(reply["url"]);
        ASSERT_TRUE(served);
        // The comparison is wrapped in EXPECT_TRUE, so a mismatch prints only the size and not 200
        // KB of bytes.
        EXPECT_TRUE(*served == photo) << served->size() << " bytes served";
    }
}

TEST_F(MessageCommands, MessagePicturesAreJpegWithTheSmallCopyBesideThem) {
    std::string a = newUser(), b = newUser();
    const std::string jpeg("\xFF\xD8\xFF\xE0 whole \xFF\xD9", 13), small("\xFF\xD8\xFF\xE0 small \xFF\xD9", 13);
    auto body = [&](const std::string& image, const std::string& smallImage) {
        std::string b64small = smallImage.empty() ? std::string() : kitBase64(smallImage);
        return "command=sendImageMessage&appId=" + app() + "&userId=" + b + "&senderAppId=" + app() +
               "&senderUserId=" + a + "&image=" + kitBase64(image) + "&smallImage=" + b64small;
    };
    // A picture with another header is refused, and so is a small copy with another header beside
    // a good picture.
    EXPECT_EQ(error(post(body("\x89PNG\r\n\x1A\n not a jpeg", ""))), "BAD_REQUEST");
    EXPECT_EQ(error(post(body(jpeg, "GIF89a"))), "BAD_REQUEST");
    Json withSmall = post(body(jpeg, small));
    ASSERT_TRUE(withSmall["url"].is_string()) << withSmall;
    const std::string url = withSmall["url"];
    ASSERT_EQ(url.substr(url.size() - 4), ".jpg");
    EXPECT_EQ(fetch(url), jpeg);
    // The small copy is served at the picture's url with "_small" put before ".jpg".
    EXPECT_EQ(fetch(url.substr(0, url.size() - 4) + "_small.jpg"), small);
    Json alone = post(body(jpeg, ""));
    ASSERT_TRUE(alone["url"].is_string()) << alone;
    const std::string lone = alone["url"];
    EXPECT_EQ(fetch(lone), jpeg);
    // Without a small copy, nothing is served at that name.
    EXPECT_EQ(fetch(lone.substr(0, lone.size() - 4) + "_small.jpg"), std::nullopt);
}

TEST_F(MessageCommands, ChatPagesFollowTheApplicationsPageSize) {
    std::string a = newUser(), b = newUser();
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(send(a, b, std::string("m").append(std::to_string(i))), Json::object());
    // With no page size configured, a page holds up to twenty messages, so all seven fit.
    EXPECT_EQ(chat(b, a)["chat"]["messages"].size(), 7u) << "twenty when the application names no page size";
    service().setAppConfiguration(app(), R"({"appName":"Velkora Demo","maxMessagesPerUpdate":5})");
    // With a page size of 5, the first page holds m6 to m2. Offset 4 skips m6 to m3 and leaves the
    // three oldest, a short page.
    EXPECT_EQ(texts(chat(b, a)["chat"]["messages"]), (std::vector<std::string>{"m6", "m5", "m4", "m3", "m2"}));
    EXPECT_EQ(texts(chat(b, a, 4)["chat"]["messages"]), (std::vector<std::string>{"m2", "m1", "m0"}));
}

TEST_F(MessageCommands, WelcomeMessagesReachNewUsersOnlyWhereTheServiceIsToldTo) {
    EXPECT_EQ(poll(newUser(), 0)["messages"], Json::array());
    ServiceOptions options;
    options.welcomeNewUsers = true;
    // Only a service started with welcomeNewUsers seeds new users with messages; the fixture's own
    // service, checked just before, gives none.
    Service welcoming(options);
    ASSERT_TRUE(welcoming.start());
    // The command the kit sends makes the user and delivers the seed's messages over three days.
    auto reply = welcoming.answer(
        "GET", tagRequestText(welcoming.endpoint() + "?command=createUser&clientType=1&build=2.5.7&appId=" + app() +
                                  "&clientVersion=15&test=0",
                              nextTimestamp())
                   .substr(welcoming.baseUrl().size()));
    Json made = Json::parse(reply.body);
    const std::string fresh = made.value("userId", "");
    ASSERT_FALSE(fresh.empty()) << reply.body;
    auto rows = welcoming.selectRows("SELECT sender_user_id, time FROM messages WHERE recipient_user_id = ? AND "
                                     "is_system = 0 ORDER BY change_number",
                                     {fresh});
    ASSERT_GE(rows.size(), 3u);
    // The seeded messages span more than 86400 seconds from first to last, and their change
    // numbers follow their times.
    EXPECT_GT(std::stod(rows.back()[1]) - std::stod(rows.front()[1]), 86400.0);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(std::stod(rows[i - 1][1]), std::stod(rows[i][1])) << "numbered in the order of their times";
}

} // namespace
} // namespace velkora::service::testing
