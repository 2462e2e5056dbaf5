// The account forms as a person reaches them (log-in, sign-up, the e-mail forms, the forgotten and the new
// password, the settings): on a tablet, upright and on either side, each fills the tablet's column with its
// rows, fields and buttons on one pair of edges and its type drawn at the tablet's size; the album opened
// from a form's photo points at that photo, and stands the person's way up pointing at it through turns;
// on a phone every form's Back is one button of one width, a long Back title leaves the screen's title its
// room on a phone and a tablet, and Back tapped twice quickly takes one screen away.
#include <functional>

#include "AccountFixture.h"
#include "people/VelkoraEmailLoginViewController.h"
#include "people/VelkoraEmailSignUpViewController.h"
#include "people/VelkoraLoginViewController.h"
#include "people/VelkoraPasswordScreens.h"
#include "people/VelkoraSignUpViewController.h"
#include "people/VelkoraUserPictureUploader.h"
#include "people/VelkoraUserSettingsViewController.h"
#include "platform/services/Device.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TextField.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraDefaultOKPopupView.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraPictureTaker.h"
#include "support/PicturePng.h"
#include "support/TabletListColumn.h"
#include "support/Taps.h"

namespace form_edges_test {

using namespace velkora;
using namespace velkora::testing;

namespace {

enum class Form { LogIn, EmailLogIn, ForgottenPassword, SignUp, EmailSignUp, Settings, NewPassword };

struct FormCase {
    Form form;
    const char* name;
};
const FormCase kForms[] = {
    {Form::LogIn, "log-in"},
    {Form::EmailLogIn, "e-mail log-in"},
    {Form::ForgottenPassword, "forgotten password"},
    {Form::SignUp, "sign-up"},
    {Form::EmailSignUp, "e-mail sign-up"},
    {Form::Settings, "settings"},
    {Form::NewPassword, "new password"},
};

// The pieces that make a form's edges: those whose left edge is the form's left, and those whose right
// edge is its right (a row, a field or a wide button is both).
struct Edges {
    std::vector<const ui::View*> left, right;
};

class FormEdgesTest : public AccountTest {
protected:
    // Signed up by e-mail, so that the settings show the e-mail row and the new password is theirs to set.
    void startSignedUp() {
        start(configurationJson(true, svc.baseUrl()));
        ASSERT_FALSE(signedUpByEmail("Mira Okafor", "mira@x.org").empty());
    }

    // ...on a device whose album holds one picture the kit may read.
    void startSignedUpWithAnAlbum() {
        ASSERT_NO_FATAL_FAILURE(startSignedUp());
        services::Device::instance().update([](services::DeviceProfile& p) {
            p.privacyAnswers[services::Prompt::Photos] = true;
            p.album = {{"lake.png", picturePng("#1E6FD9", 60)}};
        });
    }

    // A form's photo, the frame around it, and the uploader it goes to (made when the photo is first tapped).
    struct Photo {
        std::shared_ptr<VelkoraLazyImageView> photo;
        std::shared_ptr<ui::ImageView> frame;
        std::function<std::shared_ptr<VelkoraUserPictureUploader>()> uploader;
    };
    static Photo photoOf(const std::shared_ptr<VelkoraGeneralFeatureViewController>& screen) {
        if (auto settings = std::dynamic_pointer_cast<VelkoraUserSettingsViewController>(screen))
            return {settings->userImageView(), settings->userImageFrameView(), [settings] { return settings->pictureUploader(); }};
        if (auto signUp = std::dynamic_pointer_cast<VelkoraEmailSignUpViewController>(screen))
            return {signUp->userImageView(), signUp->userImageFrameView(), [signUp] { return signUp->pictureUploader(); }};
        return {};
    }
    // The photo tapped, then the album's row of the menu of the picture's sources: the taker, its album
    // on show (nothing when a step failed, with the failure recorded).
    std::shared_ptr<VelkoraPictureTaker> openAlbum(const Photo& p) {
        if (!p.photo || !p.frame) {
            ADD_FAILURE() << "no photo on the form";
            return nullptr;
        }
        tapOnDisplay(*p.photo);
        loop().advance(0.5);
        auto uploader = p.uploader();
        auto taker = uploader ? uploader->pictureTaker() : nullptr;
        if (!taker || !taker->actionSheet() || !taker->actionSheet()->isVisible() ||
            taker->actionSheet()->buttons().size() < 2) {
            ADD_FAILURE() << "no menu of the picture's sources";
            return nullptr;
        }
        tapOnDisplay(*taker->actionSheet()->buttons()[1]);
        loop().advance(1);
        return taker;
    }
    // The album's first picture, as the person sees it.
    static std::shared_ptr<ui::Button> albumPicture(VelkoraPictureTaker& taker) {
        std::shared_ptr<ui::Button> picture;
        std::function<void(const ui::View&)> find = [&](const ui::View& v) {
            for (const auto& sub : v.subviews()) {
                if (auto b = std::dynamic_pointer_cast<ui::Button>(sub);
                    b && !picture && b->frame().width() == ui::ImagePickerController::kThumbnailSide)
                    picture = b;
                find(*sub);
            }
        };
        if (taker.picker() && taker.picker()->viewIfLoaded()) find(*taker.picker()->viewIfLoaded());
        return picture;
    }

    // The form, reached through the screens and the taps a person goes through.
    std::shared_ptr<VelkoraGeneralFeatureViewController> reach(Form form) {
        auto pushedBy = [&](const std::shared_ptr<ui::Button>& button) {
            tap(button);
            loop().advance(1);
            return std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(top());
        };
        switch (form) {
        case Form::LogIn:
            return open<VelkoraSocialEntryViewController>("login");
        case Form::SignUp:
            return open<VelkoraSocialEntryViewController>("signup");
        case Form::EmailLogIn:
        case Form::EmailSignUp: {
            auto entry = reach(form == Form::EmailLogIn ? Form::LogIn : Form::SignUp);
            auto social = std::dynamic_pointer_cast<VelkoraSocialEntryViewController>(entry);
            return social ? pushedBy(social->emailConnectButton()) : nullptr;
        }
        case Form::ForgottenPassword: {
            auto login = std::dynamic_pointer_cast<VelkoraEmailLoginViewController>(reach(Form::EmailLogIn));
            return login ? pushedBy(login->forgotPasswordButton()) : nullptr;
        }
        case Form::Settings:
            return open<VelkoraUserSettingsViewController>("settings");
        case Form::NewPassword: {
            auto settings = std::dynamic_pointer_cast<VelkoraUserSettingsViewController>(reach(Form::Settings));
            return settings ? pushedBy(settings->changePasswordButton()) : nullptr;
        }
        }
        return nullptr;
    }

    static Edges edgesOf(Form form, const VelkoraGeneralFeatureViewController& screen) {
        Edges e;
        auto both = [&](const ui::View* v) {
            e.left.push_back(v);
            e.right.push_back(v);
        };
        switch (form) {
        case Form::LogIn:
        case Form::SignUp: {
            const auto& s = dynamic_cast<const VelkoraSocialEntryViewController&>(screen);
            // The networks' marks start the rows; the buttons beside them, Log in and Sign up end them.
            e.left = {s.facebookSocialLogo().get(), s.twitterSocialLogo().get()};
            e.right = {s.facebookConnectButton().get(), s.twitterConnectButton().get(), s.emailConnectButton().get()};
            if (auto logIn = dynamic_cast<const VelkoraLoginViewController*>(&screen))
                e.right.push_back(logIn->signUpButton().get());
            if (auto signUp = dynamic_cast<const VelkoraSignUpViewController*>(&screen)) {
                e.right.push_back(signUp->loginButton().get());
                both(signUp->loginBarImageView().get());
            }
            break;
        }
        case Form::EmailLogIn: {
            const auto& s = dynamic_cast<const VelkoraEmailLoginViewController&>(screen);
            for (const ui::View* v : {static_cast<const ui::View*>(s.emailTextField().get()),
                                      static_cast<const ui::View*>(s.passwordTextField().get()),
                                      static_cast<const ui::View*>(s.loginButton().get())})
                both(v);
            break;
        }
        case Form::EmailSignUp: {
            const auto& s = dynamic_cast<const VelkoraEmailSignUpViewController&>(screen);
            e.left.push_back(s.userImageFrameView().get());
            for (const ui::View* v : {static_cast<const ui::View*>(s.nameTextField().get()),
                                      static_cast<const ui::View*>(s.emailTextField().get()),
                                      static_cast<const ui::View*>(s.passwordTextField().get()),
                                      static_cast<const ui::View*>(s.doneButton().get())})
                both(v);
            break;
        }
        case Form::ForgottenPassword: {
            const auto& s = dynamic_cast<const VelkoraForgotPasswordViewController&>(screen);
            both(s.emailTextField().get());
            both(s.submitButton().get());
            break;
        }
        case Form::NewPassword: {
            const auto& s = dynamic_cast<const VelkoraChangePasswordViewController&>(screen);
            both(s.passwordTextField().get());
            both(s.updateButton().get());
            break;
        }
        case Form::Settings: {
            const auto& s = dynamic_cast<const VelkoraUserSettingsViewController&>(screen);
            // The section titles and the photo start on the rows' edge; the name ends on it.
            e.left = {s.userDetailsLabel().get(), s.userImageFrameView().get(), s.accountsLabel().get()};
            e.right.push_back(s.userNameTextField().get());
            for (const ui::View* v : {static_cast<const ui::View*>(s.fbView().get()),
                                      static_cast<const ui::View*>(s.twView().get()),
                                      static_cast<const ui::View*>(s.emailView().get()),
                                      static_cast<const ui::View*>(s.changePasswordView().get()),
                                      static_cast<const ui::View*>(s.updateButton().get())})
                both(v);
            break;
        }
        }
        return e;
    }

    // The smallest type the form's content draws (labels, fields and buttons' titles), in the screen's points.
    static double smallestDrawnType(const ui::View& content, const ui::View& root) {
        double smallest = 1e9;
        std::function<void(const ui::View&)> walk = [&](const ui::View& v) {
            if (v.isHidden() || v.alpha() < 0.01) return;
            double size = 0;
            if (auto label = dynamic_cast<const ui::Label*>(&v); label && !label->text().empty() && label->font())
                size = label->font()->pointSize();
            else if (auto field = dynamic_cast<const ui::TextField*>(&v))
                size = field->font().pointSize();
            if (size > 0 && v.bounds().height() > 0) {
                const double scale = v.convertRectToView(v.bounds(), &root).height() / v.bounds().height();
                smallest = std::min(smallest, size * scale);
            }
            for (const auto& sub : v.subviews())
                walk(*sub);
        };
        walk(content);
        return smallest;
    }
};

// Every form on a tablet, upright and turned either way: the column as wide as the tablet's other screens
// keep it, the form's pieces on one pair of edges a margin inside it, its type large, and the bar's texts
// on the form's left edge.
TEST_F(FormEdgesTest, OnATabletEveryFormFillsTheColumnOnOnePairOfEdges) {
    ASSERT_NO_FATAL_FAILURE(startSignedUp());
    useTablet();
    for (const auto& c : kForms) {
        SCOPED_TRACE(c.name);
        auto screen = reach(c.form);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->nibName().rfind("iPad_", 0), 0u) << screen->nibName();
        for (auto o : {VelkoraOrientation::Portrait, VelkoraOrientation::LandscapeLeft,
                       VelkoraOrientation::LandscapeRight}) {
            SCOPED_TRACE(static_cast<int>(o));
            turnTo(o);
            host->layoutIfNeeded();
            const ui::View& root = *screen->viewIfLoaded();
            auto drawn = [&](const ui::View& v) { return v.convertRectToView(v.bounds(), &root); };
            const Edges edges = edgesOf(c.form, *screen);
            ASSERT_FALSE(edges.left.empty() || edges.right.empty());
            for (const auto* side : {&edges.left, &edges.right})
                for (const ui::View* v : *side)
                    ASSERT_TRUE(v && !v->isHidden() && v->window()) << "a piece of the form is not on show";

            // The column: 640 points in the middle of the turned screen, drawn a third larger than laid out.
            const ui::View& column = drawnColumnOf(*edges.right.front());
            const ui::Rect col = drawn(column);
            EXPECT_NEAR(col.width(), 640, 1);
            EXPECT_NEAR(col.midX(), root.bounds().midX(), 1);
            EXPECT_NEAR(column.bounds().width(), 480, 1);

            const double left = drawn(*edges.left.front()).minX(), right = drawn(*edges.right.front()).maxX();
            for (const ui::View* v : edges.left)
                EXPECT_NEAR(drawn(*v).minX(), left, 1) << v->className() << " off the form's left edge";
            for (const ui::View* v : edges.right)
                EXPECT_NEAR(drawn(*v).maxX(), right, 1) << v->className() << " off the form's right edge";
            // The form spans the column but for an even margin, not a phone's width in its middle.
            EXPECT_NEAR(left - col.minX(), col.maxX() - right, 1);
            EXPECT_GT(left, col.minX());
            EXPECT_LE(left - col.minX(), 16) << "a narrow form in a wide column";

            // The finest print (the privacy line) at 16 points; the rest larger.
            EXPECT_GE(smallestDrawnType(*screen->velkoraContentView(), root), 16 - 1e-6) << "type too small for a tablet";
            expectBarStartsAtColumn(*screen, *edges.left.front());
            // The e-mail sign-up's own tablet file, as a person sees it upright.
            if (c.form == Form::EmailSignUp && o == VelkoraOrientation::Portrait) {
                snapshot("email_signup_tablet");
            }
        }
        turnTo(VelkoraOrientation::Portrait);
    }
}

// The album chosen on the sheet of a form's photo, on a tablet: it points at the photo the person tapped
// and leaves it in sight, instead of standing over the middle of the whole form.
TEST_F(FormEdgesTest, OnATabletTheAlbumPointsAtThePhotoItWasOpenedFrom) {
    ASSERT_NO_FATAL_FAILURE(startSignedUpWithAnAlbum());
    useTablet();
    for (Form form : {Form::Settings, Form::EmailSignUp}) {
        SCOPED_TRACE(form == Form::Settings ? "settings" : "e-mail sign-up");
        auto screen = reach(form);
        ASSERT_TRUE(screen);
        // The photo, and the frame around it that the arrow reaches.
        const Photo photo = photoOf(screen);
        auto taker = openAlbum(photo);
        ASSERT_TRUE(taker);
        const auto& frame = photo.frame;
        auto popover = taker->popover();
        ASSERT_TRUE(popover && popover->isPopoverVisible()) << "no album on show";

        const ui::Rect shown = frame->convertRectToView(frame->bounds(), nullptr);
        const auto tip = popover->arrowTip();
        ASSERT_TRUE(tip) << "the album stands over the middle of what it hangs from, with no arrow";
        EXPECT_TRUE(shown.insetBy(-1, -1).contains(*tip))
            << "the arrow points at " << tip->x << "," << tip->y << ", not at the photo";
        const ui::Rect panel = popover->popoverView()->convertRectToView(popover->popoverView()->bounds(), nullptr);
        EXPECT_FALSE(panel.intersects(shown.insetBy(1, 1))) << "the album hides the photo it is for";

        ASSERT_TRUE(popover->tapOutside());
        loop().advance(1);
        EXPECT_FALSE(taker->popover());
    }
}

// On a phone Back is one button: as wide on every form, whatever width each form's file drew it at.
TEST_F(FormEdgesTest, OnAPhoneBackIsOneWidthOnEveryForm) {
    ASSERT_NO_FATAL_FAILURE(startSignedUp());
    std::optional<double> width;
    std::string first;
    for (const auto& c : kForms) {
        SCOPED_TRACE(c.name);
        auto screen = reach(c.form);
        ASSERT_TRUE(screen && screen->backButton());
        const ui::Rect back = screen->backButton()->frame();
        if (!width) {
            width = back.width();
            first = c.name;
        }
        EXPECT_EQ(back.width(), *width) << "Back is not as wide as on the " << first << " form";
        EXPECT_GE(screen->titleLabel()->frame().minX(), back.maxX() + 8);
    }
}

// The album open over a form's photo on a tablet while the device turns each way, and opened on a form
// already turned: it stands the way the form stands (not sideways over it), its arrow on the photo where
// the turn took it, the photo in sight; a tap on the album's picture as the person sees it takes it.
TEST_F(FormEdgesTest, OnATabletTheAlbumTurnsWithItsFormAndKeepsPointingAtThePhoto) {
    ASSERT_NO_FATAL_FAILURE(startSignedUpWithAnAlbum());
    useTablet();
    const struct {
        Form form;
        const char* name;
        VelkoraOrientation openedIn;
    } cases[] = {
        {Form::Settings, "settings, opened upright", VelkoraOrientation::Portrait},
        {Form::EmailSignUp, "e-mail sign-up, opened upright", VelkoraOrientation::Portrait},
        {Form::Settings, "settings, opened turned left", VelkoraOrientation::LandscapeLeft},
        {Form::EmailSignUp, "e-mail sign-up, opened turned right", VelkoraOrientation::LandscapeRight},
    };
    size_t uploads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = reach(c.form);
        ASSERT_TRUE(screen);
        turnTo(c.openedIn);
        const Photo photo = photoOf(screen);
        auto taker = openAlbum(photo);
        ASSERT_TRUE(taker);
        const auto& frame = photo.frame;
        auto popover = taker->popover();
        ASSERT_TRUE(popover && popover->isPopoverVisible()) << "no album on show";

        std::vector<VelkoraOrientation> turns = {c.openedIn};
        if (c.openedIn == VelkoraOrientation::Portrait)
            turns = {VelkoraOrientation::Portrait, VelkoraOrientation::LandscapeLeft, VelkoraOrientation::LandscapeRight,
                     VelkoraOrientation::Portrait};
        for (auto o : turns) {
            SCOPED_TRACE(static_cast<int>(o));
            turnTo(o);
            host->layoutIfNeeded();
            ASSERT_TRUE(popover->isPopoverVisible()) << "the turn closed the album";
            const auto& panelView = *popover->popoverView();
            EXPECT_EQ(panelView.transform(), nav->view()->transform()) << "the album lies sideways to its form";
            const ui::Rect shown = frame->convertRectToView(frame->bounds(), nullptr);
            const auto tip = popover->arrowTip();
            ASSERT_TRUE(tip) << "the album stands over what it hangs from, with no arrow";
            EXPECT_TRUE(shown.insetBy(-1, -1).contains(*tip))
                << "the arrow points at " << tip->x << "," << tip->y << ", not at the photo";
            const ui::Rect panel = panelView.convertRectToView(panelView.bounds(), nullptr);
            EXPECT_FALSE(panel.intersects(shown.insetBy(1, 1))) << "the album hides the photo it is for";
            const ui::Rect screenArea = host->bounds();
            EXPECT_TRUE(panel.minX() >= screenArea.minX() - 0.5 && panel.maxX() <= screenArea.maxX() + 0.5 &&
                        panel.minY() >= screenArea.minY() - 0.5 && panel.maxY() <= screenArea.maxY() + 0.5)
                << "the album reaches past the screen";
        }

        // The album's picture, tapped where the person sees it.
        auto picture = albumPicture(*taker);
        ASSERT_TRUE(picture) << "no picture in the album";
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*picture));
        loop().advance(1);
        EXPECT_FALSE(taker->popover()) << "the album stays after its picture was taken";
        ++uploads;
        EXPECT_TRUE(waitFor([&] { return svc.requestsFor("savePhoto").size() == uploads; })) << "the picture tapped was not taken";
        drain();
        turnTo(VelkoraOrientation::Portrait);
    }
}

namespace {
// A host's style sheet that words Back at length, as a long application or screen name would.
struct LongBackSheet : VelkoraStyleSheetProtocol {
    void customizeBackButton(ui::View* e, uint32_t) override {
        if (auto* button = dynamic_cast<ui::Button*>(e)) button->setTitle("Back to the Northern Lakes Trail Guide");
    }
};
} // namespace

// Back worded at length on every form, on a phone and a tablet: the button holds what fits of it and ends
// before the screen's title and the application's name, which keep room to be read, and nothing of it runs
// under the bar's buttons at the far end.
TEST_F(FormEdgesTest, ALongBackTitleLeavesTheTitleItsRoomOnPhoneAndTablet) {
    ASSERT_NO_FATAL_FAILURE(startSignedUp());
    VelkoraStyleSheetCustomizer::instance().setCustomStyleSheet(std::make_shared<LongBackSheet>());
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        if (tablet) useTablet();
        for (const auto& c : kForms) {
            SCOPED_TRACE(c.name);
            auto screen = reach(c.form);
            ASSERT_TRUE(screen && screen->backButton() && screen->titleLabel());
            host->layoutIfNeeded();
            const auto& back = *screen->backButton();
            const ui::View& panel = *back.superview();
            const ui::Rect b = back.frame();
            EXPECT_GE(b.width(), 50);
            EXPECT_LE(b.maxX(), panel.bounds().maxX() - b.minX()) << "Back runs off the bar";
            for (const ui::View* text : {static_cast<const ui::View*>(screen->titleLabel().get()),
                                         static_cast<const ui::View*>(screen->appNameLabel().get())}) {
                if (!text || text->isHidden() || text->superview() != &panel) continue;
                EXPECT_GE(text->frame().minX(), b.maxX() + 8) << text->className() << " under Back";
                EXPECT_GE(text->frame().width(), 30) << text->className() << " left no room beside Back";
            }
            // The bar's buttons at its far end stay clear of Back, and a tap on them reaches them.
            for (const auto& v : panel.subviews()) {
                auto button = std::dynamic_pointer_cast<ui::Button>(v);
                if (!button || button.get() == &back || button->isHidden() || button->frame().minX() <= b.minX()) continue;
                EXPECT_GE(button->frame().minX(), b.maxX()) << "Back runs under a button of the bar";
            }
        }
    }
}

// Back tapped twice in quick succession on a form pushed over others: the second tap, landing on the
// screen the first brings back into view while the stack still moves, takes nothing more away, and that
// screen's own Back works once it is on show.
TEST_F(FormEdgesTest, BackTappedTwiceQuicklyTakesOneScreenAway) {
    ASSERT_NO_FATAL_FAILURE(startSignedUp());
    auto popping = std::make_shared<PoppingContainer>();
    popping->nav = nav;
    container = popping;
    for (Form form : {Form::EmailLogIn, Form::ForgottenPassword, Form::EmailSignUp, Form::NewPassword}) {
        SCOPED_TRACE(static_cast<int>(form));
        auto screen = reach(form);
        ASSERT_TRUE(screen && screen->backButton());
        // Under a screen of the host's own, as when the host pushed the first of the kit's screens.
        auto stack = nav->viewControllers();
        stack.insert(stack.begin(), ui::ViewController::create());
        nav->setViewControllers(stack, false);
        loop().advance(1);
        ASSERT_EQ(top(), screen);
        const size_t before = nav->viewControllers().size();
        const auto below = nav->viewControllers()[before - 2];
        popping->calls.clear();

        ASSERT_NO_FATAL_FAILURE(tapView(*screen->backButton()));
        ASSERT_NO_FATAL_FAILURE(tapView(*screen->backButton()));
        loop().advance(1);
        EXPECT_EQ(nav->viewControllers().size(), before - 1) << "a double tap took more than one screen away";
        EXPECT_TRUE(top() == below) << "the screen below is not the one on show";
        EXPECT_TRUE(popping->calls.empty()) << "the container was told to go back too";

        // Once on show, the screen below goes back at a tap of its own.
        auto shown = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(below);
        ASSERT_TRUE(shown && shown->backButton());
        ASSERT_NO_FATAL_FAILURE(tapView(*shown->backButton()));
        loop().advance(1);
        EXPECT_EQ(nav->viewControllers().size(), before - 2) << "Back stays dead after the double tap";
    }
}

} // namespace

} // namespace form_edges_test

namespace form_edges_test {

// A picture the service did not take leaves the old one on show, and the person is told why; the spinner
// stops. Reached and chosen through taps, as a person changes their picture from the settings.
TEST_F(FormEdgesTest, APictureTheServiceDidNotTakeSaysWhyTheOldOneStays) {
    ASSERT_NO_FATAL_FAILURE(startSignedUpWithAnAlbum());
    const struct {
        const char* name;
        service::Fault fault;
        const char* says;
    } cases[] = {
        {"the service in trouble", {"savePhoto", service::Fault::Kind::HttpStatus, "", 503}, "had a problem"},
        {"the service refusing it", {"savePhoto", service::Fault::Kind::ErrorCode, "BAD_REQUEST"}, "refused this picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = std::dynamic_pointer_cast<VelkoraUserSettingsViewController>(reach(Form::Settings));
        ASSERT_TRUE(settings);
        svc.addFault(c.fault);
        auto taker = openAlbum(photoOf(settings));
        ASSERT_TRUE(taker);
        auto uploader = settings->pictureUploader();
        ASSERT_TRUE(uploader);
        auto picture = albumPicture(*taker);
        ASSERT_TRUE(picture) << "no picture in the album";
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*picture));
        std::shared_ptr<VelkoraDefaultOKPopupView> told;
        auto tellsWhy = [&] {
            std::function<void(ui::View&)> look = [&](ui::View& v) {
                for (const auto& sub : v.subviews()) {
                    if (auto p = std::dynamic_pointer_cast<VelkoraDefaultOKPopupView>(sub)) told = p;
                    look(*sub);
                }
            };
            for (const auto& w : ui::Application::instance().windows())
                look(*w);
            return told != nullptr;
        };
        ASSERT_TRUE(waitAdvancing(tellsWhy, 10)) << "the failed picture said nothing";
        ASSERT_TRUE(told->titleLabel() && told->messageLable());
        EXPECT_EQ(told->titleLabel()->text(), "Picture not changed");
        EXPECT_NE(told->messageLable()->text().find(c.says), std::string::npos) << told->messageLable()->text();
        EXPECT_FALSE(uploader->activityIndicator() && uploader->activityIndicator()->isAnimating());
        EXPECT_FALSE(settings->uploadedImageUrl().has_value());
        ASSERT_TRUE(told->okButton());
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*told->okButton()));
        loop().advance(1);
        told.reset();
        EXPECT_FALSE(tellsWhy()) << "OK leaves the reason on show";
        svc.clearFaults();
        drain();
    }
}

} // namespace form_edges_test

namespace form_edges_test {

// A second picture chosen while the first is still on its way: the settings keep the one chosen last,
// whatever order the service answers in, and what happens late to the earlier one says nothing of it.
TEST_F(FormEdgesTest, ThePictureChosenLastIsKeptWhateverOrderTheUploadsAnswerIn) {
    ASSERT_NO_FATAL_FAILURE(startSignedUp());
    services::Device::instance().update([](services::DeviceProfile& p) {
        p.privacyAnswers[services::Prompt::Photos] = true;
        p.album = {{"lake.png", picturePng("#1E6FD9", 60)}, {"field.png", picturePng("#3FA34D", 60)}};
    });
    const struct {
        const char* name;
        std::optional<service::Fault> earlierEnds; // how the earlier upload ends once let go; none: taken
    } cases[] = {
        {"the earlier one taken late", std::nullopt},
        {"the earlier one refused late", service::Fault{"savePhoto", service::Fault::Kind::ErrorCode, "BAD_REQUEST"}},
        {"the earlier one failing late", service::Fault{"savePhoto", service::Fault::Kind::HttpStatus, "", 503}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = std::dynamic_pointer_cast<VelkoraUserSettingsViewController>(reach(Form::Settings));
        ASSERT_TRUE(settings);
        const Photo photo = photoOf(settings);
        // The album's pictures in the order it shows them.
        auto choose = [&](size_t which) {
            auto taker = openAlbum(photo);
            ASSERT_TRUE(taker);
            std::vector<std::shared_ptr<ui::Button>> pictures;
            std::function<void(const ui::View&)> find = [&](const ui::View& v) {
                for (const auto& sub : v.subviews()) {
                    if (auto b = std::dynamic_pointer_cast<ui::Button>(sub);
                        b && b->frame().width() == ui::ImagePickerController::kThumbnailSide)
                        pictures.push_back(b);
                    find(*sub);
                }
            };
            ASSERT_TRUE(taker->picker() && taker->picker()->viewIfLoaded());
            find(*taker->picker()->viewIfLoaded());
            ASSERT_GT(pictures.size(), which);
            ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*pictures[which]));
            loop().advance(1);
        };
        svc.clearRequests();
        svc.addFault({"savePhoto", service::Fault::Kind::Delay, "", 0, 600});
        ASSERT_NO_FATAL_FAILURE(choose(0));
        ASSERT_TRUE(waitAdvancing([&] { return svc.requestsFor("savePhoto").size() == 1; }, 10));
        ASSERT_NO_FATAL_FAILURE(choose(1));
        ASSERT_TRUE(waitAdvancing([&] { return settings->uploadedImageUrl().has_value(); }, 20))
            << "the later picture was not taken";
        const auto kept = settings->uploadedImageUrl();
        if (c.earlierEnds) svc.addFault(*c.earlierEnds);
        svc.releaseDelays();
        drain();
        EXPECT_EQ(settings->uploadedImageUrl(), kept);
        EXPECT_EQ(popupText(), "");
        auto uploader = photo.uploader();
        auto spins = [&] {
            return uploader && uploader->activityIndicator() && uploader->activityIndicator()->isAnimating();
        };
        EXPECT_TRUE(waitAdvancing([&] { return !spins(); }, 10)) << "the spinner over the picture spins on";
        EXPECT_EQ(settings->uploadedImageUrl(), kept);
        closePopups();
        svc.clearFaults();
        drain();
    }
}

} // namespace form_edges_test
