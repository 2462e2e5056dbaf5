// The settings screen against the service: the rows of each identity, a name saved whole once the service
// has it, nothing sent for nothing changed, leaving with changes asked first, a picture that becomes the
// user's only on update, a failing save kept on the screen, and a sign-out made elsewhere redrawn.
#include "AccountFixture.h"
#include "data/VelkoraUserInternal.h"
#include "people/VelkoraUserPictureUploader.h"
#include "people/VelkoraUserSettingsViewController.h"
#include "platform/ui/GraphicsContext.h"
#include "shell/VelkoraPanelProfileViewDelegate.h"
#include "social/VelkoraUserSignUpHelper.h"
#include "support/TabletListColumn.h"
#include "support/Taps.h"

namespace velkora::testing {
using foundation::Value;

namespace {

// The opener, writing down what the screen handed it.
struct RecordingOpener : VelkoraPanelProfileViewDelegate {
    // Every hook's name, in the order the screen called them.
    std::vector<std::string> calls;
    // Filled only by the five hooks that pass a view, so it lines up with those calls and never
    // with the others.
    std::vector<ui::View*> views;
    // Each user handed to updateWithVelkoraUser, kept so a test can compare it by pointer with the
    // agent's current user.
    std::vector<std::shared_ptr<VelkoraUserInternal>> users;
    void updateWithVelkoraUser(const std::shared_ptr<VelkoraUserInternal>& user) override {
        calls.push_back("updateWithVelkoraUser");
        users.push_back(user);
    }
    void editAboutClicked() override { calls.push_back("editAboutClicked"); }
    void fbConnectClickedInView(ui::View* v) override { record("fbConnect", v); }
    void fbSignoutClickedInView(ui::View* v) override { record("fbSignout", v); }
    void twConnectClickedInView(ui::View* v) override { record("twConnect", v); }
    void twSignoutClickedInView(ui::View* v) override { record("twSignout", v); }
    void emailSignoutClickedInView(ui::View* v) override { record("emailSignout", v); }
    void settingsClicked() override { calls.push_back("settingsClicked"); }
    void messagesClicked(const std::string&) override { calls.push_back("messagesClicked"); }
    void privateModeSwitchedValue(bool) override { calls.push_back("privateModeSwitchedValue"); }
    void record(const char* what, ui::View* v) {
        calls.push_back(what);
        views.push_back(v);
    }
};

class SettingsTest : public AccountTest {
protected:
    // A fresh opener for each test, so its lists start empty.
    void SetUp() override {
        AccountTest::SetUp();
        opener = std::make_shared<RecordingOpener>();
    }
    // Signs the device's user up with the details (e-mail, or Twitter), as the screens would.
    std::string signUp(const Value& details, int32_t method) {
        auto helper = VelkoraUserSignUpHelper::create();
        auto heard = std::make_shared<Caller>();
        // For the Twitter sign-up (method 3), the Twitter id is set on the device's record from
        // the details before the helper runs.
        if (method == 3) info().setTwitterId(std::stoll(details["id"].textOr("0")));
        helper->connectServerWithDetails(details, 0, method, false, true, Caller::of(heard));
        // Waits for an answer or an error; with only an error the returned id is "".
        EXPECT_TRUE(waitFor([&] { return !heard->answers.empty() || !heard->errors.empty(); }));
        drain();
        // Drops the sign-up's requests, so the counts in the tests see only what the settings
        // screen sends.
        svc.clearRequests();
        return heard->answers.empty() ? "" : heard->answers[0].textOr("");
    }
    std::string signUpByEmail() {
        return signUp(Value(foundation::Dictionary{{"name", Value("Mira Okafor")},
                                                   {"email", Value("mira@x.org")},
                                                   {"password", Value(VelkoraUtils::md5String("secret1", true))}}),
                      1);
    }
    // The record holding a Facebook identity, as the Facebook connector leaves it.
    void connectFacebook() {
        info().setFbId(std::stoll(kDanaOnFacebook));
        info().setFbFirstName(std::string("Dana"));
        info().setFbLastName(std::string("Whitfield"));
        // Saved so that the settings screen, opened afterwards, finds the Facebook identity on the
        // stored record.
        VelkoraAgentInternal::instance().saveUserInfo();
    }
    std::shared_ptr<VelkoraUserSettingsViewController> openSettings() {
        auto screen = open<VelkoraUserSettingsViewController>("settings");
        // open can give back null; the delegate is set only on a real screen, and the tests ASSERT
        // on it.
        if (screen) screen->setDelegate(opener);
        return screen;
    }
    // Signed up by email with Facebook connected, the settings opened on a tablet.
    std::shared_ptr<VelkoraUserSettingsViewController> openSettingsOnATablet() {
        start(configurationJson(true, svc.baseUrl()));
        signUpByEmail();
        connectFacebook();
        // The tablet is chosen before the screen opens, so the screen loads the "iPad_" file that
        // the tablet test then checks.
        useTablet();
        return openSettings();
    }
    // A missing view counts as not shown, so these checks never dereference null.
    static bool shown(const std::shared_ptr<ui::View>& v) { return v && !v->isHidden(); }
    // A "Connect with …" button starts past its network's mark, a gap between them, and keeps the row's
    // right margin: the mark says which network the button is for.
    static void expectConnectBesideItsMark(const ui::View& mark, const ui::View& button, const ui::View& label) {
        for (const ui::View* v : {&button, &label}) {
            // Both the button and its label start at least 6 points past the mark's right edge,
            // and both end 16 points inside their row.
            EXPECT_GE(v->frame().minX(), mark.frame().maxX() + 6) << "the mark shows whole before the button";
            EXPECT_EQ(v->frame().maxX(), v->superview()->bounds().maxX() - 16);
        }
    }
    void waitForSave(const VelkoraUserSettingsViewController& screen) {
        // Advances the loop until the save has finished, then drains so the opener, container and
        // popups have heard the result.
        waitAdvancing([&] { return !screen.isSaving(); });
        drain();
    }

    std::shared_ptr<RecordingOpener> opener;
};

TEST_F(SettingsTest, TheRowsShowEachConnectedIdentityAndHideTheEmailRowsWithoutOne) {
    start(configurationJson(true, svc.baseUrl()));
    signUpByEmail();
    connectFacebook();
    auto sheet = std::make_shared<RecordingSheet>();
    // The recording sheet stands in for the shared customizer until resetForTests below puts it
    // back.
    VelkoraStyleSheetCustomizer::instance().setCustomStyleSheet(sheet);
    auto screen = openSettings();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->titleLabel()->text(), "Settings");
    EXPECT_EQ(screen->userNameTextField()->text(), "Mira Okafor");
    EXPECT_EQ(screen->fbUserNameLabel()->text(), "Dana Whitfield");
    // With Facebook connected its row shows the name, the sign-out button and the mark, never the
    // connect controls.
    EXPECT_TRUE(shown(screen->fbUserNameLabel()) && shown(screen->fbSignOutButton()) && shown(screen->fbSocialLogo()));
    EXPECT_FALSE(shown(screen->fbConnectButton()) || shown(screen->fbConnectLabel()));
    EXPECT_FALSE(shown(screen->twUserNameLabel()) || shown(screen->twSignOutButton()));
    EXPECT_TRUE(shown(screen->twSocialLogo())) << "the network's mark beside its connect row";
    EXPECT_TRUE(shown(screen->twConnectButton()) && shown(screen->twConnectLabel()));
    expectConnectBesideItsMark(*screen->twSocialLogo(), *screen->twConnectButton(), *screen->twConnectLabel());
    EXPECT_TRUE(shown(screen->emailView()) && shown(screen->changePasswordView()));
    {
        // The row's chevron sits at its far edge, clear of the text.
        auto& row = *screen->changePasswordButton();
        // Laid out first, so the title label's frame is its final one before it is measured.
        row.layoutIfNeeded();
        const ui::Rect chevron = row.titleLabel()->frame();
        // The chevron ends 8 to 20 points inside the row's right edge.
        EXPECT_GE(chevron.maxX(), row.bounds().maxX() - 20);
        EXPECT_LE(chevron.maxX(), row.bounds().maxX() - 8);
    }
    EXPECT_EQ(screen->emailUserNameLabel()->text(), "mira@x.org");
    // "Sign out" reads on its face.
    for (const auto& button : {screen->fbSignOutButton(), screen->emailSignOutButton()})
        EXPECT_GE(contrastRatio(opaquePixel(button->backgroundColor()), opaquePixel(button->currentTitleColor())), 4.5);
    // Eleven hooks; the sheet must report exactly these, in this order, each paired with 28.
    const std::vector<std::string> hooks = {
        "customizeUserPhotoFrameImage",   "customizeFacebookConnectLogo", "customizeFacebookConnectButton",
        "customizeFacebookSignoutButton", "customizeTwitterConnectLogo",  "customizeTwitterConnectButton",
        "customizeTwitterSignoutButton",  "customizeEmailConnectLogo",    "customizeEmailSignoutButton",
        "customizeChangePasswordButton",  "customizeUpdateButton"};
    std::vector<std::pair<std::string, uint32_t>> expected;
    for (const auto& h : hooks)
        expected.emplace_back(h, 28u);
    EXPECT_EQ(sheet->only(hooks), expected);
    // Reset before the snapshot and before other tests, so the recording sheet is not left on the
    // shared customizer.
    VelkoraStyleSheetCustomizer::resetForTests();
    snapshot("settings_email_facebook");

    // The five buttons only hand the tap to the opener, with the screen's view.
    for (const auto& button : {screen->fbSignOutButton(), screen->fbConnectButton(), screen->twSignOutButton(),
                               screen->twConnectButton(), screen->emailSignOutButton()})
        tap(button);
    EXPECT_EQ(opener->calls,
              (std::vector<std::string>{"fbSignout", "fbConnect", "twSignout", "twConnect", "emailSignout"}));
    for (ui::View* v : opener->views)
        EXPECT_EQ(v, screen->view().get());
    drain();
    // The screen itself sends neither sign-out nor disconnect; that is left to the opener.
    EXPECT_EQ(count("signOut") + count("disconnectSocial"), 0u);
}

TEST_F(SettingsTest, AUserWithoutAnEmailIdentitySeesNeitherTheEmailNorThePasswordRow) {
    start(configurationJson(true, svc.baseUrl()));
    signUp(Value(foundation::Dictionary{{"id", Value(foundation::Number(kDanaTwitter.identifier))},
                                        {"name", Value("Dana Whitfield")},
                                        {"screen_name", Value("dana_velkora")}}),
           3);
    // The Twitter row's label reads this name from the record, so it is set before the screen
    // opens.
    info().setTwitterName(std::string("Dana Whitfield"));
    auto screen = openSettings();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(shown(screen->emailView()));
    EXPECT_FALSE(shown(screen->changePasswordView()));
    EXPECT_EQ(screen->twUserNameLabel()->text(), "Dana Whitfield");
    EXPECT_TRUE(shown(screen->twSignOutButton()));
    EXPECT_TRUE(shown(screen->fbConnectButton()) && shown(screen->fbSocialLogo()));
    expectConnectBesideItsMark(*screen->fbSocialLogo(), *screen->fbConnectButton(), *screen->fbConnectLabel());
    // The rows below close up over the hidden ones: Update keeps under the Twitter row the gap it has
    // under the last row when every row shows.
    const double gap = screen->updateButton()->frame().minY() - screen->twView()->frame().maxY();
    // With every row shown, the last row spans 292 to 338 and Update starts at 356, an 18-point
    // gap that must stay under the Twitter row here.
    EXPECT_EQ(gap, 356 - (292 + 46));
    EXPECT_EQ(screen->twView()->frame().minY(), 196) << "the rows that show keep their places";
    snapshot("settings_twitter");
    // An e-mail identity added later brings its rows back in their places, Update below them again.
    info().setEmailId(std::string("dana@x.org"));
    // updateUser rebuilds the rows from the record without reopening the screen.
    screen->updateUser();
    EXPECT_TRUE(shown(screen->emailView()) && shown(screen->changePasswordView()));
    EXPECT_EQ(screen->emailView()->frame().minY(), 244);
    EXPECT_EQ(screen->updateButton()->frame().minY(), 356);
}

TEST_F(SettingsTest, ANameIsSavedWholeAsTheFirstNameOnceTheServiceHasIt) {
    start(configurationJson(true, svc.baseUrl()));
    const std::string me = signUpByEmail();
    auto screen = openSettings();
    // Nothing changed: nothing is sent and the screen stays.
    tap(screen->updateButton());
    drain();
    EXPECT_EQ(count("setUserData"), 0u);
    EXPECT_TRUE(container->calls.empty());
    // Blanks are no name.
    screen->userNameTextField()->setText("  \t ");
    tap(screen->updateButton());
    drain();
    EXPECT_EQ(shownMessages(), std::vector<std::string>{"Please check / Your name cannot be empty."});
    EXPECT_EQ(count("setUserData"), 0u);
    dismissMessages();

    screen->userNameTextField()->setText("Ana María López");
    tap(screen->updateButton());
    // Checked straight after the tap, before the wait: the local user changes only once the
    // service has answered.
    EXPECT_EQ(VelkoraAgentInternal::instance().velkoraUser()->firstName(), std::string("Mira Okafor"))
        << "the current user waits for the service";
    waitForSave(*screen);
    EXPECT_EQ(svc.userColumn(kApp, me, "first_name"), "Ana María López");
    // The whole text goes into first_name and last_name is left empty, even though the name has
    // three words.
    EXPECT_EQ(svc.userColumn(kApp, me, "last_name"), "");
    auto user = VelkoraAgentInternal::instance().velkoraUser();
    EXPECT_EQ(user->firstName(), std::string("Ana María López"));
    EXPECT_EQ(user->lastName(), std::string());
    EXPECT_EQ(opener->calls, std::vector<std::string>{"updateWithVelkoraUser"});
    // The opener gets the agent's own user object, not a copy built for it.
    EXPECT_EQ(opener->users.at(0), user);
    EXPECT_EQ(container->calls, std::vector<std::string>{"didClickBack"});
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(SettingsTest, AFailingSaveStaysWithTheTypedNameAndTheUserUnchanged) {
    start(configurationJson(true, svc.baseUrl()));
    const std::string me = signUpByEmail();
    // One setUserData call fails with an error code.
    svc.addFault({"setUserData", service::Fault::Kind::ErrorCode, "INTERNAL_ERROR", 500, 0, 1});
    auto screen = openSettings();
    screen->userNameTextField()->setText("Ana");
    tap(screen->updateButton());
    waitForSave(*screen);
    EXPECT_EQ(shownMessages(), std::vector<std::string>{"Error / That did not go through. Please try again."});
    // The typed name is kept for another try, while both the local user and the service's record
    // keep the old name.
    EXPECT_EQ(screen->userNameTextField()->text(), "Ana");
    EXPECT_EQ(VelkoraAgentInternal::instance().velkoraUser()->firstName(), std::string("Mira Okafor"));
    EXPECT_EQ(svc.userColumn(kApp, me, "first_name"), "Mira Okafor");
    EXPECT_TRUE(opener->calls.empty());
    EXPECT_TRUE(container->calls.empty());
}

TEST_F(SettingsTest, BackWithChangesAsksFirstOkLeavesCancelStays) {
    start(configurationJson(true, svc.baseUrl()));
    signUpByEmail();
    auto screen = openSettings();
    tap(screen->backButton());
    // With nothing changed, back leaves without asking.
    EXPECT_EQ(container->calls, std::vector<std::string>{"didClickBack"}) << "nothing changed: back at once";
    container->calls.clear();

    screen->userNameTextField()->setText("Someone Else");
    tap(screen->backButton());
    // The popup appears only after the loop advances.
    loop().advance(1);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popupText(), "Discard changes? / Your changes have not been saved. Leave without saving them?");
    // Cancel closes the popup and stays; OK on a second try leaves, and neither path saves the
    // change.
    tap(popups()[0]->cancelButton());
    loop().advance(1);
    EXPECT_TRUE(container->calls.empty());
    EXPECT_TRUE(popups().empty());
    tap(screen->backButton());
    loop().advance(1);
    tap(popups().at(0)->okButton());
    loop().advance(1);
    EXPECT_EQ(container->calls, std::vector<std::string>{"didClickBack"});
    EXPECT_EQ(count("setUserData"), 0u);
}

TEST_F(SettingsTest, AnUploadedPictureBecomesTheUsersOnlyOnUpdate) {
    start(configurationJson(true, svc.baseUrl()));
    const std::string me = signUpByEmail();
    const std::string before = svc.userColumn(kApp, me, "photo_url");
    auto screen = openSettings();
    auto picture = ui::Image::create(300, 300);
    ui::GraphicsContext::forImage(picture)->setFillColor(ui::Color::fromHex("#2E7D32"));
    // pictureTaken answers whether the screen took the picture; its upload then runs in the
    // background until a URL arrives.
    ASSERT_TRUE(screen->pictureTaken(picture));
    ASSERT_TRUE(waitFor([&] { return screen->uploadedImageUrl().has_value(); }));
    drain();
    const std::string uploaded = *screen->uploadedImageUrl();
    // Uploaded but not yet saved: the service's photo_url and the local user both keep the old
    // picture.
    EXPECT_EQ(svc.userColumn(kApp, me, "photo_url"), before) << "not the user's before update";
    EXPECT_NE(VelkoraAgentInternal::instance().velkoraUser()->userPhotoUrl(), uploaded);

    tap(screen->updateButton());
    waitForSave(*screen);
    EXPECT_EQ(svc.userColumn(kApp, me, "photo_url"), uploaded);
    EXPECT_EQ(VelkoraAgentInternal::instance().velkoraUser()->userPhotoUrl(), uploaded);
    // Once the update has saved it, the screen drops the pending URL.
    EXPECT_FALSE(screen->uploadedImageUrl().has_value());
}

TEST_F(SettingsTest, ASignOutMadeElsewhereRedrawsTheRow) {
    start(configurationJson(true, svc.baseUrl()));
    signUpByEmail();
    connectFacebook();
    auto screen = openSettings();
    ASSERT_TRUE(shown(screen->fbSignOutButton()));
    // A separate helper signs out, not the screen; the screen still has to redraw its Facebook row
    // after the drain.
    VelkoraUserSignUpHelper::create()->userSignedOut(1);
    drain();
    EXPECT_FALSE(shown(screen->fbSignOutButton()));
    EXPECT_TRUE(shown(screen->fbConnectButton()));
}

TEST_F(SettingsTest, OnATabletTheScreenComesFromItsTabletFile) {
    auto screen = openSettingsOnATablet();
    ASSERT_TRUE(screen);
    // The tablet layout was loaded, not the phone file.
    EXPECT_EQ(screen->nibName(), "iPad_VelkoraUserSettingsView");
    EXPECT_TRUE(shown(screen->fbSignOutButton()) && shown(screen->twConnectButton()) && shown(screen->emailView()));
    expectConnectBesideItsMark(*screen->twSocialLogo(), *screen->twConnectButton(), *screen->twConnectLabel());
    // The form stands in the tablet's column at the tablet's size.
    const ui::View& update = *screen->updateButton();
    expectDrawnAtTabletSize(drawnColumnOf(update));
    // The form is drawn at 4/3 of its own size: a 30-point-high button covers about 40 points on
    // the display.
    EXPECT_NEAR(update.convertRectToView(update.bounds(), nullptr).height(), update.bounds().height() * 4 / 3, 1);
    expectBarStartsAtColumn(*screen, *screen->userDetailsLabel());
    snapshot("settings_tablet");
    // The keyboard for the name leaves the form where it stands (name and Update already clear it), and the
    // part it covers, measured in the scaled form's own points, is what can be scrolled to.
    tapOnDisplay(*screen->userNameTextField());
    loop().advance(1);
    ASSERT_TRUE(screen->userNameTextField()->isFirstResponder());
    ASSERT_TRUE(ui::Keyboard::instance().isVisible());
    const double keyboardTop = ui::Keyboard::instance().frame().minY();
    const auto& scroll = *screen->scrollView();
    const double scrollBottom = scroll.convertPointToScreen({0, scroll.bounds().maxY()}).y;
    // The inset is in the form's own points, so times 4/3 it must equal the part of the display
    // the keyboard covers: 150 points of inset match 200 points covered.
    EXPECT_NEAR(scroll.contentInset().bottom * 4 / 3, scrollBottom - keyboardTop, 1);
    // No scroll happens because the name and Update already sit above the keyboard.
    EXPECT_EQ(scroll.contentOffset(), (ui::Point{0, 0}));
    EXPECT_LE(update.convertPointToScreen({0, update.bounds().maxY()}).y, keyboardTop);
}

// The tablet turned on its side each way and back upright: the bar's texts follow the column's margin.
TEST_F(SettingsTest, OnATabletTheBarFollowsTheColumnThroughATurnEachWay) {
    auto screen = openSettingsOnATablet();
    ASSERT_TRUE(screen);
    // Each way on its side and back upright twice, so each landscape turn is followed by a turn
    // back.
    for (auto o : {VelkoraOrientation::LandscapeLeft, VelkoraOrientation::Portrait, VelkoraOrientation::LandscapeRight,
                   VelkoraOrientation::Portrait}) {
        SCOPED_TRACE(static_cast<int>(o));
        turnTo(o);
        // Laid out before measuring, so the bar's position reflects the new orientation.
        host->layoutIfNeeded();
        expectBarStartsAtColumn(*screen, *screen->userDetailsLabel());
    }
}

// Turned either way with the keyboard up for the name, on a phone and on a tablet: the inset is the part of
// the form the keyboard covers on the turned screen, the name shows between the form's top and the keyboard,
// and the keyboard gone leaves no inset and no scroll past the content.
TEST_F(SettingsTest, TurnedTheKeyboardForTheNameCoversOnlyWhatItHides) {
    struct Case {
        const char* name;
        bool tablet;
        VelkoraOrientation orientation;
    };
    // The phone cases come first, since nothing in the loop switches back from the tablet once
    // useTablet has run.
    const Case cases[] = {
        {"phone, left", false, VelkoraOrientation::LandscapeLeft},
        {"phone, right", false, VelkoraOrientation::LandscapeRight},
        {"tablet, left", true, VelkoraOrientation::LandscapeLeft},
        {"tablet, right", true, VelkoraOrientation::LandscapeRight},
        {"tablet, upright again", true, VelkoraOrientation::Portrait},
    };
    start(configurationJson(true, svc.baseUrl()));
    signUpByEmail();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tablet) useTablet();
        auto screen = openSettings();
        ASSERT_TRUE(screen);
        turnTo(c.orientation);
        auto root = screen->view();
        const auto& scroll = *screen->scrollView();
        const auto& name = *screen->userNameTextField();
        tapOnDisplay(name);
        loop().advance(1);
        ASSERT_TRUE(name.isFirstResponder());
        ASSERT_TRUE(ui::Keyboard::instance().isVisible());
        const auto in = [&](const ui::View& v, const ui::Rect& r) { return v.convertRectToView(r, root.get()); };
        // The keyboard's frame is given in display coordinates (nullptr), so it is brought into
        // the root view's coordinates like the field and the form.
        const double keyboardTop = root->convertRectFromView(ui::Keyboard::instance().frame(), nullptr).minY();
        const ui::Rect field = in(name, name.bounds());
        const ui::Rect form = in(scroll, scroll.bounds());
        // Half a point of slack absorbs rounding from the converted frames.
        EXPECT_LE(field.maxY(), keyboardTop + 0.5) << "the name under the keyboard";
        EXPECT_GE(field.minY(), form.minY() - 0.5) << "the name above the form's top";
        // The inset is converted as a rect so the tablet's scaling applies, then compared with the
        // covered part: a form ending at 700 over a keyboard top of 450 needs 250, while a
        // keyboard below the form needs 0.
        const double inset = in(scroll, {0, 0, 1, scroll.contentInset().bottom}).height();
        EXPECT_NEAR(inset, std::max(0.0, form.maxY() - keyboardTop), 1) << "the inset is what the keyboard covers";
        screen->userNameTextField()->resignFirstResponder();
        loop().advance(1);
        // Once the keyboard is gone, no inset is left and the offset does not point past the
        // content.
        EXPECT_EQ(scroll.contentInset(), ui::EdgeInsets{});
        EXPECT_LE(scroll.contentOffset().y, scroll.maxContentOffset().y + 0.5) << "offset past the content";
    }
    // Ends upright, so the turns made here stay inside this test.
    turnTo(VelkoraOrientation::Portrait);
}

} // namespace

} // namespace velkora::testing
