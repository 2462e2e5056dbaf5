/*
 * Implements the number, dictionary and value operations declared in Value.h. A Number parses its
 * kept decimal text with from_chars on every conversion and clamps integer results to the target's
 * range. Value's lenient conversions dispatch on the held type and answer nullopt for the rest,
 * which the *Or helpers turn into the caller's fallback. Dictionary is a vector searched linearly:
 * set() and the list constructor replace an existing key, while the unchecked appends leave it to
 * the caller to keep keys unique.
 */
#include "platform/foundation/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace velkora::foundation {

Number Number::fromInt(int64_t v) {
    // 24 bytes hold the longest 64-bit integer text, "-9223372036854775808" (20 characters).
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return Number(std::string(buf, r.ptr));
}

Number Number::fromUInt(uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return Number(std::string(buf, r.ptr));
}

Number Number::fromDouble(double v) {
    // JSON has no text for NaN or infinity, so they become zero.
    if (!std::isfinite(v)) return Number("0");
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return Number(std::string(buf, r.ptr));
}

bool Number::isInteger() const {
    // "12" counts as an integer, while "1.0" and "1e3" do not; those two take the double path in
    // the integer conversions, and "1e3" gives 1000.
    return text_.find_first_of(".eE") == std::string::npos;
}

double Number::toDouble() const {
    double d = 0;
    const char* b = text_.data();
    const char* e = b + text_.size();
    // from_chars rejects a leading '+', so it is stepped over: "+5" reads as 5. Text that does not
    // parse at all leaves d at 0.
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, d);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value untouched on overflow; strtod gives the platform's answer (±inf or 0).
        return std::strtod(text_.c_str(), nullptr);
    }
    return d;
}

int64_t Number::toInt64() const {
    if (isInteger()) {
        int64_t v = 0;
        const char* b = text_.data();
        const char* e = b + text_.size();
        if (b != e && *b == '+') ++b;
        auto r = std::from_chars(b, e, v);
        if (r.ec == std::errc()) return v;
        // For example, "99999999999999999999" gives INT64_MAX and "-99999999999999999999" gives
        // INT64_MIN.
        if (r.ec == std::errc::result_out_of_range)
            return text_.starts_with('-') ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    // Fractions and exponents land here; the cast truncates toward zero, so "3.9" gives 3 and
    // "-3.9" gives -3.
    double d = toDouble();
    if (std::isnan(d)) return 0;
    // 9.2233720368547758e18 is 2^63. A double at or beyond ±2^63 has no int64 value to cast to, so
    // it is clamped first.
    if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

int32_t Number::toInt32() const {
    int64_t v = toInt64();
    // For example, 3000000000 clamps to 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

uint64_t Number::toUInt64() const {
    // Negative text skips this block, and the signed path below maps it to 0: "-5" gives 0.
    if (isInteger() && !text_.starts_with('-')) {
        uint64_t v = 0;
        const char* b = text_.data();
        const char* e = b + text_.size();
        if (b != e && *b == '+') ++b;
        auto r = std::from_chars(b, e, v);
        if (r.ec == std::errc()) return v;
        if (r.ec == std::errc::result_out_of_range) return std::numeric_limits<uint64_t>::max();
    }
    int64_t s = toInt64();
    // Non-integer text truncates through toInt64: "5.7" gives 5 and "-2.5" gives 0.
    return s < 0 ? 0 : static_cast<uint64_t>(s);
}

bool operator==(const Number& a, const Number& b) {
    // Identical text is equal at once. Otherwise "1" and "1.0" are not both integers, so they
    // compare as doubles and are equal.
    if (a.text_ == b.text_) return true;
    // Both checks are needed. The int64 tells apart 2^53 and 2^53+1, which share a double. The
    // double tells apart integers past int64's range that clamp to the same limit, when they
    // differ enough to land on different doubles.
    if (a.isInteger() && b.isInteger()) return a.toInt64() == b.toInt64() && a.toDouble() == b.toDouble();
    return a.toDouble() == b.toDouble();
}

void Value::destroyContainerOrObject() noexcept {
    // This ends the union's variant by hand; ~Value calls it only for arrays, dictionaries and
    // objects.
    v_.~Storage();
}

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    entries_.reserve(entries.size());
    // Going through set() means a key repeated in the list keeps its last value, at the position
    // where it first appeared.
    for (const auto& e : entries) set(e.first, e.second);
}

const Value* Dictionary::find(std::string_view key) const {
    // The first match wins; this matters only if an unchecked append has put a key in twice.
    for (const auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

Value* Dictionary::find(std::string_view key) {
    for (auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

void Dictionary::set(std::string key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

bool Dictionary::anyKeyRepeats(std::vector<std::string_view>& keys) {
    // Sorting puts equal keys side by side, so one adjacent pass finds a repeat in O(n log n)
    // without looking each key up. The caller's vector is left reordered.
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

void Dictionary::appendUnchecked(std::string key, Value value) {
    entries_.emplace_back(std::move(key), std::move(value));
}

bool Dictionary::erase(std::string_view key) {
    // Only the first entry with the key is removed.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

std::vector<std::string> Dictionary::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

bool operator==(const Dictionary& a, const Dictionary& b) {
    // With unique keys, equal sizes plus every key of a found in b with an equal value means the
    // same entries, in any order.
    if (a.size() != b.size()) return false;
    for (const auto& e : a.entries_) {
        const Value* other = b.find(e.first);
        if (!other || !(*other == e.second)) return false;
    }
    return true;
}

const Value& nullValue() {
    // Built on first use and returned by reference, so every missing lookup shares one null that
    // stays valid for the whole process.
    static const Value kNull;
    return kNull;
}

std::optional<int64_t> Value::toInt64() const {
    switch (type()) {
    case Type::Bool: return *asBool() ? 1 : 0;
    case Type::Number: return asNumber()->toInt64();
    case Type::String: {
        const std::string& s = *asString();
        size_t i = 0;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
        if (i == s.size()) return std::nullopt;
        std::string_view rest(s.data() + i, s.size() - i);
        // The platform's intValue reads a leading number and ignores what follows.
        size_t end = 0;
        if (end < rest.size() && (rest[end] == '-' || rest[end] == '+')) ++end;
        size_t digitsStart = end;
        while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
        if (end == digitsStart) return std::nullopt;
        // A run of digits too long for int64 clamps through Number::toInt64.
        return Number(std::string(rest.substr(0, end))).toInt64();
    }
    default: return std::nullopt;
    }
}

int32_t Value::int32Or(int32_t fallback) const {
    auto v = toInt64();
    if (!v) return fallback;
    return static_cast<int32_t>(std::clamp<int64_t>(*v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::optional<double> Value::toDouble() const {
    switch (type()) {
    case Type::Bool: return *asBool() ? 1.0 : 0.0;
    case Type::Number: return asNumber()->toDouble();
    case Type::String: {
        const std::string& s = *asString();
        char* end = nullptr;
        // strtod skips leading blanks and reads the longest prefix it can, so "2.5kg" gives 2.5;
        // nullopt comes only when nothing at all was read.
        double d = std::strtod(s.c_str(), &end);
        if (end == s.c_str()) return std::nullopt;
        return d;
    }
    default: return std::nullopt;
    }
}

std::optional<bool> Value::toBool() const {
    switch (type()) {
    case Type::Bool: return *asBool();
    case Type::Number: return asNumber()->toBool();
    case Type::String: {
        // The platform's boolValue: "Y", "y", "T", "t" or a non-zero digit after optional blanks.
        for (char c : *asString()) {
            // Blanks, signs and zeros are skipped wherever they come before the first other
            // character: "007" gives true, "-0" gives false and "No" gives false.
            if (c == ' ' || c == '\t' || c == '\n' || c == '+' || c == '-' || c == '0') continue;
            return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
        }
        return false;
    }
    default: return std::nullopt;
    }
}

std::optional<std::string> Value::toText() const {
    // A bool is neither a string nor a number, so true gives nullopt here.
    if (auto* s = asString()) return *s;
    if (auto* n = asNumber()) return n->text();
    return std::nullopt;
}

std::string Value::textOr(std::string_view fallback) const {
    if (auto t = toText()) return *t;
    return std::string(fallback);
}

const Value& Value::operator[](std::string_view key) const {
    const Value* v = get(key);
    return v ? *v : nullValue();
}

const Value* Value::get(std::string_view key) const {
    auto* d = asDictionary();
    return d ? d->find(key) : nullptr;
}

const Value& Value::at(size_t index) const {
    auto* a = asArray();
    if (!a || index >= a->size()) return nullValue();
    return (*a)[index];
}

size_t Value::size() const {
    if (auto* a = asArray()) return a->size();
    if (auto* d = asDictionary()) return d->size();
    return 0;
}

namespace {

void describe(const Value& v, std::string& out) {
    switch (v.type()) {
    case Value::Type::Null: out += "null"; break;
    case Value::Type::Bool: out += *v.asBool() ? "true" : "false"; break;
    case Value::Type::Number: out += v.asNumber()->text(); break;
    // The string goes between quotes as it stands, with no escaping.
    case Value::Type::String:
        out += '"';
        out += *v.asString();
        out += '"';
        break;
    case Value::Type::Array: {
        out += '[';
        bool first = true;
        for (const auto& e : *v.asArray()) {
            if (!first) out += ',';
            first = false;
            describe(e, out);
        }
        out += ']';
        break;
    }
    case Value::Type::Dictionary: {
        out += '{';
        bool first = true;
        // Entries print in the dictionary's insertion order.
        for (const auto& [k, e] : *v.asDictionary()) {
            if (!first) out += ',';
            first = false;
            out += '"';
            out += k;
            out += "\":";
            describe(e, out);
        }
        out += '}';
        break;
    }
    case Value::Type::Object: out += "<object>"; break;
    }
}

}  // namespace

std::string Value::description() const {
    std::string out;
    describe(*this, out);
    return out;
}

// Variant equality compares the alternative first, so the number 1 and true are unequal. Same
// alternatives use their own ==: Number's, Dictionary's order-free one, or ObjectRef's identity.
bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

}  // namespace velkora::foundation
