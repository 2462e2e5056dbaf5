// The sticker store and pack screens with the purchase layer against velkora-service and its store: rows
// and prices, free adds, buying with receipts the service judges, purchases that survive failures and
// restarts, and restores.
#include "StickerFixture.h"
#include "conversations/VelkoraStickerPackViewController.h"
#include "conversations/VelkoraStickerStoreViewController.h"
#include "conversations/VelkoraStickersIAPHelper.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "shell/VelkoraResizeableButton.h"
#include "support/ScratchInterfaces.h"
#include "support/TabletListColumn.h"
#include "support/Taps.h"
#include "support/Toasts.h"

namespace velkora::testing {
namespace {

using service::Fault;
constexpr const char* kCats = "com.velkora.demo.stickers.spacecats";
// Pack ids as the demo service lists them; store rows follow that order, so row i shows pack i +
// 1.
constexpr int32_t kFreePack = 1, kPaidPack = 2, kDoodles = 3;

class StoreScreenTest : public StickerStoreScreenTest {
protected:
    bool queueFinished() {
        for (const auto& t : services::PaymentQueue::defaultQueue().transactions())
            if (t->transactionState() != services::PaymentTransactionState::Purchasing) return false;
        return true;
    }
    // The device's store account's transactions the store still holds unfinished.
    std::vector<std::string> unfinishedInStore() {
        // Reads the service's store table directly for the device's current store account; with no
        // account the query runs with an empty string.
        std::vector<std::string> ids;
        const std::string account = services::Device::instance().storeAccount().value_or("");
        for (const auto& r : svc.selectRows("SELECT transaction_id FROM store_transactions WHERE account = ? AND "
                                            "finished = 0",
                                            {account}))
            ids.push_back(r[0]);
        return ids;
    }
    // Buys the paid pack from its store row and waits until everything it started has ended.
    void buyFromRow() {
        // Waits for the store's products first so the row shows a price and the tap starts a
        // purchase, then taps the paid pack's row; it returns without waiting for the purchase to
        // end.
        ASSERT_TRUE(productsArrived());
        row(kPaidPack - 1)->actionClicked(nullptr);
    }
    // Counts the requests the service received to record a paid pack.
    int paidSends() { return static_cast<int>(count("addPaidStickerPack")); }
};

} // namespace

TEST_F(StoreScreenTest, RowsComeFromTheServiceAndAFreeAddReachesTheRecordAndTheKeyboard) {
    // A fourth pack, shown being added in the picture.
    svc.addStickerPack(kDemo, R"({"title":"More Smileys","subtitle":"Eight more faces, free","icon":
        "{service}/pictures/stickers/smileys/icon.png","stickers":[{"url":"{service}/pictures/stickers/smileys/1.png"}]})");
    startWithUserData();
    // With the API paused the screen-viewed event stays in the log manager's list where the next
    // lines read it, instead of being sent off on a poll.
    VelkoraServerApi::pause(); // the screen's event stays here instead of riding on a poll
    openStore();
    bool viewed = false;
    for (const auto& e : VelkoraLogEventsManager::instance().takeLoggedEvents())
        viewed |= e.rfind("feature-viewed;stickerStore;", 0) == 0;
    EXPECT_TRUE(viewed);
    VelkoraServerApi::resume();
    ASSERT_EQ(store_->packs().size(), 4u);
    // Five rows: the four packs and a last row holding the restore button.
    EXPECT_EQ(store_->packTable()->numberOfRowsInSection(0), 5);
    EXPECT_FALSE(store_->activityIndicator()->isAnimating());
    EXPECT_FALSE(row(4)->restoreProductsButton()->isHidden());
    EXPECT_EQ(row(4)->restoreProductsButton()->currentTitle(), "Restore Purchases");
    // The free pack needs no store price, so its title shows before the products arrive; the paid
    // pack's price shows only after.
    EXPECT_EQ(buttonTitle(0), "Free");
    ASSERT_TRUE(productsArrived());
    EXPECT_EQ(buttonTitle(1), "$0.99");
    EXPECT_TRUE(row(1)->actionButton()->isEnabled());
    // The paid pack's subtitle runs below its icon: the separator follows the subtitle.
    EXPECT_EQ(row(1)->endLineTopSpaceToSubtitleConstraint()->priority(), 800);
    EXPECT_EQ(row(0)->endLineTopSpaceToIconConstraint()->priority(), 800);
    EXPECT_GT(row(1)->endLineImageView()->frame().y(), row(1)->subtitleLabel()->frame().maxY() - 1);

    row(0)->actionClicked(nullptr);
    // While the add is under way the button is emptied, disabled and covered by the spinner.
    EXPECT_EQ(buttonTitle(0), "");
    EXPECT_FALSE(row(0)->actionButton()->isEnabled());
    EXPECT_TRUE(row(0)->activityIndicator()->isAnimating());
    ASSERT_TRUE(waitFor([&] { return !addedIds_.empty(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(addedIds_, std::vector<int32_t>{kFreePack});
    EXPECT_EQ(buttonTitle(0), "Installed");
    EXPECT_FALSE(row(0)->actionButton()->isEnabled());
    EXPECT_TRUE(row(0)->actionButton()->isSelected());
    // Installed rests on the pale face, not the bright one that asks for a tap.
    EXPECT_NE(row(0)->actionButton()->currentBackgroundImage(),
              row(0)->actionButton()->backgroundImageForState(ui::ControlStateNormal));
    EXPECT_NE(row(0)->actionButton()->currentTitleColor(),
              row(0)->actionButton()->titleColorForState(ui::ControlStateNormal).value_or(ui::Color()));
    EXPECT_FALSE(row(0)->activityIndicator()->isAnimating());
    // No pack request was made, because the store's own pack already listed its stickers.
    EXPECT_EQ(count("getStickerPack"), 0u) << "the store's pack carried its stickers";
    EXPECT_TRUE(record()->stickerPacksMap()->count(kFreePack));
    EXPECT_EQ(svc.userStickerPackIds(kDemo, userId_), std::vector<int64_t>{kFreePack});
    auto keyboard = VelkoraStickersKeyboardView::initFromNibWithVC(store_, {});
    EXPECT_EQ(tabIds(*keyboard), (std::vector<int32_t>{-1, kFreePack, -2}));
    // The picture shows a row being added too, marked as a purchase would mark it (nothing is asked).
    VelkoraStickerPackStatusManager::instance().addStickerPack(store_->packs()[3], false);
    store_->packTable()->reloadData();
    EXPECT_EQ(buttonTitle(3), "");
    EXPECT_TRUE(row(3)->activityIndicator()->isAnimating());
    EXPECT_EQ(buttonTitle(kDoodles - 1), "Free");
    ASSERT_TRUE(picturesLoaded());
    expectLooksLike("store");
}

// On a tablet the packs keep a readable column in the middle: a pack's button stands near its name, and a
// long description is measured for the column it wraps in.
TEST_F(StoreScreenTest, OnATabletThePacksKeepAReadableColumn) {
    becomeTablet();
    startWithUserData();
    openStore();
    ASSERT_TRUE(productsArrived());
    const ui::View& table = *store_->packTable();
    expectDrawnAtTabletSize(table);
    // The last row holds only the restore button and is skipped.
    for (int i = 0; i < store_->packTable()->numberOfRowsInSection(0) - 1; ++i) {
        SCOPED_TRACE(i);
        auto cell = row(i);
        ASSERT_TRUE(cell && cell->titleLabel() && cell->actionButton());
        // Measured in the table's column: from a title's left edge to its button's right edge is
        // at most 400 points.
        EXPECT_LE(inColumn(*cell->actionButton(), table).maxX() - inColumn(*cell->titleLabel(), table).minX(), 400);
        const auto& sub = *cell->subtitleLabel();
        const double needed = ui::measureText(sub.text(), *sub.font(), sub.bounds().width(), 0, sub.lineBreakMode()).height;
        // The subtitle is measured at its own width with its own line breaking; its height may
        // fall short by half a point at most.
        EXPECT_GE(sub.bounds().height() + 0.5, needed) << sub.text();
    }
}

// Once the store has said it has no such product, no price can come: the row says the pack cannot be
// bought instead of spinning for ever.
TEST_F(StoreScreenTest, AProductTheStoreLacksIsShownUnavailable) {
    // The service offers a pack whose product id the store does not know, so the store lists it as
    // invalid.
    svc.addStickerPack(kDemo, R"({"title":"Ghosts","subtitle":"Not for sale here","productId":"com.velkora.demo.ghosts",
        "icon":"{service}/pictures/stickers/smileys/icon.png","stickers":[{"url":"{service}/pictures/stickers/smileys/1.png"}]})");
    startWithUserData();
    openStore();
    ASSERT_EQ(store_->packs().size(), 4u);
    ASSERT_TRUE(productsArrived());
    EXPECT_TRUE(logged("Velkora (E) - VelkoraStickersIAPHelper: Found invalid product: com.velkora.demo.ghosts"));
    EXPECT_EQ(buttonTitle(3), "Unavailable");
    EXPECT_FALSE(row(3)->actionButton()->isEnabled());
    EXPECT_FALSE(row(3)->activityIndicator()->isAnimating());
    // Tapping the disabled row's button starts nothing; the pack's status is still 1 afterwards.
    row(3)->actionClicked(nullptr);
    EXPECT_EQ(VelkoraStickerPackStatusManager::instance().getStickerPackStatus(4), 1)
        << "nothing bought, nothing marked";
}

// The store's product list cannot be had (no connection, or the store failing): a paid pack's price does not
// spin for ever, the row says there is no price yet and the screen says why; the price comes once the store,
// asked again, answers.
TEST_F(StoreScreenTest, APriceTheStoreCannotGiveSaysWhyInsteadOfSpinning) {
    // The same checks hold whether the products request gets no connection or a 503 from the
    // store.
    for (const auto kind : {service::Fault::Kind::Drop, service::Fault::Kind::HttpStatus}) {
        SCOPED_TRACE(kind == service::Fault::Kind::Drop ? "no connection" : "the store failing");
        svc.clearFaults();
        svc.addFault({"/store/products", kind, "", 503, 0, -1});
        // The user is started only once; the second case reopens the store on the same session.
        if (!store_) startWithUserData();
        openStore();
        ASSERT_GE(store_->packs().size(), 2u);
        // One step of the test clock: a second ahead, then the loop runs briefly so timers due now
        // fire and the notice can appear.
        const auto second = [&] {
            loop().advance(1.0);
            loop().runUntil([] { return false; }, 0.02);
        };
        // toastWithin takes up to 60 such steps waiting for the notice.
        EXPECT_EQ(toastWithin(second, 60), kStoreProductsFailedNotice);
        EXPECT_EQ(buttonTitle(1), "No price yet");
        EXPECT_FALSE(row(1)->activityIndicator()->isAnimating());
        EXPECT_FALSE(row(1)->actionButton()->isEnabled());
    }
    svc.clearFaults();
    // With the faults gone the helper's own retry brings the products; up to 300 clock seconds are
    // allowed for it.
    ASSERT_TRUE(waitAdvancing([&] { return VelkoraStickersIAPHelper::instance().didGetStoreData(); }, 300));
    settle();
    loop().advance(1);
    EXPECT_NE(buttonTitle(1), "No price yet") << "the price, once the store answered";
    EXPECT_FALSE(row(1)->activityIndicator()->isAnimating());
}

TEST_F(StoreScreenTest, ADroppedStoreListShowsTheToastAndTheRowsComeAfterTheNextPoll) {
    startWithUserData();
    svc.addFault({"getStickerStore", Fault::Kind::Drop, "", 500, 0, 6});
    store_ = VelkoraStickerStoreViewController::create();
    show(store_);
    // The failing requests are retried; the wait ends only once all the dropped attempts were seen
    // and the spinner stopped.
    ASSERT_TRUE(
        waitAdvancing([&] { return count("getStickerStore") >= 6 && !store_->activityIndicator()->isAnimating(); }));
    // Repeated failures show one notice, not one per attempt.
    EXPECT_EQ(noticesShown(), 1u);
    EXPECT_TRUE(logged("Velkora (W) - Stickers: This could not be loaded: there is no network connection. It loads "
                       "by itself as soon as the network is back."));
    // Only the restore row is there while no pack has loaded.
    EXPECT_EQ(store_->packTable()->numberOfRowsInSection(0), 1);
    svc.clearFaults();
    // A poll asked for now brings the three packs without reopening the screen; four rows follow.
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitFor([&] { return store_->packs().size() == 3; }));
    settleScreen();
    EXPECT_EQ(store_->packTable()->numberOfRowsInSection(0), 4);
}

TEST_F(StoreScreenTest, ABoughtPackIsRecordedOnceGrantedAndItsTransactionFinished) {
    startWithUserData();
    openStore();
    buyFromRow();
    EXPECT_EQ(buttonTitle(1), "");
    EXPECT_TRUE(row(1)->activityIndicator()->isAnimating());
    ASSERT_TRUE(waitFor([&] { return !addedIds_.empty(); }));
    ASSERT_TRUE(settle());
    settleScreen();
    // The paid pack was sent to the service exactly once.
    EXPECT_EQ(paidSends(), 1);
    const auto sent = svc.requestsFor("addPaidStickerPack").front();
    // The request body names the bought product and carries the store's receipt.
    EXPECT_NE(sent.body.find("&productId=com.velkora.demo.stickers.spacecats&receipt="), std::string::npos);
    ASSERT_EQ(svc.purchases(kDemo).size(), 1u);
    EXPECT_EQ(svc.purchases(kDemo)[0].userId, userId_);
    EXPECT_EQ(svc.userStickerPackIds(kDemo, userId_), std::vector<int64_t>{kPaidPack});
    EXPECT_EQ(addedIds_, std::vector<int32_t>{kPaidPack});
    // The store transaction is finished only after the service granted the pack, and the test
    // waits for it.
    EXPECT_TRUE(waitFor([&] { return unfinishedInStore().empty(); }));
    EXPECT_EQ(buttonTitle(1), "Installed");
    EXPECT_TRUE(record()->stickerPacksMap()->count(kPaidPack));
    auto keyboard = VelkoraStickersKeyboardView::initFromNibWithVC(store_, {});
    EXPECT_EQ(tabIds(*keyboard), (std::vector<int32_t>{-1, kPaidPack, -2})) << "the bought pack has its tab";
}

TEST_F(StoreScreenTest, ACancelledDeclinedOrUnreachablePurchaseGrantsNothingAndReturnsToThePrice) {
    struct Case {
        const char* name;
        std::function<void(service::Service&)> arrange;
        bool toast;
        // Only the unsigned receipt reaches the service, which refuses it; in the other cases the
        // store ends the purchase before anything is sent. Every case but the cancel shows a
        // notice.
        bool signedButRefused;
    } cases[] = {
        {"cancelled",
         [](service::Service&) {
             services::Device::instance().setPromptPolicy(services::Prompt::Purchase, services::PromptPolicy::Refuse);
         },
         false, false},
        {"declined", [](service::Service& s) { s.setStoreOutcome(kCats, service::StoreOutcome::Decline); }, true,
         false},
        {"store unreachable",
         [](service::Service& s) {
             s.addFault({"/store/purchase", Fault::Kind::Drop, "", 500, 0, -1});
         },
         true, false},
        {"unsigned receipt",
         [](service::Service& s) { s.setStoreOutcome(kCats, service::StoreOutcome::UnsignedReceipt); }, true, true},
    };
    startWithUserData();
    openStore();
    ASSERT_TRUE(productsArrived());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first returns the prompt, faults and store outcome to their defaults, so only
        // its own arrange changes anything.
        services::Device::instance().setPromptPolicy(services::Prompt::Purchase, services::PromptPolicy::Grant);
        svc.clearFaults();
        svc.setStoreOutcome(kCats, service::StoreOutcome::Approve);
        // Five seconds on the clock so an earlier case's notice does not count as this one's.
        loop().advance(5); // earlier notices close
        c.arrange(svc);
        auto pack = VelkoraStickerPackViewController::create(store_->packs()[1]);
        pack->setFeatureTabDelegate(container_);
        nav_->pushViewController(pack, false);
        window_->layoutIfNeeded();
        // Both counters are taken before the tap, so each case is judged only by what it added.
        const size_t updatesBefore = count("addPaidStickerPack");
        const size_t noticesBefore = noticesShown();
        bool updated = false;
        foundation::NotificationObserver o(kVelkoraNotificationStickersProductUpdated, nullptr,
                                           [&](const foundation::Notification&) { updated = true; });
        pack->actionClicked(nullptr);
        EXPECT_EQ(pack->actionButton()->currentTitle(), "");
        // The product-updated notice marks the end of the purchase, whichever way it ended.
        ASSERT_TRUE(waitAdvancing([&] { return updated; }, 30));
        ASSERT_TRUE(settle());
        EXPECT_EQ(count("addPaidStickerPack") - updatesBefore, c.signedButRefused ? 1u : 0u);
        EXPECT_TRUE(svc.userStickerPackIds(kDemo, userId_).empty());
        EXPECT_TRUE(addedIds_.empty());
        EXPECT_EQ(pack->actionButton()->currentTitle(), "$0.99");
        EXPECT_EQ(noticesShown() - noticesBefore, c.toast ? 1u : 0u);
        // Failed purchases must also be finished in the store, not left to come back.
        EXPECT_TRUE(waitFor([&] { return unfinishedInStore().empty(); }));
        nav_->popViewController(false);
        window_->layoutIfNeeded();
        // After popping back, the store row shows the same price as the pack screen.
        EXPECT_EQ(buttonTitle(1), "$0.99");
    }
    EXPECT_TRUE(svc.purchases(kDemo).empty());
}

// The notice showing now, or null.
std::shared_ptr<VelkoraDefaultNotificationPopupView> noticeShowing() {
    // Depth-first through every subview; the first popup that is not hidden wins, and hidden ones
    // are passed over while their subviews are still searched.
    std::function<std::shared_ptr<VelkoraDefaultNotificationPopupView>(const ui::View&)> find =
        [&](const ui::View& v) -> std::shared_ptr<VelkoraDefaultNotificationPopupView> {
        for (const auto& sub : v.subviews()) {
            if (auto toast = std::dynamic_pointer_cast<VelkoraDefaultNotificationPopupView>(sub))
                if (!toast->isHidden()) return toast;
            if (auto inner = find(*sub)) return inner;
        }
        return nullptr;
    };
    // Only windows that are not hidden are searched.
    for (const auto& w : ui::Application::instance().windows())
        if (!w->isHidden())
            if (auto toast = find(*w)) return toast;
    return nullptr;
}

// A purchase the store refuses says why and that nothing was charged, in a notice that shows its whole
// text and stays long enough to read it.
TEST_F(StoreScreenTest, ARefusedPurchaseSaysWhyInAWholeNoticeThatStaysToBeRead) {
    // The profile is saved so each case can start from it and the test can put it back at the end.
    const services::DeviceProfile original = services::Device::instance().profile();
    struct Case {
        const char* name;
        std::function<void(service::Service&)> arrange;
        std::string message;
    } cases[] = {
        {"purchases not allowed",
         [](service::Service&) {
             services::Device::instance().update([](services::DeviceProfile& p) { p.canMakePayments = false; });
         },
         "Purchases are not allowed on this device, so nothing was bought and nothing was charged."},
        {"no store account",
         [](service::Service&) {
             services::Device::instance().update([](services::DeviceProfile& p) { p.storeAccount.reset(); });
         },
         "No store account is signed in on this device, so nothing was bought and nothing was charged. Sign in to "
         "the store in the device's settings, then try again."},
        {"declined", [](service::Service& s) { s.setStoreOutcome(kCats, service::StoreOutcome::Decline); },
         "The store declined the payment, so nothing was bought and nothing was charged."},
    };
    startWithUserData();
    openStore();
    ASSERT_TRUE(productsArrived());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole profile is put back before each case, undoing the previous case's change to
        // payments or account.
        services::Device::instance().update([&](services::DeviceProfile& p) { p = original; });
        svc.setStoreOutcome(kCats, service::StoreOutcome::Approve);
        // Thirty seconds close any notice still up from the previous case, so the next one found
        // is this case's.
        loop().advance(30); // earlier notices close
        ASSERT_FALSE(noticeShowing());
        c.arrange(svc);
        ASSERT_NO_FATAL_FAILURE(tapView(*row(1)->actionButton()));
        ASSERT_TRUE(waitAdvancing([&] { return noticeShowing() != nullptr; }, 30));
        auto notice = noticeShowing();
        const auto& label = *notice->titleLabel();
        EXPECT_EQ(label.text(), c.message);
        // Every line of it is inside the label and the card: nothing is cut off.
        const double needed = ui::measureLabel(label, {label.frame().width(), 10000}).height;
        EXPECT_LE(needed, label.frame().height() + 0.5);
        EXPECT_LE(label.frame().maxY(), notice->toplevelView()->bounds().height() + 0.5);
        // About fifteen characters a second, and some to notice it.
        loop().advance(static_cast<double>(c.message.size()) / 15.0);
        EXPECT_EQ(noticeShowing(), notice) << "gone before it could be read";
        // Three seconds more and it is gone.
        loop().advance(3);
        EXPECT_FALSE(noticeShowing());
        ASSERT_TRUE(settle());
        EXPECT_EQ(buttonTitle(1), "$0.99");
    }
    services::Device::instance().update([&](services::DeviceProfile& p) { p = original; });
    EXPECT_TRUE(svc.purchases(kDemo).empty());
}

TEST_F(StoreScreenTest, APurchaseIsNeverLostWhateverHappensToItsReceipt) {
    struct Case {
        const char* name;
        Fault fault;
        bool needsPoll;
    } cases[] = {
        {"dropped before running", {"addPaidStickerPack", Fault::Kind::Drop, "", 500, 0, 6}, true},
        {"dropped after running", {"addPaidStickerPack", Fault::Kind::RunThenDrop, "", 500, 0, 1}, false},
        {"HTTP 500", {"addPaidStickerPack", Fault::Kind::HttpStatus, "", 500, 0, 1}, true},
        {"asked to retry",
         {"addPaidStickerPack", Fault::Kind::Answer,
          R"({"success":false,"retry":true,"productId":"com.velkora.demo.stickers.spacecats","packId":2})", 500, 0, 1},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a user of its own with a store account of its own.
        const std::string account = std::string("buyer-") + std::to_string(&c - cases) + "@store.example";
        services::Device::instance().update([&](services::DeviceProfile& p) { p.storeAccount = account; });
        // Every singleton and the payment queue start over, and a new log capture replaces the old
        // one so logged() cannot match an earlier case's lines.
        VelkoraServerClientAgent::resetForTests();
        VelkoraAgentInternal::resetForTests();
        VelkoraStickerPackStatusManager::resetForTests();
        VelkoraStickersIAPServerManager::resetForTests();
        VelkoraStickersIAPHelper::resetForTests();
        services::PaymentQueue::defaultQueue().resetForTests();
        addedIds_.clear();
        capture_.reset();
        capture_ = std::make_unique<foundation::Log::Capture>();
        startWithUserData();
        // A new user's record: none of the packs an earlier case's user got.
        record()->setStickerPacksMap(VelkoraUserInfo::StickerPacksMap{});
        openStore();
        // Taken before the fault is added, so the count below is judged by this case alone.
        const size_t purchasesBefore = svc.purchases(kDemo).size();
        svc.addFault(c.fault);
        buyFromRow();
        // Either the receipt went through, or it waits, unfinished, for the service to answer a poll again.
        ASSERT_TRUE(waitAdvancing(
            [&] {
                // The wait ends when the pack was added or when the log shows the service did not
                // take the receipt.
                return !addedIds_.empty() || logged("Velkora (W) - Stickers IAP: the service did not take") ||
                       logged("failed validation of receipt");
            },
            30));
        ASSERT_TRUE(settle());
        // In these cases the receipt was not taken: no pack yet, and the store transaction stays
        // unfinished for the next poll.
        if (c.needsPoll) {
            EXPECT_TRUE(addedIds_.empty());
            EXPECT_EQ(unfinishedInStore().size(), 1u);
        }
        // A poll sends the waiting receipt again; in the dropped-after-running case the pack is
        // already there.
        VelkoraServerApi::updateNow();
        ASSERT_TRUE(waitAdvancing([&] { return !addedIds_.empty(); }, 60));
        ASSERT_TRUE(settle());
        EXPECT_EQ(addedIds_, std::vector<int32_t>{kPaidPack});
        // However many times the receipt was sent, the service records one purchase.
        EXPECT_EQ(svc.purchases(kDemo).size(), purchasesBefore + 1) << "one purchase recorded, however often sent";
        EXPECT_EQ(svc.userStickerPackIds(kDemo, userId_), std::vector<int64_t>{kPaidPack});
        EXPECT_TRUE(waitFor([&] { return unfinishedInStore().empty(); }));
        svc.clearFaults();
    }
}

TEST_F(StoreScreenTest, AnUnfinishedPurchaseIsGrantedAfterARestartWithoutOpeningTheStore) {
    startWithUserData();
    openStore();
    // The service answers the first paid-pack request with an error code, so the receipt is not
    // taken and the transaction stays open.
    svc.addFault({"addPaidStickerPack", Fault::Kind::ErrorCode, "SERVICE_DOWN", 500, 0, 1});
    buyFromRow();
    ASSERT_TRUE(waitFor([&] { return count("addPaidStickerPack") == 1; }));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(addedIds_.empty());
    ASSERT_EQ(unfinishedInStore().size(), 1u);

    // A restart: the kit's singletons and the device's queue start over; the record and the service stay.
    nav_.reset();
    window_.reset();
    store_.reset();
    VelkoraStickerPackStatusManager::resetForTests();
    VelkoraStickersIAPServerManager::resetForTests();
    VelkoraStickersIAPHelper::resetForTests();
    services::PaymentQueue::defaultQueue().resetForTests();
    // Cleared so the counts below show only requests made after the restart.
    svc.clearRequests();
    // Only the start-up duties run; the store screen is never opened, yet the open transaction is
    // found and sent again.
    VelkoraScreenRegistry::instance().runUserDataDuties();
    ASSERT_TRUE(waitAdvancing([&] { return !addedIds_.empty(); }, 30));
    ASSERT_TRUE(settle());
    // One store list and one paid-pack request after the restart.
    EXPECT_EQ(count("getStickerStore"), 1u);
    EXPECT_EQ(count("addPaidStickerPack"), 1u);
    EXPECT_EQ(addedIds_, std::vector<int32_t>{kPaidPack});
    EXPECT_EQ(svc.userStickerPackIds(kDemo, userId_), std::vector<int64_t>{kPaidPack});
    EXPECT_TRUE(waitFor([&] { return unfinishedInStore().empty(); }));
}

TEST_F(StoreScreenTest, RestoresBringOwnedPacksBackAndRefuseOthersPurchases) {
    startWithUserData();
    openStore();
    buyFromRow();
    ASSERT_TRUE(waitFor([&] { return !addedIds_.empty(); }));
    ASSERT_TRUE(settle());

    // A fresh record: the owned pack comes back through the restore.
    record()->setStickerPacksMap(VelkoraUserInfo::StickerPacksMap{});
    // With the record and the statuses emptied, the pack can only come back through the restore.
    VelkoraStickerPackStatusManager::resetForTests();
    addedIds_.clear();
    // Row 3 is the restore row, after the three packs.
    row(3)->restoreClicked(nullptr);
    EXPECT_TRUE(store_->activityIndicator()->isAnimating());
    ASSERT_TRUE(waitFor([&] { return !addedIds_.empty() && !store_->activityIndicator()->isAnimating(); }));
    ASSERT_TRUE(settle());
    // A restore sends the pack as a plain add, once.
    EXPECT_EQ(count("addStickerPack"), 1u);
    EXPECT_TRUE(record()->stickerPacksMap()->count(kPaidPack));
    EXPECT_EQ(buttonTitle(1), "Installed");

    // Restored again while the record has it: finished here, nothing asked.
    bool emptyList = false;
    foundation::NotificationObserver o(kVelkoraNotificationStickersProductUpdated, nullptr,
                                       [&](const foundation::Notification& n) {
                                           // The restore's notice lists failed transactions; an
                                           // empty list means it ended with nothing failed.
                                           const auto* l = n.userInfo["failedTransactions"].asArray();
                                           emptyList = l && l->empty();
                                       });
    row(3)->restoreClicked(nullptr);
    ASSERT_TRUE(waitFor([&] { return emptyList && !store_->activityIndicator()->isAnimating(); }));
    ASSERT_TRUE(settle());
    // Still one add: the second restore finds the pack already in the record and finishes without
    // a request.
    EXPECT_EQ(count("addStickerPack"), 1u);
    EXPECT_TRUE(waitFor([&] { return unfinishedInStore().empty(); }));
}

TEST_F(StoreScreenTest, SomeoneElsesPurchaseIsRefusedAndNothingToRestoreStopsTheIndicator) {
    // The service holds a receipt for the paid product signed for another store account, which is
    // also the device's account.
    svc.signStoreReceipt(kCats, "T-other", "other@store.example");
    services::Device::instance().update([](services::DeviceProfile& p) { p.storeAccount = "other@store.example"; });
    startWithUserData();
    openStore();
    ASSERT_TRUE(productsArrived());
    row(3)->restoreClicked(nullptr);
    // The restore sends that receipt once; the wait also needs the spinner to stop.
    ASSERT_TRUE(waitFor([&] { return count("addStickerPack") == 1 && !store_->activityIndicator()->isAnimating(); }));
    ASSERT_TRUE(settle());
    settleScreen();
    // The service refuses it: the user gets no pack and the row keeps its price.
    EXPECT_TRUE(svc.userStickerPackIds(kDemo, userId_).empty());
    EXPECT_EQ(buttonTitle(1), "$0.99");
    EXPECT_TRUE(waitFor([&] { return unfinishedInStore().empty(); }));

    // An account with nothing to restore: the spinner starts and stops with no request.
    services::Device::instance().update([](services::DeviceProfile& p) { p.storeAccount = "nobody@store.example"; });
    row(3)->restoreClicked(nullptr);
    EXPECT_TRUE(store_->activityIndicator()->isAnimating());
    ASSERT_TRUE(waitFor([&] { return !store_->activityIndicator()->isAnimating(); }));
    EXPECT_EQ(count("addStickerPack"), 1u);
}

TEST_F(StoreScreenTest, ThePackScreenFillsItsGridFromThePackAndShowsItsState) {
    startWithUserData();
    openStore();
    auto doodles = store_->packs()[kDoodles - 1];
    // Without stickers the pack screen must ask the service for the pack before its grid can fill.
    doodles->mutableStickers().clear(); // a store entry without stickers: empty until the pack answers
    auto pack = VelkoraStickerPackViewController::create(doodles);
    pack->setFeatureTabDelegate(container_);
    nav_->pushViewController(pack, false);
    window_->layoutIfNeeded();
    EXPECT_EQ(pack->stickersView()->numberOfItemsInSection(0), 0);
    EXPECT_TRUE(pack->activityIndicator()->isAnimating());
    // One pack request fills the grid with thirteen stickers and stops the spinner.
    ASSERT_TRUE(waitFor([&] { return count("getStickerPack") == 1; }) && settle());
    settleScreen();
    EXPECT_EQ(pack->stickersView()->numberOfItemsInSection(0), 13);
    EXPECT_FALSE(pack->activityIndicator()->isAnimating());
    EXPECT_EQ(pack->actionButton()->currentTitle(), "Free");
    ASSERT_TRUE(picturesLoaded());
    // The header and the grid reach the screen's right edge.
    window_->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(pack->stickersView()->frame().size.width, window_->bounds().size.width);
    EXPECT_DOUBLE_EQ(pack->actionButton()->superview()->frame().size.width, window_->bounds().size.width);
    expectLooksLike("pack_screen");

    // The add goes from the pack screen; its button ends Installed, selected and disabled, as the
    // store row does.
    pack->actionClicked(nullptr);
    ASSERT_TRUE(waitFor([&] { return !addedIds_.empty(); }) && settle());
    EXPECT_EQ(pack->actionButton()->currentTitle(), "Installed");
    EXPECT_TRUE(pack->actionButton()->isSelected());
    EXPECT_FALSE(pack->actionButton()->isEnabled());

    // The long subtitle of the paid pack moves the header's bottom under the subtitle.
    auto cats = VelkoraStickerPackViewController::create(store_->packs()[kPaidPack - 1]);
    cats->setFeatureTabDelegate(container_);
    // The pack request fails once with an error code: the spinner stops and a single notice shows.
    svc.addFault({"getStickerPack", Fault::Kind::ErrorCode, "SERVICE_DOWN", 500, 0, 1});
    nav_->pushViewController(cats, false);
    window_->layoutIfNeeded();
    ASSERT_TRUE(waitFor([&] { return !cats->activityIndicator()->isAnimating(); }));
    EXPECT_EQ(noticesShown(), 1u);
    // A priority of 800 puts the header's bottom under the paid pack's long subtitle.
    EXPECT_EQ(cats->headerViewBottonSpaceToSubtitleConstraint()->priority(), 800);
    VelkoraServerApi::updateNow();
    // Three pack requests in all: the doodles pack, the failed one, and the one the poll brings.
    ASSERT_TRUE(waitFor([&] { return count("getStickerPack") == 3; }) && settle());
}

// Without the row's interface file no row can be drawn: the rows take no room, and no height is negative.
TEST_F(StoreScreenTest, WithoutTheRowsInterfaceFileRowsTakeNoRoom) {
    // Hides the row's interface file while this object exists, so no row can be made.
    ScratchInterfaces files({"VelkoraStickerStoreCell"});
    openStore();
    ASSERT_TRUE(store_->packTable());
    EXPECT_EQ(store_->heightForRowAtIndexPath(*store_->packTable(), ui::IndexPath::of(0, 0)), 0);
}

} // namespace velkora::testing
