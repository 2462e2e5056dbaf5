/*
 * The screen that lists people the server suggests to follow. initFromNib builds the screen and
 * starts a fetcher at once; the fetcher stores the server's answer and tells its delegate, and
 * handleNewData copies the people not followed yet into users_, which backs the table rows. Follow
 * taps go to the server directly, or through a sign-in popup when there is no signed-in user. A
 * following-changed notification then redraws the tapped row or the whole table and recounts the
 * follow-all button. An account change empties the list and starts a new fetcher.
 */
#include "feed/VelkoraSuggestedUserViewController.h"

#include "feed/VelkoraFeedSentence.h"
#include "feed/VelkoraSuggestedPeople.h"
#include "shell/VelkoraProfileSupport.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraScreenRegistry.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "data/VelkoraUserDetailsDisplayer.h"

namespace velkora {

// ---- Fetcher

std::shared_ptr<VelkoraSuggestedUsersFetcher> VelkoraSuggestedUsersFetcher::create() {
    return std::shared_ptr<VelkoraSuggestedUsersFetcher>(new VelkoraSuggestedUsersFetcher());
}

VelkoraSuggestedUsersFetcher::~VelkoraSuggestedUsersFetcher() {
    // Detaches this fetcher from the server API's user callbacks, so none is delivered to it once
    // it is destroyed.
    VelkoraServerApi::clearUserDelegate(this);
}

void VelkoraSuggestedUsersFetcher::loadUsersWithDelegate(std::weak_ptr<VelkoraUsersFetcherDelegate> delegate) {
    delegate_ = std::move(delegate);
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    // shared_from_this needs the fetcher to be owned by a shared_ptr already; the private
    // constructor leaves create as the only way to make one.
    auto self = std::static_pointer_cast<VelkoraSuggestedUsersFetcher>(shared_from_this());
    // The number of people the current user follows goes with the request, 0 when there is no
    // current user; the answer comes back through gotSuggestedUsers.
    VelkoraServerApi::getSuggestedUsers(VelkoraCallback(self, &VelkoraSuggestedUsersFetcher::gotSuggestedUsers), true,
                                        me ? me->numFollowing() : 0);
}

void VelkoraSuggestedUsersFetcher::gotSuggestedUsers(const foundation::Value& users) {
    // Each answer replaces the stored users as a whole before the delegate is told.
    users_ = usersOf(users);
    tellDelegate();
}

// ---- Screen

std::shared_ptr<VelkoraSuggestedUserViewController> VelkoraSuggestedUserViewController::initFromNib() {
    profiles::registerPeopleViewClasses();
    auto screen = std::shared_ptr<VelkoraSuggestedUserViewController>(new VelkoraSuggestedUserViewController());
    screen->usersFetcher_ = VelkoraSuggestedUsersFetcher::create();
    // The screen is the fetcher's delegate only weakly, so a slow fetch does not keep a closed
    // screen alive.
    screen->usersFetcher_->loadUsersWithDelegate(std::weak_ptr<VelkoraUsersFetcherDelegate>(screen));
    return screen;
}

VelkoraSuggestedUserViewController::VelkoraSuggestedUserViewController()
    : VelkoraGeneralFeatureViewController(kInterface) {
    users_.reserve(5);
}

VelkoraSuggestedUserViewController::~VelkoraSuggestedUserViewController() {
    // Detaches the screen from everything that may still call into it: the server API, the sign-in
    // helper and the table.
    VelkoraServerApi::clearUserDelegate(this);
    if (signinHelper_) signinHelper_->setDelegate({});
    if (usersTable_) {
        usersTable_->setDataSource({});
        usersTable_->setDelegate({});
    }
}

void VelkoraSuggestedUserViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    // Base bindings first, then this screen's outlets by their names in the interface file; any
    // outlet may stay null, which is why every use below is guarded.
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("followAllButton", followAllButton_);
    b.outlet("usersTable", usersTable_);
    b.outlet("noSuggestionsView", noSuggestionsView_);
    b.outlet("nameTitleLabel", nameTitleLabel_);
    b.outlet("noSuggestionsLabel", noSuggestionsLabel_);
    b.outlet("activityIndicator", activityIndicator_);
    b.action("followAllTapped:", this, &VelkoraSuggestedUserViewController::followAllTapped);
}

void VelkoraSuggestedUserViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    if (nameTitleLabel_) nameTitleLabel_->setText(velkoraFeedText("velkora_text_suggestions_title"));
    // sharedAs relies on the screen being owned by a shared_ptr, as initFromNib makes it.
    auto self = sharedAs<VelkoraSuggestedUserViewController>();
    if (usersTable_) {
        usersTable_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        usersTable_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
        // Rows stand as tall as the row's own layout.
        if (auto row = VelkoraUserListCell::initFromNibSuggestionWithDelegate({}))
            usersTable_->setRowHeight(row->frame().height());
    }
    // The table's top as the interface file places it, under the follow-all button;
    // placeListUnderFollowAll moves the list back to it while the button shows.
    if (usersTable_) listTop_ = usersTable_->frame().y();
    // Stays hidden until an answer shows that the list is empty.
    if (noSuggestionsView_) noSuggestionsView_->setHidden(true);
    if (noSuggestionsLabel_) noSuggestionsLabel_->setText(velkoraFeedText("velkora_text_no_suggestions_message"));
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeSuggestedUsersTitleLabel(nameTitleLabel_.get(), kScreenId);
    style.customizeSuggestedUsersFollowButton(followAllButton_.get(), kScreenId);
    style.customizeSuggestedUsersNoSuggestionsLabel(noSuggestionsLabel_.get(), kScreenId);
    std::weak_ptr<VelkoraSuggestedUserViewController> weak = self;
    // The observer holds the screen only weakly, so a notification after the screen is gone does
    // nothing.
    followingObserver_ = foundation::NotificationObserver("VelkoraChangedFollowingNotification", nullptr,
                                                          [weak](const foundation::Notification& n) {
                                                              if (auto s = weak.lock()) s->followingDidChanged(n);
                                                          });
    accountWatch_ = VelkoraAccountWatch::forScreen(self, &VelkoraSuggestedUserViewController::accountChanged);
    // The spinner runs only while no users are listed yet; handleNewData stops it.
    if (users_.empty() && activityIndicator_) activityIndicator_->startAnimating();
    // The list may have come before the view.
    if (usersFetcher_ && !usersFetcher_->getUsers().empty())
        handleNewData(*usersFetcher_);
    else
        updateFollowAllButton();
}

void VelkoraSuggestedUserViewController::handleNewData(VelkoraUsersFetcher& fetcher) {
    // Each answer rebuilds the rows, dropping null entries and people already followed: 5 fetched
    // with 2 followed gives 3 rows.
    users_.clear();
    for (const auto& user : fetcher.getUsers())
        if (user && !user->isFavorite()) users_.push_back(user);
    // Before the view loads only the data is kept; viewDidLoad calls this again to show it.
    if (!isViewLoaded()) return;
    if (activityIndicator_) activityIndicator_->stopAnimating();
    if (usersTable_) usersTable_->reloadData();
    // The no-suggestions view shows exactly when the filtered list is empty.
    if (noSuggestionsView_) noSuggestionsView_->setHidden(!users_.empty());
    updateFollowAllButton();
}

void VelkoraSuggestedUserViewController::accountChanged() {
    // Everything tied to the old account is cleared and the spinner shown before the new account's
    // list is asked for.
    users_.clear();
    tappedUser_.reset();
    if (usersTable_) usersTable_->reloadData();
    if (noSuggestionsView_) noSuggestionsView_->setHidden(true);
    if (activityIndicator_) activityIndicator_->startAnimating();
    updateFollowAllButton();
    usersFetcher_ = VelkoraSuggestedUsersFetcher::create();
    usersFetcher_->loadUsersWithDelegate(
        std::weak_ptr<VelkoraUsersFetcherDelegate>(sharedAs<VelkoraSuggestedUserViewController>()));
}

// Rows stay in users_ after their people are followed, so the follow state is checked anew on
// every call.
std::vector<VelkoraUserPtr> VelkoraSuggestedUserViewController::usersNotFollowed() const {
    std::vector<VelkoraUserPtr> out;
    for (const auto& user : users_)
        if (user && !user->isFavorite()) out.push_back(user);
    return out;
}

void VelkoraSuggestedUserViewController::updateFollowAllButton() {
    if (!followAllButton_) return;
    // The rows stay while the person follows from them; the button offers only those not followed yet.
    const auto toFollow = usersNotFollowed();
    const size_t n = toFollow.size();
    // placeListUnderFollowAll runs before the early return, so the list also rises when the button
    // hides.
    followAllButton_->setHidden(n == 0);
    placeListUnderFollowAll();
    if (n == 0) return;
    // One person gives a title with that person's name; several give the count, so 3 people put
    // "3" in place of the text's "%@". The same title goes on the normal and highlighted states.
    const std::string title =
        n == 1 ? velkoraFeedTextWith(
                     "velkora_text_follow_one_button",
                     profiles::nameOrGuest(VelkoraUserDetailsDisplayer::nameWithInitial(toFollow.front().get())))
               : velkoraFeedTextWith("velkora_text_follow_all_people_button", std::to_string(n));
    followAllButton_->setTitle(title, ui::ControlStateNormal);
    followAllButton_->setTitle(title, ui::ControlStateHighlighted);
}

void VelkoraSuggestedUserViewController::placeListUnderFollowAll() {
    // Under the button at listTop_ while it shows, else at 0.
    const double top = followAllButton_ && !followAllButton_->isHidden() ? listTop_ : 0;
    if (usersTable_) {
        auto frame = usersTable_->frame();
        const double bottom = frame.maxY();
        frame.origin.y = top;
        // The bottom stays where it was and the height follows the top: a table from 60 to 500
        // becomes 0 to 500, 500 tall, when the button hides.
        frame.size.height = bottom - top;
        usersTable_->setFrame(frame);
    }
    if (noSuggestionsView_) {
        auto frame = noSuggestionsView_->frame();
        frame.origin.y = top;
        noSuggestionsView_->setFrame(frame);
    }
}

int VelkoraSuggestedUserViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(users_.size());
}

ui::TableViewCellPtr VelkoraSuggestedUserViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                               const ui::IndexPath& indexPath) {
    // Cells are reused by kCellIdentifier; new ones come from the interface file with a follow
    // button and this screen as their weak delegate.
    auto cell =
        std::dynamic_pointer_cast<VelkoraUserListCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = VelkoraUserListCell::initFromNibSuggestionWithDelegate(
            std::weak_ptr<VelkoraUserListCellDelegate>(sharedAs<VelkoraSuggestedUserViewController>()));
        // When the cell's interface file cannot be loaded, a plain cell without user data is
        // returned so the row stays blank.
        if (!cell) return ui::TableViewCell::create(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setReuseIdentifier(kCellIdentifier);
        cell->setShowFollowButton(true);
    }
    // A row outside users_ leaves the cell as it was.
    if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < users_.size())
        cell->updateData(users_[static_cast<size_t>(indexPath.row)], false);
    return cell;
}

void VelkoraSuggestedUserViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell,
                                                         const ui::IndexPath&) {
    cell.setBackgroundColor(ui::Color::clear());
}

void VelkoraSuggestedUserViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen) {
    if (!screen) return;
    // Feature screens get this screen's tab delegate before they are pushed.
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(featureTabDelegate());
    // Without a navigation controller nothing is shown.
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraSuggestedUserViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= users_.size()) return;
    // Opens the row's user in a profile screen pushed onto the navigation.
    pushScreen(VelkoraScreenRegistry::instance().makeScreen(
        "profile",
        foundation::Value(foundation::Dictionary{
            {VelkoraScreenArguments::kOpenedAs, foundation::Value(VelkoraScreenArguments::kOpenedInNavigation)},
            {VelkoraScreenArguments::kObject1,
             foundation::Value::object(users_[static_cast<size_t>(indexPath.row)])}})));
}

void VelkoraSuggestedUserViewController::followAllTapped(ui::Control*) {
    // Only the follow requests are sent here; rows and button change when following-changed
    // notifications arrive.
    for (const auto& user : usersNotFollowed())
        VelkoraServerApi::addFollowing(user);
}

void VelkoraSuggestedUserViewController::followTapped(VelkoraUserListCell& cell) {
    // The cell is kept weakly and its user kept apart, so followingDidChanged can tell whether the
    // cell still shows that user.
    tappedCell_ = cell.sharedAs<VelkoraUserListCell>();
    tappedUser_ = cell.theUser();
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    // With no user or an anonymous one, a sign-in popup is shown and the tapped user is followed
    // once signed in; any earlier helper is detached first so it cannot call back.
    if (!me || me->isAnonymous()) {
        if (signinHelper_) signinHelper_->setDelegate({});
        signinHelper_ = VelkoraSigninToFollowPopupHelper::create();
        signinHelper_->showSigninPopupFor(
            view().get(), velkoraFeedText("velkora_text_follow_connect_message"),
            std::weak_ptr<VelkoraSigninToFollowPopupHelperDelegate>(sharedAs<VelkoraSuggestedUserViewController>()));
        signinHelper_->followOnceSignedIn(tappedUser_);
        return;
    }
    // Already signed in: follows at once through the same path a sign-in takes.
    didSignin();
}

void VelkoraSuggestedUserViewController::didSignin() {
    // Signed in as the very user tapped: nobody to follow.
    if (tappedUser_ && !sameUser(tappedUser_, VelkoraAgentInternal::instance().velkoraUser()))
        VelkoraServerApi::addFollowing(tappedUser_);
}

void VelkoraSuggestedUserViewController::unFollowTapped(VelkoraUserListCell& cell) {
    tappedCell_ = cell.sharedAs<VelkoraUserListCell>();
    tappedUser_ = cell.theUser();
    // A cell without a user sends nothing.
    if (tappedUser_) VelkoraServerApi::removeFollowing(tappedUser_);
}

void VelkoraSuggestedUserViewController::performLogin() {
    pushScreen(VelkoraScreenRegistry::instance().makeScreen("login"));
}

void VelkoraSuggestedUserViewController::performSignUp() {
    pushScreen(VelkoraScreenRegistry::instance().makeScreen("signup"));
}

void VelkoraSuggestedUserViewController::followingDidChanged(const foundation::Notification&) {
    // The tapped row may have been refilled by scrolling: redraw it only while it still shows its user.
    auto cell = tappedCell_.lock();
    // Only the tapped row is redrawn when it still shows its user; otherwise the whole table
    // reloads.
    if (cell && tappedUser_ && cell->theUser() == tappedUser_)
        cell->updateButtons();
    else if (usersTable_)
        usersTable_->reloadData();
    // Cleared so a later notification does not redraw this cell again.
    tappedCell_.reset();
    // The follow state changed, so the button's count and visibility are recomputed.
    updateFollowAllButton();
}

} // namespace velkora
