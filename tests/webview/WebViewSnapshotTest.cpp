// How the web view draws a page: the service's terms page, and an error page that is drawn like any other.
#include <algorithm>
#include <cstdlib>
#include <utility>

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
    // The still's own pixels fill the frame, cut at its sides rather than stretched, and the play mark sits in
    // its middle.
    const ui::Rect frame = rects[1];
    const double fill = std::max(frame.width() / still->size().width, frame.height() / still->size().height);
    const auto stillAt = [&](double x, double y) {
        const double sx = (x - frame.width() / 2) / fill + still->size().width / 2;
        const double sy = (y - frame.height() / 2) / fill + still->size().height / 2;
        return still->pixelAt(int(sx * still->scale()), int(sy * still->scale()));
    };
    const auto alike = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 24) return false;
        return true;
    };
    const double w = frame.width(), h = frame.height();
    // Its corners at the top and its sides half-way down (the page's view ends before the frame does).
    for (auto [x, y] :
         {std::pair{10.0, 10.0}, std::pair{w - 10, 10.0}, std::pair{10.0, h / 2}, std::pair{w - 10, h / 2}})
        EXPECT_TRUE(alike(shot->pixelAt(int(frame.x() + x), int(frame.y() + y)), stillAt(x, y))) << x << "," << y;
    const uint32_t middle = shot->pixelAt(int(frame.center().x), int(frame.center().y));
    EXPECT_FALSE(alike(middle, stillAt(w / 2, h / 2))) << "a play mark over the still";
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
