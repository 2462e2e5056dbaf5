/*
 * Shows another user's profile: a header with photo, name, place, bio and counts, follow, chat and
 * block/report actions, and that user's posts and likes in a table run by a feed table controller.
 * A screen comes from create or initWithUserId. If the user record lacks an app id or user id, the
 * record is fetched and the content stays hidden until gotUserData calls setViewWithUser.
 * setViewWithUser fills the header, asks for the posts and watches following changes; gotUserPosts
 * hands the sorted list to the table controller. Follow and chat set a pending flag that didSignin
 * consumes, at once or after signing in. Block and report go through an action sheet, then a
 * confirmation popup, then popupOkTapped.
 */
#include "people/VelkoraOtherUserProfileViewController.h"

#include <algorithm>
#include <cmath>

#include "data/VelkoraAppSettings.h"
#include "data/VelkoraFeedMessage.h"
#include "data/VelkoraLikeObject.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUsersRepository.h"
#include "data/VelkoraUtils.h"
#include "feed/VelkoraFeedActivityOrder.h"
#include "people/VelkoraFriendsSupport.h"
#include "people/VelkoraUserListViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Window.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "session/VelkoraAccountWatch.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraFeedMessagesRepository.h"
#include "session/VelkoraScreenRegistry.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraSendFailures.h"
#include "shell/VelkoraTimeIntervalDisplay.h"

namespace velkora {

namespace {
// A null user, or one missing its app id or its user id, counts as incomplete. That leads to a
// server fetch and a hidden content view.
bool complete(const VelkoraUserPtr& user) {
    return user && user->appId() && user->userId();
}

// Width is always the screen's shorter side and height its longer side, whatever the rotation;
// orientation travels separately. Bounds of 1024 by 768 give width 768 and height 1024.
VelkoraScreenState currentScreen() {
    VelkoraScreenState s;
    s.isTablet = ui::Device::current().isPad();
    const ui::Rect b = ui::Screen::main().bounds();
    s.screenWidth = static_cast<float>(std::min(b.width(), b.height()));
    s.screenHeight = static_cast<float>(std::max(b.width(), b.height()));
    s.statusBarOrientation = ui::Application::instance().statusBarOrientation();
    return s;
}
} // namespace

std::shared_ptr<VelkoraOtherUserProfileViewController>
VelkoraOtherUserProfileViewController::create(VelkoraUserPtr user) {
    profiles::registerPeopleViewClasses();
    // The constructor is private, so the shared_ptr is built from new: std::make_shared cannot
    // reach it.
    return std::shared_ptr<VelkoraOtherUserProfileViewController>(
        new VelkoraOtherUserProfileViewController(std::move(user)));
}

std::shared_ptr<VelkoraOtherUserProfileViewController>
VelkoraOtherUserProfileViewController::initWithUserId(const std::string& userId) {
    // The repository may return null or a partial record; create accepts either, and complete
    // decides whether to ask the server.
    auto user = VelkoraUsersRepository::instance().userWithId(userId);
    auto screen = create(user);
    // If the answer arrives before the view loads, gotUserData only stores the user, and
    // viewDidLoad shows it through its own complete check.
    if (!complete(user)) {
        // Asked for only when the repository does not know the user yet; a known user is shown as cached.
        VelkoraServerApi::getOtherUserData(userId,
                                           VelkoraCallback(screen, &VelkoraOtherUserProfileViewController::gotUserData,
                                                           &VelkoraOtherUserProfileViewController::gotUserDataFailed));
    }
    return screen;
}

// Only stores the user; outlets, the queue and the table controller appear in viewDidLoad.
VelkoraOtherUserProfileViewController::VelkoraOtherUserProfileViewController(VelkoraUserPtr user)
    : VelkoraGeneralFeatureViewController(kInterface), velkoraUser_(std::move(user)) {}

// The server API's user delegate and the sign-in helper's delegate are emptied first, then the
// posts table is detached and its controller stopped, so nothing still held elsewhere keeps a
// route back to this screen.
VelkoraOtherUserProfileViewController::~VelkoraOtherUserProfileViewController() {
    VelkoraServerApi::clearUserDelegate(this);
    if (signinHelper_) signinHelper_->setDelegate({});
    friends::detachTable(postsTable_.get());
    if (tableController_) tableController_->stop();
}

// The base class binds its outlets first. Each outlet name must match the interface file, and a
// missing one leaves its pointer null; every later use checks it.
void VelkoraOtherUserProfileViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("userPhoto", userPhoto_);
    b.outlet("userPhotoFrame", userPhotoFrame_);
    b.outlet("userNameLabel", userNameLabel_);
    b.outlet("userNameTitleLabel", userNameTitleLabel_);
    b.outlet("userLocationLabel", userLocationLabel_);
    b.outlet("userAboutLabel", userAboutLabel_);
    b.outlet("numPostsLabel", numPostsLabel_);
    b.outlet("numFollowersLabel", numFollowersLabel_);
    b.outlet("numFollowingLabel", numFollowingLabel_);
    b.outlet("postsLabel", postsLabel_);
    b.outlet("followersLabel", followersLabel_);
    b.outlet("followingLabel", followingLabel_);
    b.outlet("followButton", followButton_);
    b.outlet("unfollowButton", unfollowButton_);
    b.outlet("chatButton", chatButton_);
    b.outlet("badUserButton", badUserButton_);
    b.outlet("postsTable", postsTable_);
    b.outlet("midBarView", midBarView_);
    b.outlet("midBarTopImageView", midBarTopImageView_);
    b.outlet("midBarShadeImageView", midBarShadeImageView_);
    b.outlet("midBarTitleLabel", midBarTitleLabel_);
    b.outlet("shareView", shareView_);
    b.outlet("shareLabel", shareLabel_);
    b.outlet("facebookConnectLabel", facebookConnectLabel_);
    b.outlet("twitterConnectLabel", twitterConnectLabel_);
    b.outlet("emailConnectLabel", emailConnectLabel_);
    b.outlet("closeButton", closeButton_);
    b.outlet("activityIndicator", activityIndicator_);
    b.outlet("aboutLabelHeightConstraint", aboutLabelHeightConstraint_);
    b.outlet("aboutLabelLeadingSpaceConstraint", aboutLabelLeadingSpaceConstraint_);
    b.outlet("aboutLabelTrailingSpaceConstraint", aboutLabelTrailingSpaceConstraint_);
    using C = VelkoraOtherUserProfileViewController;
    b.action("followTapped:", this, &C::followTapped);
    b.action("unfollowTapped:", this, &C::unfollowTapped);
    b.action("chatTapped:", this, &C::chatTapped);
    b.action("badUserTapped:", this, &C::badUserTapped);
    b.action("followersTapped:", this, &C::followersTapped);
    b.action("followingTapped:", this, &C::followingTapped);
    b.action("feedTapped:", this, &C::feedTapped);
    // The share popup's buttons belong to the table controller.
    auto forward = [this](void (VelkoraFeedTableController::*f)(ui::Control*)) {
        return [this, f](ui::Control* sender) {
            if (tableController_)
                ((*tableController_).*f)(sender);
            else if (shareView_)
                shareView_->setHidden(true);
        };
    };
    b.action("closeTapped:", forward(&VelkoraFeedTableController::closeTapped));
    b.action("fbShareTapped:", forward(&VelkoraFeedTableController::fbShareTapped));
    b.action("twitterShareTapped:", forward(&VelkoraFeedTableController::twitterShareTapped));
    b.action("emailShareTapped:", forward(&VelkoraFeedTableController::emailShareTapped));
}

void VelkoraOtherUserProfileViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    if (userNameLabel_) VelkoraAppSettings::setLeadingColor(*userNameLabel_);
    if (userPhoto_) {
        userPhoto_->layer().setCornerRadius(7.0);
        userPhoto_->setClipsToBounds(true);
    }
    auto setText = [](const std::shared_ptr<ui::Label>& l, const char* key) {
        if (l) l->setText(profiles::text(key));
    };
    setText(postsLabel_, "velkora_text_posts_title");
    setText(midBarTitleLabel_, "velkora_text_posts_title");
    setText(followingLabel_, "velkora_text_following_title");
    setText(followersLabel_, "velkora_text_followers_title");
    setText(facebookConnectLabel_, "velkora_text_facebook_title");
    setText(twitterConnectLabel_, "velkora_text_twitter_title");
    setText(emailConnectLabel_, "velkora_text_email_title");
    setText(shareLabel_, "velkora_text_share_title");
    if (followButton_) followButton_->setTitle(profiles::text("velkora_text_follow_button"));
    if (unfollowButton_) unfollowButton_->setTitle(profiles::text("velkora_text_following_button"));
    if (closeButton_) closeButton_->setTitle(profiles::text("velkora_text_close_button"));
    if (shareView_) shareView_->setHidden(true);
    // Both pending actions start cleared on every view load, so a tap from an earlier view is
    // never repeated.
    isFollowTapped_ = isChatTapped_ = false;

    auto& style = VelkoraStyleSheetCustomizer::instance();
    const uint32_t id = kScreenId;
    style.customizeUserPhotoFrameImage(userPhotoFrame_.get(), id);
    style.customizeShareView(shareView_.get(), id);
    style.customizeProfileNameLabel(userNameLabel_.get(), id);
    style.customizeProfileLocationLabel(userLocationLabel_.get(), id);
    style.customizeProfileAboutLabel(userAboutLabel_.get(), id);
    style.customizeProfileBadUserButton(badUserButton_.get(), id);
    style.customizeProfileMidBarView(midBarView_.get(), id);
    style.customizeProfileMidBarTopImageView(midBarTopImageView_.get(), id);
    style.customizeProfileMidBarTopShadeView(midBarShadeImageView_.get(), id);
    style.customizeProfileChatButton(chatButton_.get(), id);
    style.customizeProfileFollowButton(followButton_.get(), id);
    style.customizeProfileUnfollowButton(unfollowButton_.get(), id);

    // The posts' rows are the feed's, measured on this screen's own queue.
    serialQueue_ = foundation::DispatchQueue::create("com.velkora.profile.posts");
    if (postsTable_) {
        // sharedAs needs the controller to be owned by a shared_ptr already, which create
        // guarantees. The controller is both the table controller's owner and its delegate.
        auto self = sharedAs<VelkoraOtherUserProfileViewController>();
        tableController_ = VelkoraFeedTableController::initWithTable(
            postsTable_, self, std::static_pointer_cast<VelkoraFeedTableControllerDelegate>(self));
    }
    // A complete cached user is shown at once. Otherwise the content hides and the spinner runs
    // until gotUserData or gotUserDataFailed.
    if (complete(velkoraUser_)) {
        setViewWithUser();
    } else {
        if (velkoraContentView()) velkoraContentView()->setHidden(true);
        if (activityIndicator_) activityIndicator_->startAnimating();
    }
}

void VelkoraOtherUserProfileViewController::viewDidAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidAppear(animated);
    // Back from the account screens the sign-in question opened: the chat asked for before opens now.
    if (isChatTapped_ && !profiles::viewerIsAnonymous()) didSignin();
    VelkoraLogEventsManager::instance().logEvent("feature-viewed;profile-other");
}

void VelkoraOtherUserProfileViewController::viewWillDisappear(bool animated) {
    VelkoraGeneralFeatureViewController::viewWillDisappear(animated);
    if (tableController_) tableController_->stop();
}

// Empty when there is no user or the user has no id.
std::string VelkoraOtherUserProfileViewController::subjectUserId() const {
    return velkoraUser_ ? velkoraUser_->userId().value_or("") : std::string();
}

void VelkoraOtherUserProfileViewController::gotUserData(const foundation::Value& answer) {
    // The stored user is replaced only when the answer reads as a user object; otherwise the
    // earlier, possibly partial, record stays and complete judges it.
    if (auto user = answer.asObject<VelkoraUserInternal>()) velkoraUser_ = user;
    // Before the view loads, the user is only kept: viewDidLoad displays it.
    if (!isViewLoaded()) return;
    if (!complete(velkoraUser_)) {
        // The service answered without the user: there is no such user.
        gotUserDataFailed(foundation::makeError("USER_NOT_FOUND", 0));
        return;
    }
    setViewWithUser();
}

void VelkoraOtherUserProfileViewController::gotUserDataFailed(const foundation::ErrorPtr& error) {
    // Nothing of the user is there to show: the content stays hidden and the user hears why. Nothing asks
    // again by itself, so nothing is promised.
    if (activityIndicator_) activityIndicator_->stopAnimating();
    // The spinner stops even without a view; the notice needs the view.
    if (isViewLoaded()) showNotice(notLoadedReason(error, false));
}

// Runs again on every later user-data answer, after accountChanged too. Each run re-asks for the
// posts, restarts the spinner, replaces the following observer and re-announces the watch.
void VelkoraOtherUserProfileViewController::setViewWithUser() {
    const auto& u = velkoraUser_;
    if (!u) return;
    const std::string name = VelkoraUserDetailsDisplayer::nameWithInitial(u.get());
    if (userNameLabel_) userNameLabel_->setText(name);
    if (userNameTitleLabel_) userNameTitleLabel_->setText(name);
    if (userLocationLabel_) userLocationLabel_->setText(u->city().value_or(""));

    if (userAboutLabel_) {
        // With no bio the label hides and its height drops to 0, so viewDidLayoutSubviews puts the
        // mid bar at the bio's own top.
        if (!u->customString1()) {
            userAboutLabel_->setHidden(true);
            if (aboutLabelHeightConstraint_) aboutLabelHeightConstraint_->setConstant(0);
        } else {
            userAboutLabel_->setHidden(false);
            userAboutLabel_->setText(*u->customString1());
            auto container = featureTabDelegate();
            // The bio's width is the row width minus both side margins. A 320-point row with
            // margins of 10 and 10 leaves 300; max keeps the width at least 1.
            const double width =
                VelkoraUtils::rowWidthAdjustedForInterfaceOrientation(container && container->isOpenedAsFeature(),
                                                                      currentScreen()) -
                (aboutLabelLeadingSpaceConstraint_ ? aboutLabelLeadingSpaceConstraint_->constant() : 0) -
                (aboutLabelTrailingSpaceConstraint_ ? aboutLabelTrailingSpaceConstraint_->constant() : 0);
            const auto font = userAboutLabel_->font() ? *userAboutLabel_->font() : ui::Font::systemFont(14);
            ui::Size measured = ui::measureText("A" + *u->customString1() + "A", font, std::max(1.0, width), 0,
                                                userAboutLabel_->lineBreakMode());
            if (aboutLabelHeightConstraint_)
                aboutLabelHeightConstraint_->setConstant(std::min(measured.height, 1000.0) + 1.0);
        }
    }
    if (userPhoto_) profiles::showUserPhoto(*userPhoto_, u);
    if (numPostsLabel_) numPostsLabel_->setText(std::to_string(u->numFeeds()));
    if (numFollowersLabel_) numFollowersLabel_->setText(std::to_string(u->numFollowers()));
    if (numFollowingLabel_) numFollowingLabel_->setText(std::to_string(u->numFollowing()));
    showActions();
    // Created only once, although this method runs again on each refresh.
    if (!accountWatch_)
        accountWatch_ = VelkoraAccountWatch::forScreen(sharedAs<VelkoraOtherUserProfileViewController>(),
                                                       &VelkoraOtherUserProfileViewController::accountChanged);

    // The spinner started below stops in gotUserPosts or gotUserPostsFailed.
    VelkoraServerApi::getOtherFeed(VelkoraCallback(sharedAs<VelkoraOtherUserProfileViewController>(),
                                                   &VelkoraOtherUserProfileViewController::gotUserPosts,
                                                   &VelkoraOtherUserProfileViewController::gotUserPostsFailed),
                                   u);
    if (activityIndicator_) activityIndicator_->startAnimating();

    std::weak_ptr<VelkoraOtherUserProfileViewController> weak = sharedAs<VelkoraOtherUserProfileViewController>();
    // Assigning replaces the previous observer, so repeated calls keep a single one. The weak
    // capture means a posted change does nothing once the screen is gone.
    followingObserver_ = foundation::NotificationObserver("VelkoraChangedFollowingNotification", nullptr,
                                                          [weak](const foundation::Notification& n) {
                                                              if (auto s = weak.lock()) s->followingDidChanged(n);
                                                          });
    // Announces, with this screen as sender, which user id it now watches; the id is empty if the
    // record has none.
    foundation::NotificationCenter::defaultCenter().post(
        kWatchedNotification, this,
        foundation::Value(foundation::Dictionary{{"otherUserId", foundation::Value(u->userId().value_or(""))}}));
    if (velkoraContentView()) velkoraContentView()->setHidden(false);
    // Lays out at once, so viewDidLayoutSubviews places the mid bar and the table under the bio's
    // new height.
    if (auto v = viewIfLoaded()) {
        v->setNeedsLayout();
        v->layoutIfNeeded();
    }
}

void VelkoraOtherUserProfileViewController::viewDidLayoutSubviews() {
    VelkoraGeneralFeatureViewController::viewDidLayoutSubviews();
    shareHeaderRowBetweenButtons();
    // The mid bar and the posts follow the bio, whatever its height.
    if (!userAboutLabel_ || !midBarView_ || !postsTable_) return;
    auto* content = midBarView_->superview();
    if (!content) return;
    // A hidden bio gives its place to the bar. A visible one puts the bar 6 points below it: bio
    // at y 120, 40 high, gives a top of 166.
    const double top = userAboutLabel_->isHidden() ? userAboutLabel_->frame().y() : userAboutLabel_->frame().maxY() + 6;
    ui::Rect bar = midBarView_->frame();
    midBarView_->setFrame({bar.x(), top, bar.width(), bar.height()});
    const double tableTop = top + bar.height();
    // The table spans the content's width and takes the height left below the bar: content 500
    // high with the table at 210 gets 290, never below 0.
    postsTable_->setFrame(
        {0, tableTop, content->bounds().width(), std::max(0.0, content->bounds().height() - tableTop)});
}

// Follow (or Following) and Chat share the header's row from the photo's edge to the column's other margin,
// whatever width the column is laid out at: on a tablet's wider column they would otherwise stop short of
// the texts' right edge.
void VelkoraOtherUserProfileViewController::shareHeaderRowBetweenButtons() {
    if (!followButton_ || !chatButton_ || !userPhotoFrame_) return;
    auto* row = followButton_->superview();
    // The buttons are moved only when they share one row view.
    if (!row || chatButton_->superview() != row) return;
    constexpr double kGap = 10;
    const double start = userPhotoFrame_->frame().minX();
    const double end = row->bounds().width() - start;
    // A photo frame at x 15 in a 320-point row gives end 305 and width floor((305 - 15 - 10) / 2)
    // = 140. Follow sits at 15 and Chat at 165, leaving the 10-point gap.
    const double width = std::floor((end - start - kGap) / 2);
    // On a row too narrow for two buttons, the file's frames stay.
    if (width <= 0) return;
    const ui::Rect f = followButton_->frame();
    followButton_->setFrame({start, f.y(), width, f.height()});
    if (unfollowButton_ && unfollowButton_->superview() == row)
        unfollowButton_->setFrame({start, unfollowButton_->frame().y(), width, unfollowButton_->frame().height()});
    const ui::Rect c = chatButton_->frame();
    chatButton_->setFrame({end - width, c.y(), width, c.height()});
}

std::vector<std::shared_ptr<VelkoraActivityModel>>
VelkoraOtherUserProfileViewController::getSortedActivities(const foundation::Value& messages,
                                                           const foundation::Value& likes) {
    // The order is the free getSortedActivities', the same one the feed uses.
    return velkora::getSortedActivities(messages, likes);
}

void VelkoraOtherUserProfileViewController::gotUserPosts(const foundation::Value& reply) {
    // The reply's element 0 holds the messages and element 1 the likes. The count shown becomes
    // the combined list's size, replacing the record's numFeeds set in setViewWithUser.
    messagesAndLikes_ = getSortedActivities(reply.at(0), reply.at(1));
    if (numPostsLabel_) numPostsLabel_->setText(std::to_string(messagesAndLikes_.size()));
    if (tableController_) {
        // The table controller first learns that the list was handed over, then measures it on its
        // queue.
        tableController_->listHandedOver();
        tableController_->measureListOnQueue();
    }
    // The spinner ends with the reply, an empty one too.
    if (activityIndicator_) activityIndicator_->stopAnimating();
}

void VelkoraOtherUserProfileViewController::gotUserPostsFailed(const foundation::ErrorPtr& error) {
    if (activityIndicator_) activityIndicator_->stopAnimating();
    showNotice(notLoadedReason(error, false));
}

void VelkoraOtherUserProfileViewController::showSharePopup() {
    if (shareView_) shareView_->setHidden(false);
}

void VelkoraOtherUserProfileViewController::hideSharePopup() {
    if (shareView_) shareView_->setHidden(true);
}

void VelkoraOtherUserProfileViewController::stopAnimation() {
    // The spinner also covers the user's own data: it stops with the posts' reply or their failure.
}

bool VelkoraOtherUserProfileViewController::showsSignedInUser() const {
    const auto& me = VelkoraServerClientAgent::instance().userId();
    // False with no user, no user id, no signed-in id or an empty signed-in id; true only when
    // both ids are equal.
    return velkoraUser_ && velkoraUser_->userId() && me && !me->empty() && *velkoraUser_->userId() == *me;
}

void VelkoraOtherUserProfileViewController::showActions() {
    if (!velkoraUser_) return;
    // Nobody follows, writes to, blocks or reports themselves.
    const bool self = showsSignedInUser();
    // For another user exactly one of Follow and Following shows, chosen by isFavorite; on one's
    // own profile both hide.
    if (followButton_) followButton_->setHidden(self || velkoraUser_->isFavorite());
    if (unfollowButton_) unfollowButton_->setHidden(self || !velkoraUser_->isFavorite());
    if (chatButton_) chatButton_->setHidden(self);
    // Anonymous viewers cannot block or report either; didSignin shows the button once signed in.
    if (badUserButton_) badUserButton_->setHidden(self || profiles::viewerIsAnonymous());
}

void VelkoraOtherUserProfileViewController::accountChanged() {
    if (!velkoraUser_ || !velkoraUser_->userId()) return;
    // The follow, block and report flags shown were the previous account's: they are asked for again as
    // the signed-in account sees this user, and meanwhile only what that account may do is offered.
    // A follow or chat asked for before signing in is still wanted when this change is that sign-in, whose
    // question may answer after the announcement; signed out, nothing asked for stays pending.
    auto record = VelkoraAgentInternal::instance().userInfo();
    // With no account record, or one that is not signed in, both pending actions are dropped.
    if (!record || !record->isSignedIn()) isFollowTapped_ = isChatTapped_ = false;
    showActions();
    // Signed in by the log-in or sign-up screens the question opened, the action asked for goes now (the
    // question's own connect may have carried it out already; its flag is then down). The chat opens once
    // this screen is on show again: the account screens above it are still leaving.
    if (isFollowTapped_) {
        didSignin();
    } else if (isChatTapped_ && showsSignedInUser()) {
        isChatTapped_ = false;
    }
    // Only a success handler is given here, so this refresh shows no failure notice.
    VelkoraServerApi::getOtherUserData(*velkoraUser_->userId(),
                                       VelkoraCallback(sharedAs<VelkoraOtherUserProfileViewController>(),
                                                       &VelkoraOtherUserProfileViewController::gotUserData));
}

void VelkoraOtherUserProfileViewController::showFollowState() {
    if (!velkoraUser_) return;
    // On one's own profile every action stays hidden and the counts are left as they are.
    if (showsSignedInUser()) return showActions();
    const bool followed = velkoraUser_->isFavorite();
    if (numFollowersLabel_) numFollowersLabel_->setText(std::to_string(velkoraUser_->numFollowers()));
    if (followButton_) {
        // Enabling undoes the disabling done by didSignin and unfollowTapped. After a follow
        // request, a change announcing the user as followed hides Follow and shows an enabled
        // Following button.
        followButton_->setHidden(followed);
        followButton_->setEnabled(!followed);
    }
    if (unfollowButton_) {
        unfollowButton_->setHidden(!followed);
        unfollowButton_->setEnabled(followed);
    }
}

void VelkoraOtherUserProfileViewController::followingDidChanged(const foundation::Notification&) {
    showFollowState();
    // The posts' rows are redrawn along with the header.
    if (postsTable_) postsTable_->reloadData();
}

void VelkoraOtherUserProfileViewController::askToSignIn(const std::string& messageKey) {
    // The previous helper loses its delegate before it is replaced, so only the newest popup
    // reports back.
    if (signinHelper_) signinHelper_->setDelegate({});
    signinHelper_ = VelkoraSigninToFollowPopupHelper::create();
    signinHelper_->showSigninPopupFor(view().get(), profiles::text(messageKey),
                                      std::static_pointer_cast<VelkoraSigninToFollowPopupHelperDelegate>(
                                          sharedAs<VelkoraOtherUserProfileViewController>()));
}

// Only the last action asked for is repeated after signing in.
void VelkoraOtherUserProfileViewController::followTapped(ui::Control*) {
    isFollowTapped_ = true;
    isChatTapped_ = false;
    if (profiles::viewerIsAnonymous()) {
        askToSignIn("velkora_text_follow_connect_message");
        // The helper is handed the user so that its own connect can follow. Chat has no such
        // hand-off and relies on isChatTapped_.
        if (signinHelper_) signinHelper_->followOnceSignedIn(velkoraUser_);
    } else {
        didSignin();
    }
}

void VelkoraOtherUserProfileViewController::chatTapped(ui::Control*) {
    isChatTapped_ = true;
    isFollowTapped_ = false;
    if (profiles::viewerIsAnonymous())
        askToSignIn("velkora_text_message_connect_message");
    else
        didSignin();
}

// Consumes at most one pending flag. A follow goes to the server and disables Follow until a
// following change re-enables it. A chat pushes the chat feature with the user's id, empty if
// there is none.
void VelkoraOtherUserProfileViewController::didSignin() {
    if (showsSignedInUser()) {
        // Signed in as the very user shown: what was asked for before is nothing one does to oneself.
        isFollowTapped_ = isChatTapped_ = false;
        showActions();
        return;
    }
    // The viewer is signed in here, so blocking and reporting are offered.
    if (badUserButton_) badUserButton_->setHidden(false);
    if (isFollowTapped_) {
        isFollowTapped_ = false;
        VelkoraServerApi::addFollowing(velkoraUser_);
        if (followButton_) followButton_->setEnabled(false);
    } else if (isChatTapped_) {
        isChatTapped_ = false;
        pushFeature("chat", foundation::Value(velkoraUser_ ? velkoraUser_->userId().value_or("") : std::string()));
    }
}

// Closing the question without signing in drops both pending actions.
void VelkoraOtherUserProfileViewController::signinDismissed() {
    isFollowTapped_ = false;
    isChatTapped_ = false;
}

void VelkoraOtherUserProfileViewController::performLogin() {
    pushFeature("login");
}
void VelkoraOtherUserProfileViewController::performSignUp() {
    pushFeature("signup");
}

void VelkoraOtherUserProfileViewController::unfollowTapped(ui::Control*) {
    // Own profile: ignored. Otherwise the button stays disabled until a following change
    // re-enables it.
    if (showsSignedInUser()) return;
    VelkoraServerApi::removeFollowing(velkoraUser_);
    if (unfollowButton_) unfollowButton_->setEnabled(false);
}

void VelkoraOtherUserProfileViewController::followersTapped(ui::Control*) {
    // true lists the user's followers; followingTapped passes false for the people the user
    // follows.
    pushScreen(VelkoraFavoriteUserListViewController::initWithUser(velkoraUser_, true));
}

void VelkoraOtherUserProfileViewController::followingTapped(ui::Control*) {
    pushScreen(VelkoraFavoriteUserListViewController::initWithUser(velkoraUser_, false));
}

void VelkoraOtherUserProfileViewController::feedTapped(ui::Control*) {
    pushFeature("userPosts", foundation::Value::object(velkoraUser_));
}

void VelkoraOtherUserProfileViewController::pushFeature(const std::string& name, foundation::Value object1) {
    // The argument travels under the "object1" key of the dictionary the registry receives.
    pushScreen(VelkoraScreenRegistry::instance().makeScreen(
        name, foundation::Value(foundation::Dictionary{{"object1", std::move(object1)}})));
}

void VelkoraOtherUserProfileViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen) {
    // An unknown feature name gives a null screen and nothing happens. Feature screens inherit
    // this screen's tab delegate, and without a navigation controller nothing is pushed.
    if (!screen) return;
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(featureTabDelegate());
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraOtherUserProfileViewController::badUserTapped(ui::Control*) {
    if (!velkoraUser_ || showsSignedInUser()) return;
    // Option 0 blocks or unblocks and option 1 reports or withdraws, each titled by the user's
    // current flag.
    auto sheet = ui::ActionSheet::create(
        "", std::static_pointer_cast<ui::ActionSheetDelegate>(sharedAs<VelkoraOtherUserProfileViewController>()),
        profiles::text("velkora_text_cancel_button"), std::nullopt,
        {profiles::text(velkoraUser_->isBlockedByCurrentUser() ? "velkora_text_unblock_user_title"
                                                               : "velkora_text_block_user_title"),
         profiles::text(velkoraUser_->isReportedByCurrentUser() ? "velkora_text_cancel_report_title"
                                                                : "velkora_text_report_user_title")});
    showActionSheet(sheet);
    badUserSheet_ = sheet;
}

void VelkoraOtherUserProfileViewController::clickedButtonAtIndex(ui::ActionSheet&, int index) {
    // Recorded before any check, so popupOkTapped acts on the latest choice. Any index other than
    // 0 and 1 stops here.
    badUserClickedOption_ = index;
    if (!velkoraUser_ || (index != 0 && index != 1)) return;
    const bool blocked = velkoraUser_->isBlockedByCurrentUser(), reported = velkoraUser_->isReportedByCurrentUser();
    // Blocking and reporting act against the user; unblocking and withdrawing a report take that back.
    const bool undoing = index == 0 ? blocked : reported;
    auto popup = VelkoraDefaultOKPopupView::initFromNibCancel(
        profiles::text("velkora_text_confirm_yes_button"), profiles::text("velkora_text_cancel_button"),
        undoing ? VelkoraDefaultOKPopupView::OkAnswer::Positive : VelkoraDefaultOKPopupView::OkAnswer::Destructive);
    if (!popup) return;
    const std::string name = VelkoraUserDetailsDisplayer::nameWithInitial(velkoraUser_.get());
    const char* title = index == 0 ? (blocked ? "velkora_text_unblock_user_title" : "velkora_text_block_user_title")
                                   : (reported ? "velkora_text_cancel_report_title" : "velkora_text_report_user_title");
    const char* message = index == 0
                              ? (blocked ? "velkora_text_unblock_user_message" : "velkora_text_block_user_message")
                              : (reported ? "velkora_text_cancel_report_message" : "velkora_text_report_user_message");
    if (popup->titleLabel()) popup->titleLabel()->setText(profiles::text(title));
    // The message names the user as nameWithInitial renders the name, the same as the header.
    if (popup->messageLable()) popup->messageLable()->setText(profiles::textWith(message, name));
    popup->setDelegate(
        std::static_pointer_cast<VelkoraDefaultOKPopupViewDelegate>(sharedAs<VelkoraOtherUserProfileViewController>()));
    popup->showInView(view().get());
    badUserPopup_ = popup;
}

void VelkoraOtherUserProfileViewController::popupOkTapped() {
    if (!velkoraUser_) return;
    // The flag moves at once; the server client puts it back if the service refuses.
    if (badUserClickedOption_ == 1) {
        // Toggles whichever flag the sheet chose and tells the server the new value; a report
        // leaves the feed repository alone.
        const bool now = !velkoraUser_->isReportedByCurrentUser();
        velkoraUser_->setIsReportedByCurrentUser(now);
        VelkoraServerApi::reportUser(velkoraUser_, now);
        showToast(now ? "velkora_text_reported_title" : "velkora_text_unreported_title");
    } else if (badUserClickedOption_ == 0) {
        const bool now = !velkoraUser_->isBlockedByCurrentUser();
        velkoraUser_->setIsBlockedByCurrentUser(now);
        VelkoraServerApi::blockUser(velkoraUser_, now);
        showToast(now ? "velkora_text_blocked_title" : "velkora_text_unblocked_title");
        // After a block or unblock the cached feed messages are reset.
        VelkoraFeedMessagesRepository::instance().resetRepository();
    }
}

void VelkoraOtherUserProfileViewController::showToast(const std::string& key) {
    showNotice(profiles::text(key));
}

void VelkoraOtherUserProfileViewController::showNotice(const std::string& said) {
    auto toast = VelkoraDefaultNotificationPopupView::initFromNib(said);
    // With no view yet the notice is dropped.
    if (toast && view()) toast->showInView(view().get());
}

} // namespace velkora
