/*
 * Tests that rendering views into images gives the expected pixels. The cases cover a composed
 * window checked both at sampled points and against a stored PNG, alpha, clipping and hidden
 * views, switches, page dots and spinners, the whole screen with stacked windows, label
 * shrink-to-fit, placeholder contrast and the editing caret. Each test builds views in place,
 * renders them with Snapshot::imageOfView or imageOfScreen, and reads colours at fixed
 * coordinates, so moving a frame in a builder means moving the sampled points with it. Setting
 * VELKORA_UPDATE_SNAPSHOTS rewrites the reference image before it is compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "BuildPaths.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "support/SnapshotCompare.h"

using namespace velkora::ui;
namespace fs = std::filesystem;

namespace {

// The build supplies the directory through VELKORA_TEST_DATA_DIR; the update path creates it if
// absent.
fs::path dataDir() {
    return fs::path(VELKORA_TEST_DATA_DIR);
}

// A picture with four coloured quarters, so a rotation shows.
std::shared_ptr<Image> quarters() {
    auto ctx = GraphicsContext::bitmap({40, 40});
    const Color colours[4] = {Color::rgba(0.9, 0.1, 0.1), Color::rgba(0.1, 0.6, 0.1), Color::rgba(0.1, 0.2, 0.9),
                              Color::rgba(0.95, 0.8, 0.1)};
    // i % 2 picks the column and i / 2 the row, so i = 0..3 fill (0,0), (20,0), (0,20) and
    // (20,20), one 20x20 quarter each.
    for (int i = 0; i < 4; ++i) {
        ctx->setFillColor(colours[i]);
        ctx->fillRect({double(i % 2) * 20, double(i / 2) * 20, 20, 20});
    }
    return ctx->makeImage();
}

std::shared_ptr<Window> buildWindow() {
    auto window = Window::create({0, 0, 200, 150});
    window->setBackgroundColor(Color::whiteColor());

    auto label = Label::create({10, 8, 135, 24});
    label->setText("Snapshot");
    label->setFont(std::make_shared<Font>(Font::boldSystemFont(16)));
    label->setTextColor(Color::fromHex("#202328"));
    window->addSubview(label);

    auto button = std::make_shared<Button>(Rect(10, 44, 120, 44));
    auto face = Image::named("VelImg_GreenBigBtn");
    // Without the image the button draws no face; the test asserts the image exists before it
    // samples any colours.
    if (face) button->setBackgroundImage(face->halfCapStretchable());
    button->setTitle("Connect");
    button->setTitleColor(Color::whiteColor());
    window->addSubview(button);

    auto picture = ImageView::withImage(quarters());
    picture->setFrame({140, 90, 40, 40});
    // M_PI / 6 is 30 degrees; the test later expects the transformed frame's minX to fall below
    // 140.
    picture->setTransform(AffineTransform::rotation(M_PI / 6));
    picture->layer().setBorderWidth(2);
    picture->layer().setBorderColor(Color::black());
    window->addSubview(picture);

    auto badge = View::create({150, 10, 40, 24});
    badge->setBackgroundColor(Color::fromHex("#D9453B"));
    badge->layer().setCornerRadius(12);
    // A badge carries its count: an empty red pill reads as a fault.
    auto count = Label::create(badge->bounds());
    count->setText("3");
    count->setFont(std::make_shared<Font>(Font::boldSystemFont(14)));
    count->setTextColor(Color::whiteColor());
    count->setTextAlignment(TextAlignment::Center);
    badge->addSubview(count);
    window->addSubview(badge);
    // Subviews are added in the order label, button, picture, badge, and the test reaches the
    // picture as subviews()[2].
    return window;
}

} // namespace

TEST(SnapshotTest, AWindowRendersLikeItsReference) {
    ASSERT_TRUE(Image::named("VelImg_GreenBigBtn")) << "the build draws the kit's images before the tests";
    auto window = buildWindow();
    auto shot = Snapshot::imageOfView(*window);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->size(), (Size{200, 150}));

    // What the picture must show, whatever the reference says.
    auto near = [](Color c, Color want) {
        // A tolerance of 0.08 per channel absorbs antialiasing and blending at edges.
        return std::abs(c.r - want.r) < 0.08 && std::abs(c.g - want.g) < 0.08 && std::abs(c.b - want.b) < 0.08;
    };
    EXPECT_TRUE(near(shot->colorAt(5, 140), Color::whiteColor()));        // background
    EXPECT_TRUE(near(shot->colorAt(157, 22), Color::fromHex("#D9453B"))); // the badge ...
    // (151,11) lies inside the badge rectangle (150..190, 10..34) but in the corner removed by the
    // 12-point radius, so the white window shows.
    EXPECT_TRUE(near(shot->colorAt(151, 11), Color::whiteColor()));       // ... with round corners
    // (14,80) sits near the left end of the button (10..130); it must either match the stretched
    // middle or at least stay green.
    Color buttonEdge = shot->colorAt(14, 80), buttonMiddle = shot->colorAt(70, 80);
    EXPECT_GT(buttonMiddle.g, buttonMiddle.r + 0.2); // the green face stretched
    EXPECT_TRUE(near(buttonEdge, buttonMiddle) || buttonEdge.g > buttonEdge.r);
    int dark = 0, light = 0; // text in the label and button
    // The label area (10..145, 8..32) counts pixels whose red is below 0.3, the dark #202328 text
    // on white.
    for (int y = 8; y < 32; ++y)
        for (int x = 10; x < 145; ++x)
            dark += shot->colorAt(x, y).r < 0.3;
    for (int y = 54; y < 78; ++y)
        for (int x = 30; x < 110; ++x)
            light += near(shot->colorAt(x, y), Color::whiteColor());
    EXPECT_GT(dark, 100);
    EXPECT_GT(light, 40);
    // Rotated by 30 degrees: its corner sticks out beyond the unrotated frame, and the frame's own
    // corner is left white.
    Rect frame = window->subviews()[2]->frame();
    EXPECT_LT(frame.minX(), 140);
    // (141,91) lies just inside the unrotated frame's top-left corner, which the rotated picture
    // no longer covers.
    EXPECT_TRUE(near(shot->colorAt(141, 91), Color::whiteColor()));

    fs::path reference = dataDir() / "snapshot_window.png";
    // Any set value, even an empty one, makes getenv non-null and triggers a rewrite.
    if (std::getenv("VELKORA_UPDATE_SNAPSHOTS")) {
        fs::create_directories(dataDir());
        ASSERT_TRUE(shot->writePng(reference.string()));
    }
    auto expected = Image::fromFile(reference.string());
    ASSERT_TRUE(expected) << "missing reference " << reference;
    EXPECT_TRUE(velkora::testing::looksLike(*shot, *expected));

    // And a file a person can open.
    fs::path out = fs::temp_directory_path() / "velkora-snapshot-test.png";
    // Scale 2.0 doubles the pixel size: 200 points wide becomes 400 pixels.
    ASSERT_TRUE(Snapshot::writePng(*window, out.string(), 2.0));
    auto twice = Image::fromFile(out.string());
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->pixelWidth(), 400);
    // After a failed ASSERT above, this line is not reached and the temporary file stays.
    fs::remove(out);
}

TEST(SnapshotTest, AlphaClippingAndHiddenViews) {
    auto root = View::create({0, 0, 60, 60});
    root->setBackgroundColor(Color::whiteColor());
    auto faded = View::create({0, 0, 30, 30});
    faded->setBackgroundColor(Color::black());
    // Black at alpha 0.5 over white gives 0.5 in each channel, which the r check at (10,10)
    // expects.
    faded->setAlpha(0.5);
    root->addSubview(faded);
    auto clip = View::create({30, 30, 20, 20});
    clip->setClipsToBounds(true);
    // Inner spans (40..80) in root coordinates while clip limits it to (30..50), so (45,45) is
    // blue and (55,55) stays white.
    auto inner = View::create({10, 10, 40, 40});
    inner->setBackgroundColor(Color::rgba(0, 0, 1));
    clip->addSubview(inner);
    root->addSubview(clip);
    auto hidden = View::create({0, 40, 20, 20});
    hidden->setBackgroundColor(Color::rgba(1, 0, 0));
    // The hidden view covers (5,50); since it is hidden, the white root shows there.
    hidden->setHidden(true);
    root->addSubview(hidden);

    auto shot = Snapshot::imageOfView(*root);
    EXPECT_NEAR(shot->colorAt(10, 10).r, 0.5, 0.02);
    EXPECT_NEAR(shot->colorAt(45, 45).b, 1, 0.01);
    EXPECT_NEAR(shot->colorAt(55, 55).r, 1, 0.01); // clipped away: white
    EXPECT_NEAR(shot->colorAt(5, 50).g, 1, 0.01);  // hidden: white

    // Labels measure with the real text engine.
    auto label = Label::create({0, 0, 100, 20});
    label->setText("Hello");
    Size s = label->sizeThatFits({0, 0});
    // A label with no font set is expected to measure like systemFont(17) at width 0.
    EXPECT_EQ(s, measureText("Hello", Font::systemFont(17), 0));
}

TEST(SnapshotTest, SwitchesPageDotsAndSpinnersShow) {
    auto root = View::create({0, 0, 120, 100});
    root->setBackgroundColor(Color::whiteColor());
    auto on = Switch::create({0, 0, 51, 31});
    on->setOn(true);
    root->addSubview(on);
    auto off = Switch::create({60, 0, 51, 31});
    root->addSubview(off);
    auto dots = PageControl::create({0, 40, 120, 20});
    dots->setNumberOfPages(3);
    // Index 1 of three dots is the middle dot, centred at (60,50) in a 120-wide control spanning y
    // 40..60.
    dots->setCurrentPage(1);
    dots->setCurrentPageIndicatorTintColor(Color::rgba(0, 0, 1));
    root->addSubview(dots);
    auto spinner = ActivityIndicatorView::create(ActivityIndicatorViewStyle::Gray);
    spinner->setFrame({50, 65, 20, 20});
    // The spinner must be animating for spokes to draw; more than ten pixels with red below 0.8 in
    // its 20x20 frame count as shown.
    spinner->startAnimating();
    root->addSubview(spinner);

    auto shot = Snapshot::imageOfView(*root);
    Color track = shot->colorAt(12, 15), offTrack = shot->colorAt(100, 15);
    EXPECT_GT(track.g, track.r + 0.3);             // the on switch shows its tint
    EXPECT_GT(offTrack.r, 0.9);                    // the off one is white
    EXPECT_NEAR(shot->colorAt(60, 50).b, 1, 0.05); // the current page's dot, in the middle
    EXPECT_LT(shot->colorAt(60, 50).r, 0.1);
    int spokes = 0;
    for (int y = 65; y < 85; ++y)
        for (int x = 50; x < 70; ++x)
            spokes += shot->colorAt(x, y).r < 0.8;
    EXPECT_GT(spokes, 10);
}

TEST(SnapshotTest, TheScreenShowsEveryVisibleWindowInItsPlace) {
    auto back = Window::create({0, 0, 320, 568});
    back->setBackgroundColor(Color::rgba(0, 0, 1));
    back->makeKeyAndVisible();
    auto front = Window::create({100, 200, 50, 50});
    front->setBackgroundColor(Color::rgba(1, 0, 0));
    // The Alert level places the front window above the key window in the screen image.
    front->setWindowLevel(WindowLevel::Alert);
    front->setHidden(false);
    auto shot = Snapshot::imageOfScreen();
    ASSERT_TRUE(shot);
    // pixelAt packs alpha into the top byte, so 0xff0000ff is opaque blue and 0xffff0000 opaque
    // red; (120,220) falls in the front window and (160,260) outside it.
    EXPECT_EQ(shot->pixelAt(10, 10), 0xff0000ffu);
    EXPECT_EQ(shot->pixelAt(120, 220), 0xffff0000u);
    EXPECT_EQ(shot->pixelAt(160, 260), 0xff0000ffu);
    // Both windows are hidden again so later screen images do not include them.
    front->setHidden(true);
    back->setHidden(true);
}

TEST(SnapshotTest, AOneLineLabelShrinksItsTextToFit) {
    auto label = Label::create({0, 0, 60, 20});
    label->setText("A rather long title");
    label->setFont(std::make_shared<Font>(Font::systemFont(16)));
    label->setNumberOfLines(1);
    label->setLineBreakMode(LineBreakMode::TruncateTail);
    // The height of the ink: smaller letters when the text shrank instead of being cut.
    auto inkHeight = [&] {
        auto shot = Snapshot::imageOfView(*label);
        // With no ink found, top stays 20 and bottom 0, giving -20.
        int top = 20, bottom = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x)
                if (shot->pixelAt(x, y) >> 24) top = std::min(top, y), bottom = std::max(bottom, y);
        return bottom - top;
    };
    int cut = inkHeight();
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.5);
    int shrunk = inkHeight();
    // The shrunk text must be at least three pixels shorter, yet taller than a third of the cut
    // height, within what a 0.5 minimum scale allows.
    EXPECT_LT(shrunk, cut - 2);
    EXPECT_GT(shrunk, cut / 3);
}

// A field's hint reads on its face (4.5:1 or better) and still looks lighter than what a person types.
TEST(SnapshotTest, AFieldsPlaceholderReadsOnItsFaceAndStaysLighterThanText) {
    auto window = Window::create({0, 0, 220, 44});
    window->setBackgroundColor(Color::whiteColor());
    auto field = TextField::create({10, 6, 200, 32});
    field->setBackgroundColor(Color::whiteColor());
    field->setFont(Font::systemFont(14));
    field->setTextColor(Color::fromHex("#202328"));
    window->addSubview(field);
    // The darkest pixel of the field's ink, and the face at its corner.
    auto darkestInk = [&](uint32_t& face) {
        auto shot = Snapshot::imageOfView(*window);
        // (11,7) is one point inside the field's corner at (10,6), taken as the face colour.
        face = shot->pixelAt(11, 7);
        // Starting from the face means a field with no ink returns the face itself.
        uint32_t darkest = face;
        for (int y = 7; y < 37; ++y)
            for (int x = 11; x < 209; ++x)
                if (velkora::testing::relativeLuminance(shot->pixelAt(x, y)) <
                    velkora::testing::relativeLuminance(darkest))
                    darkest = shot->pixelAt(x, y);
        return darkest;
    };
    field->setPlaceholder("Type a name");
    uint32_t face = 0;
    const uint32_t hint = darkestInk(face);
    EXPECT_EQ(face, 0xffffffffu);
    EXPECT_GE(velkora::testing::contrastRatio(hint, face), 4.5);
    field->setText("Ana");
    const uint32_t typed = darkestInk(face);
    // The hint must be more than twice as luminous as the typed text.
    EXPECT_GT(velkora::testing::relativeLuminance(hint), 2 * velkora::testing::relativeLuminance(typed));
}

// The field the keyboard types into shows where typing goes: a bar in the field's tint after the last letter,
// just before an empty field's hint, and none in a field that is not being edited.
TEST(SnapshotTest, TheFieldBeingEditedShowsItsCaret) {
    struct Case {
        const char* name;
        std::string text;
        bool editing;
    };
    const Case cases[] = {{"typed", "abc", true}, {"empty with its hint", "", true}, {"not edited", "abc", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = Window::create({0, 0, 200, 60});
        window->setBackgroundColor(Color::whiteColor());
        auto field = std::make_shared<TextField>(Rect(10, 10, 180, 30));
        field->setPlaceholder("Your name");
        field->setText(c.text);
        field->setTintColor(Color::rgba(0, 0, 1, 1));
        window->addSubview(field);
        window->makeKeyAndVisible();
        if (c.editing) {
            // A failed ASSERT here ends the whole test, skipping the remaining cases.
            ASSERT_TRUE(field->becomeFirstResponder());
        }
        auto shot = Snapshot::imageOfView(*window);
        ASSERT_TRUE(shot);
        // The columns holding the caret's blue.
        int first = -1, last = -1, rows = 0;
        // The scan goes column by column, so first is the leftmost caret column; rows counts every
        // matching pixel across all columns.
        for (int x = 0; x < shot->pixelWidth(); ++x)
            for (int y = 0; y < shot->pixelHeight(); ++y) {
                const Color px = shot->colorAt(x, y);
                if (px.b > 0.8 && px.r < 0.2 && px.g < 0.2) {
                    if (first < 0) first = x;
                    last = x;
                    ++rows;
                }
            }
        if (!c.editing) {
            EXPECT_EQ(first, -1) << "a field not being edited shows no caret";
        } else {
            ASSERT_GE(first, 0) << "no caret";
            EXPECT_LE(last - first, 2) << "one thin bar";
            EXPECT_GE(rows, 12) << "as tall as a line";
            // textRectForBounds is in the field's coordinates; adding 10, the field's x, converts
            // it to window coordinates.
            const double textStart = field->textRectForBounds(field->bounds()).x() + 10;
            if (c.text.empty()) {
                EXPECT_NEAR(first, textStart, 5) << "where the first letter will go";
                // The hint's grey ink starts clear of the bar, so the bar does not read as part of a letter.
                int hintFirst = -1;
                for (int x = 0; x < shot->pixelWidth() && hintFirst < 0; ++x)
                    for (int y = 0; y < shot->pixelHeight(); ++y) {
                        const Color px = shot->colorAt(x, y);
                        // Grey ink has red below 0.85, which rules out white, and red close to
                        // blue, which rules out the pure blue caret.
                        if (px.r < 0.85 && std::abs(px.r - px.b) < 0.15) {
                            hintFirst = x;
                            break;
                        }
                    }
                ASSERT_GE(hintFirst, 0) << "the hint shows beside the caret";
                EXPECT_GE(hintFirst, last + 2) << "the hint starts clear of the caret";
            } else {
                // After "abc" the caret must lie more than 10 points past the start of the text.
                EXPECT_GT(first, textStart + 10) << "after the letters typed";
            }
            // Editing ends here, before the next case builds its own window and field.
            field->resignFirstResponder();
        }
    }
}
