#include "quiz/VelkoraQuizScoreViews.h"

#include <algorithm>

#include "platform/foundation/Bundle.h"

namespace velkora {

namespace {

// Loads the file with the view as its owner and takes its top view's frame and body.
template <class T> std::shared_ptr<T> loadOwned(const std::string& name) {
    auto view = std::make_shared<T>();
    auto objects = ui::InterfaceLoader::instance().loadNibNamed(name, view.get());
    if (objects.empty() || !view->topLevelView()) return nullptr;
    view->setFrame(view->topLevelView()->frame());
    view->topLevelView()->setFrame(view->bounds());
    view->addSubview(view->topLevelView());
    return view;
}

} // namespace

std::shared_ptr<VelkoraQuizScrollScoreView> VelkoraQuizScrollScoreView::initFromNib() {
    auto view = loadOwned<VelkoraQuizScrollScoreView>("VelkoraQuizScrollScoreView");
    if (view) view->keepPlainLook();
    return view;
}

void VelkoraQuizScrollScoreView::keepPlainLook() {
    if (!scoreLabel_) return;
    plainBackground_ = scoreLabel_->backgroundColor();
    plainText_ = scoreLabel_->textColor();
    plainBorder_ = scoreLabel_->layer().borderColor();
    plainBorderWidth_ = scoreLabel_->layer().borderWidth();
}

void VelkoraQuizScrollScoreView::setCurrent(bool current) {
    current_ = current;
    showLook();
}

void VelkoraQuizScrollScoreView::setWon(bool won) {
    won_ = won;
    showLook();
}

void VelkoraQuizScrollScoreView::showLook() {
    if (!scoreLabel_) return;
    // Amber with a white ring stands out from the pale pills on the dark strip; the points stay dark on it.
    // A won step is green with white points, ringed too while it is still the step in play.
    static const ui::Color kCurrentBackground = ui::Color::fromHex("#FFB300");
    static const ui::Color kWonBackground = ui::Color::fromHex("#2E8B3E");
    scoreLabel_->setBackgroundColor(won_ ? kWonBackground : current_ ? kCurrentBackground : plainBackground_);
    scoreLabel_->setTextColor(won_       ? ui::Color::whiteColor()
                              : current_ ? ui::Color::fromHex("#1B2233")
                                         : plainText_);
    scoreLabel_->layer().setBorderColor(current_ ? ui::Color::whiteColor() : plainBorder_);
    scoreLabel_->layer().setBorderWidth(current_ ? 2 : won_ ? 0 : plainBorderWidth_);
    scoreLabel_->setNeedsDisplay();
}

// A step laid wider than its file (a ladder spread over its strip) keeps its pill where the file puts it
// and draws its bar on to where the next step's bar begins.
void VelkoraQuizScrollScoreView::layoutSubviews() {
    ui::View::layoutSubviews();
    if (!topLevelView_) return;
    topLevelView_->setFrame(bounds());
    if (rightBarView_) {
        const ui::Rect bar = rightBarView_->frame();
        rightBarView_->setFrame({bar.minX(), bar.minY(), std::max(0.0, bounds().width() - bar.minX()), bar.height()});
    }
}

void VelkoraQuizScrollScoreView::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("topLevelView", topLevelView_);
    b.outlet("leftBarView", leftBarView_);
    b.outlet("rightBarView", rightBarView_);
    b.outlet("scoreLabel", scoreLabel_);
}

std::shared_ptr<VelkoraQuizTimeBonusView> VelkoraQuizTimeBonusView::initFromNib() {
    auto view = loadOwned<VelkoraQuizTimeBonusView>("VelkoraQuizTimeBonusView");
    if (view && view->timeBonusTitleLabel_)
        view->timeBonusTitleLabel_->setText(
            foundation::Bundle::main().localizedString("velkora_text_quiz_time_bonus_title"));
    return view;
}

void VelkoraQuizTimeBonusView::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("topLevelView", topLevelView_);
    b.outlet("timeBonusTitleLabel", timeBonusTitleLabel_);
    b.outlet("timeBonusValueLabel", timeBonusValueLabel_);
}

} // namespace velkora
