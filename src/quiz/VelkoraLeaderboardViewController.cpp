/*
 * Drives the leaderboard screen. A period button goes through updateFor to loadScores, which marks
 * the button, starts the spinner and asks the server for the level's scores under a fresh request
 * number. Only the answer carrying the latest number reaches gotScores or scoresFailed, which fill
 * leaders_ and myNeighbours_, record the period and account the rows belong to, reload the table,
 * and show or hide the label explaining an empty board. The table methods read those two lists as
 * section 0 and section 1. An account watch created in viewDidLoad calls accountChanged, which
 * asks again when the signed-in user id changes.
 */
#include "quiz/VelkoraLeaderboardViewController.h"

#include <algorithm>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "quiz/VelkoraLeaderboardScreens.h"
#include "server/VelkoraServerApi.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "session/VelkoraAccountWatch.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraScreenRegistry.h"
#include "shell/VelkoraSendFailures.h"
#include "session/VelkoraStyleSheetCustomizer.h"

namespace velkora {

namespace {

// Looks the key up in the main bundle's localized strings.
std::string text(const char* key) {
    return foundation::Bundle::main().localizedString(key);
}

// Collects the reply's array under key as score positions: a missing or non-array value gives an
// empty list, and items that are not score positions are skipped.
std::vector<VelkoraScorePositionPtr> rowsOf(const foundation::Value& reply, const char* key) {
    std::vector<VelkoraScorePositionPtr> rows;
    if (const auto* list = reply[key].asArray())
        for (const auto& item : *list)
            if (auto row = item.asObject<VelkoraScorePosition>()) rows.push_back(std::move(row));
    return rows;
}

// The user id of an account as the account watch names it.
std::string accountIdOf(const std::string& account) {
    // Everything before the first '|', or the whole string when there is none: "42|token" gives
    // "42", so two account strings with the same part before the bar count as the same user.
    return account.substr(0, account.find('|'));
}

} // namespace

std::shared_ptr<VelkoraLeaderboardViewController>
VelkoraLeaderboardViewController::initFromNibWithLevel(std::string level, bool shouldShowProfileButton) {
    // Built with new rather than make_shared because the constructor is protected.
    auto screen =
        std::shared_ptr<VelkoraLeaderboardViewController>(new VelkoraLeaderboardViewController(std::move(level)));
    screen->setShouldShowProfileButton(shouldShowProfileButton);
    return screen;
}

VelkoraLeaderboardViewController::VelkoraLeaderboardViewController(std::string level)
    : VelkoraGeneralFeatureViewController(kInterface), level_(std::move(level)) {
    // Registers the cell class before any table of this screen asks for cells.
    VelkoraLeaderboardTableCell::registerClass();
}

VelkoraLeaderboardViewController::~VelkoraLeaderboardViewController() {
    // Detaches this controller from the server API, the sign-in helper and the table, so none of
    // them is left pointing at it.
    VelkoraServerApi::clearUserDelegate(this);
    if (signinHelper_) signinHelper_->setDelegate({});
    if (leadersTable_) {
        leadersTable_->setDataSource({});
        leadersTable_->setDelegate({});
    }
}

void VelkoraLeaderboardViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    // The base bindings come first; the names must match the outlets and actions of the kInterface
    // file.
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("todayButton", todayButton_);
    b.outlet("thisWeekButton", thisWeekButton_);
    b.outlet("allTimeButton", allTimeButton_);
    b.outlet("leadersTable", leadersTable_);
    b.outlet("activityIndicator", activityIndicator_);
    b.action("todayClicked:", this, &VelkoraLeaderboardViewController::todayClicked);
    b.action("thisWeekClicked:", this, &VelkoraLeaderboardViewController::thisWeekClicked);
    b.action("allTimeClicked:", this, &VelkoraLeaderboardViewController::allTimeClicked);
}

void VelkoraLeaderboardViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    // Kept only so heightForRowAtIndexPath can read the row height from the nib.
    sampleCell_ = VelkoraLeaderboardTableCell::initFromNib();
    auto self = sharedAs<VelkoraLeaderboardViewController>();
    if (leadersTable_) {
        // The controller is both data source and delegate of the table; the destructor clears
        // both.
        leadersTable_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
        leadersTable_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    }
    auto& style = VelkoraStyleSheetCustomizer::instance();
    const std::pair<std::shared_ptr<ui::Button>*, const char*> buttons[] = {
        {&todayButton_, "velkora_text_leaderboard_button_today"},
        {&thisWeekButton_, "velkora_text_leaderboard_button_this_week"},
        {&allTimeButton_, "velkora_text_leaderboard_button_all_time"}};
    // Outlets the interface did not connect are skipped.
    for (const auto& [button, key] : buttons) {
        if (!*button) continue;
        (*button)->setTitle(text(key));
        // The chosen period reads as a filled button.
        (*button)->setTitleColor(ui::Color::whiteColor(), ui::ControlStateSelected);
        // A flat fill stretched between its rounded ends: a glossy button face squeezed into a segment
        // looked like a different kind of control.
        if (auto on = ui::Image::named("VelImg_SegmentOn.png"))
            (*button)->setBackgroundImage(on->halfCapStretchable(), ui::ControlStateSelected);
    }
    // Runs after the titles and colours above, so the style sheet can override them.
    style.customizeLeaderboardTodayButton(todayButton_.get(), kScreenId);
    style.customizeLeaderboardThisWeekButton(thisWeekButton_.get(), kScreenId);
    style.customizeLeaderboardAllTimeButton(allTimeButton_.get(), kScreenId);
    if (activityIndicator_) activityIndicator_->stopAnimating();
    // leaderboardMode_ is still kModeNone here, so updateFor never skips this first request for
    // today's scores.
    updateForToday();
    // Signing in, up or out anywhere while the board is open: the shown period is asked again, for the
    // user's own row to carry the account's name.
    accountWatch_ = VelkoraAccountWatch::forScreen(sharedAs<VelkoraLeaderboardViewController>(),
                                                   &VelkoraLeaderboardViewController::accountChanged);
}

void VelkoraLeaderboardViewController::viewDidAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidAppear(animated);
    // An empty level counts as the overall leaderboard; any other level counts as that level's
    // high scores.
    VelkoraLogEventsManager::instance().logEvent(level_.empty() ? "feature-viewed;leaderboard"
                                                                : "feature-viewed;highscores");
}

// ---- periods

void VelkoraLeaderboardViewController::todayClicked(ui::Control*) {
    // The returned flag is dropped: a tap on the shown period does nothing unless its last request
    // failed.
    updateForToday();
}

void VelkoraLeaderboardViewController::thisWeekClicked(ui::Control*) {
    updateForThisWeek();
}

void VelkoraLeaderboardViewController::allTimeClicked(ui::Control*) {
    updateForAllTime();
}

bool VelkoraLeaderboardViewController::updateForToday() {
    return updateFor(kModeToday);
}

bool VelkoraLeaderboardViewController::updateForThisWeek() {
    return updateFor(kModeThisWeek);
}

bool VelkoraLeaderboardViewController::updateForAllTime() {
    return updateFor(kModeAllTime);
}

bool VelkoraLeaderboardViewController::updateFor(int mode) {
    // Example: today is shown and answered, so a tap on Today returns false and sends no request;
    // after a failed request, the same tap asks again.
    if (leaderboardMode_ == mode && !modeFailed_) return false;
    loadScores(mode);
    return true;
}

void VelkoraLeaderboardViewController::loadScores(int mode) {
    // Checked first, so a request made while another is still out leaves the spinning indicator as
    // it is.
    if (activityIndicator_ && !activityIndicator_->isAnimating()) activityIndicator_->startAnimating();
    leaderboardMode_ = mode;
    modeFailed_ = false;
    // What the label said was of the period before; the spinner speaks while this one comes.
    if (emptyLabel_) emptyLabel_->setHidden(true);
    // Recorded now so the answer can be tied to the account that was signed in when it was asked
    // for.
    scoresAccount_ = VelkoraAccountWatch::currentAccount();
    // The rows around the place of the account the rows were asked for are that account's own: under
    // another account they would pass for its neighbours until (or unless) its rows come. The leaders are
    // everyone's, and stay under the spinner.
    if (!myNeighbours_.empty() && accountIdOf(rowsAccount_) != accountIdOf(scoresAccount_)) {
        myNeighbours_.clear();
        if (leadersTable_) leadersTable_->reloadData();
    }
    // Exactly one button reads as selected: the one for mode.
    if (todayButton_) todayButton_->setSelected(mode == kModeToday);
    if (thisWeekButton_) thisWeekButton_->setSelected(mode == kModeThisWeek);
    if (allTimeButton_) allTimeButton_->setSelected(mode == kModeAllTime);
    // Only the answer to the latest request counts: an earlier one may come after it.
    const uint64_t request = ++lastRequest_;
    auto answer = [this, mode, request](const foundation::Value& reply) {
        // The answer is stale: a later loadScores has raised lastRequest_ since this request was
        // sent.
        if (request != lastRequest_) return;
        switch (mode) {
        case kModeToday:
            gotScoresOfToday(reply);
            break;
        case kModeThisWeek:
            gotScoresOfThisWeek(reply);
            break;
        // Any mode other than today or this week is handled as all time.
        default:
            gotScoresOfAllTime(reply);
            break;
        }
    };
    auto failure = [this, mode, request](const foundation::ErrorPtr& error) {
        // A failure of a superseded request is dropped without a log line or notice.
        if (request == lastRequest_) scoresFailed(mode, error);
    };
    VelkoraServerApi::getScores(
        VelkoraCallback::make(sharedAs<VelkoraLeaderboardViewController>(), std::move(answer), std::move(failure)),
        level_, mode);
}

void VelkoraLeaderboardViewController::gotScoresOfToday(const foundation::Value& reply) {
    gotScores(kModeToday, reply);
}

void VelkoraLeaderboardViewController::gotScoresOfThisWeek(const foundation::Value& reply) {
    gotScores(kModeThisWeek, reply);
}

void VelkoraLeaderboardViewController::gotScoresOfAllTime(const foundation::Value& reply) {
    gotScores(kModeAllTime, reply);
}

void VelkoraLeaderboardViewController::gotScores(int mode, const foundation::Value& reply) {
    // A late answer for a period the user has left would put its rows under another button.
    if (mode != leaderboardMode_) return;
    if (activityIndicator_) activityIndicator_->stopAnimating();
    // Both lists are replaced whole; a reply missing either key leaves that list empty.
    leaders_ = rowsOf(reply, "leaders");
    myNeighbours_ = rowsOf(reply, "userArea");
    // rowsMode_ and rowsAccount_ record what is on screen, for scoresFailed and the next
    // loadScores to compare against.
    rowsMode_ = mode;
    rowsAccount_ = scoresAccount_;
    // A player near the top finds the rows around them among the leaders already: they are not shown twice,
    // and when nothing is left the section under the dash goes.
    std::erase_if(myNeighbours_, [this](const VelkoraScorePositionPtr& around) {
        return std::any_of(leaders_.begin(), leaders_.end(), [&](const VelkoraScorePositionPtr& leader) {
            // A null entry on either side never matches, so a null neighbour stays in the list.
            return leader && around && sameUser(leader->user(), around->user());
        });
    });
    if (leadersTable_) leadersTable_->reloadData();
    // Called after the reload so the label matches the lists just drawn.
    showWhyEmpty(mode);
}

// A period nobody scored in says so, rather than leaving a blank table; so does one whose scores failed, after
// the failure's notice has gone.
void VelkoraLeaderboardViewController::showWhyEmpty(int mode, const std::string& failure) {
    // Rows in either list hide the label; it shows only when both are empty.
    const bool empty = leaders_.empty() && myNeighbours_.empty();
    if (!empty) {
        if (emptyLabel_) emptyLabel_->setHidden(true);
        return;
    }
    // The label lives in the table's superview, so without one nothing is shown.
    if (!leadersTable_ || !leadersTable_->superview()) return;
    if (!emptyLabel_) {
        // Created once, on the first empty period, and reused after that.
        emptyLabel_ = ui::Label::create({});
        emptyLabel_->setNumberOfLines(0);
        emptyLabel_->setTextAlignment(ui::TextAlignment::Center);
        emptyLabel_->setTextColor(ui::Color::white(0.5));
        emptyLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
        leadersTable_->superview()->addSubview(emptyLabel_);
    }
    // Inset 20 on each side at the table's top and 120 high: a 320-wide table gives a 280-wide
    // label at x+20, and a table narrower than 40 gives width 0.
    emptyLabel_->setFrame(ui::Rect(leadersTable_->frame().origin.x + 20, leadersTable_->frame().origin.y,
                                   std::max(0.0, leadersTable_->frame().width() - 40), 120));
    // A failure message wins over the period's own nobody-scored text.
    emptyLabel_->setText(!failure.empty()         ? failure
                         : mode == kModeToday     ? text("velkora_text_leaderboard_empty_today")
                         : mode == kModeThisWeek  ? text("velkora_text_leaderboard_empty_this_week")
                                                  : text("velkora_text_leaderboard_empty_all_time"));
    emptyLabel_->setHidden(false);
}

void VelkoraLeaderboardViewController::scoresFailed(int mode, const foundation::ErrorPtr& error) {
    foundation::Log::line("Velkora (W) - Leaderboard: scores of period %@ failed: %@", mode,
                          error ? error->description() : std::string());
    // The failure is logged even for a period no longer shown, but only the shown period changes
    // the screen.
    if (mode != leaderboardMode_) return;
    // The period's own rows shown stay; the spinner stops and the period's button may ask again.
    if (activityIndicator_) activityIndicator_->stopAnimating();
    // Lets updateFor ask again when the same period's button is tapped.
    modeFailed_ = true;
    showLeaderboardFailureNotice(error, viewIfLoaded().get());
    // Rows of another period under this period's button would pass for its scores; rows asked for another
    // account hold that account's place and the rows around it.
    if (rowsMode_ != mode || accountIdOf(rowsAccount_) != accountIdOf(scoresAccount_)) {
        // Example: this week's rows are shown, then All time is tapped and fails; rowsMode_ is
        // still this week, so the board empties instead of showing this week's rows under All
        // time.
        leaders_.clear();
        myNeighbours_.clear();
        rowsMode_ = -1;
        if (leadersTable_) leadersTable_->reloadData();
    }
    // No network gets its own message; any other cause gets the general one.
    showWhyEmpty(mode, text(failureCauseOf(error) == VelkoraFailureCause::NoNetwork
                                ? "velkora_text_leaderboard_failed_no_network_message"
                                : "velkora_text_leaderboard_failed_message"));
}

// ---- rows

VelkoraScorePositionPtr VelkoraLeaderboardViewController::positionAt(const ui::IndexPath& indexPath) const {
    // Section 0 reads the leaders and any other section the neighbours; section 2 or more, a
    // negative row, or a row past the list's end gives null.
    const auto& rows = indexPath.section == 0 ? leaders_ : myNeighbours_;
    if (indexPath.section > 1 || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size()) return nullptr;
    return rows[static_cast<size_t>(indexPath.row)];
}

int VelkoraLeaderboardViewController::numberOfSectionsInTableView(ui::TableView&) {
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    // The neighbours' section shows only when there are neighbours and a current user with a score
    // above 0; with one section, those rows are never asked for.
    return !myNeighbours_.empty() && me && me->score() > 0 ? 2 : 1;
}

int VelkoraLeaderboardViewController::numberOfRowsInSection(ui::TableView&, int section) {
    if (section == 0) return static_cast<int>(leaders_.size());
    if (section == 1) return static_cast<int>(myNeighbours_.size());
    return 0;
}

ui::TableViewCellPtr VelkoraLeaderboardViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                             const ui::IndexPath& indexPath) {
    // A reused cell, or a fresh one from the nib; when the nib cannot be loaded, a plain cell is
    // returned that never receives a score position.
    auto cell = std::dynamic_pointer_cast<VelkoraLeaderboardTableCell>(
        table.dequeueReusableCellWithIdentifier(VelkoraLeaderboardTableCell::kReuseIdentifier));
    if (!cell) {
        cell = VelkoraLeaderboardTableCell::initFromNib();
        if (!cell)
            return ui::TableViewCell::create(ui::TableViewCellStyle::Default,
                                             VelkoraLeaderboardTableCell::kReuseIdentifier);
        cell->setReuseIdentifier(VelkoraLeaderboardTableCell::kReuseIdentifier);
    }
    // A row past its list keeps whatever the reused cell showed before.
    if (auto position = positionAt(indexPath)) cell->updateWithScorePositionUser(position);
    return cell;
}

double VelkoraLeaderboardViewController::heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath&) {
    // Every row is as high as the nib's sample cell, or the table's default row height when there
    // is no sample.
    return sampleCell_ ? sampleCell_->frame().height() : table.rowHeight();
}

double VelkoraLeaderboardViewController::heightForHeaderInSection(ui::TableView&, int section) {
    // Only the neighbours' section has a header, the dash; the leaders' section has none.
    return section == 1 ? kDashHeight : 0.0;
}

double VelkoraLeaderboardViewController::heightForFooterInSection(ui::TableView&, int) {
    return 0.0;
}

ui::ViewPtr VelkoraLeaderboardViewController::viewForHeaderInSection(ui::TableView& table, int section) {
    if (section != 1) return nullptr;
    // Full table width and kDashHeight high; it is left-aligned and clipped, so an image wider
    // than the table is cut on the right.
    auto dash = ui::ImageView::create(ui::Rect(0, 0, table.frame().width(), kDashHeight));
    dash->setImage(ui::Image::named("VelImg_LeaderboardDash.png"));
    dash->setContentMode(ui::ContentMode::Left);
    dash->setClipsToBounds(true);
    return dash;
}

void VelkoraLeaderboardViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
    // Clear so the table's own background shows behind every row.
    cell.setBackgroundColor(ui::Color::clear());
}

void VelkoraLeaderboardViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    if (auto position = positionAt(indexPath)) {
        const VelkoraUserPtr& user = position->user();
        // A missing user counts as anonymous.
        const bool anonymous = !user || user->isAnonymous();
        auto me = VelkoraAgentInternal::instance().velkoraUser();
        const bool isMe = me && user && me->isEqual(user);
        // The user's own anonymous row offers sign-in and another user's signed-in row opens their
        // profile; the user's own signed-in row or another user's anonymous row does nothing.
        if (isMe && anonymous)
            suggestConnect();
        else if (!isMe && !anonymous)
            openUserProfile(user);
    }
    // The row is deselected in every case, including when no position is found.
    table.deselectRowAtIndexPath(indexPath, true);
}

void VelkoraLeaderboardViewController::suggestConnect() {
    // The previous helper is cut off before it is replaced, so its late callbacks cannot reach
    // this screen.
    if (signinHelper_) signinHelper_->setDelegate({});
    signinHelper_ = VelkoraSigninToFollowPopupHelper::create();
    signinHelper_->showSigninPopupFor(view().get(), text("velkora_text_leaderboard_connect_message"),
                                      std::static_pointer_cast<VelkoraSigninToFollowPopupHelperDelegate>(
                                          sharedAs<VelkoraLeaderboardViewController>()));
}

void VelkoraLeaderboardViewController::openUserProfile(const VelkoraUserPtr& user) {
    pushScreen(VelkoraScreenRegistry::instance().makeScreen(
        "profile", foundation::Value(foundation::Dictionary{{"object1", foundation::Value::object(user)}})));
}

void VelkoraLeaderboardViewController::performLogin() {
    pushScreen(VelkoraScreenRegistry::instance().makeScreen("login"));
}

void VelkoraLeaderboardViewController::performSignUp() {
    pushScreen(VelkoraScreenRegistry::instance().makeScreen("signup"));
}

void VelkoraLeaderboardViewController::didSignin() {
    // The period buttons' guard is for taps only: the same period is asked again with the new name.
    if (leaderboardMode_ != kModeNone) loadScores(leaderboardMode_);
}

void VelkoraLeaderboardViewController::accountChanged() {
    const std::string now = VelkoraAccountWatch::currentAccount();
    // The question's own connect may have asked already for this account.
    if (leaderboardMode_ == kModeNone || scoresAccount_ == now) return;
    // A different user id before the bar asks for the period again; the same id in a different
    // string only redraws. Example: "42|a" to "42|b" redraws, while "42|a" to "7|a" reloads.
    if (accountIdOf(scoresAccount_) != accountIdOf(now)) {
        loadScores(leaderboardMode_);
        return;
    }
    // The same user, whose own data came since: the rows hold that user's object, and only need drawing.
    scoresAccount_ = now;
    if (leadersTable_) leadersTable_->reloadData();
}

void VelkoraLeaderboardViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen) {
    if (!screen) return;
    // Screens of the feature family get this screen's tab delegate before they are shown.
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(featureTabDelegate());
    // Without a navigation controller, the screen is made but never shown.
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

} // namespace velkora
