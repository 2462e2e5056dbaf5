// The list of outside stand-ins and the small pieces they share.
#include "OutsideRoutes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "Pictures.h"

namespace velkora::service {

std::vector<OutsideRoute> buildOutsideRoutes() {
    return {twitterRoute(),        graphRoute(),     picturesRoute(), uploadedImagesRoute(), storeRoute(),
            appStoreLookupRoute(), adNetworkRoute(), videoRoute(),    pagesRoute()};
}

namespace outside {

LocalReply json(int status, const std::string& body) {
    return {status, body, "application/json; charset=utf-8", false, {}};
}

namespace {

// SHA-256 of the salt, a newline and the password, as lowercase hex: 32 digest bytes become 64
// characters, with a byte 0xAB written as "ab".
std::string saltedDigest(const std::string& salt, const std::string& password) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::string text = salt + "\n" + password;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i)
        out += {kHex[digest[i] >> 4], kHex[digest[i] & 15]};
    return out;
}

} // namespace

bool passwordOfAccount(Database& db, const std::string& table, const std::string& keyColumn, const SqlValue& key,
                       const std::string& password) {
    Statement s = db.prepare("SELECT password_salt, password_hash FROM " + table + " WHERE " + keyColumn + " = ?");
    s.bindAll({key});
    if (!s.step()) return false;
    // An account with no hash yet takes this password as its own and the sign-in succeeds. Its
    // salt is the hex digest of 16 random bytes.
    if (s.isNull(1)) {
        unsigned char bytes[16];
        RAND_bytes(bytes, sizeof bytes);
        std::string salt = saltedDigest(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes), "");
        db.run("UPDATE " + table + " SET password_salt = ?, password_hash = ? WHERE " + keyColumn + " = ?",
               {salt, saltedDigest(salt, password), key});
        return true;
    }
    // CRYPTO_memcmp needs equal lengths, so the sizes are compared first. It takes the same time
    // whichever bytes differ.
    std::string given = saltedDigest(s.text(0), password), stored = s.text(1);
    return given.size() == stored.size() && CRYPTO_memcmp(given.data(), stored.data(), given.size()) == 0;
}

std::string escapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Each byte outside letters, digits and "-._~" becomes "%" and two uppercase hex digits: a space
// gives "%20", and the UTF-8 bytes C3 A9 give "%C3%A9".
std::string percentEncode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

namespace {

// Most significant byte first, as PNG needs: 0x01020304 is written as bytes 01 02 03 04.
void putBig32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

// The length counts only the data, while the CRC covers the four type letters and the data. So
// "IEND" is written as length 0, "IEND" and the CRC of those four letters.
void chunk(std::string& out, const char* type, const std::string& data) {
    putBig32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    putBig32(out, static_cast<uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

} // namespace

// `rgba` must hold width × height × 4 bytes. Each row gets a leading filter byte of 0, so a 64 ×
// 64 picture gives 64 × 257 = 16448 raw bytes before compression.
std::string encodePng(uint32_t width, uint32_t height, const std::string& rgba) {
    std::string raw;
    raw.reserve(size_t(height) * (size_t(width) * 4 + 1));
    for (uint32_t y = 0; y < height; ++y) {
        raw += '\0'; // no filter
        raw.append(rgba, size_t(y) * width * 4, size_t(width) * 4);
    }
    // compressBound gives the largest size compress2 can produce. The buffer is then cut to the
    // size it reports back.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    packed.resize(size);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    putBig32(header, width);
    putBig32(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

// Each colour channel is 64 plus seven bits of the hash, so it falls between 64 and 191, and alpha
// is opaque.
std::string picturePng(const std::string& key) {
    constexpr uint32_t kSide = 64;
    size_t h = std::hash<std::string>{}(key);
    char rgba[4] = {static_cast<char>(64 + (h & 0x7F)), static_cast<char>(64 + ((h >> 8) & 0x7F)),
                    static_cast<char>(64 + ((h >> 16) & 0x7F)), static_cast<char>(255)};
    std::string pixels;
    for (uint32_t i = 0; i < kSide * kSide; ++i)
        pixels.append(rgba, 4);
    return encodePng(kSide, kSide, pixels);
}

// The prefixes give a portrait and a still of the same key different names.
std::string portraitPng(const std::string& key) {
    return seedPictureFor("people/" + key);
}

std::string stillPng(const std::string& key) {
    return seedPictureFor("stills/" + key);
}

namespace {

// Channels run from 0 to 1 and are scaled to bytes only when written.
struct ArtRgb {
    double r, g, b;
};

// A colour of hue `h` (turns), saturation `s` and value `v`.
ArtRgb artHsv(double h, double s, double v) {
    // The hue wraps into [0, 1) and is then spread over six sectors. For example, 1.25 becomes
    // 0.25, then 1.5, which is sector 1 with f = 0.5.
    h = (h - std::floor(h)) * 6;
    const int sector = static_cast<int>(h) % 6;
    const double f = h - std::floor(h), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
    }
}

ArtRgb artMix(ArtRgb a, ArtRgb b, double t) {
    // The clamp turns a signed distance into a blend weight: 0 or less keeps `a`, 1 or more gives
    // `b`.
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

} // namespace

std::string adArtPng(const std::string& key, uint32_t width, uint32_t height) {
    const size_t h = std::hash<std::string>{}(key);
    // The hue uses the hash modulo 360. The phase uses higher bits and runs from 0 to 6.27
    // radians, which shifts the hills sideways.
    const double hue = double(h % 360) / 360;
    const double phase = double((h >> 9) % 628) / 100;
    const ArtRgb skyTop = artHsv(hue, 0.45, 0.95), skyBottom = artHsv(hue + 0.05, 0.12, 1.0);
    const ArtRgb sun{1.0, 0.86, 0.45};
    const ArtRgb farHills = artHsv(hue + 0.33, 0.35, 0.78), nearHills = artHsv(hue + 0.36, 0.55, 0.58);
    const double w = width, ht = height;
    const double sunX = w * 0.72, sunY = ht * 0.36, sunRadius = std::min(w, ht) * 0.16;
    std::string pixels;
    pixels.reserve(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const double fx = x + 0.5, fy = y + 0.5;
            ArtRgb c = artMix(skyTop, skyBottom, fy / ht);
            // Edges are blended over one pixel, so the shapes stay smooth at any size.
            const double sunCover = sunRadius + 0.5 - std::hypot(fx - sunX, fy - sunY);
            c = artMix(c, sun, sunCover);
            const double far = ht * (0.62 + 0.08 * std::sin(fx / w * 5.0 + phase));
            // A pixel whose centre lies half a pixel or more below the curve is all hill.
            c = artMix(c, farHills, fy - far + 0.5);
            const double near = ht * (0.78 + 0.07 * std::sin(fx / w * 3.5 + phase * 1.7 + 1.0));
            c = artMix(c, nearHills, fy - near + 0.5);
            // Every mix stays between 0 and 1, so the rounded bytes stay within 0 to 255.
            pixels += static_cast<char>(std::lround(c.r * 255));
            pixels += static_cast<char>(std::lround(c.g * 255));
            pixels += static_cast<char>(std::lround(c.b * 255));
            pixels += static_cast<char>(255);
        }
    }
    return encodePng(width, height, pixels);
}

} // namespace outside

} // namespace velkora::service
