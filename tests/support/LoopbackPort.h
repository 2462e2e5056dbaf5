// A loopback port where nothing listens, for tests of a kit pointed at a service it cannot reach.
#pragma once

#include "velkora_service/ClosedPort.h"

namespace velkora::testing {

using service::closedLoopbackPort;

} // namespace velkora::testing
