/*
 * Shows the find and invite menu as a two-section table. The first section opens find friends and,
 * for signed-in viewers, suggested users; the second lists the supported networks and contacts.
 * Each row is a VelkoraInviteViewCell loaded from its interface file, then reset and filled on
 * every reuse. Facebook and Twitter rows show a Connect button until the account is linked; its
 * tap goes through a kept NetworkConnect, whose success reloads the table.
 * VelkoraInviteByEmailSender presents a prepared invitation mail over a parent screen and, when
 * the mail sheet finishes, takes the parent back.
 */
#include "people/VelkoraInviteSelectionViewController.h"

#include "data/VelkoraAppSettings.h"
#include "data/VelkoraSNFriendsRepository.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUtils.h"
#include "people/VelkoraFindFriendsViewController.h"
#include "people/VelkoraFriendsSupport.h"
#include "people/VelkoraInviteSocialNetworkViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "server/utils/VelkoraDynamicFrameworkLoader.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "social/VelkoraPopups.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraSidebarClasses.h"

namespace velkora {

namespace {

// The signed-in user's record from the agent. It may be null, so every use below tests for that
// first.
std::shared_ptr<VelkoraUserInfo> record() {
    return VelkoraAgentInternal::instance().userInfo();
}

} // namespace

// ---- the cell

std::shared_ptr<VelkoraInviteViewCell>
VelkoraInviteViewCell::initFromNib(std::weak_ptr<VelkoraInviteViewCellDelegate> d) {
    // Registered first so the loader can build the cell's class.
    friends::registerFriendsViewClasses();
    auto cell =
        std::dynamic_pointer_cast<VelkoraInviteViewCell>(ui::InterfaceLoader::instance().loadFirstObject(kInterface));
    // Null when the file's first object is not an invite cell.
    if (!cell) return nullptr;
    // The delegate is set before setUp and is held weakly.
    cell->delegate_ = std::move(d);
    cell->setUp();
    return cell;
}

void VelkoraInviteViewCell::setUp() {
    setBackgroundView(ui::View::create(bounds()));
    if (optionIcon_) {
        optionIcon_->layer().setCornerRadius(7.0);
        optionIcon_->setClipsToBounds(true);
    }
    // Both connect buttons start hidden with the same Connect title; cellForRowAtIndexPath shows
    // the one its network needs.
    for (const auto& button : {fbConnectButton_, twitterConnectButton_})
        if (button) {
            button->setHidden(true);
            button->setTitle(profiles::text("velkora_text_connect_button"));
        }
    auto selected = friends::giveSelectedBackground(*this);
    // Starts with the badge hidden.
    updateBadge(0);
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeTableCellTitleLabel(title_.get(), kScreenId);
    style.customizeTableCellSelectedBackgroundView(selected.get(), kScreenId);
    style.customizeTableCellDescriptionLabel(description_.get(), kScreenId);
    style.customizeTableCellAccessoryView(accessory_.get(), kScreenId);
    style.customizeTableCellFBConnectButton(fbConnectButton_.get(), kScreenId);
    style.customizeTableCellTwitterConnectButton(twitterConnectButton_.get(), kScreenId);
    style.customizeTableCellBadgeLabel(badgeNumberLabel_.get(), kScreenId);
    style.customizeTableCellBadgeImageView(badgeImageView_.get(), kScreenId);
}

void VelkoraInviteViewCell::updateBadge(int32_t n) {
    // A count of one or more shows the number. Zero or a negative count hides the badge and leaves
    // the old number in the label, unseen.
    if (n >= 1) {
        if (badgeNumberLabel_) badgeNumberLabel_->setText(std::to_string(n));
        if (badgeView_) badgeView_->setHidden(false);
        // Relayout, because the title's right edge depends on whether the badge shows.
        setNeedsLayout();
    } else if (badgeView_) {
        badgeView_->setHidden(true);
        setNeedsLayout();
    }
}

void VelkoraInviteViewCell::connectButtonTapped(ui::Control*) {
    if (auto d = delegate_.lock()) d->connectTapped(*this);
}

void VelkoraInviteViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    auto d = delegate_.lock();
    // Without a live delegate, the row is laid out as if the screen was opened as a feature.
    friends::layoutCellAcrossScreen(*this, d ? d->isOpenedAsFeature() : true);
    // Runs last, after the views are moved across the screen, so the texts are measured against
    // final positions.
    fitTextsBeforeTheRightSide();
}

// The title and the description run up to whatever the row shows on its right beside them (the badge on
// the title's line, a connect button, else the arrow), so no text is cut short where the row has room.
void VelkoraInviteViewCell::fitTextsBeforeTheRightSide() {
    // Example: in a 320-wide content view, a title at x = 60 beside a visible badge at x = 270
    // gets a width of 270 − 8 − 60 = 202. With nothing visible beside it, the width is 320 − 8 −
    // 60 = 252.
    constexpr double kGap = 8;
    for (const auto& label : {title_, description_}) {
        if (!label || !label->superview()) continue;
        double right = label->superview()->bounds().width();
        const ui::Rect line = label->frame();
        // A side view counts only when it is shown, sits in the label's own superview (so the
        // frames share coordinates) and overlaps the label's line vertically. The leftmost such
        // edge wins.
        for (const ui::View* side : std::initializer_list<const ui::View*>{
                 badgeView_.get(), fbConnectButton_.get(), twitterConnectButton_.get(), accessory_.get()})
            if (side && !side->isHidden() && side->superview() == label->superview() &&
                side->frame().y() < line.maxY() && side->frame().maxY() > line.y())
                right = std::min(right, side->frame().x());
        auto f = label->frame();
        f.size.width = std::max(0.0, right - kGap - f.x());
        label->setFrame(f);
    }
}

void VelkoraInviteViewCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("title", title_);
    b.outlet("description", description_);
    b.outlet("accessory", accessory_);
    b.outlet("optionIcon", optionIcon_);
    b.outlet("badgeNumberLabel", badgeNumberLabel_);
    b.outlet("badgeView", badgeView_);
    b.outlet("fbConnectButton", fbConnectButton_);
    b.outlet("twitterConnectButton", twitterConnectButton_);
    b.outlet("badgeImageView", badgeImageView_);
    b.action("connectTapped:", this, &VelkoraInviteViewCell::connectButtonTapped);
}

// ---- the screen

std::shared_ptr<VelkoraInviteSelectionViewController> VelkoraInviteSelectionViewController::create() {
    // The constructor is private, so the screen is always made under a shared_ptr, which sharedAs
    // relies on.
    return std::shared_ptr<VelkoraInviteSelectionViewController>(new VelkoraInviteSelectionViewController());
}

VelkoraInviteSelectionViewController::VelkoraInviteSelectionViewController()
    : VelkoraGeneralFeatureViewController(kInterface) {
    friends::registerFriendsViewClasses();
    // Both headers use the header style identifier, set before loadNib so that its style hooks see
    // it.
    auto header = [](const char* key) {
        auto h = VelkoraInviteHeaderView::create();
        h->setStyleScreenIdentifier(kHeaderScreenId);
        h->loadNib();
        if (h->headerLabel()) h->headerLabel()->setText(profiles::text(key));
        return h;
    };
    // Made once here and handed back on every header request.
    findHeaderView_ = header("velkora_text_find_header");
    inviteHeaderView_ = header("velkora_text_invite_header");
}

VelkoraInviteSelectionViewController::~VelkoraInviteSelectionViewController() {
    // The table's handles to this screen are cleared as the screen is destroyed.
    friends::detachTable(optionsTable_.get());
}

std::shared_ptr<VelkoraUserSignUpHelper> VelkoraInviteSelectionViewController::userSignUpHelper() const {
    // Null until the first Connect tap creates connect_.
    return connect_ ? connect_->userSignUpHelper() : nullptr;
}

void VelkoraInviteSelectionViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("optionsTable", optionsTable_);
}

void VelkoraInviteSelectionViewController::viewDidLoad() {
    // Set before the base's viewDidLoad runs.
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    if (!optionsTable_) return;
    auto self = sharedAs<VelkoraInviteSelectionViewController>();
    // A throwaway cell without a delegate measures the row height from the interface file. If it
    // fails to load, the table keeps its own row height.
    if (auto probe = VelkoraInviteViewCell::initFromNib({})) optionsTable_->setRowHeight(probe->frame().height());
    optionsTable_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    optionsTable_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    // The find row's badge counts friends not followed; a follow from any screen changes that number.
    followingObserver_ = friends::observeFollowing(std::weak_ptr<VelkoraInviteSelectionViewController>(self));
}

// Back from find friends, or from any screen pushed over this one: the badge is read again from the
// friends it counts, never kept from the last drawing.
void VelkoraInviteSelectionViewController::viewWillAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewWillAppear(animated);
    if (optionsTable_) optionsTable_->reloadData();
}

void VelkoraInviteSelectionViewController::followingDidChanged(const foundation::Notification&) {
    if (optionsTable_) optionsTable_->reloadData();
}

void VelkoraInviteSelectionViewController::viewDidAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidAppear(animated);
    // Logged on every appearance, not only the first.
    VelkoraLogEventsManager::instance().logEvent("feature-viewed;findfriends");
}

bool VelkoraInviteSelectionViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    // Portrait only.
    return orientation == ui::InterfaceOrientationPortrait;
}

int VelkoraInviteSelectionViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 2;
}

int VelkoraInviteSelectionViewController::numberOfRowsInSection(ui::TableView&, int section) {
    // Anonymous viewers see only the find row; everyone else also gets suggestions.
    if (section == 0) return profiles::viewerIsAnonymous() ? 1 : 2;
    // One row per entry of supportedSN_.
    return static_cast<int>(supportedSN_.size());
}

ui::TableViewCellPtr VelkoraInviteSelectionViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                 const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<VelkoraInviteViewCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    // A fresh cell gets this screen as its delegate. If the interface file fails, a plain default
    // cell stands in, unfilled.
    if (!cell) {
        cell = VelkoraInviteViewCell::initFromNib(
            std::static_pointer_cast<VelkoraInviteViewCellDelegate>(sharedAs<VelkoraInviteSelectionViewController>()));
        if (!cell) return ui::TableViewCell::create(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setReuseIdentifier(kCellIdentifier);
    }
    // Reset for reuse: no connect buttons, no network code, no badge. The branches below turn on
    // only what this row needs.
    if (cell->fbConnectButton()) cell->fbConnectButton()->setHidden(true);
    if (cell->twitterConnectButton()) cell->twitterConnectButton()->setHidden(true);
    cell->setNetworkCode(-1);
    cell->updateBadge(0);
    const char* title = "";
    const char* description = "";
    const char* icon = "";
    auto info = record();
    if (indexPath.section == 0) {
        if (indexPath.row == 0) {
            title = "velkora_text_find_friends_title";
            description = "velkora_text_find_friends_description";
            icon = "VelImg_FindFriendsIcon.png";
            // The badge is read fresh on every fill, from the friends repository.
            cell->updateBadge(VelkoraSNFriendsRepository::instance().totalNonFollowedFriendsNumber());
        } else {
            title = "velkora_text_suggestions_title";
            description = "velkora_text_suggestions_description";
            icon = "VelImg_SuggestionsIcon.png";
        }
    } else if (indexPath.row >= 0 && indexPath.row < static_cast<int>(supportedSN_.size())) {
        switch (supportedSN_[static_cast<size_t>(indexPath.row)]) {
        case kContacts:
            title = "velkora_text_contacts_title";
            description = "velkora_text_contacts_description";
            icon = "VelImg_ContactsIcon.png";
            break;
        case kFacebook:
            title = "velkora_text_facebook_title";
            description = "velkora_text_facebook_invite_description";
            icon = "VelImg_FacebookIcon.png";
            cell->setNetworkCode(kFacebook);
            // The Connect button shows when the user record is missing or Facebook is not linked;
            // the Twitter case below follows the same rule.
            if (cell->fbConnectButton()) cell->fbConnectButton()->setHidden(info && info->isFacebookConnected());
            break;
        case kTwitter:
            title = "velkora_text_twitter_title";
            description = "velkora_text_twitter_invite_description";
            icon = "VelImg_TwitterIcon.png";
            cell->setNetworkCode(kTwitter);
            if (cell->twitterConnectButton())
                cell->twitterConnectButton()->setHidden(info && info->isTwitterConnected());
            break;
        default:
            break;
        }
    }
    // The arrow says the row opens a screen; a row that still shows its network's Connect opens none yet.
    const bool waitsForConnect = (cell->fbConnectButton() && !cell->fbConnectButton()->isHidden()) ||
                                 (cell->twitterConnectButton() && !cell->twitterConnectButton()->isHidden());
    // The arrow hides exactly when a Connect button is showing.
    if (cell->accessory()) cell->accessory()->setHidden(waitsForConnect);
    if (cell->title()) cell->title()->setText(profiles::text(title));
    if (cell->descriptionLabel()) cell->descriptionLabel()->setText(profiles::text(description));
    // An empty icon name clears the image instead of keeping a reused row's.
    if (cell->optionIcon()) cell->optionIcon()->setImage(*icon ? ui::Image::named(icon) : nullptr);
    // A reused row may have shown another button or badge.
    cell->setNeedsLayout();
    return cell;
}

double VelkoraInviteSelectionViewController::heightForHeaderInSection(ui::TableView&, int) {
    // Both sections take the find header's height; the two headers come from the same interface
    // file.
    return findHeaderView_ ? findHeaderView_->getHeight() : 0;
}

double VelkoraInviteSelectionViewController::heightForFooterInSection(ui::TableView&, int) {
    return 0;
}

ui::ViewPtr VelkoraInviteSelectionViewController::viewForHeaderInSection(ui::TableView&, int section) {
    return section == 0 ? findHeaderView_ : inviteHeaderView_;
}

void VelkoraInviteSelectionViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell,
                                                           const ui::IndexPath&) {
    // Cleared each time a row is about to be shown.
    cell.setBackgroundColor(ui::Color::clear());
}

void VelkoraInviteSelectionViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                                   const ui::IndexPath& indexPath) {
    auto info = record();
    if (indexPath.section == 0) {
        // Row 0 opens find friends; the other row opens the screen registered as "suggestedUsers".
        if (indexPath.row == 0)
            friends::push(*this, VelkoraFindFriendsViewController::create());
        else
            friends::pushFeature(*this, "suggestedUsers");
    } else if (indexPath.row >= 0 && indexPath.row < static_cast<int>(supportedSN_.size())) {
        const int32_t code = supportedSN_[static_cast<size_t>(indexPath.row)];
        std::shared_ptr<VelkoraInviteSocialNetworkViewController> screen;
        // A network row opens its invite screen only once the account is linked; an unlinked
        // Facebook or Twitter row does nothing here. Contacts always opens.
        if (code == kTwitter && info && info->isTwitterConnected()) {
            screen = VelkoraInviteSocialNetworkViewController::create();
            screen->importFromTwitter();
        } else if (code == kFacebook && info && info->isFacebookConnected()) {
            screen = VelkoraInviteSocialNetworkViewController::create();
            screen->importFromFacebook();
        } else if (code == kContacts) {
            screen = VelkoraInviteSocialNetworkViewController::create();
            // The delegate is set before importFromContacts, ahead of push, so the import already
            // runs with it.
            screen->setFeatureTabDelegate(featureTabDelegate());
            screen->importFromContacts();
        }
        if (screen) friends::push(*this, screen);
    }
    // The row is deselected in every case, whether or not a screen opened.
    table.deselectRowAtIndexPath(indexPath, true);
}

void VelkoraInviteSelectionViewController::connectTapped(VelkoraInviteViewCell& cell) {
    // Facebook maps to connector method 2 and Twitter to 3. A row without a network code (-1) maps
    // to 0 and is ignored.
    const int32_t method = cell.networkCode() == kFacebook ? 2 : cell.networkCode() == kTwitter ? 3 : 0;
    if (method == 0) return;
    // One NetworkConnect per screen, made on the first tap and kept, so the sign-up helper and its
    // in-progress guard carry over between taps.
    if (!connect_) {
        std::weak_ptr<VelkoraInviteSelectionViewController> weak = sharedAs<VelkoraInviteSelectionViewController>();
        // The screen is captured weakly because it owns connect_, which owns this callback.
        connect_ = friends::NetworkConnect::create([weak](int32_t m) {
            if (auto self = weak.lock()) self->connected(m);
        });
    }
    // The screen's view shows Twitter's popups and any failure message.
    connect_->connect(method, view().get());
}

void VelkoraInviteSelectionViewController::connected(int32_t) {
    // The connected network's button goes with the redraw.
    if (optionsTable_) optionsTable_->reloadData();
}

bool VelkoraInviteSelectionViewController::isOpenedAsFeature() {
    auto d = featureTabDelegate();
    // Without a container delegate, this screen counts as opened as a feature, the same default
    // the cell uses.
    return d ? d->isOpenedAsFeature() : true;
}

// ---- the e-mail invitation

std::shared_ptr<ui::MailComposeViewController> makeInvitationMailSheet() {
    // The mail class is loaded at run time. If that fails or the device cannot send mail, a line
    // is logged and no sheet is made.
    if (!VelkoraDynamicFrameworkLoader::loadClass("MFMailComposeViewController", "MessageUI") ||
        !ui::MailComposeViewController::canSendMail()) {
        foundation::Log::line("Velkora - MFMailComposeViewController - cannot send email from device");
        return nullptr;
    }
    auto sheet = ui::MailComposeViewController::create();
    if (!sheet) return nullptr;
    // Missing settings give an empty subject or body. The false makes the body plain text rather
    // than HTML.
    sheet->setSubject(VelkoraAppSettings::mailInviteSubject().value_or(""));
    sheet->setMessageBody(VelkoraAppSettings::mailInviteText().value_or(""), false);
    return sheet;
}

std::shared_ptr<VelkoraInviteByEmailSender>
VelkoraInviteByEmailSender::create(std::shared_ptr<ui::ViewController> parent) {
    return std::shared_ptr<VelkoraInviteByEmailSender>(new VelkoraInviteByEmailSender(std::move(parent)));
}

bool VelkoraInviteByEmailSender::sendEmail() {
    auto sheet = makeInvitationMailSheet();
    // False without a sheet or a parent, and nothing is shown.
    if (!sheet || !parent_) return false;
    // Passed as a weak handle, so the sheet does not keep the sender alive.
    sheet->setMailComposeDelegate(weak_from_this());
    parent_->presentViewController(sheet, true);
    VelkoraPopups::presentedFormBelongsTo(parent_->view().get(), sheet);
    return true;
}

void VelkoraInviteByEmailSender::mailComposeControllerDidFinish(ui::MailComposeViewController&, int,
                                                                const foundation::ErrorPtr&) {
    // The result and error are ignored: every outcome closes the same way.
    if (!parent_) return;
    // Keeps this sender alive through the dismissal and the back step, which may release the last
    // other reference to it.
    auto keep = shared_from_this();
    parent_->dismissViewController(true);
    // Only a parent that is also a feature container delegate is taken back.
    if (auto container = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewControllerDelegate>(parent_))
        container->didClickBack();
}

} // namespace velkora
