/*
 * Free helpers the account screens call. They cover texts from the main bundle's strings table,
 * tablet interface names, OK popups, the choice of a failure message from an error chain, the name
 * and password rules, spinners, labelled fields, moving the main button into the bar, pushing
 * screens, registering interface classes, and scrolling a form above the keyboard. None of them
 * keeps state of its own: each works only on its arguments and on the platform's shared objects.
 */
#include "shell/VelkoraAccountScreenSupport.h"

#include <algorithm>

#include "data/VelkoraUserInternal.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Utf16.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerClientAgent.h"
#include "shell/VelkoraAttributedLabel.h"
#include "shell/VelkoraDefaultOKPopupView.h"
#include "shell/VelkoraGeneralFeatureViewController.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraWidgetClasses.h"

namespace velkora::account {

using foundation::Log;

std::string localized(const std::string& key) {
    return foundation::Bundle::main().localizedString(key);
}

std::string interfaceName(const std::string& base) {
    // For example, "Login" becomes "iPad_Login" on a tablet and stays "Login" on a phone.
    return ui::Device::current().isPad() ? "iPad_" + base : base;
}

std::shared_ptr<VelkoraDefaultOKPopupView> showOKPopup(ui::View* owner, const std::string& titleKey,
                                                       const std::string& messageKey) {
    // The labels are filled only when the interface file supplied them.
    auto popup = VelkoraDefaultOKPopupView::initFromNib(localized("velkora_text_ok_button"));
    if (popup->titleLabel()) popup->titleLabel()->setText(localized(titleKey));
    if (popup->messageLable()) popup->messageLable()->setText(localized(messageKey));
    if (owner)
        popup->showInWindowFor(owner);
    else
        popup->showInView(ui::Application::instance().keyWindow());
    return popup;
}

std::string failureMessageKey(const foundation::ErrorPtr& error, const std::string& otherwise) {
    // The request may have reached the service: "nothing was sent" would be untrue.
    if (VelkoraServerClientAgent::answerWasLost(error)) return "velkora_text_account_unknown_message";
    // Walks the chain of underlying errors, so a URL connection error wrapped inside another error
    // still gives the no-network message.
    for (auto e = error; e; e = e->underlying)
        if (e->domain == foundation::kUrlConnectionErrorDomain) return "velkora_text_account_no_network_message";
    return otherwise;
}

void tellConnectFailed(const std::weak_ptr<ui::View>& owner, int32_t method, const foundation::ErrorPtr& error) {
    if (!error) return;
    auto view = owner.lock();
    // Either the view is gone (the weak pointer is empty) or it is in no window, so it is no
    // longer on show.
    if (!view || !view->window()) return;
    // Method 3 gives the Twitter title; any other value gives the Facebook one.
    showOKPopup(view.get(), method == 3 ? "velkora_text_twitter_connect_title" : "velkora_text_facebook_connect_title",
                // Asking again is safe: the service answers a second connect of one identity as the first.
                VelkoraServerClientAgent::answerWasLost(error) ? "velkora_text_connect_unknown_message"
                                                               : failureMessageKey(error, "velkora_text_request_failed_message"));
}

bool isBlankName(const std::string& name) {
    // The same rule that makes a user anonymous, so that no name passes here and is nobody there.
    VelkoraUserInternal probe;
    // The name goes in as the first name with an empty last name, so the given string alone
    // decides.
    probe.setFirstName(name);
    probe.setLastName(std::string());
    return probe.isAnonymous();
}

bool isPasswordLongEnough(const std::string& password) {
    // Counted in UTF-16 units, so a character outside the basic plane counts twice: "abcd"
    // followed by one emoji is 6 and passes.
    return ui::utf16::length(password) >= 6;
}

std::shared_ptr<ui::ActivityIndicatorView> startIndicator(ui::View& view, ui::ActivityIndicatorViewStyle style,
                                                          std::optional<ui::Point> centre) {
    auto indicator = ui::ActivityIndicatorView::create(style);
    // The default is the middle of `bounds`, not of `frame`, because the spinner's centre is read
    // in the coordinates of `view`, its new superview.
    indicator->setCenter(centre.value_or(ui::Point{view.bounds().midX(), view.bounds().midY()}));
    // With this set, a caller stopping the spinner is all it takes to hide it.
    indicator->setHidesWhenStopped(true);
    indicator->startAnimating();
    view.addSubview(indicator);
    return indicator;
}

void decorateField(ui::TextField& field, const std::string& leftText) {
    field.setBorderStyle(ui::TextBorderStyle::RoundedRect);
    const ui::Rect frame = field.frame();
    // Every form's labels start on one margin, 8 points inside the border: centred, a short "Email" and a
    // long "Password" started at different places.
    constexpr double kInset = 8;
    // The holder is 88 points wide (the 80-point label plus the 8-point inset). For a field 40
    // high it is 88×30.
    auto holder = ui::View::create({0, 0, 80 + kInset, frame.height() - 10});
    // Given the field's colour, so the holder and label do not show as a block of another colour.
    holder->setBackgroundColor(field.backgroundColor());
    auto label = ui::Label::create({kInset, 0, 80, frame.height() - 10});
    label->setText(leftText);
    label->setBackgroundColor(field.backgroundColor());
    label->setFont(ui::Font::systemFont(14));
    label->setTextColor(ui::Color::fromHex("#50555C"));
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    holder->addSubview(label);
    field.setLeftView(holder);
    // Always, so the label shows both while editing and while the field is empty.
    field.setLeftViewMode(ui::TextFieldViewMode::Always);
}

void moveMainButtonIfPanelHidden(VelkoraGeneralFeatureViewController& screen,
                                 const std::shared_ptr<ui::Button>& button) {
    auto container = screen.featureTabDelegate();
    // Nothing moves without a container, while the top panel shows, or without a button.
    if (!container || !container->isTopPanelHidden() || !button) return;
    if (ui::Device::current().compareSystemVersion("7.0") < 0)
        VelkoraGeneralFeatureViewController::removeConstraintsForView(button.get(), screen.topPanelView().get());
    button->removeFromSuperview();
    // The button comes out of its old superview, and its frame rather than its old constraints
    // places it as the bar item's custom view.
    button->setTranslatesAutoresizingMaskIntoConstraints(true);
    screen.navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(button));
}

void pushScreen(VelkoraGeneralFeatureViewController& opener,
                const std::shared_ptr<VelkoraGeneralFeatureViewController>& screen) {
    if (!screen) return;
    // The container is handed over before the push, so the new screen already has it when it is
    // shown.
    screen->setFeatureTabDelegate(opener.featureTabDelegate());
    ui::NavigationController* nav = opener.navigationController();
    // A screen in no navigation controller only logs; the new screen is dropped unshown.
    if (!nav) {
        Log::line("Velkora (W) - the screen %@ is on no navigation stack; %@ is not shown", opener.className(),
                  screen->className());
        return;
    }
    nav->pushViewController(screen, true);
}

void registerAccountInterfaceClasses() {
    registerVelkoraWidgetClasses();
    auto& loader = ui::InterfaceLoader::instance();
    // Each class is registered only when the loader does not know the name, so a class registered
    // elsewhere under that name stays.
    if (!loader.hasClass("VelkoraAttributedLabel")) VelkoraAttributedLabel::registerClass();
    if (!loader.hasClass("VelkoraLazyImageView")) VelkoraLazyImageView::registerClass();
    if (!loader.hasClass("ScrollView")) loader.registerClass<ui::ScrollView>("ScrollView");
    if (!loader.hasClass("TextField")) loader.registerClass<ui::TextField>("TextField");
}

void bringFieldAndButtonIntoView(ui::ScrollView& scroll, double shown, const ui::Rect& fieldInContent,
                                 const ui::View* button) {
    double top = fieldInContent.minY(), bottom = fieldInContent.maxY();
    // The button comes with the field where both fit above the keyboard; else the field comes alone (a
    // phone on its side leaves room for little more than the field).
    if (button && button->superview() && !button->isHidden()) {
        // The button's frame is converted into the scroll view's own coordinates, the content
        // coordinates `fieldInContent` uses.
        const ui::Rect b = button->superview()->convertRectToView(button->frame(), &scroll);
        const double withTop = std::min(top, b.minY()), withBottom = std::max(bottom, b.maxY());
        // For example, a field at 300–340 and a button at 360–404 span 104. With 200 shown, both
        // come into view; with 90 shown, the field comes alone.
        if (withBottom - withTop <= shown) top = withTop, bottom = withBottom;
    }
    double y = scroll.contentOffset().y;
    // Scroll down just enough for the bottom, then up for the top. The top is set last and so wins
    // when the span is taller than `shown`. For example, with an offset of 100, 200 shown and a
    // bottom of 404, y becomes 204, and a top of 300 leaves it there.
    if (bottom > y + shown) y = bottom - shown;
    if (top < y) y = top;
    // Kept inside the scroll range, and animated only when the offset actually changes.
    y = std::clamp(y, scroll.minContentOffset().y, scroll.maxContentOffset().y);
    if (y != scroll.contentOffset().y) scroll.setContentOffset({scroll.contentOffset().x, y}, true);
}

} // namespace velkora::account
