// The sidebar's header after the account on the device changes through the host's calls: it shows the
// account now on the device at once, before the service has answered about it, and an answer about an
// account the device has left since changes nothing.
#include <gtest/gtest.h>

#include "JourneyFixture.h"
#include "support/AccountMoves.h"
#include "velkora/VelkoraUser.h"

namespace velkora::testing {
namespace {

class HeaderAccount : public JourneyTest {
protected:
    static std::string me() { return VelkoraServerClientAgent::instance().userId().value_or(""); }
    std::string headerName() const {
        const auto& label = sidebarVC()->panelView()->nameLabel();
        return label ? label->text() : "(no label)";
    }
    // A host call whose answer is not waited for.
    static void logOutNow() {
        VelkoraUser::logout([](std::shared_ptr<VelkoraUser>, bool) {});
    }
};

TEST_F(HeaderAccount, ASignOutShowsTheGuestAtOnceAndALateAnswerAboutTheAccountLeftChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
    ASSERT_TRUE(settle());
    sidebarVC()->openPanel();
    loop().advance(1);
    ASSERT_EQ(headerName(), "Nora N.");
    // The service is slow to answer about the account now on the device.
    svc.addFault({"getUserData", service::Fault::Kind::Delay, "", 0, 30, 1});
    logOutNow();
    loop().runUntil([] { return false; }, 0.5);
    loop().advance(0.5);
    EXPECT_NE(headerName(), "Nora N.") << "the header still shows the account the device left";
    EXPECT_TRUE(agent().velkoraUser() && agent().velkoraUser()->isAnonymous());
    EXPECT_EQ(agent().velkoraUser()->userId(), agent().userInfo()->userId());
    svc.releaseDelays();
    ASSERT_TRUE(settle());

    // Nora logs in again, and out again before the service answered about her: her late answer does not
    // bring her back to the header of the guest now on the device.
    const std::string guest = me();
    svc.addFault({"getUserData", service::Fault::Kind::Delay, "", 0, 30, 1});
    VelkoraUser::loginWithEmail("nora@example.org", "secret1", [](std::shared_ptr<VelkoraUser>, bool) {});
    ASSERT_TRUE(waitFor([&] { return me() != guest && !svc.requestsFor("getUserData").empty(); }));
    svc.clearRequests();
    logOutNow();
    ASSERT_TRUE(waitFor([&] { return me() == guest; }));
    svc.releaseDelays();
    ASSERT_TRUE(settle());
    loop().advance(1);
    EXPECT_NE(headerName(), "Nora N.");
    EXPECT_TRUE(agent().velkoraUser()->isAnonymous()) << "the late answer about Nora took the guest's place";
}

} // namespace
} // namespace velkora::testing
