/*
 * Builds a bottom row of tab buttons and the controller that shows one child controller's view
 * above it. The controller owns its children and a selected index; each of its children gives one
 * item, and `setItems` turns each item into a button whose tap goes back through `tapTabAtIndex`
 * on the owning controller. Selection always runs through `select`, which brackets the swap of
 * views with appearance transitions when the controller is on screen and then tells the bar which
 * item to tint. The bar holds its owner and selected item only weakly, and `tabBar()` takes a
 * shared pointer to the controller, so the controller must already be held by one (as `create()`
 * does) when the bar is first asked for.
 */
#include "platform/ui/TabBarController.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace velkora::ui {

using foundation::Log;

namespace tab_bar_detail {

const Color kTabBarBackground = Color::fromHex("#1C1C1E");
const Color kTabTitle = Color::fromHex("#A4A4AA");
const Color kTabSelected = Color::fromHex("#FFFFFF");
const Color kTabSelectedBackground = Color::fromHex("#3A3A3E");

// One item of the bar: its picture above its title.
class TabBarButton : public Control {
public:
    // The picture and title take no touches, so a touch on either reaches the button itself;
    // `refresh` at the end shows the item's state before the first layout.
    explicit TabBarButton(const TabBarItemPtr& item) : Control(Rect{}), item_(item) {
        imageView_ = ImageView::create();
        imageView_->setContentMode(ContentMode::ScaleAspectFit);
        imageView_->setUserInteractionEnabled(false);
        addSubview(imageView_);
        label_ = Label::create();
        label_->setFont(Font::systemFont(10));
        label_->setTextAlignment(TextAlignment::Center);
        label_->setAdjustsFontSizeToFitWidth(true);
        // The title shrinks to at least 80% of its font size before it is cut, to fit narrow
        // buttons.
        label_->setMinimumScaleFactor(0.8);
        label_->setUserInteractionEnabled(false);
        addSubview(label_);
        refresh();
    }
    const char* className() const override { return "TabBarButton"; }
    // The text the button reports for dumps is its title.
    std::string dumpText() const override { return label_->text(); }
    const TabBarItemPtr& item() const { return item_; }

    // Recomputes everything drawn from the item and the selected state, so it can be called again
    // whenever either changes.
    void refresh() {
        const bool on = isSelected();
        // The selected picture is used only while selected and only if the item has one; otherwise
        // the plain picture shows in both states.
        auto image = on && item_->selectedImage() ? item_->selectedImage() : item_->image();
        imageView_->setImage(image);
        // With no picture the image view is hidden, and `layoutSubviews` reads that to switch to
        // the title-only layout.
        imageView_->setHidden(!image);
        label_->setText(item_->title());
        label_->setTextColor(on ? kTabSelected : kTabTitle);
        setBackgroundColor(on ? kTabSelectedBackground : Color::clear());
        // A disabled item stays in the bar, only faded; `tapTabAtIndex` is what refuses it.
        setAlpha(item_->isEnabled() ? 1.0 : 0.4);
        setNeedsLayout();
    }
    void layoutSubviews() override {
        Control::layoutSubviews();
        const Rect b = bounds();
        // Title-only layout: a larger font filling the whole height, inset 2 points each side. The
        // width is clamped at zero, so a 3-point-wide button gives a 0 rather than a -1 wide
        // label.
        if (imageView_->isHidden()) {
            label_->setFont(Font::systemFont(13));
            label_->setFrame({2, 0, std::max(0.0, b.width() - 4), b.height()});
            return;
        }
        // Set back to 10 points because an earlier title-only layout may have left 13.
        label_->setFont(Font::systemFont(10));
        // A 30-point picture centred near the top with the title in a 13-point strip under it; for
        // an 80-point-wide button the picture sits at x 25.
        imageView_->setFrame({(b.width() - 30) / 2, 3, 30, 30});
        label_->setFrame({2, 34, std::max(0.0, b.width() - 4), 13});
    }

protected:
    // Selection and other control state changes redraw the button through `refresh`.
    void stateDidChange() override { refresh(); }

private:
    TabBarItemPtr item_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> label_;
};

}  // namespace tab_bar_detail

TabBar::TabBar(const Rect& frame) : View(frame) {
    // Opaque: nothing beneath the host's views shows through the bar.
    setBackgroundColor(tab_bar_detail::kTabBarBackground);
    // A half-point line along the top edge, framed in `layoutSubviews`; the buttons start below
    // it.
    hairline_ = View::create();
    hairline_->setBackgroundColor(Color::black());
    addSubview(hairline_);
}

void TabBar::setItems(std::vector<TabBarItemPtr> items) {
    items_ = std::move(items);
    // Old buttons are taken out of the view tree before the list is rebuilt, so no stale button
    // stays tappable.
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    for (size_t i = 0; i < items_.size(); ++i) {
        auto button = std::make_shared<tab_bar_detail::TabBarButton>(items_[i]);
        // Each button keeps its index and the bar's raw pointer; the owner is looked up weakly at
        // tap time, so a tap after the controller is gone does nothing.
        button->addAction(
            [this, i](Control*) {
                if (auto owner = owner_.lock()) owner->tapTabAtIndex(i);
            },
            ControlEventTouchUpInside, "tabTapped");
        addSubview(button);
        buttons_.push_back(button);
    }
    // The current selected item is matched against the new buttons at once; if it is not among the
    // new items, no button shows as selected.
    refreshButtons();
    setNeedsLayout();
}

void TabBar::setSelectedItem(const TabBarItemPtr& item) {
    // Held weakly: once the item is destroyed, `selectedItem()` answers null and no button is
    // tinted.
    selectedItem_ = item;
    refreshButtons();
}

void TabBar::refreshButtons() {
    auto selected = selectedItem();
    for (auto& b : buttons_) {
        // `buttons_` is only filled by `setItems` with `TabBarButton` objects, which this cast
        // relies on.
        auto* button = static_cast<tab_bar_detail::TabBarButton*>(b.get());
        // Matched by pointer identity, so an item placed twice in the list lights both of its
        // buttons.
        button->setSelected(selected && button->item() == selected);
        button->refresh();
    }
}

void TabBar::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    hairline_->setFrame({0, 0, b.width(), 0.5});
    if (buttons_.empty()) return;
    // Equal widths across the bar: 375 points over 3 buttons gives 125 each, at x 0, 125 and 250.
    const double w = b.width() / double(buttons_.size());
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setFrame({w * double(i), 0.5, w, b.height() - 0.5});
}

void TabBarController::setViewControllers(std::vector<ViewControllerPtr> controllers, bool /*animated*/) {
    // Null controllers are dropped first. One controller owned by another parent stops the whole
    // call with a warning, before anything has changed.
    std::erase(controllers, nullptr);
    for (auto& c : controllers) {
        if (c->parent_ && c->parent_ != this) {
            Log::line("Velkora (W) - A controller that has a parent can't be a tab: %@", c->description());
            return;
        }
    }
    // Read before the children are replaced, since `selectedViewController` looks up the selected
    // index in the current list.
    ViewControllerPtr selected = selectedViewController();
    bool onScreen = appearanceState() == AppearanceState::Appeared;
    auto old = viewControllers();
    for (auto& c : old) {
        if (std::find(controllers.begin(), controllers.end(), c) != controllers.end()) continue;
        // Only the selected controller, and only while the tabs are on screen, is told it
        // disappears; its view is taken out only if it sits directly in this container.
        if (c == selected && onScreen) c->beginAppearanceTransition(false, false);
        if (auto v = c->viewIfLoaded(); v && v->superview() == viewIfLoaded().get()) v->removeFromSuperview();
        if (c == selected && onScreen) c->endAppearanceTransition();
        c->willMoveToParentViewController(nullptr);
        c->parent_ = nullptr;
        c->didMoveToParentViewController(nullptr);
    }
    // The children are replaced first; controllers that were already ours skip the move calls, so
    // only new ones hear of their new parent.
    mutableChildren() = controllers;
    for (auto& c : controllers) {
        if (c->parent_ == this) continue;
        c->willMoveToParentViewController(this);
        c->parent_ = this;
        c->didMoveToParentViewController(this);
    }
    std::vector<TabBarItemPtr> items;
    // Items are built in the controllers' order, so button i always selects controller i.
    for (auto& c : controllers) items.push_back(c->tabBarItem());
    tabBar()->setItems(items);
    auto it = std::find(controllers.begin(), controllers.end(), selected);
    // A selected controller that stays keeps its view in place and only its index moves: at 2
    // before and first in the new list, the index becomes 0.
    if (selected && it != controllers.end()) {
        selectedIndex_ = size_t(it - controllers.begin());
        tabBar()->setSelectedItem(items[selectedIndex_]);
    } else {
        // `npos` makes `select(0)` pass its same-index check and see no old controller, whose
        // removal was already handled above; an empty list leaves nothing selected.
        selectedIndex_ = npos;
        if (!controllers.empty()) select(0);
    }
}

ViewControllerPtr TabBarController::selectedViewController() const {
    auto& list = viewControllers();
    // `npos`, or any index past the end of the list, answers null.
    return selectedIndex_ < list.size() ? list[selectedIndex_] : nullptr;
}

void TabBarController::setSelectedIndex(size_t index) {
    if (index >= viewControllers().size()) return;
    select(index);
}

// Matched by raw pointer; a controller that is not one of the tabs is ignored.
void TabBarController::setSelectedViewController(const ViewController* controller) {
    auto& list = viewControllers();
    auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == controller; });
    if (it != list.end()) select(size_t(it - list.begin()));
}

// Checks in this order: range, then a disabled item, then the delegate's veto; the delegate hears
// of it after the selection. Tapping the tab that is already selected still returns true and
// notifies the delegate, though `select` changes nothing.
bool TabBarController::tapTabAtIndex(size_t index) {
    if (index >= viewControllers().size()) return false;
    ViewControllerPtr target = viewControllers()[index];
    if (!target->tabBarItem()->isEnabled()) return false;
    if (auto d = delegate(); d && !d->shouldSelectViewController(*this, *target)) return false;
    select(index);
    if (auto d = delegate()) d->didSelectViewController(*this, *target);
    return true;
}

// Selecting the current index is a no-op, so no transitions are sent twice.
void TabBarController::select(size_t index) {
    if (index == selectedIndex_) return;
    bool onScreen = appearanceState() == AppearanceState::Appeared;
    ViewControllerPtr old = selectedViewController();
    ViewControllerPtr next = viewControllers()[index];
    // The next view is loaded before any transition begins, so the controller is ready when told
    // it will appear.
    next->view();
    if (onScreen && old) old->beginAppearanceTransition(false, false);
    if (onScreen) next->beginAppearanceTransition(true, false);
    if (old) {
        if (auto v = old->viewIfLoaded(); v && v->superview() == viewIfLoaded().get()) v->removeFromSuperview();
    }
    // The index is set before the item and the view are updated, because both read the selection
    // through it.
    selectedIndex_ = index;
    tabBar()->setSelectedItem(next->tabBarItem());
    installSelectedView();
    // Transitions end only after the new view is in the container and the old one is out.
    if (onScreen && old) old->endAppearanceTransition();
    if (onScreen) next->endAppearanceTransition();
}

const std::shared_ptr<TabBar>& TabBarController::tabBar() {
    // Created on first use at the bottom of the main screen; the autoresizing mask keeps it full
    // width and pinned to the bottom as the container resizes.
    if (!tabBar_) {
        Rect s = Screen::main().bounds();
        tabBar_ = std::make_shared<TabBar>(Rect(0, s.height() - kBarHeight, s.width(), kBarHeight));
        tabBar_->owner_ = std::static_pointer_cast<TabBarController>(sharedAs<ViewController>());
        tabBar_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    }
    return tabBar_;
}

Rect TabBarController::contentFrame() {
    Rect b = view()->bounds();
    // The container minus the bar, never negative: an 812-point-tall container leaves 763 points
    // for the content.
    return {b.x(), b.y(), b.width(), std::max(0.0, b.height() - kBarHeight)};
}

void TabBarController::loadView() {
    // The bar is placed and added before the selected view, so a selection made before the view
    // loaded is shown under the bar.
    setView(View::create(Screen::main().bounds()));
    auto container = viewIfLoaded();
    Rect b = container->bounds();
    tabBar()->setFrame({0, b.height() - kBarHeight, b.width(), kBarHeight});
    container->addSubview(tabBar());
    installSelectedView();
}

void TabBarController::installSelectedView() {
    auto container = viewIfLoaded();
    auto selected = selectedViewController();
    // Does nothing until both the container is loaded and a tab is selected; both `loadView` and
    // `select` call it, covering either order.
    if (!container || !selected) return;
    auto v = selected->view();
    v->setFrame(contentFrame());
    v->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // Placed below the bar so the bar always stays on top of the content.
    container->insertSubviewBelow(v, tabBar().get());
}

void TabBarController::viewWillLayoutSubviews() {
    auto container = viewIfLoaded();
    if (!container) return;
    Rect b = container->bounds();
    // The bar and the selected view are reframed on each layout; a selected view that is not
    // loaded yet is left alone rather than loaded here.
    tabBar()->setFrame({0, b.height() - kBarHeight, b.width(), kBarHeight});
    if (auto s = selectedViewController(); s && s->isViewLoaded()) s->viewIfLoaded()->setFrame(contentFrame());
}

std::vector<ViewController*> TabBarController::childrenForAppearance() const {
    // Only the shown tab receives forwarded appearance calls; hidden tabs get none.
    auto s = selectedViewController();
    if (!s) return {};
    return {s.get()};
}

}  // namespace velkora::ui
