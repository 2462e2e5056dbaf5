/*
 * Implements the tweet sheet on top of the compose form: it holds text, addresses and images,
 * counts the status in UTF-16 units against kMaximumLength, and shows the count and any send
 * problem in the footnote. setInitialText, addURL and addImage work only until viewDidAppear sets
 * shown_. Post builds a POST of the status as the device's first Twitter account; the reply is
 * carried to the main run loop. There, a 200 finishes with Done, and any other reply logs and
 * keeps the sheet open for another try. finish runs the completion handler once, then dismisses
 * the sheet if it is still up.
 */
#include "platform/ui/ComposeViewController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Accounts.h"
#include "platform/services/Device.h"
#include "platform/services/OutsideEndpoints.h"
#include "platform/services/SocialRequest.h"
#include "platform/ui/Utf16.h"

namespace velkora::ui {

namespace {

// The first account on the device, or none; both availability and posting ask again at the moment
// they run.
std::optional<services::TwitterAccount> sheetAccount() {
    auto accounts = services::Device::instance().twitterAccounts();
    if (accounts.empty()) return std::nullopt;
    return accounts.front();
}

} // namespace

bool ComposeViewController::isAvailableForServiceType(const std::string& serviceType) {
    // Needs both the Twitter service type and at least one account.
    return serviceType == services::kServiceTypeTwitter && sheetAccount().has_value();
}

std::shared_ptr<ComposeViewController>
ComposeViewController::composeViewControllerForServiceType(const std::string& serviceType) {
    if (!isAvailableForServiceType(serviceType)) return nullptr;
    // Plain new, because the constructor is private.
    return std::shared_ptr<ComposeViewController>(new ComposeViewController());
}

ComposeViewController::ComposeViewController() : ComposeSheetViewController("Twitter", "Post") {
    if (auto account = sheetAccount()) account_ = account->username;
}

// Worked example: text "Hi" and one address "x.co" give "Hi x.co", 7 units, so 133 characters
// left.
std::string ComposeViewController::status() const {
    std::string out = text_;
    for (const auto& url : urls_)
        out += (out.empty() ? "" : " ") + url;
    return out;
}

int ComposeViewController::charactersLeft() const {
    return kMaximumLength - static_cast<int>(utf16::length(status()));
}

bool ComposeViewController::setInitialText(const std::string& text) {
    if (shown_) return false;
    // Kept so the old text comes back when the new one does not fit.
    std::string before = text_;
    text_ = text;
    if (charactersLeft() < 0) {
        text_ = before;
        return false;
    }
    refreshForm();
    return true;
}

bool ComposeViewController::addURL(const std::string& url) {
    if (shown_ || url.empty()) return false;
    urls_.push_back(url);
    // An address that pushes the count under zero is taken off again and refused.
    if (charactersLeft() < 0) {
        urls_.pop_back();
        return false;
    }
    refreshForm();
    return true;
}

bool ComposeViewController::addImage(std::shared_ptr<Image> image) {
    // Images don't count against the length; they only add to the footnote's picture count.
    if (shown_ || !image) return false;
    images_.push_back(std::move(image));
    return true;
}

void ComposeViewController::replaceText(const std::string& text) {
    text_ = text;
    problem_.clear();
    // Post is enabled only for a status that fits and is not empty.
    setActionEnabled(charactersLeft() >= 0 && !status().empty());
    refreshForm();
}

void ComposeViewController::viewDidAppear(bool animated) {
    ComposeSheetViewController::viewDidAppear(animated);
    // From here on the sheet refuses edits made through setInitialText, addURL and addImage.
    shown_ = true;
}

std::vector<std::pair<std::string, std::string>> ComposeViewController::formFields() const {
    // With no editableFieldIndex override, this row always shows as a label.
    return {{"From:", "@" + account_}};
}

// The text as typed, each added address whole on a line of its own: run on after the text, an address
// breaks at its slashes ("https://" at a line's end, the rest below), which reads as two broken pieces.
std::string ComposeViewController::formBody() const {
    std::string out = text_;
    for (const auto& url : urls_)
        out += (out.empty() ? "" : "\n") + url;
    return out;
}

std::string ComposeViewController::formFootnote() const {
    const int left = charactersLeft();
    std::string note = left >= 0 ? std::to_string(left) + (left == 1 ? " character left" : " characters left")
                                 : std::to_string(-left) + (left == -1 ? " character too many" : " characters too many");
    if (!images_.empty()) note += "  ·  " + std::to_string(images_.size()) + " picture(s)";
    if (!problem_.empty()) note += "  ·  " + problem_;
    return note;
}

void ComposeViewController::cancelTapped() {
    finish(ComposeViewControllerResultCancelled);
}

void ComposeViewController::actionTapped() {
    // Stops a second post while one is in flight or after the sheet finished.
    if (finished_ || posting_) return;
    auto account = sheetAccount();
    if (!account) {
        // A missing account fails like a refused post: the sheet stays open, with Post enabled
        // again.
        postFailed("The device has no Twitter account.");
        return;
    }
    posting_ = true;
    setActionEnabled(false);
    auto store = services::AccountStore::create();
    auto type = store->accountTypeWithAccountTypeIdentifier(services::kAccountTypeIdentifierTwitter);
    auto request = services::SocialRequest::requestForServiceType(
        services::kServiceTypeTwitter, services::RequestMethodPOST,
        services::OutsideEndpoints::url(services::OutsideEndpoints::Service::TwitterApi, "1.1/statuses/update.json"),
        {{"status", status()}});
    // The sheet is the system's own: it posts as the account without asking for access.
    request->setAccount(std::make_shared<services::Account>(type, account->identifier, account->username,
                                                            account->token, account->secret));
    // Held weakly, so a reply arriving after the sheet is gone does nothing.
    std::weak_ptr<ComposeViewController> weak = std::static_pointer_cast<ComposeViewController>(shared_from_this());
    request->performRequestWithHandler(
        [weak](const std::string& data, const foundation::UrlResponse& response, const foundation::ErrorPtr& error) {
            long status = response.statusCode;
            // The reason is the error's description, or the HTTP status followed by the reply
            // body.
            std::string why = error ? error->description() : "HTTP " + std::to_string(status) + " " + data;
            // State and the completion handler are touched only on the main run loop.
            foundation::RunLoop::main().post([weak, status, why] {
                auto self = weak.lock();
                if (!self) return;
                self->posting_ = false;
                if (status == 200)
                    self->finish(ComposeViewControllerResultDone);
                else
                    self->postFailed(why);
            });
        });
}

void ComposeViewController::postFailed(const std::string& why) {
    foundation::Log::line("Velkora (W) - The tweet could not be sent: %@", why);
    problem_ = "Could not send";
    setActionEnabled(true);
    refreshForm();
}

void ComposeViewController::finish(int result) {
    if (finished_) return;
    finished_ = true;
    // Holds the sheet alive while the handler runs, in case the handler drops the last reference
    // to it.
    auto keep = weak_from_this().lock();
    if (auto handler = completion_) handler(result);
    goIfLeftUp();
}

} // namespace velkora::ui
