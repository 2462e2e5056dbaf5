/*
 * Wraps the platform store for the app: it checks whether the store classes can be loaded, fetches
 * product data for a set of identifiers, starts purchases and finishes transactions on the default
 * payment queue. Lookups go through productsDict_, where a requested identifier maps to null until
 * a response fills it in. Product responses and failures are announced through the default
 * notification center. Small static helpers classify errors and pick message keys.
 * VelkoraTransactionsAfterNextPoll holds transactions until the next poll-answered notification,
 * then hands the whole batch to its callback.
 */
#include "server/VelkoraStoreProductsHelper.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UrlConnection.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/utils/VelkoraDynamicFrameworkLoader.h"

namespace velkora {

using foundation::Log;
using foundation::Value;
using services::PaymentQueue;

// The store counts as available when the payment queue class loads from StoreKit; queue calls
// below are guarded by this or by a similar class check.
bool VelkoraStoreProductsHelper::storeAvailable() {
    return VelkoraDynamicFrameworkLoader::loadClass("SKPaymentQueue", "StoreKit") != nullptr;
}

// A transaction without a payment yields an empty identifier.
std::string VelkoraStoreProductsHelper::productIdOf(const services::PaymentTransaction& t) {
    return t.payment() ? t.payment()->productIdentifier() : std::string();
}

// A transaction without an identifier gets a key built from its own address, so two such entries
// match only when they are the same object.
std::string VelkoraStoreProductsHelper::keyOf(const services::PaymentTransaction& t) {
    if (!t.transactionIdentifier().empty()) return t.transactionIdentifier();
    return "local:" + std::to_string(reinterpret_cast<uintptr_t>(&t));
}

// Keeps the list free of duplicate keys and ignores null transactions; the scan is linear, one
// keyOf per existing element.
void VelkoraStoreProductsHelper::appendOnce(services::PaymentTransactions& list,
                                            const std::shared_ptr<services::PaymentTransaction>& t) {
    if (!t) return;
    const std::string key = keyOf(*t);
    for (const auto& p : list)
        if (keyOf(*p) == key) return;
    list.push_back(t);
}

// Walks the chain of underlying errors, so a connection error wrapped at any depth still counts.
bool VelkoraStoreProductsHelper::isConnectionFailure(const foundation::ErrorPtr& error) {
    for (auto e = error; e; e = e->underlying)
        if (e->domain == foundation::kUrlConnectionErrorDomain) return true;
    return false;
}

// Also true for the two named domains; a null error gives an empty domain and so returns false.
bool VelkoraStoreProductsHelper::failedOnTheWay(const foundation::ErrorPtr& error) {
    const std::string domain = error ? error->domain : std::string();
    return isConnectionFailure(error) || domain == "UrlFetcher wrong responseCode" || domain == "Internal error";
}

// Cancellation returns null so the caller shows nothing; an error outside the store domain, or
// with an unlisted code, gets the generic failure key.
const char* VelkoraStoreProductsHelper::storeFailureMessageKey(const foundation::ErrorPtr& error) {
    if (!error || error->domain != services::kStoreErrorDomain) return "velkora_text_purchase_store_failed_message";
    switch (error->code) {
    case services::kStoreErrorPaymentCancelled:
        return nullptr;
    case services::kStoreErrorPaymentNotAllowed:
        return "velkora_text_purchase_not_allowed_message";
    case services::kStoreErrorClientInvalid:
        return "velkora_text_purchase_no_store_account_message";
    case services::kStoreErrorPaymentInvalid:
        return "velkora_text_purchase_declined_message";
    default:
        return "velkora_text_purchase_store_failed_message";
    }
}

// shared_from_this requires the helper to already be owned by a shared_ptr, so this cannot run
// from the constructor.
void VelkoraStoreProductsHelper::registerWithQueue() {
    if (!storeAvailable()) return;
    PaymentQueue::defaultQueue().addTransactionObserver(shared_from_this());
}

VelkoraStoreProductsHelper::~VelkoraStoreProductsHelper() {
    if (productRequest_) productRequest_->cancel();
}

// Marks every identifier as awaited and drops earlier missing and store-data state before asking
// again; an empty set still sends a request with no identifiers.
void VelkoraStoreProductsHelper::resetWithProducts(const std::set<std::string>& productIds) {
    productsDict_.clear();
    missing_.clear();
    gotStoreData_ = false;
    for (const auto& id : productIds)
        productsDict_[id] = nullptr;
    requestProducts();
}

void VelkoraStoreProductsHelper::requestProducts() {
    if (!VelkoraDynamicFrameworkLoader::loadClass("SKProductsRequest", "StoreKit")) return;
    // The old request loses its delegate before it is cancelled, so only the new request reports
    // to this helper.
    if (productRequest_) {
        productRequest_->setDelegate({});
        productRequest_->cancel();
    }
    std::set<std::string> ids;
    for (const auto& [id, product] : productsDict_)
        ids.insert(id);
    productRequest_ = services::ProductsRequest::create(std::move(ids));
    // The delegate is held weakly, so the request does not keep the helper alive.
    productRequest_->setDelegate(std::weak_ptr<services::ProductsRequestDelegate>(shared_from_this()));
    storeDataRetrievalInProgress_ = true;
    productRequest_->start();
}

void VelkoraStoreProductsHelper::productsRequestDidReceiveResponse(services::ProductsRequest&,
                                                                   const services::ProductsResponse& response) {
    // gotStoreData_ becomes true only if at least one non-null product arrives; an identifier both
    // returned and listed as invalid ends up in missing_, because invalid ones are handled second.
    for (const auto& product : response.products) {
        if (!product) continue;
        productsDict_[product->productIdentifier()] = product;
        missing_.erase(product->productIdentifier());
        gotStoreData_ = true;
    }
    for (const auto& invalid : response.invalidProductIdentifiers) {
        Log::line("Velkora (E) - %@: Found invalid product: %@", logName_, invalid);
        missing_.insert(invalid);
    }
    // A response clears any earlier failure before dataGathered_ is posted.
    storeDataRetrievalInProgress_ = false;
    productsFailure_.reset();
    foundation::NotificationCenter::defaultCenter().post(dataGathered_, this);
}

void VelkoraStoreProductsHelper::requestDidFailWithError(services::ProductsRequest&,
                                                         const foundation::ErrorPtr& error) {
    // Prefers the localized description in userInfo and falls back to description(); a null error
    // logs empty text.
    std::string description =
        error ? error->userInfo["NSLocalizedDescription"].toText().value_or(error->description()) : std::string();
    Log::line("Velkora (E) - %@: Failed to load list of products - %@", logName_, description);
    storeDataRetrievalInProgress_ = false;
    // Even a null error leaves a non-null failure, so productsFailure_ reliably marks the failed
    // state.
    productsFailure_ = error ? error : foundation::makeError("STORE_UNREACHABLE", 0);
    foundation::NotificationCenter::defaultCenter().post(kProductsFailedNotification, this);
}

std::shared_ptr<services::Product> VelkoraStoreProductsHelper::productById(const std::string& productId) const {
    auto it = productsDict_.find(productId);
    return it == productsDict_.end() ? nullptr : it->second;
}

// True only for a requested identifier still without a product; an unknown identifier gives false,
// whereas productById returns null for both cases.
bool VelkoraStoreProductsHelper::isAwaitingProduct(const std::string& productId) const {
    auto it = productsDict_.find(productId);
    return it != productsDict_.end() && !it->second;
}

bool VelkoraStoreProductsHelper::buyProductById(const std::string& productId) {
    auto product = productById(productId);
    // Fails when the product has not arrived yet or the payment class cannot load; the log line
    // does not tell the two apart.
    if (!product || !VelkoraDynamicFrameworkLoader::loadClass("SKPayment", "StoreKit")) {
        Log::line("Velkora (E) - Knowing nothing about product %@ - Won't buy", productId);
        return false;
    }
    PaymentQueue::defaultQueue().addPayment(services::Payment::paymentWithProduct(product));
    return true;
}

void VelkoraStoreProductsHelper::removePaymentFromQueue(const std::shared_ptr<services::PaymentTransaction>& t) {
    if (t) PaymentQueue::defaultQueue().finishTransaction(t);
}

void VelkoraStoreProductsHelper::postTransactions(const char* notification,
                                                  const services::PaymentTransactions& transactions) {
    // An empty list posts nothing; otherwise the user info carries a "transactions" array of
    // wrapped objects.
    if (transactions.empty()) return;
    foundation::Array list;
    for (const auto& t : transactions)
        list.push_back(Value::object(t));
    foundation::NotificationCenter::defaultCenter().post(notification, this,
                                                         Value(foundation::Dictionary{{"transactions", list}}));
}

void VelkoraTransactionsAfterNextPoll::add(const std::shared_ptr<services::PaymentTransaction>& transaction) {
    VelkoraStoreProductsHelper::appendOnce(waiting_, transaction);
    // Only the first add arms an observer; later adds before the poll answer just join waiting_.
    if (pollObserver_) return;
    // A null sender means a poll answer from any object triggers the batch.
    pollObserver_ = foundation::NotificationObserver(VelkoraServerClientAgent::kUpdatePollAnsweredNotification, nullptr,
                                                     [this](const foundation::Notification&) {
                                                         // Ended first: what goes again may fail again and wait anew.
                                                         pollObserver_.reset();
                                                         // The batch is taken out before again_ runs, so
                                                         // transactions added during the callback start a
                                                         // fresh batch instead of being lost.
                                                         auto again = std::move(waiting_);
                                                         // A moved-from vector is valid but unspecified, so
                                                         // it is cleared explicitly.
                                                         waiting_.clear();
                                                         again_(again);
                                                     });
}

// Removes by pointer identity, not by key; the observer stays armed, so the callback can still
// receive an empty list.
void VelkoraTransactionsAfterNextPoll::remove(const std::shared_ptr<services::PaymentTransaction>& transaction) {
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), transaction), waiting_.end());
}

} // namespace velkora
