// Pictures of the like and comment buttons in their states, against references in data/.
#include <gtest/gtest.h>

#include "FeedCellsFixture.h"
#include "feed/VelkoraCommentButton.h"
#include "feed/VelkoraCountBesideIcon.h"
#include "platform/ui/Snapshot.h"
#include "shell/WidgetSnapshot.h"
#include "support/SnapshotCompare.h"

namespace velkora::testing {
namespace {

using service::Fault;

// Fixture over FeedCellsTest for drawing single controls and for building like objects with a
// chosen count.
class ButtonSnapshotTest : public FeedCellsTest {
protected:
    // The control on a white strip, as a host screen shows it.
    static std::shared_ptr<ui::Image> shot(const std::shared_ptr<ui::View>& control) {
        // The strip is 96 by 44 points. The control keeps its own size but moves to 16,8, and the
        // scale of 2.0 gives a 192 by 88 pixel image.
        auto strip = ui::View::create({0, 0, 96, 44});
        strip->setBackgroundColor(ui::Color::whiteColor());
        control->setFrame({16, 8, control->frame().width(), control->frame().height()});
        strip->addSubview(control);
        strip->layoutIfNeeded();
        return ui::Snapshot::imageOfView(*strip, 2.0);
    }
    // A like object that carries the count n, the data string that keys it, and kApp as its app.
    static VelkoraLikeObjectPtr counted(int32_t n, const std::string& data) {
        auto o = std::make_shared<VelkoraLikeObject>();
        o->setNumLikes(n);
        o->setData(data);
        o->setAppId(std::string(kApp));
        return o;
    }
};

TEST_F(ButtonSnapshotTest, LikeButtonStates) {
    // Drawn before startReady, from an id and a type only and with no count.
    auto notReady = VelkoraLikeButton::create({0, 0, 64, 28});
    notReady->updateLikeObject("pic-x", VelkoraLikeObject::IMAGE, std::nullopt);
    expectMatchesReference(shot(notReady), "like_button_not_ready");

    auto zero = VelkoraLikeButton::create({0, 0, 64, 28});
    zero->updateLikeObject(counted(0, "zero"));
    expectMatchesReference(shot(zero), "like_button_zero");

    startReady();
    auto liked = VelkoraLikeButton::create({0, 0, 64, 28});
    // The button starts at 11; the click makes the shown count 12, as the reference name says.
    liked->updateLikeObject(counted(11, "twelve"));
    liked->clickLike();
    runThrough();
    ASSERT_TRUE(liked->shownLiked());
    expectMatchesReference(shot(liked), "like_button_12_liked");

    auto pending = VelkoraLikeButton::create({0, 0, 64, 28});
    pending->updateLikeObject(counted(11, "pending"));
    // A delay fault on the like operation holds the request open, so the picture catches the
    // button mid-request; the closing runThrough lets it finish.
    svc.addFault(Fault{"like", Fault::Kind::Delay, "", 500, 0.2});
    pending->clickLike();
    ASSERT_TRUE(VelkoraLikeButton::isRequestPending(likeKey("pending")));
    expectMatchesReference(shot(pending), "like_button_12_pending");
    runThrough();
}

// A like on its way shows its count and filled heart at once, but faint and deaf to taps until the service
// answers: then it looks exactly as a settled like does.
TEST_F(ButtonSnapshotTest, ALikeOnItsWayLooksUnsettledUntilAnswered) {
    // The settled button's shot is the baseline that both checks on the pending button compare
    // against, with the same tolerance argument.
    startReady();
    auto liked = VelkoraLikeButton::create({0, 0, 64, 28});
    liked->updateLikeObject(counted(11, "settled"));
    liked->likeOnButton()->tap();
    runThrough();
    const auto settledShot = shot(liked);

    auto pending = VelkoraLikeButton::create({0, 0, 64, 28});
    pending->updateLikeObject(counted(11, "on-its-way"));
    svc.addFault(Fault{"like", Fault::Kind::Delay, "", 500, 0.2});
    pending->likeOnButton()->tap();
    ASSERT_TRUE(VelkoraLikeButton::isRequestPending(likeKey("on-its-way")));
    EXPECT_TRUE(pending->shownLiked());
    EXPECT_FALSE(pending->isUserInteractionEnabled());
    // While the request is held, more than 2% of the pixels must differ from the settled picture.
    EXPECT_GT(shareOfPixelsDiffering(*shot(pending), *settledShot, 48), 0.02) << "pending drawn as settled";

    runThrough();
    ASSERT_FALSE(VelkoraLikeButton::isRequestPending(likeKey("on-its-way")));
    EXPECT_TRUE(pending->isUserInteractionEnabled());
    // Once answered, no pixel may differ: a pending like that has been answered and a settled like
    // draw the same.
    EXPECT_EQ(shareOfPixelsDiffering(*shot(pending), *settledShot, 48), 0.0) << "answered, it looks settled";
}

// Every count beside its icon stands one gap from it, wherever the pair is held in its control.
TEST_F(ButtonSnapshotTest, CountsStandOneGapFromTheirIcons) {
    startReady();
    // Makes a like button with its heart held at the given alignment and a count of 12.
    auto heartAt = [&](ui::ContentHorizontalAlignment alignment) {
        auto b = VelkoraLikeButton::create({0, 0, 64, 28});
        b->setHeartAlignment(alignment);
        b->updateLikeObject(counted(12, "gap"));
        return b;
    };
    auto comments = VelkoraCommentButton::create({0, 0, 64, 28});
    comments->updateImageCommentObject("pic-gap", std::string("Pictures"));
    runThrough();
    // One comment from a new user gives the bubble a count to show; the one-second advance and the
    // refresh follow the same order as in CommentButtonWithItsCount.
    svc.addTopicComment(kApp, comments->topicId(), svc.createUser(kApp), "c");
    loop().advance(1);
    comments->refresh();
    runThrough();
    // The three heart cases start empty and are filled by the loop below, which builds one button
    // per alignment in the same order.
    struct Case {
        const char* name;
        std::shared_ptr<ui::View> control;
        std::shared_ptr<ui::Button> button;
    } cases[] = {
        {"heart at the start", nullptr, nullptr},
        {"heart at the end", nullptr, nullptr},
        {"heart centred", nullptr, nullptr},
        {"comment bubble", comments, comments->commentButton()},
    };
    const ui::ContentHorizontalAlignment alignments[] = {ui::ContentHorizontalAlignment::Left,
                                                         ui::ContentHorizontalAlignment::Right,
                                                         ui::ContentHorizontalAlignment::Center};
    for (int i = 0; i < 3; ++i) {
        auto b = heartAt(alignments[i]);
        cases[i].control = b;
        cases[i].button = b->likeOnButton();
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taking the shot also places the control in the strip and lays it out, so the frames read
        // below are current.
        ASSERT_TRUE(shot(c.control));
        const auto& b = *c.button;
        ASSERT_FALSE(b.titleLabel()->isHidden());
        // The gap is the title's left edge minus the icon's right edge, and it must be within 0.01
        // of kCountBesideIconGap.
        EXPECT_NEAR(b.titleLabel()->frame().minX() - b.imageView()->frame().maxX(), kCountBesideIconGap, 0.01);
        EXPECT_GE(b.imageView()->frame().minX(), 0);
        EXPECT_LE(b.titleLabel()->frame().maxX(), b.bounds().width()) << "the count runs past the control";
    }
}

TEST_F(ButtonSnapshotTest, CommentButtonWithItsCount) {
    startReady();
    auto button = VelkoraCommentButton::create({0, 0, 64, 28});
    button->updateImageCommentObject("pic-comments", std::string("Pictures"));
    runThrough();
    // Three comments, each from its own new user, for a count of 3.
    for (int i = 0; i < 3; ++i)
        svc.addTopicComment(kApp, button->topicId(), svc.createUser(kApp), "c");
    loop().advance(1); // the service answers a repeated request text from its first answer
    button->refresh();
    runThrough();
    expectMatchesReference(shot(button), "comment_button_3");
}

} // namespace
} // namespace velkora::testing
