// Every feature from every place a host or the kit opens it: the sidebar's menu, the host's stack with
// the kit's bar, the host's stack under the host's own bar, the kit's own stack presented over the host,
// and by name from another screen of the kit. Each row opens the feature, acts once where the feature
// has something to do, goes back, opens it again and closes it: each time the screen is the one on show
// and held once, and afterwards the host's window and stack are as they were.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "JourneyFixture.h"
#include "conversations/VelkoraChatOneViewController.h"
#include "conversations/VelkoraFeedbackViewController.h"
#include "people/VelkoraUserSettingsViewController.h"
#include "support/KitFeatures.h"

namespace velkora::testing {
namespace {

class Journeys;
using Act = std::function<void(Journeys&, ui::ViewController& screen, int round)>;

enum class Leave { BackOrClose, AppButton, Cancel };

// A feature of the shared table, with what a person does on it and how the screen is left.
struct Feature : KitFeature {
    Act act = nullptr;
    Leave leave = Leave::BackOrClose;
};

struct Row {
    const Feature* feature;
    Place place;
};

class Journeys : public JourneyTest, public ::testing::WithParamInterface<Row> {
public:
    using JourneyTest::kApp;
    using JourneyTest::loop;
    using JourneyTest::popup;
    using JourneyTest::settle;
    using JourneyTest::svc;
    using JourneyTest::waitFor;
    using JourneyTest::waitForRequests;
    std::string other_;
    int32_t topicId_ = 0;
    FeatureSubjects subjects() const { return {other_, topicId_}; }

    std::shared_ptr<ui::ViewController> screenAt(Place place) const {
        switch (place) {
        case Place::Sidebar:
            return sidebarNav() ? sidebarNav()->topViewController() : nullptr;
        case Place::KitStack:
            return topOf(presentedTop());
        default:
            return hostNav().topViewController();
        }
    }
    const ui::NavigationController* stackOf(Place place) const {
        if (place == Place::Sidebar) return sidebarNav().get();
        if (place == Place::KitStack) {
            auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedTop());
            return nav.get();
        }
        return &hostNav();
    }

    void open(const Feature& f, Place place) {
        switch (place) {
        case Place::Sidebar:
            f.inMenu(*sidebarVC());
            break;
        case Place::HostStackKitBar:
            f.open(subjects(), publicNav(), true);
            break;
        case Place::HostStackHostBar:
            f.open(subjects(), publicNav(), false);
            break;
        case Place::KitStack:
            f.open(subjects(), nullptr, true);
            break;
        case Place::ByName: {
            // As a screen of the kit opens another: made by name, pushed on its own stack, answering to
            // its container.
            auto from = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(hostNav().topViewController());
            ASSERT_TRUE(from);
            foundation::Dictionary arguments;
            if (f.object1) arguments.set(VelkoraScreenArguments::kObject1, f.object1(subjects()));
            auto screen = VelkoraScreenRegistry::instance().makeScreen(f.byName, foundation::Value(arguments));
            ASSERT_TRUE(screen) << f.byName;
            if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
                feature->setFeatureTabDelegate(from->featureTabDelegate());
            ASSERT_TRUE(from->navigationController());
            from->navigationController()->pushViewController(screen, true);
            break;
        }
        }
        ASSERT_TRUE(settle());
        loop().advance(1);
    }
};

void leave(const Feature& f, ui::ViewController& screen, Place place, int round) {
    if (f.leave == Leave::AppButton) {
        if (auto menu = dynamic_cast<VelkoraViewController*>(&screen)) menu->appButtonClicked(nullptr);
        return;
    }
    if (f.leave == Leave::Cancel) {
        if (auto talk = dynamic_cast<VelkoraFeedbackTalkToUsViewController*>(&screen)) talk->cancelTapped(nullptr);
        return;
    }
    auto* feature = dynamic_cast<VelkoraGeneralFeatureViewController*>(&screen);
    ASSERT_TRUE(feature) << screen.className();
    // The first time back, the second time the close that leaves the kit (the sidebar's stays a back: its
    // close only slides the host over the screen).
    if (round == 0 || place == Place::Sidebar)
        feature->backTapped(nullptr);
    else
        feature->appTapped(nullptr);
}

TEST_P(Journeys, OpenActLeaveAndOpenAgain) {
    const Feature& f = *GetParam().feature;
    const Place place = GetParam().place;
    ASSERT_NO_FATAL_FAILURE(startHost());
    other_ = svc.createUser(kApp, named("Olga", "Tester"));
    topicId_ = static_cast<int32_t>(svc.addTopic(kApp, "Trails", "Where to walk"));

    size_t baseDepth = 1;
    std::string baseClass;
    if (place == Place::ByName) {
        Velkora::openLeaderboardWithNavigationController(publicNav(), true);
        ASSERT_TRUE(settle());
        loop().advance(1);
        ASSERT_EQ(hostNav().viewControllers().size(), 2u);
        baseDepth = 2;
        baseClass = hostNav().topViewController()->className();
    }

    std::string firstClass;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first opening" : "opened again");
        ASSERT_NO_FATAL_FAILURE(open(f, place));
        auto screen = screenAt(place);
        ASSERT_TRUE(screen);
        ASSERT_NO_FATAL_FAILURE(expectOnShow(screen, place != Place::Sidebar));
        if (round == 0) firstClass = screen->className();
        EXPECT_EQ(firstClass, screen->className()) << "the same feature opens the same screen";
        // On top, and once.
        const ui::NavigationController* stack = stackOf(place);
        ASSERT_TRUE(stack);
        EXPECT_EQ(stack->topViewController(), screen);
        EXPECT_EQ(countOf(*stack, screen->className()), 1u + (baseClass == screen->className() ? 1u : 0u));
        EXPECT_EQ(presentationDepth(), place == Place::KitStack ? 1u : 0u);
        if (place == Place::HostStackKitBar || place == Place::HostStackHostBar || place == Place::ByName) {
            EXPECT_EQ(hostNav().viewControllers().size(), baseDepth + 1);
        }

        bool leftByItself = false;
        if (f.act) {
            f.act(*this, *screen, round);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(settle());
            loop().advance(1);
            leftByItself = screenAt(place) != screen || !screen->viewIfLoaded() || !screen->viewIfLoaded()->window();
        }
        if (!leftByItself) {
            ASSERT_NO_FATAL_FAILURE(leave(f, *screen, place, round));
        }
        ASSERT_TRUE(settle());
        loop().advance(1);

        // Back where it was opened from, the host's window as it was.
        if (place == Place::Sidebar) {
            ASSERT_TRUE(sidebarNav());
            EXPECT_EQ(sidebarNav()->viewControllers().size(), 1u) << "back to the menu";
            EXPECT_EQ(sidebarNav()->view()->superview(), &hostWindow()) << "the sidebar stays beneath the host";
            Velkora::closeSidebar();
            loop().advance(1);
            expectHostAsItWas(1);
        } else if (place == Place::ByName && (round == 0 || f.leave != Leave::BackOrClose)) {
            // A back, or a screen's own cancel: the screen it was opened from is on show again.
            expectHostAsItWas(baseDepth);
            EXPECT_EQ(hostNav().topViewController()->className(), baseClass);
        } else {
            expectHostAsItWas(1);
        }
        // The sidebar the host added is still the session's, in its own stack beneath the host.
        EXPECT_EQ(agent().velkoraVC(), sidebarVC());
        ASSERT_TRUE(sidebarNav());
        EXPECT_EQ(sidebarNav()->view()->superview(), &hostWindow());
    }
}

// ---- what a person does once in a feature

void sendInChat(Journeys& t, ui::ViewController& screen, int) {
    auto* chat = dynamic_cast<VelkoraChatOneViewController*>(&screen);
    ASSERT_TRUE(chat);
    ASSERT_TRUE(t.waitFor([&] { return chat->loaded(); }));
    chat->sendMessageText()->setText("See you at the trail");
    chat->sendMessageButtonTapped(nullptr);
    ASSERT_TRUE(t.waitFor([&] { return t.svc.messagesTo(Journeys::kApp, t.other_).size() == 1; }));
}

// Reopened, the conversation holds the message once.
void chatHoldsTheSendOnce(Journeys& t, ui::ViewController& screen) {
    auto* chat = dynamic_cast<VelkoraChatOneViewController*>(&screen);
    ASSERT_TRUE(chat);
    ASSERT_TRUE(t.waitFor([&] { return chat->loaded(); }) && t.settle());
    ASSERT_TRUE(chat->dataSource());
    int n = 0;
    for (const auto& m : chat->dataSource()->allMessages())
        if (m->message() == std::optional<std::string>("See you at the trail")) ++n;
    EXPECT_EQ(n, 1);
}

void sendFeedback(Journeys& t, ui::ViewController& screen, int round) {
    if (round != 0) return;
    auto* talk = dynamic_cast<VelkoraFeedbackTalkToUsViewController*>(&screen);
    ASSERT_TRUE(talk && talk->feedbackText());
    // Typed, then a cancel that the person takes back: the text is still there.
    talk->textViewShouldBeginEditing(*talk->feedbackText());
    talk->feedbackText()->setText("The map is lovely");
    talk->cancelTapped(nullptr);
    EXPECT_TRUE(talk->popupIsConfirmCancel());
    auto confirm = Journeys::popup();
    ASSERT_TRUE(confirm) << "a cancel over typed text asks first";
    confirm->cancelTapped(nullptr);
    t.loop().advance(1);
    EXPECT_EQ(talk->userText(), "The map is lovely");
    talk->updateNumStars(4);
    talk->sendTapped(nullptr);
    ASSERT_TRUE(t.waitFor([&] { return !talk->isSending(); }) && t.settle());
    EXPECT_EQ(t.svc.messagesTo(Journeys::kApp, "_OWNER").size(), 1u);
    // The thank-you popup's close closes the screen.
    auto thanks = Journeys::popup();
    ASSERT_TRUE(thanks);
    thanks->okTapped(nullptr);
}

void saveName(Journeys& t, ui::ViewController& screen, int round) {
    if (round != 0) return;
    auto* settings = dynamic_cast<VelkoraUserSettingsViewController*>(&screen);
    ASSERT_TRUE(settings && settings->userNameTextField());
    EXPECT_TRUE(settings->delegate()) << "its sign-outs and connects would do nothing";
    settings->userNameTextField()->setText("Nora Newname");
    settings->updateClicked(nullptr);
    ASSERT_TRUE(t.waitForRequests("setUserData", 1));
}

void chatOnceThenHeldOnce(Journeys& t, ui::ViewController& s, int round) {
    if (round == 0)
        sendInChat(t, s, round);
    else
        chatHoldsTheSendOnce(t, s);
}

const std::vector<Feature>& features() {
    static const std::vector<Feature> out = [] {
        struct Extra {
            const char* name;
            Act act;
            Leave leave;
        };
        const Extra extras[] = {{"Chat", chatOnceThenHeldOnce, Leave::BackOrClose},
                                {"Menu", nullptr, Leave::AppButton},
                                {"TalkToUs", sendFeedback, Leave::Cancel},
                                {"Settings", saveName, Leave::BackOrClose}};
        std::vector<Feature> features;
        for (const auto& kit : kitFeatures()) {
            Feature f{kit};
            for (const auto& e : extras)
                if (std::string(e.name) == kit.name) {
                    f.act = e.act;
                    f.leave = e.leave;
                }
            features.push_back(std::move(f));
        }
        return features;
    }();
    return out;
}

std::vector<Row> rows() {
    std::vector<Row> out;
    for (const auto& f : features())
        for (Place p : placesOf(f))
            out.push_back({&f, p});
    return out;
}

INSTANTIATE_TEST_SUITE_P(FeaturesByPlace, Journeys, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.feature->name) + "_" + placeName(info.param.place);
                         });

} // namespace
} // namespace velkora::testing
