/*
 * Joins the platform's payment queue to the service that grants sticker packs. The helper, made
 * once, hears the queue: it keeps purchased, failed and restored transactions, counts restores
 * while a restore request runs, and posts what it kept. The manager, also made once, takes those
 * posts and the product-data posts, holds transactions as pending, and hands each to the service
 * only after the store list has named its product and the store has described it, retrying the
 * description on a growing timer. Each service reply finishes the transaction and grants or clears
 * its pack, or leaves it unfinished for a later poll.
 */
#include "conversations/VelkoraStickersIAPHelper.h"

#include <algorithm>
#include <mutex>

#include "conversations/VelkoraStickerPackStatusManager.h"
#include "platform/foundation/Log.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/utils/VelkoraBase64.h"
#include "server/utils/VelkoraDynamicFrameworkLoader.h"

namespace velkora {

using foundation::Log;
using foundation::Value;
using services::PaymentQueue;
using services::PaymentTransactionState;

namespace {

// The product-description check starts at 3 seconds and doubles on each empty answer, capped at
// 60: 3, 6, 12, 24, 48, 60, 60 and so on.
constexpr double kFirstRetrySeconds = 3.0;
constexpr double kLongestRetrySeconds = 60.0;

// Each singleton has its own lock. The helper is held by a shared pointer so instance() can finish
// registering it after its lock is released.
std::mutex gHelperMutex, gManagerMutex;
std::shared_ptr<VelkoraStickersIAPHelper> gHelper;
std::unique_ptr<VelkoraStickersIAPServerManager> gManager;

std::string productIdOf(const services::PaymentTransaction& t) {
    return VelkoraStoreProductsHelper::productIdOf(t);
}
// The transaction's key marks it in inFlight_, so a transaction seen again while its request runs
// is skipped.
std::string keyOf(const services::PaymentTransaction& t) {
    return VelkoraStoreProductsHelper::keyOf(t);
}

} // namespace

// ---- the store layer

VelkoraStickersIAPHelper::VelkoraStickersIAPHelper()
    : VelkoraStoreProductsHelper("VelkoraStickersIAPHelper", kVelkoraNotificationStickersIAPDataGathered) {}

// Creates the helper on first use. Registration with the payment queue runs after the lock is
// released, and only in the call that made the helper; later calls return the stored one at once.
VelkoraStickersIAPHelper& VelkoraStickersIAPHelper::instance() {
    std::shared_ptr<VelkoraStickersIAPHelper> made;
    {
        std::lock_guard<std::mutex> lock(gHelperMutex);
        if (gHelper) return *gHelper;
        gHelper = std::make_shared<VelkoraStickersIAPHelper>();
        made = gHelper;
    }
    made->registerWithQueue();
    return *made;
}

bool VelkoraStickersIAPHelper::hasInstance() {
    std::lock_guard<std::mutex> lock(gHelperMutex);
    return gHelper != nullptr;
}

// The helper is moved out under the lock and destroyed when old leaves scope, after the lock is
// released, so its destructor never runs while the lock is held.
void VelkoraStickersIAPHelper::resetForTests() {
    std::shared_ptr<VelkoraStickersIAPHelper> old;
    {
        std::lock_guard<std::mutex> lock(gHelperMutex);
        old = std::move(gHelper);
    }
}

// Keeps transactions in the three states the manager settles: Purchased, Failed and Restored. Null
// entries and every other state are dropped, so a transaction still in progress stays in the queue
// untouched.
services::PaymentTransactions
VelkoraStickersIAPHelper::filterPurchasedTransactions(const services::PaymentTransactions& all) {
    services::PaymentTransactions kept;
    for (const auto& t : all)
        if (t && (t->transactionState() == PaymentTransactionState::Purchased ||
                  t->transactionState() == PaymentTransactionState::Failed ||
                  t->transactionState() == PaymentTransactionState::Restored))
            kept.push_back(t);
    return kept;
}

void VelkoraStickersIAPHelper::paymentQueueUpdatedTransactions(PaymentQueue&,
                                                               const services::PaymentTransactions& transactions) {
    auto kept = filterPurchasedTransactions(transactions);
    if (kept.empty()) return;
    // The counter exists only between restoreProducts() and the end of the restore. Each restored
    // transaction in the batch raises it, which lets the end callback tell whether anything came
    // back.
    if (restoredSinceRequest_)
        for (const auto& t : kept)
            if (t->transactionState() == PaymentTransactionState::Restored) ++*restoredSinceRequest_;
    // Only the kept transactions are posted; the manager's observer reads them from the
    // notification and queues them.
    postTransactions(kVelkoraNotificationStickersIAPPaymentFinished, kept);
}

// A restore that brought nothing back, or failed, still ends: whoever waits for it hears an empty list.
void VelkoraStickersIAPHelper::paymentQueueRestoreCompletedTransactionsFinished(PaymentQueue&) {
    // When the restore brought back at least one transaction, those transactions produce their own
    // updates through the manager, so nothing is posted here. A finish with no restore request
    // running (no counter) also posts nothing.
    const bool nothing = restoredSinceRequest_ && *restoredSinceRequest_ == 0;
    restoredSinceRequest_.reset();
    if (!nothing) return;
    foundation::NotificationCenter::defaultCenter().post(
        kVelkoraNotificationStickersProductUpdated, this,
        Value(foundation::Dictionary{{"failedTransactions", foundation::Array{}}}));
}

void VelkoraStickersIAPHelper::paymentQueueRestoreCompletedTransactionsFailedWithError(
    PaymentQueue&, const foundation::ErrorPtr& error) {
    // On failure the counter is dropped and the user sees a restore toast. Waiters get the same
    // empty list as an empty restore, whatever the count was.
    restoredSinceRequest_.reset();
    Log::line("Velkora (W) - Restoring sticker packs failed: %@", error ? error->description() : "");
    VelkoraStickerPackStatusManager::showFailureToast(error, VelkoraStickerPackStatusManager::Attempt::Restore);
    foundation::NotificationCenter::defaultCenter().post(
        kVelkoraNotificationStickersProductUpdated, this,
        Value(foundation::Dictionary{{"failedTransactions", foundation::Array{}}}));
}

// Returns nothing while the store is unavailable. Otherwise it returns the queue's transactions,
// passed through the same filter as queue updates.
services::PaymentTransactions VelkoraStickersIAPHelper::getPendingTransactions() const {
    if (!storeAvailable()) return {};
    return filterPurchasedTransactions(PaymentQueue::defaultQueue().transactions());
}

void VelkoraStickersIAPHelper::restoreProducts() {
    if (!storeAvailable()) {
        // Nothing can come back: the restore ends at once.
        foundation::NotificationCenter::defaultCenter().post(
            kVelkoraNotificationStickersProductUpdated, this,
            Value(foundation::Dictionary{{"failedTransactions", foundation::Array{}}}));
        return;
    }
    // Starting the counter at zero before asking the queue lets paymentQueueUpdatedTransactions
    // count the restored transactions that follow.
    restoredSinceRequest_ = 0;
    PaymentQueue::defaultQueue().restoreCompletedTransactions();
}

// ---- the manager

VelkoraStickersIAPServerManager& VelkoraStickersIAPServerManager::instance() {
    // Created on the first call under its lock and kept until resetForTests().
    std::lock_guard<std::mutex> lock(gManagerMutex);
    if (!gManager) gManager = std::make_unique<VelkoraStickersIAPServerManager>();
    return *gManager;
}

bool VelkoraStickersIAPServerManager::hasInstance() {
    std::lock_guard<std::mutex> lock(gManagerMutex);
    return gManager != nullptr;
}

// As with the helper, the manager is destroyed after the lock is released; its destructor stops
// the retry timer.
void VelkoraStickersIAPServerManager::resetForTests() {
    std::unique_ptr<VelkoraStickersIAPServerManager> old;
    {
        std::lock_guard<std::mutex> lock(gManagerMutex);
        old = std::move(gManager);
    }
}

VelkoraStickersIAPServerManager::VelkoraStickersIAPServerManager() {
    dataObserver_ = foundation::NotificationObserver(kVelkoraNotificationStickersIAPDataGathered, nullptr,
                                                     [this](const foundation::Notification&) { didGetProductsData(); });
    // Transactions the store brings back before the store list is known wait here until it is.
    paymentObserver_ =
        foundation::NotificationObserver(kVelkoraNotificationStickersIAPPaymentFinished, nullptr,
                                         [this](const foundation::Notification& n) { handleFinishedPayments(n); });
}

// Stopping the timer keeps its callback, which captures this, from running after the manager is
// gone.
VelkoraStickersIAPServerManager::~VelkoraStickersIAPServerManager() {
    if (storeDataRetrievalTimer_) storeDataRetrievalTimer_->invalidate();
}

// Nothing is made while the store is unavailable. Otherwise both singletons are created before the
// queue is read, and the helper registers with the payment queue as it is made.
void VelkoraStickersIAPServerManager::startWithUserData() {
    if (!VelkoraStickersIAPHelper::storeAvailable()) return;
    instance();
    VelkoraStickersIAPHelper::instance();
    // The queue may already hold what the store kept from an earlier run.
    if (!VelkoraStickersIAPHelper::instance().getPendingTransactions().empty()) instance().askStoreListForUnfinished();
}

void VelkoraStickersIAPServerManager::askStoreListForUnfinished() {
    // The store list is asked for once. A success sets isProductsInitialized_ through
    // initProducts; a failure clears storeListAsked_, so the next finished payment asks again.
    if (isProductsInitialized_ || storeListAsked_) return;
    storeListAsked_ = true;
    VelkoraServerApi::getStickerStore(VelkoraCallback::make(
        callbackLife_,
        [this](const Value& v) {
            // Entries that are not sticker packs are skipped. An empty or non-array reply still
            // calls initProducts with no packs, which marks products initialized without asking
            // the store.
            std::vector<VelkoraStickerPackPtr> packs;
            if (const auto* list = v.asArray())
                for (const auto& p : *list)
                    if (auto pack = p.asObject<VelkoraStickerPack>()) packs.push_back(pack);
            initProducts(packs);
        },
        [this](const foundation::ErrorPtr&) { storeListAsked_ = false; }));
}

// Runs once. Packs without a product id are left out of the product set, and each kept product id
// is mapped to its pack id. With no products, or no store, it stops after marking itself
// initialized, so no retry timer starts. Otherwise the helper is asked to describe the products
// and the first check is armed 3 seconds later.
void VelkoraStickersIAPServerManager::initProducts(const std::vector<VelkoraStickerPackPtr>& packs) {
    if (isProductsInitialized_) return;
    isProductsInitialized_ = true;
    productSet_.clear();
    for (const auto& pack : packs) {
        if (!pack || !pack->productId() || pack->productId()->empty()) continue;
        productSet_.insert(*pack->productId());
        productId2PackId_[*pack->productId()] = pack->packId();
    }
    if (productSet_.empty() || !VelkoraStickersIAPHelper::storeAvailable()) return;
    VelkoraStickersIAPHelper::instance().resetWithProducts(productSet_);
    retryInterval_ = kFirstRetrySeconds;
    armRetryTimer();
}

void VelkoraStickersIAPServerManager::armRetryTimer() {
    // Any earlier timer is stopped first, so at most one check is pending.
    if (storeDataRetrievalTimer_) storeDataRetrievalTimer_->invalidate();
    storeDataRetrievalTimer_ = foundation::Timer::scheduled(
        retryInterval_, false, [this](foundation::Timer&) { handleStoreDataRetrievalCheckTimeout(); });
}

// On each check, if the store has described the products, the timer is dropped and the checks
// stop. Otherwise the request is sent again unless one is still running, and the next check is
// armed with the current interval.
void VelkoraStickersIAPServerManager::handleStoreDataRetrievalCheckTimeout() {
    auto& helper = VelkoraStickersIAPHelper::instance();
    if (helper.didGetStoreData()) {
        storeDataRetrievalTimer_.reset();
        return;
    }
    if (!helper.isStoreDataRetrievalInProgress()) helper.resetWithProducts(productSet_);
    armRetryTimer();
}

// Called after each product-data post. If data is present, the checks stop. If none is present,
// the interval grows (3 becomes 6, 48 becomes 60, 60 stays 60) and is re-armed only while checks
// are still running. Either way the queue's pending transactions are merged in and processed.
void VelkoraStickersIAPServerManager::didGetProductsData() {
    auto& helper = VelkoraStickersIAPHelper::instance();
    if (helper.didGetStoreData()) {
        if (storeDataRetrievalTimer_) storeDataRetrievalTimer_->invalidate();
        storeDataRetrievalTimer_.reset();
    } else {
        // The store knew none of the products: ask less often, up to once a minute.
        retryInterval_ = std::min(retryInterval_ * 2, kLongestRetrySeconds);
        if (storeDataRetrievalTimer_) armRetryTimer();
    }
    for (const auto& t : helper.getPendingTransactions())
        appendPending(t);
    processPendingTransactions();
}

// Transactions carried by the post are queued first. Before the store list is known they only wait
// while the list is asked for; once it is known they are processed at once.
void VelkoraStickersIAPServerManager::handleFinishedPayments(const foundation::Notification& n) {
    if (const auto* list = n.userInfo["transactions"].asArray())
        for (const auto& v : *list)
            if (auto t = v.asObject<services::PaymentTransaction>()) appendPending(t);
    if (!isProductsInitialized_) {
        askStoreListForUnfinished();
        return;
    }
    processPendingTransactions();
}

void VelkoraStickersIAPServerManager::appendPending(const Transaction& t) {
    VelkoraStoreProductsHelper::appendOnce(pendingTransactions_, t);
}

// Returns false with nothing recorded when the store is unavailable or the helper does not start
// the purchase. On success the pack id is recorded for the product both as the pending purchase
// and in the product-to-pack map, so the transaction that comes back finds its pack.
bool VelkoraStickersIAPServerManager::buyProductByKey(const std::string& productId, int32_t packId) {
    if (!VelkoraStickersIAPHelper::storeAvailable()) return false;
    if (!VelkoraStickersIAPHelper::instance().buyProductById(productId)) return false;
    VelkoraStickersBuyProductDetails details;
    details.packId = packId;
    serverPendingProductsDict_[productId] = details;
    productId2PackId_[productId] = packId;
    return true;
}

std::shared_ptr<services::Product> VelkoraStickersIAPServerManager::productById(const std::string& productId) const {
    // Does not create the helper: without one the answer is null.
    if (!VelkoraStickersIAPHelper::hasInstance()) return nullptr;
    return VelkoraStickersIAPHelper::instance().productById(productId);
}

// An unknown product id answers 0. processPendingTransactions checks the map first, so this 0 is
// not taken for a pack there.
int32_t VelkoraStickersIAPServerManager::packIdForProductId(const std::string& productId) const {
    auto it = productId2PackId_.find(productId);
    return it == productId2PackId_.end() ? 0 : it->second;
}

// Settles the pending transactions as one batch. A transaction whose product the store has not
// described, or whose request is in flight, is skipped; it comes back only when the queue or a
// post brings it again. Failed ones are removed from the queue and their packs cleared. Purchases
// and restores of packs not yet added go to the service. Restores of packs already added are
// finished locally.
void VelkoraStickersIAPServerManager::processPendingTransactions() {
    if (pendingTransactions_.empty()) return;
    // The vector is cleared after the move because a moved-from vector has unspecified contents.
    // Transactions appended while the batch runs start a fresh list.
    auto batch = std::move(pendingTransactions_);
    pendingTransactions_.clear();
    auto& helper = VelkoraStickersIAPHelper::instance();
    auto& status = VelkoraStickerPackStatusManager::instance();
    std::vector<int32_t> failed;
    // handed counts requests sent to the service. restoresHanded and finishedRestores split the
    // restores into sent and finished here, for the post decision at the end.
    int handed = 0, restoresHanded = 0, finishedRestores = 0;
    foundation::ErrorPtr failure;
    for (const auto& t : batch) {
        const std::string productId = productIdOf(*t);
        if (!helper.productById(productId)) {
            Log::line("Velkora (W) - Product information is not available yet for %@ !!", productId);
            continue;
        }
        // Each store transaction has at most one request to the service at a time.
        if (inFlight_.count(keyOf(*t))) continue;
        // The pack comes first from a purchase started here, then from the store-list map; -1
        // means neither knows the product.
        int32_t packId = -1;
        if (auto it = serverPendingProductsDict_.find(productId); it != serverPendingProductsDict_.end())
            packId = it->second.packId;
        else if (productId2PackId_.count(productId))
            packId = packIdForProductId(productId);
        const auto state = t->transactionState();
        if (state == PaymentTransactionState::Failed) {
            Log::line("Velkora (W) - Stickers IAP: Transaction for product %@ FAILED !!", productId);
            failed.push_back(packId);
            // Only the first failure's error is shown. A failed transaction without an error gets
            // a store-domain error with code 0.
            if (!failure) failure = t->error() ? t->error() : foundation::makeError(services::kStoreErrorDomain, 0);
            helper.removePaymentFromQueue(t);
            continue;
        }
        if (packId == -1) {
            // Bought, but for no pack known yet: kept unfinished until the store list names its pack.
            Log::line("Velkora (W) - Stickers IAP: Transaction for product %@ FAILED (pack -1) !!", productId);
            continue;
        }
        if (state == PaymentTransactionState::Purchased) {
            sendPaid(t, packId);
            ++handed;
        } else if (state == PaymentTransactionState::Restored) {
            // A restore of a pack already added needs no request: the transaction is finished and
            // counted as done locally.
            if (status.getStickerPackStatus(packId) == VelkoraStickerPackStatusManager::kAdded) {
                helper.removePaymentFromQueue(t);
                ++finishedRestores;
            } else {
                sendRestore(t, packId);
                ++handed;
                ++restoresHanded;
            }
        }
    }
    // The packs of failed transactions are cleared after the loop, then one toast is shown for the
    // whole batch.
    for (int32_t id : failed)
        status.clearStickerPack(id);
    if (failure)
        VelkoraStickerPackStatusManager::showFailureToast(failure, VelkoraStickerPackStatusManager::Attempt::Payment);
    // Each service reply posts on its own, so a post is sent here only when no request went out,
    // or when restores were finished locally and none was sent. Example: one Restored transaction
    // for an added pack gives handed 0 and finishedRestores 1, so a post with an empty failed list
    // goes out. One purchase sent gives handed 1, and nothing is posted until the reply.
    if (handed == 0 || (finishedRestores > 0 && restoresHanded == 0)) postProductUpdated(failed);
}

// Marks the transaction in flight and keeps it once in serverPendingTransactions_ until finish().
// The receipt, when present, is sent base64-encoded together with the store's product.
void VelkoraStickersIAPServerManager::sendPaid(const Transaction& t, int32_t packId) {
    inFlight_.insert(keyOf(*t));
    if (std::find(serverPendingTransactions_.begin(), serverPendingTransactions_.end(), t) ==
        serverPendingTransactions_.end())
        serverPendingTransactions_.push_back(t);
    std::optional<std::string> receipt;
    if (t->transactionReceipt()) receipt = base64EncodedString(*t->transactionReceipt());
    VelkoraServerApi::addPaidStickerPack(
        VelkoraCallback::make(
            callbackLife_, [this, t, packId](const Value& reply) { stickersProductUpdated(t, packId, reply); },
            [this, t, packId](const foundation::ErrorPtr& e) { serviceFailed(t, packId, false, e); }),
        packId, VelkoraStickersIAPHelper::instance().productById(productIdOf(*t)), receipt);
}

// Same bookkeeping as sendPaid, but a restore sends only the pack id and no receipt.
void VelkoraStickersIAPServerManager::sendRestore(const Transaction& t, int32_t packId) {
    inFlight_.insert(keyOf(*t));
    if (std::find(serverPendingTransactions_.begin(), serverPendingTransactions_.end(), t) ==
        serverPendingTransactions_.end())
        serverPendingTransactions_.push_back(t);
    VelkoraServerApi::addStickerPack(
        VelkoraCallback::make(
            callbackLife_, [this, t, packId](const Value&) { stickersPackRestored(t, packId); },
            [this, t, packId](const foundation::ErrorPtr& e) { serviceFailed(t, packId, true, e); }),
        packId);
}

// Ends a transaction: it is no longer in flight, no longer awaiting the service, and removed from
// the payment queue. Final service outcomes go through here.
void VelkoraStickersIAPServerManager::finish(const Transaction& t) {
    inFlight_.erase(keyOf(*t));
    serverPendingTransactions_.erase(
        std::remove(serverPendingTransactions_.begin(), serverPendingTransactions_.end(), t),
        serverPendingTransactions_.end());
    VelkoraStickersIAPHelper::instance().removePaymentFromQueue(t);
}

// A pack the user has already is not announced a second time.
void VelkoraStickersIAPServerManager::granted(int32_t packId) {
    auto& status = VelkoraStickerPackStatusManager::instance();
    if (status.getStickerPack(packId)) return;
    status.addedStickerPack(packId);
}

// The reply's productId, when given, is used only in the log. success grants the pack and ends the
// transaction. shouldRetry leaves it unfinished and queued for the next poll. Any other reply is a
// final refusal that ends the transaction, clears the pack and reports its id as failed.
void VelkoraStickersIAPServerManager::stickersProductUpdated(const Transaction& t, int32_t packId, const Value& reply) {
    const std::string productId = reply["productId"].toText().value_or(productIdOf(*t));
    if (reply["success"].boolOr(false)) {
        granted(packId);
        finish(t);
        postProductUpdated(std::nullopt);
        return;
    }
    Log::line("Velkora (W) - Purchase of %@ failed validation of receipt", productId);
    if (reply["shouldRetry"].boolOr(false)) {
        inFlight_.erase(keyOf(*t));
        retryAfterNextPoll(t);
        postProductUpdated(std::nullopt);
        return;
    }
    finish(t);
    VelkoraStickerPackStatusManager::instance().clearStickerPack(packId);
    VelkoraStickerPackStatusManager::showFailureToast(nullptr, VelkoraStickerPackStatusManager::Attempt::Delivery);
    postProductUpdated(std::vector<int32_t>{packId});
}

void VelkoraStickersIAPServerManager::stickersPackRestored(const Transaction& t, int32_t packId) {
    granted(packId);
    finish(t);
    postProductUpdated(std::nullopt);
}

// The transaction stays unfinished. A failure on the way (no connection past the retries, an HTTP status,
// a reply that is not the service's) goes again after the next good poll; the service's own refusal of
// a restore is final; any other error of the service waits for the next start.
void VelkoraStickersIAPServerManager::serviceFailed(const Transaction& t, int32_t packId, bool restore,
                                                    const foundation::ErrorPtr& error) {
    // The in-flight mark is cleared first, so a later batch or poll may send the transaction
    // again.
    inFlight_.erase(keyOf(*t));
    const std::string domain = error ? error->domain : std::string();
    Log::line("Velkora (W) - Stickers IAP: the service did not take the purchase of %@: %@", productIdOf(*t),
              error ? error->description() : "");
    // Only a restore refused with this domain is ended here, with its pack cleared and reported as
    // failed. A purchase with the same domain follows the general path.
    if (restore && domain == "PACK_NOT_FREE") {
        finish(t);
        VelkoraStickerPackStatusManager::instance().clearStickerPack(packId);
        postProductUpdated(std::vector<int32_t>{packId});
        return;
    }
    // Errors not judged to have failed on the way get no retry here; the toast is shown in both
    // cases.
    const bool onTheWay = VelkoraStoreProductsHelper::failedOnTheWay(error);
    if (onTheWay) retryAfterNextPoll(t);
    VelkoraStickerPackStatusManager::showFailureToast(error, VelkoraStickerPackStatusManager::Attempt::Delivery);
}

// The transaction is handed to waitingForPoll_, whose code decides when it is sent again.
void VelkoraStickersIAPServerManager::retryAfterNextPoll(const Transaction& t) {
    waitingForPoll_.add(t);
}

// With no list, the post carries an empty Value. With a list, even an empty one, it carries
// failedTransactions holding each pack id, so a success and a result with a failure list differ in
// userInfo.
void VelkoraStickersIAPServerManager::postProductUpdated(const std::optional<std::vector<int32_t>>& failed) {
    Value info;
    if (failed) {
        foundation::Array ids;
        for (int32_t id : *failed)
            ids.push_back(Value(id));
        info = Value(foundation::Dictionary{{"failedTransactions", ids}});
    }
    foundation::NotificationCenter::defaultCenter().post(kVelkoraNotificationStickersProductUpdated, this,
                                                         std::move(info));
}

} // namespace velkora
