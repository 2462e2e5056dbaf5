#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/GestureRecognizer.h"

namespace velkora::ui {

// The scroll view's own pan: it lives and dies with the view, so it may call back into it directly. A
// drag along a direction the content cannot scroll in is not this view's: the recogniser fails and
// leaves it to the recognisers around (an outer scroll view, the sidebar's pan, a row's swipe).
class ScrollView::DragRecognizer : public PanGestureRecognizer {
public:
    explicit DragRecognizer(ScrollView* owner) : owner_(owner) {}
    const char* className() const override { return "ScrollViewPanGestureRecognizer"; }

    void touchesBegan(const TouchSet& touches, Event& event) override {
        // A finger on decelerating content stops it where it is, as a held drag would.
        owner_->touchStoppedScrolling_ = owner_->decelerating_;
        if (owner_->decelerating_) {
            auto keep = owner_->sharedView();
            if (owner_->animationTimer_) owner_->animationTimer_->invalidate();
            owner_->animationTimer_.reset();
            owner_->animation_.reset();
            owner_->decelerating_ = false;
            if (auto d = owner_->scrollDelegate()) d->scrollViewDidEndDecelerating(*owner_);
        }
        PanGestureRecognizer::touchesBegan(touches, event);
    }

    void touchesMoved(const TouchSet& touches, Event& event) override {
        PanGestureRecognizer::touchesMoved(touches, event);
        if (state() != GestureRecognizerState::Possible || !isWaitingForFailure()) return;
        // Decided to begin: only along an axis the content scrolls in.
        Point t = translationInView(nullptr);
        bool horizontal = std::abs(t.x) > std::abs(t.y);
        if (horizontal ? !owner_->scrollsHorizontally() : !owner_->scrollsVertically())
            setState(GestureRecognizerState::Failed);
    }

private:
    ScrollView* owner_;
};

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
    pan_ = std::make_shared<DragRecognizer>(this);
    pan_->addAction([this](GestureRecognizer&) { handlePan(*pan_); });
    addGestureRecognizer(pan_);
}

void ScrollView::setScrollEnabled(bool e) {
    scrollEnabled_ = e;
    pan_->setEnabled(e);
}

bool ScrollView::scrollsHorizontally() const {
    return scrollEnabled_ &&
           (contentSize_.width + contentInset_.left + contentInset_.right > bounds().width() || alwaysBounceHorizontal_);
}

bool ScrollView::scrollsVertically() const {
    return scrollEnabled_ &&
           (contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height() || alwaysBounceVertical_);
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    auto self = sharedView();
    switch (pan.state()) {
    case GestureRecognizerState::Began:
        panApplied_ = {};
        beginDragging();
        [[fallthrough]];
    case GestureRecognizerState::Changed: {
        // The content follows the finger from where it came down, slop included.
        Point t = pan.translationInView(nullptr);
        dragBy({t.x - panApplied_.x, t.y - panApplied_.y});
        panApplied_ = t;
        break;
    }
    case GestureRecognizerState::Ended: {
        Point v = pan.velocityInView(nullptr);
        endDragging({-v.x, -v.y});
        break;
    }
    default:
        endDragging({0, 0});
        break;
    }
}

ScrollView::~ScrollView() {
    if (animationTimer_) animationTimer_->invalidate();
    // The touch routing may still hold the recogniser of a drag under way: it must not reach this view.
    pan_->removeAllTargets();
}

void ScrollView::setContentSize(Size size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    setNeedsLayout();
}

void ScrollView::setContentInset(EdgeInsets insets) {
    contentInset_ = insets;
    setNeedsLayout();
}

Point ScrollView::minContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maxContentOffset() const {
    Point min = minContentOffset();
    return {std::max(min.x, contentSize_.width + contentInset_.right - bounds().width()),
            std::max(min.y, contentSize_.height + contentInset_.bottom - bounds().height())};
}

Point ScrollView::clampedOffset(Point offset) const {
    Point min = minContentOffset(), max = maxContentOffset();
    return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

void ScrollView::applyOffset(Point offset) {
    if (offset == contentOffset()) return;
    auto self = sharedView();
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    contentOffsetDidChange();
    if (auto d = scrollDelegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (!animated) {
        // An offset set from code stops any movement under way.
        if (animationTimer_) animationTimer_->invalidate();
        animationTimer_.reset();
        animation_.reset();
        decelerating_ = false;
        applyOffset(offset);
        return;
    }
    if (offset == contentOffset()) return;
    animateTo(offset, kAnimationDuration, false);
}

void ScrollView::animateTo(Point target, double duration, bool deceleration) {
    if (animationTimer_) animationTimer_->invalidate();
    auto& loop = foundation::RunLoop::main();
    animation_ = Animation{contentOffset(), target, loop.now(), duration, deceleration};
    std::weak_ptr<View> weak = sharedView();
    animationTimer_ = loop.schedule(kFrameInterval, true, [weak](foundation::Timer&) {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) self->animationStep();
    });
}

void ScrollView::animationStep() {
    if (!animation_) return;
    Animation a = *animation_;
    double t = a.duration > 0 ? (foundation::RunLoop::main().now() - a.start) / a.duration : 1;
    if (t < 1) {
        // Ease out: fast at first, settling at the end.
        double e = 1 - (1 - t) * (1 - t);
        applyOffset({a.from.x + (a.to.x - a.from.x) * e, a.from.y + (a.to.y - a.from.y) * e});
        return;
    }
    finishScrolling();
}

void ScrollView::shiftContentOffset(double dy) {
    if (dy == 0) return;
    if (animation_) {
        animation_->from.y += dy;
        animation_->to.y += dy;
    }
    if (dragging_) dragOffset_.y += dy;
    Point offset = contentOffset();
    applyOffset({offset.x, offset.y + dy});
}

void ScrollView::retargetScrollAnimation(Point to) {
    if (animation_ && !animation_->deceleration) animation_->to = to;
}

void ScrollView::finishScrolling() {
    if (!animation_) return;
    auto self = sharedView();
    Animation a = *animation_;
    animation_.reset();
    if (animationTimer_) animationTimer_->invalidate();
    animationTimer_.reset();
    applyOffset(a.to);
    if (a.deceleration) {
        decelerating_ = false;
        if (auto d = scrollDelegate()) d->scrollViewDidEndDecelerating(*this);
    } else {
        if (auto d = scrollDelegate()) d->scrollViewDidEndScrollingAnimation(*this);
    }
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Rect b = bounds();
    Point offset = b.origin;
    if (rect.maxX() > b.maxX()) offset.x = rect.maxX() - b.width();
    if (rect.minX() < offset.x) offset.x = rect.minX();
    if (rect.maxY() > b.maxY()) offset.y = rect.maxY() - b.height();
    if (rect.minY() < offset.y) offset.y = rect.minY();
    setContentOffset(clampedOffset(offset), animated);
}

bool ScrollView::scrollToTop() {
    if (!scrollsToTop_) return false;
    if (auto d = scrollDelegate(); d && !d->scrollViewShouldScrollToTop(*this)) return false;
    auto self = sharedView();
    setContentOffset({contentOffset().x, minContentOffset().y}, false);
    if (auto d = scrollDelegate()) d->scrollViewDidScrollToTop(*this);
    return true;
}

void ScrollView::beginDragging() {
    if (!scrollEnabled_ || dragging_) return;
    auto self = sharedView();
    // A finger on moving content stops it where it is.
    if (animationTimer_) animationTimer_->invalidate();
    animationTimer_.reset();
    animation_.reset();
    decelerating_ = false;
    dragging_ = true;
    dragOffset_ = contentOffset();
    if (auto d = scrollDelegate()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragBy(Point translation) {
    if (!dragging_) return;
    if (scrollsHorizontally()) dragOffset_.x -= translation.x;
    if (scrollsVertically()) dragOffset_.y -= translation.y;
    Point min = minContentOffset(), max = maxContentOffset();
    // Past an end the content follows at half the finger's pace (without bounces, not at all); the
    // finger's own place is kept, so coming back undoes it exactly.
    auto band = [this](double finger, double lo, double hi) {
        if (finger < lo) return bounces_ ? lo - (lo - finger) / 2 : lo;
        if (finger > hi) return bounces_ ? hi + (finger - hi) / 2 : hi;
        return finger;
    };
    Point offset = contentOffset();
    if (scrollsHorizontally()) offset.x = band(dragOffset_.x, min.x, max.x);
    if (scrollsVertically()) offset.y = band(dragOffset_.y, min.y, max.y);
    applyOffset(offset);
}

void ScrollView::endDragging(Point velocity) {
    if (!dragging_) return;
    auto self = sharedView();
    dragging_ = false;
    Point current = contentOffset();
    Point target;
    if (pagingEnabled_) {
        auto page = [](double offset, double size, double v) {
            if (size <= 0) return offset;
            double p = offset / size;
            p = v > kPagingFlickVelocity ? std::ceil(p) : v < -kPagingFlickVelocity ? std::floor(p) : std::round(p);
            return p * size;
        };
        target = {page(current.x, bounds().width(), velocity.x), page(current.y, bounds().height(), velocity.y)};
    } else {
        // The distance a flick carries at the deceleration rate (per millisecond).
        double carry = decelerationRate_ / (1 - decelerationRate_) / 1000;
        target = {current.x + velocity.x * carry, current.y + velocity.y * carry};
    }
    target = clampedOffset(target);
    if (auto d = scrollDelegate()) d->scrollViewWillEndDragging(*this, velocity, target);
    bool decelerate = target != current;
    if (auto d = scrollDelegate()) d->scrollViewDidEndDragging(*this, decelerate);
    if (!decelerate) return;
    decelerating_ = true;
    if (auto d = scrollDelegate()) d->scrollViewWillBeginDecelerating(*this);
    // The content leaves at about the finger's speed and slows to rest: an ease-out over a distance d
    // starts at 2d/T. A spring back from past an end, or a page turn, takes the usual time.
    double speed = std::hypot(velocity.x, velocity.y);
    double distance = std::hypot(target.x - current.x, target.y - current.y);
    double duration = kDecelerationDuration;
    if (!pagingEnabled_ && speed > 0 && clampedOffset(current) == current)
        duration = std::clamp(2 * distance / speed, kAnimationDuration, 2 * kDecelerationDuration);
    animateTo(target, duration, true);
}

}  // namespace velkora::ui
