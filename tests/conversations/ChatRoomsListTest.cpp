// The topic list: the spinner until the first list, new topics on top, ages on the service's clock,
// the mark of unseen comments and what a tap on a row does.
#include <algorithm>

#include "ChatRoomsFixture.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/ui/ImageView.h"
#include "shell/VelkoraTimeIntervalDisplay.h"
#include "support/ScratchInterfaces.h"
#include "support/TabletListColumn.h"

namespace velkora::testing {
namespace {

// Helpers reading the list screen: titles from its data, cells from its table.
class ChatRoomsListTest : public ChatRoomsTest {
protected:
    // Titles in the screen's own order of active topics, an untitled topic giving "", so they can
    // be compared with what the rows show.
    std::vector<std::string> rowTitles(VelkoraChatRoomsViewController& list) {
        std::vector<std::string> titles;
        for (const auto& t : list.activeTopics())
            titles.push_back(t->title().value_or(""));
        return titles;
    }
    // Null when the table gives no cell for the row or one of another type.
    std::shared_ptr<VelkoraChatRoomsTableCell> cellAt(VelkoraChatRoomsViewController& list, int row) {
        return std::dynamic_pointer_cast<VelkoraChatRoomsTableCell>(
            list.topicsTable()->cellForRowAtIndexPath(ui::IndexPath::of(row, 0)));
    }
};

TEST_F(ChatRoomsListTest, SpinsUntilTheListThenTakesNewTopicsOnTopAndReloadsOnRemovals) {
    svc.addTopic(kApp, "Oldest room", "<p>one</p>");
    const auto second = svc.addTopic(kApp, "Second room", "<p>two</p>");
    startSignedIn();
    // The first topics request is held back, so the screen is seen with its spinner and no topics
    // before the list arrives.
    svc.addFault({"getTopics", service::Fault::Kind::Delay, "", 500, 2.0, 1});
    auto list = VelkoraChatRoomsViewController::initFromNib(true);
    show(list);
    EXPECT_TRUE(list->activityIndicator()->isAnimating());
    EXPECT_TRUE(list->activeTopics().empty());

    ASSERT_TRUE(waitFor([&] { return list->activeTopics().size() == 2; }));
    EXPECT_FALSE(list->activityIndicator()->isAnimating());
    EXPECT_EQ(list->topicsTable()->numberOfRowsInSection(0), 2);

    // Two seconds between the additions give the topics distinct times, so the newer, Fourth, must
    // come first.
    loop().advance(2);
    svc.addTopic(kApp, "Third room");
    loop().advance(2);
    svc.addTopic(kApp, "Fourth room");
    poll();
    ASSERT_TRUE(waitFor([&] { return list->activeTopics().size() == 4; }));
    EXPECT_EQ(rowTitles(*list)[0], "Fourth room");
    EXPECT_EQ(rowTitles(*list)[1], "Third room");
    EXPECT_EQ(list->topicsTable()->numberOfRowsInSection(0), 4);
    // An empty error means the table's row updates matched the list's change.
    EXPECT_TRUE(list->topicsTable()->lastUpdateError().empty()) << list->topicsTable()->lastUpdateError();

    // One topic comes as another goes: the rows follow the list without a failed update.
    loop().advance(2);
    // A topic added and another removed in one poll: the count stays at four and the removed title
    // must be gone.
    svc.addTopic(kApp, "Fifth room");
    svc.removeTopic(kApp, second);
    poll();
    ASSERT_TRUE(waitFor([&] { return rowTitles(*list).front() == "Fifth room"; }));
    EXPECT_EQ(rowTitles(*list), (std::vector<std::string>{"Fifth room", "Fourth room", "Third room", "Oldest room"}));
    EXPECT_EQ(list->topicsTable()->numberOfRowsInSection(0), 4);
    EXPECT_TRUE(list->topicsTable()->lastUpdateError().empty()) << list->topicsTable()->lastUpdateError();
}

// On a tablet the topics keep a readable column in the middle: a row's picture stands beside its title,
// not across the screen from it.
TEST_F(ChatRoomsListTest, OnATabletTheRowsKeepAReadableColumn) {
    // Must come before the list is made, so it lays out at tablet size from the start.
    becomeTablet();
    svc.addTopic(kApp, "Photo of the week", "<p>x</p>", svc.baseUrl() + "/pictures/topics/week.png");
    svc.addTopic(kApp, "Plain room", "<p>y</p>");
    startSignedIn();
    auto list = VelkoraChatRoomsViewController::initFromNib(true);
    show(list);
    ASSERT_TRUE(waitFor([&] { return list->activeTopics().size() == 2; }));
    list->topicsTable()->layoutIfNeeded();
    // A view's bounds in window coordinates, nullptr standing for the window.
    auto inWindow = [](const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); };
    const ui::View& table = *list->topicsTable();
    expectDrawnAtTabletSize(table);
    const ui::Rect column = inWindow(table);
    int pictures = 0;
    for (int row = 0; row < 2; ++row) {
        auto cell = cellAt(*list, row);
        ASSERT_TRUE(cell);
        // Every row stays within the table's right edge.
        EXPECT_LE(inWindow(*cell).maxX(), column.maxX());
        const auto& picture = cell->topicImageView();
        // Rows without a shown picture are skipped; of the two topics only the photo one counts.
        if (!picture || picture->isHidden()) continue;
        ++pictures;
        // From the title's left edge to the picture's right edge, in the table's coordinates, at
        // most 470 points: the picture stays near its title.
        EXPECT_LE(inColumn(*picture, table).maxX() - inColumn(*cell->topicTitleLabel(), table).minX(), 470);
    }
    EXPECT_EQ(pictures, 1);
}

// Without the row's interface file no row can be drawn: the rows take no room, and no height is negative.
TEST_F(ChatRoomsListTest, WithoutTheRowsInterfaceFileRowsTakeNoRoom) {
    svc.addTopic(kApp, "Only room", "<p>one</p>");
    startSignedIn();
    // For this scope the row's interface file "VelkoraChatRoomsCell" is out of reach, so the list
    // cannot load a row from it.
    ScratchInterfaces files({"VelkoraChatRoomsCell"});
    auto list = VelkoraChatRoomsViewController::initFromNib(true);
    show(list);
    ASSERT_TRUE(waitFor([&] { return list->activeTopics().size() == 1; }));
    EXPECT_EQ(list->heightForRowAtIndexPath(*list->topicsTable(), ui::IndexPath::of(0, 0)), 0);
}

TEST_F(ChatRoomsListTest, AgesAreRelativeBelowTwoDaysAndADateAbove) {
    startSignedIn();
    // The service's clock runs five hours ahead of the device's: a date is turned to the device's clock
    // once, so a topic near midnight shows the day it was on the device.
    auto& agent = VelkoraServerClientAgent::instance();
    // The service's clock five hours ahead of the device's.
    agent.setTimeDifference(5 * 3600);
    // The service's now, as the kit reckons it.
    const double now = agent.getServerTimeDiff(0);
    // Two days, 48 hours, divide the two styles: 47 hours gives the relative text, 49 hours a
    // date.
    const std::string recent = VelkoraChatRoomsTableCell::getLastCommentTimeString(now - 47 * 3600);
    const std::string old = VelkoraChatRoomsTableCell::getLastCommentTimeString(now - 49 * 3600);
    EXPECT_EQ(recent, VelkoraTimeIntervalDisplay::getLongDisplayString(47 * 3600));
    EXPECT_EQ(old, VelkoraTimeIntervalDisplay::getJustDate(now - 49 * 3600));
    EXPECT_NE(old.find(','), std::string::npos) << old; // "MMM dd, yyyy"
    // An hour after which the device's day and the day five hours earlier differ (just after midnight).
    const foundation::DateFormatter day("MMM dd, yyyy");
    bool nearMidnight = false;
    // Tries each hour from 49 to 72 back for one where the device's time and the time five hours
    // before it fall on different days, for example 01:30 against 20:30 the day before; within 24
    // hours one always exists, so nearMidnight ends true.
    for (int hour = 49; hour < 49 + 24 && !nearMidnight; ++hour) {
        const double date = now - hour * 3600;
        const double onDevice = date - 5 * 3600;
        if (day.stringFromDate(onDevice) == day.stringFromDate(onDevice - 5 * 3600)) continue;
        nearMidnight = true;
        // The date shown must be the device's day, not the one five hours earlier.
        EXPECT_EQ(VelkoraChatRoomsTableCell::getLastCommentTimeString(date), day.stringFromDate(onDevice)) << hour;
    }
    EXPECT_TRUE(nearMidnight);
    // The offset is set back; a topic without a comment time gives an empty string.
    agent.setTimeDifference(0);
    EXPECT_EQ(VelkoraChatRoomsTableCell::getLastCommentTimeString(std::nullopt), "");
}

TEST_F(ChatRoomsListTest, TappingAMarkedTopicClearsMarkAndFlagAndOpensTheTopic) {
    const auto topicId = svc.addTopic(kApp, "Busy room", "<p>Talk</p>");
    const auto other = otherUser("Otto", "Other");
    startSignedIn();
    loadTopics();
    auto list = VelkoraChatRoomsViewController::initFromNib(true);
    show(list);
    // The comment is added after the list has loaded, so the poll brings it as new.
    loop().advance(2);
    svc.addTopicComment(kApp, topicId, other, "Anyone here?");
    poll();
    ASSERT_TRUE(waitFor([&] { return repository().isTopicCommentsFlagOn(int32_t(topicId)); }));
    // Reloading draws the rows again with the flag the poll set.
    list->topicsTable()->reloadData();
    window_->layoutIfNeeded();
    auto cell = cellAt(*list, 0);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->newCommentsMark());

    // The mark and the repository's flag are both cleared at the tap, before the clock moves; the
    // second of advance then lets the topic screen be pushed.
    ASSERT_TRUE(list->topicsTable()->tapRowAtIndexPath(ui::IndexPath::of(0, 0)));
    EXPECT_FALSE(cell->newCommentsMark());
    EXPECT_FALSE(repository().isTopicCommentsFlagOn(int32_t(topicId)));
    loop().advance(1);
    auto topic = std::dynamic_pointer_cast<VelkoraChatRoomsTopicViewController>(nav_->topViewController());
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->topic()->topicId(), topicId);
}

// A topic the poll brings that the date order puts below others goes in at its place: every row shows the
// topic a tap on it opens.
TEST_F(ChatRoomsListTest, ANewTopicDatedEarlierGoesInAtItsPlaceAndTheRowOpensIt) {
    svc.addTopic(kApp, "Newest room", "<p>one</p>");
    svc.addTopic(kApp, "Busy room", "<p>two</p>");
    startSignedIn();
    loadTopics();
    auto list = VelkoraChatRoomsViewController::initFromNib(true);
    show(list);
    loop().advance(2);
    // The service's clock set three hours back for this one topic: it arrives last but is dated
    // earliest, so it must be the last row.
    svc.setClockOffset(-3 * 3600);
    svc.addTopic(kApp, "Older room", "<p>three</p>");
    svc.setClockOffset(0);
    poll();
    ASSERT_TRUE(waitFor([&] { return list->activeTopics().size() == 3; }));
    window_->layoutIfNeeded();
    EXPECT_EQ(rowTitles(*list).back(), "Older room");
    EXPECT_TRUE(list->topicsTable()->lastUpdateError().empty()) << list->topicsTable()->lastUpdateError();
    // For each row the cell shows the title at its place in the list and a tap opens that same
    // topic; popping without animation returns to the list for the next row.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        auto cell = cellAt(*list, row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->topicTitleLabel()->text(), rowTitles(*list)[size_t(row)]);
        ASSERT_TRUE(list->topicsTable()->tapRowAtIndexPath(ui::IndexPath::of(row, 0)));
        loop().advance(1);
        auto topic = std::dynamic_pointer_cast<VelkoraChatRoomsTopicViewController>(nav_->topViewController());
        ASSERT_TRUE(topic);
        EXPECT_EQ(topic->topic()->title(), std::optional<std::string>(rowTitles(*list)[size_t(row)]));
        nav_->popViewController(false);
        loop().advance(1);
    }
}

// A row is as high as its topic drawn now: after the poll changes the title or photo, and after a rotation.
TEST_F(ChatRoomsListTest, RowHeightsFollowANewTitleOrPhotoAndARotation) {
    const auto room = svc.addTopic(kApp, "Short", "<p>one</p>");
    startSignedIn();
    loadTopics();
    auto list = VelkoraChatRoomsViewController::initFromNib(true);
    show(list);
    loop().advance(2);
    // The height the table gives the first row.
    auto rowHeight = [&] { return list->topicsTable()->rectForRowAtIndexPath(ui::IndexPath::of(0, 0)).height(); };
    // What a row made afresh for the topic at the table's width measures.
    auto freshHeight = [&] {
        auto cell = VelkoraChatRoomsTableCell::initFromNib();
        cell->setFrame(ui::Rect(0, 0, list->topicsTable()->bounds().width(), cell->frame().height()));
        return cell->updateData(list->activeTopics().front(), false);
    };
    // Before any edit, the table's row and a fresh row agree.
    const double shortHeight = rowHeight();
    EXPECT_EQ(shortHeight, freshHeight());

    const std::string longTitle = "Say hello and tell us where you are from, in as many words as you like, and then some more";
    struct Step {
        const char* name;
        std::string title, photo;
    };
    // A long title, then a photo added to it, then back to the short title without the photo; each
    // step is checked after its poll.
    const std::vector<Step> steps = {
        {"a title of three lines", longTitle, ""},
        {"a photo", longTitle, svc.baseUrl() + "/pictures/topics/week.png"},
        {"back to short without a photo", "Short", ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        svc.editTopic(kApp, room, step.title, step.photo);
        poll();
        // Waits for the edited title to reach the list, then for the screen to settle, before
        // measuring.
        ASSERT_TRUE(waitFor([&] { return list->activeTopics().front()->title() == std::optional<std::string>(step.title); }));
        ASSERT_TRUE(settle());
        window_->layoutIfNeeded();
        EXPECT_EQ(rowHeight(), freshHeight());
    }
    // Back at the short title, the row is as high as at the start.
    EXPECT_EQ(rowHeight(), shortHeight);

    // Turned to landscape: the wider row holds the long title in fewer lines.
    svc.editTopic(kApp, room, longTitle);
    poll();
    ASSERT_TRUE(waitFor([&] { return list->activeTopics().front()->title() == std::optional<std::string>(longTitle); }));
    const double portrait = rowHeight();
    const ui::Rect frame = window_->frame();
    // Landscape by swapping the window's width and height; the frame changes first and the
    // orientation after, with a layout after each.
    window_->setFrame(ui::Rect(0, 0, frame.height(), frame.width()));
    window_->layoutIfNeeded();
    ui::Application::instance().setStatusBarOrientation(ui::InterfaceOrientationLandscapeLeft);
    window_->layoutIfNeeded();
    // The table now spans what was the window's height.
    EXPECT_EQ(list->topicsTable()->bounds().width(), frame.height());
    EXPECT_EQ(rowHeight(), freshHeight());
    EXPECT_LT(rowHeight(), portrait);
    // Portrait and the first frame come back for the rest of the test's teardown.
    ui::Application::instance().setStatusBarOrientation(ui::InterfaceOrientationPortrait);
    window_->setFrame(frame);
}

// Rows of short titles end alike whether they show a picture or not, a longer title makes its row taller
// with or without one, and only a video's picture carries the play mark, in the picture's middle.
TEST_F(ChatRoomsListTest, RowsEndAlikeWithOrWithoutAPictureAndAVideoShowsItsPlayMark) {
    const std::string photo = svc.baseUrl() + "/pictures/topics/week.png";
    const std::string longTitle = "Say hello and tell us where you are from, in as many words as you like";
    struct Row {
        const char* title;
        std::string picture, kind;
        bool tall, playMark;
    };
    // Short titles with and without a picture must share one height, the long title is taller with
    // or without one, and only the video row has a play mark.
    const std::vector<Row> rows = {
        {"Plain", "", "text/html", false, false},
        {"Picture", photo, "image", false, false},
        {"Video", photo, "video", false, true},
        {"Picture page", photo, "text/html", false, false},
        {longTitle.c_str(), "", "text/html", true, false},
        {longTitle.c_str(), photo, "image", true, false},
    };
    // A video row gets a link as its body, every other row a small page; each row's picture and
    // kind go to the service as given.
    for (const auto& r : rows)
        svc.addTopic(kApp, r.title, r.kind == "video" ? "https://www.youtube.com/watch?v=welcome" : "<p>x</p>",
                     r.picture, r.kind);
    startSignedIn();
    loadTopics();
    auto list = VelkoraChatRoomsViewController::initFromNib(true);
    show(list);
    loop().advance(2);
    // The rows are measured only once their pictures are in, since a picture can change a row.
    ASSERT_TRUE(picturesLoaded());
    ASSERT_EQ(list->activeTopics().size(), rows.size());
    double shortRow = -1;
    for (int i = 0; i < int(rows.size()); ++i) {
        const auto& topic = list->activeTopics()[size_t(i)];
        // Title and whether a photo is shown pick the row, because the long title appears twice,
        // once with a picture.
        auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
            return topic->title() == std::optional<std::string>(r.title) && topic->hasPhoto() == !r.picture.empty();
        });
        ASSERT_NE(it, rows.end());
        SCOPED_TRACE(std::string(it->title) + (it->picture.empty() ? "" : ", with a picture"));
        // Scrolled to the top so the row's cell is on screen and laid out before it is read.
        list->topicsTable()->scrollToRowAtIndexPath(ui::IndexPath::of(i, 0), ui::TableViewScrollPosition::Top, false);
        window_->layoutIfNeeded();
        auto cell = cellAt(*list, i);
        ASSERT_TRUE(cell);
        const double height = list->topicsTable()->rectForRowAtIndexPath(ui::IndexPath::of(i, 0)).height();
        const ui::Rect badges = cell->topicLikesBadgeLabel()->convertRectToView(cell->topicLikesBadgeLabel()->bounds(),
                                                                                cell.get());
        // The counts must end at least 8 points above the row's bottom; the message gives the
        // title's span and width, the cell's height and the picture's bottom.
        EXPECT_LE(badges.maxY() + 8, height) << "the counts touch the separator; title "
                                             << cell->topicTitleLabel()->frame().minY() << ".."
                                             << cell->topicTitleLabel()->frame().maxY() << " w "
                                             << cell->topicTitleLabel()->frame().width() << ", cell "
                                             << cell->frame().height() << ", picture "
                                             << cell->topicImageView()->frame().maxY();
        // The first short row sets the height every later short row must match.
        if (!it->tall) {
            if (shortRow < 0) shortRow = height;
            EXPECT_EQ(height, shortRow) << "rows of one line differ in height";
        } else {
            EXPECT_GT(height, shortRow);
        }
        // Every row has a play mark view; it is shown only for the video.
        ASSERT_TRUE(cell->playMarkView());
        EXPECT_EQ(!cell->playMarkView()->isHidden(), it->playMark);
        if (it->playMark) {
            const auto& picture = *cell->topicImageView();
            const ui::Rect mark = cell->playMarkView()->convertRectToView(cell->playMarkView()->bounds(), nullptr);
            const ui::Rect shown = picture.convertRectToView(picture.bounds(), nullptr);
            // The mark sits at the picture's centre and wholly inside it, in window coordinates.
            EXPECT_EQ(mark.center(), shown.center());
            EXPECT_TRUE(shown.intersection(mark) == mark) << "the mark runs off the picture";
            EXPECT_TRUE(cell->playMarkView()->image());
        }
    }
}

// The long-title topic gets a comment after the list loads, so its row shows the new-comments mark
// in the picture compared with rooms_list.png.
TEST_F(ChatRoomsListTest, ListLooksRight) {
    const auto plain = svc.addTopic(kApp, "Say hello and tell us where you are from, in as many words as you like");
    svc.addTopic(kApp, "Photo of the week", "<p>x</p>", svc.baseUrl() + "/pictures/topics/week.png");
    const auto other = otherUser("Otto", "Other");
    startSignedIn();
    loadTopics();
    auto list = VelkoraChatRoomsViewController::initFromNib(true);
    show(list);
    loop().advance(2);
    svc.addTopicComment(kApp, plain, other, "First!");
    poll();
    ASSERT_TRUE(waitFor([&] { return repository().isTopicCommentsFlagOn(int32_t(plain)); }));
    list->topicsTable()->reloadData();
    ASSERT_TRUE(picturesLoaded());
    expectLooksLike("rooms_list");
}

} // namespace
} // namespace velkora::testing
