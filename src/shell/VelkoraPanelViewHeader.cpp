// The sidebar's header: who uses the app (photo, name, town and three counts) or an invitation to sign up,
// and the slide that trades the menu table for the own-profile block.
#include <algorithm>
#include <cmath>

#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUserInternal.h"
#include "data/VelkoraUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Animation.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraPanelProfileViewFace.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraActivationGesturesHandler.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraMultiLineAutoSize.h"
#include "shell/VelkoraNetworkMark.h"
#include "shell/VelkoraPanelView.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraSidebarClasses.h"

namespace velkora {

namespace {

std::string localized(const std::string& key) {
    return foundation::Bundle::main().localizedString(key);
}

void setTitle(const std::shared_ptr<ui::Button>& button, const std::string& key) {
    if (button) button->setTitle(localized(key), ui::ControlStateNormal);
}

void setText(const std::shared_ptr<ui::Label>& label, const std::string& text) {
    if (label) label->setText(text);
}

void hide(const std::shared_ptr<ui::View>& view, bool hidden) {
    if (view) view->setHidden(hidden);
}

bool emailSignUpEnabled() {
    auto data = VelkoraAgentInternal::appDataOfInstance();
    return data && data->emailSignUpEnabled();
}

} // namespace

void VelkoraPanelView::styleHeader() {
    // Each names its network beside the network's mark, rather than two alike "Connect".
    dressAsNetworkButton(facebookConnectButton_.get(), SocialNetworkButton::Facebook);
    dressAsNetworkButton(twitterConnectButton_.get(), SocialNetworkButton::Twitter);
    setTitle(loginButton_, "velkora_text_login_button");
    setTitle(signUpButton_, "velkora_text_signup_button");
    setText(postsLabel_, localized("velkora_text_posts_title"));
    setText(followingLabel_, localized("velkora_text_following_title"));
    setText(followersLabel_, localized("velkora_text_followers_title"));
    updateScrollView();
    profileViewOrigY_ = profileScrollViewTopSpaceConstraint_ ? profileScrollViewTopSpaceConstraint_->constant() : 0;
    isProfileViewShown_ = true;
    updateWithVelkoraUser(VelkoraAgentInternal::instance().velkoraUser());
    hideProfileScreen();

    auto& customizer = VelkoraStyleSheetCustomizer::instance();
    customizer.customizeProfileNameLabel(nameLabel_.get(), kSidebarStyleScreen);
    customizer.customizeBackgroundView(backgroundImageView_.get(), kSidebarStyleScreen);
    customizer.customizeProfileLocationLabel(locationLabel_.get(), kSidebarStyleScreen);
    customizer.customizeUserPhotoFrameImage(userImageFrame_.get(), kSidebarStyleScreen);
    customizer.customizeFacebookConnectButton(facebookConnectButton_.get(), kSidebarStyleScreen);
    customizer.customizeTwitterConnectButton(twitterConnectButton_.get(), kSidebarStyleScreen);
    customizer.customizeLoginConnectButton(loginButton_.get(), kSidebarStyleScreen);
    customizer.customizeSignupConnectButton(signUpButton_.get(), kSidebarStyleScreen);
}

void VelkoraPanelView::updateWithVelkoraUser(const std::shared_ptr<VelkoraUserInternal>& user) {
    bool email = emailSignUpEnabled();
    if (user) {
        bool anonymous = user->isAnonymous();
        if (activityView_) activityView_->stopAnimating();
        hide(anonymousView_, !(anonymous && !email));
        hide(signUpAnonymousView_, !(anonymous && email));
        hide(usersDetailsView_, anonymous);
        setText(nameLabel_, VelkoraUserDetailsDisplayer::nameWithInitial(user.get()));
        setText(numPostsLabel_, std::to_string(user->numFeeds()));
        setText(numFollowersLabel_, std::to_string(user->numFollowers()));
        setText(numFollowingLabel_, std::to_string(user->numFollowing()));
        if (userImage_) {
            profiles::cropAsUserPhoto(*userImage_);
            userImage_->setImage(ui::Image::named("VelImg_UserThumbMediumNon.png"));
            auto info = VelkoraAgentInternal::instance().userInfo();
            if (user->hasPhoto(info ? info->userInfoSource() : 0)) {
                auto pixels = userImage_->getSizeInPixels();
                if (auto url = user->getSizedPhotoUrl(float(pixels.width), float(pixels.height)); url && !url->empty())
                    userImage_->getImage(*url);
            }
        }
        const auto& city = user->city();
        if (city && !city->empty()) {
            setText(locationLabel_, *city);
            // A label hidden for an earlier user without a town shows this one's.
            hide(locationLabel_, false);
        } else {
            hide(locationLabel_, true);
        }
    } else {
        hide(anonymousView_, email);
        hide(signUpAnonymousView_, !email);
        hide(usersDetailsView_, true);
        if (activityView_) activityView_->startAnimating();
    }
    if (profileBlock_) profileBlock_->updateWithVelkoraUser(user);

    std::string appName = VelkoraAppSettings::appName().value_or("");
    std::shared_ptr<ui::Label> filled;
    if (anonymousView_ && !anonymousView_->isHidden()) {
        filled = anonymousInvitationLabel_;
        setText(filled, foundation::format(localized("velkora_text_make_the_most"), appName));
    } else if (signUpAnonymousView_ && !signUpAnonymousView_->isHidden()) {
        filled = signUpAnonymousInvitationLabel_;
        setText(filled, foundation::format(localized("velkora_text_login_signup_message"), appName));
    } else {
        return;
    }
    if (filled) adjustFontSizeToFit(*filled);
    hideProfileScreen();
}

void VelkoraPanelView::updateScrollView() {
    if (!profileScrollView_) return;
    // The new block answers to whoever the current one answered to.
    auto delegate = profileBlockDelegate_;
    for (auto subview : std::vector<ui::ViewPtr>(profileScrollView_->subviews())) {
        std::vector<const ui::LayoutConstraint*> naming;
        for (auto& c : profileScrollView_->constraints())
            if (c->firstItem() == subview || c->secondItem() == subview) naming.push_back(c.get());
        for (auto* c : naming)
            profileScrollView_->removeConstraint(c);
        subview->removeFromSuperview();
    }
    profileView_.reset();
    profileBlock_ = VelkoraPanelProfileViewFace::make(false);
    if (!profileBlock_ || !profileBlock_->view()) return;
    profileBlock_->setDelegate(delegate);
    profileView_ = profileBlock_->view();
    profileScrollView_->addSubview(profileView_);
    ui::Size size = profileView_->bounds().size;
    if (isMenuMode_) {
        ui::Size box = profileScrollView_->bounds().size;
        profileView_->setFrame({0, 0, box.width, std::max(size.height, box.height)});
        profileScrollView_->setContentSize(profileView_->frame().size);
        profileScrollView_->layoutIfNeeded();
    } else {
        // The block is laid out in the width a person sees: the panel's own, and of a panel wider than the
        // menu only the menu's width, the host's screen covering the rest. Its edit button and switches at
        // its right stay in view either way.
        ui::Size box = profileScrollView_->bounds().size;
        double width = box.width > 0 ? box.width : size.width, x = 0;
        if (auto gestures = VelkoraActivationGesturesHandler::current()) {
            const double menu = gestures->adjustMenuWidth();
            if (menu > 0 && box.width > 0 && menu < box.width) {
                width = menu;
                if (!gestures->leftMenu()) x = box.width - menu;
            }
        }
        profileView_->setFrame({x, 0, width, size.height});
        profileView_->layoutIfNeeded();
        profileScrollView_->setContentSize({std::max(box.width, x + width), size.height});
    }
    profileBlock_->updateWithVelkoraUser(VelkoraAgentInternal::instance().velkoraUser());
}

void VelkoraPanelView::setProfileBlockDelegate(std::weak_ptr<VelkoraPanelProfileViewDelegate> delegate) {
    profileBlockDelegate_ = delegate;
    if (profileBlock_) profileBlock_->setDelegate(std::move(delegate));
}

void VelkoraPanelView::profileButtonClicked(ui::Control* /*sender*/) {
    if (isProfileViewShown_)
        hideProfileScreen();
    else
        showProfileScreen();
}

std::vector<std::shared_ptr<ui::View>> VelkoraPanelView::profileOverlayViews() const {
    std::vector<std::shared_ptr<ui::View>> views;
    for (const auto& c : {profileOverlayShadeBottomSpaceConstraint_, profileOverlayImageBottomSpaceConstraint_}) {
        if (!c) continue;
        // The constraint ties the panel's bottom to the view's: the view is the item that is not the panel.
        for (const auto& item : {c->firstItem(), c->secondItem()})
            if (item && item.get() != this) views.push_back(item);
    }
    return views;
}

// Closed, the block's shade rested at the panel's bottom and read as a cut-off footer: it shows only while
// the block is open.
void VelkoraPanelView::showProfileOverlay(bool shown) {
    for (const auto& v : profileOverlayViews())
        v->setHidden(!shown);
}

double VelkoraPanelView::profileSlide() const {
    auto delegate = delegate_.lock();
    return VelkoraUtils::heightAdjustedForInterfaceOrientation(sidebarScreenState()) -
           (delegate ? delegate->getPanelTopMargin() + delegate->getPanelBottomMargin() : 0);
}

// Open, the block stands at its place and the menu lies a panel's height below; hidden, the block lies a
// panel's height below and the menu at its place. Worked out from the state and the panel of now, never
// moved by a distance of another orientation: a block hidden in landscape stays wholly below a portrait
// panel.
void VelkoraPanelView::applyProfileBlockPlace(double slide) {
    if (profileButton_)
        profileButton_->setTransform(isProfileViewShown_ ? ui::AffineTransform::rotation(M_PI)
                                                         : ui::AffineTransform::identity());
    if (profileScrollViewTopSpaceConstraint_)
        profileScrollViewTopSpaceConstraint_->setConstant(profileViewOrigY_ + (isProfileViewShown_ ? 0 : slide));
    if (commandsTableTopSpaceConstraint_)
        commandsTableTopSpaceConstraint_->setConstant(profileViewOrigY_ + (isProfileViewShown_ ? slide : 0));
    for (auto& c : {profileOverlayImageBottomSpaceConstraint_, profileOverlayShadeBottomSpaceConstraint_})
        if (c) c->setConstant(isProfileViewShown_ ? -slide : 0);
    layoutIfNeeded();
}

void VelkoraPanelView::placeProfileBlock() {
    showProfileOverlay(isProfileViewShown_);
    applyProfileBlockPlace(profileSlide());
}

void VelkoraPanelView::showProfileScreen() {
    if (isProfileViewShown_) return;
    showProfileOverlay(true);
    const double d = profileSlide();
    isProfileViewShown_ = true;
    setUserInteractionEnabled(false);
    std::weak_ptr<VelkoraPanelView> weak = sharedAs<VelkoraPanelView>();
    ui::Animator::animate(
        0.5, [this, d] { applyProfileBlockPlace(d); },
        [weak](bool /*finished*/) {
            auto self = weak.lock();
            if (!self) return;
            self->updateScrollView();
            self->setUserInteractionEnabled(true);
        });
}

void VelkoraPanelView::hideProfileScreen() {
    if (!isProfileViewShown_) return;
    showProfileOverlay(false);
    const double d = profileSlide();
    isProfileViewShown_ = false;
    setUserInteractionEnabled(false);
    std::weak_ptr<VelkoraPanelView> weak = sharedAs<VelkoraPanelView>();
    ui::Animator::animate(
        0.5, [this, d] { applyProfileBlockPlace(d); },
        [weak](bool /*finished*/) {
            // However the slide ended, the panel takes touches again.
            if (auto self = weak.lock()) self->setUserInteractionEnabled(true);
        });
}

} // namespace velkora
