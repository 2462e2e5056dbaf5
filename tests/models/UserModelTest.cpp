/*
 * Checks the user model and its parser: how parseUser reads each key of a user entry, how replies
 * about one id update a single object held by VelkoraUsersRepository, and what queries and copies
 * a VelkoraUserInternal offers. Parsed users are registered by id, so a later reply with the same
 * userId returns the same object, updated in place. Fields follow different rules: some are
 * overwritten or cleared, some are kept when their key is absent, and some only rise. The fixture
 * resets the repository before every test, so objects registered by one test do not leak into the
 * next. Other tests build VelkoraUserInternal directly to check sized photo addresses, equality,
 * copies and the cached values that list views read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "ModelsTestSupport.h"
#include "data/VelkoraUsersRepository.h"
#include "platform/foundation/Log.h"
#include "platform/services/OutsideEndpoints.h"
#include "server/VelkoraReplyParsers.h"

using namespace velkora;
using velkora::test::json;

namespace {

class UserModelTest : public ::testing::Test {
protected:
    void SetUp() override { VelkoraUsersRepository::instance().reset(); }
};

}  // namespace

TEST_F(UserModelTest, NullOrMissingUserIdLogsTheEntryAndGivesNothing) {
    foundation::Log::Capture log;
    EXPECT_EQ(parseUser(json(R"({"userId": null, "firstName": "Ann"})")), nullptr);
    EXPECT_TRUE(log.contains("Velkora - parse user failed. uId is nil. "));
    // The failure line carries the rejected entry, so its other fields, such as the name, appear
    // in the log.
    EXPECT_TRUE(log.contains("Ann"));
    EXPECT_EQ(parseUser(json(R"({"firstName": "Ann"})")), nullptr);
    // An id of the wrong type is no id.
    EXPECT_EQ(parseUser(json(R"({"userId": 17})")), nullptr);
    // A bare string is not an object and fails the same way, which adds the fourth failure line.
    EXPECT_EQ(parseUser(json(R"("u1")")), nullptr);
    EXPECT_EQ(log.count("uId is nil"), 4u);
    // Failed entries register nothing in the repository.
    EXPECT_TRUE(VelkoraUsersRepository::instance().users().empty());
}

TEST_F(UserModelTest, EveryFieldIsReadFromItsKey) {
    auto u = parseUser(json(R"({
        "userId": "u1", "appId": "A", "firstName": "Ann", "lastName": "Lee", "photoUrl": "http://p/1.jpg",
        "email": "a@b.co", "city": "Oslo", "state": "S", "country": "NO", "zipcode": "0150",
        "followers": 3, "following": "4", "feeds": 5, "customString1": "bio", "customString2": "c2",
        "customString3": "c3", "facebookId": 12345678901234, "twitterId": "987",
        "customFloat1": 1.5, "customFloat3": "2.25", "age": 31, "gender": "f", "data": "d",
        "location": {"longitude": 10.75, "latitude": 59.91, "distance": 1200},
        "isBlocked": true, "isReported": 1, "isFavorite": false, "score": 40, "coins": 7,
        "stickerPackIds": [1, "2", "x", 3]})"));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->userId(), "u1");
    EXPECT_EQ(u->appId(), "A");
    EXPECT_EQ(u->firstName(), "Ann");
    EXPECT_EQ(u->lastName(), "Lee");
    EXPECT_EQ(u->userPhotoUrl(), "http://p/1.jpg");
    EXPECT_EQ(u->email(), "a@b.co");
    EXPECT_EQ(u->city(), "Oslo");
    EXPECT_EQ(u->state(), "S");
    EXPECT_EQ(u->country(), "NO");
    EXPECT_EQ(u->zipcode(), "0150");
    EXPECT_EQ(u->numFollowers(), 3);
    // Numeric keys accept numeric strings: "4" here, "987" for twitterId and "2.25" for
    // customFloat3.
    EXPECT_EQ(u->numFollowing(), 4);
    EXPECT_EQ(u->numFeeds(), 5);
    EXPECT_EQ(u->customString1(), "bio");
    EXPECT_EQ(u->customString3(), "c3");
    // This facebookId is larger than 32 bits can hold and still comes back whole.
    EXPECT_EQ(u->facebookId(), 12345678901234);
    EXPECT_EQ(u->twitterId(), 987);
    EXPECT_TRUE(u->isCustomFloat1Set());
    EXPECT_DOUBLE_EQ(u->customFloat1(), 1.5);
    // customFloat2 had no key, so its set flag stays false while the other two are marked set.
    EXPECT_FALSE(u->isCustomFloat2Set());
    EXPECT_TRUE(u->isCustomFloat3Set());
    EXPECT_DOUBLE_EQ(u->customFloat3(), 2.25);
    EXPECT_TRUE(u->isAgeSet());
    EXPECT_EQ(u->age(), 31);
    EXPECT_EQ(u->gender(), "f");
    EXPECT_EQ(u->data(), "d");
    ASSERT_NE(u->location(), nullptr);
    EXPECT_DOUBLE_EQ(u->location()->longitude(), 10.75);
    EXPECT_DOUBLE_EQ(u->location()->latitude(), 59.91);
    EXPECT_DOUBLE_EQ(u->location()->distance(), 1200);
    EXPECT_TRUE(u->isBlockedByCurrentUser());
    EXPECT_TRUE(u->isReportedByCurrentUser());
    EXPECT_FALSE(u->isFavorite());  // "isFavorite": false is not a follow
    EXPECT_EQ(u->score(), 40);
    EXPECT_EQ(u->coins(), 7);
    // Non-numeric entries such as "x" are skipped and numeric strings are converted, which keeps
    // the rest in order.
    EXPECT_EQ(u->stickerPackIds(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(UserModelTest, OneIdIsOneObjectUpdatedInPlace) {
    auto first = parseUser(json(R"({"userId": "u1", "firstName": "Ann", "lastName": "Lee", "score": 25,
                                    "coins": 9, "isFavorite": true, "age": 30, "location": {"longitude": 1}})"));
    auto second = parseUser(json(R"({"userId": "u1", "firstName": "Anna", "score": 10, "coins": 12,
                                     "isBlocked": false, "isReported": false})"));
    // The second reply returns the same object as the first, changed in place.
    ASSERT_EQ(first, second);
    EXPECT_EQ(first->firstName(), "Anna");
    EXPECT_EQ(first->lastName(), std::nullopt);  // a name key missing from a reply clears the name
    EXPECT_EQ(first->score(), 25);               // scores and coins only grow
    // Score 25 then 10 stays at 25, while coins 9 then 12 become 12: each keeps the larger of the
    // stored and the new value.
    EXPECT_EQ(first->coins(), 12);
    // The second reply names isBlocked and isReported, so it describes the relation, and its
    // missing isFavorite reads as false.
    EXPECT_FALSE(first->isFavorite());           // the relation without the follow: unfollowed meanwhile
    EXPECT_TRUE(first->isAgeSet());              // absent: the age stays
    EXPECT_EQ(first->age(), 30);
    ASSERT_NE(first->location(), nullptr);       // absent: the location stays
    EXPECT_DOUBLE_EQ(first->location()->longitude(), 1);
    // Looking the id up in the repository gives that same object.
    EXPECT_EQ(VelkoraUsersRepository::instance().userWithId("u1"), first);
}

TEST_F(UserModelTest, FollowBlockAndReportFlagsChangeOnlyWithARelationTheReplyDescribes) {
    // Each reply is parsed after the previous one, on the same user.
    struct Step {
        const char* reply;
        bool favorite, blocked, reported;
    } steps[] = {
        {R"("isFavorite": true, "isBlocked": false, "isReported": false)", true, false, false},
        {R"("firstName": "Ann")", true, false, false},                       // no relation: all stay
        {R"("isFavorite": false, "isBlocked": true)", false, true, false},    // false reads false
        {R"("isFavorite": 1, "isReported": true)", true, true, true},         // absent isBlocked stays
        {R"("city": "Oslo")", true, true, true},                               // no relation: all stay
        {R"("isBlocked": false, "isReported": false)", false, false, false}, // no follow named: unfollowed
        {R"("isFavorite": "1")", true, false, false},
        {R"("isFavorite": null, "isReported": 0)", false, false, false},
    };
    // A reply that names any of isFavorite, isBlocked or isReported describes the relation:
    // isFavorite then takes its value, with absent or null reading as false, while isBlocked and
    // isReported change only when named; 1 and "1" read as true and 0 as false.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.reply);
        // Each step wraps its keys in an entry for u1, so every step updates the one object
        // created by the first.
        auto u = parseUser(json(std::string(R"({"userId": "u1", )") + step.reply + "}"));
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->isFavorite(), step.favorite);
        EXPECT_EQ(u->isBlockedByCurrentUser(), step.blocked);
        EXPECT_EQ(u->isReportedByCurrentUser(), step.reported);
    }
}

TEST_F(UserModelTest, ReferenceEntriesOnlyPointAtKnownUsers) {
    auto known = parseUser(json(R"({"userId": "u1", "firstName": "Ann"})"));
    auto ref = parseUser(json(R"({"userId": "u1", "isIdentifier": true, "firstName": "Other"})"));
    // An entry marked isIdentifier for a known id returns the known object and ignores its other
    // fields, so the name stays Ann.
    EXPECT_EQ(ref, known);
    EXPECT_EQ(known->firstName(), "Ann");
    // Not seen before: parsed like any other entry.
    auto fresh = parseUser(json(R"({"userId": "u2", "isIdentifier": true, "firstName": "Bo"})"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->userId(), "u2");
    EXPECT_EQ(fresh->firstName(), "Bo");
}

TEST_F(UserModelTest, WrongJsonTypesReadAsAbsent) {
    auto u = parseUser(json(R"({"userId": "u1", "firstName": 12, "lastName": ["x"], "followers": {"a": 1},
                               "facebookId": [1], "age": null, "customFloat1": "abc", "location": "here",
                               "isFavorite": null, "score": "lots", "stickerPackIds": "1,2"})"));
    ASSERT_NE(u, nullptr);
    // A key of the wrong JSON type reads as if it were absent: text becomes nullopt, counts 0,
    // flags false, the location null and a null age leaves the age unset.
    EXPECT_EQ(u->firstName(), std::nullopt);
    EXPECT_EQ(u->lastName(), std::nullopt);
    EXPECT_EQ(u->numFollowers(), 0);
    EXPECT_EQ(u->facebookId(), 0);
    EXPECT_FALSE(u->isAgeSet());
    EXPECT_FALSE(u->isCustomFloat1Set());
    EXPECT_EQ(u->location(), nullptr);
    EXPECT_FALSE(u->isFavorite());
    EXPECT_EQ(u->score(), 0);
    EXPECT_TRUE(u->stickerPackIds().empty());
}

TEST_F(UserModelTest, NewUserFromTheMapHasNoIdUntilParsed) {
    auto& repo = VelkoraUsersRepository::instance();
    // Asking for an unknown id creates and registers an empty user whose userId stays unset until
    // a parser fills it.
    auto u = repo.userWithId("u9");
    EXPECT_EQ(u->userId(), std::nullopt);
    EXPECT_EQ(repo.userWithId("u9"), u);
    repo.reset();
    // reset() forgets the registered object, so the next lookup creates a new one.
    EXPECT_NE(repo.userWithId("u9"), u);
}

TEST_F(UserModelTest, SizedPhotoAddresses) {
    // The Graph base is set for this test and reset at its end, so the address built here does not
    // reach other tests.
    services::OutsideEndpoints::setBase(services::OutsideEndpoints::Service::FacebookGraph,
                                        std::string("https://graph.facebook.com"));
    struct Case {
        const char* photo;
        int64_t facebookId;
        float w, h;
        const char* expected;
    } cases[] = {
        {"https://pbs.twimg.com/profile_images/1/me_normal.jpg", 0, 50, 50,
         "https://pbs.twimg.com/profile_images/1/me.jpg"},
        {"https://pbs.twimg.com/a_normal/b_normal.png", 42, 50, 50, "https://pbs.twimg.com/a/b.png"},
        {"https://scontent.xx.fbcdn.net/v/p.jpg", 1234, 100.9f, 80.2f,
         "https://graph.facebook.com/1234/picture?width=100&height=80"},
        {"https://scontent.xx.fbcdn.net/v/p.jpg", 1234, 0, 80, "https://graph.facebook.com/1234/picture"},
        {"https://scontent.xx.fbcdn.net/v/p.jpg", 2147483647, 100, 80, "https://scontent.xx.fbcdn.net/v/p.jpg"},
        {"https://scontent.xx.fbcdn.net/v/p.jpg", 0, 100, 80, "https://scontent.xx.fbcdn.net/v/p.jpg"},
        {"https://example.com/fbcdn.net/p.jpg", 1234, 100, 80, "https://example.com/fbcdn.net/p.jpg"},
        {"https://cdn.example.com/me_normal.jpg", 0, 50, 50, "https://cdn.example.com/me_normal.jpg"},
    };
    // On the Twitter image host, "_normal" is removed from every path part whatever the size; on a
    // Facebook CDN host with a facebookId, the address becomes the Graph picture address with the
    // sizes truncated (100.9 and 80.2 give 100 and 80) and no query when a size is 0; an id of 0,
    // the CDN name in the path only, or any other host leaves the address unchanged.
    for (const auto& c : cases) {
        VelkoraUserInternal u;
        u.setUserPhotoUrl(std::string(c.photo));
        u.setFacebookId(c.facebookId);
        EXPECT_EQ(u.getSizedPhotoUrl(c.w, c.h), c.expected) << c.photo << " " << c.facebookId;
    }
    VelkoraUserInternal none;
    // With no photo URL there is no sized address at all.
    EXPECT_EQ(none.getSizedPhotoUrl(10, 10), std::nullopt);
    services::OutsideEndpoints::reset();
}

TEST_F(UserModelTest, QueriesOfAUser) {
    VelkoraUserInternal u;
    EXPECT_TRUE(u.isAnonymous());
    u.setFirstName(std::string(" \n\t"));
    u.setLastName(std::string("\r\n "));
    // Names made only of whitespace count as empty, so the user is still anonymous.
    EXPECT_TRUE(u.isAnonymous());
    EXPECT_FALSE(u.hasPhoto(1));
    u.setLastName(std::string(" Lee"));
    EXPECT_FALSE(u.isAnonymous());
    // With neither a photo URL nor a facebookId, hasPhoto is false for 0 as well as for 1.
    EXPECT_FALSE(u.hasPhoto(0));
    u.setFacebookId(5);
    // A facebookId alone is enough for 1 but not for 2; adding a photo URL also satisfies 2.
    EXPECT_TRUE(u.hasPhoto(1));
    EXPECT_FALSE(u.hasPhoto(2));
    u.setUserPhotoUrl(std::string("http://p"));
    EXPECT_TRUE(u.hasPhoto(2));
    EXPECT_FALSE(u.isKnownGender());
    u.setGender(std::string("m"));
    EXPECT_TRUE(u.isKnownGender());
    u.setUserId(std::string("test-7"));
    // The id "test-7" counts as a test user, and "_OWNER" as the app owner.
    EXPECT_TRUE(u.isTestUser());
    EXPECT_FALSE(u.isAppOwner());
    u.setUserId(std::string("_OWNER"));
    EXPECT_TRUE(u.isAppOwner());
    // description puts the first and last names after fixed labels exactly as they are stored,
    // whitespace included.
    EXPECT_EQ(u.description(), "First Name= \n\t lastName= Lee");
}

TEST_F(UserModelTest, EqualityIsByUserId) {
    auto a = std::make_shared<VelkoraUserInternal>();
    auto b = std::make_shared<VelkoraUserInternal>();
    EXPECT_FALSE(a->isEqual(b));  // no ids: only the same object is equal
    EXPECT_TRUE(a->isEqual(a));
    // A null argument is never equal.
    EXPECT_FALSE(a->isEqual(nullptr));
    a->setUserId(std::string("u1"));
    b->setUserId(std::string("u1"));
    EXPECT_TRUE(a->isEqual(b));
    // Users that are equal also hash alike, since the hash comes from the id.
    EXPECT_EQ(a->hash(), b->hash());
}

TEST_F(UserModelTest, SettersMarkValuesAndCopiesKeepTheMarks) {
    VelkoraUserInternal u;
    u.setIsAgeSet(true);
    // Marking the age as set without giving a value leaves it at 0.
    EXPECT_EQ(u.age(), 0);
    u.setIsAgeSet(false);
    u.setCustomFloat2(4.5);
    EXPECT_TRUE(u.isCustomFloat2Set());
    u.setUserId(std::string("u1"));
    auto loc = std::make_shared<VelkoraLocation>();
    loc->setLatitude(3);
    u.setLocation(loc);
    u.setStickerPackIds({4, 5});
    auto c = u.copy();
    // The copy keeps each set flag as it was, the unset age and the set customFloat2 alike.
    EXPECT_FALSE(c->isAgeSet());
    EXPECT_TRUE(c->isCustomFloat2Set());
    EXPECT_DOUBLE_EQ(c->customFloat2(), 4.5);
    EXPECT_EQ(c->userId(), "u1");
    ASSERT_NE(c->location(), nullptr);
    EXPECT_NE(c->location(), loc);  // a copy of the location, not the same record
    EXPECT_DOUBLE_EQ(c->location()->latitude(), 3);
    EXPECT_EQ(c->stickerPackIds(), (std::vector<int32_t>{4, 5}));
}

// Lists of many users read a user's place, id hash and name test from copies kept in the record; each
// setter must keep its copy true, and a copy of the record must carry them.
TEST_F(UserModelTest, WhatListsReadOfAUserFollowsItsSetters) {
    struct NameCase {
        OptionalText first, last;
        bool anonymous;
    };
    const NameCase names[] = {
        {std::nullopt, std::nullopt, true}, {std::string(" \t"), std::string("\n"), true},
        {std::string("Ana"), std::nullopt, false}, {std::nullopt, std::string("Silva"), false},
        {std::string(" "), std::string("x"), false},
    };
    // Each case sets a first name and then replaces it, so isAnonymous must follow the latest
    // setter; a last name is then set and removed again, so the copy must carry the restored
    // answer.
    for (const NameCase& c : names) {
        VelkoraUserInternal u;
        u.setFirstName(std::string("Someone"));
        u.setFirstName(c.first);
        u.setLastName(c.last);
        EXPECT_EQ(u.isAnonymous(), c.anonymous) << c.first.value_or("(none)") << "/" << c.last.value_or("(none)");
        u.setLastName(std::string("Named"));
        EXPECT_FALSE(u.isAnonymous());
        u.setLastName(c.last);
        EXPECT_EQ(u.copy()->isAnonymous(), c.anonymous);
    }

    VelkoraUserInternal u;
    EXPECT_FALSE(u.hasUserId());
    // With no id the hash is that of the empty string, the same value a cleared id goes back to
    // below.
    EXPECT_EQ(u.hash(), std::hash<std::string_view>()(""));
    EXPECT_EQ(u.place(), nullptr);
    u.setUserId(std::string("5eed00001234567"));
    EXPECT_TRUE(u.hasUserId());
    // The hash is std::hash of the id string itself.
    EXPECT_EQ(u.hash(), std::hash<std::string_view>()("5eed00001234567"));
    auto loc = std::make_shared<VelkoraLocation>();
    loc->setLatitude(38.7);
    loc->setLongitude(-9.1);
    loc->setDistance(120.5);
    u.setLocation(loc);
    // place() holds its own latitude, longitude and distance, taken from the location when it is
    // set.
    ASSERT_NE(u.place(), nullptr);
    EXPECT_EQ(u.place()->latitude, 38.7);
    EXPECT_EQ(u.place()->longitude, -9.1);
    EXPECT_EQ(u.place()->distance, 120.5);
    auto c = u.copy();
    ASSERT_NE(c->place(), nullptr);
    EXPECT_EQ(c->place()->distance, 120.5);
    EXPECT_EQ(c->hash(), u.hash());
    // Clearing the location clears place() as well.
    u.setLocation(nullptr);
    EXPECT_EQ(u.place(), nullptr);
    u.setUserId(std::nullopt);
    EXPECT_FALSE(u.hasUserId());
    EXPECT_EQ(u.hash(), std::hash<std::string_view>()(""));
}

namespace {
// Supplies fixed names, photos, places and an email for each identity source; only userInfoSource_
// varies between rows.
struct FakeUserInfo {
    int userInfoSource_ = 0;
    int userInfoSource() const { return userInfoSource_; }
    OptionalText fbFirstName() const { return "FbF"; }
    OptionalText fbLastName() const { return "FbL"; }
    OptionalText fbPhoto() const { return "fbphoto"; }
    OptionalText fbLocation() const { return "FbCity"; }
    OptionalText twitterName() const { return "Tw"; }
    OptionalText twitterPhoto() const { return "twphoto"; }
    OptionalText twitterLocation() const { return "TwCity"; }
    OptionalText emailName() const { return "Em"; }
    OptionalText emailPhoto() const { return "emphoto"; }
    OptionalText emailId() const { return "e@x.io"; }
};
}  // namespace

TEST_F(UserModelTest, FillingFromTheLocalIdentity) {
    struct Row {
        int source;
        const char *first, *last, *photo, *city, *email;
    } rows[] = {
        {1, "FbF", "FbL", "fbphoto", "FbCity", "keep@x.io"},
        {2, "Tw", "", "twphoto", "TwCity", "keep@x.io"},
        {3, "Em", "", "emphoto", "", "e@x.io"},
        {0, "", "", "", "", ""},
    };
    // Source 1 fills the first and last name, photo and city from the fb values; 2 takes the
    // twitter name as the first name and empties the last; 3 takes the email name, photo and
    // address and empties the city; 0 sets every field to an empty string, even the email set
    // before.
    for (const auto& r : rows) {
        VelkoraUserInternal u;
        u.setEmail(std::string("keep@x.io"));
        u.updateWithUserInfoSource(FakeUserInfo{r.source});
        EXPECT_EQ(u.firstName(), r.first) << r.source;
        EXPECT_EQ(u.lastName(), r.last) << r.source;
        EXPECT_EQ(u.userPhotoUrl(), r.photo) << r.source;
        EXPECT_EQ(u.city(), r.city) << r.source;
        EXPECT_EQ(u.email(), r.email) << r.source;
    }
}

TEST_F(UserModelTest, UserListsLeaveOutWhatCannotBeParsed) {
    foundation::Log::Capture log;
    auto users = parseUsers(json(R"([{"userId": "a"}, {"userId": null}, 7, {"userId": "b"}])"));
    // Entries that fail, a null id or a number, are left out, and the rest keep their order.
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0]->userId(), "a");
    EXPECT_EQ(users[1]->userId(), "b");
    // A single user object rather than an array gives an empty list.
    EXPECT_TRUE(parseUsers(json(R"({"userId": "a"})")).empty());
}
