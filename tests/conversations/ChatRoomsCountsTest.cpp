// The counts a topic shows after the person's own like and comment, made by taps and typing as a person
// makes them: the topic's header and, back on the list, the topic's row count them at once.
#include "ChatRoomsFixture.h"
#include "feed/VelkoraCountBesideIcon.h"
#include "feed/VelkoraLikeButton.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/TextField.h"
#include "shell/VelkoraResizeableButton.h"
#include "support/Taps.h"

namespace velkora::testing {
namespace {

class ChatRoomsCountsTest : public ChatRoomsTest {
protected:
    // The list stands on a stack above the menu it was opened from, as in the sidebar: its topic's Back
    // comes back to it.
    std::shared_ptr<VelkoraChatRoomsViewController> showListOnAStack() {
        auto list = VelkoraChatRoomsViewController::initFromNib(true);
        show(ui::ViewController::create());
        list->setFeatureTabDelegate(container_);
        nav_->pushViewController(list, false);
        loop().advance(2);
        window_->layoutIfNeeded();
        return list;
    }
    // The topic screen a tap on the row opens, once it shows its comments.
    std::shared_ptr<VelkoraChatRoomsTopicViewController> openTopic(VelkoraChatRoomsTableCell& row, size_t comments) {
        tapView(row);
        loop().advance(1);
        auto topic = std::dynamic_pointer_cast<VelkoraChatRoomsTopicViewController>(nav_->topViewController());
        return topic && topicShown(topic, comments) ? topic : nullptr;
    }
    std::shared_ptr<VelkoraChatRoomsTableCell> firstRow(VelkoraChatRoomsViewController& list) {
        list.topicsTable()->layoutIfNeeded();
        return std::dynamic_pointer_cast<VelkoraChatRoomsTableCell>(
            list.topicsTable()->cellForRowAtIndexPath(ui::IndexPath::of(0, 0)));
    }
};

TEST_F(ChatRoomsCountsTest, TheHeaderAndTheListCountThePersonsOwnLikeAndComment) {
    const auto topicId = svc.addTopic(kApp, "Busy room", "<p>Talk</p>");
    const auto other = otherUser("Otto", "Other");
    svc.addTopicComment(kApp, topicId, other, "Anyone here?");
    svc.likeTopic(kApp, other, topicId);
    startSignedIn();
    loadTopics();
    auto list = showListOnAStack();
    auto row = firstRow(*list);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->topicCommentsBadgeLabel()->text(), "1");
    EXPECT_EQ(row->topicLikesBadgeLabel()->text(), "1");
    // Liked by another, not by the person: the outline heart, as a feed item the person has not liked.
    EXPECT_EQ(row->topicLikesBadgeImageView()->image(), ui::Image::named("VelImg_LikeOn"));

    auto topic = openTopic(*row, 1);
    ASSERT_TRUE(topic);
    auto header = topic->topicHeader();
    ASSERT_TRUE(header && header->topicTitleLikeButton() && header->topicTitleCommentsButton());

    // The like button of the topic's header, then a comment typed and posted.
    tapView(*header->topicTitleLikeButton());
    ASSERT_TRUE(waitForRequests("like", 1));
    // The field takes the typing once a finger lifts on it, as the display delivers the tap.
    tapOnDisplay(*topic->postCommentText());
    ASSERT_TRUE(topic->postCommentText()->isFirstResponder());
    ASSERT_TRUE(ui::KeyInput::instance().insertText("Me too"));
    tapView(*topic->postButton());
    ASSERT_TRUE(waitAdvancing([&] { return svc.topicCommentIds(kApp, topicId).size() == 2; }));
    ASSERT_TRUE(waitAdvancing([&] { return topic->activeComments().size() == 2; }));
    ASSERT_TRUE(settle());
    loop().advance(1);
    EXPECT_EQ(header->topicTitleCommentsButton()->titleForState(ui::ControlStateNormal).value_or(""), "2");

    tapView(*topic->backButton());
    loop().advance(1);
    ASSERT_EQ(nav_->topViewController(), list);
    row = firstRow(*list);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->topicCommentsBadgeLabel()->text(), "2");
    EXPECT_EQ(row->topicLikesBadgeLabel()->text(), "2");
    EXPECT_EQ(row->topicLikesBadgeImageView()->image(), ui::Image::named("VelImg_LikeOff"));
}

// A topic nobody liked or commented on says "0" in its row and beside its header's bubble, while the header's
// like control, as the feed's, writes none; each count keeps one gap from its icon.
TEST_F(ChatRoomsCountsTest, CountsAtZeroAndEachStandsOneGapFromItsIcon) {
    svc.addTopic(kApp, "Quiet room", "<p>Nobody yet</p>");
    startSignedIn();
    loadTopics();
    auto list = showListOnAStack();
    auto row = firstRow(*list);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->topicLikesBadgeLabel()->text(), "0");
    EXPECT_EQ(row->topicCommentsBadgeLabel()->text(), "0");
    for (auto [icon, label] : {std::pair{row->topicLikesBadgeImageView(), row->topicLikesBadgeLabel()},
                               std::pair{row->topicCommentsBadgeImageView(), row->topicCommentsBadgeLabel()}})
        EXPECT_NEAR(label->frame().minX() - icon->frame().maxX(), kCountBesideIconGap, 0.01);

    auto topic = openTopic(*row, 0);
    ASSERT_TRUE(topic);
    auto header = topic->topicHeader();
    ASSERT_TRUE(header && header->topicTitleCommentsButton() && header->topicTitleLikeButton());
    EXPECT_EQ(header->topicTitleCommentsButton()->titleForState(ui::ControlStateNormal).value_or("<none>"), "0");
    EXPECT_EQ(header->topicTitleLikeButton()->likeOnButton()->titleForState(ui::ControlStateNormal).value_or("<none>"),
              "");
}

} // namespace
} // namespace velkora::testing
