/*
 * Shows one system message: a band holding the message's name, a web view that either loads the
 * address a "text/link" message carries or renders its extra data as HTML, and a button that opens
 * a chat with the user stored under "_OWNER". create sets the message before the view loads, and
 * viewDidLoad then reads it once for the bar title, the band, the page and the chat's viewed
 * state. viewDidLoad also makes the controller the web view's delegate. After that, each finished
 * page load realigns the band with the page's text margins and reports success or failure.
 */
#include "conversations/VelkoraGeneralSystemMessageViewController.h"

#include <algorithm>

#include "conversations/VelkoraEnhancedKeyboardView.h"
#include "conversations/VelkoraInboxScreens.h"
#include "session/VelkoraChatsRepository.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "data/VelkoraUsersRepository.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraStyleSheetCustomizer.h"

namespace velkora {

using foundation::Log;

// The interface is looked up through the enhanced keyboard view's interface name for kInterface,
// not by kInterface itself.
VelkoraGeneralSystemMessageViewController::VelkoraGeneralSystemMessageViewController()
    : VelkoraGeneralFeatureViewController(VelkoraEnhancedKeyboardView::interfaceName(kInterface)) {}

std::shared_ptr<VelkoraGeneralSystemMessageViewController>
VelkoraGeneralSystemMessageViewController::create(VelkoraMessagePtr message) {
    // The inbox view classes are registered first, before any interface of this screen can be
    // loaded.
    registerInboxViewClasses();
    // The controller is built straight into a shared_ptr because viewDidLoad passes sharedAs of
    // this controller to the web view, and sharedAs needs shared ownership.
    auto screen =
        std::shared_ptr<VelkoraGeneralSystemMessageViewController>(new VelkoraGeneralSystemMessageViewController());
    // The message has to be in place here because viewDidLoad reads it only once.
    screen->setMessage(std::move(message));
    return screen;
}

VelkoraGeneralSystemMessageViewController::~VelkoraGeneralSystemMessageViewController() {
    // Drops this controller from server callbacks, then stops and detaches the web view so that no
    // later load callback is directed at it.
    VelkoraServerApi::clearUserDelegate(this);
    if (linkWebView_) {
        linkWebView_->stopLoading();
        linkWebView_->setDelegate(nullptr);
    }
}

void VelkoraGeneralSystemMessageViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    // Any of these outlets may stay unset, so every use below checks it for null first.
    b.outlet("messageTitle", messageTitle_);
    b.outlet("linkWebView", linkWebView_);
    b.outlet("startChatButton", startChatButton_);
    b.action("startChatClicked:", this, &VelkoraGeneralSystemMessageViewController::startChatClicked);
}

std::string VelkoraGeneralSystemMessageViewController::linkAddress(const std::string& extraData) {
    return extraData.rfind("http", 0) == 0 ? extraData : "http://" + extraData;
}

// Who the message is from, as a chat's bar names the other person; a message without a named sender says
// what it is. The message's own title stands in the band under the bar, so it is not shown twice.
std::string VelkoraGeneralSystemMessageViewController::barTitle(const VelkoraMessageInternal* message) {
    // A null message or a missing sender gives an empty name, and so the localized fallback.
    const VelkoraUserInternal* sender = message ? message->sender().get() : nullptr;
    std::string name = sender ? VelkoraUserDetailsDisplayer::nameWithInitial(sender) : std::string();
    // A name made only of spaces, tabs or line breaks counts as empty: "  " yields the
    // system-message title.
    if (name.find_first_not_of(" \t\r\n") == std::string::npos)
        return foundation::Bundle::main().localizedString("velkora_text_system_message_title");
    return name;
}

void VelkoraGeneralSystemMessageViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    // A title the host has already set is kept; otherwise the bar title is filled in before the
    // base class's viewDidLoad runs.
    if (titleText().empty()) setTitleText(barTitle(message_.get()));
    VelkoraGeneralFeatureViewController::viewDidLoad();
    // A message without a name leaves the band with empty text.
    if (messageTitle_) messageTitle_->setText(message_ ? message_->messageName().value_or("") : "");
    // A title given in the interface wins; only an empty one gets the localized start-chat text.
    if (startChatButton_ && startChatButton_->currentTitle().empty())
        startChatButton_->setTitle(foundation::Bundle::main().localizedString("velkora_text_start_chat"));
    if (linkWebView_) {
        linkWebView_->setHidden(false);
        linkWebView_->setDelegate(sharedAs<VelkoraGeneralSystemMessageViewController>());
    }
    auto d = featureTabDelegate();
    // With the top panel hidden, the button moves into the navigation bar's right item: its
    // constraints to the panel are removed first, and autoresizing masks are turned on for its new
    // place.
    if (d && d->isTopPanelHidden() && startChatButton_) {
        if (topPanelView()) removeConstraintsForView(startChatButton_.get(), topPanelView().get());
        startChatButton_->setTranslatesAutoresizingMaskIntoConstraints(true);
        navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(startChatButton_));
    }
    // The extra data of a "text/link" message is an address to load; any other content type, or
    // none, is rendered as HTML on a transparent, unscaled page.
    if (message_ && message_->contentType().value_or("") == "text/link") {
        loadLinkToWebview();
    } else if (linkWebView_) {
        linkWebView_->setBackgroundColor(ui::Color::clear());
        linkWebView_->setOpaque(false);
        linkWebView_->setScalesPageToFit(false);
        linkWebView_->loadHTMLString(message_ ? message_->extraData().value_or("") : "", {});
    }
    // Added for hosts that show it; the page's own progress is not tracked.
    activityIndicator_ = ui::ActivityIndicatorView::create(ui::ActivityIndicatorViewStyle::WhiteLarge);
    activityIndicator_->setTag(kActivityIndicatorTag);
    activityIndicator_->setHidesWhenStopped(true);
    if (view()) {
        // Centered in the view's bounds as they are at load time.
        activityIndicator_->setCenter({view()->bounds().width() / 2, view()->bounds().height() / 2});
        view()->addSubview(activityIndicator_);
    }
    VelkoraStyleSheetCustomizer::instance().customizeInboxComposeButton(startChatButton_.get(), kScreenId);
    // Opening the screen marks the sender's chat as viewed.
    userSawChatMessages();
}

void VelkoraGeneralSystemMessageViewController::viewDidLayoutSubviews() {
    VelkoraGeneralFeatureViewController::viewDidLayoutSubviews();
    // Realigned on every layout pass, because the web view's frame may have moved.
    alignTitleWithPage();
}

// The band's title starts where the page's text starts and ends where it ends, so band and page read as
// one column; a page that asks for no margin still leaves the title clear of the screen's edge.
void VelkoraGeneralSystemMessageViewController::alignTitleWithPage() {
    if (!messageTitle_ || !linkWebView_ || !messageTitle_->superview()) return;
    const ui::Rect page = linkWebView_->convertRectToView(linkWebView_->bounds(), messageTitle_->superview());
    const ui::WebViewMargins margins = linkWebView_->pageMargins();
    const double left = page.minX() + std::max(ui::WebView::kMargin, margins.left);
    const double right = page.maxX() - std::max(ui::WebView::kMargin, margins.right);
    const ui::Rect band = messageTitle_->frame();
    messageTitle_->setFrame({left, band.minY(), std::max(0.0, right - left), band.height()});
}

void VelkoraGeneralSystemMessageViewController::loadLinkToWebview() {
    // This repeats viewDidLoad's content-type check, so a direct call does nothing for any message
    // that is not "text/link".
    if (!linkWebView_ || !message_ || message_->contentType().value_or("") != "text/link") return;
    linkWebView_->loadRequest(foundation::UrlRequest::get(linkAddress(message_->extraData().value_or(""))));
}

void VelkoraGeneralSystemMessageViewController::userSawChatMessages() {
    // Needs a message whose sender has an id; otherwise nothing is marked.
    if (!message_ || !message_->sender() || !message_->sender()->userId()) return;
    VelkoraChatsRepository::instance().setChatWasViewed(*message_->sender()->userId());
}

void VelkoraGeneralSystemMessageViewController::backTapped(ui::Control* sender) {
    // Back first walks the visible page's own history and leaves the screen only when there is no
    // earlier page.
    if (linkWebView_ && !linkWebView_->isHidden() && linkWebView_->canGoBack()) {
        linkWebView_->goBack();
        return;
    }
    VelkoraGeneralFeatureViewController::backTapped(sender);
}

void VelkoraGeneralSystemMessageViewController::startChatClicked(ui::Control*) {
    // Starts a chat with whatever user the repository returns for the id "_OWNER".
    pushChatScreen(*this, VelkoraUsersRepository::instance().userWithId("_OWNER"));
}

void VelkoraGeneralSystemMessageViewController::webViewFinished() {}

void VelkoraGeneralSystemMessageViewController::webViewError() {
    Log::line("Velkora - Failed to load custom web view");
}

void VelkoraGeneralSystemMessageViewController::webViewDidFinishLoad(ui::WebView& webView) {
    // Each page may give itself other margins.
    alignTitleWithPage();
    // A finish that arrives while the view is still loading is not the final one, so only the
    // final finish reports a result.
    if (webView.isLoading()) return;
    // The server's error page shows as it came, but the page itself did not load.
    if (webView.statusCode() >= 400)
        webViewError();
    else
        webViewFinished();
}

void VelkoraGeneralSystemMessageViewController::webViewDidFailLoadWithError(ui::WebView&, const foundation::ErrorPtr&) {
    webViewError();
}

bool VelkoraGeneralSystemMessageViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    // Only portrait is allowed.
    return orientation == ui::InterfaceOrientationPortrait;
}

} // namespace velkora
