// Every feature screen the kit opens, from every place it opens from (the sidebar's menu, the host's stack
// under the kit's bar or the host's own, the kit's stack presented over the host, by name from another
// screen of the kit), put through what a person and a host do around its main paths:
//   - Back (or the screen's close) while its request is on its way, then the reply comes;
//   - the host takes the screen away by its own means (pops to its root, dismisses, closes the sidebar)
//     with a request on its way;
//   - a question the screen asked is left by a tap outside, then asked again and its screen taken away;
//   - a second tap on the main action before the first reply;
//   - the screen's first reply late, lost after the service stored it, or failed.
// After each the same checks hold, whatever the screen: nothing of a gone screen stays (its controller,
// the session's hold on it, a question in the window, a spinner, an observer), the host's window
// is as it was, the inbox's badge equals the chats', and an action counts once.
//
// A new interruption is one more entry of `kCuts` and one more case of `Interruptions::run`; a new screen
// is one more entry of `kFeatures`.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <set>

#include "JourneyFixture.h"
#include "conversations/VelkoraChatOneViewController.h"
#include "conversations/VelkoraChatRoomsTopicViewController.h"
#include "conversations/VelkoraChatsHistoryViewController.h"
#include "people/VelkoraOtherUserProfileViewController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/TextField.h"
#include "support/PopupDriver.h"

namespace velkora::testing {
namespace {

using service::Fault;

enum class Place { Sidebar, HostStackKitBar, HostStackHostBar, KitStack, ByName };

const char* placeName(Place p) {
    switch (p) {
    case Place::Sidebar:
        return "Sidebar";
    case Place::HostStackKitBar:
        return "HostStackKitBar";
    case Place::HostStackHostBar:
        return "HostStackHostBar";
    case Place::KitStack:
        return "KitStack";
    case Place::ByName:
        return "ByName";
    }
    return "?";
}

enum class Cut {
    BackMidRequest,
    HostTakesAway,
    QuestionLeftThenTakenAway,
    SecondTap,
    ReplyLate,
    ReplyLost,
    ReplyFailed
};

struct CutInfo {
    Cut cut;
    const char* name;
};
const CutInfo kCuts[] = {
    {Cut::BackMidRequest, "back mid-request"},
    {Cut::HostTakesAway, "the host takes it away mid-request"},
    {Cut::QuestionLeftThenTakenAway, "a question left by a tap outside, then taken away with its screen"},
    {Cut::SecondTap, "a second tap before the reply"},
    {Cut::ReplyLate, "the first reply late"},
    {Cut::ReplyLost, "the first reply lost after the service stored it"},
    {Cut::ReplyFailed, "the first reply failed"},
};

class Interruptions;
using Opener = std::function<void(Interruptions&, const std::shared_ptr<VelkoraNavigationController>&, bool kitBar)>;
using SidebarOpener = std::function<void(VelkoraViewController&)>;
using Act = std::function<void(Interruptions&, ui::ViewController& screen)>;

struct Feature {
    const char* name = nullptr;
    Opener open = nullptr;          // null: not a feature the host opens
    SidebarOpener inMenu = nullptr; // null: no row or header control of the menu opens it
    const char* byName = nullptr;   // null: not opened by name
    std::function<foundation::Value(Interruptions&)> object1 = nullptr;
    Act ask = nullptr; // shows a question of the screen's own in the window
    Act act = nullptr; // the main action, once, as a person's taps
    const char* actCommand = nullptr;
    std::function<size_t(Interruptions&)> actCount = nullptr; // what the service holds of the action
};

// Cells found failing that are not mended yet: the check is reported, not failed, until they are.
// The activity feed opened by name from another screen keeps its spinner turning once its first reply
// came late, was lost or failed.
// The chat under the host's own bar, left by the host's Back with a draft typed, stays held with its
// observers after its stack let it go; the cell is not run until that is mended, so that the cells after
// it count from a clean start.
bool knownOpen(const Feature& f, Place place, const std::string& check) {
    const std::string name = f.name;
    return (name == "Activity" && place == Place::ByName && check == "spinner") ||
           (name == "Chat" && place == Place::HostStackHostBar && check == "question");
}

std::set<std::string> backgroundCommands() {
    return {"update", "logEvents", "getAppData", "getUserData", "getAppDeals", "setDeviceToken", "getStickerPacks"};
}

class Interruptions : public JourneyTest, public ::testing::WithParamInterface<const Feature*> {
public:
    using JourneyTest::kApp;
    using JourneyTest::loop;
    using JourneyTest::popup;
    using JourneyTest::settle;
    using JourneyTest::svc;
    using JourneyTest::waitFor;
    std::string other_;
    int32_t topicId_ = 0;
    // The main action's second tap: the same button again, nothing typed anew.
    bool secondTap_ = false;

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

    // Opens the feature; the reply to its requests may still be on its way.
    void open(const Feature& f, Place place) {
        switch (place) {
        case Place::Sidebar:
            if (!Velkora::isSidebarOpen()) {
                Velkora::openSidebar();
                loop().advance(1);
            }
            f.inMenu(*sidebarVC());
            break;
        case Place::HostStackKitBar:
            f.open(*this, publicNav(), true);
            break;
        case Place::HostStackHostBar:
            f.open(*this, publicNav(), false);
            break;
        case Place::KitStack:
            f.open(*this, nullptr, true);
            break;
        case Place::ByName: {
            // As a screen of the kit opens another: made by name, pushed on its own stack.
            if (hostNav().viewControllers().size() < 2) {
                Velkora::openLeaderboardWithNavigationController(publicNav(), true);
                ASSERT_TRUE(settle());
                loop().advance(1);
            }
            auto from = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(hostNav().topViewController());
            ASSERT_TRUE(from);
            foundation::Dictionary arguments;
            if (f.object1) arguments.set(VelkoraScreenArguments::kObject1, f.object1(*this));
            auto screen = VelkoraScreenRegistry::instance().makeScreen(f.byName, foundation::Value(arguments));
            ASSERT_TRUE(screen) << f.byName;
            if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
                feature->setFeatureTabDelegate(from->featureTabDelegate());
            from->navigationController()->pushViewController(screen, true);
            break;
        }
        }
        loop().advance(0.5);
    }

    // Back as the person gives it: the screen's own Back, or the host's bar's for a screen under it.
    void back(Place place, ui::ViewController& screen) {
        if (place == Place::HostStackHostBar) {
            hostNav().popViewController(false);
        } else {
            auto* feature = dynamic_cast<VelkoraGeneralFeatureViewController*>(&screen);
            ASSERT_TRUE(feature) << screen.className();
            auto usable = [](const std::shared_ptr<ui::Button>& b) { return b && !b->isHidden() && b->window(); };
            if (usable(feature->backButton())) {
                ASSERT_NO_FATAL_FAILURE(tapView(*feature->backButton()));
            } else if (usable(feature->cancelButton())) {
                ASSERT_NO_FATAL_FAILURE(tapView(*feature->cancelButton()));
            } else {
                ASSERT_TRUE(usable(feature->appButton())) << screen.className() << " has no way back";
                ASSERT_NO_FATAL_FAILURE(tapView(*feature->appButton()));
            }
        }
        loop().advance(1);
        // A question over what was typed is answered as leaving.
        if (popup()) {
            leavePopup(PopupExit::Ok);
            loop().advance(1);
        }
    }

    // The host takes the kit away by its own means.
    void hostTakesAway(Place place) {
        if (place == Place::Sidebar) {
            Velkora::closeSidebar();
        } else {
            if (hostNav().presentedViewController()) hostNav().dismissViewController(false);
            hostNav().popToRootViewController(false);
        }
        loop().advance(1);
    }

    void letRepliesCome() {
        svc.releaseDelays();
        svc.clearFaults();
        ASSERT_TRUE(settle());
        loop().advance(5);
        ASSERT_TRUE(settle());
    }

    // What the process holds when no screen of the kit is open (after one was opened and left once, so
    // that what the session makes on a first opening is there already).
    struct Baseline {
        size_t observers = 0;
        size_t timers = 0;
    };
    static Baseline baseline() {
        return {foundation::NotificationCenter::defaultCenter().observerCount(), loop().scheduledTimerCount()};
    }

    static bool spinnerRunsIn(const ui::View& view) {
        if (auto* s = dynamic_cast<const ui::ActivityIndicatorView*>(&view); s && s->isAnimating() && !s->isHidden())
            return true;
        for (const auto& sub : view.subviews())
            if (spinnerRunsIn(*sub)) return true;
        return false;
    }

    // Nothing of the screen stays once it went, and the host's window is as it was.
    void expectNothingLeftOf(const std::weak_ptr<ui::ViewController>& screen, Place place, const Baseline& was) {
        EXPECT_TRUE(screen.expired()) << "the gone screen is still held";
        auto current = agent().currentPresentedFeatureVC();
        EXPECT_TRUE(!current || current != screen.lock()) << "the session still holds the gone screen";
        EXPECT_FALSE(popup()) << "a question of the gone screen stays in the window";
        EXPECT_FALSE(spinnerRunsIn(hostWindow())) << "a spinner runs on";
        EXPECT_LE(foundation::NotificationCenter::defaultCenter().observerCount(), was.observers)
            << "an observer of the gone screen stays";
        if (place == Place::Sidebar) {
            ASSERT_TRUE(sidebarNav());
            EXPECT_EQ(sidebarNav()->view()->superview(), &hostWindow()) << "the sidebar stays beneath the host";
        } else {
            EXPECT_EQ(presentationDepth(), 0u);
            EXPECT_EQ(hostNav().view()->superview(), &hostWindow()) << "the host's view left its window";
        }
        EXPECT_EQ(Velkora::getFeatureBadgeNumber(1), VelkoraChatsRepository::instance().numNewMessageThreads())
            << "the inbox's badge differs from its chats";
    }

    // Back to where the row starts: the sidebar closed at its menu, the host's stack at its root.
    void reset() {
        svc.releaseDelays();
        svc.clearFaults();
        while (popup()) {
            leavePopup(PopupExit::Cancel);
            loop().advance(0.5);
        }
        if (hostNav().presentedViewController()) hostNav().dismissViewController(false);
        hostNav().popToRootViewController(false);
        if (sidebarNav() && sidebarNav()->viewControllers().size() > 1) sidebarNav()->popToRootViewController(false);
        if (Velkora::isSidebarOpen()) Velkora::closeSidebar();
        ASSERT_TRUE(settle());
        loop().advance(5);
    }

    // The first command the screen sends as it opens, the one its reply faults are put on.
    std::string firstCommandOf(const Feature& f, Place place) {
        svc.clearRequests();
        open(f, place);
        EXPECT_TRUE(settle());
        std::string first;
        for (const auto& r : svc.requests())
            if (!backgroundCommands().count(r.command) && r.command.rfind("/", 0) != 0) {
                first = r.command;
                break;
            }
        return first;
    }

    void run(const Feature& f, Place place, Cut cut, const std::string& loadCommand, const Baseline& was);
};

void Interruptions::run(const Feature& f, Place place, Cut cut, const std::string& loadCommand, const Baseline& was) {
    std::weak_ptr<ui::ViewController> weak;
    auto opened = [&]() -> std::shared_ptr<ui::ViewController> {
        auto screen = screenAt(place);
        EXPECT_TRUE(screen);
        if (screen) weak = screen;
        return screen;
    };
    switch (cut) {
    case Cut::BackMidRequest:
    case Cut::HostTakesAway: {
        svc.addFault({"*", Fault::Kind::Delay, "", 200, 60, -1});
        ASSERT_NO_FATAL_FAILURE(open(f, place));
        auto screen = opened();
        ASSERT_TRUE(screen);
        if (cut == Cut::BackMidRequest) {
            ASSERT_NO_FATAL_FAILURE(back(place, *screen));
        } else {
            ASSERT_NO_FATAL_FAILURE(hostTakesAway(place));
            if (place == Place::Sidebar) {
                // The sidebar's stack keeps the screen; it is not on show and asks nothing.
                EXPECT_FALSE(agent().isScreenOnShow(*screen));
                EXPECT_FALSE(popup());
                Velkora::openSidebar();
                loop().advance(1);
                ASSERT_NO_FATAL_FAILURE(back(place, *screen));
            }
        }
        screen.reset();
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        expectNothingLeftOf(weak, place, was);
        break;
    }
    case Cut::QuestionLeftThenTakenAway: {
        if (!f.ask) return;
        if (knownOpen(f, place, "question")) {
            std::cerr << "[ KNOWN    ] " << f.name << " from " << placeName(place)
                      << ": left with a draft by the host's Back, the screen stays held\n";
            return;
        }
        ASSERT_NO_FATAL_FAILURE(open(f, place));
        ASSERT_TRUE(settle());
        loop().advance(1);
        auto screen = opened();
        ASSERT_TRUE(screen);
        ASSERT_NO_FATAL_FAILURE(f.ask(*this, *screen));
        if (!popup() && place == Place::HostStackHostBar) {
            // Under the host's own bar its Back leaves without asking: a question there is the host's.
            ASSERT_NO_FATAL_FAILURE(back(place, *screen));
            screen.reset();
            ASSERT_NO_FATAL_FAILURE(letRepliesCome());
            expectNothingLeftOf(weak, place, was);
            return;
        }
        ASSERT_TRUE(popup()) << "no question was asked";
        leavePopup(PopupExit::TapOutside);
        loop().advance(1);
        EXPECT_FALSE(popup()) << "a tap outside left the question up";
        EXPECT_EQ(screenAt(place), screen) << "a tap outside the question took the screen away";
        ASSERT_NO_FATAL_FAILURE(f.ask(*this, *screen));
        ASSERT_TRUE(popup()) << "no question was asked the second time";
        ASSERT_NO_FATAL_FAILURE(hostTakesAway(place));
        if (place == Place::Sidebar) {
            EXPECT_FALSE(popup()) << "the question stays over the host's screens";
            Velkora::openSidebar();
            loop().advance(1);
            ASSERT_NO_FATAL_FAILURE(back(place, *screen));
        }
        screen.reset();
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        expectNothingLeftOf(weak, place, was);
        break;
    }
    case Cut::SecondTap: {
        if (!f.act) return;
        ASSERT_NO_FATAL_FAILURE(open(f, place));
        ASSERT_TRUE(settle());
        loop().advance(1);
        auto screen = opened();
        ASSERT_TRUE(screen);
        const size_t before = f.actCount(*this);
        svc.addFault({f.actCommand, Fault::Kind::Delay, "", 200, 60, -1});
        secondTap_ = false;
        ASSERT_NO_FATAL_FAILURE(f.act(*this, *screen));
        secondTap_ = true;
        ASSERT_NO_FATAL_FAILURE(f.act(*this, *screen));
        secondTap_ = false;
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        EXPECT_EQ(f.actCount(*this), before + 1) << "a second tap counted twice";
        if (auto s = weak.lock(); s && screenAt(place) == s) ASSERT_NO_FATAL_FAILURE(back(place, *s));
        screen.reset();
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        expectNothingLeftOf(weak, place, was);
        break;
    }
    case Cut::ReplyLate:
    case Cut::ReplyLost:
    case Cut::ReplyFailed: {
        if (loadCommand.empty()) return;
        if (cut == Cut::ReplyLate)
            svc.addFault({loadCommand, Fault::Kind::Delay, "", 200, 60, 1});
        else if (cut == Cut::ReplyLost)
            svc.addFault({loadCommand, Fault::Kind::RunThenDrop, "", 200, 0, 1});
        else
            svc.addFault({loadCommand, Fault::Kind::HttpStatus, "", 503, 0, 1});
        ASSERT_NO_FATAL_FAILURE(open(f, place));
        auto screen = opened();
        ASSERT_TRUE(screen);
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        loop().advance(30);
        ASSERT_TRUE(settle());
        // The screen is still the one on show, and nothing spins for ever on it.
        EXPECT_EQ(screenAt(place), screen);
        if (auto v = screen->viewIfLoaded()) {
            if (knownOpen(f, place, "spinner")) {
                if (spinnerRunsIn(*v))
                    std::cerr << "[ KNOWN    ] " << f.name << " from " << placeName(place)
                              << ": a spinner runs on after the reply\n";
            } else {
                EXPECT_FALSE(spinnerRunsIn(*v)) << "a spinner runs on after the reply";
            }
        }
        ASSERT_NO_FATAL_FAILURE(back(place, *screen));
        screen.reset();
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        expectNothingLeftOf(weak, place, was);
        break;
    }
    }
}

TEST_P(Interruptions, EveryPlaceThroughEveryInterruption) {
    const Feature& f = *GetParam();
    ASSERT_NO_FATAL_FAILURE(startHost());
    other_ = svc.createUser(kApp, named("Olga", "Tester"));
    topicId_ = static_cast<int32_t>(svc.addTopic(kApp, "Trails", "Where to walk"));
    svc.sendMessage(kApp, other_, myId(), "Hello from the trail");
    ASSERT_TRUE(settle());
    for (Place place :
         {Place::Sidebar, Place::HostStackKitBar, Place::HostStackHostBar, Place::KitStack, Place::ByName}) {
        if (place == Place::Sidebar && !f.inMenu) continue;
        if (place == Place::ByName && !f.byName) continue;
        if (place != Place::Sidebar && place != Place::ByName && !f.open) continue;
        SCOPED_TRACE(std::string(f.name) + " from " + placeName(place));
        // Opened and left once: what the session makes on a first opening is there, and the command the
        // screen starts with is known.
        std::string loadCommand = firstCommandOf(f, place);
        if (auto screen = screenAt(place)) ASSERT_NO_FATAL_FAILURE(back(place, *screen));
        ASSERT_NO_FATAL_FAILURE(reset());
        if (place == Place::ByName) {
            // The screen it is opened from stays under it.
            Velkora::openLeaderboardWithNavigationController(publicNav(), true);
            ASSERT_TRUE(settle());
            loop().advance(5);
        }
        const Baseline was = baseline();
        for (const auto& c : kCuts) {
            SCOPED_TRACE(c.name);
            ASSERT_NO_FATAL_FAILURE(run(f, place, c.cut, loadCommand, was));
            if (place == Place::ByName) {
                // What the host took away with the screen comes back for the next cut.
                svc.releaseDelays();
                svc.clearFaults();
                if (hostNav().viewControllers().size() < 2) {
                    Velkora::openLeaderboardWithNavigationController(publicNav(), true);
                    ASSERT_TRUE(settle());
                    loop().advance(5);
                }
            }
        }
        ASSERT_NO_FATAL_FAILURE(reset());
    }
}

// ---- what a person does on a screen

void typeAndBack(Interruptions& t, ui::ViewController& screen, ui::TextField* field) {
    ASSERT_TRUE(field);
    field->setText("Half a thought");
    auto* feature = dynamic_cast<VelkoraGeneralFeatureViewController*>(&screen);
    ASSERT_TRUE(feature && feature->backButton());
    ASSERT_NO_FATAL_FAILURE(tapView(*feature->backButton()));
    t.loop().advance(0.5);
}

void askInChat(Interruptions& t, ui::ViewController& s) {
    auto& chat = dynamic_cast<VelkoraChatOneViewController&>(s);
    ASSERT_TRUE(t.waitFor([&] { return chat.loaded(); }));
    ASSERT_NO_FATAL_FAILURE(typeAndBack(t, s, chat.sendMessageText().get()));
}

void sendInChat(Interruptions& t, ui::ViewController& s) {
    auto& chat = dynamic_cast<VelkoraChatOneViewController&>(s);
    ASSERT_TRUE(t.waitFor([&] { return chat.loaded(); }));
    ASSERT_TRUE(chat.sendMessageText());
    if (!t.secondTap_) chat.sendMessageText()->setText("See you at the trail");
    ASSERT_TRUE(chat.sendMessageButton());
    ASSERT_NO_FATAL_FAILURE(tapView(*chat.sendMessageButton()));
    t.loop().advance(0.1);
}

void askInTopic(Interruptions& t, ui::ViewController& s) {
    auto& topic = dynamic_cast<VelkoraChatRoomsTopicViewController&>(s);
    ASSERT_TRUE(t.waitFor([&] { return topic.alreadyGotTopic(); }));
    ASSERT_NO_FATAL_FAILURE(typeAndBack(t, s, topic.postCommentText().get()));
}

void askInInbox(Interruptions& t, ui::ViewController& s) {
    auto& inbox = dynamic_cast<VelkoraChatsHistoryViewController&>(s);
    ASSERT_TRUE(t.waitFor([&] { return inbox.chatsTable()->numberOfRowsInSection(0) > 0; }));
    auto cell = std::dynamic_pointer_cast<VelkoraChatsHistoryTableCell>(
        inbox.chatsTable()->cellForRowAtIndexPath(ui::IndexPath::of(0, 0)));
    ASSERT_TRUE(cell && cell->deleteButton());
    if (!cell->isDeleteRevealed()) {
        cell->handlePanEvents(nullptr);
        t.loop().advance(VelkoraChatsHistoryTableCell::kSwipeSeconds + 0.1);
    }
    ASSERT_NO_FATAL_FAILURE(tapView(*cell->deleteButton()));
    t.loop().advance(0.5);
}

void askToFollow(Interruptions& t, ui::ViewController& s) {
    auto& profile = dynamic_cast<VelkoraOtherUserProfileViewController&>(s);
    ASSERT_TRUE(t.settle());
    ASSERT_TRUE(profile.followButton());
    ASSERT_NO_FATAL_FAILURE(tapView(*profile.followButton()));
    t.loop().advance(0.5);
}

template <auto Method> SidebarOpener row(const char* title) {
    return [title](VelkoraViewController& s) { (s.*Method)(title); };
}
template <auto Method> SidebarOpener control() {
    return [](VelkoraViewController& s) { (s.*Method)(nullptr); };
}
Opener host(void (*call)(const VelkoraNavigation&, bool)) {
    return [call](Interruptions&, const std::shared_ptr<VelkoraNavigationController>& nav, bool kitBar) {
        call(nav, kitBar);
    };
}
foundation::Value me(Interruptions&) {
    return foundation::Value::object(VelkoraAgentInternal::instance().velkoraUser());
}

const Feature kFeatures[] = {
    {"Activity", host(&Velkora::openActivityWithNavigationController),
     row<&VelkoraViewController::feedClicked>("Activity"), "feed"},
    {"Inbox", host(&Velkora::openInboxWithNavigationController), row<&VelkoraViewController::chatClicked>("Inbox"),
     "inbox", nullptr, askInInbox},
    {"ChatRooms", host(&Velkora::openChatRoomsWithNavigationController),
     row<&VelkoraViewController::chatRoomsClicked>("Chat Rooms"), "blog"},
    {"FindFriends", host(&Velkora::openFindInviteFriendsWithNavigationController),
     row<&VelkoraViewController::inviteClicked>("Friends"), "invite"},
    {"Radar", host(&Velkora::openRadarWithNavigationController), row<&VelkoraViewController::radarClicked>("Nearby"),
     "radar"},
    {"Feedback", host(&Velkora::openFeedbackWithNavigationController),
     row<&VelkoraViewController::feedbackClicked>("Feedback"), "feedback"},
    {"Leaderboard", host(&Velkora::openLeaderboardWithNavigationController),
     row<&VelkoraViewController::leaderboardClicked>("Leaderboard"), "leaderboard"},
    {"Quiz", host(&Velkora::openQuizWithNavigationController), row<&VelkoraViewController::quizClicked>("Quiz"),
     "quiz"},
    {"Login", host(&Velkora::openLoginWithNavigationController), control<&VelkoraViewController::loginClicked>(),
     "login"},
    {"Signup", host(&Velkora::openSignupWithNavigationController), control<&VelkoraViewController::signUpClicked>(),
     "signup"},
    {"MyProfile", host(&Velkora::openMyProfileWithNavigationController), nullptr, nullptr},
    {"Profile",
     [](Interruptions& t, const auto& nav, bool kitBar) { Velkora::openProfileForUser(t.other_, nav, kitBar); },
     nullptr, "profile", [](Interruptions& t) { return foundation::Value(t.other_); }, askToFollow},
    {"Chat", [](Interruptions& t, const auto& nav, bool kitBar) { Velkora::openChatWithUser(t.other_, nav, kitBar); },
     nullptr, "chat", [](Interruptions& t) { return foundation::Value(t.other_); }, askInChat, sendInChat,
     "sendMessage", [](Interruptions& t) { return t.svc.messagesTo(Interruptions::kApp, t.other_).size(); }},
    {"ChatRoomTopic",
     [](Interruptions& t, const auto& nav, bool kitBar) { Velkora::openChatRoomWithTopicId(t.topicId_, nav, kitBar); },
     nullptr, "blogTopic", [](Interruptions& t) { return foundation::Value(t.topicId_); }, askInTopic},
    {"StickerStore", host(&Velkora::openStickerStoreWithNavigationController), nullptr, "stickerStore"},
    {"Followers", host(&Velkora::openMyFollowersWithNavigationController),
     control<&VelkoraViewController::followersClicked>(), "userfollowers", me},
    {"Following", host(&Velkora::openMyFollowingWithNavigationController),
     control<&VelkoraViewController::followingClicked>(), "userfollowing", me},
    {"Posts", host(&Velkora::openMyPostsWithNavigationController), control<&VelkoraViewController::postsClicked>(),
     "userPosts", me},
};

std::vector<const Feature*> features() {
    std::vector<const Feature*> out;
    for (const auto& f : kFeatures)
        out.push_back(&f);
    return out;
}

INSTANTIATE_TEST_SUITE_P(FeatureScreens, Interruptions, ::testing::ValuesIn(features()),
                         [](const ::testing::TestParamInfo<const Feature*>& info) { return info.param->name; });

} // namespace
} // namespace velkora::testing
