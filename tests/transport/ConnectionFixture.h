// A URL connection test's world: velkora-service over loopback HTTPS, trusted through its own CA, and the
// main loop on its test clock.
#pragma once

#include <gtest/gtest.h>

#include <velkora_service/Service.h>

#include "platform/foundation/NetworkReachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"

namespace velkora::testing {

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(svc.start());
        foundation::UrlConnection::setCaFile(svc.caFile());
        loop().useTestClock();
    }
    void TearDown() override {
        loop().reset();
        foundation::UrlConnection::closeIdleConnections();
        foundation::NetworkReachability::setProvider(nullptr);
        foundation::UrlConnection::setCaFile("");
    }
    static foundation::RunLoop& loop() { return foundation::RunLoop::main(); }

    velkora::service::Service svc;
};

} // namespace velkora::testing
