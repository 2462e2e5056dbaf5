// The seeded pictures the service serves: a small copy ("<name>_small.<ext>") is its large picture at a
// smaller size, so a thumbnail tapped opens the picture it showed.
#include <cstdlib>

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

} // namespace
} // namespace velkora::service::testing
