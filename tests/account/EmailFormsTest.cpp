// The e-mail forms against the service: what each refuses before sending, the picture cropped and sent at
// 200 by 200, the password sent only as its digest, the answer announced or told, and the keyboard kept
// off the focused field.
#include "AccountFixture.h"
#include "data/VelkoraUtils.h"
#include "people/VelkoraEmailLoginViewController.h"
#include "people/VelkoraEmailSignUpViewController.h"
#include "people/VelkoraPasswordScreens.h"
#include "people/VelkoraUserPictureUploader.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextLayout.h"
#include "server/utils/VelkoraBase64.h"
#include "shell/VelkoraPictureTaker.h"
#include "social/VelkoraUserSignUpHelper.h"
#include "support/TabletListColumn.h"
#include "support/Taps.h"

namespace email_forms_test {

using namespace velkora;
using namespace velkora::testing;
using foundation::Value;

namespace {

const std::string kRequirements =
    "Please check / Enter a valid e-mail address and a password of at least 6 characters.";
const std::string kPictureRequired = "Please check / Add a picture of yourself to sign up.";

// A portrait as a camera gives it, 640 by 480: a person before a warm wall lit softly from behind, the
// 480-point square in the middle between blue bands that the crop must leave out. The wall is drawn the
// same on both sides of the middle.
std::shared_ptr<ui::Image> photo() {
    auto image = ui::Image::create(640, 480);
    auto g = ui::GraphicsContext::forImage(image);
    auto hex = [](const char* h) { return ui::Color::fromHex(h); };
    auto clipped = [&](auto&& shape, auto&& paint) {
        g->saveGState();
        g->beginPath();
        shape();
        g->clip();
        paint();
        g->restoreGState();
    };
    g->setFillColor(hex("#2050C0"));
    g->fillRect({0, 0, 640, 480});
    g->saveGState();
    g->clipToRect({80, 0, 480, 480});
    g->drawLinearGradient({hex("#E8A060"), hex("#C0503A")}, {0, 1}, {0, 0}, {0, 480});
    g->drawRadialGradient({ui::Color::rgba(1, 0.9, 0.72, 0.55), ui::Color::rgba(1, 0.9, 0.72, 0)}, {0, 1}, {320, 190},
                          190);
    g->restoreGState();
    // Shoulders in a knitted jumper, lit from above; the neck in the shade of the chin.
    clipped(
        [&] {
            g->addEllipseInRect({170, 330, 300, 260});
        },
        [&] {
            g->drawLinearGradient({hex("#4A5A78"), hex("#232C40")}, {0, 1}, {0, 330}, {0, 480});
        });
    clipped(
        [&] {
            g->addRect({295, 260, 50, 92});
        },
        [&] {
            g->drawLinearGradient({hex("#B98566"), hex("#E3B692")}, {0, 1}, {0, 262}, {0, 352});
        });
    clipped(
        [&] {
            g->moveTo({288, 338});
            g->lineTo({352, 338});
            g->lineTo({320, 372});
            g->closePath();
        },
        [&] {
            g->drawLinearGradient({hex("#D9A987"), hex("#C99475")}, {0, 1}, {0, 338}, {0, 372});
        });
    // Hair behind the head, then the face, rounder with light from the upper left.
    clipped(
        [&] {
            g->addEllipseInRect({232, 104, 176, 190});
        },
        [&] {
            g->drawLinearGradient({hex("#5A3A24"), hex("#2A1A10")}, {0, 1}, {0, 104}, {0, 294});
        });
    g->setFillColor(hex("#D9A083"));
    g->fillEllipseInRect({236, 190, 22, 40});
    g->fillEllipseInRect({382, 190, 22, 40});
    clipped(
        [&] {
            g->addEllipseInRect({245, 120, 150, 180});
        },
        [&] {
            g->drawRadialGradient({hex("#F8D8BC"), hex("#EDBE9C"), hex("#C98F6E")}, {0, 0.55, 1}, {300, 190}, 120);
            g->drawRadialGradient({ui::Color::rgba(0.95, 0.45, 0.45, 0.25), ui::Color::rgba(0.95, 0.45, 0.45, 0)},
                                  {0, 1}, {282, 236}, 24);
            g->drawRadialGradient({ui::Color::rgba(0.95, 0.45, 0.45, 0.25), ui::Color::rgba(0.95, 0.45, 0.45, 0)},
                                  {0, 1}, {358, 236}, 24);
        });
    // The fringe, swept to one side.
    clipped(
        [&] {
            g->moveTo({238, 190});
            g->curveTo({236, 110}, {330, 86}, {400, 150});
            g->curveTo({404, 170}, {402, 186}, {398, 196});
            g->curveTo({370, 150}, {310, 140}, {262, 176});
            g->curveTo({252, 184}, {246, 196}, {238, 190});
            g->closePath();
        },
        [&] {
            g->drawLinearGradient({hex("#6B4730"), hex("#33200F")}, {0, 1}, {0, 96}, {0, 200});
        });
    // Brows, eyes with their catch-lights, the nose's shadow and a smile.
    g->setStrokeColor(hex("#4A2E1C"));
    g->setLineWidth(4);
    g->setLineCap(ui::LineCap::Round);
    g->strokeLine({276, 190}, {302, 186});
    g->strokeLine({338, 186}, {364, 190});
    for (double x : {289.0, 351.0}) {
        g->setFillColor(ui::Color::rgba(1, 1, 1, 0.9));
        g->fillEllipseInRect({x - 11, 200, 22, 13});
        g->setFillColor(hex("#3B2A1E"));
        g->fillEllipseInRect({x - 6, 200, 12, 13});
        g->setFillColor(ui::Color::rgba(1, 1, 1, 0.85));
        g->fillEllipseInRect({x - 3, 203, 4, 4});
    }
    g->setStrokeColor(ui::Color::rgba(0.55, 0.3, 0.22, 0.45));
    g->setLineWidth(3);
    g->strokeLine({322, 214}, {328, 244});
    g->setStrokeColor(hex("#A5524A"));
    g->setLineWidth(4);
    g->beginPath();
    g->moveTo({298, 262});
    g->quadCurveTo({320, 280}, {342, 262});
    g->strokePath();
    return image;
}

class EmailFormsTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        observer = foundation::NotificationObserver(
            "VelkoraUserSigninChanged", nullptr, [this](const foundation::Notification& n) { signins.push_back(n); });
    }
    void TearDown() override {
        observer = {};
        AccountTest::TearDown();
    }
    std::shared_ptr<VelkoraEmailSignUpViewController> signUpForm() {
        auto form = VelkoraEmailSignUpViewController::initFromNib(VelkoraEmailSignUpViewController::kNibName);
        show(form);
        return form;
    }
    std::shared_ptr<VelkoraEmailLoginViewController> loginForm() {
        auto form = VelkoraEmailLoginViewController::initFromNib(VelkoraEmailLoginViewController::kNibName);
        show(form);
        return form;
    }
    // Takes the photo on the form and waits until its address is there and shown.
    void takePhoto(VelkoraEmailSignUpViewController& form) {
        ASSERT_TRUE(form.pictureTaken(photo()));
        ASSERT_TRUE(waitFor([&] { return form.uploadedImageUrl().has_value(); }));
        waitAdvancing([&] { return !form.pictureUploader()->activityIndicator()->isAnimating(); }, 10);
        drain();
    }
    static void fill(VelkoraEmailFormViewController& form, const std::string& email, const std::string& password) {
        form.emailTextField()->setText(email);
        form.passwordTextField()->setText(password);
    }
    // An e-mail account of the service, made the way a person makes one, then left on this device.
    void makeAccount(const std::string& email, const std::string& password) {
        auto helper = VelkoraUserSignUpHelper::create();
        auto heard = std::make_shared<Caller>();
        helper->connectServerWithDetails(
            Value(foundation::Dictionary{{"name", Value("Mira Okafor")},
                                         {"email", Value(email)},
                                         {"password", Value(VelkoraUtils::md5String(password, true))}}),
            0, 1, false, false, Caller::of(heard));
        ASSERT_TRUE(waitFor([&] { return !heard->answers.empty(); }));
        drain();
        account = heard->answers[0].textOr("");
        helper->userSignedOut(3);
        drain();
        signins.clear();
        svc.clearRequests();
    }

    foundation::NotificationObserver observer;
    std::vector<foundation::Notification> signins;
    std::string account;
};

TEST_F(EmailFormsTest, SignUpRefusesWhatItCannotSendAndSendsNothing) {
    start(configurationJson(true, svc.baseUrl()));
    auto form = signUpForm();
    struct Case {
        const char* name;
        const char* email;
        const char* password;
        const std::string& message;
    };
    // Without a picture every check gives the picture's message.
    form->nameTextField()->setText("Mira Okafor");
    fill(*form, "mira@x.org", "secret1");
    tap(form->doneButton());
    EXPECT_EQ(popupText(), kPictureRequired);
    closePopups();

    takePhoto(*form);
    const Case cases[] = {
        {"", "mira@x.org", "secret1", kRequirements},
        {"   ", "mira@x.org", "secret1", kRequirements}, // blanks are no name
        {"Mira", "", "secret1", kRequirements},
        {"Mira", "a@b", "secret1", kRequirements},
        {"Mira", " a@b.c ", "secret1", kRequirements}, // blanks around are dropped; a one-letter top level is no
                                                       // address
        {"Mira", "mira@x.org", "12345", kRequirements},
        {"Mira", "mira@x.org", "ab😀c", kRequirements}, // five UTF-16 units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.email + "|" + c.password);
        form->nameTextField()->setText(c.name);
        fill(*form, c.email, c.password);
        EXPECT_FALSE(form->signUp());
        EXPECT_EQ(popupText(), c.message);
        EXPECT_EQ(form->nameTextField()->text(), c.name) << "the fields keep what was typed";
        closePopups();
    }
    // Six units are enough, on both forms.
    form->nameTextField()->setText("Mira");
    fill(*form, "mira@x.org", "123456");
    EXPECT_TRUE(form->allConditionsMet());
    auto login = loginForm();
    for (const char* password : {"12345", "123456"}) {
        fill(*login, "mira@x.org", password);
        EXPECT_EQ(login->allConditionsMet(), std::string(password).size() == 6) << password;
    }
    drain();
    EXPECT_EQ(count("signUp") + count("login"), 0u);
    EXPECT_TRUE(container->calls.empty());
}

TEST_F(EmailFormsTest, APictureChosenFromTheAlbumIsUploadedAndShown) {
    start(configurationJson(true, svc.baseUrl()));
    auto bytes = photo()->pngData();
    services::Device::instance().update([&](services::DeviceProfile& p) {
        p.privacyAnswers[services::Prompt::Photos] = true;
        p.album = {{"me.png", std::string(bytes.begin(), bytes.end())}};
    });
    auto form = signUpForm();
    form->imageAddClicked(nullptr);
    auto taker = form->pictureUploader()->pictureTaker();
    ASSERT_TRUE(taker && taker->actionSheet());
    taker->actionSheet()->tapButtonAtIndex(VelkoraPictureTaker::kSavedPhotosAlbumButton);
    ASSERT_TRUE(taker->picker());
    ASSERT_TRUE(taker->picker()->pickPhotoAtIndex(0));
    ASSERT_TRUE(waitFor([&] { return form->uploadedImageUrl().has_value(); }));
    waitAdvancing([&] { return !form->pictureUploader()->activityIndicator()->isAnimating(); }, 10);
    EXPECT_EQ(count("savePhoto"), 1u);
    ASSERT_TRUE(form->userImageView()->image());
    EXPECT_EQ(form->userImageView()->image()->pixelWidth(), 200) << "the served picture, not the empty frame";
    EXPECT_FALSE(form->pictureUploader()->activityIndicator()->isAnimating());
}

TEST_F(EmailFormsTest, EveryEmptyFieldHintsAtWhatGoesInIt) {
    start(configurationJson(true, svc.baseUrl()));
    auto signUp = signUpForm();
    auto login = loginForm();
    const struct {
        const char* what;
        ui::TextField* field;
        const char* hint;
    } cases[] = {
        {"sign-up name", signUp->nameTextField().get(), "Full name"},
        {"sign-up e-mail", signUp->emailTextField().get(), "name@example.com"},
        {"sign-up password", signUp->passwordTextField().get(), "At least 6 characters"},
        {"log-in e-mail", login->emailTextField().get(), "name@example.com"},
        {"log-in password", login->passwordTextField().get(), "At least 6 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.field);
        EXPECT_EQ(c.field->text(), "");
        EXPECT_EQ(c.field->placeholder(), c.hint);
    }
}

TEST_F(EmailFormsTest, SignUpSendsTheCroppedPictureAndTheDigestAndAnnouncesTheAccount) {
    start(configurationJson(true, svc.baseUrl()));
    auto form = signUpForm();
    snapshot("email_signup_empty");
    takePhoto(*form);
    // The photo went out as a 200 by 200 JPEG of its centred square.
    ASSERT_EQ(count("savePhoto"), 1u);
    const std::string body = svc.requestsFor("savePhoto")[0].body;
    auto jpeg = dataWithBase64EncodedString(body.substr(body.find("&image=") + 7));
    ASSERT_TRUE(jpeg);
    auto sent = ui::Image::fromData(*jpeg);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->pixelWidth(), 200);
    EXPECT_EQ(sent->pixelHeight(), 200);
    // The same wall on both sides, within the JPEG's rounding; a blue band would bring red down by far more.
    const auto redAt = [&](int x) { return static_cast<int>((sent->pixelAt(x, 100) >> 16) & 0xff); };
    EXPECT_NEAR(redAt(5), redAt(195), 4) << "no blue edge on one side";
    EXPECT_GT(redAt(5), 0x90) << "a blue edge on the left";

    form->nameTextField()->setText("Mira Okafor");
    fill(*form, "mira@x.org", "secret1");
    // The person is in the password field, the keyboard up: the button they tap next is in sight above it.
    form->passwordTextField()->becomeFirstResponder();
    loop().advance(1);
    ASSERT_TRUE(ui::Keyboard::instance().isVisible());
    const auto& button = form->doneButton();
    ASSERT_TRUE(button);
    EXPECT_LE(button->convertPointToScreen({0, button->bounds().maxY()}).y, 568 - 216)
        << "the button is under the keyboard";
    const auto& password = form->passwordTextField();
    EXPECT_GE(password->convertPointToScreen({0, 0}).y, 84) << "the field went under the bar";
    // Whichever field the person is in, the bar cuts no piece of the form across: the picked portrait, like
    // each field, is wholly in sight below the bar or wholly under it.
    for (const auto& field : {form->nameTextField(), form->emailTextField(), form->passwordTextField()}) {
        field->becomeFirstResponder();
        loop().advance(1);
        for (const auto& piece : form->scrollView()->subviews()) {
            if (piece->isHidden()) continue;
            const double top = piece->convertPointToScreen({0, 0}).y,
                         bottom = piece->convertPointToScreen({0, piece->bounds().maxY()}).y;
            EXPECT_TRUE(top >= 84 || bottom <= 84)
                << piece->className() << " cut by the bar: " << top << " to " << bottom << " in "
                << (field == form->passwordTextField() ? "the password"
                    : field == form->emailTextField()  ? "the e-mail"
                                                       : "the name");
        }
    }
    snapshot("email_signup_filled");
    form->passwordTextField()->resignFirstResponder();
    loop().advance(1);
    EXPECT_TRUE(form->signUp());
    EXPECT_FALSE(form->signUp()) << "a second tap while the first is on its way sends nothing";
    ASSERT_TRUE(waitFor([&] { return !container->calls.empty(); }));
    drain();
    EXPECT_EQ(container->calls, std::vector<std::string>{"backToPanel"});
    ASSERT_EQ(count("signUp"), 1u);
    const auto request = svc.requestsFor("signUp")[0];
    EXPECT_EQ(param(request, "password"), VelkoraUtils::md5String("secret1", true));
    EXPECT_EQ(param(request, "password").size(), 32u);
    EXPECT_EQ(param(request, "password").find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(param(request, "photoUrl").empty(), false);
    ASSERT_EQ(signins.size(), 1u);
    const Value& userInfo = signins[0].userInfo;
    EXPECT_EQ(userInfo["socialService"].textOr(""), "Email");
    EXPECT_EQ(userInfo["loginState"].int64Or(-1), 1);
    EXPECT_EQ(userInfo["accountIdentifier"].textOr(""), "mira@x.org");
    EXPECT_EQ(userInfo["userId"].textOr(""), info().userId().value_or("?"));
    EXPECT_FALSE(form->activityIndicator()->isAnimating());
    expectNoTraceOf("secret1");
}

TEST_F(EmailFormsTest, SignUpFailuresTellWhichInOnePopupAndKeepTheForm) {
    start(configurationJson(true, svc.baseUrl()));
    makeAccount("taken@x.org", "secret1");
    struct Case {
        const char* email;
        std::optional<service::Fault> fault;
        std::string message;
    };
    const Case cases[] = {
        {"taken@x.org", std::nullopt, "Sign up failed / This e-mail address already has an account. Log in instead."},
        // The connection breaks after the request went out: the service may have signed the person up.
        {"new@x.org", service::Fault{"signUp", service::Fault::Kind::Drop, "", 500, 0, -1},
         "Sign up failed / The connection broke before the service answered, so it is not known whether this went "
         "through. Please try again."},
        {"new@x.org", service::Fault{"signUp", service::Fault::Kind::ErrorCode, "INTERNAL_ERROR", 500, 0, 1},
         "Sign up failed / We could not sign you up. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        svc.clearFaults();
        if (c.fault) svc.addFault(*c.fault);
        auto form = signUpForm();
        takePhoto(*form);
        form->nameTextField()->setText("Mira");
        fill(*form, c.email, "secret1");
        ASSERT_TRUE(form->signUp());
        waitAdvancing([&] { return !form->isAttemptRunning(); });
        drain();
        EXPECT_EQ(shownMessages(), std::vector<std::string>{c.message});
        EXPECT_FALSE(form->activityIndicator()->isAnimating());
        EXPECT_TRUE(container->calls.empty());
        EXPECT_EQ(form->emailTextField()->text(), c.email);
        EXPECT_TRUE(signins.empty());
        closePopups();
    }
}

TEST_F(EmailFormsTest, LogInOpensTheAccountAndTellsAWrongPasswordOrAFailure) {
    start(configurationJson(true, svc.baseUrl()));
    makeAccount("mira@x.org", "secret1");
    struct Case {
        const char* password;
        std::optional<service::Fault> fault;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"wrong-one", std::nullopt, {"Log in failed / The e-mail address or the password is wrong."}},
        {"secret1",
         service::Fault{"login", service::Fault::Kind::ErrorCode, "INTERNAL_ERROR", 500, 0, 1},
         {"Log in failed / We could not log you in. Please try again."}},
        // No answer at all after the request went out: whether it went through is not known, and trying again
        // can help.
        {"secret1",
         service::Fault{"login", service::Fault::Kind::Drop, "", 500, 0, -1},
         {"Log in failed / The connection broke before the service answered, so it is not known whether this "
          "went through. Please try again."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        svc.clearFaults();
        if (c.fault) svc.addFault(*c.fault);
        auto form = loginForm();
        fill(*form, "mira@x.org", c.password);
        tap(form->loginButton());
        waitAdvancing([&] { return !form->isAttemptRunning(); });
        drain();
        EXPECT_EQ(shownMessages(), c.messages);
        EXPECT_EQ(form->emailTextField()->text(), "mira@x.org");
        EXPECT_EQ(form->passwordTextField()->text(), c.password);
        EXPECT_TRUE(container->calls.empty());
        EXPECT_NE(info().userId(), account);
        closePopups();
    }
    svc.clearFaults();
    auto form = loginForm();
    fill(*form, "mira@x.org", "secret1");
    snapshot("email_login_filled");
    tap(form->loginButton());
    ASSERT_TRUE(waitFor([&] { return !container->calls.empty(); }));
    drain();
    EXPECT_EQ(container->calls, std::vector<std::string>{"backToPanel"});
    EXPECT_EQ(info().userId(), account);
    ASSERT_EQ(signins.size(), 1u);
    EXPECT_EQ(signins[0].userInfo["userId"].textOr(""), account);
    expectNoTraceOf("secret1");
    expectNoTraceOf("wrong-one");
}

// Addresses people really have: a top-level part longer than four letters, typed with the blank a
// phone's autocomplete leaves after it. The form takes it and the service hears the address without it.
TEST_F(EmailFormsTest, ALongTopLevelDomainWithATrailingBlankLogsIn) {
    start(configurationJson(true, svc.baseUrl()));
    makeAccount("ana@firm.studio", "secret1");
    auto form = loginForm();
    fill(*form, "ana@firm.studio ", "secret1");
    tap(form->loginButton());
    ASSERT_TRUE(waitAdvancing([&] { return !container->calls.empty(); }));
    drain();
    EXPECT_TRUE(shownMessages().empty()) << ::testing::PrintToString(shownMessages());
    EXPECT_EQ(container->calls, std::vector<std::string>{"backToPanel"});
    EXPECT_EQ(info().userId(), account);
}

TEST_F(EmailFormsTest, TheDemoApplicationsSeededAccountLogsInWithItsPassword) {
    const std::string demoApp = service::Service::kDemoAppId;
    VelkoraAppSettings::instance().setAppId(demoApp);
    VelkoraServerApi::startSession(demoApp, nullptr);
    ASSERT_TRUE(waitFor([] { return VelkoraServerClientAgent::instance().isSessionInitialized(); }));
    drain();
    auto form = loginForm();
    fill(*form, "ana@demo.velkora.test", "velkora1");
    tap(form->loginButton());
    ASSERT_TRUE(waitAdvancing([&] { return !form->isAttemptRunning(); }));
    drain();
    EXPECT_TRUE(shownMessages().empty());
    EXPECT_EQ(container->calls, std::vector<std::string>{"backToPanel"});
    const std::string userId = info().userId().value_or("");
    EXPECT_EQ(svc.userColumn(demoApp, userId, "email"), "ana@demo.velkora.test");
    EXPECT_EQ(svc.userColumn(demoApp, userId, "first_name"), "Ana");
    expectNoTraceOf("velkora1");
}

// A long address typed into the e-mail field, then the person moves on to the password: the address, no
// longer edited, reads whole from its first letter (in a smaller size if need be), not scrolled or cut.
TEST_F(EmailFormsTest, ALongAddressLeftForThePasswordReadsWholeFromItsFirstLetter) {
    auto form = loginForm();
    drain();
    auto& email = *form->emailTextField();
    tapOnDisplay(email);
    ASSERT_TRUE(email.isEditing());
    ASSERT_TRUE(ui::KeyInput::instance().insertText("ana@demo.velkora.test"));
    const double typedWidth = ui::measureText(email.text(), email.font(), 0, 1).width;
    const double room = email.textRectForBounds(email.bounds()).width();
    ASSERT_GT(typedWidth, room) << "the address must be wider than the field at its own size";
    tapOnDisplay(*form->passwordTextField());
    ASSERT_TRUE(form->passwordTextField()->isEditing());
    EXPECT_FALSE(email.isEditing());
    EXPECT_EQ(email.text(), "ana@demo.velkora.test");
    const ui::Font shown = email.fittingFont();
    EXPECT_LE(ui::measureText(email.text(), shown, 0, 1).width, room);
    EXPECT_GE(shown.pointSize(), 12);
    // Back in the field, the person edits it at its own size again.
    tapOnDisplay(email);
    ASSERT_TRUE(email.isEditing());
    EXPECT_EQ(email.fittingFont().pointSize(), email.font().pointSize());
}

TEST_F(EmailFormsTest, AKeyboardOverTheFocusedFieldSetsTheInsetsAndScrollsOneBelowTheFormChangesNothing) {
    start(configurationJson(true, svc.baseUrl()));
    // The log-in form's scroll view ends above where the keyboard comes.
    auto login = loginForm();
    login->viewDidAppear(false);
    ASSERT_TRUE(login->emailTextField()->isFirstResponder()) << "the e-mail field has the focus";
    login->passwordTextField()->becomeFirstResponder();
    loop().advance(1);
    EXPECT_EQ(login->scrollView()->contentInset(), ui::EdgeInsets{});
    EXPECT_EQ(login->scrollView()->contentOffset(), (ui::Point{0, 0}));
    login->passwordTextField()->resignFirstResponder();
    loop().advance(1);

    // A smaller phone: the sign-up form's password field is under the keyboard.
    ui::Screen::main().setBounds({0, 0, 320, 480});
    host->setFrame({0, 0, 320, 480});
    auto form = signUpForm();
    form->viewDidAppear(false);
    ASSERT_TRUE(form->nameTextField()->isFirstResponder()) << "the name field has the focus";
    loop().advance(1);
    EXPECT_EQ(form->scrollView()->contentInset(), (ui::EdgeInsets{0, 0, 216, 0}));
    EXPECT_EQ(form->scrollView()->contentOffset(), (ui::Point{0, 0})) << "the name field is in sight";
    form->nameTextField()->resignFirstResponder();
    loop().advance(1);
    form->passwordTextField()->becomeFirstResponder();
    loop().advance(1);
    EXPECT_EQ(form->activeField(), form->passwordTextField().get());
    EXPECT_EQ(form->scrollView()->contentInset(), (ui::EdgeInsets{0, 0, 216, 0}));
    EXPECT_EQ(form->scrollView()->scrollIndicatorInsets(), (ui::EdgeInsets{0, 0, 216, 0}));
    // The form scrolls as far as the field and, below it, the button the person taps next need to clear
    // the keyboard, 8 points of air below the button, and on to the next whole piece: the name field the bar
    // would cut across goes wholly under it, no farther.
    const double keyboardTop = 480 - 216;
    const auto& field = form->passwordTextField();
    const auto& button = form->doneButton();
    EXPECT_LE(button->convertPointToScreen({0, button->bounds().maxY()}).y, keyboardTop - 8);
    const auto& name = form->nameTextField();
    EXPECT_EQ(name->convertPointToScreen({0, name->bounds().maxY()}).y, 84);
    EXPECT_LE(field->convertPointToScreen({0, field->bounds().maxY()}).y, keyboardTop - 8);
    EXPECT_GE(field->convertPointToScreen({0, 0}).y, 84) << "the field stays below the panel";
    form->passwordTextField()->resignFirstResponder();
    loop().advance(1);
    EXPECT_EQ(form->scrollView()->contentInset(), ui::EdgeInsets{});
    EXPECT_EQ(form->activeField(), nullptr);
}

TEST_F(EmailFormsTest, AKeyboardThatLeavesTheFocusedFieldInSightKeepsTheFormsTopBelowTheBar) {
    start(configurationJson(true, svc.baseUrl()));
    auto form = signUpForm();
    form->viewDidAppear(false);
    ASSERT_TRUE(form->nameTextField()->isFirstResponder());
    loop().advance(1);
    ASSERT_TRUE(ui::Keyboard::instance().isVisible());
    EXPECT_EQ(form->scrollView()->contentInset(), (ui::EdgeInsets{0, 0, 216, 0})) << "the rest stays reachable";
    EXPECT_EQ(form->scrollView()->contentOffset(), (ui::Point{0, 0}));
    const auto& photo = form->userImageFrameView();
    const double barBottom = form->velkoraContentView()->convertPointToScreen({0, 0}).y;
    EXPECT_GE(photo->convertPointToScreen({0, 0}).y, barBottom) << "the photo shows whole below the bar";
    const auto& name = form->nameTextField();
    EXPECT_LE(name->convertPointToScreen({0, name->bounds().maxY()}).y, 568 - 216);
}

// The keyboard going away, by the Return key or by a turn of the device, takes its inset and the scroll it
// needed with it: the form's top (the photo, the name field) comes back below the bar, and the offset is
// never left past the end of the content.
TEST_F(EmailFormsTest, TheKeyboardGoingAwayBringsTheFormsTopBackBelowTheBar) {
    struct Case {
        const char* name;
        std::vector<VelkoraOrientation> turns; // none: the Return key puts the keyboard away
    };
    const Case cases[] = {
        {"return", {}},
        {"turned on its side and back", {VelkoraOrientation::LandscapeRight, VelkoraOrientation::Portrait}},
        {"turned the other way and back", {VelkoraOrientation::LandscapeLeft, VelkoraOrientation::Portrait}},
    };
    start(configurationJson(true, svc.baseUrl()));
    ui::Screen::main().setBounds({0, 0, 320, 480});
    host->setFrame({0, 0, 320, 480});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = signUpForm();
        form->viewDidAppear(false);
        loop().advance(1);
        tapOnDisplay(*form->passwordTextField());
        loop().advance(1);
        ASSERT_TRUE(form->passwordTextField()->isFirstResponder());
        const auto& scroll = *form->scrollView();
        ASSERT_GT(scroll.contentOffset().y, 0) << "the form scrolled for the password field";
        if (c.turns.empty()) {
            ASSERT_TRUE(ui::KeyInput::instance().keyDown(ui::Key::Return));
            loop().advance(1);
        }
        for (auto o : c.turns)
            turnTo(o);
        EXPECT_FALSE(ui::Keyboard::instance().isVisible());
        EXPECT_EQ(scroll.contentInset(), ui::EdgeInsets{});
        EXPECT_LE(scroll.contentOffset().y, scroll.maxContentOffset().y) << "offset past the content";
        auto root = form->view();
        const auto top = [&](const ui::View& v) { return v.convertRectToView(v.bounds(), root.get()).minY(); };
        EXPECT_GE(top(*form->userImageFrameView()), top(*form->velkoraContentView()) - 0.5)
            << "the photo shows again below the bar";
        EXPECT_GE(top(*form->nameTextField()), top(*form->velkoraContentView()) - 0.5);
    }
}

TEST_F(EmailFormsTest, ForgotPasswordPushesItsScreenAndBackLeavesTheFieldsUnfocused) {
    start(configurationJson(true, svc.baseUrl()));
    auto form = loginForm();
    form->viewDidAppear(false);
    {
        // The link reads on the screen behind it.
        ui::Application::instance().layoutWindows();
        auto shot = ui::Snapshot::imageOfScreen();
        const auto& link = *form->forgotPasswordButton();
        const ui::Point at = link.convertPointToScreen({2, link.bounds().height() / 2});
        const uint32_t behind = shot->pixelAt(static_cast<int>(at.x), static_cast<int>(at.y));
        EXPECT_GE(contrastRatio(behind, opaquePixel(link.currentTitleColor())), 4.5);
    }
    tap(form->forgotPasswordButton());
    loop().advance(1);
    EXPECT_FALSE(form->emailTextField()->isFirstResponder());
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_STREQ(top()->className(), "VelkoraForgotPasswordViewController");
    EXPECT_EQ(top()->nibName(), "VelkoraForgotPasswordView");
}

TEST_F(EmailFormsTest, OnATabletTheLogInFormComesFromItsTabletFile) {
    start(configurationJson(true, svc.baseUrl()));
    useTablet();
    auto form =
        VelkoraEmailLoginViewController::initFromNib("iPad_" + std::string(VelkoraEmailLoginViewController::kNibName));
    show(form);
    form->viewDidAppear(false);
    loop().advance(1);
    fill(*form, "mira@x.org", "secret1");
    EXPECT_TRUE(form->passwordTextField()->isSecureTextEntry());
    // The form stands in the tablet's column at the tablet's size, and its scroll view keeps the form where
    // the file puts it: the e-mail field the keyboard came for shows whole between the bar and the keyboard.
    const ui::View& button = *form->loginButton();
    expectDrawnAtTabletSize(drawnColumnOf(button));
    EXPECT_NEAR(button.convertRectToView(button.bounds(), nullptr).height(), button.bounds().height() * 4 / 3, 1);
    ASSERT_TRUE(form->emailTextField()->isFirstResponder());
    ASSERT_TRUE(ui::Keyboard::instance().isVisible());
    EXPECT_EQ(form->scrollView()->contentOffset(), (ui::Point{0, 0}));
    const ui::Rect field = form->emailTextField()->convertRectToView(form->emailTextField()->bounds(), nullptr);
    const ui::Rect content =
        form->velkoraContentView()->convertRectToView(form->velkoraContentView()->bounds(), nullptr);
    EXPECT_NEAR(field.minY(), content.minY() + 20 * 4 / 3.0, 1) << "the field stands where the file puts it";
    EXPECT_NEAR(field.midX(), 384, 1);
    snapshot("email_login_tablet");
}

} // namespace

} // namespace email_forms_test
