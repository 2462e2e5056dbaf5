// The device's store against velkora-service's stand-in store over loopback HTTPS: products, buying
// through the purchase prompt, receipts the service accepts or refuses, unfinished transactions across a
// restart, and restoring what the account owns.
#include <gtest/gtest.h>

#include "platform/services/Device.h"
#include "platform/services/Store.h"
#include "platform/ui/AlertView.h"
#include "server/StoreFixture.h"

namespace velkora::testing {

namespace {

using services::Device;
using services::PaymentQueue;
using services::PaymentTransaction;
using services::PaymentTransactionState;
using services::Prompt;
using services::PromptPolicy;
using State = PaymentTransactionState;

// Product identifiers the tests buy. The restore test relies on kPack coming back from a restore
// while kCoins100 does not.
constexpr const char* kCoins100 = "com.velkora.demo.coins100";
constexpr const char* kCoins500 = "com.velkora.demo.coins500";
constexpr const char* kPack = "com.velkora.demo.stickers.spacecats";
// SetUp writes this into the device profile, so every test buys as the same store account. The
// receipt-sharing test later keeps this account and changes only the password.
constexpr const char* kAccount = "buyer@store.example";

// Everything the queue tells its observer, in order.
struct Observer : services::PaymentTransactionObserver {
    // The state is copied when the callback arrives. The queue reports the same transaction object
    // again when its state changes, so a pointer in seen always shows the latest state, while this
    // list keeps the history.
    std::vector<std::pair<std::string, State>> updates; // product id and state at the time
    // buy() reads seen.back() for the transaction's current state and compares seen.size() to tell
    // new reports from old ones.
    std::vector<std::shared_ptr<PaymentTransaction>> seen;
    // Counted rather than flagged, so the restore test can check that a failed restore does not
    // also report finished.
    int restoreFinished = 0;
    std::vector<foundation::ErrorPtr> restoreFailed;
    void paymentQueueUpdatedTransactions(PaymentQueue&, const services::PaymentTransactions& ts) override {
        for (const auto& t : ts) {
            updates.emplace_back(t->payment()->productIdentifier(), t->transactionState());
            seen.push_back(t);
        }
    }
    void paymentQueueRestoreCompletedTransactionsFinished(PaymentQueue&) override { ++restoreFinished; }
    void paymentQueueRestoreCompletedTransactionsFailedWithError(PaymentQueue&,
                                                                 const foundation::ErrorPtr& e) override {
        restoreFailed.push_back(e);
    }
    // Keeps report order for one product. A prompted purchase of kCoins100 gives {Purchasing,
    // Purchased}; other products' reports are skipped.
    std::vector<State> statesOf(const std::string& productId) const {
        std::vector<State> out;
        for (const auto& [id, state] : updates)
            if (id == productId) out.push_back(state);
        return out;
    }
};

// Records the three delegate callbacks. products() returns a copy as soon as a response or an
// error is in, so finished holds only what had arrived by then.
struct ProductsDelegate : services::ProductsRequestDelegate {
    std::optional<services::ProductsResponse> response;
    foundation::ErrorPtr error;
    bool finished = false;
    void productsRequestDidReceiveResponse(services::ProductsRequest&, const services::ProductsResponse& r) override {
        response = r;
    }
    void requestDidFailWithError(services::ProductsRequest&, const foundation::ErrorPtr& e) override { error = e; }
    void requestDidFinish(services::ProductsRequest&) override { finished = true; }
};

class PurchaseTest : public StoreTest {
protected:
    // Purchases default to Grant, so buy() finishes without anyone tapping the alert. Tests that
    // need the alert switch to Ask or Refuse. The queue is reset after the device profile has been
    // set.
    void SetUp() override {
        StoreTest::SetUp();
        VelkoraServerEndpoint::handOverServiceHost();
        Device::instance().resetForTests();
        Device::instance().update([](services::DeviceProfile& p) { p.storeAccount = kAccount; });
        Device::instance().setPromptPolicy(Prompt::Purchase, PromptPolicy::Grant);
        queue().resetForTests();
    }
    // Resets in the reverse order of SetUp, so no queue state or prompt policy carries over into
    // the next test.
    void TearDown() override {
        queue().resetForTests();
        Device::instance().resetForTests();
        StoreTest::TearDown();
    }
    static PaymentQueue& queue() { return PaymentQueue::defaultQueue(); }

    // observers_ keeps every observer alive for the whole test. The restart test shows that adding
    // the first observer to a fresh queue fetches unfinished transactions, so the wait below puts
    // them in seen before this returns.
    std::shared_ptr<Observer> observe() {
        auto o = std::make_shared<Observer>();
        queue().addTransactionObserver(o);
        observers_.push_back(o);
        // Whatever the store still holds has arrived before anything else happens.
        EXPECT_TRUE(waitFor([] { return foundation::UrlConnection::activeCount() == 0; }));
        return o;
    }
    // If the wait times out, the copy has neither response nor error, and callers test for that.
    ProductsDelegate products(std::set<std::string> ids) {
        auto delegate = std::make_shared<ProductsDelegate>();
        auto request = services::ProductsRequest::create(std::move(ids));
        request->setDelegate(delegate);
        request->start();
        EXPECT_TRUE(waitFor([&] { return delegate->response || delegate->error; }));
        return *delegate;
    }
    // Returns null when there is no response or the id came back only among the invalid
    // identifiers.
    std::shared_ptr<services::Product> product(const std::string& id) {
        auto answer = products({id});
        if (!answer.response || answer.response->products.empty()) return nullptr;
        return answer.response->products[0];
    }
    // Buys and waits until the transaction has left purchasing.
    std::shared_ptr<PaymentTransaction> buy(const std::string& id, Observer& observer) {
        auto p = product(id);
        if (!p) return nullptr;
        // Counting from here ignores transactions the same observer saw earlier, such as failed
        // ones from earlier cases of a table.
        size_t before = observer.seen.size();
        queue().addPayment(services::Payment::paymentWithProduct(p));
        EXPECT_TRUE(waitFor([&] {
            // A Purchasing report alone does not end the wait. The pointer's current state must
            // have moved on, which happens once the store has answered or the prompt was refused.
            return observer.seen.size() > before &&
                   observer.seen.back()->transactionState() != PaymentTransactionState::Purchasing;
        }));
        return observer.seen.empty() ? nullptr : observer.seen.back();
    }
    // The service's answer to crediting coins with this receipt.
    foundation::Value credit(const std::string& productId, const std::optional<std::string>& receipt) {
        auto caller = std::make_shared<Caller>();
        // When there is a receipt it is sent base64-encoded; with nullopt the service gets no
        // receipt at all.
        VelkoraServerApi::updateQuizBoughtCoins(Caller::of(caller), 100, -1, -1, StoreTest::product(productId),
                                                receipt ? base64EncodedString(*receipt) : std::nullopt);
        EXPECT_TRUE(waitFor([&] { return !caller->answers.empty(); }));
        // On timeout this gives an empty Value, so lookups such as ["success"] in the tests still
        // have something to read.
        return caller->answers.empty() ? foundation::Value() : caller->answers[0];
    }
    std::vector<std::shared_ptr<Observer>> observers_;
};

} // namespace

// Six ids are asked for and one is unknown. Keying by product id counts distinct products, so the
// five known ones must each come back once.
TEST_F(PurchaseTest, TheDemoProductsArePricedAndAnUnknownIdIsInvalid) {
    auto answer = products({"com.velkora.demo.coins100", "com.velkora.demo.coins200", "com.velkora.demo.coins500",
                            "com.velkora.demo.coins1000", kPack, "com.velkora.demo.nothing"});
    ASSERT_TRUE(answer.response);
    EXPECT_TRUE(answer.finished);
    std::map<std::string, std::pair<std::string, std::string>> priced;
    for (const auto& p : answer.response->products) {
        priced[p->productIdentifier()] = {p->price(), p->localizedTitle()};
        EXPECT_EQ(p->priceLocale().currencyCode, "USD");
        EXPECT_FALSE(p->localizedDescription().empty());
    }
    EXPECT_EQ(priced.size(), 5u);
    EXPECT_EQ(priced["com.velkora.demo.coins100"], std::make_pair(std::string("0.99"), std::string("100 Coins")));
    EXPECT_EQ(priced["com.velkora.demo.coins1000"].first, "6.99");
    // The unknown id is listed here, not dropped.
    EXPECT_EQ(answer.response->invalidProductIdentifiers, std::vector<std::string>{"com.velkora.demo.nothing"});
}

// startDemoUser gives credit() a user whose coins column the service can check.
TEST_F(PurchaseTest, ABoughtPackHasASignedReceiptTheServiceCreditsOnce) {
    startDemoUser();
    auto observer = observe();
    // Overrides SetUp's Grant, so the alert stays up and the transaction waits in Purchasing until
    // the button is tapped.
    Device::instance().setPromptPolicy(Prompt::Purchase, PromptPolicy::Ask);
    auto p = product(kCoins100);
    ASSERT_TRUE(p);
    queue().addPayment(services::Payment::paymentWithProduct(p));
    // Purchasing first, then the prompt with the product's title and price.
    ASSERT_TRUE(waitFor([&] { return Device::instance().promptAlert(Prompt::Purchase) != nullptr; }));
    EXPECT_EQ(observer->statesOf(kCoins100), std::vector<State>{State::Purchasing});
    // The store has not answered yet, so no identifier has been assigned.
    EXPECT_TRUE(observer->seen.back()->transactionIdentifier().empty());
    EXPECT_EQ(Device::instance().promptAlert(Prompt::Purchase)->message(), "Do you want to buy 100 Coins for $0.99?");
    Device::instance().promptAlert(Prompt::Purchase)->tapButtonAtIndex(1); // Buy
    // Exactly two reports: Purchasing, then Purchased after the tap.
    ASSERT_TRUE(waitFor([&] { return observer->updates.size() == 2; }));
    auto t = observer->seen.back();
    EXPECT_EQ(observer->statesOf(kCoins100), (std::vector<State>{State::Purchasing, State::Purchased}));
    EXPECT_FALSE(t->transactionIdentifier().empty());
    EXPECT_EQ(t->error(), nullptr);
    ASSERT_TRUE(t->transactionReceipt());
    // One tap gives one purchase request.
    EXPECT_EQ(svc.requestsFor("/store/purchase").size(), 1u);

    // A signed receipt credits 100 coins to the demo user, starting from 0.
    auto answer = credit(kCoins100, t->transactionReceipt());
    EXPECT_EQ(answer["success"].toBool(), true);
    EXPECT_EQ(svc.userColumn(kDemo, userId_, "coins"), "100");
    // The buyer's same receipt again is taken (a delivery whose answer was lost) but grants nothing.
    EXPECT_EQ(credit(kCoins100, t->transactionReceipt())["success"].toBool(), true);
    EXPECT_EQ(svc.userColumn(kDemo, userId_, "coins"), "100");
}

// Each case arranges the service, sets the prompt policy and buys kCoins500. The result must be
// Failed, with a store-domain error of the listed code and no receipt. reachedStore tells whether
// /store/purchase was called; refusing at the prompt stops before the store.
TEST_F(PurchaseTest, CancelDeclineAndADroppedConnectionFailWithoutAReceipt) {
    struct Case {
        const char* name;
        std::function<void(service::Service&)> arrange;
        PromptPolicy prompt;
        int64_t code;
        bool reachedStore;
        bool connectionError; // the failure carries the connection's own error
    } cases[] = {
        {"cancelled at the prompt", [](service::Service&) {}, PromptPolicy::Refuse,
         services::kStoreErrorPaymentCancelled, false, false},
        {"declined by the store",
         [](service::Service& s) { ASSERT_TRUE(s.setStoreOutcome(kCoins500, service::StoreOutcome::Decline)); },
         PromptPolicy::Grant, services::kStoreErrorPaymentInvalid, true, false},
        {"connection dropped",
         [](service::Service& s) {
             s.addFault({"/store/purchase", service::Fault::Kind::Drop, "", 0, 0, 1});
         },
         PromptPolicy::Grant, services::kStoreErrorUnknown, true, true},
        {"an answer that is not the store's",
         [](service::Service& s) {
             s.addFault({"/store/purchase", service::Fault::Kind::NotJson, "", 0, 0, 1});
         },
         PromptPolicy::Grant, services::kStoreErrorUnknown, true, false},
    };
    // One observer serves all cases, and buy()'s count keeps each case reading its own
    // transaction.
    auto observer = observe();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so reachedStore counts only this case's requests.
        svc.clearRequests();
        c.arrange(svc);
        Device::instance().setPromptPolicy(Prompt::Purchase, c.prompt);
        auto t = buy(kCoins500, *observer);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->transactionState(), State::Failed);
        ASSERT_TRUE(t->error());
        EXPECT_EQ(t->error()->domain, services::kStoreErrorDomain);
        EXPECT_EQ(t->error()->code, c.code);
        EXPECT_FALSE(t->transactionReceipt());
        EXPECT_EQ(!svc.requestsFor("/store/purchase").empty(), c.reachedStore);
        // Only the dropped connection wraps the connection's own error. The non-JSON answer fails
        // with the same code but is not checked for one.
        if (c.connectionError) {
            ASSERT_TRUE(t->error()->underlying); // the connection's own error
            EXPECT_EQ(t->error()->underlying->domain, foundation::kUrlConnectionErrorDomain);
        }
        // The failed transaction is finished, and the outcome goes back to Approve, so the
        // declined case does not leak into the next one.
        queue().finishTransaction(t);
        svc.setStoreOutcome(kCoins500, service::StoreOutcome::Approve);
    }
    // Never once reported purchased.
    for (const auto& [id, state] : observer->updates)
        EXPECT_NE(state, State::Purchased);
}

// The UnsignedReceipt outcome still makes the device report Purchased with a receipt. The service
// refuses to credit it, says not to retry, and coins stay at 0.
TEST_F(PurchaseTest, AReceiptTheStoreDidNotSignCreditsNothing) {
    startDemoUser();
    auto observer = observe();
    ASSERT_TRUE(svc.setStoreOutcome(kCoins100, service::StoreOutcome::UnsignedReceipt));
    auto t = buy(kCoins100, *observer);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->transactionState(), State::Purchased);
    auto answer = credit(kCoins100, t->transactionReceipt());
    EXPECT_EQ(answer["success"].toBool(), false);
    EXPECT_EQ(answer["shouldRetry"].toBool(), false);
    EXPECT_EQ(svc.userColumn(kDemo, userId_, "coins"), "0");
}

TEST_F(PurchaseTest, AnUnfinishedPurchaseComesBackToAFreshQueueUntilFinished) {
    auto first = observe();
    auto bought = buy(kCoins100, *first);
    ASSERT_TRUE(bought);
    ASSERT_EQ(bought->transactionState(), State::Purchased);
    // Finishing a purchasing transaction is refused and leaves it in the queue.
    queue().addPayment(services::Payment::paymentWithProduct(product(kCoins500)));
    // Read right after addPayment, before the store answers, so back() is the kCoins500
    // transaction still in Purchasing.
    auto purchasing = queue().transactions().back();
    queue().finishTransaction(purchasing);
    EXPECT_TRUE(logged("Velkora (E) - PaymentQueue: cannot finish a transaction that is still purchasing"));
    ASSERT_TRUE(waitFor([&] { return purchasing->transactionState() == State::Purchased; }));
    // Finishing it once it is Purchased sends the one /store/finish request.
    queue().finishTransaction(purchasing);
    ASSERT_TRUE(waitFor([&] { return svc.requestsFor("/store/finish").size() == 1; }));

    // A restart: the new queue asks the store when its first observer comes.
    for (int run = 0; run < 2; ++run) {
        queue().resetForTests();
        auto observer = observe();
        ASSERT_TRUE(waitFor([&] { return !observer->seen.empty(); }));
        ASSERT_EQ(observer->seen.size(), 1u);
        auto back = observer->seen[0];
        EXPECT_EQ(back->transactionIdentifier(), bought->transactionIdentifier());
        EXPECT_EQ(back->transactionState(), State::Purchased);
        EXPECT_EQ(back->transactionReceipt(), bought->transactionReceipt());
        // Only the first observer of a queue triggers the fetch. advance(0) runs any pending loop
        // work before the count is checked again.
        observe(); // a second observer fetches nothing again
        loop().advance(0);
        EXPECT_EQ(observer->seen.size(), 1u);
    }
    // Finishing the returned transaction is the second /store/finish, and after that a fresh queue
    // fetches nothing.
    queue().finishTransaction(queue().transactions().at(0));
    ASSERT_TRUE(waitFor([&] { return svc.requestsFor("/store/finish").size() == 2; }));
    queue().resetForTests();
    auto after = observe();
    ASSERT_TRUE(waitFor([] { return foundation::UrlConnection::activeCount() == 0; }));
    EXPECT_TRUE(after->seen.empty());
}

TEST_F(PurchaseTest, AnotherDeviceNamingTheAccountGetsNoneOfItsReceipts) {
    // The owner's password is set before buying, so the purchase belongs to that account and
    // password.
    Device::instance().update([](services::DeviceProfile& p) { p.storePassword = "the owner's"; });
    auto owner = observe();
    auto bought = buy(kCoins100, *owner);
    ASSERT_TRUE(bought);
    ASSERT_EQ(bought->transactionState(), State::Purchased);

    // Another device names the same account without its password: the store hands it nothing and
    // lets it finish nothing, and the owner's purchase still waits for the owner.
    queue().resetForTests();
    Device::instance().update([](services::DeviceProfile& p) { p.storePassword = "a guess"; });
    // With the wrong password the fetch fails and only a log line records it. No transaction
    // arrives and none can be finished.
    auto stranger = observe();
    ASSERT_TRUE(waitFor([] { return foundation::UrlConnection::activeCount() == 0; }));
    EXPECT_TRUE(stranger->seen.empty());
    EXPECT_TRUE(logged("PaymentQueue: unfinished transactions not fetched"));

    queue().resetForTests();
    // With the owner's password back, the still-unfinished purchase returns to the owner.
    Device::instance().update([](services::DeviceProfile& p) { p.storePassword = "the owner's"; });
    auto back = observe();
    ASSERT_TRUE(waitFor([&] { return !back->seen.empty(); }));
    EXPECT_EQ(back->seen[0]->transactionIdentifier(), bought->transactionIdentifier());
}

TEST_F(PurchaseTest, RestoreBringsBackThePackButNotTheCoins) {
    auto observer = observe();
    // Set only by the first loop pass, which buys kPack, so it holds the pack's identifier.
    std::string original; // the pack's purchase
    for (const char* id : {kPack, kCoins100}) {
        auto t = buy(id, *observer);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->transactionState(), State::Purchased);
        if (original.empty()) original = t->transactionIdentifier();
        // Both purchases are finished, so anything that comes back later can only come from the
        // restore.
        queue().finishTransaction(t);
    }
    // Cleared so that seen holds only the restore's reports.
    observer->updates.clear();
    observer->seen.clear();
    queue().restoreCompletedTransactions();
    ASSERT_TRUE(waitFor([&] { return observer->restoreFinished == 1; }));
    // Only the pack comes back; the coins do not. It points to the original purchase and carries a
    // receipt.
    ASSERT_EQ(observer->seen.size(), 1u);
    auto restored = observer->seen[0];
    EXPECT_EQ(restored->payment()->productIdentifier(), kPack);
    EXPECT_EQ(restored->transactionState(), State::Restored);
    ASSERT_TRUE(restored->originalTransaction());
    EXPECT_EQ(restored->originalTransaction()->transactionIdentifier(), original);
    EXPECT_TRUE(restored->transactionReceipt());

    // Without a store reachable: restore-failed, and nothing restored.
    svc.addFault({"/store/restore", service::Fault::Kind::HttpStatus, "", 503, 0, 1});
    queue().restoreCompletedTransactions();
    ASSERT_TRUE(waitFor([&] { return observer->restoreFailed.size() == 1; }));
    EXPECT_EQ(observer->restoreFinished, 1);
    EXPECT_EQ(observer->seen.size(), 1u);
}

} // namespace velkora::testing
