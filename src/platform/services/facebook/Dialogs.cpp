/*
 * Feed and share dialogs, shown as a compose sheet in a full-screen window of their own above the
 * application. showDialog makes the window key, remembers the dialog as the current one, and
 * starts fetching the recipient's name and the post's picture; each result refreshes the form.
 * Posting sends the dialog's parameters to "dialog/feed" through the given session or the active
 * one. finish() hides the window, cancels the picture load and calls the owner's callback at most
 * once. WebDialogs and NativeDialogs map the outcome to their own handler shapes, and each can be
 * switched off through a process-wide atomic flag.
 */
#include "platform/services/facebook/Dialogs.h"

#include <atomic>

#include "platform/foundation/Log.h"
#include "platform/services/Device.h"
#include "platform/services/facebook/Request.h"
#include "platform/services/facebook/Session.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

namespace velkora::services::facebook {

namespace {

// Atomic, so these can be read and set from any thread; both start out available.
std::atomic<bool> webDialogsAvailable{true};
std::atomic<bool> nativeDialogsAvailable{true};
// Held weakly, so remembering the dialog doesn't keep it alive, and current() returns null once it
// has gone.
std::weak_ptr<FeedDialogViewController> shownDialog;

} // namespace

// Over whatever the application shows, in a window of the dialog's own.
void showDialog(const std::shared_ptr<FeedDialogViewController>& dialog) {
    // The window is stored on the dialog; finish() hides it and releases it.
    dialog->window_ = ui::Window::createFullScreen();
    dialog->window_->setWindowLevel(1000);
    dialog->window_->setRootViewController(dialog);
    dialog->window_->makeKeyAndVisible();
    shownDialog = dialog;
    // The lookups start only once the dialog is on screen, and their results reach it through weak
    // references.
    dialog->fetchRecipientAndPicture();
}

namespace {

// The post's picture, handed over whole once it has come; nothing when it does not.
struct FeedDialogPictureLoader final : foundation::UrlConnectionDelegate {
    std::function<void(std::shared_ptr<ui::Image>)> done;
    std::string data;
    long status = 0;
    void connectionDidReceiveResponse(foundation::UrlConnection&, const foundation::UrlResponse& r) override {
        status = r.statusCode;
    }
    // The limit is 8 MiB. A chunk that would pass it cancels the connection and reports no
    // picture, and later events then find done empty.
    void connectionDidReceiveData(foundation::UrlConnection& c, const uint8_t* bytes, size_t size) override {
        // More than any picture of a post: none is shown.
        if (data.size() + size > 8u * 1024 * 1024) {
            c.cancel();
            finish(nullptr);
            return;
        }
        data.append(reinterpret_cast<const char*>(bytes), size);
    }
    // Any status outside 200 to 299 reports no picture.
    void connectionDidFinishLoading(foundation::UrlConnection&) override {
        finish(status >= 200 && status < 300
                   ? ui::Image::fromData(reinterpret_cast<const uint8_t*>(data.data()), data.size())
                   : nullptr);
    }
    void connectionDidFailWithError(foundation::UrlConnection&, const foundation::ErrorPtr&) override {
        finish(nullptr);
    }
    // done is moved out, so the callback runs at most once.
    void finish(std::shared_ptr<ui::Image> picture) {
        if (auto d = std::move(done)) d(std::move(picture));
    }
};

} // namespace

// The name is looked up only when "to" is set and a session is open. With "to" set and no open
// session, the recipient is marked unknown at once. An error or a missing name also leaves it
// unknown.
void FeedDialogViewController::fetchRecipientAndPicture() {
    std::weak_ptr<FeedDialogViewController> weak =
        std::static_pointer_cast<FeedDialogViewController>(shared_from_this());
    const std::string to = value("to");
    auto session = session_ ? session_ : Session::activeSession();
    if (!to.empty() && session && session->isOpen()) {
        Request::create(session, to, {{"fields", "name"}})
            ->startWithCompletionHandler([weak](const foundation::Value& result, const foundation::ErrorPtr& error) {
                auto self = weak.lock();
                if (!self) return;
                auto name = result["name"].toText();
                self->recipientName_ = !error && name ? *name : std::string();
                self->recipientUnknown_ = self->recipientName_.empty();
                self->refreshForm();
            });
    } else if (!to.empty()) {
        recipientUnknown_ = true;
    }
    const std::string picture = value("picture");
    if (picture.empty()) return;
    // The connection handle is kept in pictureLoad_ so that finish() can cancel a load still
    // running.
    auto loader = std::make_shared<FeedDialogPictureLoader>();
    loader->done = [weak](std::shared_ptr<ui::Image> image) {
        auto self = weak.lock();
        if (!self) return;
        self->pictureLoad_.reset();
        self->picture_ = std::move(image);
        self->refreshForm();
    };
    pictureLoad_ = foundation::UrlConnection::start(foundation::UrlRequest::get(picture), loader);
}

// The action button reads "Post" for the native dialog and "Share" for the web one.
FeedDialogViewController::FeedDialogViewController(std::shared_ptr<Session> session, Parameters parameters, bool native,
                                                   Finish finish)
    : ComposeSheetViewController("Facebook", native ? "Post" : "Share"), session_(std::move(session)),
      parameters_(std::move(parameters)), native_(native), finish_(std::move(finish)) {}

std::shared_ptr<FeedDialogViewController> FeedDialogViewController::current() {
    return shownDialog.lock();
}

// The first pair with a matching key wins; a missing key gives "".
std::string FeedDialogViewController::value(const char* key) const {
    for (const auto& [k, v] : parameters_)
        if (k == key) return v;
    return {};
}

// The To row, for example: no "to" gives "Your timeline"; a fetched name shows the name; a failed
// or impossible lookup gives "A Facebook friend"; a lookup still running shows an ellipsis.
std::vector<std::pair<std::string, std::string>> FeedDialogViewController::formFields() const {
    std::vector<std::pair<std::string, std::string>> rows;
    std::string to = value("to");
    // The friend by the name the network gives; a number means nothing to the person posting.
    rows.emplace_back("To:", to.empty()               ? "Your timeline"
                             : !recipientName_.empty() ? recipientName_
                             : recipientUnknown_       ? "A Facebook friend"
                                                       : "\u2026");
    
    // Only the web dialog shows a title row.
    if (!native_) rows.emplace_back("Title:", value("name"));
    rows.emplace_back("Link:", value("link"));
    return rows;
}

// The native dialog shows "message", the web one "description". A caption follows after a blank
// line, so "Hi" with caption "cap" gives "Hi\n\ncap".
std::string FeedDialogViewController::formBody() const {
    std::string body = native_ ? value("message") : value("description");
    std::string caption = value("caption");
    return caption.empty() ? body : body + "\n\n" + caption;
}

// Cancelled and Closed are separate outcomes, which WebDialogs reports differently.
void FeedDialogViewController::cancelTapped() {
    finish(Outcome::Cancelled);
}

void FeedDialogViewController::close() {
    finish(Outcome::Closed);
}

// Ignored while a post is running or after finish. A session that is not open fails with
// kErrorLoginFailed without sending anything. The action button stays disabled while the request
// runs.
void FeedDialogViewController::actionTapped() {
    if (posting_ || !finish_) return;
    auto session = session_ ? session_ : Session::activeSession();
    if (!session->isOpen()) {
        finish(Outcome::Failed, {}, foundation::makeError(kErrorDomain, kErrorLoginFailed));
        return;
    }
    posting_ = true;
    setActionEnabled(false);
    auto request = Request::create(session, "dialog/feed", parameters_);
    std::weak_ptr<FeedDialogViewController> weak =
        std::static_pointer_cast<FeedDialogViewController>(shared_from_this());
    request->startWithCompletionHandler([weak](const foundation::Value& result, const foundation::ErrorPtr& error) {
        auto self = weak.lock();
        if (!self) return;
        self->posting_ = false;
        auto postId = result["post_id"].toText();
        // Success needs a post_id. A reply without one and without an error fails with
        // kErrorHttpError.
        if (error || !postId)
            self->finish(Outcome::Failed, {}, error ? error : foundation::makeError(kErrorDomain, kErrorHttpError));
        else
            self->finish(Outcome::Posted, *postId);
    });
}

// finish_ is emptied first, so every later call returns early. The callback runs last, after the
// window is hidden and the picture load is cancelled.
void FeedDialogViewController::finish(Outcome outcome, const std::string& postId, const foundation::ErrorPtr& error) {
    auto done = std::move(finish_);
    finish_ = nullptr;
    if (!done) return;
    if (window_) window_->setHidden(true);
    window_.reset();
    if (pictureLoad_) pictureLoad_->cancel();
    pictureLoad_.reset();
    done(outcome, postId, error);
}

bool WebDialogs::isAvailable() {
    return webDialogsAvailable;
}

void WebDialogs::setAvailable(bool available) {
    webDialogsAvailable = available;
}

// When unavailable, only a log line is written and the handler is never called.
void WebDialogs::presentFeedDialogModallyWithSession(std::shared_ptr<Session> session,
                                                     FeedDialogViewController::Parameters parameters, Handler handler) {
    if (!isAvailable()) {
        foundation::Log::line("Velkora (W) - The Facebook web dialogs are not part of this library");
        return;
    }
    using Outcome = FeedDialogViewController::Outcome;
    // Posted completes with a URL that carries the post_id; Cancelled also completes, with the
    // same URL but no post_id. Closed and Failed are reported as not completed, and Failed passes
    // its error on.
    auto dialog = std::make_shared<FeedDialogViewController>(
        std::move(session), std::move(parameters), false,
        [handler](Outcome outcome, const std::string& postId, const foundation::ErrorPtr& error) {
            if (!handler) return;
            switch (outcome) {
            case Outcome::Posted:
                handler(WebDialogResultDialogCompleted, "fbconnect://success?post_id=" + postId, nullptr);
                break;
            case Outcome::Cancelled:
                handler(WebDialogResultDialogCompleted, "fbconnect://success", nullptr);
                break;
            case Outcome::Closed:
                handler(WebDialogResultDialogNotCompleted, "", nullptr);
                break;
            case Outcome::Failed:
                handler(WebDialogResultDialogNotCompleted, "", error);
                break;
            }
        });
    showDialog(dialog);
}

bool NativeDialogs::isAvailable() {
    return nativeDialogsAvailable;
}

void NativeDialogs::setAvailable(bool available) {
    nativeDialogsAvailable = available;
}

// The session argument is not consulted; availability depends on the flag and on the device having
// a Facebook user.
bool NativeDialogs::canPresentShareDialogWithSession(const std::shared_ptr<Session>&) {
    return isAvailable() && Device::instance().facebookUser().has_value();
}

bool NativeDialogs::presentShareDialogModallyFrom(ui::ViewController*, const std::string& initialText,
                                                  std::shared_ptr<ui::Image>, const std::string& url, Handler handler) {
    if (!canPresentShareDialogWithSession(nullptr)) return false;
    using Outcome = FeedDialogViewController::Outcome;
    // The dialog is built without a session, so posting uses the active session.
    FeedDialogViewController::Parameters parameters;
    if (!initialText.empty()) parameters.emplace_back("message", initialText);
    if (!url.empty()) parameters.emplace_back("link", url);
    auto dialog = std::make_shared<FeedDialogViewController>(
        nullptr, std::move(parameters), true,
        [handler](Outcome outcome, const std::string&, const foundation::ErrorPtr& error) {
            if (!handler) return;
            // Posted becomes Succeeded and Failed becomes Error, while Cancelled and Closed both
            // become Cancelled.
            int result = outcome == Outcome::Posted   ? NativeDialogResultSucceeded
                         : outcome == Outcome::Failed ? NativeDialogResultError
                                                      : NativeDialogResultCancelled;
            handler(result, error);
        });
    showDialog(dialog);
    return true;
}

} // namespace velkora::services::facebook
