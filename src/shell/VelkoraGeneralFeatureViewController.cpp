#include "shell/VelkoraGeneralFeatureViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserInternal.h"
#include "data/VelkoraUtils.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextView.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraScreenRegistry.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraActivationGesturesHandler.h"
#include "shell/VelkoraBarPlacement.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "shell/VelkoraDefaultOKPopupView.h"
#include "shell/VelkoraEmptyStateView.h"
#include "social/VelkoraPopups.h"

namespace velkora {

using foundation::Log;

namespace {

constexpr uint32_t kInboxFeature = 1;
// Room inside the back button's border on either side of its title, and between the button and the
// panel's texts beside it.
constexpr double kBackTitlePadding = 8;
constexpr double kBackButtonGap = 8;
// The narrowest Back, for a title of a letter or two: still a button a thumb finds.
constexpr double kLeastBackWidth = 50;
// What a long Back title leaves of each text beside it: the start of the screen's title and of the
// application's name still read.
constexpr double kLeastTitleRoom = 30;

bool systemIsBefore7() {
    return ui::Device::current().compareSystemVersion("7.0") < 0;
}

// The container every action is handed to; a screen opened without one does nothing, and says so.
std::shared_ptr<VelkoraGeneralFeatureViewControllerDelegate>
containerFor(const VelkoraGeneralFeatureViewController& screen, const char* action) {
    auto container = screen.featureTabDelegate();
    if (!container) Log::line("Velkora (W) - %@: the screen %@ has no container", action, screen.className());
    return container;
}

} // namespace

VelkoraGeneralFeatureViewController::VelkoraGeneralFeatureViewController(std::string nibName)
    : ui::ViewController(std::move(nibName)) {}

VelkoraGeneralFeatureViewController::~VelkoraGeneralFeatureViewController() {
    closeWhatItShows(false);
}

void VelkoraGeneralFeatureViewController::showActionSheet(const std::shared_ptr<ui::ActionSheet>& sheet) {
    VelkoraPopups::showSheetIn(sheet, view().get());
}

void VelkoraGeneralFeatureViewController::closeWhatItShows(bool withoutChoice) {
    if (auto v = viewIfLoaded()) VelkoraPopups::closeShownFor(*v, withoutChoice);
}

bool VelkoraGeneralFeatureViewController::leftWithItsContainer() const {
    const ui::ViewController* c = this;
    while (auto* parent = c->parentViewController()) {
        if (auto* tab = dynamic_cast<const ui::TabBarController*>(parent);
            tab && tab->selectedViewController().get() != c)
            return true;
        c = parent;
    }
    // Covered by a screen presented over it, it comes back when that one goes.
    if (c->presentedViewController() || c->presentingViewController()) return false;
    auto v = c->viewIfLoaded();
    return !v || !v->window();
}

bool VelkoraGeneralFeatureViewController::coveredOnItsStack() const {
    const ui::ViewController* c = this;
    while (c->parentViewController() && !dynamic_cast<const ui::NavigationController*>(c->parentViewController()))
        c = c->parentViewController();
    auto* nav = dynamic_cast<const ui::NavigationController*>(c->parentViewController());
    if (!nav) return false;
    auto top = nav->topViewController();
    return top && top.get() != c;
}

void VelkoraGeneralFeatureViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("topPanelView", topPanelView_);
    b.outlet("topPanelViewTopSpaceConstraint", topPanelViewTopSpaceConstraint_);
    b.outlet("velkoraContentView", velkoraContentView_);
    b.outlet("velkoraContentViewTopSpaceConstraint", velkoraContentViewTopSpaceConstraint_);
    b.outlet("aboveNavBarView", aboveNavBarView_);
    b.outlet("navBarImageView", navBarImageView_);
    b.outlet("titleLabel", titleLabel_);
    b.outlet("appIconView", appIconView_);
    b.outlet("appNameLabel", appNameLabel_);
    b.outlet("backButton", backButton_);
    b.outlet("appButton", appButton_);
    b.outlet("closePanelImage", closePanelImage_);
    b.outlet("buttonsPanelImageView", buttonsPanelImageView_);
    b.outlet("backgroundView", backgroundView_);
    b.outlet("sendButton", sendButton_);
    b.outlet("cancelButton", cancelButton_);
    b.outlet("textField", textField_);
    b.outlet("profileButtonView", profileButtonView_);
    b.outlet("profileBadgeView", profileBadgeView_);
    b.outlet("profileBadgeLabel", profileBadgeLabel_);
    b.action("backTapped:", this, &VelkoraGeneralFeatureViewController::backTapped);
    b.action("appTapped:", this, &VelkoraGeneralFeatureViewController::appTapped);
    b.action("profileButtonClicked:", this, &VelkoraGeneralFeatureViewController::profileButtonClicked);
    b.action("sendTapped:", this, &VelkoraGeneralFeatureViewController::sendTapped);
    b.action("cancelTapped:", this, &VelkoraGeneralFeatureViewController::cancelTapped);
}

bool VelkoraGeneralFeatureViewController::isInPopover() const {
    auto container = featureTabDelegate();
    return container && container->isUsingPopover();
}

// The interface files keep the status bar's place above the panel, by a constraint or by the frames: the
// panel goes up into it, and whatever lay below the place goes up with it and keeps its bottom.
void VelkoraGeneralFeatureViewController::startPanelAtTheTop() {
    if (topPanelViewTopSpaceConstraint_) {
        topPanelViewTopSpaceConstraint_->setConstant(0);
        return;
    }
    auto root = viewIfLoaded();
    if (!root || !topPanelView_ || topPanelView_->superview() != root.get()) return;
    const double place = topPanelView_->frame().minY();
    if (place <= 0) return;
    for (const auto& v : root->subviews()) {
        ui::Rect f = v->frame();
        if (v != topPanelView_ && (f.minY() < place - 0.5 || !v->translatesAutoresizingMaskIntoConstraints())) continue;
        f.origin.y -= place;
        if (v != topPanelView_) f.size.height += place;
        v->setFrame(f);
    }
}

bool VelkoraGeneralFeatureViewController::isTopPanelHiddenByContainer() const {
    auto container = featureTabDelegate();
    return container && container->isTopPanelHidden();
}

namespace general_feature_keys {

// The back button's tap, for a key, while the button (or the navigation bar's back item standing in for
// the hidden panel) shows.
bool backForKey(VelkoraGeneralFeatureViewController& screen) {
    auto v = screen.viewIfLoaded();
    if (!v || !v->window()) return false;
    const auto& panel = screen.topPanelView();
    const auto& button = screen.backButton();
    const bool panelHidden = panel && panel->isHidden();
    const bool buttonShows = !panelHidden && button && !button->isHidden() && button->isEnabled() && button->window();
    const bool barItemShows = panelHidden && screen.navigationItem().leftBarButtonItem();
    if (!buttonShows && !barItemShows) return false;
    screen.backTapped(buttonShows ? button.get() : nullptr);
    return true;
}

} // namespace general_feature_keys

void VelkoraGeneralFeatureViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    setContentSizeForViewInPopover({320, 460});

    // Escape, Backspace outside a field and Alt+Left do what the back button does, while it shows.
    if (auto root = viewIfLoaded()) {
        std::weak_ptr<ui::Responder> weak = weak_from_this();
        ui::KeyCommands::setBackHandler(*root, [weak] {
            auto self = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(weak.lock());
            return self && general_feature_keys::backForKey(*self);
        });
    }

    showApplicationInBar();
    if (aboveNavBarView_) aboveNavBarView_->setBackgroundColor(VelkoraAppSettings::leadingColor());

    // Older systems draw no status bar over the screen, so the panel sits at the very top; a tablet's
    // sidebar keeps the file's own value.
    if (systemIsBefore7() && topPanelViewTopSpaceConstraint_) {
        auto container = featureTabDelegate();
        bool keepFileValue = ui::Device::current().isPad() && container && !container->isOpenedAsFeature();
        if (!keepFileValue) topPanelViewTopSpaceConstraint_->setConstant(0);
    }
    // No status bar lies over a popover: a screen opened in one starts its panel at the popover's top.
    if (isInPopover()) {
        startPanelAtTheTop();
    } else if (!systemIsBefore7()) {
        paintStatusBarPlaceInBarColour();
    }

    const bool panelHidden = isTopPanelHiddenByContainer();
    if (topPanelView_) topPanelView_->setHidden(panelHidden);
    if (backButton_ && isAtRootOfTab()) backButton_->setHidden(true);
    if (panelHidden) {
        navigationItem().setTitle(titleText_);
        resetVelkoraContentViewTopSpace();
        auto back = ui::BarButtonItem::withTitle("Back", ui::BarButtonItemStyle::Bordered);
        back->setTarget(
            weak_from_this(), [this](ui::BarButtonItem*) { backTapped(nullptr); }, "backTapped:");
        navigationItem().setLeftBarButtonItem(back);
    }

    if (shouldShowProfileButton_) {
        VelkoraAgentInternal::instance().preloadFeature(static_cast<int32_t>(kInboxFeature), nullptr);
        showInboxBadge();
        VelkoraStyleSheetCustomizer::instance().customizeProfileButtonView(profileButtonView_.get(),
                                                                           styleScreenIdentifier_);
        badgeObserver_ =
            foundation::NotificationObserver("VelkoraBadgeNumberChangedNotification", nullptr,
                                             [this](const foundation::Notification& n) { badgeNumberChanged(n); });
        if (panelHidden && profileButtonView_) {
            removeConstraintsForView(profileButtonView_.get(), topPanelView_.get());
            profileButtonView_->setTranslatesAutoresizingMaskIntoConstraints(true);
            navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(profileButtonView_));
        } else {
            navigationItem().setRightBarButtonItem(nullptr);
        }
    } else if (profileButtonView_) {
        profileButtonView_->setHidden(true);
    }

    if (titleLabel_) {
        titleLabel_->setText(titleText_);
        // A long title ("Find & Invite Friends") shrinks a little to show whole between the bar's buttons.
        titleLabel_->setAdjustsFontSizeToFitWidth(true);
        titleLabel_->setMinimumScaleFactor(0.7);
    }
    placeTitleAtTheStart();
    // A host that gives no name leaves the name's line empty: the title (and what stands in its place) then
    // sits on the line of the bar's buttons, as in a bar that never had a name above it, instead of low
    // under a gap.
    if (titleLabel_ && topPanelView_ && titleLabel_->superview() == topPanelView_.get() && appNameLabel_ &&
        appNameLabel_->superview() == topPanelView_.get() && appNameLabel_->isHidden()) {
        const ui::Rect title = titleLabel_->frame();
        double line = (appNameLabel_->frame().minY() + title.maxY()) / 2;
        if (backButton_ && backButton_->superview() == topPanelView_.get()) line = backButton_->frame().midY();
        const double shift = std::round(line - title.midY());
        std::vector<ui::View*> moved{titleLabel_.get()};
        for (const auto& weak : titleStandIns_)
            if (auto v = weak.lock()) moved.push_back(v.get());
        for (ui::View* v : moved) {
            ui::Rect f = v->frame();
            f.origin.y += shift;
            v->setFrame(f);
        }
    }

    // The activation ribbon's picture, from the kit's images folder (Velkora.bundle/images/dark2).
    if (appButton_) {
        auto image = ui::Image::named(VelkoraAgentInternal::instance().getActivationButtonImageString());
        appButton_->setImage(image, ui::ControlStateNormal);
        appButton_->setImage(image, ui::ControlStateHighlighted);
    }

    orientationObserver_ =
        foundation::NotificationObserver(ui::kApplicationDidChangeStatusBarOrientationNotification, nullptr,
                                         [this](const foundation::Notification& n) { orientationDidChange(n); });

    styleSharedElements();
    // After the style sheet, which may give the button another title or font.
    fitBackButtonToItsTitle();
    fitCancelButtonToItsTitle();
    endTitleBeforeBarButtons();
    barTextsHome_ = barTextsStart();
}

namespace {

// The application's mark in the bar: 16 points square, 4 before the name, centred on the name's line.
constexpr double kAppIconSide = 16;
constexpr double kAppIconGap = 4;

} // namespace

// Every bar names the application the same way: its icon, then its name, above the screen's title. An
// interface file without a place for the icon gets one before the name; one that put a feature's picture
// there shows the application's icon instead, so the mark means the same on every screen.
void VelkoraGeneralFeatureViewController::showApplicationInBar() {
    const std::string appName = VelkoraAppSettings::appName().value_or("");
    if (appNameLabel_) {
        appNameLabel_->setText(appName);
        if (appName.empty()) appNameLabel_->setHidden(true);
    }
    if (!appIconView_ && appNameLabel_ && topPanelView_ && appNameLabel_->superview() == topPanelView_.get()) {
        ui::Rect name = appNameLabel_->frame();
        appIconView_ = ui::ImageView::create(
            {name.minX(), std::round(name.midY() - kAppIconSide / 2), kAppIconSide, kAppIconSide});
        topPanelView_->insertSubviewBelow(appIconView_, appNameLabel_.get());
        const double shift = kAppIconSide + kAppIconGap;
        name.origin.x += shift;
        name.size.width = std::max(0.0, name.width() - shift);
        appNameLabel_->setFrame(name);
    }
    if (!appIconView_) return;
    appIconView_->setImage(VelkoraAppSettings::appLogoOrKitMark());
    appIconView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    // The icon stands for the application beside its name; alone above the title it reads as a stray mark.
    appIconView_->setHidden(appName.empty() || !appNameLabel_ || appNameLabel_->isHidden());
}

// The screen's title starts at the bar's left, under the application's name, on every screen: a title
// centred in some bars and not in others made the bars read as different things. What a screen shows in
// the title's place (a label, or a button with the other person's name) keeps to that start too.
void VelkoraGeneralFeatureViewController::placeTitleAtTheStart() {
    if (!titleLabel_ || !topPanelView_ || titleLabel_->superview() != topPanelView_.get()) return;
    const ui::Rect place = titleLabel_->frame();
    for (const auto& v : topPanelView_->subviews()) {
        const ui::Rect f = v->frame();
        if (v == appNameLabel_) continue;
        const bool inPlace = std::fabs(f.minX() - place.minX()) <= 2 && f.minY() < place.maxY() && f.maxY() > place.minY();
        if (!inPlace) continue;
        if (auto label = std::dynamic_pointer_cast<ui::Label>(v)) {
            label->setTextAlignment(ui::TextAlignment::Left);
        } else if (auto button = std::dynamic_pointer_cast<ui::Button>(v)) {
            button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
            titleStandIns_.push_back(button);
        }
    }
}

// The panel's Cancel holds its title with the same room as Back: at the panel's right it grows leftwards
// and a title beside it ends before it; at the left it grows rightwards and what stands beside it moves
// over, as beside Back.
void VelkoraGeneralFeatureViewController::fitCancelButtonToItsTitle() {
    if (!cancelButton_ || cancelButton_->currentTitle().empty() || !topPanelView_ ||
        cancelButton_->superview() != topPanelView_.get())
        return;
    const ui::Rect before = cancelButton_->frame();
    const double needed = std::ceil(cancelButton_->intrinsicContentSize().width + 2 * kBackTitlePadding);
    const double grow = needed - before.width();
    if (grow <= 0) return;
    const bool atRight = before.midX() > topPanelView_->bounds().midX();
    cancelButton_->setFrame({atRight ? before.minX() - grow : before.minX(), before.minY(), needed, before.height()});
    for (ui::View* v : {static_cast<ui::View*>(appIconView_.get()), static_cast<ui::View*>(appNameLabel_.get()),
                        static_cast<ui::View*>(titleLabel_.get())}) {
        if (!v || v->superview() != cancelButton_->superview()) continue;
        ui::Rect f = v->frame();
        const bool label = dynamic_cast<ui::Label*>(v) != nullptr;
        if (atRight && f.minX() < before.minX() && label) {
            f.size.width = std::max(0.0, std::min(f.width(), before.minX() - grow - kBackButtonGap - f.minX()));
        } else if (!atRight && f.minX() >= before.maxX() && f.minX() < before.maxX() + grow + kBackButtonGap) {
            const double shift = before.maxX() + grow + kBackButtonGap - f.minX();
            f.origin.x += shift;
            if (label) f.size.width = std::max(0.0, f.width() - shift);
        } else {
            continue;
        }
        v->setFrame(f);
    }
}

// A title drawn up to a button at its right (a host's larger title font, the inbox button) reads as one
// with it: the title ends the same gap before the bar's first button on its line as Back keeps after it,
// and shrinks into that room.
void VelkoraGeneralFeatureViewController::endTitleBeforeBarButtons() {
    if (!titleLabel_ || !topPanelView_ || titleLabel_->superview() != topPanelView_.get()) return;
    ui::Rect title = titleLabel_->frame();
    double end = title.maxX();
    for (const auto& v : topPanelView_->subviews()) {
        if (v == titleLabel_ || v->isHidden() || v->alpha() <= 0.01) continue;
        const bool barButton = v == profileButtonView_ || std::dynamic_pointer_cast<ui::Button>(v) != nullptr;
        bool standIn = false;
        for (const auto& weak : titleStandIns_)
            standIn = standIn || weak.lock() == v;
        const ui::Rect f = v->frame();
        if (!barButton || standIn || f.minX() <= title.minX() + 2 || f.minY() >= title.maxY() ||
            f.maxY() <= title.minY())
            continue;
        end = std::min(end, f.minX() - kBackButtonGap);
    }
    if (end >= title.maxX()) return;
    title.size.width = std::max(0.0, end - title.minX());
    titleLabel_->setFrame(title);
}

// From 7 on the status bar is drawn over the screen, in the place above the panel. The leading-colour
// strip reaches up under it, so the bar's colour runs to the screen's top instead of leaving a band of
// the page's grey that reads as a gap above the bar.
void VelkoraGeneralFeatureViewController::paintStatusBarPlaceInBarColour() {
    if (!aboveNavBarView_ || !topPanelView_ || aboveNavBarView_->superview() != topPanelView_.get()) return;
    const double panelTop =
        topPanelViewTopSpaceConstraint_ ? topPanelViewTopSpaceConstraint_->constant() : topPanelView_->frame().minY();
    ui::Rect strip = aboveNavBarView_->frame();
    const double reach = panelTop + strip.minY();
    if (reach <= 0) return;
    strip.origin.y -= reach;
    strip.size.height += reach;
    aboveNavBarView_->setFrame(strip);
}

void VelkoraGeneralFeatureViewController::fitBackButtonToItsTitle() {
    if (!backButton_ || backButton_->currentTitle().empty()) return;
    // One width for one title on every screen, whatever width its interface file drew it at: Back reads
    // as the same button from screen to screen, and its neighbours start at the same place.
    ui::Rect back = backButton_->frame();
    double fitted = std::ceil(backButton_->intrinsicContentSize().width + 2 * kBackTitlePadding);
    // A long title (a host's wording, a long name) is shortened in the button instead of pushing the
    // screen's title out of the bar and running under the bar's buttons at its far end. The texts beside
    // it move over as one group (the name keeps its place after the icon), so each keeps its least room
    // from where the group will start.
    if (auto* panel = backButton_->superview()) {
        double most = panel->bounds().width() - 2 * back.minX();
        double groupStart = std::numeric_limits<double>::infinity();
        for (ui::View* v : {static_cast<ui::View*>(appIconView_.get()), static_cast<ui::View*>(appNameLabel_.get()),
                            static_cast<ui::View*>(titleLabel_.get())})
            if (v && v->superview() == panel && v->frame().minX() >= back.minX())
                groupStart = std::min(groupStart, v->frame().minX());
        for (ui::View* v : {static_cast<ui::View*>(appNameLabel_.get()), static_cast<ui::View*>(titleLabel_.get())})
            if (v && v->superview() == panel && v->frame().minX() >= back.minX())
                most = std::min(most, v->frame().maxX() - kLeastTitleRoom - (v->frame().minX() - groupStart) -
                                          kBackButtonGap - back.minX());
        fitted = std::min(fitted, std::floor(most));
    }
    fitted = std::max(kLeastBackWidth, fitted);
    if (back.width() != fitted) {
        back.size.width = fitted;
        backButton_->setFrame(back);
    }
    // The application's icon and name and the screen's title move right together, keeping their right
    // edges, so nothing beside the button is covered and nothing at the far end is pushed off.
    std::vector<ui::View*> beside;
    double start = back.maxX() + kBackButtonGap;
    for (ui::View* v : {static_cast<ui::View*>(appIconView_.get()), static_cast<ui::View*>(appNameLabel_.get()),
                        static_cast<ui::View*>(titleLabel_.get())}) {
        if (!v || v->superview() != backButton_->superview() || v->frame().minX() < back.minX()) continue;
        beside.push_back(v);
        start = std::min(start, v->frame().minX());
    }
    const double shift = back.maxX() + kBackButtonGap - start;
    if (shift <= 0) return;
    for (ui::View* v : beside) {
        ui::Rect f = v->frame();
        f.origin.x += shift;
        if (dynamic_cast<ui::Label*>(v)) f.size.width = std::max(0.0, f.width() - shift);
        v->setFrame(f);
    }
}

void VelkoraGeneralFeatureViewController::styleSharedElements() {
    auto& customizer = VelkoraStyleSheetCustomizer::instance();
    const uint32_t screen = styleScreenIdentifier_;
    customizer.customizeScreenTitleLabel(titleLabel_.get(), screen);
    customizer.customizeBackButton(backButton_.get(), screen);
    customizer.customizeAppButton(appButton_.get(), screen);
    customizer.customizeBackgroundView(backgroundView_.get(), screen);
    customizer.customizeNavbarView(aboveNavBarView_.get(), screen);
    customizer.customizeNavBarImageView(navBarImageView_.get(), screen);
    customizer.customizeContentView(velkoraContentView_.get(), screen);
}

void VelkoraGeneralFeatureViewController::showInboxBadge() {
    int32_t badge = VelkoraAgentInternal::instance().getFeatureBadgeNumber(kInboxFeature);
    if (profileBadgeLabel_) profileBadgeLabel_->setText(std::to_string(badge));
    if (profileBadgeView_) profileBadgeView_->setHidden(badge == 0);
}

bool VelkoraGeneralFeatureViewController::isAtRootOfTab() const {
    if (!tabBarController()) return false;
    const ui::NavigationController* nav = navigationController();
    if (!nav) return parentViewController() == tabBarController();
    return !nav->viewControllers().empty() && nav->viewControllers().front().get() == this &&
           nav->parentViewController() == tabBarController();
}

void VelkoraGeneralFeatureViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    if (backButton_ && isAtRootOfTab()) backButton_->setHidden(true);
    if (!systemIsBefore7()) setNeedsStatusBarAppearanceUpdate();
}

void VelkoraGeneralFeatureViewController::viewDidDisappear(bool animated) {
    ui::ViewController::viewDidDisappear(animated);
    auto* nav = navigationController();
    if (isBeingDismissed() || (nav && nav->isBeingDismissed())) {
        screenWasTakenAway();
    } else if (leftWithItsContainer() || coveredOnItsStack()) {
        closeWhatItShows(true);
    }
}

void VelkoraGeneralFeatureViewController::didMoveToParentViewController(ui::ViewController* parent) {
    ui::ViewController::didMoveToParentViewController(parent);
    if (parent) return;
    screenWasTakenAway();
}

void VelkoraGeneralFeatureViewController::screenWasTakenAway() {
    closeWhatItShows(false);
}

int VelkoraGeneralFeatureViewController::preferredStatusBarStyle() const {
    return ui::StatusBarStyleLightContent;
}

void VelkoraGeneralFeatureViewController::backTapped(ui::Control*) {
    ui::NavigationController* nav = navigationController();
    // A second tap while the stack still moves from the first lands on the screen coming back into view,
    // whose Back stands where this one stood: it would take that screen away too. Only a screen on its way
    // on or off is held back; one its host never tells of showing still goes back.
    const auto state = appearanceState();
    if (state == ui::AppearanceState::Appearing || state == ui::AppearanceState::Disappearing) return;
    // An answer that comes while another screen covers this one leaves that screen where it is: going
    // back is this screen's, never the one over it.
    if (coveredOnItsStack()) return;
    if (nav && nav->viewControllers().size() >= 3) {
        nav->popViewController(true);
        return;
    }
    if (auto container = containerFor(*this, "backTapped")) container->didClickBack();
}

void VelkoraGeneralFeatureViewController::appTapped(ui::Control*) {
    if (auto v = viewIfLoaded()) v->endEditing(true);
    if (auto container = containerFor(*this, "appTapped")) container->didClose();
}

void VelkoraGeneralFeatureViewController::profileButtonClicked(ui::Control*) {
    openMyProfile();
}

void VelkoraGeneralFeatureViewController::openMyProfile() {
    // A user whose data has not arrived is no one yet: never an empty profile.
    auto user = VelkoraAgentInternal::instance().velkoraUser();
    const bool anonymous = !user || user->isAnonymous();
    auto screen = VelkoraScreenRegistry::instance().makeScreen(anonymous ? "login" : "myprofile");
    if (!screen) return;
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(featureTabDelegate_);
    ui::NavigationController* nav = navigationController();
    if (!nav) {
        Log::line("Velkora (W) - openMyProfile: the screen %@ is on no navigation stack", className());
        return;
    }
    nav->pushViewController(screen, true);
}

void VelkoraGeneralFeatureViewController::sendTapped(ui::Control*) {
    if (!textField_) return;
    // Copied first: the screen may clear or replace the text bar while it sends.
    std::string text = textField_->text();
    if (!text.empty()) sendCallback(text);
    textField_->setText("");
    textField_->resignFirstResponder();
}

void VelkoraGeneralFeatureViewController::cancelTapped(ui::Control*) {
    if (!textField_) return;
    textField_->setText("");
    textField_->resignFirstResponder();
}

void VelkoraGeneralFeatureViewController::badgeNumberChanged(const foundation::Notification& notification) {
    const foundation::Value* tab = notification.userInfo.get("tabId");
    if (!tab || tab->toInt64() != std::optional<int64_t>(kInboxFeature)) return;
    showInboxBadge();
}

void VelkoraGeneralFeatureViewController::orientationDidChange(const foundation::Notification&) {
    if (auto v = viewIfLoaded()) v->endEditing(true);
    if (isTopPanelHiddenByContainer()) resetVelkoraContentViewTopSpace();
    if (auto gestures = VelkoraActivationGesturesHandler::current()) gestures->resumeIfUserAllows();
}

void VelkoraGeneralFeatureViewController::viewWillLayoutSubviews() {
    ui::ViewController::viewWillLayoutSubviews();
    // The container gives the view its place after loading it, and again on a rotation or a bar change.
    if (isTopPanelHiddenByContainer()) resetVelkoraContentViewTopSpace();
}

void VelkoraGeneralFeatureViewController::resetVelkoraContentViewTopSpace() {
    auto root = viewIfLoaded();
    if (!root) return;
    // Our navigation controllers place a pushed screen's view right below a shown bar, so the content
    // starts at the view's top; only a view that really lies under a shown bar starts at the bar's bottom.
    // Adding a bar's height always (as where every view extends under the bar) left an empty band under it.
    const double top = velkoraShownBarBottomInView(navigationController(), *root).value_or(0);
    if (velkoraContentViewTopSpaceConstraint_) {
        // The content hangs from the hidden panel's bottom.
        const double panelTop = topPanelViewTopSpaceConstraint_ ? topPanelViewTopSpaceConstraint_->constant()
                                : topPanelView_                 ? topPanelView_->frame().minY()
                                                                : 0;
        const double panelHeight = topPanelView_ ? topPanelView_->frame().height() : 0;
        velkoraContentViewTopSpaceConstraint_->setConstant(top - panelTop - panelHeight);
    } else if (velkoraContentView_ && velkoraContentView_->superview() == root.get() &&
               velkoraContentView_->translatesAutoresizingMaskIntoConstraints()) {
        // A content placed by its frame keeps its bottom and takes the panel's room.
        ui::Rect frame = velkoraContentView_->frame();
        const double bottom = frame.maxY();
        if (frame.minY() == top) return;
        frame.origin.y = top;
        frame.size.height = std::max(0.0, bottom - top);
        velkoraContentView_->setFrame(frame);
    }
}

void VelkoraGeneralFeatureViewController::removeConstraintsForView(const ui::View* view, ui::View* container) {
    if (!view || !container) return;
    // Copied: removing changes the container's list.
    auto constraints = container->constraints();
    for (const auto& c : constraints)
        if (c->firstItem().get() == view || c->secondItem().get() == view) container->removeConstraint(c.get());
}

void VelkoraGeneralFeatureViewController::viewDidLayoutSubviews() {
    ui::ViewController::viewDidLayoutSubviews();
    drawColumnsAtTabletSize();
    if (ui::Device::current().isPad()) alignBarWithContentColumn();
}

// The rows a list makes after the screen's own layout (a feed that arrives once the screen shows) are
// where its texts start: the bar follows them too.
void VelkoraGeneralFeatureViewController::viewDidLayoutSubtree() {
    ui::ViewController::viewDidLayoutSubtree();
    if (ui::Device::current().isPad()) alignBarWithContentColumn();
}

namespace {

// What an interface file calls the width bound of a list's column on a tablet (a column centred in a
// container as wide as the screen).
constexpr const char* kTabletColumnConstraint = "tabletColumn";
// What it calls a fixed height in such a column's layout (a strip of buttons above a list, and the strip's
// place): drawn at the column's scale like the rest.
constexpr const char* kTabletColumnHeightConstraint = "tabletColumnHeight";
// What it calls the height a column's content needs, in its own points (a weak bound, never binding the
// layout): the column is drawn no larger than lets that height show whole in the column's place.
constexpr const char* kTabletColumnRoomConstraint = "tabletColumnRoom";
// Where a marked column's rows start their texts, in the rows' own points.
constexpr double kColumnTextInset = 10;

void collectColumnConstraints(const ui::View& view, std::vector<std::shared_ptr<ui::LayoutConstraint>>& widths,
                              std::vector<std::shared_ptr<ui::LayoutConstraint>>& heights,
                              std::vector<std::shared_ptr<ui::LayoutConstraint>>& rooms) {
    for (const auto& c : view.constraints()) {
        if (c->identifier() == kTabletColumnConstraint)
            widths.push_back(c);
        else if (c->identifier() == kTabletColumnHeightConstraint)
            heights.push_back(c);
        else if (c->identifier() == kTabletColumnRoomConstraint)
            rooms.push_back(c);
    }
    // Lists and their rows hold no column of their own.
    if (dynamic_cast<const ui::ScrollView*>(&view)) return;
    for (const auto& sub : view.subviews())
        collectColumnConstraints(*sub, widths, heights, rooms);
}

double scaleOf(const ui::View& view) {
    return view.transform().a > 0 ? view.transform().a : 1;
}

} // namespace

// On a tablet a list keeps a column in the middle of the screen. Its rows are laid out (and measured) for
// a list's readable width, and the column is drawn at the tablet's size: as wide as its file lets it be,
// its type, rows and margins scaled up alike, rather than a phone's list between wide empty bands. Where
// the screen is no wider than the rows' width (a tablet's sidebar) the column is drawn as it is laid out.
void VelkoraGeneralFeatureViewController::drawColumnsAtTabletSize() {
    auto root = viewIfLoaded();
    if (!root || !ui::Device::current().isPad()) return;
    std::vector<std::shared_ptr<ui::LayoutConstraint>> widths, heights, rooms;
    collectColumnConstraints(*root, widths, heights, rooms);
    std::vector<std::shared_ptr<ui::View>> columns;
    for (const auto& c : widths)
        if (auto column = c->firstItem(); column && column->superview()) columns.push_back(column);
    if (columns.empty()) return;
    // The columns' containers span the screen; the columns share the bound, and so the scale.
    const double screenWidth = root->bounds().width();
    const double columnWidth = std::min(widths.front()->constant(), screenWidth);
    // A column is never drawn smaller for its width: one the screen leaves no wider than its rows is drawn
    // as it is laid out.
    double scale = std::max(1.0, columnWidth / VelkoraUtils::kTabletColumnWidth);
    // A column whose content fills its height (a game's question and answers, its end panel's actions) is
    // drawn no larger than lets all of it show: scaled by the width alone its last rows would fall below
    // the screen, on its side most of all. Where even its own size is too tall it is drawn smaller.
    for (const auto& room : rooms)
        if (auto column = room->firstItem(); column && room->constant() > 0)
            scale = std::min(scale, column->frame().height() / room->constant());
    const double before = scaleOf(*columns.front());
    if (std::fabs(scale - before) > 1e-3) {
        for (const auto& h : heights)
            h->setConstant(h->constant() / before * scale);
        for (const auto& column : columns) {
            // The frame stays and the bounds (the rows' layout) become its size at the new scale; the
            // container places the column again in this pass.
            const ui::Rect placed = column->frame();
            column->setTransform(std::fabs(scale - 1) > 1e-3 ? ui::AffineTransform::scale(scale, scale)
                                                             : ui::AffineTransform::identity());
            column->setFrame(placed);
            column->superview()->setNeedsLayout();
        }
    }
}

double VelkoraGeneralFeatureViewController::inOwnPoints(const ui::View& view, double screenLength) {
    // Only the scale counts: a turned view keeps its lengths.
    double scale = 1;
    for (const ui::View* v = &view; v; v = v->superview())
        if (!v->transform().isIdentity()) scale *= std::hypot(v->transform().a, v->transform().b);
    return scale > 0 ? screenLength / scale : screenLength;
}

// The bar's texts: the application's icon and name, the screen's title and what stands in its place.
std::vector<ui::View*> VelkoraGeneralFeatureViewController::barTexts() const {
    std::vector<ui::View*> texts;
    if (!topPanelView_) return texts;
    const bool back = backButton_ && !backButton_->isHidden() && backButton_->superview() == topPanelView_.get();
    for (const auto& v : topPanelView_->subviews()) {
        const bool standsIn = std::any_of(titleStandIns_.begin(), titleStandIns_.end(),
                                          [&](const auto& w) { return w.lock() == v; });
        const bool text = dynamic_cast<ui::Label*>(v.get()) || v == appIconView_ || standsIn;
        const ui::Rect f = v->frame();
        if (!text || f.minX() >= topPanelView_->bounds().midX()) continue;
        if (back && f.minX() < backButton_->frame().minX()) continue;
        texts.push_back(v.get());
    }
    return texts;
}

std::optional<double> VelkoraGeneralFeatureViewController::barTextsStart() const {
    std::optional<double> start;
    for (ui::View* v : barTexts())
        start = std::min(start.value_or(v->frame().minX()), v->frame().minX());
    return start;
}

namespace {

// A column narrower than this share of the screen is not the content's column but something alone in the
// middle (a spinner, a short notice).
constexpr double kLeastColumnShare = 0.4;
// How far from the middle a column's texts may stand (a row's last text ends short of its box's edge).
constexpr double kColumnCentring = 24;

// A text or a picture (with `boxes`, a filled box too): where a person sees the content begin, rather than
// the plain boxes holding it.
bool showsTextOrPicture(const ui::View& v, bool boxes) {
    // A label's text starts at its left edge only when it is set at the start; a centred one's does not.
    if (auto label = dynamic_cast<const ui::Label*>(&v))
        return !label->text().empty() && (label->textAlignment() == ui::TextAlignment::Left ||
                                          label->textAlignment() == ui::TextAlignment::Natural);
    // A picture or button across the whole of what holds it is a backdrop (a row's background, its
    // separator line), not where the row's content starts. A titled button that is all its box holds is
    // no backdrop but the box's content (a game's coin pack as wide as its row): it starts where it does.
    const ui::View* holder = v.superview();
    if (holder && v.frame().minX() <= 1 && v.frame().maxX() >= holder->bounds().width() - 1) {
        auto button = dynamic_cast<const ui::Button*>(&v);
        const bool alone = holder->subviews().size() == 1;
        if (!button || !alone || button->currentTitle().empty()) return false;
    }
    if (auto image = dynamic_cast<const ui::ImageView*>(&v)) return image->image() != nullptr;
    if (auto button = dynamic_cast<const ui::Button*>(&v)) return !button->currentTitle().empty();
    // A box filled in a colour of its own (a panel's offer, its strip of choices) shows where its content
    // starts as plainly as a picture does, whatever it holds. Not a list, nor a column drawn at a scale:
    // those are what the texts stand in, and their rows say where the texts start.
    if (!boxes || dynamic_cast<const ui::ScrollView*>(&v) || !v.transform().isIdentity()) return false;
    const ui::Color fill = v.backgroundColor();
    return fill.a > 0.05 && holder && !(fill == holder->backgroundColor());
}

// How far a stretched picture (a bubble, a card) leaves its frame clear at its left and right before its
// body's paint starts, in the view's own points: room for a tail or a faint shadow. A person sees such a
// picture begin where its body does: across its middle, where the paint stands out (at least half covering
// what lies under it). Its caps are drawn at their own size, so the clear columns are as wide in the view.
constexpr uint32_t kPaintSeen = 128;
std::pair<double, double> clearSides(const ui::View& v) {
    auto view = dynamic_cast<const ui::ImageView*>(&v);
    const auto image = view ? view->image() : nullptr;
    if (!image || !image->isResizable() || view->contentMode() != ui::ContentMode::ScaleToFill ||
        image->pixelWidth() < 1 || image->pixelHeight() < 1)
        return {0, 0};
    const int width = image->pixelWidth(), middle = image->pixelHeight() / 2;
    auto clear = [&](int x) { return (image->pixelAt(x, middle) >> 24) < kPaintSeen; };
    int left = 0, right = 0;
    while (left < width && clear(left))
        ++left;
    if (left == width) return {0, 0};
    while (right < width && clear(width - 1 - right))
        ++right;
    const double perPoint = image->scale() > 0 ? image->scale() : 1;
    const ui::EdgeInsets caps = image->capInsets();
    return {std::min(left / perPoint, caps.left), std::min(right / perPoint, caps.right)};
}

// The left and right edges, in `space` (the screen's root view: the window does not turn with the host's
// stack), of the texts and pictures the content shows that do not span it: the column a person reads,
// whatever holds it. A picture starts where its paint does.
void drawnEdges(const ui::View& v, const ui::View* space, double left, double right, bool boxes, const ui::View* skip,
                double& minX, double& maxX) {
    for (const auto& sub : v.subviews()) {
        if (sub->isHidden() || sub->alpha() < 0.01 || sub.get() == skip) continue;
        // A list's notice (why it is empty, what failed) stands alone in the middle of its column, narrower
        // than the rows: its card and button start nowhere near where the rows' texts do.
        if (dynamic_cast<const VelkoraEmptyStateView*>(sub.get())) continue;
        const ui::Rect f = sub->convertRectToView(sub->bounds(), space);
        if (f.width() < 1 || f.height() < 1 || f.maxX() <= left || f.minX() >= right) continue;
        const bool spans = f.minX() <= left + 1 && f.maxX() >= right - 1;
        if (!spans && showsTextOrPicture(*sub, boxes)) {
            const auto [clearLeft, clearRight] = clearSides(*sub);
            const ui::Rect b = sub->bounds();
            const ui::Rect painted = sub->convertRectToView(
                ui::Rect(b.minX() + clearLeft, b.minY(), std::max(0.0, b.width() - clearLeft - clearRight), b.height()),
                space);
            minX = std::min(minX, painted.minX());
            maxX = std::max(maxX, painted.maxX());
            continue;
        }
        drawnEdges(*sub, space, left, right, boxes, skip, minX, maxX);
    }
}

} // namespace

// What the person reads under the bar: the content, or a panel laid over the whole of it while it shows (a
// game's end over its last question), whose column the bar then follows.
const ui::View& VelkoraGeneralFeatureViewController::readContent(const ui::View& root) const {
    if (!velkoraContentView_) return root;
    if (velkoraContentView_->superview() != &root) return *velkoraContentView_;
    const ui::Rect area = velkoraContentView_->frame();
    const ui::View* read = velkoraContentView_.get();
    bool above = false;
    for (const auto& sub : root.subviews()) {
        if (sub == velkoraContentView_) {
            above = true;
            continue;
        }
        if (!above || sub->isHidden() || sub->alpha() < 0.01) continue;
        const ui::Rect f = sub->frame();
        if (f.minX() <= area.minX() + 1 && f.maxX() >= area.maxX() - 1 && f.minY() <= area.minY() + 1 &&
            f.maxY() >= area.maxY() - 1)
            read = sub.get();
    }
    return *read;
}

// On a tablet whose content stands in a column in the middle of the screen, the bar's texts (the
// application's icon and name, the screen's title) start where the column's texts and pictures start,
// rather than at the screen's edge beside Back; where Back leaves no room they keep beside it,
// and without a column they stay where the interface file has them.
void VelkoraGeneralFeatureViewController::alignBarWithContentColumn() {
    auto root = viewIfLoaded();
    if (!root || !root->window() || !topPanelView_ || topPanelView_->isHidden() || !barTextsHome_) return;
    ui::View& content = const_cast<ui::View&>(readContent(*root));
    // The content's lists make their rows in its own layout, which follows the screen's: the rows are
    // what says where the texts start.
    content.layoutIfNeeded();
    const ui::View* space = root.get();
    const ui::Rect area = content.convertRectToView(content.bounds(), space);
    // The texts are judged against the marked column holding them, if any: on a wide screen a column's
    // texts fill a smaller share of the whole width than of their own column.
    std::vector<std::shared_ptr<ui::LayoutConstraint>> widths, heights, rooms;
    collectColumnConstraints(content, widths, heights, rooms);
    std::vector<std::pair<ui::Rect, double>> markedColumns; // drawn box, scale
    for (const auto& c : widths) {
        auto marked = c->firstItem();
        if (!marked || !marked->window() || marked->isHidden()) continue;
        const ui::Rect drawn = marked->convertRectToView(marked->bounds(), space);
        if (drawn.width() < area.width() - 1) markedColumns.emplace_back(drawn, scaleOf(*marked));
    }
    double minX = area.maxX(), maxX = area.minX();
    auto makesColumn = [&](bool boxes) {
        minX = area.maxX();
        maxX = area.minX();
        drawnEdges(content, space, area.minX(), area.maxX(), boxes, writingStrip(), minX, maxX);
        ui::Rect box = area;
        for (const auto& [drawn, scale] : markedColumns)
            if (minX >= drawn.minX() - 1 && maxX <= drawn.maxX() + 1) box = drawn;
        return maxX - minX >= box.width() * kLeastColumnShare &&
               std::fabs((minX - box.minX()) - (box.maxX() - maxX)) <= kColumnCentring;
    };
    // The texts and pictures first; where they make no column (a panel of centred texts on filled boxes,
    // rows whose chevrons keep their texts short of the right edge), its boxes and lines say where it starts.
    bool column = makesColumn(false) || makesColumn(true);
    if (!column) {
        // A list whose rows are not made yet: its marked column's rows start their texts a little inside it.
        for (const auto& [drawn, scale] : markedColumns) {
            const double start = drawn.minX() + kColumnTextInset * scale;
            minX = column ? std::min(minX, start) : start;
            column = true;
        }
    }
    double wanted = *barTextsHome_;
    if (column) {
        wanted = topPanelView_->convertPointFromView({minX, 0}, space).x;
        const bool back = backButton_ && !backButton_->isHidden() && backButton_->superview() == topPanelView_.get();
        wanted = std::max(wanted, back ? backButton_->frame().maxX() + kBackButtonGap : *barTextsHome_);
    }
    const auto start = barTextsStart();
    if (!start) return;
    const double shift = wanted - *start;
    if (std::fabs(shift) < 0.5) return;
    for (ui::View* v : barTexts()) {
        ui::Rect f = v->frame();
        f.origin.x += shift;
        if (v != appIconView_.get()) {
            // Moved on, a text keeps its right end where it was, but never at the cost of its own words: a
            // short name moved across a turned tablet would be left no width at all.
            double width = f.width() - shift;
            if (auto label = dynamic_cast<ui::Label*>(v))
                width = std::max(width, std::min(f.width(), std::ceil(label->intrinsicContentSize().width)));
            f.size.width = std::max(0.0, width);
        }
        v->setFrame(f);
    }
}

} // namespace velkora
