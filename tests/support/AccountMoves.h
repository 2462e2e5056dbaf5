// Moving the device from one account to another through the host's public calls, as a host application
// does it: an e-mail sign-up, an e-mail log-in, a log-out, each waited for until it answered.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "server/VelkoraServerClientAgent.h"
#include "velkora/VelkoraUser.h"

namespace velkora::testing::accounts {

// Runs one host call that answers through a completion; true when it answered success, once.
inline bool hostCall(const std::function<void(VelkoraUser::Completion)>& start) {
    auto calls = std::make_shared<int>(0);
    auto ok = std::make_shared<bool>(false);
    start([calls, ok](std::shared_ptr<VelkoraUser>, bool succeeded) {
        ++*calls;
        *ok = succeeded;
    });
    auto& loop = foundation::RunLoop::main();
    const bool answered = loop.runUntil([&] { return *calls > 0; }, 20) &&
                          loop.runUntil([] { return VelkoraServerClientAgent::instance().workingProtocolsWrappers().empty(); }, 20);
    loop.advance(0.5);
    loop.runUntil([] { return VelkoraServerClientAgent::instance().workingProtocolsWrappers().empty(); }, 20);
    return answered && *calls == 1 && *ok;
}

inline bool signUp(const std::string& email, const std::string& name, const std::string& password = "secret1") {
    return hostCall([&](VelkoraUser::Completion done) { VelkoraUser::signUpWithEmail(email, name, password, done); });
}

inline bool logIn(const std::string& email, const std::string& password = "secret1") {
    return hostCall([&](VelkoraUser::Completion done) { VelkoraUser::loginWithEmail(email, password, done); });
}

inline bool logOut() {
    return hostCall([](VelkoraUser::Completion done) { VelkoraUser::logout(done); });
}

} // namespace velkora::testing::accounts
