// What a host sees of the kit's pictures and its comment label: a wall of the service's seeded photos and
// stickers loaded through the caches, the same wall again from the disk cache, and a comment whose links
// the label finds itself.
#include <memory>
#include <string>
#include <vector>

#include "DemoSteps.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/ui/View.h"
#include "shell/VelkoraAttributedLabel.h"
#include "server/utils/VelkoraCachedImageFetcher.h"
#include "shell/VelkoraLazyImageView.h"

namespace {

using namespace velkora;

// The fifteen addresses the wall requests, each appended to the service's base address; only the
// last is expected to fail, so a pass counts as complete at 15 - 1 = 14 arrivals.
const char* const kSeededPictures[] = {"people/mira.png",
                                       "people/tomas.png",
                                       "people/lena.png",
                                       "topics/quiz.png",
                                       "feed/aurora.png",
                                       "stickers/smileys/icon.png",
                                       "stickers/smileys/1.png",
                                       "stickers/smileys/2.png",
                                       "stickers/smileys/3.png",
                                       "stickers/smileys/4.png",
                                       "stickers/spacecats/icon.png",
                                       "stickers/spacecats/1.png",
                                       "stickers/spacecats/2.png",
                                       "stickers/spacecats/3.png",
                                       "people/nobody.png"};

// Counts the finished images of one pass; each pass gets a fresh one, so the first wall's arrivals
// never add to the second wall's total.
struct Arrivals : VelkoraLazyImageDelegate {
    int count = 0;
    Arrivals() {
        imageDidFinish = [this](VelkoraLazyImageView&) { ++count; };
    }
};

// One pass over the wall: every picture through the caches, until all that can arrive have.
std::shared_ptr<ui::View> wall(demo::Demo& demo, const std::string& base, const std::shared_ptr<Arrivals>& arrivals,
                               int& fromDisk) {
    // Wide and tall enough for three rows of five tiles: the last tile, at index 14, sits at x 10
    // + 4*61 = 254 and y 10 + 2*81 = 172, so it ends at 310 by 228.
    auto view = ui::View::create({0, 0, 320, 260});
    view->setBackgroundColor(ui::Color::fromHex("#E9EDF2"));
    int i = 0;
    // Reset here so the caller's counter reports only this pass, even when the same variable is
    // passed in again.
    fromDisk = 0;
    for (const char* path : kSeededPictures) {
        // Five tiles to a row, 61 points apart across and 81 down; index 7, for example, lands at
        // x 10 + 2*61 = 132 and y 10 + 81 = 91.
        auto picture = VelkoraLazyImageView::create({10.0 + (i % 5) * 61, 10.0 + (i / 5) * 81, 56, 56});
        // Without the cache the second pass could not find these pictures on disk.
        picture->setUsingCache(true);
        picture->setShowActivityIndicator(true);
        picture->setDelegate(arrivals);
        picture->setBackgroundColor(ui::Color::white(0.8));
        // Asked before the request, so it reports what was cached before this pass began.
        fromDisk += picture->isImageInCache(base + path) ? 1 : 0;
        picture->getImage(base + path);
        view->addSubview(picture);
        ++i;
    }
    // The last address names no picture: it keeps its placeholder, and its spinner stops when it fails.
    int expected = int(std::size(kSeededPictures)) - 1;
    // All subviews are lazy image views, since this loop added only those, which makes the static
    // cast hold. Settled means no tile still spins and every expected picture has arrived.
    auto settled = [&] {
        for (const auto& sub : view->subviews()) {
            auto picture = std::static_pointer_cast<VelkoraLazyImageView>(sub);
            if (picture->activityIndicator() && picture->activityIndicator()->isAnimating()) return false;
        }
        return arrivals->count >= expected;
    };
    // The outcome is not checked here; the caller compares the counts after the limit of 20.
    demo.loop().runUntil(settled, 20);
    return view;
}

} // namespace

VELKORA_DEMO_STEP(pictureWall, 260, DemoStep::NeedsService) {
    // Lets the HTTPS requests to the local service be accepted under the demo's own certificate
    // authority.
    foundation::UrlConnection::setCaFile(demo.caFile());
    const std::string base = "https://127.0.0.1:" + std::to_string(demo.servicePort()) + "/pictures/";
    int expected = int(std::size(kSeededPictures)) - 1;
    auto first = std::make_shared<Arrivals>();
    int fromDisk = 0;
    auto shown = wall(demo, base, first, fromDisk);
    // Screens shown before this step may have brought some of these pictures into the cache already.
    demo.say("picture wall: " + std::to_string(first->count) + " of " + std::to_string(expected) +
             " seeded pictures arrived" +
             (fromDisk > 0 ? " (" + std::to_string(fromDisk) + " already cached by the screens before)" : std::string()) +
             "; the last tile's address names no picture, so it keeps its grey placeholder");
    bool ok = demo.writePng(*shown, "picture_wall");
    // Waits until the first pass's fetches are done, so the second pass's cache checks see their
    // results.
    VelkoraCachedImageFetcher::queue().waitUntilIdle();
    auto second = std::make_shared<Arrivals>();
    // The second call overwrites fromDisk, so the message below and the final check count only the
    // second pass.
    auto again = wall(demo, base, second, fromDisk);
    demo.say("picture wall again: " + std::to_string(fromDisk) + " of " + std::to_string(expected) +
             " came from the disk cache");
    ok = demo.writePng(*again, "picture_wall_from_disk") && ok;
    // Passes only if both passes got all 14 pictures and every one of them was already cached for
    // the second.
    return ok && first->count == expected && second->count == expected && fromDisk == expected;
}

VELKORA_DEMO_STEP(commentLabel, 261, DemoStep::Nothing) {
    auto view = ui::View::create({0, 0, 320, 90});
    view->setBackgroundColor(ui::Color::whiteColor());
    auto label = VelkoraAttributedLabel::create({10, 10, 300, 70});
    label->setFont(ui::Font::systemFont(15));
    label->setNumberOfLines(0);
    // With every detector on, the label finds the address and the phone number in the text by
    // itself.
    label->setDataDetectorTypes(ui::DataDetectorTypes::All);
    label->setText(std::string("Lena: the photos from Valencia are at https://velkora.example/valencia "
                               "\xF0\x9F\x98\x8A call me on +34 600 123 456"));
    // Only the name is linked by hand: the range {0, 4} covers "Lena" and points at the user id.
    label->addLinkWithTextCheckingResult(ui::TextCheckingResult::replacement({0, 4}, "u-lena"));
    view->addSubview(label);
    // Waits for the label's detection to add the other two links; the step then requires exactly
    // three.
    demo.loop().runUntil([&] { return label->links().size() >= 3; }, 20);
    demo.say("comment label: " + std::to_string(label->links().size()) +
             " links (the name, an address, a phone number)");
    return demo.writePng(*view, "comment_label") && label->links().size() == 3;
}
