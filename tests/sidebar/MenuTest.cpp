// The sidebar menu built from the configured feature list: its rows, titles, taps, the promoted
// applications' row and the badges.
#include <gtest/gtest.h>

#include "SidebarFixture.h"
#include "session/VelkoraChatRoomsTopicsRepository.h"
#include "session/VelkoraChatsRepository.h"
#include "session/VelkoraFeedMessagesRepository.h"
#include "shell/VelkoraPanelRowCell.h"
#include "shell/VelkoraPanelViewCell.h"

namespace velkora::testing {
namespace {

// Fixture for the menu's rows, taps, promoted-applications row and badges.
class MenuTest : public SidebarFixture {
protected:
    // The repository is cleared first, so each call leaves exactly one deal whatever came before.
    static void dealsArrive() {
        VelkoraAppDealsRepository::instance().cleaerRepository();
        VelkoraAppDealsRepository::instance().updateWithAppDeals({std::make_shared<VelkoraAppDeal>()});
    }
};

// Of seven entries, five become rows. "login" is an unknown internal feature, and "apps" has no
// deals yet. The rows' indexes follow: feed 0, inbox 1, blog 2, radar 4, and the absent quiz has
// −1.
TEST_F(MenuTest, RowsFollowTheServersListAndSkipWhatTheyCannotShow) {
    serve({{"feed", "News"},
           {"inbox", "Mail"},
           {"login", "Login"},
           {"blog", "Rooms"},
           {"shop", "Store", true, "ShopIcon"},
           {"apps", "Apps"},
           {"radar", "Near"}});
    install();
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"feed", "inbox", "blog", "shop", "radar"}));
    EXPECT_EQ(panel().feedCommandIdx(), 0);
    EXPECT_EQ(panel().inboxCommandIdx(), 1);
    EXPECT_EQ(panel().blogCommandIdx(), 2);
    EXPECT_EQ(panel().radarCommandIdx(), 4);
    EXPECT_EQ(panel().quizCommandIdx(), -1);
    EXPECT_TRUE(logged("Velkora - Unknown internal feature: login, Login"));
    EXPECT_TRUE(logged("Velkora - No apps yet, or feature disabled - no use in showing this side-bar item"));
    auto& rows = panel().commands();
    // With the override off the server's texts stand.
    EXPECT_EQ(rows[1]->title(), "Mail");
    // The inbox row uses the second badge style.
    EXPECT_TRUE(rows[1]->useBadge2());
    EXPECT_TRUE(rows[3]->isCustom());
    EXPECT_TRUE(rows[3]->icon());
    EXPECT_TRUE(rows[0]->icon());
    // The table shows exactly the five rows made from the list.
    ASSERT_EQ(panel().commandsTable()->numberOfRowsInSection(0), 5);

    // The override looks the texts up instead; a custom row's key is made from its name.
    serve({{"feed", "News"}, {"inbox", "Mail"}, {"blog", "Rooms"}, {"shop", "Store", true, "ShopIcon"}},
          {{"overrideStrings", true}});
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"feed", "inbox", "blog", "shop"}));
    EXPECT_EQ(panel().commands()[1]->title(), "Messages");
    EXPECT_EQ(panel().commands()[3]->title(), "Shop");
}

// The first selection hits the custom shop row at index 0; the second hits the feed row at index
// 1.
TEST_F(MenuTest, ATapCallsTheRowsOperationWithItsTitleOrACustomRowsName) {
    serve({{"shop", "Store", true, "ShopIcon"}, {"feed", "News"}});
    install();
    Recorder posted{"kVelkoraCustomButtonClicked"};
    panel().didSelectRowAtIndexPath(*panel().commandsTable(), ui::IndexPath::of(0, 0));
    ASSERT_EQ(posted.count("kVelkoraCustomButtonClicked"), 1u);
    // The notification carries the custom row's id under customButtonId.
    EXPECT_EQ(posted.seen[0].userInfo["customButtonId"].textOr(""), "shop");
    EXPECT_TRUE(logged("Velkora - customFeatureClicked (shop) ..."));
    // The feed's screen is not part of this build: the line, and the menu stays.
    panel().didSelectRowAtIndexPath(*panel().commandsTable(), ui::IndexPath::of(1, 0));
    EXPECT_TRUE(logged("The screen 'feed' is not part of this build"));
    // A screen missing from the build neither hides the host app nor pushes a screen, so the stack
    // keeps only the menu.
    EXPECT_FALSE(gestures->hideEntireOriginalApp());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(MenuTest, BadEntriesLeaveTheirPartEmptyAndTheRowShown) {
    // An entry with no name, and a custom icon that does not exist, still makes its row.
    serve({{"shop", std::nullopt, true, "NoSuchIcon"}, {"quiz", std::nullopt}});
    install();
    ASSERT_EQ(rowIds(), (std::vector<std::string>{"shop", "quiz"}));
    EXPECT_FALSE(panel().commands()[0]->icon());
    EXPECT_FALSE(panel().commands()[0]->title());
    EXPECT_FALSE(panel().commands()[1]->title());
    auto cell = std::dynamic_pointer_cast<VelkoraPanelViewCell>(
        panel().cellForRowAtIndexPath(*panel().commandsTable(), ui::IndexPath::of(0, 0)));
    ASSERT_TRUE(cell);
    // A row without a title shows an empty label.
    EXPECT_EQ(cell->titleLabel()->text(), "");
}

// Deals arriving later insert the promoted-applications row where "apps" stood in the list. This
// shifts the feed index only when that row comes ahead of it.
TEST_F(MenuTest, ThePromotedApplicationsRowTakesItsPlaceOnce) {
    struct Case {
        const char* what;
        std::vector<Row> list;
        std::vector<std::string> before, after;
        int feedBefore, feedAfter;
    };
    std::vector<Case> cases{
        {"after the others",
         {{"feed", "F"}, {"inbox", "I"}, {"apps", "A"}},
         {"feed", "inbox"},
         {"feed", "inbox", "apps"},
         0,
         0},
        {"ahead of the feed", {{"apps", "A"}, {"feed", "F"}}, {"feed"}, {"apps", "feed"}, 0, 1},
        {"behind an entry that made no row",
         {{"login", "L"}, {"apps", "A"}, {"feed", "F"}},
         {"feed"},
         {"apps", "feed"},
         0,
         1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before serving, so the first install has no deals and no apps row.
        VelkoraAppDealsRepository::instance().cleaerRepository();
        serve(c.list);
        install();
        EXPECT_EQ(rowIds(), c.before);
        EXPECT_EQ(panel().feedCommandIdx(), c.feedBefore);
        // The second case traced: rows are "feed" with feed index 0; after the deals they are
        // "apps", "feed" with feed index 1.
        dealsArrive();
        panel().refreshAppDealsView();
        EXPECT_EQ(rowIds(), c.after);
        EXPECT_EQ(panel().feedCommandIdx(), c.feedAfter);
        // Deals again: the row is replaced, never doubled.
        dealsArrive();
        panel().refreshAppDealsView();
        EXPECT_EQ(rowIds(), c.after);
        EXPECT_EQ(panel().feedCommandIdx(), c.feedAfter);
        // Each case tears the sidebar down, so the next serve and install start clean.
        uninstall();
    }
}

// A feature the server's list names twice: the promoted-applications row arriving ahead of both moves each
// index by one row, so each repository's badge still lands on its own feature's row.
TEST_F(MenuTest, ARepeatedFeatureNameKeepsEachBadgeOnItsOwnRowWhenTheDealsRowArrives) {
    // Before the deals, the feed index is 1, the later of the two feed rows. Every index then
    // moves up by one when the apps row is inserted at the front.
    VelkoraAppDealsRepository::instance().cleaerRepository();
    serve({{"apps", "A"}, {"feed", "F"}, {"feed", "F again"}, {"inbox", "I"}, {"blog", "B"}});
    install();
    ASSERT_EQ(rowIds(), (std::vector<std::string>{"feed", "feed", "inbox", "blog"}));
    EXPECT_EQ(panel().feedCommandIdx(), 1);
    EXPECT_EQ(panel().inboxCommandIdx(), 2);
    EXPECT_EQ(panel().blogCommandIdx(), 3);
    dealsArrive();
    panel().refreshAppDealsView();
    ASSERT_EQ(rowIds(), (std::vector<std::string>{"apps", "feed", "feed", "inbox", "blog"}));
    EXPECT_EQ(panel().feedCommandIdx(), 2);
    EXPECT_EQ(panel().inboxCommandIdx(), 3);
    EXPECT_EQ(panel().blogCommandIdx(), 4);

    auto& rows = panel().commands();
    // Badges are put on the inbox row (5) and the blog row (7), so the feed's "viewed"
    // notification can be seen to touch neither.
    rows[3]->setBadgeNumber(5);
    rows[4]->setBadgeNumber(7);
    Recorder posted{"VelkoraBadgeNumberChangedNotification"};
    foundation::NotificationCenter::defaultCenter().post("VelkoraFeedMessagesViewedNotification",
                                                         &VelkoraFeedMessagesRepository::instance());
    ASSERT_EQ(posted.seen.size(), 1u);
    // A single badge change is reported, with tab id 0 for the feed, and the feed row at index 2
    // is cleared.
    EXPECT_EQ(posted.seen[0].userInfo["tabId"].int32Or(-1), 0);
    EXPECT_EQ(rows[2]->badgeNumber(), 0);
    EXPECT_EQ(rows[3]->badgeNumber(), 5) << "the inbox's badge is the inbox's";
    EXPECT_EQ(rows[4]->badgeNumber(), 7);
}

// The promoted-applications row's own cell, as the ads folder registers it.
class DealsRowCell : public ui::TableViewCell, public VelkoraPanelRowCell {
public:
    // The 270 by 118 frame makes this cell's sample height of 118 the deals row's height.
    DealsRowCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, "") { setFrame({0, 0, 270, 118}); }
    // Records the command and the last-row flag the panel passes in, so the test can check them.
    void updateData(const std::shared_ptr<VelkoraPanelCommand>& command, bool isLast) override {
        shown = command;
        last = isLast;
    }
    std::shared_ptr<VelkoraPanelCommand> shown;
    bool last = false;
};

// Without a registered maker, the apps row is a plain cell. It gets the feed row's height and
// cannot be selected.
TEST_F(MenuTest, ThePromotedApplicationsRowIsDrawnByItsOwnCellWhenTheBuildHasOne) {
    serve({{"feed", "F"}, {"apps", "Apps"}});
    dealsArrive();
    // Without one, the plain row draws its title and icon.
    install();
    auto& table = *panel().commandsTable();
    auto plain =
        std::dynamic_pointer_cast<VelkoraPanelViewCell>(panel().cellForRowAtIndexPath(table, ui::IndexPath::of(1, 0)));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->titleLabel()->text(), "Apps");
    double plainHeight = panel().heightForRowAtIndexPath(table, ui::IndexPath::of(0, 0));
    EXPECT_DOUBLE_EQ(panel().heightForRowAtIndexPath(table, ui::IndexPath::of(1, 0)), plainHeight);
    EXPECT_FALSE(panel().willSelectRowAtIndexPath(table, ui::IndexPath::of(1, 0)));
    // Uninstalled before the maker is registered, so the second install builds its cells with the
    // maker present.
    uninstall();

    int made = 0;
    VelkoraScreenRegistry::instance().registerObject<ui::TableViewCell>(
        VelkoraPanelRowCell::kAppDealsRowMaker, [&made](const foundation::Value&) {
            ++made;
            return std::static_pointer_cast<ui::TableViewCell>(std::make_shared<DealsRowCell>());
        });
    install();
    auto& rows = *panel().commandsTable();
    auto deals = std::dynamic_pointer_cast<DealsRowCell>(panel().cellForRowAtIndexPath(rows, ui::IndexPath::of(1, 0)));
    ASSERT_TRUE(deals);
    // The deals cell uses its own reuse identifier. It receives the row's command, and its last
    // flag is true because the apps row is the final one of two.
    EXPECT_EQ(deals->reuseIdentifier(), "VelkoraPanelAppDealsCell");
    EXPECT_EQ(deals->shown, panel().commands()[1]);
    EXPECT_TRUE(deals->last);
    // Its height is the sample's; the other rows keep theirs and their own cells.
    EXPECT_DOUBLE_EQ(panel().heightForRowAtIndexPath(rows, ui::IndexPath::of(1, 0)), 118);
    EXPECT_DOUBLE_EQ(panel().heightForRowAtIndexPath(rows, ui::IndexPath::of(0, 0)), plainHeight);
    auto feed = panel().cellForRowAtIndexPath(rows, ui::IndexPath::of(0, 0));
    EXPECT_TRUE(std::dynamic_pointer_cast<VelkoraPanelViewCell>(feed));
    EXPECT_FALSE(panel().willSelectRowAtIndexPath(rows, ui::IndexPath::of(1, 0)));
    // The maker runs at least twice: once for the height sample and once for the row's cell.
    EXPECT_GE(made, 2); // the sample and the row's cell
    EXPECT_FALSE(logged("appDealsRow is not part of this build"));
}

// A single cell from the nib is updated for every case, so later cases also show how a recycled
// cell behaves.
TEST_F(MenuTest, TheBadgeStylesAndARecycledCell) {
    serve({{"inbox", "I"}, {"feed", "F"}});
    install();
    auto cell = VelkoraPanelViewCell::initFromNib();
    ASSERT_TRUE(cell);
    // The badge colour and font are read from the nib before any update, as the look every case
    // must keep.
    auto fileColour = cell->badgeLabel()->textColor();
    auto fileFont = *cell->badgeLabel()->font();
    struct Case {
        int32_t badge;
        bool style2;
        bool shown;
        const char* text;
    };
    for (auto c : {Case{1, true, true, "1"}, Case{1, false, true, "1"}, Case{0, true, false, ""},
                   Case{-3, false, false, ""}, Case{250, false, true, "250"}}) {
        auto row = std::make_shared<VelkoraPanelCommand>();
        row->setTitle(std::string("Row"));
        row->setBadgeNumber(c.badge);
        row->setUseBadge2(c.style2);
        cell->updateData(row, false);
        EXPECT_EQ(!cell->badgeLabel()->isHidden(), c.shown) << c.badge;
        EXPECT_EQ(!cell->badgeImage()->isHidden(), c.shown) << c.badge;
        if (!c.shown) continue;
        EXPECT_EQ(cell->badgeLabel()->text(), c.text);
        // The disc image follows the row's style flag: image 2 for the second style, image 1
        // otherwise.
        EXPECT_EQ(cell->badgeImage()->image(),
                  ui::Image::named(c.style2 ? "VelImg_DashboardBadge2.png" : "VelImg_DashboardBadge1.png"));
        // The digits look alike on both discs, and a recycled cell keeps that look.
        EXPECT_EQ(cell->badgeLabel()->textColor(), fileColour);
        EXPECT_EQ(*cell->badgeLabel()->font(), fileFont);
    }
}

// Badge changes are reported only for the repository's own notifications and only for rows the
// menu has.
TEST_F(MenuTest, BadgesComeFromTheRepositoriesAndARebuildReadsThemAgain) {
    serve({{"feed", "F"}, {"inbox", "I"}, {"radar", "R"}});
    install();
    Recorder posted{"VelkoraBadgeNumberChangedNotification"};
    auto& chats = VelkoraChatsRepository::instance();
    // A poll that brought nothing changes nothing.
    foundation::NotificationCenter::defaultCenter().post(
        "VelkoraNewMessagesNotification", &chats,
        foundation::Value(foundation::Dictionary{{"newUsers", foundation::Value(0)}}));
    EXPECT_EQ(posted.seen.size(), 0u);
    // The same name from another sender is not the repository's.
    foundation::NotificationCenter::defaultCenter().post("VelkoraMessagesViewedNotification", this);
    EXPECT_EQ(posted.seen.size(), 0u);
    // Only the chats repository as sender counts. The change is reported as tab 1, "inbox".
    foundation::NotificationCenter::defaultCenter().post("VelkoraMessagesViewedNotification", &chats);
    ASSERT_EQ(posted.seen.size(), 1u);
    EXPECT_EQ(posted.seen[0].userInfo["tabId"].int32Or(-1), 1);
    EXPECT_EQ(posted.seen[0].userInfo["tabName"].textOr(""), "inbox");
    // No blog row: its notifications change nothing.
    foundation::NotificationCenter::defaultCenter().post("VelkoraChatRoomsNewTopicsNotification",
                                                         &VelkoraChatRoomsTopicsRepository::instance());
    EXPECT_EQ(posted.seen.size(), 1u);

    for (auto& row : panel().commands())
        row->setBadgeNumber(4);
    // Three rows carry 4 each, yet the total is 8, because the radar row is not counted.
    EXPECT_EQ(sidebar->getTotalBadges(), 8); // the radar's is left out
    // A rebuild makes rows that read their badges from the repositories again (empty here), not numbers
    // set on the rows it replaced, nor zeroes.
    foundation::NotificationCenter::defaultCenter().post("VelkoraAppDataReceived");
    for (auto& row : panel().commands())
        EXPECT_EQ(row->badgeNumber(), VelkoraAgentInternal::countedBadgeNumber(uint32_t(row->featureId())))
            << row->commandId().value_or("");
    EXPECT_EQ(posted.seen.size(), 1u);
}

} // namespace
} // namespace velkora::testing
