// A free pack's add, a paid pack's payment or a restore that the network failed is not tried again by
// itself: its notice says what did not happen and that it is the person's to try again, never that it goes
// once the network is back, and the store's row shows the pack as the service has it.
#include "StickerFixture.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/TableView.h"
#include "support/Taps.h"
#include "support/Toasts.h"

namespace velkora::testing {
namespace {

using service::Fault;

class StickerFailureWordsTest : public StickerStoreScreenTest {
protected:
    // The row that offers the restore.
    std::shared_ptr<VelkoraStickerStoreCell> restoreRow() {
        for (int i = 0; i < store_->packTable()->numberOfRowsInSection(0); ++i)
            if (auto r = row(i); r && r->restoreProductsButton() && !r->restoreProductsButton()->isHidden()) return r;
        return nullptr;
    }
    size_t packSends() { return count("addStickerPack") + count("addPaidStickerPack"); }
};

} // namespace

TEST_F(StickerFailureWordsTest, WhatTheNetworkFailedSaysItIsThePersonsToTryAgainAndNothingLooksOwned) {
    constexpr int32_t kFreePack = 1;
    struct Case {
        const char* name;
        const char* failing;
        enum { FreeRow, PaidRow, Restore } tap;
        const char* notice;
    } cases[] = {
        {"a free pack's add", "addStickerPack", Case::FreeRow,
         "There is no network connection, so the sticker pack was not added. Try again when the network is back."},
        {"a paid pack's payment", "/store/purchase", Case::PaidRow,
         "The store could not be reached, so nothing was bought and nothing was charged. Try again when the "
         "network is back."},
        {"a restore", "/store/restore", Case::Restore,
         "The store could not be reached, so nothing was restored. Try again when the network is back."},
    };
    startWithUserData();
    openStore();
    ASSERT_TRUE(productsArrived());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        svc.addFault({c.failing, Fault::Kind::Drop, "", 500, 0, -1});
        auto button = c.tap == Case::FreeRow  ? row(0)->actionButton()
                      : c.tap == Case::PaidRow ? row(1)->actionButton()
                                               : (restoreRow() ? restoreRow()->restoreProductsButton() : nullptr);
        ASSERT_TRUE(button && button->window());
        ASSERT_NO_FATAL_FAILURE(tapView(*button));
        EXPECT_EQ(toastWithin(
                      [&] {
                          loop().runUntil([] { return false; }, 0.2);
                          loop().advance(1);
                      },
                      120),
                  c.notice);
        // The network is back: nothing of it goes by itself, and nothing looks owned.
        const size_t sendsBefore = packSends();
        svc.clearFaults();
        for (int i = 0; i < 30; ++i)
            loop().advance(1);
        ASSERT_TRUE(settle());
        EXPECT_EQ(packSends(), sendsBefore) << "sent again by itself";
        EXPECT_TRUE(svc.userStickerPackIds(kDemo, userId_).empty());
        EXPECT_FALSE(record()->stickerPacksMap() && record()->stickerPacksMap()->count(kFreePack));
        EXPECT_EQ(buttonTitle(0), "Free");
        EXPECT_EQ(buttonTitle(1), "$0.99");
        EXPECT_FALSE(store_->activityIndicator()->isAnimating()) << "the store spins for ever";
        loop().advance(10); // the notice closes
    }
}

} // namespace velkora::testing
