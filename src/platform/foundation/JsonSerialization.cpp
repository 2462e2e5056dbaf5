#include "platform/foundation/JsonSerialization.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/foundation/DocumentArena.h"
#include "platform/foundation/QuickJsonReader.h"

namespace velkora::foundation {

namespace {

enum ErrorCode { kNotJson = 1, kNotAContainer = 2, kTooDeep = 3, kNotWritable = 4 };

void setError(ErrorPtr* error, int code, std::string reason, std::optional<size_t> offset = std::nullopt) {
    if (!error) return;
    Dictionary info{{"reason", std::move(reason)}};
    if (offset) info.set("offset", static_cast<unsigned long long>(*offset));
    *error = makeError(kJsonSerializationErrorDomain, code, std::move(info));
}

// Builds the value as the reader hands it over. The members of every open container wait on one flat
// stack (their keys on another) until the container closes, when the reader says how many it holds: each
// container is then made at its final size, with no growing along the way. The reader runs iteratively,
// so neither side recurses however deep the text nests.
//
// The containers are made in one arena: an archive or an interface file is hundreds of small dictionaries,
// and made one by one through the heap their allocations cost as much as the reading. The outermost
// container holds a share of the arena; those inside borrow it (see DocumentArena.h).
class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
public:
    explicit Builder(DocumentArena* arena)
        : arena_(arena), innerEntries_(Dictionary::Allocator::lending(arena)),
          innerElements_(DocumentAllocator<Value>::lending(arena)) {
        values_.reserve(64);
        keys_.reserve(32);
    }
    bool Null() { return add(); }
    bool Bool(bool b) { return add(b); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        return add(std::in_place_type<Number>, text, length);
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        return add(std::in_place_type<std::string>, text, length);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        keys_.emplace_back(text, length);
        return true;
    }
    bool StartObject() { return open(); }
    bool StartArray() { return open(); }
    bool EndObject(rapidjson::SizeType members) {
        --depth_;
        Dictionary d(depth_ == 0 ? Dictionary::Allocator(arena_) : innerEntries_);
        d.reserve(members);
        const size_t first = values_.size() - members, firstKey = keys_.size() - members;
        const bool repeated = repeatsAKey(firstKey);
        for (size_t i = 0; i < members; ++i) {
            if (repeated)
                d.set(std::move(keys_[firstKey + i]), std::move(values_[first + i]));
            else
                d.emplaceUnchecked(std::move(keys_[firstKey + i]), std::move(values_[first + i]));
        }
        values_.resize(first);
        keys_.resize(firstKey);
        return add(std::move(d));
    }
    bool EndArray(rapidjson::SizeType elements) {
        --depth_;
        const auto first = values_.end() - static_cast<std::ptrdiff_t>(elements);
        Value array(std::in_place_type<Array>, std::make_move_iterator(first), std::make_move_iterator(values_.end()),
                    depth_ == 0 ? DocumentAllocator<Value>(arena_) : innerElements_);
        values_.erase(first, values_.end());
        return add(std::move(array));
    }

    bool tooDeep() const { return tooDeep_; }
    std::optional<Value>& root() { return root_; }

private:
    // Each value is made where it is kept, not moved there.
    template <typename... Args>
    bool add(Args&&... args) {
        if (depth_ == 0)
            root_.emplace(std::forward<Args>(args)...);
        else
            values_.emplace_back(std::forward<Args>(args)...);
        return true;
    }
    bool open() {
        if (depth_ >= JsonSerialization::kMaxDepth) {
            tooDeep_ = true;
            return false;
        }
        ++depth_;
        return true;
    }
    // Whether a key of the closing object (its keys from `firstKey` on) comes twice; such an object is built
    // through set(), which keeps a repeated key's first place and its last value.
    bool repeatsAKey(size_t firstKey) {
        const size_t n = keys_.size() - firstKey;
        if (n < 2) return false;
        if (n <= 16) {
            for (size_t i = firstKey + 1; i < keys_.size(); ++i)
                for (size_t j = firstKey; j < i; ++j)
                    if (keys_[i] == keys_[j]) return true;
            return false;
        }
        sortedKeys_.assign(keys_.begin() + static_cast<std::ptrdiff_t>(firstKey), keys_.end());
        return Dictionary::anyKeyRepeats(sortedKeys_);
    }

    DocumentArena* arena_;
    Dictionary::Allocator innerEntries_;
    DocumentAllocator<Value> innerElements_;
    std::vector<Value> values_;
    std::vector<std::string> keys_;
    std::vector<std::string_view> sortedKeys_;
    unsigned depth_ = 0;
    std::optional<Value> root_;
    bool tooDeep_ = false;
};

// Containers take a little over four bytes per byte of an archive's text (its values are wrapped in small
// dictionaries): the arena's first block then holds most documents whole. A large text, often mostly
// long strings that live on the heap, starts smaller and lets the arena grow block by block.
constexpr size_t kArenaBytesPerTextByte = 5;
constexpr size_t kMaxFirstArenaBlock = size_t(1) << 20;

// The grammar of a JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumberText(std::string_view t) {
    size_t i = 0, n = t.size();
    auto digits = [&] {
        size_t start = i;
        while (i < n && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i > start;
    };
    if (i < n && t[i] == '-') ++i;
    if (i < n && t[i] == '0')
        ++i;
    else if (!(i < n && t[i] >= '1' && t[i] <= '9') || !digits())
        return false;
    if (i < n && t[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == n;
}

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

struct WriteFailure {
    int code = 0; // 0: written
    std::string reason;
};

WriteFailure notWritable(std::string reason) {
    return {kNotWritable, std::move(reason)};
}

WriteFailure write(Writer& w, const Value& v, unsigned depth) {
    switch (v.type()) {
    case Value::Type::Null:
        w.Null();
        return {};
    case Value::Type::Bool:
        w.Bool(*v.asBool());
        return {};
    case Value::Type::Number: {
        const std::string& text = v.asNumber()->text();
        if (!isJsonNumberText(text)) return notWritable("the number \"" + text + "\" has no JSON form");
        w.RawValue(text.data(), text.size(), rapidjson::kNumberType);
        return {};
    }
    case Value::Type::String: {
        const std::string& s = *v.asString();
        w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
        return {};
    }
    case Value::Type::Array: {
        if (depth >= JsonSerialization::kMaxDepth) return {kTooDeep, "nested too deep"};
        w.StartArray();
        for (const auto& e : *v.asArray())
            if (auto failure = write(w, e, depth + 1); failure.code) return failure;
        w.EndArray();
        return {};
    }
    case Value::Type::Dictionary: {
        if (depth >= JsonSerialization::kMaxDepth) return {kTooDeep, "nested too deep"};
        w.StartObject();
        for (const auto& [key, e] : *v.asDictionary()) {
            w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
            if (auto failure = write(w, e, depth + 1); failure.code) {
                failure.reason += " (under the key \"" + key + "\")";
                return failure;
            }
        }
        w.EndObject();
        return {};
    }
    case Value::Type::Object:
        return notWritable("an object reference has no JSON form");
    }
    return notWritable("unknown value");
}

} // namespace

namespace {

// The reader's own share of the arena goes last, sealing it first: the document is then its containers'
// alone, and what a failed read left in the builder is gone before it.
struct ArenaShare {
    explicit ArenaShare(size_t textSize)
        : arena(DocumentArena::create(std::min(textSize, kMaxFirstArenaBlock / kArenaBytesPerTextByte) *
                                      kArenaBytesPerTextByte)) {}
    ~ArenaShare() {
        arena->seal();
        arena->release();
    }
    ArenaShare(const ArenaShare&) = delete;
    ArenaShare& operator=(const ArenaShare&) = delete;
    DocumentArena* arena;
};

std::optional<Value> quickRead(std::string_view data) {
    ArenaShare share(data.size());
    Builder builder(share.arena);
    if (!QuickJsonReader(data, builder).read()) return std::nullopt;
    return std::move(builder.root());
}

bool allowed(const Value& root, unsigned options, ErrorPtr* error) {
    if (!(options & JsonSerialization::ReadingAllowFragments) && !root.isDictionary() && !root.isArray()) {
        setError(error, kNotAContainer, "the text is a bare value, not an object or an array", 0);
        return false;
    }
    return true;
}

} // namespace

std::optional<Value> JsonSerialization::JSONObjectWithData(std::string_view data, unsigned options, ErrorPtr* error) {
    if (error) *error = nullptr;
    if (std::optional<Value> root = quickRead(data)) {
        if (!allowed(*root, options, error)) return std::nullopt;
        return root;
    }
    rapidjson::MemoryStream stream(data.data(), data.size());
    ArenaShare share(data.size());
    Builder builder(share.arena);
    rapidjson::Reader reader;
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
    rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
    if (!result) {
        if (builder.tooDeep())
            setError(error, kTooDeep, "nested too deep", result.Offset());
        else
            setError(error, kNotJson, rapidjson::GetParseError_En(result.Code()), result.Offset());
        return std::nullopt;
    }
    // The reader takes a NUL byte for the end of the text; what follows one is still text after the value.
    if (stream.Tell() != data.size()) {
        setError(error, kNotJson, "text after the value", stream.Tell());
        return std::nullopt;
    }
    std::optional<Value>& root = builder.root();
    if (!allowed(*root, options, error)) return std::nullopt;
    return std::move(root);
}

std::optional<std::string> JsonSerialization::dataWithJSONObject(const Value& value, ErrorPtr* error) {
    if (error) *error = nullptr;
    if (!value.isDictionary() && !value.isArray()) {
        setError(error, kNotAContainer, "only an object or an array is written at the top");
        return std::nullopt;
    }
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    if (WriteFailure failure = write(writer, value, 0); failure.code) {
        setError(error, failure.code, std::move(failure.reason));
        return std::nullopt;
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool JsonSerialization::isValidJSONObject(const Value& value) {
    return dataWithJSONObject(value).has_value();
}

} // namespace velkora::foundation
