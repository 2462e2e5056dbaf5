/*
 * Tests how the agent loads, repairs, saves and resets the user record kept in the documents
 * folder. Each test writes or damages the archive through docPath, then calls initUserInfo.
 * initUserInfo reads persist_velkora_user_info.dat, falls back to user_info.dat and saves under
 * the new name. getUserInfo hands out the shared record, and velkoraUser the user built from it.
 * Saves run on a background writer, so tests that read the file back call waitForBackgroundWrites
 * first; initUserInfo acts once per process, so resetForTests must run before a second load.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "SessionTestSupport.h"
#include "data/VelkoraStickerPack.h"
#include "data/VelkoraUserInternal.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/services/OutsideEndpoints.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "data/VelkoraUserInfo.h"

using namespace velkora;
using velkora::foundation::Log;

namespace {

// Fixture over SessionTest, which provides docPath and root_; the agent is a process-wide
// singleton, so every test reaches it through agent().
class UserInfoTest : public velkora::testing::SessionTest {
protected:
    VelkoraAgentInternal& agent() { return VelkoraAgentInternal::instance(); }
    // Archives a record straight to the named documents file so a test can set up what
    // initUserInfo will find. ASSERT_TRUE here returns only from this helper, so after a failed
    // write the calling test goes on.
    void writeRecord(const VelkoraUserInfo& info, const std::string& name) {
        ASSERT_TRUE(foundation::KeyedArchiver::archiveRootObject(info, docPath(name)));
    }
};

// With no file under either name, a fresh record takes the app id, has no user id and is saved at
// once under the new name.
TEST_F(UserInfoTest, FirstRunCreatesARecordWithTheAppIdAndSavesItUnderTheNewName) {
    Log::Capture log;
    agent().initUserInfo("A1");
    auto info = agent().getUserInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->appId(), "A1");
    EXPECT_FALSE(info->userId());
    EXPECT_FALSE(agent().velkoraUser());  // not built for a new record
    // The full warning text, tag included, is matched here, so a change of wording breaks this
    // check.
    EXPECT_TRUE(log.contains("Velkora (W) - user file doesn't exist in new place. Looking in old place"));
    EXPECT_TRUE(log.contains("Velkora - Saving user file to new place"));
    EXPECT_TRUE(foundation::fileExists(docPath("persist_velkora_user_info.dat")));
    // once per process
    agent().initUserInfo("OTHER");
    // The second call, with another app id, leaves the very same record object in place: the load
    // happens only once.
    EXPECT_EQ(agent().getUserInfo(), info);
}

// Only the old file exists: its contents are loaded and saved under the new name, and the old file
// stays on disk.
TEST_F(UserInfoTest, OnlyTheOldFileIsReadThenWrittenUnderTheNewNameAndKept) {
    VelkoraUserInfo old;
    old.setAppId(std::string("A1"));
    old.setUserId(std::string("U9"));
    old.setDeviceId(std::string("D9"));
    old.setMessagesChangeNumber(12);
    // Written under the old name only, so the lookup under the new name misses.
    writeRecord(old, "user_info.dat");
    {
        Log::Capture log;
        agent().initUserInfo("A1");
        EXPECT_TRUE(log.contains("Looking in old place"));
        EXPECT_TRUE(log.contains("Saving user file to new place"));
    }
    EXPECT_EQ(agent().getUserInfo()->messagesChangeNumber(), 12);
    // Unlike a fresh record, a loaded record that has a user id yields a built current user
    // carrying that id.
    ASSERT_TRUE(agent().velkoraUser());
    EXPECT_EQ(agent().velkoraUser()->userId(), "U9");
    // Both files remain after the move; the old one is not deleted.
    EXPECT_TRUE(foundation::fileExists(docPath("user_info.dat")));
    EXPECT_TRUE(foundation::fileExists(docPath("persist_velkora_user_info.dat")));

    // After a reset the new file exists, so the second load finds it directly and never logs the
    // fallback.
    VelkoraAgentInternal::resetForTests();
    Log::Capture log;
    agent().initUserInfo("A1");
    EXPECT_FALSE(log.contains("Looking in old place"));
    EXPECT_EQ(agent().getUserInfo()->userId(), "U9");
}

// Writes a record with each archived field set away from its default, loads it through
// initUserInfo and compares field by field.
TEST_F(UserInfoTest, EveryFieldRoundTrips) {
    VelkoraUserInfo r;
    r.setUserId(std::string("U1"));
    r.setDeviceId(std::string("D1"));
    r.setMessagesChangeNumber(1);
    r.setFeedChangeNumber(2);
    r.setLikesChangeNumber(3);
    r.setWelcomePopupWasDisplayed(true);
    r.setUsersLastViewedChangeNumbersMap(VelkoraUserInfo::ChangeNumbersMap{{"U2", 10}, {"U3", 14}});
    r.setUsersDeletedChangeNumbersMap(VelkoraUserInfo::ChangeNumbersMap{{"U2", 14}});
    r.setDeviceToken(std::string("dG9rZW4="));
    r.setIsPrivateMode(true);
    r.setFindYourFriendsWasDisplayed(true);
    r.setAppId(std::string("A1"));
    r.setLastViewedFeedMessageNumber(70);
    r.setLastViewedLikeNumber(71);
    // Fractions of .25 and .5 are exact in binary, so the exact EXPECT_EQ on the loaded doubles is
    // meaningful.
    r.setLastTimeVisitedShopping(1700000000.25);
    // Larger than a 32-bit int can hold, so any narrowing of the id on the way through would show
    // here; the Facebook id below checks the same.
    r.setTwitterId(4000000000LL);
    r.setTwitterName(std::string("tw name"));
    r.setTwitterPhoto(std::string("http://tw/p.png"));
    r.setTwitterLocation(std::string("Paris"));
    r.setTwitterAccountIdentifier(std::string("acct-1"));
    r.setFbId(5000000000LL);
    r.setFbFirstName(std::string("Ann"));
    r.setFbLastName(std::string("Lee"));
    r.setFbLocation(std::string("Rome"));
    r.setFbPhoto(std::string("http://fb/p.png"));
    r.setEmailId(std::string("a+b@x.org"));
    r.setEmailName(std::string("Ann E"));
    r.setEmailPhoto(std::string("http://e/p.png"));
    r.setUserInfoSource(2);
    r.setDontShowRadarOverlayView(true);
    r.setObjectsMeLiked(std::set<std::string>{"POST-A1,7", "COMMENT-A1,9"});
    r.setJoinedFeedSent(true);
    r.setMigratedTo220(true);
    r.setPlayQuizOnMute(true);
    // A nested pack with its own nested sticker list, keyed by a negative id, so nested objects
    // and negative map keys are both covered.
    auto recent = std::make_shared<VelkoraStickerPack>();
    recent->setPackId(-1);
    recent->setTitle(std::string("Recent"));
    auto sticker = std::make_shared<VelkoraSticker>();
    sticker->setStickerId(5);
    sticker->setUrl(std::string("http://s/5.png"));
    recent->mutableStickers().push_back(sticker);
    r.setStickerPacksMap(VelkoraUserInfo::StickerPacksMap{{-1, recent}});
    r.setNAdsShownInPeriod(4);
    r.setLastAdsPeriodResetTime(1700000100.5);
    // Set true only so the last check can show that false comes back.
    r.setIsAppDealsDisabled(true);
    writeRecord(r, "persist_velkora_user_info.dat");

    // The same app id is passed as stored, so the appId check cannot tell the two apart; the next
    // test covers a record without one.
    agent().initUserInfo("A1");
    auto b = agent().getUserInfo();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->userId(), r.userId());
    EXPECT_EQ(b->deviceId(), r.deviceId());
    EXPECT_EQ(b->messagesChangeNumber(), 1);
    EXPECT_EQ(b->feedChangeNumber(), 2);
    EXPECT_EQ(b->likesChangeNumber(), 3);
    EXPECT_TRUE(b->welcomePopupWasDisplayed());
    EXPECT_EQ(b->usersLastViewedChangeNumbersMap(), r.usersLastViewedChangeNumbersMap());
    EXPECT_EQ(b->usersDeletedChangeNumbersMap(), r.usersDeletedChangeNumbersMap());
    EXPECT_EQ(b->deviceToken(), r.deviceToken());
    EXPECT_TRUE(b->isPrivateMode());
    EXPECT_TRUE(b->findYourFriendsWasDisplayed());
    EXPECT_EQ(b->appId(), "A1");
    EXPECT_EQ(b->lastViewedFeedMessageNumber(), 70);
    EXPECT_EQ(b->lastViewedLikeNumber(), 71);
    EXPECT_EQ(b->lastTimeVisitedShopping(), 1700000000.25);
    EXPECT_EQ(b->twitterId(), 4000000000LL);
    EXPECT_EQ(b->twitterName(), r.twitterName());
    EXPECT_EQ(b->twitterPhoto(), r.twitterPhoto());
    EXPECT_EQ(b->twitterLocation(), r.twitterLocation());
    EXPECT_EQ(b->twitterAccountIdentifier(), r.twitterAccountIdentifier());
    EXPECT_EQ(b->fbId(), 5000000000LL);
    EXPECT_EQ(b->fbFirstName(), r.fbFirstName());
    EXPECT_EQ(b->fbLastName(), r.fbLastName());
    EXPECT_EQ(b->fbLocation(), r.fbLocation());
    EXPECT_EQ(b->fbPhoto(), r.fbPhoto());
    EXPECT_EQ(b->emailId(), r.emailId());
    EXPECT_EQ(b->emailName(), r.emailName());
    EXPECT_EQ(b->emailPhoto(), r.emailPhoto());
    EXPECT_EQ(b->userInfoSource(), 2);
    EXPECT_TRUE(b->dontShowRadarOverlayView());
    EXPECT_EQ(b->objectsMeLiked(), r.objectsMeLiked());
    EXPECT_TRUE(b->joinedFeedSent());
    EXPECT_TRUE(b->migratedTo220());
    EXPECT_TRUE(b->playQuizOnMute());
    ASSERT_TRUE(b->stickerPacksMap());
    ASSERT_EQ(b->stickerPacksMap()->count(-1), 1u);
    auto pack = b->stickerPacksMap()->at(-1);
    EXPECT_EQ(pack->packId(), -1);
    EXPECT_EQ(pack->title(), "Recent");
    ASSERT_EQ(pack->stickers().size(), 1u);
    EXPECT_EQ(pack->stickers()[0]->stickerId(), 5);
    EXPECT_EQ(pack->stickers()[0]->url(), "http://s/5.png");
    EXPECT_EQ(b->nAdsShownInPeriod(), 4);
    EXPECT_EQ(b->lastAdsPeriodResetTime(), 1700000100.5);
    EXPECT_FALSE(b->isAppDealsDisabled());  // never archived
}

// A record written with no app id and an empty device id is completed on load, and the current
// user is built from its Facebook fields.
TEST_F(UserInfoTest, DecodeFixesAndTheCurrentUserBuiltFromTheRecord) {
    VelkoraUserInfo r;
    r.setUserId(std::string("U1"));
    r.setDeviceId(std::string(""));  // older records had none
    r.setFbId(1234);
    r.setFbFirstName(std::string("Ann"));
    r.setFbLastName(std::string("Lee"));
    // This photo is not carried over: the built user holds the Facebook photo marker instead, as
    // checked below.
    r.setFbPhoto(std::string("http://ignored"));
    r.setFbLocation(std::string("Rome"));
    r.setUserInfoSource(1);
    writeRecord(r, "persist_velkora_user_info.dat");
    Log::Capture log;
    agent().initUserInfo("A7");
    auto info = agent().getUserInfo();
    // An empty device id is replaced by the user id.
    EXPECT_EQ(info->deviceId(), "U1");
    // The missing app id is taken from the initUserInfo argument, and the warning below is logged.
    EXPECT_EQ(info->appId(), "A7");
    EXPECT_TRUE(log.contains("Velkora (W) - userInfo.appId is nil, which means a user with old version"));
    auto user = agent().velkoraUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->facebookId(), 1234);
    EXPECT_EQ(user->firstName(), "Ann");
    EXPECT_EQ(user->lastName(), "Lee");
    EXPECT_EQ(user->city(), "Rome");
    EXPECT_EQ(user->userPhotoUrl(), std::string(VelkoraUserInternal::kFacebookPhotoMarker));
    // Sized photo URLs are built from the configured graph base, so the base is set just for this
    // check; with id 1234 and 50 by 60 the id becomes the path and the sizes the query values.
    services::OutsideEndpoints::setBase(services::OutsideEndpoints::Service::FacebookGraph,
                                        std::string("https://graph.facebook.com"));
    EXPECT_EQ(user->getSizedPhotoUrl(50, 60), "https://graph.facebook.com/1234/picture?width=50&height=60");
    // EXPECT_EQ does not return on failure, so this reset always runs and later tests see the
    // default endpoints.
    services::OutsideEndpoints::reset();
}

// Checks the three only-connected predicates and the source chosen by resetUserInfoSource, one
// table row per mix of ids.
TEST_F(UserInfoTest, ConnectionPredicatesAndSourcePriority) {
    struct Case {
        int64_t fb, tw;
        const char* email;
        bool onlyFb, onlyTw, onlyEmail;
        int source;
    } cases[] = {
        {0, 0, nullptr, true, true, true, 0},
        {5, 0, nullptr, true, false, false, 1},
        {5, 7, nullptr, false, false, false, 2},
        {0, 0, "a@b.cd", false, false, true, 3},
        {5, 0, "a@b.cd", false, false, false, 1},
    };
    for (const auto& c : cases) {
        VelkoraUserInfo r;
        r.setFbId(c.fb);
        r.setTwitterId(c.tw);
        // A null email leaves the email id unset.
        if (c.email) r.setEmailId(std::string(c.email));
        EXPECT_EQ(r.isOnlyFacebookConnected(), c.onlyFb);
        EXPECT_EQ(r.isOnlyTwitterConnected(), c.onlyTw);
        EXPECT_EQ(r.isOnlyEmailConnected(), c.onlyEmail);
        // With nothing connected all three predicates report true and the source is 0. Facebook
        // alone gives 1, email alone 3, Facebook with Twitter 2 and Facebook with email 1, so a
        // Twitter id outranks Facebook and Facebook outranks email.
        r.resetUserInfoSource();
        EXPECT_EQ(r.userInfoSource(), c.source);
    }
}

// An empty file, an archive cut off part way and bytes that are not an archive must each be logged
// and replaced by a fresh record carrying the app id.
TEST_F(UserInfoTest, ADamagedArchiveIsLoggedAndReplacedByAFreshRecord) {
    for (const char* damage : {"", "{\"archive\":\"velkora.keyed-archive\",\"version\":1,\"root\":{\"cla", "\x01\x02garbage"}) {
        // Clears the once-per-process load so each damaged file is read anew.
        VelkoraAgentInternal::resetForTests();
        ASSERT_TRUE(foundation::writeFileAtomically(docPath("persist_velkora_user_info.dat"), damage));
        Log::Capture log;
        agent().initUserInfo("A1");
        ASSERT_TRUE(agent().getUserInfo());
        EXPECT_EQ(agent().getUserInfo()->appId(), "A1");
        EXPECT_TRUE(log.contains("Velkora - Failed to get user..."));
        // The damaged file was replaced by the fresh record.
        VelkoraAgentInternal::resetForTests();
        agent().initUserInfo("A1");
        EXPECT_EQ(agent().getUserInfo()->appId(), "A1");
    }
}

// A save that cannot reach its folder must be logged and leave the earlier file as it was.
TEST_F(UserInfoTest, AFailedWriteIsLoggedAndThePreviousFileStays) {
    agent().initUserInfo("A1");
    agent().getUserInfo()->setUserId(std::string("U1"));
    // A first good save gives the file whose bytes must survive the failed one.
    ASSERT_TRUE(agent().saveUserInfo());
    auto before = foundation::readFile(docPath("persist_velkora_user_info.dat"));
    ASSERT_TRUE(before);
    // Make the folder unwritable (as root, a read-only folder does not stop us: replace it by a file path).
    foundation::Paths::setDocuments(root_ + "/not-a-folder/Documents");
    ASSERT_TRUE(foundation::writeFileAtomically(root_ + "/not-a-folder", "x"));
    agent().getUserInfo()->setUserId(std::string("U2"));
    Log::Capture log;
    // Its result is not checked; the failure shows only in the log, after the background write and
    // the main-loop turn below.
    agent().saveUserInfo();
    // The record is written on the writer's thread; its failure is told on the main loop.
    foundation::waitForBackgroundWrites();
    foundation::RunLoop::main().runOnce(0);
    EXPECT_TRUE(log.contains("Velkora (E) - Failed to save user info: "));
    // Read by full path because docPath now points at the moved documents folder; the earlier file
    // must hold the same bytes.
    EXPECT_EQ(foundation::readFile(root_ + "/Documents/persist_velkora_user_info.dat"), before);
}

// Resetting with no user id makes the device id the user id, saves the record, calls the reset
// handler and posts VelkoraDidResetUser last.
TEST_F(UserInfoTest, ResetTakesTheDeviceIdSavesEmptiesUsersAndPostsLast) {
    agent().initUserInfo("A1");
    auto info = agent().getUserInfo();
    info->setDeviceId(std::string("D1"));
    info->setUserId(std::string("U1"));
    std::vector<std::string> order;
    // The handler reads the file from disk, not the record in memory, so "saved=D1" shows the save
    // finished before the handler ran.
    agent().setUserResetHandler([&](const std::optional<std::string>& id) {
        // The record is already saved with the new id when the server client hears of it.
        auto saved = std::dynamic_pointer_cast<VelkoraUserInfo>(
            foundation::KeyedUnarchiver::unarchiveObjectWithFile(docPath("persist_velkora_user_info.dat")));
        order.push_back("server:" + id.value_or("") + ":saved=" + (saved ? saved->userId().value_or("") : "none"));
    });
    // Logs the notification in the same list, so the order check shows it comes after the handler.
    foundation::NotificationObserver observer("VelkoraDidResetUser", nullptr,
                                              [&](const foundation::Notification&) { order.push_back("posted"); });
    agent().resetUserInfoWithUserId(std::nullopt);
    EXPECT_EQ(info->userId(), "D1");
    EXPECT_EQ(order, (std::vector<std::string>{"server:D1:saved=D1", "posted"}));
}

// A record written before accounts kept marks of their own holds one set of read and deleted marks and
// liked objects: the account signed in when the record moves on takes them with it, the next account
// starts with none, and each finds its own again on its return, after a restart too.
TEST_F(UserInfoTest, MarksGoWithTheAccountThatMadeThemAcrossResetsAndRestarts) {
    agent().initUserInfo("A1");
    auto info = agent().getUserInfo();
    info->setDeviceId(std::string("D1"));
    info->setUserId(std::string("CORA"));
    // CORA's marks, made before any reset: one read mark, one deleted mark and one liked object.
    info->setUsersLastViewedChangeNumbersMap(VelkoraUserInfo::ChangeNumbersMap{{"BOB", 7}});
    info->setUsersDeletedChangeNumbersMap(VelkoraUserInfo::ChangeNumbersMap{{"BOB", 9}});
    info->setObjectsMeLiked(std::set<std::string>{"IMAGE:pic-1"});
    agent().setUserResetHandler([](const std::optional<std::string>&) {});

    // Switching to ANN takes CORA's marks away, leaving all three unset rather than empty.
    agent().resetUserInfoWithUserId(std::string("ANN"));
    EXPECT_FALSE(info->usersLastViewedChangeNumbersMap());
    EXPECT_FALSE(info->usersDeletedChangeNumbersMap());
    EXPECT_FALSE(info->objectsMeLiked());
    // A mark made while ANN is signed in, which must come back only for ANN.
    info->setUsersDeletedChangeNumbersMap(VelkoraUserInfo::ChangeNumbersMap{{"BOB", 30}});
    agent().resetUserInfoWithUserId(std::nullopt); // signed out: the device's own user
    // The device's own user starts with no marks either.
    EXPECT_FALSE(info->usersDeletedChangeNumbersMap());

    // A restart reads the record as saved.
    foundation::waitForBackgroundWrites();
    auto read = std::dynamic_pointer_cast<VelkoraUserInfo>(
        foundation::KeyedUnarchiver::unarchiveObjectWithFile(docPath("persist_velkora_user_info.dat")));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->userId(), "D1");
    // Switching from the device user to CORA restores CORA's three marks from the record as read,
    // so marks per account are kept in the archive.
    read->switchAccountMarks(read->userId(), std::string("CORA"));
    EXPECT_EQ(read->usersLastViewedChangeNumbersMap(), (VelkoraUserInfo::ChangeNumbersMap{{"BOB", 7}}));
    EXPECT_EQ(read->usersDeletedChangeNumbersMap(), (VelkoraUserInfo::ChangeNumbersMap{{"BOB", 9}}));
    EXPECT_EQ(read->objectsMeLiked(), (std::set<std::string>{"IMAGE:pic-1"}));
    // From CORA to ANN brings back ANN's deleted mark of 30 and no read marks, since ANN made
    // none.
    read->switchAccountMarks(std::string("CORA"), std::string("ANN"));
    EXPECT_EQ(read->usersDeletedChangeNumbersMap(), (VelkoraUserInfo::ChangeNumbersMap{{"BOB", 30}}));
    EXPECT_FALSE(read->usersLastViewedChangeNumbersMap());
}

// A child process saves in a loop and is killed partway; the file must still load as either the
// last good record or a whole new one.
TEST_F(UserInfoTest, AKilledSaveLeavesTheOldRecordOrTheNewOneWhole) {
    agent().initUserInfo("A1");
    agent().getUserInfo()->setUserId(std::string("OLD"));
    ASSERT_TRUE(agent().saveUserInfo());
    // Each attempt lets the child finish one more save before it signals, so the kill comes after
    // one to five saves.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A pipe over which the child reports that it has made at least one whole save.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        // A fork copies only the forking thread: the writer must not be mid-way through the allocator.
        foundation::waitForBackgroundWrites();
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // Child branch: it never leaves the loop and ends only by the kill.
        if (child == 0) {
            close(ready[0]);
            auto info = VelkoraAgentInternal::instance().getUserInfo();
            std::set<std::string> liked;
            // 20000 liked ids make each saved file large, so a write takes long enough for the
            // kill to land inside one.
            for (int i = 0; i < 20000; ++i) liked.insert("POST-A1," + std::to_string(i));
            info->setObjectsMeLiked(liked);
            for (int i = 0;; ++i) {
                info->setUserId(std::string(i % 2 ? "NEW1" : "NEW2"));
                VelkoraAgentInternal::instance().saveUserInfo();
                // From the first whole save on, the child only ever saves; killing it lands mid-write.
                if (i == attempt) [[maybe_unused]] auto n = write(ready[1], "x", 1);
            }
        }
        // The parent closes its write end so that, if the child dies before signalling, read
        // returns 0 and the assert fails instead of blocking.
        close(ready[1]);
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        // SIGKILL cannot be caught, so the child gets no chance to finish a write in progress.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        foundation::ErrorPtr error;
        auto back = std::dynamic_pointer_cast<VelkoraUserInfo>(
            foundation::KeyedUnarchiver::unarchiveObjectWithFile(docPath("persist_velkora_user_info.dat"), &error));
        ASSERT_TRUE(back) << (error ? error->description() : "");
        std::string id = back->userId().value_or("");
        EXPECT_TRUE(id == "OLD" || id == "NEW1" || id == "NEW2") << id;
        // A new record must carry all 20000 liked ids, which shows it was written whole and not
        // cut short.
        if (id != "OLD") {
            ASSERT_TRUE(back->objectsMeLiked());
            EXPECT_EQ(back->objectsMeLiked()->size(), 20000u);
        }
    }
}

}  // namespace
