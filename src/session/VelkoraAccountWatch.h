// Follows who is signed in, for a screen or a record that shows or keeps something of the account. The
// kit announces a change of account in more than one way ("VelkoraDidResetUser" when the record moves to
// another user id, "VelkoraUserSigninChanged" once the change is complete, "VelkoraUserDataReceived" when
// the user's own data catches up after a sign-out); the watch hears all three and calls back once for each
// change it sees, whichever came first, and never for a repeat of what it already saw.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"

namespace velkora {

class VelkoraAccountWatch {
public:
    // A watch for a screen: `changed` runs on the screen while it lives.
    template <class Screen>
    static std::unique_ptr<VelkoraAccountWatch> forScreen(const std::shared_ptr<Screen>& screen,
                                                           void (Screen::*changed)()) {
        std::weak_ptr<Screen> weak = screen;
        return std::make_unique<VelkoraAccountWatch>([weak, changed] {
            if (auto s = weak.lock()) ((*s).*changed)();
        });
    }
    // `changed` runs on the main run loop, after the record and the user object say who is signed in now.
    explicit VelkoraAccountWatch(std::function<void()> changed);
    // The observers hold the watch's address.
    VelkoraAccountWatch(const VelkoraAccountWatch&) = delete;
    VelkoraAccountWatch& operator=(const VelkoraAccountWatch&) = delete;

    // Who is signed in, as one text: the record's user id and whether that user is signed in under a name.
    static std::string currentAccount();
    // The record's user id alone. A reply asked for under another id speaks of that account (people near
    // it, the account now signed in among them), not of this one.
    static std::string currentUserId();
    // The account this watch last saw.
    const std::string& account() const { return account_; }
    // Takes the current account as seen, so that a change already handled does not call back.
    void seen() { account_ = currentAccount(); }

private:
    void check();

    std::function<void()> changed_;
    std::string account_;
    bool changedOnce_ = false;
    foundation::NotificationObserver reset_, signin_, userData_;
};

} // namespace velkora
