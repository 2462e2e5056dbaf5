// The log-in and sign-up screens: their texts and widgets offered to the host's style sheet, the privacy
// line whose names open the served pages, and the buttons to the e-mail forms and to each other.
#include "AccountFixture.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserInternal.h"
#include "people/VelkoraEmailLoginViewController.h"
#include "people/VelkoraEmailSignUpViewController.h"
#include "people/VelkoraLoginViewController.h"
#include "people/VelkoraSignUpViewController.h"
#include "platform/ui/BarItems.h"
#include "shell/VelkoraGeneralWebViewController.h"
#include "support/SnapshotCompare.h"
#include "support/TabletListColumn.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

// Adds nothing of its own: start, open, snapshot, nav, container, svc and the tablet helpers used
// below all come from AccountTest.
class EntryScreensTest : public AccountTest {};

// Holds every connect hook, including both twin buttons' hooks, so that filtering the recorded
// calls by this list shows whether the hook of the other twin's button was called.
const std::vector<std::string> kEntryHooks = {
    "customizeFacebookConnectButton", "customizeFacebookConnectLogo", "customizeTwitterConnectButton",
    "customizeTwitterConnectLogo",    "customizeEmailConnectButton",  "customizeLoginConnectButton",
    "customizeSignupConnectButton",   "customizeLoginHeaderLabel",    "customizeLoginFooterLabel"};

// Runs the sign-up and log-in screens through the same checks, because they share
// VelkoraSocialEntryViewController and differ only in the texts, the twin button and the id of
// their hook calls.
TEST_F(EntryScreensTest, TheTwinsShowTheServedNameAndOfferTheirWidgetsInOrder) {
    // screenId is the number each recorded hook call must carry for that screen (24 for sign-up,
    // 25 for log-in); twinHook is the hook of the button that leads to the other screen.
    struct Case {
        const char* feature;
        uint32_t screenId;
        const char* title;
        const char* header;
        const char* footer;
        const char* email;
        const char* twin;
        const char* twinHook;
        const char* snapshot;
    };
    const Case cases[] = {
        {"signup", 24, "Sign up", "Make the most of Velkora Test: sign up and meet your friends here.",
         "Already have an account?", "Sign up with e-mail", "Log in", "customizeLoginConnectButton", "signup_phone"},
        {"login", 25, "Log in", "Welcome back to Velkora Test. Log in to continue.", "New here?", "Log in with e-mail",
         "Sign up", "customizeSignupConnectButton", "login_phone"},
    };
    // One configuration, started once, serves both cases.
    start(configurationJson(true, svc.baseUrl()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feature);
        // A new recording sheet for each case keeps the first screen's hook calls out of the
        // second screen's list.
        auto sheet = std::make_shared<RecordingSheet>();
        VelkoraStyleSheetCustomizer::instance().setCustomStyleSheet(sheet);
        auto screen = open<VelkoraSocialEntryViewController>(c.feature);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->titleLabel()->text(), c.title);
        EXPECT_EQ(screen->makeTheMostLabel()->text(), c.header);
        EXPECT_EQ(screen->facebookConnectLabel()->text(), "Connect with Facebook");
        EXPECT_EQ(screen->twitterConnectLabel()->text(), "Connect with Twitter");
        // The e-mail button keeps the same title when pressed, so both states are checked.
        EXPECT_EQ(screen->emailConnectButton()->titleForState(ui::ControlStateNormal), c.email);
        EXPECT_EQ(screen->emailConnectButton()->titleForState(ui::ControlStateHighlighted), c.email);
        // The order is part of the check, since vectors compare element by element: the Facebook
        // pair, the Twitter pair, the e-mail button, the twin's button, then the header and footer
        // labels.
        std::vector<std::pair<std::string, uint32_t>> expected;
        for (const char* hook :
             {"customizeFacebookConnectButton", "customizeFacebookConnectLogo", "customizeTwitterConnectButton",
              "customizeTwitterConnectLogo", "customizeEmailConnectButton", c.twinHook, "customizeLoginHeaderLabel",
              "customizeLoginFooterLabel"})
            expected.emplace_back(hook, c.screenId);
        // For sign-up the filtered list must hold customizeLoginConnectButton and not
        // customizeSignupConnectButton, and the other way round for log-in.
        EXPECT_EQ(sheet->only(kEntryHooks), expected);
        // The twin button sits on a different member for each class, so the screen is cast to
        // learn which one it is; only the sign-up screen is checked for a bar image view.
        if (auto login = std::dynamic_pointer_cast<VelkoraLoginViewController>(screen)) {
            EXPECT_EQ(login->signUpInviteLabel()->text(), c.footer);
            EXPECT_EQ(login->signUpButton()->titleForState(ui::ControlStateNormal), c.twin);
        } else {
            auto signup = std::dynamic_pointer_cast<VelkoraSignUpViewController>(screen);
            ASSERT_TRUE(signup);
            EXPECT_EQ(signup->loginInviteLabel()->text(), c.footer);
            EXPECT_EQ(signup->loginButton()->titleForState(ui::ControlStateNormal), c.twin);
            EXPECT_TRUE(signup->loginBarImageView());
        }
        // The customizer is reset after the assertions, so the next case starts with only its own
        // sheet installed.
        VelkoraStyleSheetCustomizer::resetForTests();
        snapshot(c.snapshot);
    }
}

TEST_F(EntryScreensTest, OnATabletTheTwinsComeFromTheirTabletFiles) {
    start(configurationJson(true, svc.baseUrl()));
    useTablet();
    for (const char* feature : {"signup", "login"}) {
        auto screen = open<VelkoraSocialEntryViewController>(feature);
        ASSERT_TRUE(screen);
        // rfind at position 0 checks for the prefix alone; the nib name is printed if the check
        // fails.
        EXPECT_EQ(screen->nibName().rfind("iPad_", 0), 0u) << screen->nibName();
        // The form stands in the tablet's column at the tablet's size: buttons a third taller than the
        // phone's, not a phone's form in the middle of the screen.
        const ui::View& button = *screen->facebookConnectButton();
        expectDrawnAtTabletSize(drawnColumnOf(button));
        // Converting to nullptr gives window coordinates, so a view drawn at 4/3 scale shows, for
        // bounds 45 high, a height of 60 on screen, within 1.
        EXPECT_NEAR(button.convertRectToView(button.bounds(), nullptr).height(), button.bounds().height() * 4 / 3, 1);
        snapshot(std::string(feature) + "_tablet");
    }
}

// Feature 104 is the log-in screen and 105 the sign-up screen, as the cases pair them, each
// checked on phone and on tablet.
TEST_F(EntryScreensTest, TheSessionOpensFeatures104And105OnTheHostsOwnStack) {
    struct Case {
        bool tablet;
        int32_t feature;
        const char* screen;
        const char* nib;
        const char* title;
        const char* form;
        const char* formNib;
    };
    const Case cases[] = {
        {false, 104, "VelkoraLoginViewController", "VelkoraLoginView", "Log in", "VelkoraEmailLoginViewController",
         "VelkoraEmailLoginView"},
        {false, 105, "VelkoraSignUpViewController", "VelkoraSignUpView", "Sign up", "VelkoraEmailSignUpViewController",
         "VelkoraEmailSignUpView"},
        {true, 104, "VelkoraLoginViewController", "iPad_VelkoraLoginView", "Log in", "VelkoraEmailLoginViewController",
         "iPad_VelkoraEmailLoginView"},
        {true, 105, "VelkoraSignUpViewController", "iPad_VelkoraSignUpView", "Sign up",
         "VelkoraEmailSignUpViewController", "iPad_VelkoraEmailSignUpView"},
    };
    start(configurationJson(true, svc.baseUrl()));
    // The session holds the device's new user, as after its start.
    auto caller = std::make_shared<Caller>();
    // The answer or the error is waited for, and then an answer is required, so a failed fetch
    // stops the test here instead of hanging later.
    VelkoraServerApi::getUserData(Caller::of(caller));
    ASSERT_TRUE(waitFor([&] { return !caller->answers.empty() || !caller->errors.empty(); }));
    ASSERT_FALSE(caller->answers.empty());
    auto& session = VelkoraAgentInternal::instance();
    session.setVelkoraUser(caller->answers[0].asObject<VelkoraUserInternal>());
    ASSERT_TRUE(session.velkoraUser() && session.velkoraUser()->isAnonymous());
    // A single host screen is used as the root of the stack in every case.
    auto hostRoot = ui::ViewController::create();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.feature) + (c.tablet ? " tablet" : ""));
        // The cases list the phones first, so once the tablet is switched on no case needs it off
        // again.
        if (c.tablet) useTablet();
        nav->setNavigationBarHidden(false);
        // Each case resets the stack to the host screen alone, so the counts of 2 after opening
        // and 3 after the e-mail tap are always measured from one.
        nav->setViewControllers({hostRoot}, false);
        // In the host's own bar: the kit's top panel is hidden.
        session.openFeature(c.feature, nav, false);
        loop().advance(1);
        ASSERT_EQ(nav->viewControllers().size(), 2u);
        auto screen = std::dynamic_pointer_cast<VelkoraSocialEntryViewController>(top());
        ASSERT_TRUE(screen);
        EXPECT_STREQ(screen->className(), c.screen);
        EXPECT_EQ(screen->nibName(), c.nib);
        EXPECT_EQ(screen->titleText(), c.title);
        // The entry screen answers the session's feature container, not the fixture's.
        EXPECT_EQ(screen->featureTabDelegate(), session.featureContainer());
        EXPECT_NE(screen->makeTheMostLabel()->text().find("Velkora Test"), std::string::npos);

        // The e-mail form it pushes answers the same container, with its main button in the host's bar.
        tap(screen->emailConnectButton());
        loop().advance(1);
        ASSERT_EQ(nav->viewControllers().size(), 3u);
        auto form = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(top());
        ASSERT_TRUE(form);
        EXPECT_STREQ(form->className(), c.form);
        EXPECT_EQ(form->nibName(), c.formNib);
        EXPECT_EQ(form->featureTabDelegate(), session.featureContainer());
        auto barItem = form->navigationItem().rightBarButtonItem();
        ASSERT_TRUE(barItem);
        auto button = std::dynamic_pointer_cast<ui::Button>(barItem->customView());
        ASSERT_TRUE(button);
        // The form's bar button is titled like the feature that opened it.
        EXPECT_EQ(button->titleForState(ui::ControlStateNormal), c.feature == 104 ? "Log in" : "Sign up");

        // Back to the panel: the host's stack holds its own screen again.
        session.backToPanel();
        loop().advance(1);
        // backToPanel removes both kit screens at once, leaving only hostRoot.
        EXPECT_EQ(nav->viewControllers().size(), 1u);
    }
}

// make replaces each placeholder once with the given names, and gives the UTF-16 ranges of the
// names in the result, or none where a placeholder is missing.
TEST_F(EntryScreensTest, ThePrivacyLineMarksTheNamesInTheFinalText) {
    struct Case {
        const char* line;
        const char* text;
        std::optional<std::string> privacy, terms;
    };
    // In the third case $PRIVACY$ starts at 16 in the raw line, but after "Terms of Use" (12
    // units) replaces "$TERMS$" (7), it starts at 21. The fourth case keeps the second $TERMS$ as
    // written and has no privacy range. In the last case the emoji takes two UTF-16 units.
    const Case cases[] = {
        {"Plain words.", "Plain words.", std::nullopt, std::nullopt},
        {"Read the $PRIVACY$ and the $TERMS$.", "Read the Privacy and the Terms of Use.", "Privacy", "Terms of Use"},
        // The terms ahead of the privacy name move it: both ranges belong to the final text.
        {"See $TERMS$ and $PRIVACY$!", "See Terms of Use and Privacy!", "Privacy", "Terms of Use"},
        {"Only $TERMS$ here, $TERMS$ twice.", "Only Terms of Use here, $TERMS$ twice.", std::nullopt, "Terms of Use"},
        {"Ünïcode 😀 $TERMS$ → $PRIVACY$", "Ünïcode 😀 Terms of Use → Privacy", "Privacy", "Terms of Use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto line = VelkoraPrivacyLine::make(c.line, "Privacy", "Terms of Use");
        EXPECT_EQ(line.text, c.text);
        // An absent range maps to nullopt, so a missing name compares equal to the case's nullopt.
        auto named = [&](const std::optional<ui::TextRange>& r) -> std::optional<std::string> {
            if (!r) return std::nullopt;
            return ui::utf16::substring(line.text, *r);
        };
        EXPECT_EQ(named(line.privacyRange), c.privacy);
        EXPECT_EQ(named(line.termsRange), c.terms);
    }
}

TEST_F(EntryScreensTest, TheNamesAreBoldAndColouredAndLinkOnlyToServedWebPages) {
    struct Case {
        const char* what;
        std::string configuration;
        size_t links;
    };
    const std::string base = svc.baseUrl();
    // This hand-built start of a configuration lets the third case set both addresses itself.
    const std::string head = R"({"appName":"Velkora Test","leadingColor":2060229)";
    const Case cases[] = {
        {"both addresses", configurationJson(true, base), 2},
        {"no addresses", configurationJson(true, base, false), 0},
        {"terms not on the web",
         head + R"(,"privacyPolicy":")" + base + R"(/pages/privacy","termsOfUse":"file:///etc/passwd"})", 1},
    };
    start(configurationJson(true, base));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case serves its own configuration before the screen is opened, so the screen reads
        // that case's addresses.
        serveConfiguration(c.configuration);
        auto screen = open<VelkoraSocialEntryViewController>("signup");
        ASSERT_TRUE(screen);
        const auto& text = screen->privacyLabel()->attributedText();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->string(), "By signing up you accept the Privacy Policy and the Terms of Use.");
        for (const char* name : {"Privacy Policy", "Terms of Use"}) {
            // find gives a byte offset into the UTF-8 string, and indexOfByte turns it into the
            // UTF-16 index that colorAt and fontAt expect.
            const size_t at = ui::utf16::indexOfByte(text->string(), text->string().find(name));
            // The application's light blue, deepened in its hue until the names read on the screen's grey.
            const ui::Color colour = text->colorAt(at).value_or(ui::Color::black());
            // 4.5 is the WCAG contrast ratio for normal text, measured here against the screen's
            // light ground with both colours made opaque.
            EXPECT_GE(contrastRatio(opaquePixel(colour), opaquePixel(VelkoraAppSettings::lightTextGround())), 4.5)
                << name;
            // Blue must exceed red by more than 0.3, so the darker colour stays blue.
            EXPECT_GT(colour.b, colour.r + 0.3) << name;
            ASSERT_TRUE(text->fontAt(at)) << name;
            EXPECT_TRUE(text->fontAt(at)->isBold()) << name;
        }
        // The opening words stay regular; the null check keeps a missing font from counting as
        // bold.
        EXPECT_FALSE(text->fontAt(0) && text->fontAt(0)->isBold());
        // A name without a served web address is still bold and coloured, but it gets no link.
        EXPECT_EQ(screen->privacyLabel()->links().size(), c.links);
        for (const auto& link : screen->privacyLabel()->links()) {
            // Every link must point under the service's base address.
            EXPECT_EQ(link.replacementString.rfind(base, 0), 0u);
            const std::string shown = ui::utf16::substring(text->string(), link.range);
            // The privacy address must lie exactly over "Privacy Policy", and any other link must
            // lie elsewhere.
            EXPECT_EQ(link.replacementString == base + "/pages/privacy", shown == "Privacy Policy") << shown;
        }
    }
}

TEST_F(EntryScreensTest, ATappedNamePushesTheWebPageTitledByIt) {
    start(configurationJson(true, svc.baseUrl()));
    for (const std::string name : {"Privacy Policy", "Terms of Use"}) {
        SCOPED_TRACE(name);
        auto screen = open<VelkoraSocialEntryViewController>("login");
        ASSERT_TRUE(screen);
        auto label = screen->privacyLabel();
        const auto& text = *label->attributedText();
        // Two units past the name's start lies inside the name, so the lookup does not depend on
        // its first character.
        const size_t at = ui::utf16::indexOfByte(text.string(), text.string().find(name)) + 2;
        auto link = label->linkAtCharacterIndex(at);
        ASSERT_TRUE(link);
        // What the label does with a tap on the link.
        label->delegate()->attributedLabelDidSelectLinkWithTextCheckingResult(*label, *link);
        loop().advance(1);
        // The stack holds the entry screen with the web page pushed above it.
        ASSERT_EQ(nav->viewControllers().size(), 2u);
        auto page = std::dynamic_pointer_cast<VelkoraGeneralWebViewController>(top());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->titleText(), name);
        EXPECT_EQ(page->linkUrl(), svc.baseUrl() + (name == "Privacy Policy" ? "/pages/privacy" : "/pages/terms"));
        // The page answers the fixture's container.
        EXPECT_EQ(page->featureTabDelegate(), container);
    }
}

TEST_F(EntryScreensTest, TheEmailAndTwinButtonsPushTheirScreens) {
    struct Case {
        bool tablet;
        const char* feature;
        bool email;
        const char* pushed;
        const char* nib;
    };
    const Case cases[] = {
        {false, "signup", true, "VelkoraEmailSignUpViewController", "VelkoraEmailSignUpView"},
        {false, "login", true, "VelkoraEmailLoginViewController", "VelkoraEmailLoginView"},
        {false, "signup", false, "VelkoraLoginViewController", "VelkoraLoginView"},
        {false, "login", false, "VelkoraSignUpViewController", "VelkoraSignUpView"},
        {true, "signup", true, "VelkoraEmailSignUpViewController", "iPad_VelkoraEmailSignUpView"},
        {true, "login", true, "VelkoraEmailLoginViewController", "iPad_VelkoraEmailLoginView"},
        {true, "signup", false, "VelkoraLoginViewController", "iPad_VelkoraLoginView"},
        {true, "login", false, "VelkoraSignUpViewController", "iPad_VelkoraSignUpView"},
    };
    start(configurationJson(true, svc.baseUrl()));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.feature) + (c.email ? " e-mail" : " twin") + (c.tablet ? " tablet" : ""));
        if (c.tablet) useTablet();
        auto screen = open<VelkoraSocialEntryViewController>(c.feature);
        ASSERT_TRUE(screen);
        if (c.email) {
            tap(screen->emailConnectButton());
        } else if (auto login = std::dynamic_pointer_cast<VelkoraLoginViewController>(screen)) {
            tap(login->signUpButton());
        } else {
            tap(std::dynamic_pointer_cast<VelkoraSignUpViewController>(screen)->loginButton());
        }
        loop().advance(1);
        // Each tap pushes exactly one screen above the entry screen.
        ASSERT_EQ(nav->viewControllers().size(), 2u);
        EXPECT_STREQ(top()->className(), c.pushed);
        EXPECT_EQ(top()->nibName(), c.nib);
        auto pushed = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(top());
        ASSERT_TRUE(pushed);
        EXPECT_EQ(pushed->featureTabDelegate(), container);
    }
}

} // namespace
