// The two small views of the quiz play screen: one step of the score ladder (a question's points with
// the bars to its neighbours) and the time bonus label that rises from the countdown and fades.
#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace velkora {

class VelkoraQuizScrollScoreView : public ui::View, public ui::InterfaceOwner {
public:
    const char* className() const override { return "VelkoraQuizScrollScoreView"; }
    // Null when the interface file cannot be loaded.
    static std::shared_ptr<VelkoraQuizScrollScoreView> initFromNib();

    const std::shared_ptr<ui::View>& topLevelView() const { return topLevelView_; }
    const std::shared_ptr<ui::ImageView>& leftBarView() const { return leftBarView_; }
    const std::shared_ptr<ui::ImageView>& rightBarView() const { return rightBarView_; }
    const std::shared_ptr<ui::Label>& scoreLabel() const { return scoreLabel_; }

    // The step of the question being played: its pill is drawn bright and ringed, as where the ladder
    // stands cannot tell the step once the strip has reached either of its ends.
    void setCurrent(bool current);
    bool isCurrent() const { return current_; }
    // A step whose question was answered right: its pill turns green, so the ladder shows how far the
    // player has climbed and not only where they stand.
    void setWon(bool won);
    bool isWon() const { return won_; }

    void registerInterfaceBindings(ui::InterfaceBindings& bindings) override;
    void layoutSubviews() override;

private:
    void keepPlainLook();
    void showLook();

    std::shared_ptr<ui::View> topLevelView_;
    std::shared_ptr<ui::ImageView> leftBarView_, rightBarView_;
    std::shared_ptr<ui::Label> scoreLabel_;
    bool current_ = false;
    bool won_ = false;
    // The pill's look as its interface file gives it, for a step that stops being current.
    ui::Color plainBackground_, plainText_, plainBorder_;
    double plainBorderWidth_ = 0;
};

class VelkoraQuizTimeBonusView : public ui::View, public ui::InterfaceOwner {
public:
    const char* className() const override { return "VelkoraQuizTimeBonusView"; }
    static std::shared_ptr<VelkoraQuizTimeBonusView> initFromNib();

    const std::shared_ptr<ui::View>& topLevelView() const { return topLevelView_; }
    const std::shared_ptr<ui::Label>& timeBonusTitleLabel() const { return timeBonusTitleLabel_; }
    const std::shared_ptr<ui::Label>& timeBonusValueLabel() const { return timeBonusValueLabel_; }

    void registerInterfaceBindings(ui::InterfaceBindings& bindings) override;

private:
    std::shared_ptr<ui::View> topLevelView_;
    std::shared_ptr<ui::Label> timeBonusTitleLabel_, timeBonusValueLabel_;
};

} // namespace velkora
