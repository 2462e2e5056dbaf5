/*
 * Builds a feedback menu whose table rows stand for integer feedback types, and a "talk to us"
 * screen that writes and sends one message. The menu's viewDidLoad removes types 2, 3 and 4 when
 * app data does not enable rating or sharing. Each row is a VelkoraFeedbackViewCell that places
 * its own title, description and connect button. Selecting a row opens the talk screen, rates the
 * app, shares on Facebook or Twitter, or starts a connection; connection details pass through the
 * sign-up helper to the server, and the table then reloads. The talk screen keeps its kind (4, 2
 * or 1), star count and editing state, sends them through the server API and closes through the
 * menu's dismissTalkToUs. It moves the text by changing layout constraints and remembers each
 * offset it applied, so a later call first undoes it.
 */
#include "conversations/VelkoraFeedbackViewController.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraSendFailures.h"

#include <algorithm>

#include "conversations/VelkoraEnhancedKeyboardView.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraTwitterConnector.h"
#include "social/VelkoraUserSignUpHelper.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "server/VelkoraProtocolWrapper.h"
#include "server/VelkoraServerApi.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserInfo.h"
#include "shell/VelkoraAccountScreenSupport.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraRateUsUtility.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "data/VelkoraUserDetailsDisplayer.h"

namespace velkora {

using foundation::Value;

namespace {

// Every visible string in the file goes through here, so the code names only localization keys and
// the main bundle supplies the words.
std::string text(const char* key) {
    return foundation::Bundle::main().localizedString(key);
}

// The kit's images by name, from its image bundle.
constexpr const char* kUserPlaceholder = "VelImg_UserThumbMediumNon.png";

// Looks an image up by file name; used for the kit's row icons, the rate-us and feedback icons,
// and the user placeholder.
std::shared_ptr<ui::Image> bundleImage(const std::string& name) {
    return ui::Image::named(name);
}

// Shared by the menu's rate row and the thank-you popup's rate button. It logs the
// "feature-viewed;rateus" event before the store page opens. The app id is cut from the configured
// rate URL; with no URL set, an empty string is parsed instead.
void rateTheApp(ui::ViewController* from) {
    VelkoraLogEventsManager::instance().logEvent("feature-viewed;rateus");
    VelkoraRateUsUtility::rateApp(VelkoraRateUsUtility::getAppIdFromUrl(VelkoraAppSettings::rateUrl().value_or("")),
                                  from);
}

} // namespace

// ---- cell

std::shared_ptr<VelkoraFeedbackViewCell> VelkoraFeedbackViewCell::initFromNibBig() {
    // The menu uses this variant both for rows the table could not reuse and for measuring the row
    // height.
    return initFromNib("VelkoraFeedbackTableCellBig");
}

std::shared_ptr<VelkoraFeedbackViewCell> VelkoraFeedbackViewCell::initFromNibSmall() {
    return initFromNib("VelkoraFeedbackTableCell");
}

// Sticker view classes are registered before loading so the loader can build any of them named in
// the interface file. The interface's first object must be a VelkoraFeedbackViewCell; any other
// object, or a failed load, returns null, and the callers check for that.
std::shared_ptr<VelkoraFeedbackViewCell> VelkoraFeedbackViewCell::initFromNib(const std::string& nibName) {
    registerStickerViewClasses();
    auto cell = std::dynamic_pointer_cast<VelkoraFeedbackViewCell>(
        ui::InterfaceLoader::instance().loadFirstObject(VelkoraEnhancedKeyboardView::interfaceName(nibName)));
    if (!cell) return nullptr;
    // The same identifier the controller passes to dequeueReusableCellWithIdentifier, so finished
    // cells come back for reuse.
    cell->setReuseIdentifier(kReuseIdentifier);
    cell->setBackgroundView(ui::View::create(cell->bounds()));
    // The icon and its backing tile get 7-point rounded corners, and clipping makes the image
    // follow that curve. An outlet the interface file leaves unset is skipped.
    for (ui::View* v : std::initializer_list<ui::View*>{cell->optionIcon_.get(), cell->optionBacground_.get()})
        if (v) {
            v->layer().setCornerRadius(7);
            v->setClipsToBounds(true);
        }
    // A long title shrinks to as little as 75% of its font size before it is cut, and it never
    // wraps to a second line.
    if (auto& title = cell->title_) {
        title->setNumberOfLines(1);
        title->setAdjustsFontSizeToFitWidth(true);
        title->setMinimumScaleFactor(0.75);
    }
    // Both connect buttons start hidden; cellForRowAtIndexPath shows only the one for a share row
    // whose network is not connected yet.
    for (auto* b : {cell->fbConnectButton_.get(), cell->twitterConnectButton_.get()})
        if (b) {
            b->setHidden(true);
            b->setTitle(text("velkora_text_connect_button"));
        }
    // The highlight drawn while a row is pressed is opaque dark grey (29/255 on each channel). It
    // is sized to the cell's frame at load.
    auto selected = ui::View::create(cell->frame());
    selected->setBackgroundColor(ui::Color::rgba(29 / 255.0, 29 / 255.0, 29 / 255.0, 1.0));
    cell->setSelectedBackgroundView(selected);
    // The style sheet is applied after the defaults above, so any setting it makes replaces them.
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeTableCellTitleLabel(cell->title_.get(), kScreenId);
    style.customizeTableCellDescriptionLabel(cell->description_.get(), kScreenId);
    style.customizeTableCellAccessoryView(cell->accessory_.get(), kScreenId);
    style.customizeTableCellFBConnectButton(cell->fbConnectButton_.get(), kScreenId);
    style.customizeTableCellTwitterConnectButton(cell->twitterConnectButton_.get(), kScreenId);
    style.customizeTableCellSeparatorView(cell->lineView_.get(), kScreenId);
    style.customizeTableCellSelectedBackgroundView(selected.get(), kScreenId);
    return cell;
}

void VelkoraFeedbackViewCell::setOptionIconImage(std::shared_ptr<ui::Image> image) {
    // Does nothing when the interface file has no icon outlet.
    if (optionIcon_) optionIcon_->setImage(std::move(image));
}

void VelkoraFeedbackViewCell::setOptionIconString(const std::string& url) {
    // Hands the URL to the icon view to fetch, so the image may arrive after the row is already on
    // screen.
    if (optionIcon_) optionIcon_->getImage(url);
}

// Returns true when it put the kit's own icon in place, and the caller then skips the app's icon.
// For example, with no logo and no app image the caller passes false: the kit icon shows on a
// clear tile and the result is true. With either one present nothing changes and the result is
// false.
bool VelkoraFeedbackViewCell::showKitIconUnlessTheApplicationHasOne(bool applicationHasIcon) {
    if (applicationHasIcon) return false;
    setOptionIconImage(bundleImage("VelImg_FeedbackIcon.png"));
    if (optionBacground_) optionBacground_->setBackgroundColor(ui::Color::clear());
    return true;
}

void VelkoraFeedbackViewCell::connectTapped(ui::Control*) {
    // The delegate is held weakly, so a tap after the controller has gone is dropped.
    if (auto d = delegate_.lock()) d->connectTapped(*this);
}

// The title has the whole line up to the row's arrow, at its full size, as on every other row. A connect
// button stands under it at the right, a gap before the arrow's column, and the description ends a gap
// before the button. Where the arrow is hidden its place is still kept as the row's margin.
void VelkoraFeedbackViewCell::layoutSubviews() {
    // The base layout runs first so the frames from the interface file are current before they are
    // adjusted.
    ui::TableViewCell::layoutSubviews();
    constexpr double kGap = 8;
    // All edges are worked out in the title's superview; a cell with no title, or a title not yet
    // in a view, keeps the base layout.
    ui::View* row = title_ ? title_->superview() : nullptr;
    if (!row) return;
    // Example: with a row 320 wide and an arrow starting at x 295, right is min(312, 287) = 287.
    double right = row->bounds().width() - kGap;
    if (accessory_) right = std::min(right, accessory_->convertRectToView(accessory_->bounds(), row).minX() - kGap);
    // Keeps each label's x and stretches it to the given end, never below zero width. A label
    // under another superview is skipped because its frame is in other coordinates.
    auto widen = [&](ui::Label* label, double end) {
        if (!label || label->superview() != row) return;
        const ui::Rect f = label->frame();
        label->setFrame({f.x(), f.y(), std::max(0.0, end - f.x()), f.height()});
    };
    widen(title_.get(), right);
    double descriptionEnd = right;
    // Only a visible button in the same row moves; each is right-aligned at the shared right edge.
    // Example: right 287 and a button 70 wide give x 217, so the description ends at 209.
    for (ui::Button* button : {fbConnectButton_.get(), twitterConnectButton_.get()}) {
        if (!button || button->isHidden() || button->superview() != row) continue;
        ui::Rect b = button->frame();
        b.origin.x = right - b.width();
        // Level with the description, below the title's line.
        if (description_) b.origin.y = description_->frame().midY() - b.height() / 2;
        // When the description sits higher up, the button still stays 2 points below the title's
        // bottom.
        if (title_) b.origin.y = std::max(b.y(), title_->frame().maxY() + 2);
        button->setFrame(b);
        descriptionEnd = std::min(descriptionEnd, b.minX() - kGap);
    }
    // The description is widened last, because its end depends on where the buttons landed.
    widen(description_.get(), descriptionEnd);
}

void VelkoraFeedbackViewCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    // These outlet and action names must match the ones in the interface file, or the members stay
    // null and the null checks throughout skip them.
    b.outlet("title", title_);
    b.outlet("description", description_);
    b.outlet("accessory", accessory_);
    b.outlet("optionIcon", optionIcon_);
    b.outlet("optionBacground", optionBacground_);
    b.outlet("fbConnectButton", fbConnectButton_);
    b.outlet("twitterConnectButton", twitterConnectButton_);
    b.outlet("lineView", lineView_);
    b.action("connectTapped:", this, &VelkoraFeedbackViewCell::connectTapped);
}

// ---- menu

VelkoraFeedbackViewController::VelkoraFeedbackViewController()
    : VelkoraGeneralFeatureViewController(VelkoraEnhancedKeyboardView::interfaceName("VelkoraFeedbackView")) {}

std::shared_ptr<VelkoraFeedbackViewController> VelkoraFeedbackViewController::create() {
    // Sticker classes are registered before the controller loads its interface, as for the cell.
    // The object is made inside a shared_ptr so later sharedAs calls can hand out weak references
    // to it.
    registerStickerViewClasses();
    return std::shared_ptr<VelkoraFeedbackViewController>(new VelkoraFeedbackViewController());
}

std::shared_ptr<VelkoraFeedbackViewController> VelkoraFeedbackViewController::initFromNib(bool showProfileButton) {
    auto screen = create();
    // The profile-button flag is set before the view loads.
    screen->setShouldShowProfileButton(showProfileButton);
    return screen;
}

VelkoraFeedbackViewController::~VelkoraFeedbackViewController() {
    // The controller takes itself off the server API, both connectors and the sign-up helper,
    // which may each hold it as a delegate. The helper is only touched if a connect ever created
    // it.
    VelkoraServerApi::clearUserDelegate(this);
    auto& session = VelkoraAgentInternal::instance();
    if (auto fb = session.fbConnector()) fb->removeDelegate(this);
    if (auto tw = session.twitterConnector()) tw->removeDelegate(this);
    if (userSignUpHelper_) userSignUpHelper_->removeDelegate(this);
}

void VelkoraFeedbackViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    // The base class binds its outlets first; this class adds only the options table.
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("optionsTable", optionsTable_);
}

void VelkoraFeedbackViewController::viewDidLoad() {
    // The style screen id is set before the base viewDidLoad runs.
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    auto self = sharedAs<VelkoraFeedbackViewController>();
    if (optionsTable_) {
        // The table holds the controller weakly in both roles, so the table does not keep the
        // controller alive.
        optionsTable_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        optionsTable_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
        // The table draws no separators; each cell's own lineView_ does that and is styled with
        // the cell.
        optionsTable_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    }
    auto data = VelkoraAgentInternal::instance().appData();
    // Removes every copy of a type whose flag is off. Missing app data counts as off, so without
    // it rows 3, 4 and 2 all disappear.
    auto drop = [&](int32_t type, bool keep) {
        if (!keep) std::erase(supportedFeedbackTypes_, type);
    };
    drop(3, data && data->enableShareFacebook());
    drop(4, data && data->enableShareTwitter());
    drop(2, data && data->enableRateUs());
    // Opened without a title, the menu is named as its sidebar row is; "talk to us" is only its first row.
    if (titleLabel() && titleText().empty()) titleLabel()->setText(text("velkora_text_feedback_tab_title"));
}

int VelkoraFeedbackViewController::numberOfRowsInSection(ui::TableView&, int) {
    // The table has one section, with one row for each type left after viewDidLoad.
    return static_cast<int>(supportedFeedbackTypes_.size());
}

ui::TableViewCellPtr VelkoraFeedbackViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                          const ui::IndexPath& indexPath) {
    // A reused cell may have shown another row, so the delegate, both buttons and all texts are
    // set again below.
    auto cell = std::dynamic_pointer_cast<VelkoraFeedbackViewCell>(
        table.dequeueReusableCellWithIdentifier(VelkoraFeedbackViewCell::kReuseIdentifier));
    if (!cell) cell = VelkoraFeedbackViewCell::initFromNibBig();
    if (!cell) return nullptr;
    cell->setDelegate(std::weak_ptr<VelkoraFeedbackViewCellDelegate>(sharedAs<VelkoraFeedbackViewController>()));
    if (cell->fbConnectButton()) cell->fbConnectButton()->setHidden(true);
    if (cell->twitterConnectButton()) cell->twitterConnectButton()->setHidden(true);
    // A row past the end of the list gets type 0, which falls to the default branch and shows
    // empty texts.
    const int32_t type =
        indexPath.row < static_cast<int>(supportedFeedbackTypes_.size()) ? supportedFeedbackTypes_[indexPath.row] : 0;
    cell->setFeedbackType(type);
    auto info = VelkoraAgentInternal::instance().userInfo();
    auto setTexts = [&](const char* title, const char* description) {
        // A null key gives an empty label, so reusing a cell never leaves old words behind.
        if (cell->title()) cell->title()->setText(title ? text(title) : "");
        if (cell->description()) cell->description()->setText(description ? text(description) : "");
    };
    auto clearBackground = [&] {
        if (cell->optionBacground()) cell->optionBacground()->setBackgroundColor(ui::Color::clear());
    };
    switch (type) {
    case 1: {
        setTexts("velkora_text_talk_to_us_title", "velkora_text_talk_to_us_description");
        auto logo = VelkoraAppSettings::appLogo();
        auto data = VelkoraAgentInternal::instance().appData();
        // An app image counts only when its string is present and not empty.
        const bool hasAppImage = data && data->appImage() && !data->appImage()->empty();
        // With neither a logo nor an app image, the kit's icon is used and the row is done.
        // Otherwise the logo is set, which may be null, and a non-empty app image URL is fetched
        // over it, all on the app's leading colour.
        if (cell->showKitIconUnlessTheApplicationHasOne(logo || hasAppImage)) break;
        cell->setOptionIconImage(logo);
        if (hasAppImage) cell->setOptionIconString(*data->appImage());
        if (cell->optionBacground()) cell->optionBacground()->setBackgroundColor(VelkoraAppSettings::leadingColor());
        break;
    }
    case 2:
        setTexts("velkora_text_rate_us_title", "velkora_text_rate_us_description");
        cell->setOptionIconImage(bundleImage("VelImg_RateUsIcon.png"));
        clearBackground();
        break;
    case 3:
        setTexts("velkora_text_share_on_facebook", "velkora_text_share_on_facebook_description");
        cell->setOptionIconImage(bundleImage("VelImg_FacebookIcon.png"));
        clearBackground();
        // The button shows when the user is not connected. With no user info at all,
        // setHidden(false) also shows it.
        if (cell->fbConnectButton()) cell->fbConnectButton()->setHidden(info && info->isFacebookConnected());
        break;
    case 4:
        setTexts("velkora_text_share_on_twitter_title", "velkora_text_share_on_twitter_description");
        cell->setOptionIconImage(bundleImage("VelImg_TwitterIcon.png"));
        clearBackground();
        if (cell->twitterConnectButton()) cell->twitterConnectButton()->setHidden(info && info->isTwitterConnected());
        break;
    default:
        setTexts(nullptr, nullptr);
        break;
    }
    // The texts' room depends on whether a connect button shows.
    cell->setNeedsLayout();
    return cell;
}

void VelkoraFeedbackViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
    // Each row is cleared just before display, so the table's own background shows through.
    cell.setBackgroundColor(ui::Color::clear());
}

// Every row is as tall as its interface file makes it; the table's default would let rows overlap.
double VelkoraFeedbackViewController::heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath&) {
    // A value at or below zero means not yet measured. The first call builds one big cell and
    // keeps its interface height in rowHeight_; if loading fails, the table's default row height
    // is kept.
    if (rowHeight_ <= 0) {
        auto cell = VelkoraFeedbackViewCell::initFromNibBig();
        rowHeight_ = cell ? cell->frame().height() : table.rowHeight();
    }
    return rowHeight_;
}

void VelkoraFeedbackViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    // A tap past the end of the list is ignored, and in that case the row is not deselected.
    if (indexPath.row >= static_cast<int>(supportedFeedbackTypes_.size())) return;
    // The selected type is kept in lastFeedbackType_ before the switch acts on it.
    lastFeedbackType_ = supportedFeedbackTypes_[indexPath.row];
    auto info = VelkoraAgentInternal::instance().userInfo();
    auto& session = VelkoraAgentInternal::instance();
    switch (lastFeedbackType_) {
    case 1: {
        // The talk screen is given this controller as its weak delegate, so its closing returns
        // through dismissTalkToUs here.
        auto talk = VelkoraFeedbackTalkToUsViewController::initFromNibWithDelegate(
            std::weak_ptr<VelkoraFeedbackTalkToUsViewControllerDelegate>(sharedAs<VelkoraFeedbackViewController>()));
        auto d = featureTabDelegate();
        // Inside a popover the screen is shown over the current context and marked modal in the
        // popover; otherwise it is full screen.
        const bool inPopover = d && d->isUsingPopover();
        talk->setModalPresentationStyle(inPopover ? ui::ModalPresentationStyle::CurrentContext
                                                  : ui::ModalPresentationStyle::FullScreen);
        if (inPopover) talk->setModalInPopover(true);
        presentViewController(talk, true);
        break;
    }
    case 2:
        rateTheApp(this);
        break;
    case 3:
        if (info && info->isFacebookConnected()) {
            if (auto fb = session.fbConnector())
                fb->inviteByPostOnWall([](bool success) {
                    if (success) VelkoraLogEventsManager::instance().logEvent("feedback-shared;facebook");
                });
        } else if (auto cell = std::dynamic_pointer_cast<VelkoraFeedbackViewCell>(
                       table.cellForRowAtIndexPath(indexPath))) {
            // Not connected yet: the row's tap connects, as its button does, instead of doing nothing.
            connectTapped(*cell);
        }
        break;
    case 4:
        if (info && info->isTwitterConnected()) {
            if (auto tw = session.twitterConnector())
                tw->sendInvitationTweet(this, [](bool success) {
                    if (success) VelkoraLogEventsManager::instance().logEvent("feedback-shared;twitter");
                });
        } else if (auto cell = std::dynamic_pointer_cast<VelkoraFeedbackViewCell>(
                       table.cellForRowAtIndexPath(indexPath))) {
            connectTapped(*cell);
        }
        break;
    default:
        break;
    }
    // Every selection is deselected with animation, including types that did nothing.
    table.deselectRowAtIndexPath(indexPath, true);
}

void VelkoraFeedbackViewController::dismissTalkToUs() {
    // Closes the talk screen this controller presented.
    dismissViewController(true);
}

// The row's type says which network, whatever its localized title reads.
void VelkoraFeedbackViewController::connectTapped(VelkoraFeedbackViewCell& cell) {
    // A second tap while a connection runs starts nothing: the running one ends with its own answer.
    if (userSignUpHelper_ && userSignUpHelper_->isConnecting()) return;
    // The cell's type picks the network: 3 is Facebook, 4 is Twitter. Any other type starts
    // nothing.
    auto& session = VelkoraAgentInternal::instance();
    // Each callback keeps only a weak reference, so an answer arriving after the menu has gone is
    // dropped.
    std::weak_ptr<VelkoraFeedbackViewController> weak = sharedAs<VelkoraFeedbackViewController>();
    if (cell.feedbackType() == 3) {
        if (auto fb = session.fbConnector())
            fb->connectWithDelegate(
                VelkoraConnectorTarget::make(sharedAs<VelkoraFeedbackViewController>(), [weak](const Value& details) {
                    if (auto s = weak.lock()) s->fbConnected(details);
                }));
    } else if (cell.feedbackType() == 4) {
        if (auto tw = session.twitterConnector())
            tw->getUserDetailsWithView(
                view().get(),
                VelkoraConnectorTarget::make(sharedAs<VelkoraFeedbackViewController>(), [weak](const Value& details) {
                    if (auto s = weak.lock()) s->twitterGotUserDetails(details);
                }));
    }
}

VelkoraUserSignUpHelper& VelkoraFeedbackViewController::userSignUpHelper() {
    // Created on the first connection, then reused; its isConnecting state blocks a second connect
    // tap.
    if (!userSignUpHelper_) userSignUpHelper_ = VelkoraUserSignUpHelper::create();
    return *userSignUpHelper_;
}

// A log-in that failed brings no details: there is nothing to connect.
void VelkoraFeedbackViewController::fbConnected(const Value& details) {
    // Facebook details go to the server as network method 2. Note that row type 3 maps to method 2
    // here.
    if (details.isNull()) return;
    connectWithNetwork(2, details);
}

void VelkoraFeedbackViewController::twitterGotUserDetails(const Value& details) {
    // Twitter details go as method 3, while the row's type is 4.
    if (details.isNull()) return;
    connectWithNetwork(3, details);
}

void VelkoraFeedbackViewController::connectWithNetwork(int32_t method, const Value& details) {
    // When a signed-in user exists and is not anonymous, the connect is asked to just add the
    // network to that user. Otherwise the flag is false.
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    const bool justUid = me && !me->isAnonymous();
    std::weak_ptr<VelkoraFeedbackViewController> weak = sharedAs<VelkoraFeedbackViewController>();
    // The literal arguments 0 and true go through as they are. Success leads to connectedServer,
    // and failure leads to serverConnectFailed with the same method code.
    userSignUpHelper().connectServerWithDetails(details, 0, method, justUid, true,
                                                VelkoraCallback::make(
                                                    sharedAs<VelkoraFeedbackViewController>(),
                                                    [weak](const Value& answer) {
                                                        if (auto s = weak.lock()) s->connectedServer(answer);
                                                    },
                                                    [weak, method](const foundation::ErrorPtr& error) {
                                                        if (auto s = weak.lock()) s->serverConnectFailed(method, error);
                                                    }));
}

void VelkoraFeedbackViewController::connectedServer(const Value&) {
    // Reloading runs cellForRowAtIndexPath again, which reads each network's connected state from
    // user info to hide or show its button.
    if (optionsTable_) optionsTable_->reloadData();
}

void VelkoraFeedbackViewController::serverConnectFailed(int32_t method, const foundation::ErrorPtr& error) {
    // Passes the method code (2 or 3) and the error on, together with the view if it is loaded.
    account::tellConnectFailed(viewIfLoaded(), method, error);
}

// ---- talk to us

VelkoraFeedbackTalkToUsViewController::VelkoraFeedbackTalkToUsViewController()
    : VelkoraGeneralFeatureViewController(VelkoraEnhancedKeyboardView::interfaceName("VelkoraFeedbackTalkToUs")) {}

std::shared_ptr<VelkoraFeedbackTalkToUsViewController> VelkoraFeedbackTalkToUsViewController::initFromNibWithDelegate(
    std::weak_ptr<VelkoraFeedbackTalkToUsViewControllerDelegate> delegate) {
    // Sticker classes are registered before the interface loads. The delegate is stored weakly, so
    // this screen does not keep its presenter alive.
    registerStickerViewClasses();
    auto screen = std::shared_ptr<VelkoraFeedbackTalkToUsViewController>(new VelkoraFeedbackTalkToUsViewController());
    screen->delegate_ = std::move(delegate);
    return screen;
}

VelkoraFeedbackTalkToUsViewController::~VelkoraFeedbackTalkToUsViewController() {
    // Takes the screen off the server API's user delegate before it goes.
    VelkoraServerApi::clearUserDelegate(this);
}

void VelkoraFeedbackTalkToUsViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    // The star buttons bound here are also found by tag in updateNumStars, so their tags in the
    // interface file matter as much as these names do.
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("feedbackText", feedbackText_);
    b.outlet("sendFeedbackButton", sendFeedbackButton_);
    b.outlet("cancelFeedbackButton", cancelFeedbackButton_);
    b.outlet("feedbackModeButton", feedbackModeButton_);
    b.outlet("bugModeButton", bugModeButton_);
    b.outlet("requestModeButton", requestModeButton_);
    b.outlet("feedbackModeLabel", feedbackModeLabel_);
    b.outlet("bugModeLabel", bugModeLabel_);
    b.outlet("requestModeLabel", requestModeLabel_);
    b.outlet("feedbackModeView", feedbackModeView_);
    b.outlet("bugModeView", bugModeView_);
    b.outlet("requestModeView", requestModeView_);
    b.outlet("arrowImageView", arrowImageView_);
    b.outlet("arrowLeadingSpaceConstraint", arrowLeadingSpaceConstraint_);
    b.outlet("feedbackStarBtn1", feedbackStarBtn1_);
    b.outlet("feedbackStarBtn2", feedbackStarBtn2_);
    b.outlet("feedbackStarBtn3", feedbackStarBtn3_);
    b.outlet("feedbackStarBtn4", feedbackStarBtn4_);
    b.outlet("feedbackStarBtn5", feedbackStarBtn5_);
    b.outlet("rateUsView", rateUsView_);
    b.outlet("userDetailsView", userDetailsView_);
    b.outlet("userPhoto", userPhoto_);
    b.outlet("userName", userName_);
    b.outlet("userVersions", userVersions_);
    b.outlet("feedbackContentView", feedbackContentView_);
    b.outlet("activityIndicator", activityIndicator_);
    b.outlet("textViewTopSpaceConstraint", textViewTopSpaceConstraint_);
    b.outlet("textViewBottomSpaceConstraint", textViewBottomSpaceConstraint_);
    b.action("feedbackModeTapped:", this, &VelkoraFeedbackTalkToUsViewController::feedbackModeTapped);
    b.action("bugModeTapped:", this, &VelkoraFeedbackTalkToUsViewController::bugModeTapped);
    b.action("requestModeTapped:", this, &VelkoraFeedbackTalkToUsViewController::requestModeTapped);
    b.action("feedbackStarTapped:", this, &VelkoraFeedbackTalkToUsViewController::feedbackStarTapped);
}

void VelkoraFeedbackTalkToUsViewController::showSender() {
    // With no user, or an anonymous one, the sender band is hidden and nothing else is filled in.
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    if (userDetailsView_) userDetailsView_->setHidden(!me || me->isAnonymous());
    if (!me || me->isAnonymous()) return;
    if (userName_) userName_->setText(VelkoraUserDetailsDisplayer::nameFull(me.get()));
    // A user without a photo (or until it comes) shows the kit's usual silhouette, not an empty tile.
    if (userPhoto_) userPhoto_->setImage(bundleImage(kUserPlaceholder));
    auto info = VelkoraAgentInternal::instance().userInfo();
    // The photo is requested at the view's pixel size. The user-info source is 0 when there is no
    // info. If the user has no photo or no sized URL comes back, the placeholder stays.
    if (userPhoto_ && me->hasPhoto(info ? info->userInfoSource() : 0)) {
        const ui::Size px = userPhoto_->getSizeInPixels();
        if (auto url = me->getSizedPhotoUrl(static_cast<float>(px.width), static_cast<float>(px.height)))
            userPhoto_->getImage(*url);
    }
}

void VelkoraFeedbackTalkToUsViewController::viewDidLoad() {
    // The screen id is set before the base viewDidLoad, as in the menu.
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    // Feedback (4) is the starting kind; the selection further down applies it to the view.
    requestMode_ = 4;
    // The on and off star images are read from buttons 1 and 2 as the interface file draws them,
    // so that file must show the first star lit and the second unlit.
    if (feedbackStarBtn1_) rateStarOnImage_ = feedbackStarBtn1_->imageForState(ui::ControlStateNormal);
    if (feedbackStarBtn2_) rateStarOffImage_ = feedbackStarBtn2_->imageForState(ui::ControlStateNormal);
    // The selected and unselected label colours are taken from how the interface file draws the
    // feedback and request labels.
    if (feedbackModeLabel_) feedbackTypeSelectedColor_ = feedbackModeLabel_->textColor();
    if (requestModeLabel_) feedbackTypeUnselectedColor_ = requestModeLabel_->textColor();
    // The field's own colour is captured before the grey placeholder colour is set. userText uses
    // that colour to tell typed text from the placeholder.
    if (feedbackText_) textOrigColor_ = feedbackText_->textColor();
    if (userPhoto_) {
        userPhoto_->layer().setCornerRadius(7);
        userPhoto_->setClipsToBounds(true);
        profiles::cropAsUserPhoto(*userPhoto_);
    }
    showSender();
    // Both observers refill the sender band when the user is reset or their data arrives. They
    // live in members, so they last as long as the screen.
    for (auto [observer, name] : {std::pair{&accountObserver_, "VelkoraDidResetUser"},
                                  std::pair{&userDataObserver_, "VelkoraUserDataReceived"}})
        *observer = foundation::NotificationObserver(name, nullptr,
                                                     [this](const foundation::Notification&) { showSender(); });
    // The device the message goes from and its system's version, as the device reports them: the same words
    // on every machine the kit runs on for one device.
    if (userVersions_) {
        // The label reads as the device model followed by ", system " and the system version.
        const auto& device = ui::Device::current();
        userVersions_->setText(device.model() + ", system " + device.systemVersion());
    }
    if (feedbackText_) {
        // The text keeps clear of the field's rounded border.
        feedbackText_->setTextContainerInset({8, 8, 8, 8});
        // The placeholder is drawn two-thirds white until editing begins and the original colour
        // comes back.
        feedbackText_->setTextColor(ui::Color::white(2.0 / 3.0));
        feedbackText_->setDelegate(
            std::static_pointer_cast<ui::TextViewDelegate>(sharedAs<VelkoraFeedbackTalkToUsViewController>()));
    }
    // Cleared before selecting a kind, so selectMode writes the feedback placeholder into the
    // field.
    startedEditing_ = false;
    // Applies the feedback kind: label colours, button state, placeholder, arrow position and the
    // visible star band.
    feedbackModeTapped(nullptr);
    // Nothing is rated until the person taps a star: a rating shown before it would be the kit's, not theirs.
    updateNumStars(0);
    if (titleLabel()) titleLabel()->setText(text("velkora_text_talk_to_us_title"));
    if (cancelFeedbackButton_) cancelFeedbackButton_->setTitle(text("velkora_text_cancel_button"));
    if (sendFeedbackButton_) sendFeedbackButton_->setTitle(text("velkora_text_send_button"));
    if (feedbackModeLabel_) feedbackModeLabel_->setText(text("velkora_text_send_feedback_title"));
    if (bugModeLabel_) bugModeLabel_->setText(text("velkora_text_bug_report_title"));
    if (requestModeLabel_) requestModeLabel_->setText(text("velkora_text_feature_request_title"));
    // Keyboard show and hide notifications move the text; an orientation change re-places it at
    // once, with a duration of 0.
    keyboardShowObserver_ = foundation::NotificationObserver(
        ui::kKeyboardWillShowNotification, nullptr, [this](const foundation::Notification& n) { keyboardWillShow(n); });
    keyboardHideObserver_ = foundation::NotificationObserver(
        ui::kKeyboardWillHideNotification, nullptr, [this](const foundation::Notification& n) { keyboardWillHide(n); });
    orientationObserver_ =
        foundation::NotificationObserver(ui::kApplicationDidChangeStatusBarOrientationNotification, nullptr,
                                         [this](const foundation::Notification&) { placeTextForKeyboard(0); });
    // When the top panel is hidden and the send button is visible, the button moves into the
    // navigation bar. Otherwise any right item is removed.
    auto d = featureTabDelegate();
    if (d && d->isTopPanelHidden() && sendFeedbackButton_ && !sendFeedbackButton_->isHidden()) {
        navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(sendFeedbackButton_));
    } else {
        navigationItem().setRightBarButtonItem(nullptr);
    }
    auto& style = VelkoraStyleSheetCustomizer::instance();
    // Styling comes last, so it can override the colours and titles set above.
    style.customizeFeedbackTextView(feedbackText_.get(), kScreenId);
    style.customizeDialogCancelButton(cancelFeedbackButton_.get(), kScreenId);
    style.customizeDialogSendButton(sendFeedbackButton_.get(), kScreenId);
}

void VelkoraFeedbackTalkToUsViewController::selectMode(int32_t mode) {
    // The kind is stored before the loop, so sendTapped sends whichever kind was chosen last.
    requestMode_ = mode;
    struct Entry {
        int32_t mode;
        ui::Label* label;
        ui::Button* button;
        ui::View* view;
        const char* placeholder;
    } entries[] = {
        {4, feedbackModeLabel_.get(), feedbackModeButton_.get(), feedbackModeView_.get(),
         "velkora_text_talk_to_us_feedback"},
        {2, bugModeLabel_.get(), bugModeButton_.get(), bugModeView_.get(), "velkora_text_talk_to_us_bug"},
        {1, requestModeLabel_.get(), requestModeButton_.get(), requestModeView_.get(),
         "velkora_text_talk_to_us_feature"},
    };
    // Each kind's label colour and button state follow the choice. Only the chosen kind goes on to
    // set the placeholder and the arrow.
    for (const Entry& e : entries) {
        const bool chosen = e.mode == mode;
        if (e.label) e.label->setTextColor(chosen ? feedbackTypeSelectedColor_ : feedbackTypeUnselectedColor_);
        if (e.button) e.button->setSelected(chosen);
        if (!chosen) continue;
        // Once the person has started typing, changing the kind leaves their text alone.
        if (!startedEditing_ && feedbackText_) feedbackText_->setText(text(e.placeholder));
        if (arrowLeadingSpaceConstraint_ && e.view) {
            // The arrow stands under the middle of the chosen kind, whatever each kind's width.
            double arrowWidth = 0;
            if (arrowImageView_) {
                // The arrow's holder is laid out first so the arrow's width is current. Example: a
                // kind's view at x 100 and 80 wide has midX 140; with an arrow 20 wide the
                // constant becomes 130. A zero-width arrow aligns to the view's left edge.
                if (auto holder = arrowImageView_->superview()) holder->layoutIfNeeded();
                arrowWidth = arrowImageView_->frame().width();
            }
            arrowLeadingSpaceConstraint_->setConstant(arrowWidth > 0 ? e.view->frame().midX() - arrowWidth / 2
                                                                     : e.view->frame().x());
        }
    }
    // Stars show only for feedback (4); bug reports and requests hide the band.
    if (rateUsView_) rateUsView_->setHidden(mode != 4);
    // Runs after the star band's visibility changes, so its room is handed to the bands below.
    closeHiddenBands();
}

// The stars and the sender's details sit in bands above the text; a band that is hidden gives its room to
// what is below it, so no empty stripe is left between the kinds and the text.
void VelkoraFeedbackTalkToUsViewController::closeHiddenBands() {
    // Without the text's top constraint there is nothing to move, and nothing is changed.
    if (!textViewTopSpaceConstraint_) return;
    constexpr double kGap = 4;
    double shift = 0;
    // Each hidden band gives up its height plus a 4-point gap.
    if (rateUsView_ && rateUsView_->isHidden()) shift += rateUsView_->frame().height() + kGap;
    if (userDetailsView_) {
        // detailsTop_ below zero means the sender band's first position is not yet recorded.
        // Keeping it lets each call place the band from where it started instead of moving it
        // further every time.
        if (detailsTop_ < 0) detailsTop_ = userDetailsView_->frame().y();
        ui::Rect details = userDetailsView_->frame();
        details.origin.y = detailsTop_ - shift;
        userDetailsView_->setFrame(details);
        if (userDetailsView_->isHidden()) shift += details.height() + kGap;
    }
    // The previous shift is added back before the new one is taken away, so repeated calls do not
    // pile up. Example: a hidden 40-point star band gives a shift of 44 and a constant of C-44;
    // showing the stars again gives C-44+44-0 = C.
    textViewTopSpaceConstraint_->setConstant(textViewTopSpaceConstraint_->constant() + bandsShift_ - shift);
    bandsShift_ = shift;
}

void VelkoraFeedbackTalkToUsViewController::feedbackModeTapped(ui::Control*) {
    // The mode codes 4, 2 and 1 are the request modes sent with the message.
    selectMode(4);
}
void VelkoraFeedbackTalkToUsViewController::bugModeTapped(ui::Control*) {
    selectMode(2);
}
void VelkoraFeedbackTalkToUsViewController::requestModeTapped(ui::Control*) {
    selectMode(1);
}

void VelkoraFeedbackTalkToUsViewController::feedbackStarTapped(ui::Control* sender) {
    // The star buttons carry tags 1001 to 1005, so taking 1000 away gives the count. Example: tag
    // 1003 gives 3 stars.
    if (sender) updateNumStars(sender->tag() - 1000);
}

void VelkoraFeedbackTalkToUsViewController::updateNumStars(int n) {
    // Stars up to n show the on image and the rest show off. With n = 0 all five are off. The
    // stars are found by tag anywhere in the screen's view.
    stars_ = n;
    for (int i = 0; i < 5; ++i)
        if (auto* star = dynamic_cast<ui::Button*>(view()->viewWithTag(1001 + i)))
            star->setImage(i < n ? rateStarOnImage_ : rateStarOffImage_, ui::ControlStateNormal);
}

// The placeholder goes the first time only: a later begin of editing keeps what was typed.
bool VelkoraFeedbackTalkToUsViewController::textViewShouldBeginEditing(ui::TextView& textView) {
    // The first begin clears the placeholder and restores the typed-text colour. Later begins
    // change nothing.
    if (!startedEditing_) {
        textView.setTextColor(textOrigColor_);
        textView.setText("");
        startedEditing_ = true;
    }
    return true;
}

std::string VelkoraFeedbackTalkToUsViewController::userText() const {
    // Returns an empty string when there is no field or editing has not begun. It also returns
    // empty while the field still shows the placeholder colour, so the placeholder is never taken
    // as a message.
    if (!feedbackText_ || !startedEditing_ || !(feedbackText_->textColor() == textOrigColor_)) return {};
    return feedbackText_->text();
}

void VelkoraFeedbackTalkToUsViewController::setSending(bool sending) {
    // sending_ makes sendTapped ignore further taps until an answer arrives.
    sending_ = sending;
    // The screen waits for the answer, but Cancel stays: a send parked until the network returns still
    // goes once, and the user need not wait for it.
    if (feedbackContentView_) feedbackContentView_->setUserInteractionEnabled(!sending);
    // The send button is disabled and the spinner runs while a send is out. Both are restored when
    // the answer comes.
    if (sendFeedbackButton_) sendFeedbackButton_->setEnabled(!sending);
    if (activityIndicator_) {
        if (sending)
            activityIndicator_->startAnimating();
        else
            activityIndicator_->stopAnimating();
    }
}

void VelkoraFeedbackTalkToUsViewController::sendTapped(ui::Control*) {
    // An empty message or a send already running does nothing.
    const std::string message = userText();
    if (message.empty() || sending_) return;
    // Feedback is sent with the person's own rating (it decides the offer to rate the app in the store);
    // a bug report or a request has no stars to give and goes unrated.
    if (requestMode_ == 4 && stars_ == 0) {
        showToast(text("velkora_text_feedback_rating_needed_message"));
        return;
    }
    // A text longer than the service takes is never sent: the person hears by how much to shorten it.
    if (refuseTextTooLongToSend(view().get(), message)) return;
    // Sending is set before the request, so a second tap during the call is already ignored.
    setSending(true);
    auto self = sharedAs<VelkoraFeedbackTalkToUsViewController>();
    // The message goes with the app id, "_OWNER", the chosen mode, the current star count and a
    // plain-text content type. The answer arrives at feedbackSent or feedbackFailed.
    VelkoraServerApi::sendMessage(message, VelkoraAppSettings::appId(), std::string("_OWNER"), requestMode_, stars_,
                                  std::string("text/plain"),
                                  VelkoraCallback(self, &VelkoraFeedbackTalkToUsViewController::feedbackSent,
                                                  &VelkoraFeedbackTalkToUsViewController::feedbackFailed));
}

void VelkoraFeedbackTalkToUsViewController::feedbackSent(const Value&) {
    // The form is usable again before the popup appears.
    setSending(false);
    // The flag marks this popup as the thank-you, so its buttons close the screen instead of
    // returning to writing.
    popupIsConfirmCancel_ = false;
    std::shared_ptr<VelkoraDefaultOKPopupView> popup;
    // Only feedback rated 5 stars gets the popup that offers the store rating. Any other count, or
    // any other kind, gets a plain Close popup.
    if (stars_ == 5 && requestMode_ == 4) {
        popupOKIsRateUs_ = true;
        popup = VelkoraDefaultOKPopupView::initWithCustomNib("VelkoraFeedbackPopupWithRateUs",
                                                             text("velkora_text_rate_us_button"),
                                                             text("velkora_text_rate_us_later_button"));
        if (popup && popup->messageLable())
            popup->messageLable()->setText(text("velkora_text_post_feedback_popup_message_5stars"));
    } else {
        popup = VelkoraDefaultOKPopupView::initWithCustomNib("VelkoraFeedbackPopupClose",
                                                             text("velkora_text_close_button"), "");
        if (popup && popup->messageLable())
            popup->messageLable()->setText(text("velkora_text_post_feedback_popup_message"));
    }
    // If no popup loads, nothing is shown and the screen stays open.
    if (!popup) return;
    if (popup->titleLabel()) popup->titleLabel()->setText(text("velkora_text_post_feedback_popup_title"));
    // Zero lines lets the message wrap over as many lines as it needs.
    if (popup->messageLable()) popup->messageLable()->setNumberOfLines(0);
    popup->setDelegate(
        std::weak_ptr<VelkoraDefaultOKPopupViewDelegate>(sharedAs<VelkoraFeedbackTalkToUsViewController>()));
    popup->showInView(view().get(), true);
}

// The message did not reach the service: the screen comes back with the text as it was.
void VelkoraFeedbackTalkToUsViewController::feedbackFailed(const foundation::ErrorPtr& error) {
    // Sending is cleared first, so the text can be edited and sent again.
    setSending(false);
    foundation::Log::line("Velkora (W) - Feedback was not sent: %@", error ? error->description() : "");
    // The cause decides the words: only a failure that may pass later invites another try.
    showReasonPopup(view().get(), text("velkora_text_not_sent_title"), unsentTextReason(error));
}

void VelkoraFeedbackTalkToUsViewController::showToast(const std::string& message) {
    // Shows the message briefly in a notification popup tied to this screen's view.
    auto toast = VelkoraDefaultNotificationPopupView::initFromNib(message);
    // Over the whole window, but the screen's: it goes when the screen does.
    if (toast) toast->showInWindowFor(view().get());
}

// Whoever opened the screen closes it, so it also lets go of it (the session keeps the screen on show);
// without one, the screen goes by itself.
void VelkoraFeedbackTalkToUsViewController::dismissSelf() {
    // When a delegate is still alive, it closes the screen and nothing else happens here.
    if (auto d = delegate_.lock()) {
        d->dismissTalkToUs();
        return;
    }
    // Without a delegate, a presented screen dismisses itself, a pushed one pops, and otherwise
    // nothing happens.
    if (presentingViewController())
        dismissViewController(true);
    else if (auto* nav = navigationController())
        nav->popViewController(true);
}

void VelkoraFeedbackTalkToUsViewController::cancelTapped(ui::Control*) {
    // Typed text asks before it is thrown away. With nothing typed, the screen closes straight
    // away.
    if (!userText().empty()) {
        // The flag tells the popup callbacks that this is the discard question, not the thank-you.
        popupIsConfirmCancel_ = true;
        auto popup = VelkoraDefaultOKPopupView::initFromNibCancel(text("velkora_text_confirm_yes_button"),
                                                                  text("velkora_text_cancel_button"),
        VelkoraDefaultOKPopupView::OkAnswer::Destructive);
        if (!popup) return;
        if (popup->titleLabel()) popup->titleLabel()->setText(text("velkora_text_feedback_cancel_title"));
        if (popup->messageLable()) popup->messageLable()->setText(text("velkora_text_feedback_cancel_message"));
        popup->setDelegate(
            std::weak_ptr<VelkoraDefaultOKPopupViewDelegate>(sharedAs<VelkoraFeedbackTalkToUsViewController>()));
        popup->showInView(view().get());
        return;
    }
    dismissSelf();
}

void VelkoraFeedbackTalkToUsViewController::popupOkTapped() {
    // The rate-us OK opens the store page and clears its flag. Both popups' OK then close the
    // screen through the delegate.
    if (popupOKIsRateUs_) {
        rateTheApp(this);
        popupOKIsRateUs_ = false;
    }
    if (auto d = delegate_.lock()) d->dismissTalkToUs();
}

void VelkoraFeedbackTalkToUsViewController::popupCancelTapped() {
    // Cancel on the discard question goes back to writing. Cancel on the thank-you ("later")
    // closes the screen.
    if (popupIsConfirmCancel_) return;
    if (auto d = delegate_.lock()) d->dismissTalkToUs();
}

// The discard question closed without an answer goes back to writing; the thanks closed by a rotation
// leaves as its Close does, since the message has gone.
void VelkoraFeedbackTalkToUsViewController::popupClosedWithoutChoice() {
    // The flag is cleared here, so the next popup starts out as a thank-you.
    if (popupIsConfirmCancel_) {
        popupIsConfirmCancel_ = false;
        return;
    }
    popupOKIsRateUs_ = false;
    if (auto d = delegate_.lock()) d->dismissTalkToUs();
}

void VelkoraFeedbackTalkToUsViewController::keyboardWillShow(const foundation::Notification& n) {
    // The flag is set before placing the text, which reads it to decide whether to lift.
    keyboardUp_ = true;
    // The notification's animation duration is used, or 0.25 seconds when it has none.
    placeTextForKeyboard(n.userInfo[ui::kKeyboardAnimationDurationUserInfoKey].doubleOr(0.25));
}

void VelkoraFeedbackTalkToUsViewController::keyboardWillHide(const foundation::Notification& n) {
    // With the flag cleared, the next placement works out a lift of 0 and puts the text back where
    // it rests.
    keyboardUp_ = false;
    placeTextForKeyboard(n.userInfo[ui::kKeyboardAnimationDurationUserInfoKey].doubleOr(0.25));
}

// Held sideways the keyboard covers the text's lower part, so the text rises by 100 while it is up, and
// further where the keyboard's top would still leave less than the text's least height (and its gap)
// below where it stands; never above its holder's top. The lift is worked out from now, never undone by
// what the orientation was when the keyboard came: a keyboard raised in landscape and put away in
// portrait leaves the text where it started.
// A text taller than the room the keyboard leaves (a tablet's, drawn at its column's size) also ends
// above the keyboard while it is up, so what is typed at its end shows; it never gets shorter than its
// file lets it.
void VelkoraFeedbackTalkToUsViewController::placeTextForKeyboard(double duration) {
    // Both text constraints are needed; without either one the text stays where it is.
    if (!textViewTopSpaceConstraint_ || !textViewBottomSpaceConstraint_) return;
    // Any orientation other than portrait counts as sideways and gets the 100-point lift while the
    // keyboard is up.
    const bool sideways = ui::Application::instance().statusBarOrientation() != ui::InterfaceOrientationPortrait;
    double lift = keyboardUp_ && sideways ? 100 : 0;
    double bottom = lift;
    const ui::View* holder = feedbackText_ ? feedbackText_->superview() : nullptr;
    if (keyboardUp_ && holder && ui::Keyboard::instance().isVisible()) {
        // In the holder's own points: a column drawn larger counts fewer of them than the screen does.
        const ui::Rect keyboard = holder->convertRectFromView(ui::Keyboard::instance().frame(), nullptr);
        // restTop is where the text's top rests with no keyboard lift: the current constant plus
        // the lift already applied.
        const double restTop = textViewTopSpaceConstraint_->constant() + keyboardLift_;
        const double keyboardTop = keyboard.minY() - holder->bounds().minY();
        const double needed = restTop + kMinimumTextHeight + kTextGapAboveKeyboard - keyboardTop;
        // The lift is raised to whatever keeps the least text height and its gap above the
        // keyboard. It never drops below the base lift and never goes past restTop, which would
        // move the text above the holder's top. Example: in portrait, if needed is negative, the
        // lift stays 0.
        lift = std::clamp(needed, lift, std::max(lift, restTop));
        // covered is how far the text's bottom must rise to clear the keyboard plus its gap. room
        // caps it so the text keeps its least height, and the lift sets the smallest value.
        const double covered = holder->bounds().maxY() - keyboard.minY() + kTextGapAboveKeyboard;
        const double top = restTop - lift;
        const double room = holder->bounds().height() - top - kMinimumTextHeight;
        bottom = std::max(lift, std::min(covered, room));
    }
    // When neither the lift nor the bottom changes, nothing is animated.
    if (lift == keyboardLift_ && bottom == textViewBottomSpaceConstraint_->constant()) return;
    // The old lift is added back before the new one is taken away. Example: a constant of 60
    // becomes -40 with a lift of 100, and returns to 60 when the lift drops to 0.
    textViewTopSpaceConstraint_->setConstant(textViewTopSpaceConstraint_->constant() + keyboardLift_ - lift);
    textViewBottomSpaceConstraint_->setConstant(bottom);
    keyboardLift_ = lift;
    // The new constants are animated over the keyboard's own duration, or at once when the
    // duration is 0.
    ui::Animator::animate(duration, [this] { view()->layoutIfNeeded(); });
}

} // namespace velkora
