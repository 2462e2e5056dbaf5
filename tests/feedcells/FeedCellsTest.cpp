// The seven feed cells over rows made in velkora-service: their sentences with UTF-16 ranges and links,
// the delegate operation of each link and button, the follow buttons, pictures, ages and row heights.
#include <gtest/gtest.h>

#include <cmath>

#include "SeededFeed.h"
#include "feed/VelkoraFeedSentence.h"
#include "feed/VelkoraLikeButton.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserInfo.h"
#include "shell/VelkoraImageFetcher.h"
#include "shell/VelkoraTimeIntervalDisplay.h"

namespace velkora::testing {
namespace {

using Link = VelkoraFeedSentence::Link;

// Fixture over SeededFeedTest that builds a cell of any kind from its nib with the recording
// delegate, and reads a label's text, its links and the operations those links send.
class FeedCellsTest_ : public SeededFeedTest {
protected:
    // Kinds 1 to 6 map to their own cell classes; 7 and any other value fall through to the kind 7
    // cell.
    std::shared_ptr<VelkoraFeedCell> cellFor(int kind) {
        switch (kind) {
        case 1:
            return VelkoraFeedTableCell::initFromNib(delegate);
        case 2:
            return VelkoraFeedActivityCell::initFromNib(delegate);
        case 3:
            return VelkoraFeedLikeActivityCell::initFromNib(delegate);
        case 4:
            return VelkoraFeedLikeImageCell::initFromNib(delegate);
        case 5:
            return VelkoraFeedLikeTopicCell::initFromNib(delegate);
        case 6:
            return VelkoraFeedLikeTopicCommentCell::initFromNib(delegate);
        default:
            return VelkoraFeedLikeTopicImageCell::initFromNib(delegate);
        }
    }
    // The two rows that show a posted activity's block: a post (kind 2) and a like of it (kind 3).
    struct PostBlockRow {
        const char* name;
        std::shared_ptr<VelkoraFeedCell> cell;
        VelkoraActivityPtr item;
        // The post whose block the row shows: the activity itself for kind 2, and the liked
        // object's feed message for kind 3.
        VelkoraFeedMessagePtr shown;
    };
    // Each call builds fresh cells. A missing "post" like leaves shown null, which the tests
    // assert against before using it.
    std::vector<PostBlockRow> postBlockRows() {
        const auto liking = likes["post"];
        return {{"kind 2", cellFor(2), posts["activity"], posts["activity"]},
                {"kind 3", cellFor(3), liking, liking ? liking->feedMessage() : nullptr}};
    }
    // Taps every link of a label, in order, and returns what the delegate was told.
    std::vector<std::string> tapLinks(VelkoraAttributedLabel& label) {
        // Cleared first, so the result holds only the calls these taps made.
        delegate->calls.clear();
        auto d = label.delegate();
        // Links are tapped in the label's own order. With no delegate or no handler set, nothing
        // is recorded and the result is empty.
        for (const auto& link : label.links())
            if (d && d->attributedLabelDidSelectLinkWithTextCheckingResult)
                d->attributedLabelDidSelectLinkWithTextCheckingResult(label, link);
        return delegate->calls;
    }
    // Keeps only the range and the replacement string, the two parts the expected Link values
    // carry.
    static std::vector<Link> linksOf(const VelkoraAttributedLabel& label) {
        std::vector<Link> links;
        for (const auto& l : label.links())
            links.push_back({l.range, l.replacementString});
        return links;
    }
    static std::string textOf(const VelkoraAttributedLabel& label) {
        // A label without attributed text reads as an empty string.
        return label.attributedText() ? label.attributedText()->string() : std::string();
    }
};

TEST_F(FeedCellsTest_, SentencesOfEverySeededKindWithTheirRangesLinksAndOperations) {
    seed();
    const std::string l = std::string(kLikerFirst) + " L.";  // 8 UTF-16 units
    const std::string a = std::string(kAuthorFirst) + " R."; // 10 units: the accent is a character of its own
    // Kind 1 links carry the app id and the user id joined by a dash; kind 6 links carry bare user
    // ids, and the other kinds carry the shown name itself.
    const std::string likerLink = std::string(kApp) + "-" + liker, authorLink = std::string(kApp) + "-" + author;
    // Each case gives the expected sentence, its link ranges in UTF-16 units, and the operations
    // in tap order. The ranges follow from the lengths: in "followed", 8 units of name plus the 19
    // of " started following " put the author at 27, 10 long; in "commented", 8 plus " commented
    // on " gives 22; in "comment", 8 plus " liked " gives 15, and the decomposed name is 7 units.
    struct Case {
        const char* name;
        int kind;
        VelkoraActivityPtr item;
        std::string text;
        std::vector<Link> links;
        std::vector<std::string> operations;
    } cases[] = {
        {"followed",
         1,
         posts["type1"],
         l + " started following " + a,
         {{{0, 8}, likerLink}, {{27, 10}, authorLink}},
         {"profileTapped", "otherProfileTapped"}},
        {"joined",
         1,
         posts["type2"],
         a + " joined " + VelkoraAppSettings::appName().value_or(""),
         {{{0, 10}, authorLink}},
         {"profileTapped"}},
        {"commented",
         1,
         posts["type3"],
         l + " commented on Plain talk",
         {{{0, 8}, likerLink}, {{22, 10}, "Plain talk"}},
         {"profileTapped", "topicTapped"}},
        {"activity", 2, posts["activity"], a + " played a round of Capitals", {{{0, 10}, a}}, {"profileTapped"}},
        {"liked activity",
         3,
         likes["post"],
         likes["post"]->getPoster()->firstName().value_or("") == "Kim" ? "Kim B. liked an activity"
                                                                       : l + " liked an activity",
         {},
         {"profileTapped"}},
        {"image", 4, likes["image"], l + " liked the lake", {{{0, 8}, l}}, {"profileTapped"}},
        {"video", 4, likes["video"], l + " liked a video", {{{0, 8}, l}}, {"profileTapped"}},
        {"other", 4, likes["other"], l + " liked a thing", {{{0, 8}, l}}, {"profileTapped"}},
        {"topic", 5, likes["topicPhoto"], l + " liked a topic", {{{0, 8}, l}}, {"profileTapped"}},
        {"comment",
         6,
         likes["textComment"],
         l + " liked Ame\u0301lie's comment",
         {{{0, 8}, liker}, {{15, 7}, author}},
         {"profileTapped", "otherProfileTapped"}},
        {"image comment", 7, likes["imageComment"], l + " liked an image", {{{0, 8}, l}}, {"profileTapped"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.item) << c.name;
        auto cell = cellFor(c.kind);
        ASSERT_TRUE(cell) << c.name;
        cell->updateData(c.item);
        auto& label = *cell->attributedActivityLabel();
        EXPECT_EQ(textOf(label), c.text) << c.name;
        // An empty expected list skips the link check and compares only the operations, as for the
        // liked activity, whose case gives no ranges.
        if (!c.links.empty()) {
            EXPECT_EQ(linksOf(label), c.links) << c.name;
        }
        EXPECT_EQ(tapLinks(label), c.operations) << c.name;
        // textFor, which the height checks below also measure, must give exactly the text the
        // label shows.
        EXPECT_EQ(cell->textFor(c.item).activity, c.text) << c.name << ": the measured text is the shown one";
    }

    // Kind 7's poster line links the image's author and the topic.
    auto cell = VelkoraFeedLikeTopicImageCell::initFromNib(delegate);
    cell->updateData(likes["imageComment"]);
    // The poster line is reached through a cast; a cell whose poster label is not an attributed
    // label fails here.
    auto poster = std::dynamic_pointer_cast<VelkoraAttributedLabel>(cell->posterActivityLabel());
    ASSERT_TRUE(poster);
    EXPECT_EQ(textOf(*poster), a + " posted an image in Harbour days");
    // The author's 10 units sit at 0; adding the 20 units of " posted an image in " puts the topic
    // at 30, 12 long.
    EXPECT_EQ(linksOf(*poster), (std::vector<Link>{{{0, 10}, author}, {{30, 12}, "Harbour days"}}));
    // These links send the poster's profile operation rather than the row's own, then the topic.
    EXPECT_EQ(tapLinks(*poster), (std::vector<std::string>{"posterProfileTapped", "topicTapped"}));
}

// A person's name reads the same on every card: the liker's at the head of each row, and the poster's in
// the nested line of a liked activity and of a liked picture, in one weight and one colour.
TEST_F(FeedCellsTest_, EveryNameOnTheCardsHasOneWeight) {
    seed();
    struct Case {
        const char* name;
        int kind;
        VelkoraActivityPtr item;
        bool poster; // the nested line's name, else the row's own
    } cases[] = {
        {"liker of an activity", 3, likes["post"], false},
        {"poster of the liked activity", 3, likes["post"], true},
        {"liker of a picture", 4, likes["image"], false},
        {"author of the liked picture", 7, likes["imageComment"], true},
    };
    // The first case's font and colour become the reference that the later cases are compared
    // with.
    std::optional<ui::Font> first;
    std::optional<ui::Color> firstColour;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.item);
        auto cell = cellFor(c.kind);
        ASSERT_TRUE(cell);
        cell->updateData(c.item);
        auto label = c.poster ? std::dynamic_pointer_cast<VelkoraAttributedLabel>(cell->posterActivityLabel())
                              : cell->attributedActivityLabel();
        ASSERT_TRUE(label);
        const ui::AttributedString shown = label->renderedAttributedText();
        // Attributes are read at index 0, where each of these sentences starts with the name.
        const auto font = shown.attributeAt(ui::attr::Font, 0);
        const auto colour = shown.attributeAt(ui::attr::ForegroundColor, 0);
        ASSERT_TRUE(font && std::holds_alternative<ui::Font>(*font));
        ASSERT_TRUE(colour && std::holds_alternative<ui::Color>(*colour));
        // Only boldness and colour are compared, not the font's size or face.
        EXPECT_TRUE(std::get<ui::Font>(*font).isBold());
        if (!first) {
            first = std::get<ui::Font>(*font);
            firstColour = std::get<ui::Color>(*colour);
        }
        EXPECT_EQ(std::get<ui::Font>(*font).isBold(), first->isBold());
        EXPECT_EQ(std::get<ui::Color>(*colour), *firstColour);
    }
}

TEST_F(FeedCellsTest_, ButtonsAndTapsSendTheirOperations) {
    seed();
    struct Case {
        int kind;
        VelkoraActivityPtr item;
        std::function<ui::Control*(VelkoraFeedCell&)> control;
        std::string operation;
    } cases[] = {
        {2, posts["activity"], [](VelkoraFeedCell& c) { return c.actionButton().get(); }, "activityActionTapped"},
        {3, likes["post"], [](VelkoraFeedCell& c) { return c.actionButton().get(); }, "activityActionTapped"},
        {4, likes["video"], [](VelkoraFeedCell& c) { return c.playButton().get(); }, "playTapped"},
        {4, likes["image"], [](VelkoraFeedCell& c) { return c.shareButton().get(); }, "shareTapped"},
    };
    for (const auto& c : cases) {
        auto cell = cellFor(c.kind);
        cell->updateData(c.item);
        delegate->calls.clear();
        ASSERT_TRUE(c.control(*cell)) << c.operation;
        c.control(*cell)->tap();
        // Each control sends exactly one call, the one named in its case.
        EXPECT_EQ(delegate->calls, std::vector<std::string>{c.operation});
    }
    // The comment button of a liked picture hands its tap to the cell, with the topic it was answered.
    auto cell = VelkoraFeedLikeImageCell::initFromNib(delegate);
    cell->updateData(likes["image"]);
    // runThrough lets the comment button finish its setup against the service; until it is ready,
    // the click is not checked.
    runThrough();
    ASSERT_TRUE(cell->commentButton()->commentButtonIsReady());
    delegate->calls.clear();
    cell->commentButton()->click();
    // The call string joins the operation, the button's topic id and the seeded picture with
    // colons.
    EXPECT_EQ(
        delegate->calls,
        std::vector<std::string>{"commentTapped:" + std::to_string(cell->commentButton()->topicId()) + ":" + picture});
    // A positive id, so the string above could not have matched with an unset topic.
    EXPECT_GT(cell->commentButton()->topicId(), 0);
}

TEST_F(FeedCellsTest_, FollowButtonsFollowTheUserAndTheMessageType) {
    seed();
    // The signed-in user is installed as the agent's user, so the cell can tell a row about the
    // viewer from a row about someone else.
    auto me = std::make_shared<VelkoraUserInternal>();
    me->setUserId(myUserId());
    me->setFirstName(std::string("Me"));
    VelkoraAgentInternal::instance().setVelkoraUser(me);
    // A separate object with the same id as the signed-in user; the "self" case puts it in place
    // of the followed user.
    auto self = std::make_shared<VelkoraUserInternal>();
    self->setUserId(myUserId());
    // The cases change this shared user and the seeded post in order. The longer name stays for
    // the later cases and "self" replaces the other user, so reordering the cases changes what
    // each one sees.
    auto followed = posts["type1"]->otherUser();
    struct Case {
        const char* name;
        VelkoraFeedMessagePtr post;
        std::function<void()> prepare;
        bool buttons;
        std::string title;
        bool unfollow;
    } cases[] = {
        {"followed user", posts["type1"], [&] { followed->setIsFavorite(true); }, true, "Following Ame\u0301lie", true},
        {"unfollowed user", posts["type1"], [&] { followed->setIsFavorite(false); }, true, "Follow Ame\u0301lie",
         false},
        {"followed user with a longer name", posts["type1"],
         [&] {
             followed->setFirstName(std::string("Maximiliane"));
             followed->setIsFavorite(true);
         },
         true, "Following Maximiliane", true},
        {"self", posts["type1"], [&] { posts["type1"]->setOtherUser(self); }, false, "", false},
        {"commented", posts["type3"], [] {}, false, "", false},
    };
    // The first case with buttons sets the width that every later Follow button must match.
    double buttonWidth = 0;
    for (const auto& c : cases) {
        c.prepare();
        auto cell = VelkoraFeedTableCell::initFromNib(delegate);
        cell->updateData(c.post);
        EXPECT_EQ(!cell->actionView()->isHidden(), c.buttons) << c.name;
        // The two constraints swap priorities, 800 over 750: the name runs to the buttons when
        // they show, and to the cell's edge when they do not.
        EXPECT_EQ(cell->nameLabelTrailingSpaceToButtonsConstraint()->priority(), c.buttons ? 800 : 750) << c.name;
        EXPECT_EQ(cell->nameLabelTrailingSpaceToSuperviewConstraint()->priority(), c.buttons ? 750 : 800) << c.name;
        if (!c.buttons) continue;
        // A followed user shows the unfollow button and an unfollowed one the action button; the
        // other button stays hidden.
        auto& shown = c.unfollow ? *cell->unfollowinButton() : *cell->actionButton();
        auto& hidden = c.unfollow ? *cell->actionButton() : *cell->unfollowinButton();
        EXPECT_FALSE(shown.isHidden()) << c.name;
        EXPECT_TRUE(hidden.isHidden()) << c.name;
        {
            // One line, whole and at its own size, at least 10 points clear of each end, in a button as wide
            // as every other Follow button of a row this wide: the title names the user when that fits, else
            // the bare word (the sentence beside names the user). The button fills its view; the sentence
            // keeps its gap.
            cell->setNeedsLayout();
            cell->layoutIfNeeded();
            const ui::Rect view = cell->actionView()->frame();
            const ui::Label& title = *shown.titleLabel();
            const std::string bare = c.unfollow ? "Following" : "Follow";
            auto oneLine = [&](const std::string& text) {
                auto drawn = ui::Label::create();
                drawn->setText(text);
                drawn->setFont(title.font());
                return drawn->intrinsicContentSize().width;
            };
            // The room for the title is the button's width less 10 points on each side.
            const double room = shown.frame().width() - 2 * 10;
            // The full title is expected when its rounded-up width fits inside 12 points on each
            // side, a tighter margin than the room above. For example, a 120-point button keeps a
            // title up to 96 points wide and otherwise shows the bare word.
            const std::string expected = std::ceil(oneLine(c.title)) <= shown.frame().width() - 2 * 12 ? c.title : bare;
            EXPECT_EQ(shown.titleForState(ui::ControlStateNormal), expected) << c.name;
            EXPECT_EQ(shown.titleForState(ui::ControlStateHighlighted), expected) << c.name;
            // Whichever title was chosen must fit on one line within that room.
            EXPECT_LE(oneLine(title.text()), room) << c.name << ": the title breaks";
            // The fitted font size equals the set one, so the title was not shrunk to fit.
            EXPECT_EQ(title.fittingFont().pointSize(), title.font()->pointSize()) << c.name << ": shrunk";
            if (buttonWidth == 0) buttonWidth = view.width();
            EXPECT_EQ(view.width(), buttonWidth) << c.name << ": ragged Follow buttons";
            EXPECT_EQ(shown.frame().width(), view.width()) << c.name;
            // The view ends at least 8 points inside the cell's right edge, and the name label
            // stops at least 6 points before the view.
            EXPECT_LE(view.maxX(), cell->bounds().maxX() - 8) << c.name;
            EXPECT_LE(cell->attributedNameLabel()->frame().maxX() + 6, view.minX()) << c.name;
        }
        delegate->calls.clear();
        // Two taps but only one call: the first tap disables the button until updatePostTapped
        // enables it again.
        shown.tap();
        shown.tap();
        EXPECT_EQ(delegate->calls, std::vector<std::string>{c.unfollow ? "unfollowTapped" : "actionTapped"})
            << c.name << ": disabled from the tap";
        EXPECT_FALSE(shown.isEnabled());
        cell->updatePostTapped();
        EXPECT_TRUE(shown.isEnabled()) << c.name << ": composed again";
    }
}

TEST_F(FeedCellsTest_, CommentSentenceEdgesAndTheSmallImageRule) {
    seed();
    const std::string l = std::string(kLikerFirst) + " L.";
    auto like = likes["textComment"];
    // A format with no place for the author's name: only the liker is linked.
    auto plain = VelkoraFeedLikeTopicCommentCell::sentenceFor(*like, "liked a comment");
    // With a format that names no author, the liker's 8-unit name still leads the sentence, linked
    // to the bare liker id.
    EXPECT_EQ(plain.text, l + " liked a comment");
    EXPECT_EQ(plain.links, (std::vector<Link>{{{0, 8}, liker}}));
    // The liker wrote the comment: both links carry the liker and both open the liker's profile.
    like->chatRoomsComment()->setUser(like->getPoster());
    // The liker is now also the comment's author.
    auto cell = VelkoraFeedLikeTopicCommentCell::initFromNib(delegate);
    cell->updateData(like);
    auto links = linksOf(*cell->attributedActivityLabel());
    ASSERT_EQ(links.size(), 2u);
    // The second link, where the author's name stands, carries the liker id as well.
    EXPECT_EQ(links[1].replacement, liker);
    EXPECT_EQ(tapLinks(*cell->attributedActivityLabel()), (std::vector<std::string>{"profileTapped", "profileTapped"}));

    // Each URL with its expected small version. "_small" goes before the extension of the last
    // path segment, after its last dot. A URL with no extension there, or with dots only in its
    // host, stays unchanged, and a query is kept as it was, dots included.
    const std::pair<std::string, std::string> small[] = {
        {"https://h.example/p/a.b.jpg", "https://h.example/p/a.b_small.jpg"},
        {"https://127.0.0.1:8443/images/42", "https://127.0.0.1:8443/images/42"},
        {"https://h.example/p/noext", "https://h.example/p/noext"},
        {"https://h.example", "https://h.example"},
        {"https://h.example/p/x.png?v=1.2", "https://h.example/p/x_small.png?v=1.2"},
    };
    for (const auto& [url, expected] : small)
        EXPECT_EQ(velkoraSmallImageUrl(url), expected) << url;
}

TEST_F(FeedCellsTest_, PicturesLoadByTypeAndAgesFollowTheServiceClock) {
    // The service clock runs 30 seconds ahead and is set before seeding, so the rows are stamped
    // by it.
    svc.setClockOffset(30);
    seed();
    // The agent must learn the offset before any age is read, or the time labels would not match
    // the expected strings.
    ASSERT_TRUE(getUserDataWithinOneSecond()) << "the kit learns the service's clock";
    // In each case, loads means the picture is fetched and play means the play button shows.
    struct Case {
        const char* name;
        const char* like;
        bool loads;
        bool play;
    } cases[] = {{"image", "image", true, false}, {"video", "video", false, true}, {"other", "other", false, false}};
    for (const auto& c : cases) {
        // Cleared for each case, so the request counts belong to that case alone.
        svc.clearRequests();
        auto cell = VelkoraFeedLikeImageCell::initFromNib(delegate);
        cell->updateData(likes[c.like]);
        runThrough();
        if (c.loads) {
            // Waits first for the request and then for the image view to report its image loaded.
            EXPECT_TRUE(waitFor([&] { return count("/pictures/feed/lake.png") >= 1; })) << c.name;
            EXPECT_TRUE(waitFor([&] { return cell->theImageView()->imageLoaded(); })) << c.name;
        }
        EXPECT_EQ(!cell->playButton()->isHidden(), c.play) << c.name;
        EXPECT_FALSE(cell->shareButton()->isHidden()) << c.name;
        // The seeded lake picture is fetched exactly once for the image, and never for the video
        // or the other object.
        EXPECT_EQ(count("/pictures/feed/lake.png"), c.loads ? 1u : 0u) << c.name;
        if (std::string(c.like) == "other") {
            // Nothing to picture: no slot, rather than a stand-in.
            EXPECT_TRUE(cell->theImageView()->isHidden()) << c.name;
            EXPECT_EQ(cell->theImageHeightConstraint()->constant(), 0.0) << c.name;
        }
        if (std::string(c.like) == "video") {
            // The video's computed picture URL must contain the thumbnail path built from its id.
            EXPECT_EQ(likes[c.like]->calculatedImageUrl().value_or("").find("/vi/abc123/hqdefault.jpg") !=
                          std::string::npos,
                      true);
        }
        // 500, 490 and 480 seconds before the service's clock, which runs 30 s ahead.
        EXPECT_EQ(cell->timeLabel()->text(),
                  VelkoraTimeIntervalDisplay::getLongDisplayString(agent().getServerTimeDiff(*likes[c.like]->time())))
            << c.name;
    }
    // A host fetcher that refuses sharing hides the share button only.
    struct Refusing : VelkoraImageFetcher {
        // Refuses sharing for every URL.
        bool shouldEnableImageShare(const std::string&) override { return false; }
    };
    // Installed for this one cell and removed afterwards, so later cells do not use it.
    VelkoraAgentInternal::instance().setImageFetcher(std::make_shared<Refusing>());
    auto cell = VelkoraFeedLikeImageCell::initFromNib(delegate);
    cell->updateData(likes["other"]);
    EXPECT_TRUE(cell->shareButton()->isHidden());
    EXPECT_FALSE(cell->likeButton()->isHidden());
    VelkoraAgentInternal::instance().setImageFetcher(nullptr);

    // Kind 7 shows the comment's own age, hides it without one, and leaves the comment as it was.
    auto like = likes["imageComment"];
    // Kept to check that filling the cell leaves the comment's own date untouched.
    const auto before = like->chatRoomsComment()->dateTime();
    ASSERT_TRUE(before);
    auto seven = VelkoraFeedLikeTopicImageCell::initFromNib(delegate);
    seven->updateData(like);
    EXPECT_EQ(like->chatRoomsComment()->dateTime(), before);
    EXPECT_FALSE(seven->posterTimeLabel()->isHidden());
    EXPECT_EQ(seven->posterTimeLabel()->text(),
              VelkoraTimeIntervalDisplay::getLongDisplayString(agent().getServerTimeDiff(*before)));
    runThrough();
    // Kind 7 asks for the small version of the topic picture exactly once, and never for the
    // full-size one.
    EXPECT_TRUE(waitFor([&] { return count("/pictures/rooms/boat_small.png") >= 1; }));
    EXPECT_EQ(count("/pictures/rooms/boat_small.png"), 1u);
    EXPECT_EQ(count("/pictures/rooms/boat.png"), 0u);
    // Without a date, the poster's time label hides instead of showing an age.
    like->chatRoomsComment()->setDateTime(std::nullopt);
    seven->updateData(like);
    EXPECT_TRUE(seven->posterTimeLabel()->isHidden());
}

// A row is reused for the next item: its picture view must not go on showing the row before's picture,
// neither while the next one loads (here it never comes) nor when the next item has none.
TEST_F(FeedCellsTest_, AReusedRowShowsNoneOfThePreviousRowsPictures) {
    seed();
    std::string missing = picture;
    // "lake.png" is 8 characters long, so the replace swaps only the file name and points at a
    // picture that never arrives.
    missing.replace(missing.find("lake.png"), 8, "missing.png");
    // Copies the seeded post before changing its picture, so the seeded row stays as it was for
    // the cases that follow.
    auto postWith = [&](OptionalText image) {
        auto post = std::make_shared<VelkoraFeedMessage>(*posts["activity"]);
        post->setDescImageUrl(std::move(image));
        return post;
    };
    // Each next item is a copy whose nested object is also copied before any change, so the seeded
    // likes stay intact: kinds 3 and 5 get the missing picture, and kind 7 gets a comment without
    // text.
    auto postLike = std::make_shared<VelkoraLikeObject>(*likes["post"]);
    postLike->setFeedMessage(postWith(missing));
    auto topicLike = std::make_shared<VelkoraLikeObject>(*likes["topicPhoto"]);
    auto topic = std::make_shared<VelkoraChatRoomsTopic>(*topicLike->chatRoomsTopic());
    topic->setPhotoUrl(missing);
    topicLike->setChatRoomsTopic(topic);
    auto imageLike = std::make_shared<VelkoraLikeObject>(*likes["imageComment"]);
    auto comment = std::make_shared<VelkoraChatRoomsComment>(*imageLike->chatRoomsComment());
    comment->setText(std::nullopt);
    imageLike->setChatRoomsComment(comment);
    struct Case {
        int kind;
        VelkoraActivityPtr first, next;
        std::function<VelkoraLazyImageView*(VelkoraFeedCell&)> view;
    } cases[] = {
        {2, posts["activity"], postWith(missing), [](VelkoraFeedCell& c) { return c.descImageView().get(); }},
        {3, likes["post"], postLike, [](VelkoraFeedCell& c) { return c.descImageView().get(); }},
        {5, likes["topicPhoto"], topicLike, [](VelkoraFeedCell& c) { return c.descImageView().get(); }},
        {7, likes["imageComment"], imageLike, [](VelkoraFeedCell& c) { return c.topicImageView().get(); }},
    };
    for (const auto& c : cases) {
        auto cell = cellFor(c.kind);
        cell->updateData(c.first);
        // The first item's picture must be showing before the row is reused, or the checks below
        // would prove nothing.
        ASSERT_TRUE(waitFor([&] { return c.view(*cell)->image() != nullptr; })) << c.kind;
        cell->updateData(c.next);
        // The image must be gone as soon as the new item is set, and still be gone after the run
        // loop has run.
        EXPECT_EQ(c.view(*cell)->image(), nullptr) << c.kind;
        runThrough();
        EXPECT_EQ(c.view(*cell)->image(), nullptr) << c.kind;
    }
}

TEST_F(FeedCellsTest_, HeightsGrowWithTheirLinesAndRepeat) {
    seed();
    const ui::Font font = ui::Font::systemFont(13);
    // The reference: six digits measured directly in a 13-point system font at width 200.
    const auto six = ui::measureText("123456", font, 200, 0, ui::LineBreakMode::WordWrap);
    // Five digits passed through velkoraMeasureLabelText measure the same as the six above.
    EXPECT_EQ(velkoraMeasureLabelText("12345", font, ui::LineBreakMode::WordWrap, 200), six);
    EXPECT_EQ(velkoraMeasureLabelText("\U0001F600\U0001F600a", font, ui::LineBreakMode::WordWrap, 200), six)
        << "five UTF-16 units measure as six digits";

    auto activity = VelkoraFeedActivityCell::initFromNib(delegate);
    auto post = posts["activity"];
    activity->reset();
    // Every measure is preceded by reset, so a repeated measure can be compared with the first.
    const float oneLine = activity->getHeight(post);
    const double oneLineLabel = activity->activityLabelHeightConstraint()->constant();
    const double w = velkoraLabelWidth(activity->textFor(post), activity->geometry().activity);
    // The label's width constraint never exceeds the width computed for its text.
    EXPECT_LE(activity->activityLabelWidthConstraint()->constant(), w);
    activity->reset();
    EXPECT_EQ(activity->getHeight(post), oneLine) << "a repeat gives the same height";
    post->setMessage(std::string("played a very long round of Capitals of Europe and of the rest of the world too"));
    activity->reset();
    const float twoLines = activity->getHeight(post);
    EXPECT_GT(twoLines, oneLine);
    // The row grows by exactly as much as the label's height constraint grew; nothing else changes
    // with the longer message.
    EXPECT_EQ(twoLines - oneLine, activity->activityLabelHeightConstraint()->constant() - oneLineLabel);
    EXPECT_LE(activity->activityLabelWidthConstraint()->constant(), w);

    // Kind 3 grows by both of its lines.
    auto liked = VelkoraFeedLikeActivityCell::initFromNib(delegate);
    // Kind 3's height is its separator bottom plus the growth of both labels over their heights
    // from the nib.
    liked->reset();
    const float base = liked->getHeight(likes["post"]);
    const double posterGrowth =
        liked->posterActivityLabelHeightConstraint()->constant() - liked->origPosterActivityLabelHeightConstant();
    const double activityGrowth =
        liked->activityLabelHeightConstraint()->constant() - liked->origActivityLabelHeightConstant();
    EXPECT_EQ(base, float(liked->geometry().separatorBottom + posterGrowth + activityGrowth));
    EXPECT_GT(posterGrowth, 0) << "the post's long message wraps";

    // Kind 5 with a photo is as tall as the photo, however long the title.
    auto topic = VelkoraFeedLikeTopicCell::initFromNib(delegate);
    auto like = likes["topicPhoto"];
    topic->reset();
    topic->getHeight(like);
    // The description view takes the photo's height, and a 300-character title leaves it
    // unchanged.
    EXPECT_EQ(topic->descriptionViewHeightConstraint()->constant(), topic->descImageView()->frame().height());
    like->chatRoomsTopic()->setTitle(std::string(300, 'x'));
    topic->reset();
    topic->getHeight(like);
    EXPECT_EQ(topic->descriptionViewHeightConstraint()->constant(), topic->descImageView()->frame().height());

    // Kind 7's poster line stands five points above its text.
    auto seven = VelkoraFeedLikeTopicImageCell::initFromNib(delegate);
    seven->reset();
    seven->getHeight(likes["imageComment"]);
    const auto text = seven->textFor(likes["imageComment"]);
    const auto& g = seven->geometry().poster;
    // The poster text is measured with the poster geometry's font, break mode and width, and 5 is
    // added.
    EXPECT_EQ(seven->posterActivityLabelHeightConstraint()->constant(),
              velkoraMeasureLabelText(text.poster, g.font, g.lineBreakMode, velkoraLabelWidth(text, g)).height + 5);
}

TEST_F(FeedCellsTest_, APostBlockWithoutAPictureStartsItsTextsAtItsLeftEdge) {
    seed();
    for (const auto& c : postBlockRows()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.cell && c.shown && c.cell->descriptionLabel() && c.cell->subDescLabel());
        const OptionalText picture = c.shown->descImageUrl();
        c.cell->updateData(c.item);
        // The description's frame beside the picture is the reference for both the widened and the
        // restored checks.
        const ui::Rect besidePicture = c.cell->descriptionLabel()->frame();
        ASSERT_GT(besidePicture.x(), c.cell->descImageView()->frame().maxX() - 1) << "the text stands beside it";
        // A missing URL and an empty one both count as no picture.
        for (const OptionalText& none : {OptionalText(), OptionalText(std::string())}) {
            c.shown->setDescImageUrl(none);
            c.cell->updateData(c.item);
            EXPECT_TRUE(c.cell->descImageView()->isHidden());
            for (const auto& label : {c.cell->descriptionLabel(), c.cell->subDescLabel()}) {
                // Both labels move left to where the picture stood and keep their right edge.
                EXPECT_EQ(label->frame().x(), c.cell->descImageView()->frame().x());
                EXPECT_EQ(label->frame().maxX(), besidePicture.maxX()) << "the same right edge, wider";
            }
        }
        // A reused row given a post with a picture puts the texts back beside it.
        c.shown->setDescImageUrl(picture);
        // The same cell is filled again with the picture restored.
        c.cell->updateData(c.item);
        EXPECT_FALSE(c.cell->descImageView()->isHidden());
        EXPECT_EQ(c.cell->descriptionLabel()->frame(), besidePicture);
        EXPECT_EQ(c.cell->subDescLabel()->frame().x(), besidePicture.x());
    }
}

TEST_F(FeedCellsTest_, APostBlockWithoutAPictureIsAsTallAsItsTexts) {
    seed();
    for (const auto& c : postBlockRows()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.cell && c.shown && c.cell->descriptionLabel() && c.cell->subDescLabel());
        // Saved so the post can be put back at the end and the row checked against its first
        // height.
        const OptionalText picture = c.shown->descImageUrl(), description = c.shown->descText(),
                           sub = c.shown->descSubText();
        // The seeded post must have a picture for the comparison with it to mean anything.
        ASSERT_TRUE(picture && !picture->empty());
        c.cell->reset();
        const float withPicture = c.cell->getHeight(c.item);
        c.cell->updateData(c.item);
        const double block = c.cell->descriptionViewHeightConstraint()->constant();
        const struct {
            const char* description;
            OptionalText sub;
        } cases[] = {
            {"Can you beat my score?", std::string()}, // a quiz's score post: one line and nothing under it
            {"Can you beat my score?", std::string("12 of 12 right")},
            {"A description long enough to need both of the two lines its label has", std::nullopt},
        };
        // The picture stays off for every case below.
        c.shown->setDescImageUrl(std::nullopt);
        for (const auto& k : cases) {
            SCOPED_TRACE(k.description);
            c.shown->setDescText(std::string(k.description));
            c.shown->setDescSubText(k.sub);
            c.cell->reset();
            const float height = c.cell->getHeight(c.item);
            EXPECT_LT(height, withPicture) << "the picture's height stays without the picture";
            c.cell->updateData(c.item);
            // Laid out at 320 points wide and at the measured height, so the frames below are the
            // ones that height gives.
            c.cell->setFrame({0, 0, 320, height});
            c.cell->layoutIfNeeded();
            auto inCell = [&](ui::View& v) { return v.convertRectToView(v.bounds(), c.cell.get()); };
            const ui::Rect text = inCell(*c.cell->descriptionLabel());
            const ui::Rect under = inCell(*c.cell->subDescLabel());
            const bool subShown = k.sub && !k.sub->empty();
            if (subShown) {
                EXPECT_GE(under.minY(), text.maxY()) << "the sub-text over the description";
            }
            // The buttons follow the texts with the block's usual gap, and the row ends under them.
            const double gap = inCell(*c.cell->buttonsView()).minY() - (subShown ? under.maxY() : text.maxY());
            // The gap is measured from the sub-text when it shows and otherwise from the
            // description, and it must lie between 0 and 8 points.
            EXPECT_GE(gap, 0.0);
            EXPECT_LE(gap, 8.0);
            EXPECT_LE(inCell(*c.cell->buttonsView()).maxY(), height);
            // At least 15 points tall, so the description is not clipped away.
            EXPECT_GE(text.height(), 15.0) << "the description is cut";
        }
        // A reused row given the post with its picture again is as it was.
        c.shown->setDescImageUrl(picture);
        c.shown->setDescText(description);
        c.shown->setDescSubText(sub);
        c.cell->reset();
        // With the picture back, the height and the block's height equal their first values.
        EXPECT_EQ(c.cell->getHeight(c.item), withPicture);
        c.cell->updateData(c.item);
        EXPECT_EQ(c.cell->descriptionViewHeightConstraint()->constant(), block);
    }
}

TEST_F(FeedCellsTest_, ALikedObjectWithoutAPictureGivesUpItsSlot) {
    seed();
    auto cell = VelkoraFeedLikeImageCell::initFromNib(delegate);
    ASSERT_TRUE(cell && cell->theImageHeightConstraint());
    // The nib's picture slot height, which a row without a picture should lose.
    const double slot = cell->theImageHeightConstraint()->constant();
    ASSERT_GT(slot, 0);
    cell->reset();
    const float withPicture = cell->getHeight(likes["image"]);
    // Image, video, other, then image again, so a cell that gave up its slot must take it back.
    const struct {
        const char* like;
        bool picture;
    } cases[] = {{"image", true}, {"video", true}, {"other", false}, {"image", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.like);
        const auto like = likes[c.like];
        cell->reset();
        const float height = cell->getHeight(like);
        // The other object's row is shorter by exactly the slot; for example, a 200-point slot
        // makes it 200 points shorter.
        EXPECT_FLOAT_EQ(height, c.picture ? withPicture : withPicture - static_cast<float>(slot));
        cell->updateData(like);
        cell->setFrame({0, 0, 320, height});
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->theImageView()->isHidden(), !c.picture);
        EXPECT_EQ(cell->theImageHeightConstraint()->constant(), c.picture ? slot : 0.0);
        // The buttons follow the time, with the picture between them or not, and the row ends under them.
        const double gap = cell->buttonsView()->frame().y() - cell->timeLabel()->frame().maxY();
        // The gap is the slot plus the usual 8 points with a picture, and 8 points alone without
        // one, within half a point.
        EXPECT_NEAR(gap, c.picture ? slot + 8.0 : 8.0, 0.5);
        EXPECT_LE(cell->buttonsView()->frame().maxY(), height);
    }
}

TEST_F(FeedCellsTest_, ATextOnlyPostGivesUpTheDescriptionBlock) {
    seed();
    for (const auto& c : postBlockRows()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.cell && c.shown);
        const OptionalText description = c.shown->descText();
        c.cell->reset();
        const float withBlock = c.cell->getHeight(c.item);
        // The block's height, which a text-only post must lose.
        const double block = c.cell->descriptionViewHeightConstraint()->constant();
        ASSERT_GT(block, 0);
        // A missing description and an empty one both count as a text-only post.
        for (const OptionalText& none : {OptionalText(), OptionalText(std::string())}) {
            c.shown->setDescText(none);
            c.cell->reset();
            const float textOnly = c.cell->getHeight(c.item);
            // The row is shorter by exactly the block's height.
            EXPECT_FLOAT_EQ(textOnly, withBlock - static_cast<float>(block));
            c.cell->updateData(c.item);
            c.cell->setFrame({0, 0, 320, textOnly});
            c.cell->layoutIfNeeded();
            // The like button sits under the post's text, and the row ends under it: no empty block between.
            EXPECT_TRUE(c.cell->descriptionView()->isHidden());
            const double buttonsTop = c.cell->buttonsView()->frame().y();
            // The hidden block's top lies within 8 points of where the buttons start.
            EXPECT_LE(buttonsTop - c.cell->descriptionView()->frame().y(), 8.0);
            EXPECT_LE(c.cell->buttonsView()->frame().maxY(), textOnly);
        }
        // The same cell given a post with a description shows the block again.
        c.shown->setDescText(description);
        c.cell->reset();
        EXPECT_EQ(c.cell->getHeight(c.item), withBlock);
        c.cell->updateData(c.item);
        EXPECT_FALSE(c.cell->descriptionView()->isHidden());
        EXPECT_EQ(c.cell->descriptionViewHeightConstraint()->constant(), block);
    }
}

} // namespace
} // namespace velkora::testing
