/*
 * Keeps a stack of view controllers and draws a bar above the top one. The bar holds only a weak
 * link to its controller. On each layout the bar reads the controller's stack and rebuilds its
 * item buttons, title and back button. Every push, pop or replace goes through transitionTo, which
 * works out which controllers were added and removed, sends the parent-move and appearance
 * callbacks in order, and places the new top view below the bar. The parent_ links and lastShown_
 * are shared across these steps, and didShow uses lastShown_ so each top controller is announced
 * only once.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/ui/UiNotifications.h"

namespace velkora::ui {

using foundation::Log;

namespace {

// Compares by pointer identity, in a linear scan.
bool contains(const std::vector<ViewControllerPtr>& list, const ViewControllerPtr& c) {
    return std::find(list.begin(), list.end(), c) != list.end();
}

}  // namespace

namespace navigation_bar_detail {

// The bar's look: a light bar with a hairline beneath and blue buttons, or a dark one with white.
Color barBackground(BarStyle style, Color tint) {
    // Any tint with nonzero alpha replaces the style's colour and is made fully opaque; a tint
    // with zero alpha counts as no tint.
    if (tint.a > 0) return Color::rgba(tint.r, tint.g, tint.b, 1);
    return style == BarStyle::Black ? Color::fromHex("#1C1C1E") : Color::fromHex("#F7F7F8");
}
Color barTextColor(BarStyle style) { return style == BarStyle::Black ? Color::whiteColor() : Color::fromHex("#111111"); }
Color barButtonColor(BarStyle style) { return style == BarStyle::Black ? Color::whiteColor() : Color::fromHex("#0A64D6"); }
constexpr double kBarSideMargin = 8;
constexpr double kBarItemGap = 6;

// Item kinds not listed here give an empty title, so such a button shows no text unless the item
// has its own title or image.
std::string titleOfSystemItem(BarButtonSystemItem item) {
    switch (item) {
    case BarButtonSystemItem::Done: return "Done";
    case BarButtonSystemItem::Cancel: return "Cancel";
    case BarButtonSystemItem::Edit: return "Edit";
    case BarButtonSystemItem::Save: return "Save";
    case BarButtonSystemItem::Add: return "+";
    case BarButtonSystemItem::Refresh: return "Refresh";
    case BarButtonSystemItem::Stop: return "Stop";
    case BarButtonSystemItem::Trash: return "Delete";
    case BarButtonSystemItem::Undo: return "Undo";
    case BarButtonSystemItem::Redo: return "Redo";
    default: return {};
    }
}

// A button the bar made for an item, as against a view the item brought: only those take the bar's look.
bool isPlainButton(const View& v) {
    // Both checks must pass, so a Button subclass whose className differs is treated as a custom
    // view and keeps its own colours and size.
    return dynamic_cast<const Button*>(&v) && v.className() == std::string("Button");
}

// The item list turned into raw pointers, so syncWithOwner can tell by identity whether the shown
// items changed, without holding extra ownership.
std::vector<const BarButtonItem*> rawItems(const std::vector<BarButtonItemPtr>& items) {
    std::vector<const BarButtonItem*> raw;
    for (const auto& item : items) raw.push_back(item.get());
    return raw;
}

}  // namespace navigation_bar_detail

// The title label, back button and hairline are built once here; the back button starts hidden and
// syncWithOwner decides whether it shows.
NavigationBar::NavigationBar(const Rect& frame) : View(frame) {
    titleLabel_ = Label::create();
    titleLabel_->setFont(Font::boldSystemFont(17));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    titleLabel_->setMinimumScaleFactor(0.7);
    addSubview(titleLabel_);
    backButton_ = Button::create();
    backButton_->setTitle("\u2039 Back");
    backButton_->titleLabel()->setFont(Font::systemFont(17));
    backButton_->setContentEdgeInsets({0, 4, 0, 4});
    backButton_->setHidden(true);
    backButton_->addAction(
        [this](Control*) {
            // owner_ is weak, so a tap after the controller is gone does nothing.
            if (auto nav = owner_.lock()) nav->popViewController(true);
        },
        ControlEventTouchUpInside, "back");
    addSubview(backButton_);
    hairline_ = View::create();
    addSubview(hairline_);
    applyColours();
}

void NavigationBar::setBarStyle(BarStyle s) {
    barStyle_ = s;
    applyColours();
}

void NavigationBar::setBarTintColor(Color c) {
    barTintColor_ = c;
    applyColours();
}

void NavigationBar::applyColours() {
    // Opaque whatever the style: what lies beneath the host's views (the sidebar) must not show through.
    setBackgroundColor(navigation_bar_detail::barBackground(barStyle_, barTintColor_));
    hairline_->setBackgroundColor(barStyle_ == BarStyle::Black ? Color::black() : Color::white(0.70));
    titleLabel_->setTextColor(navigation_bar_detail::barTextColor(barStyle_));
    backButton_->setTitleColor(navigation_bar_detail::barButtonColor(barStyle_));
    backButton_->setTitleColor(Color::white(0.6), ControlStateHighlighted);
    // Only buttons the bar built are recoloured here; custom views keep whatever colour they set.
    for (auto* views : {&leftViews_, &rightViews_})
        for (auto& v : *views)
            if (navigation_bar_detail::isPlainButton(*v))
                std::static_pointer_cast<Button>(v)->setTitleColor(navigation_bar_detail::barButtonColor(barStyle_));
}

std::shared_ptr<View> NavigationBar::viewForItem(const std::shared_ptr<BarButtonItem>& item) {
    // A custom view is placed as it is, not wrapped, so it can sit in only one bar at a time.
    if (item->customView()) return item->customView();
    auto button = Button::create();
    std::string title = item->title();
    // A system item's title is used only when the item has no title of its own, and an image takes
    // the place of any title.
    if (title.empty() && item->systemItem()) title = navigation_bar_detail::titleOfSystemItem(*item->systemItem());
    if (item->image()) button->setImage(item->image());
    else button->setTitle(title);
    button->titleLabel()->setFont(item->style() == BarButtonItemStyle::Done ? Font::boldSystemFont(17)
                                                                             : Font::systemFont(17));
    button->setTitleColor(item->tintColor().value_or(navigation_bar_detail::barButtonColor(barStyle_)));
    button->setTitleColor(Color::white(0.6), ControlStateHighlighted);
    button->setContentEdgeInsets({0, 4, 0, 4});
    button->setEnabled(item->isEnabled());
    // The button holds the item weakly, so it never keeps the item alive; a tap after the item is
    // freed is ignored.
    std::weak_ptr<BarButtonItem> weak = item;
    button->addAction(
        [weak](Control*) {
            if (auto i = weak.lock()) i->tap();
        },
        ControlEventTouchUpInside, "barButtonItem");
    return button;
}

// Runs on every layout, so the bar matches the owner's top controller whenever it is laid out.
void NavigationBar::syncWithOwner() {
    auto nav = owner_.lock();
    if (!nav) return;
    const auto& stack = nav->viewControllers();
    auto top = nav->topViewController();
    // A static empty list, so the references below stay valid when there is no top controller.
    static const std::vector<BarButtonItemPtr> none;
    const auto& left = top ? top->navigationItem().leftBarButtonItems() : none;
    const auto& right = top ? top->navigationItem().rightBarButtonItems() : none;
    auto rebuild = [this](const std::vector<BarButtonItemPtr>& items, std::vector<std::shared_ptr<View>>& views,
                          std::vector<const BarButtonItem*>& shown) {
        // Views are rebuilt only when the item pointers or their order change; changing an item in
        // place does not rebuild its view.
        if (navigation_bar_detail::rawItems(items) == shown) return;
        // A custom view that has since moved to another superview is left where it is.
        for (auto& v : views)
            if (v->superview() == this) v->removeFromSuperview();
        views.clear();
        for (const auto& item : items) {
            auto v = viewForItem(item);
            addSubview(v);
            views.push_back(v);
        }
        shown = navigation_bar_detail::rawItems(items);
    };
    rebuild(left, leftViews_, shownLeft_);
    rebuild(right, rightViews_, shownRight_);
    std::string title;
    // The navigation item's title wins over the controller's own title; with an empty stack the
    // title is blank.
    if (top) title = top->navigationItem().title().empty() ? top->title() : top->navigationItem().title();
    titleLabel_->setText(title);
    // top is non-null whenever the stack has more than one entry, so the left side of the &&
    // guards the dereference.
    const bool showsBack = stack.size() > 1 && left.empty() && !top->navigationItem().hidesBackButton();
    std::string backTitle = "Back";
    if (showsBack) {
        // The label comes from the controller beneath the top one: for a stack [A, B], A's
        // backBarButtonItem title is used, or "Back" if A has none.
        const auto& previous = stack[stack.size() - 2]->navigationItem().backBarButtonItem();
        if (previous && !previous->title().empty()) backTitle = previous->title();
    }
    backButton_->setTitle("\u2039 " + backTitle);
    backButton_->setHidden(!showsBack);
}

void NavigationBar::layoutSubviews() {
    View::layoutSubviews();
    // Sync comes first so the frames below are worked out for the current items.
    syncWithOwner();
    const Rect b = bounds();
    const double h = b.height();
    hairline_->setFrame({0, h - 0.5, b.width(), 0.5});
    auto widthOf = [](View& v) {
        double w = v.frame().width();
        // A built button is sized to fit its content but is never narrower than 44; any other view
        // keeps its own width, or gets 44 if it has none.
        if (navigation_bar_detail::isPlainButton(v)) w = std::max(44.0, static_cast<Button&>(v).sizeThatFits({}).width);
        return w > 0 ? w : 44.0;
    };
    auto heightOf = [h](View& v) {
        double vh = v.frame().height();
        if (navigation_bar_detail::isPlainButton(v)) vh = h;
        // A built button fills the bar's height; any other view keeps its own height capped at the
        // bar, and the line below centres it vertically.
        return vh > 0 ? std::min(vh, h) : h;
    };
    // Left side: margin 8, then the back button, then the left items, each followed by a gap of 6.
    double leftEdge = navigation_bar_detail::kBarSideMargin;
    if (!backButton_->isHidden()) {
        const double w = widthOf(*backButton_);
        backButton_->setFrame({leftEdge, 0, w, h});
        leftEdge += w + navigation_bar_detail::kBarItemGap;
    }
    for (auto& v : leftViews_) {
        const double w = widthOf(*v), vh = heightOf(*v);
        v->setFrame({leftEdge, (h - vh) / 2, w, vh});
        leftEdge += w + navigation_bar_detail::kBarItemGap;
    }
    // Right items are placed from the right edge inward in list order, so the first item is the
    // rightmost.
    double rightEdge = b.width() - navigation_bar_detail::kBarSideMargin;
    for (auto& v : rightViews_) {
        const double w = widthOf(*v), vh = heightOf(*v);
        rightEdge -= w;
        v->setFrame({rightEdge, (h - vh) / 2, w, vh});
        rightEdge -= navigation_bar_detail::kBarItemGap;
    }
    // The title is centred on the bar when the items leave it room, else between them.
    const double side = std::max(leftEdge, b.width() - rightEdge);
    // Example: width 375, back button 60 wide gives leftEdge 8+60+6=74; one 44-wide right item
    // gives rightEdge 375-8-44-6=317; side=max(74, 58)=74 and titleWidth=227, which is wide enough
    // to centre.
    double titleWidth = b.width() - 2 * side;
    if (titleWidth >= 60) {
        titleLabel_->setFrame({side, 0, titleWidth, h});
    } else {
        // Too narrow to centre: the title spans the gap between the items, clamped at zero if they
        // overlap.
        titleWidth = std::max(0.0, rightEdge - leftEdge);
        titleLabel_->setFrame({leftEdge, 0, titleWidth, h});
    }
}

NavigationController::NavigationController(const ViewControllerPtr& root) {
    // A null root or one that already has a parent is not adopted, and the stack stays empty; no
    // parent-move callbacks are sent here.
    if (root && !root->parent_) {
        mutableChildren().push_back(root);
        root->parent_ = this;
    }
}

ViewControllerPtr NavigationController::topViewController() const {
    auto& stack = viewControllers();
    return stack.empty() ? nullptr : stack.back();
}

ViewController* NavigationController::visibleViewController() const {
    auto top = topViewController();
    // A controller presented by this one comes first, then one presented by the top controller,
    // then the top controller itself.
    if (presentedViewController()) return presentedViewController().get();
    if (top && top->presentedViewController()) return top->presentedViewController().get();
    return top.get();
}

void NavigationController::pushViewController(const ViewControllerPtr& controller, bool animated) {
    if (!controller) return;
    if (dynamic_cast<NavigationController*>(controller.get())) {
        Log::line("Velkora (W) - Pushing a navigation controller is not supported: %@", controller->description());
        return;
    }
    // A controller is rejected if it is already on this stack or has any parent.
    if (contains(viewControllers(), controller) || controller->parent_) {
        Log::line("Velkora (W) - Pushing a controller that is already on a stack is not supported: %@",
                  controller->description());
        return;
    }
    // Changes are made on a copy; transitionTo swaps it in and works out what changed.
    auto stack = viewControllers();
    stack.push_back(controller);
    transitionTo(std::move(stack), animated);
}

ViewControllerPtr NavigationController::popViewController(bool animated) {
    auto stack = viewControllers();
    // The root is never popped; with one or no controllers this returns null and nothing changes.
    if (stack.size() <= 1) return nullptr;
    ViewControllerPtr popped = stack.back();
    stack.pop_back();
    transitionTo(std::move(stack), animated);
    return popped;
}

std::vector<ViewControllerPtr> NavigationController::popToRootViewController(bool animated) {
    if (viewControllers().empty()) return {};
    return popToViewController(viewControllers().front().get(), animated);
}

std::vector<ViewControllerPtr> NavigationController::popToViewController(const ViewController* controller, bool animated) {
    auto stack = viewControllers();
    // Matches by identity; the popped controllers are returned in stack order, bottom first.
    auto it = std::find_if(stack.begin(), stack.end(), [&](auto& c) { return c.get() == controller; });
    if (it == stack.end()) {
        Log::line("Velkora (W) - Can't pop to a controller that is not on the navigation stack");
        return {};
    }
    std::vector<ViewControllerPtr> popped(it + 1, stack.end());
    // Popping to the controller that is already on top is a no-op with no transition.
    if (popped.empty()) return {};
    stack.erase(it + 1, stack.end());
    transitionTo(std::move(stack), animated);
    return popped;
}

void NavigationController::setViewControllers(std::vector<ViewControllerPtr> controllers, bool animated) {
    // Null entries are dropped quietly, but a single duplicate rejects the whole list; an empty
    // list clears the stack.
    std::erase(controllers, nullptr);
    for (size_t i = 0; i < controllers.size(); ++i) {
        for (size_t j = i + 1; j < controllers.size(); ++j) {
            if (controllers[i] == controllers[j]) {
                Log::line("Velkora (W) - A navigation stack can't hold the same controller twice: %@",
                          controllers[i]->description());
                return;
            }
        }
    }
    transitionTo(std::move(controllers), animated);
}

void NavigationController::transitionTo(std::vector<ViewControllerPtr> stack, bool animated) {
    // Any running transition is finished first, so old reflects the settled stack.
    finishPendingTransition();
    std::vector<ViewControllerPtr> old = viewControllers();
    std::vector<ViewControllerPtr> removed, added;
    for (auto& c : old)
        if (!contains(stack, c)) removed.push_back(c);
    for (auto& c : stack) {
        if (contains(old, c)) continue;
        // A newcomer owned by another parent aborts the whole change before any callback or state
        // change.
        if (c->parent_ && c->parent_ != this) {
            Log::line("Velkora (W) - A controller that has a parent can't go on a navigation stack: %@", c->description());
            return;
        }
        added.push_back(c);
    }
    ViewControllerPtr oldTop = old.empty() ? nullptr : old.back();
    ViewControllerPtr newTop = stack.empty() ? nullptr : stack.back();

    // Will-move callbacks go out before the children are replaced: newcomers first, then leavers.
    for (auto& c : added) c->willMoveToParentViewController(this);
    for (auto& c : removed) c->willMoveToParentViewController(nullptr);
    mutableChildren() = stack;
    // The controllers that leave keep their parent until the transition ends, so they still find their
    // navigation controller while they disappear.
    for (auto& c : added) c->parent_ = this;

    std::weak_ptr<ViewController> weakSelf = sharedAs<ViewController>();
    auto finishMoves = [this, weakSelf, removed, added] {
        for (auto& c : removed) {
            // A leaver is released only if nothing in between re-added it or gave it another
            // parent.
            if (c->parent_ == this && !contains(viewControllers(), c)) {
                c->parent_ = nullptr;
                c->didMoveToParentViewController(nullptr);
            }
        }
        for (auto& c : added) c->didMoveToParentViewController(this);
    };
    auto removeOldView = [this, oldTop] {
        // Skipped if the old top is on top again or this view isn't loaded; it only removes a view
        // that is still in this container.
        if (!oldTop || oldTop == topViewController() || !isViewLoaded()) return;
        if (auto v = oldTop->viewIfLoaded(); v && v->superview() == viewIfLoaded().get()) v->removeFromSuperview();
    };

    // Same top controller, for example when only controllers beneath it were replaced: no
    // appearance callbacks or delegate calls, only the parent moves.
    if (oldTop == newTop) {
        finishMoves();
        return;
    }
    // While not on screen, views are swapped at once with no appearance callbacks or didShow;
    // appearanceTransitionDidEnd makes the announcement later.
    if (appearanceState() != AppearanceState::Appeared) {
        installTopView();
        removeOldView();
        finishMoves();
        return;
    }
    if (auto d = delegate(); d && newTop) d->willShowViewController(*this, *newTop, animated);
    // Loads the new top's view before its appearance transition begins.
    if (newTop) newTop->view();
    if (oldTop) oldTop->beginAppearanceTransition(false, animated);
    if (newTop) newTop->beginAppearanceTransition(true, animated);
    installTopView();
    runTransition(animated, [weakSelf, this, oldTop, newTop, animated, finishMoves, removeOldView] {
        auto self = weakSelf.lock();
        // If the controller was freed mid-transition the completion does nothing, and neither
        // callbacks nor parent changes are finished.
        if (!self) return;
        removeOldView();
        if (oldTop) oldTop->endAppearanceTransition();
        if (newTop) newTop->endAppearanceTransition();
        finishMoves();
        if (newTop) didShow(newTop, oldTop, animated);
    });
}

void NavigationController::didShow(const ViewControllerPtr& shown, const ViewControllerPtr& previous, bool animated) {
    // Recording the shown controller stops appearanceTransitionDidEnd from announcing it a second
    // time.
    lastShown_ = shown;
    if (navigationBar_) {
        navigationBar_->topTitle_ = shown->navigationItem().title();
        navigationBar_->setNeedsLayout();
    }
    if (auto d = delegate()) d->didShowViewController(*this, *shown, animated);
    foundation::Dictionary info;
    info.set(kNavigationControllerNextVisibleViewController, foundation::Value::object(shown));
    // With no previous controller the last-visible entry holds an empty Value.
    info.set(kNavigationControllerLastVisibleViewController,
             previous ? foundation::Value::object(previous) : foundation::Value());
    postNotification(kNavigationControllerDidShowViewControllerNotification, weak_from_this().lock(), info);
}

void NavigationController::appearanceTransitionDidEnd(bool appeared) {
    if (!appeared) return;
    auto top = topViewController();
    // Announces a top controller that changed while this controller was off screen; no previous
    // controller is reported.
    if (top && lastShown_.lock() != top) didShow(top, nullptr, false);
}

// Only the top controller gets appearance calls forwarded.
std::vector<ViewController*> NavigationController::childrenForAppearance() const {
    auto top = topViewController();
    if (!top) return {};
    return {top.get()};
}

const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
    if (!navigationBar_) {
        // Created on first use at the main screen's width; loadView and viewWillLayoutSubviews
        // resize it to this view.
        navigationBar_ = std::make_shared<NavigationBar>(Rect(0, 0, Screen::main().bounds().width(), kBarHeight));
        // owner_ is weak, so the bar never keeps its controller alive.
        navigationBar_->owner_ = std::static_pointer_cast<NavigationController>(sharedAs<ViewController>());
        navigationBar_->setAutoresizingMask(AutoresizingFlexibleWidth);
        navigationBar_->setHidden(navigationBarHidden_);
    }
    return navigationBar_;
}

// The change takes effect immediately, and the top view is resized to the new content area.
void NavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/) {
    navigationBarHidden_ = hidden;
    if (navigationBar_) navigationBar_->setHidden(hidden);
    if (isViewLoaded()) {
        if (auto top = topViewController(); top && top->isViewLoaded()) top->view()->setFrame(contentFrame());
    }
}

Rect NavigationController::contentFrame() {
    // Calling view() here loads this controller's view if needed.
    Rect b = view()->bounds();
    if (navigationBarHidden_) return b;
    // Content sits below the bar; a view shorter than the bar gives zero height rather than a
    // negative one.
    return {b.x(), b.y() + kBarHeight, b.width(), std::max(0.0, b.height() - kBarHeight)};
}

void NavigationController::loadView() {
    setView(View::create(Screen::main().bounds()));
    // The bar is added first, so installTopView can insert the top view beneath it.
    auto& bar = navigationBar();
    bar->setFrame({0, 0, viewIfLoaded()->bounds().width(), kBarHeight});
    viewIfLoaded()->addSubview(bar);
    installTopView();
}

void NavigationController::installTopView() {
    auto container = viewIfLoaded();
    auto top = topViewController();
    // Nothing happens until this view is loaded and the stack has a top controller; top->view()
    // loads that controller's view.
    if (!container || !top) return;
    auto v = top->view();
    v->setFrame(contentFrame());
    v->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // Inserted below the bar, so the bar stays in front; the bar's layout then picks up the new
    // top's items and title.
    container->insertSubviewBelow(v, navigationBar().get());
    navigationBar_->setNeedsLayout();
}

void NavigationController::viewWillLayoutSubviews() {
    auto container = viewIfLoaded();
    if (!container) return;
    if (navigationBar_) navigationBar_->setFrame({0, 0, container->bounds().width(), kBarHeight});
    // Only a loaded top view is resized; layout never forces the top controller to load its view.
    if (auto top = topViewController(); top && top->isViewLoaded()) top->viewIfLoaded()->setFrame(contentFrame());
}

}  // namespace velkora::ui
