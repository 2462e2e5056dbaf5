/*
 * A mail compose sheet built on ComposeSheetViewController, which can only be created while the
 * device has a mail account. Every setter writes into message_ and then calls changed(), which
 * recomputes whether Send is enabled and refreshes the form. The form* methods turn message_ into
 * the rows, body and footnote the sheet shows. Cancel, saving a draft and sending all end in
 * finish(), which acts only once: it tells the delegate and then calls goIfLeftUp.
 */
#include "platform/ui/MailComposeViewController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Device.h"

namespace velkora::ui {

namespace {

// Items are joined with ", ", and an empty list gives "".
std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& item : list)
        out += (out.empty() ? "" : ", ") + item;
    return out;
}

// An HTML body as the sheet shows it: the text without its tags, line breaks kept.
std::string htmlAsText(const std::string& html) {
    // Tags are dropped. Any tag whose lowercased text starts with "br", and "/p" and "/div",
    // become a newline. A '<' with no closing '>' ends the output there. Only the listed entities
    // are decoded, and any other '&' is kept as it is. Example: "a&lt;b<BR>c" becomes "a<b\nc".
    std::string out;
    for (size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '<') {
            size_t end = html.find('>', i);
            if (end == std::string::npos) break;
            std::string tag = html.substr(i + 1, end - i - 1);
            for (char& c : tag)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (tag.rfind("br", 0) == 0 || tag == "/p" || tag == "/div") out += '\n';
            i = end;
            continue;
        }
        static const std::pair<const char*, char> entities[] = {{"&amp;", '&'},  {"&lt;", '<'},   {"&gt;", '>'},
                                                                {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
        bool replaced = false;
        for (const auto& [entity, c] : entities) {
            size_t n = std::char_traits<char>::length(entity);
            if (html.compare(i, n, entity) == 0) {
                out += c;
                // Skips the rest of the entity; the loop's ++i adds the last step.
                i += n - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += html[i];
    }
    return out;
}

} // namespace

bool MailComposeViewController::canSendMail() {
    return services::Device::instance().mailAccount().has_value();
}

// Logs and returns null when there is no account, so callers must check for null.
std::shared_ptr<MailComposeViewController> MailComposeViewController::create() {
    if (!canSendMail()) {
        foundation::Log::line("Velkora (W) - The device has no mail account: no mail sheet");
        return nullptr;
    }
    return std::shared_ptr<MailComposeViewController>(new MailComposeViewController());
}

// From is the account at creation time, or "" if there is none. Send starts disabled until a
// recipient is set.
MailComposeViewController::MailComposeViewController() : ComposeSheetViewController("New Message", "Send") {
    message_.from = services::Device::instance().mailAccount().value_or("");
    setActionEnabled(false);
}

void MailComposeViewController::updateAction() {
    // The mail application sends nothing without a recipient.
    setActionEnabled(!message_.toRecipients.empty() || !message_.ccRecipients.empty() ||
                     !message_.bccRecipients.empty());
}

void MailComposeViewController::changed() {
    updateAction();
    refreshForm();
}

void MailComposeViewController::editableFieldChanged(const std::string& text) {
    // "a@x.org, b@y.org": each address between commas or semicolons, blanks around it dropped.
    std::vector<std::string> recipients;
    std::string current;
    // Pieces that are all blank, such as the gap in "a, ,b", are skipped, and surrounding
    // whitespace is trimmed.
    auto flush = [&] {
        const size_t first = current.find_first_not_of(" \t\r\n");
        if (first != std::string::npos)
            recipients.push_back(current.substr(first, current.find_last_not_of(" \t\r\n") - first + 1));
        current.clear();
    };
    for (char c : text) {
        if (c == ',' || c == ';')
            flush();
        else
            current += c;
    }
    flush();
    // Only the To list is replaced. Only the Send state is updated here; the form is not
    // refreshed.
    message_.toRecipients = std::move(recipients);
    updateAction();
}

void MailComposeViewController::setSubject(std::string subject) {
    message_.subject = std::move(subject);
    // The sheet's title follows the subject and falls back to "New Message" when the subject is
    // empty.
    setTitle(message_.subject.empty() ? "New Message" : message_.subject);
    changed();
}

void MailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
    message_.toRecipients = std::move(recipients);
    changed();
}

void MailComposeViewController::setCcRecipients(std::vector<std::string> recipients) {
    message_.ccRecipients = std::move(recipients);
    changed();
}

void MailComposeViewController::setBccRecipients(std::vector<std::string> recipients) {
    message_.bccRecipients = std::move(recipients);
    changed();
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML) {
    message_.body = std::move(body);
    message_.isHTML = isHTML;
    changed();
}

void MailComposeViewController::addAttachmentData(std::string data, std::string mimeType, std::string fileName) {
    message_.attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
    changed();
}

std::vector<std::pair<std::string, std::string>> MailComposeViewController::formFields() const {
    std::vector<std::pair<std::string, std::string>> rows = {{"To:", joined(message_.toRecipients)}};
    // The Cc/Bcc row appears only when either list is non-empty. Cc {x} with Bcc {y} shows "x /
    // y", and Bcc alone shows " / y".
    if (!message_.ccRecipients.empty() || !message_.bccRecipients.empty())
        rows.emplace_back("Cc/Bcc:",
                          joined(message_.ccRecipients) +
                              (message_.bccRecipients.empty() ? "" : " / " + joined(message_.bccRecipients)));
    rows.emplace_back("From:", message_.from);
    rows.emplace_back("Subject:", message_.subject);
    return rows;
}

std::string MailComposeViewController::formBody() const {
    return message_.isHTML ? htmlAsText(message_.body) : message_.body;
}

std::string MailComposeViewController::formFootnote() const {
    std::string names;
    for (const auto& a : message_.attachments)
        names += (names.empty() ? "" : ", ") + a.fileName;
    // Without attachments the footnote is "".
    return names.empty() ? "" : "Attached: " + names;
}

void MailComposeViewController::cancelTapped() {
    // Needs no finished_ check of its own, because finish() ignores repeat calls.
    finish(MailComposeResultCancelled);
}

void MailComposeViewController::saveDraft() {
    if (finished_) return;
    services::MailOutbox::instance().saveDraft(message_);
    finish(MailComposeResultSaved);
}

void MailComposeViewController::actionTapped() {
    if (finished_) return;
    // The account may have gone while the sheet was up: nothing can be sent then.
    auto account = services::Device::instance().mailAccount();
    if (!account) {
        finish(MailComposeResultFailed, foundation::makeError("MailComposeErrorDomain", 1));
        return;
    }
    // Sends a copy, so message_ stays as typed. From is refreshed to the current account, and the
    // date comes from the main run loop's clock.
    services::MailMessage message = message_;
    message.from = *account;
    message.date = foundation::RunLoop::main().now();
    services::MailOutbox::instance().send(std::move(message));
    finish(MailComposeResultSent);
}

void MailComposeViewController::finish(int result, const foundation::ErrorPtr& error) {
    if (finished_) return;
    // Set before the delegate runs, so any call back into finish() from there is ignored.
    finished_ = true;
    // The delegate may let the sheet go: it is kept for the check after it.
    auto keep = weak_from_this().lock();
    if (auto delegate = delegate_.lock()) delegate->mailComposeControllerDidFinish(*this, result, error);
    goIfLeftUp();
}

} // namespace velkora::ui
