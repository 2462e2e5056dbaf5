/*
 * The feed screen, showing either the main activity feed kept by the shared feed-messages
 * repository or the posts of one user (`oneUser_`) fetched from the server. `viewDidLoad` sets up
 * the headers, the share popup and the empty-state card, then makes the table controller, which
 * reads the rows through `FeedTableOwner`. Repository notifications or the one-user reply lead to
 * a list build: `initModelSoon` → `initModel` or `gotFeed` → `buildList`, which merges on the
 * serial queue and posts the result back to `applyList` on the main thread. Each build takes the
 * next `builtGeneration_`, and `applyList` uses it to drop stale results or build again from
 * scratch. The table header shows either the sign-in invitation or the suggested people, and
 * `updateEmptyState` places the empty or failed card below it.
 */
#include "feed/VelkoraFeedViewController.h"

#include <algorithm>
#include <utility>

#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "feed/VelkoraFeedClasses.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "session/VelkoraAccountWatch.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraFeedMessagesRepository.h"
#include "session/VelkoraScreenRegistry.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraAccountScreenSupport.h"
#include "shell/VelkoraAlertWindow.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "shell/VelkoraEmptyStateView.h"
#include "shell/VelkoraMultiLineAutoSize.h"
#include "shell/VelkoraNetworkMark.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraResizedImagesCache.h"
#include "shell/VelkoraSendFailures.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraTwitterConnector.h"
#include "social/VelkoraUserSignUpHelper.h"

namespace velkora {

namespace {

// About a post of two lines: where a row not yet shown counts.
constexpr double kEstimatedRowHeight = 120;

// The table controller's owner: the screen, seen through its rows.
class FeedTableOwner final : public VelkoraFeedTableControllerDelegate {
public:
    // The screen keeps this owner in `tableOwner_`, so it holds the screen only weakly; a strong
    // pointer back would keep the screen and its owner alive through each other.
    explicit FeedTableOwner(std::weak_ptr<VelkoraFeedViewController> screen) : screen_(std::move(screen)) {}
    void showSharePopup() override {
        if (auto s = screen_.lock()) s->showSharePopup();
    }
    void hideSharePopup() override {
        if (auto s = screen_.lock()) s->hideSharePopup();
    }
    VelkoraFeedRows feedRows() const override {
        // The screen outlives the calls its table makes; a table asking after it is gone sees no rows.
        auto s = screen_.lock();
        // The base default hands out a static empty vector, so the rows view still points at
        // storage that lasts.
        if (!s) return getMessagesAndLikes();
        return s->getMessagesAndLikes();
    }
    void stopAnimation() override {
        if (auto s = screen_.lock()) s->stopAnimation();
    }
    std::shared_ptr<foundation::DispatchQueue> serialQueue() override {
        auto s = screen_.lock();
        // Once the screen is gone the controller gets no queue.
        return s ? s->serialQueue() : nullptr;
    }

private:
    std::weak_ptr<VelkoraFeedViewController> screen_;
};

// An anonymous session counts as signed out, the same as having no user at all.
bool signedIn() {
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    return me && !me->isAnonymous();
}

bool emailSignUpEnabled() {
    auto data = VelkoraAgentInternal::instance().appData();
    return data && data->emailSignUpEnabled();
}

// `initFromNib` runs for every feed screen, so the interface classes are registered only once; the
// three are always registered together, so checking the first name is enough.
void registerFeedScreenClasses() {
    registerVelkoraFeedClasses();
    auto& loader = ui::InterfaceLoader::instance();
    if (loader.hasClass("VelkoraFeedSuggestionView")) return;
    loader.registerClass<VelkoraFeedSuggestionView>("VelkoraFeedSuggestionView");
    loader.registerClass<VelkoraSuggestPeopleScrollView>("VelkoraSuggestPeopleScrollView");
    loader.registerClass<VelkoraSuggestedPersonView>("VelkoraSuggestedPersonView");
}

} // namespace

// The screen is always made inside a `shared_ptr`, since its methods hand out weak and shared
// pointers to it through `sharedAs`.
std::shared_ptr<VelkoraFeedViewController> VelkoraFeedViewController::initFromNib(bool showProfileButton) {
    registerFeedScreenClasses();
    auto screen = std::shared_ptr<VelkoraFeedViewController>(new VelkoraFeedViewController());
    screen->setShouldShowProfileButton(showProfileButton);
    return screen;
}

VelkoraFeedViewController::VelkoraFeedViewController() : VelkoraGeneralFeatureViewController(kInterface) {}

// Clearing the table's data source and delegate stops the table from calling the controller once
// the screen goes. Stopping the controller ends a warm-up that would otherwise wire and reload the
// table later.
VelkoraFeedViewController::~VelkoraFeedViewController() {
    VelkoraServerApi::clearUserDelegate(this);
    if (feedTable_) {
        feedTable_->setDataSource({});
        feedTable_->setDelegate({});
    }
    if (tableController_) tableController_->stop();
    if (userSignUpHelper_) userSignUpHelper_->removeDelegate(this);
}

// Outlet and action names must match the names in the interface; an outlet missing from it leaves
// its member null, which is why every use below is checked.
void VelkoraFeedViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("feedTable", feedTable_);
    b.outlet("shareView", shareView_);
    b.outlet("suggestedPeopleView", suggestedPeopleView_);
    b.outlet("activityIndicatorView", activityIndicatorView_);
    b.outlet("anonymousView", anonymousView_);
    b.outlet("anonymousWelcomeLabel", anonymousWelcomeLabel_);
    b.outlet("anonymousHelpMessageLabel", anonymousHelpMessageLabel_);
    b.outlet("facebookConnectButton", facebookConnectButton_);
    b.outlet("twitterConnectButton", twitterConnectButton_);
    b.outlet("closeButton", closeButton_);
    b.outlet("signUpAnonymousView", signUpAnonymousView_);
    b.outlet("signUpWelcomeLabel", signUpWelcomeLabel_);
    b.outlet("signUpHelpMessageLabel", signUpHelpMessageLabel_);
    b.outlet("loginButton", loginButton_);
    b.outlet("signUpButton", signUpButton_);
    b.outlet("signUpCloseButton", signUpCloseButton_);
    b.outlet("shareLabel", shareLabel_);
    using C = VelkoraFeedViewController;
    b.action("twitterConnectClicked:", this, &C::twitterConnectClicked);
    b.action("facebookConnectClicked:", this, &C::facebookConnectClicked);
    b.action("closeAnonymousMessage:", this, &C::closeAnonymousMessage);
    b.action("loginClicked:", this, &C::loginClicked);
    b.action("signUpClicked:", this, &C::signUpClicked);
    b.action("followAllSuggestionTapped:", this, &C::followAllSuggestionTapped);
    // The share popup's buttons belong to the table controller.
    auto forward = [this](void (VelkoraFeedTableController::*f)(ui::Control*)) {
        return [this, f](ui::Control* sender) {
            if (tableController_) ((*tableController_).*f)(sender);
        };
    };
    b.action("closeTapped:", forward(&VelkoraFeedTableController::closeTapped));
    b.action("fbShareTapped:", forward(&VelkoraFeedTableController::fbShareTapped));
    b.action("twitterShareTapped:", forward(&VelkoraFeedTableController::twitterShareTapped));
    b.action("emailShareTapped:", forward(&VelkoraFeedTableController::emailShareTapped));
}

namespace {

// Whose posts these are, in the words the other screens use for a person without a name.
std::string postsOwnerName(const VelkoraUserInternal& user) {
    // An anonymous user gets an empty name, so `nameOrGuest` gives the word for a guest.
    return profiles::nameOrGuest(user.isAnonymous() ? std::string()
                                                    : VelkoraUserDetailsDisplayer::nameWithInitial(&user));
}

} // namespace

// The title is set before the base `viewDidLoad`, and the one-user request goes out before the
// rest of the view is ready; its reply comes later through `gotFeed` or `gotFeedFailed`.
void VelkoraFeedViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    // The serial queue runs list merges (`buildList`) and, through `serialQueue()`, the
    // controller's height warm-up, so the two never overlap.
    serialDispatchQ_ = foundation::DispatchQueue::create("com.velkora.feed");
    bool buildAtOnce = false;
    if (oneUser_) {
        const auto& me = VelkoraServerClientAgent::instance().userId();
        setTitleText(me && oneUser_->userId() == me
                         ? velkoraFeedText("velkora_text_my_posts_title")
                         : velkoraFeedTextWith("velkora_text_person_posts_title", postsOwnerName(*oneUser_)));
        requestOneUserFeed();
    } else {
        // Opened without a title, the feed is named as its sidebar row is.
        if (titleText().empty()) setTitleText(velkoraFeedText("velkora_text_activity_tab_title"));
        useFeedRepository_ = true;
        // If the repository finished loading before this screen existed, no got-feed notification
        // will come, so the list is built at the end of this method.
        buildAtOnce = VelkoraFeedMessagesRepository::instance().didFinishLoading();
    }
    VelkoraGeneralFeatureViewController::viewDidLoad();
    if (activityIndicatorView_) activityIndicatorView_->startAnimating();

    const std::string appName = VelkoraAppSettings::appName().value_or("");
    // The two header variants get the same texts because either one may be shown, depending on
    // whether email sign-up is enabled.
    for (const auto& label : {anonymousWelcomeLabel_, signUpWelcomeLabel_})
        if (label) label->setText(velkoraFeedTextWith("velkora_text_welcome_to_app", appName));
    for (const auto& label : {anonymousHelpMessageLabel_, signUpHelpMessageLabel_}) {
        if (!label) continue;
        label->setText(velkoraFeedTextWith("velkora_text_anonymous_activity_message", appName));
        adjustFontSizeToFit(*label);
    }
    auto setTitle = [](const std::shared_ptr<ui::Button>& button, const char* key) {
        if (button) button->setTitle(velkoraFeedText(key), ui::ControlStateNormal);
    };
    // Each names its network beside the network's mark: two buttons that both said "Connect" were told
    // apart only by a small mark.
    dressAsNetworkButton(facebookConnectButton_.get(), SocialNetworkButton::Facebook);
    dressAsNetworkButton(twitterConnectButton_.get(), SocialNetworkButton::Twitter);
    setTitle(loginButton_, "velkora_text_login_button");
    setTitle(signUpButton_, "velkora_text_signup_button");
    setTitle(closeButton_, "velkora_text_close_button");
    setTitle(signUpCloseButton_, "velkora_text_close_button");
    if (shareLabel_) shareLabel_->setText(velkoraFeedText("velkora_text_share_title"));

    // The popup starts hidden; `showSharePopup` and `hideSharePopup` later show it and its shade
    // together.
    if (shareView_) shareView_->setHidden(true);
    shareShade_ = shadeUnderPopup(view(), shareView_);
    {
        std::weak_ptr<VelkoraFeedViewController> weak = sharedAs<VelkoraFeedViewController>();
        closeOnTapOutside(shareShade_, shareView_, [weak] {
            // A tap outside the popup acts like its close button, with no sender.
            if (auto s = weak.lock(); s && s->tableController_) s->tableController_->closeTapped(nullptr);
        });
    }
    // The header views are taken out of the content view's constraints and hidden; `setHeader`
    // later places one of them as the table's header.
    for (const ui::ViewPtr& header : {ui::ViewPtr(suggestedPeopleView_), anonymousView_, signUpAnonymousView_}) {
        if (!header) continue;
        if (velkoraContentView()) removeConstraintsForView(header.get(), velkoraContentView().get());
        header->setHidden(true);
    }
    if (suggestedPeopleView_) suggestedPeopleView_->myInit();

    auto self = sharedAs<VelkoraFeedViewController>();
    // A long feed is measured as its rows come into view, not all when it opens or polls.
    if (feedTable_) feedTable_->setEstimatedRowHeight(kEstimatedRowHeight);
    // The controller keeps its delegate only as a weak pointer, so the screen must hold this owner
    // for as long as the table is used.
    tableOwner_ = std::make_shared<FeedTableOwner>(self);
    // Without a table outlet there is no controller, and every use of `tableController_` in this
    // file checks for it.
    if (feedTable_) tableController_ = VelkoraFeedTableController::initWithTable(feedTable_, self, tableOwner_);

    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeFacebookConnectButton(facebookConnectButton_.get(), kScreenId);
    style.customizeTwitterConnectButton(twitterConnectButton_.get(), kScreenId);
    style.customizeSignupConnectButton(signUpButton_.get(), kScreenId);
    style.customizeLoginConnectButton(loginButton_.get(), kScreenId);
    style.customizeShareView(shareView_.get(), kScreenId);

    std::weak_ptr<VelkoraFeedViewController> weak = self;
    // The observer holds the screen weakly, so the screen can still go away while it observes.
    memoryObserver_ =
        foundation::NotificationObserver(kMemoryWarningNotification, nullptr, [weak](const foundation::Notification&) {
            if (auto s = weak.lock()) s->didReceiveMemoryWarning();
        });
    // The card is added to the table's superview, not the table, so `updateEmptyState` places it
    // from the table's frame and scroll offset.
    if (auto content = feedTable_ ? feedTable_->superview() : nullptr) {
        emptyStateView_ = VelkoraEmptyStateView::create();
        content->addSubview(emptyStateView_);
    }
    if (useFeedRepository_) {
        const void* repository = &VelkoraFeedMessagesRepository::instance();
        // Only failures posted by the repository itself reach this observer.
        feedFailedObserver_ = foundation::NotificationObserver(VelkoraFeedMessagesRepository::kFeedFailedNotification,
                                                               repository, [weak](const foundation::Notification&) {
                                                                   if (auto s = weak.lock()) {
                                                                       s->stopAnimation();
                                                                       s->updateEmptyState();
                                                                   }
                                                               });
        // A failure that happened before this screen loaded has already been posted, so the
        // spinner is stopped here.
        if (VelkoraFeedMessagesRepository::instance().didFailLoading()) stopAnimation();
    }
    if (buildAtOnce) initModel(true);
    // This covers both feeds: a one-user feed still waiting and a repository still loading both
    // keep the card hidden.
    updateEmptyState();
}

// Clearing the failure hides the failed card while a retry is waiting; `oneUserFeedAnswered_`
// keeps its value.
void VelkoraFeedViewController::requestOneUserFeed() {
    oneUserFeedFailed_ = false;
    VelkoraServerApi::getOtherFeed(VelkoraCallback(sharedAs<VelkoraFeedViewController>(),
                                                   &VelkoraFeedViewController::gotFeed,
                                                   &VelkoraFeedViewController::gotFeedFailed),
                                   oneUser_);
}

// The card shows only when the list is empty, no sign-in header explains why, and loading has
// failed or been answered. For example, a one-user feed answered with zero items and no failure
// shows the "posts empty" message.
void VelkoraFeedViewController::updateEmptyState() {
    if (!emptyStateView_ || !isViewLoaded()) return;
    const auto& repository = VelkoraFeedMessagesRepository::instance();
    const bool failed = useFeedRepository_ ? repository.didFailLoading() : oneUserFeedFailed_;
    const bool answered = useFeedRepository_ ? repository.didFinishLoading() : oneUserFeedAnswered_;
    // The sign-in header says why an anonymous feed is empty.
    const bool headerSaysWhy =
        (anonymousView_ && !anonymousView_->isHidden()) || (signUpAnonymousView_ && !signUpAnonymousView_->isHidden());
    if (!messagesAndLikes_.empty() || headerSaysWhy || (!failed && !answered)) {
        emptyStateView_->hideMessage();
        return;
    }
    if (feedTable_) {
        const auto header = feedTable_->tableHeaderView();
        // The card's top is the table's y, plus the bottom of a visible header, minus the scroll
        // offset, plus the margin. For example, a table at y 64 with a header ending at 200 and
        // offset 0 gives 264 + margin; scrolling down by 50 moves the card up by 50.
        const double below = header && !header->isHidden() ? header->frame().maxY() : 0;
        emptyStateView_->setTop(feedTable_->frame().minY() + below - feedTable_->contentOffset().y +
                                VelkoraEmptyStateView::kMargin);
    }
    if (!failed) {
        emptyStateView_->showMessage(velkoraFeedText(useFeedRepository_ ? "velkora_text_feed_empty_message"
                                                                        : "velkora_text_posts_empty_message"));
        return;
    }
    std::weak_ptr<VelkoraFeedViewController> weak = sharedAs<VelkoraFeedViewController>();
    emptyStateView_->showMessage(velkoraFeedText("velkora_text_feed_failed_message"),
                                 velkoraFeedText("velkora_text_try_again_button"), [weak] {
                                     // The closure holds the screen weakly, so a tap after the
                                     // screen is gone does nothing.
                                     auto self = weak.lock();
                                     if (!self) return;
                                     self->emptyStateView_->hideMessage();
                                     if (self->activityIndicatorView_) self->activityIndicatorView_->startAnimating();
                                     // A retry goes to the same source that failed: the repository
                                     // for the main feed, the server request for a one-user feed.
                                     if (self->useFeedRepository_)
                                         VelkoraFeedMessagesRepository::instance().retryFeed();
                                     else
                                         self->requestOneUserFeed();
                                 });
}

// Each appearance checks the header and the card again, marks the feed as viewed and asks again
// for suggestions.
void VelkoraFeedViewController::viewWillAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewWillAppear(animated);
    VelkoraLogEventsManager::instance().logEvent("feature-viewed;feed");
    updateViewOnAnonymous();
    updateEmptyState();
    VelkoraFeedMessagesRepository::instance().setFeedMessagesWereViewed();
    askSuggestions();
    // The watch is made on the first appearance only and stays for the screen's life.
    if (!accountWatch_) {
        // Signing in, up or out while the feed is shown or under another screen: the header follows.
        accountWatch_ = VelkoraAccountWatch::forScreen(sharedAs<VelkoraFeedViewController>(),
                                                       &VelkoraFeedViewController::accountChanged);
    }
    if (!observing_) {
        // Once for the screen's life: each appearance would otherwise add one more rebuild per event.
        observing_ = true;
        std::weak_ptr<VelkoraFeedViewController> weak = sharedAs<VelkoraFeedViewController>();
        const void* repository = &VelkoraFeedMessagesRepository::instance();
        // Both notifications are taken only from the repository object, and both lead to a
        // coalesced build through `initModelSoon`.
        newFeedObserver_ = foundation::NotificationObserver(VelkoraFeedMessagesRepository::kNewFeedMessagesNotification,
                                                            repository, [weak](const foundation::Notification& n) {
                                                                if (auto s = weak.lock()) s->gotNewFeedMessages(n);
                                                            });
        gotFeedObserver_ = foundation::NotificationObserver(VelkoraFeedMessagesRepository::kGotFeedNotification,
                                                            repository, [weak](const foundation::Notification& n) {
                                                                if (auto s = weak.lock()) s->feedMessagesLoaded(n);
                                                            });
    }
}

void VelkoraFeedViewController::askSuggestions() {
    // Suggestions are asked only on the main feed and only for a signed-in user, with how many
    // that user follows.
    if (useFeedRepository_ && signedIn())
        VelkoraServerApi::getSuggestedUsers(
            VelkoraCallback(sharedAs<VelkoraFeedViewController>(), &VelkoraFeedViewController::gotSuggestedPersons),
            true, VelkoraAgentInternal::instance().velkoraUser()->numFollowing());
}

void VelkoraFeedViewController::accountChanged() {
    // Suggestions from the previous account are dropped before new ones are asked for.
    suggestedUsersToFollow_.clear();
    updateViewOnAnonymous();
    askSuggestions();
    if (feedTable_) feedTable_->reloadData();
}

void VelkoraFeedViewController::viewWillDisappear(bool animated) {
    VelkoraGeneralFeatureViewController::viewWillDisappear(animated);
    // Hiding the screen ends the warm-up and closes any playing video; the table stays wired if it
    // already was.
    if (tableController_) tableController_->stop();
}

void VelkoraFeedViewController::stopAnimation() {
    if (activityIndicatorView_) activityIndicatorView_->stopAnimating();
}

void VelkoraFeedViewController::showSharePopup() {
    showPopupOnShade(shareView_, shareShade_, true);
}

void VelkoraFeedViewController::hideSharePopup() {
    showPopupOnShade(shareView_, shareShade_, false);
}

// ---- The list

void VelkoraFeedViewController::gotNewFeedMessages(const foundation::Notification&) {
    // New messages lead to a build from the changes since the last build, unless a reset is
    // already pending.
    stopAnimation();
    if (useFeedRepository_) initModelSoon(false);
}

void VelkoraFeedViewController::feedMessagesLoaded(const foundation::Notification&) {
    stopAnimation();
    // The repository holds a new feed: nothing of the old one is worth comparing with.
    if (useFeedRepository_) initModelSoon(true);
}

// Several notifications in one run-loop turn lead to a single build, and a reset is kept once any
// of them asks for it. For example, a new-messages notification (no reset) and then a got-feed
// notification (reset) in the same turn give one `initModel(true)`.
void VelkoraFeedViewController::initModelSoon(bool reset) {
    pendingReset_ = pendingReset_ || reset;
    if (modelPending_) return;
    modelPending_ = true;
    std::weak_ptr<VelkoraFeedViewController> weak = sharedAs<VelkoraFeedViewController>();
    foundation::RunLoop::main().post([weak] {
        auto s = weak.lock();
        // `modelPending_` is already false if `initModel` ran directly in the meantime, because it
        // clears the flag; the posted build is then skipped.
        if (!s || !s->modelPending_) return;
        s->modelPending_ = false;
        s->initModel(std::exchange(s->pendingReset_, false));
    });
}

// When the controller estimates heights, the empty function means items are handed over without
// row texts. The function keeps its own copy of the controller pointer, so it does not go through
// the screen.
VelkoraFeedListSnapshot::RowTextFor VelkoraFeedViewController::rowTextFor() const {
    auto controller = tableController_;
    if (!controller || controller->estimatesHeights()) return {};
    return [controller](const VelkoraActivityPtr& item) { return controller->rowTextFor(item); };
}

void VelkoraFeedViewController::initModel(bool reset) {
    // A build now takes in whatever one asked for later in this turn would have.
    reset = reset || std::exchange(pendingReset_, false);
    modelPending_ = false;
    const auto& repository = VelkoraFeedMessagesRepository::instance();
    // The repository keeps its items in order and tells what changed since the list was last taken: a
    // poll costs what it brought, and a new feed what is handed over, never a look at every item. What
    // the queue needs is copied here, on the main thread, which alone changes the models.
    VelkoraFeedListedChanges changes;
    // The revision is read just after the changes, so the next build asks for changes from exactly
    // this point.
    if (!reset) changes = repository.listedChangesSince(listedRevision_);
    listedRevision_ = repository.revision();
    const auto rows = rowTextFor();
    // A reset, or changes the repository marks as whole, hand over the full listed rows. Otherwise
    // only the delta goes, with `heightKeyOfState` so cached heights can follow items from their
    // earlier state.
    if (reset || changes.whole)
        buildList(velkoraListedDelta(repository.listedRows(), repository.listedKeys(), ++builtGeneration_, rows));
    else
        buildList(velkoraListedDelta(changes, ++builtGeneration_, rows,
                                     tableController_ ? tableController_->heightKeyOfState() : nullptr));
}

// The mirror list is merged on the serial queue, and the merge also updates the shared height
// cache. `warmUp` is true while the controller has not wired the table yet.
void VelkoraFeedViewController::buildList(VelkoraFeedListDelta delta) {
    ++rebuildCount_;
    auto heights = tableController_ ? tableController_->heights() : nullptr;
    const bool warmUp = tableController_ && !tableController_->isWired();
    std::weak_ptr<VelkoraFeedViewController> weak = sharedAs<VelkoraFeedViewController>();
    auto work = [weak, mirror = mirror_, delta = std::move(delta), heights, warmUp]() mutable {
        auto change = mirror->merge(std::move(delta), heights.get(), warmUp);
        // The items are let go on the main thread, which owns the models.
        foundation::RunLoop::main().post([weak, change = std::move(change)]() mutable {
            if (auto s = weak.lock()) s->applyList(std::move(change));
        });
    };
    // Without a queue the merge runs at once, but the result is still posted to the main run loop,
    // so `applyList` always runs in a later turn.
    if (serialDispatchQ_)
        serialDispatchQ_->async(std::move(work));
    else
        work();
}

// For example, with list 3 shown: change 3 or older is dropped, change 4 is applied, and change 5
// that is not a reset moves the shown number to 5 and leads to a full rebuild.
void VelkoraFeedViewController::applyList(VelkoraFeedListChange change) {
    // A list older than the one shown is stale.
    if (change.generation <= shownGeneration_) return;
    // Changes follow each other: one that does not start from the list shown cannot be applied.
    const bool follows = change.reset || change.generation == shownGeneration_ + 1;
    shownGeneration_ = change.generation;
    // `shownGeneration_` is advanced before the check, so a failed change is never tried again. A
    // one-user feed is not rebuilt here and keeps the list it already showed.
    if (!follows || !velkoraApplyListChange(messagesAndLikes_, change)) {
        foundation::Log::line("Velkora (E) - the feed's list went out of step; it is built again");
        if (useFeedRepository_) initModel(true);
        return;
    }
    // The controller moves cached heights with the changed rows and updates only those rows in a
    // wired table.
    if (tableController_) tableController_->listChanged(change);
    // A feed the repository had already answered is shown without a new answer coming: the list on show
    // is what the spinner waited for.
    if (!useFeedRepository_ || VelkoraFeedMessagesRepository::instance().didFinishLoading()) stopAnimation();
    updateEmptyState();
}

// A one-user reply always replaces the whole list: the items of the reply's two lists go into the
// snapshot in order, as one reset build.
void VelkoraFeedViewController::gotFeed(const foundation::Value& reply) {
    stopAnimation();
    oneUserFeedAnswered_ = true;
    oneUserFeedFailed_ = false;
    const auto rows = rowTextFor();
    // The height-key function is given only when no row texts are, that is, when the controller
    // estimates heights.
    snapshot_.setHeightKeyFor(tableController_ && !rows ? tableController_->heightKeyOfState() : nullptr);
    snapshot_.begin(true, ++builtGeneration_);
    for (const auto* list : {&reply.at(0), &reply.at(1)})
        for (const auto& item : velkoraActivitiesOf(*list))
            snapshot_.see(item, rows);
    buildList(snapshot_.finish());
}

// Failure is recorded even if the view is not loaded yet; the card and the toast are shown only
// when it is.
void VelkoraFeedViewController::gotFeedFailed(const foundation::ErrorPtr& error) {
    stopAnimation();
    oneUserFeedFailed_ = true;
    if (!isViewLoaded()) return;
    updateEmptyState();
    // The list is not asked for again by itself: the words name the cause and promise nothing.
    if (auto toast = VelkoraDefaultNotificationPopupView::initFromNib(notLoadedReason(error, false)))
        toast->showInView(view().get());
}

void VelkoraFeedViewController::didReceiveMemoryWarning() {
    // On a memory warning, the resized image cache is emptied.
    VelkoraResizedImagesCache::instance().removeAllImages();
}

// ---- Headers

void VelkoraFeedViewController::setHeader(const std::shared_ptr<ui::View>& header) {
    if (!feedTable_) return;
    // With no header asked for, the table still gets a header view, of zero size, in place of the
    // previous one.
    auto shown = header ? header : ui::View::create({0, 0, 0, 0});
    // The header views were taken out of auto layout constraints in `viewDidLoad`, so the table
    // places them by their frames.
    shown->setTranslatesAutoresizingMaskIntoConstraints(true);
    feedTable_->setTableHeaderView(shown);
    // The card saying why the list is empty stands below whatever header the list now has.
    updateEmptyState();
}

void VelkoraFeedViewController::updateViewOnAnonymous() {
    // Signed in or dismissed, the sign-in header is removed; on the main feed the suggestions
    // header returns when the `askSuggestions` reply comes.
    if (signedIn() || hideAnonymousView_) {
        if (anonymousView_) anonymousView_->setHidden(true);
        if (signUpAnonymousView_) signUpAnonymousView_->setHidden(true);
        setHeader(nullptr);
        return;
    }
    // With email sign-up enabled, the login and sign-up variant is shown; otherwise the
    // social-connect variant.
    const bool email = emailSignUpEnabled();
    auto shown = email ? signUpAnonymousView_ : anonymousView_;
    auto other = email ? anonymousView_ : signUpAnonymousView_;
    if (other) other->setHidden(true);
    if (shown) shown->setHidden(false);
    setHeader(shown);
}

void VelkoraFeedViewController::gotSuggestedPersons(const foundation::Value& users) {
    // Asked for an account that has signed out since: the header is the invitation's again.
    if (!signedIn()) return;
    // The new reply replaces the old list; entries that are not user objects are skipped.
    suggestedUsersToFollow_.clear();
    if (const auto* list = users.asArray())
        for (const auto& v : *list)
            if (auto user = v.asObject<VelkoraUserInternal>()) suggestedUsersToFollow_.push_back(user);
    updateSuggestionsHeader();
    if (feedTable_) feedTable_->reloadData();
}

// Users already followed are skipped. With one user left, the header names that user; with more,
// it shows their number; with none, it is hidden and removed. For example, three suggestions with
// one already followed give `setNumToFollow(2)`.
void VelkoraFeedViewController::updateSuggestionsHeader() {
    if (!suggestedPeopleView_) return;
    auto strip = suggestedPeopleView_->peopleScrollView();
    if (strip) strip->clearAllPersons();
    int count = 0;
    VelkoraUserPtr only;
    auto self = std::weak_ptr<VelkoraSuggestedPersonViewDelegate>(sharedAs<VelkoraFeedViewController>());
    for (const auto& user : suggestedUsersToFollow_) {
        if (user->isFavorite()) {
            foundation::Log::line("Velkora - Warning - user is suggested but I am already following = %@",
                                  user->firstName().value_or(""));
            continue;
        }
        if (strip) strip->addPerson(user, self);
        only = user;
        ++count;
    }
    if (count == 1)
        suggestedPeopleView_->setUserToFollow(only);
    else if (count > 1)
        suggestedPeopleView_->setNumToFollow(count);
    suggestedPeopleView_->setHidden(count == 0);
    setHeader(count > 0 ? std::static_pointer_cast<ui::View>(suggestedPeopleView_) : nullptr);
    // The screen is laid out before the strip is told that adding is done.
    if (isViewLoaded()) view()->layoutIfNeeded();
    if (strip) strip->doneAddingPersons();
}

void VelkoraFeedViewController::followAllSuggestionTapped(ui::Control*) {
    // One follow request goes out per suggested user; the list is cleared without waiting for
    // their replies, so the header goes at once.
    for (const auto& user : suggestedUsersToFollow_)
        VelkoraServerApi::addFollowing(user);
    suggestedUsersToFollow_.clear();
    updateSuggestionsHeader();
    if (feedTable_) feedTable_->reloadData();
}

void VelkoraFeedViewController::closeAnonymousMessage(ui::Control*) {
    // The dismissal lasts for the screen's life: `updateViewOnAnonymous` keeps the header off even
    // for a signed-out user.
    hideAnonymousView_ = true;
    updateViewOnAnonymous();
    if (feedTable_) feedTable_->reloadData();
}

// ---- Screens and connects

void VelkoraFeedViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen) {
    // Pushed feature screens get this screen's tab delegate; without a navigation controller the
    // screen is not shown.
    if (!screen) return;
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(featureTabDelegate());
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

// The profile opens in the navigation stack, with the tapped user as its object.
void VelkoraFeedViewController::suggestedUserTapped(const VelkoraUserPtr& user) {
    if (!user) return;
    pushScreen(VelkoraScreenRegistry::instance().makeScreen(
        "profile",
        foundation::Value(foundation::Dictionary{
            {VelkoraScreenArguments::kOpenedAs, foundation::Value(VelkoraScreenArguments::kOpenedInNavigation)},
            {VelkoraScreenArguments::kObject1, foundation::Value::object(user)}})));
}

void VelkoraFeedViewController::loginClicked(ui::Control*) {
    pushScreen(VelkoraScreenRegistry::instance().makeScreen("login"));
}

void VelkoraFeedViewController::signUpClicked(ui::Control*) {
    pushScreen(VelkoraScreenRegistry::instance().makeScreen("signup"));
}

void VelkoraFeedViewController::socialConnected() {
    // After a successful connect the header is checked again, which removes it once the user is
    // signed in.
    updateViewOnAnonymous();
    if (feedTable_) feedTable_->reloadData();
}

void VelkoraFeedViewController::connectWithDetails(const foundation::Value& details, int32_t method) {
    // Null details end here, with no request to the server.
    if (details.isNull()) return;
    // The helper is made on the first connect and reused after that; the destructor removes this
    // screen as its delegate.
    if (!userSignUpHelper_) userSignUpHelper_ = VelkoraUserSignUpHelper::create();
    std::weak_ptr<VelkoraFeedViewController> weak = sharedAs<VelkoraFeedViewController>();
    userSignUpHelper_->connectServerWithDetails(details, 0, method, false, true,
                                                VelkoraCallback::make(
                                                    sharedAs<VelkoraFeedViewController>(),
                                                    [weak](const foundation::Value&) {
                                                        if (auto s = weak.lock()) s->socialConnected();
                                                    },
                                                    // The header's buttons stay, and the feed says why.
                                                    [weak, method](const foundation::ErrorPtr& error) {
                                                        if (auto s = weak.lock())
                                                            account::tellConnectFailed(s->viewIfLoaded(), method,
                                                                                       error);
                                                    }));
}

void VelkoraFeedViewController::twitterConnectClicked(ui::Control*) {
    auto twitter = VelkoraAgentInternal::instance().twitterConnector();
    // A connector missing from this build is logged and the tap does nothing.
    if (!twitter) {
        VelkoraScreenRegistry::logNotInBuild("VelkoraTwitterConnector");
        return;
    }
    std::weak_ptr<VelkoraFeedViewController> weak = sharedAs<VelkoraFeedViewController>();
    // The details come back through a weakly held screen and go to `connectWithDetails` with this
    // connector's method number.
    twitter->getUserDetailsWithView(view().get(), VelkoraConnectorTarget::make(sharedAs<VelkoraFeedViewController>(),
                                                                               [weak](const foundation::Value& d) {
                                                                                   if (auto s = weak.lock())
                                                                                       s->connectWithDetails(d, 3);
                                                                               }));
}

void VelkoraFeedViewController::facebookConnectClicked(ui::Control*) {
    auto fb = VelkoraAgentInternal::instance().fbConnector();
    // Same path as the other connector: logged and ignored when missing, otherwise its details go
    // to `connectWithDetails` with its own method number.
    if (!fb) {
        VelkoraScreenRegistry::logNotInBuild("VelkoraFBConnector");
        return;
    }
    std::weak_ptr<VelkoraFeedViewController> weak = sharedAs<VelkoraFeedViewController>();
    fb->connectWithDelegate(
        VelkoraConnectorTarget::make(sharedAs<VelkoraFeedViewController>(), [weak](const foundation::Value& d) {
            if (auto s = weak.lock()) s->connectWithDetails(d, 2);
        }));
}

} // namespace velkora
