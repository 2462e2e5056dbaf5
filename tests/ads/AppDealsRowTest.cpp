// The sidebar's promoted-applications row: cards matched to deals by name, impressions per opening of
// the sidebar with the exchange's tracking calls, taps and stars.
#include <cmath>

#include "AdsFixture.h"
#include "ads/VelkoraPanelViewAppDealsCell.h"
#include "ads/VelkoraSuggestedAppDealsScrollView.h"
#include "platform/ui/TextLayout.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraPanelViewCell.h"
#include "support/SnapshotCompare.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

VelkoraAppDealPtr deal(const std::string& name, int id = 0, float rating = 4, const std::string& tracking = {}) {
    auto d = std::make_shared<VelkoraAppDeal>();
    d->setName(name);
    d->setAppDealId(id);
    d->setRating(rating);
    d->setCategory(std::string("Games"));
    d->setDeveloper(std::string("Maker of ") + name);
    d->setUrl("https://apps.example/" + name);
    if (!tracking.empty()) d->setImpressionUrl(tracking);
    return d;
}

class AppDealsRowTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        row_ = VelkoraSuggestedAppDealsScrollView::create();
        row_->setFrame({0, 0, 250, 112});
    }
    // The row as the sidebar shows it: on screen, where its cards can be seen.
    void putRowOnScreen() {
        rowWindow_ = ui::Window::createFullScreen();
        rowWindow_->addSubview(row_);
        rowWindow_->makeKeyAndVisible();
    }
    void TearDown() override {
        if (rowWindow_) rowWindow_->setHidden(true);
        rowWindow_.reset();
        AdsTest::TearDown();
    }
    std::vector<std::string> shownNames() const {
        std::vector<std::string> names;
        for (auto& card : row_->dealViews())
            if (!card->isHidden() && card->superview()) names.push_back(card->appDeal()->name().value_or(""));
        return names;
    }
    // The sidebar closes, then opens: a new showing of the cards.
    void openSidebar(double width) {
        foundation::NotificationCenter::defaultCenter().post("VelkoraNotificationWasDeactivated");
        foundation::NotificationCenter::defaultCenter().post(
            "VelkoraNotificationWasActivated", nullptr,
            foundation::Value(foundation::Dictionary{{"panelShowing", foundation::Value(true)},
                                                     {"panelWidth", foundation::Value(width)}}));
    }
    std::shared_ptr<VelkoraSuggestedAppDealsScrollView> row_;
    std::shared_ptr<ui::Window> rowWindow_;
};

TEST_F(AppDealsRowTest, CardsAreMatchedByNameReusedAndPacked) {
    ASSERT_EQ(VelkoraSuggestedAppDealsScrollView::cardWidth(), 90);
    // 250 points hold two whole cards: each has a slot of 125, the card centred in it.
    const double w = row_->cardPitch();
    ASSERT_EQ(w, 125);
    const double inset = (w - 90) / 2;
    row_->applyNewAppDeals({deal("A"), deal("B"), deal("C")});
    auto cards = row_->dealViews();
    row_->applyNewAppDeals({deal("A"), deal("C"), deal("D")});
    EXPECT_EQ(row_->dealViews(), cards); // no new card
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"A", "D", "C"}));

    row_->clearAllAppDeals();
    row_->applyNewAppDeals({deal("A"), deal("B")});
    row_->applyNewAppDeals({deal("A"), deal("B"), deal("C")});
    ASSERT_EQ(row_->dealViews().size(), 3u);
    EXPECT_EQ(row_->dealViews()[2]->frame().origin.x, 2 * w + inset);
    EXPECT_EQ(row_->contentSize().width, 3 * w);

    // A shorter list leaves no stale card shown, reported or tappable.
    row_->applyNewAppDeals({deal("A")});
    EXPECT_EQ(shownNames(), std::vector<std::string>{"A"});
    EXPECT_EQ(row_->contentSize().width, w);
    EXPECT_EQ(row_->dealViews()[0]->frame().origin.x, inset);
}

TEST_F(AppDealsRowTest, ImpressionsOncePerOpeningWithTrackingCalls) {
    data_->setAppDealsVendor(1);
    putRowOnScreen();
    std::string tracking = svc.addPicture("track/row", "seen", "text/plain");
    row_->applyNewAppDeals({deal("Alpha", 0, 4, tracking), deal("Beta", 7), deal("Gamma", 8), deal("Delta", 9)});

    struct Case {
        const char* name;
        double offset, visible;
        std::vector<std::string> expected;
    } cases[] = {
        {"250 points at 0: cards 0, 1 and 2", 0, 250, {"VENDOR1_Alpha|1", "VENDOR1_7|1", "VENDOR1_8|1"}},
        {"a bounce below 0 counts as 0", -40, 250, {"VENDOR1_Alpha|1", "VENDOR1_7|1", "VENDOR1_8|1"}},
        {"past the end: the last card", 900, 250, {"VENDOR1_9|1"}},
    };
    size_t before = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        row_->setContentOffset({c.offset, 0});
        // The service takes a report identical to an earlier one, stamp included, as that one sent again.
        loop().advance(1);
        openSidebar(c.visible);
        auto sent = reports("adImpress", before + c.expected.size());
        std::vector<std::string> fresh(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end());
        // Reports sent side by side may arrive in any order.
        auto expected = c.expected;
        std::sort(fresh.begin(), fresh.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(fresh, expected);
        before = sent.size();
        // Scrolling within one opening adds nothing.
        row_->sendEventForViewedDeals(c.visible);
        EXPECT_EQ(reports("adImpress").size(), before);
    }
    EXPECT_TRUE(waitFor([&] { return requestsTo("/pictures/track/row") == 2; }));

    // A failing tracking call logs its line.
    svc.addFault({"/pictures/track/row", service::Fault::Kind::HttpStatus, "", 500});
    row_->setContentOffset({0, 0});
    loop().advance(1);
    openSidebar(250);
    EXPECT_TRUE(waitFor([&] { return logged("Velkora - Failed sending impression to partners. Error: "); }));
}

TEST_F(AppDealsRowTest, TapReportsAndOpensAndStarsFollowTheRating) {
    data_->setAppDealsVendor(0);
    auto first = deal("Alpha", 5, 3.5f);
    row_->applyNewAppDeals({first});
    auto card = row_->dealViews().at(0);
    auto starNames = [&] {
        std::vector<std::string> names;
        for (auto& star : card->appRatingStars())
            for (const char* name :
                 {"VelImg_AppsDealStarFull.png", "VelImg_AppsDealStarHalf.png", "VelImg_AppsDealStarEmpty.png"})
                if (star->image() && star->image() == ui::Image::named(name)) names.push_back(name);
        return names;
    };
    EXPECT_EQ(starNames(), (std::vector<std::string>{"VelImg_AppsDealStarFull.png", "VelImg_AppsDealStarFull.png",
                                                     "VelImg_AppsDealStarFull.png", "VelImg_AppsDealStarHalf.png",
                                                     "VelImg_AppsDealStarEmpty.png"}));
    row_->applyNewAppDeals({deal("Alpha", 5, 2.0f)});
    EXPECT_EQ(starNames(), (std::vector<std::string>{"VelImg_AppsDealStarFull.png", "VelImg_AppsDealStarFull.png",
                                                     "VelImg_AppsDealStarEmpty.png", "VelImg_AppsDealStarEmpty.png",
                                                     "VelImg_AppsDealStarEmpty.png"}));
    card->dealTapped(nullptr);
    EXPECT_EQ(reports("adClick", 1), std::vector<std::string>{"VENDOR0_5|1"});
    EXPECT_EQ(ui::Application::instance().openedURLs(), std::vector<std::string>{"https://apps.example/Alpha"});
}

// A name wider than its card takes a second line at the size every other name has: a row whose names come
// in two sizes reads as two kinds of entry.
TEST_F(AppDealsRowTest, AnAppNameWiderThanItsCardWrapsAtTheSizeOfTheOthers) {
    row_->applyNewAppDeals({deal("Starboard Sailing"), deal("Pixel Garden")});
    auto& name = *row_->dealViews().at(0)->appName();
    auto& other = *row_->dealViews().at(1)->appName();
    ASSERT_EQ(name.text(), "Starboard Sailing");
    EXPECT_EQ(name.fittingFont().pointSize(), other.fittingFont().pointSize());
    EXPECT_EQ(name.fittingFont().pointSize(), name.font()->pointSize());
    ui::TextLayoutOptions all; // as many lines as it takes: the name must fit whole
    all.width = name.frame().width();
    const auto whole = ui::TextLayout(name.text(), name.fittingFont(), all).size();
    EXPECT_LE(whole.height, name.frame().height() + 0.5) << "the name's second line is cut";
}

// In the menu the row of promoted applications is one more row: its icon as large as the others' and its
// title where theirs start, on a phone and a tablet; the cards' captions large and light enough to read on
// the menu's dark panel.
TEST_F(AppDealsRowTest, TheRowLinesUpWithTheMenusRowsAndItsCaptionsRead) {
    const ui::Color panel = ui::Color::fromHex("#2E3238");
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        ui::Device::current().setUserInterfaceIdiom(tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
        auto deals = VelkoraPanelViewAppDealsCell::initFromNib();
        auto plain = VelkoraPanelViewCell::initFromNib();
        ASSERT_TRUE(deals && plain);
        const ui::Rect icon = deals->dealsIcon()->frame(), plainIcon = plain->titleIcon()->frame();
        EXPECT_EQ(icon.size, plainIcon.size) << "an icon of another size";
        EXPECT_EQ(icon.minX(), plainIcon.minX());
        EXPECT_EQ(deals->dealsTitleLabel()->frame().minX(), plain->titleLabel()->frame().minX()) << "a title out of line";
        EXPECT_EQ(deals->dealsTitleLabel()->font()->pointSize(), plain->titleLabel()->font()->pointSize());
        EXPECT_LE(icon.maxY(), deals->appDealsScrollView()->frame().minY()) << "the icon runs into the cards";
        auto card = VelkoraSuggestedAppDealView::initFromNib();
        ASSERT_TRUE(card);
        // The card's first captions at the menu's smallest size; the developer and the price under them, a
        // point smaller, to fit the card's width whole.
        struct Caption {
            const ui::Label* label;
            double least;
        };
        for (const auto& [caption, least] : {Caption{card->appCategory().get(), 10}, Caption{card->appDescription().get(), 10},
                                             Caption{card->appDeveloper().get(), 9}, Caption{card->appPrice().get(), 9}}) {
            ASSERT_TRUE(caption);
            SCOPED_TRACE(caption->frame().minY());
            EXPECT_GE(caption->font()->pointSize(), least) << "a caption too small to read";
            EXPECT_GE(velkora::testing::contrastRatio(velkora::testing::opaquePixel(caption->textColor()),
                                                      velkora::testing::opaquePixel(panel)),
                      7)
                << "a caption too faint on the panel";
            EXPECT_LE(caption->frame().maxY(), card->frame().height());
        }
    }
    ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
}

TEST_F(AppDealsRowTest, SidebarRowPicture) {
    threeDeals();
    auto cell = VelkoraPanelViewAppDealsCell::initFromNib();
    ASSERT_TRUE(cell);
    auto command = std::make_shared<VelkoraPanelCommand>();
    command->setTitle(std::string("More Apps"));
    command->setIcon(ui::Image::named("VelImg_AppsDealsIcon.png"));
    cell->updateData(command, true);
    auto& cards = cell->appDealsScrollView()->dealViews();
    ASSERT_EQ(cards.size(), 3u);
    for (auto& card : cards)
        ASSERT_TRUE(iconShown(*card->dealView()));
    // The row in the sidebar's dark panel, 270 wide, with the host's light screen beside it: three whole
    // cards, none cut at the panel's edge.
    window_ = ui::Window::createFullScreen();
    window_->setBackgroundColor(ui::Color::fromHex("#E8ECF0"));
    auto panel = ui::View::create({0, 0, 270, window_->bounds().height()});
    panel->setBackgroundColor(ui::Color::fromHex("#1E2126"));
    window_->addSubview(panel);
    cell->setFrame({0, 40, 270, cell->frame().size.height});
    panel->addSubview(cell);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    for (auto& card : cards) {
        const ui::Rect r = card->convertRectToView(card->bounds(), panel.get());
        EXPECT_TRUE(r.minX() >= 0 && r.maxX() <= 270) << card->appName()->text() << " is cut at the panel's edge";
        // The stars and the price are one line with air at the card's sides: the price follows the stars
        // and ends well inside the card, clear of the next card's stars and of the panel's edge.
        SCOPED_TRACE(card->appName()->text());
        const ui::Rect price = card->appPrice()->frame();
        const ui::Rect first = card->appRatingStars().front()->frame(), last = card->appRatingStars().back()->frame();
        const double width = card->bounds().width();
        EXPECT_GE(first.minX(), 6);
        EXPECT_GE(price.minX(), last.maxX() + 2);
        EXPECT_LE(price.minX(), last.maxX() + 6) << "the price stands apart from its stars";
        EXPECT_LE(price.maxX(), width - 6);
        EXPECT_GE(price.width(), std::ceil(card->appPrice()->intrinsicContentSize().width)) << "the price is cut";
        EXPECT_NEAR(first.minX(), width - price.maxX(), 1) << "the line is off the card's middle";
    }
    expectLooksLike("deals_row");
}

} // namespace
