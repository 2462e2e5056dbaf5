/*
 * Lets the user pick whom to write to from a table with an optional talk-to-us row, the people the
 * user follows or is followed by, and, when radar is on, people nearby. create starts both follow
 * fetchers and the nearby request before the view loads. Each answer rebuilds its list,
 * deduplicated by id and sorted by full name, then reloads the table. Typing in the filter field
 * replaces all sections with one merged list of matching people. Each list shows a few rows and a
 * More row until it is expanded; tapping a person pushes a chat, and tapping talk-to-us presents
 * the feedback screen. startLoading sets the section indices and viewDidLoad adjusts them.
 */
#include "conversations/VelkoraNewMessageChooserViewController.h"

#include <algorithm>
#include <unordered_set>

#include "conversations/VelkoraInboxScreens.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUsersRepository.h"
#include "people/VelkoraInviteHeaderView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/TextFolding.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraProfileSupport.h"

namespace velkora {

using foundation::Value;

namespace {

// Looks up a localized string in the main bundle.
std::string text(const char* key) {
    return foundation::Bundle::main().localizedString(key);
}

// A null user, or one without an id, gives an empty string, which uniqueUsers treats as having no
// id.
std::string idOf(const VelkoraUserPtr& user) {
    return user ? user->userId().value_or("") : std::string();
}

// Each person once, in the order met; people without an id are kept as they are.
std::vector<VelkoraUserPtr> uniqueUsers(std::initializer_list<const std::vector<VelkoraUserPtr>*> lists) {
    // Lists [A(id 1), B(no id)] and [A(id 1), B, C(id 2)] give A, B, B, C: the second A is dropped
    // by id, both copies of B are kept, and null entries are skipped.
    std::vector<VelkoraUserPtr> out;
    std::unordered_set<std::string> seen;
    for (const auto* list : lists)
        for (const auto& user : *list) {
            if (!user) continue;
            const std::string id = idOf(user);
            if (!id.empty() && !seen.insert(id).second) continue;
            out.push_back(user);
        }
    return out;
}

// By full name, compared unit by unit in UTF-16 as the platform's compare: did; equal names keep their order.
void sortByNameFull(std::vector<VelkoraUserPtr>& users) {
    // Each name is computed once and paired with its user, so the sort does not recompute it on
    // every comparison.
    std::vector<std::pair<std::string, VelkoraUserPtr>> keyed;
    keyed.reserve(users.size());
    for (auto& u : users)
        keyed.emplace_back(VelkoraUserDetailsDisplayer::nameFull(u.get()), u);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return foundation::compareUtf16(a.first, b.first) < 0; });
    // The sorted users are written back in place, and the vector keeps its size.
    for (size_t i = 0; i < keyed.size(); ++i)
        users[i] = std::move(keyed[i].second);
}

std::shared_ptr<VelkoraAppData> appData() {
    return VelkoraAgentInternal::instance().appData();
}

} // namespace

// ---- cell

VelkoraNewMessageChooserCell::~VelkoraNewMessageChooserCell() = default;

std::shared_ptr<VelkoraNewMessageChooserCell> VelkoraNewMessageChooserCell::initFromNib() {
    registerInboxViewClasses();
    // The first object in the interface is taken as the cell; if it is not one, null is returned
    // and nothing is prepared.
    auto cell = std::dynamic_pointer_cast<VelkoraNewMessageChooserCell>(
        ui::InterfaceLoader::instance().loadFirstObject(kInterface));
    if (cell) cell->prepare();
    return cell;
}

void VelkoraNewMessageChooserCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("title", title_);
    b.outlet("accessory", accessory_);
    b.outlet("userPhoto", userPhoto_);
    b.outlet("userFrameView", userFrameView_);
    b.outlet("moreImage", moreImage_);
    b.outlet("moreLabel", moreLabel_);
    b.outlet("lineView", lineView_);
}

void VelkoraNewMessageChooserCell::prepare() {
    // cellForRowAtIndexPath dequeues cells by this identifier.
    setReuseIdentifier(kReuseIdentifier);
    setBackgroundView(ui::View::create(bounds()));
    if (title_) VelkoraAppSettings::setLeadingColor(*title_);
    if (userPhoto_) {
        // The photo gets rounded corners clipped to its bounds and uses the image cache, and then
        // the shared user-photo crop is applied.
        userPhoto_->layer().setCornerRadius(7.0);
        userPhoto_->setClipsToBounds(true);
        userPhoto_->setUsingCache(true);
        profiles::cropAsUserPhoto(*userPhoto_);
    }
    auto selected = ui::View::create(frame());
    // Selection shows a near-black background, which is passed to the style sheet for this screen
    // afterwards.
    selected->setBackgroundColor(ui::Color::rgba(29 / 255.0, 29 / 255.0, 29 / 255.0, 1.0));
    setSelectedBackgroundView(selected);
    if (moreLabel_) moreLabel_->setText(text("velkora_text_more_title"));
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeTableCellSelectedBackgroundView(selected.get(), kScreenId);
    style.customizeTableCellTitleLabel(title_.get(), kScreenId);
    style.customizeTableCellAccessoryView(accessory_.get(), kScreenId);
    style.customizeTableCellMoreLabel(moreLabel_.get(), kScreenId);
    style.customizeTableCellMoreImageView(moreImage_.get(), kScreenId);
    style.customizeTableCellSeparatorView(lineView_.get(), kScreenId);
}

void VelkoraNewMessageChooserCell::updateDataWithUser(const VelkoraUserPtr& user) {
    // A reused cell may have been a More row last time, so its flag and views are reset before the
    // user is shown.
    user_ = user;
    showMoreButton_ = false;
    for (ui::View* v : std::initializer_list<ui::View*>{moreLabel_.get(), moreImage_.get()})
        if (v) v->setHidden(true);
    for (ui::View* v :
         std::initializer_list<ui::View*>{title_.get(), userPhoto_.get(), userFrameView_.get(), accessory_.get()})
        if (v) v->setHidden(false);
    // A null user leaves the person views visible with whatever text and image they last had.
    if (!user) return;
    if (title_) title_->setText(VelkoraUserDetailsDisplayer::nameWithInitial(user.get()));
    if (userPhoto_) {
        auto info = VelkoraAgentInternal::instance().userInfo();
        std::optional<std::string> url;
        // A photo URL is requested only if the user has a photo for the current info source, and
        // it is sized to the view's pixel size.
        if (user->hasPhoto(info ? info->userInfoSource() : 0)) {
            const ui::Size pixels = userPhoto_->getSizeInPixels();
            url = user->getSizedPhotoUrl(float(pixels.width), float(pixels.height));
        }
        if (url && !url->empty()) {
            userPhoto_->getImage(*url);
        } else {
            // Cancels any load still pending for this reused cell before the placeholder image
            // goes in.
            userPhoto_->cancelPreviousCalls();
            userPhoto_->setImage(ui::Image::named("VelImg_UserThumbMediumNon.png"));
        }
    }
}

void VelkoraNewMessageChooserCell::updateCellToMore() {
    // A More row carries no user, so didSelectRowAtIndexPath tells it apart by showMoreButton.
    user_.reset();
    showMoreButton_ = true;
    for (ui::View* v : std::initializer_list<ui::View*>{moreLabel_.get(), moreImage_.get()})
        if (v) v->setHidden(false);
    for (ui::View* v :
         std::initializer_list<ui::View*>{title_.get(), userPhoto_.get(), accessory_.get(), userFrameView_.get()})
        if (v) v->setHidden(true);
}

// ---- screen

VelkoraNewMessageChooserViewController::VelkoraNewMessageChooserViewController()
    : VelkoraGeneralFeatureViewController(kInterface) {}

std::shared_ptr<VelkoraNewMessageChooserViewController> VelkoraNewMessageChooserViewController::create() {
    registerInboxViewClasses();
    // Wrapped in a shared_ptr before startLoading, because startLoading hands out sharedAs of this
    // screen as a weak delegate and as the callback target.
    auto screen = std::shared_ptr<VelkoraNewMessageChooserViewController>(new VelkoraNewMessageChooserViewController());
    // Loading starts at creation, before the view exists; answers that arrive early fill the lists
    // and skip the reload while there is no table.
    screen->startLoading();
    return screen;
}

VelkoraNewMessageChooserViewController::~VelkoraNewMessageChooserViewController() {
    // The fetchers hold this screen weakly and go with it, so no late answer of theirs reaches it.
    VelkoraServerApi::clearUserDelegate(this);
    if (recipientsTable_) {
        // The table holds this screen weakly as its source and delegate; both are cleared so the
        // table asks nothing more of it.
        recipientsTable_->setDataSource({});
        recipientsTable_->setDelegate({});
    }
}

void VelkoraNewMessageChooserViewController::startLoading() {
    auto self = sharedAs<VelkoraNewMessageChooserViewController>();
    // Both fetchers work on the signed-in user: one gets the people followed, the other the
    // followers.
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    followingFetcher_ = VelkoraFavoritesUsersFetcher::create();
    followingFetcher_->setShowFollowing(true);
    followingFetcher_->setVelkoraUser(me);
    followingFetcher_->loadUsersWithDelegate(std::weak_ptr<VelkoraUsersFetcherDelegate>(self));
    followersFetcher_ = VelkoraFavoritesUsersFetcher::create();
    followersFetcher_->setShowFollowing(false);
    followersFetcher_->setVelkoraUser(me);
    followersFetcher_->loadUsersWithDelegate(std::weak_ptr<VelkoraUsersFetcherDelegate>(self));

    friendsHeaderView_ = VelkoraInviteHeaderView::create();
    friendsHeaderView_->setStyleScreenIdentifier(kScreenId);
    friendsHeaderView_->loadNib();
    if (friendsHeaderView_->headerLabel())
        friendsHeaderView_->headerLabel()->setText(text("velkora_text_friends_title"));
    // The default layout assumes a talk-to-us section at 0, with friends at 1 and nearby at 2 only
    // when radar is on; otherwise nearby is -1, meaning no section. viewDidLoad shifts these
    // indices when feedback is off.
    friendsSectionIndex_ = 1;
    nearbySectionIndex_ = -1;
    auto data = appData();
    if (data && data->isRadarEnabled()) {
        nearbyHeaderView_ = VelkoraInviteHeaderView::create();
        nearbyHeaderView_->setStyleScreenIdentifier(kScreenId);
        nearbyHeaderView_->loadNib();
        if (nearbyHeaderView_->headerLabel())
            nearbyHeaderView_->headerLabel()->setText(text("velkora_text_people_nearby_header"));
        nearbySectionIndex_ = 2;
        // Asks for people within kNearbyRadius; gotNearbyUsers receives the answer.
        VelkoraServerApi::getNearbyUsers(
            kNearbyRadius, VelkoraCallback(self, &VelkoraNewMessageChooserViewController::gotNearbyUsers));
    }
}

void VelkoraNewMessageChooserViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("recipientsTable", recipientsTable_);
    b.outlet("filterText", filterText_);
    b.action("filterChanged:", this, &VelkoraNewMessageChooserViewController::filterChanged);
    b.action("filterChangedEnded:", this, &VelkoraNewMessageChooserViewController::filterChangedEnded);
}

void VelkoraNewMessageChooserViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    auto self = sharedAs<VelkoraNewMessageChooserViewController>();
    if (recipientsTable_) {
        recipientsTable_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        recipientsTable_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
        recipientsTable_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
        // A cell is loaded once only to read its height, which then applies to every row.
        if (auto measure = VelkoraNewMessageChooserCell::initFromNib())
            recipientsTable_->setRowHeight(measure->frame().height());
    }
    auto data = appData();
    // With feedback off there is no talk-to-us section: friends move to 0, and nearby moves to 1
    // when radar is on.
    if (!(data && data->isFeedbackEnabled())) {
        friendsSectionIndex_ = 0;
        if (data && data->isRadarEnabled()) nearbySectionIndex_ = 1;
    }
    if (filterText_) {
        filterText_->setPlaceholder(text("velkora_text_compose_filter_hint"));
        // The hint and the typed name keep clear of the field's border.
        if (!filterText_->leftView()) {
            filterText_->setLeftView(ui::View::create({0, 0, 8.0, filterText_->frame().height()}));
            filterText_->setLeftViewMode(ui::TextFieldViewMode::Always);
        }
    }
    if (titleLabel()) titleLabel()->setText(text("velkora_text_compose_title"));
    // Each keyboard show adds a tap that ends editing, and each hide removes it.
    keyboardShowObserver_ = foundation::NotificationObserver(
        ui::kKeyboardWillShowNotification, nullptr, [this](const foundation::Notification& n) { keyboardWillShow(n); });
    keyboardHideObserver_ = foundation::NotificationObserver(
        ui::kKeyboardWillHideNotification, nullptr, [this](const foundation::Notification& n) { keyboardWillHide(n); });
    VelkoraStyleSheetCustomizer::instance().customizeInboxComposeFilterTextField(filterText_.get(), kScreenId);
    // Registers accountChanged as this screen's handler for account changes.
    accountWatch_ = VelkoraAccountWatch::forScreen(self, &VelkoraNewMessageChooserViewController::accountChanged);
}

void VelkoraNewMessageChooserViewController::accountChanged() {
    auto nav = navigationController();
    // When the chooser is presented, has no stack, or is on top of its stack, it simply cancels
    // itself.
    if (presentingViewController() || !nav || nav->topViewController().get() == this) return cancelTapped(nullptr);
    // Beneath a chat it opened: only the chooser leaves the stack.
    auto screens = nav->viewControllers();
    // Removes every entry that is this screen, keeps the rest in order, and applies the change
    // without animation.
    std::erase_if(screens, [this](const ui::ViewControllerPtr& screen) { return screen.get() == this; });
    nav->setViewControllers(screens, false);
}

void VelkoraNewMessageChooserViewController::viewWillAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewWillAppear(animated);
    arrangeCancelBesideTitle();
    scrollToTalkToUs();
}

// Pushed on a stack, the screen's Back already leaves it: a Cancel beside it would be a second way out
// doing the same. Where there is no Back, Cancel is the way out.
void VelkoraNewMessageChooserViewController::arrangeCancelBesideTitle() {
    const auto& cancel = cancelButton();
    const auto& title = titleLabel();
    // The frames of Cancel and the title can only be compared when both share a superview.
    if (!cancel || !title || cancel->superview() != title->superview()) return;
    const bool backShows = backButton() && !backButton()->isHidden() && backButton()->superview();
    cancel->setHidden(backShows);
    // With Cancel at x 280 and the title at x 60, the title ends at 272 and gets a width of 212.
    const double gap = 8;
    // The title runs up to Cancel when it shows, else up to the panel's right-hand button.
    double end = cancel->frame().minX() - gap;
    if (backShows) {
        const auto& app = appButton();
        // With Back showing, the title ends 8 before the app button if that button is visible in
        // the same view, and otherwise 8 before that view's right edge.
        end = app && app->superview() == title->superview() && !app->isHidden()
                  ? app->frame().minX() - gap
                  : title->superview()->bounds().maxX() - gap;
    }
    ui::Rect t = title->frame();
    // The width is clamped at 0 when the end lies left of the title's start.
    t.size.width = std::max(0.0, end - t.minX());
    title->setFrame(t);
}

// Only to a talk-to-us row that exists now.
void VelkoraNewMessageChooserViewController::scrollToTalkToUs() {
    // Skipped while filtering, because the table then has one filtered section.
    if (!talkToUsIndexPath_ || !recipientsTable_ || filtering()) return;
    const auto& ip = *talkToUsIndexPath_;
    // The remembered path is checked against the table's current counts, since the sections may
    // have changed since it was stored.
    if (ip.section < 0 || ip.section >= recipientsTable_->numberOfSections() || ip.row < 0 ||
        ip.row >= recipientsTable_->numberOfRowsInSection(ip.section))
        return;
    recipientsTable_->scrollToRowAtIndexPath(ip, ui::TableViewScrollPosition::Top, true);
}

bool VelkoraNewMessageChooserViewController::filtering() const {
    // Any text in the field, even a single space, counts as filtering.
    return filterText_ && !filterText_->text().empty();
}

const std::vector<VelkoraUserPtr>* VelkoraNewMessageChooserViewController::listOfSection(int section,
                                                                                         bool* expanded) const {
    // expanded must point to writable storage, and it is set only when a list is returned.
    if (section == friendsSectionIndex_) {
        *expanded = showAllFriends_;
        return &friendsList_;
    }
    if (nearbySectionIndex_ >= 0 && section == nearbySectionIndex_) {
        *expanded = showAllNearby_;
        return &nearbyUsersList_;
    }
    return nullptr;
}

int VelkoraNewMessageChooserViewController::numberOfSectionsInTableView(ui::TableView&) {
    if (filtering()) return 1;
    // With feedback and radar on, friends are at 1 and nearby at 2, giving three sections; with
    // both off, friends are at 0 and nearby at -1, giving one section.
    return nearbySectionIndex_ >= 0 ? nearbySectionIndex_ + 1 : friendsSectionIndex_ + 1;
}

int VelkoraNewMessageChooserViewController::numberOfRowsInSection(ui::TableView&, int section) {
    // A filter that has not yet been applied leaves no merged list, so no rows show.
    if (filtering()) return mergedFilteredList_ ? static_cast<int>(mergedFilteredList_->size()) : 0;
    bool expanded = false;
    if (const auto* list = listOfSection(section, &expanded)) {
        const int n = static_cast<int>(list->size());
        // While collapsed, a list with more than kCollapsedRows people shows just kCollapsedRows
        // rows, and the last of them becomes More.
        return expanded ? n : std::min(n, kCollapsedRows);
    }
    // Any other section is the talk-to-us section, which has one row.
    return 1;
}

ui::TableViewCellPtr VelkoraNewMessageChooserViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                   const ui::IndexPath& indexPath) {
    bool expanded = false;
    const auto* list = filtering() ? nullptr : listOfSection(indexPath.section, &expanded);
    if (filtering() || list) {
        auto cell = std::dynamic_pointer_cast<VelkoraNewMessageChooserCell>(
            table.dequeueReusableCellWithIdentifier(VelkoraNewMessageChooserCell::kReuseIdentifier));
        if (!cell) cell = VelkoraNewMessageChooserCell::initFromNib();
        if (!cell) return nullptr;
        // The cell is stretched to the table's width and keeps its own height.
        cell->setFrame(ui::Rect(0, 0, table.bounds().width(), cell->frame().height()));
        if (filtering()) {
            const auto& filtered = mergedFilteredList_ ? *mergedFilteredList_ : std::vector<VelkoraUserPtr>{};
            cell->updateDataWithUser(indexPath.row < static_cast<int>(filtered.size()) ? filtered[indexPath.row]
                                                                                       : nullptr);
        } else if (!expanded && indexPath.row == kCollapsedRows - 1 &&
                   static_cast<int>(list->size()) >= kCollapsedRows) {
            // The More row takes the last collapsed slot whenever the list has at least
            // kCollapsedRows people, so a list of exactly kCollapsedRows reaches its last person
            // through More.
            cell->updateCellToMore();
        } else {
            cell->updateDataWithUser(indexPath.row < static_cast<int>(list->size()) ? (*list)[indexPath.row] : nullptr);
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<VelkoraFeedbackViewCell>(
        table.dequeueReusableCellWithIdentifier(VelkoraFeedbackViewCell::kReuseIdentifier));
    if (!cell) cell = VelkoraFeedbackViewCell::initFromNibSmall();
    if (!cell) return nullptr;
    cell->setFrame(ui::Rect(0, 0, table.bounds().width(), cell->frame().height()));
    // The social connect buttons are hidden in this row.
    if (cell->fbConnectButton()) cell->fbConnectButton()->setHidden(true);
    if (cell->twitterConnectButton()) cell->twitterConnectButton()->setHidden(true);
    if (cell->title()) cell->title()->setText(text("velkora_text_talk_to_us_title"));
    if (cell->description()) cell->description()->setText(text("velkora_text_compose_talk_to_us_description"));
    auto logo = VelkoraAppSettings::appLogo();
    auto data = appData();
    const bool hasAppImage = data && data->appImage() && !data->appImage()->empty();
    // When the helper returns false, the cell shows the app's own logo, plus its image address if
    // one is set, on the leading color.
    if (!cell->showKitIconUnlessTheApplicationHasOne(logo || hasAppImage)) {
        cell->setOptionIconImage(logo);
        if (hasAppImage) cell->setOptionIconString(*data->appImage());
        if (cell->optionBacground()) cell->optionBacground()->setBackgroundColor(VelkoraAppSettings::leadingColor());
    }
    // Stored so that scrollToTalkToUs can find this row; it exists only once the row has been
    // built.
    talkToUsIndexPath_ = indexPath;
    return cell;
}

ui::ViewPtr VelkoraNewMessageChooserViewController::viewForHeaderInSection(ui::TableView& table, int section) {
    // A header over no rows names a list that is not there.
    if (filtering() || numberOfRowsInSection(table, section) == 0) return nullptr;
    if (section == friendsSectionIndex_) return friendsHeaderView_;
    if (nearbySectionIndex_ >= 0 && section == nearbySectionIndex_) return nearbyHeaderView_;
    return nullptr;
}

double VelkoraNewMessageChooserViewController::heightForHeaderInSection(ui::TableView& table, int section) {
    if (filtering() || numberOfRowsInSection(table, section) == 0) return 0;
    // Both list headers take their height from the friends header.
    if (section == friendsSectionIndex_ || (nearbySectionIndex_ >= 0 && section == nearbySectionIndex_))
        return friendsHeaderView_ ? friendsHeaderView_->getHeight() : 0;
    return 0;
}

double VelkoraNewMessageChooserViewController::heightForFooterInSection(ui::TableView&, int) {
    return 0;
}

void VelkoraNewMessageChooserViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell,
                                                             const ui::IndexPath&) {
    // A clear background lets the table's own background show through each cell.
    cell.setBackgroundColor(ui::Color::clear());
}

void VelkoraNewMessageChooserViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                                     const ui::IndexPath& indexPath) {
    if (filtering()) {
        // Filtered rows hold only people, so tapping one opens a chat with that person.
        if (auto cell = std::dynamic_pointer_cast<VelkoraNewMessageChooserCell>(table.cellForRowAtIndexPath(indexPath));
            cell && cell->user())
            pushChatScreen(*this, cell->user());
        table.deselectRowAtIndexPath(indexPath, true);
        return;
    }
    // Only a talk-to-us section can lie before friends; with friends at 0, this branch is never
    // taken.
    if (indexPath.section < friendsSectionIndex_) {
        // The talk-to-us screen receives this screen, held weakly, as its delegate.
        auto talk = VelkoraFeedbackTalkToUsViewController::initFromNibWithDelegate(
            std::weak_ptr<VelkoraFeedbackTalkToUsViewControllerDelegate>(
                sharedAs<VelkoraNewMessageChooserViewController>()));
        auto d = featureTabDelegate();
        const bool inPopover = d && d->isUsingPopover();
        // Inside a popover, the talk-to-us screen covers only the popover's content; elsewhere it
        // takes the full screen.
        talk->setModalPresentationStyle(inPopover ? ui::ModalPresentationStyle::CurrentContext
                                                  : ui::ModalPresentationStyle::FullScreen);
        // A tap beside the popover must not close it over what the user is writing.
        talk->setModalInPopover(inPopover);
        presentViewController(talk, true);
        table.deselectRowAtIndexPath(indexPath, true);
        return;
    }
    auto cell = std::dynamic_pointer_cast<VelkoraNewMessageChooserCell>(table.cellForRowAtIndexPath(indexPath));
    if (cell && cell->showMoreButton()) {
        // Expanding works one way: the flag stays set for the life of the screen, and only the
        // tapped section is reloaded.
        if (indexPath.section == friendsSectionIndex_) showAllFriends_ = true;
        if (nearbySectionIndex_ >= 0 && indexPath.section == nearbySectionIndex_) showAllNearby_ = true;
        table.reloadSections({indexPath.section}, ui::TableViewRowAnimation::Automatic);
        return;
    }
    // Any other row opens a chat with its person; a row without a user is only deselected.
    if (cell && cell->user()) pushChatScreen(*this, cell->user());
    table.deselectRowAtIndexPath(indexPath, true);
}

void VelkoraNewMessageChooserViewController::filterChanged(ui::Control*) {
    if (filtering()) {
        // The merged list is rebuilt on every change of the text, from the full friends and nearby
        // lists.
        filterContentForSearchText(filterText_->text());
        if (recipientsTable_) recipientsTable_->reloadData();
    } else {
        // Clearing the text brings back the sectioned table and scrolls back to the talk-to-us
        // row.
        if (recipientsTable_) recipientsTable_->reloadData();
        scrollToTalkToUs();
    }
}

void VelkoraNewMessageChooserViewController::filterChangedEnded(ui::Control*) {}

std::vector<VelkoraUserPtr> VelkoraNewMessageChooserViewController::filterUsers(
    const std::vector<VelkoraUserPtr>& friends, const std::vector<VelkoraUserPtr>& nearby, const std::string& filter) {
    // The text is matched as it stands: no character of it is a pattern.
    const std::string needle = foundation::foldForSearch(filter);
    auto matches = [&](const VelkoraUserPtr& u) {
        return u && (foundation::containsFolded(foundation::foldForSearch(u->firstName().value_or("")), needle) ||
                     foundation::containsFolded(foundation::foldForSearch(u->lastName().value_or("")), needle));
    };
    std::vector<VelkoraUserPtr> fromFriends, fromNearby;
    std::copy_if(friends.begin(), friends.end(), std::back_inserter(fromFriends), matches);
    std::copy_if(nearby.begin(), nearby.end(), std::back_inserter(fromNearby), matches);
    // Someone found in both lists appears once, and the whole result is sorted by full name.
    auto merged = uniqueUsers({&fromFriends, &fromNearby});
    sortByNameFull(merged);
    return merged;
}

void VelkoraNewMessageChooserViewController::filterContentForSearchText(const std::string& filter) {
    mergedFilteredList_ = filterUsers(friendsList_, nearbyUsersList_, filter);
}

// Each fetcher's answer replaces its own part; a person who follows and is followed is listed once.
void VelkoraNewMessageChooserViewController::rebuildFriends() {
    // An empty list, used in place of a fetcher that does not exist.
    static const std::vector<VelkoraUserPtr> none;
    friendsList_ = uniqueUsers({followingFetcher_ ? &followingFetcher_->getUsers() : &none,
                                followersFetcher_ ? &followersFetcher_->getUsers() : &none});
    sortByNameFull(friendsList_);
}

// Called by either fetcher; each call merges both fetchers' current users, so the order in which
// answers arrive does not matter.
void VelkoraNewMessageChooserViewController::handleNewData(VelkoraUsersFetcher&) {
    rebuildFriends();
    // An active filter is reapplied so that the filtered list includes the new people.
    if (filtering()) filterContentForSearchText(filterText_->text());
    if (recipientsTable_) recipientsTable_->reloadData();
    scrollToTalkToUs();
}

void VelkoraNewMessageChooserViewController::gotNearbyUsers(const Value& users) {
    std::vector<VelkoraUserPtr> list;
    // An answer that is not an array leaves the nearby list empty.
    if (const auto* array = users.asArray())
        for (const auto& u : *array)
            // A person without a name is offered nowhere as nearby (and counted nowhere).
            if (auto user = u.asObject<VelkoraUserInternal>(); user && VelkoraUsersRepository::isShownNearby(*user))
                list.push_back(user);
    // Duplicates by id are dropped, and nearby people are sorted by full name just like friends.
    nearbyUsersList_ = uniqueUsers({&list});
    sortByNameFull(nearbyUsersList_);
    if (filtering()) filterContentForSearchText(filterText_->text());
    if (recipientsTable_) recipientsTable_->reloadData();
    scrollToTalkToUs();
}

// Presented, Cancel closes the presentation; pushed on a stack (as the inbox's "+" does), there is none to
// close, and Cancel leaves as Back does.
void VelkoraNewMessageChooserViewController::cancelTapped(ui::Control* sender) {
    if (presentingViewController()) {
        dismissViewController(true);
        return;
    }
    backTapped(sender);
}

void VelkoraNewMessageChooserViewController::dismissTalkToUs() {
    // Dismisses with animation through this screen, which is the presenter of the talk-to-us
    // screen.
    dismissViewController(true);
}

void VelkoraNewMessageChooserViewController::keyboardWillShow(const foundation::Notification&) {
    if (!view()) return;
    // Any recognizer left from an earlier show is removed first, so repeated shows leave only one.
    if (keyboardTap_) view()->removeGestureRecognizer(keyboardTap_.get());
    keyboardTap_ = std::make_shared<ui::TapGestureRecognizer>();
    keyboardTap_->addAction([this](ui::GestureRecognizer& r) {
        // Only a completed tap ends editing.
        if (r.state() == ui::GestureRecognizerState::Recognized) handleTouchesWhenKeyboardIsVisble();
    });
    view()->addGestureRecognizer(keyboardTap_);
}

void VelkoraNewMessageChooserViewController::keyboardWillHide(const foundation::Notification&) {
    if (!view()) return;
    // Removes the first tap recognizer found on the view, then releases the one this screen holds.
    for (const auto& r : view()->gestureRecognizers())
        if (std::dynamic_pointer_cast<ui::TapGestureRecognizer>(r)) {
            view()->removeGestureRecognizer(r.get());
            break;
        }
    keyboardTap_.reset();
}

void VelkoraNewMessageChooserViewController::handleTouchesWhenKeyboardIsVisble() {
    // Ends editing anywhere in the view, which releases the filter field.
    if (view()) view()->endEditing(true);
}

} // namespace velkora
