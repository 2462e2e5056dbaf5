// Every feature screen of the kit and the places it opens from: the sidebar's menu (a row or a header
// control), the host's stack under the kit's bar or the host's own, the kit's stack presented over the
// host, and by name from another screen of the kit. The journeys and the interruption suite both run over
// this one table; each adds what a person does on a screen by the feature's name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "session/VelkoraAgentInternal.h"
#include "shell/VelkoraViewController.h"
#include "velkora/Velkora.h"

namespace velkora::testing {

enum class Place { Sidebar, HostStackKitBar, HostStackHostBar, KitStack, ByName };

inline const char* placeName(Place p) {
    switch (p) {
    case Place::Sidebar:
        return "Sidebar";
    case Place::HostStackKitBar:
        return "HostStackKitBar";
    case Place::HostStackHostBar:
        return "HostStackHostBar";
    case Place::KitStack:
        return "KitStack";
    case Place::ByName:
        return "ByName";
    }
    return "?";
}

// Whom or what a screen is opened for: the other person of the test, and the chat room's topic.
struct FeatureSubjects {
    std::string other;
    int32_t topicId = 0;
};

struct KitFeature {
    const char* name = nullptr;
    // The host's call that opens it; null: not a feature the host opens.
    std::function<void(const FeatureSubjects&, const VelkoraNavigation&, bool kitBar)> open = nullptr;
    // The row or header control of the menu that opens it; null: none does.
    std::function<void(VelkoraViewController&)> inMenu = nullptr;
    // The name the screen registry makes it by; null: not opened by name.
    const char* byName = nullptr;
    // The screen's first argument when made by name; null: none.
    std::function<foundation::Value(const FeatureSubjects&)> object1 = nullptr;
};

namespace kit_features_detail {

template <auto Method> std::function<void(VelkoraViewController&)> row(const char* title) {
    return [title](VelkoraViewController& s) { (s.*Method)(title); };
}
template <auto Method> std::function<void(VelkoraViewController&)> control() {
    return [](VelkoraViewController& s) { (s.*Method)(nullptr); };
}
inline std::function<void(const FeatureSubjects&, const VelkoraNavigation&, bool)>
host(void (*call)(const VelkoraNavigation&, bool)) {
    return [call](const FeatureSubjects&, const VelkoraNavigation& nav, bool kitBar) { call(nav, kitBar); };
}
inline foundation::Value me(const FeatureSubjects&) {
    return foundation::Value::object(VelkoraAgentInternal::instance().velkoraUser());
}
inline foundation::Value other(const FeatureSubjects& s) {
    return foundation::Value(s.other);
}

} // namespace kit_features_detail

inline const std::vector<KitFeature>& kitFeatures() {
    using namespace kit_features_detail;
    using VC = VelkoraViewController;
    static const std::vector<KitFeature> features{
        {"Activity", host(&Velkora::openActivityWithNavigationController), row<&VC::feedClicked>("Activity"), "feed"},
        {"Inbox", host(&Velkora::openInboxWithNavigationController), row<&VC::chatClicked>("Inbox"), "inbox"},
        {"ChatRooms", host(&Velkora::openChatRoomsWithNavigationController), row<&VC::chatRoomsClicked>("Chat Rooms"),
         "blog"},
        {"FindFriends", host(&Velkora::openFindInviteFriendsWithNavigationController),
         row<&VC::inviteClicked>("Friends"), "invite"},
        {"Radar", host(&Velkora::openRadarWithNavigationController), row<&VC::radarClicked>("Nearby"), "radar"},
        {"Feedback", host(&Velkora::openFeedbackWithNavigationController), row<&VC::feedbackClicked>("Feedback"),
         "feedback"},
        {"Leaderboard", host(&Velkora::openLeaderboardWithNavigationController),
         row<&VC::leaderboardClicked>("Leaderboard"), "leaderboard"},
        {"Quiz", host(&Velkora::openQuizWithNavigationController), row<&VC::quizClicked>("Quiz"), "quiz"},
        {"Login", host(&Velkora::openLoginWithNavigationController), control<&VC::loginClicked>(), "login"},
        {"Signup", host(&Velkora::openSignupWithNavigationController), control<&VC::signUpClicked>(), "signup"},
        {"MyProfile", host(&Velkora::openMyProfileWithNavigationController), nullptr, nullptr},
        {"Profile",
         [](const FeatureSubjects& s, const VelkoraNavigation& nav, bool kitBar) {
             Velkora::openProfileForUser(s.other, nav, kitBar);
         },
         nullptr, "profile", other},
        {"Chat",
         [](const FeatureSubjects& s, const VelkoraNavigation& nav, bool kitBar) {
             Velkora::openChatWithUser(s.other, nav, kitBar);
         },
         nullptr, "chat", other},
        {"ChatRoomTopic",
         [](const FeatureSubjects& s, const VelkoraNavigation& nav, bool kitBar) {
             Velkora::openChatRoomWithTopicId(s.topicId, nav, kitBar);
         },
         nullptr, "blogTopic", [](const FeatureSubjects& s) { return foundation::Value(s.topicId); }},
        {"Menu", host(&Velkora::openMenuWithNavigationController), nullptr, nullptr},
        {"StickerStore", host(&Velkora::openStickerStoreWithNavigationController), nullptr, "stickerStore"},
        {"TalkToUs", host(&Velkora::openTalkToUsWithNavigationController), nullptr, "talkToUs"},
        {"Followers", host(&Velkora::openMyFollowersWithNavigationController), control<&VC::followersClicked>(),
         "userfollowers", me},
        {"Following", host(&Velkora::openMyFollowingWithNavigationController), control<&VC::followingClicked>(),
         "userfollowing", me},
        {"Posts", host(&Velkora::openMyPostsWithNavigationController), control<&VC::postsClicked>(), "userPosts", me},
        {"Settings", nullptr, [](VC& s) { s.settingsClicked(); }, "settings"},
    };
    return features;
}

// The places a feature opens from, in the table's order.
inline std::vector<Place> placesOf(const KitFeature& f) {
    std::vector<Place> out;
    for (Place place :
         {Place::Sidebar, Place::HostStackKitBar, Place::HostStackHostBar, Place::KitStack, Place::ByName}) {
        if (place == Place::Sidebar && !f.inMenu) continue;
        if (place == Place::ByName && !f.byName) continue;
        if (place != Place::Sidebar && place != Place::ByName && !f.open) continue;
        out.push_back(place);
    }
    return out;
}

} // namespace velkora::testing
