/*
 * Decodes PNG and JPEG bytes into Cairo ARGB32 image surfaces, encodes them back, and gives pixel
 * access, scaling, cropping and cap-inset variants over them. Every Image holds a shared Pixels
 * that owns one surface reference, so resizable variants of an image point at the same bitmap
 * while copies, crops and scalings get new ones. The format is told by the leading bytes: PNG goes
 * through Cairo's stream reader and is converted to ARGB32 when needed, and JPEG goes through
 * libjpeg with setjmp-based error recovery. Named images are looked up in a process-wide registry
 * under one mutex, with one cache keyed by file path and one keyed by the requested name for the
 * current folder list.
 */
#include "platform/ui/Image.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileIO.h"

#include <cairo.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace velkora::ui {

// Owns one reference to a Cairo surface and releases it on destruction; copying is deleted so the
// reference is released once, and sharing goes through std::shared_ptr.
struct Image::Pixels {
    cairo_surface_t* surface = nullptr;
    explicit Pixels(cairo_surface_t* s) : surface(s) {}
    ~Pixels() {
        if (surface) cairo_surface_destroy(surface);
    }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
};

namespace {

// Compares the first eight bytes with the PNG signature; shorter input is never PNG.
bool isPng(const uint8_t* b, size_t n) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return n >= 8 && std::memcmp(b, sig, 8) == 0;
}

// A JPEG starts with the start-of-image marker followed by the first byte of the next marker.
bool isJpeg(const uint8_t* b, size_t n) {
    return n >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff;
}

// Reads a big-endian 32-bit value, the byte order PNG headers use.
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Pictures larger than this are refused rather than allocated: a header can claim anything.
constexpr int64_t kMaxPixels = int64_t(16384) * 16384;

// Both sides must lie in 1..32767 and the area within kMaxPixels: 20000 by 20000 passes the side
// limit, but its 400 million pixels exceed the 268435456 cap.
bool sizeAcceptable(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= 32767 && h <= 32767 && w * h <= kMaxPixels;
}

std::optional<Image::Header> pngHeader(const uint8_t* b, size_t n) {
    // Signature, then the IHDR chunk: length, "IHDR", width, height.
    if (n < 24 || std::memcmp(b + 12, "IHDR", 4) != 0) return std::nullopt;
    // The values are unsigned 32-bit and widen to int64_t in sizeAcceptable, so a claim above
    // INT32_MAX is refused before the cast to int can wrap it.
    uint32_t w = be32(b + 16), h = be32(b + 20);
    if (!sizeAcceptable(w, h)) return std::nullopt;
    return Image::Header{ImageFormat::Png, int(w), int(h)};
}

// Walks the marker segments after start-of-image up to the first frame header and reads its height
// and width; a byte out of step with the marker structure, or a scan or end marker before any
// frame, gives no header.
std::optional<Image::Header> jpegHeader(const uint8_t* b, size_t n) {
    size_t i = 2;
    // Keeps the two marker bytes and the two length bytes inside the buffer before they are read.
    while (i + 4 <= n) {
        if (b[i] != 0xff) return std::nullopt;
        uint8_t marker = b[i + 1];
        if (marker == 0xff) { // fill byte
            ++i;
            continue;
        }
        // Start-of-image, TEM and the restart markers carry no length field, so only the two
        // marker bytes are skipped.
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            i += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda) return std::nullopt; // image data before any frame header
        // The length counts its own two bytes but not the marker, hence the step of 2 + length
        // below; a length under 2 could not hold itself.
        size_t length = (size_t(b[i + 2]) << 8) | b[i + 3];
        if (length < 2) return std::nullopt;
        // The SOF range includes DHT, JPG and DAC, which are not frame headers and are skipped
        // like any other segment.
        bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            // The frame header holds precision at i+4, then height at i+5 and width at i+7; i + 9
            // > n means those bytes lie past the buffer.
            if (i + 9 > n || length < 7) return std::nullopt;
            int h = (b[i + 5] << 8) | b[i + 6];
            int w = (b[i + 7] << 8) | b[i + 8];
            if (!sizeAcceptable(w, h)) return std::nullopt;
            return Image::Header{ImageFormat::Jpeg, w, h};
        }
        // An APP0 segment of length 16 at i = 2 moves i to 20, the next marker.
        i += 2 + length;
    }
    // Running out of bytes before a frame header, as with a buffer cut short, gives no header;
    // headerOfFile then reads the whole file.
    return std::nullopt;
}

// The position in an in-memory buffer that Cairo's PNG reader pulls from; offset never passes
// length.
struct ReadCursor {
    const uint8_t* bytes;
    size_t length;
    size_t offset = 0;
};

cairo_status_t readFromCursor(void* closure, unsigned char* data, unsigned int length) {
    auto* c = static_cast<ReadCursor*>(closure);
    // Compares the remaining bytes with the request so no sum is formed that could wrap; a short
    // read makes Cairo fail the decode.
    if (c->length - c->offset < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, c->bytes + c->offset, length);
    c->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// Cairo's PNG writer calls this for each chunk of output; the vector grows by each chunk in order.
cairo_status_t appendToVector(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Returns a new ARGB32 surface owned by the caller, or null when Cairo reports an error.
cairo_surface_t* decodePng(const uint8_t* b, size_t n) {
    ReadCursor cursor{b, n};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readFromCursor, &cursor);
    // Cairo returns an error surface rather than null on failure, and that surface still has to be
    // destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32) return s;
    // Opaque and grey pictures come in other formats; everything downstream expects ARGB32.
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // Painting with the SOURCE operator copies the decoded pixels into the fresh ARGB32 surface
    // instead of blending them.
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return argb;
}

// The jpeg_error_mgr is the first member, so the pointer libjpeg holds in cinfo->err can be cast
// back to the whole struct in jpegErrorExit.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// Replaces libjpeg's default error exit, which ends the process, with a jump back to the setjmp in
// the decoder or the encoder.
void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    longjmp(err->jump, 1);
}

// Drops libjpeg's warnings and trace messages instead of printing them.
void jpegSilence(j_common_ptr, int) {}

// Kept free of objects with destructors: a decoding error jumps out of libjpeg straight back here.
cairo_surface_t* decodeJpegInto(jpeg_decompress_struct* cinfo, JpegError* err, const uint8_t* b, size_t n,
                                cairo_surface_t** out) {
    cinfo->err = jpeg_std_error(&err->mgr);
    err->mgr.error_exit = jpegErrorExit;
    err->mgr.emit_message = jpegSilence;
    // Lands here after any libjpeg error: the decompressor is torn down and a half-filled surface
    // released, so a damaged JPEG gives null with nothing leaked.
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(cinfo);
        if (*out) {
            cairo_surface_destroy(*out);
            *out = nullptr;
        }
        return nullptr;
    }
    jpeg_create_decompress(cinfo);
    // libjpeg reads straight from the caller's buffer, which must outlive the decode.
    jpeg_mem_src(cinfo, b, static_cast<unsigned long>(n));
    jpeg_read_header(cinfo, TRUE);
    bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    // CMYK and YCCK files are decoded to CMYK and converted row by row below; all others come out
    // as four bytes per pixel in the extended BGRA layout.
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(cinfo);
    // output_width and output_height are known only after jpeg_start_decompress; a frame that is
    // too large is refused here before any surface is allocated.
    if (!sizeAcceptable(cinfo->output_width, cinfo->output_height)) {
        jpeg_destroy_decompress(cinfo);
        return nullptr;
    }
    *out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(cinfo->output_width), int(cinfo->output_height));
    if (cairo_surface_status(*out) != CAIRO_STATUS_SUCCESS) {
        jpeg_destroy_decompress(cinfo);
        cairo_surface_destroy(*out);
        *out = nullptr;
        return nullptr;
    }
    // Flushes before the surface's memory is written directly; mark_dirty at the end tells Cairo
    // the bytes changed.
    cairo_surface_flush(*out);
    unsigned char* base = cairo_image_surface_get_data(*out);
    int stride = cairo_image_surface_get_stride(*out);
    while (cinfo->output_scanline < cinfo->output_height) {
        // Each scanline is decoded straight into its own row of the surface, rows being stride
        // bytes apart.
        unsigned char* row = base + size_t(cinfo->output_scanline) * size_t(stride);
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(cinfo, rows, 1);
        if (cmyk) {
            // Adobe writes CMYK inverted; four bytes per pixel in both layouts, so convert in place.
            auto* px = reinterpret_cast<uint32_t*>(row);
            for (unsigned x = 0; x < cinfo->output_width; ++x) {
                const unsigned char* p = row + x * 4;
                unsigned c = p[0], m = p[1], y = p[2], k = p[3];
                // Each channel is scaled by k: c = 255 with k = 128 gives 255 * 128 / 255 = 128
                // for red, and alpha is set to 255, so the result is opaque.
                unsigned r = c * k / 255, g = m * k / 255, bl = y * k / 255;
                px[x] = 0xff000000u | (r << 16) | (g << 8) | bl;
            }
        }
    }
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    cairo_surface_mark_dirty(*out);
    return *out;
}

// cinfo, err and out live in this frame rather than in decodeJpegInto's: automatic variables of
// the function that calls setjmp and change before a longjmp have indeterminate values, while
// *out, held here, reads reliably in the recovery path.
cairo_surface_t* decodeJpeg(const uint8_t* b, size_t n) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cairo_surface_t* out = nullptr;
    return decodeJpegInto(&cinfo, &err, b, n, &out);
}

// Allocated on the heap by jpegData; buffer and size are filled in by libjpeg's memory
// destination, and buffer stays the caller's to free even when encoding fails.
struct JpegEncodeState {
    jpeg_compress_struct cinfo;
    JpegError err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

// Encodes the premultiplied pixels as three-component RGB, dropping alpha; rowBuffer must hold 3 *
// width bytes. Returns false after any libjpeg error.
bool encodeJpeg(JpegEncodeState* st, const uint8_t* pixels, int width, int height, int stride, int quality,
                std::vector<uint8_t>* rowBuffer) {
    st->cinfo.err = jpeg_std_error(&st->err.mgr);
    st->err.mgr.error_exit = jpegErrorExit;
    st->err.mgr.emit_message = jpegSilence;
    if (setjmp(st->err.jump)) {
        jpeg_destroy_compress(&st->cinfo);
        return false;
    }
    jpeg_create_compress(&st->cinfo);
    jpeg_mem_dest(&st->cinfo, &st->buffer, &st->size);
    st->cinfo.image_width = static_cast<JDIMENSION>(width);
    st->cinfo.image_height = static_cast<JDIMENSION>(height);
    st->cinfo.input_components = 3;
    st->cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&st->cinfo);
    jpeg_set_quality(&st->cinfo, quality, TRUE);
    jpeg_start_compress(&st->cinfo, TRUE);
    unsigned char* row = rowBuffer->data();
    while (st->cinfo.next_scanline < st->cinfo.image_height) {
        // Each source pixel is read as a native 32-bit value, so shifts of 16, 8 and 0 give red,
        // green and blue whatever the byte order in memory.
        const auto* src = reinterpret_cast<const uint32_t*>(pixels + size_t(st->cinfo.next_scanline) * size_t(stride));
        for (int x = 0; x < width; ++x) {
            uint32_t p = src[x];
            row[x * 3] = static_cast<unsigned char>((p >> 16) & 0xff);
            row[x * 3 + 1] = static_cast<unsigned char>((p >> 8) & 0xff);
            row[x * 3 + 2] = static_cast<unsigned char>(p & 0xff);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&st->cinfo, rows, 1);
    }
    jpeg_finish_compress(&st->cinfo);
    jpeg_destroy_compress(&st->cinfo);
    return true;
}

// False when the file cannot be opened or a read fails; an empty file gives true with no bytes.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& data) {
    // An empty buffer, which pngData and jpegData give on failure, writes nothing and reports
    // failure.
    if (data.empty()) return false;
    return foundation::writeFileAtomically(path,
                                           std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// The bundle's images folder, wherever the host, the environment or the install put the resources.
std::vector<std::string> defaultSearchPaths() {
    std::vector<std::string> paths;
    std::string resources = foundation::Bundle::main().resourcesPath();
    if (!resources.empty()) paths.push_back(resources + "/Velkora.bundle/images/dark2");
    return paths;
}

// All of named()'s shared state, guarded by mutex; customPaths, when set, replaces the default
// folders.
struct NamedRegistry {
    std::mutex mutex;
    std::optional<std::vector<std::string>> customPaths;
    // By the file that was read, so a change of the resources folder finds the new files.
    std::map<std::string, std::shared_ptr<Image>> cache;
    // By the name asked for, under the folders it was found in: a cell asks for the same few names on every
    // row it lays out, and looking at the file system each time cost more than the row's text.
    std::vector<std::string> namedUnder;
    std::map<std::string, std::shared_ptr<Image>, std::less<>> byName;
};

// A function-local static, built on first use, with its initialisation made thread-safe by the
// language.
NamedRegistry& registry() {
    static NamedRegistry r;
    return r;
}

} // namespace

// A non-positive scale falls back to 1, so size() never divides by zero or a negative.
Image::Image(std::shared_ptr<Pixels> pixels, double scale)
    : pixels_(std::move(pixels)), scale_(scale > 0 ? scale : 1.0) {}

Image::~Image() = default;

// The caller's reference is taken in every case: a rejected surface is destroyed here, so the
// caller must not destroy it after the call.
std::shared_ptr<Image> Image::adoptSurface(cairo_surface_t* surface, double scale) {
    if (!surface) return nullptr;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::shared_ptr<Image>(new Image(std::make_shared<Pixels>(surface), scale));
}

// The size is checked before Cairo allocates; a new Cairo image surface starts zero-filled, hence
// transparent.
std::shared_ptr<Image> Image::create(int pixelWidth, int pixelHeight, double scale) {
    if (!sizeAcceptable(pixelWidth, pixelHeight)) return nullptr;
    return adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight), scale);
}

std::shared_ptr<Image> Image::fromData(const uint8_t* bytes, size_t length, double scale) {
    if (!bytes || length == 0) return nullptr;
    cairo_surface_t* s = nullptr;
    if (isPng(bytes, length)) {
        // The IHDR size check runs before Cairo allocates, so a PNG claiming an oversized picture
        // is refused undecoded; for JPEG the check happens inside the decoder.
        if (!pngHeader(bytes, length)) return nullptr;
        s = decodePng(bytes, length);
    } else if (isJpeg(bytes, length)) {
        s = decodeJpeg(bytes, length);
    }
    // Input that is neither PNG nor JPEG leaves s null, and adoptSurface returns null for it.
    return adoptSurface(s, scale);
}

std::shared_ptr<Image> Image::fromData(const std::vector<uint8_t>& bytes, double scale) {
    return fromData(bytes.data(), bytes.size(), scale);
}

std::shared_ptr<Image> Image::fromData(std::string_view bytes, double scale) {
    return fromData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), scale);
}

std::shared_ptr<Image> Image::fromFile(const std::string& path) {
    std::vector<uint8_t> data;
    if (!readWholeFile(path, data)) return nullptr;
    // "name@2x.png" holds a picture of twice the points' resolution.
    double scale = 1.0;
    auto dot = path.rfind('.');
    std::string stem = path.substr(0, dot == std::string::npos ? path.size() : dot);
    if (stem.ends_with("@2x"))
        scale = 2.0;
    else if (stem.ends_with("@3x"))
        scale = 3.0;
    return fromData(data, scale);
}

std::optional<Image::Header> Image::headerOfData(const uint8_t* bytes, size_t length) {
    if (!bytes) return std::nullopt;
    if (isPng(bytes, length)) return pngHeader(bytes, length);
    if (isJpeg(bytes, length)) return jpegHeader(bytes, length);
    return std::nullopt;
}

std::optional<Image::Header> Image::headerOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The frame header of a JPEG may follow large metadata blocks; read more only when needed.
    std::vector<uint8_t> head(64 * 1024);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // gcount gives the bytes actually read, so a file under 64 KiB leaves head at its own size.
    head.resize(static_cast<size_t>(in.gcount()));
    auto h = headerOfData(head.data(), head.size());
    // The whole file is read only for a JPEG whose first 64 KiB filled the buffer without a frame
    // header; a shorter file has already been read whole.
    if (h || !isJpeg(head.data(), head.size()) || head.size() < 64 * 1024) return h;
    std::vector<uint8_t> all;
    if (!readWholeFile(path, all)) return std::nullopt;
    return headerOfData(all.data(), all.size());
}

// A name containing ".." is refused so it cannot reach outside the search folders. The by-name
// cache is checked first, then each folder in order, trying the name as given and then with
// ".png", until a file decodes.
std::shared_ptr<Image> Image::named(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return nullptr;
    auto& r = registry();
    const std::vector<std::string> folders = imageSearchPaths();
    {
        std::lock_guard lock(r.mutex);
        // A folder list different from the one the cache was built under empties the by-name
        // cache, so names resolve against the new folders.
        if (r.namedUnder != folders) {
            r.byName.clear();
            r.namedUnder = folders;
        }
        if (auto it = r.byName.find(name); it != r.byName.end()) return it->second;
    }
    // Stores the result under the name only if no other thread has changed the folder list
    // meanwhile; emplace leaves an existing entry in place.
    auto remembered = [&](std::shared_ptr<Image> image) {
        std::lock_guard lock(r.mutex);
        if (r.namedUnder == folders) r.byName.emplace(name, image);
        return image;
    };
    for (const auto& folder : folders) {
        // "images" and "images/" both become "images/" before the name; an empty folder adds no
        // slash.
        std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
        std::vector<std::string> candidates{base + name};
        if (!name.ends_with(".png")) candidates.push_back(base + name + ".png");
        for (const auto& path : candidates) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(path, ec)) continue;
            std::shared_ptr<Image> read;
            {
                std::lock_guard lock(r.mutex);
                if (auto it = r.cache.find(path); it != r.cache.end()) read = it->second;
            }
            // A file decoded earlier, under another name or folder list, is reused, so one path
            // always gives one object.
            if (read) return remembered(std::move(read));
            auto image = fromFile(path);
            // A file that exists but does not decode is passed over for the next candidate.
            if (!image) continue;
            if (path.ends_with(".png") && !path.ends_with("@2x.png")) {
                const std::string finerPath = path.substr(0, path.size() - 4) + "@2x.png";
                if (std::filesystem::is_regular_file(finerPath, ec)) image->setFiner(fromFile(finerPath));
            }
            std::shared_ptr<Image> kept;
            {
                std::lock_guard lock(r.mutex);
                // If another thread cached this path while it was decoding, emplace keeps that
                // image and it is returned here too, so both callers share one object.
                kept = r.cache.emplace(path, image).first->second;
            }
            return remembered(std::move(kept));
        }
    }
    return nullptr;
}

// Both caches are emptied, so images found under the old folders are not returned.
void Image::setImageSearchPaths(std::vector<std::string> folders) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.customPaths = std::move(folders);
    r.cache.clear();
    r.byName.clear();
}

void Image::resetImageSearchPaths() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.customPaths.reset();
    r.cache.clear();
    r.byName.clear();
}

// Returns a copy; the lock is released before defaultSearchPaths queries the bundle.
std::vector<std::string> Image::imageSearchPaths() {
    auto& r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (r.customPaths) return *r.customPaths;
    }
    return defaultSearchPaths();
}

// Empties only the by-path cache; entries by name stay.
void Image::clearNamedCache() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.cache.clear();
}

cairo_surface_t* Image::cairoSurface() const {
    return pixels_->surface;
}

int Image::pixelWidth() const {
    return cairo_image_surface_get_width(pixels_->surface);
}
int Image::pixelHeight() const {
    return cairo_image_surface_get_height(pixels_->surface);
}
// 40 by 30 pixels at scale 2 are 20 by 15 points.
Size Image::size() const {
    return {pixelWidth() / scale_, pixelHeight() / scale_};
}
int Image::stride() const {
    return cairo_image_surface_get_stride(pixels_->surface);
}

// Flushes pending Cairo drawing so the bytes include it.
const uint8_t* Image::bytes() const {
    cairo_surface_flush(pixels_->surface);
    return cairo_image_surface_get_data(pixels_->surface);
}

uint8_t* Image::mutableBytes() {
    cairo_surface_flush(pixels_->surface);
    cairo_surface_mark_dirty(pixels_->surface);
    return cairo_image_surface_get_data(pixels_->surface);
}

// memcpy reads the four bytes as one native-endian value without assuming alignment; outside the
// picture the result is 0, transparent black.
uint32_t Image::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return 0;
    const uint8_t* row = bytes() + size_t(y) * size_t(stride());
    uint32_t v;
    std::memcpy(&v, row + size_t(x) * 4, 4);
    return v;
}

void Image::setPixelAt(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return;
    uint8_t* row = mutableBytes() + size_t(y) * size_t(stride());
    std::memcpy(row + size_t(x) * 4, &argb, 4);
}

// Each channel is divided by alpha: 0x80400000 has alpha 128/255 and red 64/128 = 0.5; min clamps
// results above 1, and a fully transparent pixel gives clear.
Color Image::colorAt(int x, int y) const {
    uint32_t p = pixelAt(x, y);
    double a = ((p >> 24) & 0xff) / 255.0;
    if (a <= 0) return Color::clear();
    auto ch = [&](int shift) { return std::min(1.0, ((p >> shift) & 0xff) / 255.0 / a); };
    return {ch(16), ch(8), ch(0), a};
}

std::shared_ptr<Image> Image::scaledTo(Size size) const {
    // Points become pixels at this image's scale: 10.4 by 5 points at scale 2 round to 21 by 10
    // pixels.
    int w = int(std::lround(size.width * scale_)), h = int(std::lround(size.height * scale_));
    if (w <= 0 || h <= 0) return nullptr;
    auto out = create(w, h, scale_);
    if (!out) return nullptr;
    cairo_t* cr = cairo_create(out->cairoSurface());
    // Maps the whole source onto the whole target, so the aspect ratio follows the requested size.
    cairo_scale(cr, double(w) / pixelWidth(), double(h) / pixelHeight());
    cairo_set_source_surface(cr, pixels_->surface, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // Pad, so the edges do not fade into transparency when the picture is scaled.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    // SOURCE copies instead of blending, so the source's alpha is kept as it is.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out->cairoSurface());
    return out;
}

std::shared_ptr<Image> Image::croppedTo(const Rect& pixelRect) const {
    Rect whole(0, 0, pixelWidth(), pixelHeight());
    // Fractional edges widen to whole pixels: {1.5, 2.2, 3, 3} becomes {1, 2, 4, 4}, which is then
    // clipped to the picture.
    Rect r = Rect(std::floor(pixelRect.minX()), std::floor(pixelRect.minY()),
                  std::ceil(pixelRect.maxX()) - std::floor(pixelRect.minX()),
                  std::ceil(pixelRect.maxY()) - std::floor(pixelRect.minY()))
                 .intersection(whole);
    if (r.isEmpty()) return nullptr;
    int x0 = int(r.x()), y0 = int(r.y()), w = int(r.width()), h = int(r.height());
    auto out = create(w, h, scale_);
    if (!out) return nullptr;
    const uint8_t* src = bytes();
    uint8_t* dst = out->mutableBytes();
    // Copies row by row because the two strides may differ, taking w * 4 bytes from column x0 of
    // each source row.
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + size_t(y) * size_t(out->stride()), src + size_t(y + y0) * size_t(stride()) + size_t(x0) * 4,
                    size_t(w) * 4);
    return out;
}

std::shared_ptr<Image> Image::copy() const {
    auto out = create(pixelWidth(), pixelHeight(), scale_);
    if (!out) return nullptr;
    // One block of stride * height bytes, as both surfaces are ARGB32 of the same width; the finer
    // drawing is not carried over.
    std::memcpy(out->mutableBytes(), bytes(), size_t(stride()) * size_t(pixelHeight()));
    out->capInsets_ = capInsets_;
    out->resizingMode_ = resizingMode_;
    out->resizable_ = resizable_;
    return out;
}

std::vector<uint8_t> Image::jpegData(double quality) const {
    // Maps quality onto libjpeg's 1 to 100: 0.85 gives 85, and 0 or less gives 1.
    int q = int(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    q = std::max(q, 1);
    auto st = std::make_unique<JpegEncodeState>();
    std::vector<uint8_t> row(size_t(pixelWidth()) * 3);
    std::vector<uint8_t> out;
    if (encodeJpeg(st.get(), bytes(), pixelWidth(), pixelHeight(), stride(), q, &row) && st->buffer)
        out.assign(st->buffer, st->buffer + st->size);
    // The buffer is allocated by libjpeg's memory destination and is released with free, on
    // failure as well.
    if (st->buffer) free(st->buffer);
    return out;
}

std::vector<uint8_t> Image::pngData() const {
    std::vector<uint8_t> out;
    cairo_surface_flush(pixels_->surface);
    // A failed write gives an empty result, which writePng reports as failure.
    if (cairo_surface_write_to_png_stream(pixels_->surface, appendToVector, &out) != CAIRO_STATUS_SUCCESS) return {};
    return out;
}

bool Image::writePng(const std::string& path) const {
    return writeWholeFile(path, pngData());
}

bool Image::writeJpeg(const std::string& path, double quality) const {
    return writeWholeFile(path, jpegData(quality));
}

std::shared_ptr<Image> Image::resizableImageWithCapInsets(const EdgeInsets& insets, ImageResizingMode mode) const {
    // Shares pixels_ with this image, so changing the pixels of either changes both.
    auto out = std::shared_ptr<Image>(new Image(pixels_, scale_));
    out->capInsets_ = insets;
    out->resizingMode_ = mode;
    out->resizable_ = true;
    // Caps are in points, so the finer drawing stretches at the same places.
    if (finer_) out->finer_ = finer_->resizableImageWithCapInsets(insets, mode);
    return out;
}

std::shared_ptr<Image> Image::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const {
    Size s = size();
    // Negative caps count as zero. An image 20 points wide with left cap 5 gets right cap 14,
    // leaving one point-wide column to stretch.
    double left = std::max(0, leftCapWidth), top = std::max(0, topCapHeight);
    // A zero cap means the picture does not stretch along that axis in the old form; it then scales whole.
    EdgeInsets insets{top, left, top > 0 ? std::max(0.0, s.height - top - 1) : 0,
                      left > 0 ? std::max(0.0, s.width - left - 1) : 0};
    return resizableImageWithCapInsets(insets, ImageResizingMode::Stretch);
}

std::shared_ptr<Image> Image::halfCapStretchable() const {
    Size s = size();
    // A 9-point-high image gets top and bottom caps of 5.
    double v = std::ceil(s.height * 0.5), h = std::ceil(s.width * 0.5);
    return resizableImageWithCapInsets({v, h, v, h});
}

void Image::setFiner(std::shared_ptr<const Image> finer) {
    // Only a drawing of the same points with more pixels can stand in for this one.
    if (finer && finer.get() != this && finer->scale() > scale_) {
        const Size mine = size(), theirs = finer->size();
        // 20 by 20 pixels at scale 1 and 40 by 40 pixels at scale 2 both measure 20 by 20 points.
        if (std::abs(mine.width - theirs.width) < 0.5 && std::abs(mine.height - theirs.height) < 0.5) {
            finer_ = std::move(finer);
            return;
        }
    }
    finer_.reset();
}

const Image& Image::representationFor(double deviceScale) const {
    // Past halfway between the two densities the finer one is the nearer.
    if (finer_ && deviceScale > (scale_ + finer_->scale()) / 2) return finer_->representationFor(deviceScale);
    return *this;
}

int Image::maxChannelDifference(const Image& other) const {
    // Only width * 4 bytes of each row are compared, so row padding is ignored; the values
    // compared are the premultiplied bytes.
    if (pixelWidth() != other.pixelWidth() || pixelHeight() != other.pixelHeight()) return -1;
    int worst = 0;
    for (int y = 0; y < pixelHeight(); ++y) {
        const auto* a = reinterpret_cast<const uint8_t*>(bytes() + size_t(y) * size_t(stride()));
        const auto* b = reinterpret_cast<const uint8_t*>(other.bytes() + size_t(y) * size_t(other.stride()));
        for (int i = 0; i < pixelWidth() * 4; ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    }
    return worst;
}

} // namespace velkora::ui
