// The connect helper against velkora-service: the fallback between log-in and sign-up, what the record
// keeps on success and failure, the refusals, and the local half of signing out.
#include <gtest/gtest.h>

#include "data/VelkoraUtils.h"
#include "social/VelkoraUserSignUpHelper.h"
#include "server/ServerClientFixture.h"
#include "server/VelkoraMessagesDelegate.h"
#include "data/VelkoraAppData.h"

namespace sign_up_helper_test {

using namespace velkora;
using namespace velkora::testing;
using foundation::Value;

namespace {

// What the caller of the helper heard.
struct Asker {
    // Everything the helper's callback delivered, in order: tests read answers for the user id on
    // success and errors for the failure domain.
    std::vector<Value> answers;
    std::vector<foundation::ErrorPtr> errors;
    void answered(const Value& v) { answers.push_back(v); }
    void failed(const foundation::ErrorPtr& e) { errors.push_back(e); }
    // Counts both sides together, so answered() stops waiting at the first delivery whichever way
    // it went.
    size_t heard() const { return answers.size() + errors.size(); }
};

// The id goes in as a Number parsed from text, so an id past a double's exact range keeps every
// digit on its way into the request.
Value twitterDetails(const std::string& idText, const std::string& name) {
    return Value(foundation::Dictionary{{"id", Value(foundation::Number(idText))},
                                        {"name", Value(name)},
                                        {"screen_name", Value("tw")},
                                        {"location", Value("Oslo")}});
}

// The password goes in as the md5 string of what was typed, so two calls with different typed text
// send different values for the same address.
Value emailDetails(const std::string& email, const std::string& typed) {
    return Value(foundation::Dictionary{
        {"name", Value("Mary")}, {"email", Value(email)}, {"password", Value(VelkoraUtils::md5String(typed, true))}});
}

class SignUpHelperTest : public ServerClientTest {
protected:
    // Each test starts as a fresh device user with joined-feed posting switched on, a new helper,
    // and observers that append the four sign-in notices to posted_ in the order they are posted.
    void SetUp() override {
        ServerClientTest::SetUp();
        startNewUser();
        auto appData = std::make_shared<VelkoraAppData>();
        // With auto-posting on, a first successful connect is expected to send one sendJoinedFeed
        // request, which several tests count.
        appData->setAutoPostJoined(true);
        VelkoraAgentInternal::instance().setAppData(appData);
        helper_ = VelkoraUserSignUpHelper::create();
        asker_ = std::make_shared<Asker>();
        for (const char* name : {"VelkoraEmailConnectedNotification", "VelkoraFacebookConnectedNotification",
                                 "VelkoraTwitterConnectedNotification", "VelkoraUserSigninChanged"})
            observers_.emplace_back(name, nullptr, [this](const foundation::Notification& n) { posted_.push_back(n); });
    }
    // The observers are dropped first because their handlers capture this and write posted_; the
    // helper goes before the base fixture tears down the service it talks to.
    void TearDown() override {
        observers_.clear();
        helper_.reset();
        ServerClientTest::TearDown();
    }
    // Routes the helper's answer and failure into asker_; tests that need a separate record build
    // their own VelkoraCallback with a fresh Asker.
    VelkoraCallback callback() { return VelkoraCallback(asker_, &Asker::answered, &Asker::failed); }
    // The live user record held by the agent singleton: tests seed it before a connect and read it
    // afterwards.
    VelkoraUserInfo& info() { return *VelkoraAgentInternal::instance().userInfo(); }
    // True only when the callback was heard within waitFor's limit and settle() then succeeds, so
    // the assertions run after the conversation has ended.
    bool answered() {
        return waitFor([&] { return asker_->heard() > 0; }) && settle();
    }

    std::shared_ptr<VelkoraUserSignUpHelper> helper_;
    std::shared_ptr<Asker> asker_;
    std::vector<foundation::NotificationObserver> observers_;
    std::vector<foundation::Notification> posted_;
};

TEST_F(SignUpHelperTest, UnknownTwitterIdentityLogsInThenSignsUpWithoutPasswordAndBecomesTheUser) {
    const std::string bigId = "9007199254740993"; // above 2^53: a double would change it
    // Seeds the record with the same id first, as a connector would; the nearest double is
    // 9007199254740992, so the checks on the request value and on the user's twitterId catch any
    // rounding.
    info().setTwitterId(9007199254740993LL);
    // Method 3 is Twitter, as in the refusal cases below; the service does not know this identity,
    // so its log-in fails and the helper falls back to sign-up.
    helper_->connectServerWithDetails(twitterDetails(bigId, "Tove Ek"), 1, 3, false, true, callback());
    ASSERT_TRUE(answered());

    ASSERT_EQ(asker_->errors.size(), 0u);
    ASSERT_EQ(asker_->answers.size(), 1u);
    // On success the answer is the user id as text.
    const std::string userId = asker_->answers[0].textOr("");
    EXPECT_FALSE(userId.empty());
    EXPECT_NE(userId, *info().deviceId()) << "the account is a user of its own";
    // Exactly one of each: the log-in that failed and the sign-up that succeeded, with no retry.
    ASSERT_EQ(count("login"), 1u);
    ASSERT_EQ(count("signUp"), 1u);
    EXPECT_EQ(param(svc.requestsFor("login")[0], "value"), bigId);
    EXPECT_EQ(param(svc.requestsFor("signUp")[0], "value"), bigId);
    // "<absent>" is what param() reports when the request has no such parameter: this social
    // sign-up carries no password.
    EXPECT_EQ(param(svc.requestsFor("signUp")[0], "password"), "<absent>");
    EXPECT_TRUE(logged("Velkora - User is unknown, trying to sign up"));
    // Source 2 is Twitter, matching the sign-out table in
    // SigningOutOfEachSourceClearsItsIdentitiesAndTellsThreeKeys.
    EXPECT_EQ(info().userInfoSource(), 2);
    EXPECT_EQ(info().userId(), userId);
    // The record marks the joined item as sent, and the request reaches the service once.
    EXPECT_TRUE(info().joinedFeedSent());
    EXPECT_TRUE(waitForRequests("sendJoinedFeed", 1));
    // The connected notice for the screens to redraw, then the one announcement of the change.
    ASSERT_EQ(posted_.size(), 2u);
    EXPECT_EQ(posted_[0].name, "VelkoraTwitterConnectedNotification");
    EXPECT_EQ(posted_[1].name, "VelkoraUserSigninChanged");
    EXPECT_EQ(posted_[1].userInfo["socialService"].textOr(""), "Twitter");
    // loginState 1 marks a sign-in; the sign-out tests below expect 0.
    EXPECT_EQ(posted_[1].userInfo["loginState"].int64Or(-1), 1);
    EXPECT_EQ(VelkoraAgentInternal::instance().velkoraUser()->twitterId(), 9007199254740993LL);
    // The helper is idle again once the callback has run, so another connect would be accepted.
    EXPECT_FALSE(helper_->isConnecting());
}

TEST_F(SignUpHelperTest, WrongEmailPasswordFailsWithoutSwitchingAndKeepsTheSignedInAddress) {
    // The first connect with the right password makes Email (source 3) the record's source; the
    // asker, notices and captured requests are then reset so the second attempt is judged alone.
    helper_->connectServerWithDetails(emailDetails("mary@x.org", "secret1"), 0, 1, false, false, callback());
    ASSERT_TRUE(answered());
    ASSERT_EQ(asker_->answers.size(), 1u);
    ASSERT_EQ(info().emailId(), std::string("mary@x.org"));
    ASSERT_EQ(info().userInfoSource(), 3);
    asker_->answers.clear();
    posted_.clear();
    svc.clearRequests();

    // Same address, different typed text, so the md5 sent differs from the one the service stored.
    helper_->connectServerWithDetails(emailDetails("mary@x.org", "wrong!"), 1, 1, false, false, callback());
    ASSERT_TRUE(answered());
    ASSERT_EQ(asker_->errors.size(), 1u);
    ASSERT_TRUE(asker_->errors[0]);
    // The service's refusal reaches the caller under its own domain rather than as an internal
    // error.
    EXPECT_EQ(asker_->errors[0]->domain, "USER_NOT_FOUND");
    EXPECT_EQ(asker_->answers.size(), 0u);
    EXPECT_EQ(count("signUp"), 0u) << "no switch for e-mail";
    EXPECT_EQ(info().emailId(), std::string("mary@x.org")) << "a failed log-in keeps the identity held before";
    EXPECT_EQ(info().userInfoSource(), 3);
    // A failed log-in posts neither the connected notice nor a sign-in change.
    EXPECT_TRUE(posted_.empty());
    // Requests were cleared after the first connect, so this counts only what the failed attempt
    // sent.
    EXPECT_EQ(count("sendJoinedFeed"), 0u) << "the joined item goes out once per record";
}

TEST_F(SignUpHelperTest, UnusableDetailsAndASecondCallAreRefusedOnceAndSendNothing) {
    // Each case pairs details the helper cannot use with the method they claim to be for.
    struct Case {
        const char* what;
        Value details;
        int32_t method;
    };
    // All four must be rejected before any request: no Twitter id, a Facebook id of zero, a
    // non-integer Facebook id, and an e-mail entry without an address.
    const Case cases[] = {
        {"Twitter without an id", Value(foundation::Dictionary{{"name", Value("x")}}), 3},
        {"Facebook id of zero", Value(foundation::Dictionary{{"id", Value(0)}}), 2},
        {"Facebook id as a fraction", Value(foundation::Dictionary{{"id", Value(foundation::Number("12.5"))}}), 2},
        {"e-mail without an address", Value(foundation::Dictionary{{"password", Value("AB")}}), 1},
    };
    info().setTwitterId(77); // a stale id the record still holds must not be sent
    for (const auto& c : cases) {
        auto asker = std::make_shared<Asker>();
        helper_->connectServerWithDetails(c.details, 1, c.method, false, true,
                                          VelkoraCallback(asker, &Asker::answered, &Asker::failed));
        // Checked straight after the call without waiting, so each refusal is delivered before
        // connectServerWithDetails returns, and exactly once.
        ASSERT_EQ(asker->errors.size(), 1u) << c.what;
        ASSERT_TRUE(asker->errors[0]) << c.what;
        EXPECT_EQ(asker->errors[0]->domain, "INTERNAL_ERROR") << c.what;
        // A refused call leaves the helper idle, so the next case is not turned away as an
        // overlapping call.
        EXPECT_FALSE(helper_->isConnecting()) << c.what;
    }
    // Summed over all three request kinds the helper sends, so no refusal reached the service by
    // any route.
    EXPECT_EQ(count("login") + count("signUp") + count("connectSocial"), 0u);

    // A valid call that starts a conversation; the next call is made while it is still running.
    helper_->connectServerWithDetails(twitterDetails("4242", "A"), 1, 3, false, true, callback());
    auto second = std::make_shared<Asker>();
    helper_->connectServerWithDetails(twitterDetails("4343", "B"), 1, 3, false, true,
                                      VelkoraCallback(second, &Asker::answered, &Asker::failed));
    // The overlapping call fails at once with INTERNAL_ERROR, without waiting for the first to
    // end.
    ASSERT_EQ(second->errors.size(), 1u);
    EXPECT_EQ(second->errors[0]->domain, "INTERNAL_ERROR");
    ASSERT_TRUE(answered());
    EXPECT_EQ(asker_->answers.size(), 1u) << "the first conversation still ends once";
    // Only the first call's id, 4242, reached the service; 4343 was never sent.
    EXPECT_EQ(param(svc.requestsFor("login")[0], "value"), "4242");
    EXPECT_EQ(count("login"), 1u);
}

TEST_F(SignUpHelperTest, SigningOutOfEmailDropsEveryIdentityAndReturnsToTheDeviceUser) {
    info().setTwitterId(55);
    // A Twitter identity the service does not know, so account is the id of the user its sign-up
    // created.
    helper_->connectServerWithDetails(twitterDetails("55", "Tove"), 0, 3, false, true, callback());
    ASSERT_TRUE(answered());
    ASSERT_EQ(asker_->answers.size(), 1u);
    const std::string account = asker_->answers[0].textOr("");
    // Fills in e-mail, Facebook and Twitter account fields by hand so the sign-out has every kind
    // of identity to clear.
    info().setEmailId(std::string("t@x.org"));
    info().setEmailName(std::string("Tove"));
    info().setFbId(66);
    info().setFbFirstName(std::string("T"));
    info().setTwitterAccountIdentifier(std::string("acct-1"));
    posted_.clear();

    // Source 3 is Email, the sign-out that clears all three services, as the table in the
    // per-source test shows.
    helper_->userSignedOut(3);
    // The device id, which the user id falls back to once no service is signed in.
    const std::string device = *info().deviceId();
    EXPECT_EQ(info().twitterId(), 0);
    EXPECT_EQ(info().fbId(), 0);
    EXPECT_EQ(info().emailId(), std::string());
    // Optional fields go back to nullopt, while emailId reads as an empty string.
    EXPECT_EQ(info().emailName(), std::nullopt);
    EXPECT_EQ(info().fbFirstName(), std::nullopt);
    EXPECT_EQ(info().twitterAccountIdentifier(), std::nullopt);
    EXPECT_EQ(info().userInfoSource(), 0);
    EXPECT_EQ(info().userId(), device);
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0].name, "VelkoraUserSigninChanged");
    EXPECT_EQ(posted_[0].userInfo["socialService"].textOr(""), "Email");
    EXPECT_EQ(posted_[0].userInfo["loginState"].int64Or(-1), 0);
    // The sign-out notice carries the user id, here the device's.
    EXPECT_EQ(posted_[0].userInfo["userId"].textOr(""), device);

    // The service answers the device's own user, not the account, once the session asks again.
    svc.clearRequests();
    // Forces an update round so the request that follows shows which user the session now speaks
    // for.
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitForRequests("update", 1));
    EXPECT_EQ(param(svc.requestsFor("update")[0], "userId"), device);
    // The sign-up created a separate account, so this check tells a device-user update apart from
    // an account one.
    EXPECT_NE(device, account);
}

// Unlike twitterDetails, the id is passed as a text value, not a Number.
Value facebookDetails(const std::string& idText, const std::string& first) {
    return Value(foundation::Dictionary{{"id", Value(idText)},
                                        {"first_name", Value(first)},
                                        {"last_name", Value("Lund")},
                                        {"gender", Value("female")}});
}

TEST_F(SignUpHelperTest, KnownFacebookIdentitySigningUpLogsInAndTheJoinedItemGoesOnFirstSuccessOnly) {
    // Above 2^32 (4294967296), so the id needs the full 64-bit type through the record and the
    // request.
    const int64_t fbId = 100009000000555;
    // The service already holds a signed-up user with this Facebook id, so the sign-up is refused
    // and the helper falls back to log-in.
    const std::string account = svc.createUser(kApp, [&] {
        service::UserFields f;
        f.firstName = "Ines";
        f.facebookId = fbId;
        f.signedUp = true;
        return f;
    }());
    info().setFbId(fbId); // the connector stored it before handing the details on
    // Method 2 is Facebook; here the helper tries sign-up first and logs in after.
    helper_->connectServerWithDetails(facebookDetails(std::to_string(fbId), "Ines"), 0, 2, false, true, callback());
    ASSERT_TRUE(answered());
    ASSERT_EQ(asker_->errors.size(), 0u);
    ASSERT_EQ(asker_->answers.size(), 1u);
    EXPECT_EQ(asker_->answers[0].textOr(""), account) << "the account that holds the identity";
    EXPECT_EQ(count("signUp"), 1u);
    EXPECT_EQ(count("login"), 1u);
    EXPECT_EQ(param(svc.requestsFor("login")[0], "value"), std::to_string(fbId));
    EXPECT_TRUE(logged("Velkora - User already signed up, trying to login"));
    // Source 1 is Facebook.
    EXPECT_EQ(info().userInfoSource(), 1);
    EXPECT_EQ(info().userId(), account);
    // The connected notice for the screens to redraw, then the one announcement of the change.
    ASSERT_EQ(posted_.size(), 2u);
    EXPECT_EQ(posted_[0].name, "VelkoraFacebookConnectedNotification");
    EXPECT_EQ(posted_[1].name, "VelkoraUserSigninChanged");
    EXPECT_EQ(posted_[1].userInfo["socialService"].textOr(""), "Facebook");
    EXPECT_EQ(posted_[1].userInfo["loginState"].int64Or(-1), 1);
    // The first success with this record sends the joined item.
    EXPECT_TRUE(waitForRequests("sendJoinedFeed", 1));

    // Signed out and in again: the joined item is the record's, sent once whatever the sign-outs.
    helper_->userSignedOut(1);
    asker_->answers.clear();
    info().setFbId(fbId);
    helper_->connectServerWithDetails(facebookDetails(std::to_string(fbId), "Ines"), 1, 2, false, true, callback());
    ASSERT_TRUE(answered());
    ASSERT_EQ(asker_->answers.size(), 1u);
    EXPECT_EQ(asker_->answers[0].textOr(""), account);
    // Requests were not cleared, so this count spans both connects: the second sign-in sent no new
    // joined item.
    EXPECT_EQ(count("sendJoinedFeed"), 1u);
}

TEST_F(SignUpHelperTest, AJustUidConnectAttachesTheIdentityButKeepsTheSourceAndTheProfile) {
    // Sets up an e-mail account whose name is Mary, the name emailDetails always sends, and makes
    // Email the source.
    helper_->connectServerWithDetails(emailDetails("rut@x.org", "secret1"), 0, 1, false, false, callback());
    ASSERT_TRUE(answered());
    ASSERT_EQ(asker_->answers.size(), 1u);
    const std::string account = asker_->answers[0].textOr("");
    ASSERT_EQ(info().userInfoSource(), 3);
    // The session takes the account's data before the connect, as it does after any log-in.
    ASSERT_TRUE(waitFor([&] {
        auto me = VelkoraAgentInternal::instance().velkoraUser();
        return me && me->userId() == account;
    }));
    // Lets the work that follows the session change finish before the notices are cleared, so none
    // of it is counted below.
    settle();
    asker_->answers.clear();
    posted_.clear();

    info().setTwitterId(4711);
    // The fourth argument true asks only to attach the Twitter id to the signed-in account; the
    // details carry another name, which the profile must not take.
    helper_->connectServerWithDetails(twitterDetails("4711", "Somebody Else"), 0, 3, true, true, callback());
    ASSERT_TRUE(answered());
    ASSERT_EQ(asker_->errors.size(), 0u);
    ASSERT_EQ(asker_->answers.size(), 1u);
    EXPECT_TRUE(asker_->answers[0].isNull()) << "a social connect answers null";
    ASSERT_EQ(count("connectSocial"), 1u);
    // replaceUserData is sent as 0, and the first-name check below confirms the account's profile
    // is kept.
    EXPECT_EQ(param(svc.requestsFor("connectSocial")[0], "replaceUserData"), "0");
    EXPECT_EQ(info().userInfoSource(), 3) << "justUid keeps the source";
    // The record and the session user both gain the Twitter id although the source stays Email.
    EXPECT_EQ(info().twitterId(), 4711);
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    ASSERT_TRUE(me);
    EXPECT_EQ(me->twitterId(), 4711);
    EXPECT_EQ(me->firstName(), std::string("Mary")) << "the profile stays the account's";
    // The connected notice for the screens to redraw, then the one announcement of the change.
    ASSERT_EQ(posted_.size(), 2u);
    EXPECT_EQ(posted_[0].name, "VelkoraTwitterConnectedNotification");
    EXPECT_EQ(posted_[1].name, "VelkoraUserSigninChanged");
    EXPECT_EQ(posted_[1].userInfo["socialService"].textOr(""), "Twitter");
    EXPECT_EQ(posted_[1].userInfo["loginState"].int64Or(-1), 1);
    // The service's own row for the account holds the id, so the attach was stored there and not
    // only locally.
    EXPECT_EQ(svc.userColumn(kApp, account, "twitter_id"), "4711");
}

// Counts the messages of every batch the delegate receives; an empty optional batch adds nothing.
struct Messages : VelkoraMessagesDelegate {
    size_t received = 0;
    Messages() {
        gotMessages = [this](const std::optional<std::vector<VelkoraMessagePtr>>& m) {
            if (m) received += m->size();
        };
    }
};

TEST_F(SignUpHelperTest, SigningOutOfEachSourceClearsItsIdentitiesAndTellsThreeKeys) {
    // For each source: which identities survive signing out of it, and which source the record
    // falls back to.
    struct Case {
        int32_t source;
        const char* service;
        bool keepsFacebook, keepsTwitter, keepsEmail;
        int32_t sourceAfter;
    };
    // Facebook and Twitter sign-outs clear only their own service and move the source to the other
    // social one; Email clears all three and returns to source 0, the device user.
    const Case cases[] = {
        {1, "Facebook", false, true, true, 2},
        {2, "Twitter", true, false, true, 1},
        {3, "Email", false, false, false, 0},
    };
    // Read once: every sign-out below is expected to land on this same device user.
    const std::string device = *info().deviceId();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        // Every case starts from the same full record, so each result depends on the sign-out
        // alone.
        info().setFbId(66);
        info().setFbFirstName(std::string("F"));
        info().setFbPhoto(std::string("fb-photo"));
        info().setTwitterId(55);
        info().setTwitterName(std::string("T"));
        info().setTwitterAccountIdentifier(std::string("acct-1"));
        info().setEmailId(std::string("t@x.org"));
        info().setEmailName(std::string("E"));
        // Gives the record the source being signed out of; for 1 to 3 the value is unchanged.
        info().setUserInfoSource(c.source == 1 ? 1 : c.source == 2 ? 2 : 3);
        posted_.clear();

        helper_->userSignedOut(c.source);
        // Each flag is checked on the id together with the name and picture or account fields, so
        // a service left partly cleared fails.
        EXPECT_EQ(info().fbId() != 0, c.keepsFacebook);
        EXPECT_EQ(info().fbFirstName().has_value(), c.keepsFacebook);
        EXPECT_EQ(info().fbPhoto().has_value(), c.keepsFacebook);
        EXPECT_EQ(info().twitterId() != 0, c.keepsTwitter);
        EXPECT_EQ(info().twitterName().has_value(), c.keepsTwitter);
        EXPECT_EQ(info().twitterAccountIdentifier().has_value(), c.keepsTwitter);
        EXPECT_EQ(info().emailId() == std::string("t@x.org"), c.keepsEmail);
        EXPECT_EQ(info().userInfoSource(), c.sourceAfter);
        EXPECT_EQ(info().userId(), device);
        ASSERT_EQ(posted_.size(), 1u);
        EXPECT_EQ(posted_[0].name, "VelkoraUserSigninChanged");
        // The notice is posted with no sender object.
        EXPECT_EQ(posted_[0].object, nullptr);
        // Signing out names no account: the account identifier is only told on connecting.
        ASSERT_TRUE(posted_[0].userInfo.asDictionary());
        // Exactly three keys: socialService, loginState and userId.
        EXPECT_EQ(posted_[0].userInfo.asDictionary()->size(), 3u);
        EXPECT_EQ(posted_[0].userInfo["socialService"].textOr("?"), c.service);
        EXPECT_EQ(posted_[0].userInfo["loginState"].int64Or(-1), 0);
        EXPECT_EQ(posted_[0].userInfo["userId"].textOr(""), device);
    }

    // The service knows the device as its anonymous user again, and its messages reach it.
    auto caller = std::make_shared<Caller>();
    // The user-data request must name the device, not an account.
    VelkoraServerApi::getUserData(Caller::of(caller));
    ASSERT_TRUE(waitFor([&] { return !caller->answers.empty() || !caller->errors.empty(); }));
    ASSERT_EQ(caller->answers.size(), 1u);
    EXPECT_EQ(param(svc.requestsFor("getUserData").back(), "userId"), device);
    auto messages = std::make_shared<Messages>();
    // Installed before the message is sent, so the next update round delivers it to this delegate.
    VelkoraServerApi::setMessagesDelegate(messages);
    // A second user writes to the device's id, so delivery shows the service still routes to the
    // device's anonymous user.
    const std::string other = svc.createUser(kApp);
    svc.sendMessage(kApp, other, device, "still here?");
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitFor([&] { return messages->received > 0; }));
    EXPECT_EQ(param(svc.requestsFor("update").back(), "userId"), device);
}

TEST_F(SignUpHelperTest, ASuccessReplyWithoutAUserIdFailsOnceAndKeepsTheRecord) {
    info().setTwitterId(4242);
    // Faults the login reply into a 200 answer with an empty object, so the request succeeds but
    // the reply names no user.
    svc.addFault({"login", service::Fault::Kind::Answer, "{}", 200, 0, 1});
    // Called with the record already holding the same id, as after a connector.
    helper_->connectServerWithDetails(twitterDetails("4242", "Tove"), 1, 3, false, false, callback());
    ASSERT_TRUE(answered());
    ASSERT_EQ(asker_->answers.size(), 0u);
    ASSERT_EQ(asker_->errors.size(), 1u);
    ASSERT_TRUE(asker_->errors[0]);
    // An empty reply is reported as INTERNAL_ERROR instead of being passed on as a user id.
    EXPECT_EQ(asker_->errors[0]->domain, "INTERNAL_ERROR");
    EXPECT_TRUE(logged("Velkora - User signed up with nil user Id ? Something is wrong ..."));
    // Nothing is taken from the empty reply: the source stays 0 and the user id stays the
    // device's.
    EXPECT_EQ(info().userInfoSource(), 0);
    EXPECT_EQ(info().userId(), info().deviceId()) << "still the device's own user";
    EXPECT_TRUE(posted_.empty());
    // The failure still releases the helper for the next connect.
    EXPECT_FALSE(helper_->isConnecting());
}

} // namespace

}  // namespace sign_up_helper_test
