// The two things every request text of the kit goes through: the escaping of the values that carry free
// text, and the time stamp and CRC tag at the end of a query.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velkora {

// Percent-escapes a value (UTF-8, upper-case hexadecimal) so that a query parser gives back exactly this
// text: everything but letters, digits and - _ . ~ ! * ' ( ) ; : @ $ , / is escaped, and so "&", "=",
// "+", "#", "%", "?", blanks, control bytes and every byte beyond ASCII are.
std::string escapeRequestValue(std::string_view text);

// The longest request line ("GET <target> HTTP/1.1" and its line end) servers read: the service's HTTP
// library and common front ends stop at 8 KB. A request whose line would be longer is never sent.
inline constexpr size_t kMaxRequestLineBytes = 8192;
// What of that line a message's escaped text may fill: the rest of a sendMessage line (the command, both
// users' ids, the content type, time stamp and tag) takes well under the other kilobyte.
inline constexpr size_t kMaxMessageRequestBytes = 7168;
// Whether a message goes out in one request: about 7,000 letters of a Latin script, 790 Chinese
// characters (nine escaped bytes each), 590 emoji.
bool messageFitsOneRequest(std::string_view text);
// A text that does not fit a request line goes in a form (POST) instead. The service reads a form field of
// at most 64 KB of UTF-8: about 65,000 letters of a Latin script, 21,800 Chinese characters, 16,000 emoji.
inline constexpr size_t kMaxFormTextBytes = 64 * 1024;
// How many characters (code points) must come off the end of the text for it to fit one form field; 0 when
// it fits. What a person is told when a text is too long to send at all.
size_t charactersOverFormLimit(std::string_view text);
// Whether a GET of this address fits the request line.
bool urlFitsRequestLine(std::string_view url);

// The time stamp with six decimals, as "&ts=" carries it; always with a point, whatever the locale.
std::string requestTimeStamp(double secondsSince1970);

// The request text with "&ts=" and the time, then "&crc=" and the CRC-32 (unsigned decimal) of the UTF-8
// bytes of everything before it, the time stamp included.
std::string tagRequestText(std::string_view text, double secondsSince1970);
// The same at the main run loop's current time.
std::string tagRequestText(std::string_view text);

} // namespace velkora
