/*
 * Checks MD5 and SHA-1 hex output in lower and upper case against known digests, and checks that
 * both UUID makers produce well-formed version-4 strings that never repeat. Uniqueness is tested
 * over 1000 calls per maker and across four threads.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/foundation/Digest.h"
#include "platform/foundation/Uuid.h"

using namespace velkora::foundation;

namespace {

TEST(DigestTest, KnownDigests) {
    // A second argument of true selects upper-case hex; the default is lower case.
    EXPECT_EQ(md5Hex("password", true), "5F9706BFAF87B74CDA08AE7B830DC6D0");
    EXPECT_EQ(md5Hex("password"), "5f933566e6a228758725650790720349");
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1Hex("abc", true), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    // Bytes after a NUL count.
    EXPECT_NE(md5Hex(std::string("a\0b", 3)), md5Hex("a"));
}

TEST(UuidTest, VersionFourInCanonicalUpperCaseAndUnique) {
    // 8-4-4-4-12 upper-case hex digits, version 4, RFC 4122 variant.
    auto wellFormed = [](const std::string& u) {
        // Index 14 holds the version digit and index 19 the variant digit, one of 8, 9, A or B.
        if (u.size() != 36 || u[14] != '4' || std::string("89AB").find(u[19]) == std::string::npos) return false;
        for (size_t i = 0; i < u.size(); ++i) {
            // Dashes sit at indices 8, 13, 18 and 23; every other character must be an upper-case
            // hex digit.
            bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash != (u[i] == '-')) return false;
            if (!dash && std::string("0123456789ABCDEF").find(u[i]) == std::string::npos) return false;
        }
        return true;
    };
    // Both makers, the one for names of temporaries also from several threads at once (each seeds its own).
    for (auto make : {&uuidV4, &uuidV4ForNames}) {
        std::set<std::string> seen;
        for (int i = 0; i < 1000; ++i) {
            auto u = make();
            ASSERT_TRUE(wellFormed(u)) << u;
            seen.insert(u);
        }
        // All 1000 strings from each maker must be distinct.
        EXPECT_EQ(seen.size(), 1000u);
    }
    std::vector<std::string> fromThreads(4);
    std::vector<std::thread> threads;
    for (auto& u : fromThreads)
        threads.emplace_back([&u] { u = uuidV4ForNames(); });
    for (auto& t : threads)
        t.join();
    // Each of the four threads makes one string, and all four must differ.
    EXPECT_EQ(std::set<std::string>(fromThreads.begin(), fromThreads.end()).size(), fromThreads.size());
}

} // namespace
