// Whatever a screen shows over the host's screens (a question, the sign-in popup, a notice, a menu, the picture
// source's menu or the album it opened, the account chooser, or the chooser still waiting for the device's
// accounts) goes with the screen when the host takes the screen away, by whichever of its own means: it pops
// it, pops to its root, dismisses the kit's stack, or switches tabs; a screen the host pushes over it closes it
// as a tap outside would. Each row shows the thing by a person's taps and keys, with the
// service failing or holding back the reply where a request is involved, then the host takes the screen away
// through its public calls. After the loop has run: nothing the screen showed is on show or alive, the screen is
// let go and the session holds nothing of it, and an answer arriving after the screen went acts for no gone
// screen, while what the person confirmed before it went is done by the session.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "JourneyFixture.h"
#include "conversations/VelkoraChatOneViewController.h"
#include "conversations/VelkoraChatOutbox.h"
#include "conversations/VelkoraChatsHistoryViewController.h"
#include "conversations/VelkoraFeedbackViewController.h"
#include "people/VelkoraUserSettingsViewController.h"
#include "people/VelkoraOtherUserProfileViewController.h"
#include "platform/services/Device.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextView.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "shell/VelkoraPictureTaker.h"
#include "support/AccountMoves.h"
#include "support/KitFeatures.h"
#include "support/PopupDriver.h"
#include "velkora/VelkoraApi.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

using service::Fault;

// What a screen shows over everything, and how a person makes it show.
enum class Shown { Question, SignInPopup, Notice, Menu, PictureSource, Album, AccountChooser, AccountsOnTheirWay,
                   RatingNeeded, GoneTopicNotice };
// How the host takes the screen away (a tab switch, which leaves the screen in its tab, has a test of its
// own).
enum class Away { Pops, PopsToRoot, Dismisses };

struct AwayName {
    Away away;
    const char* name;
};
constexpr AwayName kAwayNames[] = {
    {Away::Pops, "the host pops it"},
    {Away::PopsToRoot, "the host pops to its root"},
    {Away::Dismisses, "the host dismisses the kit's stack"},
};
const char* awayName(Away a) {
    for (const auto& n : kAwayNames)
        if (n.away == a) return n.name;
    return "?";
}

class ShownThingsGo : public JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        // Two accounts on the device: connecting with Twitter asks which one.
        services::Device::instance().update([](services::DeviceProfile& p) {
            p.twitterAccounts = {{"trail_walker", "910000001", "910000001-aQ3", "walker-secret"},
                                 {"trail_runner", "910000002", "910000002-bR4", "runner-secret"}};
        });
        services::Device::instance().setPromptPolicy(services::Prompt::TwitterAccounts,
                                                     services::PromptPolicy::Grant);
    }

    std::string olga_;

    void startWithOlga() {
        ASSERT_NO_FATAL_FAILURE(startHost());
        olga_ = svc.createUser(kApp, named("Olga", "Tester"));
        svc.sendMessage(kApp, olga_, myId(), "Hello from the trail");
        ASSERT_TRUE(settle());
        loop().advance(1);
    }

    // Everything of the kit in a window of its own over the host's: questions, notices, menus.
    static size_t shownOverTheScreens() {
        size_t n = 0;
        for (const auto& w : ui::Application::instance().windows())
            if (w && !w->isHidden() && w->windowLevel() >= ui::WindowLevel::Alert && !w->subviews().empty()) ++n;
        return n;
    }
    static std::shared_ptr<ui::ActionSheet> sheetOnShow() {
        for (const auto& w : ui::Application::instance().windows())
            if (w && !w->isHidden())
                for (const auto& sub : w->subviews())
                    if (auto sheet = std::dynamic_pointer_cast<ui::ActionSheet>(sub); sheet && sheet->isVisible())
                        return sheet;
        return nullptr;
    }
    static std::shared_ptr<VelkoraDefaultNotificationPopupView> noticeOnShow() {
        for (const auto& w : ui::Application::instance().windows())
            if (w && !w->isHidden())
                for (const auto& sub : w->subviews())
                    if (auto notice = std::dynamic_pointer_cast<VelkoraDefaultNotificationPopupView>(sub))
                        return notice;
        return nullptr;
    }
    // The picture picker presented over the host's stack or the kit's, or null.
    static std::shared_ptr<ui::ImagePickerController> presentedPicker() {
        for (const auto& w : ui::Application::instance().windows())
            if (w && w->rootViewController())
                for (auto p = w->rootViewController()->presentedViewController(); p; p = p->presentedViewController())
                    if (auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(p)) return picker;
        return nullptr;
    }
    // The thing the row made show, held weakly: after the take-away nothing keeps it.
    static std::weak_ptr<const void> whatShows(Shown kind) {
        switch (kind) {
        case Shown::Question:
        case Shown::SignInPopup:
            return shownPopup();
        case Shown::Notice:
        case Shown::RatingNeeded:
        case Shown::GoneTopicNotice:
            return noticeOnShow();
        case Shown::Album:
            return presentedPicker();
        case Shown::Menu:
        case Shown::PictureSource:
        case Shown::AccountChooser:
            return sheetOnShow();
        case Shown::AccountsOnTheirWay:
            return services::Device::instance().promptAlert(services::Prompt::TwitterAccounts);
        }
        return {};
    }

    // ---- what a person does

    void typeAndBack(VelkoraChatOneViewController& chat) {
        ASSERT_TRUE(waitFor([&] { return chat.loaded(); }));
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*chat.sendMessageText()));
        ASSERT_TRUE(ui::KeyInput::instance().insertText("Half a thought"));
        ASSERT_TRUE(chat.backButton() && !chat.backButton()->isHidden());
        ASSERT_NO_FATAL_FAILURE(tapView(*chat.backButton()));
        loop().advance(0.5);
    }
    void send(VelkoraChatOneViewController& chat, const std::string& text) {
        ASSERT_TRUE(waitFor([&] { return chat.loaded(); }));
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*chat.sendMessageText()));
        ASSERT_TRUE(ui::KeyInput::instance().insertText(text));
        ASSERT_NO_FATAL_FAILURE(tapView(*chat.sendMessageButton()));
        loop().advance(0.1);
    }
    void tapOn(const std::shared_ptr<ui::Button>& button) {
        ASSERT_TRUE(button && !button->isHidden() && button->window());
        ASSERT_NO_FATAL_FAILURE(tapView(*button));
        loop().advance(0.5);
    }

    template <class Screen> static Screen& as(ui::ViewController& screen) {
        auto* s = dynamic_cast<Screen*>(&screen);
        if (!s) throw std::runtime_error(std::string("the screen on show is a ") + screen.className());
        return *s;
    }

    // The chat with Olga, from its row of the inbox on top of `nav`: the chat on show, or null.
    std::shared_ptr<VelkoraChatOneViewController> chatFromTheInbox(ui::NavigationController& nav) {
        auto inbox = std::dynamic_pointer_cast<VelkoraChatsHistoryViewController>(nav.topViewController());
        EXPECT_TRUE(inbox);
        if (!inbox || !waitFor([&] { return inbox->chatsTable()->numberOfRowsInSection(0) > 0; })) return nullptr;
        auto row = inbox->chatsTable()->cellForRowAtIndexPath(ui::IndexPath::of(0, 0));
        EXPECT_TRUE(row);
        if (!row) return nullptr;
        tapAndSettle(*row);
        return std::dynamic_pointer_cast<VelkoraChatOneViewController>(nav.topViewController());
    }

    // Makes the kind show on the screen on show, as a person does.
    void makeShow(Shown kind, ui::ViewController& screen) {
        switch (kind) {
        case Shown::Question:
            ASSERT_NO_FATAL_FAILURE(typeAndBack(as<VelkoraChatOneViewController>(screen)));
            ASSERT_TRUE(shownPopup()) << "no question over the typed text";
            break;
        case Shown::Notice:
            svc.addFault(Fault{"sendMessage", Fault::Kind::HttpStatus, "", 414, 0, 1});
            ASSERT_NO_FATAL_FAILURE(send(as<VelkoraChatOneViewController>(screen), "Too much to say"));
            ASSERT_TRUE(waitFor([] { return noticeOnShow() != nullptr; })) << "no notice of the unsent message";
            break;
        case Shown::SignInPopup:
        case Shown::AccountChooser:
        case Shown::AccountsOnTheirWay: {
            if (kind == Shown::AccountsOnTheirWay) {
                // The device has not asked yet: its accounts come once the person answers its prompt.
                services::Device::instance().update([](services::DeviceProfile& p) {
                    p.privacyAnswers.erase(services::Prompt::TwitterAccounts);
                    p.prompts[services::Prompt::TwitterAccounts] = services::PromptPolicy::Ask;
                });
            }
            auto& profile = as<VelkoraOtherUserProfileViewController>(screen);
            ASSERT_TRUE(settle());
            ASSERT_NO_FATAL_FAILURE(tapOn(profile.followButton()));
            ASSERT_TRUE(shownPopup()) << "an anonymous person's Follow asked nothing";
            if (kind == Shown::AccountChooser) {
                // The popup's Twitter button.
                ASSERT_TRUE(leavePopup(PopupExit::Ok));
                ASSERT_TRUE(waitFor([] { return sheetOnShow() != nullptr; })) << "no account chooser";
            }
            if (kind == Shown::AccountsOnTheirWay) {
                ASSERT_TRUE(leavePopup(PopupExit::Ok));
                ASSERT_TRUE(waitFor([] {
                    return services::Device::instance().promptAlert(services::Prompt::TwitterAccounts) != nullptr;
                })) << "the device did not ask for its Twitter accounts";
                EXPECT_FALSE(sheetOnShow()) << "the chooser showed before the device listed its accounts";
            }
            break;
        }
        case Shown::RatingNeeded: {
            auto& talk = as<VelkoraFeedbackTalkToUsViewController>(screen);
            ASSERT_TRUE(talk.feedbackText() && talk.sendFeedbackButton());
            ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*talk.feedbackText()));
            ASSERT_TRUE(ui::KeyInput::instance().insertText("Lovely trails"));
            ASSERT_NO_FATAL_FAILURE(tapOn(talk.sendFeedbackButton()));
            ASSERT_TRUE(noticeOnShow()) << "no notice asking for a rating first";
            break;
        }
        case Shown::Menu: {
            auto& profile = as<VelkoraOtherUserProfileViewController>(screen);
            ASSERT_TRUE(settle());
            ASSERT_NO_FATAL_FAILURE(tapOn(profile.badUserButton()));
            ASSERT_TRUE(sheetOnShow()) << "no block and report menu";
            break;
        }
        case Shown::PictureSource:
        case Shown::Album: {
            auto& settings = as<VelkoraUserSettingsViewController>(screen);
            ASSERT_TRUE(settings.userImageView());
            ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*settings.userImageView()));
            loop().advance(0.5);
            auto sheet = sheetOnShow();
            ASSERT_TRUE(sheet) << "no menu of the picture's sources";
            if (kind == Shown::Album) {
                // The menu's second source, the saved photos.
                ASSERT_GE(sheet->buttons().size(), 2u);
                ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*sheet->buttons()[1]));
                loop().advance(1);
                ASSERT_TRUE(presentedPicker()) << "no album on show";
            }
            break;
        }
        case Shown::GoneTopicNotice:
            // Opening a topic the service no longer has shows the notice by itself.
            ASSERT_TRUE(waitFor([] { return noticeOnShow() != nullptr; })) << "the gone topic said nothing";
            EXPECT_EQ(noticeOnShow()->titleLabel()->text(), "This no longer exists.");
            break;
        }
    }

    // Opens the screen the kind shows on, where the host will take it away from.
    std::shared_ptr<ui::ViewController> open(Shown kind, Away away) {
        const VelkoraNavigation nav = away == Away::Dismisses ? nullptr : publicNav();
        if (away == Away::PopsToRoot) {
            // A screen of the host's own between its root and the kit's.
            hostNav().pushViewController(VelkoraHostScreen::create("Trails")->impl()->controller, false);
            loop().advance(0.5);
        }
        switch (kind) {
        case Shown::Question:
        case Shown::Notice:
            Velkora::openChatWithUser(olga_, nav, true);
            break;
        case Shown::SignInPopup:
        case Shown::AccountChooser:
        case Shown::AccountsOnTheirWay:
        case Shown::Menu:
            Velkora::openProfileForUser(olga_, nav, true);
            break;
        case Shown::PictureSource:
        case Shown::Album:
            Velkora::openMyProfileWithNavigationController(nav, true);
            break;
        case Shown::GoneTopicNotice:
            Velkora::openChatRoomWithTopicId(987654, nav, false);
            break;
        case Shown::RatingNeeded:
            Velkora::openTalkToUsWithNavigationController(nav, true);
            break;
        }
        EXPECT_TRUE(settle());
        loop().advance(1);
        auto top = [&] { return away == Away::Dismisses ? topOf(presentedTop()) : hostNav().topViewController(); };
        if (kind == Shown::PictureSource || kind == Shown::Album) {
            // The settings, made by name and pushed over the own profile as the kit's screens open one
            // another (the own profile's block opens them so).
            auto from = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(top());
            EXPECT_TRUE(from && from->navigationController());
            if (!from || !from->navigationController()) return nullptr;
            auto settings = VelkoraScreenRegistry::instance().makeScreen("settings", foundation::Value());
            EXPECT_TRUE(settings);
            if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(settings))
                feature->setFeatureTabDelegate(from->featureTabDelegate());
            from->navigationController()->pushViewController(settings, false);
            EXPECT_TRUE(settle());
            loop().advance(1);
        }
        return top();
    }

    void takeAway(Away away) {
        switch (away) {
        case Away::Pops:
            hostNav().popViewController(false);
            break;
        case Away::PopsToRoot:
            hostNav().popToRootViewController(false);
            break;
        case Away::Dismisses:
            hostNav().dismissViewController(false);
            break;
        }
        loop().advance(1);
    }

    // The device's own prompt outlives the screen; the person allows access after the screen went.
    void allowTheDevicesTwitterAccounts() {
        auto prompt = services::Device::instance().promptAlert(services::Prompt::TwitterAccounts);
        ASSERT_TRUE(prompt) << "the device's prompt went with the screen";
        const int allow = prompt->cancelButtonIndex() == 0 ? 1 : 0;
        ASSERT_LT(allow, static_cast<int>(prompt->buttons().size()));
        ASSERT_NO_FATAL_FAILURE(tapView(*prompt->buttons()[static_cast<size_t>(allow)]));
        ASSERT_TRUE(settle());
        ASSERT_FALSE(services::Device::instance().isPromptWaiting(services::Prompt::TwitterAccounts));
        services::Device::instance().setPromptPolicy(services::Prompt::TwitterAccounts, services::PromptPolicy::Grant);
    }

    // Nothing of the gone screen stays once the loop has run.
    void expectNothingOf(const std::weak_ptr<ui::ViewController>& screen, const std::weak_ptr<const void>& shown) {
        ASSERT_TRUE(settle());
        loop().advance(5);
        EXPECT_EQ(shownOverTheScreens(), 0u) << "something the gone screen showed stays over the host's screens";
        EXPECT_FALSE(hostNav().presentedViewController()) << "a screen the gone one presented stays over the host";
        EXPECT_TRUE(shown.expired()) << "what the gone screen showed is still held";
        EXPECT_TRUE(screen.expired()) << "the gone screen is still held";
        auto current = agent().currentPresentedFeatureVC();
        EXPECT_TRUE(!current || current != screen.lock()) << "the session still holds the gone screen";
        EXPECT_EQ(hostNav().view()->superview(), &hostWindow()) << "the host's view left its window";
    }
};

struct KindName {
    Shown kind;
    const char* name;
};
constexpr KindName kEveryKind[] = {
    {Shown::Question, "the chat's question over typed text"},
    {Shown::SignInPopup, "the sign-in popup of an anonymous Follow"},
    {Shown::Notice, "the notice of a message the service refused"},
    {Shown::Menu, "the profile's block and report menu"},
    {Shown::PictureSource, "the settings' menu of picture sources"},
    {Shown::Album, "the saved photos the settings' menu opened"},
    {Shown::GoneTopicNotice, "the notice of a chat-rooms topic that no longer exists"},
    {Shown::AccountChooser, "the Twitter account chooser"},
    {Shown::AccountsOnTheirWay, "the Twitter account chooser, the device's accounts still on their way"},
    {Shown::RatingNeeded, "Talk to Us's notice that feedback needs a rating"},
};

// Every kind, taken away by each of the host's ways but the tab bar's: nothing of the screen stays.
TEST_F(ShownThingsGo, EveryKindGoesWithItsScreenWhicheverWayTheHostTakesItAway) {
    ASSERT_NO_FATAL_FAILURE(startWithOlga());
    for (Away away : {Away::Pops, Away::PopsToRoot, Away::Dismisses}) {
        for (const auto& [kind, kindName] : kEveryKind) {
            SCOPED_TRACE(std::string(kindName) + ", " + awayName(away));
            // Only a person signed in is offered to block or report someone, or has settings.
            const bool signsIn = kind == Shown::Menu || kind == Shown::PictureSource || kind == Shown::Album;
            if (signsIn) {
                ASSERT_TRUE(accounts::signUp("bea.baker@example.org", "Bea Baker") ||
                            accounts::logIn("bea.baker@example.org"));
                ASSERT_TRUE(settle());
            }
            auto screen = open(kind, away);
            ASSERT_TRUE(screen);
            std::weak_ptr<ui::ViewController> weak = screen;
            ASSERT_NO_FATAL_FAILURE(makeShow(kind, *screen));
            auto shown = whatShows(kind);
            ASSERT_FALSE(shown.expired());
            screen.reset();
            ASSERT_NO_FATAL_FAILURE(takeAway(away));
            if (kind == Shown::AccountsOnTheirWay) {
                ASSERT_NO_FATAL_FAILURE(allowTheDevicesTwitterAccounts());
                loop().advance(1);
                EXPECT_FALSE(sheetOnShow()) << "the chooser showed for a screen that went";
            }
            EXPECT_EQ(shownOverTheScreens(), 0u) << "it stays over the host's screens";
            ASSERT_NO_FATAL_FAILURE(expectNothingOf(weak, shown));
            svc.clearFaults();
            if (signsIn) {
                ASSERT_TRUE(accounts::logOut());
                ASSERT_TRUE(settle());
            }
            // Nobody was signed in by a chooser or popup of a gone screen.
            auto me = VelkoraAgentInternal::instance().velkoraUser();
            EXPECT_TRUE(me && me->isAnonymous()) << "a gone screen's question signed the person in";
            hostNav().popToRootViewController(false);
            loop().advance(1);
        }
    }
}

// The answer to a request the screen started arrives after the host took the screen away: the notice it
// would have shown stays away, the message the person sent is the session's to keep, and a chat opened
// again says why it was not sent.
TEST_F(ShownThingsGo, ALateFailureOfAGoneChatShowsNothingAndTheReopenedChatSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(startWithOlga());
    for (Away away : {Away::Pops, Away::Dismisses}) {
        SCOPED_TRACE(awayName(away));
        svc.addFault(Fault{"sendMessage", Fault::Kind::ErrorCode, "BAD_REQUEST", 500, 1.5, 1});
        auto screen = open(Shown::Notice, away);
        ASSERT_TRUE(screen);
        std::weak_ptr<ui::ViewController> weak = screen;
        const std::string text = std::string("Sent before ") + awayName(away);
        ASSERT_NO_FATAL_FAILURE(send(dynamic_cast<VelkoraChatOneViewController&>(*screen), text));
        screen.reset();
        ASSERT_NO_FATAL_FAILURE(takeAway(away));
        ASSERT_NO_FATAL_FAILURE(expectNothingOf(weak, {}));
        EXPECT_FALSE(noticeOnShow()) << "the gone chat's notice shows over the host";
        // The outbox holds what the service refused, for the person to try again.
        bool kept = false;
        for (const auto& e : VelkoraChatOutbox::instance().entriesFor(olga_))
            kept = kept || e->text == text;
        EXPECT_TRUE(kept) << "the refused message is lost";
        svc.clearFaults();

        auto again = open(Shown::Notice, Away::Pops);
        ASSERT_TRUE(again);
        ASSERT_TRUE(waitFor([&] { return dynamic_cast<VelkoraChatOneViewController&>(*again).loaded(); }));
        loop().advance(0.5);
        auto notice = noticeOnShow();
        ASSERT_TRUE(notice && notice->titleLabel()) << "the reopened chat does not say why the message was not sent";
        EXPECT_EQ(notice->titleLabel()->text(),
                  "The service did not take your message, so it was not sent. A tap on it tries again.");
        again.reset();
        hostNav().popToRootViewController(false);
        loop().advance(5);
    }
}

// A tab switch leaves the screen in its tab, but what it showed goes as a tap outside would; back on the
// tab, the screen works and asks again; when the host drops its tabs, the screen goes and nothing stays.
TEST_F(ShownThingsGo, ATabSwitchClosesWhatTheScreenShowedAndTheScreenAsksAgainOnItsTab) {
    serve(everyFeature());
    ASSERT_NO_FATAL_FAILURE(start());
    olga_ = svc.createUser(kApp, named("Olga", "Tester"));
    svc.sendMessage(kApp, olga_, myId(), "Hello from the trail");
    ASSERT_TRUE(settle());
    auto tabs = VelkoraTabBarController::create({VelkoraHostScreen::create("Home")});
    VelkoraApi::addInboxToTabBarController(tabs, 1);
    makeHostWindowWithTabs(tabs);
    ASSERT_TRUE(settle());
    auto& controller = *tabs->impl()->controller;
    auto& bar = *controller.tabBar();
    ASSERT_EQ(bar.itemButtons().size(), 2u);
    ASSERT_NO_FATAL_FAILURE(tapAndSettle(*bar.itemButtons()[1]));
    auto tabNav = std::dynamic_pointer_cast<ui::NavigationController>(controller.selectedViewController());
    ASSERT_TRUE(tabNav);
    auto chat = chatFromTheInbox(*tabNav);
    ASSERT_TRUE(chat) << "the row did not open the chat";
    std::weak_ptr<ui::ViewController> weak = chat;

    struct Row {
        Shown kind;
        const char* name;
        // A question holds the touches while it asks: the host's own code switches tabs then (on a push,
        // say). A notice takes none: the person taps the other tab.
        bool personTaps;
    };
    const Row rows[] = {{Shown::Question, "the question over typed text", false},
                        {Shown::Notice, "the notice of a refused message", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(makeShow(r.kind, *chat));
        auto shown = whatShows(r.kind);
        ASSERT_FALSE(shown.expired());
        if (r.personTaps) {
            ASSERT_NO_FATAL_FAILURE(tapAndSettle(*bar.itemButtons()[0]));
        } else {
            controller.setSelectedIndex(0);
            loop().advance(1);
        }
        EXPECT_EQ(controller.selectedIndex(), 0u);

        EXPECT_EQ(shownOverTheScreens(), 0u) << "it stays over the other tab";
        loop().advance(5);
        EXPECT_TRUE(shown.expired()) << "what the chat showed is still held";
        ASSERT_NO_FATAL_FAILURE(tapAndSettle(*bar.itemButtons()[1]));
        ASSERT_EQ(tabNav->topViewController(), chat) << "the chat left its tab";
        EXPECT_EQ(shownOverTheScreens(), 0u) << "it came back with the tab";
        svc.clearFaults();
    }
    // The chat still asks: typed text and Back ask again.
    ASSERT_NO_FATAL_FAILURE(makeShow(Shown::Question, *chat));
    auto shown = whatShows(Shown::Question);
    chat.reset();
    tabNav.reset();
    // The host drops its tabs for a screen of its own: the chat goes and nothing of it stays.
    auto nav = VelkoraNavigationController::create(VelkoraHostScreen::create("Home"));
    hostWindow_->setRootNavigationController(nav);
    tabs.reset();
    loop().advance(1);
    hostNav_ = nav;
    ASSERT_NO_FATAL_FAILURE(expectNothingOf(weak, shown));
}

// The host pushes a screen of its own over the chat while the chat asks over typed text, or while its notice
// shows: what the chat showed goes as a tap outside would, over the host's screen nothing of the chat is left
// to answer, and the typed text stays. Back on top, the chat asks again, and its Yes leaves the chat alone.
TEST_F(ShownThingsGo, AScreenPushedOverTheChatClosesWhatItShowedAndTheChatAsksAgainOnTop) {
    ASSERT_NO_FATAL_FAILURE(startWithOlga());
    for (Shown kind : {Shown::Question, Shown::Notice}) {
        SCOPED_TRACE(kind == Shown::Question ? "the question over typed text" : "the notice of a refused message");
        auto screen = open(kind, Away::Pops);
        ASSERT_TRUE(screen);
        auto chat = std::dynamic_pointer_cast<VelkoraChatOneViewController>(screen);
        ASSERT_TRUE(chat);
        ASSERT_NO_FATAL_FAILURE(makeShow(kind, *chat));
        auto shown = whatShows(kind);
        ASSERT_FALSE(shown.expired());
        const std::string typed = chat->sendMessageText()->text();

        auto trails = VelkoraHostScreen::create("Trails")->impl()->controller;
        hostNav().pushViewController(trails, false);
        loop().advance(1);
        ASSERT_EQ(hostNav().topViewController(), trails);
        EXPECT_EQ(shownOverTheScreens(), 0u) << "the chat's popup shows over the host's screen pushed over it";
        EXPECT_FALSE(shownPopup()) << "a question of the chat is there to answer over the host's screen";
        loop().advance(5);
        EXPECT_TRUE(shown.expired()) << "what the covered chat showed is still held";
        EXPECT_EQ(hostNav().viewControllers().size(), 3u) << "the host's stack changed under its screen";
        EXPECT_EQ(chat->sendMessageText()->text(), typed) << "the typed text went";

        hostNav().popViewController(false);
        loop().advance(1);
        ASSERT_EQ(hostNav().topViewController(), chat);
        EXPECT_EQ(shownOverTheScreens(), 0u) << "it came back with the chat";
        svc.clearFaults();
        if (kind == Shown::Question) {
            // Back asks again; Yes leaves the chat, and only the chat.
            ASSERT_NO_FATAL_FAILURE(tapOn(chat->backButton()));
            ASSERT_TRUE(shownPopup()) << "the chat asks nothing any more";
            ASSERT_TRUE(leavePopup(PopupExit::Ok));
            loop().advance(1);
            EXPECT_EQ(hostNav().viewControllers().size(), 1u) << "Yes did not leave the chat";
        } else {
            hostNav().popToRootViewController(false);
        }
        std::weak_ptr<ui::ViewController> weak = chat;
        chat.reset();
        screen.reset();
        trails.reset();
        ASSERT_NO_FATAL_FAILURE(expectNothingOf(weak, shown));
    }
}

// The menu in a popover the host hangs from a view of its own: a chat opened from it shows a notice, then a
// tap outside the popover closes the popover. The notice goes with the chat, and nothing of either stays.
TEST_F(ShownThingsGo, APopoverClosedByATapOutsideTakesItsScreensNoticeWithIt) {
    ASSERT_NO_FATAL_FAILURE(startWithOlga());
    auto anchor = VelkoraView::create({20, 30, 120, 40});
    hostWindow_->addView(anchor);
    Velkora::openMenuInPopoverWithRect({0, 0, 120, 40}, anchor);
    ASSERT_TRUE(settle());
    loop().advance(1);
    auto popover = agent().popover();
    ASSERT_TRUE(popover && popover->isPopoverVisible());
    auto menu = std::dynamic_pointer_cast<VelkoraViewController>(topOf(popover->contentViewController()));
    ASSERT_TRUE(menu && menu->velkoraNavController());
    auto menuNav = menu->velkoraNavController();
    // The inbox from its row, then the chat with Olga from the inbox's row.
    auto row = rowOf(*menu, "inbox");
    ASSERT_TRUE(row);
    ASSERT_NO_FATAL_FAILURE(tapAndSettle(*row));
    auto chat = chatFromTheInbox(*menuNav);
    ASSERT_TRUE(chat) << "the row did not open the chat";
    std::weak_ptr<ui::ViewController> weak = chat;
    ASSERT_NO_FATAL_FAILURE(makeShow(Shown::Notice, *chat));
    auto shown = whatShows(Shown::Notice);
    ASSERT_FALSE(shown.expired());
    chat.reset();
    row.reset();
    menu.reset();
    menuNav.reset();
    // The platform's tap outside a popover.
    ASSERT_TRUE(popover->tapOutside());
    popover.reset();
    loop().advance(1);
    EXPECT_EQ(shownOverTheScreens(), 0u) << "the notice stays after its popover closed";
    EXPECT_FALSE(agent().popover());
    svc.clearFaults();
    ASSERT_NO_FATAL_FAILURE(expectNothingOf(weak, shown));
}

} // namespace
} // namespace velkora::testing
