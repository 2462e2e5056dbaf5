// The navigation controller: a stack of controllers with push and pop, its bar, its delegate and the
// "did show" notification.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace velkora::ui {

class Image;
class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController& /*nav*/, ViewController& /*controller*/, bool /*animated*/) {}
    virtual void didShowViewController(NavigationController& /*nav*/, ViewController& /*controller*/, bool /*animated*/) {}
};

enum class BarStyle { Default = 0, Black = 1 };

// The bar a navigation controller draws above its top controller when the screens bring no bar of their
// own: opaque, with the top item's title, its left items or a Back that pops, and its right items.
class NavigationBar : public View {
public:
    explicit NavigationBar(const Rect& frame);
    const char* className() const override { return "NavigationBar"; }
    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle s);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool t) { translucent_ = t; }
    const std::shared_ptr<Image>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<Image> image) { backgroundImage_ = std::move(image); }
    Color barTintColor() const { return barTintColor_; }
    void setBarTintColor(Color c);
    // The title of the item on top, for the tree dump.
    std::string dumpText() const override { return topTitle_; }

    // What the bar shows for the controller on top.
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    // Shown when there is a controller to go back to and the top item has no left items of its own.
    const std::shared_ptr<Button>& backButton() const { return backButton_; }
    // The views standing for the top item's left and right bar button items, in their order.
    const std::vector<std::shared_ptr<View>>& leftItemViews() const { return leftViews_; }
    const std::vector<std::shared_ptr<View>>& rightItemViews() const { return rightViews_; }

    void layoutSubviews() override;

private:
    friend class NavigationController;
    // Brings the bar to what the owner's top controller asks for; views are made again only when the
    // items changed, so a touch on one of them is never cut short by a layout pass.
    void syncWithOwner();
    void applyColours();
    std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item);

    BarStyle barStyle_ = BarStyle::Default;
    bool translucent_ = true;
    std::shared_ptr<Image> backgroundImage_;
    Color barTintColor_ = Color::clear();
    std::string topTitle_;
    std::weak_ptr<NavigationController> owner_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Button> backButton_;
    std::shared_ptr<View> hairline_;
    std::vector<std::shared_ptr<View>> leftViews_, rightViews_;
    std::vector<const BarButtonItem*> shownLeft_, shownRight_;
};

class NavigationController : public ViewController {
public:
    static constexpr double kBarHeight = 44;

    NavigationController() = default;
    explicit NavigationController(const ViewControllerPtr& root);
    static std::shared_ptr<NavigationController> create(const ViewControllerPtr& root = nullptr) {
        return std::make_shared<NavigationController>(root);
    }
    const char* className() const override { return "NavigationController"; }

    // Bottom to top.
    const std::vector<ViewControllerPtr>& viewControllers() const { return childViewControllers(); }
    void setViewControllers(std::vector<ViewControllerPtr> controllers, bool animated);
    ViewControllerPtr topViewController() const;
    // What is presented over the top controller, else the top controller.
    ViewController* visibleViewController() const;

    // Pushing a controller that is already on a stack is refused (logged).
    void pushViewController(const ViewControllerPtr& controller, bool animated);
    // Each returns what it took off the stack: null or empty when there is nothing to pop (the root
    // stays), or when the target is not on the stack.
    ViewControllerPtr popViewController(bool animated);
    std::vector<ViewControllerPtr> popToRootViewController(bool animated);
    std::vector<ViewControllerPtr> popToViewController(const ViewController* controller, bool animated);

    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    const std::shared_ptr<NavigationBar>& navigationBar();
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool /*animated*/ = false) { toolbarHidden_ = hidden; }

    void setDelegate(std::weak_ptr<NavigationControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }

    void loadView() override;
    void viewWillLayoutSubviews() override;
    std::vector<ViewController*> childrenForAppearance() const override;
    // The top controller's view frame inside this controller's view.
    Rect contentFrame();

protected:
    void appearanceTransitionDidEnd(bool appeared) override;

private:
    void transitionTo(std::vector<ViewControllerPtr> stack, bool animated);
    void installTopView();
    void didShow(const ViewControllerPtr& shown, const ViewControllerPtr& previous, bool animated);

    std::shared_ptr<NavigationBar> navigationBar_;
    bool navigationBarHidden_ = false;
    bool toolbarHidden_ = true;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
    std::weak_ptr<ViewController> lastShown_;
};

}  // namespace velkora::ui
