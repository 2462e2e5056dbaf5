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
// The point under a pin's card: its tip stands on the user's spot on the map (the pin is drawn 24 points
// above its spot, so the tip is 2 points above the view's bottom edge).
class PinPoint : public ui::View {
public:
    const char* className() const override { return "VelkoraPinPoint"; }
    void setColours(ui::Color fill, ui::Color edge) {
        fill_ = fill;
        edge_ = edge;
        setNeedsDisplay();
    }
    void drawRect(ui::GraphicsContext& g, const ui::Rect&) override {
        const ui::Rect b = bounds();
        const ui::Point left{b.minX(), b.minY()}, right{b.maxX(), b.minY()}, tip{b.midX(), b.maxY()};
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
    ui::Color fill_ = ui::Color::whiteColor();
    ui::Color edge_ = ui::Color::fromHex("#9AA1AB");
};

std::shared_ptr<PinPoint> addPoint(ui::View& body, double cardHeight, ui::Color fill, ui::Color edge,
                                   double edgeWidth) {
    auto point = std::make_shared<PinPoint>();
    point->setBackgroundColor(ui::Color::clear());
    point->setOpaque(false);
    // It overlaps the card's bottom border by a point, so card and point read as one shape.
    const double width = 20;
    point->setFrame({(body.bounds().width() - width) / 2, cardHeight - edgeWidth, width, 50 - cardHeight + edgeWidth});
    point->edgeWidth_ = edgeWidth;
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
        point_ = addPoint(*toplevelSubview_, bgImageView_->frame().height(), ui::Color::whiteColor(),
                          bgImageView_->layer().borderColor(), 1);
    if (toplevelSubviewForAnonymousMe_ && !toplevelSubviewForAnonymousMe_->subviews().empty()) {
        const auto& card = toplevelSubviewForAnonymousMe_->subviews().front();
        pointOfMe_ = addPoint(*toplevelSubviewForAnonymousMe_, card->frame().height(), ui::Color::whiteColor(),
                              card->layer().borderColor(), 2);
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
        auto f = p->frame();
        f.origin.y = anonymousUserView_->frame().maxY() - 3;
        f.size.height = 50 - f.origin.y;
        p->setFrame(f);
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
        auto f = p->frame();
        f.origin.y = bgImageView_->frame().maxY() - 1;
        f.size.height = 50 - f.origin.y;
        p->setFrame(f);
    }
    if (userPhotoImageView_) profiles::showUserPhoto(*userPhotoImageView_, user);
    if (userDetailsLabel_) userDetailsLabel_->setText(VelkoraUserDetailsDisplayer::nameAndAge(user.get()));
}

void VelkoraUserAnnotationView::setAnnotationForRegisteredMe(const VelkoraUserPtr&) {}

// A card near the map's edge slides back inside it, as far as its point can still hang from it: the point
// stays on the spot and the card's name is read whole instead of being cut by the edge.
void VelkoraUserAnnotationView::keepWithin(const ui::Rect& mapBounds) {
    constexpr double kEdgeAir = 4;
    ui::Rect f = frame();
    double dx = 0;
    if (f.minX() < mapBounds.minX() + kEdgeAir)
        dx = mapBounds.minX() + kEdgeAir - f.minX();
    else if (f.maxX() > mapBounds.maxX() - kEdgeAir)
        dx = mapBounds.maxX() - kEdgeAir - f.maxX();
    // The point keeps clear of the card's rounded corners.
    const double reach = std::max(0.0, f.width() / 2 - 22);
    dx = std::clamp(dx, -reach, reach);
    f.origin.x += dx;
    setFrame(f);
    for (const auto& point : {point_, pointOfMe_})
        if (point && point->superview()) {
            auto p = point->frame();
            p.origin.x = (point->superview()->bounds().width() - p.width()) / 2 - dx;
            point->setFrame(p);
        }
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
