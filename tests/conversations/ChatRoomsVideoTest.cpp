// A video topic as a person meets it: the video's still under the play button, a tap on the button that
// plays it over the topic (the video service's player page), and Back that closes the video, not the topic.
#include "ChatRoomsFixture.h"
#include "platform/ui/WebView.h"
#include "support/Taps.h"

namespace velkora::testing {
namespace {

class ChatRoomsVideoTest : public ChatRoomsTest {};

TEST_F(ChatRoomsVideoTest, AVideoShowsItsStillAndPlaysWhenTappedAndBackClosesIt) {
    const auto topicId = svc.addTopic(kApp, "Welcome video", "https://www.youtube.com/watch?v=welcome", {}, "video");
    svc.addTopicComment(kApp, topicId, otherUser("Otto", "Other"), "Nice");
    startSignedIn();
    loadTopics();
    auto screen = openTopic(topicId);
    ASSERT_TRUE(topicShown(screen, 1));
    auto header = screen->topicHeader();
    ASSERT_TRUE(header->dataImageView() && header->dataPlayButton());
    EXPECT_TRUE(header->webView()->isHidden());
    EXPECT_FALSE(header->dataPlayButton()->isHidden());
    // The still shown is the video service's picture of this video.
    ASSERT_TRUE(waitAdvancing([&] { return header->dataImageView()->image() != nullptr; }));
    EXPECT_FALSE(svc.requestsFor("/video/vi/welcome/hqdefault.jpg").empty()) << "the still came from elsewhere";

    tapView(*header->dataPlayButton());
    ASSERT_TRUE(screen->videoWebView()) << "the play button played nothing";
    EXPECT_TRUE(screen->videoWebView()->superview());
    EXPECT_NE(screen->videoWebView()->request().url.find("/video/embed/welcome"), std::string::npos);

    const int backs = container_->backs;
    tapView(*screen->backButton());
    loop().advance(1);
    EXPECT_FALSE(screen->videoWebView());
    EXPECT_EQ(nav_->topViewController(), screen);
    EXPECT_EQ(container_->backs, backs);
}

} // namespace
} // namespace velkora::testing
