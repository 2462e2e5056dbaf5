/*
 * Shows the users a VelkoraUsersFetcher brings in a table, in the 28 sections of
 * VelkoraUserListSections, or in one section of matches while the search field holds text.
 * viewDidLoad wires the table to this controller, starts the fetch and subscribes to follow,
 * account and keyboard changes. Each handleNewData merges the page and rebuilds, and
 * viewWillAppear rebuilds again to drop newly blocked users. Follow and unfollow taps record
 * tappedUser_, which lets followingDidChanged redraw just those rows.
 * VelkoraFavoriteUserListViewController lists one user's followers or following and asks the
 * server for that user's name while it is unknown.
 */
#include "people/VelkoraUserListViewController.h"

#include "data/VelkoraUserDetailsDisplayer.h"
#include "people/VelkoraFriendsSupport.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraScreenRegistry.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraProfileSupport.h"

namespace velkora {

namespace {
// Section 0 is the index's search glyph: no row is ever drawn from it.
constexpr int kSearchGlyphSection = 0;
// Section 27 holds names not starting with "A".."Z" and matches the "#" index title.
constexpr int kOtherSection = 27;
} // namespace

std::shared_ptr<VelkoraUserListViewController>
VelkoraUserListViewController::initWithTitle(std::string title, std::shared_ptr<VelkoraUsersFetcher> fetcher) {
    // Handed out as a shared pointer: viewDidLoad passes this screen by shared pointer as the
    // table's data source and delegate and as the fetcher's delegate.
    return std::shared_ptr<VelkoraUserListViewController>(
        new VelkoraUserListViewController(std::move(title), std::move(fetcher)));
}

VelkoraUserListViewController::VelkoraUserListViewController(std::string title,
                                                             std::shared_ptr<VelkoraUsersFetcher> fetcher)
    : VelkoraGeneralFeatureViewController(kInterface), usersFetcher_(std::move(fetcher)), title_(std::move(title)) {
    profiles::registerPeopleViewClasses();
}

VelkoraUserListViewController::~VelkoraUserListViewController() {
    // Unhooks this screen from the server API, the sign-in helper and the friends support as it
    // goes.
    VelkoraServerApi::clearUserDelegate(this);
    if (signinHelper_) signinHelper_->setDelegate({});
    friends::detachTable(usersTable_.get());
}

void VelkoraUserListViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    // The outlet and action names must match the ones in the screen's interface file.
    b.outlet("usersTable", usersTable_);
    b.outlet("activityIndicatorView", activityIndicatorView_);
    b.outlet("nameTitleLabel", nameTitleLabel_);
    b.outlet("searchText", searchText_);
    b.outlet("searchIconView", searchIconView_);
    b.outlet("noUsersLabel", noUsersLabel_);
    b.action("filterChanged:", this, &VelkoraUserListViewController::filterChanged);
    b.action("filterChangedEnded:", this, &VelkoraUserListViewController::filterChangedEnded);
}

void VelkoraUserListViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    if (nameTitleLabel_) nameTitleLabel_->setText(title_);
    // Under a host's bar the list's name is the bar's title.
    if (navigationItem().title().empty()) navigationItem().setTitle(title_);
    if (searchText_ && !searchHint_.empty()) searchText_->setPlaceholder(searchHint_);
    friends::prepareSearchField(velkoraContentView().get(), searchText_.get(), searchIconView_);
    auto self = sharedAs<VelkoraUserListViewController>();
    if (usersTable_) {
        // Rows are as tall as the cell's interface file draws them.
        if (auto probe = VelkoraUserListCell::initFromNibNormalWithDelegate({}))
            usersTable_->setRowHeight(probe->frame().height());
        usersTable_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
        usersTable_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    }
    if (activityIndicatorView_) activityIndicatorView_->startAnimating();
    // The fetch starts only after the data source is set, so the first answer can reload the
    // table.
    if (usersFetcher_)
        usersFetcher_->loadUsersWithDelegate(std::static_pointer_cast<VelkoraUsersFetcherDelegate>(self));

    // The observers get a weak pointer, which does not keep the screen alive.
    std::weak_ptr<VelkoraUserListViewController> weak = self;
    followingObserver_ = friends::observeFollowing(weak);
    accountWatch_ = VelkoraAccountWatch::forScreen(self, &VelkoraUserListViewController::accountChanged);
    friends::observeKeyboard(weak, keyboardShowObserver_, keyboardHideObserver_);
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeUsersListSearchField(searchText_.get(), kScreenId);
    style.customizeUsersListSearchIconView(searchIconView_.get(), kScreenId);
}

void VelkoraUserListViewController::setTitleAndSearchHint(std::string title, std::string searchHint) {
    const std::string before = title_;
    title_ = std::move(title);
    searchHint_ = std::move(searchHint);
    // Before the view loads, the texts are only stored, and viewDidLoad applies them.
    if (!isViewLoaded()) return;
    if (nameTitleLabel_) nameTitleLabel_->setText(title_);
    // The bar's title follows only when it is empty or still shows the previous list name; a title
    // a host set otherwise is kept.
    if (navigationItem().title().empty() || navigationItem().title() == before) navigationItem().setTitle(title_);
    if (searchText_ && !searchHint_.empty()) searchText_->setPlaceholder(searchHint_);
}

void VelkoraUserListViewController::viewWillAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewWillAppear(animated);
    // A profile opened from this list may have blocked someone since: they leave the list.
    if (sortedUsers_.count() == 0) return;
    rebuildSections();
    // The search is run again on the rebuilt list, so matches the viewer blocked drop out too.
    if (filteredMode_ && searchText_) filteredSortedUsers_ = sortedUsers_.filter(searchText_->text());
    if (usersTable_) usersTable_->reloadData();
    showWhetherEmpty();
}

void VelkoraUserListViewController::handleNewData(VelkoraUsersFetcher& fetcher) {
    if (activityIndicatorView_) activityIndicatorView_->stopAnimating();
    // A social-network fetcher answers page by page with that page's matches only: the list keeps them all.
    sortedUsers_.merge(fetcher.getUsers());
    rebuildSections();
    // The current search is reapplied so that users from the new page appear among the matches.
    if (filteredMode_ && searchText_) filteredSortedUsers_ = sortedUsers_.filter(searchText_->text());
    // The search field is shown only once somebody is listed.
    if (!sortedUsers_.isEmpty() && usersTable_) friends::showSearchField(*usersTable_, searchText_);
    if (usersTable_) usersTable_->reloadData();
    showWhetherEmpty();
}

// A fetch that ends without a user (refused, no account, nobody) says so instead of turning for ever.
void VelkoraUserListViewController::usersFetcherFinished(VelkoraUsersFetcher&) {
    if (activityIndicatorView_) activityIndicatorView_->stopAnimating();
    showWhetherEmpty();
}

void VelkoraUserListViewController::showWhetherEmpty() {
    if (!noUsersLabel_) return;
    // A search that finds nobody says so too, with what was searched for.
    const bool noMatch = filteredMode_ && filteredSortedUsers_.empty() && !sortedUsers_.isEmpty();
    noUsersLabel_->setText(noMatch ? profiles::textWith("velkora_text_no_search_results_message",
                                                        searchText_ ? searchText_->text() : std::string())
                                   : emptyListText());
    noUsersLabel_->setHidden(!sortedUsers_.isEmpty() && !noMatch);
}

std::string VelkoraUserListViewController::emptyListText() const {
    const char* key = "velkora_text_no_users_message";
    // A list the service refused is not known to be empty.
    if (usersFetcher_ && usersFetcher_->failed()) return profiles::text("velkora_text_list_failed_message");
    if (auto favorites = std::dynamic_pointer_cast<VelkoraFavoritesUsersFetcher>(usersFetcher_))
        key = favorites->showFollowing() ? "velkora_text_no_following_message" : "velkora_text_no_followers_message";
    else if (std::dynamic_pointer_cast<VelkoraSNUserFetcher>(usersFetcher_))
        key = "velkora_text_no_friends_message";
    return profiles::text(key);
}

void VelkoraUserListViewController::rebuildSections() {
    sortedUsers_.rebuild();
}

int VelkoraUserListViewController::numberOfSectionsInTableView(ui::TableView&) {
    // While searching, every match sits in one section, and the section argument of the row
    // callbacks is ignored.
    return filteredMode_ ? 1 : VelkoraUserListSections::kSectionCount;
}

int VelkoraUserListViewController::numberOfRowsInSection(ui::TableView&, int section) {
    if (filteredMode_) return static_cast<int>(filteredSortedUsers_.size());
    return static_cast<int>(sortedUsers_.section(section).size());
}

VelkoraUserPtr VelkoraUserListViewController::userAt(const ui::IndexPath& indexPath) const {
    // A negative or out-of-range row answers no user, which cellForRowAtIndexPath and
    // didSelectRowAtIndexPath both handle.
    if (indexPath.row < 0) return nullptr;
    const auto row = static_cast<size_t>(indexPath.row);
    if (filteredMode_) return row < filteredSortedUsers_.size() ? filteredSortedUsers_[row] : nullptr;
    if (indexPath.section == kSearchGlyphSection) return nullptr;
    const auto& section = sortedUsers_.section(indexPath.section);
    return row < section.size() ? section[row] : nullptr;
}

ui::TableViewCellPtr VelkoraUserListViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                          const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<VelkoraUserListCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = VelkoraUserListCell::initFromNibNormalWithDelegate(
            std::static_pointer_cast<VelkoraUserListCellDelegate>(sharedAs<VelkoraUserListViewController>()));
        // If the cell's interface file fails to load, a plain cell is returned without any user
        // data.
        if (!cell) return ui::TableViewCell::create(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setReuseIdentifier(kCellIdentifier);
        // The follow-button setting is applied only to a new cell; a reused cell keeps the setting
        // it was made with.
        cell->setShowFollowButton(showFollowButton_);
    }
    cell->updateData(userAt(indexPath), false);
    return cell;
}

std::vector<std::string> VelkoraUserListViewController::sectionIndexTitlesForTableView(ui::TableView&) {
    if (filteredMode_) return {};
    std::vector<std::string> titles;
    titles.reserve(VelkoraUserListSections::kSectionCount);
    // One title per section in order (search glyph, "A".."Z", "#"), so a title's position equals
    // its section number.
    titles.emplace_back(ui::kTableViewIndexSearch);
    for (char c = 'A'; c <= 'Z'; ++c)
        titles.emplace_back(1, c);
    titles.emplace_back("#");
    return titles;
}

int VelkoraUserListViewController::sectionForSectionIndexTitle(ui::TableView& table, const std::string& title, int) {
    if (filteredMode_) return -1;
    if (title == ui::kTableViewIndexSearch) {
        // The search glyph scrolls to the top, where the search field is, and names no section.
        table.setContentOffset({0, 0});
        return -1;
    }
    // 'C' is 67, and 67 - 64 = 3, the same section sectionForName gives a name starting with "C".
    if (title.size() == 1 && title[0] >= 'A' && title[0] <= 'Z') return title[0] - 64;
    return kOtherSection;
}

void VelkoraUserListViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
    cell.setBackgroundColor(ui::Color::clear());
}

void VelkoraUserListViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    auto user = userAt(indexPath);
    if (!user) return;
    auto screen = VelkoraScreenRegistry::instance().makeScreen(
        "profile", foundation::Value(foundation::Dictionary{{"object1", foundation::Value::object(user)}}));
    if (!screen) return;
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(featureTabDelegate());
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraUserListViewController::filterChanged(ui::Control*) {
    const std::string text = searchText_ ? searchText_->text() : std::string();
    // Each keystroke searches the whole held list again. Clearing the text only leaves filtered
    // mode, and the old matches are then no longer read.
    if (!text.empty()) {
        filteredSortedUsers_ = sortedUsers_.filter(text);
        filteredMode_ = true;
    } else {
        filteredMode_ = false;
    }
    if (usersTable_) usersTable_->reloadData();
    showWhetherEmpty();
}

// Bound as an action in registerInterfaceBindings; it does nothing.
void VelkoraUserListViewController::filterChangedEnded(ui::Control*) {}

void VelkoraUserListViewController::keyboardWillShow(const foundation::Notification&) {
    // The tap that ends editing is added when the keyboard shows and removed when it hides, and
    // the table is fitted to the space left each time.
    friends::addEndEditingTap(view(), keyboardTap_);
    friends::fitListToKeyboard(usersTable_.get(), true);
}

void VelkoraUserListViewController::keyboardWillHide(const foundation::Notification&) {
    friends::removeEndEditingTap(viewIfLoaded().get(), keyboardTap_);
    friends::fitListToKeyboard(usersTable_.get(), false);
}

void VelkoraUserListViewController::accountChanged() {
    // Whoever asked to be followed before this change is forgotten with the account that asked.
    tappedUser_.reset();
    // Redraws every row, so the follow buttons reflect the account now signed in.
    if (usersTable_) usersTable_->reloadData();
}

void VelkoraUserListViewController::followTapped(VelkoraUserListCell& cell) {
    // Recorded so that followingDidChanged redraws this user's rows when the answer arrives.
    tappedUser_ = cell.theUser();
    if (!tappedUser_) return;
    if (sameUser(tappedUser_, VelkoraAgentInternal::instance().velkoraUser())) {
        // The own row offers nothing: a row drawn before the sign-in is redrawn instead.
        tappedUser_.reset();
        cell.updateButtons();
        return;
    }
    if (profiles::viewerIsAnonymous()) {
        // The previous helper's delegate is cleared before it is replaced, so only the new popup
        // reports to this screen.
        if (signinHelper_) signinHelper_->setDelegate({});
        signinHelper_ = VelkoraSigninToFollowPopupHelper::create();
        signinHelper_->showSigninPopupFor(view().get(), profiles::text("velkora_text_follow_connect_message"),
                                          std::static_pointer_cast<VelkoraSigninToFollowPopupHelperDelegate>(
                                              sharedAs<VelkoraUserListViewController>()));
        // The helper keeps the user to follow after the viewer signs in.
        signinHelper_->followOnceSignedIn(tappedUser_);
        return;
    }
    // The button stays off until the service's answer redraws the row, so one tap sends one follow.
    if (cell.followButton()) cell.followButton()->setEnabled(false);
    // The viewer is already signed in, so the follow request goes out at once through didSignin.
    didSignin();
}

void VelkoraUserListViewController::performLogin() {
    pushFeature("login");
}

void VelkoraUserListViewController::performSignUp() {
    pushFeature("signup");
}

void VelkoraUserListViewController::pushFeature(const std::string& name) {
    auto screen = VelkoraScreenRegistry::instance().makeScreen(name);
    if (!screen) return;
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(featureTabDelegate());
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraUserListViewController::didSignin() {
    // Signed in as the very user of the row tapped: nobody to follow, and the row offers nothing now.
    if (tappedUser_ && !sameUser(tappedUser_, VelkoraAgentInternal::instance().velkoraUser()))
        VelkoraServerApi::addFollowing(tappedUser_);
    else if (usersTable_)
        usersTable_->reloadData();
}

// Unlike followTapped, this makes no own-row check and no anonymous-viewer check before sending.
void VelkoraUserListViewController::unFollowTapped(VelkoraUserListCell& cell) {
    tappedUser_ = cell.theUser();
    if (!tappedUser_) return;
    if (cell.followingButton()) cell.followingButton()->setEnabled(false);
    VelkoraServerApi::removeFollowing(tappedUser_);
}

void VelkoraUserListViewController::followingDidChanged(const foundation::Notification&) {
    // A tap is pending: only the tapped user's visible rows are redrawn and the record is cleared.
    // Any other change in following redraws the whole table.
    if (tappedUser_) {
        redrawRowsOf(tappedUser_);
        tappedUser_.reset();
    } else if (usersTable_) {
        usersTable_->reloadData();
    }
}

void VelkoraUserListViewController::redrawRowsOf(const VelkoraUserPtr& user) {
    if (!usersTable_) return;
    // Only visible cells are redrawn here; other rows get fresh buttons from updateData when they
    // are drawn again.
    for (const auto& visible : usersTable_->visibleCells())
        if (auto cell = std::dynamic_pointer_cast<VelkoraUserListCell>(visible))
            if (cell->theUser() && cell->theUser()->isEqual(user)) cell->updateButtons();
}

std::shared_ptr<VelkoraFavoriteUserListViewController>
VelkoraFavoriteUserListViewController::initWithUser(VelkoraUserPtr user, bool showFollowers) {
    auto fetcher = VelkoraFavoritesUsersFetcher::create();
    // A followers list fetches with showFollowing off, and only a followers list shows the follow
    // button.
    fetcher->setShowFollowing(!showFollowers);
    fetcher->setVelkoraUser(user);
    auto screen = std::shared_ptr<VelkoraFavoriteUserListViewController>(new VelkoraFavoriteUserListViewController(
        profiles::text(showFollowers ? "velkora_text_followers_title" : "velkora_text_following_title"), fetcher));
    screen->setVelkoraUser(user);
    screen->setShowFollowButton(showFollowers);
    screen->showFollowers_ = showFollowers;
    // These run before the view loads, so setTitleAndSearchHint only stores the texts at this
    // point.
    screen->nameWhose(showFollowers);
    screen->askWhoseIfUnknown();
    return screen;
}

void VelkoraFavoriteUserListViewController::askWhoseIfUnknown() {
    const auto& user = velkoraUser();
    // With no user, no id, or a name already known, there is nothing to ask, and dropping the poll
    // observer stops the retries.
    if (!user || !user->userId() || !VelkoraUserDetailsDisplayer::nameShort(user.get()).empty()) {
        pollObserver_ = foundation::NotificationObserver();
        return;
    }
    // A single poll observer is installed; each poll answer calls this method again until the name
    // is known.
    if (!pollObserver_) {
        std::weak_ptr<VelkoraFavoriteUserListViewController> weak = sharedAs<VelkoraFavoriteUserListViewController>();
        pollObserver_ = foundation::NotificationObserver(VelkoraServerClientAgent::kUpdatePollAnsweredNotification,
                                                         nullptr, [weak](const foundation::Notification&) {
                                                             if (auto me = weak.lock()) me->askWhoseIfUnknown();
                                                         });
    }
    // askingWhose_ lets only one request be in flight; both the success and the failure callback
    // clear it.
    if (askingWhose_) return;
    askingWhose_ = true;
    std::weak_ptr<VelkoraFavoriteUserListViewController> weak = sharedAs<VelkoraFavoriteUserListViewController>();
    VelkoraServerApi::getOtherUserData(
        *user->userId(),
        VelkoraCallback::make(
            sharedAs<VelkoraFavoriteUserListViewController>(),
            [weak](const foundation::Value& v) {
                auto self = weak.lock();
                if (!self) return;
                self->askingWhose_ = false;
                // A different object with the same id is adopted, so the screen reads the names
                // the server sent.
                if (auto known = v.asObject<VelkoraUserInternal>();
                    known && self->velkoraUser() != known && self->velkoraUser()->userId() == known->userId())
                    self->setVelkoraUser(known);
                self->nameWhose(self->showFollowers_);
                // Named: no poll needs to ask again.
                if (!VelkoraUserDetailsDisplayer::nameShort(self->velkoraUser().get()).empty())
                    self->pollObserver_ = foundation::NotificationObserver();
            },
            [weak](const foundation::ErrorPtr&) {
                // The list stays as it is, titled plainly, until the next poll asks again.
                if (auto self = weak.lock()) self->askingWhose_ = false;
            }));
}

void VelkoraFavoriteUserListViewController::viewWillAppear(bool animated) {
    VelkoraUserListViewController::viewWillAppear(animated);
    // Besides each poll answer, every appearance retries the name as well.
    askWhoseIfUnknown();
}

// Another user's list says whose it is, in its title and its search field; the signed-in user's own keeps
// the bare word the menu shows.
void VelkoraFavoriteUserListViewController::nameWhose(bool showFollowers) {
    const auto& user = velkoraUser();
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    // The list counts as the viewer's own when there is no user, or when its id equals the
    // signed-in user's id.
    const bool own = !user || (me && me->userId() == user->userId());
    const std::string name = own ? std::string() : VelkoraUserDetailsDisplayer::nameShort(user.get());
    // An unknown name leaves the plain title in place until a later call finds one.
    if (name.empty()) return;
    setTitleAndSearchHint(foundation::format(profiles::text(showFollowers ? "velkora_text_user_followers_title"
                                                                          : "velkora_text_user_following_title"),
                                             name),
                          foundation::format(profiles::text(showFollowers ? "velkora_text_user_followers_search_hint"
                                                                          : "velkora_text_user_following_search_hint"),
                                             name));
}

} // namespace velkora
