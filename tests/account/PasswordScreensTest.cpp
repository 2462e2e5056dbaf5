// The password screens against the service: what they refuse, what the service records, the popup and the
// way back once the service has answered, a failure kept on the screen, and the return key doing what the
// button does.
#include "AccountFixture.h"
#include "people/VelkoraPasswordScreens.h"
#include "social/VelkoraUserSignUpHelper.h"

namespace password_screens_test {

using namespace velkora;
using namespace velkora::testing;
using foundation::Value;

namespace {

// The refusal both screens show before any request goes out: the forgot-password screen shows it
// for an address without a dot after the at sign, and the new-password screen shows it for a
// password of five characters.
const std::string kRequirements =
    "Please check / Enter a valid e-mail address and a password of at least 6 characters.";
// Shown for an address with an account and for one without, so the popup alone never tells the two
// apart.
const std::string kSent = "Password sent / If this address has an account, a new password is on its way to it.";
// Shown when the service answers changePassword with an error code; the new-password screen stays
// open behind it.
const std::string kFailed = "Error / That did not go through. Please try again.";

class PasswordScreensTest : public AccountTest {
protected:
    // Signs the device's user up by e-mail; the account stays signed in unless `leave`.
    std::string signUpByEmail(const std::string& email, const std::string& password, bool leave) {
        // The password goes to the service as its digest, the same digest logIn sends, so a later
        // log-in with the plain password can match it.
        auto helper = VelkoraUserSignUpHelper::create();
        auto heard = std::make_shared<Caller>();
        helper->connectServerWithDetails(
            Value(foundation::Dictionary{{"name", Value("Mira")},
                                         {"email", Value(email)},
                                         {"password", Value(VelkoraUtils::md5String(password, true))}}),
            0, 1, false, false, Caller::of(heard));
        // EXPECT rather than ASSERT: a sign-up that never answers lets the test go on, and the
        // helper then returns an empty id.
        EXPECT_TRUE(waitFor([&] { return !heard->answers.empty(); }));
        drain();
        if (leave) {
            // Signing out only after the answer is drained leaves the account made, with the
            // device's user no longer in it.
            helper->userSignedOut(3);
            drain();
        }
        // Cleared so that the tests' request counts see only what the screens send and never the
        // sign-up's own calls.
        svc.clearRequests();
        // The first answer's text is the account's id, or "" when the wait ran out with no answer.
        return heard->answers.empty() ? "" : heard->answers[0].textOr("");
    }
    // An e-mail log-in as the service sees it: the account's id, or the error's domain.
    std::string logIn(const std::string& email, const std::string& password) {
        auto heard = std::make_shared<Caller>();
        VelkoraServerApi::login(Caller::of(heard), 1, email, VelkoraUtils::md5String(password, true));
        EXPECT_TRUE(waitFor([&] { return !heard->answers.empty() || !heard->errors.empty(); }));
        drain();
        // A null error still yields a value, "(null)", so the comparison fails readably instead of
        // crashing; the old password after a change gives "USER_NOT_FOUND".
        if (!heard->errors.empty()) return heard->errors[0] ? heard->errors[0]->domain : "(null)";
        return heard->answers[0].textOr("");
    }
    template <class Screen> std::shared_ptr<Screen> showScreen() {
        // Always the phone layout; the tablet tests build the screen themselves from the "iPad_"
        // file.
        auto screen = Screen::initFromNib(Screen::kNibName);
        show(screen);
        return screen;
    }
    void waitForAnswer(const VelkoraPasswordFieldViewController& screen) {
        // Advances the loop until the screen is no longer sending, then drains so popups and
        // container calls from the answer are in place before the checks.
        waitAdvancing([&] { return !screen.isSending(); });
        drain();
    }
};

TEST_F(PasswordScreensTest, AForgottenPasswordIsAskedForOnlyForAnAddressAndAlwaysSaysSent) {
    start(configurationJson(true, svc.baseUrl()));
    signUpByEmail("mira@x.org", "secret1", true);
    struct Case {
        const char* email;
        std::optional<service::Fault> fault;
        bool sent;
        std::vector<std::string> messages;
        bool backToPanel;
    };
    // Each case gives the typed address, a fault for the service, whether a forgotPassword request
    // arrives, the popups, and whether the screen goes back to the panel.
    const Case cases[] = {
        {"mira@x", std::nullopt, false, {kRequirements}, false},
        {"mira@x.org", std::nullopt, true, {kSent}, true},
        // Nobody learns from this screen who has an account.
        {"nobody@x.org", std::nullopt, true, {kSent}, true},
        {"mira@x.org",
         service::Fault{"forgotPassword", service::Fault::Kind::Drop, "", 500, 0, -1},
         true,
         // The request reached the service and its answer was lost: the screen cannot say nothing was sent.
         {"Error / The connection broke before the service answered, so it is not known whether this went through. "
          "Please try again."},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email + std::string(c.fault ? " dropped" : ""));
        // Faults and requests are reset each round, so the dropped answer applies only to the last
        // case and counts start at zero.
        svc.clearFaults();
        svc.clearRequests();
        if (c.fault) svc.addFault(*c.fault);
        container->calls.clear();
        auto screen = showScreen<VelkoraForgotPasswordViewController>();
        // The address field has the focus as soon as the screen shows.
        EXPECT_TRUE(screen->emailTextField()->isFirstResponder());
        screen->emailTextField()->setText(c.email);
        tap(screen->submitButton());
        waitForAnswer(*screen);
        EXPECT_EQ(count("forgotPassword") > 0, c.sent);
        EXPECT_EQ(shownMessages(), c.messages);
        EXPECT_EQ(container->calls,
                  c.backToPanel ? std::vector<std::string>{"backToPanel"} : std::vector<std::string>{});
        // A screen that stays keeps the typed address for another try.
        if (!c.backToPanel) {
            EXPECT_EQ(screen->emailTextField()->text(), c.email);
        }
        dismissMessages();
    }
    auto events = svc.events(kApp);
    EXPECT_EQ(std::count(events.begin(), events.end(), "forgotPassword|mira@x.org"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "forgotPassword|nobody@x.org"), 0);
}

TEST_F(PasswordScreensTest, ANewPasswordOfSixCharactersIsSentAsItsDigestAndOpensTheAccount) {
    start(configurationJson(true, svc.baseUrl()));
    const std::string account = signUpByEmail("mira@x.org", "secret1", false);
    auto screen = showScreen<VelkoraChangePasswordViewController>();
    EXPECT_TRUE(screen->passwordTextField()->isSecureTextEntry());
    // Five characters, one short of the six the screen asks for, so nothing goes to the service.
    screen->passwordTextField()->setText("12345");
    tap(screen->updateButton());
    drain();
    EXPECT_EQ(shownMessages(), std::vector<std::string>{kRequirements});
    EXPECT_EQ(count("changePassword"), 0u);
    dismissMessages();

    // "new-pw" has exactly six characters, the shortest password the screen takes.
    screen->passwordTextField()->setText("new-pw");
    snapshot("change_password");
    tap(screen->updateButton());
    waitForAnswer(*screen);
    EXPECT_TRUE(shownMessages().empty());
    EXPECT_EQ(container->calls, std::vector<std::string>{"backToPanel"});
    ASSERT_EQ(count("changePassword"), 1u);
    // Only the digest travels, never the typed text.
    EXPECT_EQ(param(svc.requestsFor("changePassword")[0], "password"), VelkoraUtils::md5String("new-pw", true));
    EXPECT_EQ(logIn("mira@x.org", "new-pw"), account);
    // The old password no longer opens the account.
    EXPECT_EQ(logIn("mira@x.org", "secret1"), "USER_NOT_FOUND");
    // Neither plain password may show up anywhere the fixture looks.
    expectNoTraceOf("new-pw");
    expectNoTraceOf("secret1");
}

TEST_F(PasswordScreensTest, AFailedChangeKeepsTheScreenAndTheOldPassword) {
    start(configurationJson(true, svc.baseUrl()));
    const std::string account = signUpByEmail("mira@x.org", "secret1", false);
    // One changePassword call fails with an error code; the screen must keep the user where they
    // were.
    svc.addFault({"changePassword", service::Fault::Kind::ErrorCode, "INTERNAL_ERROR", 500, 0, 1});
    auto screen = showScreen<VelkoraChangePasswordViewController>();
    screen->passwordTextField()->setText("new-pw");
    tap(screen->updateButton());
    waitForAnswer(*screen);
    EXPECT_EQ(shownMessages(), std::vector<std::string>{kFailed});
    EXPECT_TRUE(container->calls.empty());
    // The old password still opens the same account, so the failed change altered nothing on the
    // service.
    EXPECT_EQ(logIn("mira@x.org", "secret1"), account);
}

TEST_F(PasswordScreensTest, ReturnDoesWhatTheButtonDoesAndLetsTheKeyboardGoOnlyWhenItSent) {
    start(configurationJson(true, svc.baseUrl()));
    signUpByEmail("mira@x.org", "secret1", false);
    struct Case {
        const char* text;
        bool sent;
    };
    // "short" has five characters and is refused; "long enough" passes, so across the loop exactly
    // one request goes out.
    for (const Case& c : {Case{"short", false}, Case{"long enough", true}}) {
        SCOPED_TRACE(c.text);
        auto screen = showScreen<VelkoraChangePasswordViewController>();
        ASSERT_TRUE(screen->passwordTextField()->isFirstResponder());
        screen->passwordTextField()->setText(c.text);
        // The return key answers true only when it sent, and then gives up the keyboard; a refused
        // password keeps the field focused.
        EXPECT_EQ(screen->textFieldShouldReturn(*screen->passwordTextField()), c.sent);
        EXPECT_EQ(screen->passwordTextField()->isFirstResponder(), !c.sent);
        waitForAnswer(*screen);
        EXPECT_EQ(shownMessages().size(), c.sent ? 0u : 1u);
        dismissMessages();
    }
    EXPECT_EQ(count("changePassword"), 1u);
}

TEST_F(PasswordScreensTest, TheForgottenPasswordScreen) {
    start(configurationJson(true, svc.baseUrl()));
    auto screen = showScreen<VelkoraForgotPasswordViewController>();
    screen->emailTextField()->setText("mira@x.org");
    EXPECT_EQ(screen->titleLabel()->text(), "Forgot password");
    EXPECT_EQ(screen->submitButton()->titleForState(ui::ControlStateNormal), "Send");
    snapshot("forgot_password");
    useTablet();
    // The tablet layout comes from the same file name with "iPad_" in front.
    screen = VelkoraForgotPasswordViewController::initFromNib(
        "iPad_" + std::string(VelkoraForgotPasswordViewController::kNibName));
    show(screen);
    // "Back" sits inside its button with room on each side, and the title starts clear of the button.
    const auto& back = *screen->backButton();
    // The button is at least 16 points wider than its title's own size.
    EXPECT_GE(back.frame().width() - back.titleLabel()->intrinsicContentSize().width, 16);
    // At least 8 points lie between the back button's right edge and the title.
    EXPECT_GE(screen->titleLabel()->frame().minX(), back.frame().maxX() + 8);
    // The empty field hints at what goes in it.
    EXPECT_EQ(screen->emailTextField()->text(), "");
    EXPECT_EQ(screen->emailTextField()->placeholder(), "name@example.com");
    snapshot("forgot_password_tablet");
}

TEST_F(PasswordScreensTest, OnATabletTheNewPasswordScreenComesFromItsTabletFile) {
    start(configurationJson(true, svc.baseUrl()));
    useTablet();
    auto screen = VelkoraChangePasswordViewController::initFromNib(
        "iPad_" + std::string(VelkoraChangePasswordViewController::kNibName));
    show(screen);
    EXPECT_TRUE(screen->passwordTextField()->isFirstResponder());
    screen->passwordTextField()->setText("new-pw");
    snapshot("change_password_tablet");
}

} // namespace

} // namespace password_screens_test
