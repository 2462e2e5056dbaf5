// The seeded pictures the service serves: a small copy ("<name>_small.<ext>") is its large picture at a
// smaller size, so a thumbnail tapped opens the picture it showed.
#include <cstdlib>
#include <set>

#include "ServiceFixture.h"
#include "platform/ui/Image.h"

namespace velkora::service::testing {
namespace {

std::shared_ptr<ui::Image> pictureOf(const std::string& bytes) {
    return ui::Image::fromData(std::string_view(bytes));
}

// The share of the small picture's pixels that differ (by more than 48 in a channel) from the large
// picture drawn at the small one's size.
double differenceAtSmallSize(const ui::Image& large, const ui::Image& small) {
    auto shrunk = large.scaledTo(small.size());
    if (!shrunk || shrunk->pixelWidth() != small.pixelWidth() || shrunk->pixelHeight() != small.pixelHeight())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < small.pixelHeight(); ++y)
        for (int x = 0; x < small.pixelWidth(); ++x) {
            const uint32_t a = shrunk->pixelAt(x, y), b = small.pixelAt(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 48) {
                    ++differing;
                    break;
                }
        }
    return double(differing) / (small.pixelWidth() * small.pixelHeight());
}

TEST_F(ServiceTest, ASeededSmallCopyIsItsLargePictureAtASmallerSize) {
    // The chat room's seeded picture comment: its thumbnail, then the picture it opens.
    auto large = client()->Get("/pictures/rooms/sketch.png");
    auto small = client()->Get("/pictures/rooms/sketch_small.png");
    ASSERT_TRUE(large && small);
    ASSERT_EQ(large->status, 200);
    ASSERT_EQ(small->status, 200);
    auto largePicture = pictureOf(large->body), smallPicture = pictureOf(small->body);
    ASSERT_TRUE(largePicture && smallPicture);
    EXPECT_LT(smallPicture->pixelWidth(), largePicture->pixelWidth());
    EXPECT_LT(differenceAtSmallSize(*largePicture, *smallPicture), 0.1);

    // Another seeded picture stays unlike it, so the likeness above is the same picture's.
    auto other = client()->Get("/pictures/topics/quiz.png");
    ASSERT_TRUE(other && other->status == 200);
    auto otherPicture = pictureOf(other->body);
    ASSERT_TRUE(otherPicture);
    EXPECT_GT(differenceAtSmallSize(*otherPicture, *smallPicture), 0.2);
}

std::shared_ptr<ui::Image> servedPicture(httplib::SSLClient& client, const std::string& path) {
    auto reply = client.Get(("/pictures/" + path).c_str());
    if (!reply || reply->status != 200) return nullptr;
    return pictureOf(reply->body);
}

TEST_F(ServiceTest, SeededScenesAreFinishedPicturesForTheWidestPlaceTheyShow) {
    // The tablet feed fills a 354-point picture from these; phone cells, chat rooms and chat photos are smaller.
    constexpr int kWidestPlace = 354;
    auto c = client();
    for (const char* path :
         {"feed/aurora.png", "feed/harbour.png", "topics/week.png", "rooms/busy2.png", "rooms/sketch.png"}) {
        SCOPED_TRACE(path);
        auto picture = servedPicture(*c, path);
        ASSERT_TRUE(picture);
        EXPECT_GE(picture->pixelWidth(), kWidestPlace);
        EXPECT_EQ(picture->pixelWidth(), picture->pixelHeight());
        // Shaded skies, lit shapes and smooth edges make many shades; flat shapes with hard edges make a handful.
        std::set<uint32_t> shades;
        for (int y = 0; y < picture->pixelHeight(); y += 2)
            for (int x = 0; x < picture->pixelWidth(); x += 2) {
                const uint32_t pixel = picture->pixelAt(x, y);
                EXPECT_EQ(pixel >> 24, 0xffu) << "a scene covers its whole square, at " << x << "," << y;
                shades.insert(pixel);
                if (::testing::Test::HasFailure()) return;
            }
        EXPECT_GT(shades.size(), 200u);
    }
}

// What the networks' and the video site's stand-ins serve as pictures are finished pictures too: a profile
// photo is a face and a video's still a scene, each in many shades rather than one flat colour, and two
// addresses never show the same picture.
TEST_F(ServiceTest, OutsidePicturesArePortraitsAndScenesOfTheirOwn) {
    auto c = client();
    std::set<std::string> seen;
    for (const char* path : {"/graph/100009000000014/picture?width=180&height=180", "/graph/100009000000015/picture",
                             "/twitter/profile_images/dana_velkora.png", "/video/vi/abc123/hqdefault.jpg",
                             "/video/vi/welcome/hqdefault.jpg"}) {
        SCOPED_TRACE(path);
        auto reply = c->Get(path);
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200);
        auto picture = pictureOf(reply->body);
        ASSERT_TRUE(picture);
        // A profile picture shows at up to 80 points, a still across a phone's row.
        EXPECT_GE(picture->pixelWidth(), 160);
        std::set<uint32_t> shades;
        for (int y = 0; y < picture->pixelHeight(); y += 2)
            for (int x = 0; x < picture->pixelWidth(); x += 2)
                shades.insert(picture->pixelAt(x, y));
        EXPECT_GT(shades.size(), 200u);
        EXPECT_TRUE(seen.insert(reply->body).second) << "the same picture as another address";
    }
}

// Where the light falls on a face, the brightest skin of the palest tones is lighter than a channel holds:
// it must stay skin there, not come out as a blot of another colour.
TEST_F(ServiceTest, EveryPortraitsFaceIsSkinWhereTheLightFallsOnIt) {
    auto c = client();
    int portraits = 0;
    // The seed's followers, numbered from 1 with two digits.
    for (int n = 1;; ++n, ++portraits) {
        const std::string path = "people/fan" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".png";
        SCOPED_TRACE(path);
        auto portrait = servedPicture(*c, path);
        if (!portrait) break;
        // The face's highlight, between the hairline and the eyes.
        const uint32_t p = portrait->pixelAt(portrait->pixelWidth() * 46 / 100, portrait->pixelHeight() * 40 / 100);
        const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        EXPECT_GE(r, g) << r << "," << g << "," << b;
        EXPECT_GE(g, b) << r << "," << g << "," << b;
    }
    EXPECT_GE(portraits, 10);
}

TEST_F(ServiceTest, StickersStandOnATransparentGroundAndAPacksIconIsItsFirstSticker) {
    auto c = client();
    for (const std::string pack : {"smileys", "spacecats", "doodles"}) {
        SCOPED_TRACE(pack);
        auto sticker = servedPicture(*c, "stickers/" + pack + "/1.png");
        ASSERT_TRUE(sticker);
        // A chat shows a sticker at up to 100 points, on the chat's own ground.
        EXPECT_GE(sticker->pixelWidth(), 100);
        const int w = sticker->pixelWidth(), h = sticker->pixelHeight();
        for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
            EXPECT_EQ(sticker->pixelAt(x, y) >> 24, 0u) << x << "," << y;
        EXPECT_EQ(sticker->pixelAt(w / 2, h / 2) >> 24, 0xffu);
        auto icon = c->Get(("/pictures/stickers/" + pack + "/icon.png").c_str());
        auto first = c->Get(("/pictures/stickers/" + pack + "/1.png").c_str());
        ASSERT_TRUE(icon && first);
        EXPECT_TRUE(icon->body == first->body) << "the icon differs from the first sticker";
    }
}

TEST_F(ServiceTest, EveryoneOnTheSeededLeaderboardHasAPhoto) {
    const std::string me = newUser();
    Json reply = get("command=getScores&appId=" + std::string(Service::kDemoAppId) + "&userId=" + me +
                     "&level=&intervalType=3&clientType=1&build=2.5.7");
    ASSERT_TRUE(reply.contains("topScores")) << reply.dump();
    ASSERT_FALSE(reply["topScores"].empty());
    auto c = client();
    for (const auto& row : reply["topScores"]) {
        const Json& user = row["user"];
        SCOPED_TRACE(user.dump());
        ASSERT_TRUE(user.contains("photoUrl"));
        const std::string photo = user["photoUrl"];
        const auto at = photo.find("/pictures/");
        ASSERT_NE(at, std::string::npos);
        EXPECT_TRUE(servedPicture(*c, photo.substr(at + 10)));
    }
}

} // namespace
} // namespace velkora::service::testing
