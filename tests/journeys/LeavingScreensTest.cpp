// A kit screen the host takes away (its pop to root, its dismissal) or that the person leaves for the
// host's own screens is let go or acts no more: the session keeps no hold on it, the poll follows no
// topic for it, a chat nobody sees reads nothing, its questions leave the window with it, and the message
// banner follows what the person sees, wherever the chat was opened.
#include <gtest/gtest.h>

#include <functional>

#include "JourneyFixture.h"
#include "conversations/VelkoraChatOneViewController.h"
#include "conversations/VelkoraChatRoomsTopicViewController.h"
#include "conversations/VelkoraChatsHistoryViewController.h"
#include "people/VelkoraOtherUserProfileViewController.h"
#include "platform/ui/TextField.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraChatRoomsTopicsRepository.h"
#include "shell/VelkoraMessageNotificationView.h"
#include "support/PopupDriver.h"
#include "velkora/VelkoraChatRoom.h"

namespace velkora::testing {
namespace {

// Fixture for screens that leave: it adds polling, preloading and a host-side takeaway to
// JourneyTest, and the tests below and QuestionsOfGoneScreens use them together as open, settle,
// take away, then check that the screen was let go.
class LeavingScreens : public JourneyTest {
protected:
    // Closes every banner on show, so a later count of banners() sees only those raised by the
    // next poll.
    static void closeBanners() {
        for (auto& b : banners())
            b->closeNotificationTapped(nullptr);
    }
    // One poll, its answer handled.
    void poll() {
        // The count is taken before the poll is forced, so the wait looks for exactly one more
        // update request; with 3 seen before, it waits for the 4th, and the advance lets its
        // answer be handled.
        const size_t polls = count("update");
        VelkoraServerApi::updateNow();
        ASSERT_TRUE(waitForRequests("update", polls + 1));
        loop().advance(1);
    }
    void preloadInbox() {
        // The completion flips a local flag that is captured by reference, and waitFor runs the
        // loop until it is set, so the preload has finished before settle runs.
        bool done = false;
        Velkora::preloadInboxWithCompletion([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }) && settle());
    }
    void preloadChatRooms() {
        bool done = false;
        Velkora::preloadChatRoomsWithCompletion([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }) && settle());
    }
    // Each open ends with this: pending work settles, then one second of clock lets any slide
    // finish before the screen is looked up.
    void settleOpened() {
        ASSERT_TRUE(settle());
        loop().advance(1);
    }
    // Null when the host's top is of another class, so a caller's ASSERT_TRUE also catches the
    // wrong screen on top.
    template <class Screen> std::shared_ptr<Screen> onTopOfHost() const {
        return std::dynamic_pointer_cast<Screen>(hostNav().topViewController());
    }
    // topOf unwraps a presented navigation controller, so this yields the screen on show inside
    // it, not its container.
    template <class Screen> std::shared_ptr<Screen> presentedScreen() const {
        return std::dynamic_pointer_cast<Screen>(topOf(presentedTop()));
    }
    // The host takes the kit's screen away by its own means: what it presented goes, its stack goes back
    // to its root.
    void hostTakesItAway() {
        // The presentation is dismissed first and the stack popped second, both without animation,
        // so one settle and one second of clock leave nothing moving.
        if (hostNav().presentedViewController()) hostNav().dismissViewController(false);
        hostNav().popToRootViewController(false);
        ASSERT_TRUE(settle());
        loop().advance(1);
    }
    // The caller must drop its own strong pointer first, or the weak one cannot expire; the three
    // checks cover the screen, the session's hold and any popup left in the window.
    void expectLetGo(const std::weak_ptr<ui::ViewController>& screen) {
        EXPECT_TRUE(screen.expired()) << "the screen the host took away is still held";
        EXPECT_FALSE(agent().currentPresentedFeatureVC()) << "the session still holds a screen";
        EXPECT_FALSE(popup()) << "a question of the gone screen stays in the window";
    }
};

// Where a test opens a kit screen; Presented maps to a null navigation controller through navFor.
enum class From { HostStackKitBar, HostStackHostBar, Presented };

// Used only for SCOPED_TRACE labels; the trailing "?" covers a value outside the enum.
const char* fromName(From f) {
    switch (f) {
    case From::HostStackKitBar:
        return "the host's stack under the kit's bar";
    case From::HostStackHostBar:
        return "the host's stack under its own bar";
    case From::Presented:
        return "presented over the host";
    }
    return "?";
}

// A null controller makes the kit present its own stack over the host, which presentedTop then
// finds; the other two places push onto the host's stack.
std::shared_ptr<VelkoraNavigationController> navFor(From f, const std::shared_ptr<VelkoraNavigationController>& nav) {
    return f == From::Presented ? nullptr : nav;
}

// ---- the topic the host took away is followed no more

// The person closes a screen the kit presented, and the host opens another while the first still slides
// away (a button of the host's tapped at once): the new one shows, the closed one goes, and closing the
// new one leaves the host's window as it was.
TEST_F(LeavingScreens, AScreenOpenedWhileTheClosedOneStillSlidesAwayShows) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    Velkora::openLeaderboardWithNavigationController(nullptr, true);
    ASSERT_TRUE(settle());
    loop().advance(1);
    // A strong hold on the leaderboard so its buttons can be read; it is dropped at 613 before the
    // expiry check.
    auto closing = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(topOf(presentedTop()));
    ASSERT_TRUE(closing && std::string(closing->className()) == "VelkoraLeaderboardViewController");
    auto usable = [](const std::shared_ptr<ui::Button>& b) { return b && !b->isHidden() && b->window(); };
    // usable requires a button that is set, not hidden and in a window; the back button is
    // preferred, with the app button as the fallback.
    const auto& close = usable(closing->backButton()) ? closing->backButton() : closing->appButton();
    ASSERT_TRUE(usable(close)) << "the presented leaderboard has no way back";
    // The weak pointer is to the presented container, so its expiry shows that the whole
    // presentation was released.
    std::weak_ptr<ui::ViewController> closed = presentedTop();
    ASSERT_NO_FATAL_FAILURE(tapView(*close));
    // No settle after the tap: the presentation must still be mid-dismissal when the next open is
    // called.
    ASSERT_TRUE(presentedTop() && presentedTop()->isBeingDismissed()) << "the close does not slide";

    // The second open comes while the first presentation is still sliding away, which is the case
    // under test.
    Velkora::openFeedbackWithNavigationController(nullptr, true);
    ASSERT_TRUE(settle());
    loop().advance(1);
    auto opened = topOf(presentedTop());
    ASSERT_TRUE(opened) << "the host's call opened nothing";
    EXPECT_EQ(std::string(opened->className()), "VelkoraFeedbackViewController");
    // Depth 1 means only the new presentation is left over the host, not the old one as well.
    EXPECT_EQ(presentationDepth(), 1u);
    closing.reset();
    EXPECT_TRUE(closed.expired()) << "the closed screen is still held";

    auto feedback = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(opened);
    ASSERT_TRUE(feedback);
    const auto& feedbackClose = usable(feedback->backButton()) ? feedback->backButton() : feedback->appButton();
    ASSERT_TRUE(usable(feedbackClose));
    // The test drops its own pointer before closing, so only the kit's holds remain while the
    // close runs.
    opened.reset();
    ASSERT_NO_FATAL_FAILURE(tapView(*feedbackClose));
    loop().advance(1);
    ASSERT_TRUE(settle());
    expectHostAsItWas(1);
}

TEST_F(LeavingScreens, ATopicTheHostTookAwayIsFollowedNoMore) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const std::string other = svc.createUser(kApp, named("Olga", "Tester"));
    const auto topicId = int32_t(svc.addTopic(kApp, "Trails", "Where to walk"));
    ASSERT_NO_FATAL_FAILURE(preloadChatRooms());
    int round = 0;
    // The same topic is opened from each place in turn; round numbers the added topics, for
    // example "New 1", "New 2", "New 3".
    for (From from : {From::HostStackKitBar, From::HostStackHostBar, From::Presented}) {
        SCOPED_TRACE(fromName(from));
        // The third argument is true for every place except the host's own bar.
        Velkora::openChatRoomWithTopicId(topicId, navFor(from, publicNav()), from != From::HostStackHostBar);
        ASSERT_NO_FATAL_FAILURE(settleOpened());
        auto topic = from == From::Presented ? presentedScreen<VelkoraChatRoomsTopicViewController>()
                                             : onTopOfHost<VelkoraChatRoomsTopicViewController>();
        ASSERT_TRUE(topic);
        // It waits until the topic is loaded, so a poll made while it was on show would have been
        // following it.
        ASSERT_TRUE(waitFor([&] { return topic->alreadyGotTopic(); }) && settle());
        std::weak_ptr<ui::ViewController> weak = topic;
        // The local strong pointer goes before the takeaway, so expiry depends only on the kit and
        // the host.
        topic.reset();
        ASSERT_NO_FATAL_FAILURE(hostTakesItAway());
        expectLetGo(weak);
        // The owner opens a new topic; the next poll asks for the list again and brings it.
        const auto added = int32_t(svc.addTopic(kApp, "New " + std::to_string(++round), "Fresh"));
        ASSERT_NO_FATAL_FAILURE(poll());
        const auto asked = svc.requestsFor("update");
        ASSERT_FALSE(asked.empty());
        // The last update request must carry wantTopic as "0" once the topic screen is gone; the
        // query is printed on failure.
        EXPECT_EQ(param(asked.back(), "wantTopic"), "0") << asked.back().query;
        // The topic added after the takeaway must reach the repository through that same poll.
        EXPECT_TRUE(VelkoraChatRoomsTopicsRepository::instance().getTopicById(added))
            << "the new topic never reached the list";
    }
}

// ---- a chat nobody sees marks nothing read

TEST_F(LeavingScreens, AChatNobodySeesReadsNothing) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const std::string me = myId();
    const std::string bob = svc.createUser(kApp, named("Bob", "Writer"));
    // One message before the preload gives the inbox a chat with Bob to open.
    svc.sendMessage(kApp, bob, me, "Hello there");
    ASSERT_NO_FATAL_FAILURE(preloadInbox());
    auto& chats = VelkoraChatsRepository::instance();
    enum class Away { HostPops, HostDismisses, AppButtonInSidebar };
    // Counts the messages sent in the loop, so each round's text is distinct.
    int sent = 0;
    for (Away away : {Away::HostPops, Away::HostDismisses, Away::AppButtonInSidebar}) {
        SCOPED_TRACE(away == Away::HostPops        ? "the host pops it"
                     : away == Away::HostDismisses ? "the host dismisses it"
                                                   : "left in the sidebar for the host's screens");
        std::shared_ptr<VelkoraChatOneViewController> chat;
        if (away == Away::AppButtonInSidebar) {
            // Opened from the sidebar's Inbox as the inbox opens a chat: by name, on the sidebar's stack.
            Velkora::openSidebar();
            loop().advance(1);
            // Opens the sidebar's Inbox first, so the chat pushed next takes its tab delegate from
            // a real inbox.
            sidebarVC()->chatClicked("Inbox");
            ASSERT_NO_FATAL_FAILURE(settleOpened());
            auto inbox =
                std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(sidebarNav()->topViewController());
            ASSERT_TRUE(inbox);
            foundation::Dictionary arguments;
            arguments.set(VelkoraScreenArguments::kObject1, foundation::Value(bob));
            chat = std::dynamic_pointer_cast<VelkoraChatOneViewController>(
                VelkoraScreenRegistry::instance().makeScreen("chat", foundation::Value(arguments)));
            ASSERT_TRUE(chat);
            // The inbox's tab delegate is passed on, as a screen opened by name from another kit
            // screen gets it.
            chat->setFeatureTabDelegate(inbox->featureTabDelegate());
            sidebarNav()->pushViewController(chat, false);
        } else {
            // HostPops pushes onto the host's stack, so a pop removes the chat; HostDismisses
            // passes null, so the kit presents it and the host's dismissal removes it.
            Velkora::openChatWithUser(bob, away == Away::HostPops ? publicNav() : nullptr, true);
        }
        ASSERT_NO_FATAL_FAILURE(settleOpened());
        // In the sidebar case chat is already set; otherwise it is looked up where the chosen
        // place put it.
        if (!chat)
            chat = away == Away::HostPops ? onTopOfHost<VelkoraChatOneViewController>()
                                          : presentedScreen<VelkoraChatOneViewController>();
        ASSERT_TRUE(chat);
        ASSERT_TRUE(waitFor([&] { return chat->loaded(); }) && settle());
        loop().advance(1);
        EXPECT_EQ(chats.numNewMessageFromUser(bob), 0) << "the chat on show reads what it shows";
        if (away == Away::AppButtonInSidebar) {
            // Back to the host's screens, as a tap on the host's strip or the host's own call does.
            Velkora::closeSidebar();
            loop().advance(1);
            ASSERT_FALSE(Velkora::isSidebarOpen());
            // The chat is still top of the sidebar's stack with the sidebar closed: present but
            // unseen, the state this round tests.
            ASSERT_EQ(sidebarNav()->topViewController(), chat) << "the chat stays on the sidebar's stack";
        } else {
            std::weak_ptr<ui::ViewController> weak = chat;
            chat.reset();
            ASSERT_NO_FATAL_FAILURE(hostTakesItAway());
            expectLetGo(weak);
        }
        svc.sendMessage(kApp, bob, me, "Are you there? " + std::to_string(++sent));
        ASSERT_NO_FATAL_FAILURE(poll());
        // A message that stays unread proves the chat nobody sees did not mark it read.
        ASSERT_TRUE(waitFor([&] { return chats.numNewMessageFromUser(bob) > 0; }))
            << "the message was marked read by a chat nobody sees";
        // Each round ends with Bob's messages read, so one new message gives an expected badge of
        // 1 every round.
        EXPECT_EQ(Velkora::getFeatureBadgeNumber(1), 1);
        closeBanners();
        if (away == Away::AppButtonInSidebar) {
            // Seen again, it is read.
            Velkora::openSidebar();
            loop().advance(1);
            // Reopening the sidebar puts the chat on show again; the back then pops it so nothing
            // is left on the sidebar's stack.
            ASSERT_TRUE(agent().isScreenOnShow(*chat));
            chat->backTapped(nullptr);
            loop().advance(1);
            Velkora::closeSidebar();
            loop().advance(1);
        } else {
            // Read in a chat that shows, for the next round.
            Velkora::openChatWithUser(bob, publicNav(), true);
            ASSERT_NO_FATAL_FAILURE(settleOpened());
            ASSERT_TRUE(waitFor([&] { return chats.numNewMessageFromUser(bob) == 0; }));
            hostNav().popToRootViewController(false);
            loop().advance(1);
        }
    }
}

// ---- the message banner follows what the person sees

TEST_F(LeavingScreens, TheMessageBannerFollowsTheChatOnShowWhereverItWasOpened) {
    // The kit is started by hand with a configuration that has only the inbox and the
    // actionOnIncomingMessage setting, in place of startHost's every-feature one.
    serve(configuration({{"inbox", "Inbox"}}, {{"actionOnIncomingMessage", 1}}));
    ASSERT_NO_FATAL_FAILURE(start());
    makeHostWindow();
    ASSERT_NO_FATAL_FAILURE(addSidebar());
    const std::string me = myId();
    const std::string dana = svc.createUser(kApp, named("Dana", "Writer"));
    const std::string ari = svc.createUser(kApp, named("Ari", "Writer"));
    svc.sendMessage(kApp, dana, me, "Hi");
    ASSERT_NO_FATAL_FAILURE(preloadInbox());
    // Clears any banner raised by Dana's first message, so each later count starts from none.
    closeBanners();

    // The chat with Dana read in the host's own stack: no banner for Dana, one for Ari.
    Velkora::openChatWithUser(dana, publicNav(), true);
    ASSERT_NO_FATAL_FAILURE(settleOpened());
    auto chat = onTopOfHost<VelkoraChatOneViewController>();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(waitFor([&] { return chat->loaded(); }) && settle());
    // Clears banners raised while the chat loaded, so the next check sees only what the poll
    // raised.
    closeBanners();
    svc.sendMessage(kApp, dana, me, "Still on for eight?");
    ASSERT_NO_FATAL_FAILURE(poll());
    EXPECT_TRUE(banners().empty()) << "a banner over the chat with its own sender";
    svc.sendMessage(kApp, ari, me, "Lunch?");
    ASSERT_NO_FATAL_FAILURE(poll());
    EXPECT_EQ(banners().size(), 1u) << "no banner for someone else";
    closeBanners();
    // The host's chat is popped and the pointer released before the sidebar case reuses the
    // variable.
    hostNav().popToRootViewController(false);
    chat.reset();
    loop().advance(1);

    // The chat with Dana left on the sidebar's stack while the person is back in the host's screens: a
    // banner, since nobody reads it.
    Velkora::openSidebar();
    loop().advance(1);
    sidebarVC()->chatClicked("Inbox");
    ASSERT_NO_FATAL_FAILURE(settleOpened());
    auto inbox = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(sidebarNav()->topViewController());
    ASSERT_TRUE(inbox);
    foundation::Dictionary arguments;
    arguments.set(VelkoraScreenArguments::kObject1, foundation::Value(dana));
    chat = std::dynamic_pointer_cast<VelkoraChatOneViewController>(
        VelkoraScreenRegistry::instance().makeScreen("chat", foundation::Value(arguments)));
    ASSERT_TRUE(chat);
    chat->setFeatureTabDelegate(inbox->featureTabDelegate());
    // The chat is pushed onto the sidebar's stack by name, as the Inbox would open it, with the
    // sidebar open so it is on show.
    sidebarNav()->pushViewController(chat, false);
    ASSERT_NO_FATAL_FAILURE(settleOpened());
    ASSERT_TRUE(waitFor([&] { return chat->loaded(); }) && settle());
    closeBanners();
    svc.sendMessage(kApp, dana, me, "Seen the map?");
    ASSERT_NO_FATAL_FAILURE(poll());
    EXPECT_TRUE(banners().empty()) << "a banner over the chat on show in the sidebar";
    Velkora::closeSidebar();
    loop().advance(1);
    ASSERT_FALSE(Velkora::isSidebarOpen());
    // Sent after the sidebar is closed, so the same chat is present but unseen when this poll is
    // handled.
    svc.sendMessage(kApp, dana, me, "Hello?");
    ASSERT_NO_FATAL_FAILURE(poll());
    EXPECT_EQ(banners().size(), 1u) << "no banner while the person is in the host's screens";
    closeBanners();
}

// ---- a question shown in the window goes with its screen

class QuestionsOfGoneScreens : public LeavingScreens {
public:
    using LeavingScreens::loop;
    using LeavingScreens::popup;
    using LeavingScreens::settle;
    using LeavingScreens::waitFor;
    // Public so the case lambdas, which receive the fixture by reference, can read the other user
    // and topic.
    std::string other_;
    int32_t topicId_ = 0;
};

TEST_F(QuestionsOfGoneScreens, AQuestionInTheWindowGoesWithTheScreenTheHostTakesAway) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    other_ = svc.createUser(kApp, named("Olga", "Tester"));
    const std::string me = myId();
    topicId_ = int32_t(svc.addTopic(kApp, "Trails", "Where to walk"));
    svc.sendMessage(kApp, other_, me, "Hi there");
    ASSERT_NO_FATAL_FAILURE(preloadInbox());
    ASSERT_NO_FATAL_FAILURE(preloadChatRooms());
    // Each case has a name, a way to open its screen on a given navigation controller (null means
    // presented) and steps that leave a question in the window.
    struct Case {
        const char* name;
        std::function<void(QuestionsOfGoneScreens&, const std::shared_ptr<VelkoraNavigationController>&)> open;
        std::function<void(QuestionsOfGoneScreens&, ui::ViewController&)> ask;
    };
    // Text is left in the field before back is tapped; the check at 878 then expects a popup
    // asking about it.
    auto typeAndBack = [](QuestionsOfGoneScreens& t, ui::ViewController& screen, ui::TextField* field) {
        ASSERT_TRUE(field);
        field->setText("Half a thought");
        auto* feature = dynamic_cast<VelkoraGeneralFeatureViewController*>(&screen);
        ASSERT_TRUE(feature && feature->backButton());
        ASSERT_NO_FATAL_FAILURE(tapView(*feature->backButton()));
        t.loop().advance(0.5);
    };
    const Case cases[] = {
        {"the chat's Delete?",
         [](QuestionsOfGoneScreens& t, const auto& nav) { Velkora::openChatWithUser(t.other_, nav, true); },
         [&](QuestionsOfGoneScreens& t, ui::ViewController& s) {
             auto& chat = dynamic_cast<VelkoraChatOneViewController&>(s);
             ASSERT_TRUE(t.waitFor([&] { return chat.loaded(); }) && t.settle());
             typeAndBack(t, s, chat.sendMessageText().get());
         }},
        {"the topic's Delete?",
         [](QuestionsOfGoneScreens& t, const auto& nav) { Velkora::openChatRoomWithTopicId(t.topicId_, nav, true); },
         [&](QuestionsOfGoneScreens& t, ui::ViewController& s) {
             auto& topic = dynamic_cast<VelkoraChatRoomsTopicViewController&>(s);
             ASSERT_TRUE(t.waitFor([&] { return topic.alreadyGotTopic(); }) && t.settle());
             typeAndBack(t, s, topic.postCommentText().get());
         }},
        {"the inbox's delete",
         [](QuestionsOfGoneScreens&, const auto& nav) { Velkora::openInboxWithNavigationController(nav, true); },
         [](QuestionsOfGoneScreens& t, ui::ViewController& s) {
             auto& inbox = dynamic_cast<VelkoraChatsHistoryViewController&>(s);
             // Waits for at least one row; Olga's message sent at 816 gives the inbox its first
             // row.
             ASSERT_TRUE(t.waitFor([&] { return inbox.chatsTable()->numberOfRowsInSection(0) > 0; }));
             auto cell = std::dynamic_pointer_cast<VelkoraChatsHistoryTableCell>(
                 inbox.chatsTable()->cellForRowAtIndexPath(ui::IndexPath::of(0, 0)));
             ASSERT_TRUE(cell && cell->deleteButton());
             // A pan with no event, then the clock run just past kSwipeSeconds, finishes the swipe
             // so the delete button is on show to tap.
             cell->handlePanEvents(nullptr);
             t.loop().advance(VelkoraChatsHistoryTableCell::kSwipeSeconds + 0.1);
             ASSERT_NO_FATAL_FAILURE(tapView(*cell->deleteButton()));
             t.loop().advance(0.5);
         }},
        {"the profile's sign-in to follow",
         [](QuestionsOfGoneScreens& t, const auto& nav) { Velkora::openProfileForUser(t.other_, nav, true); },
         [](QuestionsOfGoneScreens& t, ui::ViewController& s) {
             auto& profile = dynamic_cast<VelkoraOtherUserProfileViewController&>(s);
             ASSERT_TRUE(t.settle());
             ASSERT_TRUE(profile.followButton());
             ASSERT_NO_FATAL_FAILURE(tapView(*profile.followButton()));
             t.loop().advance(0.5);
         }},
    };
    // Four cases times two places make eight runs, each of which opens, asks, takes the screen
    // away and checks.
    for (const auto& c : cases)
        for (From from : {From::HostStackKitBar, From::Presented}) {
            SCOPED_TRACE(std::string(c.name) + ", " + fromName(from));
            c.open(*this, navFor(from, publicNav()));
            ASSERT_NO_FATAL_FAILURE(settleOpened());
            auto screen = from == From::Presented ? topOf(presentedTop()) : hostNav().topViewController();
            ASSERT_TRUE(screen);
            ASSERT_NO_FATAL_FAILURE(c.ask(*this, *screen));
            ASSERT_TRUE(popup()) << "no question was asked";
            // The weak pointer is taken and the strong one dropped before the takeaway, as
            // expectLetGo requires.
            std::weak_ptr<ui::ViewController> weak = screen;
            screen.reset();
            ASSERT_NO_FATAL_FAILURE(hostTakesItAway());
            expectLetGo(weak);
            // The host's root takes the person's taps again.
            EXPECT_TRUE(hostWindow_->isKey());
            // Any popup still left is cancelled so the next run starts with none.
            if (popup()) leavePopup(PopupExit::Cancel);
        }
}

} // namespace
} // namespace velkora::testing
