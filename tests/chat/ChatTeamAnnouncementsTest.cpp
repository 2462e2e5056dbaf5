// The application owner's chat ("Team") opened as a chat: its link announcements show their words as a
// message under their day; an announcement of markup alone has no row, and no day header stands empty.
#include <gtest/gtest.h>

#include "chat/ChatFixture.h"

namespace velkora::testing {
namespace {

class ChatTeamAnnouncements : public ChatTest {};

TEST_F(ChatTeamAnnouncements, EveryDayHeaderHasTheAnnouncementsItNames) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    svc.sendSystemMessage(kDemo, userId_, "Our Terms of Use", "text/link", "Our Terms of Use",
                          "https://pages.example/terms");
    svc.sendSystemMessage(kDemo, userId_, "Release notes", "text/html", "<p>Hello</p>", "<p>Hello</p>");
    auto screen = openChat("_OWNER");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(quiet());
    auto& table = *screen->messagesTable();
    ASSERT_GE(table.numberOfSections(), 1);
    std::vector<std::string> shown;
    for (int s = 0; s < table.numberOfSections(); ++s) {
        SCOPED_TRACE(screen->dataSource()->getSectionHeaderText(s));
        EXPECT_GT(table.numberOfRowsInSection(s), 0) << "a day header with nothing under it";
        for (int r = 0; r < table.numberOfRowsInSection(s); ++r) {
            const auto at = ui::IndexPath::of(r, s);
            EXPECT_GT(screen->dataSource()->getCellHeight(screen->dataSource()->getMessageFromIndexPath(at)), 0);
            shown.push_back(screen->dataSource()->getMessageFromIndexPath(at)->message().value_or(""));
        }
    }
    EXPECT_EQ(shown, std::vector<std::string>{"Our Terms of Use"});
}

} // namespace
} // namespace velkora::testing
