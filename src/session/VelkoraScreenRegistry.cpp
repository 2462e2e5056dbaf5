/*
 * Keeps three tables behind one mutex: screen makers and typed object makers, each keyed by name,
 * and an ordered list of user-data duties. Registering again under a name replaces the earlier
 * entry. Each lookup copies the maker out under the lock and calls it after the lock is released.
 * An object lookup hands out the object only when the type recorded at registration equals the
 * type asked for; the header's template then casts the untyped pointer back. The argument helpers
 * read keys of a dictionary and fall back to one shared null value.
 */
#include "session/VelkoraScreenRegistry.h"

#include "platform/foundation/Log.h"
#include "platform/ui/ViewController.h"

namespace velkora {

namespace {
// A function-local static, so `entry` can return a reference that outlives the call; a local null
// value would leave the reference dangling.
const foundation::Value& nullValue() {
    static const foundation::Value none;
    return none;
}

// Arguments that are not a dictionary (null included), and a missing key, both give the shared
// null value.
const foundation::Value& entry(const foundation::Value& arguments, const char* key) {
    if (auto* d = arguments.asDictionary())
        if (auto* v = d->find(key)) return *v;
    return nullValue();
}
} // namespace

const foundation::Value& VelkoraScreenArguments::object1(const foundation::Value& arguments) {
    // Only a dictionary that carries "openedAs" is looked into. A plain value, such as a bare user
    // id an older caller passes, is object 1 itself, and so is a dictionary without "openedAs".
    if (!arguments.isDictionary() || !arguments.asDictionary()->contains(kOpenedAs)) return arguments;
    return entry(arguments, kObject1);
}

const foundation::Value& VelkoraScreenArguments::object2(const foundation::Value& arguments) {
    return entry(arguments, kObject2);
}

std::string VelkoraScreenArguments::openedAs(const foundation::Value& arguments) {
    // A missing key or a value that is not text gives "", which matches none of the kOpened*
    // values.
    return entry(arguments, kOpenedAs).toText().value_or("");
}

VelkoraScreenRegistry& VelkoraScreenRegistry::instance() {
    // Built once on the first call; the language makes that first initialisation happen once even
    // across threads.
    static VelkoraScreenRegistry registry;
    return registry;
}

void VelkoraScreenRegistry::logNotInBuild(const std::string& what) {
    foundation::Log::line("Velkora (W) - %@ is not part of this build", what);
}

void VelkoraScreenRegistry::registerScreen(const std::string& featureName, ScreenMaker maker) {
    std::lock_guard lock(mutex_);
    // An empty maker unregisters the name, so `hasScreen` never reports a name with nothing to
    // call.
    if (maker)
        makers_[featureName] = std::move(maker);
    else
        makers_.erase(featureName);
}

void VelkoraScreenRegistry::unregisterScreen(const std::string& featureName) {
    std::lock_guard lock(mutex_);
    makers_.erase(featureName);
}

bool VelkoraScreenRegistry::hasScreen(const std::string& featureName) const {
    std::lock_guard lock(mutex_);
    return makers_.count(featureName) != 0;
}

std::vector<std::string> VelkoraScreenRegistry::screenNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    // A std::map iterates its keys sorted, so the names come back in alphabetical order.
    for (const auto& [name, maker] : makers_)
        names.push_back(name);
    return names;
}

std::shared_ptr<ui::ViewController> VelkoraScreenRegistry::makeScreen(const std::string& featureName,
                                                                      const foundation::Value& arguments) const {
    ScreenMaker maker;
    {
        // The maker runs outside the lock: it may register screens of its own.
        std::lock_guard lock(mutex_);
        auto it = makers_.find(featureName);
        // A copy of the function, so it stays callable even if another thread unregisters the name
        // meanwhile.
        if (it != makers_.end()) maker = it->second;
    }
    if (!maker) {
        foundation::Log::line("Velkora (W) - The screen '%@' is not part of this build", featureName);
        return nullptr;
    }
    // Two failures are logged apart: a name with no maker, and a maker that returned null.
    auto screen = maker(arguments);
    if (!screen) foundation::Log::line("Velkora (W) - The screen '%@' could not be made", featureName);
    return screen;
}

void VelkoraScreenRegistry::registerObjectErased(const std::string& name, std::type_index type, ErasedMaker maker) {
    std::lock_guard lock(mutex_);
    // Takes no empty maker: the `registerObject` template unregisters instead.
    objects_[name] = ObjectEntry{type, std::move(maker)};
}

void VelkoraScreenRegistry::unregisterObject(const std::string& name) {
    std::lock_guard lock(mutex_);
    objects_.erase(name);
}

bool VelkoraScreenRegistry::hasObject(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return objects_.count(name) != 0;
}

std::shared_ptr<void> VelkoraScreenRegistry::makeObjectErased(const std::string& name, std::type_index type,
                                                              const foundation::Value& arguments) const {
    ObjectEntry object;
    {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(name);
        // A name not found leaves the default entry, of type void and with no maker, which the
        // check below turns into the "not part of this build" line.
        if (it != objects_.end()) object = it->second;
    }
    if (!object.maker) {
        logNotInBuild(name);
        return nullptr;
    }
    // The match is exact. For example, a maker registered as VelkoraAppBanner and asked for as
    // VelkoraNativeAds is refused, and so is one asked for under a base or derived class of its
    // registered type.
    if (object.type != type) {
        // A maker registered as another interface would hand out the wrong object: refuse it.
        foundation::Log::line("Velkora (E) - %@ is registered as another kind of object", name);
        return nullptr;
    }
    return object.maker(arguments);
}

void VelkoraScreenRegistry::addUserDataDuty(const std::string& name, std::function<void()> duty) {
    std::lock_guard lock(mutex_);
    // A linear search keeps the order of addition; a replaced duty keeps its first place in that
    // order.
    for (auto& d : duties_)
        if (d.first == name) {
            d.second = std::move(duty);
            return;
        }
    duties_.emplace_back(name, std::move(duty));
}

void VelkoraScreenRegistry::runUserDataDuties() const {
    // Duties are copied and run with the lock released; std::mutex is not recursive, so a duty
    // that calls `addUserDataDuty` would otherwise deadlock. Empty duties are skipped.
    std::vector<std::function<void()>> duties;
    {
        std::lock_guard lock(mutex_);
        for (auto& d : duties_)
            if (d.second) duties.push_back(d.second);
    }
    for (auto& d : duties)
        d();
}

// Clears duties as well as both maker tables.
void VelkoraScreenRegistry::resetForTests() {
    std::lock_guard lock(mutex_);
    makers_.clear();
    objects_.clear();
    duties_.clear();
}

} // namespace velkora
