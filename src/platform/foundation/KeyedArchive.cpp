/*
 * Writes Codable objects to a JSON document and reads them back. In that document every value is
 * tagged with its type as a one-entry dictionary, and each object is stored as its class name plus
 * its keys. On writing, KeyedArchiver collects one object's keys, nested objects get an archiver
 * each, and archivedText wraps the root with the format name and version. On reading, the text is
 * first read in place into an ArchiveTree, and KeyedUnarchiver makes values only for the keys a
 * class asks for. If that read or the decode fails, the text is parsed whole into Values and
 * decoded again, and that path also reports why it failed. Classes are found by name in a
 * mutex-guarded registry of factories, and RootKeysScanner can peek at a few root keys without
 * reading the rest.
 */
#include "platform/foundation/KeyedArchive.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/JsonSerialization.h"
#include "platform/foundation/QuickJsonReader.h"

namespace velkora::foundation {

namespace {

// Both read paths and the scanner accept a document only when its "archive" member equals this
// text exactly.
constexpr const char* kFormat = "velkora.keyed-archive";
// Readers accept any version up to this one; a document with no "version" reads as 0 and so
// passes.
constexpr int kVersion = 1;
// Archives are outside input once on disk: a crafted one must not recurse without bound.
constexpr int kMaxDepth = 64;

// One table for the whole process; the mutex serializes registerClass against find.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, CodableRegistry::Factory> factories;
};

Registry& registry() {
    // A function-local static is built on first use, so a class registered during static
    // initialization does not depend on the order in which units start.
    static Registry r;
    return r;
}

// Wraps a value as {tag: v}; for example tagged("int32", 5) gives {"int32": 5}. appendUnchecked is
// enough because the dictionary starts empty.
Value tagged(std::string_view tag, Value v) {
    Dictionary d;
    d.appendUnchecked(std::string(tag), std::move(v));
    return d;
}

// Plain data as a tagged tree; null for what cannot be archived.
Value taggedData(const Value& v) {
    // For example {"a": 1} becomes {"dictionary": [[{"string": "a"}, {"number": 1}]]}. Members
    // that turn to null are dropped, so [1, null] archives as a one-element array.
    switch (v.type()) {
    case Value::Type::String: return tagged("string", v);
    case Value::Type::Number: return tagged("number", v);
    case Value::Type::Bool: return tagged("boolean", v);
    case Value::Type::Array: {
        Array out;
        out.reserve(v.size());
        for (const auto& e : *v.asArray())
            if (Value t = taggedData(e); !t.isNull()) out.push_back(std::move(t));
        return tagged("array", std::move(out));
    }
    case Value::Type::Dictionary: {
        Array pairs;
        pairs.reserve(v.size());
        for (const auto& [k, e] : *v.asDictionary()) {
            Value t = taggedData(e);
            if (t.isNull()) continue;
            pairs.push_back(Array{tagged("string", k), std::move(t)});
        }
        return tagged("dictionary", std::move(pairs));
    }
    // Null and any other type give null, which callers read as "leave this out".
    default: return {};
    }
}

// to_chars writes the shortest text that reads back as the same float, so 0.1f gives "0.1" rather
// than the double's 0.100000001490116. JSON cannot hold NaN or infinity, so those are written as
// 0.
std::string floatText(float f) {
    if (!std::isfinite(f)) return "0";
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

// The single entry of a tagged value: its tag and its payload.
std::pair<std::string_view, const Value*> untag(const Value& v) {
    auto* d = v.asDictionary();
    // Anything that is not a one-entry dictionary gives an empty tag and a null payload; callers
    // test the payload.
    if (!d || d->size() != 1) return {{}, nullptr};
    const auto& e = *d->begin();
    return {e.first, &e.second};
}

std::shared_ptr<Codable> decodeCoded(const Value& v, int depth);

// Plain data back from its tagged tree; coded objects inside plain containers are not data and drop out.
Value untaggedData(const Value& v, int depth) {
    // Each nested container adds one to depth, so a crafted archive nested deeper than kMaxDepth
    // gives null instead of recursing on.
    if (depth > kMaxDepth) return {};
    auto [tag, payload] = untag(v);
    if (!payload) return {};
    if (tag == "string") return payload->isString() ? *payload : Value();
    if (tag == "number") return payload->isNumber() ? *payload : Value();
    if (tag == "boolean") return payload->isBool() ? *payload : Value();
    // A "set" reads back as a plain array, so the set written by encodeStringSet keeps its items
    // but loses its kind.
    if (tag == "array" || tag == "set") {
        auto* a = payload->asArray();
        if (!a) return {};
        Array out;
        out.reserve(a->size());
        for (const auto& e : *a)
            if (Value d = untaggedData(e, depth + 1); !d.isNull()) out.push_back(std::move(d));
        return out;
    }
    if (tag == "dictionary") {
        auto* a = payload->asArray();
        if (!a) return {};
        Dictionary out;
        for (const auto& pair : *a) {
            Value key = untaggedData(pair.at(0), depth + 1);
            Value value = untaggedData(pair.at(1), depth + 1);
            // Entries whose key has no text form, or whose value comes back null, are skipped; a
            // repeated key is overwritten by set, so its last value stands.
            auto text = key.toText();
            if (!text || value.isNull()) continue;
            out.set(*text, std::move(value));
        }
        return out;
    }
    return {};
}

// Expects {"class": name, "keys": {...}}. A missing member, a wrong type or an unregistered class
// each give null.
std::shared_ptr<Codable> decodeCoded(const Value& v, int depth) {
    if (depth > kMaxDepth) return nullptr;
    const std::string* className = v["class"].asString();
    const Dictionary* keys = v["keys"].asDictionary();
    if (!className || !keys) return nullptr;
    const CodableRegistry::Factory* factory = CodableRegistry::find(*className);
    if (!factory) return nullptr;
    // The coder reads from v's keys during the factory call and is gone when the factory returns.
    KeyedUnarchiver coder(keys, *className, depth);
    return (*factory)(coder);
}

}  // namespace

// A document read in place: each value a node in one flat vector, in the order of the text, a container
// followed by its members. Scalars keep their text (a string's without its quotes and escapes), containers
// the span from bracket to bracket; nothing is copied but a string that held escapes. A coder walks the
// nodes to the keys its class asks for and makes values of those alone: an archive is mostly small
// dictionaries that tag each value with its type, and made whole they cost several times the reading.
// A text the quick reader leaves to the general one is read whole, as are the odd parts noted below.
class ArchiveTree {
public:
    // Objects, arrays and the four scalar kinds; a number keeps its text until value() is asked
    // for it.
    enum class Kind : uint8_t { Object, Array, String, Number, True, False, Null };
    struct Node {
        Kind kind;
        // A scalar at i has end i + 1. An object at 3 whose two scalar members sit at 4 and 5 has
        // end 6, so end lets a walk hop over a whole subtree.
        uint32_t end;     // the index past the node and its members
        // The count the reader reports when the container closes; it stays 0 for scalars.
        uint32_t members; // a container's
        // The member name inside an object; it is empty for array elements and for the root.
        std::string_view key;
        // A scalar's text; for a container, the span from its opening to its closing bracket,
        // which value() parses again.
        std::string_view text;
    };
    // Returned by lookups that find nothing; every accessor taking an index first tests for it.
    static constexpr uint32_t kNone = UINT32_MAX;

    // Views point into text, so the text must outlive the tree. The reserve guesses one node per
    // 16 bytes. reader_ is set only while the local reader runs, so open and close can ask it
    // where they stand.
    bool read(std::string_view text) {
        text_ = text;
        nodes_.reserve(text.size() / 16 + 4);
        QuickJsonReader<ArchiveTree> reader(text, *this);
        reader_ = &reader;
        // False when the quick reader rejects the text or a handler stops it, for example on too
        // deep nesting; callers then drop the tree.
        const bool read = reader.read();
        reader_ = nullptr;
        return read;
    }

    // Not checked: callers pass only indices they got from a walk or tested against kNone.
    const Node& operator[](uint32_t i) const { return nodes_[i]; }

    // The last member of an object named `key` (a repeated key's last value stands, as in a dictionary).
    uint32_t member(uint32_t object, std::string_view key) const {
        uint32_t found = kNone;
        if (object == kNone || nodes_[object].kind != Kind::Object) return found;
        for (uint32_t m = object + 1; m < nodes_[object].end; m = nodes_[m].end)
            if (nodes_[m].key == key) found = m;
        return found;
    }

    // Counts down index while hopping over elements; an index past the last element, or a node
    // that is not an array, gives kNone.
    uint32_t element(uint32_t array, size_t index) const {
        if (array == kNone || nodes_[array].kind != Kind::Array) return kNone;
        for (uint32_t m = array + 1; m < nodes_[array].end; m = nodes_[m].end)
            if (index-- == 0) return m;
        return kNone;
    }

    // The node as the JSON reader would have made it.
    Value value(uint32_t i) const {
        if (i == kNone) return {};
        const Node& n = nodes_[i];
        switch (n.kind) {
        case Kind::String: return Value(n.text);
        case Kind::Number: return Value(Number(n.text.data(), n.text.size()));
        case Kind::True: return Value(true);
        case Kind::False: return Value(false);
        case Kind::Null: return {};
        default: return JsonSerialization::JSONObjectWithData(n.text).value_or(Value());
        }
    }

    // The reader's handler.
    bool StartObject() { return open(Kind::Object); }
    bool StartArray() { return open(Kind::Array); }
    bool EndObject(unsigned members) { return close(members); }
    bool EndArray(unsigned members) { return close(members); }
    // The key waits in key_ until the next node takes it. The copy flag is ignored because keep()
    // decides from the pointer alone.
    bool Key(const char* text, unsigned length, bool) {
        key_ = keep(text, length);
        return true;
    }
    bool String(const char* text, unsigned length, bool) { return add(Kind::String, keep(text, length)); }
    // Number text is kept as it lies and parsed only if value() is asked for it.
    bool RawNumber(const char* text, unsigned length, bool) { return add(Kind::Number, {text, length}); }
    bool Bool(bool b) { return add(b ? Kind::True : Kind::False, {}); }
    bool Null() { return add(Kind::Null, {}); }

private:
    // Text that lies in the document is taken where it lies; a string with escapes was put together in
    // the reader's buffer, which the next one reuses.
    std::string_view keep(const char* text, unsigned length) {
        const auto at = reinterpret_cast<uintptr_t>(text), from = reinterpret_cast<uintptr_t>(text_.data());
        if (at >= from && at + length <= from + text_.size()) return {text, length};
        return escaped_.emplace_back(text, length);
    }
    bool add(Kind kind, std::string_view text) {
        // A scalar ends one past itself. exchange clears key_, so an array element that follows an
        // object member gets no stale key.
        nodes_.push_back({kind, uint32_t(nodes_.size() + 1), 0, std::exchange(key_, {}), text});
        return true;
    }
    bool open(Kind kind) {
        // Nesting is capped at the general reader's depth limit. Returning false stops the read,
        // and the text is then read whole.
        if (open_.size() >= JsonSerialization::kMaxDepth) return false;
        open_.push_back(uint32_t(nodes_.size()));
        // The span starts where the reader stands on opening; close() gives it its length from
        // where the reader stands on closing.
        nodes_.push_back({kind, 0, 0, std::exchange(key_, {}), {reader_->position(), 0}});
        return true;
    }
    bool close(unsigned members) {
        // The innermost open container is the one closing; its end becomes the index past its last
        // member.
        Node& n = nodes_[open_.back()];
        open_.pop_back();
        n.end = uint32_t(nodes_.size());
        n.members = members;
        n.text = {n.text.data(), size_t(reader_->position() - n.text.data())};
        return true;
    }

    std::string_view text_;
    const QuickJsonReader<ArchiveTree>* reader_ = nullptr;
    std::vector<Node> nodes_;
    // Indices of the containers still open, innermost last.
    std::vector<uint32_t> open_;
    // The key read last, waiting for the node it names.
    std::string_view key_;
    std::deque<std::string> escaped_;
};

namespace {

constexpr uint32_t kNoNode = ArchiveTree::kNone;
using Kind = ArchiveTree::Kind;

// A node as a tagged value: a dictionary of one entry. One with several members is odd (its keys may all
// be one, which a dictionary would fold into a single entry) and is read whole instead.
struct TaggedNode {
    // Odd is an object with several members. Its keys may all be the same, and a dictionary would
    // fold them into one entry that looks tagged, so such a node is read whole to match the
    // general path.
    enum { Tagged, NotTagged, Odd } how;
    std::string_view tag;
    uint32_t payload = kNoNode;
};

TaggedNode untagNode(const ArchiveTree& tree, uint32_t i) {
    if (i == kNoNode || tree[i].kind != Kind::Object || tree[i].members == 0) return {TaggedNode::NotTagged, {}};
    if (tree[i].members > 1) return {TaggedNode::Odd, {}};
    // Members follow their container directly, so the only member of the object at i sits at i +
    // 1.
    return {TaggedNode::Tagged, tree[i + 1].key, i + 1};
}

// untaggedData() on the node.
Value untaggedNode(const ArchiveTree& tree, uint32_t i, int depth) {
    if (depth > kMaxDepth) return {};
    const TaggedNode t = untagNode(tree, i);
    // An odd node is made into a Value and decoded the general way at the same depth.
    if (t.how == TaggedNode::Odd) return untaggedData(tree.value(i), depth);
    if (t.how == TaggedNode::NotTagged) return {};
    const Kind kind = tree[t.payload].kind;
    if (t.tag == "string") return kind == Kind::String ? tree.value(t.payload) : Value();
    if (t.tag == "number") return kind == Kind::Number ? tree.value(t.payload) : Value();
    if (t.tag == "boolean") return kind == Kind::True || kind == Kind::False ? tree.value(t.payload) : Value();
    if (t.tag == "array" || t.tag == "set") {
        if (kind != Kind::Array) return {};
        Array out;
        out.reserve(tree[t.payload].members);
        for (uint32_t m = t.payload + 1; m < tree[t.payload].end; m = tree[m].end)
            if (Value d = untaggedNode(tree, m, depth + 1); !d.isNull()) out.push_back(std::move(d));
        return out;
    }
    if (t.tag == "dictionary") {
        if (kind != Kind::Array) return {};
        Dictionary out;
        for (uint32_t m = t.payload + 1; m < tree[t.payload].end; m = tree[m].end) {
            // A pair that is not an array, or that lacks an element, gives kNone; the key or value
            // then comes back null and the pair is skipped.
            Value key = untaggedNode(tree, tree.element(m, 0), depth + 1);
            Value value = untaggedNode(tree, tree.element(m, 1), depth + 1);
            auto text = key.toText();
            if (!text || value.isNull()) continue;
            out.set(*text, std::move(value));
        }
        return out;
    }
    return {};
}

// A coded object's node: one that names its class and holds its keys.
struct CodedNode {
    // A view into the tree's text, so it is valid only while the tree and its document live.
    std::string_view className;
    // Index of the "keys" object node.
    uint32_t keys;
};

// Needs a "class" string and a "keys" object; if either appears more than once, the last one
// counts. An i of kNone finds neither and gives nullopt.
std::optional<CodedNode> codedAt(const ArchiveTree& tree, uint32_t i) {
    const uint32_t className = tree.member(i, "class"), keys = tree.member(i, "keys");
    if (className == kNoNode || tree[className].kind != Kind::String || keys == kNoNode ||
        tree[keys].kind != Kind::Object)
        return std::nullopt;
    return CodedNode{tree[className].text, keys};
}

// decodeCoded() on a coded object's node.
std::shared_ptr<Codable> decodeCoded(const ArchiveTree& tree, const CodedNode& coded, int depth) {
    // The name is copied once: find needs a std::string, and the coder then takes over the copy.
    std::string name(coded.className);
    const CodableRegistry::Factory* factory = CodableRegistry::find(name);
    if (!factory) return nullptr;
    // The coder walks this tree's keys node at this depth, and nested decodes pass depth + 1.
    KeyedUnarchiver coder(&tree, coded.keys, std::move(name), depth);
    return (*factory)(coder);
}

std::shared_ptr<Codable> decodeCodedNode(const ArchiveTree& tree, uint32_t i, int depth) {
    if (depth > kMaxDepth) return nullptr;
    const auto coded = codedAt(tree, i);
    return coded ? decodeCoded(tree, *coded, depth) : nullptr;
}

// The root object of a sound archive's tree: a document of the known format and a version this reader
// knows, whose root is a coded object. None leaves the text to the general reading, which finds the same
// or says what is wrong.
std::optional<CodedNode> rootOf(const ArchiveTree& tree) {
    if (tree[0].kind != Kind::Object) return std::nullopt;
    const uint32_t format = tree.member(0, "archive");
    if (format == kNoNode || tree[format].kind != Kind::String || tree[format].text != kFormat) return std::nullopt;
    // A missing version reads as null, then 0, and passes. A newer version gives nullopt, so the
    // general path reports it as written by a newer version.
    if (tree.value(tree.member(0, "version")).int64Or(0) > kVersion) return std::nullopt;
    return codedAt(tree, tree.member(0, "root"));
}

// Null covers both an unsound document and a root whose class cannot be decoded; either one sends
// the caller to the whole reading.
std::shared_ptr<Codable> decodeDocument(const ArchiveTree& tree) {
    const auto root = rootOf(tree);
    return root ? decodeCoded(tree, *root, 0) : nullptr;
}

} // namespace

// Archiver internals that need the recursion above.
class KeyedArchiverAccess {
public:
    // Each object gets a fresh archiver, so a nested object's keys never mix with its parent's.
    // The result has the shape decodeCoded expects: {"class": name, "keys": {...}}.
    static Value coded(const Codable& object) {
        KeyedArchiver coder;
        object.encodeWithCoder(coder);
        Dictionary d;
        d.appendUnchecked("class", object.archiveClassName());
        d.appendUnchecked("keys", std::move(coder.keys_));
        return d;
    }
};

// Registering a name again replaces its factory.
void CodableRegistry::registerClass(const std::string& className, Factory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories[className] = std::move(factory);
}

// Gives a pointer to the stored factory, or null for a name never registered. An unordered_map
// keeps its element addresses when it rehashes.
const CodableRegistry::Factory* CodableRegistry::find(const std::string& className) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.factories.find(className);
    return it == r.factories.end() ? nullptr : &it->second;
}

// set replaces an existing entry, so encoding one key twice keeps the last value. For example,
// encodeInt32(7, "n") stores "n": {"int32": 7}.
void KeyedArchiver::put(std::string_view key, std::string_view type, Value v) {
    keys_.set(std::string(key), tagged(type, std::move(v)));
}

void KeyedArchiver::encodeInt32(int32_t v, std::string_view key) { put(key, "int32", Value(static_cast<long long>(v))); }
void KeyedArchiver::encodeInt64(int64_t v, std::string_view key) { put(key, "int64", Value(static_cast<long long>(v))); }
void KeyedArchiver::encodeBool(bool v, std::string_view key) { put(key, "bool", Value(v)); }
// Stored as a Number built from the shortest text, so 0.1f reads back from "0.1" rather than from
// the double's longer expansion.
void KeyedArchiver::encodeFloat(float v, std::string_view key) { put(key, "float", Value(Number(floatText(v)))); }
// Non-finite doubles are written as 0, because JSON has no form for them.
void KeyedArchiver::encodeDouble(double v, std::string_view key) { put(key, "double", Value(std::isfinite(v) ? v : 0.0)); }

// A value that cannot be archived, null included, leaves the key absent, so containsValueForKey is
// false for it and decodeObject gives null.
void KeyedArchiver::encodeObject(const Value& v, std::string_view key) {
    Value t = taggedData(v);
    if (!t.isNull()) put(key, "object", std::move(t));
}

// nullopt leaves the key absent, while an empty string is stored; a reader can tell the two apart.
void KeyedArchiver::encodeString(const std::optional<std::string>& v, std::string_view key) {
    if (v) put(key, "object", tagged("string", *v));
}

void KeyedArchiver::encodeStringSet(const std::optional<std::set<std::string>>& v, std::string_view key) {
    if (!v) return;
    Array items;
    items.reserve(v->size());
    // std::set iterates in sorted order, so the same set always writes the same text.
    for (const auto& s : *v) items.push_back(tagged("string", s));
    put(key, "object", tagged("set", std::move(items)));
}

void KeyedArchiver::encodeCodable(const std::shared_ptr<const Codable>& v, std::string_view key) {
    // A nested object sits under two tags, for example "child": {"object": {"coded": {"class":
    // ..., "keys": {...}}}}.
    if (v) put(key, "object", tagged("coded", KeyedArchiverAccess::coded(*v)));
}

void KeyedArchiver::encodeCodableArray(const std::optional<std::vector<std::shared_ptr<const Codable>>>& v,
                                       std::string_view key) {
    if (!v) return;
    Array items;
    items.reserve(v->size());
    for (const auto& o : *v)
        if (o) items.push_back(tagged("coded", KeyedArchiverAccess::coded(*o)));
    put(key, "object", tagged("array", std::move(items)));
}

void KeyedArchiver::encodeCodableMapByNumber(const std::optional<std::map<int64_t, std::shared_ptr<const Codable>>>& v,
                                             std::string_view key) {
    if (!v) return;
    Array pairs;
    pairs.reserve(v->size());
    for (const auto& [k, o] : *v) {
        if (!o) continue;
        // Each pair is written as [tagged number key, tagged coded object]; entries with a null
        // object are left out.
        pairs.push_back(Array{tagged("number", Value(static_cast<long long>(k))),
                              tagged("coded", KeyedArchiverAccess::coded(*o))});
    }
    put(key, "object", tagged("dictionary", std::move(pairs)));
}

// Gives {"archive": kFormat, "version": kVersion, "root": coded root}, or an empty string if
// serialization fails.
std::string KeyedArchiver::archivedText(const Codable& root) {
    Dictionary doc;
    doc.appendUnchecked("archive", kFormat);
    doc.appendUnchecked("version", kVersion);
    doc.appendUnchecked("root", KeyedArchiverAccess::coded(root));
    return JsonSerialization::dataWithJSONObject(Value(std::move(doc))).value_or(std::string());
}

bool KeyedArchiver::archiveRootObject(const Codable& root, const std::string& path, ErrorPtr* error) {
    std::string text = archivedText(root);
    // An empty text can only mean serialization failed, reported as code 1. Otherwise the file is
    // written atomically, and that call sets its own error.
    if (text.empty()) {
        if (error) *error = makeError(kKeyedArchiveErrorDomain, 1, Dictionary{{"reason", "could not write the archive"}});
        return false;
    }
    return writeFileAtomically(path, text, error);
}

// Builds a tree-backed coder: its keys are the members of node keysNode in tree.
KeyedUnarchiver::KeyedUnarchiver(const ArchiveTree* tree, uint32_t keysNode, std::string className, int depth)
    : tree_(tree), treeKeys_(keysNode), className_(std::move(className)), depth_(depth) {}

// Values made from nodes are stored in the coder, so the pointers it hands out stay usable while
// the coder lives. Every call adds one, so reading a key twice makes two copies.
const Value* KeyedUnarchiver::kept(Value v) const {
    return &treeValues_.emplace_back(std::move(v));
}

uint32_t KeyedUnarchiver::entryNode(std::string_view key) const {
    const ArchiveTree& tree = *tree_;
    const auto& keys = tree[treeKeys_];
    // With eight members or fewer, a linear walk is cheaper than building a table.
    if (keys.members <= 8) return tree.member(treeKeys_, key);
    const std::hash<std::string_view> hash;
    // The table is built at the first lookup. Its size is a power of two at least twice the member
    // count: 20 members go 16, 32, 64. Kept at most half full, it always has an empty slot, so
    // probes end.
    if (treeIndex_.empty()) {
        size_t size = 16;
        while (size < 2 * size_t(keys.members))
            size *= 2;
        treeIndex_.assign(size, kNoNode);
        for (uint32_t m = treeKeys_ + 1; m < keys.end; m = tree[m].end) {
            size_t slot = hash(tree[m].key) & (size - 1);
            while (treeIndex_[slot] != kNoNode && tree[treeIndex_[slot]].key != tree[m].key)
                slot = (slot + 1) & (size - 1);
            treeIndex_[slot] = m; // a repeated key's later value takes the earlier one's slot, as it stands
        }
    }
    const size_t mask = treeIndex_.size() - 1;
    // Linear probing: the search steps on until it finds the key or reaches an empty slot, which
    // means the key is absent.
    for (size_t slot = hash(key) & mask; treeIndex_[slot] != kNoNode; slot = (slot + 1) & mask)
        if (tree[treeIndex_[slot]].key == key) return treeIndex_[slot];
    return kNoNode;
}

// A well-tagged entry gives its payload node. An odd entry is made whole; general points at its
// payload when its tag matches, and the node result is kNone. Anything else gives kNone with
// general null.
uint32_t KeyedUnarchiver::typedNode(std::string_view key, std::string_view type, const Value*& general) const {
    general = nullptr;
    const uint32_t entry = entryNode(key);
    const TaggedNode t = untagNode(*tree_, entry);
    if (t.how == TaggedNode::Odd) {
        auto [tag, payload] = untag(*kept(tree_->value(entry)));
        if (tag == type) general = payload;
        return kNoNode;
    }
    return t.how == TaggedNode::Tagged && t.tag == type ? t.payload : kNoNode;
}

const Value* KeyedUnarchiver::typed(std::string_view key, std::string_view type) const {
    if (tree_) {
        const Value* general = nullptr;
        const uint32_t payload = typedNode(key, type, general);
        // The tree path hands out a kept Value. The Value path below hands out a pointer into
        // keys_, valid while those keys live.
        return payload == kNoNode ? general : kept(tree_->value(payload));
    }
    const Value* entry = keys_ ? keys_->find(key) : nullptr;
    if (!entry) return nullptr;
    auto [tag, payload] = untag(*entry);
    return tag == type ? payload : nullptr;
}

bool KeyedUnarchiver::containsValueForKey(std::string_view key) const {
    // Tests only that the key is present; the tag is not looked at.
    if (tree_) return entryNode(key) != kNoNode;
    return keys_ && keys_->contains(key);
}

int32_t KeyedUnarchiver::decodeInt32(std::string_view key) const {
    const Value* v = typed(key, "int32");
    // A missing key or another tag gives 0.
    return v ? v->int32Or(0) : 0;
}

int64_t KeyedUnarchiver::decodeInt64(std::string_view key) const {
    const Value* v = typed(key, "int64");
    // Falls back to int32, so an entry written by encodeInt32 reads back through decodeInt64.
    if (!v) v = typed(key, "int32");
    return v ? v->int64Or(0) : 0;
}

bool KeyedUnarchiver::decodeBool(std::string_view key) const {
    const Value* v = typed(key, "bool");
    // A missing key, another tag or a payload that is not a bool gives false.
    return v && v->isBool() && *v->asBool();
}

float KeyedUnarchiver::decodeFloat(std::string_view key) const {
    const Value* v = typed(key, "float");
    // float and double accept each other's entries; a payload that is not a number gives 0.
    if (!v) v = typed(key, "double");
    return v && v->isNumber() ? static_cast<float>(v->asNumber()->toDouble()) : 0.0f;
}

double KeyedUnarchiver::decodeDouble(std::string_view key) const {
    const Value* v = typed(key, "double");
    if (!v) v = typed(key, "float");
    return v && v->isNumber() ? v->asNumber()->toDouble() : 0.0;
}

Value KeyedUnarchiver::decodeObject(std::string_view key) const {
    if (tree_) {
        const Value* general = nullptr;
        const uint32_t payload = typedNode(key, "object", general);
        // A well-tagged payload is untagged in place, with no Value made for the container.
        if (payload != kNoNode) return untaggedNode(*tree_, payload, depth_ + 1);
        return general ? untaggedData(*general, depth_ + 1) : Value();
    }
    const Value* v = typed(key, "object");
    return v ? untaggedData(*v, depth_ + 1) : Value();
}

std::optional<std::string> KeyedUnarchiver::decodeString(std::string_view key) const {
    // Any value that is not a string, a number included, gives nullopt.
    Value v = decodeObject(key);
    if (auto* s = v.asString()) return *s;
    return std::nullopt;
}

std::optional<std::set<std::string>> KeyedUnarchiver::decodeStringSet(std::string_view key) const {
    // Always goes through typed, so on the tree path the whole payload is made as a Value first.
    const Value* v = typed(key, "object");
    if (!v) return std::nullopt;
    auto [tag, payload] = untag(*v);
    // An "array" is accepted as well as a "set". Items that are not strings are dropped, and
    // duplicates fold into one.
    if ((tag != "set" && tag != "array") || !payload || !payload->isArray()) return std::nullopt;
    std::set<std::string> out;
    for (const auto& e : *payload->asArray()) {
        Value item = untaggedData(e, depth_ + 1);
        if (const std::string* text = item.asString()) out.insert(*text);
    }
    return out;
}

std::shared_ptr<Codable> KeyedUnarchiver::decodeCodable(std::string_view key) const {
    const Value* v = nullptr;
    if (tree_) {
        const uint32_t payload = typedNode(key, "object", v);
        if (payload != kNoNode) {
            // The payload under "object" must itself be a tagged value. A clean tag decodes only
            // when it is "coded"; an odd payload is made whole and handled by the general code
            // below.
            const TaggedNode t = untagNode(*tree_, payload);
            if (t.how == TaggedNode::Tagged)
                return t.tag == "coded" ? decodeCodedNode(*tree_, t.payload, depth_ + 1) : nullptr;
            if (t.how == TaggedNode::NotTagged) return nullptr;
            v = kept(tree_->value(payload));
        }
    } else {
        v = typed(key, "object");
    }
    if (!v) return nullptr;
    auto [tag, payload] = untag(*v);
    if (tag != "coded" || !payload) return nullptr;
    return decodeCoded(*payload, depth_ + 1);
}

std::vector<std::shared_ptr<Codable>> KeyedUnarchiver::decodeCodableArray(std::string_view key) const {
    std::vector<std::shared_ptr<Codable>> out;
    const Value* v = nullptr;
    if (tree_) {
        const uint32_t payload = typedNode(key, "object", v);
        if (payload != kNoNode) {
            const ArchiveTree& tree = *tree_;
            const TaggedNode t = untagNode(tree, payload);
            if (t.how == TaggedNode::Tagged) {
                // A well-tagged payload that is not an array of nodes gives an empty result rather
                // than falling back.
                if (t.tag != "array" || tree[t.payload].kind != Kind::Array) return out;
                for (uint32_t m = t.payload + 1; m < tree[t.payload].end; m = tree[m].end) {
                    const TaggedNode e = untagNode(tree, m);
                    std::shared_ptr<Codable> o;
                    // Elements that are not "coded", or whose class fails to decode, are dropped,
                    // so the result can be shorter than what was written.
                    if (e.how == TaggedNode::Tagged && e.tag == "coded") {
                        o = decodeCodedNode(tree, e.payload, depth_ + 1);
                    } else if (e.how == TaggedNode::Odd) {
                        // An odd element is made whole, and its "coded" payload decodes the
                        // general way.
                        auto [etag, epayload] = untag(*kept(tree.value(m)));
                        if (etag == "coded" && epayload) o = decodeCoded(*epayload, depth_ + 1);
                    }
                    if (o) out.push_back(std::move(o));
                }
                return out;
            }
            if (t.how == TaggedNode::NotTagged) return out;
            v = kept(tree.value(payload));
        }
    } else {
        v = typed(key, "object");
    }
    if (!v) return out;
    auto [tag, payload] = untag(*v);
    if (tag != "array" || !payload || !payload->isArray()) return out;
    for (const auto& e : *payload->asArray()) {
        auto [etag, epayload] = untag(e);
        if (etag != "coded" || !epayload) continue;
        if (auto o = decodeCoded(*epayload, depth_ + 1)) out.push_back(std::move(o));
    }
    return out;
}

std::map<int64_t, std::shared_ptr<Codable>> KeyedUnarchiver::decodeCodableMapByNumber(std::string_view key) const {
    std::map<int64_t, std::shared_ptr<Codable>> out;
    // No tree walk here: on the tree path, typed makes the whole dictionary payload as a Value.
    const Value* v = typed(key, "object");
    if (!v) return out;
    auto [tag, payload] = untag(*v);
    if (tag != "dictionary" || !payload || !payload->isArray()) return out;
    for (const auto& pair : *payload->asArray()) {
        auto [ktag, kpayload] = untag(pair.at(0));
        auto [vtag, vpayload] = untag(pair.at(1));
        // A pair needs a tagged number key and a coded value; any other pair is skipped.
        if (ktag != "number" || !kpayload || !kpayload->isNumber() || vtag != "coded" || !vpayload) continue;
        // The number is converted to int64, and when two pairs share a key the later one stands.
        if (auto o = decodeCoded(*vpayload, depth_ + 1)) out[kpayload->asNumber()->toInt64()] = std::move(o);
    }
    return out;
}

std::shared_ptr<Codable> KeyedUnarchiver::unarchiveText(std::string_view text, ErrorPtr* error) {
    // Read in place when the text is plain and sound; anything else is read whole, which says what is wrong.
    ArchiveTree tree;
    // The tree lives only for this call; a failed read passes null, which goes straight to the
    // whole reading.
    return unarchiveRead(tree.read(text) ? &tree : nullptr, text, error);
}

std::shared_ptr<Codable> KeyedUnarchiver::unarchiveRead(const ArchiveTree* tree, std::string_view text,
                                                        ErrorPtr* error) {
    // Any failure on the tree, such as an unknown format or a class that is not registered, falls
    // through, so such a text is read twice before its error is reported.
    if (tree)
        if (auto object = decodeDocument(*tree)) return object;
    return unarchiveWhole(text, error);
}

// Every failure here is reported as code 2 with a reason that says which check failed.
std::shared_ptr<Codable> KeyedUnarchiver::unarchiveWhole(std::string_view text, ErrorPtr* error) {
    auto fail = [&](const std::string& reason) -> std::shared_ptr<Codable> {
        if (error) *error = makeError(kKeyedArchiveErrorDomain, 2, Dictionary{{"reason", reason}});
        return nullptr;
    };
    ErrorPtr jsonError;
    std::optional<Value> doc = JsonSerialization::JSONObjectWithData(text, JsonSerialization::ReadingNone, &jsonError);
    if (!doc) return fail("not an archive: the text is not JSON (" + jsonError->description() + ")");
    if (!doc->isDictionary()) return fail("not an archive: the text is not a JSON object");
    if ((*doc)["archive"].textOr("") != kFormat) return fail("not an archive: unknown format");
    // A missing version reads as 0 and is accepted.
    if ((*doc)["version"].int64Or(0) > kVersion) return fail("archive written by a newer version");
    const Value& root = (*doc)["root"];
    if (!root["class"].isString()) return fail("archive without a root object");
    auto object = decodeCoded(root, 0);
    if (!object) return fail("the root object's class cannot be decoded: " + root["class"].textOr(""));
    return object;
}

namespace {

// Walks a document's text for the root's class and the spans of the wanted keys of the root's "keys"
// object, each decoded afterwards on its own. Nothing is built, and what lies between is skipped by its
// brackets and quotes alone, without the reader's checks: the walk only has to find its way, and the whole
// decode that follows finds any damage. It stops as soon as the keys object closes.
class RootKeysScanner {
public:
    // wanted is kept as an initializer_list, so the list it came from must outlive the scanner;
    // scan() is meant to be called once, on a fresh scanner.
    RootKeysScanner(std::string_view text, std::initializer_list<std::string_view> wanted)
        : text_(text), wanted_(wanted) {}

    // Only the spans of wanted keys are parsed. For wanted {"title"}, a keys object {"title": ...,
    // "big": ...} has "title" parsed and "big" passed over by its brackets. A span that does not
    // parse is left out of the result.
    std::optional<KeyedUnarchiver::RootKeys> scan() {
        if (!document()) return std::nullopt;
        KeyedUnarchiver::RootKeys out{std::move(className_), {}};
        for (const auto& span : spans_)
            if (auto v = JsonSerialization::JSONObjectWithData(text_.substr(span.from, span.to - span.from),
                                                               JsonSerialization::ReadingAllowFragments))
                out.keys.set(span.key, std::move(*v));
        return out;
    }

private:
    struct Span {
        std::string key;
        size_t from, to;
    };

    // The root is walked only when an "archive" member with the known format came before it; a
    // root seen earlier makes the scan fail, and callers fall back.
    bool document() {
        bool formatSeen = false;
        const bool walked = members([&](std::string_view key) {
            if (key == "archive") {
                std::string storage;
                std::string_view format;
                formatSeen = string(format, storage) && format == kFormat;
                return formatSeen;
            }
            if (key == "version") return version();
            if (key == "root") return formatSeen && rootObject();
            return skipValue();
        });
        // Success needs the keys object to have been read; a root without one gives nullopt.
        return walked && keysRead_;
    }

    // A "keys" member that comes before "class" fails, because the keys cannot yet be tied to a
    // class.
    bool rootObject() {
        return members([&](std::string_view key) {
            if (key == "class") {
                std::string storage;
                std::string_view name;
                if (!string(name, storage)) return false;
                className_ = name;
                return true;
            }
            if (key == "keys") {
                if (className_.empty()) return false;
                if (!members([&](std::string_view k) { return wantedValue(k); })) return false;
                keysRead_ = true;
            }
            // Once keys are read, nothing after them is skipped; members() sees keysRead_ and
            // returns at each level.
            return keysRead_ || skipValue();
        });
    }

    // The span runs from where the value starts, after the space that members() skipped, to where
    // skipValue stops. A repeated wanted key makes two spans, and the later one wins in scan().
    bool wantedValue(std::string_view key) {
        const size_t from = at_;
        if (!skipValue()) return false;
        if (std::find(wanted_.begin(), wanted_.end(), key) != wanted_.end())
            spans_.push_back({std::string(key), from, at_});
        return true;
    }

    // An object's members, each key handed to `member` with the text at its value; returns at once, and
    // well, when the keys object has been read inside.
    template <typename Member> bool members(Member&& member) {
        if (!take('{')) return false;
        if (take('}')) return true;
        std::string storage;
        for (;;) {
            std::string_view key;
            // storage is shared by every key of this object, which is enough because each key is
            // used before the next one is read.
            if (!string(key, storage) || !take(':')) return false;
            skipSpace();
            if (!member(key)) return false;
            if (keysRead_) return true;
            if (take('}')) return true;
            if (!take(',')) return false;
        }
    }

    // Reads digits and '-' only. A version written as 1.0 stops at '.', parses as 1, and passes
    // here, but members() then finds '.' where it expects ',' or '}', so the scan fails.
    bool version() {
        skipSpace();
        const size_t from = at_;
        while (at_ < text_.size() && (text_[at_] == '-' || (text_[at_] >= '0' && text_[at_] <= '9')))
            ++at_;
        int v = 0;
        auto [end, ec] = std::from_chars(text_.data() + from, text_.data() + at_, v);
        // An empty run or one that overflows int fails from_chars; the whole run must be used, so
        // "1-2" fails too.
        return ec == std::errc() && end == text_.data() + at_ && v <= kVersion;
    }

    // A string's text, where it lies in the document; one with escapes is read by the JSON reader into
    // `storage`.
    bool string(std::string_view& out, std::string& storage) {
        skipSpace();
        const size_t from = at_;
        if (!skipString()) return false;
        // The span from from + 1, of length at_ - from - 2, is the text between the quotes.
        if (text_.substr(from + 1, at_ - from - 2).find('\\') == std::string_view::npos) {
            out = text_.substr(from + 1, at_ - from - 2);
            return true;
        }
        // The quotes are included so the general reader sees a whole JSON string; out then refers
        // to storage, which the caller must keep alive while it uses out.
        auto v = JsonSerialization::JSONObjectWithData(text_.substr(from, at_ - from),
                                                       JsonSerialization::ReadingAllowFragments);
        if (!v || !v->asString()) return false;
        storage = *v->asString();
        out = storage;
        return true;
    }

    bool skipString() {
        if (at_ >= text_.size() || text_[at_] != '"') return false;
        // first marks where the text begins, so a backslash count never runs back past the opening
        // quote.
        const size_t first = ++at_;
        for (;;) {
            const size_t quote = text_.find('"', at_);
            if (quote == std::string_view::npos) return false;
            // A quote after an odd run of backslashes is part of the text.
            size_t backslashes = 0;
            // In "a\\" the quote follows two backslashes, an even run, so the string ends there;
            // in "a\"b" it follows one, so the search goes on.
            while (quote - backslashes > first && text_[quote - backslashes - 1] == '\\')
                ++backslashes;
            at_ = quote + 1;
            if (backslashes % 2 == 0) return true;
        }
    }

    // A value of any kind, by its brackets: nesting is counted, not followed, so depth costs nothing.
    bool skipValue() {
        skipSpace();
        // depth counts open brackets, with both kinds counted alike. A scalar ends at ',' or at a
        // closing bracket without using it up; a container ends by using up its own closing
        // bracket.
        size_t depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                if (!skipString()) return false;
                if (depth == 0) return true;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0) return true; // a scalar ended by its container
                if (--depth == 0) {
                    ++at_;
                    return true;
                }
            } else if (c == ',' && depth == 0) {
                return true;
            }
            ++at_;
        }
        return false;
    }

    void skipSpace() {
        // The four whitespace characters JSON allows between tokens.
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
            ++at_;
    }

    bool take(char c) {
        skipSpace();
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }

    std::string_view text_;
    std::initializer_list<std::string_view> wanted_;
    size_t at_ = 0;
    bool keysRead_ = false;
    std::string className_;
    // One span for each wanted key found, in the order of the text.
    std::vector<Span> spans_;
};

} // namespace

std::optional<KeyedUnarchiver::RootKeys> KeyedUnarchiver::peekRootKeys(std::string_view text,
                                                                     std::initializer_list<std::string_view> keys) {
    return RootKeysScanner(text, keys).scan();
}

// Gives false when the scan fails or the root's class is not className. The coder reads the peeked
// keys as Values at depth 0, and they live only until read returns.
bool KeyedUnarchiver::readRootKeysAhead(std::string_view text, std::string_view className,
                                        std::initializer_list<std::string_view> keys,
                                        const std::function<void(const KeyedUnarchiver&)>& read) {
    auto peek = peekRootKeys(text, keys);
    if (!peek || peek->className != className) return false;
    read(KeyedUnarchiver(&peek->keys, peek->className, 0));
    return true;
}

// The text is owned here because the tree's views point into it; a failed read drops the tree, and
// the whole paths are used instead.
ArchiveReading::ArchiveReading(std::string text) : text_(std::move(text)), tree_(std::make_unique<ArchiveTree>()) {
    if (!tree_->read(text_)) tree_.reset();
}

// Defined here, where ArchiveTree is complete, so the unique_ptr can delete it.
ArchiveReading::~ArchiveReading() = default;

// With a sound tree whose root class matches, the coder walks the tree and can read any key; keys
// matter only for the scanner fallback, which may also give false.
bool ArchiveReading::readRootKeys(std::string_view className, std::initializer_list<std::string_view> keys,
                                  const std::function<void(const KeyedUnarchiver&)>& read) const {
    if (tree_)
        if (const auto root = rootOf(*tree_); root && root->className == className) {
            read(KeyedUnarchiver(tree_.get(), root->keys, std::string(className), 0));
            return true;
        }
    return KeyedUnarchiver::readRootKeysAhead(text_, className, keys, read);
}

std::shared_ptr<Codable> ArchiveReading::unarchive(ErrorPtr* error) const {
    // The tree read once in the constructor is reused; without one, the text is read whole.
    return KeyedUnarchiver::unarchiveRead(tree_.get(), text_, error);
}

std::shared_ptr<Codable> KeyedUnarchiver::unarchiveObjectWithFile(const std::string& path, ErrorPtr* error) {
    // The error is cleared first; if the file cannot be read, the result is null and the error
    // stays null.
    if (error) *error = nullptr;
    std::optional<std::string> text = readFile(path);
    if (!text) return nullptr;
    return unarchiveText(*text, error);
}

}  // namespace velkora::foundation
