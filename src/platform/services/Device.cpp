/*
 * Simulates a device's stored state and its permission prompts for the rest of the platform layer.
 * One process-wide Device is built on first use, optionally from the profile file named by
 * VELKORA_DEVICE, and a single mutex guards its profile, a one-shot camera shot and its pending
 * prompts. ask() answers at once from a remembered privacy answer or from a Grant or Deny policy.
 * Otherwise it queues the completion under one Pending per prompt kind and shows an alert on the
 * main run loop. resolve(), reached from an alert tap or from answerPrompt(), removes that
 * Pending, records privacy answers and hands each completion to deliver().
 */
#include "platform/services/Device.h"

#include <cstdlib>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/DeviceProfileFile.h"
#include "platform/ui/AlertView.h"

namespace velkora::services {

using foundation::RunLoop;

namespace {

// Contacts and accounts answers arrive here, off the main thread, as the platform delivers them.
foundation::DispatchQueue& answerQueue() {
    // Function-local static, so it is created once on first call and then kept. The shared_ptr is
    // never reset here, so the returned reference stays valid for the rest of the process.
    static std::shared_ptr<foundation::DispatchQueue> queue =
        foundation::DispatchQueue::create("velkora.device.access");
    return *queue;
}

// Contacts and TwitterAccounts answers go to answerQueue. Every other kind is answered on the main
// run loop (see deliver).
bool answersOffMainThread(Prompt kind) {
    return kind == Prompt::Contacts || kind == Prompt::TwitterAccounts;
}

// Tries the display name first, then the bundle name, skipping values that are missing, not text
// or empty. For example, an empty display name with bundle name "Notes" gives "Notes". The name
// goes into the prompt titles of defaultPromptText.
std::string applicationName() {
    const foundation::Value& info = foundation::Bundle::main().infoDictionary();
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"})
        if (auto name = info[key].toText(); name && !name->empty()) return *name;
    return "This App";
}

// The alert's buttons: the refusal is the cancel button (index 0), the grant the other one (index 1).
struct ButtonTitles {
    const char* refuse;
    const char* allow;
};

// Purchase and FacebookLogin get their own pair of titles. Every other kind, which means the
// privacy prompts, shares the default pair.
ButtonTitles buttonTitlesOf(Prompt kind) {
    switch (kind) {
    case Prompt::Purchase:
        return {"Cancel", "Buy"};
    case Prompt::FacebookLogin:
        return {"Cancel", "Continue"};
    default:
        return {"Don't Allow", "OK"};
    }
}

} // namespace

// The alert's taps answer its prompt; the tap itself takes the alert away.
class PromptAlertDelegate final : public ui::AlertViewDelegate {
public:
    explicit PromptAlertDelegate(Prompt kind) : kind_(kind) {}
    // Any button other than the cancel button counts as a grant. dismissAlert is false because the
    // tap has already taken the alert away.
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override {
        Device::instance().resolve(kind_, index != alert.cancelButtonIndex(), false);
    }

private:
    Prompt kind_;
};

// One prompt on screen (or about to be), and everyone waiting for its answer.
struct Device::Pending {
    PromptText text;
    // Every caller of ask() for this kind while the prompt is open; all of them get the one
    // answer.
    std::vector<std::function<void(bool)>> completions;
    // Null until showAlert runs on the main loop. showAlert treats a non-null alert as already
    // shown, and resolve dismisses it only when set.
    std::shared_ptr<ui::AlertView> alert;
    // Kept alongside the alert for as long as the prompt is pending.
    std::shared_ptr<PromptAlertDelegate> delegate;
};

// Allocated with new and not deleted here. If the profile fails to load, the failure is logged and
// the device keeps its default-constructed profile.
Device& Device::instance() {
    static Device* device = [] {
        auto* d = new Device();
        if (const char* path = std::getenv("VELKORA_DEVICE"); path && *path) {
            if (auto error = d->loadProfile(path))
                foundation::Log::line("Velkora (E) - device profile %@ not loaded: %@", path, error->description());
        }
        return d;
    }();
    return *device;
}

Device::Device() = default;

// Returns a copy taken under the lock, so the caller holds a snapshot that later changes don't
// touch.
DeviceProfile Device::profile() const {
    std::lock_guard lock(mutex_);
    return profile_;
}

void Device::setProfile(DeviceProfile profile) {
    std::lock_guard lock(mutex_);
    profile_ = std::move(profile);
}

// change runs while mutex_ is held, so its edit is atomic with respect to every other accessor
// here.
void Device::update(const std::function<void(DeviceProfile&)>& change) {
    std::lock_guard lock(mutex_);
    change(profile_);
}

// Returns null on success. On failure the current profile is left unchanged and the reader's error
// is returned.
foundation::ErrorPtr Device::loadProfile(const std::string& path) {
    foundation::ErrorPtr error;
    auto loaded = readDeviceProfile(path, &error);
    if (!loaded) return error;
    setProfile(std::move(*loaded));
    return nullptr;
}

// Reads one profile field through a member pointer under the lock and returns a copy. For example,
// read(&DeviceProfile::contacts) copies the whole vector.
template <class T> T Device::read(T DeviceProfile::*field) const {
    std::lock_guard lock(mutex_);
    return profile_.*field;
}

bool Device::canMakePayments() const {
    return read(&DeviceProfile::canMakePayments);
}
std::optional<std::string> Device::storeAccount() const {
    return read(&DeviceProfile::storeAccount);
}

std::string Device::storePassword() const {
    return read(&DeviceProfile::storePassword);
}
std::optional<std::string> Device::mailAccount() const {
    return read(&DeviceProfile::mailAccount);
}
std::vector<TwitterAccount> Device::twitterAccounts() const {
    return read(&DeviceProfile::twitterAccounts);
}
std::optional<FacebookUser> Device::facebookUser() const {
    return read(&DeviceProfile::facebookUser);
}
std::vector<Contact> Device::contacts() const {
    return read(&DeviceProfile::contacts);
}
std::vector<AlbumPhoto> Device::album() const {
    return read(&DeviceProfile::album);
}
std::optional<LocationFix> Device::position() const {
    return read(&DeviceProfile::position);
}
bool Device::locationServicesEnabled() const {
    return read(&DeviceProfile::locationServicesEnabled);
}

void Device::setNextCameraShot(std::string imageData) {
    std::lock_guard lock(mutex_);
    nextCameraShot_ = std::move(imageData);
}

// Hands out the staged shot once; a second call returns nothing until setNextCameraShot runs
// again. The reset is needed because a moved-from std::optional still holds a value.
std::optional<std::string> Device::takeNextCameraShot() {
    std::lock_guard lock(mutex_);
    auto shot = std::move(nextCameraShot_);
    nextCameraShot_.reset();
    return shot;
}

void Device::setPromptPolicy(Prompt kind, PromptPolicy policy) {
    std::lock_guard lock(mutex_);
    profile_.prompts[kind] = policy;
}

// A kind with no entry reports Ask, the same default that ask() applies.
PromptPolicy Device::promptPolicy(Prompt kind) const {
    std::lock_guard lock(mutex_);
    auto it = profile_.prompts.find(kind);
    return it == profile_.prompts.end() ? PromptPolicy::Ask : it->second;
}

// No remembered answer means NotDetermined. ask() and resolve() record answers only for privacy
// kinds.
AuthorizationStatus Device::authorizationStatus(Prompt kind) const {
    std::lock_guard lock(mutex_);
    auto it = profile_.privacyAnswers.find(kind);
    if (it == profile_.privacyAnswers.end()) return AuthorizationStatus::NotDetermined;
    return it->second ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
}

// These four kinds have their answer remembered in privacyAnswers, so each prompts at most once
// until the profile is reset. Purchase and FacebookLogin are asked every time.
bool Device::isPrivacyPrompt(Prompt kind) {
    return kind == Prompt::Contacts || kind == Prompt::Location || kind == Prompt::Photos ||
           kind == Prompt::TwitterAccounts;
}

const char* Device::promptName(Prompt kind) {
    switch (kind) {
    case Prompt::Contacts:
        return "contacts";
    case Prompt::Location:
        return "location";
    case Prompt::Photos:
        return "photos";
    case Prompt::TwitterAccounts:
        return "twitterAccounts";
    case Prompt::Purchase:
        return "purchase";
    case Prompt::FacebookLogin:
        return "facebookLogin";
    }
    // Reached only for a value outside the enum's cases.
    return "";
}

// Titles carry the app name from applicationName(), and every message is left empty for callers to
// fill. The store, for example, sets the purchase message.
PromptText Device::defaultPromptText(Prompt kind) {
    std::string app = applicationName();
    switch (kind) {
    case Prompt::Contacts:
        return {foundation::format("\u201C%@\u201D Would Like to Access Your Contacts", app), {}};
    case Prompt::Location:
        return {foundation::format("\u201C%@\u201D Would Like to Use Your Current Location", app), {}};
    case Prompt::Photos:
        return {foundation::format("\u201C%@\u201D Would Like to Access Your Photos", app), {}};
    case Prompt::TwitterAccounts:
        return {foundation::format("\u201C%@\u201D Would Like to Access Your Twitter Accounts", app), {}};
    case Prompt::Purchase:
        return {"Confirm Your In-App Purchase", {}};
    case Prompt::FacebookLogin:
        return {foundation::format("\u201C%@\u201D Wants to Use \u201Cfacebook.com\u201D to Sign In", app), {}};
    }
    return {};
}

// An empty completion is dropped. A non-empty one is always posted, never run inside the caller's
// call.
void Device::deliver(Prompt kind, std::function<void(bool)> completion, bool granted) {
    if (!completion) return;
    auto task = [completion = std::move(completion), granted] { completion(granted); };
    if (answersOffMainThread(kind))
        answerQueue().async(std::move(task));
    else
        RunLoop::main().post(std::move(task));
}

// Tried in order: the remembered privacy answer, then the policy, then a prompt. Example: Photos
// with policy Deny and no stored answer stores false and delivers false; a later ask finds the
// stored false before the policy is looked at. A second ask while the kind is pending only adds
// its completion, and the first caller's text stays.
void Device::ask(Prompt kind, std::function<void(bool granted)> completion, PromptText text) {
    bool showNow = false;
    {
        std::unique_lock lock(mutex_);
        if (isPrivacyPrompt(kind)) {
            if (auto it = profile_.privacyAnswers.find(kind); it != profile_.privacyAnswers.end()) {
                bool granted = it->second;
                // The lock is released before deliver, which posts to the run loop or the answer
                // queue.
                lock.unlock();
                deliver(kind, std::move(completion), granted);
                return;
            }
        }
        // The count check comes first because operator[] on a missing kind would insert an entry.
        auto policy = profile_.prompts.count(kind) ? profile_.prompts[kind] : PromptPolicy::Ask;
        if (policy != PromptPolicy::Ask) {
            bool granted = policy == PromptPolicy::Grant;
            if (isPrivacyPrompt(kind)) profile_.privacyAnswers[kind] = granted;
            lock.unlock();
            deliver(kind, std::move(completion), granted);
            return;
        }
        auto& pending = pending_[kind];
        if (!pending) {
            pending = std::make_shared<Pending>();
            // An empty title means the caller gave no text, so the kind's default text is used in
            // full, message included.
            pending->text = text.title.empty() ? defaultPromptText(kind) : std::move(text);
            showNow = true;
        }
        pending->completions.push_back(std::move(completion));
    }
    // Only the caller that created the Pending shows the alert. The alert is built on the main
    // loop thread; calls from any other thread post the showing there.
    if (!showNow) return;
    if (RunLoop::main().isLoopThread())
        showAlert(kind);
    else
        RunLoop::main().post([this, kind] { showAlert(kind); });
}

// Runs on the main loop thread. It gives up if the prompt was resolved before this ran, or if an
// alert already exists. The lock is not held while the alert is built.
void Device::showAlert(Prompt kind) {
    std::shared_ptr<Pending> pending;
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(kind);
        if (it == pending_.end() || it->second->alert) return; // answered before it could show
        pending = it->second;
    }
    auto titles = buttonTitlesOf(kind);
    auto delegate = std::make_shared<PromptAlertDelegate>(kind);
    auto alert = ui::AlertView::create(pending->text.title, pending->text.message, delegate, std::string(titles.refuse),
                                       {titles.allow});
    // The answer the question asks for stands out, as the device's own prompts show it.
    alert->setPreferredButtonIndex(alert->firstOtherButtonIndex());
    {
        std::lock_guard lock(mutex_);
        // Stored under the lock before show(), so promptAlert returns the alert and resolve can
        // dismiss it from the moment it appears.
        pending->alert = alert;
        pending->delegate = delegate;
    }
    alert->show();
}

bool Device::answerPrompt(Prompt kind, bool allow) {
    return resolve(kind, allow, true);
}

// Returns false when nothing is pending for the kind. The Pending is taken out under the lock
// first, so a second tap or answer finds nothing and returns false, and each completion is
// delivered only once.
bool Device::resolve(Prompt kind, bool allow, bool dismissAlert) {
    std::shared_ptr<Pending> pending;
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(kind);
        if (it == pending_.end()) return false;
        pending = std::move(it->second);
        pending_.erase(it);
        if (isPrivacyPrompt(kind)) profile_.privacyAnswers[kind] = allow;
    }
    // A tap has already taken the alert away; an answer given otherwise takes it away here.
    if (dismissAlert && pending->alert && pending->alert->isVisible()) {
        // Dismisses with the cancel button and no animation. The check is repeated inside the
        // lambda because, when posted, it may run after the alert is already gone.
        auto alert = pending->alert;
        auto dismiss = [alert] {
            if (alert->isVisible()) alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
        };
        if (RunLoop::main().isLoopThread())
            dismiss();
        else
            RunLoop::main().post(dismiss);
    }
    // Each waiting completion gets the same answer, each through deliver.
    for (auto& completion : pending->completions)
        deliver(kind, std::move(completion), allow);
    return true;
}

bool Device::isPromptWaiting(Prompt kind) const {
    std::lock_guard lock(mutex_);
    return pending_.count(kind) != 0;
}

// Null while nothing is pending for the kind, or while the alert has not been shown yet.
std::shared_ptr<ui::AlertView> Device::promptAlert(Prompt kind) const {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(kind);
    return it == pending_.end() ? nullptr : it->second->alert;
}

// Pending prompts are swapped out under the lock and dismissed outside it; their completions are
// never called. Index 0 is the cancel button, as ButtonTitles lays the buttons out.
void Device::resetForTests() {
    std::map<Prompt, std::shared_ptr<Pending>> dropped;
    {
        std::lock_guard lock(mutex_);
        profile_ = DeviceProfile();
        nextCameraShot_.reset();
        dropped.swap(pending_);
    }
    for (auto& [kind, pending] : dropped)
        if (pending->alert && pending->alert->isVisible()) pending->alert->dismissWithClickedButtonIndex(0, false);
}

} // namespace velkora::services
