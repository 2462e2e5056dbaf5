// What the account screens share: texts from the strings table, the tablet's interface files, the one
// OK popup, the spinner of a running attempt, the fields' left labels, the main button moved into the
// host's navigation bar, and the rules every form checks (a blank name, a password's length).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Geometry.h"

namespace velkora {

namespace ui {
class Button;
class ScrollView;
class TextField;
class View;
} // namespace ui
class VelkoraDefaultOKPopupView;
class VelkoraGeneralFeatureViewController;

namespace account {

std::string localized(const std::string& key);
// The interface file's name, with the "iPad_" prefix on a tablet.
std::string interfaceName(const std::string& base);
// An OK popup with the titled message, shown over the key window and belonging to `owner`, the view of the
// screen it speaks for: the screen taken away takes the popup with it. Without an owner it belongs to no
// screen, for a message that outlives the screen that leaves as it shows it.
std::shared_ptr<VelkoraDefaultOKPopupView> showOKPopup(ui::View* owner, const std::string& titleKey,
                                                       const std::string& messageKey);
// The message for a request that failed: a lost network says so (trying again once it is back helps);
// anything else is told by `otherwise`.
std::string failureMessageKey(const foundation::ErrorPtr& error, const std::string& otherwise);
// A Facebook (method 2) or Twitter (method 3) connect that something working for a screen started, and
// that failed, says why over that screen (`owner`, its view or one inside it). No error is the person's
// own answer (No to taking the identity from another account) and says nothing; nor does a screen that is
// no longer on show, whose person has moved on.
void tellConnectFailed(const std::weak_ptr<ui::View>& owner, int32_t method, const foundation::ErrorPtr& error);

// A name of blanks is no name: the account would be anonymous everywhere.
bool isBlankName(const std::string& name);
// At least six characters, counted as UTF-16 units.
bool isPasswordLongEnough(const std::string& password);

// A started spinner, hidden when stopped, added to the view at the centre given (the view's own centre
// when none).
std::shared_ptr<ui::ActivityIndicatorView> startIndicator(ui::View& view, ui::ActivityIndicatorViewStyle style,
                                                          std::optional<ui::Point> centre = std::nullopt);
// A rounded border, and a fixed label on the left: 80 points wide, 10 less high than the field.
void decorateField(ui::TextField& field, const std::string& leftText);
// With the top panel hidden the screen's main button becomes the navigation item's right button (its
// constraints leave the top panel first on a system older than 7.0).
void moveMainButtonIfPanelHidden(VelkoraGeneralFeatureViewController& screen,
                                 const std::shared_ptr<ui::Button>& button);
// With the keyboard up: the form's button too, wherever the focused field (its frame in the scroll view's
// content) and the button fit together in the part of the scroll view the keyboard leaves (`shown`
// high), so the person can send the form without putting the keyboard away; the field wins when both
// do not fit.
void bringFieldAndButtonIntoView(ui::ScrollView& scroll, double shown, const ui::Rect& fieldInContent,
                                 const ui::View* button);
// Hands the screen its opener's container and pushes it, animated, on the opener's stack.
void pushScreen(VelkoraGeneralFeatureViewController& opener,
                const std::shared_ptr<VelkoraGeneralFeatureViewController>& screen);

// The classes the account interface files name, made known to the interface loader once.
void registerAccountInterfaceClasses();

} // namespace account
} // namespace velkora
