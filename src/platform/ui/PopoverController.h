// The popover: a content controller shown in a floating container beside a rectangle or a bar item.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

namespace velkora::ui {

class PopoverController;

enum PopoverArrowDirection : unsigned {
    PopoverArrowDirectionUp = 1 << 0,
    PopoverArrowDirectionDown = 1 << 1,
    PopoverArrowDirectionLeft = 1 << 2,
    PopoverArrowDirectionRight = 1 << 3,
    PopoverArrowDirectionAny = 0xF,
    PopoverArrowDirectionUnknown = 0xFFFFFFFF,
};

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    virtual bool popoverControllerShouldDismissPopover(PopoverController& /*popover*/) { return true; }
    virtual void popoverControllerDidDismissPopover(PopoverController& /*popover*/) {}
};

class PopoverView : public View {
public:
    using View::View;
    const char* className() const override { return "PopoverView"; }
};

// The point of the panel that reaches out to what the popover was opened from.
class PopoverArrowView : public View {
public:
    using View::View;
    const char* className() const override { return "PopoverArrowView"; }
    void setDirection(unsigned direction) { direction_ = direction; }
    void setFillColor(Color c) { fill_ = c; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;

private:
    unsigned direction_ = 1;
    Color fill_ = Color::whiteColor();
};

// While it shows, the popover keeps itself alive, so dropping the last reference to a visible popover
// does not pull its content away from under the user.
class PopoverController : public std::enable_shared_from_this<PopoverController> {
public:
    explicit PopoverController(ViewControllerPtr content);
    ~PopoverController();
    static std::shared_ptr<PopoverController> create(ViewControllerPtr content) {
        return std::make_shared<PopoverController>(std::move(content));
    }

    const ViewControllerPtr& contentViewController() const { return content_; }
    void setContentViewController(ViewControllerPtr content, bool animated = false);
    // The content's own popover size unless set here.
    Size popoverContentSize() const;
    void setPopoverContentSize(Size size, bool animated = false);
    bool isPopoverVisible() const { return container_ != nullptr; }
    unsigned popoverArrowDirection() const { return arrowDirection_; }
    const std::vector<ViewPtr>& passthroughViews() const { return passthroughViews_; }
    void setPassthroughViews(std::vector<ViewPtr> views) { passthroughViews_ = std::move(views); }
    void setDelegate(std::weak_ptr<PopoverControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<PopoverControllerDelegate> delegate() const { return delegate_.lock(); }
    // The panel in the window, while visible; its arrow lies outside its bounds.
    const std::shared_ptr<PopoverView>& popoverView() const { return container_; }
    // Where the arrow's tip touches what the popover hangs from, in the window's coordinates; none while
    // hidden, or when what it hangs from leaves no room beside it and the panel stands over its middle.
    std::optional<Point> arrowTip() const;

    // Between the panel and the window's edges, and the arrow's reach.
    static constexpr double kScreenMargin = 10;
    static constexpr double kArrowLength = 12;
    static constexpr double kArrowBase = 26;
    static constexpr double kCornerRadius = 10;

    // Shows below the rectangle (in the view's coordinates) when there is room, else above, else beside
    // it, as the permitted arrows allow, its arrow pointing at the rectangle; wholly inside the window,
    // shortened to the room on the roomiest side when no side has enough. The window behind is dimmed,
    // and a tap on it outside the passthrough views counts as a tap outside. The panel stands the way the
    // device is held, and when the device turns it hangs again from the rectangle where the turn took it.
    void presentPopoverFromRect(const Rect& rect, View* inView, unsigned arrowDirections, bool animated);
    // The item's rectangle is not known here: the popover hangs from the top of the key window.
    void presentPopoverFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, unsigned arrowDirections, bool animated);
    // From code: the delegate is not asked nor told.
    void dismissPopoverAnimated(bool animated);
    // A tap outside the popover: the delegate may keep it; it hears of a dismissal.
    bool tapOutside();

private:
    void layoutContainer();

    ViewControllerPtr content_;
    std::optional<Size> contentSize_;
    unsigned arrowDirection_ = PopoverArrowDirectionUnknown;
    std::vector<ViewPtr> passthroughViews_;
    std::weak_ptr<PopoverControllerDelegate> delegate_;
    std::shared_ptr<PopoverView> container_;
    std::shared_ptr<View> clip_;       // rounds the content's corners
    std::shared_ptr<View> dimming_;    // behind the panel, over the window
    std::shared_ptr<PopoverArrowView> arrow_;
    std::shared_ptr<PopoverController> selfWhileVisible_;
    Rect anchor_;  // in window coordinates
    // What it was opened from, followed through turns while it stays in the panel's window.
    std::weak_ptr<View> from_;
    Rect fromRect_;
    foundation::NotificationObserver turned_;
    unsigned permitted_ = PopoverArrowDirectionAny;
    foundation::NotificationObserver stackShown_;
};

}  // namespace velkora::ui
