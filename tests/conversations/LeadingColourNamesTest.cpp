// Names and titles the kit writes in the application's leading colour: a light colour is deepened until
// it reads on the light rows (and lightened on a row's dark selection); a dark enough one stays as chosen.
#include "ChatRoomsFixture.h"
#include "conversations/VelkoraChatsHistoryViewController.h"
#include "conversations/VelkoraNewMessageChooserViewController.h"
#include "shell/VelkoraUserListCell.h"

namespace velkora::testing {
namespace {

// What a label's text lies on: the first opaque ground among the views behind it, else the table's white.
ui::Color leadingNamesGroundOf(const ui::View& label) {
    for (const ui::View* v = label.superview(); v; v = v->superview())
        if (v->backgroundColor().a >= 1.0) return v->backgroundColor();
    return ui::Color::whiteColor();
}

struct LeadingNamesRow {
    const char* what;
    std::shared_ptr<ui::TableViewCell> cell;
    std::shared_ptr<ui::Label> label;
};

std::vector<LeadingNamesRow> leadingNamesRows() {
    std::vector<LeadingNamesRow> rows;
    auto room = VelkoraChatRoomsTableCell::initFromNib();
    rows.push_back({"chat room's title", room, room->topicTitleLabel()});
    auto chat = VelkoraChatsHistoryTableCell::initFromNib();
    rows.push_back({"inbox name", chat, chat->nameLabel()});
    auto chooser = VelkoraNewMessageChooserCell::initFromNib();
    rows.push_back({"new message chooser's name", chooser, chooser->title()});
    auto person = VelkoraUserListCell::initFromNibNormalWithDelegate({});
    rows.push_back({"user list name", person, person->nameLabel()});
    return rows;
}

void holdLeadingColour(int32_t rgb) {
    auto data = VelkoraAgentInternal::instance().getAppData();
    if (!data) {
        data = std::make_shared<VelkoraAppData>();
        VelkoraAgentInternal::instance().setAppData(data);
    }
    data->setLeadingColor(rgb);
}

} // namespace

TEST_F(ChatRoomsTest, ALightLeadingColourIsDeepenedUntilTheNamesReadOnTheirRows) {
    holdLeadingColour(0x3399FF);
    for (const auto& row : leadingNamesRows()) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.cell && row.label);
        const ui::Color text = row.label->textColor();
        EXPECT_GE(contrastRatio(opaquePixel(text), opaquePixel(leadingNamesGroundOf(*row.label))), 4.5);
        // Against the palest grey the kit lays rows in too, and still blue, not black.
        EXPECT_GE(contrastRatio(opaquePixel(text), opaquePixel(VelkoraAppSettings::lightTextGround())), 4.5);
        EXPECT_GT(text.b, text.r + 0.3);
        // A selected row turns dark: the name is lightened there instead.
        if (row.label->highlightedTextColor() && row.cell->selectedBackgroundView()) {
            EXPECT_GE(contrastRatio(opaquePixel(*row.label->highlightedTextColor()),
                                    opaquePixel(row.cell->selectedBackgroundView()->backgroundColor())),
                      4.5);
        }
    }
}

TEST_F(ChatRoomsTest, ADarkEnoughLeadingColourNamesTheRowsAsChosen) {
    holdLeadingColour(0x1A4D8F);
    for (const auto& row : leadingNamesRows()) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.cell && row.label);
        EXPECT_EQ(opaquePixel(row.label->textColor()), 0xff1A4D8Fu);
    }
}

} // namespace velkora::testing
