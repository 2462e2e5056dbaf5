// The host's side of the ui: its window, screens, navigation and tab-bar controllers, views, the device's
// facts, the information dictionary, location fixes and the return to the foreground.
#include "host/HostInternals.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JsonSerialization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Device.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/UiNotifications.h"
#include "server/utils/VelkoraDynamicFrameworkLoader.h"
#include "shell/VelkoraGeneralFeatureViewController.h"
#include "velkora/VelkoraAds.h"

namespace velkora {

namespace {

// A screen of the host's: a plain view in the host's colours.
class HostScreenController : public ui::ViewController {
public:
    // This is the class name the controller reports.
    const char* className() const override { return "VelkoraHostScreen"; }
    void loadView() override {
        // The view takes the main screen's bounds at the moment it loads.
        auto view = ui::View::create(ui::Screen::main().bounds());
        view->setBackgroundColor(ui::Color::fromHex("#E9EDF2"));
        setView(view);
    }
};

// A screen of the host's that answers whether promoted applications may pop in, as the host's object says.
class AnsweringHostScreenController : public HostScreenController, public VelkoraPopinAdsAnswer {
public:
    // The answer is held shared, so it lives as long as the screen.
    explicit AnsweringHostScreenController(std::shared_ptr<const VelkoraPopinAdsAnswer> answer)
        : answer_(std::move(answer)) {}
    // Each ask goes to the host's object; answer_ is not null here, because create builds this
    // type only when an answer is given.
    bool velkoraShouldPopinAds() const override { return answer_->velkoraShouldPopinAds(); }

private:
    std::shared_ptr<const VelkoraPopinAdsAnswer> answer_;
};

VelkoraRect rectOf(const ui::Rect& r) {
    // The platform rectangle is copied field by field into the host's rectangle.
    return VelkoraRect{r.origin.x, r.origin.y, r.size.width, r.size.height};
}

} // namespace

std::shared_ptr<VelkoraHostScreen> VelkoraHostScreen::create(const std::string& title) {
    return create(title, nullptr);
}

std::shared_ptr<VelkoraHostScreen>
VelkoraHostScreen::create(const std::string& title, std::shared_ptr<const VelkoraPopinAdsAnswer> popinAdsAnswer) {
    auto screen = std::make_shared<VelkoraHostScreen>();
    screen->impl_ = std::make_shared<Impl>();
    // Without an answer, the screen is a plain host screen that does not implement the pop-in
    // question.
    if (popinAdsAnswer)
        screen->impl_->controller = std::make_shared<AnsweringHostScreenController>(std::move(popinAdsAnswer));
    else
        screen->impl_->controller = std::make_shared<HostScreenController>();
    // The title is set on the controller; title() reads it back from there.
    screen->impl_->controller->setTitle(title);
    return screen;
}

std::string VelkoraHostScreen::title() const {
    return impl_->controller->title();
}

std::shared_ptr<VelkoraNavigationController>
VelkoraNavigationController::create(const std::shared_ptr<VelkoraHostScreen>& root) {
    auto nav = std::make_shared<VelkoraNavigationController>();
    nav->impl_ = std::make_shared<Impl>();
    // A null root makes a navigation stack with no root controller.
    nav->impl_->controller = ui::NavigationController::create(root ? root->impl()->controller : nullptr);
    return nav;
}

std::size_t VelkoraNavigationController::stackDepth() const {
    // Only screens on the stack are counted; presented screens are not, unlike topTitle.
    return impl_->controller->viewControllers().size();
}

std::string VelkoraNavigationController::topTitle() const {
    // A screen presented over the stack (Talk to Us, a menu in a stack of the kit's own) is the one on top.
    auto top = impl_->controller->topViewController();
    // The loop follows the presentation chain to its end. For example, if the stack's top A
    // presents stack B whose top is C, and B presents D, the result is D.
    for (auto shown = impl_->controller->presentedViewController(); shown; shown = shown->presentedViewController()) {
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(shown);
        top = stack && stack->topViewController() ? stack->topViewController() : shown;
    }
    if (!top) return {};
    if (!top->title().empty()) return top->title();
    // Under the host's bar a kit screen's title is its bar item's; with its own top panel, the panel's.
    if (!top->navigationItem().title().empty()) return top->navigationItem().title();
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(top)) {
        if (!feature->titleText().empty()) return feature->titleText();
        // Some screens write their panel's title straight into its label (Talk to Us).
        if (feature->titleLabel()) return feature->titleLabel()->text();
    }
    // A screen with no title in any of these places gives an empty string.
    return {};
}

bool VelkoraNavigationController::isPresenting() const {
    return impl_->controller->presentedViewController() != nullptr;
}

void VelkoraNavigationController::popToRoot() {
    // Back to the root screen itself: what the kit presented over the stack goes too, or it would cover
    // the root and every screen the host opened after it.
    if (impl_->controller->presentedViewController()) impl_->controller->dismissViewController(false);
    impl_->controller->popToRootViewController(false);
}

std::shared_ptr<VelkoraTabBarController>
VelkoraTabBarController::create(const std::vector<std::shared_ptr<VelkoraHostScreen>>& screens) {
    auto tabs = std::make_shared<VelkoraTabBarController>();
    tabs->impl_ = std::make_shared<Impl>();
    tabs->impl_->controller = ui::TabBarController::create();
    std::vector<ui::ViewControllerPtr> controllers;
    // Null screens are skipped, so count() can be smaller than the number of screens passed in.
    for (const auto& s : screens)
        if (s) controllers.push_back(s->impl()->controller);
    tabs->impl_->controller->setViewControllers(std::move(controllers));
    return tabs;
}

std::size_t VelkoraTabBarController::count() const {
    return impl_->controller->viewControllers().size();
}

std::vector<std::string> VelkoraTabBarController::tabTitles() const {
    std::vector<std::string> titles;
    for (const auto& c : impl_->controller->viewControllers())
        titles.push_back(c->tabBarItem()->title());
    return titles;
}

std::vector<int> VelkoraTabBarController::tabTags() const {
    std::vector<int> tags;
    for (const auto& c : impl_->controller->viewControllers())
        tags.push_back(c->tabBarItem()->tag());
    return tags;
}

std::shared_ptr<VelkoraView> VelkoraView::create(const VelkoraRect& frame) {
    auto view = std::make_shared<VelkoraView>();
    view->impl_ = std::make_shared<Impl>();
    // The frame is copied field by field into a platform rectangle.
    view->impl_->view = ui::View::create(ui::Rect{frame.x, frame.y, frame.width, frame.height});
    return view;
}

VelkoraRect VelkoraView::frame() const {
    return rectOf(impl_->view->frame());
}

std::shared_ptr<VelkoraWindow> VelkoraWindow::create() {
    // The window takes the main screen's size at the moment it is created.
    auto bounds = ui::Screen::main().bounds();
    return create(bounds.size.width, bounds.size.height);
}

std::shared_ptr<VelkoraWindow> VelkoraWindow::create(double width, double height) {
    auto window = std::make_shared<VelkoraWindow>();
    window->impl_ = std::make_shared<Impl>();
    window->impl_->window = ui::Window::create(ui::Rect{0, 0, width, height});
    // The window uses the same background colour as the host's screens.
    window->impl_->window->setBackgroundColor(ui::Color::fromHex("#E9EDF2"));
    return window;
}

void VelkoraWindow::setRootScreen(const std::shared_ptr<VelkoraHostScreen>& screen) {
    // A null screen clears the window's root controller; the two setters below do the same for
    // null.
    impl_->window->setRootViewController(screen ? screen->impl()->controller : nullptr);
}

void VelkoraWindow::setRootNavigationController(const std::shared_ptr<VelkoraNavigationController>& controller) {
    impl_->window->setRootViewController(controller ? controller->impl()->controller : nullptr);
}

void VelkoraWindow::setRootTabBarController(const std::shared_ptr<VelkoraTabBarController>& controller) {
    impl_->window->setRootViewController(controller ? controller->impl()->controller : nullptr);
}

void VelkoraWindow::addView(const std::shared_ptr<VelkoraView>& view) {
    // A null view is ignored.
    if (view) impl_->window->addSubview(view->impl()->view);
}

void VelkoraWindow::makeKeyAndVisible() {
    impl_->window->makeKeyAndVisible();
}
bool VelkoraWindow::isKey() const {
    return impl_->window->isKeyWindow();
}
double VelkoraWindow::width() const {
    return impl_->window->frame().size.width;
}
double VelkoraWindow::height() const {
    return impl_->window->frame().size.height;
}

std::vector<std::uint8_t> VelkoraWindow::pngOfScreen() {
    // An empty byte vector means no snapshot was made.
    auto image = ui::Snapshot::imageOfScreen();
    return image ? image->pngData() : std::vector<std::uint8_t>{};
}

bool VelkoraWindow::writeScreenPng(const std::string& path) {
    return ui::Snapshot::writeScreenPng(path);
}

void VelkoraWindow::touchDown(double x, double y) {
    // Each touch-down starts a new driver and drops any gesture that never reached touchUp.
    impl_->touches = std::make_unique<ui::TouchDriver>(impl_->window);
    impl_->touches->down(ui::Point{x, y});
}

void VelkoraWindow::touchMove(double x, double y) {
    // Moves with no earlier down are ignored.
    if (impl_->touches) impl_->touches->move(ui::Point{x, y});
}

void VelkoraWindow::touchUp(double x, double y) {
    if (!impl_->touches) return;
    impl_->touches->up(ui::Point{x, y});
    // The driver is dropped after the up, so later moves do nothing until the next down.
    impl_->touches.reset();
}

double VelkoraBarItem::width() const {
    // Bar items without a custom view report 0 for width and height.
    auto view = impl_->item->customView();
    return view ? view->frame().size.width : 0;
}

double VelkoraBarItem::height() const {
    auto view = impl_->item->customView();
    return view ? view->frame().size.height : 0;
}

VelkoraRect VelkoraButton::frame() const {
    return rectOf(impl_->button->frame());
}

double VelkoraDevice::screenWidth() {
    return ui::Screen::main().bounds().size.width;
}
double VelkoraDevice::screenHeight() {
    return ui::Screen::main().bounds().size.height;
}
bool VelkoraDevice::isTablet() {
    return ui::Device::current().isPad();
}

void VelkoraDevice::setTablet(bool tablet) {
    // The idiom, model and main screen bounds change together, so isTablet, the kit's device text
    // and screenWidth agree.
    ui::Device::current().setUserInterfaceIdiom(tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
    // The device names itself as what it is, where the kit shows it (the feedback form's sender line).
    ui::Device::current().setModel(tablet ? "iPad" : "iPhone");
    // A tablet gets 768 by 1024 and a phone 320 by 568, both at origin 0; windows and views made
    // earlier keep their old size.
    ui::Screen::main().setBounds(tablet ? ui::Rect{0, 0, 768, 1024} : ui::Rect{0, 0, 320, 568});
}

VelkoraOrientation VelkoraDevice::orientation() {
    // The platform's orientation integer is cast straight to the enum, so both must use the same
    // values.
    return static_cast<VelkoraOrientation>(ui::Application::instance().statusBarOrientation());
}

void VelkoraDevice::setOrientation(VelkoraOrientation orientation) {
    ui::Application::instance().setStatusBarOrientation(static_cast<int>(orientation));
}

bool velkoraSetInfoDictionaryJson(const std::string& json) {
    // Only a JSON object replaces the info dictionary. Invalid JSON, or any other top-level type,
    // returns false and leaves the dictionary as it was.
    auto value = foundation::JsonSerialization::JSONObjectWithData(json);
    if (!value || !value->isDictionary()) return false;
    foundation::Bundle::main().setInfoDictionary(std::move(*value));
    return true;
}

void velkoraSetDataFolder(const std::string& folder) {
    foundation::Paths::setRoot(folder);
    // The defaults file path is built from documents() after the new root is set.
    foundation::UserDefaults::standard().setFilePath(foundation::Paths::documents() + "/velkora.userdefaults.json");
}

void velkoraSetResourcesFolder(const std::string& folder) {
    foundation::Bundle::main().setResourcesPath(folder);
}

void velkoraSetModulesFolder(const std::string& folder) {
    // The folder prefixes a template whose placeholders the loader fills in.
    VelkoraDynamicFrameworkLoader::setFrameworkPathTemplate(folder + "/%@/lib%@.so");
}

std::shared_ptr<VelkoraLocationManager> VelkoraLocationManager::create() {
    auto manager = std::make_shared<VelkoraLocationManager>();
    manager->impl_ = std::make_shared<Impl>();
    manager->impl_->manager = services::LocationManager::create();
    // Updates start as soon as the manager is created; nothing here stops them.
    manager->impl_->manager->startUpdatingLocation();
    return manager;
}

void VelkoraLocationManager::setDeviceLocation(const VelkoraGeoLocation& location) {
    // The fix is set through the class, not through any one manager made by create.
    services::LocationManager::setFix(services::LocationFix{location.latitude, location.longitude});
}

void VelkoraLocationManager::setLocationAllowed(bool allowed) {
    // The answer to the location prompt is stored in the device profile for later location
    // requests to read.
    services::Device::instance().update(
        [allowed](services::DeviceProfile& p) { p.privacyAnswers[services::Prompt::Location] = allowed; });
}

void velkoraApplicationWillEnterForeground() {
    // This posts the foreground notification by name, so its observers run as they would on a real
    // return to the foreground.
    ui::postNotification("UIApplicationWillEnterForegroundNotification");
}

} // namespace velkora
