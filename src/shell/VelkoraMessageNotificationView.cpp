#include "shell/VelkoraMessageNotificationView.h"

#include <algorithm>
#include <cctype>
#include <cmath>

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
#include "shell/VelkoraAlertWindow.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraSidebarClasses.h"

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
    const std::string whole = message->text();
    if (ui::TextLayout(whole, font, options).lines().size() <= 1) return;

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

// Whether the edge at `edgeY` (in window points) runs through a shown line of text or a button.
bool edgeCutsTextOrButton(const ui::View& v, double edgeY) {
    if (v.isHidden() || v.alpha() <= 0) return false;
    const auto* label = dynamic_cast<const ui::Label*>(&v);
    if ((label && !label->text().empty()) || dynamic_cast<const ui::Button*>(&v)) {
        const ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
        if (r.minY() < edgeY && r.maxY() > edgeY) return true;
    }
    for (const auto& sub : v.subviews())
        if (edgeCutsTextOrButton(*sub, edgeY)) return true;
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

double VelkoraMessageNotificationView::topOverScreen(const ui::View* shown, double height) {
    const double top = topBarsBottom();
    if (!shown) return top;
    // The sidebar's header keeps its invitation under the status bar, two lines deep: a banner at the bars'
    // bottom would leave a line half shown above it. The banner rises, never over the status bar, to where
    // neither of its edges runs through a line of text or a button; where no such place is, it stays.
    const ui::Rect status = ui::Application::instance().statusBarFrame();
    const double statusHeight = status.isEmpty() ? 0 : std::min(status.width(), status.height());
    for (double y = top; y >= statusHeight; y -= 1)
        if (!message_banner_detail::edgeCutsTextOrButton(*shown, y) &&
            !message_banner_detail::edgeCutsTextOrButton(*shown, y + height))
            return y;
    return top;
}

void VelkoraMessageNotificationView::placeWindow(double top) {
    if (!alertWindow_) return;
    const int o = ui::Application::instance().statusBarOrientation();
    const ui::Rect s = ui::Screen::main().bounds();
    const double across = ui::isPortraitOrientation(o) ? s.width() : s.height();
    const double h = topLevelView_ ? topLevelView_->frame().size.height : frame().size.height;
    ui::Point centre;
    switch (o) {
    case ui::InterfaceOrientationPortraitUpsideDown:
        centre = {s.midX(), s.maxY() - top - h / 2};
        break;
    case ui::InterfaceOrientationLandscapeRight:
        centre = {s.maxX() - top - h / 2, s.midY()};
        break;
    case ui::InterfaceOrientationLandscapeLeft:
        centre = {s.minX() + top + h / 2, s.midY()};
        break;
    default:
        centre = {s.midX(), s.minY() + top + h / 2};
        break;
    }
    alertWindow_->setTransform(ui::AffineTransform::identity());
    alertWindow_->setBounds({0, 0, across, h});
    alertWindow_->setCenter(centre);
    alertWindow_->setTransform(ui::AffineTransform::rotation(rotationForStatusBarOrientation(o)));
    setFrame({frame().origin, {across, h}});
    if (topLevelView_) topLevelView_->setFrame({{0, 0}, {across, h}});
}

void VelkoraMessageNotificationView::showInView(ui::View* /*view*/, const ui::View* shown) {
    if (!alertWindow_) return;
    double height = topLevelView_ ? topLevelView_->frame().size.height : frame().size.height;
    // Upright, it fits itself between the sidebar's lines; turned, the kit's screens are turned with the
    // device and the banner stands under the bars along the edge the person holds at the top.
    const bool upright = ui::Application::instance().statusBarOrientation() == ui::InterfaceOrientationPortrait;
    placeWindow(upright ? topOverScreen(shown, height) : topBarsBottom());
    // A turn while it shows places it again, from the orientation of then.
    orientationObserver_ =
        foundation::NotificationObserver(ui::kApplicationDidChangeStatusBarOrientationNotification, nullptr,
                                         [this](const foundation::Notification&) { placeWindow(topBarsBottom()); });
    // It announces a message to the account signed in as it came, as long as the application announces
    // them: another account signing in or out, or a configuration that no longer asks for banners, takes
    // it away as its close button would. Once the event is over: the watch is not let go from its own call.
    std::weak_ptr<VelkoraMessageNotificationView> weak = sharedAs<VelkoraMessageNotificationView>();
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
