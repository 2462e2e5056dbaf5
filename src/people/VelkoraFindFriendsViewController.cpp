/*
 * Shows a person's Facebook and Twitter friends in two table sections, each under an invite
 * header, with a follow or unfollow button on every row. Both lists are copied from the shared
 * VelkoraSNFriendsRepository by rebuildLists, which drops null entries, sorts them by full name
 * and refreshes the headers, so every method reading the lists can rely on non-null users. Unless
 * a section is opened in full, it stops at kRowsBeforeMore rows, the last of which becomes a
 * "more" row. Text in the filter field replaces both sections with one merged, sorted result.
 * Connecting a network from its header empties its stored list and starts a fetcher whose pages
 * are merged back without duplicates, while cells report follow taps through a weak delegate and a
 * following notification redraws the affected rows.
 */
#include "people/VelkoraFindFriendsViewController.h"

#include <algorithm>
#include <unordered_set>

#include "data/VelkoraAppSettings.h"
#include "data/VelkoraSNFriendsRepository.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUtils.h"
#include "platform/foundation/TextFolding.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraSidebarClasses.h"

namespace velkora {

namespace friends {

// Computes each user's full name and id once, then sorts by a UTF-16 comparison of names, with the
// id breaking ties; a missing id counts as an empty string. For example, two users named "Ann Lee"
// with ids "b" and "a" come out as "a" then "b".
void sortByFullName(std::vector<VelkoraUserPtr>& users) {
    struct Keyed {
        std::string name;
        std::string id;
        VelkoraUserPtr user;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(users.size());
    // Null users get no key and are not written back, so the list can come out shorter than it
    // went in.
    for (auto& u : users)
        if (u) keyed.push_back({VelkoraUserDetailsDisplayer::nameFull(u.get()), u->userId().value_or(""), u});
    // A stable sort keeps entries with equal name and id in their input order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int c = foundation::compareUtf16(a.name, b.name);
        return c != 0 ? c < 0 : a.id < b.id;
    });
    users.clear();
    for (auto& k : keyed)
        users.push_back(std::move(k.user));
}

// Appends each user whose id is neither already in the list nor earlier in this batch, and returns
// how many were added. Users without an id are always appended, since there is nothing to match
// them on. For example, list ids {1, 2} and users {2, 3, 3, null} add only the first 3 and return
// 1.
size_t addOnce(std::vector<VelkoraUserPtr>& list, const std::vector<VelkoraUserPtr>& users) {
    std::unordered_set<std::string> held;
    for (const auto& u : list)
        if (u && u->userId()) held.insert(*u->userId());
    size_t added = 0;
    for (const auto& u : users) {
        if (!u) continue;
        // A failed insert means the id was already seen, either in the list or earlier in this
        // same batch.
        if (u->userId() && !held.insert(*u->userId()).second) continue;
        list.push_back(u);
        ++added;
    }
    return added;
}

} // namespace friends

// ---- the cell

std::shared_ptr<VelkoraFindFriendsCell>
VelkoraFindFriendsCell::initFromNib(std::weak_ptr<VelkoraFindFriendsCellDelegate> d) {
    // The friends view classes must be registered before loading, or the loader cannot build this
    // cell type.
    friends::registerFriendsViewClasses();
    auto cell =
        std::dynamic_pointer_cast<VelkoraFindFriendsCell>(ui::InterfaceLoader::instance().loadFirstObject(kInterface));
    // Null when the interface's first object is missing or is not this cell type.
    if (!cell) return nullptr;
    // Held weakly, so the cell does not keep its screen alive; every callback locks it first and
    // does nothing if the screen is gone.
    cell->delegate_ = std::move(d);
    // Styling runs once per cell built from the interface, not on reuse.
    cell->setUp();
    return cell;
}

void VelkoraFindFriendsCell::setUp() {
    friends::styleFriendRow(*this, nameLabel_.get(), userPhoto_.get());
    if (followButton_) followButton_->setTitle(profiles::text("velkora_text_follow_button"));
    if (unfollowButton_) unfollowButton_->setTitle(profiles::text("velkora_text_following_button"));
    // The interface's own text for the more label wins; the profile text fills it only when left
    // empty.
    if (moreLabel_ && moreLabel_->text().empty()) moreLabel_->setText(profiles::text("velkora_text_more_friends"));
    auto selected = friends::giveSelectedBackground(*this);
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeTableCellTitleLabel(nameLabel_.get(), kScreenId);
    // Both the row styling and the selected background come from the same screen id as the screen
    // itself.
    style.customizeTableCellSelectedBackgroundView(selected.get(), kScreenId);
    style.customizeTableCellDescriptionLabel(numFollowersLabel_.get(), kScreenId);
    style.customizeTableCellMoreLabel(moreLabel_.get(), kScreenId);
    style.customizeTableCellMoreImageView(moreImage_.get(), kScreenId);
    style.customizeUserPhotoFrameImage(userFrameView_.get(), kScreenId);
    style.customizeTableCellFollowButton(followButton_.get(), kScreenId);
    style.customizeTableCellFollowButton(unfollowButton_.get(), kScreenId);
}

// One cell serves both user rows and the more row: true shows the user's views and hides the more
// label and image, false does the reverse. The follow buttons are left to the callers.
void VelkoraFindFriendsCell::showUserViews(bool user) {
    for (ui::View* v : std::initializer_list<ui::View*>{moreLabel_.get(), moreImage_.get()})
        if (v) v->setHidden(user);
    for (ui::View* v : std::initializer_list<ui::View*>{nameLabel_.get(), numFollowersLabel_.get(), userPhoto_.get(),
                                                        userFrameView_.get(), showProfileButton_.get()})
        if (v) v->setHidden(!user);
}

// Resets showMoreButton_ first, because a reused cell may have been the more row. The buttons are
// set before the null check, so a null user still shows the follow button.
void VelkoraFindFriendsCell::updateDataWithUser(VelkoraUserPtr user) {
    user_ = std::move(user);
    showMoreButton_ = false;
    showUserViews(true);
    updateCellButtons();
    if (!user_) return;
    if (nameLabel_) nameLabel_->setText(VelkoraUserDetailsDisplayer::nameWithInitial(user_.get()));
    // Exactly one follower uses the singular text; any other count, zero included, uses the
    // numbered text.
    if (numFollowersLabel_)
        numFollowersLabel_->setText(
            user_->numFollowers() == 1
                ? profiles::text("velkora_text_one_follower")
                : friends::textWithNumber("velkora_text_number_of_followers", user_->numFollowers()));
    if (userPhoto_) profiles::showUserPhoto(*userPhoto_, user_);
}

// Clearing the user makes a tap on this row open the section rather than a profile, and both
// follow buttons are hidden.
void VelkoraFindFriendsCell::updateCellToMore() {
    user_.reset();
    showMoreButton_ = true;
    showUserViews(false);
    if (followButton_) followButton_->setHidden(true);
    if (unfollowButton_) unfollowButton_->setHidden(true);
}

// Exactly one of the two buttons is visible and enabled, chosen by the user's favorite flag. A
// cell without a user counts as not followed.
void VelkoraFindFriendsCell::updateCellButtons() {
    const bool followed = user_ && user_->isFavorite();
    if (followButton_) {
        followButton_->setHidden(followed);
        followButton_->setEnabled(!followed);
    }
    if (unfollowButton_) {
        unfollowButton_->setHidden(!followed);
        unfollowButton_->setEnabled(followed);
    }
}

void VelkoraFindFriendsCell::followTapped(ui::Control*) {
    // One tap, one request: the button stays off until the answer redraws the row.
    if (followButton_) followButton_->setEnabled(false);
    // With no delegate left, the button stays disabled until the row is redrawn.
    if (auto d = delegate_.lock()) d->followUserTapped(*this);
}

void VelkoraFindFriendsCell::unfollowTapped(ui::Control*) {
    if (unfollowButton_) unfollowButton_->setEnabled(false);
    if (auto d = delegate_.lock()) d->unfollowUserTapped(*this);
}

void VelkoraFindFriendsCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    auto d = delegate_.lock();
    // With no delegate, the row is laid out as if the screen were opened as a feature.
    friends::layoutCellAcrossScreen(*this, d ? d->isOpenedAsFeature() : true);
}

// The names must match the outlet and action names in the cell's interface.
void VelkoraFindFriendsCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("nameLabel", nameLabel_);
    b.outlet("numFollowersLabel", numFollowersLabel_);
    b.outlet("userFrameView", userFrameView_);
    b.outlet("userPhoto", userPhoto_);
    b.outlet("followButton", followButton_);
    b.outlet("unfollowButton", unfollowButton_);
    b.outlet("showProfileButton", showProfileButton_);
    b.outlet("moreImage", moreImage_);
    b.outlet("moreLabel", moreLabel_);
    b.action("followTapped:", this, &VelkoraFindFriendsCell::followTapped);
    b.action("unfollowTapped:", this, &VelkoraFindFriendsCell::unfollowTapped);
}

// ---- the screen

std::shared_ptr<VelkoraFindFriendsViewController> VelkoraFindFriendsViewController::create() {
    auto screen = std::shared_ptr<VelkoraFindFriendsViewController>(new VelkoraFindFriendsViewController());
    // Headers are built only after the screen is held by its shared pointer, because buildHeaders
    // hands the screen to them as their delegate through sharedAs.
    screen->buildHeaders();
    return screen;
}

VelkoraFindFriendsViewController::VelkoraFindFriendsViewController() : VelkoraGeneralFeatureViewController(kInterface) {
    friends::registerFriendsViewClasses();
    facebookList_.reserve(20);
    twitterList_.reserve(20);
}

VelkoraFindFriendsViewController::~VelkoraFindFriendsViewController() {
    // Stops server answers reaching a screen that is being destroyed.
    VelkoraServerApi::clearUserDelegate(this);
    friends::detachTable(friendsTable_.get());
}

// Builds both headers from the same interface with follow-all and connect hidden. Connect then
// shows only for a network the user info does not report as connected, and also when there is no
// user info at all.
void VelkoraFindFriendsViewController::buildHeaders() {
    auto info = VelkoraAgentInternal::instance().userInfo();
    auto self = std::static_pointer_cast<VelkoraInviteHeaderViewDelegate>(sharedAs<VelkoraFindFriendsViewController>());
    auto header = [&](const char* key, bool connectedNetwork) {
        auto h = VelkoraInviteHeaderView::create();
        h->setStyleScreenIdentifier(kScreenId);
        h->setDelegate(self);
        h->loadNib();
        if (h->followAllButton()) h->followAllButton()->setHidden(true);
        if (h->headerLabel()) h->headerLabel()->setText(profiles::text(key));
        if (h->connectButton()) h->connectButton()->setHidden(true);
        if (!connectedNetwork) showConnect(*h, true);
        return h;
    };
    facebookHeaderView_ = header("velkora_text_facebook_friends_title", info && info->isFacebookConnected());
    twitterHeaderView_ = header("velkora_text_twitter_friends", info && info->isTwitterConnected());
}

void VelkoraFindFriendsViewController::showConnect(VelkoraInviteHeaderView& header, bool show) {
    auto button = header.connectButton();
    // The guard matters because the constraint change below is relative. Showing twice would widen
    // the title's trailing space twice. With a button 80 wide and a constant of 8, showing gives
    // 88 and hiding gives 8 again.
    if (!button || button->isHidden() == !show) return;
    button->setHidden(!show);
    // The title gives way to the button while it shows.
    if (auto trailing = header.headerLabelTrailingSpaceConstraint())
        trailing->setConstant(trailing->constant() + (show ? 1 : -1) * button->frame().width());
}

void VelkoraFindFriendsViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("friendsTable", friendsTable_);
    b.outlet("filterText", filterText_);
    b.outlet("searchIconView", searchIconView_);
    b.outlet("findFriendsTitleLabel", findFriendsTitleLabel_);
    b.action("filterChanged:", this, &VelkoraFindFriendsViewController::filterChanged);
    b.action("filterChangedEnded:", this, &VelkoraFindFriendsViewController::filterChangedEnded);
}

void VelkoraFindFriendsViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    if (findFriendsTitleLabel_) findFriendsTitleLabel_->setText(profiles::text("velkora_text_find_friends_title"));
    auto self = sharedAs<VelkoraFindFriendsViewController>();
    if (friendsTable_) {
        // A throwaway cell, built without a delegate, exists only to read the row height from the
        // cell's interface.
        if (auto probe = VelkoraFindFriendsCell::initFromNib({})) friendsTable_->setRowHeight(probe->frame().height());
        friendsTable_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
        friendsTable_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    }
    // The lists must be filled before deciding below whether the search field appears.
    rebuildLists();
    if (filterText_) {
        friends::prepareSearchField(velkoraContentView().get(), filterText_.get(), searchIconView_);
        if ((!facebookList_.empty() || !twitterList_.empty()) && friendsTable_)
            friends::showSearchField(*friendsTable_, filterText_);
    }
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeUsersListSearchField(filterText_.get(), 1);
    style.customizeUsersListSearchIconView(searchIconView_.get(), 1);

    // Observers get a weak reference so they do not keep the screen alive.
    std::weak_ptr<VelkoraFindFriendsViewController> weak = self;
    followingObserver_ = friends::observeFollowing(weak);
    friends::observeKeyboard(weak, keyboardShowObserver_, keyboardHideObserver_);
}

// Facebook friends also drop anonymous users, while Twitter friends drop only nulls. Follow-all is
// hidden for an empty section. An active filter is run again so the merged result matches the new
// lists.
void VelkoraFindFriendsViewController::rebuildLists() {
    auto& repo = VelkoraSNFriendsRepository::instance();
    facebookList_.clear();
    for (const auto& u : repo.facebookFriends())
        if (u && !u->isAnonymous()) facebookList_.push_back(u);
    friends::sortByFullName(facebookList_);
    twitterList_.clear();
    for (const auto& u : repo.twitterFriends())
        if (u) twitterList_.push_back(u);
    friends::sortByFullName(twitterList_);
    if (facebookHeaderView_ && facebookHeaderView_->followAllButton())
        facebookHeaderView_->followAllButton()->setHidden(facebookList_.empty());
    if (twitterHeaderView_ && twitterHeaderView_->followAllButton())
        twitterHeaderView_->followAllButton()->setHidden(twitterList_.empty());
    // Friends listed under a network came through it: its section offers them, not a connection.
    if (facebookHeaderView_ && !facebookList_.empty()) showConnect(*facebookHeaderView_, false);
    if (twitterHeaderView_ && !twitterList_.empty()) showConnect(*twitterHeaderView_, false);
    if (isFiltering() && filterText_) filterContentForSearchText(filterText_->text());
}

bool VelkoraFindFriendsViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == ui::InterfaceOrientationPortrait;
}

bool VelkoraFindFriendsViewController::isFiltering() const {
    return filterText_ && !filterText_->text().empty();
}

// Any section other than 0 reads the Twitter list.
const std::vector<VelkoraUserPtr>& VelkoraFindFriendsViewController::listOf(int section) const {
    return section == 0 ? facebookList_ : twitterList_;
}

int VelkoraFindFriendsViewController::numberOfSectionsInTableView(ui::TableView&) {
    // While filtering, the table shows only the merged result as one section.
    return isFiltering() ? 1 : 2;
}

int VelkoraFindFriendsViewController::numberOfRowsInSection(ui::TableView&, int section) {
    if (isFiltering()) return static_cast<int>(mergedFilteredList_.size());
    const auto& list = listOf(section);
    const bool showAll = section == 0 ? showAllFacebook_ : showAllTwitter_;
    const int n = static_cast<int>(list.size());
    // Whenever a closed section holds at least kRowsBeforeMore users, it shows exactly that many
    // rows, and cellForRowAtIndexPath turns the last one into the more row.
    return showAll || n < kRowsBeforeMore ? n : kRowsBeforeMore;
}

ui::TableViewCellPtr VelkoraFindFriendsViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                             const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<VelkoraFindFriendsCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = VelkoraFindFriendsCell::initFromNib(
            std::static_pointer_cast<VelkoraFindFriendsCellDelegate>(sharedAs<VelkoraFindFriendsViewController>()));
        // If the interface cannot be loaded, a plain empty cell is returned so the table still
        // gets a cell.
        if (!cell) return ui::TableViewCell::create(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setReuseIdentifier(kCellIdentifier);
    }
    // A negative row is clamped to 0.
    const auto row = static_cast<size_t>(std::max(indexPath.row, 0));
    if (isFiltering()) {
        cell->updateDataWithUser(row < mergedFilteredList_.size() ? mergedFilteredList_[row] : nullptr);
        return cell;
    }
    const bool showAll = indexPath.section == 0 ? showAllFacebook_ : showAllTwitter_;
    const auto& list = listOf(indexPath.section);
    // The last row of a closed section that reached the limit becomes the more row instead of a
    // user.
    if (!showAll && list.size() >= static_cast<size_t>(kRowsBeforeMore) && row == kRowsBeforeMore - 1)
        cell->updateCellToMore();
    else
        cell->updateDataWithUser(row < list.size() ? list[row] : nullptr);
    return cell;
}

double VelkoraFindFriendsViewController::heightForHeaderInSection(ui::TableView&, int) {
    if (isFiltering()) return 0;
    // Both sections take the Facebook header's height. Headers disappear while filtering.
    return facebookHeaderView_ ? facebookHeaderView_->getHeight() : 0;
}

double VelkoraFindFriendsViewController::heightForFooterInSection(ui::TableView&, int) {
    return 0;
}

ui::ViewPtr VelkoraFindFriendsViewController::viewForHeaderInSection(ui::TableView&, int section) {
    if (isFiltering()) return nullptr;
    return section == 0 ? facebookHeaderView_ : twitterHeaderView_;
}

void VelkoraFindFriendsViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
    cell.setBackgroundColor(ui::Color::clear());
}

// A tap on the more row opens that section for good and reloads just that section, returning
// before the deselect. Any other row with a user pushes the profile feature with the user under
// "object1".
void VelkoraFindFriendsViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<VelkoraFindFriendsCell>(table.cellForRowAtIndexPath(indexPath));
    if (!cell) return;
    if (cell->showMoreButton()) {
        (indexPath.section == 0 ? showAllFacebook_ : showAllTwitter_) = true;
        table.reloadSections({indexPath.section}, ui::TableViewRowAnimation::Automatic);
        return;
    }
    if (auto user = cell->user())
        friends::pushFeature(*this, "profile",
                             foundation::Value(foundation::Dictionary{{"object1", foundation::Value::object(user)}}));
    table.deselectRowAtIndexPath(indexPath, true);
}

void VelkoraFindFriendsViewController::filterChanged(ui::Control*) {
    // Emptied text leaves the merged list as it was, but isFiltering then keeps it unused.
    if (isFiltering()) filterContentForSearchText(filterText_->text());
    if (friendsTable_) friendsTable_->reloadData();
}

// Folds the search text and each user's first and last names, and keeps a user when either name
// alone contains the folded text. Both lists are scanned in order and the result is sorted by full
// name.
void VelkoraFindFriendsViewController::filterContentForSearchText(const std::string& text) {
    const std::string needle = foundation::foldForSearch(text);
    mergedFilteredList_.clear();
    for (const auto* list : {&facebookList_, &twitterList_})
        for (const auto& u : *list)
            if (foundation::containsFolded(foundation::foldForSearch(u->firstName().value_or("")), needle) ||
                foundation::containsFolded(foundation::foldForSearch(u->lastName().value_or("")), needle))
                mergedFilteredList_.push_back(u);
    friends::sortByFullName(mergedFilteredList_);
}

// Bound to the interface's end-of-editing action; there is nothing to do on end.
void VelkoraFindFriendsViewController::filterChangedEnded(ui::Control*) {}

void VelkoraFindFriendsViewController::cancelTapped(ui::Control*) {
    dismissViewController(true);
}

void VelkoraFindFriendsViewController::keyboardWillShow(const foundation::Notification&) {
    // A tap anywhere ends editing while the keyboard is up, and the table is fitted above the
    // keyboard.
    friends::addEndEditingTap(view(), keyboardTap_);
    friends::fitListToKeyboard(friendsTable_.get(), true);
}

void VelkoraFindFriendsViewController::keyboardWillHide(const foundation::Notification&) {
    // viewIfLoaded is used because the keyboard can hide after the view has gone.
    friends::removeEndEditingTap(viewIfLoaded().get(), keyboardTap_);
    friends::fitListToKeyboard(friendsTable_.get(), false);
}

void VelkoraFindFriendsViewController::followUserTapped(VelkoraFindFriendsCell& cell) {
    // Remembered so followingDidChanged can redraw just this user's visible rows.
    tappedUser_ = cell.user();
    if (tappedUser_) VelkoraServerApi::addFollowing(tappedUser_);
}

void VelkoraFindFriendsViewController::unfollowUserTapped(VelkoraFindFriendsCell& cell) {
    tappedUser_ = cell.user();
    if (tappedUser_) VelkoraServerApi::removeFollowing(tappedUser_);
}

bool VelkoraFindFriendsViewController::isOpenedAsFeature() {
    auto d = featureTabDelegate();
    return d ? d->isOpenedAsFeature() : true;
}

void VelkoraFindFriendsViewController::followAllTapped(VelkoraInviteHeaderView& header) {
    // A header other than the Facebook one maps to the Twitter list.
    const auto& list = &header == facebookHeaderView_.get() ? facebookList_ : twitterList_;
    // A copy: answers may arrive while the requests go out.
    const std::vector<VelkoraUserPtr> users = list;
    for (const auto& u : users)
        VelkoraServerApi::addFollowing(u);
}

void VelkoraFindFriendsViewController::connectTapped(VelkoraInviteHeaderView& header) {
    // The Facebook header passes 2 and any other passes 3; connected reads 2 as Facebook.
    const int32_t method = &header == facebookHeaderView_.get() ? 2 : 3;
    // The connector is made once and captures the screen weakly, so a late answer after the screen
    // is gone does nothing.
    if (!connect_) {
        std::weak_ptr<VelkoraFindFriendsViewController> weak = sharedAs<VelkoraFindFriendsViewController>();
        connect_ = friends::NetworkConnect::create([weak](int32_t m) {
            if (auto self = weak.lock()) self->connected(m);
        });
    }
    connect_->connect(method, view().get());
}

// Hides the header's connect button and empties that network's stored friends, so the fetched
// pages start from nothing. It then rebuilds the lists, starts the network's fetcher (made once
// with code 0 for Facebook or 1 for Twitter) and reloads the table.
void VelkoraFindFriendsViewController::connected(int32_t method) {
    const bool facebook = method == 2;
    auto& header = facebook ? facebookHeaderView_ : twitterHeaderView_;
    if (header) {
        if (header->followAllButton()) header->followAllButton()->setHidden(false);
        showConnect(*header, false);
    }
    auto& repo = VelkoraSNFriendsRepository::instance();
    auto& fetcher = facebook ? facebookFetcher_ : twitterFetcher_;
    if (facebook)
        repo.setFacebookFriends({});
    else
        repo.setTwitterFriends({});
    rebuildLists();
    // rebuildLists hid follow-all because the list was just emptied; it is shown again while
    // friends load.
    if (header && header->followAllButton()) header->followAllButton()->setHidden(false);
    if (!fetcher) {
        fetcher = VelkoraSNUserFetcher::create();
        fetcher->setSocialNetwork(facebook ? 0 : 1);
    }
    fetcher->loadUsersWithDelegate(
        std::static_pointer_cast<VelkoraUsersFetcherDelegate>(sharedAs<VelkoraFindFriendsViewController>()));
    if (friendsTable_) friendsTable_->reloadData();
}

// Merges each page from either network's fetcher into the repository without duplicates, rebuilds,
// and shows the search field once any friend is listed. Other fetchers only cause a reload.
void VelkoraFindFriendsViewController::handleNewData(VelkoraUsersFetcher& fetcher) {
    auto& repo = VelkoraSNFriendsRepository::instance();
    if (&fetcher == facebookFetcher_.get() || &fetcher == twitterFetcher_.get()) {
        const bool facebook = &fetcher == facebookFetcher_.get();
        auto list = facebook ? repo.facebookFriends() : repo.twitterFriends();
        // Each page repeats what came before: every friend is held once.
        friends::addOnce(list, fetcher.getUsers());
        if (facebook)
            repo.setFacebookFriends(std::move(list));
        else
            repo.setTwitterFriends(std::move(list));
        rebuildLists();
        if (friendsTable_ && (!facebookList_.empty() || !twitterList_.empty()))
            friends::showSearchField(*friendsTable_, filterText_);
    }
    if (friendsTable_) friendsTable_->reloadData();
}

void VelkoraFindFriendsViewController::followingDidChanged(const foundation::Notification&) {
    // After a tap from this screen, only the visible rows of the tapped user get new buttons, and
    // the pending tap is cleared. Changes coming from elsewhere reload the whole table.
    if (tappedUser_ && friendsTable_) {
        for (const auto& visible : friendsTable_->visibleCells())
            if (auto cell = std::dynamic_pointer_cast<VelkoraFindFriendsCell>(visible))
                if (cell->user() && cell->user()->isEqual(tappedUser_)) cell->updateCellButtons();
        tappedUser_.reset();
    } else if (friendsTable_) {
        friendsTable_->reloadData();
    }
}

} // namespace velkora
