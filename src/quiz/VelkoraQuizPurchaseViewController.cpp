/*
 * Shows up to four coin packs for sale and starts a purchase when a pack's button is tapped. Each
 * slot's panel is filled from the purchase server manager's product for the slot's coin key, and
 * stays hidden while that product is unknown. While no slot has a product, the screen shows a
 * spinner and waits for the store's data or failure notification. A tap finds the key recorded for
 * that button, starts the purchase and locks the content view. quizProductUpdated unlocks it once
 * the store's notifications show this screen's purchase has settled, then closes the screen unless
 * delivery still waits.
 */
#include "quiz/VelkoraQuizPurchaseViewController.h"

#include <algorithm>
#include <cstdio>

#include "data/VelkoraUtils.h"
#include "platform/foundation/Log.h"
#include "platform/services/Product.h"
#include "platform/services/Store.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "quiz/VelkoraQuizHomeScreens.h"
#include "quiz/VelkoraQuizIAPHelper.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraAppData.h"
#include "session/VelkoraStyleSheetCustomizer.h"

namespace velkora {

using foundation::Value;

namespace {

// Slot i is bound to the outlets numbered i + 1, so product1View shows kSlotKeys[0].
constexpr const char* kSlotKeys[VelkoraQuizPurchaseViewController::kSlotCount] = {
    VelkoraQuizCoinKeys::kCoins100, VelkoraQuizCoinKeys::kCoins200, VelkoraQuizCoinKeys::kCoins500,
    VelkoraQuizCoinKeys::kCoins1000};

// The host's store id of a coin key; empty when the application data names none.
std::string storeIdOf(const std::string& key) {
    auto data = VelkoraAgentInternal::instance().appData();
    if (!data || !data->productIds()) return {};
    auto it = data->productIds()->find(key);
    return it == data->productIds()->end() ? std::string() : it->second;
}

double priceOf(const services::Product& product) {
    try {
        // stod reads a leading number, so "4.99" gives 4.99. Text that does not start with a
        // number gives 0 instead of throwing.
        return std::stod(product.price());
    } catch (...) {
        return 0;
    }
}

bool transactionsName(const Value& list, const std::string& productId) {
    // True only when the value is an array holding a transaction whose payment names productId.
    // Any other value, including a missing entry, gives false.
    if (const auto* array = list.asArray())
        for (const Value& v : *array)
            if (auto t = v.asObject<services::PaymentTransaction>())
                if (t->payment() && t->payment()->productIdentifier() == productId) return true;
    return false;
}

} // namespace

VelkoraQuizPurchaseViewController::VelkoraQuizPurchaseViewController(std::string nibName, int32_t quizId,
                                                                     int32_t questionId)
    : VelkoraGeneralFeatureViewController(std::move(nibName)), quizId_(quizId), questionId_(questionId) {}

std::shared_ptr<VelkoraQuizPurchaseViewController> VelkoraQuizPurchaseViewController::create(int32_t quizId,
                                                                                             int32_t questionId) {
    quizhome::registerViewClasses();
    return std::shared_ptr<VelkoraQuizPurchaseViewController>(
        new VelkoraQuizPurchaseViewController(quizhome::interfaceName("VelkoraQuizPurchaseView"), quizId, questionId));
}

VelkoraQuizPurchaseViewController::~VelkoraQuizPurchaseViewController() = default;

void VelkoraQuizPurchaseViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    // Slot 0 binds product1View, product1Button and product1TitleLabel, and so on up to product4
    // for slot 3.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::string n = std::to_string(slot + 1);
        b.outlet("product" + n + "View", productViews_[slot]);
        b.outlet("product" + n + "Button", productButtons_[slot]);
        b.outlet("product" + n + "TitleLabel", productTitleLabels_[slot]);
    }
    b.outlet("activityIndicator", activityIndicator_);
    // Each action is tied to one slot's button.
    b.action("purchaseOption1Clicked:", this, &VelkoraQuizPurchaseViewController::purchaseOption1Clicked);
    b.action("purchaseOption2Clicked:", this, &VelkoraQuizPurchaseViewController::purchaseOption2Clicked);
    b.action("purchaseOption3Clicked:", this, &VelkoraQuizPurchaseViewController::purchaseOption3Clicked);
    b.action("purchaseOption4Clicked:", this, &VelkoraQuizPurchaseViewController::purchaseOption4Clicked);
}

void VelkoraQuizPurchaseViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    // Mappings left from an earlier load are dropped before the panels are filled again.
    button2productKey_.clear();
    // True means no slot had a product; only then does the screen wait for the store's data or
    // failure.
    if (updateAllProducts()) {
        dataObserver_ =
            foundation::NotificationObserver(kVelkoraNotificationQuizIAPDataGathered, nullptr,
                                             [this](const foundation::Notification& n) { productDetailsUpdated(n); });
        // The store could not be asked: the wait ends in the reason, and the packs show once the store,
        // asked again by itself, answers.
        failedObserver_ = foundation::NotificationObserver(
            VelkoraStoreProductsHelper::kProductsFailedNotification, nullptr,
            [this](const foundation::Notification&) { productsFailed(); });
        // A failure recorded before this screen loaded is reported at once, without starting the
        // spinner.
        if (VelkoraQuizIAPHelper::hasInstance() && VelkoraQuizIAPHelper::instance().productsFailure())
            productsFailed();
        else if (activityIndicator_)
            activityIndicator_->startAnimating();
    }
    for (const auto& button : productButtons_)
        VelkoraStyleSheetCustomizer::instance().customizeQuizStoreProductButton(button.get(), kScreenId);
    // Watched for the screen's whole life, since a purchase can start whenever a pack is shown.
    productObserver_ =
        foundation::NotificationObserver(kVelkoraNotificationQuizProductUpdated, nullptr,
                                         [this](const foundation::Notification& n) { quizProductUpdated(n); });
}

void VelkoraQuizPurchaseViewController::viewDidAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidAppear(animated);
    VelkoraLogEventsManager::instance().logEvent("feature-viewed;quiz-store");
}

// Formats the button's address as text, so each button instance has its own entry in
// button2productKey_.
std::string VelkoraQuizPurchaseViewController::buttonKey(const ui::Button* button) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<const void*>(button));
    return text;
}

bool VelkoraQuizPurchaseViewController::updateView(ui::View* panel, ui::Button* button, ui::Label* label,
                                                   const std::string& productKey) {
    // With no product for the key, the slot is hidden and true returned. Otherwise the slot shows,
    // the button's key is recorded, and the price and title are written.
    auto product = VelkoraQuizIAPServerManager::instance().productByKey(productKey);
    if (!product) {
        if (panel) panel->setHidden(true);
        return true;
    }
    if (panel) panel->setHidden(false);
    button2productKey_[buttonKey(button)] = productKey;
    if (button)
        button->setTitle(
            VelkoraUtils::displayNumberAsCurrency(priceOf(*product), product->priceLocale().localeIdentifier),
            ui::ControlStateNormal);
    if (label) label->setText(product->localizedTitle());
    return false;
}

bool VelkoraQuizPurchaseViewController::updateAllProducts() {
    bool none = true;
    // updateView stays on the left of &&, so it runs for every slot even after one has a product.
    // With products only in slots 2 and 4, the results are true, false, true, false and none ends
    // false.
    for (int slot = 0; slot < kSlotCount; ++slot)
        none = updateView(productViews_[slot].get(), productButtons_[slot].get(), productTitleLabels_[slot].get(),
                          kSlotKeys[slot]) &&
               none;
    return none;
}

void VelkoraQuizPurchaseViewController::productDetailsUpdated(const foundation::Notification&) {
    if (updateAllProducts()) return; // still nothing to offer: keep waiting
    // The first update that finds a product ends the wait. Both observers are dropped, so a later
    // failure shows no toast.
    if (activityIndicator_) activityIndicator_->stopAnimating();
    dataObserver_.reset();
    failedObserver_.reset();
}

void VelkoraQuizPurchaseViewController::productsFailed() {
    if (activityIndicator_) activityIndicator_->stopAnimating();
    // The spinner stops and a toast with the reason shows over this view.
    quizhome::showToast(quizhome::text("velkora_text_store_products_failed_message"), view().get());
}

void VelkoraQuizPurchaseViewController::purchaseOption1Clicked(ui::Control*) {
    buyProductByButton(productButtons_[0].get());
}
void VelkoraQuizPurchaseViewController::purchaseOption2Clicked(ui::Control*) {
    buyProductByButton(productButtons_[1].get());
}
void VelkoraQuizPurchaseViewController::purchaseOption3Clicked(ui::Control*) {
    buyProductByButton(productButtons_[2].get());
}
void VelkoraQuizPurchaseViewController::purchaseOption4Clicked(ui::Control*) {
    buyProductByButton(productButtons_[3].get());
}

void VelkoraQuizPurchaseViewController::buyProductByButton(ui::Button* button) {
    // A button whose slot was never shown has no key, so a tap on it does nothing.
    auto it = button2productKey_.find(buttonKey(button));
    if (it == button2productKey_.end()) return;
    const std::string key = it->second;
    // If the manager does not start the purchase, nothing is logged and the screen stays usable.
    if (!VelkoraQuizIAPServerManager::instance().buyProductByKey(key, view().get(), quizId_, questionId_)) return;
    VelkoraLogEventsManager::instance().logEvent(foundation::format("quiz;store-product-clicked;%@", key));
    // quizProductUpdated matches transactions against this store id.
    purchaseInProgress_ = storeIdOf(key);
    if (velkoraContentView()) velkoraContentView()->setUserInteractionEnabled(false);
}

// Only the purchase this screen started closes it: a transaction left from an earlier run that settles
// while the store is open is the purchase layer's business. A list names the transactions it is about;
// an answer of the service names none, and this screen's purchase has settled once the queue holds no
// unfinished transaction of its product.
void VelkoraQuizPurchaseViewController::quizProductUpdated(const foundation::Notification& notification) {
    // With no purchase of this screen in progress, every notification is ignored.
    if (purchaseInProgress_.empty()) return;
    const Value& info = notification.userInfo;
    const bool failed = transactionsName(info["failedTransactions"], purchaseInProgress_);
    bool waiting = transactionsName(info["pendingTransactions"], purchaseInProgress_);
    if (!failed && !waiting) {
        // If neither list names this product, a notification that carries either list concerns
        // other transactions and is ignored.
        if (info["failedTransactions"].asArray() || info["pendingTransactions"].asArray()) return;
        // The service may also have asked for the purchase again after the next poll: that one waits.
        const auto& later = VelkoraQuizIAPServerManager::instance().waitingTransactions();
        // Without lists, the queue is scanned for this product's transactions that are purchasing
        // or purchased. One not among the manager's waiting transactions means the purchase is
        // still unsettled; one among them marks the purchase as waiting.
        for (const auto& t : services::PaymentQueue::defaultQueue().transactions()) {
            const auto state = t->transactionState();
            if (!t->payment() || t->payment()->productIdentifier() != purchaseInProgress_ ||
                (state != services::PaymentTransactionState::Purchasing &&
                 state != services::PaymentTransactionState::Purchased))
                continue;
            if (std::find(later.begin(), later.end(), t) == later.end()) return; // still on its way
            waiting = true;
        }
    }
    // Failed, settled or waiting alike, the purchase is forgotten and the lock released.
    purchaseInProgress_.clear();
    if (velkoraContentView()) velkoraContentView()->setUserInteractionEnabled(true);
    // A delivery that waits for the network is in the purchase layer's hands; the store stays usable.
    if (waiting) return;
    // A failed or completed purchase closes the screen through the base class's back action.
    backTapped(nullptr);
}

} // namespace velkora
