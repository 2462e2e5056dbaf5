/*
 * Implements the coordinate check and the map's annotation views: the base view keeps its
 * annotation's point fixed as its centre offset changes, the pin draws a head on a needle with a
 * title tag beside the head, and the user-location view draws a dot. The pin sets its offset so
 * the needle's tip sits on the point, and rebuilds its tag from the annotation's title each time
 * the annotation is set. The map later calls keepWithin, which moves the tag to the left of the
 * head when the right side would run past the map's edge.
 */
#include "platform/ui/MapAnnotation.h"

#include <cmath>

#include "platform/ui/GraphicsContext.h"

namespace velkora::ui {

bool isValidCoordinate(const MapCoordinate& c) {
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && std::fabs(c.latitude) <= 90 &&
           std::fabs(c.longitude) <= 180;
}

MapAnnotationView::MapAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier)
    : annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {}

void MapAnnotationView::setAnnotation(std::shared_ptr<MapAnnotation> annotation) {
    annotation_ = std::move(annotation);
    setNeedsDisplay();
}

void MapAnnotationView::setCenterOffset(Point offset) {
    Point was = centerOffset_;
    centerOffset_ = offset;
    // Keeps the annotation's point where it was.
    Point c = center();
    // Moves the centre by the change in offset. In the pin's constructor the 20×36 frame is
    // centred at (10, 18); the offset changes from 0 to -18, so the centre moves to (10, 0) and
    // the frame's bottom edge, where the needle ends, lands on the old centre.
    setCenter({c.x - was.x + offset.x, c.y - was.y + offset.y});
}

void MapAnnotationView::setSelected(bool selected, bool /*animated*/) {
    selected_ = selected;
    setNeedsDisplay();
}

namespace {
constexpr double kPinWidth = 20, kPinHeight = 36, kPinHeadRadius = 7;
constexpr double kDotSize = 24;
} // namespace

MapPinAnnotationView::MapPinAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier)
    : MapAnnotationView(std::move(annotation), std::move(reuseIdentifier)), pinColor_(Color::fromHex("#D93A2B")) {
    setFrame({0, 0, kPinWidth, kPinHeight});
    // The needle's tip, at the bottom middle, marks the place.
    setCenterOffset({0, -kPinHeight / 2});
    nameTag_ = Label::create();
    nameTag_->setFont(Font::boldSystemFont(12));
    nameTag_->setTextColor(Color::fromHex("#202328"));
    nameTag_->setBackgroundColor(Color::rgba(1, 1, 1, 0.92));
    nameTag_->setTextAlignment(TextAlignment::Center);
    nameTag_->layer().setCornerRadius(4);
    nameTag_->layer().setBorderColor(Color::rgba(0, 0, 0, 0.2));
    nameTag_->layer().setBorderWidth(0.5);
    // The tag is the pin's caption: a tap on it reaches the map under it.
    nameTag_->setUserInteractionEnabled(false);
    addSubview(nameTag_);
    showTitle();
}

void MapPinAnnotationView::setAnnotation(std::shared_ptr<MapAnnotation> annotation) {
    MapAnnotationView::setAnnotation(std::move(annotation));
    showTitle();
}

void MapPinAnnotationView::showTitle() {
    // Returns early when no tag has been made yet.
    if (!nameTag_) return;
    const auto shown = annotation();
    const std::string title = shown ? shown->title() : std::string();
    nameTag_->setText(title);
    nameTag_->setHidden(title.empty());
    if (title.empty()) return;
    constexpr double kTagHeight = 18, kPadding = 5;
    // The text's width is measured within 240 points, rounded up, then padded by 5 on each side.
    const double width = std::ceil(nameTag_->sizeThatFits({240, kTagHeight}).width) + 2 * kPadding;
    // Level with the head, just right of it.
    nameTag_->setFrame({kPinWidth / 2 + kPinHeadRadius + 3, 1 + kPinHeadRadius - kTagHeight / 2, width, kTagHeight});
    // A pin with no superview has no map bounds yet; it is placed again when the map calls
    // keepWithin.
    if (superview()) placeNameTagWithin(superview()->bounds());
}

void MapPinAnnotationView::placeNameTagWithin(const Rect& mapBounds) {
    if (!nameTag_ || nameTag_->isHidden()) return;
    Rect tag = nameTag_->frame();
    const double right = kPinWidth / 2 + kPinHeadRadius + 3, left = kPinWidth / 2 - kPinHeadRadius - 3 - tag.width();
    // The tag flips to the left when its right-hand place would pass mapBounds.maxX. For example,
    // with a 60-wide tag and the pin at x 300 in a map 340 wide, 300 + 20 + 60 = 380 > 340, so the
    // tag goes to x = -60 and ends 3 points left of the head.
    tag.origin.x = frame().x() + right + tag.width() > mapBounds.maxX() ? left : right;
    nameTag_->setFrame(tag);
}

void MapPinAnnotationView::setPinColor(Color c) {
    pinColor_ = c;
    setNeedsDisplay();
}

void MapPinAnnotationView::drawRect(GraphicsContext& context, const Rect& /*rect*/) {
    double mid = kPinWidth / 2;
    context.setStrokeColor(Color::fromHex("#55585E"));
    context.setLineWidth(2);
    // The needle runs from y 14, just inside the head, to the frame's bottom, the annotation's
    // point.
    context.strokeLine({mid, kPinHeadRadius * 2}, {mid, kPinHeight});
    Rect head{mid - kPinHeadRadius, 1, kPinHeadRadius * 2, kPinHeadRadius * 2};
    // A selected pin draws its head in orange whatever its pin colour.
    context.setFillColor(isSelected() ? Color::fromHex("#F2A33A") : pinColor_);
    context.fillEllipseInRect(head);
    context.setStrokeColor(Color::rgba(0, 0, 0, 0.35));
    context.setLineWidth(1);
    context.strokeEllipseInRect(head);
    context.setFillColor(Color::rgba(1, 1, 1, 0.6));
    context.fillEllipseInRect({mid - 3.5, 4, 3, 3});
}

MapUserLocationView::MapUserLocationView(std::shared_ptr<MapAnnotation> annotation)
    : MapAnnotationView(std::move(annotation), kReuseIdentifier) {
    setFrame({0, 0, kDotSize, kDotSize});
}

// Draws three nested circles: a faint blue halo across the whole 24-point frame, a white ring
// inset by 3, and a 12-point blue core inset by 6.
void MapUserLocationView::drawRect(GraphicsContext& context, const Rect& /*rect*/) {
    context.setFillColor(Color::rgba(0.18, 0.49, 0.96, 0.18));
    context.fillEllipseInRect({0, 0, kDotSize, kDotSize});
    context.setFillColor(Color::whiteColor());
    context.fillEllipseInRect({3, 3, kDotSize - 6, kDotSize - 6});
    context.setFillColor(Color::fromHex("#2F7CF6"));
    context.fillEllipseInRect({6, 6, kDotSize - 12, kDotSize - 12});
}

} // namespace velkora::ui
