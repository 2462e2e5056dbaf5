// Coin packs bought in the store and credited by the service exactly once: the purchase, the ways it
// fails before reaching the service, what the application data offers, and deliveries that are dropped,
// refused for now or cut short by a restart.
#include "QuizPurchaseFixture.h"
#include "support/Toasts.h"

namespace velkora::testing {
namespace {

using service::Fault;
using Keys = VelkoraQuizCoinKeys;

// The fixed start of every delivery body; the buyer's id follows straight after "userId=", and the
// test below appends the remaining fields in the order they are sent.
const std::string kDelivered = "command=updateQuizProduct&appId=velkora-demo&userId=";

// One approved purchase is checked from start to end: product lookup, the spinner, the single
// delivery request and its body, coins credited on the service and locally, and the store
// transaction finished.
TEST_F(QuizPurchaseTest, AnApprovedPackIsDeliveredOnceCreditedOnBothSidesAndFinished) {
    // The order matters: the store is asked for products only after the application data arrives,
    // and buy() needs the product list to have come.
    startBuyer();
    appDataArrived();
    ASSERT_TRUE(productsArrived());
    // The screens read titles and prices through the coin keys; the session asks the helper by name.
    ASSERT_TRUE(manager().productByKey(Keys::kCoins100));
    EXPECT_EQ(manager().productByKey(Keys::kCoins100)->price(), "0.99");
    EXPECT_EQ(manager().productByKey(Keys::kCoins1000)->localizedTitle(), "1,000 Coins");
    // A key that is not among the coin keys gives no product.
    EXPECT_FALSE(manager().productByKey("velkora.coins.50"));
    // The helper is built by name through the screen registry, and it answers by store product id
    // rather than by coin key.
    auto lookup = VelkoraScreenRegistry::instance().makeObject<VelkoraQuizProductLookup>("VelkoraQuizIAPHelper");
    ASSERT_TRUE(lookup);
    EXPECT_TRUE(lookup->hasProduct(kPack500));
    EXPECT_FALSE(lookup->hasProduct("com.velkora.demo.nothing"));

    // The 1 and 2 come back in the delivery body as quizId=1 and questionId=2.
    ASSERT_TRUE(buy(Keys::kCoins100, 1, 2));
    ASSERT_TRUE(spinning());
    // The indicator sits on the host view at its centre: half of the host's width and half of its
    // height.
    auto indicator = manager().activityIndicator();
    EXPECT_EQ(indicator->superview(), host_.get());
    EXPECT_EQ(indicator->activityIndicatorViewStyle(), ui::ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(indicator->center().x, host_->bounds().size.width / 2);
    EXPECT_EQ(indicator->center().y, host_->bounds().size.height / 2);

    // Exactly one delivery request reaches the service for one purchase.
    ASSERT_TRUE(outcomes(1));
    ASSERT_EQ(deliveries(), 1u);
    const auto sent = svc.requestsFor("updateQuizProduct").front();
    EXPECT_EQ(sent.method, "POST");
    // The receipt varies from run to run, so only the part of the body up to "receipt=" is
    // compared exactly.
    const std::string head = kDelivered + userId_ + "&clientType=1&build=2.5.7&coins=100&quizId=1&questionId=2" +
                             "&price=0.99&currency=USD&productId=com.velkora.demo.coins100&receipt=";
    EXPECT_EQ(sent.body.substr(0, head.size()), head);
    EXPECT_GT(sent.body.size(), head.size()) << "the receipt goes along";
    EXPECT_TRUE(updates_seen_[0].isNull()) << "an answer carries no user info";
    // The pack's 100 coins show on both sides, and the service records one purchase.
    EXPECT_EQ(serviceCoins(), 100);
    EXPECT_EQ(localCoins(), 100);
    EXPECT_EQ(svc.purchases(kDemo, userId_).size(), 1u);
    EXPECT_FALSE(spinning());
    // Nothing waits on the service any more; the store finishes its transaction later, so the
    // check polls for it.
    EXPECT_TRUE(manager().serverPendingTransactions().empty());
    EXPECT_TRUE(waitFor([&] { return unfinishedInStore().empty(); }));
}

// A purchase the store did not take sends nothing; the person is told why, and that nothing was charged,
// unless they cancelled it themselves.
TEST_F(QuizPurchaseTest, ACancelledDeclinedOrUnreachablePurchaseSendsNothingAndReportsItsTransaction) {
    // Each case changes one thing in `arrange` before buying; `told` is the notice text expected,
    // empty when the person cancelled.
    struct Case {
        const char* name;
        std::function<void(service::Service&)> arrange;
        const char* told;
    } cases[] = {
        {"cancelled",
         [](service::Service&) {
             // Refusing the purchase prompt stands for the person cancelling.
             services::Device::instance().setPromptPolicy(services::Prompt::Purchase, services::PromptPolicy::Refuse);
         },
         ""},
        {"declined", [](service::Service& s) { s.setStoreOutcome(kPack100, service::StoreOutcome::Decline); },
         "The store declined the payment, so nothing was bought and nothing was charged."},
        {"store unreachable",
         [](service::Service& s) {
             // The store's purchase endpoint drops the connection, so the store cannot be reached.
             s.addFault({"/store/purchase", Fault::Kind::Drop, "", 500, 0, -1});
         },
         "The store could not complete the purchase, and nothing was charged. Please try again later."},
        {"no store account",
         [](service::Service&) {
             services::Device::instance().update([](services::DeviceProfile& p) { p.storeAccount.reset(); });
         },
         "No store account is signed in on this device, so nothing was bought and nothing was charged. Sign in to "
         "the store in the device's settings, then try again."},
        {"purchases restricted",
         [](service::Service&) {
             services::Device::instance().update([](services::DeviceProfile& p) { p.canMakePayments = false; });
         },
         "Purchases are not allowed on this device, so nothing was bought and nothing was charged."},
    };
    // The products are loaded once; each case below buys the same 100-coin pack.
    startBuyer();
    appDataArrived();
    ASSERT_TRUE(productsArrived());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every setting goes back to an approving store before the case's own change, so no case's
        // arrangement carries into the next.
        services::Device::instance().setPromptPolicy(services::Prompt::Purchase, services::PromptPolicy::Grant);
        useStoreAccount("buyer@store.example");
        services::Device::instance().update([](services::DeviceProfile& p) { p.canMakePayments = true; });
        svc.clearFaults();
        svc.setStoreOutcome(kPack100, service::StoreOutcome::Approve);
        c.arrange(svc);
        // The count before the purchase lets outcomes(before + 1) wait for exactly this case's one
        // new update.
        const size_t before = updates_seen_.size();
        ASSERT_TRUE(buy(Keys::kCoins100));
        ASSERT_TRUE(outcomes(before + 1));
        // The last update lists exactly one transaction, in the Failed state, whatever the cause.
        const foundation::Value& info = updates_seen_.back();
        ASSERT_TRUE(info["failedTransactions"].asArray());
        ASSERT_EQ(info["failedTransactions"].asArray()->size(), 1u);
        auto t = info["failedTransactions"].asArray()->front().asObject<services::PaymentTransaction>();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->transactionState(), services::PaymentTransactionState::Failed);
        EXPECT_FALSE(spinning());
        EXPECT_EQ(toastShowing(), c.told);
        // The same warning is logged for every cause of failure.
        EXPECT_TRUE(logged("Velkora (W) - QUIZ IAP: Transaction for product com.velkora.demo.coins100 FAILED !!"));
        // The failed transaction is finished in the store too, not left behind.
        EXPECT_TRUE(waitFor([&] { return unfinishedInStore().empty(); }));
        // The notice goes on its own, after time to read it, before the next purchase.
        loop().advance(20);
        EXPECT_EQ(toastShowing(), "");
    }
    svc.clearFaults();
    // Across all five cases nothing was delivered or credited, and the payment queue holds
    // nothing.
    EXPECT_EQ(deliveries(), 0u);
    EXPECT_EQ(serviceCoins(), 0);
    EXPECT_EQ(localCoins(), 0);
    EXPECT_TRUE(services::PaymentQueue::defaultQueue().transactions().empty()) << "every failed one was finished";
}

// The product ids and the quiz feature in the application data decide whether the store is asked
// at all, and whether a buy goes through.
TEST_F(QuizPurchaseTest, WhatTheApplicationDataOffersDecidesWhatIsAskedForAndBought) {
    startBuyer();
    // The full product map and feature list are copied before the cases change `appData_`.
    const auto offered = *appData_->productIds();
    auto withoutQuiz = appData_->appFeatures();
    // Only features whose id is "quiz" are removed; null entries stay, since the lambda checks `f`
    // first.
    std::erase_if(withoutQuiz, [](const auto& f) { return f && f->featureId() == std::optional<std::string>("quiz"); });
    const auto withQuiz = appData_->appFeatures();
    struct Case {
        const char* name;
        std::optional<VelkoraAppData::ProductIds> productIds;
        bool quiz;
        bool asked;
    } cases[] = {
        {"no product ids", std::nullopt, true, false},
        {"an empty list", VelkoraAppData::ProductIds{}, true, false},
        {"other keys only", VelkoraAppData::ProductIds{{"velkora.lives.5", kPack100}}, true, false},
        {"quizzes off", offered, false, false},
        {"every pack", offered, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store per case, so products fetched in an earlier case cannot make a buy
        // succeed.
        restartStore();
        appData_->setProductIds(c.productIds);
        appData_->setAppFeatures(c.quiz ? withQuiz : withoutQuiz);
        appDataArrived();
        // Asking shows as a retrieval timer plus a retrieval in progress; hasInstance() is checked
        // first so the check itself creates no helper.
        EXPECT_EQ(manager().storeDataRetrievalTimer() != nullptr, c.asked);
        EXPECT_EQ(VelkoraQuizIAPHelper::hasInstance() && helper().isStoreDataRetrievalInProgress(), c.asked);
        if (c.asked) {
            ASSERT_TRUE(productsArrived());
        }
        // Clearing the captured log lets the log check below see only this case's lines.
        capture_->clear();
        EXPECT_EQ(buy(Keys::kCoins100), c.asked) << "bought only what the store returned";
        EXPECT_EQ(services::PaymentQueue::defaultQueue().transactions().size(), c.asked ? 1u : 0u);
        EXPECT_EQ(spinning(), c.asked);
        // A key the data names but the store never returned is logged; no key at all shows nothing.
        EXPECT_EQ(logged("Velkora (E) - Knowing nothing about product com.velkora.demo.coins100 - Won't buy"),
                  !c.asked && c.productIds && c.productIds->count(Keys::kCoins100));
    }
    // Only the last case bought anything, so one outcome and 100 coins in all.
    ASSERT_TRUE(outcomes(1));
    EXPECT_EQ(serviceCoins(), 100);
}

TEST_F(QuizPurchaseTest, WithoutTheStoreModuleNothingIsAskedForNorBought) {
    startBuyer();
    // With frameworks looked for under a path that does not exist, the store module cannot load.
    VelkoraDynamicFrameworkLoader::setFrameworkPathTemplate("/nonexistent/%@/lib%@.so");
    // Cached lookups are dropped so symbols loaded earlier are not reused; the store restarts only
    // after that.
    VelkoraDynamicFrameworkLoader::resetCachesForTests();
    restartStore();
    appDataArrived();
    EXPECT_FALSE(manager().storeDataRetrievalTimer());
    EXPECT_FALSE(helper().isStoreDataRetrievalInProgress());
    EXPECT_FALSE(buy(Keys::kCoins100));
    EXPECT_FALSE(spinning());
    EXPECT_TRUE(services::PaymentQueue::defaultQueue().transactions().empty());
    EXPECT_TRUE(updates_seen_.empty());
}

TEST_F(QuizPurchaseTest, ProductsTheStoreDoesNotKnowAreLoggedAndAskedForAgainEveryThreeSeconds) {
    startBuyer();
    // The coin key maps to an id the store does not know, so the store returns no valid product.
    appData_->setProductIds(VelkoraAppData::ProductIds{{Keys::kCoins100, "com.velkora.demo.nothing"}});
    size_t gathered = 0;
    // Each data-gathered notification is counted while the observer is in scope; each count marks
    // one finished store request.
    foundation::NotificationObserver o(kVelkoraNotificationQuizIAPDataGathered, nullptr,
                                       [&](const foundation::Notification&) { ++gathered; });
    appDataArrived();
    auto first = manager().storeDataRetrievalTimer();
    ASSERT_TRUE(first);
    ASSERT_TRUE(waitFor([&] { return gathered == 1 && !helper().isStoreDataRetrievalInProgress(); }));
    // An invalid product alone does not count as store data, and the helper keeps waiting for that
    // id.
    EXPECT_FALSE(helper().didGetStoreData());
    EXPECT_TRUE(helper().isAwaitingProduct("com.velkora.demo.nothing"));
    EXPECT_TRUE(logged("Velkora (E) - VelkoraQuizIAPHelper: Found invalid product: com.velkora.demo.nothing"));
    EXPECT_FALSE(buy(Keys::kCoins100));
    EXPECT_TRUE(logged("Velkora (E) - Knowing nothing about product com.velkora.demo.nothing - Won't buy"));
    EXPECT_FALSE(spinning());
    // Three seconds later the timer asks again, which makes the second gathering.
    loop().advance(3.0);
    ASSERT_TRUE(waitFor([&] { return gathered == 2 && !helper().isStoreDataRetrievalInProgress(); }));
    // The data arrives again: the timer it replaces stops.
    appDataArrived();
    // Only the newest timer keeps asking; new data asks at once (third) and its timer asks again
    // after 3 s (fourth).
    EXPECT_FALSE(first->isValid());
    ASSERT_TRUE(waitFor([&] { return gathered == 3 && !helper().isStoreDataRetrievalInProgress(); }));
    loop().advance(3.0);
    ASSERT_TRUE(waitFor([&] { return gathered == 4 && !helper().isStoreDataRetrievalInProgress(); }));
    EXPECT_TRUE(manager().storeDataRetrievalTimer()->isValid());
    // Data that name no pack stop the asking too.
    auto second = manager().storeDataRetrievalTimer();
    // Application data with no product ids stops the timer it replaces.
    appData_->setProductIds(std::nullopt);
    appDataArrived();
    EXPECT_FALSE(second->isValid());
    // Once a product comes back, the asking stops.
    appData_->setProductIds(VelkoraAppData::ProductIds{{Keys::kCoins100, kPack100}});
    appDataArrived();
    ASSERT_TRUE(productsArrived());
    loop().advance(3.0);
    // Once the product is known, the next 3 s tick stops the timer.
    EXPECT_FALSE(manager().storeDataRetrievalTimer()->isValid());
}

TEST_F(QuizPurchaseTest, APurchaseIsNeverLostNorCreditedTwiceWhateverHappensToItsDelivery) {
    // A service answer that refuses the delivery for now and asks for it again.
    const std::string retry = std::string(R"({"success":false,"retry":true,"productId":")") + kPack100 + "\"}";
    // `buys` is how many packs are bought; `notice` and `again` are described on the fields below.
    struct Case {
        const char* name;
        std::vector<Fault> faults;
        int buys;
        // The notice shown when a delivery stays behind, or null.
        const char* notice;
        // What sends it again: the next answered poll, the next product list, or a restart.
        enum { Poll, ProductList, Restart } again;
    } cases[] = {
        {"dropped before the service runs it",
         {{"updateQuizProduct", Fault::Kind::Drop, "", 500, 0, -1}},
         1,
         "velkora_text_no_network_message",
         Case::Poll},
        {"dropped after the service ran it",
         {{"updateQuizProduct", Fault::Kind::RunThenDrop, "", 500, 0, -1}},
         1,
         "velkora_text_no_network_message",
         Case::Poll},
        {"HTTP 500",
         {{"updateQuizProduct", Fault::Kind::HttpStatus, "", 500, 0, 1}},
         1,
         "velkora_text_purchase_pending_message",
         Case::Poll},
        {"asked to retry", {{"updateQuizProduct", Fault::Kind::Answer, retry, 500, 0, 1}}, 1, nullptr, Case::Poll},
        {"two buys of one pack, the first asked to retry",
         {{"updateQuizProduct", Fault::Kind::Answer, retry, 500, 0, 1}},
         2,
         nullptr,
         Case::Poll},
        {"the service's own error, sent again with the next product list",
         {{"updateQuizProduct", Fault::Kind::ErrorCode, "SERVICE_DOWN", 500, 0, 1}},
         1,
         "velkora_text_purchase_pending_message",
         Case::ProductList},
        {"a restart with the purchase unfinished",
         {{"updateQuizProduct", Fault::Kind::ErrorCode, "SERVICE_DOWN", 500, 0, 1}},
         1,
         "velkora_text_purchase_pending_message",
         Case::Restart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a store account of its own; the service may know the kit's user from before.
        useStoreAccount(std::string("buyer-") + std::to_string(&c - cases) + "@store.example");
        // The agents and the store are reset so each case starts as a fresh launch.
        VelkoraServerClientAgent::resetForTests();
        VelkoraAgentInternal::resetForTests();
        restartStore();
        capture_->clear();
        updates_seen_.clear();
        svc.clearFaults();
        svc.clearRequests();
        startBuyer();
        appDataArrived();
        ASSERT_TRUE(productsArrived());
        // The service may already hold coins and purchases for this user, so every check below is
        // counted from these baselines.
        const int coinsBefore = serviceCoins();
        ASSERT_EQ(localCoins(), coinsBefore);
        const size_t purchasesBefore = svc.purchases(kDemo, userId_).size();
        // The faults are added only after the products arrive, so they hit the delivery alone.
        for (const auto& f : c.faults)
            svc.addFault(f);
        // No poll is answered until the test asks for one, however far the clock moves meanwhile.
        svc.addFault({"update", Fault::Kind::ErrorCode, "SERVICE_DOWN", 500, 0, -1});
        for (int i = 0; i < c.buys; ++i) {
            // The 4 and 7 are the quiz and question ids sent with the purchase.
            ASSERT_TRUE(buy(Keys::kCoins100, 4, 7));
            ASSERT_TRUE(outcomes(i + 1));
            EXPECT_FALSE(spinning()) << "no screen stays locked";
        }
        // Every purchase has reached its outcome before the pending state is checked.
        ASSERT_TRUE(queueSettled());
        // A delivery that stays behind logs its notice once and leaves one pending transaction in
        // the last update.
        if (c.notice) {
            EXPECT_EQ(noticesLogged(c.notice), 1u);
            const auto* pending = updates_seen_.back()["pendingTransactions"].asArray();
            ASSERT_TRUE(pending);
            EXPECT_EQ(pending->size(), 1u);
        }
        if (c.buys == 2) {
            // The second purchase's answer finished the second purchase, not the first.
            EXPECT_EQ(serviceCoins(), coinsBefore + 100);
            // One purchase stays unfinished in the store, matched by one waiting transaction in
            // the manager.
            EXPECT_TRUE(waitFor([&] { return unfinishedInStore().size() == 1; }));
            EXPECT_EQ(manager().waitingTransactions().size(), 1u);
        }
        // Whatever the service has not recorded must still be unfinished in the store, so that it
        // can be sent again.
        const size_t credited = svc.purchases(kDemo, userId_).size() - purchasesBefore;
        if (credited < size_t(c.buys)) {
            EXPECT_FALSE(unfinishedInStore().empty()) << "what is not credited stays";
        }
        // The faults are cleared first, so the next send succeeds.
        svc.clearFaults();
        if (c.again == Case::Poll) {
            VelkoraServerApi::updateNow();
        } else {
            if (c.again == Case::Restart) restartStore();
            // Requests are cleared so that deliveries() below counts only the resend that the new
            // product list triggers.
            svc.clearRequests();
            appDataArrived();
            ASSERT_TRUE(productsArrived());
        }
        // Waits until the service holds one purchase per buy and the store has finished them all.
        ASSERT_TRUE(waitAdvancing(
            [&] {
                return svc.purchases(kDemo, userId_).size() == purchasesBefore + c.buys && unfinishedInStore().empty();
            },
            60));
        // Settling, a further second and settling again let any late callback run, so a double
        // credit would show.
        ASSERT_TRUE(settle());
        loop().advance(1);
        ASSERT_TRUE(settle());
        // Exactly 100 coins per buy: two buys give coinsBefore + 200.
        EXPECT_EQ(serviceCoins(), coinsBefore + 100 * c.buys);
        // One local credit per purchase: added at once, or brought by the poll after an uncertain delivery.
        EXPECT_TRUE(waitFor([&] { return localCoins() == coinsBefore + 100 * c.buys; })) << localCoins();
        // A further poll must not credit the coins a second time.
        VelkoraServerApi::updateNow();
        ASSERT_TRUE(settle());
        EXPECT_EQ(localCoins(), coinsBefore + 100 * c.buys);
        EXPECT_TRUE(manager().serverPendingTransactions().empty());
        EXPECT_TRUE(manager().waitingTransactions().empty());
        EXPECT_FALSE(spinning());
        // After a product list or a restart the pending purchase is sent exactly once.
        if (c.again != Case::Poll) {
            EXPECT_EQ(deliveries(), 1u);
        }
    }
}

TEST_F(QuizPurchaseTest, ADeliveryInFlightIsNeverSentASecondTime) {
    startBuyer();
    appDataArrived();
    ASSERT_TRUE(productsArrived());
    // Every try is dropped, and the next try waits for the clock: the delivery stays in flight.
    svc.addFault({"updateQuizProduct", Fault::Kind::Drop, "", 500, 0, -1});
    ASSERT_TRUE(buy(Keys::kCoins100));
    // The connection layer may try a dropped request once more by itself before the fetcher waits.
    ASSERT_TRUE(waitFor([&] {
        return logged("URLFetcher: Connection Failed UrlConnectionErrorDomain") &&
               manager().serverPendingTransactions().size() == 1;
    }));
    // The number of tries so far; none of the events below may add to it.
    const size_t tries = deliveries();
    auto t = manager().serverPendingTransactions().front();
    // The application data arrives again, the product list with it, and the queue reports the
    // transaction again: none of them starts another delivery.
    appDataArrived();
    ASSERT_TRUE(waitFor([&] { return helper().didGetStoreData(); }));
    // The same transaction is reported again as finished, posted with the helper as sender.
    foundation::NotificationCenter::defaultCenter().post(
        kVelkoraNotificationQuizIAPPaymentFinished, &helper(),
        foundation::Value(foundation::Dictionary{{"transactions", foundation::Array{foundation::Value::object(t)}}}));
    // The run loop runs 0.3 s with no stop condition, giving any second delivery time to start.
    loop().runUntil([] { return false; }, 0.3);
    EXPECT_EQ(deliveries(), tries);
    EXPECT_EQ(manager().serverPendingTransactions().size(), 1u) << "the delivery in flight is kept";
    // The spinner stays on while the delivery is in flight.
    EXPECT_TRUE(spinning());
    // With the faults cleared, the delivery already in flight gets through on its next try and is
    // credited once.
    svc.clearFaults();
    ASSERT_TRUE(outcomes(1));
    EXPECT_EQ(serviceCoins(), 100);
    EXPECT_EQ(localCoins(), 100);
    EXPECT_EQ(svc.purchases(kDemo, userId_).size(), 1u);
    EXPECT_TRUE(waitFor([&] { return unfinishedInStore().empty(); }));
}

} // namespace
} // namespace velkora::testing
