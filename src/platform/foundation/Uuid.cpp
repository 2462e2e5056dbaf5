/*
 * Makes random version 4 UUIDs. Sixteen random bytes have their version and variant bits forced by
 * canonical(), which then prints them as upper-case hex. uuidV4 takes its bytes from OpenSSL's
 * RAND_bytes and falls back to std::random_device when that fails. uuidV4ForNames takes them from
 * a Mersenne Twister kept per thread.
 */
#include "platform/foundation/Uuid.h"

#include <openssl/rand.h>

#include <cstdint>
#include <random>

namespace velkora::foundation {

namespace {

std::string canonical(unsigned char (&b)[16]) {
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40); // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80); // RFC 4122 variant
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, giving groups of 8-4-4-4-12 hex digits and 36
        // characters in all, which matches the reserve above.
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += digits[b[i] >> 4];
        s += digits[b[i] & 0x0f];
    }
    return s;
}

void fromOperatingSystem(unsigned char (&b)[16]) {
    std::random_device rd;
    for (auto& c : b)
        c = static_cast<unsigned char>(rd());
}

} // namespace

std::string uuidV4() {
    unsigned char b[16];
    // The generator is not seeded (it never is on a working system): the OS source instead.
    if (RAND_bytes(b, sizeof b) != 1) fromOperatingSystem(b);
    return canonical(b);
}

std::string uuidV4ForNames() {
    // thread_local gives each thread its own generator, so no lock is taken; it is seeded once, on
    // the thread's first call, from eight random_device words.
    thread_local std::mt19937_64 generator = [] {
        std::random_device rd;
        std::seed_seq seed{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seed);
    }();
    unsigned char b[16];
    for (int half = 0; half < 2; ++half) {
        uint64_t bits = generator();
        // The low byte of each 64-bit draw goes first, so two draws fill bytes 0–7 and then 8–15.
        for (int i = 0; i < 8; ++i, bits >>= 8)
            b[half * 8 + i] = static_cast<unsigned char>(bits);
    }
    return canonical(b);
}

} // namespace velkora::foundation
