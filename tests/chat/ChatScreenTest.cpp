// The chat screen against velkora-service: opening for a user the kit does not know yet, live messages
// from the poll, the one live-message slot shared by stacked chats, paging while the conversation
// changes, the composer's panes and the bar following the keyboard, back with typed text.
#include <gtest/gtest.h>

#include <algorithm>

#include "ChatFixture.h"
#include "data/VelkoraAppSettings.h"
#include "shell/VelkoraEmptyStateView.h"
#include "support/LoopbackPort.h"
#include "support/Taps.h"
#include "support/Toasts.h"

namespace velkora::testing {
namespace {

using service::Fault;

// Adds nothing to ChatTest; every test below uses that fixture's helpers (startChatting, openChat,
// svc, loop, container_, nav_) as they stand.
class ChatScreenTest : public ChatTest {};

// Returns the position of the first recorded request with this command, or log.size() when none
// matches, so an absent command ranks after every present one. For a log {getOtherUserData,
// getChat}: 0 for getOtherUserData, 1 for getChat, 2 for anything else.
size_t indexOf(const std::vector<service::RecordedRequest>& log, const std::string& command) {
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].command == command) return i;
    return log.size();
}

TEST_F(ChatScreenTest, AnUnknownUserIsAskedForBeforeTheChatAndBothSidesShowUnderTheirDay) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga", "Berg");
    svc.sendMessage(kDemo, olga, userId_, "hello there");
    svc.sendMessage(kDemo, userId_, olga, "hi Olga");
    svc.clearRequests();
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    const auto log = svc.requests();
    // If getOtherUserData were never asked, its index would be log.size() and this check fails. If
    // getChat were never asked instead, this check would pass, so the next line makes sure getChat
    // was asked at all.
    EXPECT_LT(indexOf(log, "getOtherUserData"), indexOf(log, "getChat"));
    EXPECT_LT(indexOf(log, "getChat"), log.size());
    // Rows read in table order: Olga's message was sent first, then this user's reply.
    EXPECT_EQ(rows(*screen), (std::vector<std::string>{"other:hello there", "me:hi Olga"}));
    EXPECT_FALSE(screen->velkoraContentView()->isHidden());
    EXPECT_FALSE(screen->activityIndicatorView()->isAnimating());
    // Both messages were sent just before opening, so a single day section is expected.
    ASSERT_EQ(screen->messagesTable()->numberOfSections(), 1);
    // The section's date string and its header text use two different formats, both applied to the
    // loop's current time.
    EXPECT_EQ(screen->dataSource()->getSectionDateString(0),
              foundation::DateFormatter("MMM,d yyyy").stringFromDate(loop().now()));
    EXPECT_EQ(screen->dataSource()->getSectionHeaderText(0),
              foundation::DateFormatter("MMM d, yyyy").stringFromDate(loop().now()));
    // First name and the last name's initial with a period: "Olga" and "Berg" give "Olga B.".
    EXPECT_EQ(screen->nameTitleButton()->titleForState(ui::ControlStateNormal), std::optional<std::string>("Olga B."));
    // The last row ends at the table's bottom.
    const auto& table = *screen->messagesTable();
    EXPECT_EQ(table.contentOffset().y, table.maxContentOffset().y);
}

// An id the service does not know can never become a chat: the screen says so, and asks nothing again.
TEST_F(ChatScreenTest, AnIdNobodyHasSaysSoAndAsksForNoChat) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    svc.clearRequests();
    // Built through the registry by the name "chat", with the user id under "object1", rather than
    // through openChat.
    auto screen = std::dynamic_pointer_cast<VelkoraChatOneViewController>(VelkoraScreenRegistry::instance().makeScreen(
        "chat", foundation::Value(foundation::Dictionary{{"object1", foundation::Value("nobody-here")}})));
    ASSERT_TRUE(screen);
    show(screen);
    // Waits until getOtherUserData has been asked once; settleScreen then lets its answer reach
    // the screen before anything is checked.
    ASSERT_TRUE(waitForRequests("getOtherUserData", 1));
    settleScreen();
    EXPECT_FALSE(screen->velkoraContentView()->isHidden());
    ASSERT_TRUE(screen->selfChatNote());
    EXPECT_TRUE(screen->selfChatNote()->isShowingMessage());
    EXPECT_EQ(screen->selfChatNote()->message(), "This person could not be found, so there is no chat to show.");
    EXPECT_FALSE(screen->activityIndicatorView()->isAnimating());
    // A poll after the failure must not bring a second lookup. The counts below prove the unknown
    // id is asked about once and getChat never.
    ASSERT_NO_FATAL_FAILURE(pollNow());
    settleScreen();
    EXPECT_EQ(count("getOtherUserData"), 1u);
    EXPECT_EQ(count("getChat"), 0u);
}

// A chat opened by id (a push, a link, the host's openChatWithUser) whose user data fails once says why,
// asks again after the next poll, and then shows the chat.
TEST_F(ChatScreenTest, AFailedUserDataRequestSaysSoAndTheChatShowsAfterTheNextPoll) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    svc.sendMessage(kDemo, olga, userId_, "still there?");
    svc.clearRequests();
    // The first getOtherUserData answers with HTTP 500 and later ones go through. That is why the
    // count below ends at 2: the failed ask plus the one after the poll.
    svc.addFault(Fault{"getOtherUserData", Fault::Kind::HttpStatus, "", 500, 0, 1});
    auto screen = std::dynamic_pointer_cast<VelkoraChatOneViewController>(VelkoraScreenRegistry::instance().makeScreen(
        "chat", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(olga)}})));
    ASSERT_TRUE(screen);
    show(screen);
    ASSERT_TRUE(waitForRequests("getOtherUserData", 1));
    // The note takes the place of the loading spinner, which is checked stopped two lines on.
    ASSERT_TRUE(waitFor([&] { return screen->selfChatNote() && screen->selfChatNote()->isShowingMessage(); }));
    EXPECT_FALSE(screen->velkoraContentView()->isHidden());
    EXPECT_EQ(screen->selfChatNote()->message(),
              "This chat could not be loaded. It loads by itself as soon as the service can be reached.");
    EXPECT_FALSE(screen->activityIndicatorView()->isAnimating());
    // The poll is what sets off the second ask; without it the chat would stay on its note.
    ASSERT_NO_FATAL_FAILURE(pollNow());
    ASSERT_TRUE(waitFor([&] { return screen->loaded(); }));
    settleScreen();
    EXPECT_EQ(count("getOtherUserData"), 2u);
    // Once loaded, the note is hidden again rather than shown over the rows.
    EXPECT_FALSE(screen->selfChatNote()->isShowingMessage());
    EXPECT_EQ(rows(*screen), (std::vector<std::string>{"other:still there?"}));
}

TEST_F(ChatScreenTest, AFailedFirstLoadSaysSoAndLoadsAgainAfterTheNextPoll) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    svc.sendMessage(kDemo, olga, userId_, "are you there?");
    // ErrorCode makes the service reply with the error code "INTERNAL_ERROR". The transport itself
    // succeeds, which is what the toast's wording below depends on.
    svc.addFault(Fault{"getChat", Fault::Kind::ErrorCode, "INTERNAL_ERROR", 500, 0, 1});
    auto screen = std::dynamic_pointer_cast<VelkoraChatOneViewController>(VelkoraScreenRegistry::instance().makeScreen(
        "chat", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(olga)}})));
    ASSERT_TRUE(screen);
    show(screen);
    ASSERT_TRUE(waitForRequests("getChat", 1));
    // Gives the failed reply loop time to be handled before the screen's state is read.
    loop().advance(0.1);
    EXPECT_FALSE(screen->loaded());
    EXPECT_FALSE(screen->activityIndicatorView()->isAnimating());
    // The service failed, the network did not: the person reads that, not a lost connection.
    EXPECT_EQ(toastShowing(),
              "This could not be loaded: the service answered with an error. It is asked for again by itself.");
    ASSERT_NO_FATAL_FAILURE(pollNow());
    ASSERT_TRUE(waitFor([&] { return screen->loaded(); }));
    EXPECT_EQ(rows(*screen), (std::vector<std::string>{"other:are you there?"}));
}

TEST_F(ChatScreenTest, LiveMessagesOfThisChatArriveMarkedViewedAndOthersAddNothing) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    const std::string pete = makeUser("Pete");
    svc.sendMessage(kDemo, olga, userId_, "first");
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    int viewed = 0;
    // Counts kMessagesViewedNotification posts from any object (nullptr). The observer lives only
    // in this test's scope, so only posts after this line are counted.
    foundation::NotificationObserver observer(VelkoraChatsRepository::kMessagesViewedNotification, nullptr,
                                              [&](const foundation::Notification&) { ++viewed; });
    // Pete's message reaches the app with the poll, but the table keeps only Olga's row: live
    // messages are matched to this chat's user.
    svc.sendMessage(kDemo, pete, userId_, "from Pete");
    ASSERT_NO_FATAL_FAILURE(pollNow());
    EXPECT_EQ(rows(*screen), (std::vector<std::string>{"other:first"}));
    svc.sendMessage(kDemo, olga, userId_, "second");
    ASSERT_NO_FATAL_FAILURE(pollNow());
    ASSERT_TRUE(waitFor([&] { return rows(*screen).size() == 2; }));
    EXPECT_EQ(rows(*screen), (std::vector<std::string>{"other:first", "other:second"}));
    EXPECT_GE(viewed, 1);
    // The repository's new-message flag clears for Olga, whose message landed in the open chat,
    // and stays set for Pete, whose chat is not open.
    EXPECT_FALSE(VelkoraChatsRepository::instance().isNewMessageFromUser(olga));
    EXPECT_TRUE(VelkoraChatsRepository::instance().isNewMessageFromUser(pete));
    const auto& table = *screen->messagesTable();
    // The table scrolls to the newly arrived row.
    EXPECT_EQ(table.contentOffset().y, table.maxContentOffset().y);
}

TEST_F(ChatScreenTest, AChatBackOnTopTakesTheLiveMessagesAgainAndCatchesUp) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    const std::string pete = makeUser("Pete");
    auto a = openChat(olga);
    ASSERT_TRUE(a);
    // Chat A, then (as from a profile) chat B on top of it, then back to A.
    auto b = std::dynamic_pointer_cast<VelkoraChatOneViewController>(VelkoraScreenRegistry::instance().makeScreen(
        "chat", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(pete)}})));
    // b gets container_ as its feature tab delegate and is pushed straight onto nav_, so both
    // chats stay on the stack at once.
    b->setFeatureTabDelegate(container_);
    nav_->pushViewController(b, false);
    ASSERT_TRUE(waitFor([&] { return b->loaded(); }));
    // The newest chat on top holds the single live-message slot; A must not keep it meanwhile.
    EXPECT_TRUE(b->isMessagesDelegate());
    // Olga writes to A while B holds the slot, so A can only show this message by catching up once
    // it is back on top.
    svc.sendMessage(kDemo, olga, userId_, "while B was on top");
    ASSERT_NO_FATAL_FAILURE(pollNow());
    nav_->popViewController(false);
    // Dropping the last reference and advancing the loop lets the popped B go before A's slot is
    // checked.
    b.reset();
    loop().advance(0.5);
    EXPECT_TRUE(a->isMessagesDelegate());
    svc.sendMessage(kDemo, olga, userId_, "after");
    ASSERT_NO_FATAL_FAILURE(pollNow());
    ASSERT_TRUE(waitFor([&] { return rows(*a).size() == 2; }));
    // Both messages, in order: the first caught up on the return, the second taken live.
    EXPECT_EQ(rows(*a), (std::vector<std::string>{"other:while B was on top", "other:after"}));
}

TEST_F(ChatScreenTest, PagingWhileTheConversationChangesEndsWithTheServicesRows) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    // 45 messages 600 seconds apart. Start is 27000 seconds before now, so message i is stamped
    // start + i*600 and the last one 600 seconds before now.
    const double start = loop().now() - 45 * 600;
    std::vector<int64_t> ids;
    // When i % 3 is non-zero the message is from Olga. Every third one (i = 0, 3, 6, ...) goes
    // from this user to Olga, so ids[3] is this user's own "message 3".
    for (int i = 0; i < 45; ++i)
        ids.push_back(svc.sendMessageAt(kDemo, i % 3 ? olga : userId_, i % 3 ? userId_ : olga,
                                        "message " + std::to_string(i), start + i * 600));
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    // Only the newest 20 of the 45 come with the first page; the header marks that older pages
    // remain.
    EXPECT_EQ(rows(*screen).size(), 20u);
    ASSERT_TRUE(screen->tableHeaderView());
    // Meanwhile Olga writes twice and an old message goes from this user's side.
    svc.sendMessage(kDemo, olga, userId_, "new one");
    svc.sendMessage(kDemo, olga, userId_, "new two");
    svc.deleteMessageFor(kDemo, userId_, ids[3]);
    // Pages until 46 rows show (45 sent, minus the one deleted, plus Olga's two new), with at most
    // six loads so a stalled paging cannot loop forever.
    for (int tap = 0; tap < 6 && rows(*screen).size() < 46; ++tap) {
        screen->loadMoreChatMessages();
        ASSERT_TRUE(settle());
    }
    // Olga's two new ones come with the poll.
    ASSERT_NO_FATAL_FAILURE(pollNow());
    // The poll brings the two new ones, bringing the count to 46.
    ASSERT_TRUE(waitFor([&] { return rows(*screen).size() == 46; }));
    std::vector<std::string> expected;
    // stored gives "sender:text" strings. A userId_ + ":" prefix (rfind at 0 is a starts-with
    // test) marks this user's own, and the text after the first colon is kept.
    for (const auto& s : stored(userId_, olga))
        expected.push_back((s.rfind(userId_ + ":", 0) == 0 ? "me:" : "other:") + s.substr(s.find(':') + 1));
    const auto shown = rows(*screen);
    // On a mismatch only the rows from index 30 on are printed from both sides, keeping the
    // failure readable.
    EXPECT_EQ(shown, expected) << ::testing::PrintToString(std::vector<std::string>(shown.begin() + 30, shown.end()))
                               << " against "
                               << ::testing::PrintToString(
                                      std::vector<std::string>(expected.begin() + 30, expected.end()));
    // Nothing older: a page that brings nothing leaves the header.
    screen->loadMoreChatMessages();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(screen->tableHeaderView());
    EXPECT_EQ(rows(*screen), expected);
}

TEST_F(ChatScreenTest, PanesSwitchAsTheButtonsSayAndTheBarFollowsTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    auto screen = openChat(makeUser("Olga"));
    ASSERT_TRUE(screen);
    auto& field = *screen->sendMessageText();
    using VC = VelkoraChatOneViewController;
    // Each step names an action, the keyboardType expected after it, whether the photo button is
    // selected, and the class of the field's inputView. A null class means no input view at all,
    // which these steps pair with keyboardType 0.
    struct Step {
        const char* what;
        std::function<void(VC&)> act;
        int pane;
        bool photoSelected;
        const char* inputClass;
    } steps[] = {
        {"switch to stickers", [](VC& s) { s.keyboardSwitchClicked(nullptr); }, 1, false,
         "VelkoraStickersKeyboardView"},
        {"switch back", [](VC& s) { s.keyboardSwitchClicked(nullptr); }, 0, false, nullptr},
        {"open the photo pane", [](VC& s) { s.photoUploadClicked(nullptr); }, 2, true,
         "VelkoraUploadImageKeyboardView"},
        {"stickers from the photo pane", [](VC& s) { s.keyboardSwitchClicked(nullptr); }, 1, false,
         "VelkoraStickersKeyboardView"},
        {"photo pane again", [](VC& s) { s.photoUploadClicked(nullptr); }, 2, true, "VelkoraUploadImageKeyboardView"},
        {"photo button closes it", [](VC& s) { s.photoUploadClicked(nullptr); }, 0, false, nullptr},
        {"a tap outside", [](VC& s) { s.resetKeyboard(); }, 0, false, nullptr},
    };
    // The draft is set once before all steps, and each step checks it is still there: no pane
    // switch may clear typed text.
    field.setText("draft");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*screen);
        loop().advance(0.5);
        EXPECT_EQ(screen->keyboardType(), step.pane);
        EXPECT_EQ(screen->uploadPhotoButton()->isSelected(), step.photoSelected);
        if (step.inputClass) {
            ASSERT_TRUE(field.inputView());
            EXPECT_STREQ(field.inputView()->className(), step.inputClass);
            // The bar stands on the pane.
            EXPECT_EQ(screen->sendMessageBottomSpaceConstraint()->constant(), field.inputView()->frame().height());
        } else {
            EXPECT_FALSE(field.inputView());
        }
        EXPECT_EQ(field.text(), "draft");
    }
    // After the tap outside, the last step, no pane is left, so the bar is back at the bottom.
    EXPECT_EQ(screen->sendMessageBottomSpaceConstraint()->constant(), 0);
    // The system keyboard: its height upright, its width lying down.
    field.becomeFirstResponder();
    loop().advance(0.5);
    EXPECT_EQ(screen->sendMessageBottomSpaceConstraint()->constant(), ui::Keyboard::instance().frame().height());
    // Resigning between the two orientations lets the bar drop before the keyboard rises again
    // turned.
    field.resignFirstResponder();
    loop().advance(0.5);
    ui::Application::instance().setStatusBarOrientation(ui::InterfaceOrientationLandscapeRight);
    field.becomeFirstResponder();
    loop().advance(0.5);
    EXPECT_EQ(screen->sendMessageBottomSpaceConstraint()->constant(), ui::Keyboard::instance().frame().width());
    field.resignFirstResponder();
    loop().advance(0.5);
    ui::Application::instance().setStatusBarOrientation(ui::InterfaceOrientationPortrait);
    // In a popover the bar stays, yet a tap outside still closes the keyboard and keeps the text.
    container_->popover = true;
    field.becomeFirstResponder();
    loop().advance(0.5);
    EXPECT_EQ(screen->sendMessageBottomSpaceConstraint()->constant(), 0);
    // The field has been raised three times in this test; exactly one tap recognizer shows that
    // raising it again does not add another.
    size_t taps = 0;
    for (const auto& r : screen->view()->gestureRecognizers())
        if (dynamic_cast<ui::TapGestureRecognizer*>(r.get())) ++taps;
    EXPECT_EQ(taps, 1u);
    // Calls the handler directly with the last recognizer instead of routing a touch to the view.
    screen->handleTouchesWhenKeyboardIsVisble(*screen->view()->gestureRecognizers().back());
    loop().advance(0.5);
    EXPECT_FALSE(field.isFirstResponder());
    EXPECT_EQ(field.text(), "draft");
    // Handling the tap removes the recognizer, leaving the view with none.
    EXPECT_TRUE(screen->view()->gestureRecognizers().empty());
}

TEST_F(ChatScreenTest, BackAsksFirstWhileTheFieldHoldsAnyText) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    auto screen = openChat(makeUser("Olga"));
    ASSERT_TRUE(screen);
    // Two spaces count as text: asking before back depends on any content, not on trimmed text.
    screen->sendMessageText()->setText("  ");
    screen->backTapped(nullptr);
    // backs counts the container's back actions; still 0 means back waited for the popup's answer.
    EXPECT_EQ(container_->backs, 0);
    // Cancel keeps both the screen and what was typed.
    screen->popupCancelTapped();
    EXPECT_EQ(screen->sendMessageText()->text(), "  ");
    EXPECT_EQ(container_->backs, 0);
    screen->backTapped(nullptr);
    screen->popupOkTapped();
    EXPECT_EQ(container_->backs, 1);
    // With an empty field, back goes at once and no popup is needed.
    screen->sendMessageText()->setText("");
    screen->backTapped(nullptr);
    EXPECT_EQ(container_->backs, 2);
}

TEST_F(ChatScreenTest, APhotoTapOpensTheFullPictureWhichFitsTheViewer) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    // Sends an 800×400 picture; quiet() below waits until the upload and its row are done.
    screen->imageSelected(picture(800, 400));
    ASSERT_TRUE(quiet());
    ASSERT_EQ(rows(*screen).size(), 1u);
    const std::string url = screen->dataSource()->allMessages().back()->message().value_or("");
    // The row's message holds the address the service gave the uploaded picture.
    ASSERT_NE(url.find("/images/"), std::string::npos);
    // The service holds the photo whole and serves its small copy, which the row shows.
    auto cell = std::dynamic_pointer_cast<VelkoraImageMessageTableCell>(
        screen->messagesTable()->cellForRowAtIndexPath(ui::IndexPath::of(0, 0)));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->myImageView()->image());
    // The row shows the service's small copy: here 800×400 comes back as 200×100, and the cell's
    // two size constraints follow it exactly.
    EXPECT_EQ(cell->myImageView()->image()->size(), (ui::Size{200, 100}));
    EXPECT_EQ(cell->myImageViewWidthConstraint()->constant(), 200);
    EXPECT_EQ(cell->myImageViewHeightConstraint()->constant(), 100);
    cell->imageClicked(nullptr);
    loop().advance(1);
    auto viewer = std::dynamic_pointer_cast<VelkoraFullScreenImageViewController>(nav_->topViewController());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->imageUrl(), url);
    // origImageWidth stays 0 until the whole picture has loaded, so this waits for the full
    // download, not the small copy.
    ASSERT_TRUE(waitFor([&] { return viewer->origImageWidth() > 0; }));
    EXPECT_EQ(viewer->origImageWidth(), 800);
    EXPECT_EQ(viewer->origImageHeight(), 400);
    window_->layoutIfNeeded();
    const ui::Size area = viewer->velkoraContentView()->bounds().size;
    // fittedSize is the viewer's own fitting rule, so the check holds whatever that rule is, as
    // long as the viewer applies it to its current area.
    EXPECT_EQ(viewer->imageSize(), VelkoraFullScreenImageViewController::fittedSize({800, 400}, area));
    // Lying down the area changes and the picture is fitted again.
    ui::Screen::main().setBounds({0, 0, 568, 320});
    window_->setFrame({0, 0, 568, 320});
    window_->layoutIfNeeded();
    EXPECT_EQ(viewer->imageSize(), VelkoraFullScreenImageViewController::fittedSize(
                                       {800, 400}, viewer->velkoraContentView()->bounds().size));
}

// The team has no photo: its chat shows the application's mark, as its inbox row does, and never a blank
// square where a face belongs.
TEST_F(ChatScreenTest, TheTeamsChatShowsTheApplicationsMark) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    auto screen = openChat("_OWNER");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->otherUserImageView());
    ASSERT_TRUE(screen->otherUserImageView()->image());
    // The image must be the one the settings hand out for the application's mark.
    EXPECT_EQ(screen->otherUserImageView()->image(), VelkoraAppSettings::appLogoOrKitMark());
}

// A picture that cannot come says why in its place, on the picture's own bar; trying again is offered where
// it can help.
TEST_F(ChatScreenTest, APictureThatCannotComeSaysWhyInTheViewer) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    struct Case {
        const char* name;
        std::string url;
        const char* says;
        bool offersTryAgain;
    };
    // A loopback port with nothing listening, so the request cannot connect at all.
    const std::string unreachable =
        "https://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/VelkoraServer2/images/1.jpg";
    const Case cases[] = {
        {"no such picture", svc.baseUrl() + "/VelkoraServer2/images/999999.jpg", "the server did not send it", true},
        {"the service out of reach", unreachable, "there is no network connection", true},
        {"no address at all", "", "no picture to show", false},
    };
    // Each case opens its own viewer straight from an address, with no chat behind it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto viewer = VelkoraFullScreenImageViewController::initFromNibWithImageUrl(c.url);
        show(viewer);
        ASSERT_TRUE(viewer->titleLabel());
        EXPECT_EQ(viewer->titleLabel()->text(), "Picture");
        ASSERT_TRUE(waitFor([&] { return viewer->failureNote() && viewer->failureNote()->isShowingMessage(); }));
        ASSERT_TRUE(quiet());
        // Nothing loaded, so the viewer keeps a zero image size rather than a stale one.
        EXPECT_EQ(viewer->imageSize(), (ui::Size{0, 0}));
        EXPECT_EQ(viewer->styleScreenIdentifier(), 19u);
        EXPECT_NE(viewer->failureNote()->message().find(c.says), std::string::npos)
            << viewer->failureNote()->message();
        // The try-again button shows only when trying again can help; with an empty address it
        // stays hidden.
        EXPECT_EQ(!viewer->failureNote()->actionButton()->isHidden(), c.offersTryAgain);
        EXPECT_FALSE(viewer->spinner()->isAnimating());
        // The card reads whole inside the content, below the bar.
        const ui::Rect card = viewer->failureNote()->convertRectToView(viewer->failureNote()->bounds(), nullptr);
        const ui::Rect content =
            viewer->velkoraContentView()->convertRectToView(viewer->velkoraContentView()->bounds(), nullptr);
        // The intersection equals the card only if the card lies wholly inside the content area.
        EXPECT_TRUE(content.intersection(card) == card);
        // Only the unreachable case is also compared with the stored look "viewer_unreachable".
        if (c.offersTryAgain && c.url == unreachable) expectLooksLike("viewer_unreachable");
    }
}

// The service failing the picture on every restart: the viewer says so; a tap on Try again once the service
// answers brings the picture, fitted.
TEST_F(ChatScreenTest, TryAgainBringsAPictureTheServiceFailedBefore) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    auto chat = openChat(olga);
    ASSERT_TRUE(chat);
    chat->imageSelected(picture(800, 400));
    ASSERT_TRUE(quiet());
    const std::string url = chat->dataSource()->allMessages().back()->message().value_or("");
    // The fault is keyed to the picture's path from "/VelkoraServer2/images/" on, so only this
    // picture fails.
    const std::string path = url.substr(url.find("/VelkoraServer2/images/"));
    // With -1 as its last value, the 503 keeps answering until clearFaults below.
    svc.addFault({path, Fault::Kind::HttpStatus, "", 503, 0, -1});
    auto viewer = VelkoraFullScreenImageViewController::initFromNibWithImageUrl(url);
    show(viewer);
    // Checked right after show, before the failure comes back.
    EXPECT_TRUE(viewer->spinner()->isAnimating()) << "the wait shows";
    ASSERT_TRUE(waitFor([&] { return viewer->failureNote() && viewer->failureNote()->isShowingMessage(); }));
    EXPECT_FALSE(viewer->spinner()->isAnimating());
    svc.clearFaults();
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*viewer->failureNote()->actionButton()));
    // The note hides as soon as the button is tapped, before the new request answers.
    EXPECT_FALSE(viewer->failureNote()->isShowingMessage());
    // Waits for the full picture, then for all requests to finish, before layout and the fitted
    // size are checked.
    ASSERT_TRUE(waitFor([&] { return viewer->origImageWidth() > 0; }) && quiet());
    window_->layoutIfNeeded();
    EXPECT_EQ(viewer->imageSize(), VelkoraFullScreenImageViewController::fittedSize(
                                       {800, 400}, viewer->velkoraContentView()->bounds().size));
    // The spinner shown during the retry stops once the picture is in.
    EXPECT_FALSE(viewer->spinner()->isAnimating());
}

} // namespace
} // namespace velkora::testing
