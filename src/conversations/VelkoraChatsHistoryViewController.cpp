/*
 * Shows the inbox: one table row per active chat, with a swipe that uncovers a delete button,
 * pull-to-refresh, and a banner that invites an anonymous user to log in, sign up or connect
 * Facebook or Twitter. The screen copies the chats repository's active list into activeChats_ and
 * serves the table only from that copy. Repository notifications and account changes re-read the
 * copy through handleNewChatsHistory and dataSourceDidFinishLoadingNewData. Each row reports a
 * finished swipe or a delete tap to the screen through its delegate. The screen tracks the one
 * open row by its chat's user id in openDeleteUserId_, and a confirmed popup marks that chat
 * deleted. The banner above the table is chosen by giving one of five alternative top constraints
 * priority 750 and leaving the rest at 500.
 */
#include "conversations/VelkoraChatsHistoryViewController.h"

#include <algorithm>
#include <cmath>

#include "conversations/VelkoraEnhancedKeyboardView.h"
#include "conversations/VelkoraGeneralSystemMessageViewController.h"
#include "conversations/VelkoraInboxScreens.h"
#include "conversations/VelkoraNewMessageChooserViewController.h"
#include "session/VelkoraChatsRepository.h"
#include "shell/VelkoraProfileSupport.h"
#include "social/VelkoraConnectorTarget.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraTwitterConnector.h"
#include "social/VelkoraUserSignUpHelper.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "session/VelkoraScreenRegistry.h"
#include "data/VelkoraUserInfo.h"
#include "shell/VelkoraAccountScreenSupport.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraMultiLineAutoSize.h"
#include "shell/VelkoraNetworkMark.h"
#include "shell/VelkoraRefreshTableHeaderView.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraTimeIntervalDisplay.h"
#include "data/VelkoraUserDetailsDisplayer.h"

namespace velkora {

using foundation::Log;
using foundation::Value;

namespace {

// Looks up the localized text for a key in the main bundle.
std::string text(const char* key) {
    return foundation::Bundle::main().localizedString(key);
}

// Skips a missing view, so outlets the interface file left unset need no separate check.
void hide(const std::shared_ptr<ui::View>& view, bool hidden) {
    if (view) view->setHidden(hidden);
}

// A missing view counts as not shown.
bool isShown(const std::shared_ptr<ui::View>& view) {
    return view && !view->isHidden();
}

// Like hide, a missing constraint is skipped.
void setPriority(const std::shared_ptr<ui::LayoutConstraint>& c, double priority) {
    if (c) c->setPriority(priority);
}

} // namespace

// ---- row

VelkoraChatsHistoryTableCell::~VelkoraChatsHistoryTableCell() = default;

// The inbox view classes are registered before loading, so the loader can build this cell class
// from kInterface. Returns null when the file's first object is not a chats-history cell, and
// myInit runs only on a cell that did load.
std::shared_ptr<VelkoraChatsHistoryTableCell> VelkoraChatsHistoryTableCell::initFromNib(ui::InterfaceOwner* owner) {
    registerInboxViewClasses();
    auto cell = std::dynamic_pointer_cast<VelkoraChatsHistoryTableCell>(
        ui::InterfaceLoader::instance().loadFirstObject(kInterface, owner));
    if (cell) cell->myInit();
    return cell;
}

// Each outlet name must match the interface file. The file's "deleteTapped:" action is routed to
// deleteTapped.
void VelkoraChatsHistoryTableCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("nameLabel", nameLabel_);
    b.outlet("senderLabel", senderLabel_);
    b.outlet("timeLabel", timeLabel_);
    b.outlet("messageLabel", messageLabel_);
    b.outlet("badgeLabel", badgeLabel_);
    b.outlet("userImageView", userImageView_);
    b.outlet("openItemView", openItemView_);
    b.outlet("itemIsNewImageView", itemIsNewImageView_);
    b.outlet("badgeImageView", badgeImageView_);
    b.outlet("lineView", lineView_);
    b.outlet("badgeView", badgeView_);
    b.outlet("deleteButton", deleteButton_);
    b.outlet("messageLabelTrailingSpaceToBadgeConstraint", messageLabelTrailingSpaceToBadgeConstraint_);
    b.outlet("deleteViewWidthConstraint", deleteViewWidthConstraint_);
    b.outlet("deleteViewTrailingSpaceConstraint", deleteViewTrailingSpaceConstraint_);
    b.action("deleteTapped:", this, &VelkoraChatsHistoryTableCell::deleteTapped);
}

// Records the geometry of the interface file: row height, the name label's frame, the time label's
// right margin and the message top. placeTexts and heightFor rebuild every row from these, so this
// must run once, right after loading and before any updateData or layout.
void VelkoraChatsHistoryTableCell::myInit() {
    setReuseIdentifier(kReuseIdentifier);
    // The selected state is a flat dark grey, 29 of 255 in each channel.
    auto selected = ui::View::create(frame());
    selected->setBackgroundColor(ui::Color::rgba(29 / 255.0, 29 / 255.0, 29 / 255.0, 1.0));
    setSelectedBackgroundView(selected);
    // Closed state: a trailing constant equal to minus the delete area's width pushes that area
    // past the right edge. With a width of 80 the constant is -80; isDeleteRevealed treats 0 as
    // open.
    if (deleteViewTrailingSpaceConstraint_ && deleteViewWidthConstraint_)
        deleteViewTrailingSpaceConstraint_->setConstant(-deleteViewWidthConstraint_->constant());
    if (nameLabel_) {
        VelkoraAppSettings::setLeadingColor(*nameLabel_);
        // The highlighted name must stay readable on the same grey the selected background uses.
        nameLabel_->setHighlightedTextColor(
            VelkoraAppSettings::leadingColorReadableOn(ui::Color::rgba(29 / 255.0, 29 / 255.0, 29 / 255.0, 1.0)));
    }
    // Kept so each updateData can restore or shrink the constraint from the same base instead of
    // from the last row's value.
    if (messageLabelTrailingSpaceToBadgeConstraint_)
        origMessageLabelTrailingSpaceToBadge_ = messageLabelTrailingSpaceToBadgeConstraint_->constant();
    rowHeight_ = frame().height();
    if (nameLabel_) nameHome_ = nameLabel_->frame();
    // The gap between the time label's right edge and the row's right edge. A 320-wide row whose
    // time ends at 308 gives 12.
    if (timeLabel_) timeRightMargin_ = frame().width() - timeLabel_->frame().maxX();
    if (messageLabel_) messageTop_ = messageLabel_->frame().minY();
    if (userImageView_) {
        userImageView_->layer().setCornerRadius(7);
        userImageView_->setClipsToBounds(true);
        userImageView_->setUsingCache(true);
        profiles::cropAsUserPhoto(*userImageView_);
    }
    if (deleteButton_) deleteButton_->setTitle(text("velkora_text_delete_button"));
    // One recognizer takes both directions, and handlePanEvents toggles the state, so a swipe
    // either way opens a closed row or closes an open one.
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
    swipe->setDirection(ui::SwipeRight | ui::SwipeLeft);
    swipe->addAction([this](ui::GestureRecognizer& r) {
        // Only a fully recognized swipe toggles, so a swipe that is not recognized leaves the row
        // as it was.
        if (r.state() == ui::GestureRecognizerState::Recognized) handlePanEvents(&r);
    });
    addGestureRecognizer(swipe);
    swipeRecognizer_ = swipe;
    // The style sheet is applied last, after the default colors and texts above, and is keyed by
    // this screen's id.
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeTableCellSelectedBackgroundView(selected.get(), kScreenId);
    style.customizeTableCellTimeLabel(timeLabel_.get(), kScreenId);
    style.customizeTableCellTitleLabel(nameLabel_.get(), kScreenId);
    style.customizeTableCellDescriptionLabel(messageLabel_.get(), kScreenId);
    style.customizeTableCellAccessoryView(openItemView_.get(), kScreenId);
    style.customizeTableCellBadgeLabel(badgeLabel_.get(), kScreenId);
    style.customizeTableCellBadgeImageView(badgeImageView_.get(), kScreenId);
    style.customizeTableCellDeleteButton(deleteButton_.get(), kScreenId);
    style.customizeTableCellSeparatorView(lineView_.get(), kScreenId);
}

// Fills the row from one chat. A null chat leaves the placeholder photo and empty time, name and
// message. isLast is not used.
void VelkoraChatsHistoryTableCell::updateData(const VelkoraChatPtr& chat, bool /*isLast*/) {
    if (timeLabel_) timeLabel_->setAdjustsFontSizeToFitWidth(true);
    chat_ = chat;
    const VelkoraUserPtr user = chat ? chat->user() : nullptr;
    // A reply may count messages it does not carry: such a row shows its photo and name only.
    const VelkoraMessagePtr newest = chat && !chat->messages().empty() ? chat->messages().front() : nullptr;

    if (userImageView_) {
        // The placeholder goes in first, so a reused row never shows the previous chat's photo
        // while the new one loads or when the user has none.
        userImageView_->setImage(ui::Image::named("VelImg_UserThumbMediumNon.png"));
        auto info = VelkoraAgentInternal::instance().userInfo();
        // hasPhoto is asked with the current user-info source, or 0 when there is no user info.
        if (user && user->hasPhoto(info ? info->userInfoSource() : 0)) {
            // The photo is requested at the view's pixel size. A missing or empty URL leaves the
            // placeholder in place.
            const ui::Size pixels = userImageView_->getSizeInPixels();
            if (auto url = user->getSizedPhotoUrl(float(pixels.width), float(pixels.height)); url && !url->empty())
                userImageView_->getImage(*url);
        } else if (user && user->isAppOwner()) {
            // An app-owner row without a photo shows the app's logo instead of the placeholder.
            userImageView_->setImage(VelkoraAppSettings::appLogoOrKitMark());
        }
    }

    if (timeLabel_) {
        std::string age;
        // Without a newest message or its time the label stays empty, and placeTexts then gives
        // the time no width at all.
        if (newest && newest->time()) {
            const double d = VelkoraServerClientAgent::instance().getServerTimeDiff(*newest->time());
            // d is how far the message lies from the server's clock. Under kRelativeAgeLimit the
            // row shows a relative age; from that limit on it shows only the date.
            age = d < kRelativeAgeLimit ? VelkoraTimeIntervalDisplay::getLongDisplayString(d)
                                        : VelkoraTimeIntervalDisplay::getJustDate(*newest->time());
        }
        timeLabel_->setText(age);
    }

    // A message with its own title (the team's announcements) is named by it; the row then says above the
    // title whom it came from, as every other row does with its name.
    showsTitle_ = newest && newest->messageName();
    std::string sender = VelkoraUserDetailsDisplayer::nameWithInitial(user.get());
    // An app owner without a displayable name falls back to the app's name, or to nothing when the
    // app has no name.
    if (sender.empty() && user && user->isAppOwner()) sender = VelkoraAppSettings::appName().value_or("");
    if (nameLabel_) nameLabel_->setText(showsTitle_ ? *newest->messageName() : sender);
    if (senderLabel_) {
        senderLabel_->setText(showsTitle_ ? sender : std::string());
        senderLabel_->setHidden(!showsTitle_);
    }

    // The unread count comes from the repository and is keyed by the user's id. A row without a
    // user id counts none.
    const int32_t unread =
        user && user->userId() ? VelkoraChatsRepository::instance().numNewMessageFromUser(*user->userId()) : 0;
    if (unread > 0) {
        hide(badgeView_, false);
        // An app-owner row shows 1, whatever its count.
        if (badgeLabel_) badgeLabel_->setText(std::to_string(user->isAppOwner() ? 1 : unread));
        if (messageLabelTrailingSpaceToBadgeConstraint_)
            messageLabelTrailingSpaceToBadgeConstraint_->setConstant(origMessageLabelTrailingSpaceToBadge_);
    } else {
        hide(badgeView_, true);
        // With no badge, the message line reaches into the badge's room. A base of 50 and a badge
        // 30 wide give 20. Starting from the saved base each time keeps reused rows from shrinking
        // further on every fill.
        if (messageLabelTrailingSpaceToBadgeConstraint_)
            messageLabelTrailingSpaceToBadgeConstraint_->setConstant(origMessageLabelTrailingSpaceToBadge_ -
                                                                     (badgeView_ ? badgeView_->frame().width() : 0));
    }

    if (messageLabel_) {
        std::string line;
        if (newest) {
            const std::string type = newest->contentType().value_or("");
            // A sticker or picture the user sent says so: "Sent you a sticker" beside the other person's
            // name would tell the user they received it.
            const auto& me = VelkoraServerClientAgent::instance().userId();
            // Mine only when both ids exist and are equal, so a message without a sender, or a
            // session without an id, reads as received.
            const bool mine = me && newest->sender() && newest->sender()->userId() == me;
            // Any other content type shows the message's plain text, or nothing when it has none.
            if (type == "sticker")
                line = text(mine ? "velkora_text_inbox_own_sticker_message" : "velkora_text_notification_sticker_message");
            else if (type == "image")
                line = text(mine ? "velkora_text_inbox_own_image_message" : "velkora_text_notification_image_message");
            else
                line = newest->getPlainText().value_or("");
        }
        messageLabel_->setText(line);
    }
    // Lays the row out again so placeTexts measures the new texts.
    setNeedsLayout();
}

namespace {

// A titled row: the sender's line, then the title on up to two lines, then the message line.
constexpr double kSenderLineHeight = 16;
// A titled row's title starts below the sender's line and this gap: name top plus 16 plus 1.
constexpr double kLineGap = 1;
constexpr double kTitleToMessage = 3;
constexpr int kTitleLines = 2;
// Space kept between the time and the text beside it. It is taken only when the time has text.
constexpr double kTimeGap = 6;

} // namespace

// The base layout runs first and placeTexts after it, so the frames placeTexts sets are the ones
// this pass ends with.
void VelkoraChatsHistoryTableCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    placeTexts();
}

// The title has the row's whole width: the time stands on the sender's line.
double VelkoraChatsHistoryTableCell::titleWidth(double rowWidth) const {
    // The title runs from the name's own left edge to the time's right edge. With a 320-wide row,
    // a margin of 12 and a left edge of 70, that is 238; it never goes below 0.
    return std::max(0.0, rowWidth - timeRightMargin_ - nameHome_.minX());
}

double VelkoraChatsHistoryTableCell::titleHeight(const std::string& title, double rowWidth) const {
    // Without a name label, the title keeps the name's height from the interface file.
    if (!nameLabel_) return nameHome_.height();
    // A separate label with the same font and the two-line cap measures the title without touching
    // the visible label. The height is rounded up and is never less than the untitled name's
    // height.
    auto probe = ui::Label::create();
    probe->setFont(nameLabel_->font());
    probe->setNumberOfLines(kTitleLines);
    probe->setText(title);
    return std::max(nameHome_.height(), std::ceil(probe->sizeThatFits({titleWidth(rowWidth), 0}).height));
}

// Gives a row's height for a chat at a given width. Rows without a title keep the interface file's
// height. A titled row adds the title and its gaps above the part of the row that lies below the
// message top. With a name top of 10, a row of 70, a message top of 38 and a 36-high title:
// 10+16+1=27, 27+36+3=66, 66+32=98.
double VelkoraChatsHistoryTableCell::heightFor(const VelkoraChatPtr& chat, double width) const {
    const VelkoraMessagePtr newest = chat && !chat->messages().empty() ? chat->messages().front() : nullptr;
    if (!newest || !newest->messageName()) return rowHeight_;
    const double titleTop = nameHome_.minY() + kSenderLineHeight + kLineGap;
    return titleTop + titleHeight(*newest->messageName(), width) + kTitleToMessage + (rowHeight_ - messageTop_);
}

// The time takes the room its text needs at the row's right and the name all the rest: a title cut short
// beside a wide, mostly empty time field read as a fault. A titled row puts the sender beside the time and
// gives the title the whole width under them, the message line and its badge moving down to make room.
void VelkoraChatsHistoryTableCell::placeTexts() {
    // Frames are set in the superview's coordinates, so both labels must share one. Otherwise the
    // interface file's layout stays as it is.
    if (!timeLabel_ || !nameLabel_ || timeLabel_->superview() != nameLabel_->superview()) return;
    const double width = bounds().width();
    const double left = nameHome_.minX();
    const double right = width - timeRightMargin_;
    ui::Rect time = timeLabel_->frame();
    // An empty time needs no width; otherwise the width is its text's natural width, rounded up.
    const double needed = timeLabel_->text().empty() ? 0 : std::ceil(timeLabel_->intrinsicContentSize().width);
    // The time never takes more than the room from the name's left edge to the right edge, less
    // the gap. With right 308, left 70 and needed 50: width 50, x 258, and besideTime
    // 258-6-70=182.
    time.size.width = std::min(needed, std::max(0.0, right - left - kTimeGap));
    time.origin.x = right - time.width();
    timeLabel_->setFrame(time);
    // The width left for the name, or on a titled row for the sender, beside the time.
    const double besideTime = std::max(0.0, time.minX() - (needed > 0 ? kTimeGap : 0) - left);

    double messageTop = messageTop_;
    if (showsTitle_) {
        // The sender takes the name's place from the interface file, on the time's line.
        if (senderLabel_) senderLabel_->setFrame({left, nameHome_.minY(), besideTime, kSenderLineHeight});
        const double titleTop = nameHome_.minY() + kSenderLineHeight + kLineGap;
        const double titleH = titleHeight(nameLabel_->text(), width);
        nameLabel_->setNumberOfLines(kTitleLines);
        nameLabel_->setFrame({left, titleTop, titleWidth(width), titleH});
        messageTop = titleTop + titleH + kTitleToMessage;
    } else {
        // Reset to one line because a reused row may have been titled before.
        nameLabel_->setNumberOfLines(1);
        nameLabel_->setFrame({left, nameHome_.minY(), besideTime, nameHome_.height()});
    }
    // The message line and its badge stand side by side wherever the line goes.
    for (const auto& v : {std::static_pointer_cast<ui::View>(messageLabel_), badgeView_}) {
        if (!v) continue;
        ui::Rect f = v->frame();
        f.origin.y = messageTop;
        v->setFrame(f);
    }
}

// Open exactly when the trailing constant is 0. A row without that constraint never counts as
// open.
bool VelkoraChatsHistoryTableCell::isDeleteRevealed() const {
    return deleteViewTrailingSpaceConstraint_ && deleteViewTrailingSpaceConstraint_->constant() == 0;
}

// Toggles whatever the swipe's direction.
void VelkoraChatsHistoryTableCell::handlePanEvents(ui::GestureRecognizer*) {
    if (isDeleteRevealed())
        unSwipeDelete();
    else
        swipeDelete();
}

void VelkoraChatsHistoryTableCell::swipeDelete() {
    moveDeleteArea(0, true);
}

void VelkoraChatsHistoryTableCell::unSwipeDelete() {
    // Closes by pushing the delete area back by its own width.
    moveDeleteArea(deleteViewWidthConstraint_ ? -deleteViewWidthConstraint_->constant() : 0, false);
}

// Empty when the row has no chat, no user or no id. Callers treat an empty id as no chat.
std::string VelkoraChatsHistoryTableCell::chatUserId() const {
    return chat_ && chat_->user() ? chat_->user()->userId().value_or("") : std::string();
}

// Sets the state at once, without animation and without telling the delegate. The screen uses it
// to make a row match openDeleteUserId_.
void VelkoraChatsHistoryTableCell::showDeleteRevealed(bool revealed) {
    if (!deleteViewTrailingSpaceConstraint_) return;
    const double closed = deleteViewWidthConstraint_ ? -deleteViewWidthConstraint_->constant() : 0;
    deleteViewTrailingSpaceConstraint_->setConstant(revealed ? 0 : closed);
    setNeedsLayout();
}

void VelkoraChatsHistoryTableCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    // A reused row starts closed, so another chat never inherits an open delete button;
    // cellForRowAtIndexPath reopens it only for the open chat.
    showDeleteRevealed(false);
}

// The inbox hears of a move only when it ran to its end, on the chat it began on: one interrupted by the
// next swipe says nothing, nor one whose row was refilled with another chat (or set by the inbox) meanwhile.
void VelkoraChatsHistoryTableCell::moveDeleteArea(double constant, bool revealed) {
    if (!deleteViewTrailingSpaceConstraint_) return;
    deleteViewTrailingSpaceConstraint_->setConstant(constant);
    // A weak reference, so the animation does not keep a row alive after the table drops it. The
    // chat is captured so the end of the move can check that the row still shows it.
    std::weak_ptr<VelkoraChatsHistoryTableCell> weak = sharedAs<VelkoraChatsHistoryTableCell>();
    const VelkoraChatPtr swipedChat = chat_;
    ui::View::animateWithDuration(
        kSwipeSeconds,
        [weak] {
            // Laying out inside the animation block animates the constraint change made above.
            if (auto self = weak.lock()) self->layoutIfNeeded();
        },
        [weak, revealed, swipedChat](bool finished) {
            auto self = weak.lock();
            if (!self || !finished) return;
            if (self->chat_ != swipedChat || self->isDeleteRevealed() != revealed) return;
            if (auto d = self->delegate_.lock()) d->deleteSwiped(revealed, *self);
        });
}

// A tap on the delete button only asks the delegate; the row itself does not change.
void VelkoraChatsHistoryTableCell::deleteTapped(ui::Control*) {
    if (auto d = delegate_.lock()) d->deleteTapped(*this);
}

// ---- screen

VelkoraChatsHistoryViewController::VelkoraChatsHistoryViewController()
    : VelkoraGeneralFeatureViewController(VelkoraEnhancedKeyboardView::interfaceName(kInterface)) {}

// Registers the inbox view classes and builds the screen directly. The base class is given the
// interface name in the constructor.
std::shared_ptr<VelkoraChatsHistoryViewController> VelkoraChatsHistoryViewController::initFromNib() {
    registerInboxViewClasses();
    return std::shared_ptr<VelkoraChatsHistoryViewController>(new VelkoraChatsHistoryViewController());
}

// Observers go first, so repository notifications stop before the rest is unhooked. The table
// loses its data source and delegate, and the connectors and the sign-up helper forget this
// screen.
VelkoraChatsHistoryViewController::~VelkoraChatsHistoryViewController() {
    newMessagesObserver_.reset();
    viewedObserver_.reset();
    gotChatsObserver_.reset();
    VelkoraServerApi::clearUserDelegate(this);
    if (chatsTable_) {
        chatsTable_->setDataSource({});
        chatsTable_->setDelegate({});
    }
    auto& session = VelkoraAgentInternal::instance();
    if (auto fb = session.fbConnector()) fb->removeDelegate(this);
    if (auto tw = session.twitterConnector()) tw->removeDelegate(this);
    if (userSignUpHelper_) userSignUpHelper_->removeDelegate(this);
}

// Base bindings first, then this screen's. The names must match the interface file,
// "anonynousView" included as it is spelled.
void VelkoraChatsHistoryViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("chatsTable", chatsTable_);
    b.outlet("addMessageButton", addMessageButton_);
    b.outlet("noMessagesView", noMessagesView_);
    b.outlet("noMessagesLabel", noMessagesLabel_);
    b.outlet("anonynousView", anonynousView_);
    b.outlet("closeAnonymousViewButton", closeAnonymousViewButton_);
    b.outlet("anonymousWelcomeLabel", anonymousWelcomeLabel_);
    b.outlet("anonymousMessageLabel", anonymousMessageLabel_);
    b.outlet("anonymousNoMessagesImageView", anonymousNoMessagesImageView_);
    b.outlet("anonymousNoMessagesLabel", anonymousNoMessagesLabel_);
    b.outlet("signinView", signinView_);
    b.outlet("facebookConnectButton", facebookConnectButton_);
    b.outlet("twitterConnectButton", twitterConnectButton_);
    b.outlet("oldSigninViewDashImageView", oldSigninViewDashImageView_);
    b.outlet("signupView", signupView_);
    b.outlet("signupWelcomeLabel", signupWelcomeLabel_);
    b.outlet("signupMessageLabel", signupMessageLabel_);
    b.outlet("signupLoginButton", signupLoginButton_);
    b.outlet("signupSignUpButton", signupSignUpButton_);
    b.outlet("signupCloseButton", signupCloseButton_);
    b.outlet("signupViewDashImageView", signupViewDashImageView_);
    b.outlet("activityIndicator", activityIndicator_);
    b.outlet("tableViewTopSpaceWithSuperViewConstraint", tableViewTopSpaceWithSuperViewConstraint_);
    b.outlet("tableViewTopSpaceWithAnonymousViewConstraint", tableViewTopSpaceWithAnonymousViewConstraint_);
    b.outlet("tableViewTopSpaceWithNoMessagesViewConstraint", tableViewTopSpaceWithNoMessagesViewConstraint_);
    b.outlet("tableViewTopSpaceWithOldSigninViewConstraint", tableViewTopSpaceWithOldSigninViewConstraint_);
    b.outlet("tableViewTopSpaceWithNewSigninViewConstraint", tableViewTopSpaceWithNewSigninViewConstraint_);
    b.outlet("anonymousNoMessagesImageTopSpaceWithOldSigninViewConstraint",
             anonymousNoMessagesImageTopSpaceWithOldSigninViewConstraint_);
    b.outlet("anonymousNoMessagesImageTopSpaceWithNewSigninViewConstraint",
             anonymousNoMessagesImageTopSpaceWithNewSigninViewConstraint_);
    b.outlet("oldSigninViewHeightConstraint", oldSigninViewHeightConstraint_);
    b.outlet("signupViewHeightConstraint", signupViewHeightConstraint_);
    b.action("addMessageTapped:", this, &VelkoraChatsHistoryViewController::addMessageTapped);
    b.action("loginClicked:", this, &VelkoraChatsHistoryViewController::loginClicked);
    b.action("signUpClicked:", this, &VelkoraChatsHistoryViewController::signUpClicked);
    b.action("closeAnonymousMessage:", this, &VelkoraChatsHistoryViewController::closeAnonymousMessage);
    b.action("facebookConnectClicked:", this, &VelkoraChatsHistoryViewController::facebookConnectClicked);
    b.action("twitterConnectClicked:", this, &VelkoraChatsHistoryViewController::twitterConnectClicked);
}

// The five alternative top constraints for the table. recalculateConstraintsPriorities sets all of
// them to 500 and raises one to 750; setPriority skips any that are null.
std::vector<std::shared_ptr<ui::LayoutConstraint>> VelkoraChatsHistoryViewController::tableTopConstraints() const {
    return {tableViewTopSpaceWithSuperViewConstraint_, tableViewTopSpaceWithAnonymousViewConstraint_,
            tableViewTopSpaceWithNoMessagesViewConstraint_, tableViewTopSpaceWithOldSigninViewConstraint_,
            tableViewTopSpaceWithNewSigninViewConstraint_};
}

// Until the repository has finished loading, an empty list is not treated as having no messages.
bool VelkoraChatsHistoryViewController::repositoryLoaded() const {
    return VelkoraChatsRepository::instance().didFinishLoading();
}

// False when there is no current user.
bool VelkoraChatsHistoryViewController::isAnonymous() const {
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    return me && me->isAnonymous();
}

bool VelkoraChatsHistoryViewController::emailSignUpEnabled() const {
    auto data = VelkoraAgentInternal::instance().appData();
    return data && data->emailSignUpEnabled();
}

void VelkoraChatsHistoryViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    auto& repository = VelkoraChatsRepository::instance();
    // The table reads only this copy; each refresh replaces it with a fresh read.
    activeChats_ = repository.getActiveChats();
    auto self = sharedAs<VelkoraChatsHistoryViewController>();
    if (chatsTable_) {
        // The screen is both the data source and the delegate, given to the table as weak
        // references.
        chatsTable_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        chatsTable_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
        chatsTable_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
        // Every row is as tall as the row's interface file makes it.
        if (auto measure = VelkoraChatsHistoryTableCell::initFromNib())
            chatsTable_->setRowHeight(measure->frame().height());
    }
    // Pull-to-refresh is offered only while there are chats.
    if (!activeChats_.empty())
        installRefreshHeader();
    else
        removeRefreshHeader();

    const std::string appName = VelkoraAppSettings::appName().value_or("");
    // The anonymous and sign-up banners share one welcome line and one message, each formatted
    // with the app's name.
    for (auto* label : {anonymousWelcomeLabel_.get(), signupWelcomeLabel_.get()})
        if (label) label->setText(foundation::format(text("velkora_text_welcome_to_app"), appName));
    for (auto* label : {anonymousMessageLabel_.get(), signupMessageLabel_.get()})
        if (label) {
            label->setText(foundation::format(text("velkora_text_anonymous_message"), appName));
            adjustFontSizeToFit(*label);
        }
    if (noMessagesLabel_) noMessagesLabel_->setText(text("velkora_text_no_messages_title"));
    if (anonymousNoMessagesLabel_) anonymousNoMessagesLabel_->setText(text("velkora_text_anonymous_no_messages_title"));
    // Each names its network beside the network's mark, as every other pair of connect buttons does.
    dressAsNetworkButton(facebookConnectButton_.get(), SocialNetworkButton::Facebook);
    dressAsNetworkButton(twitterConnectButton_.get(), SocialNetworkButton::Twitter);
    if (signupLoginButton_) signupLoginButton_->setTitle(text("velkora_text_login_button"));
    if (signupSignUpButton_) signupSignUpButton_->setTitle(text("velkora_text_signup_button"));
    // A title already set on the screen is kept.
    if (titleLabel() && titleText().empty()) titleLabel()->setText(text("velkora_text_inbox_title"));

    // Built here, but attached to the view only while a delete button is open (see deleteSwiped).
    // A tap anywhere then closes that button.
    gestureRecognizer_ = std::make_shared<ui::TapGestureRecognizer>();
    std::weak_ptr<VelkoraChatsHistoryViewController> weak = self;
    gestureRecognizer_->addAction([weak](ui::GestureRecognizer& r) {
        if (r.state() != ui::GestureRecognizerState::Recognized) return;
        if (auto s = weak.lock()) s->tappedWhileDelete();
    });
    auto* object = &repository;
    // All three observers listen only to the repository instance, and their handlers capture this
    // directly. The destructor resets them first.
    newMessagesObserver_ =
        foundation::NotificationObserver(VelkoraChatsRepository::kNewMessagesNotification, object,
                                         [this](const foundation::Notification& n) { gotNewMessages(n); });
    viewedObserver_ =
        foundation::NotificationObserver(VelkoraChatsRepository::kMessagesViewedNotification, object,
                                         [this](const foundation::Notification& n) { messagesViewed(n); });
    gotChatsObserver_ =
        foundation::NotificationObserver(VelkoraChatsRepository::kGotChatsNotification, object,
                                         [this](const foundation::Notification& n) { chatsReloaded(n); });
    // Calls accountChanged when the account moves on.
    accountWatch_ = VelkoraAccountWatch::forScreen(self, &VelkoraChatsHistoryViewController::accountChanged);

    // Before loading finishes, no banner, empty view or compose button shows, only the spinner.
    // chatsReloaded stops it and picks the views.
    if (repositoryLoaded()) {
        updateViewOnAnonymous();
    } else {
        for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{noMessagesView_, addMessageButton_,
                                                                              anonynousView_, signinView_, signupView_})
            hide(v, true);
        if (activityIndicator_) {
            activityIndicator_->setHidden(false);
            activityIndicator_->startAnimating();
        }
    }

    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeInboxAnonymousNoMessagesImageView(anonymousNoMessagesImageView_.get(), kScreenId);
    style.customizeInboxComposeButton(addMessageButton_.get(), kScreenId);
    style.customizeFacebookConnectButton(facebookConnectButton_.get(), kScreenId);
    style.customizeTwitterConnectButton(twitterConnectButton_.get(), kScreenId);
    style.customizeSignupConnectButton(signupSignUpButton_.get(), kScreenId);
    style.customizeLoginConnectButton(signupLoginButton_.get(), kScreenId);
}

// Each return to the screen refills the visible rows, so ages and badges are read again.
void VelkoraChatsHistoryViewController::viewWillAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewWillAppear(animated);
    if (chatsTable_) chatsTable_->reloadData();
}

void VelkoraChatsHistoryViewController::viewDidAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidAppear(animated);
    // Records that the inbox was viewed.
    VelkoraLogEventsManager::instance().logEvent("feature-viewed;inbox");
}

// The header rests hidden above the first row until a pull uncovers it.
void VelkoraChatsHistoryViewController::installRefreshHeader() {
    if (!chatsTable_) return;
    if (!refreshTableHeaderView_) refreshTableHeaderView_ = VelkoraRefreshTableHeaderView::initFromNib();
    auto top = refreshTableHeaderView_ ? refreshTableHeaderView_->topLevelSubview() : nullptr;
    if (!top) return;
    const bool wasInstalled = chatsTable_->tableHeaderView() == top;
    if (!wasInstalled) chatsTable_->setTableHeaderView(top);
    const double h = top->frame().height();
    auto inset = chatsTable_->contentInset();
    inset.top = -h;
    chatsTable_->setContentInset(inset);
    if (!wasInstalled && !chatsTable_->isDragging() && chatsTable_->contentOffset().y < h)
        chatsTable_->setContentOffset({chatsTable_->contentOffset().x, h});
    isRefreshEnabled_ = true;
}

// With refresh disabled, the scroll callbacks ignore drags.
void VelkoraChatsHistoryViewController::removeRefreshHeader() {
    if (chatsTable_) {
        chatsTable_->setTableHeaderView(nullptr);
        auto inset = chatsTable_->contentInset();
        inset.top = 0;
        chatsTable_->setContentInset(inset);
    }
    isRefreshEnabled_ = false;
}

// ---- notifications

void VelkoraChatsHistoryViewController::gotNewMessages(const foundation::Notification& n) {
    // The count of new chats comes from the notification's "newUsers" entry, or 0 when it has
    // none.
    handleNewChatsHistory(n.userInfo["newUsers"].int32Or(0));
}

void VelkoraChatsHistoryViewController::messagesViewed(const foundation::Notification&) {
    // A read changes badges but adds no chats, so the list is re-read and reloaded.
    handleNewChatsHistory(0);
}

void VelkoraChatsHistoryViewController::accountChanged() {
    // The repository dropped the previous account's list when the record moved on; until the new list
    // arrives nothing of the previous account is listed.
    activeChats_ = VelkoraChatsRepository::instance().getActiveChats();
    closeToDeleteRow();
    updateViewOnAnonymous();
    // The spinner runs again until the new account's list arrives.
    if (!repositoryLoaded() && activityIndicator_) {
        activityIndicator_->setHidden(false);
        activityIndicator_->startAnimating();
    }
    if (chatsTable_) chatsTable_->reloadData();
}

// The first full list ends the spinner, then the banners and rows follow it.
void VelkoraChatsHistoryViewController::chatsReloaded(const foundation::Notification&) {
    if (activityIndicator_) activityIndicator_->stopAnimating();
    updateViewOnAnonymous();
    handleNewChatsHistory(0);
}

// New chats are the newest, so they come first. They are inserted as rows only when the active list grew
// by exactly that many at its top (a new chat with a user deleted earlier may stay out of it); anything
// else reloads, so the table never disagrees with the list. Without new chats the list is re-read and the
// table reloaded: a message in an older chat moves it to the top, and a row must never open a chat other
// than the one it shows.
void VelkoraChatsHistoryViewController::handleNewChatsHistory(int newChats) {
    // Worked example: before [A,B] and newChats 1. If the list is now [C,A,B] and the table shows
    // 2 rows, row 0 is inserted. If it is [C,B], the tail no longer matches and the table reloads
    // instead.
    const auto before = activeChats_;
    const auto after = VelkoraChatsRepository::instance().getActiveChats();
    // A negative count is treated as 0.
    const size_t n = newChats > 0 ? static_cast<size_t>(newChats) : 0;
    bool insert = n > 0 && chatsTable_ && after.size() == before.size() + n &&
                  chatsTable_->numberOfRowsInSection(0) == static_cast<int>(before.size()) &&
                  std::equal(before.begin(), before.end(), after.begin() + static_cast<std::ptrdiff_t>(n));
    if (insert) {
        std::vector<ui::IndexPath> paths;
        for (size_t i = 0; i < n; ++i)
            paths.push_back(ui::IndexPath::of(static_cast<int>(i), 0));
        chatsTable_->beginUpdates();
        // activeChats_ is replaced inside the update block, so when endUpdates asks for the count
        // it gets before plus n and matches the inserted rows.
        dataSourceDidFinishLoadingNewData();
        chatsTable_->insertRowsAtIndexPaths(paths, ui::TableViewRowAnimation::Top);
        chatsTable_->endUpdates();
        return;
    }
    dataSourceDidFinishLoadingNewData();
    if (chatsTable_) chatsTable_->reloadData();
}

// Ends a refresh. It clears reloadingTable_, re-reads the list and drops an open delete button
// whose chat left. It then returns the header to its hidden resting place and its pull state, and
// finally keeps or removes the header depending on whether any chats remain.
void VelkoraChatsHistoryViewController::dataSourceDidFinishLoadingNewData() {
    reloadingTable_ = false;
    activeChats_ = VelkoraChatsRepository::instance().getActiveChats();
    // A chat that left the list (deleted elsewhere, another account) takes its open delete button along.
    if (!openDeleteUserId_.empty() &&
        std::none_of(activeChats_.begin(), activeChats_.end(), [&](const VelkoraChatPtr& chat) {
            return chat && chat->user() && chat->user()->userId().value_or("") == openDeleteUserId_;
        })) {
        openDeleteUserId_.clear();
        stopWatchingTapsElsewhere();
    }
    if (refreshTableHeaderView_) {
        // An arrow still turned to "release" is turned back.
        if (refreshTableHeaderView_->isFlipped()) refreshTableHeaderView_->flipImageAnimated(false);
        auto header = refreshTableHeaderView_;
        std::weak_ptr<ui::TableView> table = chatsTable_;
        // The block touches the table only while this header is still the table's header, so a
        // table whose header was removed does not get its inset changed.
        ui::View::animateWithDuration(kRefreshSettleSeconds, [header, table] {
            auto t = table.lock();
            if (t && header->topLevelSubview() && t->tableHeaderView() == header->topLevelSubview()) {
                const double h = header->topLevelSubview()->frame().height();
                auto inset = t->contentInset();
                inset.top = -h;
                t->setContentInset(inset);
                if (!t->isDragging() && t->contentOffset().y < h) t->setContentOffset({t->contentOffset().x, h});
            }
            header->setStatus(VelkoraRefreshTableHeaderView::PullDownToRefresh);
            header->toggleActivityView(false);
        });
    }
    if (!activeChats_.empty())
        installRefreshHeader();
    else
        removeRefreshHeader();
}

// ---- anonymous state and empty views

void VelkoraChatsHistoryViewController::updateViewOnAnonymous() {
    // An anonymous user who has not closed the banner sees it instead of the empty view and the
    // compose button. Otherwise the banner hides, and the empty view and compose button show only
    // for a user who is not anonymous.
    const bool anonymous = isAnonymous();
    if (anonymous && !hideAnonymousView_) {
        hide(anonynousView_, false);
        hide(noMessagesView_, true);
        hide(addMessageButton_, true);
        const bool email = emailSignUpEnabled();
        // With email sign-up the sign-up panel shows; without it, the panel with the network
        // connect buttons shows.
        hide(signinView_, email);
        hide(signupView_, !email);
    } else {
        hide(anonynousView_, true);
        hide(noMessagesView_, anonymous);
        hide(addMessageButton_, anonymous);
        // The reload runs numberOfRowsInSection, which sets the empty-state views.
        if (chatsTable_) chatsTable_->reloadData();
    }
    recalculateConstraintsPriorities();
    // The layout is applied now, so the compose button's state is settled before it is moved.
    if (view()) view()->layoutIfNeeded();
    auto d = featureTabDelegate();
    // When the top panel is hidden and the compose button is showing, the button leaves the top
    // panel's constraints and becomes the navigation bar's right item. Otherwise the bar has no
    // right item.
    if (d && d->isTopPanelHidden() && isShown(addMessageButton_)) {
        if (topPanelView()) removeConstraintsForView(addMessageButton_.get(), topPanelView().get());
        addMessageButton_->setTranslatesAutoresizingMaskIntoConstraints(true);
        navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(addMessageButton_));
    } else {
        navigationItem().setRightBarButtonItem(nullptr);
    }
}

// Besides the count, sets the empty-state views on every reload. Before loading finishes, an empty
// list changes nothing.
int VelkoraChatsHistoryViewController::numberOfRowsInSection(ui::TableView&, int) {
    const int rows = static_cast<int>(activeChats_.size());
    if (rows == 0) {
        if (repositoryLoaded()) {
            // After loading, an empty list shows the no-messages view only when the banner is
            // hidden; the banner shows its own empty picture and text, and its close button hides.
            hide(noMessagesView_, isShown(anonynousView_));
            hide(anonymousNoMessagesImageView_, false);
            hide(anonymousNoMessagesLabel_, false);
            hide(closeAnonymousViewButton_, true);
        }
    } else {
        hide(noMessagesView_, true);
        // With chats, the banner's close button shows only while the banner does.
        hide(closeAnonymousViewButton_, !isShown(anonynousView_));
        hide(anonymousNoMessagesImageView_, true);
        hide(anonymousNoMessagesLabel_, true);
    }
    recalculateConstraintsPriorities();
    return rows;
}

// Every top constraint drops to 500 and exactly one rises to 750. With chats: the banner's panel
// when the banner shows, otherwise the superview. Without chats: the superview when the banner was
// closed, the banner itself when it shows, and the no-messages view for a user who is not
// anonymous.
void VelkoraChatsHistoryViewController::recalculateConstraintsPriorities() {
    for (const auto& c : tableTopConstraints())
        setPriority(c, 500);
    const bool anonymous = isAnonymous();
    const bool bannerShown = anonymous && !hideAnonymousView_;
    if (!activeChats_.empty()) {
        if (bannerShown) {
            // Both image constraints drop to 500 first, so only the one for the panel in use ends
            // at 750.
            setPriority(anonymousNoMessagesImageTopSpaceWithOldSigninViewConstraint_, 500);
            setPriority(anonymousNoMessagesImageTopSpaceWithNewSigninViewConstraint_, 500);
            if (emailSignUpEnabled()) {
                setPriority(tableViewTopSpaceWithNewSigninViewConstraint_, 750);
                setPriority(anonymousNoMessagesImageTopSpaceWithNewSigninViewConstraint_, 750);
                // The panel is cut at its dash line: a dash image at y 120 gives a height of 121.
                if (signupViewHeightConstraint_)
                    signupViewHeightConstraint_->setConstant(
                        signupViewDashImageView_ ? signupViewDashImageView_->frame().y() + 1 : 1);
            } else {
                setPriority(tableViewTopSpaceWithOldSigninViewConstraint_, 750);
                setPriority(anonymousNoMessagesImageTopSpaceWithOldSigninViewConstraint_, 750);
                if (oldSigninViewHeightConstraint_)
                    oldSigninViewHeightConstraint_->setConstant(
                        oldSigninViewDashImageView_ ? oldSigninViewDashImageView_->frame().y() + 1 : 1);
            }
        } else {
            setPriority(tableViewTopSpaceWithSuperViewConstraint_, 750);
        }
    } else if (anonymous && hideAnonymousView_) {
        setPriority(tableViewTopSpaceWithSuperViewConstraint_, 750);
        // An empty list after the banner was closed shows nothing above the table.
        hide(noMessagesView_, true);
    } else if (anonymous) {
        setPriority(tableViewTopSpaceWithAnonymousViewConstraint_, 750);
    } else {
        setPriority(tableViewTopSpaceWithNoMessagesViewConstraint_, 750);
    }
    if (view()) view()->setNeedsLayout();
}

// ---- rows

ui::TableViewCellPtr VelkoraChatsHistoryViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                              const ui::IndexPath& indexPath) {
    // Reused rows keep the delegate they were given. A new row from the interface file gets this
    // screen as a weak delegate.
    auto cell = std::dynamic_pointer_cast<VelkoraChatsHistoryTableCell>(
        table.dequeueReusableCellWithIdentifier(VelkoraChatsHistoryTableCell::kReuseIdentifier));
    if (!cell) {
        cell = VelkoraChatsHistoryTableCell::initFromNib();
        if (!cell) return nullptr;
        cell->setDelegate(
            std::weak_ptr<VelkoraChatsHistoryTableCellDelegate>(sharedAs<VelkoraChatsHistoryViewController>()));
    }
    // The row takes the table's width before it is filled and keeps its own height.
    cell->setFrame(ui::Rect(0, 0, table.bounds().width(), cell->frame().height()));
    // A row index outside the list leaves the cell's contents as they are.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(activeChats_.size()))
        cell->updateData(activeChats_[indexPath.row], indexPath.row + 1 == static_cast<int>(activeChats_.size()));
    // The open delete button is the chat's: a row shows it only while it shows that chat.
    cell->showDeleteRevealed(!openDeleteUserId_.empty() && cell->chatUserId() == openDeleteUserId_);
    return cell;
}

double VelkoraChatsHistoryViewController::heightForRowAtIndexPath(ui::TableView& table,
                                                                  const ui::IndexPath& indexPath) {
    // -1 is returned for a row outside the list.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(activeChats_.size())) return -1;
    // One measuring cell, built on first use, serves every row.
    if (!measuringCell_) measuringCell_ = VelkoraChatsHistoryTableCell::initFromNib();
    return measuringCell_ ? measuringCell_->heightFor(activeChats_[indexPath.row], table.bounds().width()) : -1;
}

void VelkoraChatsHistoryViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
    // A clear row background lets the table's background show through.
    cell.setBackgroundColor(ui::Color::clear());
}

// A system chat whose newest held message is not plain text opens the system-message screen. A
// system chat with no held messages opens nothing. Every other chat, including a plain-text system
// chat, opens the chat screen.
void VelkoraChatsHistoryViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(activeChats_.size())) return;
    const VelkoraChatPtr chat = activeChats_[indexPath.row];
    table.deselectRowAtIndexPath(indexPath, true);
    if (!chat) return;
    // Decided by the messages held: a reply may count messages it did not send.
    if (chat->systemChat() && !chat->messages().empty() && chat->messages().front() &&
        chat->messages().front()->contentType().value_or("") != "text/plain")
        openSystemMessageChatScreen(chat);
    else if (chat->systemChat() && chat->messages().empty())
        return;
    else
        openChatScreen(chat);
}

// Builds a screen by name from the registry. Nothing happens when the registry returns none or
// there is no navigation controller. Feature screens take this screen's tab delegate.
void VelkoraChatsHistoryViewController::pushNamed(const std::string& name, const Value& arguments) {
    auto screen = VelkoraScreenRegistry::instance().makeScreen(name, arguments);
    if (!screen) return;
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(featureTabDelegate());
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraChatsHistoryViewController::openChatScreen(const VelkoraChatPtr& chat) {
    // A chat without a user opens nothing.
    if (!chat || !chat->user()) return;
    pushChatScreen(*this, chat->user());
}

void VelkoraChatsHistoryViewController::openSystemMessageChatScreen(const VelkoraChatPtr& chat) {
    if (!chat || chat->messages().empty()) return;
    // The larger of the chat's count and the messages held: numMessages 1 with 3 held gives 3,
    // which is logged.
    const int32_t count = std::max<int32_t>(chat->numMessages(), static_cast<int32_t>(chat->messages().size()));
    if (count >= 2)
        Log::line("Velkora - too many messages in system message chat: %@, %d",
                  chat->user() ? chat->user()->firstName().value_or("") : std::string(), count);
    // The row shows the newest message (the list is newest first), so the tap opens that one: the oldest
    // would leave every later announcement out of reach.
    auto screen = VelkoraGeneralSystemMessageViewController::create(chat->messages().front());
    screen->setFeatureTabDelegate(featureTabDelegate());
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraChatsHistoryViewController::addMessageTapped(ui::Control*) {
    auto screen = VelkoraNewMessageChooserViewController::create();
    screen->setFeatureTabDelegate(featureTabDelegate());
    // Pushed only when the screen has a navigation controller.
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraChatsHistoryViewController::loginClicked(ui::Control*) {
    // Opens the screen the registry knows as "login".
    pushNamed("login");
}

void VelkoraChatsHistoryViewController::signUpClicked(ui::Control*) {
    // Opens the screen the registry knows as "signup".
    pushNamed("signup");
}

void VelkoraChatsHistoryViewController::closeAnonymousMessage(ui::Control*) {
    // Nothing in this screen sets it back, so the banner stays closed for as long as the screen
    // lives.
    hideAnonymousView_ = true;
    updateViewOnAnonymous();
}

void VelkoraChatsHistoryViewController::facebookConnectClicked(ui::Control*) {
    // Without a Facebook connector, the button does nothing.
    auto fb = VelkoraAgentInternal::instance().fbConnector();
    if (!fb) return;
    std::weak_ptr<VelkoraChatsHistoryViewController> weak = sharedAs<VelkoraChatsHistoryViewController>();
    // The target holds this screen weakly, so a screen that is gone by the time the answer comes
    // ignores it.
    fb->connectWithDelegate(
        VelkoraConnectorTarget::make(sharedAs<VelkoraChatsHistoryViewController>(), [weak](const Value& details) {
            if (auto s = weak.lock()) s->fbConnected(details);
        }));
}

void VelkoraChatsHistoryViewController::twitterConnectClicked(ui::Control*) {
    // Without a Twitter connector, the button does nothing.
    auto tw = VelkoraAgentInternal::instance().twitterConnector();
    if (!tw) return;
    std::weak_ptr<VelkoraChatsHistoryViewController> weak = sharedAs<VelkoraChatsHistoryViewController>();
    tw->getUserDetailsWithView(view().get(), VelkoraConnectorTarget::make(sharedAs<VelkoraChatsHistoryViewController>(),
                                                                          [weak](const Value& details) {
                                                                              if (auto s = weak.lock())
                                                                                  s->twitterGotUserDetails(details);
                                                                          }));
}

VelkoraUserSignUpHelper& VelkoraChatsHistoryViewController::userSignUpHelper() {
    // Built on first use. The destructor unhooks it only if it was built.
    if (!userSignUpHelper_) userSignUpHelper_ = VelkoraUserSignUpHelper::create();
    return *userSignUpHelper_;
}

// A Facebook log-in that brought nothing has nothing to connect either.
void VelkoraChatsHistoryViewController::fbConnected(const Value& details) {
    if (details.isNull()) return;
    // 2 is the method value this screen uses for Facebook throughout.
    connectWithNetwork(2, details);
}

void VelkoraChatsHistoryViewController::twitterGotUserDetails(const Value& details) {
    // 3 is the method value this screen uses for Twitter; empty details end here too.
    if (details.isNull()) return;
    connectWithNetwork(3, details);
}

// Sends the network's details to the server through the sign-up helper. Method 2 is answered by
// the Facebook pair of callbacks; any other value by the Twitter pair.
void VelkoraChatsHistoryViewController::connectWithNetwork(int32_t method, const Value& details) {
    auto self = sharedAs<VelkoraChatsHistoryViewController>();
    userSignUpHelper().connectServerWithDetails(
        details, 0, method, false, true,
        method == 2 ? VelkoraCallback(self, &VelkoraChatsHistoryViewController::facebookConnectedServer,
                                      &VelkoraChatsHistoryViewController::facebookServerConnectFailed)
                    : VelkoraCallback(self, &VelkoraChatsHistoryViewController::twitterConnectedServer,
                                      &VelkoraChatsHistoryViewController::twitterServerConnectFailed));
}

void VelkoraChatsHistoryViewController::facebookConnectedServer(const Value&) {
    // Re-reads whether the user is still anonymous and sets the banner to match.
    updateViewOnAnonymous();
}

void VelkoraChatsHistoryViewController::twitterConnectedServer(const Value&) {
    // Same as the Facebook case: the banner follows the new account state.
    updateViewOnAnonymous();
}

// The invitation to connect stays as it was, and says why nothing changed.
void VelkoraChatsHistoryViewController::facebookServerConnectFailed(const foundation::ErrorPtr& error) {
    // The failure is reported with the same network value, 2, used to connect.
    account::tellConnectFailed(viewIfLoaded(), 2, error);
}

void VelkoraChatsHistoryViewController::twitterServerConnectFailed(const foundation::ErrorPtr& error) {
    // Twitter's failure is reported with value 3.
    account::tellConnectFailed(viewIfLoaded(), 3, error);
}

// ---- pull to refresh

void VelkoraChatsHistoryViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    // Arms the pull check only when refresh is enabled and no reload is already running.
    if (!isRefreshEnabled_ || reloadingTable_) return;
    checkForRefresh_ = true;
}

// With the header h high, the offset rests at h and reaches 0 when the header is fully uncovered.
// Pulling past 0 turns the arrow to "release". Going back between 0 and h+5 (65 for a 60-high
// header) turns it back.
void VelkoraChatsHistoryViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (!isRefreshEnabled_ || reloadingTable_ || !checkForRefresh_ || !refreshTableHeaderView_) return;
    auto top = refreshTableHeaderView_->topLevelSubview();
    const double h = (top ? top->frame().height() : 0) + 5;
    const double y = scrollView.contentOffset().y;
    if (refreshTableHeaderView_->isFlipped() && y > 0 && y < h) {
        refreshTableHeaderView_->flipImageAnimated(true);
        refreshTableHeaderView_->setStatus(VelkoraRefreshTableHeaderView::PullDownToRefresh);
    } else if (!refreshTableHeaderView_->isFlipped() && y < 0) {
        refreshTableHeaderView_->flipImageAnimated(true);
        refreshTableHeaderView_->setStatus(VelkoraRefreshTableHeaderView::ReleaseToRefresh);
    }
}

void VelkoraChatsHistoryViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
    // Letting go with the header fully uncovered starts a reload. Each drag's arming ends here
    // either way.
    if (isRefreshEnabled_ && !reloadingTable_ && checkForRefresh_ && scrollView.contentOffset().y <= 0) {
        showReloadAnimationAnimated(true);
        reloadTableViewDataSource();
    }
    checkForRefresh_ = false;
}

void VelkoraChatsHistoryViewController::showReloadAnimationAnimated(bool animated) {
    // Set first, so further pulls are ignored until dataSourceDidFinishLoadingNewData clears it.
    reloadingTable_ = true;
    if (refreshTableHeaderView_) refreshTableHeaderView_->toggleActivityView(true);
    std::weak_ptr<ui::TableView> table = chatsTable_;
    auto show = [table] {
        if (auto t = table.lock()) {
            auto inset = t->contentInset();
            // A zero top inset keeps the header in view while loading.
            inset.top = 0;
            t->setContentInset(inset);
            t->layoutIfNeeded();
        }
    };
    if (animated)
        ui::View::animateWithDuration(kRefreshShowSeconds, show);
    else
        show();
}

void VelkoraChatsHistoryViewController::reloadTableViewDataSource() {
    // Only asks the server to update. The pull stays in its loading state until a repository
    // notification leads to dataSourceDidFinishLoadingNewData.
    VelkoraServerApi::updateNow();
}

// ---- deletion

std::shared_ptr<VelkoraChatsHistoryTableCell>
VelkoraChatsHistoryViewController::visibleCellOf(const std::string& userId) const {
    // Returns the first visible row that shows this user's chat. An empty id, or a chat scrolled
    // out of view, finds none.
    if (userId.empty() || !chatsTable_) return nullptr;
    for (const auto& visible : chatsTable_->visibleCells()) {
        auto cell = std::dynamic_pointer_cast<VelkoraChatsHistoryTableCell>(visible);
        if (cell && cell->chatUserId() == userId) return cell;
    }
    return nullptr;
}

VelkoraChatsHistoryTableCell* VelkoraChatsHistoryViewController::toDeleteCell() const {
    auto cell = visibleCellOf(openDeleteUserId_);
    // Only an open row counts.
    return cell && cell->isDeleteRevealed() ? cell.get() : nullptr;
}

void VelkoraChatsHistoryViewController::stopWatchingTapsElsewhere() {
    // Taps elsewhere stop closing anything.
    if (view() && gestureRecognizer_) view()->removeGestureRecognizer(gestureRecognizer_.get());
}

void VelkoraChatsHistoryViewController::deleteSwiped(bool revealed, VelkoraChatsHistoryTableCell& cell) {
    const std::string userId = cell.chatUserId();
    // Worked example: A is open and B is swiped open. A's unSwipeDelete runs and B's id is
    // recorded. When A's closing move finishes, its report does not clear B's id, because the ids
    // differ, and the tap recognizer stays.
    if (revealed) {
        // One row open at a time: another one that was open closes.
        if (chatsTable_)
            for (const auto& visible : chatsTable_->visibleCells()) {
                auto other = std::dynamic_pointer_cast<VelkoraChatsHistoryTableCell>(visible);
                if (other && other.get() != &cell && other->isDeleteRevealed()) other->unSwipeDelete();
            }
        openDeleteUserId_ = userId;
        if (view() && gestureRecognizer_) {
            // Removed before adding, so repeated openings leave a single recognizer on the view.
            view()->removeGestureRecognizer(gestureRecognizer_.get());
            view()->addGestureRecognizer(gestureRecognizer_);
        }
    } else {
        if (openDeleteUserId_ == userId) openDeleteUserId_.clear();
        // The tap watch ends only when no row is open.
        if (openDeleteUserId_.empty()) stopWatchingTapsElsewhere();
    }
}

void VelkoraChatsHistoryViewController::tappedWhileDelete() {
    // Any tap on the screen while a button is open closes it.
    closeToDeleteRow();
}

void VelkoraChatsHistoryViewController::deleteTapped(VelkoraChatsHistoryTableCell& cell) {
    // The row may be refilled with another chat while the question is open: OK deletes this user's chat.
    toDeleteUserId_ = cell.chatUserId();
    // Asks for confirmation with a destructive OK. The answer comes back in popupOkTapped or
    // popupCancelTapped, because this screen is the popup's delegate.
    auto popup = VelkoraDefaultOKPopupView::initFromNibCancel(text("velkora_text_confirm_yes_button"),
                                                              text("velkora_text_cancel_button"),
        VelkoraDefaultOKPopupView::OkAnswer::Destructive);
    if (!popup) return;
    if (popup->titleLabel()) popup->titleLabel()->setText(text("velkora_text_delete_message_title"));
    if (popup->messageLable()) {
        popup->messageLable()->setNumberOfLines(0);
        popup->messageLable()->setText(text("velkora_text_delete_message_description"));
    }
    popup->setDelegate(std::weak_ptr<VelkoraDefaultOKPopupViewDelegate>(sharedAs<VelkoraChatsHistoryViewController>()));
    // The popup is shown in the window that holds this screen's view.
    popup->showInWindowFor(view().get());
}

// Closes the open delete button wherever its chat is shown; a chat scrolled out of sight just forgets it.
void VelkoraChatsHistoryViewController::closeToDeleteRow() {
    // Closing animates only a visible open row. The id and the tap watch are dropped either way.
    if (auto cell = visibleCellOf(openDeleteUserId_); cell && cell->isDeleteRevealed()) cell->unSwipeDelete();
    openDeleteUserId_.clear();
    stopWatchingTapsElsewhere();
}

void VelkoraChatsHistoryViewController::popupOkTapped() {
    // Taking the id clears it, so a second OK does nothing.
    const std::string userId = std::exchange(toDeleteUserId_, std::string());
    // A chat that is gone meanwhile is left alone: its mark stays as it was.
    auto& repository = VelkoraChatsRepository::instance();
    // The chat is marked deleted only while the repository still has chats for that user.
    if (!userId.empty() && repository.userToChats().count(userId)) repository.setChatWasDeleted(userId);
    closeToDeleteRow();
    // Re-reads the list, so the deleted chat's row goes away.
    handleNewChatsHistory(0);
    if (chatsTable_) chatsTable_->reloadData();
}

void VelkoraChatsHistoryViewController::popupCancelTapped() {
    // The chosen chat is forgotten and its row closes.
    toDeleteUserId_.clear();
    closeToDeleteRow();
}

} // namespace velkora
