// How the web view draws a page: the service's terms page, and an error page that is drawn like any other.
#include "WebViewFixture.h"
#include "platform/ui/Snapshot.h"
#include "shell/WidgetSnapshot.h"

namespace velkora::testing {

namespace {

// Pixels clearly darker than the white page: drawn text.
int inkedPixels(const ui::Image& image) {
    int inked = 0;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            if ((image.pixelAt(x, y) & 0xff) < 128) ++inked;
    return inked;
}

TEST_F(WebViewTest, TermsPageSnapshot) {
    load(base() + service::kTermsPagePath);
    auto shot = ui::Snapshot::imageOfView(view(), 2);
    expectMatchesReference(shot, "web_page_terms");
}

TEST_F(WebViewTest, PicturesAndVideoFramesAreDrawnAtTheirSize) {
    view().loadHTMLString("<h2>Our friends</h2><p>Meet the <b>team</b> or <a href=\"/about\">read about us</a>.</p>"
                          "<img src=\"/adnet/art/team.inter.png\" width=\"288\" height=\"160\" alt=\"The team\">"
                          "<p>Their latest video:</p><iframe src=\"/video/embed/42\" width=\"320\" height=\"200\">"
                          "</iframe><ul><li>one</li><li>two</li></ul>",
                          base() + "/");
    ASSERT_TRUE(waitFor([&] { return !view().isLoading() && !view().picturesLoading(); }));
    // The picture at the size the page gives it; the frame shows its video's still at the frame's size,
    // made narrow enough for the page (320 by 200 in 304 points).
    const auto rects = view().pictureRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].size, (ui::Size{288, 160}));
    EXPECT_EQ(rects[1].size, (ui::Size{304, 190}));
    EXPECT_EQ(rects[1].x(), ui::WebView::kMargin);
    auto shot = ui::Snapshot::imageOfView(view(), 1);
    ASSERT_TRUE(shot);
    const auto still = view().pictureFor(base() + "/video/vi/42/hqdefault.jpg");
    ASSERT_TRUE(still);
    // The still's own pixels fill the frame, and the play mark sits in its middle.
    EXPECT_EQ(shot->pixelAt(int(rects[1].x()) + 10, int(rects[1].y()) + 10), still->pixelAt(0, 0));
    const uint32_t middle = shot->pixelAt(int(rects[1].center().x), int(rects[1].center().y));
    EXPECT_NE(middle, still->pixelAt(0, 0)) << "a play mark over the still";
    expectMatchesReference(ui::Snapshot::imageOfView(view(), 2), "web_page_boxes");
}

TEST_F(WebViewTest, ErrorPageIsDrawn) {
    auto blank = ui::Snapshot::imageOfView(view(), 1);
    ASSERT_TRUE(blank);
    EXPECT_EQ(inkedPixels(*blank), 0);
    load(base() + "/pages/missing");
    auto shot = ui::Snapshot::imageOfView(view(), 1);
    ASSERT_TRUE(shot);
    EXPECT_GT(inkedPixels(*shot), 300);
}

} // namespace

} // namespace velkora::testing
