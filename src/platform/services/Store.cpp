/*
 * Client for a store service reached over HTTP, shaped like the platform's in-app purchase kit.
 * callStore sends a form to the store endpoint, adding the device's store password after any
 * account, and StoreCall turns the reply into a JSON object or a store-domain error, answering
 * once. ProductsRequest fetches product details for a weakly held delegate. PaymentQueue, a
 * process-wide singleton, keeps the open transactions, confirms each purchase through the device's
 * Purchase prompt, turns store records into transactions with adopt(), and tells weakly held
 * observers of updates and removals. Every queue callback compares a captured generation with
 * generation_, so replies that arrive after resetForTests are ignored.
 */
#include "platform/services/Store.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "platform/foundation/JsonSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/services/Device.h"
#include "platform/services/OutsideEndpoints.h"
#include "platform/services/SocialRequest.h" // its RFC 3986 escaping serves the store's forms too

namespace velkora::services {

using foundation::ErrorPtr;
using foundation::RunLoop;
using foundation::Value;

namespace {

using Parameters = std::vector<std::pair<std::string, std::string>>;
using Answer = std::function<void(const std::optional<Value>& reply, const ErrorPtr& error)>;

// Builds an error in kStoreErrorDomain with message as its localized description. underlying, when
// given, is the cause, such as the connection's own error.
ErrorPtr storeError(int64_t code, const std::string& message, ErrorPtr underlying = nullptr) {
    foundation::Dictionary info;
    info.set("NSLocalizedDescription", Value(message));
    return foundation::makeError(kStoreErrorDomain, code, Value(std::move(info)), std::move(underlying));
}

// One exchange with the store: the reply's JSON object, or why there is none.
class StoreCall final : public foundation::UrlConnectionDelegate {
public:
    explicit StoreCall(Answer answer) : answer_(std::move(answer)) {}

    // Only the status is kept here; the body is judged in connectionDidFinishLoading.
    void connectionDidReceiveResponse(foundation::UrlConnection&, const foundation::UrlResponse& r) override {
        status_ = r.statusCode;
    }
    void connectionDidReceiveData(foundation::UrlConnection&, const uint8_t* data, size_t size) override {
        data_.append(reinterpret_cast<const char*>(data), size);
    }
    // Success needs status 200 and a body that parses to a JSON object. Otherwise the reply's
    // "error" text becomes the message when present, or else "The store answered <status>". For
    // example, a 503 with body {} gives "The store answered 503".
    void connectionDidFinishLoading(foundation::UrlConnection&) override {
        auto reply = foundation::JsonSerialization::JSONObjectWithData(data_);
        if (status_ != 200 || !reply || !reply->isDictionary()) {
            std::string why = reply ? (*reply)["error"].toText().value_or("") : std::string();
            deliver(std::nullopt, storeError(kStoreErrorUnknown,
                                             why.empty() ? "The store answered " + std::to_string(status_) : why));
            return;
        }
        deliver(reply, nullptr);
    }
    void connectionDidFailWithError(foundation::UrlConnection&, const ErrorPtr& error) override {
        deliver(std::nullopt, storeError(kStoreErrorUnknown, "Cannot connect to the store.", error));
    }

    // The answer runs at most once. It is moved out and cleared before the call, so a later event,
    // or a start failure after data, finds answer_ empty. The explicit nullptr is needed because a
    // moved-from std::function is left in an unspecified state.
    void deliver(const std::optional<Value>& reply, const ErrorPtr& error) {
        if (!answer_) return;
        auto answer = std::move(answer_);
        answer_ = nullptr;
        answer(reply, error);
    }

private:
    Answer answer_;
    // Stays 0 if no response header ever arrives.
    long status_ = 0;
    std::string data_;
};

// Parameters are copied in order. Right after each "account" pair, a "password" pair is added with
// the stored password read at call time, so {{"account", "a"}} sends account and then password.
std::shared_ptr<foundation::UrlConnection> callStore(const std::string& method, const std::string& path,
                                                     const Parameters& parameters, Answer answer) {
    Parameters sent;
    for (const auto& pair : parameters) {
        sent.push_back(pair);
        // The store serves an account only to a device signed in to it.
        if (pair.first == "account") sent.emplace_back("password", Device::instance().storePassword());
    }
    // Escaped by the helper from SocialRequest. A GET adds "?" and the form only when the form is
    // not empty.
    std::string form = oauthFormText(sent);
    std::string url = OutsideEndpoints::url(OutsideEndpoints::Service::Store, path);
    foundation::UrlRequest request =
        method == "POST" ? foundation::UrlRequest::post(url, std::vector<uint8_t>(form.begin(), form.end()))
                         : foundation::UrlRequest::get(form.empty() ? url : url + "?" + form);
    // If the connection cannot start, start returns null and the answer runs synchronously, before
    // callStore returns to its caller.
    auto call = std::make_shared<StoreCall>(std::move(answer));
    ErrorPtr whyNot;
    auto connection = foundation::UrlConnection::start(std::move(request), call, &whyNot);
    if (!connection) call->deliver(std::nullopt, storeError(kStoreErrorUnknown, "Cannot reach the store.", whyNot));
    return connection;
}

// A missing or non-text key gives "".
std::string text(const Value& v, const char* key) {
    return v[key].toText().value_or("");
}

} // namespace

// ProductsRequest

struct ProductsRequest::Call {
    std::shared_ptr<foundation::UrlConnection> connection;
    // Set by cancel(). The completion checks it, so a reply already on its way after cancel is
    // dropped.
    bool cancelled = false;
};

// start() uses weak_from_this, so the request must be owned by a shared_ptr, which create
// provides.
std::shared_ptr<ProductsRequest> ProductsRequest::create(std::set<std::string> productIdentifiers) {
    return std::shared_ptr<ProductsRequest>(new ProductsRequest(std::move(productIdentifiers)));
}

// Cancelling on destruction marks the call, so its completion does nothing.
ProductsRequest::~ProductsRequest() {
    cancel();
}

// Any earlier call is cancelled first, so only one call runs at a time. Ids are joined with commas
// in set order: {"b","a"} gives "a,b". The completion holds the request weakly and its Call
// strongly.
void ProductsRequest::start() {
    cancel();
    std::string ids;
    for (const auto& id : productIdentifiers_)
        ids += (ids.empty() ? "" : ",") + id;
    auto call = std::make_shared<Call>();
    call_ = call;
    std::weak_ptr<ProductsRequest> weak = weak_from_this();
    call->connection = callStore(
        "GET", "products", {{"ids", ids}}, [weak, call](const std::optional<Value>& reply, const ErrorPtr& error) {
            auto self = weak.lock();
            if (call->cancelled || !self) return;
            // call_ is cleared before the delegate is told, so the delegate may call start() again
            // from inside its callbacks.
            self->call_.reset();
            auto delegate = self->delegate_.lock();
            // Without a live delegate, the reply is dropped.
            if (!delegate) return;
            if (!reply) {
                delegate->requestDidFailWithError(*self, error);
                return;
            }
            ProductsResponse response;
            if (auto* products = (*reply)["products"].asArray()) {
                for (const Value& p : *products) {
                    std::string id = text(p, "productIdentifier");
                    // Only what was asked for: a store answering more must not make products appear.
                    if (id.empty() || !self->productIdentifiers_.count(id)) continue;
                    // The price is kept as the text the store sent; PaymentQueue parses it when it
                    // builds the purchase prompt.
                    response.products.push_back(std::make_shared<Product>(
                        id, text(p, "price"),
                        PriceLocale{text(p["priceLocale"], "localeIdentifier"), text(p["priceLocale"], "currencyCode")},
                        text(p, "localizedTitle"), text(p, "localizedDescription")));
                }
            }
            // Invalid ids are passed on as listed; entries that are not text are skipped.
            if (auto* invalid = (*reply)["invalidProductIdentifiers"].asArray())
                for (const Value& id : *invalid)
                    if (auto t = id.toText()) response.invalidProductIdentifiers.push_back(*t);
            // The response is reported before the finish. On failure, only requestDidFailWithError
            // is called.
            delegate->productsRequestDidReceiveResponse(*self, response);
            delegate->requestDidFinish(*self);
        });
}

// Does nothing when no call is running, so calling it twice is harmless.
void ProductsRequest::cancel() {
    if (!call_) return;
    call_->cancelled = true;
    if (call_->connection) call_->connection->cancel();
    call_.reset();
}

// Payment

std::shared_ptr<Payment> Payment::paymentWithProduct(const std::shared_ptr<Product>& product, int quantity) {
    // A null product gives null. A quantity below 1 becomes 1 (0 gives 1), and there is no upper
    // bound here, unlike the 1 to 10 range applied in adopt.
    if (!product) return nullptr;
    return std::make_shared<Payment>(product->productIdentifier(), std::max(1, quantity), product);
}

// PaymentQueue

PaymentQueue& PaymentQueue::defaultQueue() {
    // Allocated once and not deleted, which lets the store callbacks capture this as a raw
    // pointer.
    static PaymentQueue* queue = new PaymentQueue();
    return *queue;
}

bool PaymentQueue::canMakePayments() {
    return Device::instance().canMakePayments();
}

// Expired observers are dropped first. The loop then runs over a copy, so an observer that adds or
// removes observers during its call doesn't disturb it.
template <class Call> void PaymentQueue::eachObserver(Call call) {
    std::erase_if(observers_, [](const auto& o) { return o.expired(); });
    for (const auto& weak : std::vector<std::weak_ptr<PaymentTransactionObserver>>(observers_))
        if (auto observer = weak.lock()) call(*observer);
}

// Empty batches are not reported.
void PaymentQueue::notifyUpdated(const PaymentTransactions& changed) {
    if (changed.empty()) return;
    eachObserver([&](PaymentTransactionObserver& o) { o.paymentQueueUpdatedTransactions(*this, changed); });
}

// A duplicate is ignored. Observers are held weakly, so the queue doesn't keep them alive. The
// first observer triggers a single fetch of unfinished transactions, and a failed fetch clears the
// flag so that the next observer retries.
void PaymentQueue::addTransactionObserver(const std::shared_ptr<PaymentTransactionObserver>& observer) {
    if (!observer) return;
    for (const auto& o : observers_)
        if (o.lock() == observer) return;
    observers_.push_back(observer);
    if (!fetchedUnfinished_) {
        fetchedUnfinished_ = true;
        fetchUnfinished();
    }
}

void PaymentQueue::removeTransactionObserver(const std::shared_ptr<PaymentTransactionObserver>& observer) {
    std::erase_if(observers_, [&](const auto& o) { return o.expired() || o.lock() == observer; });
}

// Returns null unless the record has a transactionId and a productId and a state from 1 to 3,
// which is cast directly to PaymentTransactionState. It also returns null for ids already queued
// or already finished here. The payment carries no Product, only its identifier.
std::shared_ptr<PaymentTransaction> PaymentQueue::adopt(const Value& record) {
    std::string id = text(record, "transactionId");
    std::string productId = text(record, "productId");
    int64_t state = record["state"].toInt64().value_or(-1);
    if (id.empty() || productId.empty() || state < 1 || state > 3) return nullptr;
    for (const auto& t : transactions_)
        if (t->transactionIdentifier_ == id) return nullptr; // already in the queue
    if (finishedIds_.count(id)) return nullptr;
    // Clamped to 1 through 10: 25 becomes 10, and a missing quantity becomes 1.
    auto quantity = record["quantity"].toInt64().value_or(1);
    auto t = std::make_shared<PaymentTransaction>(
        std::make_shared<Payment>(productId, static_cast<int>(std::clamp<int64_t>(quantity, 1, 10)), nullptr));
    t->transactionIdentifier_ = id;
    t->transactionDate_ = record["date"].toDouble().value_or(0);
    t->state_ = static_cast<PaymentTransactionState>(state);
    // A failed record takes its error code and message from the record's "error" object,
    // defaulting to kStoreErrorUnknown. Every other state needs a receipt.
    if (t->state_ == PaymentTransactionState::Failed) {
        t->error_ = storeError(record["error"]["code"].toInt64().value_or(kStoreErrorUnknown),
                               text(record["error"], "message"));
    } else {
        auto receipt = record["receipt"].toText();
        // A purchase without its receipt is no purchase the kit could prove.
        if (!receipt || receipt->empty()) return nullptr;
        t->transactionReceipt_ = *receipt;
    }
    // A restored transaction gets an original, marked Purchased, which shares its payment and
    // carries originalTransactionId.
    if (t->state_ == PaymentTransactionState::Restored) {
        auto original = std::make_shared<PaymentTransaction>(t->payment_);
        original->transactionIdentifier_ = text(record, "originalTransactionId");
        original->state_ = PaymentTransactionState::Purchased;
        t->originalTransaction_ = std::move(original);
    }
    return t;
}

// Without a signed-in account nothing is asked. Records come back in the store's order, and
// adopt() filters out any already queued or finished.
void PaymentQueue::fetchUnfinished() {
    auto account = Device::instance().storeAccount();
    if (!account) return;
    uint64_t generation = generation_;
    callStore("GET", "unfinished", {{"account", *account}},
              [this, generation](const std::optional<Value>& reply, const ErrorPtr& error) {
                  if (generation != generation_) return;
                  if (!reply) {
                      // Asked again when the next observer comes; the store keeps them meanwhile.
                      fetchedUnfinished_ = false;
                      foundation::Log::line("Velkora (W) - PaymentQueue: unfinished transactions not fetched: %@",
                                            error ? error->description() : std::string());
                      return;
                  }
                  PaymentTransactions adopted;
                  if (auto* list = (*reply)["transactions"].asArray())
                      for (const Value& record : *list)
                          if (auto t = adopt(record)) adopted.push_back(t);
                  // Adopted transactions are appended and then reported in one batch.
                  transactions_.insert(transactions_.end(), adopted.begin(), adopted.end());
                  notifyUpdated(adopted);
              });
}

// The transaction is queued at once, dated by the main run loop's clock. The posted steps then run
// in this order: report it, check that payments are allowed, check the account, ask the user,
// purchase. Any check that fails marks it failed.
void PaymentQueue::addPayment(const std::shared_ptr<Payment>& payment) {
    if (!payment) return;
    auto t = std::make_shared<PaymentTransaction>(payment);
    t->transactionDate_ = RunLoop::main().now();
    transactions_.push_back(t);
    uint64_t generation = generation_;
    // As the platform does: observers hear of the new transaction from the run loop, never from inside
    // the call that added it.
    RunLoop::main().post([this, t, generation] {
        // A reset between adding and running drops this payment unreported.
        if (generation != generation_) return;
        notifyUpdated({t});
        if (!canMakePayments()) {
            fail(t, kStoreErrorPaymentNotAllowed, "Purchases are not allowed on this device.");
            return;
        }
        if (!Device::instance().storeAccount()) {
            fail(t, kStoreErrorClientInvalid, "No store account is signed in on this device.");
            return;
        }
        // Asked with the Purchase prompt's default title. strtod reads the price text, so "0.99"
        // gives 0.99 and text it can't parse gives 0, which is then formatted as currency in the
        // product's locale. A payment without a Product names only its identifier.
        PromptText text = Device::defaultPromptText(Prompt::Purchase);
        if (const auto& product = t->payment_->product()) {
            double price = std::strtod(product->price().c_str(), nullptr);
            std::string shown = foundation::NumberFormatter::format(price, foundation::NumberFormatter::Style::Currency,
                                                                    product->priceLocale().localeIdentifier);
            text.message = foundation::format(
                "Do you want to buy %@ for %@?",
                product->localizedTitle().empty() ? product->productIdentifier() : product->localizedTitle(), shown);
        } else {
            text.message = foundation::format("Do you want to buy %@?", t->payment_->productIdentifier());
        }
        // Purchase is not a privacy prompt, so nothing is remembered; each payment is asked unless
        // a Grant or Deny policy is set for Purchase.
        Device::instance().ask(
            Prompt::Purchase,
            [this, t, generation](bool buy) {
                if (generation != generation_) return;
                if (!buy)
                    fail(t, kStoreErrorPaymentCancelled, "Cancelled");
                else
                    purchase(t);
            },
            std::move(text));
    });
}

// The account is read again because it may have changed while the prompt was open.
void PaymentQueue::purchase(const std::shared_ptr<PaymentTransaction>& t) {
    auto account = Device::instance().storeAccount();
    if (!account) {
        fail(t, kStoreErrorClientInvalid, "No store account is signed in on this device.");
        return;
    }
    uint64_t generation = generation_;
    callStore("POST", "purchase",
              {{"account", *account},
               {"productId", t->payment_->productIdentifier()},
               {"quantity", std::to_string(t->payment_->quantity())}},
              [this, t, generation](const std::optional<Value>& reply, const ErrorPtr& error) {
                  if (generation != generation_) return;
                  if (!reply) {
                      // The store's error, carrying the connection's own where the network failed.
                      failWithError(t, error);
                      return;
                  }
                  // Also rejected: an id already queued or already finished. A Failed record for
                  // the same product is accepted, and it turns t into a failure carrying the
                  // store's error.
                  auto record = adopt(*reply);
                  // Only a purchase of what was paid for, with its receipt, is reported purchased.
                  if (!record || record->payment_->productIdentifier() != t->payment_->productIdentifier() ||
                      record->state_ == PaymentTransactionState::Restored) {
                      fail(t, kStoreErrorUnknown, "The store's answer is not a purchase of this product.");
                      return;
                  }
                  // t keeps the identity that observers already hold; only the adopted record's
                  // fields are copied into it.
                  t->transactionIdentifier_ = record->transactionIdentifier_;
                  t->transactionDate_ = record->transactionDate_;
                  t->state_ = record->state_;
                  t->error_ = record->error_;
                  t->transactionReceipt_ = record->transactionReceipt_;
                  notifyUpdated({t});
              });
}

void PaymentQueue::fail(const std::shared_ptr<PaymentTransaction>& t, int64_t code, const std::string& message) {
    failWithError(t, storeError(code, message));
}

// The receipt is cleared so that a failed transaction never carries one.
void PaymentQueue::failWithError(const std::shared_ptr<PaymentTransaction>& t, ErrorPtr error) {
    t->state_ = PaymentTransactionState::Failed;
    t->transactionReceipt_.reset();
    t->error_ = std::move(error);
    notifyUpdated({t});
}

// Null or unknown transactions are ignored, and a Purchasing one is refused with a log line.
// Observers are told of the removal even when there is no id, such as a payment that failed before
// reaching the store.
void PaymentQueue::finishTransaction(const std::shared_ptr<PaymentTransaction>& transaction) {
    auto it = std::find(transactions_.begin(), transactions_.end(), transaction);
    if (!transaction || it == transactions_.end()) return;
    if (transaction->state_ == PaymentTransactionState::Purchasing) {
        foundation::Log::line("Velkora (E) - PaymentQueue: cannot finish a transaction that is still purchasing (%@)",
                              transaction->payment_->productIdentifier());
        return;
    }
    transactions_.erase(it);
    // The id goes into finishedIds_, so adopt() won't bring the transaction back even if the store
    // hands it out again. The store is told without waiting, and a failure is only logged.
    if (!transaction->transactionIdentifier_.empty()) {
        finishedIds_.insert(transaction->transactionIdentifier_);
        if (auto account = Device::instance().storeAccount()) {
            std::string id = transaction->transactionIdentifier_;
            callStore("POST", "finish", {{"account", *account}, {"transactionId", id}},
                      [id](const std::optional<Value>& reply, const ErrorPtr& error) {
                          // The store hands it back unfinished next time; nothing is lost.
                          if (!reply)
                              foundation::Log::line("Velkora (W) - PaymentQueue: finishing %@ failed: %@", id,
                                                    error ? error->description() : std::string());
                      });
        }
    }
    eachObserver([&](PaymentTransactionObserver& o) { o.paymentQueueRemovedTransactions(*this, {transaction}); });
}

// Without an account, the failure is posted to the run loop rather than reported inside this call,
// as the network path does.
void PaymentQueue::restoreCompletedTransactions() {
    uint64_t generation = generation_;
    auto account = Device::instance().storeAccount();
    if (!account) {
        RunLoop::main().post([this, generation] {
            if (generation != generation_) return;
            auto error = storeError(kStoreErrorClientInvalid, "No store account is signed in on this device.");
            eachObserver([&](PaymentTransactionObserver& o) {
                o.paymentQueueRestoreCompletedTransactionsFailedWithError(*this, error);
            });
        });
        return;
    }
    callStore("POST", "restore", {{"account", *account}},
              [this, generation](const std::optional<Value>& reply, const ErrorPtr& error) {
                  if (generation != generation_) return;
                  if (!reply) {
                      eachObserver([&](PaymentTransactionObserver& o) {
                          o.paymentQueueRestoreCompletedTransactionsFailedWithError(*this, error);
                      });
                      return;
                  }
                  // Only adopted records in the Restored state are kept; any other state is
                  // ignored. The finished event follows the update batch, even when the batch is
                  // empty and goes unreported.
                  PaymentTransactions restored;
                  if (auto* list = (*reply)["transactions"].asArray())
                      for (const Value& record : *list)
                          if (auto t = adopt(record); t && t->state_ == PaymentTransactionState::Restored)
                              restored.push_back(t);
                  transactions_.insert(transactions_.end(), restored.begin(), restored.end());
                  notifyUpdated(restored);
                  eachObserver([&](PaymentTransactionObserver& o) {
                      o.paymentQueueRestoreCompletedTransactionsFinished(*this);
                  });
              });
}

// Raising the generation makes every callback captured before the reset return early. The next
// observer added will fetch unfinished transactions again.
void PaymentQueue::resetForTests() {
    ++generation_;
    observers_.clear();
    transactions_.clear();
    finishedIds_.clear();
    fetchedUnfinished_ = false;
}

} // namespace velkora::services
