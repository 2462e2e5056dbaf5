// The profile and user-list screens against velkora-service: a fresh kit and service per test, a session
// started for a new user whose data the kit holds, the kit's interface files and classes, the screens
// registered, and a host window with a navigation stack to push them on. Everything runs on the test clock.
#pragma once

#include "data/VelkoraAppData.h"
#include "server/ServerClientFixture.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "support/ScreenFixture.h"
#include "support/Toasts.h"

namespace velkora::testing {

class ProfilesTest : public ScreenFixture<ServerClientTest> {
protected:
    // A session for a new user, with a name so the user counts as signed in, and the kit holding that
    // user's data as the service answers it.
    void startSignedIn(const std::string& firstName = "Vera", const std::string& lastName = "Viewer") {
        startNewUser();
        me_ = *VelkoraServerClientAgent::instance().userId();
        loadMyData();
        auto me = VelkoraAgentInternal::instance().velkoraUser();
        me->setFirstName(firstName);
        me->setLastName(lastName);
        auto caller = std::make_shared<Caller>();
        VelkoraServerApi::setUserData(me, Caller::of(caller));
        ASSERT_TRUE(waitFor([&] { return !caller->answers.empty() || !caller->errors.empty(); }));
        ASSERT_TRUE(settle());
        holdApplicationData();
    }
    // The application's name and colour, as the session's start leaves them before any screen opens.
    static void holdApplicationData() {
        auto data = VelkoraAgentInternal::instance().appData();
        if (!data) {
            data = std::make_shared<VelkoraAppData>();
            VelkoraAgentInternal::instance().setAppData(data);
        }
        if (data->appName().value_or("").empty()) data->setAppName(std::string("Velkora Demo"));
        if (data->leadingColor() == 0) data->setLeadingColor(0x1F6FC5);
    }

    std::string me_;
};

} // namespace velkora::testing
