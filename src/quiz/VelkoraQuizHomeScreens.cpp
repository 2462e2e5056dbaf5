/*
 * Registers two screens with the screen registry and holds the helpers the quiz screens share:
 * localized text, the tablet variant of an interface file, registration of the classes their
 * interface files name, and self-closing notices. Each screen maker reads its ids from a
 * dictionary argument and builds its controller from them.
 */
#include "quiz/VelkoraQuizHomeScreens.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/TableView.h"
#include "quiz/VelkoraQuizProfileViewController.h"
#include "quiz/VelkoraQuizPurchaseViewController.h"
#include "quiz/VelkoraQuizzesViewController.h"
#include "session/VelkoraScreenRegistry.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "shell/VelkoraWidgetClasses.h"

namespace velkora {

namespace quizhome {

std::string text(const char* key) {
    return foundation::Bundle::main().localizedString(key);
}

std::string interfaceName(const std::string& name) {
    // For example, "QuizHome" becomes "iPad_QuizHome" on a tablet and stays "QuizHome" on a phone.
    return ui::Device::current().isPad() ? "iPad_" + name : name;
}

void registerViewClasses() {
    registerVelkoraWidgetClasses();
    auto& loader = ui::InterfaceLoader::instance();
    // Each class is registered only when the loader lacks it, so repeated calls add nothing.
    if (!loader.hasClass("TableView")) loader.registerClass("TableView", [] { return ui::TableView::create(); });
    if (!loader.hasClass("VelkoraQuizProfileTableCell"))
        loader.registerClass("VelkoraQuizProfileTableCell",
                             [] { return std::make_shared<VelkoraQuizProfileTableCell>(); });
    if (!loader.hasClass("VelkoraQuizCell"))
        loader.registerClass("VelkoraQuizCell", [] { return std::make_shared<VelkoraQuizCell>(); });
}

void showToast(const std::string& message, ui::View* owner) {
    foundation::Log::line("Velkora (W) - Quiz: %@", message);
    auto toast = VelkoraDefaultNotificationPopupView::initFromNib(message);
    if (!toast) return;
    // With an owner the notice goes to that view's window; without one it goes to the
    // application's key window.
    if (owner)
        toast->showInWindowFor(owner);
    else
        toast->showInView(ui::Application::instance().keyWindow());
}

void showFailureToast(const foundation::ErrorPtr& error, const char* noNetworkKey, const char* otherwiseKey,
                      ui::View* owner) {
    bool connection = false;
    // Walks the whole chain through `underlying`, so a service error that wraps a connection error
    // still picks `noNetworkKey`.
    for (auto e = error; e; e = e->underlying)
        connection = connection || e->domain == foundation::kUrlConnectionErrorDomain;
    showToast(text(connection ? noNetworkKey : otherwiseKey), owner);
}

} // namespace quizhome

void registerQuizHomeScreens() {
    // Runs before any maker is registered, so the classes are known before a maker loads an
    // interface file.
    quizhome::registerViewClasses();
    // The "quiz" feature hands over here when it is opened without a quiz id, and a feed post's action
    // with {"quizId": id}; the opener sets the title.
    VelkoraScreenRegistry::instance().registerScreen(
        "quizHome", [](const foundation::Value& arguments) -> std::shared_ptr<ui::ViewController> {
            auto home = VelkoraQuizProfileViewController::initFromNib(true);
            // Arguments that are not a dictionary leave the quiz id untouched; a dictionary
            // without a readable "quizId" sets 0.
            if (arguments.isDictionary()) home->setQuizId(arguments["quizId"].int32Or(0));
            return home;
        });
    // The end panel's store: object 1 the quiz, object 2 the question it was opened at (-1 for none).
    VelkoraScreenRegistry::instance().registerScreen(
        "quizStore", [](const foundation::Value& arguments) -> std::shared_ptr<ui::ViewController> {
            // Both ids stay -1 when the arguments are not a dictionary or a key is missing or
            // unreadable.
            int32_t quizId = -1, questionId = -1;
            if (arguments.isDictionary()) {
                quizId = arguments[VelkoraScreenArguments::kObject1].int32Or(-1);
                questionId = arguments[VelkoraScreenArguments::kObject2].int32Or(-1);
            }
            return VelkoraQuizPurchaseViewController::create(quizId, questionId);
        });
}

} // namespace velkora
