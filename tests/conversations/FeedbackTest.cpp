// The feedback menu and talk to us against velkora-service and the social stand-ins: which rows the served
// configuration shows, their heights, connecting by the row's network, rating and sharing; the message
// that reaches the owner's inbox with its kind and stars, the popups after it, and a send that fails.
#include <regex>

#include "account/AccountFixture.h"
#include "conversations/VelkoraFeedbackViewController.h"
#include "platform/services/facebook/Dialogs.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextView.h"
#include "server/VelkoraProtocolWrapper.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "shell/VelkoraLazyImageView.h"
#include "support/TabletListColumn.h"
#include "support/Taps.h"
#include "support/TextContrast.h"
#include "velkora/VelkoraHost.h"

namespace feedback_test {

using namespace velkora;
using namespace velkora::testing;
using service::Fault;

namespace {

constexpr const char* kRateUrl = "https://apps.example/velkora-test/id284417350";
constexpr const char* kReviewPage = "https://store.example:9443/app/id284417350?action=write-review";

struct Closer : VelkoraFeedbackTalkToUsViewControllerDelegate {
    int closed = 0;
    void dismissTalkToUs() override { ++closed; }
};

struct PopoverContainer : RecordingContainer {
    bool isUsingPopover() override { return true; }
};

std::string feedbackConfiguration(bool rateUs, bool facebook, bool twitter) {
    auto flag = [](bool b) { return b ? "true" : "false"; };
    return std::string(
               R"({"appName":"Velkora Test","leadingColor":2060229,"enableTwitter":true,"enableFacebook":true,)") +
           R"("rateUrl":")" + kRateUrl + R"(","enableRateUs":)" + flag(rateUs) + R"(,"enableShareFacebook":)" +
           flag(facebook) + R"(,"enableShareTwitter":)" + flag(twitter) +
           R"(,"facebookInviteTitle":"Join me","facebookInviteLink":"https://demo.velkora.example/join",)"
           R"("facebookInviteDescription":"Play with me"})";
}

template <class T> void collect(ui::View& view, std::vector<std::shared_ptr<T>>& out) {
    for (const auto& sub : view.subviews()) {
        if (auto t = std::dynamic_pointer_cast<T>(sub)) out.push_back(t);
        collect(*sub, out);
    }
}
// Every view of a kind in every window, popups inside a screen's view included.
template <class T> std::vector<std::shared_ptr<T>> shownEverywhere() {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& w : ui::Application::instance().windows())
        collect(*w, out);
    return out;
}

class FeedbackTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        services::OutsideEndpoints::setBase(services::OutsideEndpoints::Service::Store, "https://store.example:9443");
    }
    void startWith(bool rateUs, bool facebook, bool twitter) {
        start(feedbackConfiguration(rateUs, facebook, twitter));
        loadMyData();
    }
    std::shared_ptr<VelkoraFeedbackViewController> openMenu() {
        auto menu = open<VelkoraFeedbackViewController>("feedback");
        if (menu) host->layoutIfNeeded();
        EXPECT_TRUE(menu && menu->optionsTable()) << "the interface file did not load";
        return menu && menu->optionsTable() ? menu : nullptr;
    }
    std::shared_ptr<VelkoraFeedbackViewCell> row(VelkoraFeedbackViewController& menu, int i) {
        host->layoutIfNeeded();
        return std::dynamic_pointer_cast<VelkoraFeedbackViewCell>(
            menu.optionsTable()->cellForRowAtIndexPath(ui::IndexPath::of(i, 0)));
    }
    std::shared_ptr<VelkoraFeedbackTalkToUsViewController> openTalkToUs() {
        auto screen = open<VelkoraFeedbackTalkToUsViewController>("talkToUs");
        EXPECT_TRUE(screen && screen->feedbackText()) << "the interface file did not load";
        return screen && screen->feedbackText() ? screen : nullptr;
    }
    static void type(VelkoraFeedbackTalkToUsViewController& screen, const std::string& text) {
        ASSERT_TRUE(screen.feedbackText()->becomeFirstResponder());
        ASSERT_TRUE(screen.feedbackText()->insertText(text));
    }
    static std::shared_ptr<VelkoraDefaultOKPopupView> onlyPopup() {
        auto shown = shownEverywhere<VelkoraDefaultOKPopupView>();
        EXPECT_EQ(shown.size(), 1u);
        return shown.size() == 1 ? shown[0] : nullptr;
    }
    static bool toastShowing() { return !shownEverywhere<VelkoraDefaultNotificationPopupView>().empty(); }
    static bool eventLogged(const std::string& prefix) {
        for (const auto& e : VelkoraLogEventsManager::instance().takeLoggedEvents())
            if (e.rfind(prefix, 0) == 0) return true;
        return false;
    }
    std::vector<service::Service::ReceivedMessage> inbox() const { return svc.messagesTo(kApp, "_OWNER"); }
};

} // namespace

TEST_F(FeedbackTest, TheMenuShowsTheRowsTheConfigurationAsksForEachAsTallAsItsFile) {
    struct Case {
        bool rateUs, facebook, twitter;
        std::vector<int32_t> rows;
    } cases[] = {
        {false, false, false, {1}},     {true, false, false, {1, 2}},     {false, true, false, {1, 3}},
        {false, false, true, {1, 4}},   {true, true, false, {1, 2, 3}},   {true, false, true, {1, 2, 4}},
        {false, true, true, {1, 3, 4}}, {true, true, true, {1, 2, 3, 4}},
    };
    start(feedbackConfiguration(true, true, true));
    loadMyData();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rateUs << c.facebook << c.twitter);
        serveConfiguration(feedbackConfiguration(c.rateUs, c.facebook, c.twitter));
        auto menu = openMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->supportedFeedbackTypes(), c.rows);
        EXPECT_EQ(menu->optionsTable()->numberOfRowsInSection(0), static_cast<int>(c.rows.size()));
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const ui::Rect r = menu->optionsTable()->rectForRowAtIndexPath(ui::IndexPath::of(static_cast<int>(i), 0));
            EXPECT_EQ(r.height(), 76) << "row " << i;
            EXPECT_EQ(r.y(), 76.0 * static_cast<double>(i)) << "rows follow each other without overlapping";
            EXPECT_EQ(row(*menu, static_cast<int>(i))->feedbackType(), c.rows[i]);
        }
    }
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(row(*menu, 0)->title()->text(), "Talk to Us");
    EXPECT_FALSE(row(*menu, 2)->fbConnectButton()->isHidden());
    EXPECT_FALSE(row(*menu, 3)->twitterConnectButton()->isHidden());
    EXPECT_TRUE(row(*menu, 1)->fbConnectButton()->isHidden());
    // Every title shows whole at its full size, the same on every row, up to the arrow's column; a connect
    // button stands under the title, clear of it and of the arrow, and the description ends before it.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto cell = row(*menu, i);
        cell->layoutIfNeeded();
        const ui::Button* button =
            !cell->fbConnectButton()->isHidden() ? cell->fbConnectButton().get() : cell->twitterConnectButton().get();
        const bool buttonShown = !button->isHidden();
        EXPECT_EQ(buttonShown, i >= 2);
        const double arrow = cell->bounds().width() - 22;
        const ui::Label& title = *cell->title();
        EXPECT_LE(title.frame().maxX(), arrow);
        EXPECT_GE(title.frame().maxX(), arrow - 10) << "the title takes the room there is";
        EXPECT_EQ(title.numberOfLines(), 1);
        EXPECT_EQ(title.fittingFont().pointSize(), title.font()->pointSize()) << title.text() << " is set smaller";
        EXPECT_EQ(title.font()->pointSize(), row(*menu, 0)->title()->font()->pointSize()) << title.text();
        const double descriptionLimit = buttonShown ? button->frame().minX() : arrow;
        EXPECT_LE(cell->description()->frame().maxX(), descriptionLimit);
        EXPECT_GE(cell->description()->frame().maxX(), descriptionLimit - 10);
        if (buttonShown) {
            EXPECT_FALSE(button->frame().intersects(title.frame())) << "the button lies on the title";
            EXPECT_LE(button->frame().maxX(), arrow) << "the button lies on the arrow's column";
            EXPECT_GE(button->frame().maxX(), arrow - 10);
            EXPECT_LE(button->frame().maxY(), cell->bounds().height() - 1);
        }
    }
    drain();
    snapshot("feedback_menu");
}

// On a tablet the menu keeps the lists' column, drawn at the tablet's size: a row's Connect and arrow stand
// near its title instead of across the screen from it, and the bar's title starts where the rows do. In a
// tablet's sidebar the column fills the screen as it is laid out.
TEST_F(FeedbackTest, OnATabletTheMenuKeepsTheListsColumnAtTheTabletsSize) {
    startWith(true, true, true);
    useTablet();
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    const auto& table = *menu->optionsTable();
    expectDrawnAtTabletSize(table);
    for (int i : {2, 3}) {
        SCOPED_TRACE(i);
        auto cell = row(*menu, i);
        cell->layoutIfNeeded();
        const ui::Button& button = i == 2 ? *cell->fbConnectButton() : *cell->twitterConnectButton();
        ASSERT_FALSE(button.isHidden());
        const ui::Rect connect = inColumn(button, table), title = inColumn(*cell->title(), table);
        EXPECT_LE(connect.maxX(), 480 - 22);
        EXPECT_LE(connect.maxX() - title.minX(), 400);
        EXPECT_GT(connect.minY(), title.maxY() - 1) << "Connect stands under the title";
    }
    ASSERT_TRUE(menu->titleLabel());
    const ui::Label& barTitle = *menu->titleLabel();
    const double columnStart = table.convertRectToView(table.bounds(), nullptr).minX();
    EXPECT_NEAR(barTitle.convertRectToView(barTitle.bounds(), nullptr).minX(), columnStart + 10 * 640.0 / 480, 1);
    drain();
    snapshot("feedback_menu_tablet");

    auto& view = *menu->view();
    view.setFrame({0, 0, 450, view.bounds().height()});
    host->layoutIfNeeded();
    EXPECT_TRUE(table.transform().isIdentity());
    EXPECT_NEAR(table.convertRectToView(table.bounds(), nullptr).width(), 450, 1);
    EXPECT_NEAR(table.bounds().width(), 450, 1);
}

TEST_F(FeedbackTest, ConnectGoesByTheRowsNetworkAndASharePostsThroughTheFeedDialog) {
    startWith(true, true, true);
    std::vector<std::string> connected;
    foundation::NotificationObserver fbObserver("VelkoraFacebookConnectedNotification", nullptr,
                                                [&](const foundation::Notification&) { connected.push_back("fb"); });
    foundation::NotificationObserver twObserver("VelkoraTwitterConnectedNotification", nullptr,
                                                [&](const foundation::Notification&) { connected.push_back("tw"); });
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    // The Facebook row not yet connected: its tap asks the person to log in, as its connect button does,
    // and posts nothing yet. A log-in the person declines brings no details: nothing is connected.
    menu->didSelectRowAtIndexPath(*menu->optionsTable(), ui::IndexPath::of(2, 0));
    EXPECT_FALSE(services::facebook::FeedDialogViewController::current());
    ASSERT_TRUE(waitFor([] { return services::Device::instance().isPromptWaiting(services::Prompt::FacebookLogin); }));
    services::Device::instance().answerPrompt(services::Prompt::FacebookLogin, false);
    drain();
    EXPECT_EQ(count("signUp") + count("connectSocial") + count("login"), 0u);
    EXPECT_TRUE(connected.empty());
    EXPECT_FALSE(row(*menu, 2)->fbConnectButton()->isHidden());

    // A row title that names no network still connects the row's own network.
    auto facebookRow = row(*menu, 2);
    facebookRow->title()->setText("Partager");
    facebookRow->fbConnectButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([] { return services::Device::instance().isPromptWaiting(services::Prompt::FacebookLogin); }));
    services::Device::instance().answerPrompt(services::Prompt::FacebookLogin, true);
    ASSERT_TRUE(waitAdvancing([&] { return !connected.empty(); }));
    drain();
    EXPECT_EQ(std::to_string(info().fbId()), kDanaOnFacebook);
    EXPECT_TRUE(row(*menu, 2)->fbConnectButton()->isHidden()) << "the table was reloaded";

    // Connected: the same row posts the invitation through the feed dialog. The poll waits, so the event
    // it would carry away stays to be read.
    VelkoraServerApi::pause();
    menu->didSelectRowAtIndexPath(*menu->optionsTable(), ui::IndexPath::of(2, 0));
    auto dialog = services::facebook::FeedDialogViewController::current();
    ASSERT_TRUE(dialog);
    dialog->tapAction();
    ASSERT_TRUE(waitFor([&] { return !svc.selectRows("SELECT id FROM graph_posts").empty(); }));
    drain();
    EXPECT_TRUE(eventLogged("feedback-shared;facebook;"));

    // Twitter by its row, whatever the title reads.
    auto twitterRow = row(*menu, 3);
    twitterRow->title()->setText("Gazouiller");
    twitterRow->twitterConnectButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitAdvancing([&] { return connected.size() == 2; }));
    drain();
    EXPECT_EQ(connected, (std::vector<std::string>{"fb", "tw"}));
    EXPECT_TRUE(row(*menu, 3)->twitterConnectButton()->isHidden());
    EXPECT_EQ(info().twitterAccountIdentifier(), kDanaTwitter.identifier);
}

// A connect by a row that the service fails says why over the menu, naming the row's network, and the
// row sends again; a menu the host took away hears nothing.
TEST_F(FeedbackTest, AFailedConnectSaysWhyOverTheMenuAndNothingOnceTheMenuHasGone) {
    const struct {
        const char* what;
        int row;
        Fault fault;
        bool menuGone;
        std::vector<std::string> told;
    } cases[] = {
        {"Facebook, the service refuses",
         2,
         {"signUp", Fault::Kind::ErrorCode, "SERVICE_UNAVAILABLE"},
         false,
         {"Connect with Facebook / That did not go through. Please try again."}},
        // The connection cut with the request out: the service may have made the connect.
        {"Twitter, the connection cut",
         3,
         {"signUp", Fault::Kind::Drop, "", 500, 0, -1},
         false,
         {"Connect with Twitter / The connection broke before the service answered, so it is not known whether this "
          "was connected. Connect again to be sure: nothing is connected twice."}},
        {"Twitter, the menu gone before the failure",
         3,
         {"signUp", Fault::Kind::ErrorCode, "SERVICE_UNAVAILABLE"},
         true,
         {}},
    };
    startWith(true, true, true);
    services::Device::instance().setPromptPolicy(services::Prompt::FacebookLogin, services::PromptPolicy::Grant);
    // Until the service has been asked (as many times as `asked` says) and the connect has ended.
    auto ended = [&](size_t asked) {
        return waitAdvancing([&] {
            return count("signUp") >= asked && !VelkoraUserSignUpHelper::isAnyConversationRunning() &&
                   foundation::UrlConnection::activeCount() == 0 && settle();
        });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        svc.clearRequests();
        svc.addFault(c.fault);
        std::weak_ptr<VelkoraFeedbackViewController> gone;
        {
            auto menu = openMenu();
            ASSERT_TRUE(menu);
            gone = menu;
            auto cell = row(*menu, c.row);
            ASSERT_TRUE(cell);
            if (c.menuGone) svc.addFault({"signUp", Fault::Kind::Delay, "", 500, 600});
            tap(c.row == 2 ? cell->fbConnectButton() : cell->twitterConnectButton());
            if (c.menuGone) {
                ASSERT_TRUE(waitAdvancing([&] { return count("signUp") > 0; }, 10));
                nav->setViewControllers({ui::ViewController::create()}, false);
                svc.releaseDelays();
            }
        }
        ASSERT_TRUE(ended(1));
        drain();
        EXPECT_EQ(shownMessages(), c.told);
        EXPECT_EQ(info().fbId(), 0);
        EXPECT_EQ(info().twitterId(), 0);
        if (c.menuGone) {
            EXPECT_TRUE(gone.expired()) << "the menu is held";
        } else if (auto menu = gone.lock()) {
            // Told and put away: the same row sends again (and is told again).
            dismissMessages();
            svc.clearFaults();
            svc.addFault({"signUp", Fault::Kind::ErrorCode, "SERVICE_UNAVAILABLE"});
            const size_t sent = count("signUp");
            auto cell = row(*menu, c.row);
            tap(c.row == 2 ? cell->fbConnectButton() : cell->twitterConnectButton());
            ASSERT_TRUE(ended(sent + 1));
            drain();
            EXPECT_EQ(count("signUp"), sent + 1) << "the row does nothing after a failure";
            EXPECT_EQ(shownMessages().size(), 1u);
        }
        svc.clearFaults();
        dismissMessages();
        drain();
    }
}

TEST_F(FeedbackTest, RateUsOpensTheReviewPageOfTheServedAddress) {
    startWith(true, false, false);
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->supportedFeedbackTypes(), (std::vector<int32_t>{1, 2}));
    VelkoraServerApi::pause(); // the event stays here instead of riding on a poll
    menu->didSelectRowAtIndexPath(*menu->optionsTable(), ui::IndexPath::of(1, 0));
    EXPECT_EQ(ui::Application::instance().openedURLs(), std::vector<std::string>{kReviewPage});
    EXPECT_EQ(menu->lastFeedbackType(), 2);
    EXPECT_TRUE(eventLogged("feature-viewed;rateus;"));
}

TEST_F(FeedbackTest, TalkToUsFromTheMenuIsModalAndClosesThroughTheMenu) {
    startWith(false, false, false);
    for (bool popover : {false, true}) {
        SCOPED_TRACE(popover ? "in a popover" : "full screen");
        if (popover) container = std::make_shared<PopoverContainer>();
        auto menu = openMenu();
        ASSERT_TRUE(menu);
        menu->didSelectRowAtIndexPath(*menu->optionsTable(), ui::IndexPath::of(0, 0));
        loop().advance(1);
        // A screen in a navigation stack presents from the stack.
        auto talk = std::dynamic_pointer_cast<VelkoraFeedbackTalkToUsViewController>(nav->presentedViewController());
        ASSERT_TRUE(talk);
        ASSERT_TRUE(talk->feedbackText()) << "the interface file did not load";
        EXPECT_EQ(talk->modalPresentationStyle(),
                  popover ? ui::ModalPresentationStyle::CurrentContext : ui::ModalPresentationStyle::FullScreen);
        EXPECT_EQ(talk->isModalInPopover(), popover);
        talk->updateNumStars(4);
        type(*talk, "Nice menu");
        talk->sendTapped(nullptr);
        ASSERT_TRUE(waitFor([&] { return !talk->isSending(); }));
        drain();
        auto popup = onlyPopup();
        ASSERT_TRUE(popup);
        popup->okTapped(nullptr);
        loop().advance(1);
        EXPECT_FALSE(nav->presentedViewController()) << "the menu took it away";
    }
    EXPECT_EQ(inbox().size(), 2u);
}

TEST_F(FeedbackTest, ABugReportReachesTheOwnersInboxWithItsKindAndStars) {
    startWith(true, false, false);
    auto screen = openTalkToUs();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->requestMode(), 4);
    EXPECT_EQ(screen->stars(), 0) << "nothing rated before the person taps a star";
    // The device the message goes from and its system's version, never the machine running the kit.
    EXPECT_EQ(screen->userVersions()->text(),
              ui::Device::current().model() + ", system " + ui::Device::current().systemVersion());
    EXPECT_EQ(screen->userVersions()->text().find(VelkoraProtocolWrapper::systemNameAndVersion()), std::string::npos);

    // The untouched placeholder is never sent.
    screen->sendTapped(nullptr);
    EXPECT_FALSE(screen->isSending());
    EXPECT_EQ(count("sendMessage"), 0u);

    screen->bugModeTapped(nullptr);
    EXPECT_EQ(screen->feedbackText()->text(), "What went wrong? What did you do just before?")
        << "the mode's placeholder";
    EXPECT_TRUE(screen->rateUsView()->isHidden());
    screen->updateNumStars(3);
    const std::string text = "&=?%#+\nit crashed \xF0\x9F\x98\xAC";
    type(*screen, text);
    // Put away and begun again: what was typed stays.
    screen->feedbackText()->resignFirstResponder();
    screen->requestModeTapped(nullptr);
    screen->bugModeTapped(nullptr);
    ASSERT_TRUE(screen->feedbackText()->becomeFirstResponder());
    EXPECT_EQ(screen->userText(), text);
    // The title and the application's name keep clear of the Cancel button beside them.
    for (const auto& label : {screen->titleLabel(), screen->appNameLabel()})
        EXPECT_GE(label->frame().minX(), screen->cancelFeedbackButton()->frame().maxX() + 8);
    drain();
    // The three kinds show whole, at one size, and the arrow stands under the middle of the chosen one.
    for (const auto& kind : {screen->feedbackModeLabel(), screen->bugModeLabel(), screen->requestModeLabel()}) {
        EXPECT_EQ(kind->fittingFont().pointSize(), kind->font()->pointSize()) << kind->text();
        EXPECT_EQ(kind->font()->pointSize(), screen->bugModeLabel()->font()->pointSize()) << kind->text();
    }
    const auto& chosen = *screen->bugModeLabel();
    const ui::Rect arrow =
        screen->arrowImageView()->convertRectToView(screen->arrowImageView()->bounds(), chosen.superview());
    EXPECT_NEAR(arrow.midX(), chosen.frame().midX(), 1);
    // The kinds not chosen stay readable beside the chosen one.
    expectTextsReadable(*screen->view(), *ui::Snapshot::imageOfView(*screen->view()), "talk to us",
                        screen->velkoraContentView().get());
    snapshot("talk_to_us");

    screen->sendTapped(nullptr);
    EXPECT_TRUE(screen->isSending());
    EXPECT_TRUE(screen->cancelFeedbackButton()->isEnabled()) << "Cancel stays usable while it sends";
    ASSERT_TRUE(waitFor([&] { return !screen->isSending(); }));
    drain();
    auto got = inbox();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, text);
    EXPECT_EQ(got[0].type, 2);
    EXPECT_EQ(got[0].rating, 3);
    EXPECT_EQ(got[0].sender, *VelkoraServerClientAgent::instance().userId());
    auto popup = onlyPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->titleLabel()->text(), "Thank You!");
    EXPECT_EQ(popup->messageLable()->text(), "Your message was sent. We read every one of them.");
}

// The stars start unlit; feedback is not sent unrated and says why; the stars the person taps are the rating
// the owner gets, and a bug report needs none.
TEST_F(FeedbackTest, StarsStartUnlitAndFeedbackWaitsForTheRatingThePersonTaps) {
    startWith(false, false, false);
    auto screen = openTalkToUs();
    ASSERT_TRUE(screen);
    drain();
    std::vector<ui::Button*> stars;
    for (int i = 0; i < 5; ++i)
        stars.push_back(dynamic_cast<ui::Button*>(screen->view()->viewWithTag(1001 + i)));
    auto lit = [&] {
        int n = 0;
        for (auto* star : stars)
            if (star && star->imageForState(ui::ControlStateNormal) == screen->rateStarOnImage()) ++n;
        return n;
    };
    ASSERT_FALSE(screen->rateUsView()->isHidden());
    EXPECT_EQ(lit(), 0);
    const size_t before = inbox().size();
    type(*screen, "Lovely app");
    ASSERT_NO_FATAL_FAILURE(tapView(*screen->sendFeedbackButton()));
    drain();
    EXPECT_FALSE(screen->isSending());
    EXPECT_TRUE(toastShowing()) << "the person is told to rate first";
    EXPECT_EQ(count("sendMessage"), 0u);
    ASSERT_TRUE(stars[2]);
    ASSERT_NO_FATAL_FAILURE(tapView(*stars[2]));
    EXPECT_EQ(lit(), 3);
    loop().advance(5); // the toast closes
    ASSERT_NO_FATAL_FAILURE(tapView(*screen->sendFeedbackButton()));
    ASSERT_TRUE(waitFor([&] { return inbox().size() == before + 1; }));
    drain();
    EXPECT_EQ(inbox().back().type, 4);
    EXPECT_EQ(inbox().back().rating, 3);

    // A bug report, never rated, goes at once without stars.
    auto thanks = onlyPopup();
    ASSERT_TRUE(thanks && thanks->okButton());
    ASSERT_NO_FATAL_FAILURE(tapView(*thanks->okButton()));
    loop().advance(1);
    auto report = openTalkToUs();
    ASSERT_TRUE(report);
    drain();
    ASSERT_NO_FATAL_FAILURE(tapView(*report->bugModeButton()));
    EXPECT_TRUE(report->rateUsView()->isHidden());
    type(*report, "It froze");
    ASSERT_NO_FATAL_FAILURE(tapView(*report->sendFeedbackButton()));
    ASSERT_TRUE(waitFor([&] { return inbox().size() == before + 2; }));
    EXPECT_EQ(inbox().back().type, 2);
    EXPECT_EQ(inbox().back().rating, 0);
}

TEST_F(FeedbackTest, FiveStarFeedbackOffersRatingAndFourStarsOnlyThanks) {
    startWith(true, false, false);
    struct Case {
        int stars;
        bool rateUs;
    } cases[] = {{5, true}, {4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stars);
        auto closer = std::make_shared<Closer>();
        auto screen = VelkoraFeedbackTalkToUsViewController::initFromNibWithDelegate(closer);
        show(screen);
        ASSERT_TRUE(screen->feedbackText());
        screen->updateNumStars(c.stars);
        type(*screen, "Lovely app");
        screen->sendTapped(nullptr);
        ASSERT_TRUE(waitFor([&] { return !screen->isSending(); }));
        drain();
        auto popup = onlyPopup();
        ASSERT_TRUE(popup);
        EXPECT_EQ(screen->popupOKIsRateUs(), c.rateUs);
        EXPECT_EQ(popup->messageLable()->text(), c.rateUs ? "Five stars, thank you! Would you rate us in the store too?"
                                                          : "Your message was sent. We read every one of them.");
        if (c.rateUs) snapshot("talk_to_us_rate_popup");
        const size_t opened = ui::Application::instance().openedURLs().size();
        popup->okTapped(nullptr);
        loop().advance(1);
        EXPECT_EQ(closer->closed, 1);
        const auto& urls = ui::Application::instance().openedURLs();
        ASSERT_EQ(urls.size(), opened + (c.rateUs ? 1 : 0));
        if (c.rateUs) {
            EXPECT_EQ(urls.back(), kReviewPage);
        }
    }
    auto got = inbox();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, 4);
    EXPECT_EQ(got[0].rating + got[1].rating, 9);
}

// A failed send gives the screen back with its text, and says why it failed and whether another try can
// help: only the failures that may pass later invite one.
TEST_F(FeedbackTest, AFailedSendGivesTheScreenBackWithItsText) {
    startWith(false, false, false);
    struct Case {
        const char* name;
        Fault fault;
        const char* words;
    } cases[] = {
        {"dropped",
         {"sendMessage", Fault::Kind::Drop, "", 500, 0, 6},
         "The service could not be reached, so nothing was sent. What you wrote is kept; send it again once you "
         "are online."},
        {"failing",
         {"sendMessage", Fault::Kind::ErrorCode, "INTERNAL_ERROR", 500, 0, 1},
         "The service had a problem and nothing was sent. What you wrote is kept; please try again in a moment."},
        {"refused",
         {"sendMessage", Fault::Kind::ErrorCode, "BAD_REQUEST", 500, 0, 1},
         "The service refused this, so nothing was sent. Trying again will not help."},
    };
    auto screen = openTalkToUs();
    ASSERT_TRUE(screen);
    type(*screen, "Please add dark mode");
    screen->requestModeTapped(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        svc.clearFaults();
        svc.addFault(c.fault);
        loop().advance(5); // an earlier toast closes
        screen->sendTapped(nullptr);
        ASSERT_TRUE(screen->isSending());
        ASSERT_TRUE(waitAdvancing([&] { return !screen->isSending(); }));
        drain();
        auto why = onlyPopup();
        ASSERT_TRUE(why && why->messageLable());
        EXPECT_EQ(why->titleLabel()->text(), "Not Sent");
        EXPECT_EQ(why->messageLable()->text(), c.words);
        EXPECT_TRUE(screen->sendFeedbackButton()->isEnabled());
        EXPECT_EQ(screen->userText(), "Please add dark mode");
        EXPECT_TRUE(inbox().empty());
        // It stays until it is read and tapped away.
        loop().advance(10);
        ASSERT_EQ(shownEverywhere<VelkoraDefaultOKPopupView>().size(), 1u);
        ASSERT_NO_FATAL_FAILURE(tapView(*why->okButton()));
        loop().advance(1);
        EXPECT_TRUE(shownEverywhere<VelkoraDefaultOKPopupView>().empty());
    }
    svc.clearFaults();
    screen->sendTapped(nullptr);
    ASSERT_TRUE(waitFor([&] { return !screen->isSending(); }));
    drain();
    ASSERT_EQ(inbox().size(), 1u);
    EXPECT_EQ(inbox()[0].type, 1);
}

// A feedback of any length a person types goes whole: one too long for the request line goes as a form.
// One longer than the service takes is never sent: before anything goes, the screen says by how many
// characters to shorten it, and the text waits on the screen.
TEST_F(FeedbackTest, ALongFeedbackIsSentWholeAndOneTooLongForTheServiceSaysByHowMuch) {
    startWith(false, false, false);
    std::string chinese;
    for (int i = 0; i < 1000; ++i)
        chinese += "\xE4\xB8\xAD";
    const std::string latin(9000, 'a');
    for (const std::string* typed : {static_cast<const std::string*>(&chinese), &latin}) {
        SCOPED_TRACE(typed->size());
        auto screen = openTalkToUs();
        ASSERT_TRUE(screen);
        drain();
        type(*screen, *typed);
        auto* fourth = dynamic_cast<ui::Button*>(screen->view()->viewWithTag(1004));
        ASSERT_TRUE(fourth);
        ASSERT_NO_FATAL_FAILURE(tapView(*fourth));
        const size_t before = inbox().size();
        ASSERT_NO_FATAL_FAILURE(tapView(*screen->sendFeedbackButton()));
        ASSERT_TRUE(waitAdvancing([&] { return inbox().size() == before + 1; }));
        drain();
        EXPECT_EQ(inbox().back().text, *typed);
        EXPECT_EQ(inbox().back().rating, 4);
        auto thanks = onlyPopup();
        ASSERT_TRUE(thanks && thanks->okButton());
        EXPECT_EQ(thanks->messageLable()->text(), "Your message was sent. We read every one of them.");
        ASSERT_NO_FATAL_FAILURE(tapView(*thanks->okButton()));
        loop().advance(1);
    }

    // 64 KB of Chinese and two characters more: it says so before sending, and by how much.
    std::string tooLong;
    while (tooLong.size() < 64 * 1024)
        tooLong += "\xE4\xB8\xAD";
    tooLong += "\xE4\xB8\xAD\xE4\xB8\xAD";
    auto screen = openTalkToUs();
    ASSERT_TRUE(screen);
    drain();
    type(*screen, tooLong);
    ASSERT_NO_FATAL_FAILURE(tapView(*screen->bugModeButton()));
    const size_t sends = count("sendMessage");
    ASSERT_NO_FATAL_FAILURE(tapView(*screen->sendFeedbackButton()));
    drain();
    EXPECT_FALSE(screen->isSending());
    EXPECT_EQ(count("sendMessage"), sends);
    auto why = onlyPopup();
    ASSERT_TRUE(why);
    EXPECT_EQ(why->titleLabel()->text(), "Message Too Long");
    EXPECT_EQ(why->messageLable()->text(), "This is 3 characters longer than can be sent. Shorten it by that much to "
                                           "send it; what you wrote is kept.");
    EXPECT_EQ(screen->userText(), tooLong);
}

TEST_F(FeedbackTest, CancelWithTextAsksAndWithoutTextLeaves) {
    startWith(false, false, false);
    auto closer = std::make_shared<Closer>();
    auto screen = VelkoraFeedbackTalkToUsViewController::initFromNibWithDelegate(closer);
    show(screen);
    ASSERT_TRUE(screen->feedbackText());
    type(*screen, "Half a thought");
    screen->cancelTapped(nullptr);
    auto ask = onlyPopup();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->titleLabel()->text(), "Discard Message?");
    EXPECT_TRUE(screen->popupIsConfirmCancel());
    ask->cancelTapped(nullptr);
    loop().advance(1);
    EXPECT_EQ(closer->closed, 0) << "back to writing";
    EXPECT_EQ(screen->userText(), "Half a thought");
    screen->cancelTapped(nullptr);
    ask = onlyPopup();
    ASSERT_TRUE(ask);
    ask->okTapped(nullptr);
    loop().advance(1);
    EXPECT_EQ(closer->closed, 1);
}

TEST_F(FeedbackTest, TalkToUsOnATablet) {
    startWith(false, false, false);
    useTablet();
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    ASSERT_TRUE(me);
    me->setFirstName(std::string("Dana"));
    me->setLastName(std::string("Whitfield"));
    auto screen = openTalkToUs();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->userDetailsView()->isHidden());
    EXPECT_EQ(screen->userName()->text(), "Dana Whitfield");
    EXPECT_TRUE(screen->userPhoto()->image()) << "a user without a photo shows a silhouette, not an empty tile";
    EXPECT_EQ(screen->userVersions()->text(), "iPad, system 7.0") << "the device the message goes from";
    screen->updateNumStars(4);
    drain();
    snapshot("talk_to_us_tablet");
}

// The text rises for the keyboard only while the device is held sideways, and comes back to its place when
// the keyboard goes, whichever way the device was held when it came and when it went.
TEST_F(FeedbackTest, TalkToUsTextComesBackToItsPlaceWhateverTurnedWhileTheKeyboardWasUp) {
    startWith(false, false, false);
    struct Case {
        const char* what;
        VelkoraOrientation typing, after;
    };
    const std::vector<Case> cases{
        {"landscape, then portrait", VelkoraOrientation::LandscapeRight, VelkoraOrientation::Portrait},
        {"landscape both ways", VelkoraOrientation::LandscapeRight, VelkoraOrientation::LandscapeLeft},
        {"portrait, then landscape", VelkoraOrientation::Portrait, VelkoraOrientation::LandscapeLeft},
        {"upside down, then portrait", VelkoraOrientation::PortraitUpsideDown, VelkoraOrientation::Portrait},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        auto screen = openTalkToUs();
        ASSERT_TRUE(screen);
        host->layoutIfNeeded();
        const ui::Rect rest = screen->feedbackText()->frame();
        VelkoraDevice::setOrientation(c.typing);
        loop().advance(1);
        tapOnDisplay(*screen->feedbackText());
        loop().advance(1);
        ASSERT_TRUE(screen->feedbackText()->isFirstResponder());
        const bool sideways = c.typing != VelkoraOrientation::Portrait;
        // Sideways it rises at least 100, further where the keyboard leaves it too little, never above its
        // holder; upright it stays.
        const double y = screen->feedbackText()->frame().y();
        if (sideways) {
            EXPECT_LE(y, rest.y() - 100);
            EXPECT_GE(y, 0);
        } else {
            EXPECT_DOUBLE_EQ(y, rest.y());
        }
        // The turn ends the typing: the keyboard goes in the new orientation.
        VelkoraDevice::setOrientation(c.after);
        loop().advance(1);
        EXPECT_FALSE(screen->feedbackText()->isFirstResponder());
        EXPECT_EQ(screen->feedbackText()->frame(), rest);
    }
    VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
}

// Held any way up, on a phone and on a tablet, the writing box stays whole between the bar and the
// keyboard while the person types (never shorter than the least it can be), and a turn back, which ends
// the typing, returns it to where it stood.
TEST_F(FeedbackTest, TalkToUsBoxEndsAboveTheKeyboardHeldAnyWayAndComesBackAfterwards) {
    startWith(false, false, false);
    // A person with a name: their details stand above the box, which starts lower for them.
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    ASSERT_TRUE(me);
    me->setFirstName(std::string("Dana"));
    me->setLastName(std::string("Whitfield"));
    const VelkoraOrientation ways[] = {VelkoraOrientation::Portrait, VelkoraOrientation::LandscapeLeft,
                                       VelkoraOrientation::LandscapeRight, VelkoraOrientation::PortraitUpsideDown};
    for (bool tablet : {false, true}) {
        if (tablet) useTablet();
        for (VelkoraOrientation way : ways) {
            SCOPED_TRACE(::testing::Message() << (tablet ? "tablet, held " : "phone, held ") << int(way));
            turnTo(way);
            auto screen = openTalkToUs();
            ASSERT_TRUE(screen);
            host->layoutIfNeeded();
            drain();
            auto text = screen->feedbackText();
            const ui::Rect rest = text->frame();
            const ui::Rect restOnScreen = text->convertRectToView(text->bounds(), nullptr);
            tapOnDisplay(*text);
            loop().advance(1);
            host->layoutIfNeeded();
            ASSERT_TRUE(text->isFirstResponder());
            ASSERT_TRUE(ui::Keyboard::instance().isVisible());
            auto root = screen->view();
            const ui::Rect keyboard = root->convertRectFromView(ui::Keyboard::instance().frame(), nullptr);
            const ui::Rect box = text->convertRectToView(text->bounds(), root.get());
            const ui::Rect area =
                screen->velkoraContentView()->convertRectToView(screen->velkoraContentView()->bounds(), root.get());
            EXPECT_LE(box.maxY(), keyboard.minY() + 0.5) << "the box runs under the keyboard: " << box.minY() << " to "
                                                         << box.maxY() << ", keyboard at " << keyboard.minY();
            EXPECT_GE(box.minY(), area.minY() - 0.5) << "the box went up under the bar";
            EXPECT_GE(text->bounds().height(), 60 - 0.5) << "the box got shorter than its least height";
            ui::KeyInput::instance().insertText("A line\nanother\nand another\nand one more\nand the last one");
            loop().advance(1);
            turnTo(way == VelkoraOrientation::Portrait ? VelkoraOrientation::LandscapeLeft
                                                       : VelkoraOrientation::Portrait);
            turnTo(way);
            host->layoutIfNeeded();
            EXPECT_FALSE(ui::Keyboard::instance().isVisible());
            EXPECT_EQ(text->frame(), rest) << "the box is not back in its place";
            EXPECT_EQ(text->convertRectToView(text->bounds(), nullptr), restOnScreen);
            nav->setViewControllers({ui::ViewController::create()}, false);
            loop().advance(1);
        }
    }
    turnTo(VelkoraOrientation::Portrait);
}

}  // namespace feedback_test
