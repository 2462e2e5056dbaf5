// Texts for keys a strings table may lack: a host's own table, written from the documented keys, need not
// hold every key the kit shows. The main bundle reads them for a key its table does not hold.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace velkora::foundation {

// Adds to the texts already set for that table (a later text for the same key wins). Process-wide: kept
// across a bundle's reset and a change of its folder.
void addFallbackStrings(const std::string& table, const std::map<std::string, std::string>& texts);
// The text set for that key of that table, if any.
std::optional<std::string> fallbackString(const std::string& table, const std::string& key);

} // namespace velkora::foundation
