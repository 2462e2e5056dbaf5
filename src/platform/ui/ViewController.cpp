#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

namespace velkora::ui {

using foundation::Log;

namespace {

ViewController::NibViewLoader& nibLoader() {
    static ViewController::NibViewLoader loader;
    return loader;
}

AffineTransform turnForOrientation(int orientation) {
    switch (orientation) {
    case InterfaceOrientationPortraitUpsideDown:
        return AffineTransform::rotation(M_PI);
    case InterfaceOrientationLandscapeRight:
        return AffineTransform::rotation(M_PI / 2);
    case InterfaceOrientationLandscapeLeft:
        return AffineTransform::rotation(-M_PI / 2);
    default:
        return AffineTransform::identity();
    }
}

// The controllers that present something, so that what they present follows the device's turns.
std::vector<std::weak_ptr<ViewController>>& presenters() {
    static std::vector<std::weak_ptr<ViewController>> list;
    return list;
}

// The presented views this turned: only these are set upright again by a turn. One that stays upright
// where it is presented is left as its screen placed it.
std::vector<const ViewController*>& turnedPresented() {
    // Kept past the end of the program's statics: controllers held by other statics go after them.
    static auto* list = new std::vector<const ViewController*>();
    return *list;
}

bool wasTurned(const ViewController& c) {
    const auto& list = turnedPresented();
    return std::find(list.begin(), list.end(), &c) != list.end();
}

void markTurned(const ViewController& c, bool turned) {
    auto& list = turnedPresented();
    std::erase(list, &c);
    if (turned) list.push_back(&c);
}

// A screen presented over one the kit turned takes that turn; one that asks to come up the way the device
// is held takes it whatever it covers.
AffineTransform presentationTurn(const ViewController& c, const View* over) {
    const int preferred = c.preferredInterfaceOrientationForPresentation();
    if (preferred != InterfaceOrientationPortrait) return turnForOrientation(preferred);
    return over ? quarterTurnInWindow(*over) : AffineTransform::identity();
}

}  // namespace

ViewController::~ViewController() {
    markTurned(*this, false);
    if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
    for (auto& child : children_)
        if (child->parent_ == this) child->parent_ = nullptr;
    if (transitionTimer_) transitionTimer_->invalidate();
}

Responder* ViewController::nextResponder() const {
    if (view_ && view_->superview()) return view_->superview();
    return parent_;
}

std::string ViewController::description() const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", static_cast<const void*>(this));
    return std::string("<") + className() + ": " + buffer + ">";
}

// ---- The view

ViewPtr ViewController::view() {
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        loadingView_ = false;
        if (!view_) setView(View::create(Screen::main().bounds()));
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(ViewPtr view) {
    if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
    view_ = std::move(view);
    if (view_) view_->viewController_ = this;
}

void ViewController::loadView() {
    if (!nibName_.empty()) {
        if (nibLoader()) {
            if (auto v = nibLoader()(*this, nibName_)) {
                setView(v);
                return;
            }
        } else {
            Log::line("Velkora (E) - No interface loader to load %@ for %@", nibName_, className());
        }
    }
    setView(View::create(Screen::main().bounds()));
}

void ViewController::setNibViewLoader(NibViewLoader loader) { nibLoader() = std::move(loader); }

// ---- Appearance

std::vector<ViewController*> ViewController::childrenForAppearance() const {
    std::vector<ViewController*> out;
    if (!view_) return out;
    for (auto& child : children_)
        if (child->view_ && child->view_->isDescendantOfView(view_.get())) out.push_back(child.get());
    return out;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing && (appearanceState_ == AppearanceState::Appeared || appearanceState_ == AppearanceState::Appearing))
        return;
    if (!appearing &&
        (appearanceState_ == AppearanceState::Disappeared || appearanceState_ == AppearanceState::Disappearing))
        return;
    auto self = sharedAs<ViewController>();
    appearanceAnimated_ = animated;
    if (appearing) {
        view();
        appearanceState_ = AppearanceState::Appearing;
        viewWillAppear(animated);
    } else {
        appearanceState_ = AppearanceState::Disappearing;
        viewWillDisappear(animated);
    }
    appearanceForwardedTo_.clear();
    for (ViewController* child : childrenForAppearance()) {
        appearanceForwardedTo_.push_back(child->sharedAs<ViewController>());
        child->beginAppearanceTransition(appearing, animated);
    }
}

void ViewController::endAppearanceTransition() {
    auto self = sharedAs<ViewController>();
    bool appeared;
    if (appearanceState_ == AppearanceState::Appearing) {
        appearanceState_ = AppearanceState::Appeared;
        viewDidAppear(appearanceAnimated_);
        appeared = true;
    } else if (appearanceState_ == AppearanceState::Disappearing) {
        appearanceState_ = AppearanceState::Disappeared;
        viewDidDisappear(appearanceAnimated_);
        appeared = false;
    } else {
        return;
    }
    auto forwarded = std::move(appearanceForwardedTo_);
    appearanceForwardedTo_.clear();
    for (auto& weak : forwarded)
        if (auto child = weak.lock()) child->endAppearanceTransition();
    appearanceTransitionDidEnd(appeared);
}

// ---- Containment

void ViewController::addChildViewController(const ViewControllerPtr& child) {
    if (!child || child.get() == this) return;
    if (child->parent_ == this) return;
    if (child->parent_) child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = this;
}

void ViewController::removeFromParentViewController() {
    if (!parent_) return;
    auto self = sharedAs<ViewController>();
    parent_->removeChildInternal(this);
    parent_ = nullptr;
    didMoveToParentViewController(nullptr);
}

void ViewController::removeChildInternal(ViewController* child) {
    std::erase_if(children_, [&](auto& c) { return c.get() == child; });
}

NavigationController* ViewController::navigationController() const {
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* tabs = dynamic_cast<TabBarController*>(p)) return tabs;
    return nullptr;
}

// ---- Items

void ViewController::setTitle(std::string title) {
    title_ = std::move(title);
    navigationItem_.setTitle(title_);
    if (tabBarItem_ && tabBarItem_->title().empty()) tabBarItem_->setTitle(title_);
}

const TabBarItemPtr& ViewController::tabBarItem() {
    if (!tabBarItem_) tabBarItem_ = TabBarItem::create(title_);
    return tabBarItem_;
}

void ViewController::setEditing(bool editing, bool /*animated*/) { editing_ = editing; }

unsigned ViewController::supportedInterfaceOrientations() const {
    return Device::current().isPad() ? InterfaceOrientationMaskAll : InterfaceOrientationMaskAllButUpsideDown;
}

// ---- Transitions

void ViewController::runTransition(bool animated, std::function<void()> finish) {
    finishPendingTransition();
    auto weak = weak_from_this();
    if (!animated || weak.expired()) {
        finish();
        return;
    }
    transitionFinish_ = std::move(finish);
    transitionTimer_ = foundation::RunLoop::main().schedule(kTransitionDuration, false, [weak](foundation::Timer&) {
        if (auto self = std::dynamic_pointer_cast<ViewController>(weak.lock())) self->finishPendingTransition();
    });
}

void ViewController::finishPendingTransition() {
    if (!transitionFinish_) return;
    auto finish = std::move(transitionFinish_);
    transitionFinish_ = nullptr;
    if (transitionTimer_) transitionTimer_->invalidate();
    transitionTimer_.reset();
    auto self = sharedAs<ViewController>();
    finish();
}

// ---- Modal presentation

ViewController* ViewController::presentationRoot() {
    ViewController* root = this;
    while (root->parent_) root = root->parent_;
    return root;
}

ViewController* ViewController::presentingViewController() const {
    const ViewController* root = this;
    while (root->parent_) root = root->parent_;
    return root->presenting_.lock().get();
}

bool ViewController::presentViewController(const ViewControllerPtr& controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller) return false;
    ViewController* root = presentationRoot();
    // A screen still sliding away is gone for whoever presents next: its dismissal ends here, so the new
    // screen takes its place rather than being turned away for the moment the slide lasts.
    if (root->presented_ && root->presented_->beingDismissed_) root->finishPendingTransition();
    if (root->presented_) {
        Log::line("Velkora (W) - Attempt to present %@ on %@ which is already presenting %@", controller->description(),
                  root->description(), root->presented_->description());
        return false;
    }
    if (controller->parent_ || !controller->presenting_.expired() || controller.get() == root) {
        Log::line("Velkora (W) - Attempt to present %@ which is already shown elsewhere", controller->description());
        return false;
    }
    Window* window = root->view_ ? root->view_->window() : nullptr;
    auto rootShared = root->sharedAs<ViewController>();
    if (!window || !rootShared) {
        Log::line("Velkora (W) - Attempt to present %@ on %@ whose view is not in the window hierarchy",
                  controller->description(), root->description());
        return false;
    }
    root->finishPendingTransition();
    auto style = controller->modalPresentationStyle_;
    bool sheet = style == ModalPresentationStyle::FormSheet || style == ModalPresentationStyle::PageSheet;
    bool covers = style == ModalPresentationStyle::FullScreen || style == ModalPresentationStyle::CurrentContext ||
                  (sheet && !Device::current().isPad());
    covers = covers && root->appearanceState_ != AppearanceState::Disappeared;

    root->presented_ = controller;
    controller->presenting_ = rootShared;
    controller->coversPresenter_ = covers;
    controller->beingPresented_ = true;

    ViewPtr view = controller->view();
    if (!(sheet && Device::current().isPad()))
        view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    controller->placeAsPresented(*window, root->view_.get());
    followTurns(rootShared);

    controller->beginAppearanceTransition(true, animated);
    if (covers) root->beginAppearanceTransition(false, animated);
    window->addSubview(view);
    // The keyboard of a text input the presented screen covers goes with that input, until it shows again.
    KeyboardKeys::update();
    postNotification(kViewControllerPresentationDidChangeNotification, rootShared);
    std::weak_ptr<ViewController> weakRoot = rootShared;
    root->runTransition(animated, [weakRoot, controller, covers, completion = std::move(completion)] {
        controller->beingPresented_ = false;
        controller->endAppearanceTransition();
        if (auto r = weakRoot.lock(); r && covers) r->endAppearanceTransition();
        if (completion) completion();
    });
    return true;
}

// Laid out for the way the device is held from its first frame: a screen presented over one the kit turned
// takes that turn, and one that asks to come up the way the device is held takes it whatever it covers. Set
// upright at the window's size whatever the turn, a screen that came up while the device was held sideways
// stood sideways to the person, its bar and content laid out for the upright screen.
void ViewController::placeAsPresented(const Window& window, const View* over) {
    if (!view_) return;
    const AffineTransform turn = presentationTurn(*this, over);
    markTurned(*this, !turn.isIdentity());
    const Rect upright = window.bounds();
    const Size area = std::fabs(turn.b) > 0.5 ? Size{upright.height(), upright.width()} : upright.size;
    Size size = area;
    const auto style = modalPresentationStyle_;
    if ((style == ModalPresentationStyle::FormSheet || style == ModalPresentationStyle::PageSheet) &&
        Device::current().isPad()) {
        size = style == ModalPresentationStyle::FormSheet ? Size{540, 620} : Size{768, area.height};
        size.width = std::min(size.width, area.width);
        size.height = std::min(size.height, area.height);
    }
    // Sized upright about the window's centre, then turned about it.
    view_->setTransform(AffineTransform::identity());
    view_->setFrame({upright.midX() - size.width / 2, upright.midY() - size.height / 2, size.width, size.height});
    view_->setTransform(turn);
}

// Once the kit has turned its own screens for the new orientation, what is presented over them is laid out
// again, from the bottom of each chain of presentations up, each over the one it covers.
void ViewController::followTurns(const ViewControllerPtr& presenter) {
    auto& list = presenters();
    std::erase_if(list, [&](const auto& w) {
        auto p = w.lock();
        return !p || (!p->presented_ && p != presenter);
    });
    if (std::none_of(list.begin(), list.end(), [&](const auto& w) { return w.lock() == presenter; }))
        list.push_back(presenter);
    static auto* turned = new foundation::NotificationObserver(
        kApplicationDidChangeStatusBarOrientationNotification, nullptr, [](const foundation::Notification&) {
            foundation::RunLoop::main().post([] {
                auto& all = presenters();
                std::erase_if(all, [](const auto& w) {
                    auto p = w.lock();
                    return !p || !p->presented_;
                });
                const auto held = all;
                for (const auto& w : held) {
                    auto bottom = w.lock();
                    if (!bottom || !bottom->presenting_.expired()) continue;
                    for (ViewController* under = bottom.get(); under && under->presented_;
                         under = under->presented_.get()) {
                        ViewController& shown = *under->presented_;
                        Window* window = under->view_ ? under->view_->window() : nullptr;
                        if (!window || shown.beingDismissed_) continue;
                        if (wasTurned(shown) || !presentationTurn(shown, under->view_.get()).isIdentity())
                            shown.placeAsPresented(*window, under->view_.get());
                    }
                }
            });
        });
    (void)turned;
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    ViewController* root = presentationRoot();
    ViewControllerPtr presenter;
    if (root->presented_) presenter = root->sharedAs<ViewController>();
    else presenter = root->presenting_.lock();
    // Nothing on show to take away (a screen in a tab, or one whose dismissal has ended): nothing happens,
    // and nothing its caller meant for after a dismissal runs.
    if (!presenter || !presenter->presented_) return;
    // The screen on show when the call came is the one it takes away.
    const ViewControllerPtr asked = presenter->presented_;
    presenter->finishPendingTransition();
    // A dismissal still running when this one came ends there: what it took away is gone already, and a
    // screen its caller showed next in its place is not this caller's to take away. What this caller
    // meant to do after it (put a frame back, show the next screen) still runs, once.
    ViewControllerPtr controller = presenter->presented_;
    if (controller != asked) {
        if (completion) completion();
        return;
    }
    // What the dismissed controller presents goes with it.
    if (controller->presented_) controller->dismissViewController(false);
    bool covers = controller->coversPresenter_;
    controller->beingDismissed_ = true;
    controller->beginAppearanceTransition(false, animated);
    if (covers) presenter->beginAppearanceTransition(true, animated);
    postNotification(kViewControllerPresentationDidChangeNotification, presenter);
    std::weak_ptr<ViewController> weakPresenter = presenter;
    presenter->runTransition(animated, [weakPresenter, controller, covers, completion = std::move(completion)] {
        if (controller->view_) controller->view_->removeFromSuperview();
        controller->endAppearanceTransition();
        auto p = weakPresenter.lock();
        if (p && covers) p->endAppearanceTransition();
        if (p && p->presented_ == controller) p->presented_.reset();
        controller->presenting_.reset();
        controller->beingDismissed_ = false;
        KeyboardKeys::update();
        if (completion) completion();
    });
}

}  // namespace velkora::ui
