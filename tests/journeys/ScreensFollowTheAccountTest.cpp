// Screens the person has open while the host moves the device to another account: each shows the account
// now on the device, whether the service answers about it at once, late, or not at all.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "JourneyFixture.h"
#include "conversations/VelkoraChatsHistoryViewController.h"
#include "conversations/VelkoraFeedbackViewController.h"
#include "conversations/VelkoraNewMessageChooserViewController.h"
#include "feed/VelkoraSuggestedUserViewController.h"
#include "people/VelkoraEditAboutViewController.h"
#include "people/VelkoraPanelProfileView.h"
#include "people/VelkoraUserPictureUploader.h"
#include "people/VelkoraUserProfileViewController.h"
#include "people/VelkoraUserSettingsViewController.h"
#include "platform/services/Device.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "quiz/VelkoraQuizPlayViewController.h"
#include "quiz/VelkoraQuizProfileViewController.h"
#include "quiz/VelkoraQuizzesViewController.h"
#include "shell/VelkoraPictureTaker.h"
#include "shell/VelkoraResizeableButton.h"
#include "support/AccountMoves.h"
#include "support/QuizQuestions.h"
#include "support/Taps.h"
#include "velkora/VelkoraUser.h"

namespace velkora::testing {
namespace {

using service::Fault;

class ScreensFollowTheAccount : public JourneyTest {
protected:
    static std::string me() { return VelkoraServerClientAgent::instance().userId().value_or(""); }
    template <class T> std::shared_ptr<T> find() const {
        for (const auto& c : hostNav().viewControllers())
            if (auto t = std::dynamic_pointer_cast<T>(c)) return t;
        return nullptr;
    }
    // The clock moves on by whole seconds, the polls and their answers with it. A request the kit sends
    // again on the clock is not waited for through the network.
    void passSeconds(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            loop().advance(1);
            loop().runUntil([] { return VelkoraServerClientAgent::instance().workingProtocolsWrappers().empty(); },
                            0.3);
        }
    }
    // Seconds pass until what a screen shows comes true, or a minute of the clock has gone: on a loaded
    // machine a reply can take longer than the short wait of one second.
    template <class Pred> bool passUntil(Pred shown) {
        for (int i = 0; i < 60 && !shown(); ++i) passSeconds(1);
        return shown();
    }
    std::string coins() const {
        auto home = find<VelkoraQuizProfileViewController>();
        return home ? home->coinsNumberLabel()->text() : "(no quiz home)";
    }
    std::string settingsName() const {
        auto settings = find<VelkoraUserSettingsViewController>();
        return settings ? settings->userNameTextField()->text() : "(no settings)";
    }
    std::string headerName() const {
        const auto& label = sidebarVC()->panelView()->nameLabel();
        return label ? label->text() : "(no label)";
    }
    bool headerSpins() const {
        const auto& spinner = sidebarVC()->activityIndicator();
        return spinner && spinner->isAnimating() && !spinner->isHidden();
    }
    void openQuizHome() {
        Velkora::openQuizWithNavigationController(publicNav(), true);
        ASSERT_TRUE(settle());
        loop().advance(1);
        ASSERT_TRUE(find<VelkoraQuizProfileViewController>()) << hostNav().topViewController()->className();
    }
    std::shared_ptr<VelkoraUserProfileViewController> openOwnProfile() {
        Velkora::openMyProfileWithNavigationController(publicNav(), true);
        EXPECT_TRUE(settle());
        loop().advance(1);
        auto profile = find<VelkoraUserProfileViewController>();
        EXPECT_TRUE(profile && profile->profileView()) << hostNav().topViewController()->className();
        return profile && profile->profileView() ? profile : nullptr;
    }
    // The own profile, then its settings button, as the person opens them.
    std::shared_ptr<VelkoraUserSettingsViewController> openOwnSettings() {
        auto profile = openOwnProfile();
        if (!profile || !profile->profileView()->settingsButton()) return nullptr;
        profile->profileView()->settingsButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        EXPECT_TRUE(settle());
        loop().advance(1);
        auto settings = find<VelkoraUserSettingsViewController>();
        EXPECT_TRUE(settings) << hostNav().topViewController()->className();
        return settings;
    }
};

TEST_F(ScreensFollowTheAccount, QuizHomeProfileAndSettingsFollowSignOutAndSignIn) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const std::string guest = me();
    svc.setUserCoins(kApp, guest, 40);
    ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
    const std::string nora = me();
    ASSERT_NE(nora, guest);
    svc.setUserCoins(kApp, nora, 700);

    ASSERT_NO_FATAL_FAILURE(openQuizHome());
    passSeconds(60);
    ASSERT_EQ(coins(), "700");
    ASSERT_TRUE(openOwnSettings());
    auto profile = find<VelkoraUserProfileViewController>();
    EXPECT_EQ(settingsName(), "Nora Newman");

    ASSERT_TRUE(accounts::logOut());
    ASSERT_EQ(me(), guest);
    passUntil([&] { return coins() == "40"; });
    EXPECT_EQ(coins(), "40") << "the quiz home still shows the coins of the account the device left";
    EXPECT_EQ(settingsName(), "");
    EXPECT_NE(profile->nameLabel()->text().find("Nora"), 0u) << profile->nameLabel()->text();
    passSeconds(40);
    EXPECT_EQ(coins(), "40") << "after polls";

    ASSERT_TRUE(accounts::logIn("nora@example.org"));
    ASSERT_EQ(me(), nora);
    passUntil([&] { return coins() == "700"; });
    EXPECT_EQ(coins(), "700");
    EXPECT_EQ(settingsName(), "Nora Newman");
    passSeconds(40);
    EXPECT_EQ(coins(), "700") << "after polls";
    EXPECT_EQ(settingsName(), "Nora Newman") << "after polls";
    EXPECT_EQ(profile->nameLabel()->text(), "Nora N.") << "the own profile below the settings";
}

// The guest has the quiz home open when the host signs in to an account with other coins.
TEST_F(ScreensFollowTheAccount, QuizHomeOpenWhenTheHostSignsIn) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const std::string guest = me();
    ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
    const std::string nora = me();
    svc.setUserCoins(kApp, nora, 700);
    ASSERT_TRUE(accounts::logOut());
    ASSERT_EQ(me(), guest);
    svc.setUserCoins(kApp, guest, 40);
    ASSERT_NO_FATAL_FAILURE(openQuizHome());
    passSeconds(60);
    ASSERT_EQ(coins(), "40");
    ASSERT_TRUE(accounts::logIn("nora@example.org"));
    ASSERT_EQ(me(), nora);
    passSeconds(40);
    EXPECT_EQ(coins(), "700") << "the quiz home shows the guest's coins after the sign-in";
}

// The settings are open on Bea's account; the host signs out and logs in to Nora's, whose data comes late.
TEST_F(ScreensFollowTheAccount, SettingsShowTheAccountLoggedInElsewhereOnceItsDataComes) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const std::string guest = me();
    ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
    const std::string nora = me();
    ASSERT_TRUE(accounts::logOut());
    ASSERT_TRUE(accounts::signUp("bea@example.org", "Bea Baker"));
    ASSERT_TRUE(openOwnSettings());
    ASSERT_EQ(settingsName(), "Bea Baker");

    ASSERT_TRUE(accounts::logOut());
    ASSERT_EQ(me(), guest);
    EXPECT_EQ(settingsName(), "");

    svc.addFault({"getUserData", Fault::Kind::Delay, "", 0, 30, 1});
    svc.clearRequests();
    int answered = 0;
    VelkoraUser::loginWithEmail("nora@example.org", "secret1", [&](std::shared_ptr<VelkoraUser>, bool) { ++answered; });
    ASSERT_TRUE(waitFor([&] { return me() == nora && !svc.requestsFor("getUserData").empty(); }));
    loop().advance(1);
    sidebarVC()->openPanel();
    loop().advance(1);
    // The log-in's answer names no one: until her data comes, nothing shows the account the device left,
    // and the header says it is on its way.
    EXPECT_EQ(settingsName(), "");
    EXPECT_EQ(headerName(), "");
    EXPECT_TRUE(headerSpins());

    svc.releaseDelays();
    ASSERT_TRUE(waitFor([&] { return answered > 0; }));
    passUntil([&] { return headerName() == "Nora N."; });
    EXPECT_EQ(headerName(), "Nora N.");
    EXPECT_EQ(settingsName(), "Nora Newman") << "once her data has come";
}

// The person is writing Nora's bio when the host signs her out: the editor goes, and the words are never
// saved as the guest's bio.
TEST_F(ScreensFollowTheAccount, ABioBeingWrittenWhenTheHostSignsOutIsNotSavedAsTheNextAccounts) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const std::string guest = me();
    ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
    auto profile = openOwnProfile();
    ASSERT_TRUE(profile && profile->profileView()->editAboutButton());
    tapView(*profile->profileView()->editAboutButton());
    loop().advance(1);
    auto editor = std::dynamic_pointer_cast<VelkoraEditAboutViewController>(hostNav().presentedViewController());
    ASSERT_TRUE(editor && editor->aboutTextView());
    ASSERT_TRUE(editor->aboutTextView()->becomeFirstResponder());
    ASSERT_TRUE(editor->aboutTextView()->insertText("Nora's words"));

    ASSERT_TRUE(accounts::logOut());
    ASSERT_EQ(me(), guest);
    passSeconds(1);
    EXPECT_FALSE(hostNav().presentedViewController()) << "the editor of the account that left stays open";
    // Done, had it stayed, would save what it holds.
    if (editor->doneButton() && editor->doneButton()->window()) tapView(*editor->doneButton());
    passSeconds(1);
    EXPECT_EQ(svc.userColumn(kApp, guest, "custom_string1"), "");
    EXPECT_EQ(agent().velkoraUser()->customString1().value_or(""), "");
}

// Lists made for one account (whom it may follow, whom it may write to) do not outlive it: the suggestions
// are asked for again, and the chooser of a new message leaves for the inbox beneath it.
TEST_F(ScreensFollowTheAccount, SuggestionsAndTheMessageChooserAreTheAccountsNowOnTheDevice) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const std::string guest = me();
    service::UserFields ana, tom;
    ana.firstName = "Ana";
    tom.firstName = "Tom";
    const std::string anaId = svc.createUser(kApp, ana), tomId = svc.createUser(kApp, tom);
    ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
    svc.pinSuggestions(kApp, me(), {anaId});
    svc.pinSuggestions(kApp, guest, {tomId});

    auto suggestions = std::dynamic_pointer_cast<VelkoraSuggestedUserViewController>(
        VelkoraScreenRegistry::instance().makeScreen("suggestedUsers"));
    ASSERT_TRUE(suggestions);
    hostNav().pushViewController(suggestions, false);
    passSeconds(2);
    ASSERT_EQ(suggestions->users().size(), 1u);
    ASSERT_EQ(suggestions->users()[0]->userId(), std::optional(anaId));

    Velkora::openInboxWithNavigationController(publicNav(), true);
    passSeconds(2);
    auto inbox = find<VelkoraChatsHistoryViewController>();
    ASSERT_TRUE(inbox && inbox->addMessageButton());
    tapView(*inbox->addMessageButton());
    passSeconds(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<VelkoraNewMessageChooserViewController>(hostNav().topViewController()));

    ASSERT_TRUE(accounts::logOut());
    passSeconds(2);
    EXPECT_TRUE(hostNav().topViewController() == inbox) << hostNav().topViewController()->className();
    ASSERT_EQ(suggestions->users().size(), 1u) << "the suggestions of the account that left";
    EXPECT_EQ(suggestions->users()[0]->userId(), std::optional(tomId));
}

// Talk to Us names who the message goes from: after the host's sign-in and sign-out, the account that
// would send it.
TEST_F(ScreensFollowTheAccount, TalkToUsNamesTheAccountTheMessageWouldGoFrom) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    Velkora::openTalkToUsWithNavigationController(publicNav(), true);
    passSeconds(2);
    std::shared_ptr<VelkoraFeedbackTalkToUsViewController> talk;
    for (auto screen = hostNav().topViewController(); screen && !talk; screen = screen->presentedViewController())
        talk = std::dynamic_pointer_cast<VelkoraFeedbackTalkToUsViewController>(screen);
    ASSERT_TRUE(talk && talk->userDetailsView() && talk->userName());
    EXPECT_TRUE(talk->userDetailsView()->isHidden()) << "a guest sends without a name";

    ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
    passSeconds(2);
    EXPECT_FALSE(talk->userDetailsView()->isHidden());
    EXPECT_EQ(talk->userName()->text(), "Nora Newman");
    ASSERT_TRUE(accounts::logOut());
    passSeconds(2);
    EXPECT_TRUE(talk->userDetailsView()->isHidden()) << talk->userName()->text();
}

// A name saved from the settings while the service is slow, the host moving the device to another account
// before the answer: the save lands on the account that made it, on the service and on the device.
TEST_F(ScreensFollowTheAccount, ASaveInFlightAcrossAnAccountChangeStaysWithItsAccount) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    ASSERT_TRUE(accounts::signUp("bea@example.org", "Bea Baker"));
    const std::string bea = me();
    ASSERT_TRUE(accounts::logOut());
    ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
    const std::string nora = me();
    auto settings = openOwnSettings();
    ASSERT_TRUE(settings);
    settings->userNameTextField()->setText("Nora Renamed");
    svc.addFault({"setUserData", Fault::Kind::Delay, "", 0, 30, 1});
    settings->updateButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return !svc.requestsFor("setUserData").empty(); }));
    int moves = 0;
    VelkoraUser::logout([&](std::shared_ptr<VelkoraUser>, bool) { ++moves; });
    ASSERT_TRUE(waitFor([&] { return moves == 1; }));
    VelkoraUser::loginWithEmail("bea@example.org", "secret1", [&](std::shared_ptr<VelkoraUser>, bool) { ++moves; });
    ASSERT_TRUE(waitFor([&] { return moves == 2; }));
    ASSERT_EQ(me(), bea);
    svc.releaseDelays();
    settle();
    passSeconds(10);
    EXPECT_EQ(svc.userColumn(kApp, nora, "first_name"), "Nora Renamed");
    EXPECT_EQ(svc.userColumn(kApp, bea, "first_name"), "Bea Baker");
    EXPECT_EQ(agent().velkoraUser()->firstName().value_or(""), "Bea Baker");
    EXPECT_NE(settingsName(), "Nora Renamed");
}

// The host logs in or out and the service fails its one answer about the account now on the device: the
// host still hears how its call went, once; the sidebar's header does not spin for ever; and the data is
// asked for again until it comes.
TEST_F(ScreensFollowTheAccount, UserDataThatDoesNotComeLeavesNoCallerWaiting) {
    struct Heard {
        int times = 0;
        std::string atCase = "(never)";
    };
    static std::string currentCase;
    const struct {
        const char* name;
        Fault fault;
        bool logIn; // else a log-out
    } cases[] = {
        {"log-in, error reply", Fault{"getUserData", Fault::Kind::ErrorCode, "SERVICE_DOWN", 0}, true},
        {"log-out, error reply", Fault{"getUserData", Fault::Kind::ErrorCode, "SERVICE_DOWN", 0}, false},
        {"log-in, HTTP 500", Fault{"getUserData", Fault::Kind::HttpStatus, "", 500}, true},
        {"log-out, lost reply", Fault{"getUserData", Fault::Kind::RunThenDrop, "", 0}, false},
    };
    ASSERT_NO_FATAL_FAILURE(startHost());
    const std::string guest = me();
    ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
    const std::string nora = me();
    ASSERT_TRUE(accounts::logOut());
    sidebarVC()->openPanel();
    loop().advance(1);
    std::vector<std::shared_ptr<Heard>> all;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        currentCase = c.name;
        // Start from the other side of the move.
        if (c.logIn && me() != guest) {
            ASSERT_TRUE(accounts::logOut());
        }
        if (!c.logIn && me() != nora) {
            ASSERT_TRUE(accounts::logIn("nora@example.org"));
        }
        loop().advance(1);
        svc.clearRequests();
        svc.addFault(c.fault);
        auto heard = std::make_shared<Heard>();
        all.push_back(heard);
        auto done = [heard](std::shared_ptr<VelkoraUser>, bool) {
            ++heard->times;
            heard->atCase = currentCase;
        };
        if (c.logIn)
            VelkoraUser::loginWithEmail("nora@example.org", "secret1", done);
        else
            VelkoraUser::logout(done);
        ASSERT_TRUE(waitFor([&] { return me() == (c.logIn ? nora : guest); }));
        passSeconds(90);
        EXPECT_EQ(heard->times, 1) << "the host's completion ran " << heard->times << " times";
        EXPECT_FALSE(headerSpins()) << "the sidebar header still spins after 90 s";
        EXPECT_EQ(headerName(), c.logIn ? "Nora N." : "") << "the data was not asked for again";
        svc.clearFaults();
    }
    // Each call is answered in its own case, never by a later change of account.
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i]->atCase, std::string(cases[i].name)) << cases[i].name;
}

// A game is the account's that began it: the host signing out or in mid-game ends it, and its points are
// posted as no other account's.
TEST_F(ScreensFollowTheAccount, PointsWonInAGameAreNeverPostedAsTheNextAccounts) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const std::string guest = me();
    ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
    const std::string nora = me();
    const int64_t quizId =
        svc.addQuiz(kApp, "{\"name\":\"Q quiz\",\"questions\":[" + timedQuizQuestion(1) + "," + timedQuizQuestion(2) +
                              "," + timedQuizQuestion(3) + "],\"reserves\":[]}");
    for (const bool signOut : {true, false}) {
        SCOPED_TRACE(signOut ? "Nora signed out mid-game" : "Nora logged in over the guest's game");
        // Played from the quiz home, as its rows open a game.
        ASSERT_NO_FATAL_FAILURE(openQuizHome());
        auto made = VelkoraScreenRegistry::instance().makeScreen(
            "quiz", foundation::Value(foundation::Dictionary{
                        {VelkoraScreenArguments::kOpenedAs,
                         foundation::Value(VelkoraScreenArguments::kOpenedInNavigation)},
                        {VelkoraScreenArguments::kObject1, foundation::Value(quizId)}}));
        auto game = std::dynamic_pointer_cast<VelkoraQuizPlayViewController>(made);
        ASSERT_TRUE(game);
        hostNav().pushViewController(game, false);
        ASSERT_TRUE(waitFor([&] { return game->quiz() != nullptr; }));
        passSeconds(1);
        ASSERT_TRUE(game->answerButtonsArray()[0].button);
        tapView(*game->answerButtonsArray()[0].button);
        passSeconds(3);
        ASSERT_GT(game->currentScore(), 0);

        const std::string next = signOut ? guest : nora;
        if (signOut)
            ASSERT_TRUE(accounts::logOut());
        else
            ASSERT_TRUE(accounts::logIn("nora@example.org"));
        ASSERT_EQ(me(), next);
        passSeconds(2);
        EXPECT_FALSE(hostNav().topViewController() == game) << "the game of the account that left goes on";
        // A wrong answer would end the game and post its points.
        if (game->view()->window() && game->answerButtonsArray()[1].button)
            tapView(*game->answerButtonsArray()[1].button);
        passSeconds(5);
        EXPECT_EQ(svc.userColumn(kApp, next, "score"), "0");
        while (hostNav().viewControllers().size() > 1) hostNav().popViewController(false);
        passSeconds(1);
    }
}

// Which quizzes are open is the account's: a quiz Nora unlocked is locked again for the guest after the
// host signs her out.
TEST_F(ScreensFollowTheAccount, AQuizOneAccountUnlockedIsLockedForTheNext) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const std::string guest = me();
    svc.addQuiz(kApp, R"({"name":"Locked One","locked":true,"coins":30,"questions":[]})");
    svc.addQuiz(kApp, R"({"name":"Open One","locked":false,"questions":[]})");
    ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
    svc.setUserCoins(kApp, me(), 100);
    passSeconds(60);
    ASSERT_GE(agent().velkoraUser()->coins(), 30);

    auto list = VelkoraQuizzesViewController::create();
    hostNav().pushViewController(list, false);
    const auto lockedRow = [&]() -> std::shared_ptr<VelkoraQuizCell> {
        list->quizzesTable()->layoutIfNeeded();
        for (size_t i = 0; i < list->quizzes().size(); ++i)
            if (list->quizzes()[i]->name() == "Locked One")
                return std::dynamic_pointer_cast<VelkoraQuizCell>(
                    list->quizzesTable()->cellForRowAtIndexPath(ui::IndexPath{0, static_cast<int>(i)}));
        return nullptr;
    };
    const auto actionTitle = [&] {
        auto cell = lockedRow();
        return cell ? cell->actionButton()->titleForState(ui::ControlStateNormal).value_or("") : "<no row>";
    };
    passUntil([&] { return actionTitle() != "<no row>"; });
    ASSERT_EQ(actionTitle(), "Unlock");
    tapView(*lockedRow()->actionButton());
    loop().advance(0.5);
    // The question's other button unlocks this one quiz.
    ASSERT_TRUE(leavePopup(PopupExit::Cancel)) << "no unlock question";
    passUntil([&] { return actionTitle() == "Play"; });
    ASSERT_EQ(actionTitle(), "Play");

    ASSERT_TRUE(accounts::logOut());
    ASSERT_EQ(me(), guest);
    passUntil([&] { return actionTitle() == "Unlock"; });
    EXPECT_EQ(actionTitle(), "Unlock") << "the guest is offered Nora's unlocked quiz to play";
}

// A picture on its way up from the settings when the host signs out: nothing of the upload waits on the
// screen for ever, and the picture is not offered to be saved as the guest's.
TEST_F(ScreensFollowTheAccount, APictureOnItsWayUpWhenTheHostSignsOutLeavesNoSpinner) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    auto picture = ui::Image::create(300, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            picture->setPixelAt(x, y, 0xFF2E7D32u + static_cast<uint32_t>((x * 7 + y) & 0xFF));
    const auto bytes = picture->pngData();
    services::Device::instance().update([&](services::DeviceProfile& p) {
        p.privacyAnswers[services::Prompt::Photos] = true;
        p.album = {{"me.png", std::string(bytes.begin(), bytes.end())}};
    });
    const std::string guest = me();
    ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
    auto settings = openOwnSettings();
    ASSERT_TRUE(settings);
    const auto spinners = [&] {
        int n = 0;
        std::function<void(const ui::View&)> walk = [&](const ui::View& v) {
            for (const auto& sub : v.subviews()) {
                if (auto a = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(sub))
                    n += a->isAnimating() && !a->isHidden();
                walk(*sub);
            }
        };
        walk(*settings->view());
        return n;
    };
    ASSERT_EQ(spinners(), 0);

    svc.addFault({"savePhoto", Fault::Kind::Delay, "", 0, 30, 1});
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*settings->userImageView()));
    loop().advance(0.5);
    ASSERT_TRUE(settings->pictureUploader() && settings->pictureUploader()->pictureTaker());
    auto taker = settings->pictureUploader()->pictureTaker();
    auto sheet = taker->actionSheet();
    ASSERT_TRUE(sheet && sheet->buttons().size() > size_t(VelkoraPictureTaker::kSavedPhotosAlbumButton));
    tapView(*sheet->buttons().at(size_t(VelkoraPictureTaker::kSavedPhotosAlbumButton)));
    loop().advance(1);
    auto picker = taker->picker();
    ASSERT_TRUE(picker && picker->viewIfLoaded());
    std::shared_ptr<ui::Button> thumbnail;
    std::function<void(const ui::View&)> findThumbnail = [&](const ui::View& v) {
        for (const auto& sub : v.subviews()) {
            if (auto b = std::dynamic_pointer_cast<ui::Button>(sub); b && !thumbnail && b->frame().width() == 78)
                thumbnail = b;
            findThumbnail(*sub);
        }
    };
    findThumbnail(*picker->view());
    ASSERT_TRUE(thumbnail);
    tapView(*thumbnail);
    loop().advance(1);
    ASSERT_TRUE(waitFor([&] { return !svc.requestsFor("savePhoto").empty(); }));
    loop().advance(1);
    ASSERT_EQ(spinners(), 1) << "the upload's spinner over the picture";

    int moves = 0;
    VelkoraUser::logout([&](std::shared_ptr<VelkoraUser>, bool) { ++moves; });
    ASSERT_TRUE(waitFor([&] { return moves == 1 && me() == guest; }));
    passSeconds(3);
    svc.releaseDelays();
    settle();
    passSeconds(30);
    EXPECT_EQ(spinners(), 0) << "a spinner over the guest's picture for ever";
    EXPECT_FALSE(settings->pictureUploader() && settings->pictureUploader()->uploadedImageUrl());
}

} // namespace
} // namespace velkora::testing
