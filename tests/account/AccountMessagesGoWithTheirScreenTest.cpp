// An account screen's message (a failed log-in, a name left empty, a failed save) belongs to the screen that
// shows it: the host taking the screen away while the message shows takes the message with it.
#include "AccountFixture.h"
#include "people/VelkoraEmailLoginViewController.h"
#include "people/VelkoraUserSettingsViewController.h"
#include "support/PopupDriver.h"

namespace velkora::testing {
namespace {

class AccountMessagesGoWithTheirScreenTest : public AccountTest {};

TEST_F(AccountMessagesGoWithTheirScreenTest, TheLogInFailureGoesWithTheFormTheHostTookAway) {
    start(configurationJson(true, svc.baseUrl()));
    std::weak_ptr<ui::ViewController> gone;
    {
        auto form = VelkoraEmailLoginViewController::initFromNib(VelkoraEmailLoginViewController::kNibName);
        pushOverRoot(form);
        gone = form;
        form->emailTextField()->setText("nobody@x.org");
        form->passwordTextField()->setText("secret1");
        tap(form->loginButton());
    }
    ASSERT_TRUE(waitAdvancing([&] { return !popups().empty(); }, 30));
    const std::string said = popupText();
    // The host pops its stack to the root (a tab switch, a push of its own).
    nav->popToRootViewController(false);
    ASSERT_TRUE(settle());
    loop().advance(1);
    EXPECT_TRUE(gone.expired()) << "the form is let go";
    EXPECT_TRUE(popups().empty()) << "a message of the gone form stays over the host: " << said;
}

TEST_F(AccountMessagesGoWithTheirScreenTest, TheSettingsEmptyNameMessageGoesWithTheScreenTheHostTookAway) {
    start(configurationJson(true, svc.baseUrl()));
    loadMyData();
    std::weak_ptr<ui::ViewController> gone;
    {
        auto settings = std::dynamic_pointer_cast<VelkoraUserSettingsViewController>(
            VelkoraScreenRegistry::instance().makeScreen("settings"));
        ASSERT_TRUE(settings);
        pushOverRoot(settings);
        gone = settings;
        settings->userNameTextField()->setText("   ");
        tap(settings->updateButton());
    }
    loop().advance(0.5);
    ASSERT_FALSE(popups().empty());
    const std::string said = popupText();
    nav->popToRootViewController(false);
    ASSERT_TRUE(settle());
    loop().advance(1);
    EXPECT_TRUE(gone.expired()) << "the settings screen is let go";
    EXPECT_TRUE(popups().empty()) << "a message of the gone screen stays over the host: " << said;
}

} // namespace
} // namespace velkora::testing
