// Keyed archives: an object graph written as a type-tagged JSON document. Each coded object names its
// class and keeps every key with its coder type (object, int32, int64, bool, float, double), so a reader
// can tell an absent key from a zero, ignore keys it does not know, and refuse a value of another type.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace velkora::foundation {

class KeyedArchiver;
class ArchiveTree;
class KeyedUnarchiver;

// An object that codes itself by keys.
class Codable {
public:
    virtual ~Codable() = default;
    virtual std::string archiveClassName() const = 0;
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

// Class name → a decoder that builds the object from its keys. Classes register once, at first use of
// their own decode helper, so a class that is not linked in simply decodes as absent.
class CodableRegistry {
public:
    using Factory = std::function<std::shared_ptr<Codable>(KeyedUnarchiver&)>;
    static void registerClass(const std::string& className, Factory factory);
    static const Factory* find(const std::string& className);
};

// Registers a class that names itself with `kClassName` and decodes with a static `initWithCoder`.
template <typename T>
void registerCodableClass() {
    CodableRegistry::registerClass(T::kClassName, [](KeyedUnarchiver& coder) {
        return std::static_pointer_cast<Codable>(T::initWithCoder(coder));
    });
}

class KeyedArchiver {
public:
    void encodeInt32(int32_t v, std::string_view key);
    void encodeInt64(int64_t v, std::string_view key);
    void encodeBool(bool v, std::string_view key);
    void encodeFloat(float v, std::string_view key);
    void encodeDouble(double v, std::string_view key);
    // Plain data: strings, numbers, bools, arrays, dictionaries with text keys. A null value writes nothing,
    // as a nil object does.
    void encodeObject(const Value& v, std::string_view key);
    void encodeString(const std::optional<std::string>& v, std::string_view key);
    void encodeStringSet(const std::optional<std::set<std::string>>& v, std::string_view key);
    void encodeCodable(const std::shared_ptr<const Codable>& v, std::string_view key);
    void encodeCodableArray(const std::optional<std::vector<std::shared_ptr<const Codable>>>& v, std::string_view key);
    // A dictionary whose keys are number objects and whose values are coded objects.
    void encodeCodableMapByNumber(const std::optional<std::map<int64_t, std::shared_ptr<const Codable>>>& v,
                                  std::string_view key);

    // The whole document for a root object.
    static std::string archivedText(const Codable& root);
    // Writes the document atomically; false (and the error) when it could not be written whole.
    static bool archiveRootObject(const Codable& root, const std::string& path, ErrorPtr* error = nullptr);

private:
    friend class KeyedArchiverAccess;
    void put(std::string_view key, std::string_view type, Value v);
    Dictionary keys_;
};

class KeyedUnarchiver {
public:
    bool containsValueForKey(std::string_view key) const;
    // A key that is absent, or holds another coder type, decodes as zero / NO / null.
    int32_t decodeInt32(std::string_view key) const;
    int64_t decodeInt64(std::string_view key) const;
    bool decodeBool(std::string_view key) const;
    float decodeFloat(std::string_view key) const;
    double decodeDouble(std::string_view key) const;
    Value decodeObject(std::string_view key) const;
    std::optional<std::string> decodeString(std::string_view key) const;
    std::optional<std::set<std::string>> decodeStringSet(std::string_view key) const;
    std::shared_ptr<Codable> decodeCodable(std::string_view key) const;
    std::vector<std::shared_ptr<Codable>> decodeCodableArray(std::string_view key) const;
    std::map<int64_t, std::shared_ptr<Codable>> decodeCodableMapByNumber(std::string_view key) const;

    template <typename T>
    std::shared_ptr<T> decodeCodableOf(std::string_view key) const {
        return std::dynamic_pointer_cast<T>(decodeCodable(key));
    }

    const std::string& className() const { return className_; }

    // Reads a whole document. Null when the text is not an archive or the root's class is unknown; the
    // error says why.
    static std::shared_ptr<Codable> unarchiveText(std::string_view text, ErrorPtr* error = nullptr);

    // A few keys of a document's root object, read without building the rest of the text: what a reader
    // needs of a large archive before it can take the time to decode it whole. Null when the text is not
    // an archive as far as it was read; a key the root lacks is absent from `keys`. The keys decode with
    // a coder made on them, as the root's own would.
    struct RootKeys {
        std::string className;
        Dictionary keys;
    };
    static std::optional<RootKeys> peekRootKeys(std::string_view text, std::initializer_list<std::string_view> keys);
    // The same keys, handed to `read` through a coder when the text is an archive of `className`; false,
    // and `read` not called, otherwise.
    static bool readRootKeysAhead(std::string_view text, std::string_view className,
                                  std::initializer_list<std::string_view> keys,
                                  const std::function<void(const KeyedUnarchiver&)>& read);
    // Null for a missing file as for a damaged one; `error` stays null only for a missing file.
    static std::shared_ptr<Codable> unarchiveObjectWithFile(const std::string& path, ErrorPtr* error = nullptr);

    explicit KeyedUnarchiver(const Dictionary* keys, std::string className, int depth)
        : keys_(keys), className_(std::move(className)), depth_(depth) {}
    // A coder on the keys object `keysNode` of a document read as it lies in its text (see ArchiveTree).
    KeyedUnarchiver(const ArchiveTree* tree, uint32_t keysNode, std::string className, int depth);

private:
    friend class ArchiveReading;
    // The document decoded from its tree when the text was read in place (`tree` not null) and decodes so;
    // otherwise read whole into values, which decodes any archive, plain or not, and finds what is wrong.
    static std::shared_ptr<Codable> unarchiveRead(const ArchiveTree* tree, std::string_view text, ErrorPtr* error);
    static std::shared_ptr<Codable> unarchiveWhole(std::string_view text, ErrorPtr* error);
    const Value* typed(std::string_view key, std::string_view type) const;
    // From a document read in place: the node of the payload `key` holds under `type`, or none; a key
    // whose entry the tree cannot tell apart on its own is read whole, and its payload put in `general`.
    uint32_t typedNode(std::string_view key, std::string_view type, const Value*& general) const;
    uint32_t entryNode(std::string_view key) const;
    const Value* kept(Value v) const;

    const Dictionary* keys_ = nullptr;
    const ArchiveTree* tree_ = nullptr;
    uint32_t treeKeys_ = 0;
    // The keys object's members by the hash of their keys (open addressing), made at the first look-up.
    mutable std::vector<uint32_t> treeIndex_;
    // Values made from the tree for the pointers typed() hands out; a deque keeps their addresses.
    mutable std::deque<Value> treeValues_;
    std::string className_;
    int depth_;
};

// An archive's text read once, for a look at a few of its root keys and for the whole decode after it:
// a reader that asks the service with a record's version before it takes the time to decode the record
// reads the text a single time. It is neither copied nor moved, as its reading refers into its text.
class ArchiveReading {
public:
    explicit ArchiveReading(std::string text);
    ~ArchiveReading();
    ArchiveReading(const ArchiveReading&) = delete;
    ArchiveReading& operator=(const ArchiveReading&) = delete;

    // As KeyedUnarchiver::readRootKeysAhead on the text.
    bool readRootKeys(std::string_view className, std::initializer_list<std::string_view> keys,
                      const std::function<void(const KeyedUnarchiver&)>& read) const;
    // As KeyedUnarchiver::unarchiveText on the text.
    std::shared_ptr<Codable> unarchive(ErrorPtr* error = nullptr) const;

private:
    std::string text_;
    std::unique_ptr<ArchiveTree> tree_; // none when the text is not plain, sound JSON
};

inline constexpr const char* kKeyedArchiveErrorDomain = "VelkoraKeyedArchive";

}  // namespace velkora::foundation
