// The own profile: invitations for an anonymous user, details and the block for a signed-in one, one
// block per layout pass, connecting announced once, signing out versus disconnecting, and the switch kept.
#include "ProfilesFixture.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraUserInfo.h"
#include "people/VelkoraPanelProfileView.h"
#include "people/VelkoraUserProfileViewController.h"
#include "platform/foundation/FileIO.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "support/TabletListColumn.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

// Fixture for the own-profile screen: it builds the screen by its registered name, switches the
// application's sign-up kind, and listens for sign-in changes so each test can count them and read
// the last one.
class OwnProfileTest : public ProfilesTest {
protected:
    // Asks the registry for "myprofile" and casts the result, so anything that is not a
    // VelkoraUserProfileViewController gives null. It then shows and settles the screen, and
    // returns null when the name label is missing, because that means the interface file never
    // loaded; callers ASSERT on the result.
    std::shared_ptr<VelkoraUserProfileViewController> open() {
        auto screen = std::dynamic_pointer_cast<VelkoraUserProfileViewController>(
            VelkoraScreenRegistry::instance().makeScreen("myprofile"));
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        show(screen);
        settleScreen();
        EXPECT_TRUE(screen->nameLabel()) << "the interface file did not load";
        return screen->nameLabel() ? screen : nullptr;
    }
    // Creates application data when the kit holds none, then sets the flag. holdApplicationData
    // afterwards fills in the name and colour only where they are unset, so the invitation text
    // below always has an application name to show.
    void emailSignUp(bool on) {
        auto data = VelkoraAgentInternal::instance().appData();
        if (!data) {
            data = std::make_shared<VelkoraAppData>();
            VelkoraAgentInternal::instance().setAppData(data);
        }
        data->setEmailSignUpEnabled(on);
        holdApplicationData();
    }
    // Dereferences the kit's user info without checking it, so it may only be called after a
    // session start has created the record.
    VelkoraUserInfo& record() { return *VelkoraAgentInternal::instance().userInfo(); }
    int signinChanges_ = 0;
    foundation::Value lastChange_;
    // Built as a member initializer, so it listens from the fixture's construction on. It counts
    // every VelkoraUserSigninChanged and keeps that notification's userInfo, from which later
    // checks read loginState and userId.
    foundation::NotificationObserver signinObserver_{"VelkoraUserSigninChanged", nullptr,
                                                     [this](const foundation::Notification& n) {
                                                         ++signinChanges_;
                                                         lastChange_ = n.userInfo;
                                                     }};
};

TEST_F(OwnProfileTest, AnAnonymousUserIsInvitedByTheApplicationsSignUpKind) {
    startNewUser();
    loadMyData();
    // Both sign-up kinds run on one session. Each pass opens a fresh screen, so the flag set just
    // before open decides which of the two invitations is visible.
    for (bool email : {false, true}) {
        SCOPED_TRACE(email);
        emailSignUp(email);
        auto screen = open();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->anonymousView()->isHidden(), email);
        EXPECT_EQ(screen->signUpAnonymousView()->isHidden(), !email);
        EXPECT_TRUE(screen->userDetailsView()->isHidden());
        const auto& invitation = email ? screen->signUpAnonymousInvitationLabel() : screen->anonymousInvitationLabel();
        // The search leaves out the first letter, so the text matches whether the sentence starts
        // with "Make" or "make".
        EXPECT_NE(invitation->text().find("ake the most of Velkora Demo"), std::string::npos) << invitation->text();
        expectLooksLike(email ? "own_profile_invitation_email" : "own_profile_invitation_networks");
    }
}

TEST_F(OwnProfileTest, ASignedInUserSeesDetailsAndOneBlockPerLayoutPass) {
    startSignedIn();
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    me->setCity(std::string("Lisbon"));
    me->setCustomString1(std::string("Designer by day, quiz hunter by night."));
    me->setNumFollowers(12);
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->userDetailsView()->isHidden());
    EXPECT_TRUE(screen->anonymousView()->isHidden());
    EXPECT_EQ(screen->nameLabel()->text(), "Vera V.");
    EXPECT_EQ(screen->numFollowersLabel()->text(), "12");
    ASSERT_TRUE(screen->profileView());
    expectLooksLike("own_profile");

    // Baseline taken after open has settled. Each forced pass must add exactly one block: with 3
    // built, pass 1 expects 4 and pass 2 expects 5.
    const int built = screen->blocksBuilt();
    for (int pass = 1; pass <= 2; ++pass) {
        screen->view()->setNeedsLayout();
        screen->view()->layoutIfNeeded();
        EXPECT_EQ(screen->blocksBuilt(), built + pass) << "one block per pass, and building it asks for no other";
    }

    // Without a city the place label goes for good.
    me->setCity(std::string());
    // With the city cleared, the update takes the location label out of its superview. Setting
    // "Porto" and updating again must not put it back, so the removal is permanent.
    screen->updateWithVelkoraUser(me);
    EXPECT_EQ(screen->locationLabel()->superview(), nullptr);
    me->setCity(std::string("Porto"));
    screen->updateWithVelkoraUser(me);
    EXPECT_EQ(screen->locationLabel()->superview(), nullptr);
}

TEST_F(OwnProfileTest, OnATabletTheProfileKeepsAReadableColumn) {
    becomeTablet();
    startSignedIn();
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    me->setCity(std::string("Lisbon"));
    me->setNumFollowers(12);
    auto screen = open();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->profileView());
    expectLooksLike("own_profile_tablet");
    // The counts stand together under the name, and the details and their rows keep a column in the middle:
    // a row's switch stays near its text instead of across the tablet from it.
    auto inWindow = [](const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); };
    // Finds the column the details view is drawn in and checks it was laid out at the tablet's
    // size. The following two checks measure positions against that column.
    const ui::View& column = drawnColumnOf(*screen->userDetailsView());
    expectDrawnAtTabletSize(column);
    // The counts span from the posts label's left edge to the following label's right edge, and
    // that span may be at most 300 points, so the counts stay grouped under the name.
    EXPECT_LE(inColumn(*screen->numFollowingLabel(), column).maxX() - inColumn(*screen->numPostsLabel(), column).minX(),
              300);
    // Both the details view and the block must be at most 641 points wide in window coordinates,
    // and centred at x 384 within one point.
    for (const ui::View* v : {static_cast<const ui::View*>(screen->userDetailsView().get()),
                              static_cast<const ui::View*>(screen->profileView().get())}) {
        const ui::Rect r = inWindow(*v);
        EXPECT_LE(r.width(), 641) << v->className();
        EXPECT_NEAR(r.midX(), 384, 1) << v->className();
    }
    // The bio's box lines up with the rows under it, the column's own edges.
    const auto& profile = *screen->profileView();
    ASSERT_TRUE(profile.aboutLabel() && profile.aboutLabel()->superview() && profile.fbView());
    // The bio's box is the about label's superview. Its left and right edges must match the
    // Facebook row's edges within half a point.
    const ui::Rect bio = inWindow(*profile.aboutLabel()->superview()), row = inWindow(*profile.fbView());
    EXPECT_NEAR(bio.minX(), row.minX(), 0.5);
    EXPECT_NEAR(bio.maxX(), row.maxX(), 0.5);
}

TEST_F(OwnProfileTest, AConnectNoticeRedrawsWithoutAnnouncingAndTheSwitchIsKept) {
    startSignedIn();
    auto screen = open();
    ASSERT_TRUE(screen);
    // A Facebook id is set first, so the redraw these notices cause has a connected network to
    // draw. Two Facebook notices and one Twitter notice must still leave the sign-in counter at
    // zero.
    record().setFbId(4242);
    // The helper that made a connect announces it (OwnProfileConnectTest); the screen only redraws, so a
    // connect is never announced twice.
    for (int i = 0; i < 2; ++i)
        foundation::NotificationCenter::defaultCenter().post("VelkoraFacebookConnectedNotification");
    foundation::NotificationCenter::defaultCenter().post("VelkoraTwitterConnectedNotification");
    EXPECT_EQ(signinChanges_, 0);

    // setOn only changes the state, so the test sends ValueChanged itself, as a user's flip would.
    // Turning the switch off means private mode on.
    auto& toggle = *screen->profileView()->privateModeSwitch();
    toggle.setOn(false);
    toggle.sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_TRUE(record().isPrivateMode());
    // Read back from the archive: the switch was saved, not only set.
    VelkoraAgentInternal::instance().initUserInfo(kApp);
    EXPECT_TRUE(record().isPrivateMode());
}

TEST_F(OwnProfileTest, SignOutOfTheOnlyIdentityEndsTheAccountElseOnlyDisconnects) {
    startSignedIn();
    // Each case fixes the record's source and its network ids (0 meaning none), the origin that
    // picks the sign-out handler and popup wording, the service command expected, and that
    // command's expected "method" parameter. An empty method means the parameter is not checked.
    // For example, fb 77 with tw 0 expects signOut, while fb 77 with tw 88 expects
    // disconnectSocial with method "2".
    struct Case {
        const char* what;
        int source;
        int64_t fb, tw;
        int origin; // 1 Facebook, 2 Twitter, 3 e-mail
        const char* command;
        const char* method;
    } cases[] = {
        {"Facebook as the sole identity", 1, 77, 0, 1, "signOut", ""},
        {"Facebook beside Twitter", 1, 77, 88, 1, "disconnectSocial", "2"},
        {"Facebook while signed in with Twitter", 2, 77, 88, 1, "disconnectSocial", "2"},
        {"e-mail", 3, 0, 0, 3, "signOut", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = open();
        ASSERT_TRUE(screen);
        // The record is changed after open and before the handler runs, so the handler reads these
        // values and not the session's own.
        record().setUserInfoSource(c.source);
        record().setFbId(c.fb);
        record().setTwitterId(c.tw);
        // Only the e-mail case (source 3) holds an e-mail id; every other case clears it.
        record().setEmailId(c.source == 3 ? std::optional<std::string>("vera@example.org") : std::nullopt);
        svc.clearRequests();
        signinChanges_ = 0;
        if (c.origin == 3)
            screen->emailSignoutClickedInView(screen->view().get());
        else
            screen->fbSignoutClickedInView(screen->view().get());
        ASSERT_TRUE(screen->signoutPopup());
        // The e-mail wording uses a non-breaking hyphen (U+2011) in "e‑mail", so a plain hyphen
        // would fail the comparison.
        EXPECT_EQ(screen->signoutPopup()->messageLable()->text(),
                  std::string("Do you want to sign out of your ") + (c.origin == 3 ? "e\u2011mail" : "Facebook") +
                      " account?");
        screen->popupOkTapped();
        // Waits until the service has received exactly one request of the expected command, then
        // for exactly one sign-in change; the counter was reset above.
        ASSERT_TRUE(waitFor([&] { return count(c.command) == 1; })) << c.command;
        ASSERT_TRUE(waitFor([&] { return signinChanges_ == 1; }));
        settleScreen();
        if (*c.method) {
            EXPECT_EQ(param(svc.requestsFor(c.command)[0], "method"), c.method);
        }
        // In every case the change reports loginState 0 and the Facebook id is cleared. The
        // reported userId must equal the record's id as it stands after the change.
        EXPECT_EQ(lastChange_["loginState"].int64Or(-1), 0);
        EXPECT_EQ(record().fbId(), 0);
        EXPECT_EQ(lastChange_["userId"].textOr(""), record().userId().value_or("?"))
            << "the id of the record as it is after the change";
        EXPECT_FALSE(screen->isSpinning());
        // Only the signOut cases require the container to have gone back to the panels at least
        // once.
        if (std::string(c.command) == "signOut") {
            EXPECT_GE(container_->backToPanels, 1);
        }
    }
}

TEST_F(OwnProfileTest, AFailedSignOutKeepsTheRecord) {
    startSignedIn();
    auto screen = open();
    ASSERT_TRUE(screen);
    record().setUserInfoSource(1);
    record().setFbId(77);
    // The fault makes the service answer signOut with an INTERNAL_ERROR code. The record must keep
    // fb id 77, and no sign-in change may be announced.
    svc.addFault({"signOut", service::Fault::Kind::ErrorCode, "INTERNAL_ERROR"});
    screen->fbSignoutClickedInView(screen->view().get());
    screen->popupOkTapped();
    // The spinner stopping is the only sign that the failed request has finished, so the test
    // waits on it before checking the record.
    ASSERT_TRUE(waitFor([&] { return !screen->isSpinning(); }));
    settleScreen();
    EXPECT_EQ(record().fbId(), 77);
    EXPECT_EQ(signinChanges_, 0);
}

} // namespace
