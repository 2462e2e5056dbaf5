// What the promoted-application views share: their classes made known to the interface loader, the
// application data's settings, and the deal texts every view shows the same way.
#pragma once

#include <memory>
#include <string>

#include "data/VelkoraAppDeal.h"

namespace velkora {

class VelkoraAppData;
class VelkoraLazyImageView;

namespace ui {
class Label;
}

// The ads views' classes by the names interface files use (once; later calls do nothing).
void registerAdsClasses();

// The application data as it is now (settings are read on every use, never kept); null before any.
std::shared_ptr<VelkoraAppData> adsAppData();

// A deal names itself in reports by its id, or by its name when it is a deal of the ad exchange (id 0).
std::string dealIdText(const VelkoraAppDeal& deal);

// The localised free text, or the deal's price.
std::string dealPriceText(const VelkoraAppDeal& deal);

// The icon placeholder, then the deal's picture through the disk cache when it has one.
void showAppIcon(VelkoraLazyImageView& view, const OptionalText& icon);

// The name in the application's leading colour.
void showAppName(ui::Label& label, const OptionalText& name);

// ---- whether a pop-in ad may come on screen now

// How long after a finger last touched the screen a pop-in ad holds back, and how long one that has just
// come lets taps through to what lies under it: a tap aimed at a control never lands on an ad instead.
inline constexpr double kAdTouchMoment = 0.6;

enum class AdMoment {
    Show,
    // A finger is on the screen or has just left it: ask again in a moment.
    Wait,
    // Switched off, not configured, or the person is using what it would cover: not this time.
    Never,
};

// The one place that decides, at the very moment a pop-in ad would come on screen (a tick, a page that has
// arrived, a deal that turns), whether it may: switched on by the host and by the configuration for its
// kind (`fullView`: the interstitial), no field being edited, no system picker on show, no finger on the
// screen a moment ago. Where it stands, clear of the bars and of the host's sidebar button, is the
// banner's own placing.
AdMoment popInAdMoment(bool fullView, bool disabled);
// The configuration, as it is now, places a pop-in ad of this kind.
bool popInAdConfigured(bool fullView);
// A field is being edited (the keyboard is up) or a system picker is on show.
bool screenInUseForAds();
// A finger is on the screen, or left it less than a moment ago.
bool touchedAMomentAgo();

} // namespace velkora
