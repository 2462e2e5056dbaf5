/*
 * Gives the people list screens their shared pieces: a key's text with one marker filled, pushing
 * a screen while handing on the container delegate, row and search-field styling, an end-editing
 * tap, a list inset that follows the keyboard, and NetworkConnect. The search-field helpers go in
 * order: prepareSearchField hides the field, and showSearchField later puts it on a band in the
 * table header. NetworkConnect links a social account in two steps. connect asks the Facebook or
 * Twitter connector for the person's details. gotDetails then hands them to a sign-up helper it
 * keeps, whose success or failure reaches the owner only while the NetworkConnect still exists.
 */
#include "people/VelkoraFriendsSupport.h"

#include <algorithm>

#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUtils.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "server/VelkoraCallback.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraScreenRegistry.h"
#include "shell/VelkoraAccountScreenSupport.h"
#include "shell/VelkoraGeneralFeatureViewController.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraSidebarClasses.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraTwitterConnector.h"
#include "social/VelkoraUserSignUpHelper.h"

namespace velkora::friends {

namespace {

// Fills the first occurrence of `first` with the value, or failing that the first occurrence of
// `second`; the replace covers two characters because both markers are two long. A format with
// neither marker comes back unchanged. Example: "Invite %@" with first "%d", second "%@" and value
// "7" gives "Invite 7".
std::string fill(std::string format, const std::string& value, const char* first, const char* second) {
    auto at = format.find(first);
    if (at == std::string::npos) at = format.find(second);
    if (at != std::string::npos) format.replace(at, 2, value);
    return format;
}

} // namespace

// Tries "%d" before "%@", so a text holding both gets the number at the "%d". Only the first
// marker is filled; a second one stays as written.
std::string textWithNumber(const std::string& key, long long number) {
    return fill(profiles::text(key), std::to_string(number), "%d", "%@");
}

// Same as textWithNumber with the order reversed: "%@" is looked for first.
std::string textWithText(const std::string& key, const std::string& text) {
    return fill(profiles::text(key), text, "%@", "%d");
}

bool push(VelkoraGeneralFeatureViewController& from, const std::shared_ptr<ui::ViewController>& screen) {
    if (!screen) return false;
    // The container delegate is handed on before the stack is checked, so a screen that fails to
    // push still has it. Screens that are not general feature controllers are pushed untouched.
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(from.featureTabDelegate());
    auto* nav = from.navigationController();
    // Without a navigation controller nothing is shown and the caller gets false.
    if (!nav) return false;
    nav->pushViewController(screen, true);
    return true;
}

bool pushFeature(VelkoraGeneralFeatureViewController& from, const std::string& feature,
                 const foundation::Value& arguments) {
    // A null screen from the registry makes push return false.
    return push(from, VelkoraScreenRegistry::instance().makeScreen(feature, arguments));
}

std::shared_ptr<ui::View> giveSelectedBackground(ui::TableViewCell& cell) {
    auto selected = ui::View::create(cell.frame());
    // Opaque dark grey at 29 of 255 per channel, sized to the cell's frame at the time of the
    // call. The returned view lets the caller pass it to a style hook after it is installed.
    selected->setBackgroundColor(ui::Color::rgba(29 / 255.0, 29 / 255.0, 29 / 255.0, 1.0));
    cell.setSelectedBackgroundView(selected);
    return selected;
}

void layoutCellAcrossScreen(ui::TableViewCell& cell, bool openedAsFeature) {
    // The width comes from the sidebar's state and from whether the screen was opened as a
    // feature, not from the cell's current frame.
    const double width = VelkoraUtils::widthAdjustedForInterfaceOrientation(openedAsFeature, sidebarScreenState());
    // Each of the three views that exists is moved to x = 0 and stretched to that width; its y and
    // height are kept.
    for (const auto& v : {cell.backgroundView(), cell.contentView(), cell.selectedBackgroundView()})
        if (v) {
            auto f = v->frame();
            f.origin.x = 0;
            f.size.width = width;
            v->setFrame(f);
        }
}

void prepareSearchField(ui::View* content, ui::TextField* field, const std::shared_ptr<ui::ImageView>& icon) {
    // Nothing happens without a field. Without a content view only the constraint removal is
    // skipped.
    if (!field) return;
    if (content) {
        // Constraints tying the field and icon into the content view are dropped first, so the
        // frames set later by hand are not overridden by the interface file's layout.
        VelkoraGeneralFeatureViewController::removeConstraintsForView(field, content);
        if (icon) VelkoraGeneralFeatureViewController::removeConstraintsForView(icon.get(), content);
    }
    if (icon) {
        // The icon becomes the field's left view, placed by the field, so it is switched to
        // autoresizing-mask layout.
        icon->setTranslatesAutoresizingMaskIntoConstraints(true);
        field->setLeftView(icon);
        field->setLeftViewMode(ui::TextFieldViewMode::Always);
    }
    // An empty field says what it is for; a host's style hook may word it otherwise.
    if (field->placeholder().empty()) field->setPlaceholder(profiles::text("velkora_text_people_search_hint"));
    // Stays hidden until showSearchField is called.
    field->setHidden(true);
}

void showSearchField(ui::TableView& table, const std::shared_ptr<ui::TextField>& field) {
    if (!field) return;
    field->setHidden(false);
    // Frame-based layout, because the frame is set by hand below.
    field->setTranslatesAutoresizingMaskIntoConstraints(true);
    const auto& header = table.tableHeaderView();
    // Already in the current header: the field is only unhidden, so repeated calls do not build a
    // new band each time.
    if (header && field->superview() == header.get()) return;
    // The field's white face sits inset on a grey band across the list, so it reads as a field to type in
    // rather than a strip with a magnifier on it.
    constexpr double kBandHeight = 44, kInsetX = 8, kInsetY = 7;
    const double width = table.bounds().width();
    auto band = ui::View::create(ui::Rect{0, 0, width, kBandHeight});
    band->setBackgroundColor(ui::Color::fromHex("#E4E7EB"));
    band->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    // Example: a 320-point-wide table gives a 320 by 44 band and a field at (8, 7) of 304 by 30. A
    // table narrower than 16 points gives the field zero width rather than a negative one.
    field->setFrame({kInsetX, kInsetY, std::max(0.0, width - 2 * kInsetX), kBandHeight - 2 * kInsetY});
    field->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    band->addSubview(field);
    // The band replaces whatever header the table had.
    table.setTableHeaderView(band);
}

void addEndEditingTap(const std::shared_ptr<ui::View>& root, std::weak_ptr<ui::GestureRecognizer>& tap) {
    // A recogniser still alive from an earlier call blocks a second one; a null root adds nothing.
    if (!root || tap.lock()) return;
    auto recognizer = std::make_shared<ui::TapGestureRecognizer>();
    // The root is captured weakly so the action, held through the root's own recogniser, does not
    // keep the root alive. Once the root is gone a tap does nothing.
    std::weak_ptr<ui::View> weakRoot = root;
    recognizer->addAction([weakRoot](ui::GestureRecognizer&) {
        if (auto v = weakRoot.lock()) v->endEditing(true);
    });
    root->addGestureRecognizer(recognizer);
    tap = recognizer;
}

void removeEndEditingTap(ui::View* root, std::weak_ptr<ui::GestureRecognizer>& tap) {
    auto recognizer = tap.lock();
    // Removes only the recogniser recorded by addEndEditingTap. The handle is cleared even when no
    // root is given, so a later add works again.
    if (recognizer && root) root->removeGestureRecognizer(recognizer.get());
    tap.reset();
}

void fitListToKeyboard(ui::TableView* table, bool keyboardUp) {
    if (!table) return;
    double covered = 0;
    // With keyboardUp true but no keyboard on screen, the inset is still zero.
    if (keyboardUp && ui::Keyboard::instance().isVisible()) {
        // The keyboard frame is converted from window coordinates into the table's, so both edges
        // are measured in the same points.
        const ui::Rect keyboard = table->convertRectFromView(ui::Keyboard::instance().frame(), nullptr);
        // Covered height is the table's bottom minus the keyboard's top, never below zero.
        // Example: a table bottom at 600 and a keyboard top at 384 give 216; a keyboard top at 650
        // gives 0.
        covered = std::max(0.0, table->bounds().maxY() - keyboard.minY());
    }
    // Only the bottom edges of the content and scroll-indicator insets change; the top and sides
    // are kept.
    ui::EdgeInsets insets = table->contentInset();
    insets.bottom = covered;
    table->setContentInset(insets);
    ui::EdgeInsets indicator = table->scrollIndicatorInsets();
    indicator.bottom = covered;
    table->setScrollIndicatorInsets(indicator);
    // A list flicked to its end while the keyboard covered its lower rows would stay scrolled past its
    // last row, a gap below it, once the keyboard's inset is gone.
    table->setContentOffset(table->clampedOffset(table->contentOffset()));
}

void detachTable(ui::TableView* table) {
    if (!table) return;
    // Empty handles for both, so the table calls back into no one after the screen is gone.
    table->setDataSource({});
    table->setDelegate({});
}

void styleFriendRow(ui::TableViewCell& cell, ui::Label* name, VelkoraLazyImageView* photo) {
    // A fresh background view on each call, sized to the cell's bounds.
    cell.setBackgroundView(ui::View::create(cell.bounds()));
    if (name) VelkoraAppSettings::setLeadingColor(*name);
    if (photo) {
        // The 7-point rounded corners need clipping to show on the photo.
        photo->layer().setCornerRadius(7.0);
        photo->setClipsToBounds(true);
        photo->setUsingCache(true);
        profiles::cropAsUserPhoto(*photo);
    }
}

std::shared_ptr<NetworkConnect> NetworkConnect::create(Connected connected) {
    // The constructor is private, so create is the only way to make one. It always yields shared
    // ownership, which shared_from_this in connect and gotDetails relies on.
    return std::shared_ptr<NetworkConnect>(new NetworkConnect(std::move(connected)));
}

NetworkConnect::~NetworkConnect() {
    // Unregisters this object from both connectors and the helper, when they exist, so none of
    // them calls a destroyed object.
    auto& agent = VelkoraAgentInternal::instance();
    if (auto fb = agent.fbConnector()) fb->removeDelegate(this);
    if (auto tw = agent.twitterConnector()) tw->removeDelegate(this);
    if (userSignUpHelper_) userSignUpHelper_->removeDelegate(this);
}

void NetworkConnect::connect(int32_t method, ui::View* view) {
    // A second tap while a connection runs starts nothing: the running one ends with its own answer.
    if (userSignUpHelper_ && userSignUpHelper_->isConnecting()) return;
    // Kept weakly: the view belongs to the owner and may be gone by the time the server answers.
    view_ = view ? view->sharedView() : nullptr;
    auto& agent = VelkoraAgentInternal::instance();
    auto self = shared_from_this();
    // Method 2 is Facebook and 3 is Twitter. Any other value, or a missing connector, starts
    // nothing.
    if (method == 2) {
        auto fb = agent.fbConnector();
        if (!fb) return;
        fb->connectWithDelegate(VelkoraConnectorTarget::make(self, [this](const foundation::Value& details) {
            // A cancelled or refused log-in: the connector has said so itself, and there is nothing to attach.
            if (details.isNull()) return;
            gotDetails(details, 2);
        }));
    } else if (method == 3) {
        auto tw = agent.twitterConnector();
        if (!tw) return;
        // Only Twitter's connector is given the view, for its popups.
        tw->getUserDetailsWithView(view, VelkoraConnectorTarget::make(self, [this](const foundation::Value& details) {
                                       // No account, a refusal or a cancelled chooser: nothing to attach.
                                       if (details.isNull()) return;
                                       gotDetails(details, 3);
                                   }));
    }
}

void NetworkConnect::gotDetails(const foundation::Value& details, int32_t method) {
    // The helper is made on the first answer and reused, so its connecting state is what the guard
    // in connect checks on a later tap.
    if (!userSignUpHelper_) userSignUpHelper_ = VelkoraUserSignUpHelper::create();
    // A signed-in viewer only attaches the network's identity (justUid true); an anonymous viewer
    // gets justUid false.
    const bool justUid = !profiles::viewerIsAnonymous();
    std::weak_ptr<NetworkConnect> weak = shared_from_this();
    userSignUpHelper_->connectServerWithDetails(details, 0, method, justUid, true,
                                                VelkoraCallback::make(
                                                    shared_from_this(),
                                                    [weak, method](const foundation::Value&) {
                                                        // Both callbacks hold this object weakly, so an
                                                        // answer that arrives after the owner has released
                                                        // it is dropped.
                                                        auto self = weak.lock();
                                                        // Success passes back the method, 2 or 3, not the
                                                        // server's reply; an empty callback is skipped.
                                                        if (self && self->connected_) self->connected_(method);
                                                    },
                                                    // The screen stays as it was, and says why.
                                                    [weak, method](const foundation::ErrorPtr& error) {
                                                        // The failure is reported against the view kept by
                                                        // connect, which may be null by now.
                                                        if (auto self = weak.lock())
                                                            account::tellConnectFailed(self->view_, method, error);
                                                    }),
                                                view_.lock().get());
}

} // namespace velkora::friends
