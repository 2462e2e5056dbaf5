// An account action confirmed on a screen of the sidebar's own stack whose answer comes after the person
// closed the sidebar: going back to the menu lets go of the screens above it, and leaves the sidebar closed.
#include <gtest/gtest.h>

#include "SidebarFixture.h"
#include "data/VelkoraUtils.h"
#include "people/VelkoraAccountScreens.h"
#include "people/VelkoraEmailLoginViewController.h"
#include "people/VelkoraPanelProfileView.h"
#include "people/VelkoraProfileScreens.h"
#include "people/VelkoraUserProfileViewController.h"
#include "people/VelkoraUserSettingsViewController.h"
#include "shell/VelkoraResizeableButton.h"
#include "social/VelkoraUserSignUpHelper.h"
#include "support/PopupDriver.h"
#include "support/Taps.h"

namespace velkora::testing {
namespace {

// Fixture serving only feed and inbox. A recorder counts sign-in changes and sidebar activations
// across each test.
class LateAccountAnswerTest : public SidebarFixture {
protected:
    void SetUp() override {
        SidebarFixture::SetUp();
        serve({{"feed", "Activity", false, "VelImg_feed"}, {"inbox", "Messages", false, "VelImg_inbox"}});
        // Made after the base SetUp and released in TearDown before the base TearDown runs, so it
        // stops listening before the fixture it observes is taken down.
        signin = std::make_unique<Recorder>(
            std::initializer_list<const char*>{"VelkoraUserSigninChanged", "VelkoraNotificationWasActivated"});
    }
    void TearDown() override {
        signin.reset();
        SidebarFixture::TearDown();
    }
    std::unique_ptr<Recorder> signin;
};

TEST_F(LateAccountAnswerTest, ASignOutFromTheOwnProfileAnsweredAfterTheSidebarClosedLeavesItClosed) {
    startAs(named("Dana", "Whitfield"));
    // Before install, the record gets an e-mail id and a user-info source, so the person starts
    // with an e-mail account connected; the test later checks that sign-out removed it.
    record().setEmailId(std::string("dana@example.com"));
    record().setUserInfoSource(3);
    install();
    registerAccountScreens();
    registerProfileScreens();
    sidebar->openPanel();
    loop().advance(1);
    {
        auto profile = std::dynamic_pointer_cast<VelkoraUserProfileViewController>(
            VelkoraScreenRegistry::instance().makeScreen("myprofile"));
        ASSERT_TRUE(profile);
        // With the sidebar as delegate, the profile reports to the sidebar that is later closed.
        profile->setFeatureTabDelegate(sidebar);
        nav->pushViewController(profile, false);
        window->layoutIfNeeded();
        loop().advance(1);
        ASSERT_TRUE(profile->profileView());
        profile->profileView()->settingsButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        loop().advance(1);
        auto settings = std::dynamic_pointer_cast<VelkoraUserSettingsViewController>(nav->topViewController());
        ASSERT_TRUE(settings) << "the profile's settings";
        window->layoutIfNeeded();
        // The service holds back its signOut answer, so the answer comes only after the panel has
        // been closed.
        svc.addFault({"signOut", service::Fault::Kind::Delay, "", 500, 1.5});
        tapView(*settings->emailSignOutButton());
        // Confirming the popup sends the sign-out request.
        ASSERT_TRUE(leavePopup(PopupExit::Ok));
    }
    // Activations are counted before the close, so any re-open caused by the late answer would
    // show up as an extra one.
    const size_t activations = signin->count("VelkoraNotificationWasActivated");
    sidebar->closePanel();
    loop().advance(1);
    // A host offset of 0 means the panel is fully closed.
    ASSERT_DOUBLE_EQ(hostOffset(), 0);
    // Waits for the delayed answer, seen as one sign-in change, then lets its follow-up work
    // settle.
    ASSERT_TRUE(waitFor([&] { return signin->count("VelkoraUserSigninChanged") == 1; }));
    ASSERT_TRUE(settle());
    loop().advance(1);
    EXPECT_FALSE(record().isEmailConnected());
    EXPECT_DOUBLE_EQ(hostOffset(), 0) << "the closed sidebar slid open again";
    EXPECT_FALSE(gestures->menuVisible());
    // No activation was posted after the close.
    EXPECT_EQ(signin->count("VelkoraNotificationWasActivated"), activations);
}

TEST_F(LateAccountAnswerTest, AnEmailLogInAnsweredAfterTheSidebarClosedLeavesItClosed) {
    install();
    registerAccountScreens();
    // An e-mail account of the service, made on this device and signed out of again.
    {
        // Creates an e-mail account on the service and signs out of it, so the later login form
        // has an existing account to log in to. The password is sent as an MD5 string, the same
        // form the login is expected to match.
        auto helper = VelkoraUserSignUpHelper::create();
        bool answered = false;
        helper->connectServerWithDetails(
            foundation::Value(
                foundation::Dictionary{{"name", foundation::Value("Mira Okafor")},
                                       {"email", foundation::Value("mira@x.org")},
                                       {"password", foundation::Value(VelkoraUtils::md5String("secret1", true))}}),
            0, 1, false, false,
            VelkoraCallback::make(
                helper, [&](const foundation::Value&) { answered = true; },
                [&](const foundation::ErrorPtr&) { answered = true; }));
        // Either callback ends the wait, and the setup's outcome is not asserted here.
        ASSERT_TRUE(waitFor([&] { return answered; }) && settle());
        helper->userSignedOut(3);
        ASSERT_TRUE(settle());
    }
    sidebar->openPanel();
    loop().advance(1);
    // The setup above may already have posted sign-in changes, so the later wait counts from this
    // value.
    const size_t before = signin->count("VelkoraUserSigninChanged");
    {
        auto form = VelkoraEmailLoginViewController::initFromNib(VelkoraEmailLoginViewController::kNibName);
        form->setFeatureTabDelegate(sidebar);
        nav->pushViewController(form, false);
        window->layoutIfNeeded();
        loop().advance(1);
        form->emailTextField()->setText("mira@x.org");
        form->passwordTextField()->setText("secret1");
        // The login answer is delayed, so it arrives after the panel has closed.
        svc.addFault({"login", service::Fault::Kind::Delay, "", 500, 1.5});
        form->loginButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    }
    const size_t activations = signin->count("VelkoraNotificationWasActivated");
    sidebar->closePanel();
    loop().advance(1);
    ASSERT_DOUBLE_EQ(hostOffset(), 0);
    // Exactly one new sign-in change marks the delayed login answer.
    ASSERT_TRUE(waitFor([&] { return signin->count("VelkoraUserSigninChanged") == before + 1; }));
    ASSERT_TRUE(settle());
    loop().advance(1);
    EXPECT_TRUE(record().isEmailConnected());
    EXPECT_DOUBLE_EQ(hostOffset(), 0) << "the closed sidebar slid open again";
    EXPECT_FALSE(gestures->menuVisible());
    EXPECT_EQ(signin->count("VelkoraNotificationWasActivated"), activations);
}

} // namespace
} // namespace velkora::testing
