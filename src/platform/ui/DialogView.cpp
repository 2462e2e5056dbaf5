#include "platform/ui/DialogView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Application.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

namespace velkora::ui {

namespace {
constexpr double kWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kTextHeight = 22;
}  // namespace

DialogView::DialogView() : View(Rect(0, 0, kWidth, 0)) {
    titleLabel_ = Label::create();
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setFont(Font::boldSystemFont(17));
    titleLabel_->setNumberOfLines(0);  // a long title wraps, as a question of the device's prompts does
    messageLabel_ = Label::create();
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setFont(Font::systemFont(13));
    setBackgroundColor(Color::white(0.97));
    layer().setCornerRadius(7);
}

void DialogView::setTitle(std::string t) {
    title_ = std::move(t);
    titleLabel_->setText(title_);
}

int DialogView::addButtonWithTitle(std::string title) {
    buttonTitles_.push_back(std::move(title));
    if (isVisible()) {
        setTransform(AffineTransform::identity());
        buildButtons();
        placeForPerson();
    }
    return int(buttonTitles_.size()) - 1;
}

std::string DialogView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= int(buttonTitles_.size())) return {};
    return buttonTitles_[size_t(index)];
}

void DialogView::buildButtons() {
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    for (auto& sub : std::vector<ViewPtr>(subviews())) sub->removeFromSuperview();
    if (alongBottom_) {
        buildSheetButtons();
        return;
    }
    // The question stands apart from its answers: room round the title and the message, a hairline over
    // the answers and between them; two answers side by side, more one under the other.
    constexpr double kTextMargin = 16;
    const Color hairline = Color::white(0.80);
    double y = 20;
    double width = bounds().width();
    if (!title_.empty()) {
        double height = std::max(kTextHeight, titleLabel_->sizeThatFits({width - 2 * kTextMargin, 0}).height);
        titleLabel_->setFrame({kTextMargin, y, width - 2 * kTextMargin, height});
        addSubview(titleLabel_);
        y += height + 8;
    }
    if (!messageLabel_->text().empty()) {
        Size s = messageLabel_->sizeThatFits({width - 2 * kTextMargin, 0});
        messageLabel_->setFrame({kTextMargin, y, width - 2 * kTextMargin, s.height});
        addSubview(messageLabel_);
        y += s.height + 8;
    }
    y += 12;
    auto line = [&](const Rect& r) {
        auto v = View::create(r);
        v->setBackgroundColor(hairline);
        addSubview(v);
    };
    const int count = int(buttonTitles_.size());
    if (count == 2) {
        line({0, y, width, 1});
        y += 1;
        const double half = std::floor(width / 2);
        // Cancel on the left, as the person expects to find it.
        const int left = cancelButtonIndex_ == 1 ? 1 : 0;
        addSubview(makeDialogButton(left, {0, y, half, kButtonHeight}));
        line({half, y, 1, kButtonHeight});
        addSubview(makeDialogButton(1 - left, {half + 1, y, width - half - 1, kButtonHeight}));
        std::sort(buttons_.begin(), buttons_.end(),
                  [](const std::shared_ptr<Button>& a, const std::shared_ptr<Button>& b) { return a->tag() < b->tag(); });
        y += kButtonHeight;
    } else {
        for (int i = 0; i < count; ++i) {
            line({0, y, width, 1});
            y += 1;
            addSubview(makeDialogButton(i, {0, y, width, kButtonHeight}));
            y += kButtonHeight;
        }
    }
    Rect f = frame();
    setFrame({f.x(), f.y(), width, y});
}

std::shared_ptr<Button> DialogView::makeDialogButton(int index, const Rect& frame) {
    std::weak_ptr<View> weak = sharedView();
    auto button = Button::create(ButtonType::RoundedRect, frame);
    button->setTitle(buttonTitles_[size_t(index)]);
    button->setTag(index);
    if (index == preferredButtonIndex_ && !alongBottom_) button->titleLabel()->setFont(Font::boldSystemFont(17));
    button->addAction(
        [weak, index](Control*) {
            if (auto self = std::static_pointer_cast<DialogView>(weak.lock())) self->tapButtonAtIndex(index);
        },
        ControlEventTouchUpInside);
    buttons_.push_back(button);
    return button;
}

void DialogView::buildSheetButtons() {
    constexpr double kGroupRadius = 12;
    const Color groupColor = Color::white(0.97);
    const Color hairline = Color::white(0.82);
    sheetHairlines_.clear();
    choicesGroup_.reset();
    cancelGroup_.reset();
    auto makeGroup = [&](std::shared_ptr<View> group) {
        group->setBackgroundColor(groupColor);
        group->layer().setCornerRadius(kGroupRadius);
        group->setClipsToBounds(true);
        addSubview(group);
        return group;
    };
    // The title and the choices, in their order, in a group that scrolls when the person's screen is too
    // short for them all (a phone held sideways, many accounts to choose from).
    const bool titled = !title_.empty() || !messageLabel_->text().empty();
    bool anyChoice = false;
    for (int i = 0; i < int(buttonTitles_.size()); ++i)
        anyChoice = anyChoice || i != cancelButtonIndex_;
    if (titled || anyChoice) {
        auto scroll = ScrollView::create();
        scroll->setShowsVerticalScrollIndicator(true);
        // A choice answers a tap at once, as it does where nothing scrolls; a drag still scrolls.
        scroll->setDelaysContentTouches(false);
        choicesGroup_ = scroll;
        makeGroup(scroll);
        if (!title_.empty()) {
            titleLabel_->setFont(Font::boldSystemFont(13));
            titleLabel_->setTextColor(Color::white(0.40));
            scroll->addSubview(titleLabel_);
        }
        if (!messageLabel_->text().empty()) {
            messageLabel_->setTextColor(Color::white(0.40));
            scroll->addSubview(messageLabel_);
        }
        bool above = titled;
        for (int i = 0; i < int(buttonTitles_.size()); ++i) {
            if (i == cancelButtonIndex_) continue;
            std::shared_ptr<View> line;
            if (above) {
                line = View::create();
                line->setBackgroundColor(hairline);
                scroll->addSubview(line);
            }
            sheetHairlines_.push_back(line);
            scroll->addSubview(makeDialogButton(i, {}));
            above = true;
        }
    }
    // Cancel, apart.
    if (cancelButtonIndex_ >= 0 && cancelButtonIndex_ < int(buttonTitles_.size())) {
        cancelGroup_ = makeGroup(View::create());
        auto button = makeDialogButton(cancelButtonIndex_, {});
        button->titleLabel()->setFont(Font::boldSystemFont(17));
        cancelGroup_->addSubview(button);
    }
    // The buttons by index, as the callers know them.
    std::sort(buttons_.begin(), buttons_.end(),
              [](const std::shared_ptr<Button>& a, const std::shared_ptr<Button>& b) { return a->tag() < b->tag(); });
}

// Placed again on every turn, never made again: a finger on a choice while the device turns still lifts
// on that choice.
void DialogView::layOutSheet(double sheetWidth, double mostHeight) {
    constexpr double kMargin = 8;
    const double width = std::max(0.0, sheetWidth - 2 * kMargin);
    const double rowHeight = kButtonHeight + 12;
    std::shared_ptr<Button> cancel;
    for (const auto& b : buttons_)
        if (b->tag() == cancelButtonIndex_) cancel = b;
    const double cancelBlock = cancelGroup_ ? rowHeight + kMargin : 0;
    double y = 0;
    if (choicesGroup_) {
        double inGroup = 0;
        const bool titled = !title_.empty() || !messageLabel_->text().empty();
        if (titled) {
            inGroup = 10;
            if (!title_.empty()) {
                const double h = std::max(18.0, titleLabel_->sizeThatFits({width - 32, 0}).height);
                titleLabel_->setFrame({16, inGroup, width - 32, h});
                inGroup += h + 4;
            }
            if (!messageLabel_->text().empty()) {
                const double h = messageLabel_->sizeThatFits({width - 32, 0}).height;
                messageLabel_->setFrame({16, inGroup, width - 32, h});
                inGroup += h + 4;
            }
            inGroup += 6;
        }
        size_t row = 0;
        for (const auto& b : buttons_) {
            if (b == cancel) continue;
            const auto& line = row < sheetHairlines_.size() ? sheetHairlines_[row] : nullptr;
            ++row;
            if (line) {
                line->setFrame({0, inGroup, width, 1});
                inGroup += 1;
            }
            b->setFrame({0, inGroup, width, rowHeight});
            inGroup += rowHeight;
        }
        const double room = std::max(rowHeight, mostHeight - cancelBlock - kMargin);
        const double shown = std::min(inGroup, room);
        choicesGroup_->setFrame({kMargin, y, width, shown});
        choicesGroup_->setContentSize({width, inGroup});
        choicesGroup_->setScrollEnabled(inGroup > shown);
        y += shown + kMargin;
    }
    if (cancelGroup_ && cancel) {
        cancelGroup_->setFrame({kMargin, y, width, rowHeight});
        cancel->setFrame({0, 0, width, rowHeight});
        y += rowHeight + kMargin;
    }
    Rect f = frame();
    setFrame({f.x(), f.y(), sheetWidth, y});
}

void DialogView::presentInOwnWindow(bool alongBottom) {
    if (window_) return;
    auto self = sharedView();
    willPresent();
    window_ = Window::create(Screen::main().bounds());
    window_->setWindowLevel(WindowLevel::Alert);
    alongBottom_ = alongBottom;
    if (alongBottom) {
        // The sheet itself is only room: its groups carry the colour and the rounding.
        setBackgroundColor(Color::clear());
        layer().setCornerRadius(0);
    }
    placeForPerson();
    window_->addSubview(self);
    dimAroundSubject();
    std::weak_ptr<View> weak = self;
    turnObserver_ = foundation::NotificationObserver(
        kApplicationDidChangeStatusBarOrientationNotification, nullptr, [weak](const foundation::Notification&) {
            if (auto me = std::static_pointer_cast<DialogView>(weak.lock())) {
                me->placeForPerson();
                me->dimAroundSubject();
            }
        });
    window_->makeKeyAndVisible();
    didPresent();
}

// Laid out again from the way the device is held now, never nudged from the last placing: the sheet runs
// along the edge that is the person's bottom, the alert stands in the middle, each the right way up.
void DialogView::placeForPerson() {
    if (!window_) return;
    const Rect screen = Screen::main().bounds();
    const int o = Application::instance().statusBarOrientation();
    const bool sideways = isLandscapeOrientation(o);
    const double across = sideways ? screen.height() : screen.width();
    double angle = 0;
    switch (o) {
    case InterfaceOrientationPortraitUpsideDown: angle = M_PI; break;
    case InterfaceOrientationLandscapeRight: angle = M_PI / 2; break;
    case InterfaceOrientationLandscapeLeft: angle = -M_PI / 2; break;
    default: break;
    }
    const double along = sideways ? screen.width() : screen.height();
    setTransform(AffineTransform::identity());
    if (buttons_.empty()) {
        setFrame({0, 0, alongBottom_ ? across : kWidth, 0});
        buildButtons();
    }
    // Clear of the status bar at the person's top.
    if (alongBottom_) layOutSheet(across, along - 20);
    const double h = bounds().height();
    setTransform(AffineTransform::rotation(angle));
    if (!alongBottom_) {
        setCenter({screen.midX(), screen.midY()});
        return;
    }
    switch (o) {
    case InterfaceOrientationPortraitUpsideDown: setCenter({screen.midX(), screen.minY() + h / 2}); break;
    case InterfaceOrientationLandscapeRight: setCenter({screen.minX() + h / 2, screen.midY()}); break;
    case InterfaceOrientationLandscapeLeft: setCenter({screen.maxX() - h / 2, screen.midY()}); break;
    default: setCenter({screen.midX(), screen.maxY() - h / 2}); break;
    }
}

void DialogView::setSubject(std::weak_ptr<View> subject) {
    subject_ = std::move(subject);
    dimAroundSubject();
}

namespace {

// Shades its window but for the place of what the dialog is about, taken as it is drawn: the rows under a
// menu move while it shows (a poll, a strip coming in above, the screen laid out anew after a turn), and
// the lit place goes with them rather than staying where the subject stood as the menu came. It takes no
// touches: the window behind it still takes every touch outside the dialog, the subject's too.
class DimAroundView final : public View {
public:
    DimAroundView(const Rect& frame, std::function<Rect()> lit) : View(frame), lit_(std::move(lit)) {
        setBackgroundColor(Color::clear());
        setUserInteractionEnabled(false);
        setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    }
    const char* className() const override { return "DialogDimAroundView"; }

    void drawRect(GraphicsContext& g, const Rect& /*rect*/) override {
        g.setFillColor(Color::black().withAlpha(0.4));
        g.addRect(bounds());
        if (const Rect lit = lit_(); !lit.isEmpty()) {
            const Point a = convertPointFromScreen(lit.origin), b = convertPointFromScreen({lit.maxX(), lit.maxY()});
            g.addRect({std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)});
        }
        g.fillPath(true);
    }

private:
    std::function<Rect()> lit_;
};

}  // namespace

Rect DialogView::litRect() const {
    auto subject = subject_.lock();
    if (!window_ || !subject || !subject->window() || subject->isHidden()) return {};
    const Rect inWindow = subject->convertRectToView(subject->bounds(), nullptr);
    const Point origin = subject->window()->convertPointToScreen({0, 0});
    const Rect lit =
        Rect{inWindow.minX() + origin.x, inWindow.minY() + origin.y, inWindow.width(), inWindow.height()}.intersection(
            window_->frame());
    return lit.width() > 0 && lit.height() > 0 ? lit : Rect{};
}

// Without a subject the window's own colour shades the screen; with one, a view that leaves the subject's
// place unshaded wherever it is when the screen is drawn.
void DialogView::dimAroundSubject() {
    if (!window_) return;
    if (subject_.expired()) {
        if (dimView_) dimView_->removeFromSuperview();
        dimView_.reset();
        window_->setBackgroundColor(Color::black().withAlpha(0.4));
        return;
    }
    window_->setBackgroundColor(Color::clear());
    if (!dimView_) {
        std::weak_ptr<View> weak = sharedView();
        dimView_ = std::make_shared<DimAroundView>(window_->bounds(), [weak] {
            auto me = std::static_pointer_cast<DialogView>(weak.lock());
            return me ? me->litRect() : Rect{};
        });
        window_->insertSubview(dimView_, 0);
    }
    dimView_->setFrame(window_->bounds());
    dimView_->setNeedsDisplay();
}

void DialogView::tapButtonAtIndex(int index) {
    if (!isVisible() || index < 0 || index >= numberOfButtons()) return;
    auto self = sharedView();
    clicked(index);
    dismissWithClickedButtonIndex(index, true);
}

void DialogView::dismissWithClickedButtonIndex(int index, bool /*animated*/) {
    if (!window_) return;
    auto self = sharedView();
    willDismiss(index);
    // The window holds the dialog and the dialog its window: hiding and dropping both ends the pair.
    auto window = std::move(window_);
    window_.reset();
    turnObserver_.reset();
    dimView_.reset();
    // What the dialog was about is no longer its business: it keeps nothing of the screen under it.
    subject_.reset();
    removeFromSuperview();
    window->setHidden(true);
    didDismiss(index);
}

}  // namespace velkora::ui
