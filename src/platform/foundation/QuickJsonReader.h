// A JSON reader for the plain shape most texts keep.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace velkora::foundation {

// The texts the kit reads most (its own archives, interface files and settings) keep to a plain shape:
// strings whose only escapes are the short ones, numbers of ordinary size, no oddities. This reader takes
// that shape at a few instructions a byte, eight bytes of a string at a time, and makes exactly the calls
// the general reader (rapidjson's) would make of the same handler. At anything else (a \u escape, a long
// number, a control character, a fault) it gives up, and the general reader reads the text from its
// start: it alone decides what is refused, and says where and why.
template <typename Handler> class QuickJsonReader {
public:
    QuickJsonReader(std::string_view text, Handler& handler)
        : at_(text.data()), end_(text.data() + text.size()), handler_(handler) {}

    // True when the whole text was read into the handler.
    bool read() {
        for (;;) {
            // A value is due.
            skipSpace();
            if (at_ == end_) return false;
            const char c = *at_;
            if (c == '{' || c == '[') {
                const bool object = c == '{';
                if (!(object ? handler_.StartObject() : handler_.StartArray())) return false;
                ++at_;
                open_.push_back({object, 0});
                skipSpace();
                if (at_ != end_ && *at_ == (object ? '}' : ']')) {
                    ++at_;
                    if (!close()) return false;
                } else {
                    if (object && !key()) return false;
                    continue;
                }
            } else if (!scalar()) {
                return false;
            }
            // A value was read: it counts in its container, which goes on or closes.
            for (;;) {
                if (open_.empty()) {
                    skipSpace();
                    return at_ == end_;
                }
                Open& container = open_.back();
                ++container.count;
                skipSpace();
                if (at_ == end_) return false;
                const char next = *at_++;
                if (next == ',') {
                    if (container.object && !key()) return false;
                    break;
                }
                if (next != (container.object ? '}' : ']') || !close()) return false;
            }
        }
    }

    // Where the reader stands: at the bracket when a container starts, just past the closing bracket when it
    // ends, and just past a key or a scalar when the handler is given it.
    const char* position() const { return at_; }

private:
    struct Open {
        bool object;
        unsigned count;
    };

    bool close() {
        const Open container = open_.back();
        open_.pop_back();
        return container.object ? handler_.EndObject(container.count) : handler_.EndArray(container.count);
    }

    bool key() {
        skipSpace();
        std::string_view text;
        if (!string(text) || !handler_.Key(text.data(), unsigned(text.size()), true)) return false;
        skipSpace();
        if (at_ == end_ || *at_ != ':') return false;
        ++at_;
        return true;
    }

    bool scalar() {
        switch (*at_) {
        case '"': {
            std::string_view text;
            return string(text) && handler_.String(text.data(), unsigned(text.size()), true);
        }
        case 't':
            return literal("true") && handler_.Bool(true);
        case 'f':
            return literal("false") && handler_.Bool(false);
        case 'n':
            return literal("null") && handler_.Null();
        default:
            return number();
        }
    }

    bool literal(std::string_view word) {
        if (size_t(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, with at most 17 digits before the exponent and two in
    // it: a number the general reader takes whatever its value.
    bool number() {
        const char* from = at_;
        if (at_ != end_ && *at_ == '-') ++at_;
        if (at_ == end_) return false;
        size_t digits = 0;
        if (*at_ == '0') {
            ++at_;
            ++digits;
        } else if (!run(digits)) {
            return false;
        }
        if (at_ != end_ && *at_ == '.') {
            ++at_;
            if (!run(digits)) return false;
        }
        if (digits > 17) return false;
        if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
            size_t exponent = 0;
            if (!run(exponent) || exponent > 2) return false;
        }
        return handler_.RawNumber(from, unsigned(at_ - from), true);
    }

    // One or more digits.
    bool run(size_t& digits) {
        const char* from = at_;
        while (at_ != end_ && *at_ >= '0' && *at_ <= '9')
            ++at_;
        digits += size_t(at_ - from);
        return at_ != from;
    }

    // A string at the reader's place, its quotes taken; the text lies in the document unless it held
    // escapes, when it is put together in the scratch buffer.
    bool string(std::string_view& out) {
        if (at_ == end_ || *at_ != '"') return false;
        const char* from = ++at_;
        bool escaped = false;
        for (;;) {
            skipPlain();
            if (at_ == end_) return false;
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') break;
            if (c != '\\') return false; // a control character
            if (escaped)
                scratch_.append(from, at_);
            else
                scratch_.assign(from, at_);
            escaped = true;
            if (end_ - at_ < 2) return false;
            char plain;
            switch (at_[1]) {
            case '"':
                plain = '"';
                break;
            case '\\':
                plain = '\\';
                break;
            case '/':
                plain = '/';
                break;
            case 'b':
                plain = '\b';
                break;
            case 'f':
                plain = '\f';
                break;
            case 'n':
                plain = '\n';
                break;
            case 'r':
                plain = '\r';
                break;
            case 't':
                plain = '\t';
                break;
            default:
                return false; // \u, or no escape at all
            }
            scratch_ += plain;
            at_ += 2;
            from = at_;
        }
        if (escaped) {
            scratch_.append(from, at_);
            out = scratch_;
        } else {
            out = std::string_view(from, size_t(at_ - from));
        }
        ++at_;
        return true;
    }

    // Past the bytes that stand for themselves in a string: all but the quote, the backslash and the
    // control characters.
    void skipPlain() {
        constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
        while (end_ - at_ >= 8) {
            uint64_t word;
            std::memcpy(&word, at_, 8);
            const uint64_t quote = word ^ (kOnes * '"'), backslash = word ^ (kOnes * '\\');
            const uint64_t stops =
                ((word - kOnes * 0x20) & ~word) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash);
            if (stops & kHighs) {
                // The lowest marked byte is the first stop (a borrow only ever marks bytes above it).
                if constexpr (std::endian::native == std::endian::little) {
                    at_ += std::countr_zero(stops & kHighs) / 8;
                    return;
                }
                break;
            }
            at_ += 8;
        }
        while (at_ != end_) {
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"' || c == '\\' || c < 0x20) return;
            ++at_;
        }
    }

    void skipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t'))
            ++at_;
    }

    const char* at_;
    const char* end_;
    Handler& handler_;
    std::vector<Open> open_;
    std::string scratch_;
};

} // namespace velkora::foundation
