// A fixture with the network's reachability in the test's hands: the device goes offline and comes back
// when the test says.
#pragma once

#include <memory>

#include "platform/foundation/NetworkReachability.h"
#include "platform/foundation/RunLoop.h"
#include "server/utils/VelkoraReachability.h"

namespace velkora::testing {

template <class Fixture> class ReachabilityInHand : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        provider_ = std::make_shared<foundation::TestReachabilityProvider>();
        foundation::NetworkReachability::setProvider(provider_);
        VelkoraReachabilityManager::resetForTests();
    }
    void TearDown() override {
        Fixture::TearDown();
        VelkoraReachabilityManager::resetForTests();
        foundation::NetworkReachability::setProvider(nullptr);
    }
    void networkGoes(bool reachable) {
        provider_->setReachable(reachable);
        foundation::RunLoop::main().advance(0);
    }
    std::shared_ptr<foundation::TestReachabilityProvider> provider_;
};

} // namespace velkora::testing
