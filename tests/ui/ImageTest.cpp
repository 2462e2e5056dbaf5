/*
 * Exercises the image type end to end: decoding and encoding PNG and JPEG, reading a picture's
 * size from its header alone, cropping and scaling, stretchable copies with cap insets, and
 * looking images up by name in search folders or in the bundle's resources. Pictures are made in
 * memory by gradient or setPixelAt, written into a TempDir that removes itself, and read back by
 * path or from bytes. Image and Bundle keep search paths and resources folders across tests, so
 * the tests that change them put them back before they end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/foundation/Bundle.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

using namespace velkora::ui;
namespace foundation = velkora::foundation;
namespace fs = std::filesystem;

namespace {

// A photo-like picture: smooth gradients, so JPEG keeps the colours close.
std::shared_ptr<Image> gradient(int w, int h) {
    auto img = Image::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels are packed with alpha in the top byte, then red, green and blue; red rises
            // left to right, green top to bottom, and blue stays at 128. For w = 1600 the last
            // column gets r = 255 * 1599 / 1599 = 255, so pixel (1599, 0) reads as about (1, 0,
            // 0.5).
            uint32_t r = uint32_t(255 * x / (w - 1)), g = uint32_t(255 * y / (h - 1)), b = 128;
            img->setPixelAt(x, y, 0xff000000u | (r << 16) | (g << 8) | b);
        }
    return img;
}

// Each object makes a fresh folder named from the process id and rand(), so test processes running
// at once, and a second TempDir in the same test, get different folders; the destructor removes
// the folder with everything in it.
struct TempDir {
    fs::path path;
    TempDir() {
        path =
            fs::temp_directory_path() / ("velkora-image-" + std::to_string(::getpid()) + "-" + std::to_string(rand()));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    // The stream opens in its default truncating mode, so writing a name again replaces the file;
    // a name with subfolders works only once they exist, which is why the bundle test creates them
    // first.
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

// Only red, green and blue are compared; alpha is left to the tests that check it.
void expectNear(Color c, double r, double g, double b, double tol) {
    EXPECT_NEAR(c.r, r, tol);
    EXPECT_NEAR(c.g, g, tol);
    EXPECT_NEAR(c.b, b, tol);
}

} // namespace

TEST(ImageTest, PhotoDecodesScalesAndEncodesAgain) {
    TempDir dir;
    // Quality 0.9 has to keep the smooth gradient within the 0.04 tolerance used below.
    auto jpeg = gradient(1600, 1200)->jpegData(0.9);
    ASSERT_FALSE(jpeg.empty());
    dir.write("photo.jpg", jpeg);

    auto header = Image::headerOfFile((dir.path / "photo.jpg").string());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->format, ImageFormat::Jpeg);
    EXPECT_EQ(header->pixelWidth, 1600);
    EXPECT_EQ(header->pixelHeight, 1200);

    auto photo = Image::fromFile((dir.path / "photo.jpg").string());
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->size(), (Size{1600, 1200}));
    // Top right corner: full red, no green, and blue 128/255, as traced in gradient.
    expectNear(photo->colorAt(1599, 0), 1, 0, 0.5, 0.04);

    // Halving both sides puts small (400, 300) near the source's (800, 600), where r =
    // 255*800/1599 and g = 255*600/1199 are both about 127, so both read 0.5. Small (0, 599) is
    // the bottom left corner, where green is near 1.
    auto small = photo->scaledTo({800, 600});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixelWidth(), 800);
    EXPECT_EQ(small->pixelHeight(), 600);
    expectNear(small->colorAt(400, 300), 0.5, 0.5, 0.5, 0.04);
    expectNear(small->colorAt(0, 599), 0, 1, 0.5, 0.04);

    auto good = small->jpegData(0.9), poor = small->jpegData(0.2);
    ASSERT_FALSE(poor.empty());
    // A lower quality must give fewer bytes for the same picture.
    EXPECT_LT(poor.size(), good.size());
    auto again = Image::fromData(good);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), (Size{800, 600}));
    // A round trip at 0.9 may move any channel by up to 24; it need not be exact.
    EXPECT_LE(again->maxChannelDifference(*small), 24);
}

TEST(ImageTest, PngKeepsEveryPixelIncludingTransparency) {
    auto img = Image::create(3, 2);
    img->setPixelAt(0, 0, 0xff102030u);
    // The stored red 0x40 is red times alpha 0x80, so the colorAt check below, which expects red
    // 0.5, means colorAt divides by alpha: 0x40 / 0x80 = 0.5.
    img->setPixelAt(1, 0, 0x80400000u); // half-transparent red, premultiplied
    img->setPixelAt(2, 1, 0x00000000u);
    auto back = Image::fromData(img->pngData());
    ASSERT_TRUE(back);
    // PNG loses nothing, so every channel of every pixel comes back identical.
    EXPECT_EQ(back->maxChannelDifference(*img), 0);
    EXPECT_EQ(back->pixelAt(0, 0), 0xff102030u);
    Color c = back->colorAt(1, 0);
    EXPECT_NEAR(c.r, 0.5, 0.01);
    EXPECT_NEAR(c.a, 0x80 / 255.0, 0.001);
    // Reading outside the 3 by 2 picture gives 0 and does not fail.
    EXPECT_EQ(back->pixelAt(5, 5), 0u); // outside
}

TEST(ImageTest, AnythingButAnImageGivesNull) {
    auto png = gradient(8, 8)->pngData();
    auto jpeg = gradient(8, 8)->jpegData(0.8);
    // Forty bytes go past the eight-byte signature into the first chunk but stop far short of the
    // image data.
    std::vector<uint8_t> truncatedPng(png.begin(), png.begin() + 40);
    std::vector<uint8_t> truncatedJpeg(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 3));
    // Keeps 33 bytes: the signature (8) plus the whole IHDR chunk (4 length, 4 type, 13 data, 4
    // CRC). The header is therefore well formed, and every byte after it is filler.
    std::vector<uint8_t> badPngBody(png.begin(), png.begin() + 33);
    badPngBody.resize(png.size(), 0x5a);
    // Only a GIF signature and a 1 by 1 size: a format fromData is expected to refuse.
    std::string gif = "GIF89a\x01\x00\x01\x00";
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"text", {'<', 'h', 't', 'm', 'l', '>'}},
        {"gif", std::vector<uint8_t>(gif.begin(), gif.end())},
        {"truncated png", truncatedPng},
        {"truncated jpeg", truncatedJpeg},
        {"png with garbage body", badPngBody},
        {"jpeg marker only", {0xff, 0xd8, 0xff}},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(Image::fromData(bytes), nullptr) << name;
    EXPECT_EQ(Image::fromFile("/nonexistent/velkora.png"), nullptr);
    // A null pointer with length 0 is refused without being read.
    EXPECT_FALSE(Image::headerOfData(nullptr, 0));
    EXPECT_FALSE(Image::headerOfFile("/nonexistent/velkora.png"));
}

TEST(ImageTest, SizeComesFromTheHeaderAlone) {
    auto png = gradient(37, 21)->pngData();
    // 24 = 8 signature + 4 length + 4 type + 4 width + 4 height, so the bytes end right after the
    // height and reading the size needs nothing beyond them.
    auto h = Image::headerOfData(png.data(), 24); // signature and the first chunk's start only
    ASSERT_TRUE(h);
    EXPECT_EQ(h->format, ImageFormat::Png);
    EXPECT_EQ(h->pixelWidth, 37);
    EXPECT_EQ(h->pixelHeight, 21);

    auto jpeg = gradient(37, 21)->jpegData(0.5);
    // Cut in the middle of the compressed data: the frame header still answers.
    auto j = Image::headerOfData(jpeg.data(), jpeg.size() / 2);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->format, ImageFormat::Jpeg);
    EXPECT_EQ(j->pixelWidth, 37);
    EXPECT_EQ(j->pixelHeight, 21);

    // A header claiming an absurd size is refused, not allocated.
    std::vector<uint8_t> huge = png;
    // Byte 16 is the high byte of the PNG width, so the width becomes at least 0x7f000000; both
    // the header reader and the decoder must refuse it.
    huge[16] = 0x7f;
    EXPECT_FALSE(Image::headerOfData(huge.data(), huge.size()));
    EXPECT_EQ(Image::fromData(huge), nullptr);
}

TEST(ImageTest, CropClipsToThePicture) {
    auto img = gradient(10, 10);
    // Rect is x, y, width, height: the part starts at (2, 3), so its last pixel (3, 4) is the
    // source's (2 + 3, 3 + 4) = (5, 7).
    auto part = img->croppedTo({2, 3, 4, 5});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->size(), (Size{4, 5}));
    EXPECT_EQ(part->pixelAt(0, 0), img->pixelAt(2, 3));
    EXPECT_EQ(part->pixelAt(3, 4), img->pixelAt(5, 7));

    // The rectangle reaches 8 past the right and bottom edges, so the result is clipped to the 10
    // - 8 = 2 pixels left in each direction.
    auto edge = img->croppedTo({8, 8, 10, 10});
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->size(), (Size{2, 2}));
    // A rectangle wholly outside gives null, and so does scaling to zero width.
    EXPECT_EQ(img->croppedTo({20, 20, 5, 5}), nullptr);
    EXPECT_EQ(img->scaledTo({0, 10}), nullptr);
}

TEST(ImageTest, StretchableImagesShareThePixelsAndKeepTheirCaps) {
    auto img = Image::create(21, 31);
    // Half caps round up: 31 / 2 = 15.5 gives 16 at top and bottom, and 21 / 2 = 10.5 gives 11 at
    // left and right. Insets are in top, left, bottom, right order.
    auto half = img->halfCapStretchable();
    EXPECT_TRUE(half->isResizable());
    EXPECT_FALSE(img->isResizable());
    EXPECT_EQ(half->capInsets(), (EdgeInsets{16, 11, 16, 11}));
    // Both report the same cairo surface, so the stretchable copy shares the source's pixels and
    // does not copy them.
    EXPECT_EQ(half->cairoSurface(), img->cairoSurface());

    auto cell = img->resizableImageWithCapInsets({20, 17, 20, 17}, ImageResizingMode::Stretch);
    EXPECT_EQ(cell->resizingMode(), ImageResizingMode::Stretch);
    EXPECT_EQ(cell->capInsets(), (EdgeInsets{20, 17, 20, 17}));

    // Left cap 10 and top cap 15 become insets {15, 10, 15, 10}: each cap is repeated on the
    // opposite side, and the size is unchanged.
    auto old = img->stretchableImageWithLeftCapWidth(10, 15);
    EXPECT_EQ(old->capInsets(), (EdgeInsets{15, 10, 15, 10}));
    EXPECT_EQ(old->size(), (Size{21, 31}));
}

TEST(ImageTest, NamedImagesComeFromTheSearchFoldersWithOrWithoutExtension) {
    TempDir dir;
    dir.write("VelImg_test.png", gradient(4, 6)->pngData());
    dir.write("VelImg_plain", gradient(5, 5)->pngData());
    dir.write("VelImg_hd@2x.png", gradient(8, 8)->pngData());
    dir.write("VelImg_broken.png", {'n', 'o'});
    // Folders are searched in order, and a missing one is passed over.
    Image::setImageSearchPaths({"/nonexistent", dir.path.string()});

    auto a = Image::named("VelImg_test");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->size(), (Size{4, 6}));
    // A second lookup returns the very same object, so named images are kept by name.
    EXPECT_EQ(Image::named("VelImg_test"), a); // kept
    EXPECT_TRUE(Image::named("VelImg_test.png"));
    EXPECT_TRUE(Image::named("VelImg_plain"));
    // The @2x suffix sets scale 2, so 8 by 8 pixels make 4 by 4 points.
    auto hd = Image::named("VelImg_hd@2x");
    ASSERT_TRUE(hd);
    EXPECT_EQ(hd->scale(), 2.0);
    EXPECT_EQ(hd->size(), (Size{4, 4}));
    // A file that exists but does not decode, a missing name and an empty name all give null.
    EXPECT_EQ(Image::named("VelImg_broken"), nullptr);
    EXPECT_EQ(Image::named("VelImg_missing"), nullptr);
    EXPECT_EQ(Image::named(""), nullptr);
    Image::resetImageSearchPaths();
}

// A mark with a finer drawing beside it: a 2x screen draws the finer pixels as they are, a 1x screen the
// plain ones; stretched copies keep the pair, so a resizable button face is sharp on a 2x screen too.
TEST(ImageTest, ANamedImageDrawsItsFinerDrawingWhereTheScreenIsDenser) {
    TempDir dir;
    // Two different pictures, so which one was drawn shows in the pixels.
    auto plain = gradient(6, 4);
    // It is made at scale 1 and written as @2x, so loading gives it scale 2: 12 by 8 pixels become
    // 6 by 4 points. That matches the plain picture's size, which is what pairs the two.
    auto finer = Image::create(12, 8, 1.0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            finer->setPixelAt(x, y, (x + y) % 2 ? 0xFF2040C0u : 0xFFF0E010u);
    dir.write("VelImg_mark.png", plain->pngData());
    dir.write("VelImg_mark@2x.png", finer->pngData());
    dir.write("VelImg_alone.png", plain->pngData());
    // A "finer" file of other points is no drawing of the same mark.
    dir.write("VelImg_odd.png", plain->pngData());
    // 10 by 10 pixels at scale 2 make 5 by 5 points, not the plain 6 by 4, so VelImg_odd gets no
    // finer drawing.
    dir.write("VelImg_odd@2x.png", gradient(10, 10)->pngData());
    Image::setImageSearchPaths({dir.path.string()});
    auto mark = Image::named("VelImg_mark");
    ASSERT_TRUE(mark);
    ASSERT_TRUE(mark->finer());
    EXPECT_EQ(mark->size(), (Size{6, 4}));
    EXPECT_EQ(mark->finer()->size(), (Size{6, 4}));
    EXPECT_FALSE(Image::named("VelImg_alone")->finer());
    EXPECT_FALSE(Image::named("VelImg_odd")->finer());

    // Compared with the files as read, so the PNG's round trip is no difference.
    const Image& readPlain = *mark;
    const Image& readFiner = *mark->finer();
    struct Case {
        const char* name;
        std::shared_ptr<Image> drawn;
        double scale;
        const Image& expected;
    };
    auto stretched = mark->resizableImageWithCapInsets({1, 1, 1, 1}, ImageResizingMode::Stretch);
    const Case cases[] = {
        {"1x screen", mark, 1.0, readPlain},
        {"2x screen", mark, 2.0, readFiner},
        {"a stretched copy on a 1x screen", stretched, 1.0, readPlain},
        {"a stretched copy on a 2x screen", stretched, 2.0, readFiner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 6 by 4 point context at scale 2 has 12 by 8 pixels, exactly the finer drawing's; at
        // scale 1 it has 6 by 4, the plain one's.
        auto ctx = GraphicsContext::bitmap({6, 4}, c.scale);
        ASSERT_TRUE(ctx);
        ctx->drawImage(*c.drawn, {0, 0, 6, 4});
        EXPECT_EQ(ctx->makeImage()->maxChannelDifference(c.expected), 0);
    }
    // A denser screen still takes the finest drawing there is.
    EXPECT_EQ(&mark->representationFor(3.0), mark->finer().get());
    // A scale of 1.4 still takes the plain drawing.
    EXPECT_EQ(&mark->representationFor(1.4), mark.get());
    Image::resetImageSearchPaths();
}

TEST(ImageTest, NamedImagesFollowTheBundlesResourcesFolder) {
    TempDir dir;
    fs::create_directories(dir.path / "Velkora.bundle/images/dark2");
    dir.write("Velkora.bundle/images/dark2/VelImg_fromBundle.png", gradient(3, 3)->pngData());
    // With the search paths back at their defaults, lookups go to Velkora.bundle/images/dark2
    // under the bundle's resources folder.
    foundation::Bundle::main().setResourcesPath(dir.path.string());
    Image::resetImageSearchPaths();
    auto img = Image::named("VelImg_fromBundle");
    // The bundle is reset before any assertion, so a failing check cannot leave it pointing at a
    // folder about to be removed.
    foundation::Bundle::main().reset();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->size(), (Size{3, 3}));
    // A name that climbs out of the search folders with .. gives null.
    EXPECT_EQ(Image::named("../../etc/passwd"), nullptr);

    // A name already found is looked for again under another resources folder, not served from the last.
    TempDir other;
    fs::create_directories(other.path / "Velkora.bundle/images/dark2");
    other.write("Velkora.bundle/images/dark2/VelImg_fromBundle.png", gradient(6, 6)->pngData());
    foundation::Bundle::main().setResourcesPath(dir.path.string());
    ASSERT_TRUE(Image::named("VelImg_fromBundle"));
    // Same name, other folder: a 3 by 3 image kept from the first folder would fail the 6 by 6
    // check below.
    foundation::Bundle::main().setResourcesPath(other.path.string());
    auto moved = Image::named("VelImg_fromBundle");
    foundation::Bundle::main().reset();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->size(), (Size{6, 6}));
}
