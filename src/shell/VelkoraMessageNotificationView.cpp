#include "shell/VelkoraMessageNotificationView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "data/VelkoraAppSettings.h"
#include "data/VelkoraMessageInternal.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUserInternal.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Utf16.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"
#include "session/VelkoraAccountWatch.h"
#include "session/VelkoraAgentInternal.h"
#include "shell/VelkoraActivationGesturesHandler.h"
#include "shell/VelkoraAlertWindow.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraPanelView.h"
#include "shell/VelkoraSidebarClasses.h"
#include "shell/VelkoraViewController.h"

namespace velkora {

std::shared_ptr<VelkoraMessageNotificationView>
VelkoraMessageNotificationView::initFromNib(const std::shared_ptr<VelkoraMessageInternal>& message) {
    registerSidebarClasses();
    auto banner = std::make_shared<VelkoraMessageNotificationView>();
    if (ui::InterfaceLoader::instance().loadNibNamed(kInterface, banner.get()).empty() || !banner->topLevelView_)
        return nullptr;
    banner->setFrame(banner->topLevelView_->frame());
    auto sender = message ? message->sender() : nullptr;
    if (banner->nameLabel_) banner->nameLabel_->setText(VelkoraUserDetailsDisplayer::nameWithInitial(sender.get()));
    if (banner->messageLabel_ && message) {
        auto type = message->contentType().value_or("");
        std::string line;
        if (type == "sticker")
            line = foundation::Bundle::main().localizedString("velkora_text_notification_sticker_message");
        else if (type == "image")
            line = foundation::Bundle::main().localizedString("velkora_text_notification_image_message");
        else
            line = message->message().value_or("");
        banner->messageLabel_->setText(line);
        banner->fitMessageLines();
    }
    if (auto& picture = banner->userImageView_) {
        picture->layer().setCornerRadius(5.0);
        picture->layer().setMasksToBounds(true);
        profiles::cropAsUserPhoto(*picture);
        picture->setImage(ui::Image::named("VelImg_UserThumbMediumNon.png"));
        auto info = VelkoraAgentInternal::instance().userInfo();
        if (sender && sender->hasPhoto(info ? info->userInfoSource() : 0)) {
            auto pixels = picture->getSizeInPixels();
            if (auto url = sender->getSizedPhotoUrl(float(pixels.width), float(pixels.height)); url && !url->empty())
                picture->getImage(*url);
        }
    }
    banner->topLevelView_->setFrame({{0, 0}, banner->topLevelView_->frame().size});
    banner->addSubview(banner->topLevelView_);
    banner->alertWindow_ = ui::Window::create(banner->topLevelView_->frame());
    banner->alertWindow_->addSubview(banner);
    banner->alertWindow_->setWindowLevel(ui::WindowLevel::StatusBar);
    return banner;
}

VelkoraMessageNotificationView::~VelkoraMessageNotificationView() = default;

// A message longer than a line takes a second line before it is cut, and is cut after a whole word: the
// name and the two lines share the banner's height, centred in it as the one line was.
void VelkoraMessageNotificationView::fitMessageLines() {
    auto& message = messageLabel_;
    if (!message || message->text().empty() || !message->font()) return;
    const ui::Font& font = *message->font();
    const double width = message->frame().width();
    ui::TextLayoutOptions options;
    options.width = width;
    options.defaultFont = font;
    options.lineBreakMode = ui::LineBreakMode::WordWrap;
    // Fitted again when the banner's width changes: from the whole message, not the one cut for the former width.
    if (!wholeMessage_) wholeMessage_ = message->text();
    const std::string whole = *wholeMessage_;
    if (ui::TextLayout(whole, font, options).lines().size() <= 1) {
        message->setText(whole);
        return;
    }

    std::string shown = whole;
    auto lineCount = [&](const std::string& text) { return ui::TextLayout(text, font, options).lines().size(); };
    if (lineCount(whole) > kMessageLines) {
        // What two lines hold, then back a word at a time until the words and the ellipsis fit.
        ui::TextLayoutOptions cut = options;
        cut.numberOfLines = kMessageLines;
        cut.lineBreakMode = ui::LineBreakMode::TruncateTail;
        ui::TextLayout twoLines(whole, font, cut);
        size_t end = twoLines.lines().empty() ? 0 : twoLines.lines().back().range.end();
        std::string head = ui::utf16::prefix(whole, end);
        shown.clear();
        // The second line may end on a whole word already.
        const bool wordEnds = head.size() < whole.size() && std::isspace(static_cast<unsigned char>(whole[head.size()]));
        if (wordEnds) head += ' ';
        while (!head.empty()) {
            const size_t space = head.find_last_of(" \t\n");
            if (space == std::string::npos) break;
            head.resize(space);
            while (!head.empty() && (head.back() == ' ' || head.back() == '\t' || head.back() == '\n')) head.pop_back();
            if (!head.empty() && lineCount(head + "\u2026") <= kMessageLines) {
                shown = head + "\u2026";
                break;
            }
        }
        // One word longer than both lines: cut inside it, as nothing better is left.
        if (shown.empty()) shown = whole;
    }
    message->setNumberOfLines(kMessageLines);
    message->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    message->setText(shown);

    const double lineHeight = std::ceil(font.lineHeight());
    const double messageHeight = lineHeight * kMessageLines;
    const double nameHeight = nameLabel_ ? nameLabel_->frame().height() : 0;
    const double bodyHeight = topLevelView_ ? topLevelView_->frame().height() : frame().height();
    const double top = std::max(0.0, std::floor((bodyHeight - nameHeight - messageHeight) / 2));
    if (nameLabel_) {
        const ui::Rect n = nameLabel_->frame();
        nameLabel_->setFrame({n.minX(), top, n.width(), nameHeight});
    }
    const ui::Rect m = message->frame();
    message->setFrame({m.minX(), top + nameHeight, m.width(), messageHeight});
}

void VelkoraMessageNotificationView::registerInterfaceBindings(ui::InterfaceBindings& bindings) {
    bindings.outlet("topLevelView", topLevelView_);
    bindings.outlet("nameLabel", nameLabel_);
    bindings.outlet("messageLabel", messageLabel_);
    bindings.outlet("userFrameView", userFrameView_);
    bindings.outlet("userImageView", userImageView_);
    bindings.action("closeNotificationTapped:", this, &VelkoraMessageNotificationView::closeNotificationTapped);
    bindings.action("messageTapped:", this, &VelkoraMessageNotificationView::messageTapped);
}

// The banner's window stands under the top bar (the status bar and a navigation bar, or a feature screen's
// top panel of the same height), never over it: banners stay until closed, and several come at once after a
// sign-in, so over the bar they would hide the Back button and take the taps meant for it.
namespace message_banner_detail {

// The lowest bottom of the bars heading a window: shown views that span its width from its top down to a
// bar's height (a navigation bar under the status bar, a screen's own top panel over it).
double lowestTopBarBottom(const ui::View& v, double windowWidth, double statusHeight, double bottom) {
    if (v.isHidden() || v.alpha() <= 0) return bottom;
    const ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
    // A view starting lower than the status bar holds no bar, nor do its subviews.
    if (r.minY() > statusHeight + 0.5) return bottom;
    const bool spansWidth = r.minX() <= 0.5 && r.maxX() >= windowWidth - 0.5;
    // A kit screen's own panel under a host's status strip reaches 64 points below it.
    const double barReach = statusHeight + VelkoraMessageNotificationView::kTopPanelHeight + 12;
    if (spansWidth && r.maxY() > statusHeight + 0.5 && r.maxY() <= barReach) bottom = std::max(bottom, r.maxY());
    for (const auto& sub : v.subviews())
        bottom = lowestTopBarBottom(*sub, windowWidth, statusHeight, bottom);
    return bottom;
}

// How far from the top edge the person sees (the device turned as it is held) a rect of the screen begins
// and ends.
std::pair<double, double> spanFromTop(const ui::Rect& r, int orientation) {
    const ui::Rect s = ui::Screen::main().bounds();
    switch (orientation) {
    case ui::InterfaceOrientationPortraitUpsideDown:
        return {s.maxY() - r.maxY(), s.maxY() - r.minY()};
    case ui::InterfaceOrientationLandscapeRight:
        return {s.maxX() - r.maxX(), s.maxX() - r.minX()};
    case ui::InterfaceOrientationLandscapeLeft:
        return {r.minX() - s.minX(), r.maxX() - s.minX()};
    default:
        return {r.minY() - s.minY(), r.maxY() - s.minY()};
    }
}

// Whether the edge `edge` points from the top the person sees runs through a shown line of text or a button.
bool edgeCutsTextOrButton(const ui::View& v, double edge, int orientation) {
    if (v.isHidden() || v.alpha() <= 0) return false;
    const auto* label = dynamic_cast<const ui::Label*>(&v);
    if ((label && !label->text().empty()) || dynamic_cast<const ui::Button*>(&v)) {
        const auto [from, to] = spanFromTop(v.convertRectToView(v.bounds(), nullptr), orientation);
        if (from < edge && to > edge) return true;
    }
    for (const auto& sub : v.subviews())
        if (edgeCutsTextOrButton(*sub, edge, orientation)) return true;
    return false;
}

} // namespace message_banner_detail

double VelkoraMessageNotificationView::topBarsBottom() {
    const ui::Rect status = ui::Application::instance().statusBarFrame();
    const double statusHeight = status.isEmpty() ? 0 : std::min(status.width(), status.height());
    // Under the bars the app's windows really show: a host without a bar would otherwise see a banner float
    // a bar's height below the status bar over an empty band. Windows above the app's own (the banners'
    // themselves) head nothing.
    bool anyShown = false;
    double bottom = statusHeight;
    for (const auto& window : ui::Application::instance().windows()) {
        if (!window || window->isHidden() || window->windowLevel() > ui::WindowLevel::Normal) continue;
        anyShown = true;
        bottom = message_banner_detail::lowestTopBarBottom(*window, window->bounds().width(), statusHeight, bottom);
    }
    return anyShown ? bottom : std::max(kTopPanelHeight, statusHeight + ui::NavigationController::kBarHeight);
}

double VelkoraMessageNotificationView::topOverSidebar(const VelkoraPanelView& panel, double height) {
    const auto& menu = panel.commandsTable();
    if (!menu || !menu->window()) return topBarsBottom();
    // The sidebar's header (who uses the app, their counts, the invitation to sign up) is what the person
    // opened the sidebar for and taps: the banner stands under it, over the menu's rows, which a close
    // leaves whole again. Neither of its edges runs through a row's text or a button: it goes down to
    // where both edges fall between them, as long as it still shows whole.
    const int o = ui::Application::instance().statusBarOrientation();
    const double top = message_banner_detail::spanFromTop(menu->convertRectToView(menu->bounds(), nullptr), o).first;
    const ui::Rect s = ui::Screen::main().bounds();
    const double length = ui::isPortraitOrientation(o) ? s.height() : s.width();
    for (double y = top; y + height <= length; y += 1)
        if (!message_banner_detail::edgeCutsTextOrButton(panel, y, o) &&
            !message_banner_detail::edgeCutsTextOrButton(panel, y + height, o))
            return y;
    return top;
}

void VelkoraMessageNotificationView::placeWindow(double top, std::optional<std::pair<double, double>> span) {
    if (!alertWindow_) return;
    const int o = ui::Application::instance().statusBarOrientation();
    const ui::Rect s = ui::Screen::main().bounds();
    const double whole = ui::isPortraitOrientation(o) ? s.width() : s.height();
    // Along the banner's width, in the turned screen's points: where it starts and how wide it is.
    const double start = span ? std::clamp(span->first, 0.0, whole) : 0;
    const double across = span ? std::clamp(span->second, 1.0, whole - start) : whole;
    const double h = topLevelView_ ? topLevelView_->frame().size.height : frame().size.height;
    const double along = start + across / 2;
    ui::Point centre;
    switch (o) {
    case ui::InterfaceOrientationPortraitUpsideDown:
        centre = {s.maxX() - along, s.maxY() - top - h / 2};
        break;
    case ui::InterfaceOrientationLandscapeRight:
        centre = {s.maxX() - top - h / 2, s.minY() + along};
        break;
    case ui::InterfaceOrientationLandscapeLeft:
        centre = {s.minX() + top + h / 2, s.maxY() - along};
        break;
    default:
        centre = {s.minX() + along, s.minY() + top + h / 2};
        break;
    }
    alertWindow_->setTransform(ui::AffineTransform::identity());
    alertWindow_->setBounds({0, 0, across, h});
    alertWindow_->setCenter(centre);
    alertWindow_->setTransform(ui::AffineTransform::rotation(rotationForStatusBarOrientation(o)));
    const double before = topLevelView_ ? topLevelView_->frame().width() : frame().width();
    setFrame({frame().origin, {across, h}});
    if (topLevelView_) topLevelView_->setFrame({{0, 0}, {across, h}});
    if (std::fabs(before - across) > 0.5) fitMessageLines();
}

// Over the open sidebar the banner is as wide as the part of the sidebar that shows, on its side: spanning the
// whole screen it ran past the sidebar's edge over the host's screen slid aside.
std::optional<std::pair<double, double>> VelkoraMessageNotificationView::sidebarSpan() {
    auto gestures = VelkoraActivationGesturesHandler::current();
    if (!gestures) return std::nullopt;
    const int o = ui::Application::instance().statusBarOrientation();
    const ui::Rect s = ui::Screen::main().bounds();
    const double whole = ui::isPortraitOrientation(o) ? s.width() : s.height();
    // A row's screen over the whole width leaves nothing of the host's screen in sight; otherwise the sidebar
    // shows the width it opens to, never that of an opening caught halfway.
    if (gestures->hideEntireOriginalApp()) return std::nullopt;
    const double shown = gestures->adjustMenuWidth();
    if (shown < 1 || shown >= whole) return std::nullopt;
    return std::make_pair(gestures->leftMenu() ? 0.0 : whole - shown, shown);
}

const VelkoraPanelView* VelkoraMessageNotificationView::openSidebar() {
    if (!VelkoraAgentInternal::instance().isPanelOpen()) return nullptr;
    auto sidebar = std::dynamic_pointer_cast<VelkoraViewController>(VelkoraAgentInternal::instance().velkoraVC());
    return sidebar ? sidebar->panelView().get() : nullptr;
}

void VelkoraMessageNotificationView::placeForWhatShows() {
    const double height = topLevelView_ ? topLevelView_->frame().size.height : frame().size.height;
    const VelkoraPanelView* panel = openSidebar();
    if (panel)
        placeWindow(topOverSidebar(*panel, height), sidebarSpan());
    else
        placeWindow(topBarsBottom());
}

void VelkoraMessageNotificationView::showInView(ui::View* /*view*/) {
    if (!alertWindow_) return;
    double height = topLevelView_ ? topLevelView_->frame().size.height : frame().size.height;
    placeForWhatShows();
    // A turn, the sidebar opening or closing, or a screen shown in its stack (a row's screen over the
    // menu, Back to the menu) while it shows places it again for what shows then: the turned screens lay
    // out first, so it is placed again once they have.
    std::weak_ptr<VelkoraMessageNotificationView> weak = sharedAs<VelkoraMessageNotificationView>();
    auto placeAgain = [weak](const foundation::Notification&) {
        if (auto self = weak.lock()) self->placeForWhatShows();
        foundation::RunLoop::main().post([weak] {
            if (auto self = weak.lock()) self->placeForWhatShows();
        });
    };
    orientationObserver_ = foundation::NotificationObserver(
        ui::kApplicationDidChangeStatusBarOrientationNotification, nullptr, placeAgain);
    sidebarShownObserver_ = foundation::NotificationObserver("VelkoraNotificationWasActivated", nullptr, placeAgain);
    sidebarHiddenObserver_ =
        foundation::NotificationObserver("VelkoraNotificationWasDeactivated", nullptr, placeAgain);
    stackShownObserver_ =
        foundation::NotificationObserver(ui::kNavigationControllerDidShowViewControllerNotification, nullptr, placeAgain);
    screenOverMenuObserver_ =
        foundation::NotificationObserver(VelkoraViewController::kScreenOverMenuNotification, nullptr, placeAgain);
    // It announces a message to the account signed in as it came, as long as the application announces
    // them: another account signing in or out, or a configuration that no longer asks for banners, takes
    // it away as its close button would. Once the event is over: the watch is not let go from its own call.
    auto closeSoon = [weak] {
        foundation::RunLoop::main().post([weak] {
            if (auto self = weak.lock()) self->releaseWindow();
        });
    };
    accountWatch_ = std::make_unique<VelkoraAccountWatch>(closeSoon);
    configurationObserver_ = foundation::NotificationObserver(
        "VelkoraAppDataReceived", nullptr, [closeSoon](const foundation::Notification&) {
            if (VelkoraAppSettings::actionOnIncomingMessage() != 1) closeSoon();
        });
    // It slides out from under the bar, not across it.
    alertWindow_->setClipsToBounds(true);
    setFrame({{0, -height}, frame().size});
    alertWindow_->setHidden(false);
    // A tap aimed at what was under it as it came goes there, not to the banner that opens the sidebar.
    if (touchPassTimer_) touchPassTimer_->invalidate();
    touchPassTimer_ = letTapsThroughForAMoment(*alertWindow_, kTouchMoment);
    ui::Animator::animate(0.2, [this] { setFrame({{0, 0}, frame().size}); });
}

void VelkoraMessageNotificationView::releaseWindow() {
    // The window holds the banner: keep it alive until both have let go of each other.
    auto self = sharedAs<VelkoraMessageNotificationView>();
    auto window = std::move(alertWindow_);
    alertWindow_.reset();
    orientationObserver_ = foundation::NotificationObserver();
    sidebarShownObserver_ = foundation::NotificationObserver();
    sidebarHiddenObserver_ = foundation::NotificationObserver();
    stackShownObserver_ = foundation::NotificationObserver();
    screenOverMenuObserver_ = foundation::NotificationObserver();
    configurationObserver_ = foundation::NotificationObserver();
    accountWatch_.reset();
    if (!window) return;
    window->setHidden(true);
    removeFromSuperview();
}

void VelkoraMessageNotificationView::closeNotificationTapped(ui::Control* /*sender*/) {
    releaseWindow();
}

void VelkoraMessageNotificationView::messageTapped(ui::Control* /*sender*/) {
    auto self = sharedAs<VelkoraMessageNotificationView>();
    openSidebarPanel();
    releaseWindow();
}

} // namespace velkora
