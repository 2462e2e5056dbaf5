// The read-only front through which screens ask for the application's settings: most answers come from
// the configuration the service sent, a few from the host's information dictionary, read once.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace velkora {

namespace ui {
class Image;
class Label;
}
class VelkoraAppFeatures;

class VelkoraAppSettings {
public:
    static VelkoraAppSettings& instance();

    using OptString = std::optional<std::string>;

    static OptString theme();
    static OptString appName();
    static std::shared_ptr<ui::Image> appLogo();
    // What stands for the application (beside its name, for its team): its icon, or the kit's own mark
    // where the host gives none.
    static std::shared_ptr<ui::Image> appLogoOrKitMark();
    static OptString appId();
    static OptString smsText();
    static OptString twitterAppAccount();
    static OptString mailInviteText();
    static OptString mailInviteSubject();
    static OptString facebookAppId();
    static OptString facebookInviteTitle();
    static OptString facebookInviteTitleLink();
    static OptString facebookInviteCaption();
    static OptString facebookInviteDescription();
    static OptString facebookInvitePictureLink();
    static OptString twitterInviteLink();
    static OptString twitterInviteDescription();
    static std::string distanceUnits();
    static float distanceInUnits(float metres);
    static int32_t welcomePopupMode();
    static float welcomePopupDelay();
    static float welcomePopupDuration();
    static int32_t welcomePopupType();
    static int32_t actionOnIncomingMessage();
    static bool displayTestUsers();
    static bool allowOnIpad();
    static bool displayAge();
    static bool disableVelkora();
    static OptString rateUrl();
    static int32_t changeNumber();
    static std::vector<std::shared_ptr<VelkoraAppFeatures>> appFeatures();
    static ui::Color leadingColor();
    // Text in the leading colour on the kit's light rows, boxes and headers (readable there, see below).
    static void setLeadingColor(ui::Label& label);
    // The palest grey the kit lays text on (rows, comment boxes, the profile's header): a colour that reads
    // on it reads on white too.
    static ui::Color lightTextGround();
    // The leading colour for text on a background: itself where it reads (4.5:1), else its own hue
    // deepened (lightened on a dark background) until it does, so a light brand colour never leaves
    // text unreadable.
    static ui::Color leadingColorReadableOn(const ui::Color& background);
    // The luminance and contrast ratio of the readability guidelines (alpha ignored): 1 for equal colours, up
    // to 21 for black on white.
    static double relativeLuminance(const ui::Color& c);
    static double contrastRatio(const ui::Color& a, const ui::Color& b);
    static bool menuOpensToRight();

    void setAppId(OptString id) { appId_ = std::move(id); }
    const OptString& fbAppId() const { return fbAppId_; }
    bool isUIViewControllerBaseStatusBarAppearance() const { return isUIViewControllerBaseStatusBarAppearance_; }
    void retreiveFBAppIdFromPlist();

    // Reads the host's information dictionary again, for tests that change it.
    static void resetForTests();

private:
    VelkoraAppSettings();
    void readPropertyList();

    std::shared_ptr<ui::Image> appLogo_;
    OptString fbAppId_;
    OptString appId_;
    bool isUIViewControllerBaseStatusBarAppearance_ = false;
};

}  // namespace velkora
