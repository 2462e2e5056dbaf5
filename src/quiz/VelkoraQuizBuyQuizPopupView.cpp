/*
 * Shows a popup offering one quiz or all quizzes for coins, with the balance, each price, and a
 * button to buy more coins. initFromNib loads the interface, keeps the prices and the colours the
 * interface gave the price labels and buttons, then runs showCoins. showCoins greys out and
 * disables each offer the current coins do not cover. Observers kept in coinsObservers_ run
 * showCoins again whenever the coins, the user data or the quiz product change while the popup is
 * alive.
 */
#include "quiz/VelkoraQuizBuyQuizPopupView.h"

#include "data/VelkoraUserInternal.h"
#include "data/VelkoraUtils.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Image.h"
#include "quiz/VelkoraQuizHomeScreens.h"
#include "quiz/VelkoraQuizIAPHelper.h"
#include "session/VelkoraAgentInternal.h"

namespace velkora {

std::shared_ptr<VelkoraQuizBuyQuizPopupView>
VelkoraQuizBuyQuizPopupView::initFromNib(const std::string& allQuizzesTitle, int32_t allQuizzesCost,
                                         const std::string& singleQuizTitle, int32_t singleQuizCost,
                                         const std::string& buyCoinsTitle) {
    auto popup = std::make_shared<VelkoraQuizBuyQuizPopupView>();
    // The interface is loaded before any outlet is touched; every outlet use below checks for
    // null.
    loadInto(popup, kInterface);
    popup->setButtonTitles(allQuizzesTitle, singleQuizTitle);
    if (popup->buyCoinsButton_) {
        popup->buyCoinsButton_->setTitle(buyCoinsTitle, ui::ControlStateNormal);
        popup->buyCoinsButton_->setTitle(buyCoinsTitle, ui::ControlStateHighlighted);
    }
    popup->singleQuizCost_ = singleQuizCost;
    popup->allQuizzesCost_ = allQuizzesCost;
    // The file's colours, given back to a cost the coins come to cover while the popup shows.
    if (popup->cancelButton())
        popup->singleTitleColour_ = popup->cancelButton()->titleColorForState(ui::ControlStateNormal);
    if (popup->okButton()) popup->allTitleColour_ = popup->okButton()->titleColorForState(ui::ControlStateNormal);
    if (popup->singleQuizCostLabel_) popup->singleCostColour_ = popup->singleQuizCostLabel_->textColor();
    if (popup->allQuizzesCostLabel_) popup->allCostColour_ = popup->allQuizzesCostLabel_->textColor();
    // Runs after the colours are kept, since showCoins may turn them grey.
    popup->showCoins();
    // The coins change while the person reads the prices (a poll brings the service's count, a pack bought
    // earlier is counted, the account's data comes again): the line and what the coins cover follow them.
    std::weak_ptr<VelkoraQuizBuyQuizPopupView> weak = popup;
    // Holds the popup weakly, so the observers never keep it alive; a notification arriving after
    // the popup is gone does nothing.
    auto follow = [weak](const foundation::Notification&) {
        if (auto shown = weak.lock()) shown->showCoins();
    };
    for (const char* name :
         {"VelkoraChangedCoinsNotification", "VelkoraUserDataReceived", kVelkoraNotificationQuizProductUpdated})
        popup->coinsObservers_.emplace_back(name, nullptr, follow);
    return popup;
}

void VelkoraQuizBuyQuizPopupView::showCoins() {
    auto user = VelkoraAgentInternal::instance().velkoraUser();
    // With no user, the balance reads 0 and every positive price shows as not covered.
    const int32_t coins = user ? user->coins() : 0;
    if (coinsBalanceLabel_)
        coinsBalanceLabel_->setText(foundation::format(quizhome::text("velkora_text_quiz_coins_balance_label"),
                                                       VelkoraUtils::displayNumberAsDecimal(coins)));
    // The single quiz goes with the cancel button and all quizzes with the OK button.
    showCost(singleQuizCostLabel_.get(), singleCostColour_, cancelButton().get(), singleTitleColour_, singleQuizCost_,
             coins);
    showCost(allQuizzesCostLabel_.get(), allCostColour_, okButton().get(), allTitleColour_, allQuizzesCost_, coins);
}

void VelkoraQuizBuyQuizPopupView::showCost(ui::Label* costLabel, const std::optional<ui::Color>& costColour,
                                           ui::Button* button, const std::optional<ui::Color>& titleColour,
                                           int32_t cost, int32_t coins) {
    if (costLabel) {
        costLabel->setText(foundation::format(quizhome::text("velkora_text_quiz_coins_cost"), cost));
        costLabel->setHidden(false);
    }
    // Example: with a cost of 50 and 30 coins, the button is disabled and both its title and the
    // price go grey; 50 coins would cover it.
    const bool covered = coins >= cost;
    // The grey is the message label's text colour, or mid grey when there is no message label.
    const ui::Color grey = messageLable() ? messageLable()->textColor() : ui::Color::rgba(0.5, 0.5, 0.5, 1.0);
    if (button) {
        button->setEnabled(covered);
        if (covered) {
            // The kept colour is restored only if the interface gave one; the pale face set for
            // the disabled state shows only while the button is disabled.
            if (titleColour) button->setTitleColor(*titleColour, ui::ControlStateNormal);
        } else {
            button->setTitleColor(grey, ui::ControlStateNormal);
            // The bright face says "tap me"; a button that cannot be used takes a pale one its grey title
            // reads on.
            button->setBackgroundImage(ui::Image::named("VelImg_DisabledBtn.png"), ui::ControlStateDisabled);
        }
    }
    if (costLabel) {
        if (!covered)
            costLabel->setTextColor(grey);
        else if (costColour)
            costLabel->setTextColor(*costColour);
    }
}

void VelkoraQuizBuyQuizPopupView::buyCoinsClicked(ui::Control*) {
    auto self = sharedAs<VelkoraQuizBuyQuizPopupView>();
    // The delegate hears of the tap only if it is of this popup's delegate type; the popup closes
    // either way.
    if (auto d = std::dynamic_pointer_cast<VelkoraQuizBuyQuizPopupViewDelegate>(delegate())) d->buyTapped();
    close();
}

void VelkoraQuizBuyQuizPopupView::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraDefaultOKPopupView::registerInterfaceBindings(b);
    // The names must match the outlets and action of the interface loaded as kInterface.
    b.outlet("allQuizzesCostLabel", allQuizzesCostLabel_);
    b.outlet("singleQuizCostLabel", singleQuizCostLabel_);
    b.outlet("buyCoinsButton", buyCoinsButton_);
    b.outlet("coinsBalanceLabel", coinsBalanceLabel_);
    b.action("buyCoinsClicked:", this, &VelkoraQuizBuyQuizPopupView::buyCoinsClicked);
}

} // namespace velkora
