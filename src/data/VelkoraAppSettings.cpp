/*
 * Serves each setting from one of two sources. Values of the application's configuration are
 * looked up anew on every call through the session's current record, and fall back to an empty,
 * zero or false value (or a given default) while none is held. The icon, the Facebook id and the
 * status-bar flag come from the main bundle's information dictionary, read once when instance()
 * first builds the single object. The colour helpers unpack the leading colour and use the
 * relative-luminance and contrast-ratio formulas to move it toward black or white until text in it
 * reads on a given background.
 */
#include "data/VelkoraAppSettings.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "data/VelkoraSessionRecords.h"
#include "data/VelkoraAppData.h"

namespace velkora {

using foundation::Value;

namespace {

// Recursive because instance() keeps this locked while readPropertyList runs, so a nested
// instance() call from that set-up on the same thread locks it again instead of deadlocking.
std::recursive_mutex& settingsLock() {
    static std::recursive_mutex m;
    return m;
}

// A function-local static, built on first use, so it exists before any caller reaches it; it owns
// the one instance, and resetForTests empties it.
std::unique_ptr<VelkoraAppSettings>& settingsSlot() {
    static std::unique_ptr<VelkoraAppSettings> slot;
    return slot;
}

// Fetched fresh on every call, so a configuration newly stored in the session shows at once; it is
// null until one has been stored.
std::shared_ptr<VelkoraAppData> config() { return VelkoraSessionRecords::current().getAppData(); }

// Holds the shared configuration only for the length of the read. The default fallback T{} gives
// an empty optional, 0, false or an empty vector; distanceUnits, for example, then sees 0 and
// answers "mi".
template <typename T, typename F>
T fromConfig(F read, T fallback = T{}) {
    auto data = config();
    return data ? read(*data) : fallback;
}

}  // namespace

VelkoraAppSettings::VelkoraAppSettings() = default;

VelkoraAppSettings& VelkoraAppSettings::instance() {
    std::lock_guard lock(settingsLock());
    auto& slot = settingsSlot();
    if (!slot) {
        // Recorded before the set-up so that what the set-up calls reaches this instance.
        slot.reset(new VelkoraAppSettings());
        slot->readPropertyList();
    }
    return *slot;
}

void VelkoraAppSettings::resetForTests() {
    std::lock_guard lock(settingsLock());
    settingsSlot().reset();
}

void VelkoraAppSettings::readPropertyList() {
    const Value& info = foundation::Bundle::main().infoDictionary();
    const Value& iconFiles = info["CFBundleIconFiles"];
    if (const foundation::Array* icons = iconFiles.asArray()) {
        for (const Value& name : *icons) {
            const std::string* text = name.asString();
            if (text && text->find("@2x") != std::string::npos) appLogo_ = ui::Image::named(*text);
        }
        if (!appLogo_ && !icons->empty())
            if (const std::string* first = icons->front().asString()) appLogo_ = ui::Image::named(*first);
    }
    if (!appLogo_) {
        const Value& primary = info["CFBundleIcons"]["CFBundlePrimaryIcon"]["CFBundleIconFiles"];
        if (const std::string* first = primary.at(0).asString()) appLogo_ = ui::Image::named(*first);
    }
    // A missing key reads as false.
    isUIViewControllerBaseStatusBarAppearance_ = info["UIViewControllerBasedStatusBarAppearance"].boolOr(false);
    retreiveFBAppIdFromPlist();
}

// Only the first scheme of the first URL type is looked at: "fb123" gives "123", and anything not
// starting with "fb" clears the id.
void VelkoraAppSettings::retreiveFBAppIdFromPlist() {
    const Value& types = foundation::Bundle::main().infoDictionary()["CFBundleURLTypes"];
    const std::string* scheme = types.at(0)["CFBundleURLSchemes"].at(0).asString();
    if (scheme && scheme->starts_with("fb")) {
        fbAppId_ = scheme->substr(2);
        foundation::Log::line("Velkora - fbAppId = %@", *fbAppId_);
    } else {
        foundation::Log::line("Velkora - Cannot find fbAppId in plist");
        fbAppId_.reset();
    }
}

// Each macro defines one static accessor that returns the configuration's field, or the empty or
// zero value while none is held. The public name may differ from the field:
// facebookInvitePictureLink reads facebookInvitePicture, and menuOpensToRight reads opensRight.
#define VELKORA_CONFIG_TEXT(method, field) \
    VelkoraAppSettings::OptString VelkoraAppSettings::method() { return fromConfig<OptString>([](const VelkoraAppData& d) { return d.field(); }); }
#define VELKORA_CONFIG_VALUE(type, method, field) \
    type VelkoraAppSettings::method() { return fromConfig<type>([](const VelkoraAppData& d) { return d.field(); }); }

VELKORA_CONFIG_TEXT(theme, theme)
VELKORA_CONFIG_TEXT(appName, appName)
VELKORA_CONFIG_TEXT(smsText, smsText)
VELKORA_CONFIG_TEXT(twitterAppAccount, twitterAppAccount)
VELKORA_CONFIG_TEXT(mailInviteText, mailInviteText)
VELKORA_CONFIG_TEXT(mailInviteSubject, mailInviteSubject)
VELKORA_CONFIG_TEXT(facebookInviteTitle, facebookInviteTitle)
VELKORA_CONFIG_TEXT(facebookInviteTitleLink, facebookInviteTitleLink)
VELKORA_CONFIG_TEXT(facebookInviteCaption, facebookInviteCaption)
VELKORA_CONFIG_TEXT(facebookInviteDescription, facebookInviteDescription)
VELKORA_CONFIG_TEXT(facebookInvitePictureLink, facebookInvitePicture)
VELKORA_CONFIG_TEXT(twitterInviteLink, twitterInviteLink)
VELKORA_CONFIG_TEXT(twitterInviteDescription, twitterInviteDescription)
VELKORA_CONFIG_TEXT(rateUrl, rateUrl)
VELKORA_CONFIG_VALUE(int32_t, welcomePopupMode, welcomePopupMode)
VELKORA_CONFIG_VALUE(float, welcomePopupDelay, welcomePopupDelay)
VELKORA_CONFIG_VALUE(float, welcomePopupDuration, welcomePopupDuration)
VELKORA_CONFIG_VALUE(int32_t, welcomePopupType, welcomePopupType)
VELKORA_CONFIG_VALUE(int32_t, actionOnIncomingMessage, actionOnIncomingMessage)
VELKORA_CONFIG_VALUE(bool, allowOnIpad, allowOnIpad)
VELKORA_CONFIG_VALUE(bool, displayAge, displayAge)
VELKORA_CONFIG_VALUE(bool, disableVelkora, disableVelkora)
VELKORA_CONFIG_VALUE(int32_t, changeNumber, changeNumber)
VELKORA_CONFIG_VALUE(bool, menuOpensToRight, opensRight)
#undef VELKORA_CONFIG_TEXT
#undef VELKORA_CONFIG_VALUE

std::shared_ptr<ui::Image> VelkoraAppSettings::appLogo() { return instance().appLogo_; }
// Goes through appLogo() and so through instance(); the first call therefore reads the information
// dictionary.
std::shared_ptr<ui::Image> VelkoraAppSettings::appLogoOrKitMark() {
    if (auto logo = appLogo()) return logo;
    return ui::Image::named("VelImg_SmileyIcon");
}
// Only what setAppId stored; nothing in the one-time set-up fills it.
VelkoraAppSettings::OptString VelkoraAppSettings::appId() { return instance().appId_; }
VelkoraAppSettings::OptString VelkoraAppSettings::facebookAppId() { return instance().fbAppId_; }

// Only 1 means kilometres; every other value, including the 0 seen before any configuration
// arrives, gives "mi".
std::string VelkoraAppSettings::distanceUnits() {
    return fromConfig<int32_t>([](const VelkoraAppData& d) { return d.distanceUnits(); }) == 1 ? "km" : "mi";
}

// For 3200 metres this gives 3.2 in km and 2 in mi.
float VelkoraAppSettings::distanceInUnits(float metres) {
    bool km = fromConfig<int32_t>([](const VelkoraAppData& d) { return d.distanceUnits(); }) == 1;
    // 1600, not 1609.344: the figure users have always been shown.
    return km ? metres / 1000.0f : metres / 1600.0f;
}

// Reads the session's test mode, not the configuration's displayTestUsers field.
bool VelkoraAppSettings::displayTestUsers() { return VelkoraSessionRecords::current().testMode(); }

std::vector<std::shared_ptr<VelkoraAppFeatures>> VelkoraAppSettings::appFeatures() {
    return fromConfig<std::vector<std::shared_ptr<VelkoraAppFeatures>>>([](const VelkoraAppData& d) { return d.appFeatures(); });
}

ui::Color VelkoraAppSettings::leadingColor() {
    // Before the application's data came, the kit's own blue: bars drawn black then read as a fault. Once it
    // came, its colour as it stands, black included: an application may well have chosen black bars.
    constexpr int32_t kKitLeadingColor = 0x1F6FC5;
    // The top byte is ignored and alpha is always 1. For 0x1F6FC5 the channels are 31, 111 and 197
    // out of 255, about 0.12, 0.44 and 0.77.
    auto packed = static_cast<uint32_t>(
        fromConfig<int32_t>([](const VelkoraAppData& d) { return d.leadingColor(); }, kKitLeadingColor));
    return ui::Color::rgba(((packed >> 16) & 0xff) / 255.0, ((packed >> 8) & 0xff) / 255.0, (packed & 0xff) / 255.0, 1.0);
}

void VelkoraAppSettings::setLeadingColor(ui::Label& label) {
    label.setTextColor(leadingColorReadableOn(lightTextGround()));
}

ui::Color VelkoraAppSettings::lightTextGround() { return ui::Color::fromHex("#ECEDF0"); }

// Linearises each channel and weights it by how bright it looks: white gives 1 and black gives 0.
double VelkoraAppSettings::relativeLuminance(const ui::Color& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// The 0.05 offset keeps black from dividing by zero: white against black gives 1.05 / 0.05 = 21.
double VelkoraAppSettings::contrastRatio(const ui::Color& a, const ui::Color& b) {
    const double la = relativeLuminance(a) + 0.05, lb = relativeLuminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

// The kit blue on the light ground reaches only about 4.3:1, so it is deepened a few percent
// before it passes. The 0.18 split keeps the end of the mix readable: black on a background just
// above it gives 0.23 / 0.05 = 4.6.
ui::Color VelkoraAppSettings::leadingColorReadableOn(const ui::Color& background) {
    const ui::Color leading = leadingColor();
    const double toward = relativeLuminance(background) > 0.18 ? 0.0 : 1.0;
    // Mixes 1% further toward the target on each step. Step 0 is the leading colour itself, so a
    // colour that already reads comes back unchanged.
    for (int step = 0; step <= 100; ++step) {
        const double t = step / 100.0;
        auto mix = [&](double v) { return v + (toward - v) * t; };
        const ui::Color c = ui::Color::rgba(mix(leading.r), mix(leading.g), mix(leading.b));
        if (contrastRatio(c, background) >= 4.5) return c;
    }
    return toward == 0.0 ? ui::Color::black() : ui::Color::whiteColor();
}

}  // namespace velkora
