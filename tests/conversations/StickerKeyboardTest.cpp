// The sticker keyboard and the photo pane: tabs from the user's packs, the paged grid, the recent list,
// the store tab, rotation, and pictures from the camera and the album handed over scaled.
#include <functional>

#include "StickerFixture.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "shell/VelkoraEmptyStateView.h"
#include "support/Taps.h"
#include "support/VisibleTexts.h"

namespace velkora::testing {
namespace {

using Grid = VelkoraStickersKeyboardView::Grid;

// Stands in for the chat behind a pane: it keeps every sticker URL and image handed over, in
// order, and counts how often the store was asked for, so tests can check what reached the
// delegate.
struct KeyboardHost : VelkoraEnhancedKeyboardDelegate {
    std::vector<std::string> stickers;
    std::vector<std::shared_ptr<ui::Image>> images;
    int storeOpened = 0;
    void imageSelected(const std::shared_ptr<ui::Image>& image) override { images.push_back(image); }
    void stickerSelected(const std::string& url) override { stickers.push_back(url); }
    void openStickersStore() override { ++storeOpened; }
};

// Paints a plain opaque rectangle at scale 1.0, so the PNG's pixel size equals the width and
// height asked for; the bytes come back as a string because the device's album and camera shot
// take file contents that way.
std::string pngOf(double width, double height) {
    auto context = ui::GraphicsContext::bitmap({width, height}, 1.0, true);
    context->setFillColor(ui::Color::fromHex("#FF9500"));
    context->fillRect({0, 0, width, height});
    auto bytes = context->makeImage()->pngData();
    return std::string(bytes.begin(), bytes.end());
}

class KeyboardTest : public StickerTest {
protected:
    // A hosting screen with a pane at its bottom, as a chat shows it.
    template <class Pane> std::shared_ptr<Pane> showPane(std::shared_ptr<Pane> pane) {
        // A null pane is reported and handed back rather than dereferenced below, so the caller's
        // ASSERT_TRUE stops the test.
        EXPECT_TRUE(pane);
        if (!pane) return pane;
        const ui::Rect b = window_->bounds();
        const double width = VelkoraEnhancedKeyboardView::widthAdjustedForInterfaceOrientation();
        // The pane keeps the height it came with and sits flush with the window's bottom, at the
        // width the keyboard chooses for the current orientation, not the window's.
        pane->setFrame(ui::Rect(0, b.height() - pane->frame().height(), width, pane->frame().height()));
        host_->view()->addSubview(pane);
        window_->layoutIfNeeded();
        return pane;
    }
    void showHost() {
        host_ = ui::ViewController::create();
        // A new full-screen window replaces any earlier one held by the fixture, so a test that
        // calls this once per case starts each case on a fresh screen.
        window_ = ui::Window::createFullScreen();
        window_->setRootViewController(host_);
        window_->makeKeyAndVisible();
        host_->view()->setBackgroundColor(ui::Color::fromHex("#F2F3F5"));
        window_->layoutIfNeeded();
    }
    std::shared_ptr<VelkoraStickersKeyboardView> keyboard() {
        return showPane(VelkoraStickersKeyboardView::initFromNibWithVC(host_, delegate_));
    }
    // Only direct children of the sticker scroll view that are sticker tiles count; any other
    // subview in the scroll view is skipped, so the size equals the number of stickers drawn for
    // the selected tab.
    std::vector<std::shared_ptr<VelkoraKeyboardStickerView>> tiles(const VelkoraStickersKeyboardView& k) {
        std::vector<std::shared_ptr<VelkoraKeyboardStickerView>> all;
        for (const auto& v : k.stickersScrollView()->subviews())
            if (auto t = std::dynamic_pointer_cast<VelkoraKeyboardStickerView>(v)) all.push_back(t);
        return all;
    }
    // Gives null when no tab has that id; callers dereference the result at once, so they use this
    // only for ids they expect to be shown.
    std::shared_ptr<VelkoraStickersKeyboardToolbarItemView> tab(const VelkoraStickersKeyboardView& k, int32_t id) {
        for (const auto& t : k.tabs())
            if (t->itemId() == id) return t;
        return nullptr;
    }

    std::shared_ptr<KeyboardHost> delegate_ = std::make_shared<KeyboardHost>();
    std::shared_ptr<ui::ViewController> host_;
};

} // namespace

// Grid::make is a pure function of width, height, tile size and count, so its arithmetic is
// checked here without a screen.
TEST(StickerGrid, ColumnsRowsPagesAndPlacesFollowTheSizes) {
    struct Case {
        const char* name;
        float width, height;
        ui::Size tile;
        int count, cols, rows, pages;
    } cases[] = {
        {"three by two, thirteen stickers", 320, 150, {60, 60}, 13, 3, 2, 3},
        {"a full page", 320, 150, {60, 60}, 6, 3, 2, 1},
        {"one more than a page", 320, 150, {60, 60}, 7, 3, 2, 2},
        {"one row when lower than two", 480, 90, {60, 60}, 13, 5, 1, 3},
        {"a grid lower than a tile", 320, 30, {60, 60}, 4, 3, 1, 2},
        {"a grid narrower than a tile", 30, 150, {60, 60}, 3, 1, 2, 2},
        {"no stickers", 320, 150, {60, 60}, 0, 3, 2, 0},
    };
    // Each case's counts follow from fitting whole tiles: 320 wide holds three 60-point tiles, 150
    // high holds two rows, so six fit per page and thirteen need three pages. A width or height
    // smaller than a tile still yields one column or one row, and zero stickers give zero pages.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g = Grid::make(c.width, c.height, c.tile, c.count);
        EXPECT_EQ(g.cols, c.cols);
        EXPECT_EQ(g.rows, c.rows);
        EXPECT_EQ(g.pages, c.pages);
    }
    Grid g = Grid::make(320, 150, {60, 60}, 13);
    // Places fill a page row by row, six to a page here, so index 6 is the first tile of the
    // second page.
    Grid::Place sixth = g.place(6);
    EXPECT_EQ(sixth.page, 1);
    EXPECT_EQ(sixth.column, 0);
    EXPECT_EQ(sixth.row, 0);
    // The 140 the three columns leave is shared evenly, 35 before, between and after them, on every page;
    // the second row sits at the bottom of the grid.
    EXPECT_EQ(sixth.frame, ui::Rect(355, 0, 60, 60));
    // Index 4 is the second column (35 + 60 + 35 = 130) of the second row.
    EXPECT_EQ(g.place(4).frame, ui::Rect(130, 89, 60, 60));
    // Index 12 opens the third page: 640 + 35 = 675.
    EXPECT_EQ(g.place(12).frame, ui::Rect(675, 0, 60, 60));
    Grid one = Grid::make(480, 90, {60, 60}, 2);
    // Five 60-point tiles in 480 leave 180, split into six gaps of 30, so the second tile starts
    // at 30 + 60 + 30 = 120.
    EXPECT_EQ(one.place(1).frame, ui::Rect(120, 14.5, 60, 60));

    // Whatever the width, a full row ends as far from its page's right edge as it starts from its left.
    const struct {
        float width;
        ui::Size tile;
    } rows[] = {{320, {60, 60}}, {568, {60, 60}}, {768, {90, 90}}, {1024, {90, 90}}, {375, {70, 70}}};
    // Forty stickers guarantee at least two full pages at each of these widths and tile sizes.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.width);
        Grid full = Grid::make(r.width, 150, r.tile, 40);
        const ui::Rect first = full.place(0).frame, last = full.place(full.cols - 1).frame;
        // The checks below require equal margins at both ends and between tiles, a margin of at
        // least 20 points, and the next page's first tile exactly one page width to the right of
        // the first.
        EXPECT_NEAR(r.width - last.maxX(), first.minX(), 1e-9);
        EXPECT_NEAR(full.place(1).frame.minX() - first.maxX(), first.minX(), 1e-9);
        EXPECT_GE(first.minX(), 20);
        EXPECT_NEAR(full.place(full.cols * full.rows).frame.minX(), r.width + first.minX(), 1e-9);
    }
}

// Pack 3 goes into the record before pack 1, yet the tabs come out with 1 before 3, after the
// recent tab (-1) and ahead of the store tab (-2); pack 7, having no stickers, gets no tab and is
// only logged.
TEST_F(KeyboardTest, TabsFollowTheRecordSkippingEmptyPacksAndThePagedGridShowsAPack) {
    startWithUserData();
    putInRecord(makePack(3, 13, "doodles"));
    auto empty = makePack(7, 0);
    putInRecord(empty);
    putInRecord(makePack(1, 4, "smileys"));
    showHost();
    auto k = keyboard();
    ASSERT_TRUE(k);
    EXPECT_EQ(tabIds(*k), (std::vector<int32_t>{-1, 1, 3, -2}));
    EXPECT_TRUE(logged("Velkora - Pack with Id 7 has no stickers"));
    // With a real pack present the first pack's tab is selected instead of the recent tab.
    EXPECT_TRUE(tab(*k, 1)->isSelected());
    EXPECT_FALSE(tab(*k, -1)->isSelected());
    EXPECT_EQ(tiles(*k).size(), 4u);
    // The tab strip is one tab width longer than its four tabs.
    EXPECT_EQ(k->toolbarScrollView()->contentSize().width, 5 * tab(*k, 1)->frame().width());

    tab(*k, 3)->itemClicked(nullptr);
    EXPECT_TRUE(tab(*k, 3)->isSelected());
    EXPECT_FALSE(tab(*k, 1)->isSelected());
    ASSERT_EQ(tiles(*k).size(), 13u);
    EXPECT_EQ(k->pageControl()->numberOfPages(), 3);
    EXPECT_EQ(k->stickersScrollView()->contentSize().width, 3 * 320);
    // A tile's tag is its sticker id plus 5000; 306 is pack 3's sticker at index 6 (3 * 100 + 6),
    // the first tile of the second page.
    auto* sixth = k->stickersScrollView()->viewWithTag(306 + 5000);
    ASSERT_TRUE(sixth);
    EXPECT_EQ(sixth->frame(), ui::Rect(355, 0, 60, 60));
    // An offset of 640 is two 320-point pages, so the page control follows the scroll to page 2.
    k->stickersScrollView()->setContentOffset({640, 0});
    EXPECT_EQ(k->pageControl()->currentPage(), 2);
    ASSERT_TRUE(picturesLoaded());
    // Back to the first page so the picture shows the same page whichever way the test scrolled.
    k->stickersScrollView()->setContentOffset({0, 0});
    window_->layoutIfNeeded();
    expectLooksLike(*k, "keyboard_portrait"); // the keyboard alone, as in the landscape and tablet pictures

    // The store tab only calls the delegate; selection and grid stay on pack 3.
    tab(*k, -2)->itemClicked(nullptr);
    EXPECT_EQ(delegate_->storeOpened, 1);
    EXPECT_TRUE(tab(*k, 3)->isSelected()) << "the store tab changes nothing else";
}

// Taps go first, other, first: the delegate gets all three in tap order, while the recent pack
// keeps each sticker once, newest first.
TEST_F(KeyboardTest, AStickerTappedTwiceIsListedOnceFirstAndKept) {
    startWithUserData();
    putInRecord(makePack(1, 4, "smileys"));
    showHost();
    auto k = keyboard();
    ASSERT_TRUE(k);
    auto first = tiles(*k)[2], other = tiles(*k)[0];
    first->stickerClicked(nullptr);
    other->stickerClicked(nullptr);
    first->stickerClicked(nullptr);
    EXPECT_EQ(delegate_->stickers,
              (std::vector<std::string>{first->stickerUrl(), other->stickerUrl(), first->stickerUrl()}));
    // What the record kept on disk, read back as at the next start.
    VelkoraAgentInternal::resetForTests();
    VelkoraAgentInternal::instance().initUserInfo(kDemo);
    auto recent = record()->stickerPacksMap()->at(-1);
    ASSERT_EQ(recent->stickers().size(), 2u);
    EXPECT_EQ(recent->stickers()[0]->url(), first->stickerUrl());
    EXPECT_EQ(recent->stickers()[0]->stickerId(), first->stickerId());
    EXPECT_EQ(recent->stickers()[1]->url(), other->stickerUrl());
}

// With no packs only the recent and store tabs exist, and the recent tab, being the only sticker
// tab, is selected.
TEST_F(KeyboardTest, WithoutPacksTheRecentTabShowsAndWithoutADelegateATapDoesNothing) {
    startWithUserData();
    showHost();
    // An empty delegate pointer: the keyboard has nobody to hand stickers to.
    auto k = showPane(VelkoraStickersKeyboardView::initFromNibWithVC(host_, {}));
    ASSERT_TRUE(k);
    EXPECT_EQ(tabIds(*k), (std::vector<int32_t>{-1, -2}));
    EXPECT_TRUE(tab(*k, -1)->isSelected());
    EXPECT_TRUE(logged("Velkora - No stickers in pack (id=-1)"));
    EXPECT_TRUE(tiles(*k).empty());

    // A record that lost even the recent pack: an empty tab, nothing breaks.
    record()->setStickerPacksMap(VelkoraUserInfo::StickerPacksMap{});
    k->loadBarItems();
    EXPECT_EQ(tabIds(*k), (std::vector<int32_t>{-1, -2}));
    EXPECT_TRUE(logged("Velkora - No pack for pack Id -1 ?"));
    putInRecord(makePack(1, 4, "smileys"));
    k->loadBarItems();
    // A tap on a real sticker with no delegate must not crash, and delegate_, never given to this
    // keyboard, receives nothing.
    tiles(*k)[0]->stickerClicked(nullptr);
    EXPECT_TRUE(delegate_->stickers.empty());
}

// A new user owns no pack: the recent tab, shown first, says what will show there and where packs come
// from instead of a blank dark page; a pack with stickers shows them, and the words go.
TEST_F(KeyboardTest, AnEmptyRecentTabSaysWhereStickersComeFrom) {
    startWithUserData();
    showHost();
    auto k = showPane(VelkoraStickersKeyboardView::initFromNibWithVC(host_, delegate_));
    ASSERT_TRUE(k);
    // A new user's record has only the recent pack, so the recent tab is the one shown on first
    // open.
    ASSERT_TRUE(tab(*k, -1)->isSelected());
    ASSERT_TRUE(k->emptyPageLabel()) << "an empty page with no word";
    EXPECT_FALSE(k->emptyPageLabel()->isHidden());
    EXPECT_EQ(k->emptyPageLabel()->text(), "The stickers you send show here. Tap + to get sticker packs.");
    // The label must be in the window, not merely created, for the hint to be seen.
    EXPECT_TRUE(k->emptyPageLabel()->window());
    putInRecord(makePack(1, 4, "smileys"));
    // Rebuilding with a real pack selects it; once tiles are drawn the hint is hidden rather than
    // removed.
    k->loadBarItems();
    EXPECT_FALSE(tiles(*k).empty());
    EXPECT_TRUE(k->emptyPageLabel()->isHidden());
}

TEST_F(KeyboardTest, APackAnnouncedWhileShownAddsATabAndARotationRemovesThePane) {
    startWithUserData();
    showHost();
    auto k = keyboard();
    ASSERT_TRUE(k);
    // Taken before the post, so the count afterwards shows that rebuilding tabs on the notice
    // registered no further observer.
    size_t observers = foundation::NotificationCenter::defaultCenter().observerCount();
    auto pack = makePack(3, 13, "doodles");
    // The notice carries both the pack id and the pack object, and the keyboard builds the new tab
    // from that payload alone.
    foundation::NotificationCenter::defaultCenter().post(
        kVelkoraNotificationStickerPackAdded, nullptr,
        foundation::Value(
            foundation::Dictionary{{"packId", foundation::Value(3)}, {"pack", foundation::Value::object(pack)}}));
    EXPECT_EQ(tabIds(*k), (std::vector<int32_t>{-1, 3, -2}));
    EXPECT_TRUE(tab(*k, 3)->isSelected());
    EXPECT_EQ(foundation::NotificationCenter::defaultCenter().observerCount(), observers)
        << "one registration however often the tabs are rebuilt";

    ASSERT_TRUE(k->superview());
    // Turning to orientation 3 while the pane is shown makes the next layout take the keyboard off
    // its superview rather than resize it.
    ui::Application::instance().setStatusBarOrientation(3);
    k->setNeedsLayout();
    window_->layoutIfNeeded();
    EXPECT_FALSE(k->superview());
}

TEST_F(KeyboardTest, LandscapeAndTabletKeyboards) {
    struct Case {
        const char* name;
        bool tablet;
        int orientation;
        float width;
        int rows;
    } cases[] = {{"keyboard_landscape", false, 3, 568, 1}, {"keyboard_tablet", true, 1, 768, 2}};
    startWithUserData();
    putInRecord(makePack(3, 13, "doodles"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tablet) becomeTablet();
        // The orientation is set before the host and keyboard are made, so the keyboard lays out
        // for it from the start.
        ui::Application::instance().setStatusBarOrientation(c.orientation);
        showHost();
        auto k = keyboard();
        ASSERT_TRUE(k);
        EXPECT_EQ(k->lastOrientation(), c.orientation);
        EXPECT_EQ(k->grid().pageWidth, c.width);
        EXPECT_EQ(k->grid().rows, c.rows);
        // A tablet's tabs start under the grid's first column, away from the screen's edge; a phone's strip
        // keeps the edge.
        ASSERT_FALSE(k->tabs().empty());
        // Subtracting the strip's scroll offset gives the first tab's position on screen rather
        // than in the strip's content.
        const double firstTab = k->tabs().front()->frame().minX() - k->toolbarScrollView()->contentOffset().x;
        if (c.tablet) {
            EXPECT_GT(firstTab, 8) << "the strip runs from the screen's edge";
            EXPECT_NEAR(firstTab, k->grid().place(0).frame.minX(), 0.5);
        } else {
            EXPECT_EQ(firstTab, 0);
        }
        ASSERT_TRUE(picturesLoaded());
        expectLooksLike(*k, c.name);
        // Taken off before the next case makes a new host and keyboard.
        k->removeFromSuperview();
    }
}

TEST_F(KeyboardTest, ThePhotoPaneHandsOverACameraShotScaledAndAnAlbumPick) {
    startWithUserData();
    // The camera exists, the photos prompt is answered yes, and the album holds one 40 by 30
    // picture.
    services::Device::instance().update([](services::DeviceProfile& p) {
        p.cameraAvailable = true;
        p.privacyAnswers[services::Prompt::Photos] = true;
        p.album = {{"lake.png", pngOf(40, 30)}};
    });
    showHost();
    auto pane = showPane(VelkoraUploadImageKeyboardView::initFromNibWithVC(host_, delegate_));
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->takePhotoLabel()->text(), "Take Photo");
    EXPECT_EQ(pane->chooseExistingLabel()->text(), "Choose Existing");
    // Each name sits whole on its own tile, 8 points clear of its edges.
    for (const auto* label : {pane->takePhotoLabel().get(), pane->chooseExistingLabel().get()}) {
        SCOPED_TRACE(label->text());
        const double width = ui::measureText(label->text(), *label->font(), 0, 1).width;
        const ui::Rect box = label->frame();
        const ui::Rect text{box.midX() - width / 2, box.minY(), width, box.height()};
        EXPECT_LE(width, box.width());
        int tiles = 0;
        for (const auto& v : label->superview()->subviews())
            if (dynamic_cast<const ui::Button*>(v.get()) && v->frame().intersects(text)) {
                ++tiles;
                EXPECT_GE(text.minX(), v->frame().minX() + 8);
                EXPECT_LE(text.maxX(), v->frame().maxX() - 8);
            }
        EXPECT_EQ(tiles, 1);
    }
    expectLooksLike(*pane, "photo_pane");

    // The next shot is 1600 by 1200; the pane hands it over halved to 800 by 600, keeping the 4:3
    // shape.
    services::Device::instance().setNextCameraShot(pngOf(1600, 1200));
    const size_t album = services::Device::instance().album().size();
    pane->takePhotoClicked(nullptr);
    ASSERT_TRUE(pane->pictureTaker() && pane->pictureTaker()->picker());
    EXPECT_EQ(pane->pictureTaker()->picker()->sourceType(), ui::ImagePickerControllerSourceTypeCamera);
    ASSERT_TRUE(pane->pictureTaker()->picker()->shoot());
    loop().advance(1);
    ASSERT_EQ(delegate_->images.size(), 1u);
    EXPECT_EQ(delegate_->images[0]->pixelWidth(), 800);
    EXPECT_EQ(delegate_->images[0]->pixelHeight(), 600);
    // A camera shot is also saved to the album, which grows by one; an album pick is not saved
    // again.
    EXPECT_EQ(services::Device::instance().album().size(), album + 1);

    pane->chooseExistingClicked(nullptr);
    ASSERT_TRUE(pane->pictureTaker() && pane->pictureTaker()->picker());
    EXPECT_EQ(pane->pictureTaker()->picker()->sourceType(), ui::ImagePickerControllerSourceTypeSavedPhotosAlbum);
    ASSERT_TRUE(pane->pictureTaker()->picker()->pickPhotoAtIndex(0));
    loop().advance(1);
    ASSERT_EQ(delegate_->images.size(), 2u);
    // The 40-pixel album picture is below any scaling limit and arrives at its own size.
    EXPECT_EQ(delegate_->images[1]->pixelWidth(), 40) << "a small picture stays as it is";
    EXPECT_EQ(services::Device::instance().album().size(), album + 1);

    // With no camera, the same tap only logs; no picker is shown and no image reaches the
    // delegate.
    services::Device::instance().update([](services::DeviceProfile& p) { p.cameraAvailable = false; });
    pane->takePhotoClicked(nullptr);
    EXPECT_TRUE(logged("Velkora - Can not take user picture"));
}

// An album the device keeps from the application says so on the empty screens' card, whether the person
// refused the photos prompt or the device refuses without asking: no grid, nothing to pick, and Cancel
// still leaves it.
TEST_F(KeyboardTest, ChooseExistingWithPhotoAccessRefusedSaysWhyInsteadOfAnEmptyAlbum) {
    startWithUserData();
    showHost();
    struct Refusal {
        const char* name;
        std::function<void(services::DeviceProfile&)> refuse;
    };
    // The first case answers the prompt no; the second removes any answer and sets the device to
    // refuse the prompt, so both paths to a refusal are covered.
    const Refusal refusals[] = {
        {"refused by the person", [](services::DeviceProfile& p) { p.privacyAnswers[services::Prompt::Photos] = false; }},
        {"refused by the device", [](services::DeviceProfile& p) {
             p.privacyAnswers.erase(services::Prompt::Photos);
             p.prompts[services::Prompt::Photos] = services::PromptPolicy::Refuse;
         }},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        // The album has a picture in both cases, so an empty screen can only come from the
        // refusal, not from an empty album.
        services::Device::instance().update([&](services::DeviceProfile& p) {
            p.album = {{"lake.png", pngOf(40, 30)}};
            r.refuse(p);
        });
        auto pane = showPane(VelkoraUploadImageKeyboardView::initFromNibWithVC(host_, delegate_));
        ASSERT_TRUE(pane);
        ASSERT_NO_FATAL_FAILURE(tapView(*pane->chooseExistingLabel()));
        loop().advance(1);
        ASSERT_TRUE(pane->pictureTaker() && pane->pictureTaker()->picker());
        auto picker = pane->pictureTaker()->picker();
        // The picker must actually be presented by the host; a picker made but not shown would
        // fail here.
        ASSERT_EQ(host_->presentedViewController(), picker) << "the album did not open";
        window_->layoutIfNeeded();
        const auto& album = *picker->view();
        std::shared_ptr<VelkoraEmptyStateView> card;
        std::shared_ptr<ui::Button> cancel;
        // Walks the whole view tree of the album screen: it keeps the empty-state card and the
        // Cancel button wherever they sit, and fails on any scroll view, which would mean a photo
        // grid was drawn.
        std::function<void(const ui::View&)> find = [&](const ui::View& v) {
            for (const auto& sub : v.subviews()) {
                if (auto found = std::dynamic_pointer_cast<VelkoraEmptyStateView>(sub)) card = found;
                if (auto b = std::dynamic_pointer_cast<ui::Button>(sub); b && b->currentTitle() == "Cancel") cancel = b;
                EXPECT_FALSE(std::dynamic_pointer_cast<ui::ScrollView>(sub)) << "a grid shows";
                find(*sub);
            }
        };
        find(album);
        ASSERT_TRUE(card && card->isShowingMessage());
        EXPECT_TRUE(showsText(album, "This app has no access to your photos, so none can be chosen. Allow photos "
                                     "for this app in the device's settings."))
            << ::testing::PrintToString(visibleTexts(album));
        EXPECT_FALSE(showsText(album, "No Photos"));
        // No picture is offered even though the device's album holds one.
        EXPECT_EQ(picker->albumCount(), 0u);
        // The picture is taken only for the first case; the second must look the same but is not
        // drawn.
        if (&r == &refusals[0]) expectLooksLike(*picker->view(), "album_refused");

        ASSERT_TRUE(cancel);
        ASSERT_NO_FATAL_FAILURE(tapView(*cancel));
        loop().advance(1);
        EXPECT_FALSE(host_->presentedViewController()) << "Cancel left the album open";
        EXPECT_TRUE(delegate_->images.empty());
        // The next case opens a fresh pane on the same host.
        pane->removeFromSuperview();
    }
}

TEST_F(KeyboardTest, ThePhotoPanesLabelsStayInsideTheirTilesUprightAndLyingDown) {
    startWithUserData();
    // 1 is the upright orientation and 3 the one lying down, as in the landscape keyboard case.
    for (int orientation : {1, 3}) {
        SCOPED_TRACE(orientation);
        ui::Application::instance().setStatusBarOrientation(orientation);
        showHost();
        auto pane = showPane(VelkoraUploadImageKeyboardView::initFromNibWithVC(host_, delegate_));
        ASSERT_TRUE(pane);
        for (const auto& label : {pane->takePhotoLabel(), pane->chooseExistingLabel()}) {
            SCOPED_TRACE(label->text());
            const ui::Rect text = label->frame();
            std::shared_ptr<ui::View> tile;
            for (const auto& v : label->superview()->subviews())
                if (std::string(v->className()) == "Button" && v->frame().contains(text.center())) tile = v;
            ASSERT_TRUE(tile) << "no tile under the label";
            EXPECT_GE(text.minX(), tile->frame().minX());
            EXPECT_LE(text.maxX(), tile->frame().maxX());
            // Drawn in the font it fits in, the whole text stands within the label.
            auto probe = ui::Label::create();
            probe->setFont(label->fittingFont());
            probe->setText(label->text());
            EXPECT_LE(probe->intrinsicContentSize().width, text.width());
        }
        pane->removeFromSuperview();
    }
    // Puts the orientation back to upright so the next test does not start lying down.
    ui::Application::instance().setStatusBarOrientation(1);
}

} // namespace velkora::testing
