#include "session/VelkoraAccountWatch.h"

#include <string_view>

#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUserInternal.h"
#include "session/VelkoraAgentInternal.h"

namespace velkora {

VelkoraAccountWatch::VelkoraAccountWatch(std::function<void()> changed)
    : changed_(std::move(changed)), account_(currentAccount()) {
    auto check = [this](const foundation::Notification&) { this->check(); };
    reset_ = foundation::NotificationObserver("VelkoraDidResetUser", nullptr, check);
    signin_ = foundation::NotificationObserver("VelkoraUserSigninChanged", nullptr, check);
    userData_ = foundation::NotificationObserver("VelkoraUserDataReceived", nullptr, check);
}

std::string VelkoraAccountWatch::currentAccount() {
    auto& agent = VelkoraAgentInternal::instance();
    auto info = agent.userInfo();
    auto user = agent.velkoraUser();
    std::string account = info && info->userId() ? *info->userId() : std::string();
    // The user object may still be the previous account's for a moment after the record moved on: only
    // the same user's object tells whether the account has a name.
    if (user && user->userId() && *user->userId() == account) account += user->isAnonymous() ? "|anonymous" : "|named";
    return account;
}

namespace {

std::string_view idPart(std::string_view account) {
    return account.substr(0, account.find('|'));
}

} // namespace

std::string VelkoraAccountWatch::currentUserId() {
    return std::string(idPart(currentAccount()));
}

void VelkoraAccountWatch::check() {
    auto now = currentAccount();
    if (now == account_) return;
    // The user's object arriving for the first time at the start is no change of account: the screen drew
    // what the start gave it. After a change it is the rest of that change (whether the account now
    // signed in has a name), and the screen hears it.
    const bool startCompleting =
        !changedOnce_ && idPart(now) == idPart(account_) && account_.find('|') == std::string::npos;
    account_ = std::move(now);
    if (startCompleting) return;
    changedOnce_ = true;
    if (changed_) changed_();
}

} // namespace velkora
