/*
 * Turns a user's name parts, age, gender, distance and place into the strings the screens show.
 * Missing input, whether a null user or an absent or empty field, gives an empty string, or
 * nullopt for gender. The name builders choose among first, last and the first word of the first
 * name, and can shorten the result to a limit counted in UTF-16 units with a trailing "...".
 * Distance is converted through the app settings' units and printed with a period as the decimal
 * mark.
 */
#include "data/VelkoraUserDetailsDisplayer.h"

#include <charconv>
#include <cmath>

#include "data/VelkoraUserInternal.h"
#include "platform/foundation/TextBreaks.h"
#include "platform/ui/Utf16.h"
#include "data/VelkoraAppSettings.h"

namespace velkora {

namespace {

using OptString = VelkoraUserDetailsDisplayer::OptString;

// An absent string and an empty one are treated alike from here on.
std::string textOf(const OptString& s) {
    return s.value_or(std::string());
}

// Blanks and tabs only: a line break inside a name is the host's data and stays.
std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// With no space, find gives npos and substr returns the whole string.
std::string beforeFirstSpace(const std::string& s) {
    return s.substr(0, s.find(' '));
}

// Example: "Anna" and "Berg" give "Anna B.", taking one composed character of the rest as the
// initial.
std::string withInitial(const std::string& first, const std::string& rest) {
    return first + " " + foundation::firstComposedCharacter(rest) + ".";
}

std::string limited(std::string text, int32_t limit) {
    // A limit of zero or less means no limit. The length is counted in UTF-16 units, not bytes.
    if (limit <= 0 || ui::utf16::length(text) <= static_cast<size_t>(limit)) return text;
    // A limit too small to hold any of the text holds as much of the ellipsis as fits.
    if (limit < 3) return std::string(static_cast<size_t>(limit), '.');
    // Example: "Alexandra Smith" (15 units) with limit 8 keeps 5 units, "Alexa", and adds "...",
    // giving 8 units in all.
    size_t cut = ui::utf16::byteOffset(text, static_cast<size_t>(limit) - 3);
    cut = foundation::composedCharacterStart(text, cut);
    return text.substr(0, cut) + "...";
}

// printf's "%.Nf" with a period as decimal mark whatever the process's locale.
std::string fixed(float value, int decimals) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, decimals);
    // to_chars fails only when the digits do not fit the buffer; the caller then gets an empty
    // string.
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

} // namespace

// Both parts are trimmed first. Both present gives "Anna B." and only a last name gives it in
// full. Only a first name "Anna Maria Berg" gives "Anna M.", splitting at the first space, while a
// single word stays as it is.
std::string VelkoraUserDetailsDisplayer::firstNameLastNameInitialString(const OptString& first, const OptString& last,
                                                                        int32_t limit) {
    std::string f = trimmed(textOf(first)), l = trimmed(textOf(last));
    std::string text;
    if (!l.empty() && !f.empty()) {
        text = withInitial(f, l);
    } else if (!l.empty()) {
        text = l;
    } else if (!f.empty()) {
        size_t space = f.find(' ');
        text = space == std::string::npos ? f : withInitial(f.substr(0, space), f.substr(space + 1));
    }
    return limited(std::move(text), limit);
}

std::string VelkoraUserDetailsDisplayer::firstNameLastNameString(const OptString& first, const OptString& last,
                                                                 int32_t limit) {
    // Put together in one buffer: a list of thousands asks this of every user it sorts.
    const std::string_view f = first ? std::string_view(*first) : std::string_view();
    const std::string_view l = last ? std::string_view(*last) : std::string_view();
    // Unlike the initial form, neither part is trimmed: "Anna" and "Berg" give "Anna Berg", and a
    // missing part leaves the other alone with no extra space.
    if (f.empty() && l.empty()) return {};
    std::string text;
    if (!f.empty() && !l.empty()) {
        text.reserve(f.size() + 1 + l.size());
        text.append(f).append(1, ' ').append(l);
    } else {
        text.assign(l.empty() ? f : l);
    }
    return limited(std::move(text), limit);
}

// Only the first word of the first name is used; the last name is used whole, and only when the
// first name is empty.
std::string VelkoraUserDetailsDisplayer::firstNameOrLastNameString(const OptString& first, const OptString& last) {
    std::string f = textOf(first);
    if (!f.empty()) return beforeFirstSpace(f);
    return textOf(last);
}

std::string VelkoraUserDetailsDisplayer::nameWithInitial(const VelkoraUserInternal* user, int32_t limit) {
    return user ? firstNameLastNameInitialString(user->firstName(), user->lastName(), limit) : std::string();
}

std::string VelkoraUserDetailsDisplayer::nameFull(const VelkoraUserInternal* user, int32_t limit) {
    return user ? firstNameLastNameString(user->firstName(), user->lastName(), limit) : std::string();
}

std::string VelkoraUserDetailsDisplayer::nameShort(const VelkoraUserInternal* user) {
    return user ? firstNameOrLastNameString(user->firstName(), user->lastName()) : std::string();
}

// Paired with lastName: with no last name, the first name "Anna Maria" splits into "Anna" here and
// "Maria" there. With a last name, both are returned whole.
std::string VelkoraUserDetailsDisplayer::firstName(const VelkoraUserInternal* user) {
    if (!user) return {};
    std::string f = textOf(user->firstName());
    if (f.empty()) return {};
    return textOf(user->lastName()).empty() ? beforeFirstSpace(f) : f;
}

std::string VelkoraUserDetailsDisplayer::lastName(const VelkoraUserInternal* user) {
    if (!user) return {};
    std::string l = textOf(user->lastName());
    if (!l.empty()) return l;
    std::string f = textOf(user->firstName());
    size_t space = f.find(' ');
    // Returns the rest after the first space, or empty when the first name is a single word.
    return space == std::string::npos ? std::string() : f.substr(space + 1);
}

std::string VelkoraUserDetailsDisplayer::nameAndAge(const VelkoraUserInternal* user) {
    // The first name is shown untrimmed. The age is added only when the setting allows it and the
    // age is above zero, for example "Anna, 30".
    if (!user || !user->firstName()) return {};
    if (VelkoraAppSettings::displayAge() && user->age() > 0)
        return *user->firstName() + ", " + std::to_string(user->age());
    return *user->firstName();
}

std::string VelkoraUserDetailsDisplayer::age(const VelkoraUserInternal* user) {
    return user && user->age() > 0 ? std::to_string(user->age()) : std::string();
}

OptString VelkoraUserDetailsDisplayer::gender(const VelkoraUserInternal* user) {
    if (!user || !user->gender()) return std::nullopt;
    return foundation::capitalizedString(*user->gender());
}

std::string VelkoraUserDetailsDisplayer::distance(const VelkoraUserInternal* user) {
    // The !(x > 0) form also turns away a NaN distance, besides zero and negatives.
    if (!user || !user->location() || !(user->location()->distance() > 0)) return {};
    float v = VelkoraAppSettings::distanceInUnits(static_cast<float>(user->location()->distance()));
    std::string unit = VelkoraAppSettings::distanceUnits();
    // Whole units from ten up; one decimal below.
    return fixed(v, v < 10.0f ? 1 : 0) + " " + unit;
}

std::string VelkoraUserDetailsDisplayer::locationString(const VelkoraUserInternal* user) {
    if (!user) return {};
    const OptString& city = user->city();
    std::string state = textOf(user->state());
    // "City, State" when both exist; otherwise the state alone, then the city alone, else empty.
    if (city && !state.empty()) return *city + ", " + state;
    if (!state.empty()) return state;
    return textOf(city);
}

} // namespace velkora
