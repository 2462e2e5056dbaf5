// The inbox against velkora-service: rows, badges and ages, live insertion from the poll, pull to refresh,
// deletion behind the confirmation, the sign-in invitation's states and what a tap opens.
#include "InboxFixture.h"
#include "support/TabletListColumn.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "conversations/VelkoraChatsHistoryViewController.h"
#include "conversations/VelkoraGeneralSystemMessageViewController.h"
#include "conversations/VelkoraNewMessageChooserViewController.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraUserInfo.h"
#include "platform/foundation/NetworkReachability.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "server/utils/VelkoraReachability.h"
#include "shell/VelkoraDefaultOKPopupView.h"
#include "shell/VelkoraRefreshTableHeaderView.h"
#include "shell/VelkoraTimeIntervalDisplay.h"
#include "support/AccountMoves.h"
#include "support/PopupDriver.h"
#include "support/Taps.h"
#include "support/TextContrast.h"
#include "support/VisibleTexts.h"

namespace inbox_test {

using namespace velkora;
using namespace velkora::testing;

namespace {

// Builds the name fields for `svc.createUser` and leaves every other field at its default. The
// inbox shows such a user by first name and last initial, as the row checks below expect, e.g.
// "Mira", "Olsen" reads "Mira O.".
service::UserFields named(const std::string& first, const std::string& last) {
    service::UserFields f;
    f.firstName = first;
    f.lastName = last;
    return f;
}

// Adds helpers to the inbox fixture that open the list screen, read its rows, find the
// confirmation and swipe a row open. Every helper reads the live table each time it is called, so
// a row index always means the current order, even after a poll has reloaded and reordered the
// rows.
class InboxScreenTest : public InboxTest {
protected:
    // Builds the inbox from its nib and shows it through the fixture's navigation stack and
    // window. It then settles the service and the clock, so the table has its rows laid out before
    // a test reads them.
    std::shared_ptr<VelkoraChatsHistoryViewController> openInbox() {
        auto inbox = VelkoraChatsHistoryViewController::initFromNib();
        show(inbox);
        settleScreen();
        return inbox;
    }
    // Asks the table for the cell at row `i` of section 0. The cast gives null when the table
    // hands back no cell of the inbox's cell type, and callers check for that.
    static std::shared_ptr<VelkoraChatsHistoryTableCell> row(VelkoraChatsHistoryViewController& inbox, int i) {
        return std::dynamic_pointer_cast<VelkoraChatsHistoryTableCell>(
            inbox.chatsTable()->cellForRowAtIndexPath(ui::IndexPath::of(i, 0)));
    }
    static std::string nameOfRow(VelkoraChatsHistoryViewController& inbox, int i) {
        auto cell = row(inbox, i);
        return cell && cell->nameLabel() ? cell->nameLabel()->text() : "<none>";
    }
    // Only section 0 is counted, because every helper here reads the inbox as a single section.
    static int rows(VelkoraChatsHistoryViewController& inbox) { return inbox.chatsTable()->numberOfRowsInSection(0); }
    // The confirmation on screen, if any.
    static std::shared_ptr<VelkoraDefaultOKPopupView> shownPopup() {
        // Looks only at the direct subviews of each window and returns the first confirmation it
        // finds. A popup nested deeper inside another view would not be found.
        for (auto& window : ui::Application::instance().windows())
            for (auto& view : window->subviews())
                if (auto popup = std::dynamic_pointer_cast<VelkoraDefaultOKPopupView>(view)) return popup;
        return nullptr;
    }
    // A finger swipes a row open, right to left across its middle, and the move runs to its end.
    void swipeOpen(VelkoraChatsHistoryViewController& inbox, int i) {
        // Takes the cell at row `i` and asserts that it is attached to a window. Without a window
        // the touch below would have nothing to reach it through.
        auto cell = row(inbox, i);
        ASSERT_TRUE(cell && cell->window());
        const ui::Rect b = cell->bounds();
        // The start point lies 30 in from the cell's right edge, at half its height. Passing null
        // converts it into window coordinates, which the touch driver works in.
        const ui::Point from = cell->convertPointToView({b.width() - 30, b.height() / 2}, nullptr);
        ui::TouchDriver(std::static_pointer_cast<ui::Window>(cell->window()->shared_from_this()))
            .drag(from, {from.x - 120, from.y}, 4, 0.2);
        // Runs the clock just past the cell's swipe duration, so the open animation has ended
        // before the state is checked.
        loop().advance(VelkoraChatsHistoryTableCell::kSwipeSeconds + 0.1);
        // Checks that the inbox now holds exactly this cell as the one to delete. Callers can then
        // rely on the swipe having been taken as a delete swipe.
        ASSERT_EQ(inbox.toDeleteCell(), cell.get());
    }
    // The names of the rows on screen whose delete button shows.
    static std::vector<std::string> rowsShowingDelete(VelkoraChatsHistoryViewController& inbox) {
        // Collects names in row order. A row counts only when the table yields its cell and that
        // cell reports its delete button revealed.
        std::vector<std::string> names;
        for (int i = 0; i < rows(inbox); ++i)
            if (auto cell = row(inbox, i); cell && cell->isDeleteRevealed()) names.push_back(nameOfRow(inbox, i));
        return names;
    }
};

} // namespace

// A sticker or picture the user sent reads as sent by the user; one received reads as sent to the user.
TEST_F(InboxScreenTest, StickerOrPictureNoticeSaysWhoSentIt) {
    // A signed-in user is needed here. Both first chats are then sent by this user, so each row
    // begins as an outgoing notice.
    startUser();
    const std::string me = this->me();
    auto mira = svc.createUser(kApp, named("Mira", "Olsen"));
    auto bo = svc.createUser(kApp, named("Bo", "Berg"));
    // One sticker and one picture go out to two different partners, so each kind of attachment
    // gets its own row.
    svc.sendMessage(kApp, me, mira, "https://stickers.example/cat.png", "sticker");
    svc.sendMessage(kApp, me, bo, "https://photos.example/sea.png", "image");
    loadedChats();
    auto inbox = openInbox();
    ASSERT_EQ(rows(*inbox), 2);
    std::map<std::string, std::string> shown;
    // The rows are keyed by their name because this test does not fix their order, only what each
    // row says.
    for (int i = 0; i < 2; ++i) shown[nameOfRow(*inbox, i)] = row(*inbox, i)->messageLabel()->text();
    EXPECT_EQ(shown["Mira O."], "You sent a sticker");
    EXPECT_EQ(shown["Bo B."], "You sent a picture");

    // The other way round, the same rows say the other person sent it.
    svc.sendMessage(kApp, mira, me, "https://stickers.example/dog.png", "sticker");
    svc.sendMessage(kApp, bo, me, "https://photos.example/hill.png", "image");
    ASSERT_TRUE(pollNow());
    settleScreen();
    ASSERT_EQ(rows(*inbox), 2);
    // Clearing the map keeps the first pass's texts from satisfying the second pass's checks.
    shown.clear();
    for (int i = 0; i < 2; ++i) shown[nameOfRow(*inbox, i)] = row(*inbox, i)->messageLabel()->text();
    EXPECT_EQ(shown["Mira O."], "Sent you a sticker");
    EXPECT_EQ(shown["Bo B."], "Sent you a picture");
}

// On a tablet the chats keep a readable column in the middle: a row's time stands near its name, not across
// the screen from it.
TEST_F(InboxScreenTest, OnATabletTheRowsKeepAReadableColumn) {
    // The tablet for this test only: the tests after it run on the phone they expect.
    struct TabletForThisTest {
        // The members read the current idiom and screen bounds before the constructor body
        // switches to a tablet. The destructor puts both back, even when an assertion returns
        // early from the test.
        ui::UserInterfaceIdiom idiom = ui::Device::current().userInterfaceIdiom();
        ui::Rect bounds = ui::Screen::main().bounds();
        TabletForThisTest() {
            ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
            ui::Screen::main().setBounds({0, 0, 768, 1024});
        }
        ~TabletForThisTest() {
            ui::Device::current().setUserInterfaceIdiom(idiom);
            ui::Screen::main().setBounds(bounds);
        }
    } tablet;
    startUser();
    auto mira = svc.createUser(kApp, named("Mira", "Olsen"));
    svc.sendMessage(kApp, me(), mira, "Coffee after the match?", "text");
    loadedChats();
    auto inbox = openInbox();
    ASSERT_EQ(rows(*inbox), 1);
    // Converts a view's own bounds into window coordinates, so the table and the row's labels can
    // be compared in one space.
    auto inWindow = [](const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); };
    const ui::View& table = *inbox->chatsTable();
    expectDrawnAtTabletSize(table);
    const ui::Rect column = inWindow(table);
    auto cell = row(*inbox, 0);
    ASSERT_TRUE(cell && cell->timeLabel() && cell->nameLabel());
    // The time's right edge must stay inside the table's frame in the window.
    EXPECT_LE(inWindow(*cell->timeLabel()).maxX(), column.maxX());
    // Measures from the name's left edge to the time's right edge in the table's coordinates.
    // Keeping this within 420 on a 768-wide screen stops the time from being pushed to the far
    // side of the column.
    EXPECT_LE(inColumn(*cell->timeLabel(), table).maxX() - inColumn(*cell->nameLabel(), table).minX(), 420);
}

TEST_F(InboxScreenTest, RowsNewestFirstWithBadgesStickerNoticeAndOwnerOneAndASnapshot) {
    startUser();
    auto ann = svc.createUser(kApp, named("Ann", "Alder"));
    auto bo = svc.createUser(kApp, named("Bo", "Berg"));
    // Wall-clock seconds since the epoch. The two messages to the user are dated 4 and 2 seconds
    // before this, which fixes their order.
    const double wallNow =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    svc.sendMessageAt(kApp, ann, me(), "Hello there", wallNow - 4);
    svc.sendMessage(kApp, bo, me(), "https://stickers.example/cat.png", "sticker");
    // Two system messages to the user land in one owner row titled by their sender name. That is
    // why the list holds three rows and not four.
    svc.sendSystemMessage(kApp, me(), "Welcome aboard", "text/html", "Quizzes start on Friday", "<p>Hi</p>");
    svc.sendSystemMessage(kApp, me(), "Welcome aboard", "text/html", "New stickers in the store", "<p>Hi again</p>");
    auto& repo = loadedChats();
    // Marking this chat viewed is what leaves the sticker row without a badge.
    repo.setChatWasViewed(bo);
    // Ann's second message comes with the poll, numbered after every other chat's: still the older chat.
    svc.sendMessageAt(kApp, ann, me(), "Are you around?", wallNow - 2);
    ASSERT_TRUE(pollNow());
    auto inbox = openInbox();

    ASSERT_EQ(rows(*inbox), 3);
    EXPECT_EQ(nameOfRow(*inbox, 0), "Welcome aboard");
    EXPECT_EQ(nameOfRow(*inbox, 1), "Bo B.");
    EXPECT_EQ(nameOfRow(*inbox, 2), "Ann A.");
    auto owner = row(*inbox, 0), sticker = row(*inbox, 1), unread = row(*inbox, 2);
    // The owner row holds two unread system messages, yet its badge shows "1".
    EXPECT_EQ(owner->badgeLabel()->text(), "1") << "the owner's badge reads 1 whatever the count";
    EXPECT_FALSE(owner->badgeView()->isHidden());
    EXPECT_FALSE(unread->badgeView()->isHidden());
    // The badge counts this chat's two messages, which both arrived unread.
    EXPECT_EQ(unread->badgeLabel()->text(), "2") << "Ann's two messages, not the distance between their numbers";
    EXPECT_EQ(unread->messageLabel()->text(), "Are you around?");
    EXPECT_EQ(sticker->messageLabel()->text(),
              foundation::Bundle::main().localizedString("velkora_text_notification_sticker_message"));
    EXPECT_TRUE(sticker->badgeView()->isHidden());
    // With the badge hidden, the message's trailing constant shrinks by the badge's width, so the
    // text takes the badge's place. For example, an original 40 and a badge 24 wide give 16.
    EXPECT_EQ(sticker->messageLabelTrailingSpaceToBadgeConstraint()->constant(),
              sticker->origMessageLabelTrailingSpaceToBadge() - sticker->badgeView()->frame().width());
    EXPECT_GT(sticker->messageLabel()->frame().maxX(), unread->messageLabel()->frame().maxX())
        << "without a badge the text runs into its place";
    EXPECT_TRUE(inbox->isRefreshEnabled());
    EXPECT_FALSE(inbox->activityIndicator()->isAnimating());
    // Names, last messages and ages read on the rows.
    const auto screenPicture = ui::Snapshot::imageOfView(*inbox->view());
    for (const auto& r : {owner, sticker, unread})
        for (const auto& label : {r->nameLabel(), r->messageLabel(), r->timeLabel()})
            expectTextsReadable(*inbox->view(), *screenPicture, "inbox", label.get());
    // Compares the window with the stored reference picture. When the `VELKORA_UPDATE_SNAPSHOTS`
    // environment variable is set, the reference is rewritten first.
    expectLooksLike("inbox_main");

    // The age turns from a relative time into a date at two days.
    const double now = agent().getServerTimeDiff(0.0);
    // 172800 seconds is two days (2 × 86400). The two ages sit one second either side of that
    // switch.
    for (double age : {172799.0, 172800.0}) {
        // The last active chat backs the bottom row. The chat and its first message are copied, so
        // the repository's own objects stay unchanged.
        auto chat = std::make_shared<VelkoraChat>(*repo.getActiveChats().back());
        auto m = std::make_shared<VelkoraMessageInternal>(*chat->messages().front());
        m->setTime(now - age);
        chat->setMessages({m});
        unread->updateData(chat, true);
        // Below 172800 the row shows the long relative string for the age. At 172800 and above it
        // shows only the date of `now - age`.
        EXPECT_EQ(unread->timeLabel()->text(), age < 172800 ? VelkoraTimeIntervalDisplay::getLongDisplayString(age)
                                                            : VelkoraTimeIntervalDisplay::getJustDate(now - age))
            << age;
    }
}

TEST_F(InboxScreenTest, PollInsertsNewChatsOnTopReloadsWhenTheListLeavesOneOutAndADeletedChatComesBack) {
    startUser();
    auto ann = svc.createUser(kApp, named("Ann", "Alder"));
    svc.sendMessage(kApp, ann, me(), "first");
    loadedChats();
    auto inbox = openInbox();
    ASSERT_EQ(rows(*inbox), 1);

    auto cy = svc.createUser(kApp, named("Cy", "Cole"));
    svc.sendMessage(kApp, cy, me(), "new here");
    // The poll delivers a chat the inbox has not seen. Advancing half a second lets the table
    // finish inserting the row before it is counted.
    ASSERT_TRUE(pollNow());
    loop().advance(0.5);
    ASSERT_EQ(rows(*inbox), 2);
    EXPECT_EQ(nameOfRow(*inbox, 0), "Cy C.");
    // An empty update error and no "Invalid update" log mean the insertion matched the table's row
    // counts.
    EXPECT_TRUE(inbox->chatsTable()->lastUpdateError().empty());
    EXPECT_FALSE(logged("Invalid update"));

    // A new chat the active list leaves out (a deleted mark above its messages) reloads instead.
    auto dee = svc.createUser(kApp, named("Dee", "Dunn"));
    // The user info keeps, per partner, a change number marking where that chat was deleted.
    auto info = VelkoraAgentInternal::instance().userInfo();
    auto marks = info->usersDeletedChangeNumbersMap().value_or(VelkoraUserInfo::ChangeNumbersMap{});
    // Setting 1000000 places this partner's delete mark above the numbers its new message will
    // carry. The active list therefore leaves the new chat out, and the row count stays at 2.
    marks[dee] = 1000000;
    info->setUsersDeletedChangeNumbersMap(marks);
    svc.sendMessage(kApp, dee, me(), "hidden");
    ASSERT_TRUE(pollNow());
    loop().advance(0.5);
    EXPECT_EQ(rows(*inbox), 2);
    EXPECT_FALSE(logged("Invalid update"));

    // Ann's chat deleted, then Ann writes again: back on top with a badge.
    VelkoraChatsRepository::instance().setChatWasDeleted(ann);
    inbox->handleNewChatsHistory(0);
    ASSERT_EQ(rows(*inbox), 1);
    // A message written after the deletion brings the chat back through the poll. It comes in as
    // the newest row, with an unread badge.
    svc.sendMessage(kApp, ann, me(), "me again");
    ASSERT_TRUE(pollNow());
    loop().advance(0.5);
    ASSERT_EQ(rows(*inbox), 2);
    EXPECT_EQ(nameOfRow(*inbox, 0), "Ann A.");
    EXPECT_FALSE(row(*inbox, 0)->badgeView()->isHidden());
    EXPECT_FALSE(logged("Invalid update"));
}

TEST_F(InboxScreenTest, AMessageInAnOlderChatMovesItsRowSoEveryRowOpensTheChatItShows) {
    startUser();
    auto ann = svc.createUser(kApp, named("Ann", "Alder"));
    auto bo = svc.createUser(kApp, named("Bo", "Berg"));
    svc.sendMessage(kApp, ann, me(), "one");
    svc.sendMessage(kApp, bo, me(), "two");
    loadedChats();
    auto inbox = openInbox();
    // The message to `bo` was sent last, so `bo`'s row starts on top.
    ASSERT_EQ(nameOfRow(*inbox, 0), "Bo B.");
    svc.sendMessage(kApp, ann, me(), "three");
    ASSERT_TRUE(pollNow());
    loop().advance(0.5);
    EXPECT_EQ(nameOfRow(*inbox, 0), "Ann A.");
    // Taps the top row after the poll moved the older chat up. The opened screen must name that
    // chat's user, which shows that the row's data and the chat it opens still agree.
    inbox->chatsTable()->tapRowAtIndexPath(ui::IndexPath::of(0, 0));
    loop().advance(1);
    auto chat = std::dynamic_pointer_cast<RecordedChatScreen>(top());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->chatUser()->userId(), ann);
}

TEST_F(InboxScreenTest, OpenedOfflineTheSpinnerTurnsUntilTheParkedListIsAnswered) {
    startUser();
    auto ann = svc.createUser(kApp, named("Ann", "Alder"));
    svc.sendMessage(kApp, ann, me(), "hi");
    // Installs a test reachability provider and resets the manager, so the manager reads from this
    // provider. Reporting the network unreachable parks the list request.
    auto provider = std::make_shared<foundation::TestReachabilityProvider>();
    foundation::NetworkReachability::setProvider(provider);
    VelkoraReachabilityManager::resetForTests();
    provider->setReachable(false);
    // Advancing by zero delivers the reachability change before the inbox is opened.
    loop().advance(0);
    auto& repo = VelkoraChatsRepository::instance();
    // Nothing settles while the list waits for the network.
    auto inbox = VelkoraChatsHistoryViewController::initFromNib();
    show(inbox);
    // Two seconds on, the list has still not finished loading. The spinner turns, and every
    // placeholder view and the compose button stay hidden.
    loop().advance(2);
    EXPECT_FALSE(repo.didFinishLoading());
    EXPECT_TRUE(inbox->activityIndicator()->isAnimating());
    for (const auto& v : {inbox->noMessagesView(), inbox->anonynousView(), inbox->signinView(), inbox->signupView()})
        EXPECT_TRUE(v->isHidden());
    EXPECT_TRUE(inbox->addMessageButton()->isHidden());

    // Once the network is reachable again the parked request goes out. Its answer stops the
    // spinner and fills the one row.
    provider->setReachable(true);
    loop().advance(0);
    EXPECT_TRUE(waitFor([&] { return repo.didFinishLoading(); }));
    loop().advance(0.5);
    EXPECT_FALSE(inbox->activityIndicator()->isAnimating());
    EXPECT_EQ(rows(*inbox), 1);
    EXPECT_FALSE(inbox->addMessageButton()->isHidden());
    // Clears the provider and resets the manager again, so later tests see the default
    // reachability.
    foundation::NetworkReachability::setProvider(nullptr);
    VelkoraReachabilityManager::resetForTests();
}

TEST_F(InboxScreenTest, PullToRefreshHasAHeaderOnlyWithChatsAndLoadsUntilThePollAnswers) {
    startUser();
    loadedChats();
    auto inbox = openInbox();
    // With no chats, refreshing is off and the table has no header.
    EXPECT_FALSE(inbox->isRefreshEnabled());
    EXPECT_FALSE(inbox->chatsTable()->tableHeaderView());

    // A chat arriving through the poll turns refreshing on and installs the header.
    auto ann = svc.createUser(kApp, named("Ann", "Alder"));
    svc.sendMessage(kApp, ann, me(), "hi");
    ASSERT_TRUE(pollNow());
    loop().advance(0.5);
    ASSERT_TRUE(inbox->isRefreshEnabled());
    auto header = inbox->refreshTableHeaderView();
    ASSERT_TRUE(header);
    // `h` is the header's height. The negative top inset of `-h` keeps the header hidden above the
    // first row.
    const double h = header->topLevelSubview()->frame().height();
    EXPECT_EQ(inbox->chatsTable()->tableHeaderView(), header->topLevelSubview());
    EXPECT_EQ(inbox->chatsTable()->contentInset().top, -h);

    // A finger pulls the list down past its top by twice the header's height (past the top, the list
    // follows at half the finger's pace), rests, and lifts.
    auto pull = [&] {
        auto& table = *inbox->chatsTable();
        // The finger starts 20 below the table's visible top, converted into the window's
        // coordinates.
        const ui::Point from = table.convertPointToView({table.bounds().midX(), table.bounds().minY() + 20}, table.window());
        ui::TouchDriver finger(std::dynamic_pointer_cast<ui::Window>(table.window()->sharedView()));
        // The finger travels twice the current offset, and the list follows at half pace. If `h`
        // were 60, the offset is 60, the finger moves 120, the list moves 60, and the offset
        // reaches 0, as the next line asserts.
        finger.drag(from, {from.x, from.y + 2 * table.contentOffset().y}, 10, 0.3, false);
        ASSERT_EQ(table.contentOffset().y, 0);
        finger.wait(0.2);
        finger.up();
    };
    // Counts update requests before the pull, so exactly the one poll the pull sends can be told
    // apart.
    size_t before = count("update");
    pull();
    EXPECT_TRUE(inbox->reloadingTable());
    EXPECT_TRUE(header->activityView()->isAnimating());
    ASSERT_TRUE(waitForRequests("update", before + 1));
    loop().advance(0.5);
    // Exactly one more update request means the pull sent a single poll.
    EXPECT_EQ(count("update"), before + 1);
    EXPECT_FALSE(inbox->reloadingTable());
    EXPECT_FALSE(header->activityView()->isAnimating());
    EXPECT_EQ(inbox->chatsTable()->contentOffset().y, h) << "the header settles hidden again";

    // A failing poll keeps it loading until the retry 15 s later answers.
    svc.addFault({"update", service::Fault::Kind::HttpStatus, "", 500, 0, 1});
    before = count("update");
    pull();
    ASSERT_TRUE(waitForRequests("update", before + 1));
    // One second after the failed poll, the table is still marked reloading and the header keeps
    // its spinner turning.
    loop().advance(1);
    EXPECT_TRUE(inbox->reloadingTable());
    EXPECT_TRUE(header->activityView()->isAnimating());
    // Advancing 15 seconds reaches the retry the comment above names. That second request is the
    // one whose answer ends the loading.
    loop().advance(15);
    ASSERT_TRUE(waitForRequests("update", before + 2));
    loop().advance(0.5);
    EXPECT_FALSE(inbox->reloadingTable());
}

TEST_F(InboxScreenTest, DeletionAsksClosesOnATapElsewhereAndOkDeletesTheChatOfTheTappedRow) {
    startUser();
    auto ann = svc.createUser(kApp, named("Ann", "Alder"));
    auto bo = svc.createUser(kApp, named("Bo", "Berg"));
    svc.sendMessage(kApp, ann, me(), "one");
    svc.sendMessage(kApp, bo, me(), "two");
    loadedChats();
    auto inbox = openInbox();
    ASSERT_EQ(rows(*inbox), 2);

    // A tap elsewhere closes the open row.
    swipeOpen(*inbox, 0);
    // While a row is open, the inbox's own recognizer is the last one on its view. This is what
    // lets a tap anywhere else close the row.
    EXPECT_EQ(inbox->view()->gestureRecognizers().back(), inbox->gestureRecognizer());
    inbox->tappedWhileDelete();
    loop().advance(0.5);
    EXPECT_FALSE(row(*inbox, 0)->isDeleteRevealed());
    EXPECT_EQ(inbox->toDeleteCell(), nullptr);

    // Cancel keeps the chat.
    swipeOpen(*inbox, 0);
    // Called directly with the open row's cell, this puts up the confirmation that `shownPopup`
    // then finds.
    inbox->deleteTapped(*row(*inbox, 0));
    ASSERT_TRUE(shownPopup());
    // Cancel closes both the confirmation and the open row, and both chats stay.
    inbox->popupCancelTapped();
    loop().advance(0.5);
    EXPECT_EQ(rows(*inbox), 2);
    EXPECT_FALSE(row(*inbox, 0)->isDeleteRevealed());

    // A new chat arriving under the open question refills the row; OK still deletes Bo's chat.
    swipeOpen(*inbox, 0);
    inbox->deleteTapped(*row(*inbox, 0));
    // `bo`'s chat is the newest and so sits in row 0. The inbox remembers the user id to delete,
    // not the row index.
    EXPECT_EQ(inbox->toDeleteUserId(), bo);
    // The new chat pushes `bo`'s row down while the question is open. OK must still delete `bo`,
    // even though row 0 now shows the new chat.
    auto cy = svc.createUser(kApp, named("Cy", "Cole"));
    svc.sendMessage(kApp, cy, me(), "new");
    ASSERT_TRUE(pollNow());
    loop().advance(0.5);
    inbox->popupOkTapped();
    loop().advance(0.5);
    ASSERT_EQ(rows(*inbox), 2);
    EXPECT_EQ(nameOfRow(*inbox, 0), "Cy C.");
    EXPECT_EQ(nameOfRow(*inbox, 1), "Ann A.");
    // Deleting writes a change number above zero for `bo` into the user's deleted marks.
    auto marks = VelkoraAgentInternal::instance().userInfo()->usersDeletedChangeNumbersMap();
    ASSERT_TRUE(marks && marks->count(bo));
    EXPECT_GT(marks->at(bo), 0);

    // The last chats go, and the header with them.
    for (auto id : {ann, cy})
        VelkoraChatsRepository::instance().setChatWasDeleted(id);
    inbox->popupOkTapped();
    EXPECT_EQ(rows(*inbox), 0);
    EXPECT_FALSE(inbox->isRefreshEnabled());
    EXPECT_FALSE(inbox->chatsTable()->tableHeaderView());
}

// The delete button a finger opened belongs to the chat it was swiped on. Every poll reloads the table and
// deals its rows out again; whatever the poll brought, the button shows beside that chat or nowhere, and the
// Delete a person can see asks about, and deletes, the chat on its row.
TEST_F(InboxScreenTest, AnOpenDeleteStaysWithItsChatWhateverThePollReloads) {
    // One case per kind of poll content while a row is swiped open.
    struct Case {
        const char* what;
        int messageTo; // -1: nothing new; else the index of the chat that gets a message (0 Ann, 1 Bo, 2 Cy)
    };
    // The cases put the new message in no chat, in the bottom chat, in the middle chat, and in the
    // swiped chat itself.
    const Case cases[] = {{"nothing new", -1},
                          {"a message in the bottom chat", 2},
                          {"a message in the middle chat", 1},
                          {"a message in the swiped chat", 0}};
    startUser();
    const std::string me = this->me();
    std::vector<std::string> ids;
    for (auto [first, last] : {std::pair{"Ann", "Alder"}, {"Bo", "Berg"}, {"Cy", "Cole"}})
        ids.push_back(svc.createUser(kApp, named(first, last)));
    // Messages go out from the third user down to the first. The first user's chat is then the
    // newest, which makes it row 0.
    for (int i = 2; i >= 0; --i)
        svc.sendMessage(kApp, ids[i], me, "hello " + std::to_string(i));
    loadedChats();
    auto inbox = openInbox();
    ASSERT_EQ(rows(*inbox), 3);
    ASSERT_EQ(nameOfRow(*inbox, 0), "Ann A.");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The swiped chat's row is looked up anew in each case, because earlier cases reorder the
        // rows.
        const int annRow = [&] {
            for (int i = 0; i < rows(*inbox); ++i)
                if (nameOfRow(*inbox, i) == "Ann A.") return i;
            return -1;
        }();
        ASSERT_GE(annRow, 0);
        ASSERT_NO_FATAL_FAILURE(swipeOpen(*inbox, annRow));
        if (c.messageTo >= 0) svc.sendMessage(kApp, ids[c.messageTo], me, std::string("news for ") + c.what);
        ASSERT_TRUE(pollNow());
        settleScreen();
        ASSERT_EQ(rows(*inbox), 3);
        // Whatever row the poll moved the swiped chat to, its row alone shows Delete.
        EXPECT_EQ(rowsShowingDelete(*inbox), std::vector<std::string>{"Ann A."});
        // A tap below the rows closes it for the next case.
        auto& table = *inbox->chatsTable();
        // A real tap 10 above the table's bottom edge lands below the three rows. It closes the
        // open row so the next case starts with none open.
        ui::TouchDriver(std::static_pointer_cast<ui::Window>(table.window()->shared_from_this()))
            .tap(table.convertPointToView({table.bounds().width() / 2, table.bounds().height() - 10}, nullptr));
        loop().advance(0.5);
        EXPECT_TRUE(rowsShowingDelete(*inbox).empty());
    }

    // The Delete on screen asks about the chat on its row, and OK deletes that chat and no other.
    ASSERT_NO_FATAL_FAILURE(swipeOpen(*inbox, 2));
    const std::string swiped = nameOfRow(*inbox, 2);
    // The message goes to the third user's chat, which may or may not be the swiped one.
    svc.sendMessage(kApp, ids[2], me, "one more");
    ASSERT_TRUE(pollNow());
    settleScreen();
    const auto open = rowsShowingDelete(*inbox);
    ASSERT_EQ(open, std::vector<std::string>{swiped});
    std::shared_ptr<VelkoraChatsHistoryTableCell> shown;
    // Finds the single row showing Delete, wherever the poll left it.
    for (int i = 0; i < rows(*inbox); ++i)
        if (row(*inbox, i)->isDeleteRevealed()) shown = row(*inbox, i);
    ASSERT_TRUE(shown && shown->deleteButton());
    // A real tap on the visible Delete button opens the confirmation. `leavePopup` then answers it
    // with OK.
    ASSERT_NO_FATAL_FAILURE(tapView(*shown->deleteButton()));
    loop().advance(0.5);
    ASSERT_TRUE(leavePopup(PopupExit::Ok));
    loop().advance(0.5);
    settleScreen();
    // Two rows are left, and none of them carries the swiped name. This shows OK deleted the chat
    // on that row and no other.
    ASSERT_EQ(rows(*inbox), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(nameOfRow(*inbox, i), swiped);
    EXPECT_TRUE(rowsShowingDelete(*inbox).empty());
}

TEST_F(InboxScreenTest, AnonymousBannerStatesChooseTheViewsAndTheTableTopConstraint) {
    // Each case sets whether the user is named, whether the banner is closed, whether email
    // sign-up is on and whether a chat exists. It lists the expected state of each view and the
    // one raised constraint.
    struct Case {
        bool named, closed, email, chats;
        int raised; // index into the table-top constraints
        bool banner, noMessages, signin, signup, compose;
    };
    // Constraints: 0 super view, 1 anonymous view, 2 no-messages view, 3 old sign-in, 4 new sign-in.
    const Case cases[] = {
        {false, false, true, true, 4, true, false, false, true, false},
        {false, false, false, true, 3, true, false, true, false, false},
        {false, true, true, true, 0, false, false, false, false, false},
        {false, false, true, false, 1, true, false, false, true, false},
        {false, true, false, false, 0, false, false, false, false, false},
        {true, false, true, false, 2, false, true, false, false, true},
        {true, false, false, true, 0, false, false, false, false, true},
    };
    // An unnamed user counts as anonymous, which is the state in which the banner can show.
    startUser(false);
    serveConfiguration(R"({"appName":"Test"})");
    auto ann = svc.createUser(kApp, named("Ann", "Alder"));
    svc.sendMessage(kApp, ann, me(), "hi");
    loadedChats();
    auto inbox = openInbox();
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "named " << c.named << " closed " << c.closed << " email " << c.email << " chats " << c.chats);
        // Setting or clearing the first name switches the user between signed in and anonymous for
        // this case.
        me->setFirstName(c.named ? std::optional<std::string>("Vera") : std::nullopt);
        VelkoraAgentInternal::instance().appData()->setEmailSignUpEnabled(c.email);
        // Clearing the deleted marks brings the chat back. Otherwise the chat is marked deleted,
        // so this case has no chats.
        if (c.chats)
            VelkoraAgentInternal::instance().userInfo()->setUsersDeletedChangeNumbersMap(std::nullopt);
        else
            VelkoraChatsRepository::instance().setChatWasDeleted(ann);
        // Rebuilds the list from the repository, so the number of chats matches the case before
        // the banner is evaluated.
        inbox->handleNewChatsHistory(0);
        if (c.closed && !inbox->hideAnonymousView()) inbox->closeAnonymousMessage(nullptr);
        if (!c.closed && inbox->hideAnonymousView()) {
            // Closing lasts for the screen's life: a fresh screen for the open banner.
            inbox = openInbox();
        }
        // Re-evaluates the banner and its views, then reloads and lays out, so the constraints'
        // priorities are current when they are read.
        inbox->updateViewOnAnonymous();
        inbox->chatsTable()->reloadData();
        inbox->view()->layoutIfNeeded();
        EXPECT_EQ(!inbox->anonynousView()->isHidden(), c.banner);
        EXPECT_EQ(!inbox->noMessagesView()->isHidden(), c.noMessages);
        if (c.banner) {
            EXPECT_EQ(!inbox->signinView()->isHidden(), c.signin);
            EXPECT_EQ(!inbox->signupView()->isHidden(), c.signup);
        }
        EXPECT_EQ(!inbox->addMessageButton()->isHidden(), c.compose);
        auto constraints = inbox->tableTopConstraints();
        // Exactly the case's raised constraint has priority 750, and all five others have 500.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(constraints[i]->priority(), i == c.raised ? 750 : 500) << i;
    }
}

TEST_F(InboxScreenTest, BannerButtonsPushLogInAndSignUpAndComposeMovesToTheNavigationBar) {
    startUser(false);
    loadedChats();
    auto inbox = openInbox();
    // With an unnamed user the banner shows as soon as the inbox opens.
    ASSERT_FALSE(inbox->anonynousView()->isHidden());
    // Pushes whatever the screen registry builds under "login". In this fixture that is a screen
    // carrying that name.
    inbox->loginClicked(nullptr);
    loop().advance(1);
    auto login = std::dynamic_pointer_cast<NamedScreen>(top());
    ASSERT_TRUE(login);
    EXPECT_EQ(login->name, "login");
    nav_->popViewController(false);
    inbox->signUpClicked(nullptr);
    loop().advance(1);
    auto signup = std::dynamic_pointer_cast<NamedScreen>(top());
    ASSERT_TRUE(signup);
    EXPECT_EQ(signup->name, "signup");
    nav_->popViewController(false);

    // A named user with the top panel hidden gets the compose button as the navigation bar's right
    // item.
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    me->setFirstName(std::string("Vera"));
    container_->topPanelHidden = true;
    inbox->updateViewOnAnonymous();
    auto item = inbox->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->customView(), inbox->addMessageButton());
    // The compose button pushes the chooser of whom to write to.
    inbox->addMessageTapped(nullptr);
    loop().advance(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<VelkoraNewMessageChooserViewController>(top()));
}

TEST_F(InboxScreenTest, TapsOpenTheChatOrTheSystemMessageScreenWithTheNewestMessageItShows) {
    startUser();
    auto ann = svc.createUser(kApp, named("Ann", "Alder"));
    svc.sendMessage(kApp, ann, me(), "hi");
    // Two link system messages fill the one owner row. The list carries only the newer of them.
    svc.sendSystemMessage(kApp, me(), "Read this", "text/link", "Read this", "example.com/first");
    svc.sendSystemMessage(kApp, me(), "Read this too", "text/link", "Read this too", "example.com/second");
    loadedChats();
    auto inbox = openInbox();
    ASSERT_EQ(rows(*inbox), 2);
    // The list carries the newest message; the whole chat comes with a poll of it.
    auto owner = VelkoraChatsRepository::instance().getActiveChats().front();
    ASSERT_TRUE(owner->systemChat());
    // A copy of the listed message, carrying the first link and title, is appended as an older
    // message. The count is raised to 2, as a poll of the whole chat would leave it.
    auto older = std::make_shared<VelkoraMessageInternal>(*owner->messages().front());
    older->setExtraData(std::string("example.com/first"));
    older->setMessageName(std::string("Read this"));
    owner->mutableMessages().push_back(older);
    owner->setNumMessages(2);

    inbox->chatsTable()->tapRowAtIndexPath(ui::IndexPath::of(0, 0));
    loop().advance(1);
    auto system = std::dynamic_pointer_cast<VelkoraGeneralSystemMessageViewController>(top());
    ASSERT_TRUE(system);
    // The row reads the newest announcement and the tap opens that one, not the older one behind it.
    EXPECT_EQ(system->message()->extraData(), std::optional<std::string>("example.com/second"));
    // The tap logs the number of messages it found in the system chat.
    EXPECT_TRUE(logged("Velkora - too many messages in system message chat: Team, 2"));
    nav_->popViewController(false);

    inbox->chatsTable()->tapRowAtIndexPath(ui::IndexPath::of(1, 0));
    loop().advance(1);
    auto chat = std::dynamic_pointer_cast<RecordedChatScreen>(top());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->chatUser()->userId(), ann);
    nav_->popViewController(false);

    // A plain-text system message opens the chat; a system chat without messages opens nothing.
    owner->messages().front()->setContentType(std::string("text/plain"));
    inbox->chatsTable()->tapRowAtIndexPath(ui::IndexPath::of(0, 0));
    loop().advance(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<RecordedChatScreen>(top()));
    nav_->popViewController(false);
    // With its messages cleared, the system chat's row opens nothing, and the inbox stays on top.
    owner->mutableMessages().clear();
    inbox->chatsTable()->tapRowAtIndexPath(ui::IndexPath::of(0, 0));
    loop().advance(1);
    EXPECT_EQ(top(), inbox);
}

TEST_F(InboxScreenTest, TheOwnersBadgeIsGoneOnReturnFromItsSystemMessage) {
    startUser();
    svc.sendSystemMessage(kApp, me(), "News", "text/html", "News", "<p>Quiz night</p>");
    loadedChats();
    auto inbox = openInbox();
    ASSERT_EQ(rows(*inbox), 1);
    // The single system message arrives unread, so the owner row starts with a badge.
    ASSERT_FALSE(row(*inbox, 0)->badgeView()->isHidden());
    inbox->chatsTable()->tapRowAtIndexPath(ui::IndexPath::of(0, 0));
    loop().advance(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<VelkoraGeneralSystemMessageViewController>(top()));
    // Popping with animation and running one second lets the inbox appear again and redraw its
    // row.
    nav_->popViewController(true);
    loop().advance(1);
    ASSERT_EQ(top(), inbox);
    EXPECT_TRUE(row(*inbox, 0)->badgeView()->isHidden());
}

// Signing up while the inbox is open (from its own invitation, or anywhere else): the invitation goes, the
// compose button comes back, and the list is the new account's; signing out again brings the invitation
// and the device user's own chats back.
TEST_F(InboxScreenTest, SigningUpAndOutWhileTheInboxIsOpenShowsTheAccountsOwnState) {
    startUser(false);
    // The configuration turns on email sign-up for the signup that follows.
    serveConfiguration(R"({"appName":"Test","emailSignUpEnabled":true})");
    // The anonymous device user's id, kept so the later log-out can be checked against it.
    const std::string device = me();
    auto ann = svc.createUser(kApp, named("Ann", "Alder"));
    svc.sendMessage(kApp, ann, device, "hi device");
    loadedChats();
    auto inbox = openInbox();
    ASSERT_EQ(rows(*inbox), 1);
    ASSERT_FALSE(inbox->anonynousView()->isHidden()) << "the invitation shows to an anonymous user";
    ASSERT_TRUE(inbox->addMessageButton()->isHidden());

    // Signing up changes the current user id, and the repository then loads the new account's
    // list.
    ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
    ASSERT_NE(me(), device);
    ASSERT_TRUE(waitFor([] { return VelkoraChatsRepository::instance().didFinishLoading(); }) && settle());
    settleScreen();
    EXPECT_TRUE(inbox->anonynousView()->isHidden()) << "no invitation once signed up";
    EXPECT_FALSE(inbox->addMessageButton()->isHidden()) << "the compose button is back";
    EXPECT_EQ(rows(*inbox), 0) << "the new account has no chat; the device user's chat with Ann is not its";

    // Appearing again changes nothing of it.
    inbox->viewWillAppear(false);
    settleScreen();
    EXPECT_EQ(rows(*inbox), 0);
    EXPECT_TRUE(inbox->anonynousView()->isHidden());

    // Logging out returns to the device user. The list reloads with that user's chat, and the
    // invitation shows again.
    ASSERT_TRUE(accounts::logOut());
    ASSERT_EQ(me(), device);
    ASSERT_TRUE(waitFor([] { return VelkoraChatsRepository::instance().didFinishLoading(); }) && settle());
    settleScreen();
    EXPECT_FALSE(inbox->anonynousView()->isHidden()) << "the invitation is back for the device's own user";
    EXPECT_TRUE(inbox->addMessageButton()->isHidden());
    ASSERT_EQ(rows(*inbox), 1);
    EXPECT_EQ(nameOfRow(*inbox, 0), "Ann A.");
}

// The team's row stands for the application (the host's icon, or the kit's own mark where the host gives
// none), names whom it came from above its title and shows the title whole, wrapping where one line is too
// short; beside it every row kind (a text, a sticker, a picture, the user's own message, a count of unread
// messages) reads whole, its badge and time clear of each other and of the texts, its photo square, on a
// phone and a tablet held upright and turned.
TEST_F(InboxScreenTest, EveryRowKindReadsWholeAndTheTeamsRowSaysWhoOnPhoneAndTabletEitherWay) {
    // Each case sets the device idiom, turns the screen or not, chooses whether the host lists an
    // icon, and names the reference picture if there is one.
    struct Case {
        const char* what;
        bool tablet, turned, hostIcon;
        const char* reference; // the picture the case is checked against, if any
    } cases[] = {
        {"phone upright, no icon from the host", false, false, false, nullptr},
        {"phone turned, the host's icon", false, true, true, nullptr},
        {"tablet upright, the host's icon", true, false, true, "inbox_tablet"},
        {"tablet turned, no icon from the host", true, true, false, nullptr},
    };
    // The host's icon, a file in a folder of the host's own pictures.
    const auto icons = std::filesystem::temp_directory_path() / ("velkora-inbox-icons-" + std::to_string(::getpid()));
    std::filesystem::create_directories(icons);
    {
        // Draws a 60 by 60 green square with a white circle in the middle, then saves it as the
        // host's icon.
        auto g = ui::GraphicsContext::bitmap({60, 60}, 1.0, true);
        g->setFillColor(ui::Color::fromHex("#2E7D5B"));
        g->fillRect({0, 0, 60, 60});
        g->setFillColor(ui::Color::fromHex("#FFFFFF"));
        g->fillEllipseInRect({15, 15, 30, 30});
        ASSERT_TRUE(g->makeImage()->writePng((icons / "HostIcon.png").string()));
    }
    // The saved search paths are extended with the icon folder, so an image lookup by name can
    // find the host's icon.
    const auto kitPaths = ui::Image::imageSearchPaths();
    auto withPaths = kitPaths;
    withPaths.push_back(icons.string());
    ui::Image::setImageSearchPaths(withPaths);
    // The destructor undoes every global this test changes. It restores the idiom, bounds and
    // orientation, empties the info dictionary, resets the settings and the search paths, and
    // removes the icon folder.
    struct Restore {
        ui::UserInterfaceIdiom idiom = ui::Device::current().userInterfaceIdiom();
        ui::Rect bounds = ui::Screen::main().bounds();
        std::filesystem::path folder;
        ~Restore() {
            ui::Device::current().setUserInterfaceIdiom(idiom);
            ui::Screen::main().setBounds(bounds);
            ui::Application::instance().setStatusBarOrientation(ui::InterfaceOrientationPortrait);
            foundation::Bundle::main().setInfoDictionary(foundation::Value());
            VelkoraAppSettings::resetForTests();
            ui::Image::resetImageSearchPaths();
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } restore{.folder = icons};
    // Two pictures count as the same only when their sizes and every pixel match exactly.
    auto samePicture = [](const ui::Image& a, const ui::Image& b) {
        if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
        for (int y = 0; y < a.pixelHeight(); ++y)
            for (int x = 0; x < a.pixelWidth(); ++x)
                if (a.pixelAt(x, y) != b.pixelAt(x, y)) return false;
        return true;
    };
    // A label shows its whole text: one line as wide as the text, or lines enough for all of it.
    auto expectWhole = [](const std::shared_ptr<ui::Label>& label, const std::string& what) {
        ASSERT_TRUE(label) << what;
        if (label->isHidden() || label->text().empty()) return;
        auto probe = ui::Label::create();
        probe->setFont(label->font());
        probe->setNumberOfLines(0);
        probe->setText(label->text());
        const ui::Size all = probe->sizeThatFits({label->bounds().width(), 0});
        if (label->numberOfLines() == 1)
            EXPECT_LE(label->intrinsicContentSize().width, label->bounds().width() + 0.5)
                << what << " \"" << label->text() << "\" is cut";
        else
            EXPECT_LE(all.height, label->bounds().height() + 0.5) << what << " \"" << label->text() << "\" is cut";
    };
    // A missing or hidden view counts as clear. So does an overlap under half a point in either
    // direction, which allows for rounding at shared edges.
    auto clear = [](const std::shared_ptr<ui::View>& a, const std::shared_ptr<ui::View>& b) {
        if (!a || !b || a->isHidden() || b->isHidden()) return true;
        const ui::Rect ra = a->convertRectToView(a->bounds(), nullptr), rb = b->convertRectToView(b->bounds(), nullptr);
        return !ra.intersects(rb) || ra.intersection(rb).width() < 0.5 || ra.intersection(rb).height() < 0.5;
    };

    startUser();
    // This title is long enough that one line cannot hold it on a phone, which makes the row wrap
    // it.
    const std::string longTitle = "Quiz night this Friday: bring your friends and win coins";
    auto ann = svc.createUser(kApp, named("Ann", "Alder"));
    auto bo = svc.createUser(kApp, named("Bo", "Berg"));
    auto cleo = svc.createUser(kApp, named("Cleo", "Cruz"));
    auto dan = svc.createUser(kApp, named("Dan", "Dale"));
    // Five chats cover every kind of row: the user's own text, the user's own picture, a received
    // sticker, a received text, and the team's message.
    svc.sendMessage(kApp, me(), dan, "See you at nine");
    svc.sendMessage(kApp, me(), cleo, "https://photos.example/sea.png", "image");
    svc.sendMessage(kApp, bo, me(), "https://stickers.example/cat.png", "sticker");
    svc.sendMessage(kApp, ann, me(), "Are you around?");
    svc.sendSystemMessage(kApp, me(), longTitle, "text/html", "Bring your friends", "<p>Friday</p>");
    // Marking the sticker chat viewed leaves its row without a badge.
    loadedChats().setChatWasViewed(bo);
    // More from Ann with the poll: a count of two digits.
    for (int i = 0; i < 11; ++i) svc.sendMessage(kApp, ann, me(), "Are you around?");
    ASSERT_TRUE(pollNow());
    const std::map<std::string, std::string> messages = {{"Dan D.", "See you at nine"},
                                                         {"Cleo C.", "You sent a picture"},
                                                         {"Bo B.", "Sent you a sticker"},
                                                         {"Ann A.", "Are you around?"},
                                                         {longTitle, "Bring your friends"}};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Device::current().setUserInterfaceIdiom(c.tablet ? ui::UserInterfaceIdiom::Pad
                                                             : ui::UserInterfaceIdiom::Phone);
        // 768 by 1024 for the tablet and 320 by 568 for the phone, each held upright.
        ui::Screen::main().setBounds(c.tablet ? ui::Rect(0, 0, 768, 1024) : ui::Rect(0, 0, 320, 568));
        const foundation::Array iconFiles{foundation::Value("HostIcon.png")};
        // The host names its icon under `CFBundleIconFiles` in the main bundle's info dictionary,
        // or the dictionary is left empty.
        foundation::Bundle::main().setInfoDictionary(
            c.hostIcon ? foundation::Value(foundation::Dictionary{{"CFBundleIconFiles", foundation::Value(iconFiles)}})
                       : foundation::Value());
        // Resetting the settings makes the app logo be read again from the info dictionary just
        // set. The assertion that follows checks that a logo exists only when the host gave one.
        VelkoraAppSettings::resetForTests();
        ASSERT_EQ(VelkoraAppSettings::appLogo() != nullptr, c.hostIcon);
        auto inbox = openInbox();
        // Swapping the window's width and height and setting landscape orientation turns the
        // device for this case.
        if (c.turned) {
            const ui::Rect frame = window_->frame();
            window_->setFrame(ui::Rect(0, 0, frame.height(), frame.width()));
            ui::Application::instance().setStatusBarOrientation(ui::InterfaceOrientationLandscapeLeft);
            settleScreen();
        }
        ASSERT_EQ(rows(*inbox), 5);
        const auto& table = inbox->chatsTable();
        if (c.tablet && !c.turned) expectDrawnAtTabletSize(*table);

        for (int i = 0; i < rows(*inbox); ++i) {
            // A turned phone shows a few rows at a time: each is looked at where the list shows it.
            table->scrollToRowAtIndexPath(ui::IndexPath::of(i, 0), ui::TableViewScrollPosition::None, false);
            window_->layoutIfNeeded();
            auto r = row(*inbox, i);
            ASSERT_TRUE(r);
            const std::string name = r->nameLabel()->text();
            SCOPED_TRACE(name);
            ASSERT_TRUE(messages.count(name));
            EXPECT_EQ(r->messageLabel()->text(), messages.at(name));
            if (name == longTitle) {
                EXPECT_TRUE(showsText(*r, "Team")) << "the row says whom the message is from";
                EXPECT_LT(r->senderLabel()->frame().maxY(), r->nameLabel()->frame().minY() + 0.5)
                    << "the sender stands above the title";
                ASSERT_TRUE(r->userImageView()->image());
                // Without a host icon, the kit's own smiley image stands for the team.
                const auto mark =
                    c.hostIcon ? VelkoraAppSettings::appLogo() : ui::Image::named("VelImg_SmileyIcon");
                EXPECT_TRUE(samePicture(*r->userImageView()->image(), *mark))
                    << (c.hostIcon ? "the host's icon" : "the kit's own mark") << " stands for the team";
                EXPECT_EQ(r->badgeLabel()->text(), "1");
            } else {
                EXPECT_TRUE(r->senderLabel()->isHidden()) << "a person's row is named by the person";
            }
            for (const auto& [label, what] : {std::pair{r->nameLabel(), "name"}, {r->senderLabel(), "sender"},
                                              {r->timeLabel(), "time"}, {r->messageLabel(), "message"},
                                              {r->badgeLabel(), "badge"}})
                expectWhole(label, what);
            // Each pair must be clear, using the half-point rule above.
            EXPECT_TRUE(clear(r->timeLabel(), r->badgeView())) << "the time and the badge overlap";
            EXPECT_TRUE(clear(r->timeLabel(), r->nameLabel())) << "the time covers the name";
            EXPECT_TRUE(clear(r->timeLabel(), r->senderLabel())) << "the time covers the sender";
            EXPECT_TRUE(clear(r->messageLabel(), r->badgeView())) << "the badge covers the message";
            EXPECT_TRUE(clear(r->nameLabel(), r->messageLabel())) << "the name runs into the message";
            // One right margin for the row: the badge ends where the time above it ends.
            if (!r->badgeView()->isHidden()) {
                EXPECT_NEAR(r->badgeView()->frame().maxX(), r->timeLabel()->frame().maxX(), 0.5)
                    << "the badge stops short of the row's right margin";
            }
            // Everything stands inside its row, and the row inside the list.
            const ui::Rect rowBounds = r->bounds();
            using ui::View;
            // Every visible part must lie inside its row's bounds, with half a point of tolerance
            // on each side.
            for (const auto& v : {std::static_pointer_cast<View>(r->nameLabel()),
                                  std::static_pointer_cast<View>(r->timeLabel()),
                                  std::static_pointer_cast<View>(r->messageLabel()), r->badgeView(),
                                  std::static_pointer_cast<View>(r->userImageView())})
                if (!v->isHidden()) {
                    const ui::Rect f = v->frame();
                    EXPECT_TRUE(f.minX() >= -0.5 && f.maxX() <= rowBounds.width() + 0.5 && f.minY() >= -0.5 &&
                                f.maxY() <= rowBounds.height() + 0.5)
                        << v->className() << " leaves its row";
                }
            EXPECT_NEAR(r->frame().width(), table->bounds().width(), 0.5);
            const ui::Rect photo = r->userImageView()->frame();
            EXPECT_EQ(photo.width(), photo.height()) << "the photo is square";
            EXPECT_EQ(r->userImageView()->contentMode(), ui::ContentMode::ScaleAspectFill);
            // Only the unread received chat and the team's row carry a badge.
            EXPECT_EQ(r->badgeView()->isHidden(), name != "Ann A." && name != longTitle);
            if (name == "Ann A.") {
                // Twelve is the first message plus the eleven that came with the poll.
                EXPECT_EQ(r->badgeLabel()->text(), "12");
            }
        }
        // Scrolls back to the top before the snapshot, so the picture starts at the first row.
        table->scrollToRowAtIndexPath(ui::IndexPath::of(0, 0), ui::TableViewScrollPosition::Top, false);
        window_->layoutIfNeeded();
        if (c.reference) expectLooksLike(c.reference);
        // Resets the orientation so the next case starts upright. Its inbox opens in a new window.
        if (c.turned) ui::Application::instance().setStatusBarOrientation(ui::InterfaceOrientationPortrait);
    }
}

}  // namespace inbox_test
