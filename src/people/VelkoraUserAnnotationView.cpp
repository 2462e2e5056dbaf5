#include "people/VelkoraUserAnnotationView.h"

#include <algorithm>

#include "data/VelkoraUserDetailsDisplayer.h"
#include "people/VelkoraFriendsSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraProfileSupport.h"

namespace velkora {

namespace {
// The point of a pin's card: its tip stands on the user's spot on the map (the pin is drawn 24 points above
// its spot, so the tip is 2 points above the view's bottom edge). It spans the card's width: a card kept
// inside the map's edge leaves its spot off its middle, and the point then leans from the card's straight
// edge to the spot; a card moved off the device's own pin leaves its spot farther off, and the point then
// reaches all the way to it, from the card's top when the card stands below its spot.
class PinPoint : public ui::View {
public:
    static constexpr double kBaseWidth = 20;
    // The base keeps clear of the card's rounded corners.
    static constexpr double kBaseInset = 22;
    // Where the tip stands in the pin's own coordinates when the card stands right above its spot.
    static constexpr double kTipY = 50;
    const char* className() const override { return "VelkoraPinPoint"; }
    void setColours(ui::Color fill, ui::Color edge) {
        fill_ = fill;
        edge_ = edge;
        setNeedsDisplay();
    }
    void setWidth(double width) {
        width_ = width;
        place();
    }
    // The card the point hangs from, top and bottom edges in the pin's coordinates.
    void setCard(double top, double bottom) {
        cardTop_ = top;
        cardBottom_ = bottom;
        place();
    }
    // The spot `shiftX` points aside from the card's middle and `reachY` points below where a card right
    // above it would put it.
    void reach(double shiftX, double reachY) {
        shiftX_ = shiftX;
        reachY_ = reachY;
        place();
    }
    // The tip, in the pin's coordinates.
    ui::Point tip() const { return {frame().minX() + tipX_, upward_ ? frame().minY() : frame().maxY()}; }
    // How far the pin goes down for its card to stand under the spot, a point as long as usual above it.
    double shiftBelow() const { return kTipY - cardTop_ + std::max(6.0, kTipY - cardBottom_); }
    void drawRect(ui::GraphicsContext& g, const ui::Rect&) override {
        const ui::Rect b = bounds();
        const double baseY = upward_ ? b.maxY() : b.minY();
        const ui::Point left{baseX_ - kBaseWidth / 2, baseY}, right{baseX_ + kBaseWidth / 2, baseY},
            tip{tipX_, upward_ ? b.minY() : b.maxY()};
        g.setFillColor(fill_);
        g.beginPath();
        g.moveTo(left);
        g.lineTo(tip);
        g.lineTo(right);
        g.closePath();
        g.fillPath();
        g.setStrokeColor(edge_);
        g.setLineWidth(edgeWidth_);
        g.beginPath();
        g.moveTo(left);
        g.lineTo(tip);
        g.lineTo(right);
        g.strokePath();
    }
    double edgeWidth_ = 1;

private:
    void place() {
        double tipY = kTipY + reachY_;
        // A spot behind the card itself: the point stays where a card right above it puts it.
        if (tipY > cardTop_ && tipY < cardBottom_ + 2) tipY = std::max(kTipY, cardBottom_ + 2);
        upward_ = tipY <= cardTop_;
        // It overlaps the card's border, so card and point read as one shape.
        if (upward_)
            setFrame({0, tipY, width_, cardTop_ + edgeWidth_ - tipY});
        else
            setFrame({0, cardBottom_ - edgeWidth_, width_, tipY - cardBottom_ + edgeWidth_});
        tipX_ = width_ / 2 + shiftX_;
        baseX_ = std::clamp(tipX_, std::min(kBaseInset, width_ / 2), std::max(width_ - kBaseInset, width_ / 2));
        setNeedsDisplay();
    }
    double width_ = 0, cardTop_ = 0, cardBottom_ = 42, shiftX_ = 0, reachY_ = 0;
    double baseX_ = 0, tipX_ = 0;
    bool upward_ = false;
    ui::Color fill_ = ui::Color::whiteColor();
    ui::Color edge_ = ui::Color::fromHex("#9AA1AB");
};

std::shared_ptr<PinPoint> addPoint(ui::View& body, double cardTop, double cardBottom, ui::Color fill, ui::Color edge,
                                   double edgeWidth) {
    auto point = std::make_shared<PinPoint>();
    point->setBackgroundColor(ui::Color::clear());
    point->setOpaque(false);
    point->edgeWidth_ = edgeWidth;
    point->setWidth(body.bounds().width());
    point->setCard(cardTop, cardBottom);
    point->setColours(fill, edge);
    point->setUserInteractionEnabled(false);
    body.addSubview(point);
    return point;
}
} // namespace

std::shared_ptr<VelkoraUserAnnotationView>
VelkoraUserAnnotationView::initWithAnnotation(std::shared_ptr<ui::MapAnnotation> annotation,
                                              std::string reuseIdentifier) {
    auto view = std::make_shared<VelkoraUserAnnotationView>(annotation, std::move(reuseIdentifier));
    view->loadBody();
    view->setAnnotation(std::move(annotation));
    return view;
}

VelkoraUserAnnotationView::VelkoraUserAnnotationView(std::shared_ptr<ui::MapAnnotation> annotation,
                                                     std::string reuseIdentifier)
    : ui::MapAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {}

void VelkoraUserAnnotationView::loadBody() {
    friends::registerFriendsViewClasses();
    ui::InterfaceLoader::instance().loadNibNamed(kInterface, this);
    if (userPhotoImageView_) {
        userPhotoImageView_->layer().setCornerRadius(5);
        userPhotoImageView_->setClipsToBounds(true);
    }
    if (toplevelSubviewForAnonymousMe_) toplevelSubviewForAnonymousMe_->setHidden(true);
    if (connectButton_) connectButton_->setTitle(profiles::text("velkora_text_connect_button"));
    if (toplevelSubview_) addSubview(toplevelSubview_);
    if (toplevelSubviewForAnonymousMe_) addSubview(toplevelSubviewForAnonymousMe_);
    // Every pin points at its spot: the card sits above it and a point under the card reaches down to it.
    if (toplevelSubview_ && bgImageView_)
        point_ = addPoint(*toplevelSubview_, bgImageView_->frame().minY(), bgImageView_->frame().maxY(),
                          ui::Color::whiteColor(), bgImageView_->layer().borderColor(), 1);
    if (toplevelSubviewForAnonymousMe_ && !toplevelSubviewForAnonymousMe_->subviews().empty()) {
        const auto& card = toplevelSubviewForAnonymousMe_->subviews().front();
        pointOfMe_ = addPoint(*toplevelSubviewForAnonymousMe_, card->frame().minY(), card->frame().maxY(),
                              ui::Color::whiteColor(), card->layer().borderColor(), 2);
    }
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeUserPhotoFrameImage(userPhotoFrameImage_.get(), kScreenId);
    style.customizeRadarAnnotationUserLabel(userDetailsLabel_.get(), kScreenId);
    style.customizeRadarAnnotationBackgroundView(bgImageView_.get(), kScreenId);
    style.customizeRadarAnnotationAnonymousUserView(anonymousUserView_.get(), kScreenId);
}

void VelkoraUserAnnotationView::setAnnotation(std::shared_ptr<ui::MapAnnotation> annotation) {
    ui::MapAnnotationView::setAnnotation(annotation);
    if (toplevelSubview_) {
        auto f = frame();
        f.size = toplevelSubview_->frame().size;
        setFrame(f);
    }
    if (auto user = std::dynamic_pointer_cast<VelkoraUserAnnotation>(annotation)) {
        const auto& who = user->velkoraUser();
        if (who && who->isAnonymous())
            setAnnotationForAnonymousFriend(who);
        else
            setAnnotationForRegisteredFriend(who);
    } else if (annotation) {
        // The device's own position.
        auto me = VelkoraAgentInternal::instance().velkoraUser();
        if (!me || me->isAnonymous()) {
            if (toplevelSubviewForAnonymousMe_) {
                auto f = frame();
                f.size = toplevelSubviewForAnonymousMe_->frame().size;
                setFrame(f);
            }
            setAnnotationForAnonymousMe(me);
        } else {
            setAnnotationForRegisteredFriend(me);
        }
    }
    setNeedsDisplay();
}

void VelkoraUserAnnotationView::show(std::initializer_list<ui::View*> visible) {
    for (ui::View* v :
         std::initializer_list<ui::View*>{toplevelSubview_.get(), bgImageView_.get(), userPhotoFrameImage_.get(),
                                          userDetailsLabel_.get(), userPhotoImageView_.get(), anonymousUserView_.get(),
                                          tapSignView_.get(), toplevelSubviewForAnonymousMe_.get()})
        if (v) v->setHidden(std::find(visible.begin(), visible.end(), v) == visible.end());
}

void VelkoraUserAnnotationView::setAnnotationForAnonymousFriend(const VelkoraUserPtr&) {
    look_ = Look::AnonymousFriend;
    show({toplevelSubview_.get(), anonymousUserView_.get()});
    // Without a card the point hangs from the disc, in the disc's colours.
    if (auto p = std::static_pointer_cast<PinPoint>(point_); p && anonymousUserView_) {
        p->setColours(anonymousUserView_->backgroundColor(), anonymousUserView_->layer().borderColor());
        p->setCard(anonymousUserView_->frame().minY(), anonymousUserView_->frame().maxY() - 2);
    }
}

void VelkoraUserAnnotationView::setAnnotationForAnonymousMe(const VelkoraUserPtr&) {
    look_ = Look::AnonymousMe;
    show({toplevelSubviewForAnonymousMe_.get(), bgImageView_.get(), tapSignView_.get()});
}

void VelkoraUserAnnotationView::setAnnotationForRegisteredFriend(const VelkoraUserPtr& user) {
    look_ = Look::RegisteredFriend;
    show({toplevelSubview_.get(), bgImageView_.get(), userDetailsLabel_.get(), userPhotoFrameImage_.get(),
          userPhotoImageView_.get()});
    if (auto p = std::static_pointer_cast<PinPoint>(point_); p && bgImageView_) {
        p->setColours(ui::Color::whiteColor(), bgImageView_->layer().borderColor());
        p->setCard(bgImageView_->frame().minY(), bgImageView_->frame().maxY());
    }
    if (userPhotoImageView_) profiles::showUserPhoto(*userPhotoImageView_, user);
    if (userDetailsLabel_) userDetailsLabel_->setText(VelkoraUserDetailsDisplayer::nameAndAge(user.get()));
}

void VelkoraUserAnnotationView::setAnnotationForRegisteredMe(const VelkoraUserPtr&) {}

namespace {
constexpr double kEdgeAir = 4;
// The radar lifts a pin 24 points above its spot; one moved off the device's own pin reaches on.
constexpr double kLift = 24;
} // namespace

double VelkoraUserAnnotationView::slideInside(const ui::Rect& f, const ui::Rect& mapBounds) {
    if (f.width() + 2 * kEdgeAir > mapBounds.width()) return 0;
    if (f.minX() < mapBounds.minX() + kEdgeAir) return mapBounds.minX() + kEdgeAir - f.minX();
    if (f.maxX() > mapBounds.maxX() - kEdgeAir) return mapBounds.maxX() - kEdgeAir - f.maxX();
    return 0;
}

double VelkoraUserAnnotationView::shiftBelowSpot() const {
    const auto& shown = look_ == Look::AnonymousMe ? pointOfMe_ : point_;
    const auto p = std::static_pointer_cast<PinPoint>(shown);
    const double body = p && p->superview() ? p->superview()->frame().minY() : 0;
    return p ? p->shiftBelow() + body : 0;
}

// A card near the map's edge slides back inside it, whole, and its point leans from the card to the spot:
// the point stays on the spot and the card's name is read whole instead of being cut by the edge. A card
// the top edge would cut stands under its spot instead, its point reaching up to it.
void VelkoraUserAnnotationView::keepWithin(const ui::Rect& wholeMap) {
    const ui::Rect mapBounds = sightOf(wholeMap);
    // The map makes views for spots a little past its edges too (as a pin there would reach in); a card
    // slid inside for such a spot would point out of the map at nothing, so the pin stays out of sight
    // until its spot comes on the map. Not hidden: whether it shows at all is its screen's to say.
    const ui::Point spot{center().x - centerOffset().x, center().y - centerOffset().y};
    outOfSight_ = !(spot.x >= mapBounds.minX() && spot.x <= mapBounds.maxX() && spot.y >= mapBounds.minY() &&
                    spot.y <= mapBounds.maxY());
    setAlpha(outOfSight_ ? 0 : 1);
    ui::Rect f = frame();
    const double dx = slideInside(f, mapBounds);
    f.origin.x += dx;
    double shift = centerOffset().y + kLift;
    // Only for a spot on the map: a pin whose spot lies past the edge stays out of sight with it.
    const double spotY = f.minY() + kLift + f.height() / 2 - shift;
    if (f.minY() < mapBounds.minY() && spotY >= mapBounds.minY() && look_ != Look::AnonymousMe) {
        const double below = shiftBelowSpot();
        if (below > shift) {
            f.origin.y += below - shift;
            shift = below;
        }
    }
    setFrame(f);
    for (const auto& point : {point_, pointOfMe_})
        if (auto p = std::static_pointer_cast<PinPoint>(point)) p->reach(-dx - centerOffset().x, -shift);
}

ui::Rect VelkoraUserAnnotationView::sightOf(const ui::Rect& mapBounds) const {
    ui::Rect sight = mapBounds;
    sight.size.height = std::max(0.0, sight.height() - coveredBelow_);
    return sight;
}

ui::Point VelkoraUserAnnotationView::tipOfPoint() const {
    const auto& shown = look_ == Look::AnonymousMe ? pointOfMe_ : point_;
    if (auto p = std::static_pointer_cast<PinPoint>(shown); p && p->superview())
        return p->superview()->convertPointToView(p->tip(), this);
    return {bounds().midX(), bounds().maxY()};
}

ui::Rect VelkoraUserAnnotationView::cardFrame() const {
    const ui::View* card = nullptr;
    switch (look_) {
    case Look::RegisteredFriend: card = bgImageView_.get(); break;
    case Look::AnonymousFriend: card = anonymousUserView_.get(); break;
    case Look::AnonymousMe:
        if (toplevelSubviewForAnonymousMe_ && !toplevelSubviewForAnonymousMe_->subviews().empty())
            card = toplevelSubviewForAnonymousMe_->subviews().front().get();
        break;
    case Look::None: break;
    }
    if (!card || !card->superview()) return bounds();
    return card->superview()->convertRectToView(card->frame(), this);
}

void VelkoraUserAnnotationView::userTapped(ui::Control*) {}

void VelkoraUserAnnotationView::signinButtonTapped(ui::Control*) {
    if (auto d = delegate_.lock()) d->signinTapped(*this);
}

void VelkoraUserAnnotationView::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("toplevelSubview", toplevelSubview_);
    b.outlet("bgImageView", bgImageView_);
    b.outlet("userPhotoFrameImage", userPhotoFrameImage_);
    b.outlet("userDetailsLabel", userDetailsLabel_);
    b.outlet("userPhotoImageView", userPhotoImageView_);
    b.outlet("anonymousUserView", anonymousUserView_);
    b.outlet("tapSignView", tapSignView_);
    b.outlet("toplevelSubviewForAnonymousMe", toplevelSubviewForAnonymousMe_);
    b.outlet("connectButton", connectButton_);
    b.action("userTapped:", this, &VelkoraUserAnnotationView::userTapped);
    b.action("signinTapped:", this, &VelkoraUserAnnotationView::signinButtonTapped);
}

} // namespace velkora
