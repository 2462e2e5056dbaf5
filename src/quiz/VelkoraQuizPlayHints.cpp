// The hints panel of the quiz play screen: three hints paid with coins, once each per shown question,
// and the two coin packs for sale. The countdown waits while the panel is open.
#include <algorithm>
#include <cstdlib>

#include "data/VelkoraUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/services/Product.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "quiz/VelkoraQuizPlayViewController.h"
#include "server/VelkoraServerApi.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "session/VelkoraAgentInternal.h"
#include "shell/VelkoraResizeableButton.h"

namespace velkora {

void VelkoraQuizPlayViewController::helpClicked(ui::Control*) {
    showQuizHints();
}

void VelkoraQuizPlayViewController::showQuizHints() {
    // Hints help with the question being played: not once it is answered, not at the end of the game, not
    // while a question or a panel is over it.
    if (!currentQuestion() || !hintsView_ || playState_ != PlayState::Question || holds_) return;
    hintsView_->setHidden(false);
    // The countdown waits while the panel is open. The panel covers the top panel's Back; the navigation
    // bar's Back (top panel hidden) waits for it too.
    setHold(HoldHints, true);
    syncControls();
    updateQuizHints();
}

// The countdown goes on when the panel closes, from where it stood; a replaced question's countdown is
// already its own.
void VelkoraQuizPlayViewController::closeQuizHints(bool) {
    hideQuizHints();
}

void VelkoraQuizPlayViewController::quizHintsCloseClicked(ui::Control*) {
    closeQuizHints(true);
}

// A hint acts only from the open panel, over the question being played.
void VelkoraQuizPlayViewController::quizHintsLeaveTwoClicked(ui::Control*) {
    if (!hintsOpenOverQuestion()) return;
    leaveTwoAnswers();
    closeQuizHints(true);
}

void VelkoraQuizPlayViewController::quizHintsReplaceQuestionClicked(ui::Control*) {
    if (!hintsOpenOverQuestion()) return;
    // The replacement starts a countdown of its own; without one the old countdown goes on.
    const bool replaced = replaceQuestion();
    closeQuizHints(!replaced);
}

void VelkoraQuizPlayViewController::quizHintsPopularAnswerClicked(ui::Control*) {
    if (!hintsOpenOverQuestion()) return;
    showPopularAnswers();
    closeQuizHints(true);
}

bool VelkoraQuizPlayViewController::hintsOpenOverQuestion() const {
    return playState_ == PlayState::Question && hintsView_ && !hintsView_->isHidden();
}

int32_t VelkoraQuizPlayViewController::updateQuizHintsLabel() {
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    const int32_t c = me ? me->coins() : 0;
    // "coins" beside the count: alone under "Hints" a bare number reads as a count of hints.
    if (testHintsLabel_)
        testHintsLabel_->setText(
            foundation::format(foundation::Bundle::main().localizedString("velkora_text_quiz_coins_cost"), c));
    return c;
}

void VelkoraQuizPlayViewController::setHintEnabled(ui::View* v, bool enabled) {
    if (!v) return;
    v->setAlpha(enabled ? 1.0 : 0.5);
    v->setUserInteractionEnabled(enabled);
}

void VelkoraQuizPlayViewController::showCoinsShortfall(size_t hint, ui::View* row, ui::Label* title, int32_t cost,
                                                      int32_t coins) {
    if (!row || !title || hint >= hintShortfallLabels_.size()) return;
    auto& note = hintShortfallLabels_[hint];
    auto& home = hintTitleHomes_[hint];
    if (!home) home = title->frame();
    if (coins >= cost) {
        if (note) note->setHidden(true);
        title->setFrame(*home);
        return;
    }
    if (!note) {
        note = ui::Label::create({});
        const double size = title->font() ? title->font()->pointSize() * 0.8 : 12;
        note->setFont(ui::Font::systemFont(size));
        // Bright enough to read through the grey of the hint it stands in.
        note->setTextColor(ui::Color::rgba(1.0, 0.85, 0.35, 1.0));
        note->setBackgroundColor(ui::Color::clear());
        note->setUserInteractionEnabled(false);
        row->insertSubview(note, 0);
    }
    // The title moves up to make room for the line under it, both within the title's own height.
    const ui::Rect t = *home;
    title->setFrame({t.x(), t.y() + t.height() * 0.04, t.width(), t.height() * 0.52});
    note->setFrame({t.x(), t.y() + t.height() * 0.58, t.width(), t.height() * 0.34});
    note->setText(foundation::format(foundation::Bundle::main().localizedString("velkora_text_hint_coins_short_label"),
                                     VelkoraUtils::displayNumberAsDecimal(cost),
                                     VelkoraUtils::displayNumberAsDecimal(coins)));
    note->setHidden(false);
}

void VelkoraQuizPlayViewController::updateQuizHints() {
    const int32_t c = updateQuizHintsLabel();
    auto q = currentQuestion();
    const size_t n = q ? q->answers().size() : 0;
    // Leave two needs two wrong answers to choose from: from three answers on.
    const bool leaveTwo = q && n >= 3 && !hintLeaveTwoUsed_;
    const bool replace = q && quiz_ && !quiz_->reserves().empty() && !hintReplaceQuestionUsed_;
    const bool popular = q && !hintPopularAnswerUsed_ && !checkIfNoPopularAnswers();
    setHintEnabled(leaveTwoView_.get(), leaveTwo && c >= kLeaveTwoCost);
    setHintEnabled(replaceQuestionView_.get(), replace && c >= kReplaceQuestionCost);
    setHintEnabled(popularAnswerView_.get(), popular && c >= kPopularAnswersCost);
    // A hint greyed for want of coins says so; one greyed for the question (used, nothing to take away)
    // does not send the player to buy coins.
    showCoinsShortfall(0, leaveTwoView_.get(), leaveTwoLabel_.get(), leaveTwo ? kLeaveTwoCost : 0, c);
    showCoinsShortfall(1, replaceQuestionView_.get(), replaceQuestionLabel_.get(), replace ? kReplaceQuestionCost : 0, c);
    showCoinsShortfall(2, popularAnswerView_.get(), popularAnswerLabel_.get(), popular ? kPopularAnswersCost : 0, c);
    bool anyKnown = false;
    auto show = [&](const char* key, ui::View* optionView, VelkoraResizeableButton* button, ui::Label* price) {
        auto product = coinPackProduct(key);
        if (optionView) optionView->setHidden(!product);
        if (!product) return;
        anyKnown = true;
        if (button) button->setTitle(product->localizedTitle());
        if (price) {
            char* end = nullptr;
            const double amount = std::strtod(product->price().c_str(), &end);
            price->setText(VelkoraUtils::displayNumberAsCurrency(amount, product->priceLocale().localeIdentifier));
        }
    };
    show(kCoinPack1, quizHintsPurchaseOption1View_.get(), quizHintsPurchaseOption1Button_.get(),
         quizHintsPurchaseOption1PriceLabel_.get());
    show(kCoinPack2, quizHintsPurchaseOption2View_.get(), quizHintsPurchaseOption2Button_.get(),
         quizHintsPurchaseOption2PriceLabel_.get());
    if (buyOptionsActivityIndicator_) {
        if (anyKnown)
            buyOptionsActivityIndicator_->stopAnimating();
        else
            buyOptionsActivityIndicator_->startAnimating();
    }
}

bool VelkoraQuizPlayViewController::checkIfNoPopularAnswers() const {
    auto q = currentQuestion();
    if (!q) return true;
    for (const auto& a : q->answers())
        if (a && a->hits() > 0) return false;
    return true;
}

bool VelkoraQuizPlayViewController::didUseHint(int32_t cost) {
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    auto q = currentQuestion();
    if (!me || !q || playState_ != PlayState::Question || me->coins() < cost) return false;
    me->setCoins(me->coins() - cost);
    VelkoraServerApi::updateQuizUsedHints({}, cost, 1, quizId_, q->questionId());
    return true;
}

std::vector<VelkoraQuizAnswerPtr>
VelkoraQuizPlayViewController::answersLeftByTwo(const std::vector<VelkoraQuizAnswerPtr>& answers, uint32_t r) {
    std::vector<VelkoraQuizAnswerPtr> kept;
    const size_t n = answers.size();
    if (n < 2) return answers;
    int64_t j = static_cast<int64_t>(r % static_cast<uint32_t>(n - 1));
    for (const auto& a : answers) {
        if (a && a->isCorrect()) {
            kept.push_back(a);
            continue;
        }
        if (j == 0) kept.push_back(a);
        --j;
    }
    return kept;
}

void VelkoraQuizPlayViewController::leaveTwoAnswers() {
    auto q = currentQuestion();
    // One answer would divide by zero and two leave nothing to take away: nothing is charged for those.
    if (!q || q->answers().size() < 3 || hintLeaveTwoUsed_) return;
    if (!didUseHint(kLeaveTwoCost)) return;
    q->setAnswers(answersLeftByTwo(q->answers(), randomNumber()));
    hintLeaveTwoUsed_ = true;
    updateAnswers(q->answers());
    if (hintPopularAnswerUsed_) redrawPopularAnswers();
}

int32_t VelkoraQuizPlayViewController::reserveIndexForLevel(const std::vector<VelkoraQuizQuestionPtr>& reserves,
                                                            int32_t level) {
    for (int32_t L = level; L >= 0; --L)
        for (size_t i = 0; i < reserves.size(); ++i)
            if (reserves[i] && reserves[i]->level() >= L) return static_cast<int32_t>(i);
    return -1;
}

bool VelkoraQuizPlayViewController::replaceQuestion() {
    auto q = currentQuestion();
    if (!q || !quiz_ || hintReplaceQuestionUsed_) return false;
    const int32_t index = reserveIndexForLevel(quiz_->reserves(), q->level());
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    if (index < 0 || !me || me->coins() < kReplaceQuestionCost) return false;
    auto& reserves = quiz_->mutableReserves();
    auto reserve = reserves[static_cast<size_t>(index)];
    reserve->setScore(q->score());
    reserve->setTimeBonus(q->timeBonus());
    reserve->setTimeLimit(q->timeLimit());
    quiz_->mutableQuestions()[static_cast<size_t>(currentQuestionIndex_)] = reserve;
    reserves.erase(reserves.begin() + index);
    hintReplaceQuestionUsed_ = true;
    // Charged for the question the player now sees.
    didUseHint(kReplaceQuestionCost);
    updateWithQuestion(currentQuestionIndex_);
    return true;
}

void VelkoraQuizPlayViewController::showPopularAnswers() {
    auto q = currentQuestion();
    if (!q || hintPopularAnswerUsed_ || checkIfNoPopularAnswers()) return;
    if (!didUseHint(kPopularAnswersCost)) return;
    hintPopularAnswerUsed_ = true;
    redrawPopularAnswers();
}

void VelkoraQuizPlayViewController::redrawPopularAnswers() {
    auto q = currentQuestion();
    if (!q) return;
    const float screenWidth = layoutWidth();
    const auto& answers = q->answers();
    for (size_t i = 0; i < answers.size() && i < answerButtonsArray_.size(); ++i) {
        VelkoraAnswerCollection& slot = answerButtonsArray_[i];
        // A bar at 100% spans its own answer's row: on a tablet the answers keep a column narrower than the
        // screen, and a bar measured on the screen ran past its button.
        const ui::View* row = slot.hintImage ? slot.hintImage->superview() : nullptr;
        const double W = row ? row->bounds().width() : screenWidth;
        const double A = W - (origHintImageLeadingSpaceConstraint_ + origHintImageTrailingSpaceConstraint_);
        // Shares outside 0 to 100 would draw bars past the room or backwards.
        const int32_t hits = std::clamp(answers[i] ? answers[i]->hits() : 0, 0, 100);
        if (slot.hintLabel) {
            slot.hintLabel->setText(foundation::format("%d%%", hits));
            slot.hintLabel->sizeToFit();
            // The figure sits on its own dark chip, a little wider than the text, so it reads on every face.
            const ui::Rect fitted = slot.hintLabel->frame();
            slot.hintLabel->setFrame(
                {fitted.minX(), fitted.midY() - fitted.height() / 2 - 1, fitted.width() + 10, fitted.height() + 2});
            slot.hintLabel->setHidden(false);
        }
        if (slot.hintImage) slot.hintImage->setHidden(false);
        if (slot.hintImageTrailingSpaceConstraint)
            slot.hintImageTrailingSpaceConstraint->setConstant(origHintImageTrailingSpaceConstraint_ + A -
                                                               (hits / 100.0) * A);
    }
    view()->layoutIfNeeded();
    // The answer starts 5 after its percentage, wherever the percentage sits over the button.
    for (size_t i = 0; i < answers.size() && i < answerButtonsArray_.size(); ++i) {
        VelkoraAnswerCollection& slot = answerButtonsArray_[i];
        if (!slot.button) continue;
        double shareEnd = 0;
        if (slot.hintLabel)
            shareEnd = std::max(slot.hintLabel->frame().width(),
                                slot.hintLabel->convertRectToView(slot.hintLabel->bounds(), slot.button.get()).maxX());
        slot.button->setTitleEdgeInsets({0, shareEnd + 5, 0, 5});
    }
    view()->layoutIfNeeded();
}

void VelkoraQuizPlayViewController::buyCoins(const char* key) {
    auto q = currentQuestion();
    if (!buyCoinPack(key, view().get(), quizId_, q ? q->questionId() : -1)) return;
    VelkoraLogEventsManager::instance().logEvent(foundation::format("quiz-hints;store-product-clicked;%@", key));
    view()->setUserInteractionEnabled(false);
}

void VelkoraQuizPlayViewController::quizHintsPurchaseOption1Clicked(ui::Control*) {
    buyCoins(kCoinPack1);
}
void VelkoraQuizPlayViewController::quizHintsPurchaseOption2Clicked(ui::Control*) {
    buyCoins(kCoinPack2);
}

} // namespace velkora
