/*
 * Tests JsonSerialization's reading and writing of Value trees: exact round trips, a table of
 * texts accepted or refused, agreement between the reader's quick path and its general reader, the
 * ownership of parts of a read document, the kMaxDepth nesting bound in both directions, the exact
 * compact text written, and the refusal of values with no JSON form. Values are compared with
 * sameExactly from the shared test data rather than with == where the exact form matters. Every
 * refused case is checked for an error in kJsonSerializationErrorDomain whose userInfo holds a
 * text under "reason".
 */
#include "platform/foundation/JsonSerialization.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "foundation/StoredData.h"

namespace velkora::testing {
namespace {

using namespace foundation;

// Each step wraps the array so far in a new one, so nested(3) is [[[]]]; depth 0 and 1 both give
// [].
Value nested(size_t depth) {
    Value v = Array{};
    for (size_t i = 1; i < depth; ++i)
        v = Array{std::move(v)};
    return v;
}

TEST(JsonSerializationTest, ReadsWhatItWroteExactly) {
    Dictionary outOfOrder{{"z", 1}, {"a", Dictionary{{"y", 2}, {"b", 3}}}};
    // The cases are the shared awkward data, a dictionary whose keys are not in sorted order, an
    // empty array and the deepest nesting the bound still allows; each must be written without
    // error and read back the same.
    for (const Value& v : {awkwardData(), Value(outOfOrder), Value(Array{}), nested(JsonSerialization::kMaxDepth)}) {
        ErrorPtr error;
        auto text = JsonSerialization::dataWithJSONObject(v, &error);
        ASSERT_TRUE(text) << error->description();
        auto back = JsonSerialization::JSONObjectWithData(*text, JsonSerialization::ReadingNone, &error);
        ASSERT_TRUE(back) << error->description() << " in " << *text;
        EXPECT_TRUE(sameExactly(v, *back)) << *text;
    }
}

TEST(JsonSerializationTest, ReadingTable) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<Value> want; // nullopt: refused
        unsigned options = JsonSerialization::ReadingNone;
    };
    // Accepted cases give the value expected; refused ones give std::nullopt. Numbers keep their
    // text, so "1.50" stays "1.50" and a thirty-digit integer is kept whole; an escaped pair of
    // surrogates becomes one four-byte UTF-8 character.
    const Case cases[] = {
        {"numbers keep their text", "[1.50, -0, 1e-7, 2.5E+3, 123456789012345678901234567890]",
         Array{Number("1.50"), Number("-0"), Number("1e-7"), Number("2.5E+3"),
               Number("123456789012345678901234567890")}},
        {"escapes and a surrogate pair", R"(["\ud83d\ude00\u00e9\/\"\\\b\f\n\r\t"])",
         Array{"\xF0\x9F\x98\x80\xC3\xA9/\"\\\b\f\n\r\t"}},
        {"an escaped NUL stays in the text", R"(["a\u0000b"])", Array{std::string("a\0b", 3)}},
        {"a repeated key replaces the earlier value", R"({"a":1,"b":2,"a":3})", Dictionary{{"a", 3}, {"b", 2}}},
        {"a repeated key in a large object replaces the earlier value",
         [] {
             // Twenty keys k0 to k19, then k3 again holding a text; the expected dictionary is
             // built with set, so the later value replaces the earlier one.
             std::string text = "[{";
             for (int i = 0; i < 20; ++i)
                 text.append("\"k").append(std::to_string(i)).append("\":").append(std::to_string(i)).append(",");
             return text.append("\"k3\":\"last\"}]");
         }(),
         [] {
             Dictionary d;
             for (int i = 0; i < 20; ++i)
                 d.set(std::string("k").append(std::to_string(i)), Number(std::to_string(i)));
             d.set("k3", "last");
             return Value(Array{Value(std::move(d))});
         }()},
        {"white space around everything", " \t\r\n{ \"a\" :\n[ true , false , null ] }\r\n",
         Dictionary{{"a", Array{true, false, Value()}}}},
        {"a bare value when fragments are allowed", "\"bare\"", Value("bare"),
         JsonSerialization::ReadingAllowFragments},
        {"a bare value", "\"bare\"", std::nullopt},
        {"a bare number", "12", std::nullopt},
        {"nothing", "", std::nullopt},
        {"an unclosed object", R"({"a":1)", std::nullopt},
        {"an unclosed object after finished ones", R"([{"a":[1,{"b":"a text longer than a short one"}]},{"c":)",
         std::nullopt},
        {"a trailing comma in an array", "[1,]", std::nullopt},
        {"a trailing comma in an object", R"({"a":1,})", std::nullopt},
        {"a leading zero", "[01]", std::nullopt},
        {"a leading plus", "[+1]", std::nullopt},
        {"no digits after the point", "[1.]", std::nullopt},
        {"no comma between elements", "[1 2]", std::nullopt},
        {"a raw control character in a text", "[\"a\x01\"]", std::nullopt},
        {"an undefined escape", R"(["\x"])", std::nullopt},
        {"a lone high surrogate", R"(["\ud800"])", std::nullopt},
        {"a broken literal", "[tru]", std::nullopt},
        {"text after the value", "[] x", std::nullopt},
        {"text after a NUL after the value", std::string("[]\0x", 4), std::nullopt},
        {"a key that is not a text", "{1:2}", std::nullopt},
    };
    // The last cases show a bare value needs ReadingAllowFragments, and that a NUL after the value
    // does not end the text: a reader stopping at the first zero byte would accept "[]\0x".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorPtr error;
        auto got = JsonSerialization::JSONObjectWithData(c.text, c.options, &error);
        // A text that is read must leave the error pointer untouched.
        if (c.want) {
            ASSERT_TRUE(got) << error->description();
            EXPECT_FALSE(error);
            EXPECT_TRUE(sameExactly(*got, *c.want));
        } else {
            // A refused text must return nothing and fill the error with the JSON domain and a
            // reason.
            EXPECT_FALSE(got);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->domain, kJsonSerializationErrorDomain);
            EXPECT_TRUE(error->userInfo["reason"].isString());
        }
    }
}

// Most texts are read by a quick path that gives the rest to the general reader; the two must never
// differ. A text that ends in a \u escape is read by the general reader whole, the same text ending in
// the plain character by the quick one, so each case is read both ways and the results compared: both
// refused, or both the same value. The table holds what sits at the quick path's edges; the generated
// texts, drawn from JSON's own characters, find the combinations nobody listed.
TEST(JsonSerializationTest, TheQuickAndTheGeneralReaderAgree) {
    // Both wrappers hold the same value, the letter A, so any difference between the two results
    // comes from the path each text takes.
    auto readBothWays = [](const std::string& payload) {
        auto general = JsonSerialization::JSONObjectWithData("[" + payload + ",\"\\u0041\"]");
        auto quick = JsonSerialization::JSONObjectWithData("[" + payload + ",\"A\"]");
        if (general.has_value() != quick.has_value())
            return ::testing::AssertionFailure() << (quick ? "only the quick path read " : "only the general reader read ")
                                                 << payload;
        // When both read, the values must match exactly; when both refuse, the case passes.
        if (general) return sameExactly(*general, *quick);
        return ::testing::AssertionSuccess();
    };
    // Entries sit on either side of the quick path's edges: 17 and 18 digit numbers, texts of
    // seven and eight bytes, an escape deep in a text, raw bytes past ASCII, a raw control
    // character, literals cut short or run together, and a NUL after a value.
    const std::string table[] = {
        "12345678901234567", "123456789012345678", "-0.1234567890123456", "1.2345678901234567e99", "1e100",
        "1E-99", "1e+0", "0", "-0", "0.0", "00", "-", "1.", ".5", "1e", "1e+", "2.5E3", "-01",
        "\"\"", "\"seven b\"", "\"eight by\"", "\"\\\"\"", "\"\\\\\"", "\"\\/\\b\\f\\n\\r\\t\"",
        "\"a text of some length with an escape \\n at byte 39\"", "\"\\n\\n\\n\\n\\n\\n\\n\\n\\n\"",
        "\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 \xFF\xFE bytes past ASCII\"", "\"\x1F\"", "\"tab\tinside\"",
        "\"\\x\"", "\"\\", "\"unclosed", "\"a\\u0042c\"",
        "true", "false", "null", "tru", "nul", "falsey", "truefalse",
        "{}", "[]", "{ }", "[ ]", "{\"a\":{}}", "[[[[]]]]", "{\"a\" : [ 1 , { \"b\" : null } ] }", "{\"a\"}",
        "{\"a\":}", "{,}", "[,]", "[1,,2]", "{\"a\":1,}", "{\"k\":1,\"k\":2}", "{1:1}", "[}", "{]",
        std::string(40, ' ') + "1", "\r\n\t 1 \t\r\n", std::string("1\0", 2), std::string("\"a\0b\"", 5),
    };
    for (const auto& payload : table)
        EXPECT_TRUE(readBothWays(payload));

    // Texts of up to twenty characters drawn from the ones JSON is made of, seeded so a failure repeats.
    const std::string alphabet = "{}[]\",:0123456789-+.eE \\ntrufalsx\t\x01\xC3";
    // A xorshift generator with shifts 13, 7 and 17; from a nonzero seed it never reaches zero,
    // and the fixed seed gives the same texts on every run.
    uint64_t seed = 88172645463325252ULL;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string payload;
        // next() % 21 gives lengths 0 to 20, so the empty text is drawn too.
        const size_t length = next() % 21;
        for (size_t j = 0; j < length; ++j)
            payload += alphabet[next() % alphabet.size()];
        ASSERT_TRUE(readBothWays(payload)) << "case " << i;
    }
    // Well-formed documents of every kind of part, one in three with a character replaced.
    const std::string pieces[] = {"0", "-12.5e-3", "123456789012345678", "true", "null", "\"\"",
                                  "\"plain text past eight bytes\"", "\"esc\\\"aped\\n\"", "\"\\u00e9\""};
    std::function<std::string(int)> document = [&](int depth) -> std::string {
        // Below depth 4 the kind is drawn (0 an object, 1 an array, 2 a piece); from depth 4 on
        // only pieces are drawn, so no document nests more than four containers deep.
        const uint64_t kind = depth > 3 ? 2 : next() % 3;
        if (kind == 2) return pieces[next() % std::size(pieces)];
        const bool object = kind == 0;
        std::string text(1, object ? '{' : '[');
        // Zero to three members; keys are drawn from k0, k1 and k2, so repeated keys come up
        // often.
        const size_t members = next() % 4;
        for (size_t m = 0; m < members; ++m) {
            // One separator in four is " , ", so white space around commas is covered.
            if (m) text += next() % 4 ? "," : " , ";
            if (object) text += "\"k" + std::to_string(next() % 3) + "\":";
            text += document(depth + 1);
        }
        return text + (object ? '}' : ']');
    };
    for (int i = 0; i < 5000; ++i) {
        std::string payload = document(0);
        // Every document has at least one character, so the modulo never divides by zero.
        if (next() % 3 == 0) payload[next() % payload.size()] = alphabet[next() % alphabet.size()];
        ASSERT_TRUE(readBothWays(payload)) << "document " << i << ": " << payload;
    }
}

// A document read is its own: its parts grow, are copied and outlive the whole (the address sanitizer
// watches the memory they were read into).
TEST(JsonSerializationTest, ADocumentReadGrowsAndItsPartsOutliveIt) {
    // Declared outside the block so both outlive the document read inside it.
    Value part, copied;
    {
        auto doc = JsonSerialization::JSONObjectWithData(R"({"list":[{"name":"a name longer than fifteen"}],"n":1})");
        ASSERT_TRUE(doc);
        Dictionary& root = *doc->asDictionary();
        // A hundred members are added to the root and a hundred dictionaries to the list, past
        // anything made while reading.
        for (int i = 0; i < 100; ++i)
            root.set(std::string("added").append(std::to_string(i)), i);
        Array& list = *root.find("list")->asArray();
        for (int i = 0; i < 100; ++i)
            list.push_back(Value(Dictionary{{"i", i}}));
        copied = *root.find("list");
        part = std::move(*root.find("list"));
        // 102 members: "n", "list", whose value was moved out but whose key stays, and the hundred
        // added.
        EXPECT_EQ(root.size(), 102u);
    }
    EXPECT_EQ(copied, part);
    ASSERT_TRUE(part.isArray());
    // 101 elements: the one read from the text and the hundred appended.
    ASSERT_EQ(part.asArray()->size(), 101u);
    EXPECT_EQ((*part.asArray())[0]["name"], Value("a name longer than fifteen"));
    EXPECT_EQ((*part.asArray())[100]["i"], Value(99));
}

TEST(JsonSerializationTest, NestingIsBoundedWithoutRecursingOnTheStack) {
    const size_t limit = JsonSerialization::kMaxDepth;
    // Exactly kMaxDepth levels are read; one level more is refused with the reason "nested too
    // deep".
    EXPECT_TRUE(JsonSerialization::JSONObjectWithData(std::string(limit, '[') + std::string(limit, ']')));
    ErrorPtr error;
    EXPECT_FALSE(JsonSerialization::JSONObjectWithData(std::string(limit + 1, '[') + std::string(limit + 1, ']'),
                                                       JsonSerialization::ReadingNone, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->userInfo["reason"].textOr(""), "nested too deep");
    // Far deeper than any stack would take one frame per level.
    EXPECT_FALSE(JsonSerialization::JSONObjectWithData(std::string(5'000'000, '[')));
    // The writer keeps the same bound and gives the same reason.
    EXPECT_FALSE(JsonSerialization::dataWithJSONObject(nested(limit + 1), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->userInfo["reason"].textOr(""), "nested too deep");
}

TEST(JsonSerializationTest, WritesCompactTextWithTheNeededEscapesOnly) {
    Value v =
        Dictionary{{"b", Array{std::string("q\"b\\n\n\x01\x1f\0/\xC3\xA9", 12), Number("-1.50e+3"), true, Value()}},
                   {"a", Dictionary{}}};
    // The number keeps its text "-1.50e+3", and "b" is written before "a" in the order the
    // dictionary holds them.
    EXPECT_EQ(JsonSerialization::dataWithJSONObject(v),
              "{\"b\":[\"q\\\"b\\\\n\\n\\u0001\\u001F\\u0000/\xC3\xA9\",-1.50e+3,true,null],\"a\":{}}");
}

TEST(JsonSerializationTest, ValuesWithoutAJsonFormAreRefusedWithAReason) {
    struct Case {
        const char* name;
        Value value;
    };
    const Case cases[] = {
        {"a bare text", Value("text")},
        {"a bare number", Value(1)},
        {"null", Value()},
        {"an object reference", Array{Value::object(std::make_shared<int>(1))}},
        {"a number that is not JSON", Dictionary{{"n", Number("nan")}}},
        {"a number with a plus", Array{Number("+1")}},
        {"a number without digits after its point", Array{Number("1.")}},
        {"a number without a leading digit", Array{Number(".5")}},
        {"an empty number", Array{Number("")}},
    };
    // Each case must fail with an error in the JSON domain, and isValidJSONObject must refuse the
    // same value, so the check and the writer agree.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorPtr error;
        EXPECT_FALSE(JsonSerialization::dataWithJSONObject(c.value, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, kJsonSerializationErrorDomain);
        EXPECT_FALSE(JsonSerialization::isValidJSONObject(c.value));
    }
}

} // namespace
} // namespace velkora::testing
