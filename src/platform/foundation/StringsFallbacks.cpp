/*
 * Keeps one process-wide store of fallback texts, keyed by table name and then by key, behind a
 * single mutex; addFallbackStrings merges into it and fallbackString reads from it.
 */
#include "platform/foundation/StringsFallbacks.h"

#include <mutex>

namespace velkora::foundation {

namespace strings_fallbacks_detail {

struct Store {
    std::mutex mutex;
    std::map<std::string, std::map<std::string, std::string>> tables;
};

Store& store() {
    // Built on first use; C++ makes this first initialisation thread-safe.
    static Store made;
    return made;
}

} // namespace strings_fallbacks_detail

void addFallbackStrings(const std::string& table, const std::map<std::string, std::string>& texts) {
    auto& s = strings_fallbacks_detail::store();
    std::lock_guard lock(s.mutex);
    // operator[] creates the table if absent, so even an empty map leaves an entry.
    auto& fallbacks = s.tables[table];
    for (const auto& [key, text] : texts)
        fallbacks[key] = text;
}

std::optional<std::string> fallbackString(const std::string& table, const std::string& key) {
    auto& s = strings_fallbacks_detail::store();
    std::lock_guard lock(s.mutex);
    auto t = s.tables.find(table);
    // An unknown table and an unknown key both give no text.
    if (t == s.tables.end()) return std::nullopt;
    auto it = t->second.find(key);
    if (it == t->second.end()) return std::nullopt;
    return it->second;
}

} // namespace velkora::foundation
