/*
 * Decodes and splits URL query text into ordered key/value pairs, parses integers and decimals in
 * strict forms, and checks that a request's query carries a CRC-32 tag matching the endpoint and
 * the signed part of that query. `QueryText::parse` decodes each key and value with
 * `percentDecode`, and its lookups return the first pair with a given key. `checkTag` relies on
 * `parseDecimal` for the timestamp and `crc32Of` for the checksum. `isUtf8` validates byte strings
 * on their own.
 */
#include "velkora_service/QueryText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <zlib.h>

namespace velkora::service {

namespace {

// Both letter cases are accepted; -1 marks a byte that is no hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Empty text is refused, so a bare "&crc=" with nothing after it is malformed.
bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

// A "%" not followed by two hex digits is kept as it stands: "a%2" and "%zz" come out unchanged.
std::string percentDecode(std::string_view text, bool plusIsBlank) {
    std::string out;
    out.reserve(text.size());
    // Runs of plain bytes are copied whole: a form's megabyte of text costs a search and a copy, not a step
    // a byte. The next "%" and "+" are each looked for again only once passed.
    size_t percent = std::min(text.find('%'), text.size());
    size_t plus = plusIsBlank ? std::min(text.find('+'), text.size()) : text.size();
    for (size_t i = 0; i < text.size(); ++i) {
        // Each marker position is found again only once the loop has moved past it, so every byte
        // is searched a bounded number of times.
        if (percent < i) percent = std::min(text.find('%', i), text.size());
        if (plusIsBlank && plus < i) plus = std::min(text.find('+', i), text.size());
        const size_t next = plusIsBlank ? std::min(percent, plus) : percent;
        if (next > i) {
            out.append(text.substr(i, next - i));
            i = next;
            if (i == text.size()) break;
        }
        char c = text[i];
        // The two digits must both lie inside the text.
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsBlank && c == '+' ? ' ' : c);
    }
    return out;
}

// Empty pieces are skipped, so "a=1&&b" yields two pairs. A key without "=" gets an empty value,
// and duplicate keys are all kept in order.
QueryText QueryText::parse(std::string_view text, bool plusIsBlank) {
    QueryText result;
    size_t start = 0;
    // Using `<=` lets a final piece with no "&" after it be read; `start` then passes the size and
    // the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view pair = text.substr(start, end - start);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            std::string_view key = eq == std::string_view::npos ? pair : pair.substr(0, eq);
            std::string_view value = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
            result.pairs_.emplace_back(percentDecode(key, plusIsBlank), percentDecode(value, plusIsBlank));
        }
        start = end + 1;
    }
    return result;
}

// With duplicate keys the first one wins. The pointer stays valid only while this object and its
// pairs are unchanged.
const std::string* QueryText::find(std::string_view key) const {
    for (const auto& [k, v] : pairs_)
        if (k == key) return &v;
    return nullptr;
}

bool QueryText::has(std::string_view key) const {
    return find(key) != nullptr;
}

std::string QueryText::value(std::string_view key, std::string_view fallback) const {
    const std::string* v = find(key);
    return v ? *v : std::string(fallback);
}

// Checking the first byte refuses the leading whitespace `strtoll` would skip. A lone sign leaves
// `end` at the start and fails the end check, and overflow sets `errno` to ERANGE.
std::optional<int64_t> parseInteger(std::string_view text) {
    if (text.empty() || text.size() > 24) return std::nullopt;
    std::string copy(text);
    if (copy[0] != '-' && copy[0] != '+' && (copy[0] < '0' || copy[0] > '9')) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(copy.c_str(), &end, 10);
    if (errno != 0 || end != copy.c_str() + copy.size()) return std::nullopt;
    return static_cast<int64_t>(v);
}

std::optional<double> parseDecimal(std::string_view text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    std::string copy(text);
    char first = copy[0];
    // A lone "." or sign fails in the same way, because `strtod` consumes nothing.
    if (first != '-' && first != '+' && first != '.' && (first < '0' || first > '9')) return std::nullopt;
    for (char c : copy) // no hexadecimal floats, infinities or NaN from strtod
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(copy.c_str(), &end);
    if (errno != 0 || end != copy.c_str() + copy.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

uint32_t crc32Of(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    size_t left = bytes.size();
    while (left > 0) {
        // zlib's length is a `uInt`, so large inputs are fed in chunks of 1 GiB.
        uInt chunk = left > (1u << 30) ? (1u << 30) : static_cast<uInt>(left);
        crc = crc32(crc, data, chunk);
        data += chunk;
        left -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

// The tag covers the raw, undecoded text before the last "&crc=". For example, "a=1&ts=5.5&crc=N"
// is checked as the CRC of "endpoint?a=1&ts=5.5". "ts" must be the final signed parameter, since
// its value runs to the end of the signed part. The timestamp's age is not compared here.
TagCheck checkTag(std::string_view endpoint, std::string_view rawQuery) {
    size_t crcAt = rawQuery.rfind("&crc=");
    if (crcAt == std::string_view::npos) return TagCheck::MissingCrc;
    std::string_view signedPart = rawQuery.substr(0, crcAt);
    std::string_view crcText = rawQuery.substr(crcAt + 5);

    size_t tsAt = signedPart.rfind("&ts=");
    if (tsAt == std::string_view::npos) return TagCheck::MissingTimestamp;
    std::optional<double> ts = parseDecimal(signedPart.substr(tsAt + 4));
    if (!ts || *ts < 0) return TagCheck::BadTimestamp;

    // Ten digits can exceed 32 bits (9999999999), hence the range check after the parse. Leading
    // zeros are allowed.
    if (!allDigits(crcText) || crcText.size() > 10) return TagCheck::BadCrcText;
    uint64_t sent = std::strtoull(std::string(crcText).c_str(), nullptr, 10);
    if (sent > 0xFFFFFFFFull) return TagCheck::BadCrcText;

    std::string text;
    text.reserve(endpoint.size() + 1 + signedPart.size());
    text.append(endpoint).append("?").append(signedPart);
    return crc32Of(text) == sent ? TagCheck::Ok : TagCheck::CrcMismatch;
}

const char* tagCheckName(TagCheck check) {
    switch (check) {
    case TagCheck::Ok:
        return "ok";
    case TagCheck::MissingTimestamp:
        return "missing ts";
    case TagCheck::BadTimestamp:
        return "malformed ts";
    case TagCheck::MissingCrc:
        return "missing crc";
    case TagCheck::BadCrcText:
        return "malformed crc";
    case TagCheck::CrcMismatch:
        return "crc mismatch";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

bool isUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        // Overlong forms are refused: for example, C0 80 decodes to 0, which is below 0x80.
        uint32_t low = 0; // the smallest code point of that length: anything below is an overlong form
        uint32_t code = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, low = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, low = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, low = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut short at the end of the text is invalid.
        if (bytes.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // UTF-16 surrogate code points and anything beyond U+10FFFF are not valid UTF-8.
        if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

} // namespace velkora::service
