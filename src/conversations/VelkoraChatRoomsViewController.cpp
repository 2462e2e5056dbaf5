/*
 * Builds the chat rooms list screen and the table cell for its rows. The controller copies the
 * shared topics repository's active topics into activeTopics_ and listens for the repository's
 * got, new and failed notifications to refresh that copy and the table. Each row is filled by
 * VelkoraChatRoomsTableCell::updateData, which also lays the cell out and returns its height.
 * heightForRowAtIndexPath therefore runs a separate off-screen measuring cell and caches the
 * result per topic id. The spinner and the empty-state card follow the repository's finished and
 * failed flags, and a tap clears the row's new-comments mark and pushes the topic screen.
 */
#include "conversations/VelkoraChatRoomsViewController.h"

#include <algorithm>

#include "conversations/VelkoraChatRoomsTopicCells.h"
#include "conversations/VelkoraChatRoomsTopicViewController.h"
#include "feed/VelkoraCountBesideIcon.h"
#include "feed/VelkoraLikeButton.h"
#include "session/VelkoraChatRoomsTopicsRepository.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "data/VelkoraAppSettings.h"
#include "session/VelkoraScreenRegistry.h"
#include "shell/VelkoraEmptyStateView.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraProfileSupport.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraTimeIntervalDisplay.h"

namespace velkora {

namespace {

// 172800 = 2 × 24 × 3600, the age limit in seconds under which a row shows a relative age instead
// of a plain date.
constexpr double kTwoDays = 172800;
// 29 / 255 ≈ 0.114, a dark grey used for the selected background and to pick a readable
// highlighted title colour.
constexpr double kSelectedGrey = 29 / 255.0;

// Lets updateData set priorities without checking each outlet, since any outlet may be absent from
// the interface.
void setPriority(const std::shared_ptr<ui::LayoutConstraint>& c, double p) {
    if (c) c->setPriority(p);
}

// Every method here reads and writes the same repository singleton, so the list, the flags and the
// comments marks all come from one place.
VelkoraChatRoomsTopicsRepository& repository() {
    return VelkoraChatRoomsTopicsRepository::instance();
}

} // namespace

// ---- cell

std::shared_ptr<VelkoraChatRoomsTableCell> VelkoraChatRoomsTableCell::initFromNib() {
    // The view classes must be registered before the interface is loaded, so the loader can build
    // them by name.
    registerChatRoomsViewClasses();
    auto cell = std::dynamic_pointer_cast<VelkoraChatRoomsTableCell>(
        ui::InterfaceLoader::instance().loadFirstObject(velkoraChatRoomsInterface("VelkoraChatRoomsCell")));
    // The cast yields null if the interface's first object is not this cell, and only a real cell
    // gets myInit.
    if (cell) cell->myInit();
    return cell;
}

// Each name must match an outlet name in the interface; an outlet with no match stays null, which
// every use below tolerates.
void VelkoraChatRoomsTableCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("topicImageView", topicImageView_);
    b.outlet("topicImageViewHeightConstraint", topicImageViewHeightConstraint_);
    b.outlet("topicTitleLabel", topicTitleLabel_);
    b.outlet("topicTitleLabelHeightConstraint", topicTitleLabelHeightConstraint_);
    b.outlet("topicByMessageLabel", topicByMessageLabel_);
    b.outlet("topicBadgesView", topicBadgesView_);
    b.outlet("topicLikesBadgeLabel", topicLikesBadgeLabel_);
    b.outlet("topicLikesBadgeImageView", topicLikesBadgeImageView_);
    b.outlet("topicCommentsBadgeImageView", topicCommentsBadgeImageView_);
    b.outlet("topicCommentsBadgeLabel", topicCommentsBadgeLabel_);
    b.outlet("topicLineImageView", topicLineImageView_);
    b.outlet("topicLineTopSpaceToBadgeViewConstraint", topicLineTopSpaceToBadgeViewConstraint_);
    b.outlet("topicLineTopSpaceToImageViewConstraint", topicLineTopSpaceToImageViewConstraint_);
    b.outlet("topicLabelTrailingSpaceToSuperviewConstraint", topicLabelTrailingSpaceToSuperviewConstraint_);
    b.outlet("byMessageLabelTrailingSpaceToSuperviewConstraint", byMessageLabelTrailingSpaceToSuperviewConstraint_);
}

void VelkoraChatRoomsTableCell::myInit() {
    // Must equal the identifier preparedCell dequeues with, or reused cells are never found and a
    // fresh one is loaded every time.
    setReuseIdentifier(kReuseIdentifier);
    setBackgroundView(ui::View::create(bounds()));
    auto selected = ui::View::create(frame());
    selected->setBackgroundColor(ui::Color::rgba(kSelectedGrey, kSelectedGrey, kSelectedGrey, 1.0));
    setSelectedBackgroundView(selected);
    if (topicTitleLabel_) {
        VelkoraAppSettings::setLeadingColor(*topicTitleLabel_);
        topicTitleLabel_->setHighlightedTextColor(
            VelkoraAppSettings::leadingColorReadableOn(ui::Color::rgba(kSelectedGrey, kSelectedGrey, kSelectedGrey, 1.0)));
        topicTitleLabel_->setNumberOfLines(0);
        topicTitleLabel_->setLineBreakMode(ui::LineBreakMode::WordWrap);
    }
    // The interface's constants are kept before updateData changes them, so a reused cell can put
    // them back; -1 means the constraint was missing.
    if (topicImageViewHeightConstraint_) originalImageHeight_ = topicImageViewHeightConstraint_->constant();
    if (topicLineTopSpaceToImageViewConstraint_) originalLineToImage_ = topicLineTopSpaceToImageViewConstraint_->constant();
    if (topicImageView_) {
        // Small enough to leave the picture readable, in its middle, the topic's own player's mark.
        constexpr double kMark = 24;
        const ui::Rect b = topicImageView_->bounds();
        // Centred on the picture's bounds as loaded; the flexible margins below keep it centred
        // when the picture is resized.
        playMarkView_ = ui::ImageView::create({b.midX() - kMark / 2, b.midY() - kMark / 2, kMark, kMark});
        playMarkView_->setImage(ui::Image::named("VelImg_PlayButton"));
        playMarkView_->setContentMode(ui::ContentMode::ScaleAspectFit);
        playMarkView_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin |
                                           ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
        // Starts hidden, and updateData shows it only for a video topic that has a photo.
        playMarkView_->setHidden(true);
        topicImageView_->addSubview(playMarkView_);
    }
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeTableCellTitleLabel(topicTitleLabel_.get(), kScreenId);
    style.customizeTableCellTimeLabel(topicByMessageLabel_.get(), kScreenId);
    style.customizeTableCellBadgeLabel(topicLikesBadgeLabel_.get(), kScreenId);
    style.customizeTableCellBadgeLabel(topicCommentsBadgeLabel_.get(), kScreenId);
    style.customizeTableCellBadgeImageView(topicCommentsBadgeImageView_.get(), kScreenId);
    style.customizeTableCellSeparatorView(topicLineImageView_.get(), kScreenId);
    style.customizeTableCellSelectedBackgroundView(selected.get(), kScreenId);
}

namespace {
// The row's gaps: the title's to the picture and to the row's edge.
constexpr double kTitleToPicture = 8, kTitleMargin = 10;
} // namespace

// A null topic leaves the cell as it is and answers its current frame height.
double VelkoraChatRoomsTableCell::updateData(const VelkoraChatRoomsTopicPtr& topic, bool isCommentsFlagOn) {
    topic_ = topic;
    if (!topic) return frame().height();
    if (topic->hasPhoto()) {
        // The two separator constraints swap between 700 and 800, so only one is the stronger:
        // with a photo the separator follows the picture, without one it follows the badges.
        setPriority(topicLabelTrailingSpaceToSuperviewConstraint_, 700);
        setPriority(byMessageLabelTrailingSpaceToSuperviewConstraint_, 700);
        setPriority(topicLineTopSpaceToBadgeViewConstraint_, 700);
        setPriority(topicLineTopSpaceToImageViewConstraint_, 800);
        // The height is put back because an earlier topic without a photo may have set it to 0 on
        // this reused cell.
        if (topicImageViewHeightConstraint_ && originalImageHeight_ >= 0)
            topicImageViewHeightConstraint_->setConstant(originalImageHeight_);
        // Putting the gap back also undoes any growth added at the end of an earlier call, so
        // extra space never builds up across reuse.
        if (topicLineTopSpaceToImageViewConstraint_ && originalLineToImage_ >= 0)
            topicLineTopSpaceToImageViewConstraint_->setConstant(originalLineToImage_);
        if (topicImageView_) {
            topicImageView_->setHidden(false);
            topicImageView_->setUsingCache(true);
            // Clears the previous topic's picture on a reused cell, so it does not show while the
            // new one loads.
            topicImageView_->setImage(nullptr);
            // Dereferenced without a check, so hasPhoto is relied on to mean the URL is there.
            topicImageView_->getImage(*topic->photoUrl());
        }
    } else {
        setPriority(topicLabelTrailingSpaceToSuperviewConstraint_, 800);
        setPriority(byMessageLabelTrailingSpaceToSuperviewConstraint_, 800);
        setPriority(topicLineTopSpaceToBadgeViewConstraint_, 800);
        setPriority(topicLineTopSpaceToImageViewConstraint_, 700);
        if (topicImageViewHeightConstraint_) topicImageViewHeightConstraint_->setConstant(0);
        if (topicImageView_) {
            // Cancelling first keeps a load started for an earlier topic from landing on a row
            // that has no picture.
            topicImageView_->cancelPreviousCalls();
            topicImageView_->setHidden(true);
        }
    }
    if (topicTitleLabel_) {
        const std::string title = topic->title().value_or("");
        topicTitleLabel_->setText(title);
        // Layout runs before measuring, so the frames read below reflect the photo or no-photo
        // constraints just set.
        setNeedsLayout();
        layoutIfNeeded();
        const ui::Font font = topicTitleLabel_->font() ? *topicTitleLabel_->font() : ui::Font::boldSystemFont(15);
        // The width the title has in the row as it is now laid out: up to the picture, or to the row's margin
        // without one. Taken from the picture's place, which never moves, rather than from the title's own
        // frame, which may still have the width of the row it showed before.
        const ui::Rect t = topicTitleLabel_->frame();
        // Example: picture at x 250 and title at x 15 give 250 − 8 − 15 = 227 points of width.
        // Without a photo, a 320-wide row gives 320 − 10 − 15 = 295.
        const double width = topic->hasPhoto() && topicImageView_
                                 ? topicImageView_->frame().minX() - kTitleToPicture - t.minX()
                                 : bounds().width() - kTitleMargin - t.minX();
        // The width is clamped to at least 1, so a narrow or not-yet-laid-out row cannot pass zero
        // or a negative width to the measurement.
        ui::Size size = ui::measureText(title, font, std::max(1.0, width), 0, topicTitleLabel_->lineBreakMode());
        if (topicTitleLabelHeightConstraint_)
            topicTitleLabelHeightConstraint_->setConstant(std::min(size.height, 1000.0) + 5);
    }
    if (topicCommentsBadgeLabel_) topicCommentsBadgeLabel_->setText(countWritten(topic->commentsNumber()));
    if (topicLikesBadgeLabel_) topicLikesBadgeLabel_->setText(countWritten(topic->likesNumber()));
    // The heart says whether the user likes the topic, as the feed's hearts do: filled only when liked.
    if (topicLikesBadgeImageView_)
        topicLikesBadgeImageView_->setImage(
            ui::Image::named(VelkoraLikeButton::isTopicLiked(topic) ? "VelImg_LikeOff" : "VelImg_LikeOn"));
    // The comments icon is set here from the caller's flag, so reused cells never keep another
    // topic's mark.
    updateNewComments(isCommentsFlagOn);
    if (topicByMessageLabel_) topicByMessageLabel_->setText(getLastCommentTimeString(topic->dateTime()));
    if (playMarkView_) {
        const auto kind = topic->contentType().value_or("");
        // Only rows with a photo show the mark, because it sits inside the picture view, which is
        // hidden otherwise.
        playMarkView_->setHidden(!topic->hasPhoto() || kind != "video");
    }
    setNeedsLayout();
    // Frames must be current before the separator check below compares the badges' and the
    // picture's bottoms.
    layoutIfNeeded();
    // Every row ends the same way under what it shows: the separator stands below the lower of the texts and
    // the picture, by the same margin, so a row with a picture is as high as one without when the texts
    // are the taller, and the counts never touch the separator.
    if (topic->hasPhoto() && topicLineTopSpaceToImageViewConstraint_ && topicBadgesView_ && topicImageView_ &&
        topicLineTopSpaceToBadgeViewConstraint_) {
        // Example: badges end at 90 with a 10 gap, giving 100; the picture ends at 80 with a 12
        // gap, giving 92; the picture's gap grows by 8 to 20.
        const double underTexts = topicBadgesView_->frame().maxY() + topicLineTopSpaceToBadgeViewConstraint_->constant();
        const double underPicture = topicImageView_->frame().maxY() + topicLineTopSpaceToImageViewConstraint_->constant();
        if (underTexts > underPicture) {
            topicLineTopSpaceToImageViewConstraint_->setConstant(topicLineTopSpaceToImageViewConstraint_->constant() +
                                                                 underTexts - underPicture);
            setNeedsLayout();
            layoutIfNeeded();
        }
    }
    // The separator's bottom is the row's height; without a separator outlet, the frame height is
    // used instead.
    return topicLineImageView_ ? topicLineImageView_->frame().maxY() : frame().height();
}

void VelkoraChatRoomsTableCell::updateNewComments(bool on) {
    // Kept on the cell so the mark's state can be read back through newCommentsMark.
    newCommentsMark_ = on;
    if (topicCommentsBadgeImageView_)
        topicCommentsBadgeImageView_->setImage(
            ui::Image::named(on ? "VelImg_CommentIconNew.png" : "VelImg_CommentIcon.png"));
}

// An absent date gives an empty string, leaving the label blank.
std::string VelkoraChatRoomsTableCell::getLastCommentTimeString(std::optional<foundation::Date> date) {
    if (!date) return {};
    // The age is taken against the service's clock, so a wrong device clock does not skew the
    // relative age.
    const double age = VelkoraServerClientAgent::instance().getServerTimeDiff(*date);
    if (age < kTwoDays) return VelkoraTimeIntervalDisplay::getLongDisplayString(age);
    // The date is on the service's clock; the display turns it to the device's clock itself.
    return VelkoraTimeIntervalDisplay::getJustDate(*date);
}

// ---- screen

VelkoraChatRoomsViewController::VelkoraChatRoomsViewController()
    : VelkoraGeneralFeatureViewController(velkoraChatRoomsInterface("VelkoraChatRoomsList")) {}

// The screen is created inside a shared_ptr because viewDidLoad hands weak pointers to itself to
// the table and cells through sharedAs.
std::shared_ptr<VelkoraChatRoomsViewController> VelkoraChatRoomsViewController::initFromNib(bool showProfileButton) {
    registerChatRoomsViewClasses();
    auto screen = std::shared_ptr<VelkoraChatRoomsViewController>(new VelkoraChatRoomsViewController());
    screen->setShouldShowProfileButton(showProfileButton);
    return screen;
}

VelkoraChatRoomsViewController::~VelkoraChatRoomsViewController() = default;

void VelkoraChatRoomsViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    // The base class binds its own outlets first; this screen adds only the table and spinner.
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("topicsTable", topicsTable_);
    b.outlet("activityIndicator", activityIndicator_);
}

void VelkoraChatRoomsViewController::viewDidLoad() {
    // The style id is set before the base viewDidLoad, which may style the screen from it.
    setStyleScreenIdentifier(kScreenId);
    // Opened without a title (by a host holding the screen itself), it is named as its sidebar row is.
    if (titleText().empty())
        setTitleText(foundation::Bundle::main().localizedString("velkora_text_chatrooms_tab_title"));
    VelkoraGeneralFeatureViewController::viewDidLoad();
    auto self = sharedAs<VelkoraChatRoomsViewController>();
    if (topicsTable_) {
        // Weak pointers keep the table from owning its data source and delegate, so the screen can
        // still be released.
        topicsTable_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        topicsTable_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
        topicsTable_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    }
    if (titleLabel() && !titleText().empty()) titleLabel()->setText(titleText());
    // Takes the topics already held, so a screen opened after loading finished shows rows at once
    // without waiting for a notification.
    activeTopics_ = repository().getActiveTopics();
    const void* repo = &repository();
    gotTopicsObserver_ =
        foundation::NotificationObserver(VelkoraChatRoomsTopicsRepository::kGotTopicsNotification, repo,
                                         [this](const foundation::Notification& n) { topicsReloaded(n); });
    newTopicsObserver_ =
        foundation::NotificationObserver(VelkoraChatRoomsTopicsRepository::kNewTopicsNotification, repo,
                                         [this](const foundation::Notification& n) { gotNewTopics(n); });
    orientationObserver_ = foundation::NotificationObserver(ui::kApplicationDidChangeStatusBarOrientationNotification,
                                                            nullptr, [this](const foundation::Notification&) {
                                                                // A rotation changes the width, and the width check
                                                                // in the height cache makes every row be measured
                                                                // again on this reload.
                                                                if (topicsTable_) topicsTable_->reloadData();
                                                            });
    topicsFailedObserver_ =
        foundation::NotificationObserver(VelkoraChatRoomsTopicsRepository::kTopicsFailedNotification, repo,
                                         [this](const foundation::Notification&) { topicsFailed(); });
    if (auto content = topicsTable_ ? topicsTable_->superview() : nullptr) {
        // The card is placed a margin below the table's top, inside the table's superview so it
        // overlays the rows.
        emptyStateView_ = VelkoraEmptyStateView::create(topicsTable_->frame().minY() + VelkoraEmptyStateView::kMargin);
        content->addSubview(emptyStateView_);
    }
    // The spinner runs only while a load is still pending; a screen opened after success or
    // failure skips it.
    if (!repository().didFinishLoading() && !repository().didFailLoading() && activityIndicator_)
        activityIndicator_->startAnimating();
    updateEmptyState();
}

void VelkoraChatRoomsViewController::topicsFailed() {
    if (activityIndicator_) activityIndicator_->stopAnimating();
    updateEmptyState();
}

void VelkoraChatRoomsViewController::updateEmptyState() {
    if (!emptyStateView_) return;
    auto& repo = repository();
    // The card hides whenever there are rows, or while neither flag is set, meaning a load is
    // still under way.
    if (!activeTopics_.empty() || (!repo.didFinishLoading() && !repo.didFailLoading())) {
        emptyStateView_->hideMessage();
        return;
    }
    // Finished with no topics gives the empty message; the only case left is a failure, which
    // offers a retry.
    if (repo.didFinishLoading()) {
        emptyStateView_->showMessage(profiles::text("velkora_text_chatrooms_empty_message"));
        return;
    }
    // The retry closure holds a weak pointer, so the card does not keep a closed screen alive; a
    // lock that fails does nothing.
    std::weak_ptr<VelkoraChatRoomsViewController> weak = sharedAs<VelkoraChatRoomsViewController>();
    emptyStateView_->showMessage(profiles::text("velkora_text_chatrooms_failed_message"),
                                 profiles::text("velkora_text_try_again_button"), [weak] {
                                     auto self = weak.lock();
                                     if (!self) return;
                                     self->emptyStateView_->hideMessage();
                                     if (self->activityIndicator_) self->activityIndicator_->startAnimating();
                                     // The outcome comes back through the got or failed
                                     // notifications, which stop the spinner and redraw the card.
                                     repository().retryTopics();
                                 });
}

void VelkoraChatRoomsViewController::viewWillAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewWillAppear(animated);
    // Reloads on each appearance, so marks cleared while the topic screen was open, such as viewed
    // comments, show up on return.
    if (topicsTable_) topicsTable_->reloadData();
}

void VelkoraChatRoomsViewController::viewDidAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidAppear(animated);
    VelkoraLogEventsManager::instance().logEvent("feature-viewed;blogs");
}

void VelkoraChatRoomsViewController::topicsReloaded(const foundation::Notification&) {
    if (activityIndicator_) activityIndicator_->stopAnimating();
    // Replaces the whole list, and a full reload follows because order and count may both have
    // changed.
    activeTopics_ = repository().getActiveTopics();
    if (topicsTable_) topicsTable_->reloadData();
    updateEmptyState();
}

void VelkoraChatRoomsViewController::gotNewTopics(const foundation::Notification& n) {
    // Missing keys count as 0, so a notification without counts falls through to a full reload.
    const int newTopics = n.userInfo["newTopics"].int32Or(0);
    const int deletedTopics = n.userInfo["deletedTopics"].int32Or(0);
    const int updatedTopics = n.userInfo["updatedTopics"].int32Or(0);
    // The old list is moved out first so the new one can be compared against it row by row.
    const std::vector<VelkoraChatRoomsTopicPtr> before = std::move(activeTopics_);
    activeTopics_ = repository().getActiveTopics();
    // The card is updated before the table check, so it stays right even when the table outlet is
    // missing.
    updateEmptyState();
    if (!topicsTable_) return;
    // Rows go in by themselves only when the new topics are all that changed and the rows already shown
    // keep their order; they go in where the list's order puts them (by date, a new topic can sit below
    // older ones), so every row shows the topic a tap on it opens. Anything else is a reload.
    bool insertOnly = newTopics >= 1 && deletedTopics == 0 && updatedTopics == 0 &&
                      activeTopics_.size() == before.size() + static_cast<size_t>(newTopics);
    std::vector<ui::IndexPath> rows;
    // Walks the new list against the old one; each old topic met in order is kept, and every other
    // row counts as inserted. Example: old A,B,C and new D,A,E,B,C give rows 0 and 2.
    for (size_t i = 0, kept = 0; insertOnly && i < activeTopics_.size(); ++i) {
        if (kept < before.size() && activeTopics_[i]->topicId() == before[kept]->topicId())
            ++kept;
        else
            rows.push_back(ui::IndexPath::of(static_cast<int>(i), 0));
    }
    // A reordering shows up as too many inserted rows. Example: old A,B and new B,A,D give rows 0
    // and 2 against one new topic, so the table reloads.
    if (!insertOnly || rows.size() != static_cast<size_t>(newTopics)) {
        topicsTable_->reloadData();
        return;
    }
    topicsTable_->beginUpdates();
    // The rows are inserted inside a begin/end pair so the table checks the new count against
    // numberOfRowsInSection, which already returns the longer list.
    topicsTable_->insertRowsAtIndexPaths(rows, ui::TableViewRowAnimation::Top);
    topicsTable_->endUpdates();
}

int VelkoraChatRoomsViewController::numberOfRowsInSection(ui::TableView&, int) {
    // The table has one section, so the section argument is ignored.
    return static_cast<int>(activeTopics_.size());
}

std::shared_ptr<VelkoraChatRoomsTableCell> VelkoraChatRoomsViewController::preparedCell(ui::TableView& table) {
    auto cell = std::dynamic_pointer_cast<VelkoraChatRoomsTableCell>(
        table.dequeueReusableCellWithIdentifier(VelkoraChatRoomsTableCell::kReuseIdentifier));
    // When nothing can be dequeued, a fresh cell is loaded; that cell can be null if loading
    // fails.
    if (!cell) cell = VelkoraChatRoomsTableCell::initFromNib();
    if (cell) {
        cell->setDelegate(std::weak_ptr<VelkoraChatRoomsTableCellDelegate>(sharedAs<VelkoraChatRoomsViewController>()));
        // The cell takes the table's width before updateData, so it lays out at the same width the
        // height was measured at.
        cell->setFrame(ui::Rect(0, 0, table.bounds().width(), cell->frame().height()));
    }
    return cell;
}

ui::TableViewCellPtr VelkoraChatRoomsViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                           const ui::IndexPath& indexPath) {
    auto cell = preparedCell(table);
    // A row past the list's end gets a cell with no data filled in.
    if (cell && indexPath.row < static_cast<int>(activeTopics_.size())) {
        const auto& topic = activeTopics_[indexPath.row];
        cell->updateData(topic, repository().isTopicCommentsFlagOn(topic->topicId()));
    }
    return cell;
}

double VelkoraChatRoomsViewController::heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    if (indexPath.row >= static_cast<int>(activeTopics_.size())) return 0;
    const auto& topic = activeTopics_[indexPath.row];
    const double width = table.bounds().width();
    // A cached height is used only if the width, title and photo URL it was measured with are
    // unchanged; other changes, such as the counts, do not trigger a new measurement.
    if (auto it = topicToHeightMap_.find(topic->topicId()); it != topicToHeightMap_.end()) {
        const MeasuredRow& held = it->second;
        if (held.width == width && held.title == topic->title() && held.photoUrl == topic->photoUrl())
            return held.height;
    }
    // Built once and kept, so measuring never takes a cell from the table's reuse queue.
    if (!measuringCell_) measuringCell_ = VelkoraChatRoomsTableCell::initFromNib();
    if (!measuringCell_) return 0; // no cell can be made for the row either: it takes no room
    measuringCell_->setFrame(ui::Rect(0, 0, width, measuringCell_->frame().height()));
    const double h = measuringCell_->updateData(topic, repository().isTopicCommentsFlagOn(topic->topicId()));
    // Stops the picture load that updateData started, since the measuring cell is never shown.
    measuringCell_->topicImageView()->cancelPreviousCalls();
    topicToHeightMap_[topic->topicId()] = MeasuredRow{width, topic->title(), topic->photoUrl(), h};
    return h;
}

void VelkoraChatRoomsViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
    // Cleared so the row shows the table's background rather than the cell's own.
    cell.setBackgroundColor(ui::Color::clear());
}

void VelkoraChatRoomsViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    if (indexPath.row >= static_cast<int>(activeTopics_.size())) return;
    // The mark is cleared on the visible cell right away; the repository update in openTopicScreen
    // keeps it off on later reloads.
    if (auto cell = std::dynamic_pointer_cast<VelkoraChatRoomsTableCell>(table.cellForRowAtIndexPath(indexPath)))
        cell->updateNewComments(false);
    openTopicScreen(activeTopics_[indexPath.row]);
}

void VelkoraChatRoomsViewController::openTopicScreen(const VelkoraChatRoomsTopicPtr& topic) {
    if (!topic) return;
    auto screen = VelkoraChatRoomsTopicViewController::initWithTopic(topic);
    // The topic screen is given the same tab delegate as this screen.
    screen->setFeatureTabDelegate(featureTabDelegate());
    // Marked as viewed before the push, so the flag is already off when this screen reappears and
    // reloads.
    repository().markCommentsViewedForTopic(topic->topicId());
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraChatRoomsViewController::openUserProfile(const VelkoraUserPtr& user) {
    if (!user) return;
    // The profile screen is built through the registry with the user passed as its first object.
    auto screen = VelkoraScreenRegistry::instance().makeScreen(
        "profile", foundation::Dictionary{{VelkoraScreenArguments::kObject1, foundation::Value::object(user)}});
    // Only a general feature screen can take the tab delegate; other screen types are pushed
    // without it.
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(featureTabDelegate());
    if (screen)
        if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

} // namespace velkora
