/*
 * Tests the keyed archiver and unarchiver on the shared test classes StoredRecord and StoredLeaf:
 * round trips of every kind of field, typed reads of keys that are absent or hold another kind,
 * refusal of damaged or foreign texts, a bound on nesting, reading a few root keys ahead of the
 * whole decode, and agreement between decoding a text in place and reading it whole first. An
 * archive text is a JSON object naming its format, version and root, the root naming its class and
 * a keys object in which each key holds a small object naming its kind, such as {"int32":4}. The
 * fixture registers both classes before every test, which unarchiving needs to make an object from
 * its class name. Several tests compare results by archiving them again, so two decodes agree when
 * their objects archive to the same text.
 */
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
        // Only these two classes are registered, so a document naming NoSuchClass cannot be
        // decoded.
        registerCodableClass<StoredLeaf>();
        registerCodableClass<StoredRecord>();
    }
};

TEST_F(KeyedArchiveTest, EveryCoderKindRoundTrips) {
    StoredRecord s;
    s.i32 = -7;
    s.i64 = 9007199254740993LL; // not representable as a double
    s.flag = true;
    // Both the float and the double are compared with == after the round trip, so the text must
    // carry them without rounding.
    s.f = 0.1f;
    s.d = 1700000000.123456;
    s.data = Dictionary{{"u1", 10}, {"list", Array{"a", 2.5, true}}};
    s.text = "héllo \"quoted\"";
    // Strings holding commas check that set members are not split.
    s.liked = std::set<std::string>{"POST-app,1", "LIKE-app,x"};
    s.leaf = std::make_shared<StoredLeaf>();
    s.leaf->name = "three";
    auto neg = std::make_shared<StoredLeaf>();
    neg->name = "minus one";
    // A negative number as the map key.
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
    // Written by hand: "n" holds a bool, "s" an object holding a number, and one key the class
    // does not know.
    auto doc = JsonSerialization::JSONObjectWithData(
        R"({"archive":"velkora.keyed-archive","version":1,"root":{"class":"StoredLeaf","keys":{
        "n":{"bool":true},"unknownKey":{"int32":4},"s":{"object":{"number":5}}}}})");
    ASSERT_TRUE(doc);
    const Dictionary* keys = (*doc)["root"]["keys"].asDictionary();
    // A coder can be made straight on a keys dictionary and a class name, without unarchiving a
    // whole document.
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
    // The cases are an empty text, a text cut inside the class name, an array, another format
    // name, an unregistered class and version 99; each must fail with an error in the keyed
    // archive domain.
    for (const auto& c : cases) {
        ErrorPtr error;
        EXPECT_FALSE(KeyedUnarchiver::unarchiveText(c.text, &error)) << c.text;
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->domain, kKeyedArchiveErrorDomain);
    }
}

TEST_F(KeyedArchiveTest, DeeplyNestedDataStopsInsteadOfRecursingWithoutBound) {
    // Two hundred levels of arrays, each holding one element, around a string under "data".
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
    // Walking down single-element arrays counts the levels kept; fewer than 200 shows the deeper
    // ones were dropped, while the decode itself still succeeds.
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
    // The text holds quotes, braces and a colon that look like keys, and "data" nests members
    // named i32 and text, so a peek that matched names anywhere in the text would pick the wrong
    // values.
    s.text = "build \"7\" {not: a key}";
    s.data = Dictionary{{"i32", Dictionary{{"i32", 5}}}, {"text", Array{"x"}}}; // the same names, nested
    s.leaf = std::make_shared<StoredLeaf>();
    s.leaf->name = "leaf";
    const std::string whole = KeyedArchiver::archivedText(s);

    // Of the three names asked for, the two present come back with the class name, ready to be
    // read by a KeyedUnarchiver.
    auto peek = KeyedUnarchiver::peekRootKeys(whole, {"i32", "text", "missing"});
    ASSERT_TRUE(peek);
    EXPECT_EQ(peek->className, "StoredRecord");
    EXPECT_EQ(peek->keys.size(), 2u);
    const KeyedUnarchiver coder(&peek->keys, peek->className, 0);
    EXPECT_EQ(coder.decodeInt32("i32"), 42);
    EXPECT_EQ(coder.decodeString("text"), s.text);
    EXPECT_FALSE(coder.containsValueForKey("missing"));

    const std::string keysEnd = "}}"; // the keys object, then the root object
    // Dropping the last closing brace leaves the document's own object open, so the ",\"x\":"
    // added below breaks the text only after the keys; the peek still gives 42.
    const auto cutAfterKeys = whole.substr(0, whole.rfind(keysEnd) + 1);
    const std::string head = R"({"archive":"velkora.keyed-archive","version":1,"root":{"class":"StoredLeaf","keys":)";
    // The cases show the format and the class must come before the keys, a key inside a nested
    // object does not count (it reads as 0), the last of repeated keys wins, and escaped names and
    // brackets or quotes inside passed-over strings are read correctly.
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
        // The keys peeked must decode exactly as a full coder would decode them.
        EXPECT_EQ(KeyedUnarchiver(&p->keys, p->className, 0).decodeInt32("i32"), *c.i32);
    }
}

// A plain archive is decoded where it lies in its text; any other is read whole first. The two must
// decode alike, odd documents included: each text here is decoded as it stands and again with a member
// holding a \u escape put in front, which sends it the whole way, and the two objects (or failures) are
// compared by what they archive to.
TEST_F(KeyedArchiveTest, DecodedInPlaceOrReadWholeAlike) {
    // Every kind of field is filled; byNumber points at leaves already in the leaves array, so
    // shared objects are archived too.
    StoredRecord rich;
    rich.i32 = -7;
    rich.i64 = 9007199254740993LL;
    rich.flag = true;
    rich.f = 0.1f;
    rich.d = 1700000000.123456;
    rich.data = Dictionary{{"u1", 10}, {"list", Array{"a", 2.5, true, Dictionary{{"in", Array{}}}}}, {"e", "t\tab"}};
    rich.text = "h\xC3\xA9llo \"quoted\"\n\\";
    rich.liked = std::set<std::string>{"POST-app,1", "LIKE-app,x"};
    rich.leaf = std::make_shared<StoredLeaf>();
    rich.leaf->name = "three";
    for (const char* name : {"a", "b", "c"}) {
        rich.leaves.push_back(std::make_shared<StoredLeaf>());
        rich.leaves.back()->name = name;
    }
    rich.byNumber[-1] = rich.leaves[0];
    rich.byNumber[12] = rich.leaves[2];

    // head opens a StoredRecord's keys; tail closes the keys, the root and the document.
    const std::string head = R"({"archive":"velkora.keyed-archive","version":1,"root":{"class":"StoredRecord","keys":{)";
    const std::string tail = "}}}";
    const std::string leafA = R"({"coded":{"class":"StoredLeaf","keys":{"name":{"object":{"string":"a"}}}}})";
    const std::string richText = KeyedArchiver::archivedText(rich);
    // The texts after the first are odd on purpose: repeated keys and kinds, raw values where a
    // kind object belongs, numbers given as strings, malformed dictionary pairs and set members,
    // broken leaf entries, class after keys, and odd top-level members. The test asserts only that
    // both ways agree on each, not what each gives.
    const std::string texts[] = {
        richText,
        // Keys repeated in a keys object large enough to be looked up by hash.
        richText.substr(0, richText.size() - tail.size()) + R"(,"i32":{"int32":99},"text":{"object":{"string":"later"}})" +
            tail,
        head + R"("i32":{"int32":1},"i32":{"int32":2},"flag":{"bool":true})" + tail,
        head + R"("i32":{"int32":1,"int32":5},"i64":{"int64":1,"bool":true},"flag":{})" + tail,
        head + R"("i32":5,"text":"x","f":{"float":"2"},"d":{"double":-0.5e-3},"i64":{"int32":12345678901234567})" + tail,
        head + R"("text":{"object":{"string":"a\tb\\c\/"}},"te\nxt":{"object":{"string":"no"}})" + tail,
        head + R"("text":{"object":{"string":1}},"data":{"object":{"number":"1"}},"flag":{"bool":null})" + tail,
        head + R"("data":{"object":{"dictionary":[[{"string":"k"},{"number":1}],[{"number":2},{"string":"v"}],)"
               R"([{"string":"only"}],"notapair",[{"string":"k2"},)" + leafA + R"(],[{"boolean":true},{"string":"x"}],)"
               R"([{"string":"k"},{"string":"again"},{"string":"extra"}]]}})" + tail,
        head + R"("data":{"object":{"set":[{"string":"s"},{"string":"s","string":"t"},{"boolean":false},[]]}})" + tail,
        head + R"("leaves":{"object":{"array":[)" + leafA + "," + leafA.substr(0, leafA.size() - 1) + "," +
               leafA.substr(1) + R"(,{"string":"x"},5,{"coded":{"class":"NoSuch","keys":{}}},{"coded":[]}]}})" + tail,
        head + R"("leaf":{"object":{"coded":{"keys":{"name":{"object":{"string":"late"}}},"class":"StoredLeaf"}}},)"
               R"("leaves":{"object":{"set":[]}})" + tail,
        head + R"("leaf":{"object":{"coded":{"class":"StoredLeaf","keys":[]}}},"byNumber":{"object":{"dictionary":[)"
               R"([{"number":3},)" + leafA + R"(],[{"string":"4"},)" + leafA + R"(]]}})" + tail,
        head + R"("leaf":{"object":{"coded":{"class":"StoredLeaf","class":"StoredRecord","keys":{}}}})" + tail,
        head + R"("liked":{"object":{"array":[{"string":"x"},{"number":1},{"string":"x"}]}})" + tail,
        R"({"version":"1","archive":"wrong","archive":"velkora.keyed-archive","root":{"class":"StoredLeaf","keys":{}}})",
        R"({"archive":"velkora.keyed-archive","root":{"class":"StoredLeaf","keys":{}},"root":{"class":"StoredRecord","keys":{}}})",
        R"({"archive":"velkora.keyed-archive","version":2,"root":{"class":"StoredLeaf","keys":{}}})",
        R"({"archive":"velkora.keyed-archive","root":{"class":5,"keys":{}}})",
        R"({"archive":"velkora.keyed-archive","root":{"class":"StoredLeaf","keys":5}})",
        R"({"archive":"velkora.keyed-archive","root":[]})",
    };
    // Objects are compared by archiving them again; "(none)" stands for a failed decode.
    auto archived = [](const std::shared_ptr<Codable>& object) {
        return object ? KeyedArchiver::archivedText(*object) : std::string("(none)");
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        ASSERT_EQ(text.front(), '{');
        // substr(1) drops the opening brace, so the escaped member "z" goes first inside the same
        // object.
        const std::string whole = "{\"z\":\"\\u0041\"," + text.substr(1);
        ErrorPtr inPlaceError, wholeError;
        const auto inPlace = KeyedUnarchiver::unarchiveText(text, &inPlaceError);
        const auto readWhole = KeyedUnarchiver::unarchiveText(whole, &wholeError);
        EXPECT_EQ(archived(inPlace), archived(readWhole));
        // Both ways must fail, or both succeed, together.
        EXPECT_EQ(inPlaceError != nullptr, wholeError != nullptr);
    }
    // The record made by the archiver is decoded in place and whole.
    auto back = std::dynamic_pointer_cast<StoredRecord>(KeyedUnarchiver::unarchiveText(texts[0]));
    ASSERT_TRUE(back);
    // Archiving the decoded record again gives back the original text, so the decode lost nothing.
    EXPECT_EQ(KeyedArchiver::archivedText(*back), texts[0]);
}

// A text read once for a look at its root keys and then decoded whole gives what the two readings of
// the text on its own give, whether it is read in place or not, and damaged past its keys or not.
TEST_F(KeyedArchiveTest, AReadingLooksAndDecodesAsTheTextDoes) {
    StoredRecord s;
    s.i32 = 42;
    s.text = "seven \"7\"";
    s.leaf = std::make_shared<StoredLeaf>();
    s.leaf->name = "leaf";
    const std::string whole = KeyedArchiver::archivedText(s);
    // Besides the plain text, the text read whole and the one damaged past its keys, the list
    // holds a StoredLeaf archive where StoredRecord is asked for, a version 3 archive and a text
    // that is no archive.
    const std::string texts[] = {
        whole,
        "{\"z\":\"\\u0041\"," + whole.substr(1),          // read whole, not in place
        whole.substr(0, whole.rfind("}}") + 1) + ",\"x\":", // damaged past the keys
        R"({"archive":"velkora.keyed-archive","version":1,"root":{"class":"StoredLeaf","keys":{"name":{"object":{"string":"n"}}}}})",
        R"({"archive":"velkora.keyed-archive","version":3,"root":{"class":"StoredRecord","keys":{}}})",
        "not an archive",
    };
    // look runs a reader with a callback that records i32 and text; it returns what was recorded,
    // "(nothing)" when the reader returned true without calling back, and "(refused)" when it
    // returned false.
    auto look = [](auto&& readKeys) {
        std::string seen = "(nothing)";
        if (readKeys([&](const KeyedUnarchiver& coder) {
                seen = std::to_string(coder.decodeInt32("i32")) + "/" + coder.decodeString("text").value_or("-");
            }))
            return seen;
        return std::string("(refused)");
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        // One ArchiveReading serves both the peek and the whole decode, and each must match what
        // the text-based calls give on the same text.
        const ArchiveReading reading(text);
        EXPECT_EQ(look([&](const auto& read) { return reading.readRootKeys("StoredRecord", {"i32", "text"}, read); }),
                  look([&](const auto& read) {
                      return KeyedUnarchiver::readRootKeysAhead(text, "StoredRecord", {"i32", "text"}, read);
                  }));
        // The errors are compared only by whether each decode set one.
        ErrorPtr readingError, textError;
        const auto fromReading = reading.unarchive(&readingError);
        const auto fromText = KeyedUnarchiver::unarchiveText(text, &textError);
        EXPECT_EQ(fromReading ? KeyedArchiver::archivedText(*fromReading) : "(none)",
                  fromText ? KeyedArchiver::archivedText(*fromText) : "(none)");
        EXPECT_EQ(readingError != nullptr, textError != nullptr);
    }
}

} // namespace
