// The account screens against velkora-service over loopback HTTPS: a session started for a new user, the
// served configuration, the social stand-ins pointing at the service (Dana's Twitter account and Facebook
// user on the device), the kit's interface files and screens, and a host window whose navigation
// controller holds what the test opens. Prompts are answered by the test; time is the test clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "BuildPaths.h"
#include "VelkoraKitScreens.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraUtils.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/services/OutsideEndpoints.h"
#include "platform/services/facebook/Dialogs.h"
#include "platform/services/facebook/Session.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"
#include "server/utils/VelkoraDynamicFrameworkLoader.h"
#include "services/SocialFixture.h"
#include "session/VelkoraScreenRegistry.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/ShellServiceFixture.h"
#include "shell/VelkoraDefaultOKPopupView.h"
#include "shell/VelkoraGeneralFeatureViewController.h"
#include "shell/VelkoraResizeableButton.h"
#include "shell/VelkoraSidebarClasses.h"
#include "shell/WidgetSnapshot.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraIdentityFields.h"
#include "social/VelkoraUserSignUpHelper.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {

// The container as the sidebar or the session object would be, writing down what the screens told it.
struct RecordingContainer : VelkoraGeneralFeatureViewControllerDelegate {
    bool topPanelHidden = false;
    std::vector<std::string> calls;
    void didClickBack() override { calls.push_back("didClickBack"); }
    void didClose() override { calls.push_back("didClose"); }
    void backToPanel() override { calls.push_back("backToPanel"); }
    bool isUsingPopover() override { return false; }
    bool isTopPanelHidden() override { return topPanelHidden; }
    bool isOpenedAsFeature() override { return true; }
};

// The container as the sidebar or the session would be: Back pops the screen off the host's stack.
struct PoppingContainer : RecordingContainer {
    std::weak_ptr<ui::NavigationController> nav;
    void didClickBack() override {
        RecordingContainer::didClickBack();
        if (auto n = nav.lock()) n->popViewController(false);
    }
    void backToPanel() override {
        RecordingContainer::backToPanel();
        if (auto n = nav.lock()) n->popToRootViewController(false);
    }
};

// A host style sheet that answers every hook and writes down which reached it, with the screen id.
class RecordingSheet : public VelkoraStyleSheetProtocol {
public:
    std::vector<std::pair<std::string, uint32_t>> calls;
#define VELKORA_STYLE_HOOK(name, kind)                                                                                 \
    void name(ui::View*, uint32_t screen) override {                                                                   \
        calls.emplace_back(#name, screen);                                                                             \
    }
#include "session/VelkoraStyleSheetHooks.inc"
#undef VELKORA_STYLE_HOOK
    // The hooks among `wanted` in the order they came, each with its screen id.
    std::vector<std::pair<std::string, uint32_t>> only(const std::vector<std::string>& wanted) const {
        std::vector<std::pair<std::string, uint32_t>> out;
        for (const auto& call : calls)
            if (std::find(wanted.begin(), wanted.end(), call.first) != wanted.end()) out.push_back(call);
        return out;
    }
};

class AccountTest : public ShellServiceTest {
protected:
    void SetUp() override {
        ShellServiceTest::SetUp();
        ui::Application::instance().resetForTests();
        ui::InterfaceLoader::instance().reset();
        ui::Animator::reset();
        ui::TouchRouter::instance().reset();
        ui::Keyboard::instance().reset();
        VelkoraDynamicFrameworkLoader::resetCachesForTests();
        VelkoraDynamicFrameworkLoader::setFrameworkPathTemplate(VELKORA_BUILD_FRAMEWORK_TEMPLATE);
        VelkoraScreenRegistry::instance().resetForTests();
        VelkoraStyleSheetCustomizer::resetForTests();
        registerKitScreens();

        pointTheNetworksAt(svc.baseUrl());
        ui::Application::instance().setOpenURLHandler([](const std::string& url, const std::string&) {
            auto fb = VelkoraAgentInternal::instance().fbConnector();
            return fb && fb->handleOpenURL(url);
        });

        container = std::make_shared<RecordingContainer>();
        host = ui::Window::createFullScreen();
        host->setBackgroundColor(ui::Color::fromHex("#E9EDF2"));
        nav = ui::NavigationController::create();
        nav->setNavigationBarHidden(true);
        host->setRootViewController(nav);
        host->makeKeyAndVisible();
    }

    void TearDown() override {
        ui::Screen::main().setBounds({0, 0, 320, 568});
        VelkoraIdentityFields::forgetReplaced();
        nav.reset();
        host.reset();
        ui::Keyboard::instance().reset();
        ui::TouchRouter::instance().reset();
        ui::Animator::reset();
        services::facebook::Session::resetForTests();
        services::OutsideEndpoints::reset();
        ui::Application::instance().resetForTests();
        VelkoraScreenRegistry::instance().resetForTests();
        VelkoraStyleSheetCustomizer::resetForTests();
        ui::InterfaceLoader::instance().reset();
        VelkoraDynamicFrameworkLoader::resetCachesForTests();
        ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
        ui::Device::current().setModel("iPhone");
        ui::Device::current().setSystemVersion("7.0");
        ShellServiceTest::TearDown();
    }

    // A new user's session with the connectors and the configuration served as given.
    void start(const std::string& configuration) {
        startAt(std::nullopt);
        serveConfiguration(configuration);
        VelkoraAgentInternal::instance().initTwitterConnector();
        VelkoraAgentInternal::instance().initFacebookConnector();
    }
    VelkoraUserInfo& info() { return *VelkoraAgentInternal::instance().userInfo(); }
    // A tablet from now on: the "iPad_" files, the tablet's screen and its model's name.
    void useTablet() {
        ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
        ui::Device::current().setModel("iPad");
        ui::Screen::main().setBounds({0, 0, 768, 1024});
        host->setFrame({0, 0, 768, 1024});
    }

    // The host turns the device, and its screen as the kit's own stack does: rotated, spanning the screen.
    void turnTo(VelkoraOrientation o) {
        VelkoraDevice::setOrientation(o);
        nav->view()->setTransform(ui::AffineTransform::rotation(rotationForStatusBarOrientation(static_cast<int>(o))));
        nav->view()->setFrame(ui::Screen::main().bounds());
        ui::Application::instance().layoutWindows();
        loop().advance(1);
        ui::Application::instance().layoutWindows();
    }

    // The screen made by its feature name and shown as the root of the host's navigation controller.
    template <class Screen> std::shared_ptr<Screen> open(const std::string& feature) {
        auto made = VelkoraScreenRegistry::instance().makeScreen(feature);
        auto screen = std::dynamic_pointer_cast<Screen>(made);
        EXPECT_TRUE(screen) << feature;
        if (!screen) return nullptr;
        show(screen);
        return screen;
    }
    void show(const std::shared_ptr<VelkoraGeneralFeatureViewController>& screen) {
        screen->setFeatureTabDelegate(container);
        nav->setViewControllers({screen}, false);
        screen->view();
        ui::Application::instance().layoutWindows();
        loop().advance(1);
    }
    ui::ViewControllerPtr top() const { return nav->viewControllers().back(); }

    // The popups showing now, oldest first.
    static std::vector<std::shared_ptr<VelkoraDefaultOKPopupView>> popups() {
        std::vector<std::shared_ptr<VelkoraDefaultOKPopupView>> found;
        for (const auto& w : ui::Application::instance().windows())
            for (const auto& v : w->subviews())
                if (auto popup = std::dynamic_pointer_cast<VelkoraDefaultOKPopupView>(v)) found.push_back(popup);
        return found;
    }
    // The one popup's title and message, or "" when there is none, "<n popups>" when several.
    static std::string popupText() {
        auto shown = popups();
        if (shown.empty()) return "";
        if (shown.size() > 1) return "<" + std::to_string(shown.size()) + " popups>";
        return shown[0]->titleLabel()->text() + " / " + shown[0]->messageLable()->text();
    }
    static void closePopups() {
        for (const auto& p : popups())
            p->close();
    }
    // Every message showing: the kit's popups as "title / message", the platform's alerts (the connectors'
    // own) as "alert: title / message".
    static std::vector<std::string> shownMessages() {
        std::vector<std::string> out;
        for (const auto& w : ui::Application::instance().windows())
            for (const auto& v : w->subviews()) {
                if (auto popup = std::dynamic_pointer_cast<VelkoraDefaultOKPopupView>(v))
                    out.push_back(popup->titleLabel()->text() + " / " + popup->messageLable()->text());
                else if (auto alert = std::dynamic_pointer_cast<ui::AlertView>(v); alert && alert->isVisible())
                    out.push_back("alert: " + alert->title() + " / " + alert->message());
            }
        return out;
    }
    // Closes every popup and alert as its person would.
    static void dismissMessages() {
        closePopups();
        for (const auto& w : ui::Application::instance().windows())
            for (const auto& v : w->subviews())
                if (auto alert = std::dynamic_pointer_cast<ui::AlertView>(v); alert && alert->isVisible())
                    alert->tapButtonAtIndex(0);
    }
    std::string recordFile() const {
        return foundation::readFile(foundation::Paths::documents() + "/" + VelkoraAgentInternal::kUserInfoFile)
            .value_or("");
    }
    static void tap(const std::shared_ptr<ui::Button>& button) {
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    }
    // Until nothing of the kit or the platform is in flight and what it posted has run.
    void drain() {
        settle();
        waitFor([] { return foundation::UrlConnection::activeCount() == 0; });
        loop().advance(1);
        settle();
    }
    // The already-connected question asked for a screen on the host's stack, then that screen taken away
    // by the host: with the question on show, or with the service's reply still on its way.
    enum class LinkQuestionWhen { QuestionOnShow, ReplyOnItsWay };
    enum class LinkQuestionAway { Replaced, Popped };
    void askThenTakeAway(LinkQuestionWhen when, LinkQuestionAway away, const std::function<void()>& connect) {
        if (when == LinkQuestionWhen::ReplyOnItsWay) {
            svc.addFault({"connectSocial", service::Fault::Kind::Delay, "", 500, 600});
        }
        connect();
        if (when == LinkQuestionWhen::QuestionOnShow) {
            ASSERT_TRUE(waitFor([] { return !popups().empty(); }));
            drain();
            ASSERT_EQ(popups().size(), 1u);
            EXPECT_EQ(popups()[0]->titleLabel()->text(), "Already connected");
        } else {
            ASSERT_TRUE(waitAdvancing([&] { return !svc.requestsFor("connectSocial").empty(); }, 10));
        }
        if (away == LinkQuestionAway::Replaced) {
            nav->setViewControllers({ui::ViewController::create()}, false);
        } else {
            nav->popViewController(false);
        }
    }
    // What the question for a screen the host took away leaves: nothing of it on show or held, the
    // identity asked for once and left with `holder`, and the record of `asker` as it was.
    void expectTheLinkQuestionWentWithItsScreen(const std::weak_ptr<ui::ViewController>& gone, const std::string& holder,
                                                const std::string& asker) {
        svc.releaseDelays();
        waitAdvancing([&] { return foundation::UrlConnection::activeCount() == 0 && settle(); }, 10);
        drain();
        EXPECT_TRUE(popups().empty()) << "the question stays over the host's screens";
        EXPECT_EQ(ui::Application::instance().windows().size(), 1u) << "its window stays";
        EXPECT_TRUE(gone.expired()) << "the screen is held";
        EXPECT_FALSE(VelkoraUserSignUpHelper::isAnyConversationRunning()) << "the connect never ended";
        EXPECT_EQ(svc.requestsFor("connectSocial").size(), 1u) << "the identity was asked for again";
        EXPECT_EQ(svc.userColumn(kApp, holder, "twitter_id"), kDanaTwitter.identifier);
        EXPECT_NE(svc.userColumn(kApp, asker, "twitter_id"), kDanaTwitter.identifier);
        EXPECT_EQ(info().userId(), asker);
        EXPECT_EQ(info().twitterId(), 0) << "the record kept an identity nobody attached";
    }
    // The screen pushed over a root screen of the host's stack, as an opener pushes it.
    void pushOverRoot(const std::shared_ptr<VelkoraGeneralFeatureViewController>& screen) {
        auto root = ui::ViewController::create();
        screen->setFeatureTabDelegate(container);
        nav->setViewControllers({root, screen}, false);
        screen->view();
        ui::Application::instance().layoutWindows();
        loop().advance(1);
    }
    // An e-mail account of the service, made as the sign-up screen makes it and signed in; its user id.
    std::string signedUpByEmail(const std::string& name, const std::string& email) {
        auto helper = VelkoraUserSignUpHelper::create();
        auto heard = std::make_shared<Caller>();
        helper->connectServerWithDetails(
            foundation::Value(
                foundation::Dictionary{{"name", foundation::Value(name)},
                                       {"email", foundation::Value(email)},
                                       {"password", foundation::Value(VelkoraUtils::md5String("secret1", true))}}),
            0, 1, false, false, Caller::of(heard));
        EXPECT_TRUE(waitFor([&] { return !heard->answers.empty(); }));
        drain();
        return heard->answers.empty() ? std::string() : heard->answers[0].textOr("");
    }
    // No log line, record file or user-defaults file holds the typed password or its digest.
    void expectNoTraceOf(const std::string& typed) {
        const std::string digest = VelkoraUtils::md5String(typed, true);
        const std::string lower = VelkoraUtils::md5String(typed, false);
        for (const auto& line : capture_->lines())
            for (const std::string& secret : {typed, digest, lower})
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
        for (const std::string& file : {foundation::Paths::documents() + "/" + VelkoraAgentInternal::kUserInfoFile,
                                        foundation::Paths::documents() + "/" + VelkoraAgentInternal::kAppDataFile,
                                        root_ + "/Documents/velkora.userdefaults.json"}) {
            const std::string text = foundation::readFile(file).value_or("");
            for (const std::string& secret : {typed, digest, lower})
                EXPECT_EQ(text.find(secret), std::string::npos) << file;
        }
    }
    // Until the predicate holds, moving the clock a second at a time so that retries and timers run.
    bool waitAdvancing(const std::function<bool()>& done, int seconds = 60) {
        for (int i = 0; i < seconds && !done(); ++i) {
            loop().runUntil(done, 0.5);
            if (!done()) loop().advance(1.0);
        }
        return done();
    }
    // The screen as a person sees it: with the keyboard drawn while it is up, not a form pushed up over an
    // empty lower half.
    void snapshot(const std::string& name) {
        ui::KeyboardKeys::setShown(true);
        ui::Application::instance().layoutWindows();
        expectMatchesReference(ui::Snapshot::imageOfScreen(), name);
        ui::KeyboardKeys::setShown(false);
    }

    std::shared_ptr<RecordingContainer> container;
    std::shared_ptr<ui::Window> host;
    std::shared_ptr<ui::NavigationController> nav;
};

inline std::string configurationJson(bool emailSignUp, const std::string& base, bool withAddresses = true) {
    std::string json = R"({"appName":"Velkora Test","leadingColor":2060229,"enableTwitter":true,"enableFacebook":true)";
    json += std::string(",\"emailSignUpEnabled\":") + (emailSignUp ? "true" : "false");
    if (withAddresses)
        json += ",\"privacyPolicy\":\"" + base + "/pages/privacy\",\"termsOfUse\":\"" + base + "/pages/terms\"";
    return json + "}";
}

} // namespace velkora::testing
