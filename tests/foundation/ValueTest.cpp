/*
 * Checks the foundation Value type through its public calls. Numbers keep their source text and
 * convert with clamping and truncation. Lookups read wrong types, nulls and missing keys as
 * absent. Dictionaries compare without regard to order, and set replaces an existing key. Objects
 * are typed and compared by identity, and every way a value ends releases the objects it holds,
 * however deep they sit.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Value.h"

using namespace velkora::foundation;

TEST(Value, NumbersKeepTheirTextAndConvertLikeThePlatform) {
    Number n("12345678901234567890.125");
    EXPECT_EQ(n.text(), "12345678901234567890.125");
    // 12345678901234567890 is above INT64_MAX, which is 9223372036854775807, so the result is that
    // maximum.
    EXPECT_EQ(n.toInt64(), INT64_MAX); // clamped, never wrapped
    // The fraction is dropped toward zero, so -3.9 gives -3 and not -4.
    EXPECT_EQ(Number("-3.9").toInt32(), -3);
    EXPECT_EQ(Number("1e3").toInt64(), 1000);
    // Equality compares the numeric value, not the text, so "1" and "1.0" are equal.
    EXPECT_TRUE(Number("1") == Number("1.0"));
    // A double 0.1 comes back as the short text "0.1", not as a long binary expansion.
    EXPECT_EQ(Value(0.1).asNumber()->text(), "0.1");
}

TEST(Value, WrongTypesReadAsAbsent) {
    Value v = Dictionary{{"id", "42abc"}, {"n", Value()}, {"list", Array{1, 2}}, {"flag", "YES"}};
    // Leading digits of "42abc" are read, so the lookup yields 42 and not the fallback.
    EXPECT_EQ(v["id"].int64Or(-1), 42);
    // A stored null falls back to the default, just as a missing key does.
    EXPECT_EQ(v["n"].int64Or(-1), -1);
    EXPECT_EQ(v["missing"].textOr("none"), "none");
    EXPECT_EQ(v["list"].textOr("none"), "none");
    EXPECT_TRUE(v["flag"].boolOr(false));
    EXPECT_EQ(v["list"].at(1).int64Or(0), 2);
    // An index past the end yields null rather than failing, and so does a key lookup on a string.
    EXPECT_TRUE(v["list"].at(5).isNull());
    EXPECT_TRUE(Value("x")["key"].isNull());
}

TEST(Value, DictionaryEqualityIgnoresOrderAndSetReplaces) {
    Dictionary a{{"x", 1}, {"y", "two"}};
    Dictionary b{{"y", "two"}, {"x", 1}};
    EXPECT_EQ(Value(a), Value(b));
    a.set("x", 3);
    // Setting an existing key replaces its entry, so the size stays 2.
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(a.find("x")->int64Or(0), 3);
}

TEST(Value, ObjectsAreTypedAndComparedByIdentity) {
    struct Model {
        int id;
    };
    auto m = std::make_shared<Model>(Model{7});
    Value v = Value::object(m);
    EXPECT_EQ(v.asObject<Model>()->id, 7);
    // Asking for a type other than the stored one yields nullptr.
    EXPECT_EQ(v.asObject<int>(), nullptr);
    EXPECT_EQ(v, Value::object(m));
    // A different object with equal contents is unequal, because objects compare by identity and
    // not by field values.
    EXPECT_NE(v, Value::object(std::make_shared<Model>(Model{7})));
}

// Whatever a value holds is let go when the value ends, is overwritten or is moved from: an object's
// count of owners shows it, whether it sits bare or deep in containers beside strings and numbers.
TEST(Value, EndingOrReplacingAValueLetsGoOfWhatItHolds) {
    struct Model {
        int id;
    };
    using Make = Value (*)(const std::shared_ptr<Model>&);
    const std::pair<const char*, Make> holders[] = {
        {"bare", [](const std::shared_ptr<Model>& m) { return Value::object(m); }},
        {"in an array",
         [](const std::shared_ptr<Model>& m) {
             return Value(Array{1, "a string longer than sixteen", Value::object(m)});
         }},
        {"in a dictionary",
         [](const std::shared_ptr<Model>& m) {
             return Value(Dictionary{{"n", 2.5}, {"s", "another string longer than sixteen"}, {"o", Value::object(m)}});
         }},
        {"deep", [](const std::shared_ptr<Model>& m) {
             return Value(Array{Dictionary{{"list", Array{true, nullptr, Dictionary{{"o", Value::object(m)}}}}}});
         }}};
    for (const auto& [name, make] : holders) {
        SCOPED_TRACE(name);
        auto model = std::make_shared<Model>(Model{1});
        {
            Value held = make(model);
            // The count is 2: the test's own pointer plus the share held inside the value.
            EXPECT_EQ(model.use_count(), 2);
            Value copy = held;
            EXPECT_EQ(model.use_count(), 3);
            copy = Value("replaced by a string longer than sixteen");
            EXPECT_EQ(model.use_count(), 2);
            Value moved = std::move(held);
            // A move hands the share over without adding one, so the count stays at 2.
            EXPECT_EQ(model.use_count(), 2);
            held = moved; // a moved-from value takes a copy again
            EXPECT_EQ(model.use_count(), 3);
            moved = Value(42);
            EXPECT_EQ(model.use_count(), 2);
        }
        // Once the scope ends, every value is gone and only the test's pointer remains.
        EXPECT_EQ(model.use_count(), 1);
    }
}
