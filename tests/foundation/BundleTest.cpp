/*
 * Exercises the strings-table parser and the Bundle that serves localized text, resource paths and
 * the info dictionary. Parsing is checked on well-formed text, including escapes, duplicates and
 * comments, and on malformed text, whose errors name a line. Bundle lookups come from the kit's
 * table or from host tables under a settable resources folder, which are read once per folder and
 * backed by per-table fallbacks. Resource paths refuse any ".." component, and the info dictionary
 * can be set in memory or loaded from JSON without losing what was loaded before.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "BuildPaths.h"
#include "foundation/TempDir.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringsFallbacks.h"
#include "platform/foundation/StringsFile.h"

using namespace velkora::foundation;
using velkora::testing::TempDir;

namespace {

TEST(StringsFileTest, EntriesCommentsAndEscapes) {
    // The input opens with a UTF-8 byte-order mark and mixes block and line comments, a surrogate
    // pair and a lone surrogate, an unquoted key and value, a key with no value, a repeated key
    // and raw UTF-8.
    auto table = parseStringsFile("\xEF\xBB\xBF/* header\n comment */\n"
                                  "\"velkora_text_a\" = \"A\"; // trailing\n"
                                  "\"quote\" = \"say \\\"hi\\\"\\\\ \\n\\tend\";\n"
                                  "\"euro\" = \"\\U20AC \\u00e9\";\n"
                                  "\"smile\"=\"\\UD83D\\UDE00\";\n"
                                  "\"lone\" = \"\\UD83D!\";\n"
                                  "bare_key = bare.value;\n"
                                  "\"self\";\n"
                                  "\"velkora_text_a\" = \"A again\";\n"
                                  "\"utf8\" = \"Grüße\";");
    ASSERT_TRUE(table);
    auto& t = *table;
    EXPECT_EQ(t.at("velkora_text_a"), "A again"); // the later entry wins
    // The escapes \", \\, \n and \t are decoded to the single characters they stand for.
    EXPECT_EQ(t.at("quote"), "say \"hi\"\\ \n\tend");
    EXPECT_EQ(t.at("euro"), "\u20AC \u00e9");
    // A high and low surrogate written as two escapes combine into a single code point.
    EXPECT_EQ(t.at("smile"), "\U0001F600");
    // A high surrogate with no low one after it becomes U+FFFD, and the character that follows is
    // kept.
    EXPECT_EQ(t.at("lone"), "\uFFFD!");
    EXPECT_EQ(t.at("bare_key"), "bare.value");
    // An entry with only a key maps that key to itself.
    EXPECT_EQ(t.at("self"), "self");
    EXPECT_EQ(t.at("utf8"), "Grüße");
    // Nine entries are read, but the repeated key leaves eight.
    EXPECT_EQ(t.size(), 8u);
}

// Each malformed text must fail and report the 1-based line of the fault. An unterminated comment
// is reported on the line where it opened, although the text runs on past it.
TEST(StringsFileTest, MalformedTextFailsWithItsLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"\"a\" = \"b\"", "line 1: expected ';' after a value"},
        {"\"a\" = \"b\";\n\"c\" \"d\";", "line 2: expected '=' after a key"},
        {"\"a\" = \"b", "line 1: unterminated string"},
        {"\"a\" = \"b\\", "line 1: unterminated string"},
        {"/* open\n\n", "line 1: unterminated comment"},
        {"\"a\" = \"\\U12\";", "line 1: bad \\U escape"},
        {"\"a\" = ;", "line 1: expected a quoted string"},
        {"= \"b\";", "line 1: expected a quoted string"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseStringsFile(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // Text holding only comments and whitespace parses to an empty table rather than failing.
    auto empty = parseStringsFile("  // nothing\n/* */ ");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

// A default Bundle reads the kit's own table, and a key it lacks comes back as itself. A table
// name with no table also returns the key.
TEST(BundleTest, LocalizedStringsFromTheKitsTableAndMissingKeysGiveTheKey) {
    Bundle bundle;
    EXPECT_EQ(bundle.localizedString("velkora_text_ok"), "OK");
    EXPECT_EQ(bundle.localizedString("velkora_text_cancel"), "Cancel");
    EXPECT_EQ(bundle.localizedString("velkora_text_no_such_key"), "velkora_text_no_such_key");
    EXPECT_EQ(bundle.localizedString("velkora_text_ok", "NoSuchTable"), "velkora_text_ok");
}

// A host's own table may hold fewer keys than the kit shows: those read their fallback text, and every key
// the table holds keeps the table's text.
TEST(BundleTest, KeysATableLacksReadTheirFallbackText) {
    TempDir dir;
    ASSERT_TRUE(writeFileAtomically(dir / "HostFallbackTest.strings", "\"listed\" = \"From the host\";"));
    Bundle bundle;
    bundle.setResourcesPath(dir.path());
    // Two calls for one table add up: the later adds keys and the earlier ones stay.
    addFallbackStrings("HostFallbackTest", {{"listed", "Fallback"}, {"unlisted", "Reads well"}});
    addFallbackStrings("HostFallbackTest", {{"later", "Added later"}});
    EXPECT_EQ(bundle.localizedString("listed", "HostFallbackTest"), "From the host");
    EXPECT_EQ(bundle.localizedString("unlisted", "HostFallbackTest"), "Reads well");
    EXPECT_EQ(bundle.localizedString("later", "HostFallbackTest"), "Added later");
    EXPECT_EQ(bundle.localizedString("neither", "HostFallbackTest"), "neither");
    EXPECT_EQ(bundle.localizedString("unlisted", "OtherFallbackTest"), "unlisted") << "fallbacks belong to their table";
    // Fallbacks apply even when no strings file for the table exists in the folder.
    addFallbackStrings("MissingFallbackTest", {{"unlisted", "Even without a file"}});
    EXPECT_EQ(bundle.localizedString("unlisted", "MissingFallbackTest"), "Even without a file");
    // reset() leaves the fallbacks in place, since addFallbackStrings registers them apart from
    // any Bundle.
    bundle.reset();
    EXPECT_EQ(bundle.localizedString("unlisted", "MissingFallbackTest"), "Even without a file");
}

TEST(BundleTest, TablesComeFromTheResourcesFolderAndAreReadOnce) {
    TempDir dir;
    ASSERT_TRUE(writeFileAtomically(dir / "T.strings", "\"k\" = \"v1\";"));
    ASSERT_TRUE(writeFileAtomically(dir / "Broken.strings", "\"k\" = "));
    Bundle bundle;
    bundle.setResourcesPath(dir.path());
    EXPECT_EQ(bundle.resourcesPath(), dir.path());
    EXPECT_EQ(bundle.localizedString("k", "T"), "v1");
    // The file changes on disk, but the table read first is still served.
    ASSERT_TRUE(writeFileAtomically(dir / "T.strings", "\"k\" = \"v2\";"));
    EXPECT_EQ(bundle.localizedString("k", "T"), "v1");
    {
        // A table that fails to parse is logged once; later lookups return the key without logging
        // again.
        Log::Capture capture;
        EXPECT_EQ(bundle.localizedString("k", "Broken"), "k");
        EXPECT_EQ(bundle.localizedString("k", "Broken"), "k");
        EXPECT_EQ(capture.count("Velkora (E) - strings table"), 1u);
    }
    // Setting the same path again also drops the cached tables.
    bundle.setResourcesPath(dir.path()); // a new folder is read afresh
    EXPECT_EQ(bundle.localizedString("k", "T"), "v2");
}

TEST(BundleTest, ResourcePaths) {
    TempDir dir;
    ASSERT_TRUE(createDirectories(dir / "interfaces"));
    ASSERT_TRUE(writeFileAtomically(dir / "interfaces/Menu.json", "{}"));
    ASSERT_TRUE(writeFileAtomically(dir / "README", ""));
    Bundle bundle;
    bundle.setResourcesPath(dir.path());
    // A name and extension join with a dot, and an empty extension adds nothing.
    EXPECT_EQ(bundle.pathForResource("interfaces/Menu", "json"), dir / "interfaces/Menu.json");
    EXPECT_EQ(bundle.pathForResource("README", ""), dir / "README");
    // A missing file yields an empty path.
    EXPECT_EQ(bundle.pathForResource("interfaces/Missing", "json"), "");
    // A ".." component is refused, even where the path would resolve inside the folder.
    EXPECT_EQ(bundle.pathForResource("../etc/passwd", ""), "");
    EXPECT_EQ(bundle.pathForResource("interfaces/../README", ""), "");
}

TEST(BundleTest, DefaultResourcesFolderFollowsTheEnvironment) {
    Bundle bundle;
    // The variable is read on each call, so setting and unsetting it changes resourcesPath() on
    // the same Bundle.
    setenv("VELKORA_RESOURCES", "/some/where", 1);
    EXPECT_EQ(bundle.resourcesPath(), "/some/where");
    unsetenv("VELKORA_RESOURCES");
    // The build tree's data folder, found as an install's is: from where the program lies.
    EXPECT_TRUE(std::filesystem::equivalent(bundle.resourcesPath(), VELKORA_BUILD_DATA_DIR));
}

TEST(BundleTest, InfoDictionary) {
    Bundle bundle;
    // A new Bundle starts with an empty info dictionary, so any key reads as null.
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("CFBundleIcons").isNull());
    bundle.setInfoDictionary(Value(Dictionary{{"UIStatusBarHidden", true}, {"Name", "Host"}}));
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Name"), Value("Host"));
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("UIStatusBarHidden").boolOr(false));
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("Missing").isNull());
    EXPECT_EQ(bundle.infoDictionary().size(), 2u);
    // main() returns one shared instance every time.
    EXPECT_EQ(&Bundle::main(), &Bundle::main());
}

TEST(BundleTest, InfoDictionaryFromAJsonFile) {
    TempDir dir;
    ASSERT_TRUE(writeFileAtomically(
        dir / "Info.json", R"({"CFBundleURLTypes":[{"CFBundleURLSchemes":["fb123"]}],"UIStatusBarHidden":true})"));
    Bundle bundle;
    ASSERT_TRUE(bundle.loadInfoDictionaryFile(dir / "Info.json"));
    // Nested arrays and dictionaries from the JSON are reachable by index and key.
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleURLTypes").at(0)["CFBundleURLSchemes"].at(0), Value("fb123"));

    // Whatever is wrong with a file, the dictionary already loaded stays.
    struct Case {
        const char* file;
        const char* text;
        const char* logged;
    } cases[] = {
        {"missing.json", nullptr, "cannot be read"},
        {"broken.json", "{\"a\":", "is not JSON"},
        {"array.json", "[1,2]", "is not a JSON object"},
    };
    for (const auto& c : cases) {
        // missing.json has no text and is never written, so it tests a file that cannot be read.
        if (c.text) {
            ASSERT_TRUE(writeFileAtomically(dir / c.file, c.text));
        }
        Log::Capture capture;
        EXPECT_FALSE(bundle.loadInfoDictionaryFile(dir / c.file)) << c.file;
        EXPECT_TRUE(capture.contains(c.logged)) << c.file;
        // The value from the first successful load is still true after each failed load.
        EXPECT_TRUE(bundle.objectForInfoDictionaryKey("UIStatusBarHidden").boolOr(false)) << c.file;
    }
}

} // namespace
