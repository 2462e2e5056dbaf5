// Every feature screen the kit opens, from every place it opens from (the sidebar's menu, the host's stack
// under the kit's bar or the host's own, the kit's stack presented over the host, by name from another
// screen of the kit), put through what a person and a host do around its main paths:
//   - Back (or the screen's close) while its request is on its way, then the reply comes;
//   - the host takes the screen away by its own means (pops to its root, dismisses, closes the sidebar)
//     with a request on its way;
//   - a question the screen asked is left by a tap outside, then asked again and its screen taken away;
//   - a second tap on the main action before the first reply;
//   - the screen's first reply late, lost after the service stored it, or failed;
//   - the same action from a second screen of the same kind at once;
//   - the device turned each way and back, with the keyboard up, a question on show, mid-drag (on a phone,
//     and on a tablet in a suite of its own);
//   - a drag cancelled midway, and the host pausing and resuming the sidebar's gestures;
//   - the account changed elsewhere (a sign-up, a log-out, a log-in through the host's calls) while the
//     screen is open.
// After each the same checks hold, whatever the screen: nothing of a gone screen stays (its controller,
// the session's hold on it, a question in the window, a spinner, an observer, a timer), the host's window
// is as it was, the inbox's badge equals the chats', and an action counts once. A turn and back leaves the
// picture and the touch targets as they were; after an account change no name of an account that is not
// the signed-in one shows.
//
// A new interruption is one more entry of `kCuts` and one more case of `Interruptions::run`; a new screen
// is one more entry of the shared table (support/KitFeatures.h).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <set>

#include "JourneyFixture.h"
#include "conversations/VelkoraChatOneViewController.h"
#include "conversations/VelkoraChatRoomsTopicViewController.h"
#include "conversations/VelkoraChatsHistoryViewController.h"
#include "people/VelkoraOtherUserProfileViewController.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScreenPointer.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "support/AccountMoves.h"
#include "support/KitFeatures.h"
#include "support/PopupDriver.h"
#include "support/ReplyFaults.h"
#include "support/SnapshotCompare.h"
#include "support/VisibleTexts.h"
#include "velkora/VelkoraHost.h"
#include "velkora/VelkoraUser.h"

namespace velkora::testing {
namespace {

using service::Fault;

enum class Cut {
    BackMidRequest,
    HostTakesAway,
    QuestionLeftThenTakenAway,
    SecondTap,
    ReplyLate,
    ReplyLost,
    ReplyFailed,
    SecondScreen,
    Turned,
    GesturesCut,
    AccountChanged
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
    {Cut::SecondScreen, "the same action from a second screen at once"},
    {Cut::Turned, "turned each way and back, with the keyboard up, a question on show, mid-drag"},
    {Cut::GesturesCut, "a drag cancelled midway; the host pauses and resumes the sidebar's gestures"},
    // Last: the account it leaves signed in is the one the next place starts with.
    {Cut::AccountChanged, "the account changed elsewhere while it is open"},
};

class Interruptions;
using Act = std::function<void(Interruptions&, ui::ViewController& screen)>;

// A feature of the shared table, with the question it asks and its main action.
struct Feature : KitFeature {
    Act ask = nullptr; // shows a question of the screen's own in the window
    Act act = nullptr; // the main action, once, as a person's taps
    const char* actCommand = nullptr;
    std::function<size_t(Interruptions&)> actCount = nullptr; // what the service holds of the action
};

// Cells found failing that are not mended yet. A skipped one leaves what the cells after it count from
// unclean, so it is not run at all.
struct OpenCell {
    const char* feature;
    std::optional<Place> place; // none: every place
    Cut cut;
    const char* why;
    bool skip = false;
};
const std::vector<OpenCell> kOpenCells = {};
const OpenCell* openCell(const Feature& f, Place place, Cut cut) {
    for (const auto& open : kOpenCells)
        if (std::string(open.feature) == f.name && (!open.place || *open.place == place) && open.cut == cut)
            return &open;
    return nullptr;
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
    void TearDown() override {
        ui::Application::instance().setStatusBarOrientation(ui::InterfaceOrientationPortrait);
        JourneyTest::TearDown();
        if (VelkoraDevice::isTablet()) VelkoraDevice::setTablet(false);
    }
    std::string other_;
    int32_t topicId_ = 0;
    FeatureSubjects subjects() const { return {other_, topicId_}; }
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
            f.open(subjects(), publicNav(), true);
            break;
        case Place::HostStackHostBar:
            f.open(subjects(), publicNav(), false);
            break;
        case Place::KitStack:
            f.open(subjects(), nullptr, true);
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
            if (f.object1) arguments.set(VelkoraScreenArguments::kObject1, f.object1(subjects()));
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
        EXPECT_LE(loop().scheduledTimerCount(), was.timers) << "a timer of the gone screen stays on the run loop";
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

    // What a person sees and can touch: the picture of the whole display, and every control of the screen
    // on show with its place in the window and whether a finger at its middle reaches it.
    struct Look {
        std::shared_ptr<ui::Image> picture;
        std::vector<std::string> targets;
    };
    static void collectTargets(const ui::View& v, std::vector<std::string>& out) {
        if (v.isHidden() || v.alpha() < 0.05) return;
        if (dynamic_cast<const ui::Control*>(&v) && v.isUserInteractionEnabled() && v.window()) {
            const ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
            bool reaches = false;
            for (const ui::View* hit = const_cast<ui::Window*>(v.window())->hitTest(r.center()); hit;
                 hit = hit->superview())
                reaches = reaches || hit == &v;
            out.push_back(std::string(v.className()) + " " + std::to_string(std::lround(r.origin.x)) + "," +
                          std::to_string(std::lround(r.origin.y)) + " " + std::to_string(std::lround(r.size.width)) +
                          "x" + std::to_string(std::lround(r.size.height)) + (reaches ? "" : " (covered)"));
        }
        for (const auto& sub : v.subviews())
            collectTargets(*sub, out);
    }
    static Look lookOf(ui::ViewController& screen) {
        loop().advance(1);
        Look look{ui::Snapshot::imageOfScreen(), {}};
        if (auto v = screen.viewIfLoaded()) collectTargets(*v, look.targets);
        return look;
    }
    void expectLooksAsBefore(const Look& before, ui::ViewController& screen, const std::string& what,
                             bool picture = true) {
        const Look now = lookOf(screen);
        EXPECT_EQ(now.targets, before.targets) << what << ": the touch targets moved";
        if (picture) {
            EXPECT_TRUE(before.picture && now.picture && looksLike(*now.picture, *before.picture))
                << what << ": the picture differs";
        }
    }
    static void turnAndBack(VelkoraOrientation o) {
        VelkoraDevice::setOrientation(o);
        loop().advance(1);
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        loop().advance(1);
    }
    // The first text input a person can type in on the screen.
    static ui::View* textInputIn(ui::View& v) {
        if (v.isHidden() || v.alpha() < 0.05) return nullptr;
        if ((dynamic_cast<ui::TextField*>(&v) || dynamic_cast<ui::TextView*>(&v)) && v.isUserInteractionEnabled())
            return &v;
        for (const auto& sub : v.subviews())
            if (auto* in = textInputIn(*sub)) return in;
        return nullptr;
    }
    // A finger down at `from` in the view, moved by (dx, dy), then cut off by the system (when `turnTo` is
    // given, the device turns before the cut and turns back after). The moves stay short of a scroll: what
    // a drag scrolls is the person's doing, not the cut's.
    static void dragCancelled(const ui::View& v, ui::Point from, double dx, double dy,
                              std::optional<VelkoraOrientation> turnTo = {}) {
        const ui::Point at = v.convertPointToScreen(from);
        ui::ScreenPointer::down(0, at);
        for (int i = 1; i <= 4; ++i) {
            loop().advance(0.02);
            ui::ScreenPointer::move(0, {at.x + dx * i / 4, at.y + dy * i / 4});
        }
        if (turnTo) {
            VelkoraDevice::setOrientation(*turnTo);
            loop().advance(0.5);
        }
        ui::ScreenPointer::cancelAll();
        if (turnTo) VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        loop().advance(1);
    }
    // The account the suite moves to and from through the host's calls.
    bool otherAccountMade_ = false;
    static std::vector<std::string> namesOfSignedIn() {
        std::vector<std::string> out;
        if (auto user = VelkoraAgentInternal::instance().velkoraUser()) {
            for (const auto& n : {user->firstName(), user->lastName()})
                if (n && n->size() > 2) out.push_back(*n);
        }
        return out;
    }
    // No text the person sees on the screen names an account that is no longer the signed-in one.
    static void expectNoNameOf(ui::ViewController& screen, const std::vector<std::string>& names,
                               const std::string& when) {
        auto v = screen.viewIfLoaded();
        if (!v || !v->window()) return;
        const auto now = namesOfSignedIn();
        for (const auto& text : visibleTexts(*v))
            for (const auto& name : names)
                if (std::find(now.begin(), now.end(), name) == now.end()) {
                    EXPECT_EQ(text.find(name), std::string::npos)
                        << when << ": \"" << text << "\" names the account signed in before";
                }
    }

    // Opens the feature and lets its first replies come.
    void openSettled(const Feature& f, Place place) {
        ASSERT_NO_FATAL_FAILURE(open(f, place));
        ASSERT_TRUE(settle());
        loop().advance(1);
    }
    // Leaves the screen as a person does, if it is still the one on show, then checks nothing of it stays.
    void leaveAndCheck(Place place, std::shared_ptr<ui::ViewController>& screen,
                       const std::weak_ptr<ui::ViewController>& weak, const Baseline& was) {
        if (screen && screenAt(place) == screen) {
            ASSERT_NO_FATAL_FAILURE(back(place, *screen));
        }
        screen.reset();
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        expectNothingLeftOf(weak, place, was);
    }

    void run(const Feature& f, Place place, Cut cut, const std::string& loadCommand, const Baseline& was);
    // Every place the feature opens from (or those of `only`), through `cuts`.
    void runRows(const std::vector<Cut>& cuts, const std::vector<Place>& only = {});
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
        svc.addFault(replyFault("*", ReplyCut::Late, -1));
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
        svc.addFault(replyFault(f.actCommand, ReplyCut::Late, -1));
        secondTap_ = false;
        ASSERT_NO_FATAL_FAILURE(f.act(*this, *screen));
        secondTap_ = true;
        ASSERT_NO_FATAL_FAILURE(f.act(*this, *screen));
        secondTap_ = false;
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        EXPECT_EQ(f.actCount(*this), before + 1) << "a second tap counted twice";
        if (auto s = weak.lock(); s && screenAt(place) == s) {
            ASSERT_NO_FATAL_FAILURE(back(place, *s));
        }
        screen.reset();
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        expectNothingLeftOf(weak, place, was);
        break;
    }
    case Cut::ReplyLate:
    case Cut::ReplyLost:
    case Cut::ReplyFailed: {
        if (loadCommand.empty()) return;
        svc.addFault(replyFault(loadCommand, cut == Cut::ReplyLate   ? ReplyCut::Late
                                             : cut == Cut::ReplyLost ? ReplyCut::Lost
                                                                     : ReplyCut::Failed));
        ASSERT_NO_FATAL_FAILURE(open(f, place));
        auto screen = opened();
        ASSERT_TRUE(screen);
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        loop().advance(30);
        ASSERT_TRUE(settle());
        // A picture the screen asked for after the reply spins until it comes, which on a loaded machine
        // may be after the service's replies are all in: it is waited for, as a person would.
        ASSERT_TRUE(loop().runUntil([] { return foundation::UrlConnection::activeCount() == 0; }, 30));
        loop().advance(0.5);
        // The screen is still the one on show, and nothing spins for ever on it.
        EXPECT_EQ(screenAt(place), screen);
        if (auto v = screen->viewIfLoaded()) {
            EXPECT_FALSE(spinnerRunsIn(*v)) << "a spinner runs on after the reply";
        }
        ASSERT_NO_FATAL_FAILURE(back(place, *screen));
        screen.reset();
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        expectNothingLeftOf(weak, place, was);
        break;
    }
    case Cut::SecondScreen: {
        if (!f.act || !f.byName) return;
        ASSERT_NO_FATAL_FAILURE(openSettled(f, place));
        auto screen = opened();
        ASSERT_TRUE(screen && screen->navigationController());
        const size_t before = f.actCount(*this);
        svc.addFault(replyFault(f.actCommand, ReplyCut::Late, -1));
        ASSERT_NO_FATAL_FAILURE(f.act(*this, *screen));
        // A second screen of the same kind, opened over the first as another screen of the kit opens it.
        foundation::Dictionary arguments;
        if (f.object1) arguments.set(VelkoraScreenArguments::kObject1, f.object1(subjects()));
        auto second = VelkoraScreenRegistry::instance().makeScreen(f.byName, foundation::Value(arguments));
        ASSERT_TRUE(second);
        std::weak_ptr<ui::ViewController> weakSecond = second;
        if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(second))
            if (auto from = dynamic_cast<VelkoraGeneralFeatureViewController*>(screen.get()))
                feature->setFeatureTabDelegate(from->featureTabDelegate());
        screen->navigationController()->pushViewController(second, false);
        loop().advance(1);
        ASSERT_NO_FATAL_FAILURE(f.act(*this, *second));
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        EXPECT_EQ(f.actCount(*this), before + 2) << "an action of two screens at once counted other than once each";
        ASSERT_NO_FATAL_FAILURE(back(place, *second));
        second.reset();
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        EXPECT_TRUE(weakSecond.expired()) << "the second screen is still held";
        ASSERT_NO_FATAL_FAILURE(leaveAndCheck(place, screen, weak, was));
        break;
    }
    case Cut::Turned: {
        ASSERT_NO_FATAL_FAILURE(openSettled(f, place));
        auto screen = opened();
        ASSERT_TRUE(screen && screen->viewIfLoaded());
        const Look before = lookOf(*screen);
        for (auto o : {VelkoraOrientation::LandscapeLeft, VelkoraOrientation::LandscapeRight,
                       VelkoraOrientation::PortraitUpsideDown}) {
            turnAndBack(o);
            expectLooksAsBefore(before, *screen, "turned and back");
        }
        ASSERT_NO_FATAL_FAILURE(
            dragCancelled(*screen->view(), screen->view()->bounds().center(), 0, 6, VelkoraOrientation::LandscapeLeft));
        expectLooksAsBefore(before, *screen, "turned mid-drag and back");
        if (auto* input = textInputIn(*screen->view())) {
            ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*input));
            const Look typing = lookOf(*screen);
            for (auto o : {VelkoraOrientation::LandscapeLeft, VelkoraOrientation::LandscapeRight}) {
                turnAndBack(o);
                // A turn may close the keyboard (a kit screen ends editing as it turns): then nothing of
                // it stays, and the screen is as it was before the keyboard came up.
                expectLooksAsBefore(ui::Keyboard::instance().isVisible() ? typing : before, *screen,
                                    "turned with the keyboard up and back");
            }
            screen->view()->endEditing(true);
            loop().advance(1);
        }
        if (f.ask) {
            ASSERT_NO_FATAL_FAILURE(f.ask(*this, *screen));
            if (popup()) {
                const Look asked = lookOf(*screen);
                turnAndBack(VelkoraOrientation::LandscapeLeft);
                // A question a turn answers takes nothing else with it: the screen's targets are as they
                // were; one still on show is drawn as it was.
                expectLooksAsBefore(asked, *screen, "turned with a question on show and back", popup() != nullptr);
                if (popup()) {
                    leavePopup(PopupExit::Cancel);
                    loop().advance(1);
                }
                EXPECT_FALSE(popup());
            }
        }
        ASSERT_NO_FATAL_FAILURE(leaveAndCheck(place, screen, weak, was));
        break;
    }
    case Cut::GesturesCut: {
        ASSERT_NO_FATAL_FAILURE(openSettled(f, place));
        auto screen = opened();
        ASSERT_TRUE(screen && screen->viewIfLoaded());
        const Look before = lookOf(*screen);
        const bool open = Velkora::isSidebarOpen();
        const ui::Rect b = screen->view()->bounds();
        ASSERT_NO_FATAL_FAILURE(dragCancelled(*screen->view(), {b.size.width / 2, b.size.height / 2}, 0, 6));
        expectLooksAsBefore(before, *screen, "a drag cancelled midway");
        Velkora::disableSwipeToOpenSidebar();
        loop().advance(0.5);
        ASSERT_NO_FATAL_FAILURE(dragCancelled(*screen->view(), {3, b.size.height / 2}, 30, 0));
        Velkora::enableSwipeToOpenSidebar();
        loop().advance(0.5);
        ASSERT_NO_FATAL_FAILURE(dragCancelled(*screen->view(), {3, b.size.height / 2}, 30, 0));
        EXPECT_EQ(Velkora::isSidebarOpen(), open) << "a cancelled drag moved the sidebar";
        expectLooksAsBefore(before, *screen, "the host paused and resumed the sidebar's gestures");
        // The next tap reaches the screen: its Back takes it away.
        ASSERT_NO_FATAL_FAILURE(back(place, *screen));
        ASSERT_NO_FATAL_FAILURE(leaveAndCheck(place, screen, weak, was));
        break;
    }
    case Cut::AccountChanged: {
        ASSERT_NO_FATAL_FAILURE(openSettled(f, place));
        auto screen = opened();
        ASSERT_TRUE(screen);
        // Signed in elsewhere as another account (the host's own sign-in), then signed out.
        const auto first = namesOfSignedIn();
        // A host tries once more when its call failed on a connection lost on the way.
        if (!otherAccountMade_) {
            ASSERT_TRUE(accounts::signUp("bea.baker@example.org", "Bea Baker") ||
                        accounts::logIn("bea.baker@example.org"));
            otherAccountMade_ = true;
        } else {
            ASSERT_TRUE(accounts::logIn("bea.baker@example.org") || accounts::logIn("bea.baker@example.org"));
        }
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        expectNoNameOf(*screen, first, "signed in as another account");
        const auto second = namesOfSignedIn();
        ASSERT_TRUE(accounts::logOut() || accounts::logOut());
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        expectNoNameOf(*screen, second, "signed out");
        EXPECT_EQ(Velkora::getFeatureBadgeNumber(1), VelkoraChatsRepository::instance().numNewMessageThreads())
            << "the inbox's badge differs from the signed-in account's chats";
        ASSERT_NO_FATAL_FAILURE(leaveAndCheck(place, screen, weak, was));
        // The account the next place starts with has a chat with Olga, as the first one had.
        svc.sendMessage(kApp, other_, myId(), "Hello again from the trail");
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        break;
    }
    }
}

void Interruptions::runRows(const std::vector<Cut>& cuts, const std::vector<Place>& only) {
    const Feature& f = *GetParam();
    ASSERT_NO_FATAL_FAILURE(startHost());
    other_ = svc.createUser(kApp, named("Olga", "Tester"));
    topicId_ = static_cast<int32_t>(svc.addTopic(kApp, "Trails", "Where to walk"));
    svc.sendMessage(kApp, other_, myId(), "Hello from the trail");
    ASSERT_TRUE(settle());
    for (Place place : placesOf(f)) {
        if (!only.empty() && std::find(only.begin(), only.end(), place) == only.end()) continue;
        SCOPED_TRACE(std::string(f.name) + " from " + placeName(place));
        // Opened and left once: what the session makes on a first opening is there, and the command the
        // screen starts with is known.
        std::string loadCommand = firstCommandOf(f, place);
        if (auto screen = screenAt(place)) {
            ASSERT_NO_FATAL_FAILURE(back(place, *screen));
        }
        ASSERT_NO_FATAL_FAILURE(reset());
        if (place == Place::ByName) {
            // The screen it is opened from stays under it.
            Velkora::openLeaderboardWithNavigationController(publicNav(), true);
            ASSERT_TRUE(settle());
            loop().advance(5);
        }
        // Taken as the checks are, once the replies on their way came: the session's own polls are then
        // at the same point of their cycle.
        ASSERT_NO_FATAL_FAILURE(letRepliesCome());
        const Baseline was = baseline();
        for (const auto& c : kCuts) {
            if (std::find(cuts.begin(), cuts.end(), c.cut) == cuts.end()) continue;
            SCOPED_TRACE(c.name);
            if (const OpenCell* open = openCell(f, place, c.cut)) {
                // Found failing and not mended yet: what it finds is reported, not failed.
                std::cerr << "[ KNOWN    ] " << f.name << " from " << placeName(place) << ", " << c.name << ": "
                          << open->why << "\n";
                if (open->skip) continue;
                ::testing::TestPartResultArray found;
                {
                    ::testing::ScopedFakeTestPartResultReporter quiet(
                        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &found);
                    run(f, place, c.cut, loadCommand, was);
                }
                for (int i = 0; i < found.size(); ++i)
                    std::cerr << "[ KNOWN    ]   " << found.GetTestPartResult(i).message() << "\n";
                if (found.size() == 0) std::cerr << "[ KNOWN    ]   passes now: take it off the open cells\n";
                ASSERT_NO_FATAL_FAILURE(letRepliesCome());
                continue;
            }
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

TEST_P(Interruptions, EveryPlaceThroughEveryInterruption) {
    std::vector<Cut> every;
    for (const auto& c : kCuts)
        every.push_back(c.cut);
    runRows(every);
}

// A tablet turns as a phone does, with the sidebar and the panes at a tablet's widths: from the sidebar
// and the host's stack, where those widths differ from a phone's (the other places lay the screen out as
// the host's stack does).
TEST_P(Interruptions, OnATabletTurnsAndBack) {
    VelkoraDevice::setTablet(true);
    runRows({Cut::Turned, Cut::GesturesCut}, {Place::Sidebar, Place::HostStackKitBar});
}

// ---- what a person does on a screen

void typeAndBack(Interruptions& t, ui::ViewController& screen, ui::TextField* field) {
    ASSERT_TRUE(field);
    field->setText("Half a thought");
    auto* feature = dynamic_cast<VelkoraGeneralFeatureViewController*>(&screen);
    ASSERT_TRUE(feature && feature->backButton());
    // Under the host's own bar the kit's Back is not on show: a finger there lands on what shows instead
    // (the other person's name), and the way back is the host's, which asks nothing.
    auto& back = *feature->backButton();
    auto* window = back.window();
    if (!window) return;
    const ui::Point centre = back.convertPointToView(back.bounds().center(), nullptr);
    for (auto* hit = window->hitTest(centre); hit != &back; hit = hit->superview())
        if (!hit) return;
    ASSERT_NO_FATAL_FAILURE(tapView(back));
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

size_t messagesToOther(Interruptions& t) {
    return t.svc.messagesTo(Interruptions::kApp, t.other_).size();
}

// The screens of the shared table the suite runs, with what a person does on them. The menu opened by the
// host, Talk to Us and the settings are gone through by the journeys alone.
const std::vector<Feature>& features() {
    static const std::vector<Feature> out = [] {
        struct Extra {
            const char* name;
            Act ask;
            Act act = nullptr;
            const char* actCommand = nullptr;
            std::function<size_t(Interruptions&)> actCount = nullptr;
        };
        const Extra extras[] = {{"Inbox", askInInbox},
                                {"Profile", askToFollow},
                                {"Chat", askInChat, sendInChat, "sendMessage", messagesToOther},
                                {"ChatRoomTopic", askInTopic}};
        const std::set<std::string> journeysAlone{"Menu", "TalkToUs", "Settings"};
        std::vector<Feature> features;
        for (const auto& kit : kitFeatures()) {
            if (journeysAlone.count(kit.name)) continue;
            Feature f{kit};
            for (const auto& e : extras)
                if (std::string(e.name) == kit.name) {
                    f.ask = e.ask;
                    f.act = e.act;
                    f.actCommand = e.actCommand;
                    f.actCount = e.actCount;
                }
            features.push_back(std::move(f));
        }
        return features;
    }();
    return out;
}

// The suite's size: every screen, from every place it opens from, through every interruption.
TEST(InterruptionsSize, ScreensTimesPlacesTimesInterruptions) {
    size_t rows = 0;
    size_t tabletRows = 0;
    for (const auto& f : features()) {
        rows += placesOf(f).size();
        for (Place p : placesOf(f))
            tabletRows += p == Place::Sidebar || p == Place::HostStackKitBar;
    }
    const size_t screens = features().size(), columns = std::size(kCuts);
    std::cout << "[ SUITE    ] " << screens << " screens, " << rows << " rows (screen x place), " << columns
              << " interruptions: " << rows * columns << " cells, and " << tabletRows * 2 << " on a tablet\n";
    EXPECT_GT(rows, screens);
}

std::vector<const Feature*> featureParams() {
    std::vector<const Feature*> out;
    for (const auto& f : features())
        out.push_back(&f);
    return out;
}

INSTANTIATE_TEST_SUITE_P(FeatureScreens, Interruptions, ::testing::ValuesIn(featureParams()),
                         [](const ::testing::TestParamInfo<const Feature*>& info) { return info.param->name; });

} // namespace
} // namespace velkora::testing
