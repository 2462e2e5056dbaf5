#include "conversations/VelkoraChatRoomsTopicViewController.h"
#include "shell/VelkoraSendFailures.h"

#include <algorithm>
#include <map>

#include "conversations/VelkoraStickerStoreViewController.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Uuid.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Touch.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/utils/VelkoraDynamicFrameworkLoader.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "social/VelkoraPopups.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraChatRoomsTopicsRepository.h"
#include "session/VelkoraKitObjects.h"
#include "session/VelkoraScreenRegistry.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraAlertWindow.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraResizeableButton.h"
#include "social/VelkoraConnectorTarget.h"
#include "social/VelkoraTwitterConnector.h"

namespace velkora {

using foundation::Log;
using foundation::Value;

namespace {

constexpr int kDefaultPageSize = 20;
// About a one-line comment: where a comment not yet shown counts.
constexpr double kEstimatedRowHeight = 70;
constexpr int kMailSent = 2;
constexpr const char* kSmileyImage = "VelImg_SmileyIcon.png";
constexpr const char* kKeyboardImage = "VelImg_KeyboardIcon.png";
// The name the host's feature of this screen carries.
constexpr const char* kTitle = "Chat Room";

std::string text(const char* key) {
    return foundation::Bundle::main().localizedString(key);
}

VelkoraChatRoomsTopicsRepository& repository() {
    return VelkoraChatRoomsTopicsRepository::instance();
}

std::shared_ptr<VelkoraAppData> appData() {
    return VelkoraAgentInternal::instance().getAppData();
}

bool topNewest() {
    auto data = appData();
    return data && data->chatroomTopNewest();
}

int pageSize() {
    auto data = appData();
    return data && data->maxMessagesPerUpdate() > 0 ? data->maxMessagesPerUpdate() : kDefaultPageSize;
}

void showToast(ui::View* near, const std::string& words) {
    auto toast = VelkoraDefaultNotificationPopupView::initFromNib(words);
    if (!toast) return;
    // Shown for a screen, the notice goes with it: left over the host's screens it would speak of a topic
    // no longer there.
    if (near)
        toast->showInWindowFor(near);
    else if (ui::View* host = ui::Application::instance().keyWindow())
        toast->showInView(host);
}

// A comment the person posted is theirs once they tapped Post, whether or not its screen is still there
// when the answer comes: the answer is heard by the session. Words that did not go after the screen left
// wait here for the topic's next opening, in its field.
const std::shared_ptr<int>& postsLife() {
    static const auto life = std::make_shared<int>(0);
    return life;
}
std::map<int32_t, std::string>& unsentComments() {
    static std::map<int32_t, std::string> kept;
    // They are the words of the account that wrote them: another account does not find them.
    static const auto* accountChanged = new foundation::NotificationObserver(
        "VelkoraDidResetUser", nullptr, [](const foundation::Notification&) { kept.clear(); });
    (void)accountChanged;
    return kept;
}

// What follows a comment that went, with or without its screen: the event, and the post to the feed the
// application asks for.
void commentWent(int32_t topicId) {
    VelkoraLogEventsManager::instance().logEvent(foundation::format("blog;comment-posted;%d", topicId));
    auto info = VelkoraAgentInternal::instance().userInfo();
    auto data = appData();
    if (info && !info->isPrivateMode() && data && data->autoPostCommented())
        VelkoraServerApi::sendCommentFeed(topicId, VelkoraCallback::make(postsLife(), [](const Value&) {}));
}

// A photo posted in a topic is the session's from the person's pick: each try's answer is heard whether or
// not its screen is still there, and one that failed in a way a later try can pass goes again after the
// next good poll, under the id it first went with (a try the service stored is not posted twice). It is
// the photo of the account that picked it: it never goes as another. The screen that posted it, while it
// lives, shows how it went.
struct WaitingPhoto {
    int32_t topicId = 0;
    std::shared_ptr<ui::Image> full, small;
    std::string sendId;
    std::weak_ptr<VelkoraChatRoomsTopicViewController> screen;
    std::string writer;
};
std::vector<WaitingPhoto>& waitingPhotos();

bool writtenBySignedInUser(const WaitingPhoto& photo) {
    return VelkoraServerClientAgent::instance().userId().value_or("") == photo.writer;
}

void sendWaitingPhoto(WaitingPhoto photo) {
    if (!writtenBySignedInUser(photo)) {
        Log::line("Velkora - A photo another account posted in a topic is not sent");
        return;
    }
    auto screen = photo.screen.lock();
    if (screen && screen->activityIndicator()) screen->activityIndicator()->startAnimating();
    const int32_t id = photo.topicId;
    VelkoraServerApi::uploadTopicImage(
        id, photo.full, photo.small,
        VelkoraCallback::make(
            postsLife(),
            [photo, id](const Value& url) {
                auto me = photo.screen.lock();
                if (me)
                    me->imageUploaded(url);
                else if (url.toText() && !url.toText()->empty())
                    commentWent(id);
            },
            [photo](const foundation::ErrorPtr& error) {
                Log::line("Velkora (E) - Failed uploading image");
                if (!writtenBySignedInUser(photo)) return; // another account is on the device now
                const bool again = failureMayPassLater(failureCauseOf(error));
                if (again) waitingPhotos().push_back(photo);
                if (auto me = photo.screen.lock()) return me->photoUploadFailed(error, again);
                if (again)
                    showToast(nullptr, text(failureCauseOf(error) == VelkoraFailureCause::NoNetwork
                                                ? "velkora_text_no_network_message"
                                                : "velkora_text_unsent_service_again_message"));
                else
                    showReasonPopup(nullptr, text("velkora_text_not_sent_title"), unsentTextReason(error));
            }),
        photo.sendId);
}

std::vector<WaitingPhoto>& waitingPhotos() {
    static std::vector<WaitingPhoto> waiting;
    static const auto* polled = new foundation::NotificationObserver(
        VelkoraServerClientAgent::kUpdatePollAnsweredNotification, nullptr, [](const foundation::Notification&) {
            for (auto& photo : std::exchange(waiting, {}))
                sendWaitingPhoto(std::move(photo));
        });
    // They are the photos of the account that posted them: they do not go as another's.
    static const auto* accountChanged = new foundation::NotificationObserver(
        "VelkoraDidResetUser", nullptr, [](const foundation::Notification&) { waiting.clear(); });
    (void)polled;
    (void)accountChanged;
    return waiting;
}

// The row shown for what is no comment and no ad.
ui::TableViewCellPtr emptyCell(ui::TableView& table) {
    static constexpr const char* kEmpty = "velkorachatroomsemptycell";
    auto cell = table.dequeueReusableCellWithIdentifier(kEmpty);
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kEmpty);
    }
    return cell;
}

} // namespace

// ---- creation

VelkoraChatRoomsTopicViewController::VelkoraChatRoomsTopicViewController()
    : VelkoraGeneralFeatureViewController(velkoraChatRoomsInterface("VelkoraChatRoomsTopicList")) {}

std::shared_ptr<VelkoraChatRoomsTopicViewController> VelkoraChatRoomsTopicViewController::self() {
    return sharedAs<VelkoraChatRoomsTopicViewController>();
}

std::shared_ptr<VelkoraChatRoomsTopicViewController>
VelkoraChatRoomsTopicViewController::initWithTopic(const VelkoraChatRoomsTopicPtr& topic) {
    registerChatRoomsViewClasses();
    auto screen = std::shared_ptr<VelkoraChatRoomsTopicViewController>(new VelkoraChatRoomsTopicViewController());
    screen->setTopic(topic);
    return screen;
}

std::shared_ptr<VelkoraChatRoomsTopicViewController>
VelkoraChatRoomsTopicViewController::initFromNibWithTopicId(int32_t topicId) {
    return initFromNibWithTopicId(topicId, std::nullopt);
}

std::shared_ptr<VelkoraChatRoomsTopicViewController>
VelkoraChatRoomsTopicViewController::initFromNibWithTopicId(int32_t topicId,
                                                            const std::optional<std::string>& objectId) {
    auto screen = initWithTopic(repository().getTopicById(topicId));
    screen->topicId_ = topicId;
    screen->objectId_ = objectId;
    if (screen->topic_) return screen;
    if (objectId || repository().didFinishLoading()) {
        screen->askForTopic(true);
    } else {
        auto* raw = screen.get();
        screen->gotTopicsObserver_ =
            foundation::NotificationObserver(VelkoraChatRoomsTopicsRepository::kGotTopicsNotification, nullptr,
                                             [raw](const foundation::Notification& n) { raw->topicsUpdated(n); });
        // A list that did not come ends the wait in its reason, and is asked for again once the service
        // answers a poll; the topic shows when it comes.
        screen->topicsFailedObserver_ = foundation::NotificationObserver(
            VelkoraChatRoomsTopicsRepository::kTopicsFailedNotification, nullptr,
            [raw](const foundation::Notification&) {
                raw->retryObserver_ = failedUntilNextPoll(
                    raw->activityIndicator_.get(), [] { repository().retryTopics(); }, repository().loadingFailure());
            });
    }
    return screen;
}

VelkoraChatRoomsTopicViewController::~VelkoraChatRoomsTopicViewController() {
    // Left without the back action (host navigation, the sidebar closing): the poll stops following,
    // unless another topic is followed by now.
    auto& agent = VelkoraServerClientAgent::instance();
    if (entered_ && !exited_ && topic_ && agent.withinTopic() && agent.topicId() == topic_->topicId()) postExited();
    VelkoraServerApi::clearUserDelegate(this);
    if (topicHeader_) {
        topicHeader_->setDelegate({});
        if (topicHeader_->webView()) topicHeader_->webView()->setDelegate(nullptr);
        if (topicHeader_->dataImageView()) topicHeader_->dataImageView()->setDelegate({});
    }
    if (footerView_) footerView_->setDelegate({});
    if (signinHelper_) signinHelper_->setDelegate({});
    if (actionSheet_) actionSheet_->setDelegate({});
    if (confirmPopup_) confirmPopup_->setDelegate({});
    if (mailComposer_) mailComposer_->setMailComposeDelegate({});
}

void VelkoraChatRoomsTopicViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("commentsTableView", commentsTableView_);
    b.outlet("postCommentView", postCommentView_);
    b.outlet("postCommentViewBottomSpaceConstraint", postCommentViewBottomSpaceConstraint_);
    b.outlet("postButton", postButton_);
    b.outlet("postCommentText", postCommentText_);
    b.outlet("shareView", shareView_);
    b.outlet("shareTitleLabel", shareTitleLabel_);
    b.outlet("shareCloseButton", shareCloseButton_);
    b.outlet("uploadPhotoButton", uploadPhotoButton_);
    b.outlet("activityIndicator", activityIndicator_);
    b.outlet("postBackgroundImageView", postBackgroundImageView_);
    b.action("postButtonClicked:", this, &VelkoraChatRoomsTopicViewController::postButtonClicked);
    b.action("photoUploadClicked:", this, &VelkoraChatRoomsTopicViewController::photoUploadClicked);
    b.action("shareEmailClicked:", this, &VelkoraChatRoomsTopicViewController::shareEmailClicked);
    b.action("shareCloseClicked:", this, &VelkoraChatRoomsTopicViewController::shareCloseClicked);
    b.action("shareFacebookClicked:", this, &VelkoraChatRoomsTopicViewController::shareFacebookClicked);
    b.action("shareTwitterClicked:", this, &VelkoraChatRoomsTopicViewController::shareTwitterClicked);
}

// ---- life cycle

void VelkoraChatRoomsTopicViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    // Opened from the room list or a feed row (not as a feature of the host), it is named as the host's
    // feature of the same screen is; the topic's own title heads the page below the bar.
    if (titleText().empty()) setTitleText(kTitle);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    auto me = self();
    if (commentsTableView_) {
        commentsTableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(me));
        commentsTableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me));
        commentsTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
        // A long topic is measured as its comments come into view, not all when it opens.
        commentsTableView_->setEstimatedRowHeight(kEstimatedRowHeight);
    }
    shouldReturnToStickersKeyboard_ = false;
    if (titleLabel() && !titleText().empty()) titleLabel()->setText(titleText());

    // The bar.
    if (postButton_) postButton_->setTitle(text("velkora_text_post_button"));
    if (postCommentText_) {
        const double h = postCommentText_->frame().height();
        keyboardSwitchButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(0, 0, 30, h));
        keyboardSwitchButton_->setImage(ui::Image::named(kSmileyImage));
        keyboardSwitchButton_->addTarget(me, &VelkoraChatRoomsTopicViewController::keyboardSwitchClicked,
                                         ui::ControlEventTouchUpInside);
        VelkoraEnhancedKeyboardView::layOutMessageBar(*postCommentText_, keyboardSwitchButton_, postButton_.get());
    }
    keyboardType_ = 0;
    // Words posted from this topic's last screen that did not go come back to be sent again.
    const int32_t shownTopic = topicId_ != 0 ? topicId_ : (topic_ ? topic_->topicId() : 0);
    if (auto kept = unsentComments().find(shownTopic); kept != unsentComments().end() && postCommentText_) {
        if (postCommentText_->text().empty()) postCommentText_->setText(kept->second);
        unsentComments().erase(kept);
    }
    if (shareCloseButton_) shareCloseButton_->setTitle(text("velkora_text_close_button"));
    if (shareTitleLabel_) shareTitleLabel_->setText(text("velkora_text_share_title"));
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeShareView(shareView_.get(), kScreenId);
    style.customizeChatroomPostButton(postButton_.get(), kScreenId);
    style.customizeChatroomUploadImageButton(uploadPhotoButton_.get(), kScreenId);
    style.customizePostMessageBackgroundView(postBackgroundImageView_.get(), kScreenId);
    if (shareView_) shareView_->setHidden(true);
    shareShade_ = shadeUnderPopup(view(), shareView_);
    {
        std::weak_ptr<VelkoraChatRoomsTopicViewController> weak = self();
        closeOnTapOutside(shareShade_, shareView_, [weak] {
            if (auto s = weak.lock()) s->shareCloseClicked(nullptr);
        });
    }

    // The header.
    if (!topicHeader_) topicHeader_ = VelkoraChatRoomsTopicHeaderView::initFromNib();
    if (topicHeader_) {
        topicHeader_->setDelegate(std::weak_ptr<VelkoraChatRoomsTopicHeaderViewDelegate>(me));
        if (topicHeader_->webView()) topicHeader_->webView()->setDelegate(me);
        headerImageDelegate_ = std::make_shared<VelkoraLazyImageDelegate>();
        headerImageDelegate_->imageDidFinish = [this](VelkoraLazyImageView&) { headerImageDidFinish(); };
        if (topicHeader_->dataImageView()) topicHeader_->dataImageView()->setDelegate(headerImageDelegate_);
    }

    keyboardShowObserver_ = foundation::NotificationObserver(
        ui::kKeyboardWillShowNotification, nullptr, [this](const foundation::Notification& n) { keyboardWillShow(n); });
    keyboardHideObserver_ = foundation::NotificationObserver(
        ui::kKeyboardWillHideNotification, nullptr, [this](const foundation::Notification& n) { keyboardWillHide(n); });
    newCommentsObserver_ =
        foundation::NotificationObserver(VelkoraChatRoomsTopicsRepository::kNewTopicCommentsNotification, &repository(),
                                         [this](const foundation::Notification& n) { gotNewComments(n); });
    orientationObserver_ = foundation::NotificationObserver(ui::kApplicationDidChangeStatusBarOrientationNotification,
                                                            nullptr, [this](const foundation::Notification&) {
                                                                reloadComments();
                                                                rebuildPaneForOrientation();
                                                            });
    // Which comments offer delete and which flag follows the signed-in user.
    resetUserObserver_ = foundation::NotificationObserver(
        "VelkoraDidResetUser", nullptr, [this](const foundation::Notification&) { reloadComments(); });
    // A configuration that switches the native ads off takes the ad rows on show with it, as it does those
    // still on their way.
    appDataObserver_ =
        foundation::NotificationObserver("VelkoraAppDataReceived", nullptr, [this](const foundation::Notification&) {
            if (adRowsDict_.empty() || nativeAdsAllowed()) return;
            adRowsDict_.clear();
            reloadComments();
        });
    // A comment waiting for its author's sign-in goes once the person is signed in, by whichever way the
    // question offered: its own Facebook or Twitter connect, or the log-in and sign-up screens it opened.
    signinObserver_ = foundation::NotificationObserver(
        "VelkoraUserSigninChanged", nullptr, [this](const foundation::Notification& n) {
            if (!awaitingSignin_ || n.userInfo["loginState"].int32Or(0) != 1) return;
            awaitingSignin_ = false;
            performCommentPost();
        });
    if (commentsTableView_) {
        commentsTableView_->setHidden(true);
        if (topicHeader_) commentsTableView_->setTableHeaderView(topicHeader_);
    }
    if (topic_)
        initTopic();
    else if (topicGone_) {
        if (activityIndicator_) activityIndicator_->stopAnimating();
        showToast(view().get(), text("velkora_text_not_loaded_not_found_message"));
    } else if (activityIndicator_)
        activityIndicator_->startAnimating();
}

void VelkoraChatRoomsTopicViewController::viewWillAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewWillAppear(animated);
    // Back in view after another topic was followed (a topic opened from this one): follow this one again.
    auto& agent = VelkoraServerClientAgent::instance();
    if (topic_ && entered_ && (!agent.withinTopic() || agent.topicId() != topic_->topicId())) postEntered();
}

// Taken away by any means (the host's pop or dismissal, the sidebar's stack emptied): the poll stops
// following this topic now, not when the last holder of the screen lets it go.
void VelkoraChatRoomsTopicViewController::screenWasTakenAway() {
    VelkoraGeneralFeatureViewController::screenWasTakenAway();
    auto& agent = VelkoraServerClientAgent::instance();
    if (entered_ && !exited_ && topic_ && agent.withinTopic() && agent.topicId() == topic_->topicId()) postExited();
}

void VelkoraChatRoomsTopicViewController::viewDidAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidAppear(animated);
    const int32_t id = topicId_ != 0 ? topicId_ : (topic_ ? topic_->topicId() : 0);
    VelkoraLogEventsManager::instance().logEvent(foundation::format("feature-viewed;blog;%d", id));
    if (shouldReturnToStickersKeyboard_) {
        openStickersKeyboard();
        if (postCommentText_) {
            postCommentText_->reloadInputViews();
            postCommentText_->becomeFirstResponder();
        }
    }
    shouldReturnToStickersKeyboard_ = false;
}

void VelkoraChatRoomsTopicViewController::postEntered() {
    if (!topic_) return;
    entered_ = true;
    exited_ = false;
    foundation::Dictionary info{{"id", Value(topic_->topicId())}, {"changeNumber", Value(topic_->changeNumber())}};
    foundation::NotificationCenter::defaultCenter().post(kEnteredTopicNotification, this, Value(std::move(info)));
}

void VelkoraChatRoomsTopicViewController::postExited() {
    if (!topic_) return;
    exited_ = true;
    foundation::Dictionary info{{"id", Value(topic_->topicId())}, {"changeNumber", Value(topic_->changeNumber())}};
    foundation::NotificationCenter::defaultCenter().post(kExitedTopicNotification, this, Value(std::move(info)));
}

void VelkoraChatRoomsTopicViewController::topicsUpdated(const foundation::Notification&) {
    gotTopicsObserver_.reset();
    topicsFailedObserver_.reset();
    topic_ = repository().getTopicById(topicId_);
    // A topic the list does not hold is asked for by itself: the answer shows it or says it is gone.
    if (!topic_) return askForTopic(true);
    if (activityIndicator_) activityIndicator_->stopAnimating();
    if (isViewLoaded()) initTopic();
}

void VelkoraChatRoomsTopicViewController::initTopic() {
    if (!topic_) return;
    if (activityIndicator_) activityIndicator_->startAnimating();
    if (topicHeader_ && topicHeader_->updateWithTopic(topic_)) {
        showTableWithHeader();
        if (activityIndicator_) activityIndicator_->stopAnimating();
    }
    postEntered();
    if (!askedForComments_) {
        askForTopic(false);
    } else if (alreadyGotTopic_) {
        // The reply came before the screen could show it.
        if (activityIndicator_) activityIndicator_->stopAnimating();
        reloadActiveComments();
    }
}

void VelkoraChatRoomsTopicViewController::askForTopic(bool clean) {
    const int32_t id = topic_ ? topic_->topicId() : topicId_;
    lastAskClean_ = clean;
    askedForComments_ = true;
    VelkoraServerApi::getChatRoomsTopic(VelkoraCallback(self(), &VelkoraChatRoomsTopicViewController::gotTopic,
                                                        &VelkoraChatRoomsTopicViewController::gotTopicFailed),
                                        id, clean);
}

// The topic did not come: the spinner stops, the user hears why, and it is asked for again once the
// service answers a poll.
void VelkoraChatRoomsTopicViewController::gotTopicFailed(const foundation::ErrorPtr& error) {
    ui::View* host = isViewLoaded() ? view().get() : nullptr;
    if (!host) {
        retryObserver_ = foundation::NotificationObserver(VelkoraServerClientAgent::kUpdatePollAnsweredNotification,
                                                          nullptr, [this](const foundation::Notification&) {
                                                              // One answer: the observation ends here (the
                                                              // center keeps this call alive while it runs).
                                                              retryObserver_.reset();
                                                              askForTopic(lastAskClean_);
                                                          });
        return;
    }
    retryObserver_ = failedUntilNextPoll(
        activityIndicator_.get(), [this] { askForTopic(lastAskClean_); }, error);
}

void VelkoraChatRoomsTopicViewController::gotTopic(const Value& reply) {
    retryObserver_.reset();
    auto replyTopic = reply["topic"].asObject<VelkoraChatRoomsTopic>();
    alreadyGotTopic_ = true;
    // A topic the service removed, asked for by its id, is no topic to show.
    if (replyTopic && replyTopic->isRemoved() && !topic_) replyTopic.reset();
    if (!replyTopic) {
        if (activityIndicator_) activityIndicator_->stopAnimating();
        // No topic held and none in the answer: the service has no such topic, and the person hears so.
        if (!topic_) {
            topicGone_ = true;
            if (isViewLoaded()) showToast(view().get(), text("velkora_text_not_loaded_not_found_message"));
        }
        return;
    }
    updateInitiatedBySelf_ = true;
    if (replyTopic->isObject()) {
        if (activityIndicator_) activityIndicator_->stopAnimating();
        const bool adopt = !topic_;
        repository().addObjectTopic(replyTopic);
        // The repository may keep an earlier object for this id: the screen shows the kept one.
        if (auto kept = repository().getTopicById(replyTopic->topicId())) topic_ = kept;
        if (!topic_) topic_ = replyTopic;
        if (adopt && isViewLoaded()) {
            setHeaderAgain();
            initTopic();
            reloadActiveComments();
        }
    } else {
        if (topic_) topic_->setChangeNumber(replyTopic->changeNumber());
        repository().updateWithTopic(replyTopic);
        postEntered();
    }
    if (nativeAdsAllowed()) processAds(reply["ads"]);
}

bool VelkoraChatRoomsTopicViewController::nativeAdsAllowed() const {
    auto data = appData();
    return data && data->nAdsPerPeriod() > 0 && data->adsPeriodSecs() > 0;
}

void VelkoraChatRoomsTopicViewController::gotNewComments(const foundation::Notification& n) {
    if (activityIndicator_) activityIndicator_->stopAnimating();
    if (topicHeader_ && topic_) topicHeader_->showCommentsCount(topic_->commentsNumber());
    newCommentsCount_ += n.userInfo["newComments"].int32Or(0);
    if (!updateInitiatedBySelf_ && newCommentsCount_ != 0) {
        const std::string format =
            text(newCommentsCount_ >= 2 ? "velkora_text_new_comments_button" : "velkora_text_new_comment_button");
        const std::string label = foundation::format(format, newCommentsCount_);
        if (topNewest()) {
            if (topicHeader_) {
                topicHeader_->didFinishLoadingWithRefreshComments(true, false, label);
                // A strip already offering new comments keeps its place but must name them all.
                if (!topicHeader_->isRefreshViewHidden() && topicHeader_->isRefresh() &&
                    topicHeader_->refreshCommentsLabel())
                    topicHeader_->refreshCommentsLabel()->setText(label);
            }
            showTableWithHeader();
        } else {
            if (footerView_) footerView_->setDelegate({});
            footerView_ = VelkoraChatRoomsCommentsFooterView::initFromNib(
                std::weak_ptr<VelkoraChatRoomsCommentsFooterDelegate>(self()), true, label);
            footerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
            if (commentsTableView_) commentsTableView_->setTableFooterView(footerView_);
        }
        return;
    }
    reloadActiveComments();
    // A picture's holder keeps its size whether the picture comes or not: the comments need not wait for
    // it, and a picture that never comes must not hide them.
    if (commentsTableView_ && commentsTableView_->isHidden() && topicHeader_ && topicHeader_->dataView() &&
        !topicHeader_->dataView()->isHidden())
        unHideCommentsTable();
    updateInitiatedBySelf_ = false;
    if (updateDueToPost_) {
        updateDueToPost_ = false;
        scrollToNewestComment();
    }
}

void VelkoraChatRoomsTopicViewController::newCommentsClicked() {
    if (topNewest()) {
        if (topicHeader_) topicHeader_->didFinishLoadingWithRefreshComments(false, false, std::string());
        showTableWithHeader();
    } else if (commentsTableView_) {
        commentsTableView_->setTableFooterView(nullptr);
        footerView_.reset();
    }
    reloadActiveComments();
    scrollToNewestComment();
}

// The list is about to show every comment held: an announcement of new ones has nothing left to announce.
void VelkoraChatRoomsTopicViewController::clearNewCommentsAnnouncement() {
    if (topicHeader_ && !topicHeader_->isRefreshViewHidden() && topicHeader_->isRefresh()) {
        topicHeader_->didFinishLoadingWithRefreshComments(false, false, std::string());
        showTableWithHeader();
    }
    if (footerView_ && footerView_->isRefresh()) {
        footerView_->setDelegate({});
        if (commentsTableView_ && commentsTableView_->tableFooterView() == footerView_)
            commentsTableView_->setTableFooterView(nullptr);
        footerView_.reset();
    }
}

void VelkoraChatRoomsTopicViewController::reloadActiveComments() {
    newCommentsCount_ = 0;
    clearNewCommentsAnnouncement();
    shownNewest_ = topNewest();
    shownComments_ = topic_ ? topic_->sharedComments() : nullptr;
    shownCount_ = shownComments_ ? shownComments_->size() : 0;
    // The oldest shown, whichever end it is shown at.
    earliestCommentId_ = shownCount_ ? (*shownComments_)[0]->commentId() : 0;
    showLoadEarlierMessagesIfNeeded();
    reloadComments();
}

void VelkoraChatRoomsTopicViewController::showLoadEarlierMessagesIfNeeded() {
    if (static_cast<int>(shownCount_) < pageSize()) return;
    const std::string label = text("velkora_text_load_earlier_comments_button");
    if (topNewest()) {
        if (footerView_) footerView_->setDelegate({});
        footerView_ = VelkoraChatRoomsCommentsFooterView::initFromNib(
            std::weak_ptr<VelkoraChatRoomsCommentsFooterDelegate>(self()), false, label);
        if (commentsTableView_) commentsTableView_->setTableFooterView(footerView_);
    } else {
        if (topicHeader_) topicHeader_->didFinishLoadingWithRefreshComments(false, true, label);
        showTableWithHeader();
    }
}

void VelkoraChatRoomsTopicViewController::loadEarlierCommentsClicked() {
    if (!topic_) return;
    if (activityIndicator_) activityIndicator_->startAnimating();
    std::weak_ptr<VelkoraChatRoomsTopicViewController> weak = self();
    VelkoraServerApi::getChatRoomsTopicEarliest(VelkoraCallback(self(),
                                                                &VelkoraChatRoomsTopicViewController::gotOldComments,
                                                                &VelkoraChatRoomsTopicViewController::gotTopicFailed),
                                                topic_->topicId(), earliestCommentId_);
}

void VelkoraChatRoomsTopicViewController::gotOldComments(const Value& comments) {
    retryObserver_.reset();
    if (activityIndicator_) activityIndicator_->stopAnimating();
    if (!topic_) return;
    if (const auto* list = comments.asArray())
        for (const auto& c : *list)
            if (auto comment = c.asObject<VelkoraChatRoomsComment>()) topic_->addComment(comment);
    reloadActiveComments();
}

void VelkoraChatRoomsTopicViewController::scrollToNewestComment() {
    if (shownCount_ == 0 || !commentsTableView_) return;
    const int rows = numberOfRowsInSection(*commentsTableView_, 0);
    if (topNewest()) {
        for (int r = 0; r < rows; ++r)
            if (commentForRow(r)) {
                commentsTableView_->scrollToRowAtIndexPath(ui::IndexPath::of(r, 0), ui::TableViewScrollPosition::Bottom,
                                                           true);
                return;
            }
        return;
    }
    for (int r = rows - 1; r >= 0; --r)
        if (commentForRow(r)) {
            commentsTableView_->scrollToRowAtIndexPath(ui::IndexPath::of(r, 0), ui::TableViewScrollPosition::Top, true);
            return;
        }
}

void VelkoraChatRoomsTopicViewController::scrollToLastCommentClicked(ui::Control*) {
    if (shownCount_ == 0 || !commentsTableView_) return;
    const int rows = numberOfRowsInSection(*commentsTableView_, 0);
    for (int r = rows - 1; r >= 0; --r)
        if (commentForRow(r)) {
            commentsTableView_->scrollToRowAtIndexPath(ui::IndexPath::of(r, 0), ui::TableViewScrollPosition::Top, true);
            return;
        }
}

// ---- header content

void VelkoraChatRoomsTopicViewController::webViewDidFinishLoad(ui::WebView& webView) {
    if (webView.isLoading()) {
        Log::line("Velkora -  Web View Still loading ...");
        return;
    }
    if (topicHeader_ && &webView == topicHeader_->webView().get()) unHideCommentsTable();
}

// A page that does not come still leaves the comments to read.
void VelkoraChatRoomsTopicViewController::webViewDidFailLoadWithError(ui::WebView& webView,
                                                                      const foundation::ErrorPtr&) {
    if (topicHeader_ && &webView == topicHeader_->webView().get() && !webView.isLoading()) unHideCommentsTable();
}

void VelkoraChatRoomsTopicViewController::headerImageDidFinish() {
    unHideCommentsTable();
}

void VelkoraChatRoomsTopicViewController::unHideCommentsTable() {
    if (topicHeader_) topicHeader_->didFinishLoadingWithRefreshComments(false, false, std::string());
    showTableWithHeader();
    // A strip asked for while the content was loading could not show yet.
    if (newCommentsCount_ > 0 && topNewest() && !updateInitiatedBySelf_) {
        const std::string format =
            text(newCommentsCount_ >= 2 ? "velkora_text_new_comments_button" : "velkora_text_new_comment_button");
        if (topicHeader_)
            topicHeader_->didFinishLoadingWithRefreshComments(true, false,
                                                              foundation::format(format, newCommentsCount_));
        showTableWithHeader();
    } else if (!topNewest()) {
        showLoadEarlierMessagesIfNeeded();
    }
}

void VelkoraChatRoomsTopicViewController::showTableWithHeader() {
    if (commentsTableView_) commentsTableView_->setHidden(false);
    setHeaderAgain();
}

void VelkoraChatRoomsTopicViewController::setHeaderAgain() {
    if (!commentsTableView_ || !topicHeader_) return;
    topicHeader_->resetViewFrame();
    commentsTableView_->setTableHeaderView(topicHeader_);
}

// ---- rows

std::vector<VelkoraChatRoomsCommentPtr> VelkoraChatRoomsTopicViewController::activeComments() const {
    std::vector<VelkoraChatRoomsCommentPtr> shown;
    shown.reserve(shownCount_);
    for (size_t i = 0; i < shownCount_; ++i)
        shown.push_back(shownComment(i));
    return shown;
}

int VelkoraChatRoomsTopicViewController::countedAdRows() const {
    const int n = static_cast<int>(shownCount_);
    int counted = 0;
    for (const auto& [row, ad] : adRowsDict_)
        if (row <= n) ++counted;
    return counted;
}

bool VelkoraChatRoomsTopicViewController::isAdRow(int row) const {
    return row <= static_cast<int>(shownCount_) && adRowsDict_.count(row) != 0;
}

VelkoraChatRoomsCommentPtr VelkoraChatRoomsTopicViewController::commentForRow(int row) const {
    if (row < 0 || isAdRow(row)) return nullptr;
    const int n = static_cast<int>(shownCount_);
    int before = 0;
    for (const auto& [adRow, ad] : adRowsDict_)
        if (adRow < row && adRow <= n) ++before;
    const int index = row - before;
    return index >= 0 && index < n ? shownComment(static_cast<size_t>(index)) : nullptr;
}

int VelkoraChatRoomsTopicViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(shownCount_) + countedAdRows();
}

double VelkoraChatRoomsTopicViewController::rowWidth() const {
    return commentsTableView_ ? commentsTableView_->bounds().width() : 320;
}

std::shared_ptr<VelkoraChatRoomsTopicTableCell>
VelkoraChatRoomsTopicViewController::createCommentCell(ui::TableView& table, const VelkoraChatRoomsCommentPtr& c) {
    const std::string type = c && c->contentType() ? *c->contentType() : "text/plain";
    std::shared_ptr<VelkoraChatRoomsTopicTableCell> cell;
    if (type == "sticker") {
        cell = std::dynamic_pointer_cast<VelkoraChatRoomsTopicTableCell>(
            table.dequeueReusableCellWithIdentifier(VelkoraChatRoomsTopicStickerTableCell::kReuseIdentifier));
        if (!cell) cell = VelkoraChatRoomsTopicStickerTableCell::initFromNib();
    } else if (type == "image") {
        cell = std::dynamic_pointer_cast<VelkoraChatRoomsTopicTableCell>(
            table.dequeueReusableCellWithIdentifier(VelkoraChatRoomsTopicImageTableCell::kReuseIdentifier));
        if (!cell) cell = VelkoraChatRoomsTopicImageTableCell::initFromNib();
    } else {
        cell = std::dynamic_pointer_cast<VelkoraChatRoomsTopicTableCell>(
            table.dequeueReusableCellWithIdentifier(VelkoraChatRoomsTopicCommentTableCell::kReuseIdentifier));
        if (!cell) cell = VelkoraChatRoomsTopicCommentTableCell::initFromNib();
    }
    if (cell) {
        cell->setBackgroundView(ui::View::create(cell->bounds()));
        cell->setDelegate(std::weak_ptr<VelkoraChatRoomsTopicTableCellDelegate>(self()));
    }
    return cell;
}

ui::TableViewCellPtr VelkoraChatRoomsTopicViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                const ui::IndexPath& indexPath) {
    const int row = indexPath.row;
    if (isAdRow(row)) {
        auto cell = table.dequeueReusableCellWithIdentifier(VelkoraKitObjectNames::kNativeAdRow);
        if (!cell)
            cell = VelkoraScreenRegistry::instance().makeObject<ui::TableViewCell>(VelkoraKitObjectNames::kNativeAdRow);
        if (auto ad = std::dynamic_pointer_cast<VelkoraNativeAdRow>(cell)) {
            cell->setFrame(ui::Rect(0, 0, rowWidth(), cell->frame().height()));
            ad->updateData(adRowsDict_.at(row), topic_ ? topic_->topicId() : topicId_);
            return cell;
        }
        return emptyCell(table);
    }
    auto comment = commentForRow(row);
    if (!comment) return emptyCell(table);
    auto cell = createCommentCell(table, comment);
    if (!cell) return emptyCell(table);
    cell->setFrame(ui::Rect(0, 0, rowWidth(), cell->frame().height()));
    if (auto image = std::dynamic_pointer_cast<VelkoraChatRoomsTopicImageTableCell>(cell)) {
        std::weak_ptr<VelkoraChatRoomsTopicViewController> weak = self();
        image->setImageSized([weak](int32_t id, double h) {
            if (auto me = weak.lock()) me->imageRowSized(id, h);
        });
    }
    cell->updateData(comment);
    return cell;
}

double VelkoraChatRoomsTopicViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    const int row = indexPath.row;
    if (isAdRow(row)) {
        if (!measuringAdCell_) {
            auto cell =
                VelkoraScreenRegistry::instance().makeObject<ui::TableViewCell>(VelkoraKitObjectNames::kNativeAdRow);
            measuringAdCell_ = std::dynamic_pointer_cast<VelkoraNativeAdRow>(cell);
        }
        return measuringAdCell_ ? measuringAdCell_->getHeight() : 0;
    }
    auto comment = commentForRow(row);
    if (!comment) return 0;
    const int width = static_cast<int>(rowWidth());
    const auto key = std::make_pair(comment->commentId(), width);
    if (auto it = commentToHeightMap_.find(key); it != commentToHeightMap_.end()) return it->second;
    const std::string type = comment->contentType().value_or("text/plain");
    const int slot = type == "sticker" ? 1 : type == "image" ? 2 : 0;
    auto& cell = measuringCells_[slot];
    if (!cell) {
        if (slot == 1)
            cell = VelkoraChatRoomsTopicStickerTableCell::initFromNib();
        else if (slot == 2)
            cell = VelkoraChatRoomsTopicImageTableCell::initFromNib();
        else
            cell = VelkoraChatRoomsTopicCommentTableCell::initFromNib();
        if (!cell) return 0;
        cell->setDelegate(std::weak_ptr<VelkoraChatRoomsTopicTableCellDelegate>(self()));
    }
    cell->setFrame(ui::Rect(0, 0, width, cell->frame().height()));
    const double h = cell->updateData(comment);
    ++measuredCells_;
    // Measuring fetches nothing: the shown row loads its own pictures.
    if (cell->userImageView()) cell->userImageView()->cancelPreviousCalls();
    if (auto s = std::dynamic_pointer_cast<VelkoraChatRoomsTopicStickerTableCell>(cell); s && s->stickerView())
        s->stickerView()->cancelPreviousCalls();
    if (auto i = std::dynamic_pointer_cast<VelkoraChatRoomsTopicImageTableCell>(cell); i && i->commentImageView())
        i->commentImageView()->cancelPreviousCalls();
    commentToHeightMap_[key] = h;
    return h;
}

void VelkoraChatRoomsTopicViewController::imageRowSized(int32_t commentId, double height) {
    const auto key = std::make_pair(commentId, static_cast<int>(rowWidth()));
    auto it = commentToHeightMap_.find(key);
    if (it != commentToHeightMap_.end() && std::abs(it->second - height) < 0.5) return;
    commentToHeightMap_[key] = height;
    // Reloading after the current layout pass: the row that told us may be in the middle of one.
    std::weak_ptr<VelkoraChatRoomsTopicViewController> weak = self();
    foundation::RunLoop::main().post([weak] {
        if (auto me = weak.lock()) me->reloadComments();
    });
}

void VelkoraChatRoomsTopicViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell,
                                                          const ui::IndexPath&) {
    cell.setBackgroundColor(ui::Color::clear());
}

// ---- ads

void VelkoraChatRoomsTopicViewController::processAds(const Value& ads) {
    const auto* list = ads.asArray();
    if (!list || list->empty()) return;
    auto& agent = VelkoraAgentInternal::instance();
    auto info = agent.userInfo();
    auto data = appData();
    if (!info || !data) return;
    const double now = foundation::RunLoop::main().now();
    if (info->nAdsShownInPeriod() >= data->nAdsPerPeriod()) {
        if (data->adsPeriodSecs() > now - info->lastAdsPeriodResetTime()) return;
        info->setNAdsShownInPeriod(0);
    }
    auto source = VelkoraScreenRegistry::instance().makeObject<VelkoraNativeAds>(VelkoraKitObjectNames::kNativeAds);
    if (!source) return;
    std::weak_ptr<VelkoraChatRoomsTopicViewController> weak = self();
    // The cap holds for every ad, not once per reply: each slot asks for an ad only while the ads shown
    // and those still on their way stay below it.
    const int32_t cap = data->nAdsPerPeriod();
    auto onTheirWay = std::make_shared<int32_t>(0);
    for (const auto& slot : *list) {
        if (slot["type"].int32Or(-1) != 0) continue;
        const int32_t position = slot["position"].int32Or(0);
        // Above the first row there is no place for it: no ad is taken (nor counted against the cap).
        if (position < 0) continue;
        if (info->nAdsShownInPeriod() + *onTheirWay >= cap) break;
        ++*onTheirWay;
        source->pullNativeAd([weak, position, cap, onTheirWay](const std::shared_ptr<VelkoraNativeAd>& ad) {
            --*onTheirWay;
            auto me = weak.lock();
            if (!me || !ad || !me->nativeAdsAllowed()) return;
            auto& session = VelkoraAgentInternal::instance();
            auto record = session.userInfo();
            // Another screen may have shown ads while this one was on its way.
            if (record && record->nAdsShownInPeriod() >= cap) return;
            if (record) {
                if (record->nAdsShownInPeriod() == 0)
                    record->setLastAdsPeriodResetTime(foundation::RunLoop::main().now());
                record->setNAdsShownInPeriod(record->nAdsShownInPeriod() + 1);
                session.saveUserInfo();
            }
            me->adRowsDict_[position] = ad;
            me->reloadComments();
            VelkoraServerApi::reporEventNow("adImpress", foundation::format("VENDOR%d_none|4", 2));
        });
    }
}

// ---- header and row actions

void VelkoraChatRoomsTopicViewController::shareClicked(ui::Control*) {
    showPopupOnShade(shareView_, shareShade_, true);
    if (commentsTableView_) commentsTableView_->setUserInteractionEnabled(false);
}

void VelkoraChatRoomsTopicViewController::shareCloseClicked(ui::Control*) {
    showPopupOnShade(shareView_, shareShade_, false);
    if (commentsTableView_) commentsTableView_->setUserInteractionEnabled(true);
}

// The topic as a post: its title, the application's own link and the topic's picture when it has one.
VelkoraFBConnector::FeedParameters VelkoraChatRoomsTopicViewController::topicShareParameters() const {
    VelkoraFBConnector::FeedParameters story{{"name", topic_ ? topic_->title().value_or("") : std::string()},
                                             {"link", VelkoraAppSettings::facebookInviteTitleLink().value_or("")}};
    if (topic_ && topic_->photoUrl() && !topic_->photoUrl()->empty())
        story.emplace_back("picture", *topic_->photoUrl());
    return story;
}

void VelkoraChatRoomsTopicViewController::tellWhyNotShared(const char* key) {
    Log::line("Velkora (W) - Topic not shared: %@", text(key));
    if (auto toast = VelkoraDefaultNotificationPopupView::initFromNib(text(key))) toast->showInWindowFor(view().get());
}

// Facebook: the device's account logs in first when it has not yet, then the post dialog shows.
void VelkoraChatRoomsTopicViewController::shareFacebookClicked(ui::Control*) {
    shareCloseClicked(nullptr);
    auto fb = VelkoraAgentInternal::instance().fbConnector();
    auto appId = VelkoraAppSettings::facebookAppId();
    if (!topic_ || !fb || !appId || appId->empty()) {
        tellWhyNotShared("velkora_text_share_facebook_unavailable_message");
        return;
    }
    const int32_t topicId = topic_->topicId();
    auto post = [story = topicShareParameters(), topicId](VelkoraFBConnector& connector) {
        connector.postToWall(story, [topicId](bool posted) {
            if (posted)
                VelkoraLogEventsManager::instance().logEvent(foundation::format("blog-shared;facebook;%d", topicId));
        });
    };
    auto info = VelkoraAgentInternal::instance().userInfo();
    if (info && info->isFacebookConnected()) {
        post(*fb);
        return;
    }
    fb->connectWithDelegate(VelkoraConnectorTarget::make(self(), [post](const Value& details) {
        // No details: the log-in was declined or failed, and the connector has said so.
        if (details.isNull()) return;
        if (auto connector = VelkoraAgentInternal::instance().fbConnector()) post(*connector);
    }));
}

void VelkoraChatRoomsTopicViewController::shareTwitterClicked(ui::Control*) {
    shareCloseClicked(nullptr);
    auto tw = VelkoraAgentInternal::instance().twitterConnector();
    if (!topic_ || !tw || !VelkoraTwitterConnector::isTwitterEnabled()) {
        tellWhyNotShared("velkora_text_share_twitter_unavailable_message");
        return;
    }
    const int32_t topicId = topic_->topicId();
    tw->sendTweet(
        this, topic_->title(), VelkoraAppSettings::facebookInviteTitleLink(), std::nullopt, [topicId](bool posted) {
            if (posted)
                VelkoraLogEventsManager::instance().logEvent(foundation::format("blog-shared;twitter;%d", topicId));
        });
}

void VelkoraChatRoomsTopicViewController::commentsClicked(ui::Control*) {
    if (postCommentText_) postCommentText_->becomeFirstResponder();
}

void VelkoraChatRoomsTopicViewController::topicOwnerClicked(ui::Control*) {
    if (!topic_ || !topic_->user()) return;
    const auto& own = VelkoraServerClientAgent::instance().userId();
    if (own && topic_->user()->userId() == own) return;
    openUserProfile(topic_->user());
}

void VelkoraChatRoomsTopicViewController::openUserProfile(const VelkoraUserPtr& user) {
    if (!user) return;
    auto screen = VelkoraScreenRegistry::instance().makeScreen(
        "profile", foundation::Dictionary{{VelkoraScreenArguments::kObject1, Value::object(user)}});
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(featureTabDelegate());
    if (screen)
        if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraChatRoomsTopicViewController::imageClicked(const std::string& url) {
    auto screen = VelkoraScreenRegistry::instance().makeScreen(
        "fullScreenImage", foundation::Dictionary{{VelkoraScreenArguments::kObject1, Value(url)}});
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(featureTabDelegate());
    if (screen)
        if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraChatRoomsTopicViewController::playVideoClicked(ui::Control*) {
    if (!topic_ || !velkoraContentView()) return;
    videoWebView_ = ui::WebView::create(velkoraContentView()->frame());
    videoWebView_->setScalesPageToFit(true);
    view()->addSubview(videoWebView_);
    videoWebView_->loadRequest(
        foundation::UrlRequest::get(VelkoraChatRoomsTopicHeaderView::getVideoPlayerUrl(topic_->text().value_or(""))));
}

bool VelkoraChatRoomsTopicViewController::isOpenedAsFeature() {
    auto d = featureTabDelegate();
    return d ? d->isOpenedAsFeature() : true;
}

// ---- leaving

void VelkoraChatRoomsTopicViewController::backTapped(ui::Control* sender) {
    // A playing video is closed first: Back returns to its topic.
    if (videoWebView_ && videoWebView_->superview()) {
        videoWebView_->removeFromSuperview();
        videoWebView_.reset();
        return;
    }
    const bool typed = postCommentText_ && !postCommentText_->text().empty();
    if (!typed) {
        performBack(sender);
        return;
    }
    pendingDelete_.reset();
    pendingFlag_.reset();
    pendingBack_ = true;
    confirm(text("velkora_text_delete_message_title"), text("velkora_text_delete_message_description"));
}

void VelkoraChatRoomsTopicViewController::performBack(ui::Control* sender) {
    postExited();
    VelkoraGeneralFeatureViewController::backTapped(sender);
}

// ---- the bar

void VelkoraChatRoomsTopicViewController::postButtonClicked(ui::Control*) {
    if (!postCommentText_ || postCommentText_->text().empty()) return;
    postedCommentContentType_ = "text/plain";
    startPosting();
}

void VelkoraChatRoomsTopicViewController::stickerSelected(const std::string& url) {
    postedUrl_ = url;
    postedCommentContentType_ = "sticker";
    startPosting();
    resetKeyboard();
}

void VelkoraChatRoomsTopicViewController::imageSelected(const std::shared_ptr<ui::Image>& image) {
    if (!image) return;
    uploadedImage_ = image;
    // One id for this photo however often it goes: a try whose answer was lost is not posted twice.
    photoSendId_ = foundation::uuidV4();
    postedCommentContentType_ = "image";
    startPosting();
    resetKeyboard();
}

void VelkoraChatRoomsTopicViewController::startPosting() {
    auto user = VelkoraAgentInternal::instance().velkoraUser();
    if (!user || user->isAnonymous()) {
        if (signinHelper_) signinHelper_->setDelegate({});
        signinHelper_ = VelkoraSigninToFollowPopupHelper::create();
        awaitingSignin_ = true;
        signinHelper_->showSigninPopupFor(view().get(), text("velkora_text_post_connect_message"),
                                          std::weak_ptr<VelkoraSigninToFollowPopupHelperDelegate>(self()));
        return;
    }
    performCommentPost();
}

void VelkoraChatRoomsTopicViewController::didSignin() {
    awaitingSignin_ = false;
    performCommentPost();
}

void VelkoraChatRoomsTopicViewController::signinDismissed() {
    // Declined: nothing goes by a later sign-in; a typed text stays in the field.
    awaitingSignin_ = false;
}

void VelkoraChatRoomsTopicViewController::performLogin() {
    auto screen = VelkoraScreenRegistry::instance().makeScreen("login");
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(featureTabDelegate());
    if (screen)
        if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraChatRoomsTopicViewController::performSignUp() {
    auto screen = VelkoraScreenRegistry::instance().makeScreen("signup");
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(featureTabDelegate());
    if (screen)
        if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraChatRoomsTopicViewController::performCommentPost() {
    if (!topic_) return;
    const int32_t id = topic_->topicId();
    std::weak_ptr<VelkoraChatRoomsTopicViewController> weak = self();
    if (postedCommentContentType_ == "image") {
        if (!uploadedImage_) return;
        if (activityIndicator_) activityIndicator_->startAnimating();
        // Each photo with its own id, its own pictures and its own writer: a second pick while the first
        // is on its way is a second photo.
        sendWaitingPhoto({id, VelkoraUtils::fixImageOrientation(uploadedImage_),
                          VelkoraUtils::scaleImage(uploadedImage_, 200), photoSendId_, self(),
                          VelkoraServerClientAgent::instance().userId().value_or("")});
    } else if (postedCommentContentType_ == "sticker" || postedCommentContentType_ == "text/plain") {
        const bool sticker = postedCommentContentType_ == "sticker";
        const std::string body = sticker ? postedUrl_ : (postCommentText_ ? postCommentText_->text() : std::string());
        if (body.empty()) return;
        // A text longer than the service takes is never sent: the person hears by how much to shorten it,
        // and it stays in the field. Anything shorter goes, as a form when the request line cannot hold it.
        if (!sticker && refuseTextTooLongToSend(isViewLoaded() ? view().get() : nullptr, body)) return;
        const std::string type = postedCommentContentType_;
        const std::string typed = sticker ? std::string() : body;
        VelkoraServerApi::postTopicComment(id, 0, body, type,
                                           VelkoraCallback::make(
                                               postsLife(),
                                               [weak, type, id](const Value&) {
                                                   if (auto me = weak.lock())
                                                       me->commentPosted(std::string(), type);
                                                   else
                                                       commentWent(id);
                                               },
                                               [weak, typed, id](const foundation::ErrorPtr& error) {
                                                   if (auto me = weak.lock())
                                                       return me->commentPostFailed(typed, error);
                                                   // Its screen went meanwhile: the words wait for the topic's next
                                                   // opening, and the person hears now that they did not go.
                                                   if (!typed.empty()) unsentComments()[id] = typed;
                                                   showReasonPopup(nullptr, text("velkora_text_not_sent_title"),
                                                                   unsentTextReason(error));
                                               }));
    } else {
        return;
    }
    if (postCommentText_) {
        postCommentText_->setText(std::string());
        postCommentText_->resignFirstResponder();
    }
}

// A post that did not go: its text comes back to an empty field, and the user hears why.
void VelkoraChatRoomsTopicViewController::commentPostFailed(const std::string& typed,
                                                            const foundation::ErrorPtr& error) {
    if (!typed.empty() && postCommentText_ && postCommentText_->text().empty()) postCommentText_->setText(typed);
    // Nothing was queued: the words name the cause and say whether another try can help.
    showReasonPopup(isViewLoaded() ? view().get() : nullptr, text("velkora_text_not_sent_title"),
                    unsentTextReason(error));
}

void VelkoraChatRoomsTopicViewController::imageUploaded(const Value& url) {
    if (activityIndicator_) activityIndicator_->stopAnimating();
    const auto address = url.toText();
    if (!address || address->empty()) return;
    commentPosted(std::string(), "image");
}

void VelkoraChatRoomsTopicViewController::photoUploadFailed(const foundation::ErrorPtr& error, bool goesAgain) {
    if (activityIndicator_) activityIndicator_->stopAnimating();
    resetKeyboard();
    ui::View* near = isViewLoaded() ? view().get() : nullptr;
    // What never passes (a topic gone, a picture refused) is said as such and not sent again; what may
    // pass goes again after the next good poll.
    if (!goesAgain) {
        showReasonPopup(near, text("velkora_text_not_sent_title"), unsentTextReason(error));
        return;
    }
    showToast(near, text(failureCauseOf(error) == VelkoraFailureCause::NoNetwork
                             ? "velkora_text_no_network_message"
                             : "velkora_text_unsent_service_again_message"));
}

void VelkoraChatRoomsTopicViewController::commentPosted(const std::string&, const std::string&) {
    if (!topic_) return;
    commentWent(topic_->topicId());
    updateInitiatedBySelf_ = true;
    updateDueToPost_ = true;
    VelkoraServerApi::updateNow();
}

void VelkoraChatRoomsTopicViewController::keyboardSwitchClicked(ui::Control*) {
    if (!postCommentText_) return;
    if (keyboardType_ == 1) {
        postCommentText_->setInputView(nullptr);
        if (keyboardSwitchButton_) keyboardSwitchButton_->setImage(ui::Image::named(kSmileyImage));
        keyboardType_ = 0;
    } else {
        VelkoraLogEventsManager::instance().logEvent("feature-viewed;stickers-keyboard-blog");
        openStickersKeyboard();
    }
    if (uploadPhotoButton_) uploadPhotoButton_->setSelected(false);
    postCommentText_->reloadInputViews();
    postCommentText_->becomeFirstResponder();
}

void VelkoraChatRoomsTopicViewController::openStickersKeyboard() {
    if (!postCommentText_) return;
    auto me = self();
    postCommentText_->setInputView(VelkoraStickersKeyboardView::initFromNibWithVC(me, me));
    if (keyboardSwitchButton_) keyboardSwitchButton_->setImage(ui::Image::named(kKeyboardImage));
    keyboardType_ = 1;
}

void VelkoraChatRoomsTopicViewController::photoUploadClicked(ui::Control*) {
    if (!postCommentText_) return;
    if (keyboardType_ != 2) {
        auto me = self();
        postCommentText_->setInputView(VelkoraUploadImageKeyboardView::initFromNibWithVC(me, me));
        keyboardType_ = 2;
        if (uploadPhotoButton_) uploadPhotoButton_->setSelected(true);
    } else {
        postCommentText_->setInputView(nullptr);
        keyboardType_ = 0;
        if (uploadPhotoButton_) uploadPhotoButton_->setSelected(false);
    }
    postCommentText_->reloadInputViews();
    postCommentText_->becomeFirstResponder();
}

// A rotation with a pane up: the pane of the new orientation takes its place.
void VelkoraChatRoomsTopicViewController::rebuildPaneForOrientation() {
    if (!postCommentText_ || keyboardType_ == 0 || !postCommentText_->inputView()) return;
    auto me = self();
    if (keyboardType_ == 1)
        postCommentText_->setInputView(VelkoraStickersKeyboardView::initFromNibWithVC(me, me));
    else
        postCommentText_->setInputView(VelkoraUploadImageKeyboardView::initFromNibWithVC(me, me));
    postCommentText_->reloadInputViews();
}

void VelkoraChatRoomsTopicViewController::resetKeyboard() {
    if (!postCommentText_) return;
    postCommentText_->setText(std::string());
    postCommentText_->setInputView(nullptr);
    keyboardType_ = 0;
    if (keyboardSwitchButton_) keyboardSwitchButton_->setImage(ui::Image::named(kSmileyImage));
    if (uploadPhotoButton_) uploadPhotoButton_->setSelected(false);
    postCommentText_->resignFirstResponder();
}

void VelkoraChatRoomsTopicViewController::openStickersStore() {
    shouldReturnToStickersKeyboard_ = true;
    resetKeyboard();
    auto screen = VelkoraStickerStoreViewController::create();
    screen->setFeatureTabDelegate(featureTabDelegate());
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraChatRoomsTopicViewController::applyBarOffset(double offset, double duration) {
    if (!postCommentViewBottomSpaceConstraint_) return;
    postCommentViewBottomSpaceConstraint_->setConstant(offset);
    view()->setNeedsLayout();
    std::weak_ptr<VelkoraChatRoomsTopicViewController> weak = self();
    ui::Animator::animate(duration, [weak] {
        if (auto me = weak.lock()) me->view()->layoutIfNeeded();
    });
}

void VelkoraChatRoomsTopicViewController::keyboardWillShow(const foundation::Notification& n) {
    auto d = featureTabDelegate();
    if (!(d && d->isUsingPopover())) {
        const double duration = n.userInfo[ui::kKeyboardAnimationDurationUserInfoKey].toDouble().value_or(0.25);
        // The keyboard or pane stands in the screen's upright frame: held sideways its depth is its width,
        // a pane's as much as the keyboard's.
        const ui::Rect end = ui::Keyboard::rectFromUserInfo(n.userInfo, ui::kKeyboardFrameEndUserInfoKey);
        const int o = ui::Application::instance().statusBarOrientation();
        const double height = (o == 1 || o == 2) ? end.height() : end.width();
        applyBarOffset(-height, duration);
    }
    if (!keyboardTap_) {
        keyboardTap_ = std::make_shared<ui::TapGestureRecognizer>();
        keyboardTap_->addTarget(self(), &VelkoraChatRoomsTopicViewController::handleTouchesWhenKeyboardIsVisble);
        keyboardTap_->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self()));
        keyboardTap_->setCancelsTouchesInView(false);
        view()->addGestureRecognizer(keyboardTap_);
    }
}

void VelkoraChatRoomsTopicViewController::keyboardWillHide(const foundation::Notification& n) {
    auto d = featureTabDelegate();
    if (!(d && d->isUsingPopover()))
        applyBarOffset(0, n.userInfo[ui::kKeyboardAnimationDurationUserInfoKey].toDouble().value_or(0.25));
    if (keyboardTap_) {
        view()->removeGestureRecognizer(keyboardTap_.get());
        keyboardTap_.reset();
    }
}

bool VelkoraChatRoomsTopicViewController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&,
                                                                              ui::Touch& touch) {
    if (!postCommentView_ || !velkoraContentView()) return true;
    const ui::Rect bar = view()->convertRectFromView(postCommentView_->frame(), velkoraContentView().get());
    return !bar.contains(touch.locationInView(view().get()));
}

void VelkoraChatRoomsTopicViewController::handleTouchesWhenKeyboardIsVisble(ui::GestureRecognizer&) {
    if (postCommentText_) postCommentText_->setInputView(nullptr);
    keyboardType_ = 0;
    if (keyboardSwitchButton_) keyboardSwitchButton_->setImage(ui::Image::named(kSmileyImage));
    view()->endEditing(true);
}

// ---- delete and flag

void VelkoraChatRoomsTopicViewController::deleteComment(VelkoraChatRoomsTopicTableCell& cell) {
    auto c = cell.comment();
    if (!c || !c->user()) return;
    pendingFlag_.reset();
    pendingBack_ = false;
    pendingDelete_ = PendingComment{c->commentId(), topic_ ? topic_->topicId() : c->topicId(), c->user()};
    actionSheet_ = ui::ActionSheet::create(std::string(), std::weak_ptr<ui::ActionSheetDelegate>(self()),
                                           text("velkora_text_cancel_button"), std::nullopt,
                                           {text("velkora_text_delete_message_title")});
    markComment(cell);
    showActionSheet(actionSheet_);
}

void VelkoraChatRoomsTopicViewController::flagComment(VelkoraChatRoomsTopicTableCell& cell) {
    auto c = cell.comment();
    if (!c || !c->user()) return;
    pendingDelete_.reset();
    pendingBack_ = false;
    pendingFlag_ = PendingComment{c->commentId(), topic_ ? topic_->topicId() : c->topicId(), c->user()};
    actionSheet_ = ui::ActionSheet::create(std::string(), std::weak_ptr<ui::ActionSheetDelegate>(self()),
                                           text("velkora_text_cancel_button"), std::nullopt,
                                           {text("velkora_text_flag_comment_title")});
    markComment(cell);
    showActionSheet(actionSheet_);
}

// While its menu and the question after it show, the comment they are for stands out as the selected row,
// in the cells' selected background.
void VelkoraChatRoomsTopicViewController::markComment(VelkoraChatRoomsTopicTableCell& cell) {
    if (!commentsTableView_) return;
    unmarkComment();
    if (auto at = commentsTableView_->indexPathForCell(&cell))
        commentsTableView_->selectRowAtIndexPath(*at, false, ui::TableViewScrollPosition::Middle);
    // The menu dims the screen around the comment it is for, which stays lit.
    if (actionSheet_) actionSheet_->setSubject(cell.sharedView());
}

void VelkoraChatRoomsTopicViewController::reloadComments() {
    if (!commentsTableView_) return;
    commentsTableView_->reloadData();
    remarkComment();
}

// The mark is the selected row, which a reload clears and which goes by the row's number while rows come
// and go above it: it is set again on the row that shows the comment now, if it still shows.
void VelkoraChatRoomsTopicViewController::remarkComment() {
    const std::optional<PendingComment>& pending = pendingDelete_ ? pendingDelete_ : pendingFlag_;
    if (!commentsTableView_ || !pending) return;
    const bool asking = (actionSheet_ && actionSheet_->isVisible()) || (confirmPopup_ && confirmPopup_->alertWindow());
    if (!asking) return;
    const int rows = numberOfRowsInSection(*commentsTableView_, 0);
    for (int r = 0; r < rows; ++r)
        if (auto c = commentForRow(r); c && c->commentId() == pending->commentId) {
            commentsTableView_->selectRowAtIndexPath(ui::IndexPath::of(r, 0), false, ui::TableViewScrollPosition::None);
            if (actionSheet_) actionSheet_->setSubject(commentsTableView_->cellForRowAtIndexPath(ui::IndexPath::of(r, 0)));
            return;
        }
    // Gone from the rows: the menu no longer lights a row another comment may show by now.
    if (actionSheet_) actionSheet_->setSubject({});
}

void VelkoraChatRoomsTopicViewController::unmarkComment() {
    if (!commentsTableView_) return;
    if (auto at = commentsTableView_->indexPathForSelectedRow()) commentsTableView_->deselectRowAtIndexPath(*at, false);
}

void VelkoraChatRoomsTopicViewController::confirm(const std::string& title, const std::string& message) {
    if (confirmPopup_) confirmPopup_->setDelegate({});
    confirmPopup_ = VelkoraDefaultOKPopupView::initFromNibCancel(text("velkora_text_confirm_yes_button"),
                                                                 text("velkora_text_cancel_button"),
        VelkoraDefaultOKPopupView::OkAnswer::Destructive);
    if (!confirmPopup_) return;
    confirmPopup_->setDelegate(std::weak_ptr<VelkoraDefaultOKPopupViewDelegate>(self()));
    if (confirmPopup_->titleLabel()) confirmPopup_->titleLabel()->setText(title);
    if (confirmPopup_->messageLable()) confirmPopup_->messageLable()->setText(message);
    confirmPopup_->showInWindowFor(view().get());
}

void VelkoraChatRoomsTopicViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    if (index == sheet.cancelButtonIndex()) {
        popupCancelTapped();
        return;
    }
    if (index != sheet.firstOtherButtonIndex()) return;
    if (pendingDelete_)
        confirm(text("velkora_text_delete_message_title"), text("velkora_text_delete_message_description"));
    else if (pendingFlag_)
        confirm(text("velkora_text_flag_comment_title"), text("velkora_text_flag_comment_description"));
    else
        Log::line("Velkora - Cannot determine whether delete or flag commment were chosen. Doing nothing.");
}

void VelkoraChatRoomsTopicViewController::popupOkTapped() {
    unmarkComment();
    if (pendingBack_) {
        pendingBack_ = false;
        performBack(nullptr);
    } else if (pendingDelete_) {
        // The answer removes the comment it was sent for, whatever the rows show by then.
        const PendingComment chosen = *pendingDelete_;
        pendingDelete_.reset();
        std::weak_ptr<VelkoraChatRoomsTopicViewController> weak = self();
        VelkoraServerApi::deleteTopicComment(chosen.topicId, chosen.commentId,
                                             VelkoraCallback::make(self(), [weak, chosen](const Value&) {
                                                 if (auto me = weak.lock()) me->commentDeleted(chosen);
                                             }));
    } else if (pendingFlag_) {
        VelkoraServerApi::reportUser(pendingFlag_->author, true);
        pendingFlag_.reset();
    }
}

void VelkoraChatRoomsTopicViewController::popupCancelTapped() {
    unmarkComment();
    pendingBack_ = false;
    pendingDelete_.reset();
    pendingFlag_.reset();
}

void VelkoraChatRoomsTopicViewController::commentDeleted(const PendingComment& chosen) {
    // The shown list may be the topic's own: the comment leaves a copy of what is shown, which the next
    // reload replaces with the topic's list again.
    if (shownComments_) {
        auto kept = std::make_shared<VelkoraChatRoomsTopic::Comments>();
        kept->reserve(shownCount_);
        for (size_t i = 0; i < shownCount_; ++i)
            if ((*shownComments_)[i]->commentId() != chosen.commentId) kept->push_back((*shownComments_)[i]);
        shownCount_ = kept->size();
        shownComments_ = std::move(kept);
    }
    repository().deleteCommentWithId(chosen.commentId, chosen.topicId);
    if (topic_ && topic_->topicId() == chosen.topicId) topic_->deleteComment(chosen.commentId);
    // The header counts the topic's comments: the deleted one is no longer among them.
    if (topicHeader_ && topic_) topicHeader_->showCommentsCount(topic_->commentsNumber());
    reloadComments();
}

// ---- mail

void VelkoraChatRoomsTopicViewController::shareEmailClicked(ui::Control*) {
    if (!topic_) return;
    // Without a mail account there is nothing to send from: the person hears so instead of nothing.
    if (!VelkoraDynamicFrameworkLoader::loadClass("MFMailComposeViewController", "MessageUI") ||
        !ui::MailComposeViewController::canSendMail()) {
        tellWhyNotShared("velkora_text_share_no_mail_message");
        return;
    }
    auto composer = ui::MailComposeViewController::create();
    if (!composer) return;
    std::shared_ptr<ui::ViewController> presenter;
    if (auto sidebar = VelkoraAgentInternal::instance().velkoraVC()) presenter = sidebar->viewController();
    if (!presenter) presenter = self();
    origViewFrame_ = VelkoraKeptFrame::of(*presenter->view());
    mailComposer_ = composer;
    mailPresenter_ = presenter;
    composer->setMailComposeDelegate(std::weak_ptr<ui::MailComposeViewControllerDelegate>(self()));
    composer->setSubject(VelkoraAppSettings::mailInviteSubject().value_or(""));
    composer->setMessageBody(topic_->title().value_or(""), false);
    presenter->presentViewController(composer, true);
    VelkoraPopups::presentedFormBelongsTo(view().get(), composer);
}

void VelkoraChatRoomsTopicViewController::mailComposeControllerDidFinish(ui::MailComposeViewController&, int result,
                                                                         const foundation::ErrorPtr&) {
    if (result == kMailSent && topic_)
        VelkoraLogEventsManager::instance().logEvent(foundation::format("blog-shared;email;%d", topic_->topicId()));
    auto presenter = mailPresenter_.lock();
    mailComposer_.reset();
    if (!presenter) return;
    const VelkoraKeptFrame frame = origViewFrame_;
    std::weak_ptr<ui::ViewController> weak = presenter;
    presenter->dismissViewController(true, [weak, frame] {
        if (auto p = weak.lock()) frame.giveBackTo(*p->view());
    });
}

} // namespace velkora
