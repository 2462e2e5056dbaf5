// Connecting an identity that another account holds: the question, OK moving the identity in the
// service, Cancel failing with null and putting back the identity held before.
#include <gtest/gtest.h>

#include "BuildPaths.h"
#include "ScreenReference.h"
#include "data/VelkoraUtils.h"
#include "social/VelkoraIdentityFields.h"
#include "social/VelkoraUserSignUpHelper.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/ViewController.h"
#include "server/ServerClientFixture.h"
#include "server/utils/VelkoraDynamicFrameworkLoader.h"
#include "shell/VelkoraDefaultOKPopupView.h"
#include "shell/VelkoraWidgetClasses.h"
#include "social/VelkoraPopups.h"
#include "support/PopupDriver.h"

namespace override_question_test {

using namespace velkora;
using namespace velkora::testing;
using foundation::Value;

namespace {

// Twitter id that the other account made in SetUp holds in the service; every attempt in these
// tests tries to connect this id to the device's user, which is what raises the question.
constexpr int64_t kHeldTwitterId = 900000077;

// Records what a VelkoraCallback delivers, answers on success and errors on failure, so a test can
// check that the caller heard once and which way.
struct Asker {
    std::vector<Value> answers;
    std::vector<foundation::ErrorPtr> errors;
    void answered(const Value& v) { answers.push_back(v); }
    void failed(const foundation::ErrorPtr& e) { errors.push_back(e); }
};

class OverrideQuestionTest : public ServerClientTest {
protected:
    // Resets the UI singletons and framework caches, then makes a single full-screen host window;
    // askToConnect relies on this being the only window, taking a second one as the sign that the
    // question is up.
    void SetUp() override {
        ServerClientTest::SetUp();
        ui::Application::instance().resetForTests();
        ui::InterfaceLoader::instance().reset();
        ui::Animator::reset();
        ui::TouchRouter::instance().reset();
        VelkoraDynamicFrameworkLoader::resetCachesForTests();
        VelkoraDynamicFrameworkLoader::setFrameworkPathTemplate(VELKORA_BUILD_FRAMEWORK_TEMPLATE);
        registerVelkoraWidgetClasses();
        host_ = ui::Window::createFullScreen();
        host_->setBackgroundColor(ui::Color::fromHex("#E9EDF2"));
        host_->setRootViewController(std::make_shared<ui::ViewController>());
        host_->makeKeyAndVisible();
        startNewUser();
        helper_ = VelkoraUserSignUpHelper::create();
        asker_ = std::make_shared<Asker>();
        // The other account holds kHeldTwitterId in the service before the device's user exists
        // there, so a later connect of that id meets an identity someone else owns.
        other_ = svc.createUser(kApp, [] {
            service::UserFields f;
            f.firstName = "Other";
            f.twitterId = kHeldTwitterId;
            return f;
        }());
        // The device's user signs up by e-mail first.
        helper_->connectServerWithDetails(
            Value(foundation::Dictionary{{"name", Value("Mary Jones")},
                                         {"email", Value("mary@x.org")},
                                         {"password", Value(VelkoraUtils::md5String("secret1", true))}}),
            0, 1, false, false, callback());
        // The e-mail sign-up must answer before anything else runs; its first answer's text is
        // this user's id in the service, used for userColumn lookups, and the answers are cleared
        // so each test sees only its own.
        ASSERT_TRUE(waitFor([&] { return !asker_->answers.empty(); }) && settle());
        me_ = asker_->answers[0].textOr("");
        asker_->answers.clear();
        // The identity held before any attempt, id 11 named "Earlier", saved so that a cancelled
        // or refused attempt has something to put back.
        info().setTwitterId(11);
        info().setTwitterName(std::string("Earlier"));
        VelkoraAgentInternal::instance().saveUserInfo();
    }
    void TearDown() override {
        // Releases the helper and the host window before the singletons are reset and the base
        // fixture tears down.
        helper_.reset();
        host_.reset();
        ui::TouchRouter::instance().reset();
        ui::Animator::reset();
        ui::Application::instance().resetForTests();
        VelkoraDynamicFrameworkLoader::resetCachesForTests();
        ServerClientTest::TearDown();
    }
    // Both outcomes of every attempt made through this go to the fixture's one asker_.
    VelkoraCallback callback() { return VelkoraCallback(asker_, &Asker::answered, &Asker::failed); }
    VelkoraUserInfo& info() { return *VelkoraAgentInternal::instance().userInfo(); }
    // Connects the held Twitter id as the connector would have stored it, and waits for the question.
    std::shared_ptr<VelkoraDefaultOKPopupView> askToConnect() {
        // The record already holds the contested id when the helper runs, as it would after the
        // connector stored it.
        storeAsTheConnectorDoes(kHeldTwitterId, "Tove Ek");
        helper_->connectServerWithDetails(
            Value(foundation::Dictionary{{"id", Value(kHeldTwitterId)}, {"name", Value("Tove Ek")}}), 0, 3, false, true,
            callback());
        // The question shows in a window of its own; once a second window exists, settling and one
        // more second of the loop let it finish appearing. Returns the first popup found among any
        // window's subviews, or null.
        EXPECT_TRUE(waitFor([] { return ui::Application::instance().windows().size() > 1; }));
        settle();
        loop().advance(1);
        auto windows = ui::Application::instance().windows();
        for (const auto& w : windows)
            for (const auto& v : w->subviews())
                if (auto popup = std::dynamic_pointer_cast<VelkoraDefaultOKPopupView>(v)) return popup;
        return nullptr;
    }

    // What the Twitter connector does before it hands the details on: the identity goes into the record,
    // and what it replaced is kept for the attempt.
    void storeAsTheConnectorDoes(int64_t id, const char* name) {
        // A copy of the identity fields taken before they change, handed to rememberReplaced so an
        // attempt that ends unconnected can restore them.
        auto before = VelkoraIdentityFields::of(info());
        info().setTwitterId(id);
        info().setTwitterName(std::string(name));
        VelkoraIdentityFields::rememberReplaced(3, id, before);
    }
    // The record holds the identity it held before the attempt, and the helper takes the next one.
    void expectEarlierIdentityAndNoConversation() {
        // Besides the Twitter fields, the e-mail and source left by the sign-up stay, the helper
        // takes new attempts, and the other account still holds the id in the service.
        EXPECT_EQ(info().twitterId(), 11);
        EXPECT_EQ(info().twitterName(), std::string("Earlier"));
        EXPECT_EQ(info().emailId(), std::string("mary@x.org"));
        EXPECT_EQ(info().userInfoSource(), 3);
        EXPECT_FALSE(helper_->isConnecting());
        EXPECT_EQ(svc.userColumn(kApp, other_, "twitter_id"), std::to_string(kHeldTwitterId));
    }

    std::shared_ptr<ui::Window> host_;
    std::shared_ptr<VelkoraUserSignUpHelper> helper_;
    std::shared_ptr<Asker> asker_;
    std::string other_, me_;
};

TEST_F(OverrideQuestionTest, OkMovesTheIdentityToThisAccount) {
    auto popup = askToConnect();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->titleLabel()->text(), "Already connected");
    // The message names the holder by first name and initial, "Tove E.", not by the full name
    // passed in.
    EXPECT_NE(popup->messageLable()->text().find("Tove E."), std::string::npos) << popup->messageLable()->text();
    EXPECT_TRUE(screenLooksLike("override_question.png"));
    // While the question waits, the caller has heard neither an answer nor a failure.
    EXPECT_TRUE(asker_->answers.empty() && asker_->errors.empty());

    // OK sends a second connectSocial request with overrideOtherUser set to "1"; the caller then
    // gets a null answer, and the id moves from the other account to this one.
    popup->okTapped(nullptr);
    ASSERT_TRUE(waitFor([&] { return !asker_->answers.empty() || !asker_->errors.empty(); }) && settle());
    ASSERT_EQ(asker_->answers.size(), 1u);
    EXPECT_TRUE(asker_->answers[0].isNull());
    auto connects = svc.requestsFor("connectSocial");
    ASSERT_EQ(connects.size(), 2u);
    EXPECT_EQ(param(connects[1], "overrideOtherUser"), "1");
    EXPECT_EQ(svc.userColumn(kApp, me_, "twitter_id"), std::to_string(kHeldTwitterId));
    EXPECT_NE(svc.userColumn(kApp, other_, "twitter_id"), std::to_string(kHeldTwitterId));
    EXPECT_EQ(info().userInfoSource(), 2);
}

TEST_F(OverrideQuestionTest, CancelFailsWithNullAndPutsBackTheEarlierIdentity) {
    auto popup = askToConnect();
    ASSERT_TRUE(popup);
    // Cancel reaches the caller as a failure whose error is null, not as an answer, and the record
    // returns to its identity from before the attempt.
    popup->cancelTapped(nullptr);
    settle();
    ASSERT_EQ(asker_->errors.size(), 1u);
    EXPECT_EQ(asker_->errors[0], nullptr);
    EXPECT_TRUE(asker_->answers.empty());
    EXPECT_EQ(info().twitterId(), 11);
    EXPECT_EQ(info().twitterName(), std::string("Earlier"));
    EXPECT_EQ(info().emailId(), std::string("mary@x.org"));
    EXPECT_EQ(info().userInfoSource(), 3);
    EXPECT_EQ(svc.userColumn(kApp, other_, "twitter_id"), std::to_string(kHeldTwitterId));
}

// The question closed by a rotation, or never shown (nowhere to show it, or nothing that draws popups), is a
// Cancel: the caller hears once, the record gets its identity back and a later attempt is not refused. A tap
// outside does not close it: the answer is needed.
TEST_F(OverrideQuestionTest, TheQuestionLeftWithoutAnAnswerOrNeverShownIsACancel) {
    // TapOutsideThenCancel checks the question survives a tap outside; NoWindow hides the host and
    // NoPresenter clears the popup presenter, so in those two cases the question cannot appear at
    // all.
    enum class Way { Cancel, TapOutsideThenCancel, Rotation, NoWindow, NoPresenter };
    const struct {
        const char* what;
        Way way;
    } cases[] = {{"Cancel", Way::Cancel},
                 {"a tap outside, then Cancel", Way::TapOutsideThenCancel},
                 {"a rotation", Way::Rotation},
                 {"no window to show it in", Way::NoWindow},
                 {"no popups drawn", Way::NoPresenter}};
    // The shell's presenter comes back whatever happens, for the tests after this one.
    struct KeepPresenter {
        // The destructor restores the presenter even when an ASSERT leaves the test early.
        VelkoraPopups::Presenter kept = VelkoraPopups::presenter();
        ~KeepPresenter() { VelkoraPopups::setPresenter(kept); }
    } keep;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, so the single expected error belongs to this case alone.
        asker_->answers.clear();
        asker_->errors.clear();
        if (c.way == Way::NoWindow) host_->setHidden(true);
        if (c.way == Way::NoPresenter) VelkoraPopups::setPresenter(nullptr);
        storeAsTheConnectorDoes(kHeldTwitterId, "Tove Ek");
        helper_->connectServerWithDetails(
            Value(foundation::Dictionary{{"id", Value(kHeldTwitterId)}, {"name", Value("Tove Ek")}}), 0, 3, false, true,
            callback());
        // Waits for whichever comes first, the question on screen or an immediate failure, which
        // covers the cases where it is never shown.
        ASSERT_TRUE(waitFor([&] { return !asker_->errors.empty() || shownPopup() != nullptr; }));
        settle();
        switch (c.way) {
        case Way::Cancel:
            ASSERT_TRUE(leavePopup(PopupExit::Cancel));
            break;
        case Way::TapOutsideThenCancel:
            ASSERT_TRUE(leavePopup(PopupExit::TapOutside));
            EXPECT_TRUE(shownPopup()) << "the question waits for its answer";
            EXPECT_TRUE(asker_->errors.empty());
            ASSERT_TRUE(leavePopup(PopupExit::Cancel));
            break;
        case Way::Rotation:
            ASSERT_TRUE(leavePopup(PopupExit::Rotation));
            break;
        case Way::NoWindow:
        case Way::NoPresenter:
            EXPECT_FALSE(shownPopup());
            break;
        }
        settle();
        // Host visibility and the presenter are restored before the checks, ready for the next
        // case.
        host_->setHidden(false);
        host_->makeKeyAndVisible();
        VelkoraPopups::setPresenter(keep.kept);
        ASSERT_EQ(asker_->errors.size(), 1u);
        EXPECT_EQ(asker_->errors[0], nullptr);
        EXPECT_TRUE(asker_->answers.empty());
        expectEarlierIdentityAndNoConversation();
        // Forgets the requests recorded so far, so each case starts with none in the service's
        // log.
        svc.clearRequests();
    }
    // The helper was not left waiting: the next attempt reaches the question again.
    auto popup = askToConnect();
    // After five cancelled attempts the helper still reaches the question, and OK then connects
    // the held id.
    ASSERT_TRUE(popup);
    ASSERT_TRUE(leavePopup(PopupExit::Ok));
    ASSERT_TRUE(waitFor([&] { return !asker_->answers.empty(); }) && settle());
    EXPECT_EQ(info().twitterId(), kHeldTwitterId);
}

// A connect refused because another runs puts back what its connector stored: the record shows no identity
// that nobody attached.
TEST_F(OverrideQuestionTest, AConnectRefusedWhileAnotherRunsPutsBackWhatItsConnectorStored) {
    auto popup = askToConnect();
    ASSERT_TRUE(popup);
    EXPECT_EQ(info().twitterId(), kHeldTwitterId);
    auto second = std::make_shared<Asker>();
    // A second attempt starts while the first question is still open, with its own identity stored
    // over the first one's.
    storeAsTheConnectorDoes(900000055, "Second");
    helper_->connectServerWithDetails(
        Value(foundation::Dictionary{{"id", Value(int64_t(900000055))}, {"name", Value("Second")}}), 0, 3, false, true,
        VelkoraCallback(second, &Asker::answered, &Asker::failed));
    // Checked without waiting: the refusal reaches its caller before connectServerWithDetails
    // returns, with domain INTERNAL_ERROR.
    ASSERT_EQ(second->errors.size(), 1u);
    ASSERT_TRUE(second->errors[0]);
    EXPECT_EQ(second->errors[0]->domain, "INTERNAL_ERROR");
    // The refused attempt's stored identity is replaced by the running attempt's, not by the one
    // from before either.
    EXPECT_EQ(info().twitterId(), kHeldTwitterId) << "the running attempt's identity, not the refused one's";
    EXPECT_EQ(info().twitterName(), std::string("Tove Ek"));
    // Cancelling the first question then brings back the identity held before both attempts.
    ASSERT_TRUE(leavePopup(PopupExit::Cancel));
    settle();
    ASSERT_EQ(asker_->errors.size(), 1u);
    expectEarlierIdentityAndNoConversation();
}

} // namespace

}  // namespace override_question_test
