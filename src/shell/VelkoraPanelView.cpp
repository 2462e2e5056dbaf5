// The sidebar menu: its rows from the configured feature list, their badges and the table that shows them.
// The header's half of the panel is in VelkoraPanelViewHeader.cpp.
#include "shell/VelkoraPanelView.h"

#include <algorithm>
#include <array>

#include "data/VelkoraAppDealsRepository.h"
#include "session/VelkoraChatRoomsTopicsRepository.h"
#include "session/VelkoraChatsRepository.h"
#include "session/VelkoraFeedMessagesRepository.h"
#include "data/VelkoraSNFriendsRepository.h"
#include "data/VelkoraUsersRepository.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/GraphicsContext.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraFeatureRegistry.h"
#include "session/VelkoraScreenRegistry.h"
#include "data/VelkoraUserInfo.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraPanelViewCell.h"

namespace velkora {

namespace panel_view_detail {

// The header's colour in the menu's interface files, behind the user's name.
constexpr const char* kHeaderColour = "#33383F";

// The host's leading colour names the user on the dark header; a colour chosen for the host's light
// screens is lightened there until it reads.
ui::Color leadingColourReadableOnHeader() {
    // Parses the header's hex colour and asks the app settings for the leading colour adjusted
    // against it; both set-up and recreateSideBar call this, so a rebuild picks up new host
    // settings.
    return VelkoraAppSettings::leadingColorReadableOn(ui::Color::fromHex(kHeaderColour));
}

} // namespace panel_view_detail

namespace {

// One entry of the fixed feature table: the registry's numeric id, the localisation key and its
// comment, the icon file, whether the row uses the second badge style, the delegate operation a
// tap runs, and a pointer to the panel's member that records the row's position (null for rows
// nothing looks up).
struct KnownFeature {
    int32_t id;
    const char* key;
    const char* comment;
    const char* icon;
    bool useBadge2;
    VelkoraPanelCommand::Selector selector;
    int VelkoraPanelView::*index;
};

// Declared here and defined after the table it searches.
const KnownFeature* knownFeature(int32_t id);

// The deals row (id 101) may be built only while the deals repository holds at least one deal and
// the agent has not disabled sidebar ads; both are read at the moment of the call.
bool isDealsRowShowable() {
    return !VelkoraAppDealsRepository::instance().appDeals().empty() &&
           !VelkoraAgentInternal::instance().areSideBarAdsDisabled();
}

// Reads only the ads switch; updateAppDeals checks for an empty deals list itself.
bool appDealsDisabled() { return VelkoraAgentInternal::instance().areSideBarAdsDisabled(); }

} // namespace

namespace panel_view_detail {

// Height of the gradient part of the edge shade; with the solid band the shade is 28 + 14 = 42
// points tall unless the table is shorter.
constexpr double kListEdgeFadeHeight = 28;
// Under the fade, a band of the panel's own colour just above the footer: a row cut by the list's end
// (its title's lower half under the footer) is hidden there instead of showing half a word.
constexpr double kListEdgeSolidHeight = 14;

// Clear at its top, the panel's own colour at its bottom: laid over the list's last points above the footer.
class VelkoraPanelListEdgeFadeView : public ui::View {
public:
    const char* className() const override { return "VelkoraPanelListEdgeFadeView"; }
    // drawRect reads color_, so a new colour needs a redraw to show.
    void setShadeColor(ui::Color color) {
        color_ = color;
        setNeedsDisplay();
    }
    // The fade runs from fully transparent at the top to the full colour at fadeEnd, and the band
    // below is filled solid.
    void drawRect(ui::GraphicsContext& context, const ui::Rect& /*rect*/) override {
        const ui::Rect b = bounds();
        // The band is at most a third of the height: for a 42-point view it is 14 and the fade
        // ends at 28; for a 30-point view it is 10 and the fade ends at 20.
        const double solid = std::min(kListEdgeSolidHeight, b.height() / 3);
        const double fadeEnd = b.maxY() - solid;
        context.drawLinearGradient({color_.withAlpha(0), color_}, {0, 1}, {0, b.minY()}, {0, fadeEnd});
        context.setFillColor(color_);
        context.fillRect({b.minX(), fadeEnd, b.width(), solid});
    }

private:
    // Used until updateListEdgeFade passes in the background's colour.
    ui::Color color_ = ui::Color::fromHex("#2B2F36");
};

} // namespace panel_view_detail

// The table of rows, kept here because it names the panel's private index fields.
struct VelkoraPanelViewFeatures {
    // A function-local static, built on the first call. It lives in the friend struct because the
    // member pointers name the panel's private index fields.
    static const std::array<KnownFeature, 9>& table() {
        using D = VelkoraPanelViewDelegate;
        using P = VelkoraPanelView;
        // Table order does not set menu order; the server's feature list does. Feedback and More
        // Apps have no index field, so reindexRows records no position for them. More Apps has no
        // selector, so a tap on it calls nothing.
        static const std::array<KnownFeature, 9> features{{
            {0, "velkora_text_activity_tab_title", "Activity", "VelImg_ActivityIcon.png", false, &D::feedClicked,
             &P::feedCommandIdx_},
            {1, "velkora_text_messages_tab_title", "Messages", "VelImg_MessagesIcon.png", true, &D::chatClicked,
             &P::inboxCommandIdx_},
            {2, "velkora_text_chatrooms_tab_title", "Blog", "VelImg_BlogIcon", true, &D::chatRoomsClicked,
             &P::blogCommandIdx_},
            {3, "velkora_text_find_and_invite_friends_tab_title", "Find & Invite Friends", "VelImg_FindInviteIcon.png",
             false, &D::inviteClicked, &P::findFriendsCommandIdx_},
            {4, "velkora_text_radar_tab_title", "Radar", "VelImg_RadarIcon.png", false, &D::radarClicked,
             &P::radarCommandIdx_},
            {100, "velkora_text_feedback_tab_title", "Feedback", "VelImg_FeedbackIcon.png", false, &D::feedbackClicked,
             nullptr},
            {101, "velkora_text_more_apps_tab_title", "More Apps", "VelImg_AppsDealsIcon.png", false, nullptr, nullptr},
            {102, "velkora_text_leaderboard_tab_title", "Leaderboard", "VelImg_LeaderboardTabIcon.png", false,
             &D::leaderboardClicked, &P::leaderboardCommandIdx_},
            {103, "velkora_text_quiz_tab_title", "Quiz", "VelImg_QuizTabIcon.png", false, &D::quizClicked,
             &P::quizCommandIdx_},
        }};
        return features;
    }
};

namespace {
// Linear search over the nine entries; the first matching id wins. Returns null for any id the
// table lacks, including ids the registry gives for unknown names.
const KnownFeature* knownFeature(int32_t id) {
    for (auto& f : VelkoraPanelViewFeatures::table())
        if (f.id == id) return &f;
    return nullptr;
}
} // namespace

// Drops the notification observers first. Their handlers reach the panel only through a weak
// pointer, which can no longer be locked once destruction has begun.
VelkoraPanelView::~VelkoraPanelView() {
    observers_.clear();
    if (profileView_) profileView_->removeFromSuperview();
}

// Connects names in the interface file to members and wires the profile button's action. Members
// stay null until filled, which is why set-up and layout test commandsTable_, userImage_ and
// nameLabel_ before use.
void VelkoraPanelView::registerInterfaceBindings(ui::InterfaceBindings& bindings) {
    bindings.outlet("commandsTable", commandsTable_);
    bindings.outlet("backgroundImageView", backgroundImageView_);
    bindings.outlet("usersDetailsView", usersDetailsView_);
    bindings.outlet("userImage", userImage_);
    bindings.outlet("userImageFrame", userImageFrame_);
    bindings.outlet("nameLabel", nameLabel_);
    bindings.outlet("locationLabel", locationLabel_);
    bindings.outlet("numPostsLabel", numPostsLabel_);
    bindings.outlet("numFollowersLabel", numFollowersLabel_);
    bindings.outlet("numFollowingLabel", numFollowingLabel_);
    bindings.outlet("postsLabel", postsLabel_);
    bindings.outlet("followersLabel", followersLabel_);
    bindings.outlet("followingLabel", followingLabel_);
    bindings.outlet("numPostsButton", numPostsButton_);
    bindings.outlet("numFollowersButton", numFollowersButton_);
    bindings.outlet("numFollowingButton", numFollowingButton_);
    bindings.outlet("facebookConnectButton", facebookConnectButton_);
    bindings.outlet("twitterConnectButton", twitterConnectButton_);
    bindings.outlet("loginButton", loginButton_);
    bindings.outlet("signUpButton", signUpButton_);
    bindings.outlet("activityView", activityView_);
    bindings.outlet("anonymousView", anonymousView_);
    bindings.outlet("anonymousInvitationLabel", anonymousInvitationLabel_);
    bindings.outlet("signUpAnonymousView", signUpAnonymousView_);
    bindings.outlet("signUpAnonymousInvitationLabel", signUpAnonymousInvitationLabel_);
    bindings.outlet("profileButton", profileButton_);
    bindings.outlet("profileScrollView", profileScrollView_);
    bindings.outlet("profileScrollViewTopSpaceConstraint", profileScrollViewTopSpaceConstraint_);
    bindings.outlet("commandsTableTopSpaceConstraint", commandsTableTopSpaceConstraint_);
    bindings.outlet("profileOverlayImageBottomSpaceConstraint", profileOverlayImageBottomSpaceConstraint_);
    bindings.outlet("profileOverlayShadeBottomSpaceConstraint", profileOverlayShadeBottomSpaceConstraint_);
    bindings.action("profileButtonClicked:", this, &VelkoraPanelView::profileButtonClicked);
}

// ---- Set-up

void VelkoraPanelView::myInitAsMenu(bool menuMode) {
    // These samples are never shown. Only their frame heights feed heightForRowAtIndexPath. The
    // deals sample is null when no maker is registered, and deals rows then get the plain height.
    defaultPanelAppDealsCellSample_ = makeAppDealsCell();
    defaultPanelCellSample_ = VelkoraPanelViewCell::initFromNib();
    if (userImage_) {
        userImage_->layer().setCornerRadius(7.0);
        userImage_->layer().setMasksToBounds(true);
    }
    if (nameLabel_) nameLabel_->setTextColor(panel_view_detail::leadingColourReadableOnHeader());
    // A person taps their own photo or name to see their profile: both do what the profile button does.
    for (ui::View* own : {static_cast<ui::View*>(userImage_.get()), static_cast<ui::View*>(nameLabel_.get())}) {
        if (!own) continue;
        own->setUserInteractionEnabled(true);
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addTarget(sharedAs<VelkoraPanelView>(), &VelkoraPanelView::ownPhotoOrNameTapped);
        own->addGestureRecognizer(tap);
    }
    isMenuMode_ = menuMode;
    // Rows and their indexes are built before the table gets its data source, so any reload the
    // table starts already sees them.
    initFeaturesNew();
    if (commandsTable_) {
        auto self = sharedAs<VelkoraPanelView>();
        // The panel serves as both the table's data source and its delegate.
        commandsTable_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
        commandsTable_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    }
    styleHeader();
    // Observers are registered after the indexes exist, so the index check in the first badge
    // notification sees real row positions.
    observeRepositories();
    reloadRows();
}

void VelkoraPanelView::observeRepositories() {
    // Each handler captures only this weak pointer, so the observers never keep the panel alive.
    // The lambda `on` captures locals by reference, but it runs only within this function.
    std::weak_ptr<VelkoraPanelView> weak = sharedAs<VelkoraPanelView>();
    auto on = [&](const char* name, const void* object, auto handler) {
        observers_.emplace_back(name, object, [weak, handler](const foundation::Notification& n) {
            if (auto self = weak.lock()) handler(*self, n);
        });
    };
    // The three repositories' notifications are matched by sender object. A nullptr sender below
    // means any sender.
    const void* chats = &VelkoraChatsRepository::instance();
    const void* topics = &VelkoraChatRoomsTopicsRepository::instance();
    const void* feed = &VelkoraFeedMessagesRepository::instance();
    // The second argument is a feature id (1 messages, 2 chat rooms, 0 feed, 3 find friends) that
    // goes out in the badge-changed notification. The index only gates the call: when the row is
    // not shown, nothing reloads and nothing is posted.
    auto inbox = [](VelkoraPanelView& p, const foundation::Notification&) { p.setBadge(p.inboxCommandIdx_, 1); };
    auto blog = [](VelkoraPanelView& p, const foundation::Notification&) { p.setBadge(p.blogCommandIdx_, 2); };
    auto feeds = [](VelkoraPanelView& p, const foundation::Notification&) { p.setBadge(p.feedCommandIdx_, 0); };
    on("VelkoraNewMessagesNotification", chats,
       [](VelkoraPanelView& p, const foundation::Notification& n) { p.gotNewMessages(n); });
    on("VelkoraMessagesViewedNotification", chats, inbox);
    on("VelkoraMessagesGotChats", chats, inbox);
    on("VelkoraChatRoomsGotTopicsNotification", topics, blog);
    on("VelkoraChatRoomsNewTopicsNotification", topics, blog);
    on("VelkoraChatRoomsTopicCommentsViewedNotification", topics, blog);
    on("VelkoraNewFeedMessagesNotification", feed, feeds);
    on("VelkoraFeedMessagesViewedNotification", feed, feeds);
    on("VelkoraMessagesGotFeed", feed, feeds);
    // New app data or an edit to the user's info rebuilds every row from the feature list.
    auto rebuild = [](VelkoraPanelView& p, const foundation::Notification&) { p.recreateSideBar(); };
    on("VelkoraAppDataReceived", nullptr, rebuild);
    on("VelkoraUserInfoModifiedByUser", nullptr, rebuild);
    // A follow from any screen changes the number of friends not followed.
    on("VelkoraChangedFollowingNotification", nullptr,
       [](VelkoraPanelView& p, const foundation::Notification&) { p.setBadge(p.findFriendsCommandIdx_, 3); });
}

void VelkoraPanelView::gotNewMessages(const foundation::Notification& n) {
    const auto& info = n.userInfo;
    // The inbox refreshes only if the notification reports a non-zero newUsers count or a
    // non-empty messages or users list. A missing newUsers reads as 0, and, for example, 0 with
    // both lists empty returns early.
    bool anything = info["newUsers"].int32Or(0) != 0 || info["messages"].size() > 0 || info["users"].size() > 0;
    if (!anything) return;
    setBadge(inboxCommandIdx_, 1);
}

// The row reads its badge from what it counts whenever it is drawn; this redraws it and tells the host.
void VelkoraPanelView::setBadge(int index, uint32_t featureId) {
    // An index of -1 (row not shown) or one past the end stops here.
    if (index < 0 || size_t(index) >= commands_.size()) return;
    // The reload redraws every row, and the cells read each badge again from its source.
    reloadRows();
    sendBadgeNumberChangeNotificationForFeature(featureId);
}

void VelkoraPanelView::sendBadgeNumberChangeNotificationForFeature(uint32_t featureId) {
    // tabId is always present; tabName is added only when the registry knows a name for the id.
    // The notification is posted with no sender object.
    foundation::Dictionary info{{"tabId", foundation::Value(int(featureId))}};
    if (auto name = VelkoraFeatureRegistry::featureNameById(featureId)) info.set("tabName", foundation::Value(*name));
    foundation::NotificationCenter::defaultCenter().post("VelkoraBadgeNumberChangedNotification", nullptr,
                                                         foundation::Value(std::move(info)));
}

// Rows with a badge source add their live count; other rows add their fixed number, which defaults
// to 0. For example, inbox 3, feed 2 and radar 5 give 5.
int32_t VelkoraPanelView::totalBadges() const {
    int32_t total = 0;
    for (auto& c : commands_)
        if (c->commandId() != "radar") total += c->badgeNumber();
    return total;
}

// ---- Rows

std::shared_ptr<VelkoraPanelCommand> VelkoraPanelView::makeCommand(const std::string& name, int32_t featureId) const {
    auto command = std::make_shared<VelkoraPanelCommand>();
    command->setCommandId(name);
    // Each row copies the panel's delegate at build time, so the delegate must be set before the
    // rows are built.
    command->setDelegate(delegate_);
    command->setIsCustom(false);
    command->setFeatureId(featureId);
    // A rebuilt row shows what its feature counts at once, as the row it replaces did.
    if (featureId >= 0 && featureId <= 4)
        command->setBadgeSource(
            [featureId] { return VelkoraAgentInternal::countedBadgeNumber(static_cast<uint32_t>(featureId)); });
    return command;
}

bool VelkoraPanelView::finishKnownCommand(VelkoraPanelCommand& command,
                                          const std::optional<std::string>& serverTitle) const {
    // Returns false for an id the table lacks and leaves the row untouched.
    const auto* known = knownFeature(command.featureId());
    if (!known) return false;
    // The server's feature name serves as the fallback title. localizedTitleOf ignores the comment
    // argument.
    command.setTitle(localizedTitleOf(known->key, known->comment, serverTitle));
    command.setIcon(ui::Image::named(known->icon));
    command.setUseBadge2(known->useBadge2);
    command.setSelector(known->selector);
    return true;
}

void VelkoraPanelView::reindexRows() {
    // Every index is reset to -1, then the rows are walked in order, so the last row of a feature
    // wins. For example, rows [feed, apps, messages] give feed 0, inbox 2, and -1 for the rest.
    for (auto& f : VelkoraPanelViewFeatures::table())
        if (f.index) this->*f.index = -1;
    for (size_t i = 0; i < commands_.size(); ++i) {
        const auto* known = knownFeature(commands_[i]->featureId());
        if (known && known->index) this->*known->index = int(i);
    }
}

void VelkoraPanelView::initFeaturesNew() {
    // Rebuilds all rows from scratch, in the order of the configured feature list.
    commands_.clear();
    for (const auto& entry : VelkoraAppSettings::appFeatures()) {
        if (!entry) continue;
        // A missing feature id becomes an empty name, used both as the command id and inside the
        // custom row's keys.
        std::string name = entry->featureId().value_or("");
        auto command = makeCommand(name, VelkoraFeatureRegistry::featureIdByName(entry->featureId()));
        // The deals row is dropped here when it is not showable; updateAppDeals may insert it
        // later.
        if (command->featureId() == 101 && !isDealsRowShowable()) {
            foundation::Log::line("Velkora - No apps yet, or feature disabled - no use in showing this side-bar item");
            continue;
        }
        if (finishKnownCommand(*command, entry->featureName())) {
            commands_.push_back(std::move(command));
        } else if (entry->isCustom()) {
            command->setIcon(ui::Image::named("VelImg_" + entry->featureIcon().value_or("") + ".png"));
            command->setTitle(
                localizedTitleOf("velkora_text_" + name + "_tab_title", "Custom Button", entry->featureName()));
            command->setSelector(&VelkoraPanelViewDelegate::customFeatureClicked);
            command->setIsCustom(true);
            commands_.push_back(std::move(command));
        } else {
            // An entry that is neither known nor custom is logged and makes no row.
            foundation::Log::line("Velkora - Unknown internal feature: %@, %@", name,
                                  entry->featureName().value_or("(null)"));
        }
    }
    // Indexes are recomputed once, after the whole list is built.
    reindexRows();
}

std::optional<std::string> VelkoraPanelView::localizedTitleOf(const std::string& key, const std::string& /*comment*/,
                                                              const std::optional<std::string>& serverDefault) const {
    auto data = VelkoraAgentInternal::appDataOfInstance();
    // Without app data, or when the app data does not ask to override strings, the server's name
    // is returned, which may be empty.
    if (!data || !data->overrideStrings()) return serverDefault;
    std::string host = foundation::Bundle::main().localizedString(key, "Localizable");
    // A lookup in the host's Localizable table that returns the key itself counts as missing. The
    // default table is then tried, and its answer is returned as it is.
    if (host != key) return host;
    return foundation::Bundle::main().localizedString(key);
}

void VelkoraPanelView::refreshAppDealsView() {
    // With sidebar ads disabled the rows are left as they are, but they are still reloaded.
    if (!appDealsDisabled()) updateAppDeals();
    reloadRows();
}

void VelkoraPanelView::updateAppDeals() {
    // The position counts rows, so entries that made no row (unknown names) do not shift it away from
    // the row already shown; and at most one promoted-applications row exists.
    size_t position = 0;
    for (const auto& entry : VelkoraAppSettings::appFeatures()) {
        if (!entry) continue;
        int32_t id = VelkoraFeatureRegistry::featureIdByName(entry->featureId());
        if (id == 101) {
            // With no deals the entry is skipped without advancing the position, and any deals row
            // already shown stays.
            if (VelkoraAppDealsRepository::instance().appDeals().empty()) {
                foundation::Log::line("Velkora - No apps yet, no use in showing this cell");
                continue;
            }
            auto row = makeCommand(entry->featureId().value_or(""), 101);
            finishKnownCommand(*row, entry->featureName());
            auto shown =
                std::find_if(commands_.begin(), commands_.end(), [](auto& c) { return c->featureId() == 101; });
            // A deals row already shown is replaced in place by the fresh one and keeps its
            // position. Otherwise the new row is inserted at the position, or appended when the
            // position lies past the end.
            if (shown != commands_.end()) {
                *shown = row;
            } else if (position < commands_.size()) {
                commands_.insert(commands_.begin() + long(position), row);
            } else {
                commands_.push_back(row);
            }
            // If the list names the deals feature twice, the second entry finds the first one's
            // row and replaces it, so at most one deals row exists.
            ++position;
            continue;
        }
        // Only entries that initFeaturesNew turns into rows advance the position: known ids and
        // custom entries.
        if (knownFeature(id) || entry->isCustom()) ++position;
    }
    // An insertion shifts the later rows, so the indexes are recomputed from the rows.
    reindexRows();
}

void VelkoraPanelView::refreshRadarBadge() {
    // When the radar row is not shown, nothing happens. Otherwise the reload makes its cell read
    // the live count again.
    if (radarCommandIdx_ < 0 || size_t(radarCommandIdx_) >= commands_.size()) return;
    reloadRows();
}

void VelkoraPanelView::refreshFindFriendsBadge() {
    // Uses the same gate as refreshRadarBadge, applied to the find-friends row.
    if (findFriendsCommandIdx_ < 0 || size_t(findFriendsCommandIdx_) >= commands_.size()) return;
    reloadRows();
}

void VelkoraPanelView::recreateSideBar() {
    initFeaturesNew();
    // The header colour is read again too, since a rebuild follows new app data or a user-info
    // change.
    if (nameLabel_) nameLabel_->setTextColor(panel_view_detail::leadingColourReadableOnHeader());
    reloadRows();
}

// ---- Table

void VelkoraPanelView::reloadRows() {
    // Without a table, neither the rows nor the fade are updated.
    if (!commandsTable_) return;
    commandsTable_->reloadData();
    // The fade is updated after the reload because the content height may have changed.
    updateListEdgeFade();
}

void VelkoraPanelView::layoutSubviews() {
    // The base layout runs first so that the table's frame is final before the fade is placed.
    ui::View::layoutSubviews();
    updateListEdgeFade();
}

void VelkoraPanelView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Scrolls of any other scroll view are ignored.
    if (&scrollView == commandsTable_.get()) updateListEdgeFade();
}

void VelkoraPanelView::updateListEdgeFade() {
    // The fade is placed in the table's superview, so there is nothing to do until the table has
    // one.
    if (!commandsTable_ || !commandsTable_->superview()) return;
    // Created once, on first use. It takes no touches, so taps pass through to the rows beneath
    // it.
    if (!listEdgeFade_) {
        auto fade = std::make_shared<panel_view_detail::VelkoraPanelListEdgeFadeView>();
        fade->setUserInteractionEnabled(false);
        fade->setOpaque(false);
        fade->setBackgroundColor(ui::Color::clear());
        listEdgeFade_ = fade;
    }
    // Kept directly above the table in the table's superview, and inserted again if the table has
    // moved to a different superview.
    if (listEdgeFade_->superview() != commandsTable_->superview())
        commandsTable_->superview()->insertSubviewAbove(listEdgeFade_, commandsTable_.get());
    if (auto fade = std::dynamic_pointer_cast<panel_view_detail::VelkoraPanelListEdgeFadeView>(listEdgeFade_)) {
        // The shade takes the background view's colour when it is not clear, so the fade blends
        // into the panel. Otherwise it keeps its previous colour.
        if (backgroundImageView_ && !backgroundImageView_->backgroundColor().isClear())
            fade->setShadeColor(backgroundImageView_->backgroundColor());
    }
    const ui::Rect table = commandsTable_->frame();
    // The fade's height is capped at the table's height: for a 30-point table, the fade covers all
    // of it.
    const double height =
        std::min(panel_view_detail::kListEdgeFadeHeight + panel_view_detail::kListEdgeSolidHeight, table.height());
    listEdgeFade_->setFrame({table.minX(), table.maxY() - height, table.width(), height});
    // Shown only while some of the list lies below its visible part.
    const double below = commandsTable_->contentSize().height - commandsTable_->contentOffset().y -
                         commandsTable_->bounds().height();
    listEdgeFade_->setHidden(below <= 0.5);
}

std::shared_ptr<ui::TableViewCell> VelkoraPanelView::makeAppDealsCell() const {
    // Until the promoted-applications cell is part of the build, the plain row shows its title and icon.
    auto& registry = VelkoraScreenRegistry::instance();
    // With no registered maker this returns null, and cellForRowAtIndexPath falls back to the
    // plain cell.
    if (!registry.hasObject(VelkoraPanelRowCell::kAppDealsRowMaker)) return nullptr;
    auto cell = registry.makeObject<ui::TableViewCell>(VelkoraPanelRowCell::kAppDealsRowMaker);
    // Setting the reuse identifier lets later deals rows find this cell through dequeue.
    if (cell) cell->setReuseIdentifier(kAppDealsReuseIdentifier);
    return cell;
}

int VelkoraPanelView::numberOfRowsInSection(ui::TableView& /*table*/, int /*section*/) {
    return int(commands_.size());
}

ui::TableViewCellPtr VelkoraPanelView::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    // A row outside commands_ gets no cell.
    if (indexPath.row < 0 || size_t(indexPath.row) >= commands_.size()) return nullptr;
    const auto& command = commands_[size_t(indexPath.row)];
    // Tells the cell whether it is the final row.
    bool isLast = size_t(indexPath.row) + 1 == commands_.size();
    ui::TableViewCellPtr cell;
    // The deals cell is chosen by the command id "apps", not by the feature id.
    if (command->commandId() == "apps") {
        cell = table.dequeueReusableCellWithIdentifier(kAppDealsReuseIdentifier);
        if (!cell) cell = makeAppDealsCell();
    }
    if (!cell) cell = table.dequeueReusableCellWithIdentifier(VelkoraPanelViewCell::kReuseIdentifier);
    if (!cell) cell = VelkoraPanelViewCell::initFromNib();
    // Last fallback when the nib loads nothing: a plain platform cell that receives no row data.
    if (!cell)
        return ui::TableViewCell::create(ui::TableViewCellStyle::Default, VelkoraPanelViewCell::kReuseIdentifier);
    // Only cells that are VelkoraPanelRowCell receive the command.
    if (auto* row = dynamic_cast<VelkoraPanelRowCell*>(cell.get())) row->updateData(command, isLast);
    return cell;
}

void VelkoraPanelView::willDisplayCell(ui::TableView& /*table*/, ui::TableViewCell& cell,
                                       const ui::IndexPath& /*indexPath*/) {
    // Cells are drawn on a clear background so the panel's own background shows through.
    cell.setBackgroundColor(ui::Color::clear());
}

double VelkoraPanelView::heightForRowAtIndexPath(ui::TableView& /*table*/, const ui::IndexPath& indexPath) {
    bool deals = size_t(indexPath.row) < commands_.size() && commands_[size_t(indexPath.row)]->commandId() == "apps";
    if (deals && defaultPanelAppDealsCellSample_) return defaultPanelAppDealsCellSample_->frame().size.height;
    // Row heights come from the sample cells, or 44 when no plain sample exists.
    return defaultPanelCellSample_ ? defaultPanelCellSample_->frame().size.height : 44;
}

std::optional<ui::IndexPath> VelkoraPanelView::willSelectRowAtIndexPath(ui::TableView& /*table*/,
                                                                        const ui::IndexPath& indexPath) {
    // Deals rows cannot be selected; returning nullopt cancels the selection.
    if (size_t(indexPath.row) < commands_.size() && commands_[size_t(indexPath.row)]->commandId() == "apps")
        return std::nullopt;
    return indexPath;
}

void VelkoraPanelView::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    if (size_t(indexPath.row) < commands_.size()) {
        auto command = commands_[size_t(indexPath.row)];
        // Custom rows pass their command id and other rows pass their title; a missing value
        // becomes an empty string.
        std::string argument = (command->isCustom() ? command->commandId() : command->title()).value_or("");
        auto delegate = command->delegate();
        // If the delegate is gone or the row has no selector (More Apps), nothing is called. The
        // pointer-to-member call dispatches virtually to the delegate's override.
        if (delegate && command->selector()) ((*delegate).*(command->selector()))(argument);
    }
    // The row is deselected with animation whether or not a call was made.
    table.deselectRowAtIndexPath(indexPath, true);
}

} // namespace velkora
