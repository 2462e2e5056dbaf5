/*
 * Lists the quizzes the service returns in a table, one VelkoraQuizCell per quiz, showing its
 * name, its description and a Play or Unlock button. viewDidLoad and every account change call
 * getAllQuizzes, whose reply lands in gotQuizzes or gotQuizzesFailed. When the list holds a single
 * unlocked quiz, the screen opens that quiz directly, either at once or, before its first
 * appearance, through shouldOpenQuiz_ in viewDidAppear. A locked quiz with a coin price brings up
 * a buy popup in the window; quizToUnlock_ remembers the chosen quiz and buyPopup_ the popup until
 * a reply or closeBuyPopup clears them. While an unlock request is out, touches are off, and every
 * reply path turns them back on.
 */
#include "quiz/VelkoraQuizzesViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "quiz/VelkoraQuizHomeScreens.h"
#include "quiz/VelkoraQuizPurchaseViewController.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "session/VelkoraScreenRegistry.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraSendFailures.h"

namespace velkora {

using foundation::Value;
using quizhome::text;

// ---- cell

std::shared_ptr<VelkoraQuizCell> VelkoraQuizCell::initFromNib() {
    // Run before loading, as create() does as well, so the loader can make the classes the
    // interface file names.
    quizhome::registerViewClasses();
    // Yields null when the file's first object is not a VelkoraQuizCell. myInit is then skipped
    // and callers get null.
    auto cell = std::dynamic_pointer_cast<VelkoraQuizCell>(
        ui::InterfaceLoader::instance().loadFirstObject(quizhome::interfaceName("VelkoraQuizCell")));
    if (cell) cell->myInit();
    return cell;
}

// Records the nib's own measurements once: the name and description positions, the name's top
// space, the row height and the description height. updateWithQuiz starts from these on every
// reuse.
void VelkoraQuizCell::myInit() {
    setReuseIdentifier(kReuseIdentifier);
    setBackgroundView(ui::View::create(bounds()));
    auto selected = ui::View::create(ui::Rect(0, 0, frame().width(), frame().height()));
    selected->setBackgroundColor(ui::Color::rgba(29 / 255.0, 29 / 255.0, 29 / 255.0, 1.0));
    setSelectedBackgroundView(selected);
    if (nameLabel_) nameOrigY_ = nameLabel_->frame().y();
    if (descriptionLabel_) descOrigY_ = descriptionLabel_->frame().y();
    if (nameLabelTopSpaceConstraint_) nameTopSpace_ = nameLabelTopSpaceConstraint_->constant();
    rowHeight_ = frame().height();
    if (descriptionHeightConstraint_) descriptionHeight_ = descriptionHeightConstraint_->constant();
    auto& style = VelkoraStyleSheetCustomizer::instance();
    const uint32_t screen = VelkoraQuizzesViewController::kScreenId;
    style.customizeTableCellSelectedBackgroundView(selected.get(), screen);
    style.customizeTableCellTitleLabel(nameLabel_.get(), screen);
    style.customizeTableCellDescriptionLabel(descriptionLabel_.get(), screen);
    style.customizeActionButton(actionButton_.get(), screen);
}

// Can run many times on one reused cell. Each run first puts back the nib's description height and
// row height, so growth made for an earlier quiz never carries over.
void VelkoraQuizCell::updateWithQuiz(const VelkoraQuiz& quiz) {
    quizId_ = quiz.quizId();
    const std::string description = quiz.description().value_or("");
    if (descriptionLabel_) descriptionLabel_->setText(description);
    if (nameLabel_) nameLabel_->setText(quiz.name().value_or(""));
    if (descriptionLabel_ && descriptionHeightConstraint_) {
        // A description too long for one line takes a second one and the row grows to hold it, so the
        // description reads whole instead of ending in an ellipsis.
        descriptionHeightConstraint_->setConstant(descriptionHeight_);
        // The base height is restored before layoutIfNeeded, so the label's width is read from the
        // base layout.
        setFrame(ui::Rect(frame().x(), frame().y(), frame().width(), rowHeight_));
        layoutIfNeeded();
        const double needed =
            description.empty()
                ? 0
                : std::ceil(descriptionLabel_->sizeThatFits(ui::Size{descriptionLabel_->frame().width(), 0}).height);
        // Example: with a 17-point description and a 60-point row, a description needing 34 gives
        // grow 17, so the constraint becomes 34 and the row 77. A shorter need gives 0, so the row
        // never shrinks.
        const double grow = std::max(0.0, needed - descriptionHeight_);
        descriptionHeightConstraint_->setConstant(descriptionHeight_ + grow);
        setFrame(ui::Rect(frame().x(), frame().y(), frame().width(), rowHeight_ + grow));
    }
    if (nameLabelTopSpaceConstraint_ && nameLabel_) {
        // Without a description the name sits in the middle of the row.
        nameLabelTopSpaceConstraint_->setConstant(
            description.empty() ? (frame().height() - nameLabel_->frame().height()) * 0.5 : nameTopSpace_);
    }
    // The title follows isLocked alone. actionClicked also checks the price, so a locked quiz
    // costing nothing shows Unlock yet opens directly.
    if (actionButton_)
        actionButton_->setTitle(text(quiz.isLocked() ? "velkora_text_unlock_button" : "velkora_text_play_button"),
                                ui::ControlStateNormal);
    setNeedsLayout();
    layoutIfNeeded();
}

// Only the quiz id travels. The screen looks the quiz up again, so an id no longer in the list
// does nothing.
void VelkoraQuizCell::actionClicked(ui::Control*) {
    if (auto d = delegate_.lock()) d->actionClicked(quizId_);
}

void VelkoraQuizCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("nameLabel", nameLabel_);
    b.outlet("descriptionLabel", descriptionLabel_);
    b.outlet("actionButton", actionButton_);
    b.outlet("nameLabelTopSpaceConstraint", nameLabelTopSpaceConstraint_);
    b.outlet("descriptionHeightConstraint", descriptionHeightConstraint_);
    b.action("actionClicked:", this, &VelkoraQuizCell::actionClicked);
}

// ---- screen

VelkoraQuizzesViewController::VelkoraQuizzesViewController(std::string nibName)
    : VelkoraGeneralFeatureViewController(std::move(nibName)) {}

// The screen must live in a shared_ptr, because its methods hand sharedAs<…>() to the table, the
// callbacks, the cells and the popup.
std::shared_ptr<VelkoraQuizzesViewController> VelkoraQuizzesViewController::create() {
    quizhome::registerViewClasses();
    return std::shared_ptr<VelkoraQuizzesViewController>(
        new VelkoraQuizzesViewController(quizhome::interfaceName("VelkoraQuizzesList")));
}

// The popup is closed without clearing its delegate. The delegate is only a weak pointer to this
// screen.
VelkoraQuizzesViewController::~VelkoraQuizzesViewController() {
    VelkoraServerApi::clearUserDelegate(this);
    if (auto popup = buyPopup_.lock()) popup->close();
}

// The unlock question is shown in the window, over every screen: when the host takes the list away it
// would stay over the host's own screens, and its buttons would act for a list that is gone.
void VelkoraQuizzesViewController::closeBuyPopup() {
    if (auto popup = buyPopup_.lock()) {
        // The delegate is cleared before closing, so no callback raised by the close reaches this
        // screen.
        popup->setDelegate({});
        popup->close();
    }
    buyPopup_.reset();
    quizToUnlock_.reset();
}

void VelkoraQuizzesViewController::viewDidDisappear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidDisappear(animated);
    auto* nav = navigationController();
    // Only a dismissal of the list or of its navigation controller closes the popup. A screen
    // pushed over the list also makes it disappear, but leaves the popup.
    if (isBeingDismissed() || (nav && nav->isBeingDismissed())) closeBuyPopup();
}

void VelkoraQuizzesViewController::didMoveToParentViewController(ui::ViewController* parent) {
    VelkoraGeneralFeatureViewController::didMoveToParentViewController(parent);
    // A null parent means the list was taken out of its container, as
    // removeFromParentViewController in viewWillAppear does.
    if (!parent) closeBuyPopup();
}

void VelkoraQuizzesViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("quizzesTable", quizzesTable_);
    b.outlet("activityIndicator", activityIndicator_);
}

void VelkoraQuizzesViewController::viewDidLoad() {
    // Set first, so it is in place when the base class's viewDidLoad runs.
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    shouldOpenQuiz_ = false;
    auto self = sharedAs<VelkoraQuizzesViewController>();
    if (quizzesTable_) {
        // Both are handed as weak pointers, so the table does not keep the screen alive.
        quizzesTable_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        quizzesTable_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
        quizzesTable_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    }
    // Captures the screen weakly. On an account change the open popup, whose quiz and prices may
    // no longer hold, is closed before the list is fetched anew.
    accountWatch_ = std::make_unique<VelkoraAccountWatch>([weak = std::weak_ptr(self)] {
        if (auto screen = weak.lock()) {
            screen->closeBuyPopup();
            screen->getAllQuizzes();
        }
    });
    getAllQuizzes();
}

void VelkoraQuizzesViewController::getAllQuizzes() {
    // Only the spinner starts here. Touches are turned back on by whichever reply arrives.
    if (activityIndicator_) activityIndicator_->startAnimating();
    VelkoraServerApi::getQuizzes(VelkoraCallback(sharedAs<VelkoraQuizzesViewController>(),
                                                 &VelkoraQuizzesViewController::gotQuizzes,
                                                 &VelkoraQuizzesViewController::gotQuizzesFailed));
}

void VelkoraQuizzesViewController::setTouchesEnabled(bool enabled) {
    if (isViewLoaded()) view()->setUserInteractionEnabled(enabled);
}

void VelkoraQuizzesViewController::gotQuizzes(const Value& reply) {
    // A missing, zero or negative price falls back to kDefaultUnlockAllQuizzesCoins.
    const int32_t all = reply["unlockAllQuizzesCoins"].int32Or(0);
    unlockAllQuizzesCoins_ = all > 0 ? all : kDefaultUnlockAllQuizzesCoins;
    if (activityIndicator_) activityIndicator_->stopAnimating();
    setTouchesEnabled(true);
    // The list is replaced whole. Entries that are not quiz objects are skipped.
    quizzes_.clear();
    if (const auto* list = reply["quizzes"].asArray())
        for (const Value& q : *list)
            if (auto quiz = q.asObject<VelkoraQuiz>()) quizzes_.push_back(quiz);
    // Example: one unlocked quiz arriving before the first viewDidAppear only sets
    // shouldOpenQuiz_, and viewDidAppear then opens it. The table is not reloaded on this path.
    if (quizzes_.size() == 1 && !quizzes_.front()->isLocked()) {
        if (viewAppeared_)
            openQuizScreen(quizzes_.front()->quizId());
        else
            shouldOpenQuiz_ = true;
        return;
    }
    if (quizzesTable_) quizzesTable_->reloadData();
}

// The list did not come: the spinner stops, touches come back and the user hears why.
void VelkoraQuizzesViewController::gotQuizzesFailed(const foundation::ErrorPtr& error) {
    if (activityIndicator_) activityIndicator_->stopAnimating();
    setTouchesEnabled(true);
    // Nothing asks again by itself: the words promise nothing, and name the cause.
    quizhome::showToast(notLoadedReason(error, false), view().get());
}

void VelkoraQuizzesViewController::viewWillAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewWillAppear(animated);
    // Coming back to a list of one quiz (from that quiz, or from a screen pushed over it) leads past it.
    if (viewAppeared_ && quizzes_.size() == 1 && !shouldOpenQuiz_) removeFromParentViewController();
}

void VelkoraQuizzesViewController::viewDidAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidAppear(animated);
    // viewAppeared_ is set before the push, so coming back from the quiz takes the viewWillAppear
    // branch that removes the list.
    if (quizzes_.size() == 1 && shouldOpenQuiz_ && !quizzes_.front()->isLocked()) {
        shouldOpenQuiz_ = false;
        viewAppeared_ = true;
        openQuizScreen(quizzes_.front()->quizId());
        return;
    }
    viewAppeared_ = true;
    // The rows are rebuilt from quizzes_ on every appearance.
    if (quizzesTable_) quizzesTable_->reloadData();
}

int VelkoraQuizzesViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(quizzes_.size());
}

ui::TableViewCellPtr VelkoraQuizzesViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                         const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<VelkoraQuizCell>(
        table.dequeueReusableCellWithIdentifier(VelkoraQuizCell::kReuseIdentifier));
    // When nothing can be dequeued, a fresh cell comes from the nib. If that also fails, the table
    // gets null.
    if (!cell) cell = VelkoraQuizCell::initFromNib();
    if (!cell) return nullptr;
    // The width is set to the table's width before updateWithQuiz, so the description is measured
    // at the row's real width. The nib height is kept.
    cell->setFrame(ui::Rect(0, 0, table.bounds().width(), cell->frame().height()));
    // A row outside the list keeps whatever its reused cell showed before.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(quizzes_.size())) {
        cell->setDelegate(std::weak_ptr<VelkoraQuizCellDelegate>(sharedAs<VelkoraQuizzesViewController>()));
        cell->updateWithQuiz(*quizzes_[indexPath.row]);
    }
    return cell;
}

double VelkoraQuizzesViewController::heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    // A single off-screen cell, never displayed, measures every row. If the nib cannot load, -1 is
    // returned.
    if (!measuringCell_) measuringCell_ = VelkoraQuizCell::initFromNib();
    if (!measuringCell_) return -1;
    // Measured with the row's own quiz at the table's width: a long description makes a taller row.
    measuringCell_->setFrame(ui::Rect(0, 0, table.bounds().width(), measuringCell_->frame().height()));
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(quizzes_.size()))
        measuringCell_->updateWithQuiz(*quizzes_[indexPath.row]);
    // This is the frame updateWithQuiz just set: rowHeight_ plus any growth for the description.
    return measuringCell_->frame().height();
}

void VelkoraQuizzesViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
    cell.setBackgroundColor(ui::Color::clear());
}

void VelkoraQuizzesViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    // Tapping a row does the same as tapping its button. The row is deselected even when its index
    // is out of range.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(quizzes_.size()))
        actionClicked(quizzes_[indexPath.row]->quizId());
    table.deselectRowAtIndexPath(indexPath, true);
}

VelkoraQuizPtr VelkoraQuizzesViewController::quizById(int32_t quizId) const {
    // A linear search that takes the first quiz with a matching id. It returns null when none
    // matches.
    auto it = std::find_if(quizzes_.begin(), quizzes_.end(), [&](const auto& q) { return q->quizId() == quizId; });
    return it == quizzes_.end() ? nullptr : *it;
}

void VelkoraQuizzesViewController::actionClicked(int32_t quizId) {
    auto quiz = quizById(quizId);
    if (!quiz) return;
    // A locked quiz with a price of 0 or less opens directly instead of offering a purchase.
    if (quiz->isLocked() && quiz->coinsToUnlock() > 0)
        handleQuizPurchase(quiz);
    else
        openQuizScreen(quizId);
}

void VelkoraQuizzesViewController::openQuizScreen(int32_t quizId) {
    foundation::Dictionary arguments{
        {VelkoraScreenArguments::kOpenedAs, Value(VelkoraScreenArguments::kOpenedInNavigation)},
        {VelkoraScreenArguments::kObject1, Value(quizId)}};
    // The quiz screen is built through the registry from the navigation flag and the quiz id.
    // Nothing happens if the registry gives no VelkoraGeneralFeatureViewController or the list has
    // no navigation controller.
    auto screen = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(
        VelkoraScreenRegistry::instance().makeScreen("quiz", Value(std::move(arguments))));
    if (!screen) return;
    screen->setFeatureTabDelegate(featureTabDelegate());
    screen->setTitleText(text("velkora_text_quiz_play_title"));
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraQuizzesViewController::handleQuizPurchase(const VelkoraQuizPtr& quiz) {
    if (!quiz) return;
    // Set before the popup is built, so purchaseSingleQuiz knows which quiz was chosen. It stays
    // set if the popup fails to load.
    quizToUnlock_ = quiz;
    auto popup = VelkoraQuizBuyQuizPopupView::initFromNib(
        text("velkora_text_quiz_unlock_all_quizzes_button"), unlockAllQuizzesCoins_,
        text("velkora_text_quiz_unlock_single_quiz_button"), quiz->coinsToUnlock(),
        text("velkora_text_quiz_unlock_buy_coins_button"));
    if (!popup) return;
    if (popup->titleLabel()) popup->titleLabel()->setText(text("velkora_text_quiz_unlock_quiz_popup_title"));
    if (popup->messageLable()) {
        // With the line count at 0, the message wraps over as many lines as it needs.
        popup->messageLable()->setNumberOfLines(0);
        popup->messageLable()->setText(text("velkora_text_quiz_unlock_quiz_popup_message"));
    }
    popup->setDelegate(std::weak_ptr<VelkoraDefaultOKPopupViewDelegate>(sharedAs<VelkoraQuizzesViewController>()));
    popup->showInWindowFor(view().get());
    // Only a weak reference is kept. The window that shows the popup holds it.
    buyPopup_ = popup;
}

void VelkoraQuizzesViewController::purchaseSingleQuiz() {
    // Without a chosen quiz, nothing is sent.
    if (!quizToUnlock_) return;
    VelkoraServerApi::updateQuizUsedQuiz(VelkoraCallback(sharedAs<VelkoraQuizzesViewController>(),
                                                         &VelkoraQuizzesViewController::quizUnlocked,
                                                         &VelkoraQuizzesViewController::unlockFailed),
                                         quizToUnlock_->coinsToUnlock(), quizToUnlock_->quizId());
    // Touches stay off until quizUnlocked, unlockRefused's reload or unlockFailed turns them on
    // again.
    setTouchesEnabled(false);
}

void VelkoraQuizzesViewController::purchaseAllQuizzes() {
    // Cleared, because this request is not for a single quiz.
    quizToUnlock_.reset();
    VelkoraServerApi::updateQuizUsedAllQuizzes(VelkoraCallback(sharedAs<VelkoraQuizzesViewController>(),
                                                               &VelkoraQuizzesViewController::allQuizzesUnlocked,
                                                               &VelkoraQuizzesViewController::unlockFailed),
                                               unlockAllQuizzesCoins_);
    setTouchesEnabled(false);
}

// Only an unlock the service granted opens the quiz; the coins it took come with the next poll.
void VelkoraQuizzesViewController::quizUnlocked(const Value& reply) {
    // A missing or false success counts as a refusal.
    if (!reply["success"].boolOr(false)) {
        unlockRefused();
        return;
    }
    if (quizToUnlock_) {
        // Only the local flag changes; the list is not fetched again. The reload shows the Play
        // button.
        quizToUnlock_->setIsLocked(false);
        quizToUnlock_.reset();
        if (quizzesTable_) quizzesTable_->reloadData();
    }
    setTouchesEnabled(true);
}

void VelkoraQuizzesViewController::allQuizzesUnlocked(const Value& reply) {
    if (!reply["success"].boolOr(false)) {
        unlockRefused();
        return;
    }
    // The next list tells what is open now; its arrival gives touches back.
    getAllQuizzes();
}

// Touches are not turned on here. The reply to getAllQuizzes does that, whether it succeeds or
// fails.
void VelkoraQuizzesViewController::unlockRefused() {
    quizToUnlock_.reset();
    quizhome::showToast(text("velkora_text_quiz_unlock_failed_message"), view().get());
    getAllQuizzes();
}

// Nothing was unlocked: the list stays as it was and takes touches again. An answer lost on its way leaves
// the unlock unknown (the service may have spent the coins): the list is asked for again, so its rows show
// what the service holds instead of offering to pay a second time for what is open.
void VelkoraQuizzesViewController::unlockFailed(const foundation::ErrorPtr& error) {
    quizToUnlock_.reset();
    setTouchesEnabled(true);
    // A lost answer leaves the coins' fate open, so the list is reloaded rather than merely
    // re-enabled. A plain failure shows the no-network or the failure text.
    if (VelkoraServerClientAgent::answerWasLost(error)) {
        quizhome::showToast(text("velkora_text_quiz_unlock_unknown_message"), view().get());
        getAllQuizzes();
        return;
    }
    quizhome::showFailureToast(error, "velkora_text_quiz_unlock_no_network_message",
                               "velkora_text_quiz_unlock_failed_message", view().get());
}

void VelkoraQuizzesViewController::openPurchaseView() {
    // Pushed like a quiz screen, and shares this list's feature-tab delegate.
    auto screen = VelkoraQuizPurchaseViewController::create(-1, -1);
    screen->setFeatureTabDelegate(featureTabDelegate());
    screen->setTitleText(text("velkora_text_quiz_purchase_title"));
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

} // namespace velkora
