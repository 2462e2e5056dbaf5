/*
 * Builds the chat-room topic table cells and the footer below their comments, loading each from a
 * nib whose outlets and actions it binds by name. The base cell lays out the writer's photo, the
 * name (bold, a link to the writer) followed by the comment text, the age and a button that
 * deletes your own comment or flags someone else's. Subclasses add a like button, a sticker or a
 * picture. A cell's height is worked out from the nib's layout, recorded once, plus how far the
 * label and picture constraints have moved since. The picture cell reports its new height through
 * `imageSized_` once its picture arrives.
 */
#include "conversations/VelkoraChatRoomsTopicCells.h"

#include <algorithm>

#include "conversations/VelkoraChatRoomsViewController.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUtils.h"
#include "feed/VelkoraFeedCellMeasure.h"
#include "feed/VelkoraLikeButton.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Utf16.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraCellBackgroundView.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraTimeIntervalDisplay.h"
#include "shell/VelkoraWidgetClasses.h"

namespace velkora {

namespace {

// The grey of a selected row, as a 0 to 1 channel: 29 of 255.
constexpr double kSelectedGrey = 29 / 255.0;

// Outlets the nib did not bind stay null: setting one is then a no-op, and reading one gives 0, so
// a sum of spacings counts a missing one as none.
void setConstant(const std::shared_ptr<ui::LayoutConstraint>& c, double value) {
    if (c) c->setConstant(value);
}
double constantOf(const std::shared_ptr<ui::LayoutConstraint>& c) {
    return c ? c->constant() : 0;
}

} // namespace

// Gathers the device, popover, orientation and screen size, and lets VelkoraUtils turn them into
// the width a row gets.
float velkoraChatRoomsWidth(bool isOpenedAsFeature) {
    VelkoraScreenState s;
    s.isTablet = ui::Device::current().isPad();
    s.showsInPopover = VelkoraAgentInternal::instance().popover() != nullptr;
    s.statusBarOrientation = ui::Application::instance().statusBarOrientation();
    const ui::Rect b = ui::Screen::main().bounds();
    s.screenWidth = static_cast<float>(b.width());
    s.screenHeight = static_cast<float>(b.height());
    return VelkoraUtils::rowWidthAdjustedForInterfaceOrientation(isOpenedAsFeature, s);
}

// Pad nibs carry an "iPad_" prefix: "VelkoraChatRoomsCommentsFooterView" is loaded as
// "iPad_VelkoraChatRoomsCommentsFooterView" on a pad.
std::string velkoraChatRoomsInterface(const std::string& name) {
    return ui::Device::current().isPad() ? "iPad_" + name : name;
}

std::string velkoraCommentSmallImageUrl(const std::string& url) {
    // The last "." of the path, a folder's included; the host's dots ("127.0.0.1") are no extension.
    const size_t scheme = url.find("://");
    const size_t pathStart = scheme == std::string::npos ? 0 : url.find('/', scheme + 3);
    if (pathStart == std::string::npos) return url;
    const auto dot = url.rfind('.');
    if (dot == std::string::npos || dot < pathStart) return url;
    return url.substr(0, dot) + "_small" + url.substr(dot);
}

// Each loader class is registered only if it is missing, so this can run before every nib load, as
// the footer does.
void registerChatRoomsViewClasses() {
    registerVelkoraWidgetClasses();
    VelkoraLazyImageView::registerClass();
    VelkoraAttributedLabel::registerClass();
    VelkoraLikeButton::registerClass();
    auto& loader = ui::InterfaceLoader::instance();
    if (!loader.hasClass("TableView")) loader.registerClass("TableView", [] { return ui::TableView::create(); });
    if (!loader.hasClass("ScrollView")) loader.registerClass("ScrollView", [] { return ui::ScrollView::create(); });
    if (!loader.hasClass("TextField")) loader.registerClass("TextField", [] { return ui::TextField::create(); });
    if (!loader.hasClass("VelkoraChatRoomsTopicCommentTableCell"))
        loader.registerClass("VelkoraChatRoomsTopicCommentTableCell",
                             [] { return std::make_shared<VelkoraChatRoomsTopicCommentTableCell>(); });
    if (!loader.hasClass("VelkoraChatRoomsTopicStickerTableCell"))
        loader.registerClass("VelkoraChatRoomsTopicStickerTableCell",
                             [] { return std::make_shared<VelkoraChatRoomsTopicStickerTableCell>(); });
    if (!loader.hasClass("VelkoraChatRoomsTopicImageTableCell"))
        loader.registerClass("VelkoraChatRoomsTopicImageTableCell",
                             [] { return std::make_shared<VelkoraChatRoomsTopicImageTableCell>(); });
    if (!loader.hasClass("VelkoraChatRoomsTableCell"))
        loader.registerClass("VelkoraChatRoomsTableCell", [] { return std::make_shared<VelkoraChatRoomsTableCell>(); });
}

// ---- footer

std::shared_ptr<VelkoraChatRoomsCommentsFooterView>
VelkoraChatRoomsCommentsFooterView::initFromNib(std::weak_ptr<VelkoraChatRoomsCommentsFooterDelegate> delegate,
                                                bool refresh, const std::string& label) {
    // Registration comes before the load, so that the class names in the nib resolve.
    registerChatRoomsViewClasses();
    auto footer = std::make_shared<VelkoraChatRoomsCommentsFooterView>();
    ui::InterfaceLoader::instance().loadNibNamed(velkoraChatRoomsInterface("VelkoraChatRoomsCommentsFooterView"),
                                                 footer.get());
    // The nib's top-level view becomes the footer's content, and the footer takes its frame, so
    // its size is the one the nib gives.
    if (footer->topLevelSubview_) {
        footer->addSubview(footer->topLevelSubview_);
        footer->setFrame(footer->topLevelSubview_->frame());
    }
    footer->delegate_ = std::move(delegate);
    footer->isRefresh_ = refresh;
    // One nib serves two footers. A refresh footer shows the refresh label with `label`, and an
    // earlier-comments footer hides the refresh label and image and shows the other label instead.
    if (refresh) {
        if (footer->loadEarlierCommentsLabel_) footer->loadEarlierCommentsLabel_->setHidden(true);
        if (footer->refreshCommentsLabel_) {
            VelkoraAppSettings::setLeadingColor(*footer->refreshCommentsLabel_);
            footer->refreshCommentsLabel_->setText(label);
        }
    } else {
        if (footer->refreshCommentsLabel_) footer->refreshCommentsLabel_->setHidden(true);
        if (footer->refreshImageView_) footer->refreshImageView_->setHidden(true);
        if (footer->loadEarlierCommentsLabel_) {
            VelkoraAppSettings::setLeadingColor(*footer->loadEarlierCommentsLabel_);
            footer->loadEarlierCommentsLabel_->setText(label);
        }
    }
    return footer;
}

// The one tap action goes to one of two delegate calls, chosen by the mode fixed at creation. The
// delegate is held weakly, and nothing happens once it is gone.
void VelkoraChatRoomsCommentsFooterView::refreshCommentsClicked(ui::Control*) {
    auto d = delegate_.lock();
    if (!d) return;
    if (isRefresh_)
        d->newCommentsClicked();
    else
        d->loadEarlierCommentsClicked();
}

// These names must match the outlets and actions in the nib; an unmatched outlet stays null.
void VelkoraChatRoomsCommentsFooterView::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("topLevelSubview", topLevelSubview_);
    b.outlet("refreshImageView", refreshImageView_);
    b.outlet("refreshCommentsLabel", refreshCommentsLabel_);
    b.outlet("loadEarlierCommentsLabel", loadEarlierCommentsLabel_);
    b.action("refreshCommentsClicked:", this, &VelkoraChatRoomsCommentsFooterView::refreshCommentsClicked);
}

// ---- comment cells

VelkoraChatRoomsTopicTableCell::VelkoraChatRoomsTopicTableCell() = default;
VelkoraChatRoomsTopicTableCell::~VelkoraChatRoomsTopicTableCell() = default;

void VelkoraChatRoomsTopicTableCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("commentView", commentView_);
    b.outlet("userImageView", userImageView_);
    b.outlet("userImageFrameView", userImageFrameView_);
    b.outlet("commentLabel", commentLabel_);
    b.outlet("commentLabelHeightConstraint", commentLabelHeightConstraint_);
    b.outlet("commentLabelWidthConstraint", commentLabelWidthConstraint_);
    b.outlet("commentLabelTrailingSpaceConstraint", commentLabelTrailingSpaceConstraint_);
    b.outlet("commentLabelLeadingSpaceConstraint", commentLabelLeadingSpaceConstraint_);
    b.outlet("commentViewTrailingSpaceConstraint", commentViewTrailingSpaceConstraint_);
    b.outlet("commentViewLeadingSpaceConstraint", commentViewLeadingSpaceConstraint_);
    b.outlet("timeLabel", timeLabel_);
    b.outlet("deleteButton", deleteButton_);
    b.outlet("commentBgView", commentBgView_);
    b.outlet("commentEndView", commentEndView_);
    b.action("userImageClicked:", this, &VelkoraChatRoomsTopicTableCell::userImageClicked);
    b.action("deleteCommentClicked:", this, &VelkoraChatRoomsTopicTableCell::deleteCommentClicked);
}

// The selected background is tinted the fixed grey before the style sheet customizes it for this
// screen. The delete button stays hidden until `setCommentTextForUser` decides. Zero lines with
// word wrap lets the label grow to whatever height its constraint is given.
void VelkoraChatRoomsTopicTableCell::myInit() {
    setBackgroundView(ui::View::create(bounds()));
    if (userImageView_) {
        userImageView_->layer().setCornerRadius(7.0);
        userImageView_->setClipsToBounds(true);
        userImageView_->setUsingCache(true);
        profiles::cropAsUserPhoto(*userImageView_);
    }
    auto selected = ui::View::create(frame());
    selected->setBackgroundColor(ui::Color::rgba(kSelectedGrey, kSelectedGrey, kSelectedGrey, 1.0));
    setSelectedBackgroundView(selected);
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeTableCellSelectedBackgroundView(selected.get(), kScreenId);
    style.customizeTableCellTitleLabel(commentLabel_.get(), kScreenId);
    style.customizeTableCellTimeLabel(timeLabel_.get(), kScreenId);
    style.customizeChatroomCommentBackground(commentBgView_.get(), kScreenId);
    style.customizeChatroomDeleteButton(deleteButton_.get(), kScreenId);
    style.customizeUserPhotoFrameImage(userImageFrameView_.get(), kScreenId);
    if (deleteButton_) deleteButton_->setHidden(true);
    if (commentLabel_) {
        commentLabel_->setNumberOfLines(0);
        commentLabel_->setLineBreakMode(ui::LineBreakMode::WordWrap);
    }
}

// True only when both the writer's id and the signed-in user's id are known and equal. It picks
// delete over flag and keeps a tap from opening your own profile.
bool VelkoraChatRoomsTopicTableCell::isOwnComment() const {
    if (!comment_ || !comment_->user() || !comment_->user()->userId()) return false;
    const auto& own = VelkoraServerClientAgent::instance().userId();
    return own && *own == *comment_->user()->userId();
}

// Runs once per cell, forcing a layout so the frames are the nib's before any data changes them.
// It records where the end mark sits and the label's height constraint as the baseline later
// heights are measured from. Without a `commentEndView_` nothing is recorded, and `updateData`
// falls back to the frame's height.
void VelkoraChatRoomsTopicTableCell::recordGeometry() {
    if (geometry_.recorded || !commentEndView_) return;
    setNeedsLayout();
    layoutIfNeeded();
    geometry_.recorded = true;
    geometry_.endTop = commentEndView_->frame().minY();
    geometry_.endHeight = commentEndView_->frame().height();
    geometry_.labelHeight = constantOf(commentLabelHeightConstraint_);
    // The end mark stays below the photo however short the comment.
    geometry_.photoFloor = userImageView_ ? userImageView_->frame().maxY() + 6 : 0;
}

// For example, with the end mark at 60, a baseline label height of 20 now set to 50, no extra
// content, a photo floor of 56 and an end mark 10 high: the chain is 90, max(90, 56) + 10 gives
// 100.
double VelkoraChatRoomsTopicTableCell::measuredHeight() const {
    const double chain =
        geometry_.endTop + (constantOf(commentLabelHeightConstraint_) - geometry_.labelHeight) + extraContentHeight();
    return std::max(chain, geometry_.photoFloor) + geometry_.endHeight;
}

// Geometry is recorded before the first data is set, so the baseline is the nib's and not an
// earlier comment's.
double VelkoraChatRoomsTopicTableCell::updateData(const VelkoraChatRoomsCommentPtr& comment) {
    recordGeometry();
    comment_ = comment;
    const VelkoraUserPtr user = comment ? comment->user() : nullptr;
    if (userImageView_) {
        // The placeholder goes in first, so a reused cell never shows the previous writer's photo
        // while the new one loads. Without user info the photo source is 0.
        userImageView_->setImage(ui::Image::named(kUserPlaceholder));
        auto info = VelkoraAgentInternal::instance().getUserInfo();
        const int32_t source = info ? info->userInfoSource() : 0;
        if (user && user->hasPhoto(source)) {
            const ui::Size pixels = userImageView_->getSizeInPixels();
            if (auto url = user->getSizedPhotoUrl(static_cast<float>(pixels.width), static_cast<float>(pixels.height)))
                userImageView_->getImage(*url);
        }
    }
    setCommentTextForUser(user);
    if (timeLabel_) {
        std::string age;
        // The age is measured against the server's clock. A comment with no date leaves the label
        // empty.
        if (comment && comment->dateTime())
            age = VelkoraTimeIntervalDisplay::getLongDisplayString(
                VelkoraServerClientAgent::instance().getServerTimeDiff(*comment->dateTime()));
        timeLabel_->setText(age);
    }
    setNeedsLayout();
    return geometry_.recorded ? measuredHeight() : frame().height();
}

void VelkoraChatRoomsTopicTableCell::setCommentTextForUser(const VelkoraUserPtr& user) {
    if (!commentLabel_) return;
    auto& label = *commentLabel_;
    // The delegate is set on every update, but the link handler is installed only once per cell.
    label.setDelegate(std::weak_ptr<VelkoraAttributedLabelDelegate>(sharedAs<VelkoraChatRoomsTopicTableCell>()));
    if (!attributedLabelDidSelectLinkWithTextCheckingResult)
        attributedLabelDidSelectLinkWithTextCheckingResult = [this](VelkoraAttributedLabel&,
                                                                    const ui::TextCheckingResult&) { openWriter(); };
    // Link styling is emptied, so the name's look comes only from the bold and colour set below.
    label.setLinkAttributes({});
    label.setActiveLinkAttributes({});
    const std::string name = VelkoraUserDetailsDisplayer::nameWithInitial(user.get());
    const double size = label.font() ? label.font()->pointSize() : 13;
    std::string text = name;
    // Sticker and picture cells show only the name here, since their content is drawn elsewhere.
    if (showCommentText_) text = name + " " + (comment_ && comment_->text() ? *comment_->text() : std::string());
    // Attributed ranges count UTF-16 units, so the name's range is measured that way and not in
    // bytes.
    const ui::TextRange nameRange{0, ui::utf16::length(name)};
    const ui::Color leading = VelkoraAppSettings::leadingColorReadableOn(VelkoraAppSettings::lightTextGround());
    label.setTextAfterInheritingLabelAttributesAndConfiguringWithBlock(text, [&](ui::AttributedString t) {
        if (nameRange.length > 0) {
            t.addAttribute(ui::attr::ForegroundColor, leading, nameRange);
            t.addAttribute(ui::attr::Font, ui::Font::boldSystemFont(size), nameRange);
        }
        return t;
    });
    // The link carries the writer's id; tapping it runs the handler above, which opens the
    // writer's profile.
    if (nameRange.length > 0 && user && user->userId())
        label.addLinkWithTextCheckingResult(ui::TextCheckingResult::replacement(nameRange, *user->userId()));

    // A comment without a known writer can be neither deleted nor flagged.
    const bool actionable = user && user->userId() && !user->userId()->empty();
    if (deleteButton_) deleteButton_->setHidden(!actionable);
    // 700 lets the trailing space give way to a required constraint, such as the width set below.
    if (commentLabelTrailingSpaceConstraint_) commentLabelTrailingSpaceConstraint_->setPriority(700);

    auto d = delegate_.lock();
    // With no delegate the width is worked out as for a feature.
    const double width = velkoraChatRoomsWidth(d ? d->isOpenedAsFeature() : true);
    // The comment runs up to the room its trailing space keeps for the "..." button (the button, its margin
    // and a gap), not to the button's width alone, which let a full line run under the button.
    const double trailingRoom =
        std::max(constantOf(commentLabelTrailingSpaceConstraint_), deleteButton_ ? deleteButton_->frame().width() : 0);
    // For example, a width of 320, leading spaces of 10 and 8, a trailing room of 40 and a
    // trailing space of 8 leave 254 for the text.
    const double available =
        width - (constantOf(commentLabelLeadingSpaceConstraint_) + constantOf(commentViewLeadingSpaceConstraint_)) -
        (trailingRoom + constantOf(commentViewTrailingSpaceConstraint_));
    const ui::Font font = label.font() ? *label.font() : ui::Font::systemFont(13);
    ui::Size measured = velkoraMeasureLabelText(text, font, label.lineBreakMode(), available);
    // The writer's name is drawn bold, wider than the plain font measures it: a comment that only just fits
    // in the plain font would lose its last line.
    if (const auto& drawn = label.attributedText()) {
        const ui::Size asDrawn = velkoraMeasureLabelText(*drawn, label.lineBreakMode(), available);
        measured.height = std::max(measured.height, asDrawn.height);
        measured.width = std::max(measured.width, asDrawn.width);
    }
    // The label gets 5 points above its measured height. Its width is held to the room available,
    // even if the bold measure ran wider.
    setConstant(commentLabelHeightConstraint_, measured.height + 5);
    setConstant(commentLabelWidthConstraint_, std::min(measured.width, available));
    label.setPreferredMaxLayoutWidth(std::min(measured.width, available));
}

// Nothing opens for a comment with no writer, or for one of your own.
void VelkoraChatRoomsTopicTableCell::openWriter() {
    if (!comment_ || !comment_->user() || isOwnComment()) return;
    if (auto d = delegate_.lock()) d->openUserProfile(comment_->user());
}

void VelkoraChatRoomsTopicTableCell::userImageClicked(ui::Control*) {
    openWriter();
}

// The one button deletes your own comment and flags anyone else's; the delegate does the work.
void VelkoraChatRoomsTopicTableCell::deleteCommentClicked(ui::Control*) {
    auto d = delegate_.lock();
    if (!d || !comment_) return;
    if (isOwnComment())
        d->deleteComment(*this);
    else
        d->flagComment(*this);
}

// Text comments.

std::shared_ptr<VelkoraChatRoomsTopicCommentTableCell> VelkoraChatRoomsTopicCommentTableCell::initFromNib() {
    // A comment's cell uses the "VelkoraChatRoomsTopicCell" nib; the reuse identifier lets the
    // table hand back cells of this kind.
    auto cell = loadCell<VelkoraChatRoomsTopicCommentTableCell>("VelkoraChatRoomsTopicCell");
    if (cell) cell->setReuseIdentifier(kReuseIdentifier);
    // A comment's like stands at its card's trailing edge.
    if (cell && cell->likeButton_) cell->likeButton_->setHeartAlignment(ui::ContentHorizontalAlignment::Right);
    return cell;
}

// Text comments show their words after the name; the like button follows this comment before the
// shared layout runs.
double VelkoraChatRoomsTopicCommentTableCell::updateData(const VelkoraChatRoomsCommentPtr& comment) {
    showCommentText_ = true;
    if (likeButton_ && comment) likeButton_->updateLikeObjectFromChatRoomsWithComment(comment);
    return VelkoraChatRoomsTopicTableCell::updateData(comment);
}

void VelkoraChatRoomsTopicCommentTableCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraChatRoomsTopicTableCell::registerInterfaceBindings(b);
    b.outlet("likeButton", likeButton_);
}

// Stickers.

std::shared_ptr<VelkoraChatRoomsTopicStickerTableCell> VelkoraChatRoomsTopicStickerTableCell::initFromNib() {
    auto cell = loadCell<VelkoraChatRoomsTopicStickerTableCell>("VelkoraChatRoomsTopicStickerCell");
    if (cell) cell->setReuseIdentifier(kReuseIdentifier);
    return cell;
}

void VelkoraChatRoomsTopicStickerTableCell::myInit() {
    VelkoraChatRoomsTopicTableCell::myInit();
    if (stickerView_) stickerView_->setUsingCache(true);
}

// The previous sticker is cleared first. The comment's text is the sticker's address, and an empty
// one leaves the view blank.
double VelkoraChatRoomsTopicStickerTableCell::updateData(const VelkoraChatRoomsCommentPtr& comment) {
    showCommentText_ = false;
    if (stickerView_) {
        stickerView_->setImage(nullptr);
        if (comment && comment->text() && !comment->text()->empty()) stickerView_->getImage(*comment->text());
    }
    return VelkoraChatRoomsTopicTableCell::updateData(comment);
}

void VelkoraChatRoomsTopicStickerTableCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraChatRoomsTopicTableCell::registerInterfaceBindings(b);
    b.outlet("stickerView", stickerView_);
}

// Pictures.

std::shared_ptr<VelkoraChatRoomsTopicImageTableCell> VelkoraChatRoomsTopicImageTableCell::initFromNib() {
    auto cell = loadCell<VelkoraChatRoomsTopicImageTableCell>("VelkoraChatRoomsTopicImageCell");
    if (cell) cell->setReuseIdentifier(kReuseIdentifier);
    if (cell && cell->likeButton_) cell->likeButton_->setHeartAlignment(ui::ContentHorizontalAlignment::Right);
    return cell;
}

void VelkoraChatRoomsTopicImageTableCell::myInit() {
    VelkoraChatRoomsTopicTableCell::myInit();
    // The nib's picture size is read before any update changes these constraints, and serves as
    // the maximum and the baseline for the extra height.
    maxImageHeight_ = constantOf(commentImageViewHeightConstraint_);
    maxImageWidth_ = constantOf(commentImageViewWidthConstraint_);
    if (commentImageView_) commentImageView_->setUsingCache(true);
    // The cell owns this delegate, and its handler calls back into the cell when a picture
    // finishes.
    imageDelegate_ = std::make_shared<VelkoraLazyImageDelegate>();
    imageDelegate_->imageDidFinish = [this](VelkoraLazyImageView& view) { imageDidFinish(view); };
}

// For example, 400×100 in 200×150 gives 200×50, and 100×300 gives 50×150. A size with no width or
// height takes the whole maximum.
ui::Size VelkoraChatRoomsTopicImageTableCell::fittedImageSize(ui::Size image, double maxWidth, double maxHeight) {
    const double w = image.width, h = image.height;
    if (w <= 0 || h <= 0) return {maxWidth, maxHeight};
    if (h <= maxHeight && w <= maxWidth) return {w, h};
    if (h <= maxHeight) return {maxWidth, h * maxWidth / w};
    // Height first, alone: a wide picture may end up wider than the maximum.
    return {w * maxHeight / h, maxHeight};
}

double VelkoraChatRoomsTopicImageTableCell::updateData(const VelkoraChatRoomsCommentPtr& comment) {
    showCommentText_ = false;
    if (likeButton_ && comment) likeButton_->updateLikeObjectFromChatRoomsWithComment(comment);
    if (commentImageView_) {
        // The constraints go back to the maximum on each update, since a previous picture may have
        // resized them; the row starts at the nib's height until the new one loads.
        setConstant(commentImageViewWidthConstraint_, maxImageWidth_);
        setConstant(commentImageViewHeightConstraint_, maxImageHeight_);
        commentImageView_->setDelegate(imageDelegate_);
        commentImageView_->setImage(nullptr);
        if (comment && comment->text() && !comment->text()->empty())
            commentImageView_->getImage(velkoraCommentSmallImageUrl(*comment->text()));
    }
    return VelkoraChatRoomsTopicTableCell::updateData(comment);
}

// Zero while the picture is the maximum size. For example, a picture fitted to 50 high in a 150
// maximum makes the row 100 shorter.
double VelkoraChatRoomsTopicImageTableCell::extraContentHeight() const {
    return constantOf(commentImageViewHeightConstraint_) - maxImageHeight_;
}

// Once the picture is loaded, the view is resized to fit it and its delegate is cleared, so each
// load is handled once. The comment's id and the new height then go to `imageSized_`, so the table
// can resize that row.
void VelkoraChatRoomsTopicImageTableCell::imageDidFinish(VelkoraLazyImageView& view) {
    auto image = view.image();
    if (image) {
        const ui::Size s = fittedImageSize(image->size(), maxImageWidth_, maxImageHeight_);
        setConstant(commentImageViewWidthConstraint_, s.width);
        setConstant(commentImageViewHeightConstraint_, s.height);
    }
    view.setDelegate({});
    setNeedsLayout();
    if (image && comment_ && imageSized_) imageSized_(comment_->commentId(), measuredHeight());
}

void VelkoraChatRoomsTopicImageTableCell::imageClicked(ui::Control*) {
    auto d = delegate_.lock();
    // A tap passes the stored picture's address, not the small copy's.
    if (d && comment_ && comment_->text()) d->imageClicked(*comment_->text());
}

void VelkoraChatRoomsTopicImageTableCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraChatRoomsTopicTableCell::registerInterfaceBindings(b);
    b.outlet("commentImageView", commentImageView_);
    b.outlet("commentImageViewHeightConstraint", commentImageViewHeightConstraint_);
    b.outlet("commentImageViewWidthConstraint", commentImageViewWidthConstraint_);
    b.outlet("likeButton", likeButton_);
    b.action("imageClicked:", this, &VelkoraChatRoomsTopicImageTableCell::imageClicked);
}

} // namespace velkora
