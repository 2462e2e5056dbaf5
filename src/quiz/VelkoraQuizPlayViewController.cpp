#include "quiz/VelkoraQuizPlayViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/VisualFormat.h"
#include "quiz/VelkoraQuizPlayScreens.h"
#include "quiz/VelkoraQuizScoreViews.h"
#include "server/VelkoraServerApi.h"
#include "server/utils/VelkoraDynamicFrameworkLoader.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraKitObjects.h"
#include "session/VelkoraScreenRegistry.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraActivationGesturesHandler.h"
#include "shell/VelkoraResizeableButton.h"
#include "shell/VelkoraWidgetClasses.h"

namespace velkora {

using foundation::Value;

namespace {

// The room before the ladder's first step and after its last.
constexpr double kLadderMargin = 10;

std::string text(const char* key) {
    return foundation::Bundle::main().localizedString(key);
}

std::function<uint32_t()>& randomSource() {
    static std::function<uint32_t()> source;
    return source;
}

// The points reached, grouped as the leaderboard and the quiz profile show scores ("1,510 points"). The
// text's number stays an integer conversion, as a host's own wording of it has it: the grouped number
// takes its place.
std::string pointsText(int32_t points) {
    std::string format = text("velkora_text_quiz_points_reached_label");
    const size_t at = format.find('%');
    if (at != std::string::npos) {
        size_t end = at + 1;
        while (end < format.size() && (format[end] == 'l' || format[end] == 'h')) ++end;
        if (end < format.size() && (format[end] == 'd' || format[end] == 'i' || format[end] == 'u')) {
            format.replace(at, end + 1 - at, "%@");
            return foundation::format(format, VelkoraUtils::displayNumberAsDecimal(points));
        }
    }
    return foundation::format(format, points);
}

// Points never wrap: a total past 32 bits stays at its largest value.
int32_t saturatedAdd(int32_t a, int64_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::shared_ptr<VelkoraUserInternal> currentUser() {
    return VelkoraAgentInternal::instance().velkoraUser();
}

bool isTimed(const VelkoraQuizQuestion& q) {
    return q.timeLimit() > 0;
}

void registerQuizViewClasses() {
    registerVelkoraWidgetClasses();
    auto& loader = ui::InterfaceLoader::instance();
    if (!loader.hasClass("ScrollView")) loader.registerClass("ScrollView", [] { return ui::ScrollView::create(); });
    if (!loader.hasClass("TableView")) loader.registerClass("TableView", [] { return ui::TableView::create(); });
    if (!loader.hasClass("VelkoraQuizTimerView")) loader.registerClass<VelkoraQuizTimerView>("VelkoraQuizTimerView");
}

} // namespace

uint32_t VelkoraQuizPlayViewController::randomNumber() {
    if (randomSource()) return randomSource()();
    static std::mt19937 engine{std::random_device{}()};
    return static_cast<uint32_t>(engine());
}

void VelkoraQuizPlayViewController::setRandomSourceForTests(std::function<uint32_t()> source) {
    randomSource() = std::move(source);
}

std::shared_ptr<VelkoraQuizPlayViewController> VelkoraQuizPlayViewController::initFromNibWithQuizId(int32_t quizId) {
    registerQuizViewClasses();
    return std::shared_ptr<VelkoraQuizPlayViewController>(new VelkoraQuizPlayViewController(quizId));
}

VelkoraQuizPlayViewController::VelkoraQuizPlayViewController(int32_t quizId)
    : VelkoraGeneralFeatureViewController("VelkoraQuizPlayView"), quizId_(quizId) {}

VelkoraQuizPlayViewController::~VelkoraQuizPlayViewController() {
    // Nothing of a screen that left may score, report or play: its timers stop with it.
    stopAnswerTimer();
    if (endPanelGuardTimer_) endPanelGuardTimer_->invalidate();
    for (const auto& popup : {leavePopup_, loadFailedPopup_})
        if (popup) popup->close();
    if (quizTimerView_) {
        quizTimerView_->setDelegate({});
        quizTimerView_->stop();
    }
    VelkoraServerApi::clearUserDelegate(this);
    disposeSounds();
}

void VelkoraQuizPlayViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("helpButton", helpButton_);
    b.outlet("scoreTitleLabel", scoreTitleLabel_);
    b.outlet("scoreNumberLabel", scoreNumberLabel_);
    b.outlet("scoresScrollView", scoresScrollView_);
    b.outlet("timerContainerView", timerContainerView_);
    b.outlet("quizTimerView", quizTimerView_);
    b.outlet("questionScoreLabel", questionScoreLabel_);
    b.outlet("qaScrollView", qaScrollView_);
    b.outlet("questionLabel", questionLabel_);
    static constexpr const char* kSlots[] = {"first", "second", "third", "fourth"};
    for (size_t i = 0; i < 4; ++i) {
        const std::string slot = kSlots[i];
        VelkoraAnswerCollection& c = answerButtonsArray_[i];
        b.outlet(slot + "AnswerButton", c.button);
        b.outlet(slot + "AnswerHintLabel", c.hintLabel);
        b.outlet(slot + "AnswerHintImage", c.hintImage);
        b.outlet(slot + "AnswerHintImageLeadingSpaceConstraint", c.hintImageLeadingSpaceConstraint);
        b.outlet(slot + "AnswerHintImageTrailingSpaceConstraint", c.hintImageTrailingSpaceConstraint);
    }
    b.action("helpClicked:", this, &VelkoraQuizPlayViewController::helpClicked);
    b.action("firstAnswerClicked:", this, &VelkoraQuizPlayViewController::firstAnswerClicked);
    b.action("secondAnswerClicked:", this, &VelkoraQuizPlayViewController::secondAnswerClicked);
    b.action("thirdAnswerClicked:", this, &VelkoraQuizPlayViewController::thirdAnswerClicked);
    b.action("fourthAnswerClicked:", this, &VelkoraQuizPlayViewController::fourthAnswerClicked);

    // The hints panel.
    b.outlet("hintsView", hintsView_);
    b.outlet("quizHintsStatusBarLineTopSpaceConstraint", quizHintsStatusBarLineTopSpaceConstraint_);
    b.outlet("hintsTitleLabel", hintsTitleLabel_);
    b.outlet("testHintsLabel", testHintsLabel_);
    b.outlet("leaveTwoView", leaveTwoView_);
    b.outlet("leaveTwoLabel", leaveTwoLabel_);
    b.outlet("leaveTwoBadge", leaveTwoBadge_);
    b.outlet("replaceQuestionView", replaceQuestionView_);
    b.outlet("replaceQuestionLabel", replaceQuestionLabel_);
    b.outlet("replaceQuestionBadge", replaceQuestionBadge_);
    b.outlet("popularAnswerView", popularAnswerView_);
    b.outlet("popularAnswerLabel", popularAnswerLabel_);
    b.outlet("popularAnswerBadge", popularAnswerBadge_);
    b.outlet("purchaseHintsTitleLabel", purchaseHintsTitleLabel_);
    b.outlet("quizHintsPurchaseOption1View", quizHintsPurchaseOption1View_);
    b.outlet("quizHintsPurchaseOption1Button", quizHintsPurchaseOption1Button_);
    b.outlet("quizHintsPurchaseOption1PriceLabel", quizHintsPurchaseOption1PriceLabel_);
    b.outlet("quizHintsPurchaseOption2View", quizHintsPurchaseOption2View_);
    b.outlet("quizHintsPurchaseOption2Button", quizHintsPurchaseOption2Button_);
    b.outlet("quizHintsPurchaseOption2PriceLabel", quizHintsPurchaseOption2PriceLabel_);
    b.outlet("buyOptionsActivityIndicator", buyOptionsActivityIndicator_);
    b.action("quizHintsCloseClicked:", this, &VelkoraQuizPlayViewController::quizHintsCloseClicked);
    b.action("quizHintsLeaveTwoClicked:", this, &VelkoraQuizPlayViewController::quizHintsLeaveTwoClicked);
    b.action("quizHintsReplaceQuestionClicked:", this, &VelkoraQuizPlayViewController::quizHintsReplaceQuestionClicked);
    b.action("quizHintsPopularAnswerClicked:", this, &VelkoraQuizPlayViewController::quizHintsPopularAnswerClicked);
    b.action("quizHintsPurchaseOption1Clicked:", this, &VelkoraQuizPlayViewController::quizHintsPurchaseOption1Clicked);
    b.action("quizHintsPurchaseOption2Clicked:", this, &VelkoraQuizPlayViewController::quizHintsPurchaseOption2Clicked);

    // The end panel.
    b.outlet("quizEndView", quizEndView_);
    b.outlet("quizEndViewTopSpaceConstraint", quizEndViewTopSpaceConstraint_);
    b.outlet("quizEndViewBottomSpaceConstraint", quizEndViewBottomSpaceConstraint_);
    b.outlet("quizEndOverlayImageView", quizEndOverlayImageView_);
    b.outlet("gameOverLabel", gameOverLabel_);
    b.outlet("youGotLabel", youGotLabel_);
    b.outlet("pointsReachedLabel", pointsReachedLabel_);
    b.outlet("quizEndPurchaseButton", quizEndPurchaseButton_);
    b.outlet("quizEndPurchaseLivesPriceLabel", quizEndPurchaseLivesPriceLabel_);
    b.outlet("quizEndRewardView", quizEndRewardView_);
    b.outlet("quizEndRewardTitleLabel", quizEndRewardTitleLabel_);
    b.outlet("quizEndRewardSubTitleLabel", quizEndRewardSubTitleLabel_);
    b.outlet("quizEndImageLineTopSpaceToBuyViewConstraint", quizEndImageLineTopSpaceToBuyViewConstraint_);
    b.outlet("quizEndTable", quizEndTable_);
    b.action("quizEndPurchaseLivesClicked:", [this](ui::Control* sender) { quizEndPurchaseLivesClicked(sender); });
    b.action("quizEndRewardsClicked:", [this](ui::Control* sender) { quizEndRewardsClicked(sender); });
    registerQuizEndBindings(b);
}

void VelkoraQuizPlayViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    // The question's points are a pill beside the countdown, in the look of the ladder's current step: a
    // number inside the pie would read as the seconds left.
    VelkoraGeneralFeatureViewController::viewDidLoad();
    createSounds();

    origHintImageLeadingSpaceConstraint_ =
        answerButtonsArray_[0].hintImageLeadingSpaceConstraint
            ? static_cast<float>(answerButtonsArray_[0].hintImageLeadingSpaceConstraint->constant())
            : 0;
    origHintImageTrailingSpaceConstraint_ =
        answerButtonsArray_[0].hintImageTrailingSpaceConstraint
            ? static_cast<float>(answerButtonsArray_[0].hintImageTrailingSpaceConstraint->constant())
            : 0;
    if (answerButtonsArray_[0].button)
        origAnswerButtonImage_ = answerButtonsArray_[0].button->backgroundImageForState(ui::ControlStateNormal);

    if (quizEndView_) quizEndView_->setHidden(true);
    if (gameOverLabel_) gameOverLabel_->setText(text("velkora_text_game_over_title"));
    if (youGotLabel_) youGotLabel_->setText(text("velkora_text_you_got_title"));
    if (hintsView_) hintsView_->setHidden(true);
    if (hintsTitleLabel_) hintsTitleLabel_->setText(text("velkora_text_hints_title"));
    if (leaveTwoLabel_) leaveTwoLabel_->setText(text("velkora_text_leave_two_label"));
    if (replaceQuestionLabel_) replaceQuestionLabel_->setText(text("velkora_text_replace_question_label"));
    if (popularAnswerLabel_) popularAnswerLabel_->setText(text("velkora_text_popular_answer_label"));
    if (leaveTwoBadge_) leaveTwoBadge_->setText(foundation::format("%d", kLeaveTwoCost));
    if (replaceQuestionBadge_) replaceQuestionBadge_->setText(foundation::format("%d", kReplaceQuestionCost));
    if (popularAnswerBadge_) popularAnswerBadge_->setText(foundation::format("%d", kPopularAnswersCost));
    if (purchaseHintsTitleLabel_) purchaseHintsTitleLabel_->setText(text("velkora_text_purchase_hints_title_label"));

    std::weak_ptr<VelkoraQuizPlayViewController> weak = sharedAs<VelkoraQuizPlayViewController>();
    productObserver_ = foundation::NotificationObserver("VelkoraNotificationQuizProductUpdated", nullptr,
                                                        [weak](const foundation::Notification& n) {
                                                            if (auto self = weak.lock()) self->quizProductUpdated(n);
                                                        });
    // The service's count of the coins, come with a poll (a purchase it took, coins spent or won elsewhere):
    // the hints and the life are offered, greyed and priced against it.
    coinsObserver_ = foundation::NotificationObserver("VelkoraChangedCoinsNotification", nullptr,
                                                      [weak](const foundation::Notification&) {
                                                          if (auto self = weak.lock()) self->coinsChanged();
                                                      });
    rotationObserver_ = foundation::NotificationObserver(ui::kApplicationDidChangeStatusBarOrientationNotification,
                                                         nullptr, [weak](const foundation::Notification&) {
                                                             if (auto self = weak.lock()) self->orientationChanged();
                                                         });
    // The game waits while nobody sees it: the application in the background, the host's view slid over
    // the kit's, or the sidebar's menu slid over the host's.
    backgroundObserver_ = foundation::NotificationObserver("UIApplicationDidEnterBackgroundNotification", nullptr,
                                                           [weak](const foundation::Notification&) {
                                                               if (auto self = weak.lock()) {
                                                                   self->inBackground_ = true;
                                                                   self->updateOnShow();
                                                               }
                                                           });
    foregroundObserver_ = foundation::NotificationObserver("UIApplicationWillEnterForegroundNotification", nullptr,
                                                           [weak](const foundation::Notification&) {
                                                               if (auto self = weak.lock()) {
                                                                   self->inBackground_ = false;
                                                                   self->updateOnShow();
                                                               }
                                                           });
    navigationObserver_ = foundation::NotificationObserver(ui::kNavigationControllerDidShowViewControllerNotification,
                                                           nullptr, [weak](const foundation::Notification&) {
                                                               if (auto self = weak.lock()) self->updateOnShow();
                                                           });
    // A host's screen over the whole screen leaves this one in place, unseen, without a disappearance.
    presentationObserver_ = foundation::NotificationObserver(ui::kViewControllerPresentationDidChangeNotification,
                                                             nullptr, [weak](const foundation::Notification&) {
                                                                 if (auto self = weak.lock()) self->updateOnShow();
                                                             });
    sidebarShownObserver_ = foundation::NotificationObserver("VelkoraNotificationWasActivated", nullptr,
                                                             [weak](const foundation::Notification&) {
                                                                 if (auto self = weak.lock()) self->updateOnShow();
                                                             });
    sidebarHiddenObserver_ = foundation::NotificationObserver("VelkoraNotificationWasDeactivated", nullptr,
                                                              [weak](const foundation::Notification&) {
                                                                  if (auto self = weak.lock()) self->updateOnShow();
                                                              });
    // Until it has appeared, nothing of the screen is seen.
    holds_ |= HoldOffScreen;

    if (scoreTitleLabel_) scoreTitleLabel_->setText(text("velkora_text_score_title"));
    if (auto step = VelkoraQuizScrollScoreView::initFromNib()) {
        scoreViewWidth_ = static_cast<float>(step->frame().width());
        if (step->scoreLabel()) ladderPillInset_ = step->scoreLabel()->frame().minX();
    }

    // No banner over the game while the screen lives, however it goes; the host's own switch is left alone.
    popInAdsHold_ = VelkoraAgentInternal::instance().holdPopInAds();

    if (quizHintsStatusBarLineTopSpaceConstraint_ && topPanelViewTopSpaceConstraint())
        quizHintsStatusBarLineTopSpaceConstraint_->setConstant(topPanelViewTopSpaceConstraint()->constant());
    coverStatusBarPlaceUnderHints();
    auto container = featureTabDelegate();
    if (container && container->isTopPanelHidden() && helpButton_) {
        helpButton_->removeFromSuperview();
        navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(helpButton_));
    } else if (helpButton_ && ui::Device::current().isPad()) {
        // The tablet's help button is a larger target than its tile: the tile, not the target's edge, ends
        // where the answers end.
        helpButton_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    }

    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeQuizHelpButton(helpButton_.get(), kScreenId);
    style.customizeQuizHelpPurchaseButton(quizHintsPurchaseOption1Button_.get(), kScreenId);
    style.customizeQuizHelpPurchaseButton(quizHintsPurchaseOption2Button_.get(), kScreenId);
    style.customizeQuizScoreLabel(scoreNumberLabel_.get(), kScreenId);
    style.customizeQuizQuestionLabel(questionLabel_.get(), kScreenId);
    for (auto& slot : answerButtonsArray_)
        style.customizeQuizAnswerButton(slot.button.get(), kScreenId);
    style.customizeQuizEndOverlayImage(quizEndOverlayImageView_.get(), kScreenId);
    style.customizeQuizGameOverLabel(gameOverLabel_.get(), kScreenId);

    updateScoreLabel();
    loadQuizEndPanel();
    accountWatch_ = VelkoraAccountWatch::forScreen(sharedAs<VelkoraQuizPlayViewController>(),
                                                   &VelkoraQuizPlayViewController::accountChanged);
    getQuiz();
}

void VelkoraQuizPlayViewController::accountChanged() {
    if (gone_) return;
    currentScore_ = 0;
    reportArray_.clear();
    reportedCount_ = 0;
    closeWindowQuestions();
    leavePopup_.reset();
    goBack();
}

void VelkoraQuizPlayViewController::viewWillAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewWillAppear(animated);
    takenAway_ = false;
    updateOnShow();
}

void VelkoraQuizPlayViewController::viewDidAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidAppear(animated);
    updateOnShow();
}

void VelkoraQuizPlayViewController::viewWillDisappear(bool animated) {
    VelkoraGeneralFeatureViewController::viewWillDisappear(animated);
    // A screen pushed or presented over this one, or this one leaving: the game waits from the first
    // moment of the slide.
    setHold(HoldOffScreen, true);
}

void VelkoraQuizPlayViewController::viewDidDisappear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidDisappear(animated);
    updateOnShow();
    auto* nav = navigationController();
    if (isBeingDismissed() || (nav && nav->isBeingDismissed())) {
        takenAway_ = true;
        closeWindowQuestions();
    }
}

void VelkoraQuizPlayViewController::didMoveToParentViewController(ui::ViewController* parent) {
    VelkoraGeneralFeatureViewController::didMoveToParentViewController(parent);
    // A host may keep the screen it took away and show it again.
    takenAway_ = !parent;
    if (!parent) closeWindowQuestions();
}

// "Leave the quiz?" and the load failure stand in the window, over every screen: when the host takes this
// screen away they would stay over the host's own screens and take their touches.
void VelkoraQuizPlayViewController::closeWindowQuestions() {
    for (auto* popup : {&leavePopup_, &loadFailedPopup_}) {
        if (!*popup) continue;
        (*popup)->setDelegate({});
        (*popup)->close();
        popup->reset();
    }
    appButtonClicked_ = false;
    setHold(HoldLeaveQuestion, false);
}

// ---- what holds the game

bool VelkoraQuizPlayViewController::isCoveredBySidebar() const {
    auto v = viewIfLoaded();
    auto gestures = VelkoraActivationGesturesHandler::current();
    if (!v || !gestures) return false;
    // The host's view, slid aside, shows the sidebar's menu or a kit screen instead.
    const auto& host = gestures->origViewController();
    if (auto hostView = host ? host->viewIfLoaded() : nullptr; hostView && v->isDescendantOfView(hostView.get()))
        return gestures->menuVisible();
    // The kit's own stack lies under the host's view: it is seen only while the host's view is slid aside.
    auto sidebar = VelkoraAgentInternal::instance().velkoraVC();
    if (!sidebar || sidebar->isMenuMode() || sidebar->usingPopover()) return false;
    auto kit = sidebar->viewController();
    auto kitNav = sidebar->velkoraNavController();
    for (const auto& kitView : {kit ? kit->viewIfLoaded() : nullptr, kitNav ? kitNav->viewIfLoaded() : nullptr})
        if (kitView && v->isDescendantOfView(kitView.get())) return !gestures->menuVisible();
    return false;
}

bool VelkoraQuizPlayViewController::isOnShow() const {
    auto v = viewIfLoaded();
    if (!v || inBackground_) return false;
    // A screen sliding in is already seen; one sliding out no longer is.
    const auto state = appearanceState();
    if (state == ui::AppearanceState::Disappearing) return false;
    if (state == ui::AppearanceState::Disappeared) {
        // The sidebar's own stack tells its screens nothing of their appearance: there, being in the window
        // on top of the stack, is what counts.
        if (!v->window()) return false;
        if (auto* nav = navigationController(); nav && nav->topViewController().get() != this) return false;
    }
    // Nothing presented over it either, whether or not the presentation told this screen it disappeared.
    for (const ui::ViewController* c = this; c; c = c->parentViewController())
        if (const auto& over = c->presentedViewController(); over && !over->isBeingDismissed()) return false;
    return !isCoveredBySidebar();
}

void VelkoraQuizPlayViewController::updateOnShow() {
    if (gone_) return;
    setHold(HoldOffScreen, !isOnShow());
}

void VelkoraQuizPlayViewController::setHold(Hold reason, bool on) {
    const unsigned before = holds_;
    holds_ = on ? (holds_ | reason) : (holds_ & ~static_cast<unsigned>(reason));
    if (holds_ != before) applyHolds();
}

void VelkoraQuizPlayViewController::applyHolds() {
    if (gone_) return;
    if (holds_) {
        // The countdown and the answer's delay both stop where they stand.
        if (quizTimerView_) quizTimerView_->pause();
        if (answerTimer_) {
            answerDelayLeft_ = std::max(0.0, answerTimer_->fireDate() - foundation::RunLoop::main().now());
            answerDelayHeld_ = true;
            stopAnswerTimer();
        }
        return;
    }
    if (quizTimerView_) quizTimerView_->continueTimer();
    if (answerDelayHeld_) {
        answerDelayHeld_ = false;
        scheduleAnswerTimer(answerDelayLeft_);
    }
}

void VelkoraQuizPlayViewController::syncControls() {
    const bool playing = playState_ == PlayState::Question;
    const bool hintsOpen = hintsView_ && !hintsView_->isHidden();
    // Help is for the question on show, and for nothing else.
    if (helpButton_) helpButton_->setEnabled(playing);
    // Back works whenever no panel covers the screen.
    if (auto back = navigationItem().leftBarButtonItem()) back->setEnabled(!hintsOpen);
    // The end panel's options belong to the game that ended: inert once another is on its way, and for
    // a moment after the panel replaced the question. The panel itself still takes the touches, so none
    // reaches the answers under it.
    const bool endLive = playState_ == PlayState::Ended && !endPanelGuarded_;
    for (ui::View* v :
         {static_cast<ui::View*>(quizEndTable_.get()), static_cast<ui::View*>(quizEndPurchaseButton_.get()),
          quizEndRewardView_.get(), static_cast<ui::View*>(postScoreButton_.get())})
        if (v) v->setUserInteractionEnabled(endLive);
}

void VelkoraQuizPlayViewController::hideQuizHints() {
    if (hintsView_) hintsView_->setHidden(true);
    if (buyOptionsActivityIndicator_) buyOptionsActivityIndicator_->stopAnimating();
    syncControls();
    setHold(HoldHints, false);
}

// ---- sounds

void VelkoraQuizPlayViewController::createSounds() {
    auto& bundle = foundation::Bundle::main();
    auto make = [&](const char* name, uint32_t& id, bool& made) {
        const std::string path = bundle.pathForResource(name, "aif");
        if (path.empty()) return;
        const std::string url = "file://" + path;
        made = VelkoraDFL_AudioServicesCreateSystemSoundID(url.c_str(), &id) == 0;
    };
    make("correctSound", correctSound_, hasCorrectSound_);
    make("wrongSound", wrongAnswerSound_, hasWrongSound_);
}

void VelkoraQuizPlayViewController::disposeSounds() {
    if (hasCorrectSound_) VelkoraDFL_AudioServicesDisposeSystemSoundID(correctSound_);
    if (hasWrongSound_) VelkoraDFL_AudioServicesDisposeSystemSoundID(wrongAnswerSound_);
    hasCorrectSound_ = hasWrongSound_ = false;
}

void VelkoraQuizPlayViewController::playSound(bool correct) {
    auto info = VelkoraAgentInternal::instance().getUserInfo();
    if (info && info->playQuizOnMute()) return;
    if (correct && hasCorrectSound_) VelkoraDFL_AudioServicesPlaySystemSound(correctSound_);
    if (!correct && hasWrongSound_) VelkoraDFL_AudioServicesPlaySystemSound(wrongAnswerSound_);
}

// ---- the game

void VelkoraQuizPlayViewController::getQuiz() {
    // The game that ended is over: its panel may stay in view while the next one comes, but its options
    // no longer act.
    playState_ = PlayState::Loading;
    stopAnswerTimer();
    answerDelayHeld_ = false;
    hideQuizHints();
    syncControls();
    for (ui::View* v : {static_cast<ui::View*>(questionLabel_.get()), static_cast<ui::View*>(qaScrollView_.get()),
                        timerContainerView_.get()})
        if (v) v->setHidden(true);
    if (!activityIndicator_) {
        activityIndicator_ = ui::ActivityIndicatorView::create(ui::ActivityIndicatorViewStyle::WhiteLarge);
        activityIndicator_->setHidesWhenStopped(true);
    }
    activityIndicator_->setCenter(view()->bounds().center());
    activityIndicator_->startAnimating();
    view()->addSubview(activityIndicator_);
    auto self = sharedAs<VelkoraQuizPlayViewController>();
    VelkoraServerApi::getQuiz(
        VelkoraCallback(self, &VelkoraQuizPlayViewController::gotQuiz, &VelkoraQuizPlayViewController::getQuizFailed),
        quizId_);
    getQuizEndRewardUrl();
}

void VelkoraQuizPlayViewController::gotQuiz(const Value& answer) {
    auto quiz = answer.asObject<VelkoraQuiz>();
    if (!quiz) {
        getQuizFailed(foundation::makeError("Internal error", 0));
        return;
    }
    for (ui::View* v : {static_cast<ui::View*>(questionLabel_.get()), static_cast<ui::View*>(qaScrollView_.get()),
                        timerContainerView_.get()})
        if (v) v->setHidden(false);
    if (activityIndicator_) activityIndicator_->stopAnimating();
    quiz_ = std::move(quiz);
    startQuiz();
    VelkoraLogEventsManager::instance().logEvent(foundation::format("quiz;start;%d", quizId_));
}

// A quiz that cannot be had (an unknown id, an error, a lost connection) ends the wait with a message;
// its OK leaves the screen.
void VelkoraQuizPlayViewController::getQuizFailed(const foundation::ErrorPtr&) {
    if (activityIndicator_) activityIndicator_->stopAnimating();
    if (loadFailedPopup_) return;
    loadFailedPopup_ = VelkoraDefaultOKPopupView::initFromNib(text("velkora_text_ok_button"));
    if (!loadFailedPopup_) {
        goBack();
        return;
    }
    if (loadFailedPopup_->titleLabel())
        loadFailedPopup_->titleLabel()->setText(text("velkora_text_quiz_load_failed_title"));
    if (loadFailedPopup_->messageLable()) {
        loadFailedPopup_->messageLable()->setNumberOfLines(0);
        loadFailedPopup_->messageLable()->setText(text("velkora_text_quiz_load_failed_message"));
    }
    loadFailedPopup_->setDelegate(
        std::static_pointer_cast<VelkoraDefaultOKPopupViewDelegate>(sharedAs<VelkoraQuizPlayViewController>()));
    loadFailedPopup_->showInWindowFor(view().get());
}

void VelkoraQuizPlayViewController::startQuiz() {
    currentQuestionIndex_ = 0;
    currentScore_ = 0;
    reportArray_.clear();
    reportedCount_ = 0;
    scoreSentThisGame_ = false;
    if (quiz_ && !quiz_->questions().empty()) {
        if (quizEndView_) quizEndView_->setHidden(true);
        view()->setNeedsLayout();
        createScoresScrollView();
        updateWithQuestion(0);
    } else {
        showQuizEnd();
    }
}

VelkoraQuizQuestionPtr VelkoraQuizPlayViewController::currentQuestion() const {
    if (!quiz_ || currentQuestionIndex_ < 0 || static_cast<size_t>(currentQuestionIndex_) >= quiz_->questions().size())
        return nullptr;
    return quiz_->questions()[static_cast<size_t>(currentQuestionIndex_)];
}

void VelkoraQuizPlayViewController::updateWithQuestion(int32_t index) {
    currentQuestionIndex_ = index;
    auto q = currentQuestion();
    if (!q) return;
    // Whether the player sees the question decides whether its countdown runs from the start.
    updateOnShow();
    playState_ = PlayState::Question;
    hideQuizHints();
    if (questionLabel_) questionLabel_->setText(q->question().value_or(""));
    hintLeaveTwoUsed_ = hintReplaceQuestionUsed_ = hintPopularAnswerUsed_ = false;
    updateScoreLabel();
    updateScrollView(index);
    updateAnswers(q->answers());
    // The question's worth, a bare number: it stands on the answers' edge, away from the countdown, whose
    // face carries the seconds.
    if (questionScoreLabel_) questionScoreLabel_->setText(foundation::format("%d", q->score()));
    if (isTimed(*q)) {
        if (timerContainerView_) timerContainerView_->setHidden(false);
        if (quizTimerView_) {
            quizTimerView_->setNSeconds(q->timeLimit());
            quizTimerView_->setDelegate(
                std::static_pointer_cast<VelkoraQuizTimerViewDelegate>(sharedAs<VelkoraQuizPlayViewController>()));
            quizTimerView_->start();
            // A question shown while the game is held (asked to leave, covered, in the background) starts
            // its countdown paused: it runs once the question is seen.
            if (holds_) quizTimerView_->pause();
        }
    } else if (timerContainerView_) {
        // A negative limit is no limit: the question plays untimed.
        timerContainerView_->setHidden(true);
    }
    syncControls();
}

void VelkoraQuizPlayViewController::updateAnswers(const std::vector<VelkoraQuizAnswerPtr>& answers) {
    for (size_t i = answerButtonsArray_.size(); i-- > 0;) {
        VelkoraAnswerCollection& slot = answerButtonsArray_[i];
        if (slot.hintLabel) slot.hintLabel->setHidden(true);
        if (slot.hintImage) slot.hintImage->setHidden(true);
        if (!slot.button) continue;
        if (i < answers.size() && answers[i])
            updateButtonWithAnswer(*slot.button, *answers[i]);
        else
            slot.button->setHidden(true);
    }
    if (qaScrollView_) qaScrollView_->setContentOffset({0, 0});
}

void VelkoraQuizPlayViewController::updateButtonWithAnswer(VelkoraResizeableButton& button,
                                                           const VelkoraQuizAnswer& answer) {
    button.setBackgroundImage(origAnswerButtonImage_);
    button.setTitle(answer.answer().value_or(""));
    button.setTitleEdgeInsets({0, 5, 0, 5});
    if (const auto& label = button.titleLabel()) {
        label->setNumberOfLines(1);
        label->setLineBreakMode(ui::LineBreakMode::Clip);
        label->setAdjustsFontSizeToFitWidth(true);
        const double size = label->font() ? label->font()->pointSize() : 17;
        label->setMinimumScaleFactor(size > 0 ? 10.0 / size : 1.0);
    }
    button.setBackgroundColor(ui::Color::clear());
    button.setHidden(false);
}

int32_t VelkoraQuizPlayViewController::timeBonusFor(const VelkoraQuizQuestion& q, double elapsed) {
    if (!isTimed(q) || !(elapsed < q.timeLimit() / 2)) return 0;
    return static_cast<int32_t>(std::trunc(q.timeBonus() * (1.0 - 2.0 * elapsed / q.timeLimit()) + 1));
}

void VelkoraQuizPlayViewController::updateWithAnswer(int32_t slot) {
    auto q = currentQuestion();
    if (!q || playState_ != PlayState::Question || holds_ || slot < 0 || slot >= 4 ||
        static_cast<size_t>(slot) >= q->answers().size())
        return;
    const double e = isTimed(*q) && quizTimerView_ ? quizTimerView_->stop() : 0;
    // An answer given after the limit, before the tick that would have noticed, is the timeout.
    if (isTimed(*q) && e > q->timeLimit()) {
        quizTimerDidExpire();
        return;
    }
    const auto& answers = q->answers();
    const auto& a = answers[static_cast<size_t>(slot)];
    reportArray_.push_back(foundation::format("%d,%d", q->questionId(), a ? a->answerId() : 0));
    const bool correct = a && a->isCorrect();
    if (correct) {
        currentScore_ = saturatedAdd(currentScore_, q->score());
        if (isTimed(*q) && e < q->timeLimit() / 2) {
            const int32_t b = timeBonusFor(*q, e);
            performAnimationWithTimeBonus(b);
            currentScore_ = saturatedAdd(currentScore_, b);
        }
        // The points count the moment they are won, bonus included, not only when the next question shows;
        // their step on the ladder shows as won with them.
        updateScoreLabel();
        markLadder(currentQuestionIndex_, currentQuestionIndex_ + 1);
    } else {
        for (size_t i = 0; i < answers.size() && i < 4; ++i)
            if (answers[i] && answers[i]->isCorrect()) {
                if (auto& b = answerButtonsArray_[i].button) b->setBackgroundImage(bundleImage(kCorrectImage));
                break;
            }
    }
    if (auto& b = answerButtonsArray_[static_cast<size_t>(slot)].button)
        b->setBackgroundImage(bundleImage(correct ? kCorrectImage : kWrongImage));
    view()->setUserInteractionEnabled(false);
    playState_ = PlayState::Answered;
    answerCorrect_ = correct;
    answerEndsGame_ =
        !correct || (quiz_ && static_cast<size_t>(currentQuestionIndex_) + 1 >= quiz_->questions().size());
    syncControls();
    scheduleAnswerTimer(kNextQuestionDelay);
    playSound(correct);
}

// The delay runs only while nothing holds the game: a question or panel over it, or the screen unseen,
// keeps the answered question on show until it is seen again.
void VelkoraQuizPlayViewController::scheduleAnswerTimer(double delay) {
    stopAnswerTimer();
    if (holds_) {
        answerDelayHeld_ = true;
        answerDelayLeft_ = delay;
        return;
    }
    std::weak_ptr<VelkoraQuizPlayViewController> weak = sharedAs<VelkoraQuizPlayViewController>();
    answerTimer_ = foundation::Timer::scheduled(delay, false, [weak](foundation::Timer&) {
        if (auto self = weak.lock()) {
            self->answerTimer_.reset();
            self->answerDelayEnded();
        }
    });
}

void VelkoraQuizPlayViewController::answerDelayEnded() {
    if (gone_ || playState_ != PlayState::Answered) return;
    if (answerCorrect_)
        nextQuestion();
    else
        showQuizEnd();
}

void VelkoraQuizPlayViewController::nextQuestion() {
    // From an answered question, or from the end panel's life: never over a question being played.
    if (gone_ || (playState_ != PlayState::Answered && playState_ != PlayState::Ended)) return;
    if (endPanelGuardTimer_) endPanelGuardTimer_->invalidate();
    endPanelGuardTimer_.reset();
    endPanelGuarded_ = false;
    if (quizEndView_) quizEndView_->setHidden(true);
    view()->setNeedsLayout();
    view()->setUserInteractionEnabled(true);
    ++currentQuestionIndex_;
    if (!quiz_ || static_cast<size_t>(currentQuestionIndex_) >= quiz_->questions().size()) {
        if (quiz_) currentQuestionIndex_ = static_cast<int32_t>(quiz_->questions().size());
        showQuizEnd();
    } else {
        updateWithQuestion(currentQuestionIndex_);
    }
}

void VelkoraQuizPlayViewController::showQuizEnd() {
    // One end, and one score, per game: a second end of the same game has nothing more to count.
    if (gone_ || playState_ == PlayState::Ended) return;
    playState_ = PlayState::Ended;
    ++quizEndsShown_;
    stopAnswerTimer();
    answerDelayHeld_ = false;
    if (quizTimerView_) quizTimerView_->stop();
    VelkoraLogEventsManager::instance().logEvent(foundation::format("quiz;end;%d", quizId_));
    setUserScore();
    view()->setUserInteractionEnabled(true);
    if (pointsReachedLabel_) pointsReachedLabel_->setText(pointsText(currentScore_));
    const size_t count = quiz_ ? quiz_->questions().size() : 0;
    // A quiz without questions (a locked one opened by its id) was not won.
    const bool won = count > 0 && static_cast<size_t>(currentQuestionIndex_) == count;
    if (gameOverLabel_) {
        gameOverLabel_->setText(text(won ? "velkora_text_congratulations_title" : "velkora_text_game_over_title"));
        // The green and red of the answer buttons, not the screen's pure primaries.
        gameOverLabel_->setTextColor(won ? ui::Color::fromHex("#3DB24B") : ui::Color::fromHex("#D9453B"));
    }
    hideQuizHints();
    showQuizEndPanel();
    if (quizEndView_) quizEndView_->setHidden(false);
    // The bar follows the panel's column while it shows, and the question's again once it goes.
    view()->setNeedsLayout();
    // The panel takes the place of the answers at once (a timeout): the finger on its way to an answer
    // lands on the panel, which lets it pass for a moment.
    endPanelGuarded_ = true;
    if (endPanelGuardTimer_) endPanelGuardTimer_->invalidate();
    std::weak_ptr<VelkoraQuizPlayViewController> weak = sharedAs<VelkoraQuizPlayViewController>();
    endPanelGuardTimer_ = foundation::Timer::scheduled(kEndPanelTapGuard, false, [weak](foundation::Timer&) {
        if (auto self = weak.lock()) {
            self->endPanelGuardTimer_.reset();
            self->endPanelGuarded_ = false;
            self->syncControls();
        }
    });
    syncControls();
}

void VelkoraQuizPlayViewController::setUserScore() {
    if (currentScore_ == 0) return;
    auto me = currentUser();
    if (inContinueQuizMode_ && scoreSentThisGame_) {
        VelkoraServerApi::updateScore(quizLevel(), currentScore_);
        if (me) me->setScore(saturatedAdd(me->score(), int64_t(currentScore_) - scoreBeforeContinueQuiz_));
    } else {
        VelkoraServerApi::setScore(quizLevel(), currentScore_);
        if (me) me->setScore(saturatedAdd(me->score(), currentScore_));
    }
    scoreSentThisGame_ = true;
}

void VelkoraQuizPlayViewController::reportQuiz() {
    // Each answer is counted once: a second report of the same game (a new game whose quiz has not come,
    // then leaving) carries only what was answered since.
    if (reportedCount_ >= reportArray_.size()) return;
    std::string report;
    for (size_t i = reportedCount_; i < reportArray_.size(); ++i) {
        if (!report.empty()) report += "|";
        report += reportArray_[i];
    }
    reportedCount_ = reportArray_.size();
    VelkoraServerApi::reportQuiz(quizId_, report);
}

std::string VelkoraQuizPlayViewController::quizLevel() const {
    return foundation::format("quiz_%d", quizId_);
}

void VelkoraQuizPlayViewController::updateScoreLabel() {
    if (scoreNumberLabel_) scoreNumberLabel_->setText(foundation::format("%d", currentScore_));
}

// ---- leaving

void VelkoraQuizPlayViewController::showLeavePopup() {
    // One question at a time: a second tap while it shows asks nothing more.
    if (leavePopup_ && leavePopup_->alertWindow()) return;
    // Nothing runs against the player while they are asked: neither the countdown nor the answer's delay.
    setHold(HoldLeaveQuestion, true);
    leavePopup_ = VelkoraDefaultOKPopupView::initFromNibCancel(text("velkora_text_confirm_yes_button"),
                                                               text("velkora_text_cancel_button"),
        VelkoraDefaultOKPopupView::OkAnswer::Destructive);
    if (!leavePopup_) return;
    if (leavePopup_->titleLabel()) leavePopup_->titleLabel()->setText(text("velkora_text_quiz_exit_title"));
    if (leavePopup_->messageLable()) {
        leavePopup_->messageLable()->setNumberOfLines(0);
        leavePopup_->messageLable()->setText(text("velkora_text_quiz_exit_message"));
    }
    leavePopup_->setDelegate(
        std::static_pointer_cast<VelkoraDefaultOKPopupViewDelegate>(sharedAs<VelkoraQuizPlayViewController>()));
    leavePopup_->showInWindowFor(view().get());
}

bool VelkoraQuizPlayViewController::isShowingQuizEnd() const {
    return quizEndView_ && !quizEndView_->isHidden();
}

void VelkoraQuizPlayViewController::backTapped(ui::Control*) {
    // A finished game's score is already sent: leaving it loses nothing, so nothing is asked.
    if (isShowingQuizEnd()) {
        reportAndLeave(false);
        return;
    }
    showLeavePopup();
}

void VelkoraQuizPlayViewController::appTapped(ui::Control*) {
    if (isShowingQuizEnd()) {
        reportAndLeave(true);
        return;
    }
    showLeavePopup();
    appButtonClicked_ = true;
}

void VelkoraQuizPlayViewController::reportAndLeave(bool closeKit) {
    // An answer that ended the game was given before the player chose to leave: its score counts, as it
    // would have 0.6 s later.
    if (playState_ == PlayState::Answered && answerEndsGame_) setUserScore();
    reportQuiz();
    goBack();
    if (closeKit) VelkoraGeneralFeatureViewController::appTapped(nullptr);
}

void VelkoraQuizPlayViewController::popupOkTapped() {
    if (loadFailedPopup_) {
        loadFailedPopup_.reset();
        goBack();
        return;
    }
    leavePopup_.reset();
    reportAndLeave(appButtonClicked_);
}

void VelkoraQuizPlayViewController::popupCancelTapped() {
    leavePopup_.reset();
    appButtonClicked_ = false;
    // Open hints still hold the game; closing them lets it go on.
    setHold(HoldLeaveQuestion, false);
}

// The leave question closed by a tap outside or a rotation is a Cancel: the player stays, and the countdown
// goes on. The load failure's message has only its OK, which leaves: nothing is left to play.
void VelkoraQuizPlayViewController::popupClosedWithoutChoice() {
    if (loadFailedPopup_) {
        popupOkTapped();
        return;
    }
    popupCancelTapped();
}

void VelkoraQuizPlayViewController::goBack() {
    // A screen on its way out neither scores nor moves on to another question.
    gone_ = true;
    stopAnswerTimer();
    answerDelayHeld_ = false;
    if (endPanelGuardTimer_) endPanelGuardTimer_->invalidate();
    if (quizTimerView_) {
        quizTimerView_->setDelegate({});
        quizTimerView_->stop();
    }
    VelkoraServerApi::clearUserDelegate(this);
    popInAdsHold_.reset();
    VelkoraGeneralFeatureViewController::backTapped(nullptr);
}

void VelkoraQuizPlayViewController::stopAnswerTimer() {
    if (answerTimer_) answerTimer_->invalidate();
    answerTimer_.reset();
}

void VelkoraQuizPlayViewController::orientationChanged() {
    if (!isViewLoaded() || gone_) return;
    if (hintPopularAnswerUsed_) redrawPopularAnswers();
    if (!quiz_ || quiz_->questions().empty()) return;
    createScoresScrollView();
    updateScrollView(currentQuestionIndex_);
}

void VelkoraQuizPlayViewController::coinsChanged() {
    if (!isViewLoaded() || gone_) return;
    if (hintsView_ && !hintsView_->isHidden()) updateQuizHints();
    if (quizEndTable_) quizEndTable_->reloadData();
}

void VelkoraQuizPlayViewController::quizProductUpdated(const foundation::Notification&) {
    if (!isViewLoaded()) return;
    updateQuizHints();
    if (quizEndTable_) quizEndTable_->reloadData();
    // A purchase settled during an answer's delay leaves the answers locked until the delay ends.
    view()->setUserInteractionEnabled(playState_ != PlayState::Answered);
}

// ---- countdown

void VelkoraQuizPlayViewController::quizTimerDidExpire() {
    if (helpButton_) helpButton_->stopPulse();
    showHelpInWarningColour(false);
    // Only the question on show runs out of time.
    if (playState_ != PlayState::Question) return;
    showQuizEnd();
}

void VelkoraQuizPlayViewController::quizTimerDidStop() {
    if (helpButton_) helpButton_->stopPulse();
    showHelpInWarningColour(false);
}

void VelkoraQuizPlayViewController::quizTimerDidEnterWarningPeriod() {
    if (helpButton_) helpButton_->startPulseWithDuration(0.5f, 0.5f, 1.2f);
    showHelpInWarningColour(true);
}

namespace {
// The help tile repainted in the countdown's warning colour: its coloured pixels take the colour, its white
// mark stays white, the edges keep their coverage.
std::shared_ptr<ui::Image> tintedTile(const ui::Image& tile, ui::Color colour) {
    auto out = tile.copy();
    if (!out) return nullptr;
    uint8_t* bytes = out->mutableBytes();
    const int w = out->pixelWidth(), h = out->pixelHeight(), stride = out->stride();
    const double cr = colour.r, cg = colour.g, cb = colour.b;
    for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<uint32_t*>(bytes + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = px[x];
            const uint32_t a = p >> 24;
            if (a == 0) continue;
            // Premultiplied: how white the pixel is, from its weakest channel against its coverage.
            const double r = ((p >> 16) & 0xff) / static_cast<double>(a),
                         g = ((p >> 8) & 0xff) / static_cast<double>(a), b = (p & 0xff) / static_cast<double>(a);
            const double white = std::clamp((std::min({r, g, b}) - 0.35) / 0.6, 0.0, 1.0);
            auto channel = [&](double c) {
                return static_cast<uint32_t>(std::lround((c + (1.0 - c) * white) * a)) & 0xff;
            };
            px[x] = (a << 24) | (channel(cr) << 16) | (channel(cg) << 8) | channel(cb);
        }
    }
    return out;
}
} // namespace

void VelkoraQuizPlayViewController::showHelpInWarningColour(bool warning) {
    if (!helpButton_) return;
    if (!warning) {
        if (helpImageBeforeWarning_) helpButton_->setImage(helpImageBeforeWarning_, ui::ControlStateNormal);
        helpImageBeforeWarning_.reset();
        return;
    }
    auto current = helpButton_->imageForState(ui::ControlStateNormal);
    if (!current) return;
    if (!helpImageBeforeWarning_) helpImageBeforeWarning_ = current;
    if (auto tinted = tintedTile(*helpImageBeforeWarning_, VelkoraQuizTimerView::kWarningColors[0]))
        helpButton_->setImage(tinted, ui::ControlStateNormal);
}

// ---- ladder and bonus

float VelkoraQuizPlayViewController::layoutWidth() const {
    VelkoraScreenState s;
    s.isTablet = ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
    s.showsInPopover = VelkoraAgentInternal::instance().popover() != nullptr;
    s.statusBarOrientation = ui::Application::instance().statusBarOrientation();
    const ui::Rect b = ui::Screen::main().bounds();
    s.screenWidth = static_cast<float>(b.width());
    s.screenHeight = static_cast<float>(b.height());
    auto container = featureTabDelegate();
    return VelkoraUtils::widthAdjustedForInterfaceOrientation(container && container->isOpenedAsFeature(), s);
}

void VelkoraQuizPlayViewController::createScoresScrollView() {
    if (!scoresScrollView_ || !quiz_) return;
    for (auto sub : std::vector<ui::ViewPtr>(scoresScrollView_->subviews())) {
        // The old steps' constraints go with them, so a rebuilt ladder holds only its own.
        for (const auto& c : ui::constraintsInvolving(*scoresScrollView_, sub.get()))
            scoresScrollView_->removeConstraint(c.get());
        sub->removeFromSuperview();
    }
    ui::setConstraintsAddressContent(*scoresScrollView_, true);
    const size_t n = quiz_->questions().size();
    const float w = scoreViewWidth_, W = layoutWidth();
    const double H = scoresScrollView_->bounds().height();
    const double s = ladderStepWidth(n);
    ladderStepWidth_ = s;
    ladderStripWidth_ = scoresScrollView_->bounds().width();
    // ((n × s + 20) ÷ W + 1) × W: the strip reaches a whole width past its last step.
    const float T = ((static_cast<float>(n * s) + 20) / W + 1) * W;
    scoresScrollView_->setContentSize({T, H});
    std::shared_ptr<VelkoraQuizScrollScoreView> lastItem;
    for (size_t i = 0; i < n; ++i) {
        auto scoreView = VelkoraQuizScrollScoreView::initFromNib();
        if (!scoreView) return;
        if (scoreView->scoreLabel())
            scoreView->scoreLabel()->setText(foundation::format("%d", quiz_->questions()[i]->score()));
        if (i == 0 && scoreView->leftBarView()) scoreView->leftBarView()->setHidden(true);
        if (i + 1 == n && scoreView->rightBarView()) scoreView->rightBarView()->setHidden(true);
        scoreView->setTranslatesAutoresizingMaskIntoConstraints(false);
        scoresScrollView_->addSubview(scoreView);
        // Step i spans 10 + i × s to 10 + (i + 1) × s, centred vertically; the content ends W + 10 after
        // the last step.
        const double h = scoreView->frame().height();
        const double trailing = T - static_cast<double>(i + 1) * s - kLadderMargin;
        std::string horizontal;
        ui::VisualFormatViews views{{"scoreView", scoreView}};
        if (!lastItem) {
            horizontal = foundation::format("H:|-%g-[scoreView(==%f)]-%g-|", kLadderMargin, s, trailing);
        } else {
            horizontal = foundation::format("H:[lastItem(==%f)]-0-[scoreView(==%f)]-%g-|", s, s, trailing);
            views.emplace("lastItem", lastItem);
        }
        const std::string vertical =
            foundation::format("V:|-%g-[scoreView(==%f)]-%g-|", (H - h) * 0.5, h, (H - h) * 0.5);
        try {
            auto constraints = ui::constraintsWithVisualFormat(horizontal, views);
            auto more = ui::constraintsWithVisualFormat(vertical, views);
            constraints.insert(constraints.end(), more.begin(), more.end());
            ui::addConstraints(*scoresScrollView_, constraints);
        } catch (const ui::VisualFormatError& error) {
            // Only a width without size (no layout yet) makes numbers the lines cannot hold: the step keeps
            // its place by its frame rather than taking the screen down.
            foundation::Log::line("Velkora (E) - %@", std::string(error.what()));
            scoreView->setTranslatesAutoresizingMaskIntoConstraints(true);
            scoreView->setFrame({kLadderMargin + static_cast<double>(i) * s, (H - h) * 0.5, s, h});
        }
        lastItem = scoreView;
    }
    scoresScrollView_->layoutIfNeeded();
    scoresScrollOrigOffset_ = (W - w) * -0.5f + 10;
    scoresScrollView_->setContentOffset({ladderOffset(scoresScrollOrigOffset_), 0}, true);
}

// On a tablet the ladder stands over the answers, its strip on their edges: a ladder short of the strip
// would end well inside their band, so its steps are spread until the last pill ends on the strip's end as
// the first starts on its start. A ladder longer than the strip keeps its steps' own width and scrolls.
double VelkoraQuizPlayViewController::ladderStepWidth(size_t count) const {
    const double w = scoreViewWidth_;
    if (count < 2 || !scoresScrollView_ || !ui::Device::current().isPad()) return w;
    const double spread =
        (scoresScrollView_->bounds().width() - w + 2 * ladderPillInset()) / static_cast<double>(count - 1);
    return std::max(w, spread);
}

// On a tablet the strip stands on the answers' edges, so its outer pills do, not their steps: the step's
// own inset before its pill runs off the strip's start (and after the last pill off its end).
double VelkoraQuizPlayViewController::ladderPillInset() const {
    return ui::Device::current().isPad() ? ladderPillInset_ : 0;
}

void VelkoraQuizPlayViewController::viewDidLayoutSubviews() {
    VelkoraGeneralFeatureViewController::viewDidLayoutSubviews();
    // The column is drawn at a new scale after a turn or once the screen is laid out: the strip's own
    // width changes with it, and a spread ladder is laid again for it.
    if (!scoresScrollView_ || !quiz_ || quiz_->questions().empty() || gone_ || ladderStripWidth_ <= 0) return;
    if (!ui::Device::current().isPad() || std::fabs(scoresScrollView_->bounds().width() - ladderStripWidth_) < 0.5)
        return;
    createScoresScrollView();
    updateScrollView(currentQuestionIndex_);
}

double VelkoraQuizPlayViewController::ladderOffset(double centred) const {
    // The current step is centred only as far as the ladder's ends allow: centring the first steps would
    // leave the strip's start empty, and centring the last ones would leave its end empty. At either end
    // the outer step's edge meets the strip's edge, so its pill keeps the step's own inset on both sides.
    if (!scoresScrollView_ || !quiz_) return centred;
    const double visible = scoresScrollView_->bounds().width() > 0 ? scoresScrollView_->bounds().width()
                                                                   : static_cast<double>(layoutWidth());
    const size_t n = quiz_->questions().size();
    const double step = ladderStepWidth_ > 0 ? ladderStepWidth_ : scoreViewWidth_;
    const double inset = ladderPillInset();
    const double first = kLadderMargin + inset;
    const double last = kLadderMargin + (n > 0 ? static_cast<double>(n - 1) * step + scoreViewWidth_ - inset : 0);
    return std::clamp(centred, first, std::max(first, last - visible));
}

// The hints panel starts under the status bar, where the top panel does; the top panel's bar colour
// reaches up into that place, and with the panel covering the bar it read as a band of blue belonging to
// nothing. The panel's own colour runs up under the status bar instead.
void VelkoraQuizPlayViewController::coverStatusBarPlaceUnderHints() {
    if (!hintsView_) return;
    const double reach = quizHintsStatusBarLineTopSpaceConstraint_
                             ? quizHintsStatusBarLineTopSpaceConstraint_->constant()
                             : hintsView_->frame().minY();
    if (reach <= 0) return;
    auto place = std::make_shared<ui::View>();
    place->setFrame({0, -reach, hintsView_->bounds().width(), reach});
    place->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    place->setBackgroundColor(hintsView_->backgroundColor());
    place->setUserInteractionEnabled(false);
    hintsView_->setClipsToBounds(false);
    hintsView_->addSubview(place);
    hintsStatusBarPlace_ = place;
}

// The steps before `wonUpTo` were answered right; `current` is the one in play.
void VelkoraQuizPlayViewController::markLadder(int32_t current, int32_t wonUpTo) {
    if (!scoresScrollView_) return;
    int32_t step = 0;
    for (const auto& v : scoresScrollView_->subviews()) {
        if (auto scoreView = std::dynamic_pointer_cast<VelkoraQuizScrollScoreView>(v)) {
            scoreView->setWon(step < wonUpTo);
            scoreView->setCurrent(step == current);
            ++step;
        }
    }
}

void VelkoraQuizPlayViewController::updateScrollView(int32_t index) {
    if (!scoresScrollView_) return;
    // A ladder rebuilt after a right answer (a turn of the device) keeps that answer's step won.
    markLadder(index, index + (playState_ == PlayState::Answered && answerCorrect_ ? 1 : 0));
    // Near either end of the ladder, and on a ladder that fits the width, the strip does not move from one
    // question to the next: the step itself says which question is played.
    if (index <= 0) return;
    scoresScrollView_->setContentOffset(
        {ladderOffset(scoresScrollOrigOffset_ +
                      static_cast<double>(index) * (ladderStepWidth_ > 0 ? ladderStepWidth_ : scoreViewWidth_)),
         scoresScrollView_->contentOffset().y},
        true);
}

void VelkoraQuizPlayViewController::performAnimationWithTimeBonus(int32_t bonus) {
    auto label = VelkoraQuizTimeBonusView::initFromNib();
    if (!label) return;
    if (label->timeBonusValueLabel())
        label->timeBonusValueLabel()->setText(std::string("+").append(VelkoraUtils::displayNumberAsDecimal(bonus)));
    ui::Point centre = view()->bounds().center();
    if (quizTimerView_ && quizTimerView_->superview())
        centre = quizTimerView_->superview()->convertPointToView(quizTimerView_->center(), view().get());
    label->setCenter(centre);
    view()->addSubview(label);
    std::weak_ptr<ui::View> weak = label;
    ui::Animator::animate(
        0.3, 0.2, ui::AnimationOption::CurveEaseIn,
        [weak] {
            if (auto l = weak.lock()) l->setCenter({l->center().x, l->center().y / 2});
        },
        [weak](bool) {
            ui::Animator::animate(
                0.5, 0, ui::AnimationOption::CurveEaseOut,
                [weak] {
                    if (auto l = weak.lock()) {
                        l->setCenter({l->center().x, 0});
                        l->setAlpha(0);
                    }
                },
                [weak](bool) {
                    if (auto l = weak.lock()) l->removeFromSuperview();
                });
        });
}

std::shared_ptr<ui::Image> VelkoraQuizPlayViewController::bundleImage(const char* name) const {
    return ui::Image::named(name);
}

// ---- registration

void registerQuizPlayScreens() {
    registerQuizViewClasses();
    VelkoraScreenRegistry::instance().registerScreen(
        "quiz", [](const Value& arguments) -> std::shared_ptr<ui::ViewController> {
            const Value& object = VelkoraScreenArguments::object1(arguments);
            std::optional<int32_t> id;
            if (object.isNumber() || (object.isString() && !object.toText().value_or("").empty()))
                id = object.int32Or(0);
            if (!id) {
                // Without a quiz the feature is the quiz home, when this build has one.
                auto& registry = VelkoraScreenRegistry::instance();
                if (!registry.hasScreen("quizHome")) {
                    VelkoraScreenRegistry::logNotInBuild("quizHome");
                    return nullptr;
                }
                return registry.makeScreen("quizHome", arguments);
            }
            auto screen = VelkoraQuizPlayViewController::initFromNibWithQuizId(*id);
            screen->setTitleText(text("velkora_text_quiz_play_title"));
            return screen;
        });
}

} // namespace velkora
