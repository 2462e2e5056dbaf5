/*
 * Holds the process-wide bundle: the information dictionary, the resources folder, and the strings
 * tables read from that folder, all behind one mutex. Each strings table is parsed on first use
 * and cached by name, and a table that is missing or malformed is cached as absent. Changing the
 * folder or resetting empties that cache. Replaced dictionaries are kept in `retired_`, so a
 * reference from `infoDictionary` stays valid after a later `setInfoDictionary`.
 */
#include "platform/foundation/Bundle.h"

#include <cstdlib>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/InstallPaths.h"
#include "platform/foundation/JsonSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringsFallbacks.h"

namespace velkora::foundation {

namespace {

// The environment's folder, else the data folder of the prefix the kit is installed in (a build tree holds
// one laid out the same).
std::string defaultResourcesPath() {
    const char* env = std::getenv("VELKORA_RESOURCES");
    if (env && *env) return env;
    // Worked out once per process, so the missing-folder message is logged at most once; the
    // environment variable is still read on every call.
    static const std::string installed = [] {
        std::string folder = InstallPaths::dataFolder("velkora");
        if (folder.empty())
            Log::line("Velkora (E) - the kit's data folder (share/velkora beside its library) is missing; set "
                      "VELKORA_RESOURCES or call velkoraSetResourcesFolder");
        // Falls back to a "resources" folder relative to the working directory.
        return folder.empty() ? std::string("resources") : folder;
    }();
    return installed;
}

// True only when a whole '/'-separated component is "..": "a/../b" and ".." are refused, but
// "a..b" and "..x" are not.
bool hasParentComponent(std::string_view name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

} // namespace

Bundle& Bundle::main() {
    // Never deleted, so the bundle is never destroyed at exit.
    static Bundle* bundle = new Bundle();
    return *bundle;
}

const Value& Bundle::infoDictionary() const {
    std::lock_guard lock(mutex_);
    // The reference is used after the lock is released; the retired copies keep it alive.
    return *info_;
}

void Bundle::setInfoDictionary(Value info) {
    std::lock_guard lock(mutex_);
    retired_.push_back(std::move(info_));
    info_ = std::make_shared<const Value>(std::move(info));
}

bool Bundle::loadInfoDictionaryFile(const std::string& jsonPath) {
    auto text = readFile(jsonPath);
    if (!text) {
        Log::line("Velkora (E) - information dictionary %@ cannot be read", jsonPath);
        return false;
    }
    ErrorPtr error;
    auto parsed = JsonSerialization::JSONObjectWithData(*text, JsonSerialization::ReadingNone, &error);
    if (!parsed) {
        Log::line("Velkora (E) - information dictionary %@ is not JSON: %@", jsonPath, error);
        return false;
    }
    if (!parsed->isDictionary()) {
        Log::line("Velkora (E) - information dictionary %@ is not a JSON object", jsonPath);
        return false;
    }
    setInfoDictionary(std::move(*parsed));
    return true;
}

Value Bundle::objectForInfoDictionaryKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return (*info_)[key];
}

std::string Bundle::resourcesPath() const {
    std::lock_guard lock(mutex_);
    return resourcesPath_.empty() ? defaultResourcesPath() : resourcesPath_;
}

void Bundle::setResourcesPath(std::string path) {
    std::lock_guard lock(mutex_);
    resourcesPath_ = std::move(path);
    tables_.clear();
}

std::string Bundle::pathForResource(std::string_view name, std::string_view type) const {
    // A refused or empty name gives an empty path, as a missing file does.
    if (name.empty() || hasParentComponent(name) || hasParentComponent(type)) return {};
    std::string path = resourcesPath() + "/" + std::string(name);
    if (!type.empty()) {
        // "json" and ".json" both give "name.json".
        if (type.front() != '.') path += '.';
        path += type;
    }
    return fileExists(path) ? path : std::string();
}

const StringsTable* Bundle::table(const std::string& name) const {
    // Called with the mutex held.
    auto it = tables_.find(name);
    if (it != tables_.end()) return it->second.get();
    std::unique_ptr<const StringsTable> loaded;
    // Uses `resourcesPath_` directly because `resourcesPath()` would lock the mutex again.
    std::string path = (resourcesPath_.empty() ? defaultResourcesPath() : resourcesPath_) + "/" + name + ".strings";
    if (hasParentComponent(name)) {
        Log::line("Velkora (E) - refused strings table name %@", name);
    } else if (auto text = readFile(path)) {
        std::string error;
        if (auto parsed = parseStringsFile(*text, &error)) {
            loaded = std::make_unique<const StringsTable>(std::move(*parsed));
        } else {
            Log::line("Velkora (E) - strings table %@ is malformed (%@); showing keys", path, error);
        }
    } else {
        Log::line("Velkora (W) - strings table %@ not found; showing keys", path);
    }
    // A failed load stores null, so later lookups neither re-read the file nor log again until the
    // cache is cleared.
    return tables_.emplace(name, std::move(loaded)).first->second.get();
}

std::string Bundle::localizedString(const std::string& key, const std::string& tableName) const {
    {
        std::lock_guard lock(mutex_);
        if (const StringsTable* t = table(tableName)) {
            auto it = t->find(key);
            if (it != t->end()) return it->second;
        }
    }
    // A key the table lacks (a host's own table may list fewer keys than the kit shows) reads its fallback.
    return fallbackString(tableName, key).value_or(key);
}

void Bundle::reset() {
    std::lock_guard lock(mutex_);
    // Like `setInfoDictionary`, keeps the old dictionary alive for references already handed out.
    retired_.push_back(std::move(info_));
    info_ = std::make_shared<const Value>();
    resourcesPath_.clear();
    tables_.clear();
}

} // namespace velkora::foundation
