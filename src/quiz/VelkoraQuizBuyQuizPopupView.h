// The unlock popup of a locked quiz: unlock this quiz or every quiz with coins, or buy coins. A button
// the user's coins do not cover is disabled and greyed, and the user's coins show beside the prices so
// the grey reads as "not enough coins".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

#include "shell/VelkoraDefaultOKPopupView.h"

namespace velkora {

class VelkoraQuizBuyQuizPopupViewDelegate : public VelkoraDefaultOKPopupViewDelegate {
public:
    virtual void buyTapped() = 0;
};

class VelkoraQuizBuyQuizPopupView : public VelkoraDefaultOKPopupView {
public:
    static constexpr const char* kInterface = "VelkoraQuizUnlockPopup";

    // OK unlocks every quiz, cancel this one; the costs are coins.
    static std::shared_ptr<VelkoraQuizBuyQuizPopupView>
    initFromNib(const std::string& allQuizzesTitle, int32_t allQuizzesCost, const std::string& singleQuizTitle,
                int32_t singleQuizCost, const std::string& buyCoinsTitle);

    VelkoraQuizBuyQuizPopupView() = default;
    const char* className() const override { return "VelkoraQuizBuyQuizPopupView"; }

    void buyCoinsClicked(ui::Control* sender);

    const std::shared_ptr<ui::Label>& allQuizzesCostLabel() const { return allQuizzesCostLabel_; }
    const std::shared_ptr<ui::Label>& singleQuizCostLabel() const { return singleQuizCostLabel_; }
    const std::shared_ptr<ui::Button>& buyCoinsButton() const { return buyCoinsButton_; }
    // The coins the user has, for the prices above to be read against.
    const std::shared_ptr<ui::Label>& coinsBalanceLabel() const { return coinsBalanceLabel_; }

    void registerInterfaceBindings(ui::InterfaceBindings& bindings) override;

private:
    // The user's coins as they are now, and each cost against them.
    void showCoins();
    // Shows the cost and, when the coins do not cover it, disables and greys its button; a cost they cover
    // has its button usable in the file's colours.
    void showCost(ui::Label* costLabel, const std::optional<ui::Color>& costColour, ui::Button* button,
                  const std::optional<ui::Color>& titleColour, int32_t cost, int32_t coins);

    int32_t singleQuizCost_ = 0, allQuizzesCost_ = 0;
    std::optional<ui::Color> singleTitleColour_, allTitleColour_, singleCostColour_, allCostColour_;
    std::vector<foundation::NotificationObserver> coinsObservers_;

    std::shared_ptr<ui::Label> allQuizzesCostLabel_;
    std::shared_ptr<ui::Label> singleQuizCostLabel_;
    std::shared_ptr<ui::Button> buyCoinsButton_;
    std::shared_ptr<ui::Label> coinsBalanceLabel_;
};

} // namespace velkora
