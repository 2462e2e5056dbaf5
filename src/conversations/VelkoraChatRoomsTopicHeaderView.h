// The top of a chat-room topic: title, comments count and like button, the topic's content by kind (an
// HTML text, a linked page or a video in the web view, or a picture), and the strip that offers new or
// earlier comments.
#pragma once

#include <memory>
#include <string>

#include "data/VelkoraChatRoomsTopic.h"
#include "feed/VelkoraLikeButton.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/View.h"

namespace velkora {

namespace ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class LayoutConstraint;
class WebView;
} // namespace ui
class VelkoraLazyImageView;

// The topic screen implements this and hands itself to the header as a weak pointer; every method
// is pure, so an implementer must answer all eight.
class VelkoraChatRoomsTopicHeaderViewDelegate {
public:
    virtual ~VelkoraChatRoomsTopicHeaderViewDelegate() = default;
    virtual void shareClicked(ui::Control* sender) = 0;
    virtual void commentsClicked(ui::Control* sender) = 0;
    virtual void topicOwnerClicked(ui::Control* sender) = 0;
    virtual void scrollToLastCommentClicked(ui::Control* sender) = 0;
    virtual void playVideoClicked(ui::Control* sender) = 0;
    // These are the refresh strip's two offers. For the first, the screen hides the strip (or
    // drops the footer when oldest comments are on top), reloads and scrolls to the newest
    // comment. For the second, it asks the service for the comments before the earliest one shown.
    virtual void newCommentsClicked() = 0;
    virtual void loadEarlierCommentsClicked() = 0;
    // The screen answers from its feature-tab delegate, and answers true when it has none.
    virtual bool isOpenedAsFeature() = 0;
};

// The screen makes this view the comments table's header. Whenever the strip or content changes,
// it calls resetViewFrame and then installs the header again. It keeps the table hidden until the
// web view or picture finishes or fails loading, or a data view is showing when new comments
// arrive.
class VelkoraChatRoomsTopicHeaderView : public ui::View, public ui::InterfaceOwner, public VelkoraLikeButtonDelegate {
public:
    static constexpr uint32_t kScreenId = 22;

    VelkoraChatRoomsTopicHeaderView() = default;
    ~VelkoraChatRoomsTopicHeaderView() override;
    const char* className() const override { return "VelkoraChatRoomsTopicHeaderView"; }
    // This may give no view, so the screen checks the result before setting the delegates of its
    // delegate, web view and picture.
    static std::shared_ptr<VelkoraChatRoomsTopicHeaderView> initFromNib();

    // Fills the header; answers whether it can be shown at once (never: its content loads first).
    bool updateWithTopic(const VelkoraChatRoomsTopicPtr& topic);
    static std::string getVideoEmbeddedHtml(const std::string& address);
    static std::string getVideoImageUrl(const std::string& address);
    // The video service's player page for a video link, or the address unchanged when it is no video link.
    static std::string getVideoPlayerUrl(const std::string& address);
    // The video id of a video-service address, or empty when it has none that is safe to use.
    static std::string videoIdOf(const std::string& address);
    // Passing newComments offers new comments with label as its text, and earlierComments offers
    // to load earlier ones. Both false with an empty label clears the strip. After each call the
    // screen calls resetViewFrame and installs the header in the table again.
    void didFinishLoadingWithRefreshComments(bool newComments, bool earlierComments, const std::string& label);
    // The screen calls this just before it installs the header in the table again.
    void resetViewFrame();

    void likeObject(const VelkoraLikeObjectPtr& likeObject, const OptionalText& data, bool newMode) override;

    void shareClicked(ui::Control* sender);
    void commentsClicked(ui::Control* sender);
    void scrollToLastCommentClicked(ui::Control* sender);
    void playClicked(ui::Control* sender);
    void refreshCommentsClicked(ui::Control* sender);

    // The screen reads these two together: a shown strip with isRefresh true is one offering new
    // comments. It rewrites that strip's label with the running count, so one arrival and then two
    // more read as 3 new comments.
    bool isRefreshViewHidden() const { return isRefreshViewHidden_; }
    bool isRefresh() const { return isRefresh_; }
    // The delegate is held weakly, and the screen resets it to empty in its destructor. Callers
    // therefore get null once the screen is gone and must check before calling.
    std::shared_ptr<VelkoraChatRoomsTopicHeaderViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VelkoraChatRoomsTopicHeaderViewDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<ui::View>& toplevelSubview() const { return toplevelSubview_; }
    const std::shared_ptr<ui::Label>& topicTitleLabel() const { return topicTitleLabel_; }
    const std::shared_ptr<VelkoraLikeButton>& topicTitleLikeButton() const { return topicTitleLikeButton_; }
    const std::shared_ptr<ui::Button>& topicTitleCommentsButton() const { return topicTitleCommentsButton_; }
    // The comments button's count.
    void showCommentsCount(int32_t count);
    // The screen becomes this web view's delegate. A finished load that is no longer loading, or a
    // failed one, reveals the comments table so the comments stay readable.
    const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<ui::View>& dataView() const { return dataView_; }
    // The screen gives this view a lazy-image delegate whose finish reveals the comments table.
    // The delegate is cleared again in the screen's destructor.
    const std::shared_ptr<VelkoraLazyImageView>& dataImageView() const { return dataImageView_; }
    const std::shared_ptr<ui::Button>& dataPlayButton() const { return dataPlayButton_; }
    const std::shared_ptr<ui::View>& refreshCommentsView() const { return refreshCommentsView_; }
    const std::shared_ptr<ui::Label>& refreshCommentsLabel() const { return refreshCommentsLabel_; }
    const std::shared_ptr<ui::ImageView>& refreshImageView() const { return refreshImageView_; }
    const std::shared_ptr<ui::Label>& loadEarlierCommentsLabel() const { return loadEarlierCommentsLabel_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    const std::shared_ptr<ui::LayoutConstraint>& titleLabelWidthConstraint() const {
        return titleLabelWidthConstraint_;
    }
    const std::shared_ptr<ui::LayoutConstraint>& titleLableHeightConstraint() const {
        return titleLableHeightConstraint_;
    }
    const std::shared_ptr<ui::LayoutConstraint>& webViewHeightConstraint() const { return webViewHeightConstraint_; }
    const std::shared_ptr<ui::LayoutConstraint>& topicFooterLineViewTopSpaceConstraint() const {
        return topicFooterLineViewTopSpaceConstraint_;
    }

    void registerInterfaceBindings(ui::InterfaceBindings& bindings) override;

private:
    // Both flags start false, so a fresh header reports its strip as shown but not offering new
    // comments.
    bool isRefreshViewHidden_ = false;
    bool isRefresh_ = false;
    // This is weak so the header does not keep the screen that owns it alive.
    std::weak_ptr<VelkoraChatRoomsTopicHeaderViewDelegate> delegate_;
    std::shared_ptr<ui::View> toplevelSubview_;
    std::shared_ptr<ui::Label> topicTitleLabel_;
    std::shared_ptr<ui::LayoutConstraint> titleLabelWidthConstraint_, titleLableHeightConstraint_,
        titleLabelLeadingSpaceConstraint_, titleLabelTrailingSpaceConstraint_;
    std::shared_ptr<ui::View> topicTitleButtonsView_;
    std::shared_ptr<VelkoraLikeButton> topicTitleLikeButton_;
    std::shared_ptr<ui::Button> topicTitleCommentsButton_;
    std::shared_ptr<ui::ImageView> topicTitleLineImageView_;
    std::shared_ptr<ui::WebView> webView_;
    std::shared_ptr<ui::LayoutConstraint> webViewHeightConstraint_;
    std::shared_ptr<ui::View> dataView_;
    std::shared_ptr<VelkoraLazyImageView> dataImageView_;
    std::shared_ptr<ui::Button> dataPlayButton_;
    std::shared_ptr<ui::LayoutConstraint> refreshCommentsViewTopSpaceToWebViewConstraint_,
        refreshCommentsViewTopSpaceToDataViewConstraint_;
    std::shared_ptr<ui::View> refreshCommentsView_;
    std::shared_ptr<ui::Label> refreshCommentsLabel_;
    std::shared_ptr<ui::ImageView> refreshImageView_;
    std::shared_ptr<ui::Label> loadEarlierCommentsLabel_;
    std::shared_ptr<ui::ImageView> topicFooterLineImageView_;
    std::shared_ptr<ui::LayoutConstraint> topicFooterLineViewTopSpaceConstraint_;
    std::shared_ptr<ui::Button> shareButton_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<ui::Button> scrollButton_;
};

} // namespace velkora
