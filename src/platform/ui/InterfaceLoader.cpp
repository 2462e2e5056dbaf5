/*
 * Builds view trees from interface files written as JSON and connects them to the object that
 * loads them. The loader is a single shared instance that holds the registered class factories and
 * property setters, finds a file by name (trying a tablet variant first on a tablet), and keeps
 * each parsed file until it changes on disk. Each load makes a fresh Load, which builds every
 * object depth-first while it records ids, outlets, actions and constraints. Only after the whole
 * tree exists does it make the constraints, then check and set every outlet and action, then wake
 * each view that asks for it. Any failure logs the file's name, returns an empty list and leaves
 * the owner's outlets unset.
 */
#include "platform/ui/InterfaceLoader.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <unordered_set>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/JsonSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace velkora::ui {

using foundation::Dictionary;
using foundation::Log;
using foundation::Value;

namespace {

// On a tablet a name without this prefix is looked for with it first, and a name with it falls
// back to the name without it: "Cell" tries "iPad_Cell.json" and then "Cell.json".
constexpr const char* kTabletPrefix = "iPad_";
// Files are ours, but a damaged or hostile one must not exhaust the stack or the memory.
constexpr int kMaxDepth = 64;
// Counts every view in the file at all depths, not just the top-level objects; the check runs
// before each view is added, so at most this many are built.
constexpr size_t kMaxObjects = 20000;
// Limits how many loads may be running inside one another, as counted in load().
constexpr int kMaxNesting = 16;

// Installed when the loader is first used, and at start-up wherever this file is linked in.
[[maybe_unused]] const bool kInstalledAtStartup = (InterfaceLoader::instance(), true);

// Maps the event names a file may use to control event masks; eventsFrom matches a name exactly,
// case included, by a linear search.
struct EventName {
    const char* name;
    unsigned events;
} const kEvents[] = {
    {"touchDown", ControlEventTouchDown},
    {"touchDownRepeat", ControlEventTouchDownRepeat},
    {"touchDragInside", ControlEventTouchDragInside},
    {"touchDragOutside", ControlEventTouchDragOutside},
    {"touchDragEnter", ControlEventTouchDragEnter},
    {"touchDragExit", ControlEventTouchDragExit},
    {"touchUpInside", ControlEventTouchUpInside},
    {"touchUpOutside", ControlEventTouchUpOutside},
    {"touchCancel", ControlEventTouchCancel},
    {"valueChanged", ControlEventValueChanged},
    {"editingDidBegin", ControlEventEditingDidBegin},
    {"editingChanged", ControlEventEditingChanged},
    {"editingDidEnd", ControlEventEditingDidEnd},
    {"editingDidEndOnExit", ControlEventEditingDidEndOnExit},
    {"allTouchEvents", ControlEventAllTouchEvents},
    {"allEditingEvents", ControlEventAllEditingEvents},
    {"allEvents", ControlEventAllEvents},
};

// The error code keeps a path that cannot be examined from throwing; such a path counts as absent,
// and so does an empty one.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// A name is a file name, never a path.
bool plainName(const std::string& name) {
    // Rejects both kinds of separator and the two dot names, so the name always joins the
    // interfaces folder as a single file name.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}

// Needs an array of exactly four finite numbers, passed to Rect in file order, such as [0, 0, 320,
// 44]; a string, a NaN, an infinity or a wrong count gives nothing and the caller fails the file.
std::optional<Rect> rectFrom(const Value& v) {
    const auto* a = v.asArray();
    if (!a || a->size() != 4) return std::nullopt;
    double n[4];
    for (size_t i = 0; i < 4; ++i) {
        auto d = (*a)[i].isNumber() ? (*a)[i].toDouble() : std::nullopt;
        if (!d || !std::isfinite(*d)) return std::nullopt;
        n[i] = *d;
    }
    return Rect(n[0], n[1], n[2], n[3]);
}

// One view of the file as it is being built.
struct Built {
    // Held here as well as in the tree, so views stay alive while constraints and bindings are
    // made.
    std::shared_ptr<View> view;
    // Points into the parsed document and is valid only while that document lives.
    const Dictionary* node = nullptr;
    // Set when the file gives translatesAutoresizingMaskIntoConstraints for this view, so
    // makeConstraints leaves that choice alone.
    bool explicitTranslates = false;
};

// Recorded while building and resolved only in bind, so an outlet may name a source whose id
// appears later in the file.
struct PendingOutlet {
    std::string source; // "owner" or an id
    std::string name;
    // Holds either the view or the constraint that goes into the outlet, never both.
    InterfaceObject object;
};

// Recorded while building and resolved in bind, once every id in the file is known.
struct PendingAction {
    std::shared_ptr<View> control;
    std::string target; // "owner" or an id
    std::string selector;
    // Used when an action gives no "event".
    unsigned events = ControlEventTouchUpInside;
};

// One interface file being loaded; a new one is made for every load, so no state carries over
// between loads.
class Load {
public:
    // Owner may be null; viewOutlet is non-null only when a controller is loading its own view.
    Load(const std::map<std::string, InterfaceLoader::Factory>& classes,
         const std::multimap<std::string, InterfaceLoader::PropertySetter>& properties, std::string file,
         InterfaceOwner* owner, std::shared_ptr<View>* viewOutlet)
        : classes_(classes), properties_(properties), file_(std::move(file)), owner_(owner), viewOutlet_(viewOutlet) {}

    std::vector<std::shared_ptr<View>> run(std::string_view text) {
        auto parsed = foundation::JsonSerialization::JSONObjectWithData(text);
        // Text that does not parse is reported the same way as a document that is not a
        // dictionary.
        if (!parsed) return fail("is not a JSON object", "");
        return run(*parsed);
    }

    // The document stays alive and unchanged until the load ends: pending constraints point into it.
    std::vector<std::shared_ptr<View>> run(const Value& parsed) {
        // Each top-level object is built in file order; the first failure returns an empty list,
        // and the views built so far are released with this Load because no outlet has been set
        // yet.
        if (!parsed.isDictionary()) return fail("is not a JSON object", "");
        const Value* objects = parsed.get("objects");
        if (!objects || !objects->isArray()) return fail("has no \"objects\" array", "");
        std::vector<std::shared_ptr<View>> top;
        for (const auto& o : *objects->asArray()) {
            auto v = build(o, 0);
            if (!v) return {};
            top.push_back(v);
        }
        // Constraints come after the whole tree so they can name any id and see each view's
        // superview; binding comes last so the owner is touched only when everything else has
        // succeeded.
        if (!makeConstraints()) return {};
        if (!bind()) return {};
        // Runs in build order, a parent before its subviews, and only after all outlets and
        // actions are connected.
        for (auto& b : built_)
            if (auto* awake = dynamic_cast<InterfaceOwner*>(b.view.get())) awake->awakeFromInterface();
        return top;
    }

private:
    // Logs with the file's name and sets failed_, so recursive build calls stop; it returns an
    // empty list so callers can return it directly.
    std::vector<std::shared_ptr<View>> fail(const std::string& what, const std::string& name) {
        if (name.empty())
            Log::line("Velkora (E) - interface file %@ %@", file_, what);
        else
            Log::line("Velkora (E) - interface file %@: %@ %@", file_, what, name);
        failed_ = true;
        return {};
    }
    // The same report for helpers that return a bool.
    bool failed(const std::string& what, const std::string& name) {
        fail(what, name);
        return false;
    }

    // A missing value and a non-string value both give an empty string, so callers treat a wrongly
    // typed entry as absent.
    static std::string text(const Value* v) {
        if (!v) return {};
        if (const auto* s = v->asString()) return *s;
        return {};
    }

    // Outlet references: "name", or {"name": ..., "source": ...}; in "outlet" or "outlets".
    bool collectOutlets(const Dictionary& node, const InterfaceObject& object) {
        // Both keys may appear together: "outlet" is one reference, and "outlets" must be an array
        // of them, such as [{"name": "title", "source": "header"}].
        std::vector<const Value*> refs;
        if (const Value* one = node.find("outlet")) refs.push_back(one);
        if (const Value* many = node.find("outlets")) {
            if (!many->isArray()) return failed("has a bad \"outlets\" list near", text(node.find("id")));
            for (const auto& r : *many->asArray())
                refs.push_back(&r);
        }
        for (const Value* r : refs) {
            // The source defaults to the owner when a reference gives none.
            PendingOutlet p{"owner", {}, object};
            if (const auto* s = r->asString()) {
                p.name = *s;
            } else if (const auto* d = r->asDictionary()) {
                p.name = text(d->find("name"));
                if (const Value* src = d->find("source")) p.source = text(src);
            }
            // An entry that is neither a string nor a dictionary, or whose source is present but
            // not a string, leaves an empty field and fails the file here.
            if (p.name.empty() || p.source.empty())
                return failed("has a bad outlet reference near", text(node.find("id")));
            outlets_.push_back(std::move(p));
        }
        return true;
    }

    // Builds one view, then its subviews in order, appending each to built_ in pre-order; it
    // returns null on any failure.
    std::shared_ptr<View> build(const Value& value, int depth) {
        // Once a failure has been reported, sibling and parent calls stop without logging again.
        if (failed_) return nullptr;
        const Dictionary* node = value.asDictionary();
        // The comma operator logs the failure and then returns null.
        if (!node) return fail("has an object that is not a dictionary", ""), nullptr;
        // Top-level objects have depth 0, so depths 0 through 64 are accepted.
        if (depth > kMaxDepth) return fail("nests views too deeply", ""), nullptr;
        if (built_.size() >= kMaxObjects) return fail("has too many objects", ""), nullptr;
        // Any key outside this set fails the whole file, so a misspelt key is reported rather than
        // ignored.
        static const std::set<std::string> known = {"class",
                                                    "id",
                                                    "frame",
                                                    "autoresizingMask",
                                                    "properties",
                                                    "outlet",
                                                    "outlets",
                                                    "actions",
                                                    "subviews",
                                                    "constraints",
                                                    "translatesAutoresizingMaskIntoConstraints"};
        for (const auto& [key, v] : *node)
            if (!known.count(key)) return fail("has an unknown key", key), nullptr;
        // A missing class, and also a class that is not a string, both make a plain View.
        std::string cls = text(node->find("class"));
        if (cls.empty()) cls = "View";
        auto factory = classes_.find(cls);
        if (factory == classes_.end()) return fail("unknown class", cls), nullptr;
        // A name registered with an empty factory counts as known but fails here.
        std::shared_ptr<View> view = factory->second ? factory->second() : nullptr;
        if (!view) return fail("could not make an object of class", cls), nullptr;
        Built b{view, node, false};

        // An id must be a non-empty string other than "owner" and "self", which are reserved for
        // references; a second use of the same id fails the file.
        if (const Value* id = node->find("id")) {
            std::string name = text(id);
            if (name.empty() || name == "owner" || name == "self") return fail("has a bad id near class", cls), nullptr;
            if (!ids_.emplace(name, view).second) return fail("uses an id twice:", name), nullptr;
        }
        if (const Value* f = node->find("frame")) {
            auto r = rectFrom(*f);
            if (!r) return fail("has a bad frame for", cls), nullptr;
            view->setFrame(*r);
        }
        if (const Value* m = node->find("autoresizingMask")) {
            auto mask = m->isNumber() ? m->toInt64() : std::nullopt;
            // Only whole numbers from 0 to 63 are accepted.
            if (!mask || *mask < 0 || *mask > 63) return fail("has a bad autoresizingMask for", cls), nullptr;
            view->setAutoresizingMask(static_cast<unsigned>(*mask));
        }
        if (const Value* t = node->find("translatesAutoresizingMaskIntoConstraints")) {
            if (!t->isBool()) return fail("has a bad translatesAutoresizingMaskIntoConstraints for", cls), nullptr;
            view->setTranslatesAutoresizingMaskIntoConstraints(*t->asBool());
            // Keeps makeConstraints from overriding the value the file gave.
            b.explicitTranslates = true;
        }
        // Applied in the dictionary's iteration order; every property needs a registered setter
        // that accepts this view.
        if (const Value* props = node->find("properties")) {
            const Dictionary* d = props->asDictionary();
            if (!d) return fail("has properties that are not a dictionary for", cls), nullptr;
            for (const auto& [name, v] : *d)
                if (!applyProperty(*view, cls, name, v)) return nullptr;
        }
        if (!collectOutlets(*node, InterfaceObject{view, nullptr})) return nullptr;
        if (const Value* acts = node->find("actions")) {
            if (!acts->isArray()) return fail("has a bad \"actions\" list for", cls), nullptr;
            for (const auto& a : *acts->asArray()) {
                const Dictionary* d = a.asDictionary();
                // Target defaults to the owner and the event to touchUpInside; an entry that is
                // not a dictionary leaves the selector empty and fails below.
                PendingAction p{view, "owner", {}, ControlEventTouchUpInside};
                if (d) {
                    p.selector = text(d->find("selector"));
                    if (const Value* t = d->find("target")) p.target = text(t);
                    if (const Value* e = d->find("event")) {
                        auto events = eventsFrom(*e);
                        if (!events) return fail("has an unknown control event in an action of", cls), nullptr;
                        p.events = *events;
                    }
                }
                if (p.selector.empty() || p.target.empty()) return fail("has a bad action for", cls), nullptr;
                // Checked only when the view has at least one action.
                if (!std::dynamic_pointer_cast<Control>(view))
                    return fail("has an action on a view that is not a control:", p.selector), nullptr;
                actions_.push_back(std::move(p));
            }
        }
        // An index rather than a reference is kept, because the subviews built below push onto
        // built_ and may move its elements.
        size_t index = built_.size();
        // Pushed before its subviews, so built_ lists a parent before its children.
        built_.push_back(b);
        if (const Value* subs = node->find("subviews")) {
            if (!subs->isArray()) return fail("has bad subviews for", cls), nullptr;
            for (const auto& s : *subs->asArray()) {
                auto child = build(s, depth + 1);
                if (!child) return nullptr;
                // The child is added only after its own subtree has been built.
                view->addSubview(child);
            }
        }
        if (const Value* cons = node->find("constraints")) {
            if (!cons->isArray()) return fail("has bad constraints for", cls), nullptr;
            for (const auto& c : *cons->asArray())
                pendingConstraints_.emplace_back(index, &c);
        }
        return view;
    }

    // A name must match kEvents; a number from 1 to 0xFFFFFFFF is taken as a raw mask, so
    // "valueChanged" gives ControlEventValueChanged and 64 gives 64, while 0, negatives and other
    // strings give nothing.
    static std::optional<unsigned> eventsFrom(const Value& v) {
        if (const auto* s = v.asString()) {
            for (const auto& e : kEvents)
                if (*s == e.name) return e.events;
            return std::nullopt;
        }
        if (auto n = v.isNumber() ? v.toInt64() : std::nullopt; n && *n > 0 && *n <= 0xFFFFFFFFll)
            return static_cast<unsigned>(*n);
        return std::nullopt;
    }

    // Tries every setter registered under the name, in registration order (a multimap keeps equal
    // keys in insertion order): the first Applied wins, BadValue fails at once, and NotApplicable
    // passes the property to the next setter.
    bool applyProperty(View& view, const std::string& cls, const std::string& name, const Value& v) {
        auto [first, last] = properties_.equal_range(name);
        for (auto it = first; it != last; ++it) {
            switch (it->second(view, v)) {
            case InterfaceLoader::PropertyResult::Applied:
                return true;
            case InterfaceLoader::PropertyResult::BadValue:
                return failed("has a bad value for property", name);
            case InterfaceLoader::PropertyResult::NotApplicable:
                break;
            }
        }
        // No setter accepted this view's class for the name.
        return failed("unknown property", cls + "." + name);
    }

    // "self" is the view that holds the constraint; any other text must be an id, and "owner"
    // finds nothing here.
    std::shared_ptr<View> item(const std::string& ref, size_t holder) {
        if (ref == "self") return built_[holder].view;
        auto it = ids_.find(ref);
        return it == ids_.end() ? nullptr : it->second;
    }

    // Turns each pending constraint into a LayoutConstraint added to its holder, and notes which
    // views constraints place.
    bool makeConstraints() {
        std::unordered_set<const View*> constrained;
        for (const auto& [holder, value] : pendingConstraints_) {
            const Dictionary* d = value->asDictionary();
            if (!d) return failed("has a constraint that is not a dictionary", "");
            static const std::set<std::string> known = {"first",           "firstAttribute", "relation", "second",
                                                        "secondAttribute", "multiplier",     "constant", "priority",
                                                        "identifier",      "outlet",         "outlets"};
            for (const auto& [key, v] : *d)
                if (!known.count(key)) return failed("has an unknown constraint key", key);
            std::string firstRef = text(d->find("first"));
            // An absent or non-string "first" means the holder itself.
            auto first = item(firstRef.empty() ? "self" : firstRef, holder);
            if (!first) return failed("unknown object id", firstRef);
            LayoutAttribute firstAttribute = layoutAttributeFromName(text(d->find("firstAttribute")));
            if (firstAttribute == LayoutAttribute::NotAnAttribute)
                return failed("has a constraint with a bad firstAttribute:", text(d->find("firstAttribute")));
            // Defaults to "==" only when the key is absent; a non-string relation becomes empty
            // and fails below.
            std::string relText = d->find("relation") ? text(d->find("relation")) : "==";
            LayoutRelation relation;
            if (relText == "==")
                relation = LayoutRelation::Equal;
            else if (relText == "<=")
                relation = LayoutRelation::LessThanOrEqual;
            else if (relText == ">=")
                relation = LayoutRelation::GreaterThanOrEqual;
            else
                return failed("has a constraint with a bad relation:", relText);
            // Without "second" the constraint relates first to a constant alone, and
            // secondAttribute stays NotAnAttribute.
            std::shared_ptr<View> second;
            LayoutAttribute secondAttribute = LayoutAttribute::NotAnAttribute;
            if (const Value* s = d->find("second")) {
                second = item(text(s), holder);
                if (!second) return failed("unknown object id", text(s));
                // When a second item is given without its attribute, the first attribute is
                // reused.
                secondAttribute = d->find("secondAttribute") ? layoutAttributeFromName(text(d->find("secondAttribute")))
                                                             : firstAttribute;
                if (secondAttribute == LayoutAttribute::NotAnAttribute)
                    return failed("has a constraint with a bad secondAttribute:", text(d->find("secondAttribute")));
            }
            // An absent key gives the fallback; a present value that is not a finite number gives
            // nothing and fails the constraint.
            auto number = [&](const char* key, double fallback) -> std::optional<double> {
                const Value* n = d->find(key);
                if (!n) return fallback;
                auto x = n->isNumber() ? n->toDouble() : std::nullopt;
                if (!x || !std::isfinite(*x)) return std::nullopt;
                return x;
            };
            auto multiplier = number("multiplier", 1), constant = number("constant", 0),
                 priority = number("priority", LayoutPriorityRequired);
            // The priority must fall from 1 to 1000.
            if (!multiplier || !constant || !priority || *priority < 1 || *priority > 1000)
                return failed("has a constraint with a bad number on", first->className());
            auto c = LayoutConstraint::create(first, firstAttribute, relation, second, secondAttribute, *multiplier,
                                              *constant);
            c->setPriority(*priority);
            c->setIdentifier(text(d->find("identifier")));
            // The constraint is added to the view that listed it, whichever views it relates.
            addConstraint(*built_[holder].view, c);
            // The view that holds a constraint relating it to one of its subviews places that subview; it is
            // not placed by it itself. Taken as placed, it would follow no frame and no constraint of its own, and
            // where its size and a subview's meet, which one gives way would be left to chance.
            const View* self = built_[holder].view.get();
            // For holder H with subview C, first=H and second=C gives true, so only C counts as
            // placed; first=C and second=D gives false and both count; first=H with no second
            // gives false and H counts.
            const bool holderToSubview = second && ((first.get() == self) != (second.get() == self));
            for (const View* v : {first.get(), second.get()})
                if (v && !(holderToSubview && v == self)) constrained.insert(v);
            // The constraint's outlets carry the constraint and no view.
            if (!collectOutlets(*d, InterfaceObject{nullptr, c})) return false;
        }
        // Views placed by constraints stop following their frames, unless the file says otherwise.
        for (auto& b : built_)
            if (!b.explicitTranslates && constrained.count(b.view.get()) && b.view->superview())
                b.view->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Views without a superview keep following their frames even when constrained.
        return true;
    }

    // Builds one bindings table per source and reuses it; a source that is not an InterfaceOwner,
    // or a null owner, gets an empty table, so all of its lookups fail.
    InterfaceBindings* bindingsFor(const std::string& source) {
        auto it = tables_.find(source);
        if (it != tables_.end()) return it->second.get();
        InterfaceOwner* o = nullptr;
        if (source == "owner") {
            o = owner_;
        } else if (auto v = ids_.find(source); v != ids_.end()) {
            o = dynamic_cast<InterfaceOwner*>(v->second.get());
        }
        auto table = std::make_unique<InterfaceBindings>();
        if (o) o->registerInterfaceBindings(*table);
        return tables_.emplace(source, std::move(table)).first->second.get();
    }

    // "owner" is always accepted, even when no owner was given.
    bool knownSource(const std::string& source) const { return source == "owner" || ids_.count(source); }

    // Checks every connection first, then makes them all: a refused file leaves the owner untouched.
    bool bind() {
        // Pointers into outlets_, which stays unchanged from here to the end of bind.
        std::vector<std::pair<const InterfaceBindings::Outlet*, const InterfaceObject*>> outlets;
        std::shared_ptr<View> viewForController;
        for (const auto& p : outlets_) {
            if (!knownSource(p.source)) return failed("unknown object id", p.source);
            const auto* o = bindingsFor(p.source)->findOutlet(p.name);
            if (!o) {
                // A controller loading its own view may connect "view" even when the owner's table
                // lacks it; the view is kept aside and stored only after every check passes.
                if (p.source == "owner" && p.name == "view" && viewOutlet_ && p.object.view) {
                    viewForController = p.object.view;
                    continue;
                }
                return failed("unknown outlet", p.name);
            }
            // An outlet without an accepts check takes any object.
            if (o->accepts && !o->accepts(p.object)) return failed("cannot hold its object in outlet", p.name);
            outlets.emplace_back(o, &p.object);
        }
        std::vector<std::pair<const PendingAction*, const InterfaceBindings::ActionHandler*>> actions;
        for (const auto& a : actions_) {
            if (!knownSource(a.target)) return failed("unknown object id", a.target);
            const auto* h = bindingsFor(a.target)->findAction(a.selector);
            if (!h) return failed("unknown action", a.selector);
            actions.emplace_back(&a, h);
        }
        // Outlets are set in the order the file listed them.
        for (auto& [o, object] : outlets)
            if (o->set) o->set(*object);
        if (viewOutlet_ && viewForController) *viewOutlet_ = viewForController;
        for (auto& [a, handler] : actions) {
            auto control = std::dynamic_pointer_cast<Control>(a->control);
            std::weak_ptr<void> lifetime;
            if (a->target == "owner") {
                if (auto* r = dynamic_cast<Responder*>(owner_)) lifetime = r->weak_from_this();
            } else {
                // at() finds the target, because knownSource has passed and the target is not
                // "owner".
                lifetime = std::weak_ptr<void>(ids_.at(a->target));
            }
            // An owner not yet held by a shared pointer cannot be watched; its views live no longer than it.
            if (lifetime.expired())
                control->addAction(*handler, a->events, a->selector);
            else
                control->addTarget(lifetime, *handler, a->events, a->selector);
        }
        return true;
    }

    // Both refer to the loader's registries, which outlive this Load since it exists only inside
    // load().
    const std::map<std::string, InterfaceLoader::Factory>& classes_;
    const std::multimap<std::string, InterfaceLoader::PropertySetter>& properties_;
    std::string file_;
    InterfaceOwner* owner_;
    // Receives the view connected to the owner's "view" outlet, when it is non-null.
    std::shared_ptr<View>* viewOutlet_;
    bool failed_ = false;
    std::vector<Built> built_;
    // Each id with its view; used for references in outlets, actions and constraints.
    std::map<std::string, std::shared_ptr<View>> ids_;
    // Pointers into the parsed document, which is why the document must outlive the load.
    std::vector<std::pair<size_t, const Value*>> pendingConstraints_;
    std::vector<PendingOutlet> outlets_;
    std::vector<PendingAction> actions_;
    // One bindings table per source, built on first use by bindingsFor.
    std::map<std::string, std::unique_ptr<InterfaceBindings>> tables_;
};

} // namespace

// Made on first use; kInstalledAtStartup also forces this at start-up.
InterfaceLoader& InterfaceLoader::instance() {
    static InterfaceLoader loader;
    return loader;
}

InterfaceLoader::InterfaceLoader() {
    // Starts with only the built-in classes and properties and with the nib loader hook installed.
    reset();
}

// Drops every registration made since and both caches, registers the built-ins again, and points
// ViewController's nib loading at this instance.
void InterfaceLoader::reset() {
    classes_.clear();
    properties_.clear();
    interfacesPath_.clear();
    documents_.clear();
    foundPaths_.clear();
    registerBuiltins();
    ViewController::setNibViewLoader([](ViewController& owner, const std::string& nibName) {
        return InterfaceLoader::instance().loadViewForController(owner, nibName);
    });
}

void InterfaceLoader::registerClass(const std::string& name, Factory factory) {
    // Replaces any factory registered under the same name.
    classes_[name] = std::move(factory);
}

bool InterfaceLoader::hasClass(const std::string& name) const {
    return classes_.count(name) > 0;
}

void InterfaceLoader::registerProperty(const std::string& name, PropertySetter setter) {
    // Adds to the setters already under the name; each one is tried after those registered before
    // it.
    properties_.emplace(name, std::move(setter));
}

std::string InterfaceLoader::interfacesPath() const {
    if (!interfacesPath_.empty()) return interfacesPath_;
    // Without a set path, the bundle's resources folder plus "interfaces" is used, computed again
    // on each call.
    return (std::filesystem::path(foundation::Bundle::main().resourcesPath()) / "interfaces").string();
}

void InterfaceLoader::setInterfacesPath(std::string path) {
    interfacesPath_ = std::move(path);
}

// The cache key joins the folder, a NUL, 'p' or 'h' for the device kind, and the name, so a new
// folder or device kind never reuses a path; only files that were found are cached, so a miss is
// checked again on every call.
std::string InterfaceLoader::pathForInterface(const std::string& name) const {
    if (!plainName(name)) return {};
    const bool pad = Device::current().isPad();
    std::string folderText = interfacesPath();
    std::string key = folderText;
    key += '\0';
    key += pad ? 'p' : 'h';
    key += name;
    if (auto it = foundPaths_.find(key); it != foundPaths_.end()) return it->second;
    const std::string prefix = kTabletPrefix;
    std::vector<std::string> candidates;
    bool prefixed = name.starts_with(prefix);
    if (pad && !prefixed) candidates.push_back(prefix + name);
    candidates.push_back(name);
    // A name that is exactly the prefix has no shorter form to try.
    if (prefixed && name.size() > prefix.size()) candidates.push_back(name.substr(prefix.size()));
    const auto folder = std::filesystem::path(std::move(folderText));
    for (const auto& c : candidates) {
        std::string path = (folder / (c + ".json")).string();
        if (fileExists(path)) return foundPaths_.emplace(std::move(key), std::move(path)).first->second;
    }
    return {};
}

template <typename Source>
std::vector<std::shared_ptr<View>> InterfaceLoader::load(const Source& source, const std::string& fileName,
                                                         InterfaceOwner* owner, std::shared_ptr<View>* viewOutlet) {
    // A class may load a file of its own while it is made from one; a file whose objects load it again
    // would never end.
    static int nesting = 0;
    // Past 16 loads running inside one another the load is refused and logs the depth reached.
    if (nesting >= kMaxNesting) {
        Log::line("Velkora (E) - interface file %@ loads interface files %@ levels deep", fileName, nesting);
        return {};
    }
    ++nesting;
    // A fresh Load per call, so a load nested inside another has state of its own.
    Load load(classes_, properties_, fileName, owner, viewOutlet);
    auto objects = load.run(source);
    --nesting;
    return objects;
}

// Parses the text on every call; fileName serves only in messages.
std::vector<std::shared_ptr<View>> InterfaceLoader::loadFromText(std::string_view text, const std::string& fileName,
                                                                 InterfaceOwner* owner,
                                                                 std::shared_ptr<View>* viewOutlet) {
    return load(text, fileName, owner, viewOutlet);
}

// A cell or banner file is loaded again for every object made from it; its text is read and parsed once
// for as long as the file stays the same.
std::shared_ptr<const Value> InterfaceLoader::document(const std::string& path) {
    struct stat st {};
    // A path that cannot be examined or is not a regular file gives null, which loadFile reports
    // as not found.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    if (auto it = documents_.find(path); it != documents_.end()) {
        const CachedDocument& d = it->second;
        // The cached copy is used only if size and modification time, down to nanoseconds, are
        // unchanged; any difference re-reads and re-parses the file.
        if (d.size == st.st_size && d.modifiedSeconds == st.st_mtim.tv_sec &&
            d.modifiedNanoseconds == st.st_mtim.tv_nsec)
            return d.value;
    }
    auto text = foundation::readFile(path);
    if (!text) return nullptr;
    auto parsed = foundation::JsonSerialization::JSONObjectWithData(*text);
    // Not kept: the loader reports a broken file on every load, as it would have without the cache.
    if (!parsed) return std::make_shared<const Value>();
    auto value = std::make_shared<const Value>(std::move(*parsed));
    // Replaces any older entry for the same path.
    documents_[path] = CachedDocument{st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, value};
    return value;
}

std::vector<std::shared_ptr<View>> InterfaceLoader::loadFile(const std::string& name, InterfaceOwner* owner,
                                                             std::shared_ptr<View>* viewOutlet) {
    std::string path = pathForInterface(name);
    std::shared_ptr<const Value> parsed = path.empty() ? nullptr : document(path);
    if (!parsed) {
        // Covers a rejected name, a file not found and a file that could not be read.
        Log::line("Velkora (E) - interface file %@ not found in %@", name, interfacesPath());
        return {};
    }
    // Held here: a class made from this file may load it again, and the cache may let go of its copy.
    return load(*parsed, std::filesystem::path(path).filename().string(), owner, viewOutlet);
}

std::vector<std::shared_ptr<View>> InterfaceLoader::loadNibNamed(const std::string& name, InterfaceOwner* owner) {
    // No view outlet is passed, so "view" gets no special handling.
    return loadFile(name, owner, nullptr);
}

std::shared_ptr<View> InterfaceLoader::loadFirstObject(const std::string& name, InterfaceOwner* owner) {
    auto objects = loadNibNamed(name, owner);
    // Empty or failed loads give null.
    return objects.empty() ? nullptr : objects.front();
}

std::shared_ptr<View> InterfaceLoader::loadViewForController(ViewController& controller, const std::string& name) {
    std::shared_ptr<View> view;
    // A controller that is not an InterfaceOwner loads with no owner; its "view" outlet still
    // works through the view outlet.
    auto objects = loadFile(name, dynamic_cast<InterfaceOwner*>(&controller), &view);
    if (objects.empty()) return nullptr;
    // The view connected to "view" is preferred; without one, the first top-level object is used.
    return view ? view : objects.front();
}

} // namespace velkora::ui
