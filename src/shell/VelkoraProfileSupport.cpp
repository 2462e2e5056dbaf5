/*
 * Helpers the people screens share. Strings come from the main bundle, with at most one "%@"
 * filled in. The viewer's state comes from the agent singleton. Every user photo goes through
 * showUserPhoto, which crops, shows the placeholder and then asks for a photo sized to the view.
 * registerPeopleViewClasses may be called repeatedly.
 */
#include "shell/VelkoraProfileSupport.h"

#include "data/VelkoraUserInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Image.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "session/VelkoraAgentInternal.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraUserListCell.h"
#include "shell/VelkoraWidgetClasses.h"

namespace velkora::profiles {

std::string text(const std::string& key) {
    return foundation::Bundle::main().localizedString(key);
}

std::string nameOrGuest(const std::string& name) {
    return name.empty() ? text("velkora_text_guest_name_label") : name;
}

std::string textWith(const std::string& key, const std::string& argument) {
    std::string format = text(key);
    // Only the first "%@" is replaced, and the result is not searched again, so an argument
    // holding "%@" stays as it is; a text without the mark comes back unchanged. Example: "A %@ B"
    // with "x" gives "A x B".
    auto at = format.find("%@");
    if (at != std::string::npos) format.replace(at, 2, argument);
    return format;
}

std::string signoutQuestion(const std::string& service) {
    return textWith("velkora_text_social_network_sign_out_message",
                    service == "Email" ? text("velkora_text_email_account_word") : service);
}

bool viewerIsAnonymous() {
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    // A missing user counts as anonymous, so a viewer not yet known is treated like a guest.
    return !me || me->isAnonymous();
}

int32_t localUserInfoSource() {
    auto info = VelkoraAgentInternal::instance().userInfo();
    // 0 when the agent has no local record; userHasPhoto hands whatever comes back to hasPhoto.
    return info ? info->userInfoSource() : 0;
}

bool userHasPhoto(const VelkoraUserInternal& user) {
    return user.hasPhoto(localUserInfoSource());
}

std::shared_ptr<ui::Image> placeholderPhoto() {
    return ui::Image::named("VelImg_UserThumbMediumNon.png");
}

void cropAsUserPhoto(ui::View& view) {
    view.setContentMode(ui::ContentMode::ScaleAspectFill);
    view.setClipsToBounds(true);
}

void showUserPhoto(VelkoraLazyImageView& view, const VelkoraUserPtr& user) {
    cropAsUserPhoto(view);
    // The placeholder goes up before any check, so whatever the view showed earlier is replaced
    // even when no photo follows.
    view.setImage(placeholderPhoto());
    if (!user || !userHasPhoto(*user)) return;
    // Pixel size rather than point size, so the requested photo matches the screen's density.
    const ui::Size pixels = view.getSizeInPixels();
    if (auto url = user->getSizedPhotoUrl(static_cast<float>(pixels.width), static_cast<float>(pixels.height)))
        view.getImage(*url);
}

void registerPeopleViewClasses() {
    registerVelkoraWidgetClasses();
    VelkoraLazyImageView::registerClass();
    auto& loader = ui::InterfaceLoader::instance();
    if (!loader.hasClass("TableView")) loader.registerClass("TableView", [] { return ui::TableView::create(); });
    if (!loader.hasClass("ScrollView")) loader.registerClass("ScrollView", [] { return ui::ScrollView::create(); });
    if (!loader.hasClass("TextField")) loader.registerClass("TextField", [] { return ui::TextField::create(); });
    if (!loader.hasClass("TextView")) loader.registerClass("TextView", [] { return ui::TextView::create(); });
    // The cell is registered just before the font property, so once the cell exists both are in
    // place and a repeated call stops here.
    if (loader.hasClass("VelkoraUserListCell")) return;
    loader.registerClass("VelkoraUserListCell", [] { return std::make_shared<VelkoraUserListCell>(); });
    // The bio editor's file gives its text view a font: a size, or {"size": n, "bold": true}.
    loader.registerProperty("font", [](ui::View& view, const foundation::Value& value) {
        using Result = ui::InterfaceLoader::PropertyResult;
        auto* text = dynamic_cast<ui::TextView*>(&view);
        if (!text) return Result::NotApplicable;
        const foundation::Value& sizeValue = value.isDictionary() ? value["size"] : value;
        const double size = sizeValue.doubleOr(0);
        // A missing or non-numeric size reads as 0 and is refused, as is anything above 200. For
        // example, 14 or {"size": 14, "bold": true} apply, while 0 or 250 give BadValue.
        if (size <= 0 || size > 200) return Result::BadValue;
        const bool bold = value.isDictionary() && value["bold"].boolOr(false);
        text->setFont(bold ? ui::Font::boldSystemFont(size) : ui::Font::systemFont(size));
        return Result::Applied;
    });
}

} // namespace velkora::profiles
