/*
 * Serves as the feed table's data source and delegate, and handles what the feed's cells report
 * when tapped. Each activity maps to one of seven cell kinds, and a prototype cell per kind
 * measures row heights. Heights are cached in a store keyed by activity id, change number and
 * width, and that store is shared with tasks on the owner's serial queue. The table is wired to
 * this controller only after the first measuring pass, and later reloads check `wired_` so that
 * they never run before it. Taps open profiles, topics and images, follow or unfollow users behind
 * a sign-in popup, play a video in an overlay, or share a liked item by Facebook, Twitter or mail.
 */
#include "feed/VelkoraFeedTableController.h"

#include <unordered_set>

#include "data/VelkoraAppSettings.h"
#include "data/VelkoraChatRoomsComment.h"
#include "data/VelkoraChatRoomsTopic.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "feed/VelkoraFeedActivityCell.h"
#include "feed/VelkoraFeedClasses.h"
#include "feed/VelkoraFeedLikeActivityCell.h"
#include "feed/VelkoraFeedLikeImageCell.h"
#include "feed/VelkoraFeedLikeTopicCell.h"
#include "feed/VelkoraFeedLikeTopicImageCell.h"
#include "feed/VelkoraFeedTableCell.h"
#include "feed/VelkoraSuggestedPeople.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "social/VelkoraPopups.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraChatRoomsTopicsRepository.h"
#include "session/VelkoraKitObjects.h"
#include "session/VelkoraScreenRegistry.h"
#include "shell/VelkoraAccountScreenSupport.h"
#include "shell/VelkoraActivationGesturesHandler.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "shell/VelkoraGeneralFeatureViewController.h"
#include "shell/VelkoraImageFetcher.h"
#include "shell/VelkoraProfileSupport.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraTwitterConnector.h"
#include "social/VelkoraUserSignUpHelper.h"

namespace velkora {

namespace {

// One hook for the whole process, kept in a function-local static. Tests set it through
// setWarmUpHookForTests, and calculateHeightsForAllElements copies it when it queues its measuring
// task.
std::function<void()>& warmUpHook() {
    static std::function<void()> hook;
    return hook;
}

bool isWebAddress(const std::string& address) {
    auto startsWith = [&](const char* prefix) {
        const std::string p(prefix);
        if (address.size() <= p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(address[i])) != p[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// Side length of the square close button, which sits at the top right corner of the video overlay.
constexpr double kPlayerCloseSize = 44;

// The arguments of a screen pushed from the feed.
foundation::Value pushedWith(foundation::Value object1, foundation::Value object2 = {}) {
    // Every pushed screen is marked as opened in navigation. The second object is added only when
    // it is not null, so the default argument leaves kObject2 out.
    foundation::Dictionary arguments{
        {VelkoraScreenArguments::kOpenedAs, foundation::Value(VelkoraScreenArguments::kOpenedInNavigation)},
        {VelkoraScreenArguments::kObject1, std::move(object1)}};
    if (!object2.isNull()) arguments.set(VelkoraScreenArguments::kObject2, std::move(object2));
    return foundation::Value(std::move(arguments));
}

} // namespace

// Replaces the process-wide hook. An empty function turns it off, because the queued task calls
// the hook only when it is set.
void VelkoraFeedTableController::setWarmUpHookForTests(std::function<void()> hook) {
    warmUpHook() = std::move(hook);
}

std::shared_ptr<VelkoraFeedTableController>
VelkoraFeedTableController::initWithTable(const std::shared_ptr<ui::TableView>& table,
                                          const std::shared_ptr<VelkoraGeneralFeatureViewController>& parent,
                                          const std::shared_ptr<VelkoraFeedTableControllerDelegate>& delegate) {
    // Runs before any cell is loaded from its layout file.
    registerVelkoraFeedClasses();
    auto controller = std::shared_ptr<VelkoraFeedTableController>(new VelkoraFeedTableController());
    controller->feedTable_ = table;
    controller->parentViewController_ = parent;
    controller->delegate_ = delegate;
    // makePrototypes calls shared_from_this, so it can run only once the shared_ptr above owns the
    // controller. calculateHeightsForAllElements uses the heights store that makePrototypes
    // creates, so the two calls must keep this order.
    controller->makePrototypes();
    controller->calculateHeightsForAllElements();
    // The observer captures only a weak pointer, so the notification registration does not keep
    // the controller alive, and a notification that arrives after the controller is gone does
    // nothing.
    std::weak_ptr<VelkoraFeedTableController> weak = controller;
    controller->followingObserver_ = foundation::NotificationObserver(kChangedFollowingNotification, nullptr,
                                                                      [weak](const foundation::Notification& n) {
                                                                          if (auto c = weak.lock())
                                                                              c->followingDidChanged(n);
                                                                      });
    return controller;
}

// Detaches this controller from the server API and from both helpers, so none of them calls back
// into it after destruction, and takes the video overlay off the parent's view.
VelkoraFeedTableController::~VelkoraFeedTableController() {
    VelkoraServerApi::clearUserDelegate(this);
    if (signinHelper_) signinHelper_->setDelegate({});
    if (userSignUpHelper_) userSignUpHelper_->removeDelegate(this);
    if (playerView_) playerView_->removeFromSuperview();
}

// Builds one prototype per cell kind, 1 to 7. The prototypes are used to measure text and to
// supply reuse identifiers. A kind whose cell fails to load gets no geometry in the heights store.
void VelkoraFeedTableController::makePrototypes() {
    auto self = shared_from_this();
    feedCellsPerType_[1] = VelkoraFeedTableCell::initFromNib(std::weak_ptr<VelkoraFeedTableCellDelegate>(self));
    feedCellsPerType_[2] = VelkoraFeedActivityCell::initFromNib(std::weak_ptr<VelkoraFeedActivityCellDelegate>(self));
    feedCellsPerType_[3] =
        VelkoraFeedLikeActivityCell::initFromNib(std::weak_ptr<VelkoraFeedLikeActivityCellDelegate>(self));
    feedCellsPerType_[4] = VelkoraFeedLikeImageCell::initFromNib(std::weak_ptr<VelkoraFeedLikeImageCellDelegate>(self));
    feedCellsPerType_[5] = VelkoraFeedLikeTopicCell::initFromNib(std::weak_ptr<VelkoraFeedLikeTopicCellDelegate>(self));
    feedCellsPerType_[6] =
        VelkoraFeedLikeTopicCommentCell::initFromNib(std::weak_ptr<VelkoraFeedLikeTopicCommentCellDelegate>(self));
    feedCellsPerType_[7] =
        VelkoraFeedLikeTopicImageCell::initFromNib(std::weak_ptr<VelkoraFeedLikeTopicImageCellDelegate>(self));
    std::map<int, VelkoraFeedCellGeometry> geometries;
    for (const auto& [kind, cell] : feedCellsPerType_)
        if (cell) geometries[kind] = cell->geometry();
    heights_ = std::make_shared<VelkoraFeedRowHeights>(std::move(geometries));
}

// Likes map by their target: a post goes to kind 3, a topic to kind 5, and a comment to kind 6, or
// to kind 7 when the comment's content type is "image". Any other like type goes to kind 4. A
// non-like goes to kind 1 for message types 1 to 3, and to kind 2 otherwise, including when the
// item is not a VelkoraFeedMessage, since its type is then taken as 0.
int VelkoraFeedTableController::feedCellTypeForActivity(const VelkoraActivityModel& item) {
    if (item.isLike()) {
        const auto* like = dynamic_cast<const VelkoraLikeObject*>(&item);
        const int32_t type = like ? like->type() : VelkoraLikeObject::NONE;
        if (type == VelkoraLikeObject::POST) return 3;
        if (type == VelkoraLikeObject::TOPIC) return 5;
        if (type != VelkoraLikeObject::COMMENT) return 4;
        const auto& comment = like->chatRoomsComment();
        return comment && comment->contentType() == std::optional<std::string>("image") ? 7 : 6;
    }
    const auto* post = dynamic_cast<const VelkoraFeedMessage*>(&item);
    const int32_t type = post ? post->messageType() : 0;
    return type == 1 || type == 2 || type == 3 ? 1 : 2;
}

// The width depends on whether the screen's container is opened as a feature.
double VelkoraFeedTableController::rowWidth() const {
    auto parent = parentViewController_.lock();
    auto container = parent ? parent->featureTabDelegate() : nullptr;
    return VelkoraFeedCell::widthAdjustedForInterfaceOrientation(container && container->isOpenedAsFeature());
}

// An estimated row height above zero switches the controller to lazy measuring: no list-wide pass,
// and each row is measured when the table asks for it.
bool VelkoraFeedTableController::estimatesHeights() const {
    auto table = feedTable_.lock();
    return table && table->estimatedRowHeight() > 0;
}

// Truncates width × 8, so widths less than an eighth of a point apart share a key. For example,
// 320.0 and 320.1 both give 2560, while 320.125 gives 2561.
int VelkoraFeedTableController::widthKey() const {
    return static_cast<int>(rowWidth() * 8);
}

namespace {

// For example, activity "a1" at change 3 and width key 2560 gives "a1#3@2560".
std::string heightKeyOf(const VelkoraActivityModel& item, int32_t change, int width) {
    // A like refreshed in place (new first liker, new description) comes with a new change number, and a
    // rotation with a new width: either needs its own height.
    return item.activityId() + "#" + std::to_string(change) + "@" + std::to_string(width);
}

} // namespace

std::string VelkoraFeedTableController::heightKeyFor(const VelkoraActivityModel& item) const {
    return heightKeyOf(item, velkoraActivityChangeNumber(item), widthKey());
}

// Captures the width key at call time, so a snapshot built later keys its items by that width,
// together with whatever change number it passes in.
VelkoraFeedListSnapshot::HeightKeyFor VelkoraFeedTableController::heightKeyOfState() const {
    return [width = widthKey()](const VelkoraActivityModel& item, int32_t change) {
        return heightKeyOf(item, change, width);
    };
}

// Leaves the text empty when the key is already measured or the table estimates, so callers can
// tell which rows still need measuring. The height key is always filled.
VelkoraFeedRowText VelkoraFeedTableController::rowTextFor(const VelkoraActivityPtr& item) const {
    VelkoraFeedRowText row;
    if (!item) return row;
    row.heightKey = heightKeyFor(*item);
    // A table that estimates asks for the rows it shows as they come into view: nothing is measured ahead.
    if (estimatesHeights() || heights_->find(row.heightKey)) return row;
    auto cell = feedCellsPerType_.find(feedCellTypeForActivity(*item));
    if (cell != feedCellsPerType_.end() && cell->second) row.text = cell->second->textFor(item);
    return row;
}

// Measures synchronously on the calling thread. The prototype is shared by every item of its kind,
// so it is reset before each item's text is taken. An unknown kind, or a kind with no prototype,
// gives a height of 0.
float VelkoraFeedTableController::getModelHeightForActivity(const VelkoraActivityPtr& item) {
    if (!item) return 0;
    const std::string key = heightKeyFor(*item);
    if (auto cached = heights_->find(key)) return *cached;
    auto cell = feedCellsPerType_.find(feedCellTypeForActivity(*item));
    if (cell == feedCellsPerType_.end() || !cell->second) return 0;
    cell->second->reset();
    return heights_->measure(key, cell->second->textFor(item));
}

// Builds the row texts on the main thread, measures them on the owner's serial queue when there is
// one (inline otherwise), and then wires the table. The table therefore receives its data source
// only after the heights exist.
void VelkoraFeedTableController::calculateHeightsForAllElements() {
    auto owner = delegate_.lock();
    auto queue = owner ? owner->serialQueue() : nullptr;
    std::vector<VelkoraFeedRowText> rows;
    // When the table estimates, no rows are collected, but the pass and the wiring still happen.
    if (owner && !estimatesHeights())
        for (const auto& item : owner->feedRows())
            rows.push_back(rowTextFor(item));
    std::weak_ptr<VelkoraFeedTableController> weak = weak_from_this();
    auto wire = [weak] {
        if (auto c = weak.lock()) c->wireTable();
    };
    // Without a queue, everything runs inline and the table is wired before this method returns.
    if (!queue) {
        heights_->measureRows(rows, true);
        wire();
        return;
    }
    // The task holds the heights, never this controller or its owner: nothing of the screens is released
    // on the queue.
    // The hook is taken now, on the main thread: a test may set another while the task runs.
    queue->async([heights = heights_, rows = std::move(rows), wire, hook = warmUpHook()] {
        // Runs on the queue before measuring, which lets a test hold the task there.
        if (hook) hook();
        heights->measureRows(rows, true);
        // Posted to the main run loop because the table is wired and reloaded there. The weak
        // pointer skips the wiring if the controller is gone.
        foundation::RunLoop::main().post(wire);
    });
}

// Does nothing if the table is gone. Otherwise it sets `wired_` before the first reload, and from
// then on listHandedOver, listChanged and measureListOnQueue may reload the table too.
void VelkoraFeedTableController::wireTable() {
    auto table = feedTable_.lock();
    if (!table) return;
    wired_ = true;
    // Both are handed over as weak pointers, so the table does not own the controller.
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(shared_from_this()));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(shared_from_this()));
    table->reloadData();
}

// A new list replaces the old one. The keyed heights are trimmed to the new list's keys, and the
// per-row cache is emptied because row indices no longer match.
void VelkoraFeedTableController::listHandedOver() {
    auto owner = delegate_.lock();
    if (!owner) return;
    std::unordered_set<std::string> keys;
    // Only rows that were shown have heights, and a new list shows from its top again: what is in view
    // is measured anew rather than every item's key made to sort out which heights stay.
    if (!estimatesHeights())
        for (const auto& item : owner->feedRows())
            if (item) keys.insert(heightKeyFor(*item));
    // When the table estimates, the key set stays empty.
    heights_->keepOnly(keys);
    rowHeights_.clear();
    if (auto table = feedTable_.lock(); table && wired_) table->reloadData();
}

// A reset, or a change to a list that was empty, is handled as a whole new list. Otherwise only
// the stale heights are forgotten and the change is applied to the row cache and, once wired, to
// the table.
void VelkoraFeedTableController::listChanged(const VelkoraFeedListChange& change) {
    if (change.reset || change.oldCount == 0) {
        listHandedOver();
        return;
    }
    heights_->forget(change.forgottenHeights);
    // New slots get -1, the value heightForRowAtIndexPath reads as not yet measured.
    velkoraApplyListChange(rowHeights_, change, -1);
    if (auto table = feedTable_.lock(); table && wired_) velkoraApplyListChange(*table, change);
}

// Measures only the rows that still lack a height, because rowTextFor returns text just for those,
// and then reloads a wired table on the main thread.
void VelkoraFeedTableController::measureListOnQueue() {
    auto owner = delegate_.lock();
    auto queue = owner ? owner->serialQueue() : nullptr;
    if (!owner) return;
    std::vector<VelkoraFeedRowText> rows;
    for (const auto& item : owner->feedRows()) {
        auto row = rowTextFor(item);
        if (row.text) rows.push_back(std::move(row));
    }
    // With nothing left to measure, no task is queued and no reload happens.
    if (rows.empty()) return;
    std::weak_ptr<VelkoraFeedTableController> weak = weak_from_this();
    auto reload = [weak] {
        auto c = weak.lock();
        auto table = c ? c->feedTable_.lock() : nullptr;
        if (table && c->wired_) table->reloadData();
    };
    if (!queue) {
        heights_->measureRows(rows, false);
        reload();
        return;
    }
    queue->async([heights = heights_, rows = std::move(rows), reload] {
        heights->measureRows(rows, false);
        foundation::RunLoop::main().post(reload);
    });
}

// Stops the heights store's work and closes any open video overlay.
void VelkoraFeedTableController::stop() {
    heights_->stop();
    closePlayer();
}

// Returns null for a negative row, a row past the end of the list, or when the owner is gone.
VelkoraActivityPtr VelkoraFeedTableController::itemAt(int row) const {
    auto owner = delegate_.lock();
    if (!owner || row < 0) return nullptr;
    const auto list = owner->feedRows();
    return static_cast<size_t>(row) < list.size() ? list[static_cast<size_t>(row)] : nullptr;
}

// Zero rows once the owner is gone.
int VelkoraFeedTableController::numberOfRowsInSection(ui::TableView&, int) {
    auto owner = delegate_.lock();
    return owner ? static_cast<int>(owner->feedRows().size()) : 0;
}

// Counts every cell made in cellsMade_. The default branch covers kind 7 and any other value.
std::shared_ptr<VelkoraFeedCell> VelkoraFeedTableController::newCell(int kind) {
    auto self = shared_from_this();
    ++cellsMade_;
    switch (kind) {
    case 1:
        return VelkoraFeedTableCell::initFromNib(std::weak_ptr<VelkoraFeedTableCellDelegate>(self));
    case 2:
        return VelkoraFeedActivityCell::initFromNib(std::weak_ptr<VelkoraFeedActivityCellDelegate>(self));
    case 3:
        return VelkoraFeedLikeActivityCell::initFromNib(std::weak_ptr<VelkoraFeedLikeActivityCellDelegate>(self));
    case 4:
        return VelkoraFeedLikeImageCell::initFromNib(std::weak_ptr<VelkoraFeedLikeImageCellDelegate>(self));
    case 5:
        return VelkoraFeedLikeTopicCell::initFromNib(std::weak_ptr<VelkoraFeedLikeTopicCellDelegate>(self));
    case 6:
        return VelkoraFeedLikeTopicCommentCell::initFromNib(
            std::weak_ptr<VelkoraFeedLikeTopicCommentCellDelegate>(self));
    default:
        return VelkoraFeedLikeTopicImageCell::initFromNib(std::weak_ptr<VelkoraFeedLikeTopicImageCellDelegate>(self));
    }
}

// The first cell requested stops the owner's animation, once only, through cellRequested_. A row
// with no item, or a kind whose cell cannot be made, still gets a plain empty cell, so the table
// always receives one.
ui::TableViewCellPtr VelkoraFeedTableController::cellForRowAtIndexPath(ui::TableView& table,
                                                                       const ui::IndexPath& indexPath) {
    if (!cellRequested_) {
        cellRequested_ = true;
        if (auto owner = delegate_.lock()) owner->stopAnimation();
    }
    auto item = itemAt(indexPath.row);
    if (!item) return ui::TableViewCell::create(ui::TableViewCellStyle::Default, "");
    const int kind = feedCellTypeForActivity(*item);
    auto prototype = feedCellsPerType_[kind];
    // Without a prototype the identifier is empty, and a new cell is made for the row.
    const std::string identifier = prototype ? prototype->reuseIdentifier() : std::string();
    // A dequeued cell that is not a VelkoraFeedCell is replaced by a new cell of the row's kind.
    auto cell = std::dynamic_pointer_cast<VelkoraFeedCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) cell = newCell(kind);
    if (!cell) return ui::TableViewCell::create(ui::TableViewCellStyle::Default, "");
    cell->updateData(item);
    return cell;
}

// Returns 0 for a negative or out-of-range row. Otherwise it gives either the keyed height alone,
// when estimating, or a per-row cache backed by the keyed store.
double VelkoraFeedTableController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    auto owner = delegate_.lock();
    if (!owner || indexPath.row < 0) return 0;
    const auto list = owner->feedRows();
    const auto row = static_cast<size_t>(indexPath.row);
    if (row >= list.size()) return 0;
    // A table that estimates asks only for the rows coming into view, a few at a time, and keeps what it
    // was told: the keyed cache answers them, with no per-row list as long as the feed to keep.
    if (estimatesHeights()) {
        // Keeps the per-row cache empty while estimating, so no list as long as the feed is held.
        rowHeights_.clear();
        return getModelHeightForActivity(list[row]);
    }
    // A layout pass asks from the first row down: the width is looked at once per pass, not per row.
    if (row == 0 || rowHeightsWidth_ < 0) {
        const int width = widthKey();
        if (width != rowHeightsWidth_) rowHeights_.clear();
        rowHeightsWidth_ = width;
    }
    // assign refills every slot with -1, so a size mismatch discards all per-row heights, not only
    // the new slots.
    if (rowHeights_.size() != list.size()) rowHeights_.assign(list.size(), -1);
    float& height = rowHeights_[row];
    if (height < 0) height = getModelHeightForActivity(list[row]);
    return height;
}

// A clear background lets whatever lies behind the table show through each row.
void VelkoraFeedTableController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
    cell.setBackgroundColor(ui::Color::clear());
}

// ---- Opening screens

void VelkoraFeedTableController::pushScreen(const std::shared_ptr<ui::ViewController>& screen) {
    // Does nothing without a screen or a parent. A feature screen takes the parent's feature tab
    // delegate, and the screen is pushed only when the parent has a navigation controller.
    auto parent = parentViewController_.lock();
    if (!screen || !parent) return;
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(parent->featureTabDelegate());
    if (auto* nav = parent->navigationController()) nav->pushViewController(screen, true);
}

// Tapping one's own profile does nothing.
void VelkoraFeedTableController::openProfile(const VelkoraUserPtr& user) {
    if (!user) return;
    const auto& me = VelkoraServerClientAgent::instance().userId();
    if (me && user->userId() == me) return;
    pushScreen(VelkoraScreenRegistry::instance().makeScreen("profile", pushedWith(foundation::Value::object(user))));
}

// -1 means no topic, which topicIdOf returns when a like has none. Comments are marked viewed only
// for a topic the repository already holds, but the topic screen is pushed either way.
void VelkoraFeedTableController::openTopicWithId(int32_t topicId, const std::string& objectId) {
    if (topicId == -1) return;
    auto& topics = VelkoraChatRoomsTopicsRepository::instance();
    if (topics.getTopicById(topicId)) topics.markCommentsViewedForTopic(topicId);
    pushScreen(VelkoraScreenRegistry::instance().makeScreen(
        "blogTopic", pushedWith(foundation::Value(static_cast<int64_t>(topicId)), foundation::Value(objectId))));
}

namespace {
// Null when the like or its comment is missing, and openProfile ignores a null user.
VelkoraUserPtr commentUser(const VelkoraLikeObjectPtr& like) {
    return like && like->chatRoomsComment() ? like->chatRoomsComment()->user() : nullptr;
}
// -1 when the like or its topic is missing, and openTopicWithId then does nothing.
int32_t topicIdOf(const VelkoraLikeObjectPtr& like) {
    return like && like->chatRoomsTopic() ? like->chatRoomsTopic()->topicId() : -1;
}
} // namespace

// Each tap handler below checks the cell's object before opening anything, so a cell without data
// ignores the tap.
void VelkoraFeedTableController::profileTapped(VelkoraFeedTableCell& cell) {
    if (cell.theMessage()) openProfile(cell.theMessage()->sender());
}
void VelkoraFeedTableController::otherProfileTapped(VelkoraFeedTableCell& cell) {
    if (cell.theMessage()) openProfile(cell.theMessage()->otherUser());
}
void VelkoraFeedTableController::topicTapped(VelkoraFeedTableCell& cell) {
    if (cell.theMessage()) openTopicWithId(cell.theMessage()->topicId(), "");
}
void VelkoraFeedTableController::profileTapped(VelkoraFeedActivityCell& cell) {
    if (cell.theFeedMessage()) openProfile(cell.theFeedMessage()->getPoster());
}
void VelkoraFeedTableController::profileTapped(VelkoraFeedLikeActivityCell& cell) {
    if (cell.likeObject()) openProfile(cell.likeObject()->getPoster());
}
// The poster's line of a liked post names the post's author, not the liker.
void VelkoraFeedTableController::posterProfileTapped(VelkoraFeedLikeActivityCell& cell) {
    const auto& like = cell.likeObject();
    if (like && like->feedMessage()) openProfile(like->feedMessage()->getPoster());
}
void VelkoraFeedTableController::profileTapped(VelkoraFeedLikeImageCell& cell) {
    if (cell.likeObject()) openProfile(cell.likeObject()->getPoster());
}
void VelkoraFeedTableController::profileTapped(VelkoraFeedLikeTopicCell& cell) {
    if (cell.theLikeObject()) openProfile(cell.theLikeObject()->getPoster());
}
void VelkoraFeedTableController::topicTapped(VelkoraFeedLikeTopicCell& cell) {
    openTopicWithId(topicIdOf(cell.theLikeObject()), "");
}
void VelkoraFeedTableController::profileTapped(VelkoraFeedLikeTopicCommentCell& cell) {
    if (cell.theLikeObject()) openProfile(cell.theLikeObject()->getPoster());
}
void VelkoraFeedTableController::otherProfileTapped(VelkoraFeedLikeTopicCommentCell& cell) {
    openProfile(commentUser(cell.theLikeObject()));
}
void VelkoraFeedTableController::topicTapped(VelkoraFeedLikeTopicCommentCell& cell) {
    openTopicWithId(topicIdOf(cell.theLikeObject()), "");
}
// A liker's photo in a kind-7 row opens the liker, as in the other like rows.
void VelkoraFeedTableController::profileTapped(VelkoraFeedLikeTopicImageCell& cell) {
    if (cell.likeObject()) openProfile(cell.likeObject()->getPoster());
}
// The poster's line of a kind-7 row names the author of the liked comment.
void VelkoraFeedTableController::posterProfileTapped(VelkoraFeedLikeTopicImageCell& cell) {
    openProfile(commentUser(cell.likeObject()));
}
void VelkoraFeedTableController::topicTapped(VelkoraFeedLikeTopicImageCell& cell) {
    openTopicWithId(topicIdOf(cell.likeObject()), "");
}
// The comment's text is handed to the full-screen image screen as its object. Without a comment or
// text, nothing opens.
void VelkoraFeedTableController::topicImageTapped(VelkoraFeedLikeTopicImageCell& cell) {
    auto like = cell.likeObject();
    auto comment = like ? like->chatRoomsComment() : nullptr;
    if (!comment || !comment->text()) return;
    pushScreen(VelkoraScreenRegistry::instance().makeScreen("fullScreenImage",
                                                            pushedWith(foundation::Value(*comment->text()))));
}
// Passes the object id through, so the topic screen opens at that object.
void VelkoraFeedTableController::commentTapped(VelkoraFeedLikeImageCell&, int32_t topicId,
                                               const std::string& objectId) {
    openTopicWithId(topicId, objectId);
}

bool VelkoraFeedTableController::isOpenedAsFeature() {
    auto parent = parentViewController_.lock();
    auto container = parent ? parent->featureTabDelegate() : nullptr;
    return container && container->isOpenedAsFeature();
}

// ---- Follow

namespace {
// The user a simple row offers to follow or unfollow: the one who joined, or the one the row names.
VelkoraUserPtr followTargetOf(const VelkoraFeedMessage& post) {
    // Message type 3, or any type other than 1 and 2, gives no target, so neither following nor
    // unfollowing happens. This matches the cell, which hides its buttons for type 3.
    if (post.messageType() == 1) return post.otherUser();
    if (post.messageType() == 2) return post.sender();
    return nullptr;
}
} // namespace

// Remembers the target in userToFollow_. A signed-in user follows at once through didSignin. With
// no user or an anonymous one, a sign-in popup is shown over the table, and its helper follows
// once sign-in succeeds.
void VelkoraFeedTableController::actionTapped(VelkoraFeedTableCell& cell) {
    const auto& post = cell.theMessage();
    if (!post) return;
    auto target = followTargetOf(*post);
    if (!target) return;
    userToFollow_ = std::move(target);
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    if (!me || me->isAnonymous()) {
        // Detaches the previous helper first, so an older popup cannot call back into this
        // controller.
        if (signinHelper_) signinHelper_->setDelegate({});
        signinHelper_ = VelkoraSigninToFollowPopupHelper::create();
        // The question belongs to the screen that shows the table and goes with it.
        auto table = feedTable_.lock();
        signinHelper_->showSigninPopupFor(table.get(), velkoraFeedText("velkora_text_follow_connect_message"),
                                          std::weak_ptr<VelkoraSigninToFollowPopupHelperDelegate>(shared_from_this()));
        signinHelper_->followOnceSignedIn(userToFollow_);
        return;
    }
    didSignin();
}

// Unfollows at once, with no sign-in check.
void VelkoraFeedTableController::unfollowTapped(VelkoraFeedTableCell& cell) {
    if (auto target = cell.theMessage() ? followTargetOf(*cell.theMessage()) : nullptr)
        VelkoraServerApi::removeFollowing(target);
}

// Used for an immediate follow and also as the sign-in popup's callback, so the user to follow
// must already be stored.
void VelkoraFeedTableController::didSignin() {
    // Signed in as the very user asked for: nobody to follow.
    if (userToFollow_ && !sameUser(userToFollow_, VelkoraAgentInternal::instance().velkoraUser()))
        VelkoraServerApi::addFollowing(userToFollow_);
}

void VelkoraFeedTableController::performLogin() {
    pushScreen(VelkoraScreenRegistry::instance().makeScreen("login"));
}

void VelkoraFeedTableController::performSignUp() {
    pushScreen(VelkoraScreenRegistry::instance().makeScreen("signup"));
}

// updatePostTapped recomposes a cell's sentence and buttons, and that re-enables the Follow or
// Unfollow button the cell disabled when tapped.
void VelkoraFeedTableController::followingDidChanged(const foundation::Notification&) {
    // Every row about a user may show a follow button: redraw them all, not only the tapped one.
    auto table = feedTable_.lock();
    if (!table) return;
    for (const auto& cell : table->visibleCells())
        if (auto simple = std::dynamic_pointer_cast<VelkoraFeedTableCell>(cell)) simple->updatePostTapped();
}

// ---- The host's actions

void VelkoraFeedTableController::handleActivityAction(ui::TableViewCell& cell, const VelkoraFeedMessagePtr& post) {
    // A registered activity action manager gets the first chance to act. Only when it is missing
    // or declines is the panel closed and the action notification posted, with a null action when
    // the post has no action id.
    auto parent = parentViewController_.lock();
    auto& registry = VelkoraScreenRegistry::instance();
    if (registry.hasObject(VelkoraKitObjectNames::kActivityActionManager)) {
        auto manager = registry.makeObject<VelkoraActivityActionHandler>(VelkoraKitObjectNames::kActivityActionManager);
        if (manager && manager->handleActionOfActivity(cell, parent.get())) return;
    }
    VelkoraAgentInternal::instance().closePanel();
    foundation::NotificationCenter::defaultCenter().post(
        kActionTappedNotification, nullptr,
        foundation::Value(foundation::Dictionary{
            {"action", post && post->actionId() ? foundation::Value(*post->actionId()) : foundation::Value()}}));
}

void VelkoraFeedTableController::activityActionTapped(VelkoraFeedActivityCell& cell) {
    handleActivityAction(cell, cell.theFeedMessage());
}

void VelkoraFeedTableController::activityActionTapped(VelkoraFeedLikeActivityCell& cell) {
    handleActivityAction(cell, cell.theFeedMessage());
}

// ---- Video

void VelkoraFeedTableController::playTapped(VelkoraFeedLikeImageCell& cell) {
    // Requires a like, a parent and a loaded parent view. Any overlay already open is closed
    // first, so at most one plays at a time.
    auto like = cell.likeObject();
    auto parent = parentViewController_.lock();
    if (!like || !parent || !parent->isViewLoaded()) return;
    const std::string address = like->data().value_or("");
    // The object's data is the service's text: only a web address plays.
    if (!isWebAddress(address)) {
        foundation::Log::line("Velkora (W) - not a video address: %@", address);
        return;
    }
    closePlayer();
    auto table = feedTable_.lock();
    // The overlay covers the table's bounds in the parent view's coordinates, or gets an empty
    // frame when the table is gone.
    const ui::Rect frame = table ? table->convertRectToView(table->bounds(), parent->view().get()) : ui::Rect{};
    playerView_ = ui::View::create(frame);
    playerView_->setBackgroundColor(ui::Color::black());
    // The web view fills the overlay and resizes with it.
    playerWebView_ = ui::WebView::create({0, 0, frame.width(), frame.height()});
    playerWebView_->setScalesPageToFit(true);
    playerWebView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    playerView_->addSubview(playerWebView_);
    auto close = ui::Button::create(ui::ButtonType::Custom,
                                    {frame.width() - kPlayerCloseSize, 0, kPlayerCloseSize, kPlayerCloseSize});
    close->setTitle("\u2715");
    close->setTitleColor(ui::Color::whiteColor());
    close->setBackgroundColor(ui::Color{0, 0, 0, 0.6});
    // The flexible left margin keeps the close button at the right edge when the overlay widens.
    close->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    std::weak_ptr<VelkoraFeedTableController> weak = weak_from_this();
    close->addAction(
        [weak](ui::Control*) {
            if (auto c = weak.lock()) c->closePlayer();
        },
        ui::ControlEventTouchUpInside, "closePlayer");
    playerView_->addSubview(close);
    // Added to the parent view, above the table.
    parent->view()->addSubview(playerView_);
    playerWebView_->loadRequest(foundation::UrlRequest::get(address));
    if (auto gestures = VelkoraActivationGesturesHandler::current()) gestures->resumeIfUserAllows();
}

// Stops loading before removal and releases both views. With no overlay open, each step is
// skipped.
void VelkoraFeedTableController::closePlayer() {
    if (playerWebView_) playerWebView_->stopLoading();
    if (playerView_) playerView_->removeFromSuperview();
    playerView_.reset();
    playerWebView_.reset();
}

// ---- Shares

namespace feed_table_share_detail {

// A share that cannot go ahead says why where the person is looking, instead of only in the log.
// It belongs to the screen that shows the table (`owner`), and goes with it.
void tellWhyNotShared(const char* key, ui::View* owner) {
    const std::string why = profiles::text(key);
    foundation::Log::line("Velkora (W) - Not shared: %@", why);
    auto toast = VelkoraDefaultNotificationPopupView::initFromNib(why);
    if (!toast) return;
    if (owner)
        toast->showInWindowFor(owner);
    else
        toast->showInView(ui::Application::instance().keyWindow());
}

} // namespace feed_table_share_detail

// Remembers the like to share and keeps the table from taking touches until closeTapped turns them
// back on.
void VelkoraFeedTableController::shareTapped(VelkoraFeedLikeImageCell& cell) {
    objectToShare_ = cell.likeObject();
    if (auto owner = delegate_.lock()) owner->showSharePopup();
    if (auto table = feedTable_.lock()) table->setUserInteractionEnabled(false);
}

// Every share button calls this first, so the table takes touches again whatever the choice.
void VelkoraFeedTableController::closeTapped(ui::Control*) {
    if (auto owner = delegate_.lock()) owner->hideSharePopup();
    if (auto table = feedTable_.lock()) table->setUserInteractionEnabled(true);
}

// Uses the image fetcher's share address for the object's data when it gives one, and the raw data
// otherwise. With no object, the data used is an empty string.
std::string VelkoraFeedTableController::linkForObjectToShare() const {
    const std::string data = objectToShare_ ? objectToShare_->data().value_or("") : std::string();
    if (auto fetcher = VelkoraAgentInternal::instance().imageFetcher())
        if (auto link = fetcher->shareUrlForImage(data)) return *link;
    return data;
}

// Method 2 posts to Facebook with the poster's full name as caption, the description when there is
// one, and the link. Any other method tweets the description and link from the parent screen. An
// event is logged only when the post succeeds.
void VelkoraFeedTableController::shareConnected(int32_t method) {
    auto like = objectToShare_;
    if (!like) return;
    const std::string link = linkForObjectToShare();
    auto& agent = VelkoraAgentInternal::instance();
    if (method == 2) {
        auto fb = agent.fbConnector();
        if (!fb) return;
        VelkoraFBConnector::FeedParameters story{
            {"caption", VelkoraUserDetailsDisplayer::nameFull(like->getPoster().get())}};
        if (like->description()) story.emplace_back("description", *like->description());
        story.emplace_back("link", link);
        fb->postToWall(story, [](bool posted) {
            if (posted) VelkoraLogEventsManager::instance().logEvent("feed-shared;facebook");
        });
    } else {
        auto twitter = agent.twitterConnector();
        auto parent = parentViewController_.lock();
        if (!twitter || !parent) return;
        twitter->sendTweet(parent.get(), like->description(), link, std::nullopt, [](bool posted) {
            if (posted) VelkoraLogEventsManager::instance().logEvent("feed-shared;twitter");
        });
    }
}

// Only the table is handed on, so the failure message goes with the screen showing it.
void VelkoraFeedTableController::shareNotConnected(int32_t method, const foundation::ErrorPtr& error) {
    // Nothing was shared: the person hears why over the screen that shows the table, while it is on show.
    account::tellConnectFailed(feedTable_, method, error);
}

// Requires the Facebook connector and a non-empty Facebook app id, and tells the user why
// otherwise. After connecting, the returned details are sent to the server through a sign-up
// helper, created once and kept, and the share goes ahead or reports failure from that helper's
// callbacks.
void VelkoraFeedTableController::fbShareTapped(ui::Control*) {
    // The choice is made: the popup goes, as it does on a topic, and what follows (the network's own
    // sheet, or why it cannot share) is on its own.
    closeTapped(nullptr);
    auto fb = VelkoraAgentInternal::instance().fbConnector();
    auto appId = VelkoraAppSettings::facebookAppId();
    if (!fb || !appId || appId->empty()) {
        if (!fb) VelkoraScreenRegistry::logNotInBuild("VelkoraFBConnector");
        feed_table_share_detail::tellWhyNotShared("velkora_text_share_facebook_unavailable_message", feedTable_.lock().get());
        return;
    }
    std::weak_ptr<VelkoraFeedTableController> weak = weak_from_this();
    fb->connectWithDelegate(VelkoraConnectorTarget::make(shared_from_this(), [weak](const foundation::Value& details) {
        auto c = weak.lock();
        // Null details mean the connection gave nothing, so nothing more happens.
        if (!c || details.isNull()) return;
        if (!c->userSignUpHelper_) c->userSignUpHelper_ = VelkoraUserSignUpHelper::create();
        auto me = VelkoraAgentInternal::instance().velkoraUser();
        c->userSignUpHelper_->connectServerWithDetails(details, 0, 2, me && !me->isAnonymous(), true,
                                                       VelkoraCallback::make(
                                                           c,
                                                           [weak](const foundation::Value&) {
                                                               if (auto s = weak.lock()) s->shareConnected(2);
                                                           },
                                                           [weak](const foundation::ErrorPtr& error) {
                                                               if (auto s = weak.lock()) s->shareNotConnected(2, error);
                                                           }),
                                                       c->feedTable_.lock().get());
    }));
}

// Requires the Twitter connector and Twitter being enabled. A missing parent gives a null view to
// the connector. Unlike Facebook, it always passes true where Facebook passes the current user's
// signed-in state.
void VelkoraFeedTableController::twitterShareTapped(ui::Control*) {
    closeTapped(nullptr);
    auto twitter = VelkoraAgentInternal::instance().twitterConnector();
    auto parent = parentViewController_.lock();
    if (!twitter || !VelkoraTwitterConnector::isTwitterEnabled()) {
        if (!twitter) VelkoraScreenRegistry::logNotInBuild("VelkoraTwitterConnector");
        feed_table_share_detail::tellWhyNotShared("velkora_text_share_twitter_unavailable_message", feedTable_.lock().get());
        return;
    }
    std::weak_ptr<VelkoraFeedTableController> weak = weak_from_this();
    twitter->getUserDetailsWithView(
        parent ? parent->view().get() : nullptr,
        VelkoraConnectorTarget::make(shared_from_this(), [weak](const foundation::Value& details) {
            auto c = weak.lock();
            if (!c || details.isNull()) return;
            if (!c->userSignUpHelper_) c->userSignUpHelper_ = VelkoraUserSignUpHelper::create();
            c->userSignUpHelper_->connectServerWithDetails(details, 0, 3, true, true,
                                                           VelkoraCallback::make(
                                                               c,
                                                               [weak](const foundation::Value&) {
                                                                   if (auto s = weak.lock()) s->shareConnected(3);
                                                               },
                                                               [weak](const foundation::ErrorPtr& error) {
                                                                   if (auto s = weak.lock())
                                                                       s->shareNotConnected(3, error);
                                                               }),
                                                           c->feedTable_.lock().get());
        }));
}

// The sidebar's screen presents only when its view is loaded and in a window. Otherwise the parent
// presents, and a parent that is gone gives null, so no mail opens.
ui::ViewController* VelkoraFeedTableController::presenterForMail() const {
    // From the sidebar when there is one, else from the screen itself.
    if (auto sidebar = VelkoraAgentInternal::instance().velkoraVC())
        if (auto vc = sidebar->viewController(); vc && vc->isViewLoaded() && vc->view()->window()) return vc.get();
    auto parent = parentViewController_.lock();
    return parent.get();
}

// Closes the share popup first, then needs an object to share and a composer. The presenter's view
// frame is kept so it can be given back after the composer is dismissed.
void VelkoraFeedTableController::emailShareTapped(ui::Control*) {
    closeTapped(nullptr);
    if (!objectToShare_) return;
    // A composer needs an account to send from: without one nothing opens.
    auto composer = ui::MailComposeViewController::create();
    if (!composer) {
        feed_table_share_detail::tellWhyNotShared("velkora_text_share_no_mail_message", feedTable_.lock().get());
        return;
    }
    ui::ViewController* presenter = presenterForMail();
    if (!presenter) return;
    origViewFrame_ =
        presenter->isViewLoaded() ? std::optional(VelkoraKeptFrame::of(*presenter->view())) : std::nullopt;
    composer->setMailComposeDelegate(std::weak_ptr<ui::MailComposeViewControllerDelegate>(shared_from_this()));
    composer->setSubject(VelkoraAppSettings::mailInviteSubject().value_or(""));
    composer->setMessageBody(linkForObjectToShare(), false);
    // Kept weakly, so that dismissal goes through the presenter while it still exists.
    mailPresenter_ = presenter->sharedAs<ui::ViewController>();
    presenter->presentViewController(composer, true);
    if (auto owner = parentViewController_.lock(); owner && owner->isViewLoaded())
        VelkoraPopups::presentedFormBelongsTo(owner->view().get(), composer);
}

// Logs an event only when the mail was sent. The composer is dismissed through the presenter if it
// is still alive, and otherwise by itself. After that, the kept frame is restored when the
// presenter's view is still loaded, using copies taken now.
void VelkoraFeedTableController::mailComposeControllerDidFinish(ui::MailComposeViewController& controller, int result,
                                                                const foundation::ErrorPtr&) {
    if (result == ui::MailComposeResultSent) VelkoraLogEventsManager::instance().logEvent("feed-shared;email");
    auto presenter = mailPresenter_.lock();
    std::weak_ptr<ui::ViewController> weakPresenter = presenter;
    auto frame = origViewFrame_;
    auto done = [weakPresenter, frame] {
        auto p = weakPresenter.lock();
        if (p && frame && p->isViewLoaded()) frame->giveBackTo(*p->view());
    };
    if (presenter)
        presenter->dismissViewController(true, done);
    else
        controller.dismissViewController(true, done);
}

} // namespace velkora
