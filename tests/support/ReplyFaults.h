// The ways a reply goes wrong that every screen is put through: late, lost after the service stored what
// it was asked (the connection closes instead of answering), or failed by the service.
#pragma once

#include <string>

#include "velkora_service/Service.h"

namespace velkora::testing {

enum class ReplyCut { Late, Lost, Failed };

inline const char* replyCutName(ReplyCut cut) {
    switch (cut) {
    case ReplyCut::Late:
        return "late";
    case ReplyCut::Lost:
        return "lost after the service stored it";
    case ReplyCut::Failed:
        return "failed";
    }
    return "?";
}

// The fault that cuts the next `times` replies to `command` (-1: every one): a late one is held a minute,
// until the test lets the delays go.
inline service::Fault replyFault(const std::string& command, ReplyCut cut, int times = 1) {
    switch (cut) {
    case ReplyCut::Late:
        return {command, service::Fault::Kind::Delay, "", 200, 60, times};
    case ReplyCut::Lost:
        return {command, service::Fault::Kind::RunThenDrop, "", 200, 0, times};
    case ReplyCut::Failed:
        break;
    }
    return {command, service::Fault::Kind::HttpStatus, "", 503, 0, times};
}

} // namespace velkora::testing
