// The sign-in question of an anonymous user: with e-mail sign-up it hands over to the asking screen; without
// it, it connects Twitter or Facebook itself, tells the screen once the service has answered, and shows one
// popup when the service's conversation fails.
#include "AccountFixture.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/TextLayout.h"
#include "shell/VelkoraAccountScreenSupport.h"
#include "shell/VelkoraSigninToFollowPopupHelper.h"
#include "support/Taps.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

// The screen that asked, writing down what it was told and how far the service had got by then.
struct AskingScreen : VelkoraSigninToFollowPopupHelperDelegate {
    // Delegate calls are recorded in arrival order. Tests compare the whole vector, so a missing,
    // extra or repeated call fails.
    std::vector<std::string> calls;
    // This hook runs inside didSignin, so a test can sample the service's state at the exact
    // moment the screen is told.
    std::function<void()> onSignin;
    void didSignin() override {
        calls.push_back("didSignin");
        if (onSignin) onSignin();
    }
    void performLogin() override { calls.push_back("performLogin"); }
    void performSignUp() override { calls.push_back("performSignUp"); }
    void signinDismissed() override { calls.push_back("signinDismissed"); }
};

class SigninPopupTest : public AccountTest {
protected:
    // Each test gets a fresh recording screen and a fresh helper, so no calls carry over from an
    // earlier test.
    void SetUp() override {
        AccountTest::SetUp();
        screen = std::make_shared<AskingScreen>();
        helper = VelkoraSigninToFollowPopupHelper::create();
    }
    void TearDown() override {
        // The helper is released before the base teardown runs, while the fixture it was used with
        // still exists.
        helper.reset();
        AccountTest::TearDown();
    }
    std::shared_ptr<VelkoraDefaultOKPopupView> ask() {
        // The helper shows the popup over the root view with the follow message, with the
        // recording screen as delegate. The one-second advance leaves it on show before the popup
        // is returned.
        auto popup = helper->showSigninPopupInView(host->rootViewController()->view().get(),
                                                   account::localized("velkora_text_follow_connect_message"), screen);
        loop().advance(1);
        return popup;
    }
    // The three account calls are summed, so zero proves an answer reached the service with none
    // of them.
    size_t accountRequests() const { return count("login") + count("signUp") + count("connectSocial"); }
    // Each network's button holds its mark and its whole name with room to spare at both ends.
    static void expectNamesClearOfTheirEdges(VelkoraDefaultOKPopupView& popup) {
        for (const auto& button : {popup.cancelButton(), popup.okButton()}) {
            ASSERT_TRUE(button && button->titleLabel() && button->imageView() && button->titleLabel()->font());
            SCOPED_TRACE(button->titleLabel()->text());
            button->layoutIfNeeded();
            const auto& label = *button->titleLabel();
            // The text's natural width in the label's own font is what the label frame must hold
            // for the name to show uncut.
            const double needed = ui::measureText(label.text(), *label.font(), 0).width;
            // The half point allows for rounding. For example, a 99.6-wide label still passes when
            // the text needs 100.0.
            EXPECT_GE(label.frame().width() + 0.5, needed) << "the name is cut";
            // Inner margins are at least 8 at both ends, and the name keeps at least 4 clear of
            // the mark's right edge.
            EXPECT_GE(button->imageView()->frame().minX(), 8);
            EXPECT_LE(label.frame().x() + needed, button->bounds().width() - 8);
            EXPECT_GE(label.frame().x(), button->imageView()->frame().maxX() + 4) << "the name touches the mark";
        }
    }

    std::shared_ptr<AskingScreen> screen;
    std::shared_ptr<VelkoraSigninToFollowPopupHelper> helper;
};

TEST_F(SigninPopupTest, WithEmailSignUpTheAnswersOpenTheScreensAndSendNothing) {
    // The configuration's first argument is true here, the e-mail sign-up case this test covers.
    // The Twitter and Facebook tests pass false.
    start(configurationJson(true, svc.baseUrl()));
    auto popup = ask();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->titleLabel()->text(), "Welcome to Velkora Test");
    EXPECT_EQ(popup->messageLable()->text(), "Sign in to follow people and see what they do.");
    EXPECT_EQ(popup->okButton()->titleForState(ui::ControlStateNormal), "Sign up");
    EXPECT_EQ(popup->cancelButton()->titleForState(ui::ControlStateNormal), "Log in");
    snapshot("signin_popup_email");
    tap(popup->okButton());
    // The OK answer, "Sign up", only hands over to the screen: exactly one performSignUp and
    // nothing else.
    EXPECT_EQ(screen->calls, std::vector<std::string>{"performSignUp"});

    // The configuration is read at every showing.
    popup = ask();
    tap(popup->cancelButton());
    drain();
    // Both answers reached the delegate in order. With no account requests and no popups left, the
    // e-mail form neither contacts the service nor leaves itself on screen.
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"performSignUp", "performLogin"}));
    EXPECT_EQ(accountRequests(), 0u);
    EXPECT_TRUE(popups().empty());
}

TEST_F(SigninPopupTest, WithoutEmailSignUpTwitterSignsInOnceTheServiceHasAnswered) {
    start(configurationJson(false, svc.baseUrl()));
    auto popup = ask();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->titleLabel()->text(), "Welcome to Velkora Test");
    // Each names its network beside its logo, never two alike "Connect".
    EXPECT_EQ(popup->okButton()->titleForState(ui::ControlStateNormal), "Twitter");
    EXPECT_EQ(popup->cancelButton()->titleForState(ui::ControlStateNormal), "Facebook");
    EXPECT_TRUE(popup->okButton()->imageForState(ui::ControlStateNormal));
    EXPECT_TRUE(popup->cancelButton()->imageForState(ui::ControlStateNormal));
    expectNamesClearOfTheirEdges(*popup);
    snapshot("signin_popup_connect");

    // The sentinels -1 and 0 fail the checks below if didSignin never runs. The values are
    // overwritten only from inside that callback.
    int sourceAtSignin = -1;
    size_t signUpsAtSignin = 0;
    screen->onSignin = [&] {
        sourceAtSignin = info().userInfoSource();
        signUpsAtSignin = count("signUp");
    };
    tap(popup->okButton());
    // The wait stops at the first delegate call. The drain afterwards lets any trailing call
    // arrive, so the exact-vector check catches a second didSignin.
    ASSERT_TRUE(waitFor([&] { return !screen->calls.empty(); }));
    drain();
    EXPECT_EQ(screen->calls, std::vector<std::string>{"didSignin"});
    // The signUp count taken inside didSignin shows the service had already answered before the
    // screen was told.
    EXPECT_EQ(signUpsAtSignin, 1u) << "the service signed the identity up before the screen heard";
    EXPECT_EQ(sourceAtSignin, 2);
    EXPECT_EQ(param(svc.requestsFor("signUp").at(0), "value"), kDanaTwitter.identifier);
    EXPECT_EQ(param(svc.requestsFor("signUp").at(0), "method"), "3");
    EXPECT_TRUE(popups().empty());
}

TEST_F(SigninPopupTest, FacebookThroughTheCancelButtonSignsIn) {
    start(configurationJson(false, svc.baseUrl()));
    auto popup = ask();
    tap(popup->cancelButton());
    // The Facebook row waits for the device's log-in prompt and approves it, as a person would.
    ASSERT_TRUE(waitFor([] { return services::Device::instance().isPromptWaiting(services::Prompt::FacebookLogin); }));
    services::Device::instance().answerPrompt(services::Prompt::FacebookLogin, true);
    ASSERT_TRUE(waitFor([&] { return !screen->calls.empty(); }));
    drain();
    EXPECT_EQ(screen->calls, std::vector<std::string>{"didSignin"});
    EXPECT_EQ(param(svc.requestsFor("signUp").at(0), "value"), kDanaOnFacebook);
    EXPECT_EQ(info().userInfoSource(), 1);
}

TEST_F(SigninPopupTest, AFailedConversationShowsOnePopupAndNoSignin) {
    start(configurationJson(false, svc.baseUrl()));
    // One fault makes signUp answer INTERNAL_ERROR with status 500, so the Twitter answer fails at
    // the service.
    svc.addFault({"signUp", service::Fault::Kind::ErrorCode, "INTERNAL_ERROR", 500, 0, 1});
    auto popup = ask();
    tap(popup->okButton());
    // After the single signUp request is seen, draining lets the failure popup appear before the
    // checks.
    ASSERT_TRUE(waitForRequests("signUp", 1));
    drain();
    EXPECT_TRUE(screen->calls.empty());
    EXPECT_EQ(popupText(), "Log in failed / We could not log you in. Please try again.");
    // After the failure the source and Twitter id are still 0, so nothing of the half-finished
    // sign-in was kept.
    EXPECT_EQ(info().userInfoSource(), 0);
    EXPECT_EQ(info().twitterId(), 0);
}

TEST_F(SigninPopupTest, OnATabletBothFormsComeFromTheirTabletFiles) {
    start(configurationJson(true, svc.baseUrl()));
    useTablet();
    for (bool email : {true, false}) {
        SCOPED_TRACE(email ? "e-mail sign-up" : "connect");
        // The shared app data is flipped between showings. Each showing reads the setting again,
        // as the e-mail test showed, so one session yields both forms.
        VelkoraAgentInternal::instance().appData()->setEmailSignUpEnabled(email);
        auto popup = ask();
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->titleLabel()->text(), "Welcome to Velkora Test");
        // The edge check runs only for the connect form, whose buttons carry the network marks.
        if (!email) expectNamesClearOfTheirEdges(*popup);
        snapshot(email ? "signin_popup_email_tablet" : "signin_popup_connect_tablet");
        // Closing and advancing leaves no popup behind for the next form's showing.
        closePopups();
        loop().advance(1);
    }
}

// Whichever form it takes, on a phone or a tablet, the question has a way out that is no answer: its close
// mark, tapped or pressed with Escape, takes it away, signs nothing in and opens no network's log-in. The mark
// stands in the body's corner, clear of the title's text and of the answers.
TEST_F(SigninPopupTest, TheCloseMarkOrEscapeTakesTheQuestionAwayUnanswered) {
    start(configurationJson(true, svc.baseUrl()));
    struct Case {
        const char* name;
        bool tablet;
        bool email;
        bool byKey;
    };
    // The four cases cover phone and tablet with each form once, mixing tap and Escape. Phone
    // cases come first because nothing in the loop switches back once useTablet has run.
    for (const Case& c : {Case{"phone, e-mail, tap", false, true, false}, Case{"phone, connect, Escape", false, false, true},
                          Case{"tablet, e-mail, Escape", true, true, true}, Case{"tablet, connect, tap", true, false, false}}) {
        SCOPED_TRACE(c.name);
        if (c.tablet) useTablet();
        VelkoraAgentInternal::instance().appData()->setEmailSignUpEnabled(c.email);
        // Only this case's delegate calls count toward the single signinDismissed expected.
        screen->calls.clear();
        auto popup = ask();
        ASSERT_TRUE(popup && popup->closeButton() && popup->toplevelView());
        const auto& close = *popup->closeButton();
        const ui::View& body = *popup->toplevelView();
        EXPECT_FALSE(close.isHidden());
        // The mark's rectangle is converted into the body's coordinates, so every following
        // comparison uses one space.
        const ui::Rect mark = close.convertRectToView(close.bounds(), &body);
        EXPECT_GE(mark.width(), 30) << "too small to tap";
        EXPECT_GE(mark.height(), 30) << "too small to tap";
        // The intersection equals the mark only when the mark lies wholly inside the body.
        EXPECT_EQ(body.bounds().intersection(mark), mark) << "the mark is outside the body";
        EXPECT_GT(mark.midX(), body.bounds().midX()) << "not in the corner";
        // The mark must sit in the right half and the top third. For a 300-tall body, its bottom
        // must be above 100.
        EXPECT_LT(mark.maxY(), body.bounds().height() / 3) << "not in the corner";
        for (const auto& answer : {popup->okButton(), popup->cancelButton()})
            EXPECT_FALSE(mark.intersects(answer->convertRectToView(answer->bounds(), &body)));
        const ui::Label& title = *popup->titleLabel();
        const ui::Size text = title.sizeThatFits({0, 0});
        const ui::Rect titleFrame = title.convertRectToView(title.bounds(), &body);
        // The title text is assumed centred in its frame. With midX 150, frame width 200 and text
        // width 120, the text ends at 210.
        const double textEnd = titleFrame.midX() + std::min(text.width, titleFrame.width()) / 2;
        const double textTop = titleFrame.midY() - text.height / 2;
        // The title passes if its text ends left of the mark or begins below it.
        EXPECT_TRUE(textEnd <= mark.minX() || textTop >= mark.maxY()) << "the mark stands over the title";

        if (c.byKey)
            EXPECT_TRUE(ui::KeyInput::instance().keyDown(ui::Key::Escape));
        else
            tapView(close);
        drain();
        EXPECT_TRUE(popups().empty());
        // Both ways out give the delegate exactly one signinDismissed and no other call.
        EXPECT_EQ(screen->calls, std::vector<std::string>{"signinDismissed"});
        EXPECT_FALSE(services::Device::instance().isPromptWaiting(services::Prompt::FacebookLogin));
        EXPECT_EQ(accountRequests(), 0u);
    }
}

} // namespace
