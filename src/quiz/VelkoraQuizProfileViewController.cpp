/*
 * Builds the quiz feature's profile screen. It shows two panels with the signed-in user's score
 * and coins, and a four-row table. Row 0 is a play button, rows 1 and 2 open the purchase and
 * leaderboard screens, and row 3 toggles quiz sounds. The controller is the table's data source
 * and delegate and each cell's delegate; every cell comes from one interface file and is reset per
 * row by updateWithTitle, and the sounds row then gets its switch from setSoundsFlag. The panels
 * are refilled on load, on each appearance and on score, coin, account or user-data notifications,
 * and screens reached from the rows go onto the navigation stack through push.
 */
#include "quiz/VelkoraQuizProfileViewController.h"

#include <cmath>

#include "data/VelkoraAppData.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUserInternal.h"
#include "data/VelkoraUtils.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "quiz/VelkoraQuizHomeScreens.h"
#include "quiz/VelkoraQuizPurchaseViewController.h"
#include "quiz/VelkoraQuizzesViewController.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraScreenRegistry.h"
#include "session/VelkoraStyleSheetCustomizer.h"

namespace velkora {

using foundation::Log;
using quizhome::text;

namespace {

// Row titles by row index. viewDidLoad turns each key into text once, so the order must match the
// rows that cellForRowAtIndexPath and didSelectRowAtIndexPath handle.
constexpr const char* kRowTitleKeys[VelkoraQuizProfileViewController::kRowCount] = {
    "velkora_text_quiz_profile_play_game_label", "velkora_text_quiz_profile_purchase_label",
    "velkora_text_quiz_profile_leaderboard_label", "velkora_text_quiz_profile_sounds_label"};
// Row 0, the play button, is taller than the three plain rows; heightForRowAtIndexPath falls back
// to 44 for any index outside this table.
constexpr double kRowHeights[VelkoraQuizProfileViewController::kRowCount] = {64.0, 44.0, 44.0, 44.0};
// The coin packs whose store product ids showNotReadyPopupInTestMode looks for in the application
// data.
constexpr const char* kCoinKeys[] = {"velkora.coins.100", "velkora.coins.200", "velkora.coins.500",
                                     "velkora.coins.1000"};

VelkoraAgentInternal& session() {
    return VelkoraAgentInternal::instance();
}

// In the device's locale, as the dates are.
std::string grouped(int32_t number) {
    // The number is grouped by VelkoraUtils under the locale identifier the date formatter
    // reports.
    return VelkoraUtils::displayNumberAsDecimal(number, foundation::DateFormatter::currentLocaleIdentifier());
}

// A dark grey view for a selected row, placed at the origin with the frame's size so it covers the
// cell wherever the cell sits in the table.
std::shared_ptr<ui::View> selectedBackground(const ui::Rect& frame) {
    auto selected = ui::View::create(ui::Rect(0, 0, frame.width(), frame.height()));
    selected->setBackgroundColor(ui::Color::rgba(29 / 255.0, 29 / 255.0, 29 / 255.0, 1.0));
    return selected;
}

} // namespace

// ---- cell

std::shared_ptr<VelkoraQuizProfileTableCell> VelkoraQuizProfileTableCell::initFromNib() {
    // View classes are registered before loading so the loader can build this class. If the first
    // object is not a VelkoraQuizProfileTableCell, the cast yields null, myInit is skipped and
    // callers get null.
    quizhome::registerViewClasses();
    auto cell = std::dynamic_pointer_cast<VelkoraQuizProfileTableCell>(
        ui::InterfaceLoader::instance().loadFirstObject(quizhome::interfaceName("VelkoraQuizProfileTableCell")));
    if (cell) cell->myInit();
    return cell;
}

void VelkoraQuizProfileTableCell::myInit() {
    // Must match the identifier cellForRowAtIndexPath dequeues with, or every row would load a
    // fresh cell from the interface file.
    setReuseIdentifier(kReuseIdentifier);
    auto background = ui::View::create(bounds());
    background->setBackgroundColor(ui::Color::whiteColor());
    setBackgroundView(background);
    // The same view is set as the selected background and then handed to the style sheet, so any
    // customisation lands on the view actually shown on selection.
    auto selected = selectedBackground(frame());
    setSelectedBackgroundView(selected);
    // The bundle's arrow points down; a row that leads on points right.
    if (moreImage_) moreImage_->setTransform(ui::AffineTransform::rotation(-M_PI / 2));
    // Outlets may be absent from a given interface file, so each one is tested before use.
    if (soundsOnLabel_) soundsOnLabel_->setText(text("velkora_text_quiz_sounds_on_label"));
    if (soundsOffLabel_) soundsOffLabel_->setText(text("velkora_text_quiz_sounds_off_label"));
    auto& style = VelkoraStyleSheetCustomizer::instance();
    // Every customisation below is keyed by the profile screen's id, so the style sheet can treat
    // these cells apart from other tables.
    const uint32_t screen = VelkoraQuizProfileViewController::kScreenId;
    style.customizeTableCellSelectedBackgroundView(selected.get(), screen);
    style.customizeTableCellTitleLabel(titleLabel_.get(), screen);
    style.customizeTableCellAccessoryView(moreImage_.get(), screen);
    style.customizeTableCellSeparatorView(seperatorLineImage_.get(), screen);
    style.customizeQuizPlayGameButton(playGameButton_.get(), screen);
}

void VelkoraQuizProfileTableCell::updateWithTitle(const std::string& title, bool isButton) {
    // Each call resets the parts the other row kinds use, because a reused cell may last have been
    // the play row or the sounds row. With isButton true only the button shows; with false the
    // title and arrow show.
    if (playGameButton_) playGameButton_->setHidden(!isButton);
    if (titleLabel_) titleLabel_->setHidden(isButton);
    if (moreImage_) moreImage_->setHidden(isButton);
    // The sounds faces and switch are hidden for every row; for row 3 cellForRowAtIndexPath calls
    // setSoundsFlag afterwards, which shows the switch again.
    if (soundsOnView_) soundsOnView_->setHidden(true);
    if (soundsOffView_) soundsOffView_->setHidden(true);
    if (soundsSwitch_) soundsSwitch_->setHidden(true);
    if (isButton) {
        if (playGameButton_) playGameButton_->setTitle(title, ui::ControlStateNormal);
    } else {
        // The separator follows the cell's top, not the hidden button.
        if (seperatorLineTopSpaceToButtonConstraint_) seperatorLineTopSpaceToButtonConstraint_->setPriority(750);
        // 800 outranks 750, so when both constraints cannot hold, the top-to-superview one wins.
        if (seperatorLineTopSpaceToSuperviewConstraint_) seperatorLineTopSpaceToSuperviewConstraint_->setPriority(800);
        if (titleLabel_) titleLabel_->setText(title);
    }
    setNeedsLayout();
}

void VelkoraQuizProfileTableCell::setSoundsFlag(bool muted) {
    if (playGameButton_) playGameButton_->setHidden(true);
    if (moreImage_) moreImage_->setHidden(true);
    // A switch, as Share My Activity and every other on/off setting is drawn, in the place of the file's
    // two word faces; the row's tap flips it, so the switch itself takes no touch.
    if (soundsOnView_) soundsOnView_->setHidden(true);
    if (soundsOffView_) soundsOffView_->setHidden(true);
    // The switch takes the on face's place, or the off face's if the interface has no on face.
    // With neither face, or a face not yet inside a view, no switch is made.
    ui::View* place = soundsOnView_ ? soundsOnView_.get() : soundsOffView_.get();
    // Made once per cell; after that, a reused cell only changes its switch's state and
    // visibility.
    if (!soundsSwitch_ && place && place->superview()) {
        // The switch is right-aligned to the face and centred on it vertically. For a face at x
        // 200, y 10, 80 wide and 40 high, maxX is 280 and midY is 30, giving the frame (229, 14.5,
        // 51, 31).
        constexpr double kWidth = 51, kHeight = 31;
        const ui::Rect face = place->frame();
        soundsSwitch_ = ui::Switch::create({face.maxX() - kWidth, face.midY() - kHeight / 2, kWidth, kHeight});
        // Copying the face's autoresizing mask keeps the switch where the face would be as the
        // cell's width changes.
        soundsSwitch_->setAutoresizingMask(place->autoresizingMask());
        soundsSwitch_->setUserInteractionEnabled(false);
        place->superview()->addSubview(soundsSwitch_);
    }
    if (soundsSwitch_) {
        soundsSwitch_->setHidden(false);
        // On means sounds play, so the switch shows the opposite of the muted flag.
        soundsSwitch_->setOn(!muted);
    }
}

void VelkoraQuizProfileTableCell::playGameClicked(ui::Control*) {
    // The delegate is held weakly; if the controller is gone, the tap does nothing.
    if (auto d = delegate_.lock()) d->playGameClicked();
}

// Binds the interface file's outlet names to the members. soundsSwitch_ has no outlet because
// setSoundsFlag makes it in code.
void VelkoraQuizProfileTableCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("titleLabel", titleLabel_);
    b.outlet("moreImage", moreImage_);
    b.outlet("playGameButton", playGameButton_);
    b.outlet("seperatorLineImage", seperatorLineImage_);
    b.outlet("seperatorLineTopSpaceToSuperviewConstraint", seperatorLineTopSpaceToSuperviewConstraint_);
    b.outlet("seperatorLineTopSpaceToButtonConstraint", seperatorLineTopSpaceToButtonConstraint_);
    b.outlet("soundsOffView", soundsOffView_);
    b.outlet("soundsOffLabel", soundsOffLabel_);
    b.outlet("soundsOnView", soundsOnView_);
    b.outlet("soundsOnLabel", soundsOnLabel_);
    b.action("playGameClicked:", this, &VelkoraQuizProfileTableCell::playGameClicked);
}

// ---- screen

VelkoraQuizProfileViewController::VelkoraQuizProfileViewController(std::string nibName)
    : VelkoraGeneralFeatureViewController(std::move(nibName)) {}

// The constructor is private, so this is how the screen is made. The interface name chosen for the
// device goes to the base class, together with the profile button flag.
std::shared_ptr<VelkoraQuizProfileViewController>
VelkoraQuizProfileViewController::initFromNib(bool showProfileButton) {
    quizhome::registerViewClasses();
    auto screen = std::shared_ptr<VelkoraQuizProfileViewController>(
        new VelkoraQuizProfileViewController(quizhome::interfaceName("VelkoraQuizProfileView")));
    screen->setShouldShowProfileButton(showProfileButton);
    return screen;
}

VelkoraQuizProfileViewController::~VelkoraQuizProfileViewController() = default;

void VelkoraQuizProfileViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("totalPointsView", totalPointsView_);
    b.outlet("totalPointsNumberLabel", totalPointsNumberLabel_);
    b.outlet("totalPointsTitleLabel", totalPointsTitleLabel_);
    b.outlet("coinsView", coinsView_);
    b.outlet("coinsNumberLabel", coinsNumberLabel_);
    b.outlet("coinsTitleLabel", coinsTitleLabel_);
    b.outlet("quizProfileTable", quizProfileTable_);
    b.outlet("activityIndicator", activityIndicator_);
}

void VelkoraQuizProfileViewController::viewDidLoad() {
    // The style identifier is set before the base viewDidLoad, so it is already in place during
    // the base class's own load steps.
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    for (int row = 0; row < kRowCount; ++row)
        quizProfileTableTitles_[row] = text(kRowTitleKeys[row]);
    auto self = sharedAs<VelkoraQuizProfileViewController>();
    if (quizProfileTable_) {
        // The table holds the controller only through weak pointers, so it does not keep the
        // controller alive.
        quizProfileTable_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        quizProfileTable_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
        quizProfileTable_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
        // On a tablet the rows stand as a column on the page's grey: the column ends with its last row
        // instead of running on as an empty white box to the screen's foot. The rows keep their white.
        if (ui::Device::current().isPad()) quizProfileTable_->setBackgroundColor(ui::Color::clear());
    }
    // The callbacks capture this. Score and coin changes refresh only their own number, while
    // account and user-data changes redo both panels.
    scoreObserver_ = foundation::NotificationObserver("VelkoraChangedScoreNotification", nullptr,
                                                      [this](const foundation::Notification&) { updateUserScore(); });
    coinsObserver_ = foundation::NotificationObserver("VelkoraChangedCoinsNotification", nullptr,
                                                      [this](const foundation::Notification&) { updateUserCoins(); });
    // The panels are the signed-in account's: another account, or its data arriving, redraws them.
    accountObserver_ = foundation::NotificationObserver("VelkoraDidResetUser", nullptr,
                                                        [this](const foundation::Notification&) { updatePanels(); });
    userDataObserver_ = foundation::NotificationObserver("VelkoraUserDataReceived", nullptr,
                                                         [this](const foundation::Notification&) { updatePanels(); });
    VelkoraStyleSheetCustomizer::instance().customizeProfileButtonView(profileButtonView().get(), kScreenId);
    // Filled once loaded as well: a screen pushed where the appearance is not told (the sidebar's stack
    // beneath the host's screen) must not show its panels blank.
    updatePanels();
}

void VelkoraQuizProfileViewController::viewWillAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewWillAppear(animated);
    updatePanels();
}

void VelkoraQuizProfileViewController::updatePanels() {
    updateUserScore();
    if (totalPointsTitleLabel_) totalPointsTitleLabel_->setText(text("velkora_text_quiz_profile_total_points_label"));
    updateUserCoins();
    if (coinsTitleLabel_) coinsTitleLabel_->setText(text("velkora_text_quiz_profile_hints_label"));
}

void VelkoraQuizProfileViewController::viewDidAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidAppear(animated);
    // The test-mode check runs on every appearance, not only the first.
    if (session().testMode()) showNotReadyPopupInTestMode();
}

// Only in test mode: tells the host's developer that a coin pack has no store product yet.
void VelkoraQuizProfileViewController::showNotReadyPopupInTestMode() {
    auto data = session().appData();
    // Null when there is no application data or it holds no product id map; every pack then counts
    // as missing.
    const auto* ids = data && data->productIds() ? &*data->productIds() : nullptr;
    bool missing = false;
    // Once one pack is missing, || skips the remaining checks. A key that is present with an empty
    // id also counts as missing.
    for (const char* key : kCoinKeys)
        missing = missing || !ids || ids->find(key) == ids->end() || ids->at(key).empty();
    if (!missing) return;
    auto popup = VelkoraDefaultOKPopupView::initFromNib(text("velkora_text_ok_button"));
    // If the popup cannot be built from its interface file, nothing is shown.
    if (!popup) return;
    if (popup->titleLabel()) popup->titleLabel()->setText(text("velkora_text_quizzes_not_ready_popup_title"));
    if (popup->messageLable()) {
        popup->messageLable()->setNumberOfLines(0);
        popup->messageLable()->setText(text("velkora_text_quizzes_not_ready_popup_message"));
    }
    // The popup's delegate is this controller, whose OK and cancel callbacks do nothing, so the
    // popup only informs.
    popup->setDelegate(std::weak_ptr<VelkoraDefaultOKPopupViewDelegate>(sharedAs<VelkoraQuizProfileViewController>()));
    popup->showInView(view().get());
}

void VelkoraQuizProfileViewController::updateUserScore() {
    auto user = session().velkoraUser();
    // With no signed-in user the panel shows 0 instead of keeping an older value.
    if (totalPointsNumberLabel_) totalPointsNumberLabel_->setText(grouped(user ? user->score() : 0));
}

void VelkoraQuizProfileViewController::updateUserCoins() {
    auto user = session().velkoraUser();
    if (coinsNumberLabel_) coinsNumberLabel_->setText(grouped(user ? user->coins() : 0));
}

int VelkoraQuizProfileViewController::numberOfRowsInSection(ui::TableView&, int) {
    return kRowCount;
}

double VelkoraQuizProfileViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    return indexPath.row >= 0 && indexPath.row < kRowCount ? kRowHeights[indexPath.row] : 44.0;
}

ui::TableViewCellPtr VelkoraQuizProfileViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                             const ui::IndexPath& indexPath) {
    // A dequeued cell already has its delegate; only a freshly loaded one needs it. If loading
    // fails, the row gets no cell.
    auto cell = std::dynamic_pointer_cast<VelkoraQuizProfileTableCell>(
        table.dequeueReusableCellWithIdentifier(VelkoraQuizProfileTableCell::kReuseIdentifier));
    if (!cell) {
        cell = VelkoraQuizProfileTableCell::initFromNib();
        if (!cell) return nullptr;
        cell->setDelegate(
            std::weak_ptr<VelkoraQuizProfileTableCellDelegate>(sharedAs<VelkoraQuizProfileViewController>()));
    }
    // The cell is sized to the table's width and the row's height before updateWithTitle, so it
    // lays out at its final size.
    cell->setFrame(ui::Rect(0, 0, table.bounds().width(), heightForRowAtIndexPath(table, indexPath)));
    if (indexPath.row >= 0 && indexPath.row < kRowCount) {
        // Row 0 is drawn as the play button. Row 3 also gets the switch, set from the saved mute
        // flag.
        cell->updateWithTitle(quizProfileTableTitles_[indexPath.row], indexPath.row == 0);
        if (indexPath.row == 3) setCellSoundsFlag(cell.get());
    }
    // The cell's own colour is clear; the white background view from myInit gives the row its
    // colour.
    cell->setBackgroundColor(ui::Color::clear());
    return cell;
}

std::optional<ui::IndexPath>
VelkoraQuizProfileViewController::willSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    // The play row acts through its button only.
    if (indexPath.row == 0) return std::nullopt;
    return indexPath;
}

void VelkoraQuizProfileViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    // willSelectRowAtIndexPath refuses row 0, so the default case is reached only by rows outside
    // the table.
    switch (indexPath.row) {
    case 1:
        openPurchaseView();
        break;
    case 2:
        openLeaderboardView();
        break;
    case 3:
        switchSoundsFlag();
        // The flag is toggled and saved first, then the table's cell for the row is redrawn from
        // the saved value. If the table returns no cell, setCellSoundsFlag does nothing.
        setCellSoundsFlag(dynamic_cast<VelkoraQuizProfileTableCell*>(table.cellForRowAtIndexPath(indexPath).get()));
        break;
    default:
        Log::line("Velkora (E) - QUIZ END: Unknown option selected !!");
        break;
    }
    // Every handled tap ends in an animated deselect, so the selected background fades out.
    table.deselectRowAtIndexPath(indexPath, true);
}

void VelkoraQuizProfileViewController::push(const std::shared_ptr<VelkoraGeneralFeatureViewController>& screen,
                                            const std::string& title) {
    // A null screen, or no navigation controller, leaves the user on this screen.
    if (!screen) return;
    screen->setFeatureTabDelegate(featureTabDelegate());
    screen->setTitleText(title);
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraQuizProfileViewController::playGameClicked() {
    push(VelkoraQuizzesViewController::create(), text("velkora_text_quizzes_title"));
}

void VelkoraQuizProfileViewController::openPurchaseView() {
    // Both the quiz id and the question id are -1; the purchase screen passes them on to each
    // purchase it starts.
    push(VelkoraQuizPurchaseViewController::create(-1, -1), text("velkora_text_quiz_purchase_title"));
}

void VelkoraQuizProfileViewController::openLeaderboardView() {
    // The overall leaderboard: level "".
    foundation::Dictionary arguments{
        {VelkoraScreenArguments::kOpenedAs, foundation::Value(VelkoraScreenArguments::kOpenedInNavigation)},
        {VelkoraScreenArguments::kObject1, foundation::Value(std::string())}};
    // The registry builds the screen by name from the arguments. A result that is not a
    // VelkoraGeneralFeatureViewController becomes null here, and push then does nothing.
    auto screen = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(
        VelkoraScreenRegistry::instance().makeScreen("leaderboard", foundation::Value(std::move(arguments))));
    // The profile button belongs to the leaderboard opened as a feature of its own.
    if (screen) screen->setShouldShowProfileButton(false);
    push(screen, text("velkora_text_quiz_profile_leaderboard_label"));
}

void VelkoraQuizProfileViewController::switchSoundsFlag() {
    // Without user info nothing is toggled or saved.
    auto info = session().userInfo();
    if (!info) return;
    // The flag is flipped and saved at once, so the choice outlasts this screen.
    info->setPlayQuizOnMute(!info->playQuizOnMute());
    session().saveUserInfo();
}

void VelkoraQuizProfileViewController::setCellSoundsFlag(VelkoraQuizProfileTableCell* cell) {
    auto info = session().userInfo();
    // With no user info the cell counts as not muted, so the switch shows on.
    if (cell) cell->setSoundsFlag(info && info->playQuizOnMute());
}

} // namespace velkora
