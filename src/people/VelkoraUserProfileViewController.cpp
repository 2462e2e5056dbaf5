/*
 * Shows the signed-in user's own profile. An anonymous user sees invitations: social connect
 * buttons, or login and sign-up when email sign-up is enabled. A named user sees the details and a
 * panel block, which is rebuilt on every layout pass. Session notifications lead to
 * updateWithVelkoraUser, which redraws the screen. A Facebook or Twitter connect runs from the
 * connector to its details, then through the sign-up helper to the server, with a spinner until
 * the answer. Sign-out first asks in a confirm popup, whose OK runs the helper's sign-out for the
 * remembered origin. Every move to another screen goes through pushScreen, which passes the
 * feature tab delegate on.
 */
#include "people/VelkoraUserProfileViewController.h"

#include <algorithm>

#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "data/VelkoraUserInfo.h"
#include "people/VelkoraEditAboutViewController.h"
#include "people/VelkoraPanelProfileView.h"
#include "people/VelkoraUserListViewController.h"
#include "people/VelkoraUserSettingsViewController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraScreenRegistry.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraAccountScreenSupport.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraMultiLineAutoSize.h"
#include "shell/VelkoraNetworkMark.h"
#include "shell/VelkoraProfileSupport.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraTwitterConnector.h"
#include "social/VelkoraUserSignUpHelper.h"

namespace velkora {

namespace {
VelkoraAgentInternal& session() {
    return VelkoraAgentInternal::instance();
}
// False while the session has no app data yet.
bool emailSignUp() {
    auto data = session().appData();
    return data && data->emailSignUpEnabled();
}
} // namespace

std::shared_ptr<VelkoraUserProfileViewController> VelkoraUserProfileViewController::initFromNib() {
    // The people view classes are registered before the screen is constructed, so its nib can find
    // them.
    profiles::registerPeopleViewClasses();
    return std::shared_ptr<VelkoraUserProfileViewController>(new VelkoraUserProfileViewController());
}

VelkoraUserProfileViewController::~VelkoraUserProfileViewController() {
    VelkoraServerApi::clearUserDelegate(this);
    // Takes the panel block out of the scroll view it was added to.
    if (profileView_) profileView_->removeFromSuperview();
}

void VelkoraUserProfileViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("userDetailsView", userDetailsView_);
    b.outlet("detailsScrollView", detailsScrollView_);
    b.outlet("userNameTitleLabel", userNameTitleLabel_);
    b.outlet("nameLabel", nameLabel_);
    b.outlet("locationLabel", locationLabel_);
    b.outlet("numPostsLabel", numPostsLabel_);
    b.outlet("numFollowersLabel", numFollowersLabel_);
    b.outlet("numFollowingLabel", numFollowingLabel_);
    b.outlet("postsLabel", postsLabel_);
    b.outlet("followersLabel", followersLabel_);
    b.outlet("followingLabel", followingLabel_);
    b.outlet("userImage", userImage_);
    b.outlet("userImageFrame", userImageFrame_);
    b.outlet("anonymousView", anonymousView_);
    b.outlet("anonymousInvitationLabel", anonymousInvitationLabel_);
    b.outlet("facebookConnectButton", facebookConnectButton_);
    b.outlet("twitterConnectButton", twitterConnectButton_);
    b.outlet("signUpAnonymousView", signUpAnonymousView_);
    b.outlet("signUpAnonymousInvitationLabel", signUpAnonymousInvitationLabel_);
    b.outlet("loginButton", loginButton_);
    b.outlet("signUpButton", signUpButton_);
    // Both list buttons open the list for velkoraUser_, while Posts uses the session's current
    // user.
    b.action("followersClicked:", [this](ui::Control*) {
        pushScreen(VelkoraFavoriteUserListViewController::initWithUser(velkoraUser_, true));
    });
    b.action("followingClicked:", [this](ui::Control*) {
        pushScreen(VelkoraFavoriteUserListViewController::initWithUser(velkoraUser_, false));
    });
    b.action("postsClicked:",
             [this](ui::Control*) { pushFeature("userPosts", foundation::Value::object(session().velkoraUser())); });
    b.action("loginClicked:", [this](ui::Control*) { pushFeature("login"); });
    b.action("signUpClicked:", [this](ui::Control*) { pushFeature("signup"); });
    b.action("facebookConnectClicked:", [this](ui::Control*) { fbConnectClickedInView(view().get()); });
    b.action("twitterConnectClicked:", [this](ui::Control*) { twConnectClickedInView(view().get()); });
}

void VelkoraUserProfileViewController::viewDidLoad() {
    // The style identifier is set before the base class loads.
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    if (userImage_) {
        userImage_->layer().setCornerRadius(7.0);
        userImage_->setClipsToBounds(true);
    }
    // Neither network counts as connected until a connect notification arrives.
    isFacebookConnected_ = isTwitterConnected_ = false;
    // Each connect button names its network beside its mark, rather than two alike "Connect".
    dressAsNetworkButton(facebookConnectButton_.get(), SocialNetworkButton::Facebook);
    dressAsNetworkButton(twitterConnectButton_.get(), SocialNetworkButton::Twitter);
    if (loginButton_) loginButton_->setTitle(profiles::text("velkora_text_login_button"));
    if (signUpButton_) signUpButton_->setTitle(profiles::text("velkora_text_signup_button"));
    if (postsLabel_) postsLabel_->setText(profiles::text("velkora_text_posts_title"));
    if (followingLabel_) followingLabel_->setText(profiles::text("velkora_text_following_title"));
    if (followersLabel_) followersLabel_->setText(profiles::text("velkora_text_followers_title"));
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeUserPhotoFrameImage(userImageFrame_.get(), kScreenId);
    style.customizeProfileNameLabel(nameLabel_.get(), kScreenId);
    style.customizeProfileLocationLabel(locationLabel_.get(), kScreenId);
    style.customizeFacebookConnectButton(facebookConnectButton_.get(), kScreenId);
    style.customizeTwitterConnectButton(twitterConnectButton_.get(), kScreenId);
    style.customizeLoginConnectButton(loginButton_.get(), kScreenId);
    style.customizeSignupConnectButton(signUpButton_.get(), kScreenId);
    // Hidden until a user who is not anonymous is shown.
    if (detailsScrollView_) detailsScrollView_->setHidden(true);

    // Observers hold only a weak pointer, so a notification arriving after the screen is gone does
    // nothing.
    std::weak_ptr<VelkoraUserProfileViewController> weak = sharedAs<VelkoraUserProfileViewController>();
    // `observe` is used only within this method; each observer keeps its own copy of the weak
    // pointer and of the handler.
    auto observe = [&](const char* name, std::function<void(VelkoraUserProfileViewController&)> f) {
        observers_.emplace_back(name, nullptr, [weak, f](const foundation::Notification&) {
            if (auto s = weak.lock()) f(*s);
        });
    };
    // The argument is the network: 1 sets the Facebook flag in didConnect, and any other value
    // sets the Twitter flag.
    observe("VelkoraTwitterConnectedNotification", [](auto& s) { s.didConnect(2); });
    observe("VelkoraFacebookConnectedNotification", [](auto& s) { s.didConnect(1); });
    // A user received and a user not received both refresh from the session; a null user leads to
    // the invitation views and a spinner.
    for (const char* name : {"VelkoraUserDataReceived", VelkoraAgentInternal::kUserDataNotReceivedNotification})
        observe(name, [](auto& s) {
            s.velkoraUser_ = session().velkoraUser();
            s.updateWithVelkoraUser(s.velkoraUser_);
        });
    // Redraws from the session's user without storing it in velkoraUser_.
    observe("VelkoraChangedFollowingNotification", [](auto& s) { s.updateWithVelkoraUser(session().velkoraUser()); });
    observe("VelkoraDidResetUser", [](auto& s) {
        // A sign-out question about the account that just went is no question any more.
        if (auto open = s.signoutPopup_.lock()) open->close();
        s.signoutPopup_.reset();
        // Zero marks that no sign-out is pending; the spinner sits on the sign-up invitation while
        // the new user is awaited.
        s.pendingSignout_ = 0;
        s.startSpinnerAt(s.signUpAnonymousView_.get());
    });
}

void VelkoraUserProfileViewController::viewDidLayoutSubviews() {
    VelkoraGeneralFeatureViewController::viewDidLayoutSubviews();
    // A new block for every pass; making it must not ask for another pass.
    if (buildingBlock_ || !detailsScrollView_) return;
    buildingBlock_ = true;
    // Iterates a copy, because removing a subview changes the list being walked.
    for (const auto& sub : std::vector<ui::ViewPtr>(detailsScrollView_->subviews()))
        sub->removeFromSuperview();
    auto block = VelkoraPanelProfileView::initFromNibWithMessages(true);
    if (block) {
        ++blocksBuilt_;
        block->setDelegate(
            std::static_pointer_cast<VelkoraPanelProfileViewDelegate>(sharedAs<VelkoraUserProfileViewController>()));
        profileView_ = block;
        // The block spans the list it sits in (a tablet's readable column, a sidebar's width); the screen's
        // width stands in only before the list has one.
        const ui::Rect screen = ui::Screen::main().bounds();
        const bool portrait = ui::Application::instance().statusBarOrientation() <= 2;
        const double listWidth = detailsScrollView_->bounds().width();
        // Example: a scroll view not yet sized in landscape, on a screen of 320 by 568, gives a
        // width of 568.
        const double width = listWidth > 0 ? listWidth : portrait ? screen.width() : screen.height();
        // The block is at least as tall as the scroll view; a block of 400 in a view of 600
        // becomes 600 tall.
        const double height = std::max(block->frame().height(), detailsScrollView_->bounds().height());
        block->setFrame({0, 0, width, height});
        // In a column narrower than the screen the rows' edges are the column's own, and the bio's box lines
        // up with them; across a phone the rows run to the screen's edges and the box keeps its margin.
        if (width < (portrait ? screen.width() : screen.height())) block->setBioSideInset(0);
        detailsScrollView_->addSubview(block);
        detailsScrollView_->setContentSize({width, height});
    }
    // Filled after it is placed, so the new block shows the current user.
    updateWithVelkoraUser(session().velkoraUser());
    if (profileView_) profileView_->layoutIfNeeded();
    // Cleared only after layoutIfNeeded, so layout triggered by this pass cannot build another
    // block.
    buildingBlock_ = false;
}

void VelkoraUserProfileViewController::updateWithVelkoraUser(const std::shared_ptr<VelkoraUserInternal>& user) {
    if (userNameTitleLabel_) userNameTitleLabel_->setText(profiles::text("velkora_text_my_profile_title_label"));
    const bool e = emailSignUp();
    if (nameLabel_) VelkoraAppSettings::setLeadingColor(*nameLabel_);
    // With no user yet, email sign-up decides which invitation is visible: with it the sign-up
    // view, without it the connect view. The details stay hidden, and the spinner covers the
    // content.
    if (!user) {
        if (anonymousView_) anonymousView_->setHidden(e);
        if (signUpAnonymousView_) signUpAnonymousView_->setHidden(!e);
        if (userDetailsView_) userDetailsView_->setHidden(true);
        if (detailsScrollView_) detailsScrollView_->setHidden(true);
        startSpinnerAt(velkoraContentView().get());
    } else {
        const bool a = user->isAnonymous();
        stopSpinner();
        // Example: anonymous without email sign-up shows only the connect view; anonymous with it
        // shows only the sign-up view; a named user shows neither, only the details.
        if (anonymousView_) anonymousView_->setHidden(!(a && !e));
        if (signUpAnonymousView_) signUpAnonymousView_->setHidden(!(a && e));
        if (userDetailsView_) userDetailsView_->setHidden(a);
        if (detailsScrollView_) detailsScrollView_->setHidden(a);
        if (nameLabel_) nameLabel_->setText(VelkoraUserDetailsDisplayer::nameWithInitial(user.get()));
        if (numPostsLabel_) numPostsLabel_->setText(std::to_string(user->numFeeds()));
        if (numFollowersLabel_) numFollowersLabel_->setText(std::to_string(user->numFollowers()));
        if (numFollowingLabel_) numFollowingLabel_->setText(std::to_string(user->numFollowing()));
        if (userImage_) profiles::showUserPhoto(*userImage_, user);
        if (locationLabel_) {
            // Without a city the label goes for the screen's life.
            if (user->city().value_or("").empty())
                locationLabel_->removeFromSuperview();
            else
                locationLabel_->setText(*user->city());
        }
    }
    if (profileView_) profileView_->updateWithVelkoraUser(user);
    const std::string app = VelkoraAppSettings::appName().value_or("");
    // At most one invitation is visible, and only that one is filled with text and fitted.
    if (anonymousView_ && !anonymousView_->isHidden() && anonymousInvitationLabel_) {
        anonymousInvitationLabel_->setText(profiles::textWith("velkora_text_make_the_most", app));
        adjustFontSizeToFit(*anonymousInvitationLabel_);
    } else if (signUpAnonymousView_ && !signUpAnonymousView_->isHidden() && signUpAnonymousInvitationLabel_) {
        signUpAnonymousInvitationLabel_->setText(profiles::textWith("velkora_text_login_signup_message", app));
        adjustFontSizeToFit(*signUpAnonymousInvitationLabel_);
    }
}

bool VelkoraUserProfileViewController::isSpinning() const {
    return activityView_ && activityView_->isAnimating();
}

void VelkoraUserProfileViewController::startSpinnerAt(ui::View* at) {
    // A running spinner is kept as it is; a stopped one is replaced, and the old one stays hidden
    // in the view because it hides when stopped.
    if (isSpinning() || !at || !view()) return;
    activityView_ = ui::ActivityIndicatorView::create();
    activityView_->setHidesWhenStopped(true);
    // The spinner is centred on the target's centre, converted into this screen's view
    // coordinates.
    activityView_->setCenter(at->convertPointToView(at->bounds().center(), view().get()));
    activityView_->startAnimating();
    view()->addSubview(activityView_);
}

void VelkoraUserProfileViewController::stopSpinner() {
    if (activityView_) activityView_->stopAnimating();
}

VelkoraUserSignUpHelper& VelkoraUserProfileViewController::signUpHelper() {
    // Made on first use and kept, so isConnecting reflects the same helper.
    if (!userSignUpHelper_) userSignUpHelper_ = VelkoraUserSignUpHelper::create();
    return *userSignUpHelper_;
}

// A second tap while a connection runs starts nothing: the running one ends with its own answer.
bool VelkoraUserProfileViewController::isConnecting() const {
    return userSignUpHelper_ && userSignUpHelper_->isConnecting();
}

void VelkoraUserProfileViewController::fbConnectClickedInView(ui::View* at) {
    if (isConnecting()) return;
    auto connector = session().fbConnector();
    // Without a connector nothing starts, not even the spinner.
    if (!connector) return;
    if (at) startSpinnerAt(at);
    std::weak_ptr<VelkoraUserProfileViewController> weak = sharedAs<VelkoraUserProfileViewController>();
    connector->connectWithDelegate(VelkoraConnectorTarget::make(sharedAs<VelkoraUserProfileViewController>(),
                                                                [weak](const foundation::Value& details) {
                                                                    if (auto s = weak.lock()) s->fbConnected(details);
                                                                }));
}

void VelkoraUserProfileViewController::fbConnected(const foundation::Value& details) {
    // Null details end the attempt with only the spinner stopped.
    if (details.isNull()) {
        stopSpinner();
        return;
    }
    connectWithDetails(details, 2);
}

void VelkoraUserProfileViewController::twConnectClickedInView(ui::View* at) {
    if (!VelkoraTwitterConnector::isTwitterEnabled()) {
        auto popup = VelkoraDefaultOKPopupView::initFromNib(profiles::text("velkora_text_ok_button"));
        // Without a view to show it in, the popup is not shown.
        if (!popup || !at) return;
        if (popup->titleLabel()) popup->titleLabel()->setText(profiles::text("velkora_text_twitter_connect_title"));
        if (popup->messageLable())
            popup->messageLable()->setText(profiles::text("velkora_text_twitter_no_accounts_message"));
        const ui::Size block = profileView_ ? profileView_->frame().size : at->bounds().size;
        const ui::Size body = popup->toplevelView() ? popup->toplevelView()->frame().size : ui::Size{};
        // Centred within the block; a block of 320 by 480 and a popup of 280 by 160 put it at (20,
        // 160).
        popup->showInViewAtPosition(at, {(block.width - body.width) * 0.5, (block.height - body.height) * 0.5}, false);
        return;
    }
    if (isConnecting()) return;
    auto connector = session().twitterConnector();
    if (!connector) return;
    if (at) startSpinnerAt(at);
    std::weak_ptr<VelkoraUserProfileViewController> weak = sharedAs<VelkoraUserProfileViewController>();
    connector->getUserDetailsWithView(at, VelkoraConnectorTarget::make(sharedAs<VelkoraUserProfileViewController>(),
                                                                       [weak](const foundation::Value& details) {
                                                                           if (auto s = weak.lock())
                                                                               s->twitterGotUserDetails(details);
                                                                       }));
}

void VelkoraUserProfileViewController::twitterGotUserDetails(const foundation::Value& details) {
    if (details.isNull()) {
        stopSpinner();
        return;
    }
    connectWithDetails(details, 3);
}

// The method number goes to the helper and, on failure, to the failure message; success only stops
// the spinner and leaves the redraw to the observers.
void VelkoraUserProfileViewController::connectWithDetails(const foundation::Value& details, int32_t method) {
    std::weak_ptr<VelkoraUserProfileViewController> weak = sharedAs<VelkoraUserProfileViewController>();
    signUpHelper().connectServerWithDetails(details, 0, method, false, true,
                                            VelkoraCallback::make(
                                                sharedAs<VelkoraUserProfileViewController>(),
                                                [weak](const foundation::Value&) {
                                                    if (auto s = weak.lock()) s->stopSpinner();
                                                },
                                                [weak, method](const foundation::ErrorPtr& error) {
                                                    if (auto s = weak.lock()) s->connectFailed(method, error);
                                                }));
}

// The block keeps its Connect, and the screen says why nothing changed.
void VelkoraUserProfileViewController::connectFailed(int32_t method, const foundation::ErrorPtr& error) {
    stopSpinner();
    account::tellConnectFailed(viewIfLoaded(), method, error);
}
// Failures of a sign-out or disconnect stop the spinner and say nothing more.
void VelkoraUserProfileViewController::requestFailed(const foundation::ErrorPtr&) {
    stopSpinner();
}

// The helper that made the connect announces it; this screen only redraws.
void VelkoraUserProfileViewController::didConnect(int network) {
    // Redraws first, then marks the network as connected; any network other than 1 sets the
    // Twitter flag.
    updateWithVelkoraUser(session().velkoraUser());
    (network == 1 ? isFacebookConnected_ : isTwitterConnected_) = true;
}

void VelkoraUserProfileViewController::fbSignoutClickedInView(ui::View* at) {
    showSignoutPopup(1, "Facebook", at);
}
void VelkoraUserProfileViewController::twSignoutClickedInView(ui::View* at) {
    showSignoutPopup(2, "Twitter", at);
}
void VelkoraUserProfileViewController::emailSignoutClickedInView(ui::View* at) {
    showSignoutPopup(3, "Email", at);
}

// The origin and the tapped view are remembered for OK; the view and the popup are held weakly, so
// a closed popup or a removed view is not kept alive.
void VelkoraUserProfileViewController::showSignoutPopup(int origin, const std::string& service, ui::View* at) {
    auto popup = VelkoraDefaultOKPopupView::initFromNibCancel(profiles::text("velkora_text_confirm_yes_button"),
                                                              profiles::text("velkora_text_cancel_button"),
        VelkoraDefaultOKPopupView::OkAnswer::Destructive);
    if (!popup) return;
    if (popup->titleLabel()) popup->titleLabel()->setText(profiles::text("velkora_text_sign_out_title"));
    if (popup->messageLable())
        popup->messageLable()->setText(profiles::signoutQuestion(service));
    popup->setDelegate(
        std::static_pointer_cast<VelkoraDefaultOKPopupViewDelegate>(sharedAs<VelkoraUserProfileViewController>()));
    // Set before the popup is shown, because OK reads it.
    pendingSignout_ = origin;
    signoutView_ = at ? at->sharedView() : nullptr;
    popup->showInWindowFor(view().get());
    signoutPopup_ = popup;
}

void VelkoraUserProfileViewController::popupOkTapped() {
    // The spinner appears only if the tapped view still exists.
    if (auto at = signoutView_.lock()) startSpinnerAt(at.get());
    signoutFrom(pendingSignout_);
}

// The sign-out or disconnect, and its local half, belong to the sign-up helper, which lives until the
// answer: Back meanwhile loses nothing. This screen only shows the result while it is there.
void VelkoraUserProfileViewController::signoutFrom(int origin) {
    // Records which sign-out is running.
    signoutOrigin_ = origin;
    // Errors come back through the screen reference passed to the callback and end in
    // requestFailed.
    VelkoraUserSignUpHelper::signOutOrDisconnectShownBy<VelkoraUserProfileViewController>(
        origin, sharedAs<VelkoraUserProfileViewController>(),
        [](VelkoraUserProfileViewController& s, const foundation::ErrorPtr& error) { s.requestFailed(error); });
}

void VelkoraUserProfileViewController::userSignedOut(const foundation::Value&) {
    stopSpinner();
    isFacebookConnected_ = isTwitterConnected_ = false;
    // A full sign-out leaves this screen for the panel, when there is a container to go back to.
    if (auto container = featureTabDelegate()) container->backToPanel();
}

void VelkoraUserProfileViewController::userDisconnectedFacebook(const foundation::Value&) {
    stopSpinner();
    isFacebookConnected_ = false;
    // A disconnect keeps the screen and redraws it without that network.
    updateWithVelkoraUser(session().velkoraUser());
}

void VelkoraUserProfileViewController::userDisconnectedTwitter(const foundation::Value&) {
    stopSpinner();
    isTwitterConnected_ = false;
    updateWithVelkoraUser(session().velkoraUser());
}

void VelkoraUserProfileViewController::privateModeSwitchedValue(bool on) {
    auto record = session().userInfo();
    if (!record) return;
    // The switch's value is stored inverted: on stores false as private mode.
    record->setIsPrivateMode(!on);
    // Kept at once: a switch the next start forgot would publish what the user made private.
    session().saveUserInfo();
}

void VelkoraUserProfileViewController::editAboutClicked() {
    auto editor = VelkoraEditAboutViewController::create();
    editor->setFeatureTabDelegate(featureTabDelegate());
    // Presented through the navigation controller when there is one, otherwise by this screen.
    if (auto* nav = navigationController())
        nav->presentViewController(editor, true);
    else
        presentViewController(editor, true);
}

void VelkoraUserProfileViewController::settingsClicked() {
    // The screen is made by name; a null result is ignored by pushScreen.
    auto screen = VelkoraScreenRegistry::instance().makeScreen("settings");
    // The settings screen hands its sign-outs and changes back to this screen.
    if (auto settings = std::dynamic_pointer_cast<VelkoraUserSettingsViewController>(screen))
        settings->setDelegate(
            std::static_pointer_cast<VelkoraPanelProfileViewDelegate>(sharedAs<VelkoraUserProfileViewController>()));
    pushScreen(screen);
}

void VelkoraUserProfileViewController::messagesClicked(const std::string& title) {
    pushFeature("inbox", foundation::Value(title));
}

void VelkoraUserProfileViewController::pushFeature(const std::string& name, foundation::Value object1) {
    // The value is passed to the new screen under the key "object1".
    pushScreen(VelkoraScreenRegistry::instance().makeScreen(
        name, foundation::Value(foundation::Dictionary{{"object1", std::move(object1)}})));
}

void VelkoraUserProfileViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen) {
    // A null screen is skipped, and outside a navigation controller nothing is pushed.
    if (!screen) return;
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(featureTabDelegate());
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

} // namespace velkora
