// Sending from the chat against velkora-service: every send a row of its own at once, in order and once;
// texts arrive as typed; stickers and photos; and nothing lost to the network or a refusal: a parked
// send goes once, a lost one goes again after the next poll unless the service holds it already, a
// refused one waits for a tap, and the unsent survive leaving the chat and a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "ChatFixture.h"
#include "conversations/VelkoraEnhancedKeyboardView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TouchRouter.h"
#include "server/utils/RequestText.h"
#include "shell/VelkoraDefaultOKPopupView.h"
#include "support/PopupDriver.h"
#include "support/Taps.h"
#include "support/Toasts.h"

namespace velkora::testing {
namespace {

using service::Fault;

class ChatSendingTest : public OfflineChatTest {
protected:
    // The rows' marks: "" sent, "sending", "not sent".
    std::vector<std::string> marks(const VelkoraChatOneViewController& screen) const {
        std::vector<std::string> out;
        for (const auto& m : screen.dataSource()->allMessages())
            switch (screen.dataSource()->sendState(m.get())) {
            case VelkoraChatSendState::Sending:
                out.push_back("sending");
                break;
            case VelkoraChatSendState::NotSent:
                out.push_back("not sent");
                break;
            default:
                out.push_back("");
            }
        return out;
    }
    std::vector<std::string> received(const std::string& user) const {
        std::vector<std::string> out;
        for (const auto& m : svc.messagesTo(kDemo, user))
            out.push_back(m.text);
        return out;
    }
    void typeAndSend(VelkoraChatOneViewController& screen, const std::string& text) {
        screen.sendMessageText()->setText(text);
        ASSERT_NO_FATAL_FAILURE(tapView(*screen.sendMessageButton()));
    }
    void sendPhoto(const std::shared_ptr<VelkoraChatOneViewController>& screen, const std::shared_ptr<ui::Image>& p) {
        auto pane = VelkoraUploadImageKeyboardView::initFromNibWithVC(screen, screen);
        ASSERT_TRUE(pane);
        ASSERT_TRUE(pane->pictureTaken(p));
    }
};

TEST_F(ChatSendingTest, TextsArriveAsTypedEachOnceAndInOrder) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    const std::vector<std::string> texts = {"&=?%#+", "two\nlines", "smile \xF0\x9F\x98\x80", "cafe\xCC\x81", "  "};
    for (const auto& t : texts)
        type(*screen, t);
    // Each send is its own row at once, marked until the service confirms it; the field is empty again.
    EXPECT_EQ(rows(*screen).size(), texts.size());
    EXPECT_EQ(marks(*screen), std::vector<std::string>(texts.size(), "sending"));
    EXPECT_EQ(screen->sendMessageText()->text(), "");
    type(*screen, "");
    ASSERT_TRUE(waitFor([&] { return received(olga).size() == texts.size(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(received(olga), texts);
    EXPECT_EQ(count("sendMessage"), texts.size());
    EXPECT_EQ(marks(*screen), std::vector<std::string>(texts.size(), ""));
    std::vector<std::string> mine;
    for (const auto& t : texts)
        mine.push_back("me:" + t);
    EXPECT_EQ(rows(*screen), mine);
    EXPECT_EQ(screen->dataSource()->totalNumberOfMessages(), static_cast<int>(texts.size()));
    EXPECT_FALSE(screen->activityIndicatorView()->isAnimating());
    // The same texts come back with the poll as the service's copies: no row twice.
    ASSERT_NO_FATAL_FAILURE(pollNow());
    EXPECT_EQ(rows(*screen), mine);
    // The inbox shows the last one at once.
    auto& chats = VelkoraChatsRepository::instance().userToChats();
    ASSERT_TRUE(chats.count(olga));
    EXPECT_EQ(chats.at(olga)->messages().front()->message(), std::optional<std::string>("  "));
}

// A message too long for one request line goes as a form, whole and once (797 and 1000 Chinese characters,
// 9000 letters). Only one longer than the service takes is said before sending, with by how many characters
// to shorten it, and it waits in the field.
TEST_F(ChatSendingTest, ALongMessageGoesWholeAndOneTooLongForTheServiceIsSaidBeforeSendingAndKept) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    // Chinese goes out as nine escaped bytes a character: 796 characters are the most one request line holds.
    std::string longest, nineHundred, thousand;
    for (size_t i = 0; i < kMaxMessageRequestBytes / 9; ++i)
        longest += "\xE4\xB8\xAD";
    for (int i = 0; i < 900; ++i)
        nineHundred += "\xE6\x97\xA5";
    for (int i = 0; i < 1000; ++i)
        thousand += "\xE8\xAA\x9E";
    const std::vector<std::string> texts = {longest, longest + "\xE4\xB8\xAD", nineHundred, thousand,
                                            std::string(9000, 'a')};
    for (const auto& t : texts) {
        type(*screen, t);
        EXPECT_FALSE(shownPopup());
    }
    ASSERT_TRUE(waitFor([&] { return received(olga).size() == texts.size(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(received(olga), texts);
    EXPECT_EQ(count("sendMessage"), texts.size());
    EXPECT_EQ(marks(*screen), std::vector<std::string>(texts.size(), ""));

    // 64 KB and a character more: said before anything goes, and nothing is lost.
    std::string tooLong;
    while (tooLong.size() < 64 * 1024)
        tooLong += "\xE4\xB8\xAD";
    type(*screen, tooLong);
    loop().advance(0.5);
    auto popup = shownPopup();
    ASSERT_TRUE(popup) << "nothing said of a text too long";
    ASSERT_TRUE(popup->titleLabel());
    EXPECT_EQ(popup->titleLabel()->text(), "Message Too Long");
    EXPECT_EQ(popup->messageLable()->text(), "This is 1 character longer than can be sent. Shorten it by that much to "
                                             "send it; what you wrote is kept.");
    EXPECT_EQ(rows(*screen).size(), texts.size());
    EXPECT_EQ(screen->sendMessageText()->text(), tooLong);
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("sendMessage"), texts.size());
    // Its button closes it.
    ASSERT_TRUE(leavePopup(PopupExit::Ok));
    loop().advance(1);
    EXPECT_FALSE(shownPopup());
}

// Under the host's own bar (the kit's panel hidden) there is no place beside the partner's picture: the
// screen's spinner must not turn on the messages, whose rows already say which are still on their way.
TEST_F(ChatSendingTest, UnderTheHostsOwnBarNoSpinnerTurnsOnTheMessages) {
    container_->topPanelHidden = true;
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    for (int i = 1; i <= 6; ++i)
        svc.sendMessageAt(kDemo, olga, userId_, "line " + std::to_string(i), 1700000000.0 + i);
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    ASSERT_EQ(rows(*screen).size(), 6u);
    networkGoes(false);
    type(*screen, "on its way");
    loop().advance(0.5);
    window_->layoutIfNeeded();
    ASSERT_EQ(marks(*screen).back(), "sending");
    const auto& spinner = *screen->activityIndicatorView();
    if (spinner.isAnimating() && !spinner.isHidden() && spinner.window()) {
        const ui::Rect spun = spinner.convertRectToView(spinner.bounds(), nullptr);
        for (const auto& cell : screen->messagesTable()->visibleCells())
            EXPECT_FALSE(spun.intersects(cell->convertRectToView(cell->bounds(), nullptr)))
                << "the spinner turns on a message";
    }
    networkGoes(true);
    ASSERT_TRUE(waitFor([&] { return received(olga).size() == 1; }) && settle());
    EXPECT_FALSE(spinner.isAnimating());
}

TEST_F(ChatSendingTest, AStickerGoesAsStickerAndTheTypedTextStays) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    screen->sendMessageText()->setText("half typed");
    const std::string sticker = svc.baseUrl() + "/pictures/stickers/doodles/3.png";
    screen->stickerSelected(sticker);
    ASSERT_TRUE(waitFor([&] { return svc.messagesTo(kDemo, olga).size() == 1; }) && quiet());
    EXPECT_EQ(svc.selectRows("SELECT content_type, message FROM messages WHERE recipient_user_id = ?", {olga}),
              (std::vector<std::vector<std::string>>{{"sticker", sticker}}));
    EXPECT_EQ(screen->sendMessageText()->text(), "half typed");
    EXPECT_EQ(screen->keyboardType(), 0);
    auto cell = std::dynamic_pointer_cast<VelkoraStickerMessageTableCell>(
        screen->messagesTable()->cellForRowAtIndexPath(ui::IndexPath::of(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->myStickerImageView()->image());
}

TEST_F(ChatSendingTest, OfflineASendWaitsParkedAndGoesOnceWhenTheNetworkReturns) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    networkGoes(false);
    svc.clearRequests();
    type(*screen, "while offline");
    loop().advance(2);
    EXPECT_EQ(marks(*screen), (std::vector<std::string>{"sending"}));
    EXPECT_EQ(count("sendMessage"), 0u);
    // The screen stays usable meanwhile.
    EXPECT_TRUE(screen->velkoraContentView()->isUserInteractionEnabled());
    networkGoes(true);
    ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{""}; }));
    ASSERT_TRUE(settle());
    ASSERT_NO_FATAL_FAILURE(pollNow());
    EXPECT_EQ(count("sendMessage"), 1u);
    EXPECT_EQ(received(olga), (std::vector<std::string>{"while offline"}));
}

TEST_F(ChatSendingTest, LostSendsGoAgainAfterThePollUnlessTheServiceHoldsThem) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    struct Case {
        const char* what;
        Fault::Kind kind;
        size_t resent; // sendMessage requests after the row showed as not sent
        int times;     // a lost connection is tried once more at once: only a second loss shows
    } cases[] = {
        {"dropped before it ran", Fault::Kind::Drop, 1, 2},
        {"ran, then the reply was lost", Fault::Kind::RunThenDrop, 0, 2},
        {"a server fault", Fault::Kind::HttpStatus, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string olga = makeUser(std::string("Olga ") + c.what);
        auto screen = openChat(olga);
        ASSERT_TRUE(screen);
        svc.addFault(Fault{"sendMessage", c.kind, "", 503, 0, c.times});
        const std::string text = std::string("lost: ") + c.what;
        type(*screen, text);
        ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{"not sent"}; }));
        EXPECT_EQ(rows(*screen), (std::vector<std::string>{"me:" + text}));
        ASSERT_TRUE(settle());
        const size_t before = count("sendMessage");
        ASSERT_NO_FATAL_FAILURE(pollNow());
        ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{""}; }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(count("sendMessage") - before, c.resent) << [&] {
            std::string log;
            for (const auto& r : svc.requests())
                log += r.command + " " + r.query.substr(0, 160) + "\n";
            return log;
        }();
        EXPECT_EQ(received(olga), (std::vector<std::string>{text}));
        EXPECT_EQ(rows(*screen), (std::vector<std::string>{"me:" + text}));
        nav_.reset();
        window_.reset();
        screen_.reset();
    }
}

// The service stored a send whose reply was lost, and the chat is opened again before the outbox's own
// check: the chat shows the service's copy once (not beside the unsent row), and still once after the poll.
TEST_F(ChatSendingTest, ALostReplyTheServiceStoredShowsOnceWhenTheChatIsOpenedAgain) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    svc.addFault(Fault{"sendMessage", Fault::Kind::RunThenDrop, "", 503, 0, 2});
    type(*screen, "did it arrive?");
    ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{"not sent"}; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(received(olga), (std::vector<std::string>{"did it arrive?"}));
    screen.reset();
    screen_.reset();
    nav_.reset();
    window_.reset();

    auto again = openChat(olga);
    ASSERT_TRUE(again);
    EXPECT_EQ(rows(*again), (std::vector<std::string>{"me:did it arrive?"}));
    EXPECT_EQ(marks(*again), (std::vector<std::string>{""}));
    const size_t sends = count("sendMessage");
    ASSERT_NO_FATAL_FAILURE(pollNow());
    ASSERT_TRUE(settle());
    loop().advance(0.5);
    EXPECT_EQ(rows(*again), (std::vector<std::string>{"me:did it arrive?"}));
    EXPECT_EQ(marks(*again), (std::vector<std::string>{""}));
    EXPECT_EQ(count("sendMessage"), sends);
    EXPECT_EQ(received(olga), (std::vector<std::string>{"did it arrive?"}));
    EXPECT_EQ(VelkoraChatOutbox::instance().size(), 0u);
}

// The service stored a send whose reply was lost, the kit stopped, and the other person wrote more than a
// page of the chat meanwhile: the check after the restart reads back to the send's first try, finds the
// stored copy on an older page and does not send it a second time.
TEST_F(ChatSendingTest, ALostSendTheServiceStoredGoesOnceAfterARestartWhenAPageWasWrittenSince) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string me = *VelkoraServerClientAgent::instance().userId();
    const std::string olga = makeUser("Olga");
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    svc.addFault(Fault{"sendMessage", Fault::Kind::RunThenDrop, "", 503, 0, 2});
    type(*screen, "did it arrive?");
    ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{"not sent"}; }));
    ASSERT_TRUE(settle());
    ASSERT_EQ(received(olga), (std::vector<std::string>{"did it arrive?"}));
    for (int i = 0; i < 45; ++i)
        svc.sendMessage(kDemo, olga, me, "news " + std::to_string(i));
    // The kit stops: the box is read again from the documents folder.
    nav_.reset();
    window_.reset();
    screen.reset();
    screen_.reset();
    VelkoraChatOutbox::resetForTests();
    auto again = openChat(olga);
    ASSERT_TRUE(again);
    const size_t sends = count("sendMessage");
    ASSERT_NO_FATAL_FAILURE(pollNow());
    ASSERT_TRUE(waitFor([&] { return VelkoraChatOutbox::instance().size() == 0; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("sendMessage"), sends) << "the stored message was sent again";
    EXPECT_EQ(received(olga), (std::vector<std::string>{"did it arrive?"}));
}

TEST_F(ChatSendingTest, ARefusedSendWaitsForATapOnItsRow) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    svc.addFault(Fault{"sendMessage", Fault::Kind::HttpStatus, "", 414, 0, 1});
    type(*screen, "too long for the address");
    ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{"not sent"}; }));
    ASSERT_NO_FATAL_FAILURE(pollNow());
    loop().advance(5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("sendMessage"), 1u);
    EXPECT_EQ(marks(*screen), (std::vector<std::string>{"not sent"}));
    screen->didSelectRowAtIndexPath(*screen->messagesTable(), ui::IndexPath::of(0, 0));
    ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{""}; }));
    EXPECT_EQ(count("sendMessage"), 2u);
    EXPECT_EQ(received(olga), (std::vector<std::string>{"too long for the address"}));
}

// A row marked not sent says no more than that: a notice over the chat says why, and what comes of it,
// and the screen's spinner does not go on turning as if the message were still on its way.
TEST_F(ChatSendingTest, AFailedSendSaysWhyInANoticeAndTheSpinnerStops) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    struct Case {
        const char* what;
        Fault::Kind kind;
        int status, times;
        const char* notice;
    } cases[] = {
        {"the connection is lost", Fault::Kind::Drop, 0, 2,
         "There is no network connection, so your message was not sent. It goes by itself once you are online."},
        {"a server fault", Fault::Kind::HttpStatus, 503, 1,
         "The service had a problem, so your message was not sent. It goes again by itself in a moment."},
        {"a refusal", Fault::Kind::HttpStatus, 414, 1,
         "The service did not take your message, so it was not sent. A tap on it tries again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string olga = makeUser(std::string("Olga ") + c.what);
        auto screen = openChat(olga);
        ASSERT_TRUE(screen);
        svc.addFault(Fault{"sendMessage", c.kind, "", c.status, 0, c.times});
        type(*screen, std::string("not sent: ") + c.what);
        ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{"not sent"}; }));
        EXPECT_EQ(toastShowing(), c.notice);
        // It leaves the unsent row in sight.
        window_->layoutIfNeeded();
        const ui::View* notice = toastViewShowing();
        ASSERT_TRUE(notice);
        const ui::Rect over = notice->convertRectToView(notice->bounds(), nullptr);
        for (const auto& cell : screen->messagesTable()->visibleCells())
            EXPECT_FALSE(over.intersects(cell->convertRectToView(cell->bounds(), nullptr))) << "the notice hides a row";
        EXPECT_FALSE(screen->activityIndicatorView()->isAnimating());
        // The notice goes by itself.
        for (int i = 0; i < 10 && !toastShowing().empty(); ++i)
            loop().advance(1);
        EXPECT_EQ(toastShowing(), "");
        nav_.reset();
        window_.reset();
        screen_.reset();
    }
}

// The notices showing in any window.
int noticesShowing() {
    int n = 0;
    std::function<void(const ui::View&)> find = [&](const ui::View& v) {
        if (dynamic_cast<const VelkoraDefaultNotificationPopupView*>(&v) && !v.isHidden()) ++n;
        for (const auto& s : v.subviews())
            find(*s);
    };
    for (const auto& w : ui::Application::instance().windows())
        if (!w->isHidden()) find(*w);
    return n;
}

TEST_F(ChatSendingTest, FailuresInARowShowOneNoticeWithTheNewestCause) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    auto screen = openChat(makeUser("Olga"));
    ASSERT_TRUE(screen);
    svc.addFault(Fault{"sendMessage", Fault::Kind::HttpStatus, "", 414, 0, 1});
    svc.addFault(Fault{"sendMessage", Fault::Kind::HttpStatus, "", 503, 0, 1});
    ASSERT_NO_FATAL_FAILURE(typeAndSend(*screen, "first"));
    ASSERT_NO_FATAL_FAILURE(typeAndSend(*screen, "second"));
    int most = 0;
    ASSERT_TRUE(waitFor([&] {
        most = std::max(most, noticesShowing());
        return marks(*screen) == std::vector<std::string>(2, "not sent");
    }));
    most = std::max(most, noticesShowing());
    EXPECT_EQ(most, 1) << "notices laid over each other";
    EXPECT_EQ(toastShowing(),
              "The service had a problem, so your message was not sent. It goes again by itself in a moment.");
}

TEST_F(ChatSendingTest, TheNoticeGoesWithTheChatTheHostTakesAway) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    for (const auto& way : kHostTakesAwayWays) {
        SCOPED_TRACE(way.name);
        const std::string olga =
            makeUser(std::string("Olga ") + (way.how == HostTakesAway::Pops ? "popped" : "replaced"));
        auto screen = std::dynamic_pointer_cast<VelkoraChatOneViewController>(VelkoraScreenRegistry::instance().makeScreen(
            "chat", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(olga)}})));
        ASSERT_TRUE(screen);
        showForHostToTakeAway(way.how, screen, container_, nav_, window_);
        ASSERT_TRUE(waitFor([&] { return screen->loaded(); }));
        settleScreen();
        svc.addFault(Fault{"sendMessage", Fault::Kind::HttpStatus, "", 414, 0, 1});
        ASSERT_NO_FATAL_FAILURE(typeAndSend(*screen, "refused"));
        ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{"not sent"}; }));
        ASSERT_NE(toastShowing(), "");
        hostTakesAway(way.how, nav_, window_);
        screen_.reset();
        std::weak_ptr<VelkoraChatOneViewController> weak = screen;
        screen.reset();
        loop().advance(0.5);
        EXPECT_TRUE(weak.expired());
        EXPECT_EQ(toastShowing(), "") << "the chat's notice stays over the host's screen";
        nav_.reset();
        window_.reset();
    }
}

// A send that fails while a screen of the host covers the chat is told when the person comes back to the
// chat: not over the covering screen, not never. Told once, the next return says nothing again.
TEST_F(ChatSendingTest, AFailureWhileTheChatIsCoveredIsToldOnTheReturn) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    auto screen = openChat(makeUser("Olga"));
    ASSERT_TRUE(screen);
    svc.addFault(Fault{"sendMessage", Fault::Kind::Delay, "", 500, 600, 1});
    svc.addFault(Fault{"sendMessage", Fault::Kind::HttpStatus, "", 414, 0, 1});
    ASSERT_NO_FATAL_FAILURE(typeAndSend(*screen, "while covered"));
    ASSERT_TRUE(waitFor([&] { return !svc.requestsFor("sendMessage").empty(); }));
    // The send is still held by the service when the chat is covered: the loop cannot settle yet.
    auto cover = [&] {
        nav_->pushViewController(std::make_shared<ui::ViewController>(), false);
        loop().advance(0.5);
        window_->layoutIfNeeded();
    };
    auto comeBack = [&] {
        nav_->popViewController(false);
        settleScreen();
    };
    cover();
    svc.releaseDelays();
    ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{"not sent"}; }));
    settleScreen();
    EXPECT_EQ(toastShowing(), "") << "the chat's notice shows over the screen that covers it";

    comeBack();
    EXPECT_EQ(toastShowing(), "The service did not take your message, so it was not sent. A tap on it tries again.");
    EXPECT_EQ(noticesShowing(), 1);
    for (int i = 0; i < 10 && !toastShowing().empty(); ++i)
        loop().advance(1);
    EXPECT_EQ(toastShowing(), "");

    cover();
    comeBack();
    EXPECT_EQ(toastShowing(), "") << "the same failure told again";
    EXPECT_EQ(marks(*screen), std::vector<std::string>{"not sent"});
}

TEST_F(ChatSendingTest, AnUnsentRowSurvivesLeavingTheChatAndARestart) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    svc.addFault(Fault{"sendMessage", Fault::Kind::ErrorCode, "BAD_REQUEST", 500, 0, 1});
    type(*screen, "keep me");
    ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{"not sent"}; }));
    // Away and back: the row is there again.
    nav_.reset();
    window_.reset();
    screen.reset();
    screen_.reset();
    screen = openChat(olga);
    ASSERT_TRUE(screen);
    EXPECT_EQ(rows(*screen), (std::vector<std::string>{"me:keep me"}));
    EXPECT_EQ(marks(*screen), (std::vector<std::string>{"not sent"}));
    // A restart reads the box from the documents folder.
    nav_.reset();
    window_.reset();
    screen.reset();
    screen_.reset();
    VelkoraChatOutbox::resetForTests();
    screen = openChat(olga);
    ASSERT_TRUE(screen);
    EXPECT_EQ(rows(*screen), (std::vector<std::string>{"me:keep me"}));
    // The chat opened after the restart says why, as it did when the service refused it.
    EXPECT_EQ(toastShowing(),
              "The service did not take your message, so it was not sent. A tap on it tries again.");
    screen->didSelectRowAtIndexPath(*screen->messagesTable(), ui::IndexPath::of(0, 0));
    ASSERT_TRUE(waitFor([&] { return received(olga).size() == 1; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(received(olga), (std::vector<std::string>{"keep me"}));
    EXPECT_EQ(VelkoraChatOutbox::instance().size(), 0u);
}

TEST_F(ChatSendingTest, ALostMessageGoesOnTheNetworksReturnWithNoChatOnScreen) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    // Twice: a lost connection is tried once more at once.
    svc.addFault(Fault{"sendMessage", Fault::Kind::Drop, "", 500, 0, 2});
    type(*screen, "on its own");
    ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{"not sent"}; }));
    nav_.reset();
    window_.reset();
    screen.reset();
    screen_.reset();
    ASSERT_NO_FATAL_FAILURE(pollNow());
    ASSERT_TRUE(waitFor([&] { return received(olga).size() == 1; }));
    EXPECT_EQ(received(olga), (std::vector<std::string>{"on its own"}));
}

TEST_F(ChatSendingTest, APhotoGoesWholeWithItsSmallCopyAndAFailedUploadIsKeptAndSentOnce) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    svc.addFault(Fault{"sendImageMessage", Fault::Kind::HttpStatus, "", 500, 0, 1});
    screen->imageSelected(picture(800, 400));
    ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{"not sent"}; }));
    // The row keeps the photo and the screen stays usable.
    EXPECT_TRUE(screen->velkoraContentView()->isUserInteractionEnabled());
    auto cell = std::dynamic_pointer_cast<VelkoraImageMessageTableCell>(
        screen->messagesTable()->cellForRowAtIndexPath(ui::IndexPath::of(0, 0)));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->myImageView()->image());
    EXPECT_EQ(cell->myImageView()->image()->size(), (ui::Size{200, 100}));
    ASSERT_NO_FATAL_FAILURE(pollNow());
    ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{""}; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("sendImageMessage"), 2u);
    const auto stored =
        svc.selectRows("SELECT content_type, extra_data FROM messages WHERE recipient_user_id = ?", {olga});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0], "image");
    EXPECT_FALSE(stored[0][1].empty()) << "the small copy went with it";
    const std::string url = screen->dataSource()->allMessages().front()->message().value_or("");
    EXPECT_NE(url.find("/images/"), std::string::npos);
}

// What is sent twice on purpose is two messages, also when the second's connection was lost before the
// service ran it: the check after the poll does not take the first's stored copy for the second. Words and
// photos alike; the second photo's row keeps its own picture.
TEST_F(ChatSendingTest, TheSameThingSentTwiceArrivesTwiceWhenTheSecondWasLostBeforeItRan) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    struct Case {
        const char* name;
        const char* command;
        std::function<void(const std::shared_ptr<VelkoraChatOneViewController>&)> first, second;
    };
    const Case cases[] = {
        {"words", "sendMessage", [&](const auto& s) { typeAndSend(*s, "ok"); },
         [&](const auto& s) { typeAndSend(*s, "ok"); }},
        {"photos", "sendImageMessage", [&](const auto& s) { sendPhoto(s, picture(400, 300, "#3B82F6")); },
         [&](const auto& s) { sendPhoto(s, picture(300, 400, "#EF4444")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string other = makeUser(std::string("Olga ") + c.name);
        auto screen = openChat(other);
        ASSERT_TRUE(screen);
        c.first(screen);
        ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{""}; }));
        ASSERT_TRUE(settle());
        loop().advance(2);
        // Lost each time before it ran: the connection's own quick re-sends too.
        svc.addFault(Fault{c.command, Fault::Kind::Drop, "", 500, 0, 6});
        c.second(screen);
        ASSERT_TRUE(waitFor([&] { return marks(*screen) == std::vector<std::string>{"", "not sent"}; }));
        ASSERT_TRUE(settle());
        svc.clearFaults();
        ASSERT_NO_FATAL_FAILURE(pollNow());
        ASSERT_TRUE(waitFor([&] { return VelkoraChatOutbox::instance().size() == 0; }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(marks(*screen), (std::vector<std::string>{"", ""}));
        EXPECT_EQ(svc.messagesTo(kDemo, other).size(), 2u) << "the person saw both go";
        const auto rows = screen->dataSource()->allMessages();
        ASSERT_EQ(rows.size(), 2u);
        if (std::string(c.name) == "photos") {
            EXPECT_NE(rows[0]->message().value_or("a"), rows[1]->message().value_or("b"))
                << "the second row shows the first photo's address";
        }
    }
}

// A send the service is slow to store, the kit stops meanwhile and the other person writes more than a
// page: after the restart the box sends it again, and the slow one is stored at last. It arrives once.
TEST_F(ChatSendingTest, ASendStoredLateAfterAKitRestartArrivesOnce) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string me = *VelkoraServerClientAgent::instance().userId();
    const std::string olga = makeUser("Olga");
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    svc.addFault(Fault{"sendMessage", Fault::Kind::Delay, "", 500, 300, 1});
    ASSERT_NO_FATAL_FAILURE(typeAndSend(*screen, "are you there?"));
    ASSERT_TRUE(waitFor([&] { return count("sendMessage") == 1; }));
    // The kit stops; the box is read again from the documents folder.
    nav_.reset();
    window_.reset();
    screen.reset();
    screen_.reset();
    VelkoraChatOutbox::resetForTests();
    for (int i = 0; i < 25; ++i)
        svc.sendMessage(kDemo, olga, me, "news " + std::to_string(i));
    auto again = std::dynamic_pointer_cast<VelkoraChatOneViewController>(VelkoraScreenRegistry::instance().makeScreen(
        "chat", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(olga)}})));
    ASSERT_TRUE(again);
    show(again);
    screen_ = again;
    loop().advance(1);
    const size_t polls = count("update");
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitFor([&] { return count("update") > polls; }));
    ASSERT_TRUE(waitFor([&] { return count("sendMessage") >= 2 && VelkoraChatOutbox::instance().size() == 0; }));
    // The slow request is stored at last.
    svc.releaseDelays();
    loop().advance(1);
    ASSERT_TRUE(settle());
    std::vector<std::string> mine;
    for (const auto& m : svc.messagesTo(kDemo, olga))
        if (m.sender == me) mine.push_back(m.text);
    EXPECT_EQ(mine, (std::vector<std::string>{"are you there?"}));
}

// The kit stamps a confirmed send with its reckoning of the service's clock, to the second: a reply the
// service stored in the same second as the sends, after them, may carry a stamp earlier than some of them.
// Whatever the stamps, the chat shows the messages in the order the service numbered them, the person's
// own sends in the order they were made, and the chat opened again shows the same order.
TEST_F(ChatSendingTest, OwnSendsKeepTheServicesOrderAroundRepliesOfTheSameSecond) {
    struct Case {
        const char* name;
        std::vector<std::string> sends; // what the person sends, in order: "text", "photo", "sticker"
        bool replyBetween;              // a reply comes with a poll while the second send is on its way
    };
    const Case cases[] = {
        {"the text's reply first", {"text", "photo", "sticker"}, false},
        {"the photo's reply first", {"photo", "text", "sticker"}, false},
        {"a poll between", {"text", "photo", "sticker"}, true},
    };
    ASSERT_NO_FATAL_FAILURE(startChatting());
    // The service's clock is moved below: the tests after this one find it back, however this one ends.
    struct ClockBack {
        service::Service& svc;
        ~ClockBack() { svc.setClockOffset(0); }
    } clockBack{svc};
    const std::string me = *VelkoraServerClientAgent::instance().userId();
    const std::string sticker = svc.baseUrl() + "/pictures/stickers/smileys/1.png";
    const std::string reply = svc.baseUrl() + "/pictures/stickers/smileys/3.png";
    auto wallNow = [] {
        using namespace std::chrono;
        return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
    };
    // The kit's reckoning of the service's clock, as a confirmed send is stamped.
    auto kitNow = [&] { return loop().now() + VelkoraServerApi::getServerTimeDiff(loop().now()); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mira = makeUser("Mira");
        auto screen = openChat(mira);
        ASSERT_TRUE(screen);
        // "me:photo", "other:sticker"...: the table's rows, and the service's conversation by change number.
        auto kind = [](const std::string& type) {
            return type == "image" ? std::string("photo") : type == "sticker" ? std::string("sticker") : "text";
        };
        auto shown = [&] {
            std::vector<std::string> out;
            for (const auto& m : screen->dataSource()->allMessages())
                out.push_back(std::string(VelkoraChatOneTableCell::isMine(*m) ? "me:" : "other:") +
                              kind(m->contentType().value_or("")));
            return out;
        };
        auto numbered = [&] {
            std::vector<std::string> out;
            for (const auto& r :
                 svc.selectRows("SELECT sender_user_id, content_type FROM messages WHERE app_id = ? AND "
                                "((sender_user_id = ? AND recipient_user_id = ?) OR (sender_user_id = ? AND "
                                "recipient_user_id = ?)) ORDER BY change_number",
                                {kDemo, me, mira, mira, me}))
                out.push_back((r[0] == me ? "me:" : "other:") + kind(r[1]));
            return out;
        };
        // The newest second the service stamped in this conversation.
        auto lastStamp = [&] {
            const auto r = svc.selectRows("SELECT MAX(time) FROM messages WHERE app_id = ? AND (sender_user_id = ? OR "
                                          "recipient_user_id = ?)",
                                          {kDemo, mira, mira});
            return r.empty() || r[0][0].empty() ? 0.0 : std::floor(std::stod(r[0][0]));
        };
        auto send = [&](const std::string& what) {
            if (what == "text") {
                ASSERT_NO_FATAL_FAILURE(typeAndSend(*screen, "Thanks Mira! Here is the view from my balcony."));
            } else if (what == "photo") {
                ASSERT_NO_FATAL_FAILURE(sendPhoto(screen, picture(800, 400)));
            } else {
                screen->stickerSelected(sticker);
            }
        };
        auto allSent = [] { return VelkoraChatOutbox::instance().size() == 0; };
        // The kit's reckoning starts level with the service's clock.
        if (const double behind = wallNow() - kitNow(); behind > 0) loop().advance(behind);
        ASSERT_NO_FATAL_FAILURE(send(c.sends[0]));
        ASSERT_TRUE(waitFor(allSent) && settle());
        const double firstStamp = *screen->dataSource()->allMessages().back()->time();
        // The replies are stored in the second after the first send's stamp, which stays before them.
        double replyAt = std::max(std::floor(firstStamp) + 1, lastStamp());
        // From then on the service stamps no earlier than the replies' second.
        auto serviceReachesReplies = [&] { svc.setClockOffset(std::max(0.0, replyAt + 0.1 - wallNow())); };
        if (c.replyBetween) {
            const char* command = c.sends[1] == "photo" ? "sendImageMessage" : "sendMessage";
            const size_t asked = count(command);
            svc.addFault(Fault{command, Fault::Kind::Delay, "", 500, 300, 1});
            ASSERT_NO_FATAL_FAILURE(send(c.sends[1]));
            ASSERT_TRUE(waitFor([&] { return count(command) == asked + 1; }));
            svc.sendMessageAt(kDemo, mira, me, reply, replyAt, "sticker");
            // Polled while the send is held: nothing settles until it goes.
            VelkoraServerApi::updateNow();
            ASSERT_TRUE(waitFor([&] { return shown().size() == 3; }));
            serviceReachesReplies();
        } else {
            serviceReachesReplies();
        }
        // The kit's clock passes into the replies' second before the other sends are confirmed.
        if (const double short_ = replyAt + 0.25 - kitNow(); short_ > 0) loop().advance(short_);
        if (c.replyBetween) {
            svc.releaseDelays();
        } else {
            ASSERT_NO_FATAL_FAILURE(send(c.sends[1]));
        }
        ASSERT_NO_FATAL_FAILURE(send(c.sends[2]));
        ASSERT_TRUE(waitFor(allSent) && settle());
        svc.sendMessageAt(kDemo, mira, me, reply, std::max(replyAt, lastStamp()), "sticker");
        ASSERT_NO_FATAL_FAILURE(pollNow());
        const size_t all = c.replyBetween ? 5 : 4;
        ASSERT_TRUE(waitFor([&] { return shown().size() == all; }) && quiet());
        std::vector<std::string> sent;
        for (const auto& s : c.sends)
            sent.push_back("me:" + s);
        std::vector<std::string> mine;
        for (const auto& row : shown())
            if (row.rfind("me:", 0) == 0) mine.push_back(row);
        EXPECT_EQ(mine, sent) << "own sends out of the order they were made";
        EXPECT_EQ(shown(), numbered());
        // The chat opened again reads the service's copies.
        nav_.reset();
        window_.reset();
        screen.reset();
        screen_.reset();
        screen = openChat(mira);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(quiet());
        EXPECT_EQ(shown(), numbered()) << "opened again";
        svc.setClockOffset(0);
    }
}

} // namespace
} // namespace velkora::testing
