#include "shell/VelkoraViewController.h"

#include <algorithm>
#include <cmath>

#include "data/VelkoraAppData.h"
#include "data/VelkoraAppDealsRepository.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraMessageInternal.h"
#include "data/VelkoraUserInternal.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/UiNotifications.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraChatsRepository.h"
#include "session/VelkoraNavControllerViewController.h"
#include "session/VelkoraScreenRegistry.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraActivationGesturesHandler.h"
#include "shell/VelkoraBarPlacement.h"
#include "shell/VelkoraChatPartnerScreen.h"
#include "shell/VelkoraMessageNotificationView.h"
#include "shell/VelkoraSidebarClasses.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraTwitterConnector.h"

namespace velkora {

namespace {

std::shared_ptr<VelkoraActivationGesturesHandler> gestures() {
    return VelkoraActivationGesturesHandler::current();
}

int orientation() {
    return ui::Application::instance().statusBarOrientation();
}

bool belowSeven() {
    return ui::Device::current().compareSystemVersion("7.0") < 0;
}

} // namespace

std::shared_ptr<VelkoraViewController> VelkoraViewController::initWithMode(bool usingPopover) {
    registerSidebarClasses();
    auto controller = std::make_shared<VelkoraViewController>();
    controller->usingPopover_ = usingPopover;
    controller->isMenuMode_ = false;
    controller->isTopPanelViewHidden_ = true;
    return controller;
}

std::shared_ptr<VelkoraViewController>
VelkoraViewController::initFromNibWithNavController(const std::shared_ptr<ui::NavigationController>& navController,
                                                    bool showVelkoraNavBar,
                                                    std::shared_ptr<ui::NavigationController>* made) {
    registerSidebarClasses();
    auto controller = std::make_shared<VelkoraViewController>();
    controller->isMenuMode_ = true;
    controller->isTopPanelViewHidden_ = !showVelkoraNavBar && navController != nullptr;
    if (navController) {
        controller->setVelkoraNavController(navController, false);
    } else {
        auto nav = ui::NavigationController::create(controller);
        nav->setNavigationBarHidden(true);
        nav->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin |
                                         ui::AutoresizingFlexibleHeight);
        nav->view()->setClipsToBounds(true);
        controller->view()->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleHeight);
        controller->setVelkoraNavController(nav, true);
        if (made) *made = nav;
    }
    return controller;
}

VelkoraViewController::~VelkoraViewController() {
    observers_.clear();
    if (auto fb = VelkoraAgentInternal::instance().fbConnector()) fb->removeDelegate(this);
    if (auto tw = VelkoraAgentInternal::instance().twitterConnector()) tw->removeDelegate(this);
    VelkoraServerApi::clearUserDelegate(this);
    if (panelView_) panelView_->removeFromSuperview();
    if (welcomePopupTimer_) welcomePopupTimer_->invalidate();
    if (welcomeCloseTimer_) welcomeCloseTimer_->invalidate();
    // Its timer goes with this controller: the popup would otherwise stay over the host for good.
    if (auto popup = welcomePopup_.lock()) popup->close();
    clearSignUpHelper();
}

void VelkoraViewController::setVelkoraNavController(const std::shared_ptr<ui::NavigationController>& nav,
                                                    bool isKitNavController) {
    // The popover holds the stack it shows the menu in, and the stack holds the menu: held here as well, the
    // two would keep each other once the popover was dismissed.
    const bool held = isKitNavController && !usingPopover_;
    velkoraNavController_ = held ? nav : nullptr;
    hostNavController_ = held ? nullptr : nav;
    isKitNavController_ = isKitNavController;
    // The navigation controller may have loaded this view before it was handed over; its frame follows
    // the layout from now on.
    if (isViewLoaded() && nav) updateOrientation();
}

void VelkoraViewController::setVelkoraNavController(std::shared_ptr<ui::NavigationController> nav) {
    bool kit = std::dynamic_pointer_cast<VelkoraNavControllerViewController>(nav) != nullptr;
    setVelkoraNavController(nav, kit);
}

void VelkoraViewController::registerInterfaceBindings(ui::InterfaceBindings& bindings) {
    bindings.outlet("panelView", panelView_);
    bindings.outlet("poweredByView", poweredByView_);
    bindings.outlet("backgroundImageView", backgroundImageView_);
    bindings.outlet("topPanelView", topPanelView_);
    bindings.outlet("topPanelLabel", topPanelLabel_);
    bindings.outlet("topPanelAppButton", topPanelAppButton_);
    bindings.outlet("topPanelBackButton", topPanelBackButton_);
    bindings.outlet("topPanelAboveNavBarView", topPanelAboveNavBarView_);
    bindings.outlet("topPanelNavBarImageView", topPanelNavBarImageView_);
    bindings.outlet("topPanelViewTopSpaceConstraint", topPanelViewTopSpaceConstraint_);
    bindings.outlet("panelViewTopSpaceConstraint", panelViewTopSpaceConstraint_);
    bindings.outlet("panelViewLeadingSpaceConstraint", panelViewLeadingSpaceConstraint_);
    bindings.outlet("panelViewBottomSpaceConstraint", panelViewBottomSpaceConstraint_);
    bindings.outlet("panelViewWidthConstraint", panelViewWidthConstraint_);
    bindings.action("appButtonClicked:", this, &VelkoraViewController::appButtonClicked);
    bindings.action("topPanelBackClicked:", this, &VelkoraViewController::topPanelBackClicked);
    bindings.action("postsClicked:", this, &VelkoraViewController::postsClicked);
    bindings.action("followersClicked:", this, &VelkoraViewController::followersClicked);
    bindings.action("followingClicked:", this, &VelkoraViewController::followingClicked);
    bindings.action("facebookConnectClicked:", this, &VelkoraViewController::facebookConnectClicked);
    bindings.action("twitterConnectClicked:", this, &VelkoraViewController::twitterConnectClicked);
    bindings.action("loginClicked:", this, &VelkoraViewController::loginClicked);
    bindings.action("signUpClicked:", this, &VelkoraViewController::signUpClicked);
}

void VelkoraViewController::observe(const char* name, const void* object, Handler handler) {
    std::weak_ptr<VelkoraViewController> weak = std::static_pointer_cast<VelkoraViewController>(shared_from_this());
    observers_.emplace_back(name, object, [weak, handler = std::move(handler)](const foundation::Notification& n) {
        if (auto self = weak.lock()) handler(*self, n);
    });
}

// ---- Loading

void VelkoraViewController::viewDidLoad() {
    origPanelViewTopConstraintConstant_ = -1;
    setPreferredContentSize({270, 460});
    isFacebookConnected_ = isTwitterConnected_ = false;

    const void* chats = &VelkoraChatsRepository::instance();
    observe("VelkoraNewMessagesNotification", chats, &VelkoraViewController::gotNewMessages);
    observe("VelkoraMessagesGotChats", chats, &VelkoraViewController::chatsLoaded);
    observe("VelkoraTwitterConnectedNotification", nullptr, &VelkoraViewController::didConnectTwitter);
    observe("VelkoraFacebookConnectedNotification", nullptr, &VelkoraViewController::didConnectFacebook);
    observe("VelkoraChangedFollowingNotification", nullptr,
            [](VelkoraViewController& self, const foundation::Notification&) {
                if (self.panelView_)
                    self.panelView_->updateWithVelkoraUser(VelkoraAgentInternal::instance().velkoraUser());
            });
    observe("VelkoraDidResetUser", nullptr, [](VelkoraViewController& self, const foundation::Notification&) {
        // The header shows the account now on the device at once, as the record knows it, while its data
        // is on the way.
        if (self.panelView_) self.panelView_->updateWithVelkoraUser(VelkoraAgentInternal::instance().velkoraUser());
        auto anchor = self.panelView_ ? self.panelView_->signUpAnonymousView() : nullptr;
        if (anchor)
            self.startActivityIndicatorIfNeedAtPoint(
                anchor->convertPointToView(anchor->bounds().center(), self.view().get()), self.view().get());
    });
    // Only the editor this menu opened is closed here: one that a screen of the menu presented (the own
    // profile's) closes itself, and the screen under it stays.
    observe("VelkoraUserAboutPopupClosedNotification", nullptr,
            [](VelkoraViewController& self, const foundation::Notification&) {
                auto nav = self.velkoraNavController();
                auto top = nav ? nav->topViewController() : nullptr;
                if (top && std::string_view(top->className()) == "VelkoraEditAboutViewController")
                    self.closeFeatureScreenWithGestureAnimation(false);
            });
    observe("VelkoraAppDataReceived", nullptr,
            [](VelkoraViewController& self, const foundation::Notification&) { self.internalLoading(false); });
    // The header stops waiting when the data did not come either: it shows the account as the record
    // knows it until a later request brings the rest.
    for (const char* name : {"VelkoraUserDataReceived", VelkoraAgentInternal::kUserDataNotReceivedNotification})
        observe(name, nullptr, [](VelkoraViewController& self, const foundation::Notification&) {
            self.updateWithVelkoraUser(VelkoraAgentInternal::instance().velkoraUser());
        });
    observe("VelkoraNotificationWasDeactivated", nullptr, &VelkoraViewController::velkoraWasDeactivated);
    // The welcome hint says how to open the sidebar: once it is open the hint has nothing more to say.
    observe("VelkoraNotificationWasActivated", nullptr,
            [](VelkoraViewController& self, const foundation::Notification&) {
                if (auto popup = self.welcomePopup_.lock()) popup->close();
            });
    observe(ui::kApplicationDidChangeStatusBarOrientationNotification, nullptr,
            [](VelkoraViewController& self, const foundation::Notification&) {
                self.updateOrientation();
                if (auto g = gestures()) g->orientationDidChange();
            });

    // The host's window, not whichever is key: a question of the kit's may be on show, in a window of its
    // own with no screens, and the menu in the host's stack would never find the host's bar to stand under.
    if (auto host = VelkoraAgentInternal::hostWindow()) origRootViewController_ = host->rootViewController();
    if (!isMenuMode_ && !usingPopover_)
        setCurrentSidebarController(std::static_pointer_cast<VelkoraViewController>(shared_from_this()));
    if (panelViewTopSpaceConstraint_) origPanelViewTopConstraintConstant_ = panelViewTopSpaceConstraint_->constant();

    if (panelView_)
        panelView_->setDelegate(std::static_pointer_cast<VelkoraPanelViewDelegate>(
            std::static_pointer_cast<VelkoraViewController>(shared_from_this())));
    if (auto g = gestures()) {
        double width = panelView_ ? panelView_->frame().size.width : 0;
        g->setMenuWidth(width);
        g->setMenuWidthLandscape(width);
        if (VelkoraAgentInternal::instance().userPausedSwipe() || g->userPaused())
            g->pause();
        else
            g->start();
    }

    auto& customizer = VelkoraStyleSheetCustomizer::instance();
    customizer.customizeBackgroundView(backgroundImageView_.get(), kSidebarStyleScreen);
    customizer.customizeAppButton(topPanelAppButton_.get(), kSidebarStyleScreen);
    customizer.customizeNavbarView(topPanelAboveNavBarView_.get(), kSidebarStyleScreen);
    customizer.customizeNavBarImageView(topPanelNavBarImageView_.get(), kSidebarStyleScreen);
    customizer.customizeScreenTitleLabel(topPanelLabel_.get(), kSidebarStyleScreen);

    internalLoading(true);

    double delay = VelkoraAppSettings::welcomePopupDelay();
    if (delay > 0) {
        std::weak_ptr<VelkoraViewController> weak = std::static_pointer_cast<VelkoraViewController>(shared_from_this());
        welcomePopupTimer_ = foundation::Timer::scheduled(delay, false, [weak](foundation::Timer&) {
            if (auto self = weak.lock()) self->popupDelayElapsed();
        });
    } else {
        showNotificationAboutVelkora();
    }
}

void VelkoraViewController::viewWillAppear(bool /*animated*/) {
    updateTopPanelBack();
}

void VelkoraViewController::viewDidAppear(bool /*animated*/) {
    if (ui::Device::current().compareSystemVersion("7.0") >= 0) setNeedsStatusBarAppearanceUpdate();
}

void VelkoraViewController::viewDidDisappear(bool /*animated*/) {
    // A menu presented in a stack of the kit's own and then dismissed (by its close or by the host) lets
    // go of that stack: the two hold each other and would otherwise stay for the session.
    if (!isMenuMode_ || !isKitNavController_ || !velkoraNavController_) return;
    auto nav = velkoraNavController_;
    if (nav->isBeingDismissed() || (!nav->presentingViewController() && !nav->parentViewController() &&
                                    !(nav->viewIfLoaded() && nav->viewIfLoaded()->window())))
        setVelkoraNavController(nullptr, false);
}

bool VelkoraViewController::isPresentedMenu() const {
    // A menu in a stack of the kit's own, outside a popover, is one presented over the host's screens.
    return isMenuMode_ && isKitNavController_ && !usingPopover_ && velkoraNavController_;
}

void VelkoraViewController::updateTopPanelBack() {
    if (!topPanelBackButton_) return;
    auto nav = velkoraNavController();
    bool below = false;
    if (isMenuMode_ && nav) {
        const auto& stack = nav->viewControllers();
        below = !stack.empty() && stack.front().get() != this;
    }
    // Presented, the menu has nothing to go back to: the same place holds a Close, as a presented screen's
    // bar does, or the person would have no way out of it.
    if (!backTitle_) backTitle_ = topPanelBackButton_->titleForState(ui::ControlStateNormal).value_or("");
    const bool close = !below && isPresentedMenu();
    topPanelBackButton_->setTitle(close ? foundation::Bundle::main().localizedString("velkora_text_close_button")
                                        : *backTitle_,
                                  ui::ControlStateNormal);
    topPanelBackButton_->setHidden(!below && !close);
    placeBarNameAtTheStart();
}

namespace {

// As in every screen's bar: the application's icon, 16 points square, 4 before its name.
constexpr double kMenuBarIconSide = 16;
constexpr double kMenuBarIconGap = 4;
constexpr double kMenuBarButtonGap = 8;

} // namespace

// The menu's bar names the application as the kit's other bars do: its icon, then its name, starting
// after Back at the bar's left. Centred and without the icon, it read as a bar of another kind.
void VelkoraViewController::placeBarNameAtTheStart() {
    if (!topPanelLabel_ || !topPanelView_ || topPanelLabel_->superview() != topPanelView_.get()) return;
    if (!barNameHome_) barNameHome_ = topPanelLabel_->frame();
    const ui::Rect home = *barNameHome_;
    double start = home.minX();
    if (topPanelBackButton_ && topPanelBackButton_->superview() == topPanelView_.get()) {
        const ui::Rect back = topPanelBackButton_->frame();
        start = topPanelBackButton_->isHidden() ? back.minX() : back.maxX() + kMenuBarButtonGap;
    }
    double end = home.maxX();
    if (topPanelAppButton_ && topPanelAppButton_->superview() == topPanelView_.get() &&
        !topPanelAppButton_->isHidden() && topPanelAppButton_->frame().minX() > start)
        end = std::min(end, topPanelAppButton_->frame().minX() - kMenuBarButtonGap);
    if (!topPanelAppIconView_) {
        topPanelAppIconView_ = ui::ImageView::create({0, 0, kMenuBarIconSide, kMenuBarIconSide});
        topPanelAppIconView_->setContentMode(ui::ContentMode::ScaleAspectFit);
        topPanelView_->insertSubviewBelow(topPanelAppIconView_, topPanelLabel_.get());
    }
    topPanelAppIconView_->setImage(VelkoraAppSettings::appLogoOrKitMark());
    topPanelAppIconView_->setFrame(
        {start, std::round(home.midY() - kMenuBarIconSide / 2), kMenuBarIconSide, kMenuBarIconSide});
    // Without the application's name the bar says the kit's: the icon stands for the application only.
    const bool named = !VelkoraAppSettings::appName().value_or("").empty();
    topPanelAppIconView_->setHidden(!named);
    const double nameStart = named ? start + kMenuBarIconSide + kMenuBarIconGap : start;
    topPanelLabel_->setTextAlignment(ui::TextAlignment::Left);
    topPanelLabel_->setAdjustsFontSizeToFitWidth(true);
    topPanelLabel_->setMinimumScaleFactor(0.7);
    topPanelLabel_->setFrame({nameStart, home.minY(), std::max(0.0, end - nameStart), home.height()});
}

void VelkoraViewController::topPanelBackClicked(ui::Control* /*sender*/) {
    view()->endEditing(true);
    auto nav = velkoraNavController();
    if (nav && !nav->viewControllers().empty() && nav->viewControllers().front().get() == this) {
        if (isPresentedMenu()) didClose();
        return;
    }
    if (nav) nav->popViewController(true);
}

void VelkoraViewController::internalLoading(bool first) {
    // The menu's bar names the application, as every other bar of the kit does; the kit's own name only
    // while the application has none yet.
    const std::string menuTitle = VelkoraAppSettings::appName().value_or("").empty() ? std::string("Velkora's Menu")
                                                                                     : *VelkoraAppSettings::appName();
    if (topPanelLabel_) topPanelLabel_->setText(menuTitle);
    // Pushed under a host's bar, with its own panel hidden, the menu names itself in that bar as its panel
    // would, unless the host named it: a Back over an empty bar said nothing of where the person is.
    if (isMenuMode_ && title().empty()) setTitle(menuTitle);
    if (topPanelAboveNavBarView_) topPanelAboveNavBarView_->setBackgroundColor(VelkoraAppSettings::leadingColor());
    if (!belowSeven()) reachTopPanelBarUnderStatusBar();
    if (topPanelAppButton_) {
        auto image = ui::Image::named(VelkoraAgentInternal::instance().getActivationButtonImageString());
        topPanelAppButton_->setImage(image, ui::ControlStateNormal);
        topPanelAppButton_->setImage(image, ui::ControlStateHighlighted);
        // Without the ribbon's picture the button would be there and unseen: it says what it does.
        topPanelAppButton_->setTitle(image ? std::string()
                                           : foundation::Bundle::main().localizedString("velkora_text_close_button"));
    }
    updateTopPanelBack();
    auto data = VelkoraAgentInternal::appDataOfInstance();
    if (poweredByView_) poweredByView_->setHidden(!(data && data->showPoweredByMessage()));
    if (topPanelView_) topPanelView_->setHidden(isTopPanelViewHidden_);
    if (first && panelView_) {
        panelView_->myInitAsMenu(isMenuMode_);
        panelView_->setProfileBlockDelegate(std::static_pointer_cast<VelkoraPanelProfileViewDelegate>(
            std::static_pointer_cast<VelkoraViewController>(shared_from_this())));
    }
    updateOrientation();
}

// From 7 on the status bar is drawn over the screen, in the top panel's strip above its bar: the bar reaches
// up under it, so the status bar sits on the bar's own colour instead of a strip of another colour.
void VelkoraViewController::reachTopPanelBarUnderStatusBar() {
    if (!topPanelNavBarImageView_ || !topPanelView_ || topPanelNavBarImageView_->superview() != topPanelView_.get())
        return;
    ui::Rect bar = topPanelNavBarImageView_->frame();
    if (bar.minY() <= 0) return;
    bar.size.height += bar.minY();
    bar.origin.y = 0;
    topPanelNavBarImageView_->setFrame(bar);
}

void VelkoraViewController::updateOrientation() {
    auto nav = velkoraNavController();
    if (!usingPopover_ && nav && isKitNavController_) {
        nav->view()->setTransform(ui::AffineTransform::rotation(rotationForStatusBarOrientation(orientation())));
    }
    // A screen that took the whole width keeps it through the turn; otherwise the sidebar's frame of the
    // new orientation.
    auto g = gestures();
    const bool wholeWidth =
        g && drivesSidebar() && g->menuVisible() && g->hideEntireOriginalApp() && g->forceEntireWidth();
    updateFramesWithOffset(!wholeWidth);
    if (panelView_) {
        panelView_->layoutIfNeeded();
        panelView_->placeProfileBlock();
        panelView_->updateScrollView();
    }
}

void VelkoraViewController::updateFramesWithOffset(bool withOffset) {
    ui::Rect bounds = ui::Screen::main().bounds();
    double w = bounds.size.width, h = bounds.size.height;
    int o = orientation();
    auto handler = gestures();
    bool rightSide = handler && !handler->leftMenu() && !usingPopover_;
    bool leftSide = handler && handler->leftMenu() && !usingPopover_;
    bool landscape = o == ui::InterfaceOrientationLandscapeRight || o == ui::InterfaceOrientationLandscapeLeft;
    double panelWidth = landscape ? h : w;
    ui::Rect frame = bounds;
    if (sidebarIsTablet() && withOffset) {
        // A tablet's menu keeps the sidebar's width, as a screen of the host too: stretched over the whole
        // screen its header and rows stood in a wide empty panel, their controls far from their labels.
        panelWidth = 450;
        switch (o) {
        case ui::InterfaceOrientationPortrait:
            if (rightSide) frame.origin.x = w - 450;
            frame.size.width = 450;
            break;
        case ui::InterfaceOrientationPortraitUpsideDown:
            frame.size.width = 450;
            if (leftSide) frame.origin.x = bounds.origin.x + 318;
            break;
        case ui::InterfaceOrientationLandscapeRight:
            if (rightSide) frame.origin.y = h - 450;
            frame.size.height = 450;
            break;
        case ui::InterfaceOrientationLandscapeLeft:
            frame.size.height = 450;
            if (leftSide) frame.origin.y = bounds.origin.y + 574;
            break;
        default:
            break;
        }
    }
    if (belowSeven() && !sidebarIsTablet()) {
        if (topPanelViewTopSpaceConstraint_) topPanelViewTopSpaceConstraint_->setConstant(0);
        if (panelViewTopSpaceConstraint_) panelViewTopSpaceConstraint_->setConstant(0);
    }
    if (usingPopover_) {
        // The popover sizes the menu's stack to the menu's popover size, and the panel takes that width (a
        // tablet's interface file makes it the sidebar's 450); set to the sidebar's frame instead, the stack
        // ran past the popover's edges and cut the header and the footer. No status bar lies over a
        // popover: the panel starts at its top.
        if (panelViewWidthConstraint_) panelViewWidthConstraint_->setConstant(preferredContentSize().width);
        if (panelViewTopSpaceConstraint_) panelViewTopSpaceConstraint_->setConstant(0);
    } else if (!isMenuMode_) {
        if (auto nav = velkoraNavController(); nav && isKitNavController_) nav->view()->setFrame(frame);
    } else {
        if (panelViewWidthConstraint_) panelViewWidthConstraint_->setConstant(panelWidth);
        if (panelViewTopSpaceConstraint_) panelViewTopSpaceConstraint_->setConstant(menuModePanelTop(landscape));
    }
    if (rightSide && panelViewLeadingSpaceConstraint_ && panelViewWidthConstraint_)
        panelViewLeadingSpaceConstraint_->setConstant(panelWidth - panelViewWidthConstraint_->constant());
    if (poweredByView_ && poweredByView_->isHidden() && panelViewBottomSpaceConstraint_)
        panelViewBottomSpaceConstraint_->setConstant(-poweredByView_->frame().size.height);
}

double VelkoraViewController::menuModePanelTop(bool landscape) {
    if (belowSeven()) return 0;
    double top = origPanelViewTopConstraintConstant_;
    auto root = origRootViewController_.lock();
    std::shared_ptr<ui::NavigationController> hostNav = std::dynamic_pointer_cast<ui::NavigationController>(root);
    ui::NavigationController* hostNavRaw = hostNav ? hostNav.get() : (root ? root->navigationController() : nullptr);
    if (!isKitNavController_ && hostNavRaw && !hostNavRaw->isNavigationBarHidden()) {
        // Where the host lays this view out beneath its bar, the panel starts where the bar ends; where it
        // places the view below the bar, neither the bar nor the status-bar strip above it covers the view,
        // and adding them left an empty band under the bar. Only before the view has its place does the
        // bar's usual height stand in.
        auto view = viewIfLoaded();
        if (auto barBottom = view ? velkoraShownBarBottomInView(hostNavRaw, *view) : std::nullopt)
            top = *barBottom;
        else
            top += landscape ? (sidebarIsTablet() ? 44 : 32) : 44;
        if (topPanelView_ && !topPanelView_->isHidden()) top += topPanelView_->frame().size.height;
    } else if (topPanelView_ && !topPanelView_->isHidden()) {
        // The menu's own panel holds the status bar's place above its bar: the menu starts where the panel
        // ends. Adding the panel to the status bar's place as well left a dark band of that height under it.
        const double panelTop = topPanelViewTopSpaceConstraint_ ? topPanelViewTopSpaceConstraint_->constant()
                                                                : topPanelView_->frame().minY();
        top = panelTop + topPanelView_->frame().size.height;
    }
    return top;
}

void VelkoraViewController::viewWillLayoutSubviews() {
    // The host's navigation controller sets this view's place after loading it and again on every rotation
    // or bar change: the menu's top follows it.
    if (isMenuMode_ && !usingPopover_ && panelViewTopSpaceConstraint_ && origPanelViewTopConstraintConstant_ >= 0) {
        int o = orientation();
        bool landscape = o == ui::InterfaceOrientationLandscapeRight || o == ui::InterfaceOrientationLandscapeLeft;
        panelViewTopSpaceConstraint_->setConstant(menuModePanelTop(landscape));
    }
    // A tablet's menu shown as a screen of its own keeps the sidebar's width: it stands in the middle of the
    // screen, as the kit's other tablet screens set their column, instead of against the left edge with the
    // rest of the screen standing empty beside it.
    if (isMenuMode_ && !usingPopover_ && sidebarIsTablet() && panelViewLeadingSpaceConstraint_ &&
        panelViewWidthConstraint_) {
        if (auto view = viewIfLoaded()) {
            const double spare = view->bounds().width() - panelViewWidthConstraint_->constant();
            panelViewLeadingSpaceConstraint_->setConstant(std::max(0.0, std::floor(spare / 2)));
        }
    }
}

// ---- Opening and closing

bool VelkoraViewController::drivesSidebar() const {
    return !isMenuMode_ && !usingPopover_;
}

bool VelkoraViewController::speaksForSession() const {
    // The session's own menu (the sidebar, or the one menu when no sidebar is installed) answers the kit's
    // broadcasts; a second menu on show beside the sidebar would answer each of them again.
    auto own = VelkoraAgentInternal::instance().velkoraVC();
    return !own || dynamic_cast<const VelkoraViewController*>(own.get()) == this;
}

void VelkoraViewController::openFeatureScreenWithGestureAnimation(const std::shared_ptr<ui::ViewController>& screen,
                                                                  bool forceEntireWidth) {
    if (!screen) return;
    if (sidebarIsTablet() && forceEntireWidth) updateFramesWithOffset(false);
    if (auto nav = velkoraNavController()) nav->pushViewController(screen, true);
    // A menu in the host's stack or in a popover pushes in place: the sidebar's handler slides the host's
    // root view, which would take this stack off screen with it.
    if (!drivesSidebar()) return;
    if (auto g = gestures()) {
        g->setHideEntireOriginalApp(true);
        g->setForceEntireWidth(forceEntireWidth);
        g->showFullMenuWithNotification(false);
    }
    // The sidebar stays open under the screen, so nobody hears of it opening or shutting.
    foundation::NotificationCenter::defaultCenter().post(kScreenOverMenuNotification);
}

void VelkoraViewController::closeFeatureScreenWithGestureAnimation(bool toRoot) {
    updateFramesWithOffset(true);
    if (auto nav = velkoraNavController()) {
        if (toRoot)
            nav->popToRootViewController(true);
        else
            nav->popViewController(true);
    }
    if (!drivesSidebar()) return;
    if (auto g = gestures()) {
        g->setHideEntireOriginalApp(false);
        g->setForceEntireWidth(false);
        g->showFullMenuWithNotification(true);
    }
}

void VelkoraViewController::backToAppWithGestureAnimation() {
    if (usingPopover_) {
        auto popover = popover_.lock();
        if (!popover) popover = VelkoraAgentInternal::instance().popover();
        if (popover) popover->dismissPopoverAnimated(true);
        return;
    }
    if (isMenuMode_) {
        auto nav = velkoraNavController();
        if (!isKitNavController_) {
            // The host's own stack, which the host may itself present: the menu leaves it for the host's
            // screen it was opened from, and whatever the host presented stays. The kit dismisses only what
            // it presented.
            if (!nav) return;
            const auto& stack = nav->viewControllers();
            auto at = std::find_if(stack.begin(), stack.end(), [this](const auto& vc) { return vc.get() == this; });
            if (at != stack.end() && at != stack.begin()) nav->popToViewController(std::prev(at)->get(), true);
            return;
        }
        if (nav) nav->popToRootViewController(true);
        // The stack the kit made and presented goes; a stack of the kit's that nobody presented is left.
        if (nav && nav->presentingViewController()) dismissViewController(true, [] {});
        return;
    }
    if (auto g = gestures()) {
        g->setHideEntireOriginalApp(true);
        g->hideFullMenu();
    }
}

void VelkoraViewController::openPanel() {
    if (!drivesSidebar()) return;
    if (auto g = gestures()) {
        g->setForceEntireWidth(false);
        g->showFullMenuWithNotification(true);
    }
}

void VelkoraViewController::closePanel() {
    if (!drivesSidebar()) return;
    if (auto g = gestures()) g->hideFullMenu();
}

void VelkoraViewController::appButtonClicked(ui::Control* /*sender*/) {
    view()->endEditing(true);
    didClose();
}

void VelkoraViewController::didClickBack() {
    closeFeatureScreenWithGestureAnimation(false);
}
void VelkoraViewController::didClose() {
    backToAppWithGestureAnimation();
}
void VelkoraViewController::backToPanel() {
    // Mostly the end of an account action whose answer may come late: a sidebar the person closed
    // meanwhile stays closed, its stack only let go of the screens above the menu.
    if (drivesSidebar()) {
        if (auto g = gestures(); g && !g->menuVisible()) {
            if (auto nav = velkoraNavController()) nav->popToRootViewController(false);
            g->setHideEntireOriginalApp(false);
            g->setForceEntireWidth(false);
            return;
        }
    }
    closeFeatureScreenWithGestureAnimation(true);
}

double VelkoraViewController::getPanelTopMargin() {
    return panelViewTopSpaceConstraint_ ? panelViewTopSpaceConstraint_->constant() : 0;
}

double VelkoraViewController::getPanelBottomMargin() {
    return !poweredByView_ || poweredByView_->isHidden() ? 0 : poweredByView_->frame().size.height;
}

// ---- Rows and header controls

void VelkoraViewController::openRowScreen(const std::string& featureName, const std::optional<std::string>& title,
                                          foundation::Dictionary extra, bool forceEntireWidth) {
    foundation::Dictionary arguments{
        {VelkoraScreenArguments::kOpenedAs, foundation::Value(VelkoraScreenArguments::kOpenedFromSidebar)}};
    if (title) arguments.set(VelkoraScreenArguments::kTitle, foundation::Value(*title));
    for (auto& [key, value] : extra)
        arguments.set(key, value);
    auto screen = VelkoraScreenRegistry::instance().makeScreen(featureName, foundation::Value(std::move(arguments)));
    if (!screen) return;
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen)) {
        if (title) feature->setTitleText(*title);
        feature->setFeatureTabDelegate(std::static_pointer_cast<VelkoraGeneralFeatureViewControllerDelegate>(
            std::static_pointer_cast<VelkoraViewController>(shared_from_this())));
    }
    openFeatureScreenWithGestureAnimation(screen, forceEntireWidth);
}

namespace {
foundation::Value currentUserValue() {
    return foundation::Value::object(VelkoraAgentInternal::instance().velkoraUser());
}
std::string localized(const std::string& key) {
    return foundation::Bundle::main().localizedString(key);
}
} // namespace

void VelkoraViewController::feedClicked(const std::string& title) {
    openRowScreen("feed", title, {}, false);
}
void VelkoraViewController::chatClicked(const std::string& title) {
    openRowScreen("inbox", title, {}, false);
}
void VelkoraViewController::chatRoomsClicked(const std::string& title) {
    openRowScreen("blog", title, {}, false);
}
void VelkoraViewController::inviteClicked(const std::string& title) {
    openRowScreen("invite", title, {}, false);
}
void VelkoraViewController::radarClicked(const std::string& title) {
    openRowScreen("radar", title, {}, true);
}
void VelkoraViewController::feedbackClicked(const std::string& title) {
    openRowScreen("feedback", title, {}, false);
}
void VelkoraViewController::leaderboardClicked(const std::string& title) {
    openRowScreen("leaderboard", title, {{"level", foundation::Value("")}}, false);
}
void VelkoraViewController::quizClicked(const std::string& title) {
    openRowScreen("quiz", title, {}, false);
}
void VelkoraViewController::followersClicked(ui::Control* /*sender*/) {
    openRowScreen("userfollowers", localized("velkora_text_followers_title"),
                  {{VelkoraScreenArguments::kObject1, currentUserValue()},
                   {"showFollowing", foundation::Value(false)},
                   {"showFollowButton", foundation::Value(true)}},
                  false);
}
void VelkoraViewController::followingClicked(ui::Control* /*sender*/) {
    openRowScreen("userfollowing", localized("velkora_text_following_title"),
                  {{VelkoraScreenArguments::kObject1, currentUserValue()},
                   {"showFollowing", foundation::Value(true)},
                   {"showFollowButton", foundation::Value(false)}},
                  false);
}
void VelkoraViewController::postsClicked(ui::Control* /*sender*/) {
    openRowScreen("userPosts", std::nullopt, {{VelkoraScreenArguments::kObject1, currentUserValue()}}, false);
}
void VelkoraViewController::settingsClicked() {
    // The screen's sign-outs, connects and saved name come back here, to the header.
    auto self = std::static_pointer_cast<VelkoraPanelProfileViewDelegate>(
        std::static_pointer_cast<VelkoraViewController>(shared_from_this()));
    openRowScreen("settings", std::nullopt, {{VelkoraScreenArguments::kDelegate, foundation::Value::object(self)}},
                  false);
}
void VelkoraViewController::editAboutClicked() {
    openRowScreen("editAbout", std::nullopt, {}, false);
}
void VelkoraViewController::loginClicked(ui::Control* /*sender*/) {
    openRowScreen("login", std::nullopt, {}, false);
}
void VelkoraViewController::signUpClicked(ui::Control* /*sender*/) {
    openRowScreen("signup", std::nullopt, {}, false);
}

void VelkoraViewController::customFeatureClicked(const std::string& customId) {
    foundation::Log::line("Velkora - customFeatureClicked (%@) ...", customId);
    foundation::NotificationCenter::defaultCenter().post(
        "kVelkoraCustomButtonClicked", nullptr,
        foundation::Value(foundation::Dictionary{{"customButtonId", foundation::Value(customId)}}));
}

void VelkoraViewController::rateUsClicked() {
    if (auto url = VelkoraAppSettings::rateUrl()) ui::Application::instance().openURL(*url);
}

// ---- Handed over by the session object

void VelkoraViewController::gotAppDeals(const foundation::Value& deals) {
    auto& repository = VelkoraAppDealsRepository::instance();
    repository.cleaerRepository();
    std::vector<VelkoraAppDealPtr> list;
    if (const auto* array = deals.asArray())
        for (const auto& d : *array)
            if (auto deal = d.asObject<VelkoraAppDeal>()) list.push_back(deal);
    repository.updateWithAppDeals(list);
    if (panelView_) panelView_->refreshAppDealsView();
}

void VelkoraViewController::updateWithAppDeals(const std::vector<std::shared_ptr<VelkoraAppDeal>>& deals) {
    foundation::Array list;
    for (auto& deal : deals)
        list.push_back(foundation::Value::object(deal));
    gotAppDeals(foundation::Value(std::move(list)));
}

std::vector<std::pair<std::string, int32_t>> VelkoraViewController::panelCommandBadges() const {
    std::vector<std::pair<std::string, int32_t>> badges;
    if (panelView_)
        for (auto& c : panelView_->commands())
            badges.emplace_back(c->commandId().value_or(""), c->badgeNumber());
    return badges;
}

void VelkoraViewController::updateWithNearbyUsersCount() {
    if (panelView_) panelView_->refreshRadarBadge();
}

void VelkoraViewController::updateWithSNFriendsCount() {
    if (panelView_) panelView_->refreshFindFriendsBadge();
}

void VelkoraViewController::updateWithVelkoraUser(const std::shared_ptr<VelkoraUserInternal>& user) {
    stopActivityIndicator();
    if (panelView_) panelView_->updateWithVelkoraUser(user);
}

int32_t VelkoraViewController::getTotalBadges() const {
    return panelView_ ? panelView_->totalBadges() : 0;
}

void VelkoraViewController::velkoraWasDeactivated(const foundation::Notification& /*notification*/) {
    if (!speaksForSession()) return;
    auto data = VelkoraAgentInternal::appDataOfInstance();
    if (!data || !data->isAppDealsEnabled()) return;
    const auto& last = VelkoraAppDealsRepository::instance().lastUpdateTime();
    if (last && *last - foundation::RunLoop::main().now() > -60.0) return;
    auto self = std::static_pointer_cast<VelkoraViewController>(shared_from_this());
    VelkoraServerApi::getAppDeals(VelkoraCallback(self, &VelkoraViewController::gotAppDeals));
}

// ---- Incoming messages

void VelkoraViewController::gotNewMessages(const foundation::Notification& notification) {
    // What the person sees decides, wherever it was opened: a chat on show in the host's stack or in the
    // kit's, not a chat left on the kit's stack while the host's screens are back.
    std::vector<std::string> partners;
    for (const auto& screen : VelkoraAgentInternal::instance().screensOnShow())
        if (auto* chat = dynamic_cast<VelkoraChatPartnerScreen*>(screen.get()))
            if (auto partner = chat->chatUser(); partner && partner->userId()) partners.push_back(*partner->userId());
    if (partners.empty()) {
        notifyUserOnNewMessages(notification);
        return;
    }
    const auto& users = notification.userInfo["users"];
    if (users.size() == 0) return;
    bool fromOthers = false;
    if (const auto* array = users.asArray())
        for (const auto& u : *array) {
            auto user = u.asObject<VelkoraUserInternal>();
            if (!user || !user->userId() ||
                std::find(partners.begin(), partners.end(), *user->userId()) == partners.end())
                fromOthers = true;
        }
    if (fromOthers) notifyUserOnNewMessages(notification);
}

void VelkoraViewController::chatsLoaded(const foundation::Notification& notification) {
    if (notification.userInfo["newMessages"].boolOr(false) && VelkoraChatsRepository::instance().isAnyNewMessage())
        notifyUserOnNewMessages(notification);
}

void VelkoraViewController::notifyUserOnNewMessages(const foundation::Notification& notification) {
    if (!speaksForSession()) return;
    const auto& users = notification.userInfo["users"];
    if (const auto* array = users.asArray(); array && array->size() == 1) {
        auto user = array->front().asObject<VelkoraUserInternal>();
        std::string id = user ? user->userId().value_or("") : "";
        if (id.rfind("welcome", 0) == 0 || id.rfind("test", 0) == 0) return;
    }
    if (VelkoraAppSettings::actionOnIncomingMessage() != 1) return;
    const auto* messages = notification.userInfo["messages"].asArray();
    if (!messages) return;
    auto key = ui::Application::instance().keyWindowShared();
    ui::View* host = key && key->rootViewController() ? key->rootViewController()->view().get() : nullptr;
    for (const auto& m : *messages)
        if (auto message = m.asObject<VelkoraMessageInternal>()) {
            if (message->messageId() > 0 && !VelkoraChatsRepository::instance().claimBanner(message->messageId()))
                continue;
            if (auto banner = VelkoraMessageNotificationView::initFromNib(message))
                banner->showInView(host);
        }
}

// ---- Spinner

void VelkoraViewController::startActivityIndicatorIfNeedAtPoint(ui::Point point, ui::View* view) {
    if (activityIndicator_ && activityIndicator_->isAnimating()) return;
    if (activityIndicator_) activityIndicator_->removeFromSuperview();
    activityIndicator_ = ui::ActivityIndicatorView::create(ui::ActivityIndicatorViewStyle::White);
    activityIndicator_->setHidesWhenStopped(true);
    activityIndicator_->setCenter(point);
    activityIndicator_->startAnimating();
    if (view) view->addSubview(activityIndicator_);
}

void VelkoraViewController::stopActivityIndicator() {
    if (activityIndicator_) activityIndicator_->stopAnimating();
}

} // namespace velkora
