// The Facebook friends list opened from the network chooser before the person has logged in to
// Facebook: the log-in the list starts is finished by the person's tap on the prompt, and the friends who
// use the application then fill the list; a refused log-in ends the list's wait.
#include "FriendsFixture.h"
#include "data/VelkoraAppSettings.h"
#include "people/VelkoraFindFriendsSelctionViewController.h"
#include "people/VelkoraUserListViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/services/facebook/Session.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableViewCell.h"
#include "support/Taps.h"
#include "support/VisibleTexts.h"

namespace facebook_friends_list_test {

using namespace velkora;
using namespace velkora::testing;

class FacebookFriendsListTest : public FriendsTest {
protected:
    void TearDown() override {
        foundation::Bundle::main().setInfoDictionary({});
        VelkoraAppSettings::instance().retreiveFBAppIdFromPlist();
        FriendsTest::TearDown();
    }
    // Dana's Facebook friends, three of whom use the application; the host names its Facebook application
    // and the device asks before logging in to Facebook.
    void prepare() {
        start(friendsConfiguration());
        loadMyData();
        signIn();
        danaHasFacebookFriendsUsingTheApp(7200000000);
        using foundation::Array;
        using foundation::Dictionary;
        foundation::Bundle::main().setInfoDictionary(foundation::Value(Dictionary{
            {"CFBundleURLTypes",
             Array{Dictionary{{"CFBundleURLSchemes", Array{"fb" + std::string(kFacebookAppId)}}}}}}));
        VelkoraAppSettings::instance().retreiveFBAppIdFromPlist();
        services::Device::instance().setPromptPolicy(services::Prompt::FacebookLogin, services::PromptPolicy::Ask);
        ASSERT_FALSE(services::facebook::Session::activeSession() &&
                     services::facebook::Session::activeSession()->isOpen());
    }
    // The chooser shown, and its Facebook row tapped: the list it opens, its log-in prompt on screen.
    std::shared_ptr<VelkoraUserListViewController> openFacebookFriends() {
        auto chooser = VelkoraFindFriendsSelctionViewController::create();
        show(chooser);
        EXPECT_TRUE(chooser->optionsTable());
        if (!chooser->optionsTable()) return nullptr;
        host->layoutIfNeeded();
        auto row = chooser->optionsTable()->cellForRowAtIndexPath(ui::IndexPath::of(0, 0));
        EXPECT_TRUE(row && row->textLabel()->text() == "Facebook Friends");
        if (!row) return nullptr;
        tapView(*row);
        loop().advance(1);
        auto list = std::dynamic_pointer_cast<VelkoraUserListViewController>(top());
        EXPECT_TRUE(list) << "the row opened no list";
        EXPECT_TRUE(waitAdvancing([] {
            auto alert = services::Device::instance().promptAlert(services::Prompt::FacebookLogin);
            return alert && alert->isVisible();
        })) << "the list started no log-in";
        return list;
    }
    // The person's tap on the log-in prompt's button (1 allows, 0 refuses).
    static void answerLogIn(int button) {
        auto alert = services::Device::instance().promptAlert(services::Prompt::FacebookLogin);
        ASSERT_TRUE(alert && alert->buttons().size() == 2u);
        ASSERT_NO_FATAL_FAILURE(tapView(*alert->buttons()[static_cast<size_t>(button)]));
    }
    static bool shows(VelkoraUserListViewController& list, const std::string& text) {
        return showsText(*list.view(), text);
    }
};

TEST_F(FacebookFriendsListTest, OpenedBeforeTheLogInFillsWithTheFriendsOnceThePersonLogsIn) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    auto list = openFacebookFriends();
    ASSERT_TRUE(list);
    ASSERT_NO_FATAL_FAILURE(answerLogIn(1));
    ASSERT_TRUE(waitAdvancing([&] {
        host->layoutIfNeeded();
        return shows(*list, "Graph0 U.") && shows(*list, "Graph1 U.") && shows(*list, "Graph2 U.");
    })) << ::testing::PrintToString(visibleTexts(*list->view()));
    EXPECT_EQ(svc.requestsFor("getSocialNetworkFriends").size(), 1u);
    EXPECT_FALSE(shows(*list, "None of your friends are here yet."));
}

TEST_F(FacebookFriendsListTest, ARefusedLogInEndsTheListsWait) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    auto list = openFacebookFriends();
    ASSERT_TRUE(list);
    ASSERT_NO_FATAL_FAILURE(answerLogIn(0));
    drain();
    loop().advance(1);
    drain();
    dismissMessages();
    host->layoutIfNeeded();
    EXPECT_TRUE(svc.requestsFor("getSocialNetworkFriends").empty());
    // The list no longer waits: it says it has nobody to show.
    EXPECT_TRUE(shows(*list, "None of your friends are here yet."))
        << ::testing::PrintToString(visibleTexts(*list->view()));
}

} // namespace facebook_friends_list_test
