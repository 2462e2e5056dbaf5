#include "Pictures.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "Commands.h"
#include "OutsideRoutes.h"
#include "SeedArt.h"

namespace velkora::service {

namespace {

void collectMarkedPaths(const nlohmann::json& node, std::vector<std::string>& out) {
    if (node.is_string()) {
        const std::string& s = node.get_ref<const std::string&>();
        std::string prefix = std::string(kServiceAddressMark) + kPicturesPrefix + "/";
        if (s.rfind(prefix, 0) == 0) out.push_back(s.substr(prefix.size()));
    } else if (node.is_structured()) {
        for (const auto& child : node)
            collectMarkedPaths(child, out);
    }
}

// "<name>_small.<ext>" names the small copy of "<name>.<ext>"; none for any other path.
std::optional<std::string> largePathOfSmallCopy(const std::string& path) {
    const auto small = path.rfind("_small.");
    if (small == std::string::npos || path.find('/', small) != std::string::npos) return std::nullopt;
    return path.substr(0, small) + path.substr(small + 6);
}

LocalReply notFound() {
    return {404, "404 Not Found\n", "text/plain", false, {}};
}

LocalReply servePicture(OutsideRequest& r) {
    if (r.method != "GET") return notFound();
    auto find = [&](const std::string& path) -> std::optional<LocalReply> {
        auto picture = findPicture(r.db, path);
        if (!picture) return std::nullopt;
        return LocalReply{200, std::move(picture->bytes), std::move(picture->contentType), false, {}};
    };
    if (auto found = find(r.path)) return *found;
    // A seeded picture is its own small copy ("<name>_small.<ext>"), as the clients' uploads are.
    if (auto large = largePathOfSmallCopy(r.path))
        if (auto found = find(*large)) return *found;
    return notFound();
}

LocalReply serveUploadedImage(OutsideRequest& r) {
    constexpr std::string_view kJpg = ".jpg";
    if (r.method != "GET" || r.path.size() <= kJpg.size() || r.path.size() > 24 + kJpg.size() ||
        r.path.compare(r.path.size() - kJpg.size(), kJpg.size(), kJpg) != 0)
        return notFound();
    std::string_view stem = std::string_view(r.path).substr(0, r.path.size() - kJpg.size());
    constexpr std::string_view kSmall = "_small";
    const bool small = stem.size() > kSmall.size() && stem.substr(stem.size() - kSmall.size()) == kSmall;
    if (small) stem.remove_suffix(kSmall.size());
    auto id = parseInteger(stem);
    std::optional<std::string> bytes;
    if (id && small) {
        // A message picture's small copy is a picture of its own; a seeded or posted one is kept beside it.
        if (auto smallId = r.db.scalarInteger("SELECT small_id FROM image_smalls WHERE image_id = ?", {*id}))
            bytes = rows::storedImage(r.db, *smallId);
        else
            bytes = rows::storedSmallImage(r.db, *id);
    }
    // A small copy that was never posted is not found, so the client keeps its placeholder.
    if (id && !small) bytes = rows::storedImage(r.db, *id);
    if (!bytes) return notFound();
    return {200, *bytes, "image/jpeg", false, {}};
}

} // namespace

OutsideRoute picturesRoute() {
    return {kPicturesPrefix, createPictureTable, servePicture, {}};
}

OutsideRoute uploadedImagesRoute() {
    std::string prefix = rows::kImagePath;
    prefix.pop_back(); // without its closing slash
    return {prefix, [](Database&) {}, serveUploadedImage, {}};
}

namespace {

struct Rgb {
    double r, g, b;
};

Rgb hsv(double hue, double saturation, double value) {
    const double c = value * saturation, x = c * (1 - std::fabs(std::fmod(hue / 60, 2) - 1)), m = value - c;
    const Rgb sectors[] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
    const Rgb s = sectors[static_cast<int>(hue / 60) % 6];
    return {s.r + m, s.g + m, s.b + m};
}

bool inEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1;
}

// A person's portrait: a head with hair, eyes and a smile over shoulders, on a soft background. Skin, hair,
// hair style, shirt and background come from the path's hash, so each seeded person has a face of their own.
class Portrait {
public:
    explicit Portrait(uint32_t h)
        : skin_(kSkins[h % std::size(kSkins)]), hair_(hairAgainst(skin_, (h >> 4) % std::size(kHairs))),
          style_(static_cast<int>((h >> 8) % 4)), background_(hsv((h >> 12) % 360, 0.25, 0.93)),
          shirt_(hsv((h >> 20) % 360, 0.55, 0.7)) {}

    // The colour at (x, y), both from 0 to 1 across the picture, lit softly from the upper left as a
    // window would light a sitter: rounder faces and hair with a sheen, darker towards the picture's foot.
    Rgb at(double x, double y) const {
        const bool longHair = style_ == 1;
        const bool bun = style_ == 2;
        const double light = std::hypot(x - 0.3, y - 0.22);
        Rgb c =
            mix(shade(background_, 0.8), mix(background_, {1, 1, 1}, 0.35), std::clamp(1.0 - light / 0.95, 0.0, 1.0));
        auto hairAt = [&] {
            return shade(hair_, 0.78 + 0.4 * std::clamp(1.0 - std::hypot(x - 0.42, y - 0.2) / 0.22, 0.0, 1.0));
        };
        auto skinAt = [&](double cx, double cy, double rx, double ry) {
            const double dx = (x - cx + 0.04) / rx, dy = (y - cy + 0.05) / ry;
            return shade(skin_, std::clamp(1.07 - 0.26 * (dx * dx + dy * dy), 0.72, 1.08));
        };
        if (longHair && inEllipse(x, y, 0.5, 0.5, 0.29, 0.36) && y < 0.8) c = shade(hairAt(), 0.85);
        if (inEllipse(x, y, 0.5, 1.1, 0.42, 0.36))
            c = shade(shirt_, std::clamp(1.08 - 0.45 * (y - 0.74) - 0.5 * std::fabs(x - 0.45) * (y - 0.7), 0.6, 1.1));
        if (x > 0.43 && x < 0.57 && y > 0.6 && y < 0.8)
            c = shade(skin_, 0.7 + 0.25 * std::clamp((y - 0.66) / 0.14, 0.0, 1.0));
        if (inEllipse(x, y, 0.285, 0.47, 0.045, 0.06)) c = skinAt(0.285, 0.47, 0.06, 0.08);
        if (inEllipse(x, y, 0.715, 0.47, 0.045, 0.06)) c = shade(skinAt(0.715, 0.47, 0.06, 0.08), 0.9);
        if (bun && inEllipse(x, y, 0.5, 0.14, 0.11, 0.09)) c = hairAt();
        if (inEllipse(x, y, 0.5, 0.45, 0.215, 0.265)) {
            c = skinAt(0.5, 0.45, 0.215, 0.265);
            // Eyes with their whites and brows above them: dark dots alone vanish into a dark face and read
            // as a doll's.
            for (const double ex : {0.41, 0.59}) {
                constexpr double ey = 0.46;
                if (inEllipse(x, y, ex, ey, 0.04, 0.024)) {
                    c = mix({0.96, 0.95, 0.93}, skin_, 0.12 + 0.5 * std::fabs(x - ex) / 0.04);
                    if (inEllipse(x, y, ex, ey + 0.002, 0.019, 0.021)) c = {0.3, 0.2, 0.13};
                    if (inEllipse(x, y, ex, ey + 0.002, 0.01, 0.011)) c = {0.06, 0.05, 0.05};
                    if (inEllipse(x, y, ex - 0.007, ey - 0.007, 0.0055, 0.0055)) c = {0.98, 0.98, 1};
                }
                const double across = (x - ex) / 0.048;
                const double brow = ey - 0.052 - 0.014 * (1 - across * across);
                if (std::fabs(across) < 1 && std::fabs(y - brow) < 0.01 * (1.2 - 0.5 * std::fabs(across)))
                    c = shade(hair_, 0.75);
            }
            if (inEllipse(x, y, 0.36, 0.55, 0.05, 0.035) || inEllipse(x, y, 0.64, 0.55, 0.05, 0.035))
                c = mix(c, {0.93, 0.5, 0.5}, 0.22);
            if (x > 0.5 && x < 0.525 && y > 0.47 && y < 0.56) c = shade(c, 0.9);
            const double d = std::hypot(x - 0.5, y - 0.5);
            if (y > 0.55 && d > 0.085 && d < 0.108) c = {0.62, 0.2, 0.22};
        }
        // The hairline: a cap over the top of the head, lower at the sides for all but the shortest style.
        const double line = style_ == 3 ? 0.27 : 0.31 + 0.05 * std::fabs(x - 0.5) / 0.25;
        if (inEllipse(x, y, 0.5, 0.43, 0.235, 0.29) && y < line) c = hairAt();
        return c;
    }

private:
    static constexpr Rgb kSkins[] = {
        {0.98, 0.86, 0.75}, {0.93, 0.76, 0.62}, {0.8, 0.6, 0.45}, {0.62, 0.43, 0.3}, {0.45, 0.3, 0.21}};
    static constexpr Rgb kHairs[] = {{0.12, 0.1, 0.09}, {0.3, 0.2, 0.13}, {0.5, 0.33, 0.19},
                                     {0.85, 0.7, 0.42}, {0.7, 0.3, 0.15}, {0.62, 0.62, 0.64}};

    static Rgb shade(Rgb c, double f) { return {c.r * f, c.g * f, c.b * f}; }
    static double lightness(Rgb c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }
    // The hair the hash picks, or black where it would not stand apart from the skin: brown hair round a
    // face of the same brown makes one blot where a head should be. Black stands apart from every skin.
    static Rgb hairAgainst(Rgb skin, size_t pick) {
        const Rgb hair = kHairs[pick];
        return std::fabs(lightness(hair) - lightness(skin)) >= 0.18 ? hair : kHairs[0];
    }
    static Rgb mix(Rgb a, Rgb b, double t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
    }

    Rgb skin_, hair_;
    int style_;
    Rgb background_, shirt_;
};

// Each pixel averages 4 × 4 samples, so the shapes' edges are smooth.
std::string drawPortrait(const std::string& path, int size) {
    const Portrait portrait(seedArtHash(path));
    constexpr int kSamples = 4;
    std::string rgba;
    rgba.reserve(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgb sum{0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Rgb c = portrait.at((x + (sx + 0.5) / kSamples) / size, (y + (sy + 0.5) / kSamples) / size);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            // Held to what a byte can say: the palest skin's highlight goes past full, and a byte that wrapped
            // round would paint it a dark blot of another colour.
            for (double v : {sum.r, sum.g, sum.b})
                rgba += static_cast<char>(
                    static_cast<unsigned char>(std::lround(std::clamp(v / (kSamples * kSamples), 0.0, 1.0) * 255)));
            rgba += static_cast<char>(255);
        }
    }
    return outside::encodePng(static_cast<uint32_t>(size), static_cast<uint32_t>(size), rgba);
}

// A small copy shows its large picture at half the size: a thumbnail tapped opens the same picture.
std::string drawSeedPicture(const std::string& path) {
    const auto large = largePathOfSmallCopy(path);
    const std::string& picture = large ? *large : path;
    // People's photos are portraits, large enough for a profile's header without blurring.
    if (picture.rfind("people/", 0) == 0) return drawPortrait(picture, large ? 80 : 160);
    const int side = seedArtSide(picture);
    return drawSeedArt(picture, large ? side / 2 : side);
}

} // namespace

std::string seedPictureFor(const std::string& path) {
    // A picture is drawn from its path alone, and a process that starts the service again and again (the
    // tests start one for each case) would otherwise draw and compress the same few dozen every time.
    static std::mutex mutex;
    static std::unordered_map<std::string, std::string> drawn;
    {
        std::lock_guard lock(mutex);
        if (auto found = drawn.find(path); found != drawn.end()) return found->second;
    }
    std::string picture = drawSeedPicture(path);
    std::lock_guard lock(mutex);
    return drawn.try_emplace(path, std::move(picture)).first->second;
}

void createPictureTable(Database& db) {
    db.exec("CREATE TABLE IF NOT EXISTS pictures(path TEXT PRIMARY KEY, bytes BLOB NOT NULL, "
            "content_type TEXT NOT NULL)");
}

void storePicture(Database& db, const std::string& path, const std::string& bytes, const std::string& contentType) {
    db.run("INSERT OR REPLACE INTO pictures(path, bytes, content_type) VALUES(?, ?, ?)", {path, bytes, contentType});
}

// A seeded picture's row holds no bytes: it is drawn when first asked for, as most runs of the service (the
// tests start one for each case) show few of the seed's pictures or none.
void seedPictures(Database& db, const nlohmann::json& seed) {
    createPictureTable(db);
    std::vector<std::string> paths;
    collectMarkedPaths(seed, paths);
    for (const auto& path : paths)
        storePicture(db, path, "", "image/png");
}

std::optional<StoredPicture> findPicture(Database& db, const std::string& path) {
    Statement s = db.prepare("SELECT bytes, content_type FROM pictures WHERE path = ?");
    s.bindAll({path});
    if (!s.step()) return std::nullopt;
    StoredPicture picture{s.text(0), s.text(1)};
    if (picture.bytes.empty()) picture.bytes = seedPictureFor(path);
    return picture;
}

std::string expandServiceAddresses(std::string text, const std::string& baseUrl) {
    for (size_t at = text.find(kServiceAddressMark); at != std::string::npos;
         at = text.find(kServiceAddressMark, at + baseUrl.size()))
        text.replace(at, kServiceAddressMark.size(), baseUrl);
    return text;
}

} // namespace velkora::service
