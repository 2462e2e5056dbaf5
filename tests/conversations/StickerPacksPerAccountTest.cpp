// Sticker packs belong to the account that added them: after a sign-out the device's own user sees the
// pack Ann added as free again, and its keyboard offers no tab of it, as the service gave it nothing.
#include "conversations/StickerFixture.h"
#include "conversations/VelkoraStickerStoreViewController.h"
#include "conversations/VelkoraStickersIAPHelper.h"
#include "velkora/VelkoraUser.h"
#include "shell/VelkoraResizeableButton.h"
#include "support/Taps.h"

namespace velkora::testing {
namespace {

// Adds nothing to the store screen fixture; the test needs its store screen, its list of added
// pack ids and its record helpers.
class StickerPacksPerAccountTest : public StickerStoreScreenTest {};

TEST_F(StickerPacksPerAccountTest, APackAddedByAnAccountIsNotTheNextUsers) {
    startWithUserData();
    // Before signing up, userId_ is the device's own user; it is kept to compare after the
    // sign-out.
    const std::string device = userId_;
    std::optional<bool> signedUp;
    VelkoraUser::signUpWithEmail("ann@x.org", "Ann Tester", "secret1",
                                 [&](const std::shared_ptr<VelkoraUser>&, bool ok) { signedUp = ok; });
    ASSERT_TRUE(waitAdvancing([&] { return signedUp.has_value(); }, 30));
    ASSERT_TRUE(*signedUp);
    ASSERT_TRUE(settle());
    // Signing up switches the record to Ann's user, whose id must differ from the device user's
    // for the checks below to mean anything.
    const std::string ann = VelkoraAgentInternal::instance().userInfo()->userId().value_or("");
    ASSERT_NE(ann, device);

    openStore();
    ASSERT_FALSE(store_->packs().empty());
    EXPECT_EQ(buttonTitle(0), "Free");
    ASSERT_NO_FATAL_FAILURE(tapView(*row(0)->actionButton()));
    ASSERT_TRUE(waitFor([&] { return !addedIds_.empty(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(buttonTitle(0), "Installed");
    EXPECT_EQ(svc.userStickerPackIds(kDemo, ann).size(), 1u);
    const int32_t pack = addedIds_[0];
    // The store is closed and the stack emptied before signing out, so the store reopened later is
    // built afresh.
    store_.reset();
    nav_->setViewControllers({}, false);

    std::optional<bool> out;
    VelkoraUser::logout([&](const std::shared_ptr<VelkoraUser>&, bool ok) { out = ok; });
    ASSERT_TRUE(waitAdvancing([&] { return out.has_value(); }, 60));
    ASSERT_TRUE(*out);
    ASSERT_TRUE(settle());
    // Two more seconds and a second settle let requests the sign-out started late finish before
    // the record is read.
    loop().advance(2);
    ASSERT_TRUE(settle());
    ASSERT_EQ(VelkoraAgentInternal::instance().userInfo()->userId().value_or(""), device);
    EXPECT_TRUE(svc.userStickerPackIds(kDemo, device).empty()) << "the service gave the device's user nothing";
    EXPECT_NE(VelkoraStickerPackStatusManager::instance().getStickerPackStatus(pack),
              VelkoraStickerPackStatusManager::kAdded)
        << "the signed-out device user holds Ann's pack";
    openStore();
    EXPECT_EQ(buttonTitle(0), "Free") << "the store shows the previous account's pack as the device user's";
    // A keyboard with no delegate, hosted by the store screen, used only for its tab ids.
    auto keyboard = VelkoraStickersKeyboardView::initFromNibWithVC(store_, {});
    const auto tabs = tabIds(*keyboard);
    EXPECT_EQ(std::count(tabs.begin(), tabs.end(), pack), 0) << "the keyboard offers Ann's pack";
}

} // namespace
} // namespace velkora::testing
