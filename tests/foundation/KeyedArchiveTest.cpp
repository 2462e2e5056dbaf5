#include <gtest/gtest.h>

#include "foundation/StoredData.h"
#include "platform/foundation/JsonSerialization.h"
#include "platform/foundation/KeyedArchive.h"

using namespace velkora::foundation;

namespace {

using velkora::testing::StoredLeaf;
using velkora::testing::StoredRecord;

class KeyedArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerCodableClass<StoredLeaf>();
        registerCodableClass<StoredRecord>();
    }
};

TEST_F(KeyedArchiveTest, EveryCoderKindRoundTrips) {
    StoredRecord s;
    s.i32 = -7;
    s.i64 = 9007199254740993LL; // not representable as a double
    s.flag = true;
    s.f = 0.1f;
    s.d = 1700000000.123456;
    s.data = Dictionary{{"u1", 10}, {"list", Array{"a", 2.5, true}}};
    s.text = "héllo \"quoted\"";
    s.liked = std::set<std::string>{"POST-app,1", "LIKE-app,x"};
    s.leaf = std::make_shared<StoredLeaf>();
    s.leaf->name = "three";
    auto neg = std::make_shared<StoredLeaf>();
    neg->name = "minus one";
    s.byNumber[-1] = neg;

    ErrorPtr error;
    auto back =
        std::dynamic_pointer_cast<StoredRecord>(KeyedUnarchiver::unarchiveText(KeyedArchiver::archivedText(s), &error));
    ASSERT_TRUE(back) << (error ? error->description() : "");
    EXPECT_EQ(back->i32, -7);
    EXPECT_EQ(back->i64, 9007199254740993LL);
    EXPECT_TRUE(back->flag);
    EXPECT_EQ(back->f, 0.1f);
    EXPECT_EQ(back->d, 1700000000.123456);
    EXPECT_EQ(back->data, s.data);
    EXPECT_EQ(back->text, s.text);
    EXPECT_EQ(back->liked, s.liked);
    ASSERT_TRUE(back->leaf);
    EXPECT_EQ(back->leaf->name, "three");
    ASSERT_EQ(back->byNumber.count(-1), 1u);
    EXPECT_EQ(back->byNumber[-1]->name, "minus one");
}

TEST_F(KeyedArchiveTest, AbsentKeysAreDetectableAndOtherTypesReadAsZero) {
    auto doc = JsonSerialization::JSONObjectWithData(
        R"({"archive":"velkora.keyed-archive","version":1,"root":{"class":"StoredLeaf","keys":{
        "n":{"bool":true},"unknownKey":{"int32":4},"s":{"object":{"number":5}}}}})");
    ASSERT_TRUE(doc);
    const Dictionary* keys = (*doc)["root"]["keys"].asDictionary();
    KeyedUnarchiver c(keys, "StoredLeaf", 0);
    EXPECT_TRUE(c.containsValueForKey("n"));
    EXPECT_FALSE(c.containsValueForKey("missing"));
    EXPECT_EQ(c.decodeInt32("n"), 0); // a bool where an int was written is not an int
    EXPECT_EQ(c.decodeInt32("missing"), 0);
    EXPECT_FALSE(c.decodeString("s")); // a number where a string is expected is absent
    EXPECT_TRUE(c.decodeObject("s").isNumber());
}

TEST_F(KeyedArchiveTest, DamagedOrForeignDocumentsFailWithAnError) {
    struct Case {
        const char* text;
    } cases[] = {
        {""},
        {"{\"archive\":\"velkora.keyed-archive\",\"version\":1,\"root\":{\"class\":\"StoredLea"},
        {"[1,2]"},
        {"{\"archive\":\"something-else\",\"version\":1,\"root\":{\"class\":\"StoredLeaf\",\"keys\":{}}}"},
        {"{\"archive\":\"velkora.keyed-archive\",\"version\":1,\"root\":{\"class\":\"NoSuchClass\",\"keys\":{}}}"},
        {"{\"archive\":\"velkora.keyed-archive\",\"version\":99,\"root\":{\"class\":\"StoredLeaf\",\"keys\":{}}}"},
    };
    for (const auto& c : cases) {
        ErrorPtr error;
        EXPECT_FALSE(KeyedUnarchiver::unarchiveText(c.text, &error)) << c.text;
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->domain, kKeyedArchiveErrorDomain);
    }
}

TEST_F(KeyedArchiveTest, DeeplyNestedDataStopsInsteadOfRecursingWithoutBound) {
    std::string nested = "{\"string\":\"x\"}";
    for (int i = 0; i < 200; ++i)
        nested = "{\"array\":[" + nested + "]}";
    std::string text = "{\"archive\":\"velkora.keyed-archive\",\"version\":1,\"root\":{\"class\":\"StoredRecord\","
                       "\"keys\":{\"data\":{\"object\":" +
                       nested + "}}}}";
    auto back = std::dynamic_pointer_cast<StoredRecord>(KeyedUnarchiver::unarchiveText(text));
    ASSERT_TRUE(back);
    // Depth beyond the limit is dropped, not followed.
    int depth = 0;
    const Value* v = &back->data;
    while (v->isArray() && v->size() == 1) {
        v = &v->at(0);
        ++depth;
    }
    EXPECT_LT(depth, 200);
}

// A few root keys read ahead of the whole decode hold what the whole decode holds, whatever else the
// record carries around them, nested the same way or not; a text that is no archive, or whose keys are
// cut short, gives nothing, while damage past the keys is for the whole decode to find.
TEST_F(KeyedArchiveTest, RootKeysReadAheadMatchTheWholeDecode) {
    StoredRecord s;
    s.i32 = 42;
    s.text = "build \"7\" {not: a key}";
    s.data = Dictionary{{"i32", Dictionary{{"i32", 5}}}, {"text", Array{"x"}}}; // the same names, nested
    s.leaf = std::make_shared<StoredLeaf>();
    s.leaf->name = "leaf";
    const std::string whole = KeyedArchiver::archivedText(s);

    auto peek = KeyedUnarchiver::peekRootKeys(whole, {"i32", "text", "missing"});
    ASSERT_TRUE(peek);
    EXPECT_EQ(peek->className, "StoredRecord");
    EXPECT_EQ(peek->keys.size(), 2u);
    const KeyedUnarchiver coder(&peek->keys, peek->className, 0);
    EXPECT_EQ(coder.decodeInt32("i32"), 42);
    EXPECT_EQ(coder.decodeString("text"), s.text);
    EXPECT_FALSE(coder.containsValueForKey("missing"));

    const std::string keysEnd = "}}"; // the keys object, then the root object
    const auto cutAfterKeys = whole.substr(0, whole.rfind(keysEnd) + 1);
    const std::string head = R"({"archive":"velkora.keyed-archive","version":1,"root":{"class":"StoredLeaf","keys":)";
    const struct {
        const char* name;
        std::string text;
        std::optional<int32_t> i32; // none: nothing read
    } cases[] = {
        {"damaged past the keys", cutAfterKeys + ",\"x\":", 42},
        {"keys before the format", R"({"root":{"class":"StoredLeaf","keys":{"i32":{"int32":3}}},"archive":"velkora.keyed-archive"})", std::nullopt},
        {"class after the keys", R"({"archive":"velkora.keyed-archive","root":{"keys":{"i32":{"int32":3}},"class":"StoredLeaf"}})", std::nullopt},
        {"cut inside the keys", whole.substr(0, whole.find("\"text\"")), std::nullopt},
        {"another format", R"({"archive":"other","version":1,"root":{"class":"StoredLeaf","keys":{"i32":{"int32":3}}}})", std::nullopt},
        {"a newer version", R"({"archive":"velkora.keyed-archive","version":2,"root":{"class":"StoredLeaf","keys":{}}})", std::nullopt},
        {"not JSON", "archive", std::nullopt},
        {"a key of another object", head + R"({"x":{"object":{"dictionary":[[{"string":"i32"},{"int32":9}]]}}}}})", 0},
        {"a repeated key", head + R"({"i32":{"int32":1},"i32":{"int32":2}}}})", 2},
        {"an escaped key", head + R"({"y":{"string":"a\\"},"i\u0033\u0032":{"int32":7}}}})", 7},
        {"brackets and quotes in a string passed over", head + R"({"x":{"string":"}\"]{\\"},"i32":{"int32":4}}}})", 4},
        {"an escaped class name", R"({"archive":"velkora.keyed-archive","root":{"class":"Stored\u004ceaf","keys":{"i32":{"int32":6}}}})", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = KeyedUnarchiver::peekRootKeys(c.text, {"i32"});
        ASSERT_EQ(p.has_value(), c.i32.has_value());
        if (!p) continue;
        EXPECT_EQ(KeyedUnarchiver(&p->keys, p->className, 0).decodeInt32("i32"), *c.i32);
    }
}

} // namespace
