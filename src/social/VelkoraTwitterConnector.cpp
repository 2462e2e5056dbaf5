/*
 * Uses the device's Twitter account, through the Social and Accounts frameworks loaded at run
 * time, to identify the user, page through their friends and open the tweet compose sheet.
 * Identification goes from getUserDetailsWithView through withAccounts, an optional account
 * chooser, then getUserDetailsFromAccount and signedGet, and ends in the record and the target.
 * Friend paging goes from the two WithDelegate entry points through getUserFriendsWithCursor,
 * withRecordedAccount and signedGet. In objects mode it continues with lookup pages of
 * kLookupPageSize ids. Every platform reply is posted to the main run loop, and the
 * identification_ and paging_ counters drop replies that belong to a superseded request.
 */
#include "social/VelkoraTwitterConnector.h"

#include <algorithm>
#include <charconv>

#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraSessionRecords.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUserInternal.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JsonSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Accounts.h"
#include "platform/services/OutsideEndpoints.h"
#include "platform/services/SocialRequest.h"
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "server/utils/VelkoraDynamicFrameworkLoader.h"
#include "social/VelkoraIdentityFields.h"
#include "social/VelkoraPopups.h"
#include "social/VelkoraSocialDetails.h"

namespace velkora {

using foundation::Log;
using foundation::Value;

namespace {

std::string twitterLocalized(const char* key) {
    return foundation::Bundle::main().localizedString(key);
}

// The constant is looked up at run time; callers treat an empty result as no Twitter support.
std::optional<std::string> twitterServiceType() {
    return VelkoraDynamicFrameworkLoader::loadStringConstant("SLServiceTypeTwitter", "Social");
}

std::optional<std::string> twitterAccountType() {
    return VelkoraDynamicFrameworkLoader::loadStringConstant("ACAccountTypeIdentifierTwitter", "Accounts");
}

// Gives 0 when the key is missing, the value has no text form, or the text does not start with a
// decimal integer. For example, "1510" gives 1510, while "" and "abc" both give 0. Callers read 0
// as "no next page".
int64_t int64In(const Value& page, std::string_view key) {
    const Value* v = page.get(key);
    if (!v) return 0;
    auto text = v->toText();
    int64_t n = 0;
    if (!text || std::from_chars(text->data(), text->data() + text->size(), n).ec != std::errc()) return 0;
    return n;
}

// Runs on the main run loop while the connector lives.
void onMain(const std::weak_ptr<VelkoraTwitterConnector>& weak, std::function<void(VelkoraTwitterConnector&)> task) {
    // The task holds only a weak reference, so a posted reply does not keep the connector alive,
    // and it is skipped once the connector has been destroyed.
    foundation::RunLoop::main().post([weak, task = std::move(task)] {
        if (auto self = weak.lock()) task(*self);
    });
}

} // namespace

// The constructor is private because withAccounts and signedGet call shared_from_this, which needs
// the object to be owned by a shared_ptr. The reserve covers one lookup page of ids.
std::shared_ptr<VelkoraTwitterConnector> VelkoraTwitterConnector::create() {
    auto c = std::shared_ptr<VelkoraTwitterConnector>(new VelkoraTwitterConnector());
    c->friendIds_.reserve(kLookupPageSize);
    return c;
}

VelkoraTwitterConnector::~VelkoraTwitterConnector() {
    // Detaches the chooser so a sheet still on screen cannot call back into a destroyed connector.
    if (chooser_) chooser_->setDelegate({});
}

bool VelkoraTwitterConnector::isTwitterEnabled() {
    // Without the Social compose sheet nothing can be tweeted, whatever older classes exist.
    if (!VelkoraDynamicFrameworkLoader::loadClass("SLComposeViewController", "Social")) {
        Log::line("Velkora - No twitter integration");
        return false;
    }
    auto type = twitterServiceType();
    return type && ui::ComposeViewController::isAvailableForServiceType(*type);
}

bool VelkoraTwitterConnector::canTweet() {
    auto appData = VelkoraSessionRecords::current().getAppData();
    return appData && appData->enableTwitter() && isTwitterEnabled();
}

// Only lists the accounts the store already reports; it never asks the person for access.
bool VelkoraTwitterConnector::isConnected() const {
    if (!canTweet()) return false;
    auto typeId = twitterAccountType();
    if (!typeId || !VelkoraDynamicFrameworkLoader::loadClass("ACAccountStore", "Accounts")) return false;
    auto store = services::AccountStore::create();
    auto type = store->accountTypeWithAccountTypeIdentifier(*typeId);
    return type && !store->accountsWithAccountType(type).empty();
}

void VelkoraTwitterConnector::removeDelegate(const void* object) {
    // A null object never matches, and a target owned by another object is left in place.
    if (object && userDelegate_.target() == object) userDelegate_.clear();
}

// When no store, account type or ACAccountStore class is available, the handler runs synchronously
// with (false, {}) rather than through the main run loop.
void VelkoraTwitterConnector::withAccounts(std::shared_ptr<services::AccountStore> store, AccountsHandler handler) {
    auto typeId = twitterAccountType();
    std::shared_ptr<services::AccountType> type;
    if (store && typeId && VelkoraDynamicFrameworkLoader::loadClass("ACAccountStore", "Accounts"))
        type = store->accountTypeWithAccountTypeIdentifier(*typeId);
    if (!type) {
        handler(false, {});
        return;
    }
    // Held weakly: if the connector goes before access is answered, the handler never runs.
    std::weak_ptr<VelkoraTwitterConnector> weak = shared_from_this();
    store->requestAccessToAccountsWithType(
        type, [weak, store, type, handler = std::move(handler)](bool granted, const foundation::ErrorPtr&) {
            // The platform's queue only hands over: the main run loop reads the accounts and goes on.
            onMain(weak, [store, type, granted, handler](VelkoraTwitterConnector&) {
                // The accounts are read on the main run loop, and only when access was granted; a
                // refusal passes an empty list.
                handler(granted, granted ? store->accountsWithAccountType(type)
                                         : std::vector<std::shared_ptr<services::Account>>{});
            });
        });
}

// Each call replaces the target and the view, and supersedes any identification still running.
void VelkoraTwitterConnector::getUserDetailsWithView(ui::View* view, VelkoraConnectorTarget target) {
    userDelegate_ = std::move(target);
    popupView_ = view ? view->weak_from_this() : std::weak_ptr<ui::Responder>();
    askedFromView_ = view != nullptr;
    // For example, a second call sets this to 2, so the first call's reply, which still carries 1,
    // returns without effect.
    const uint64_t attempt = ++identification_;
    accountStore_ = services::AccountStore::create();
    // Captures this raw; the callback is reached either synchronously inside this call or through
    // onMain, which skips it once the connector is gone.
    withAccounts(accountStore_, [this, attempt](bool granted, std::vector<std::shared_ptr<services::Account>> found) {
        if (attempt != identification_) return;
        // A refused access ends with the default cannot-connect popup.
        if (!granted) return identificationFailed(true);
        accounts_ = std::move(found);
        if (accounts_.empty()) return identificationFailed(true, kNoAccountsMessage);
        // A single account is used directly, without asking the person.
        if (accounts_.size() == 1) return getUserDetailsFromAccount(accounts_.front());
        // The screen that asked went while the device listed its accounts: a chooser now would show over
        // whatever came after it, for nobody. The caller, if still there, hears Cancel.
        auto view = askingView();
        // When no view was given, askedFromView_ is false and the chooser is shown with a null
        // view.
        if (askedFromView_ && !view) return identificationFailed(false);
        // Titled, so the sheet says what its accounts are offered for.
        chooser_ = ui::ActionSheet::create(twitterLocalized("velkora_text_twitter_choose_account_title"),
                                           weak_from_this());
        // Account buttons get indices 0 to n-1 in the order of accounts_. Cancel is added last, so
        // it gets index n, which clickedButtonAtIndex treats as out of range.
        for (const auto& account : accounts_)
            chooser_->addButtonWithTitle("@" + account->username());
        chooser_->setCancelButtonIndex(chooser_->addButtonWithTitle(twitterLocalized("velkora_text_cancel_button")));
        // It belongs to the screen that asked: when that screen goes, so does the chooser, and the caller
        // hears Cancel (nothing, for a caller that is gone).
        VelkoraPopups::showSheetIn(chooser_, view.get(), true);
    });
}

// Sheets other than the current chooser are ignored. The chooser is released before anything else,
// so a second tap cannot reach this code again.
void VelkoraTwitterConnector::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    if (&sheet != chooser_.get()) return;
    chooser_.reset();
    if (index >= 0 && index < static_cast<int>(accounts_.size())) return getUserDetailsFromAccount(accounts_[index]);
    // Cancelled: the caller's spinner still needs its one answer.
    identificationFailed(false);
}

// The target is copied before it is called, so a target that starts a new request or removes
// itself from within perform does not change the one being called. The null Value is the failure
// answer.
void VelkoraTwitterConnector::identificationFailed(bool showPopup, const char* messageKey) {
    auto target = userDelegate_;
    target.perform(Value());
    if (!showPopup) return;
    if (auto view = askingView()) showNoAccountsAlert(view.get(), messageKey);
}

// popupView_ holds a Responder, so it is cast back to a View. A view that has been released, or
// has left its window, gives null.
std::shared_ptr<ui::View> VelkoraTwitterConnector::askingView() const {
    auto view = std::dynamic_pointer_cast<ui::View>(popupView_.lock());
    return view && view->window() ? view : nullptr;
}

void VelkoraTwitterConnector::showNoAccountsAlert(ui::View* view, const char* messageKey) {
    VelkoraPopups::Popup popup;
    popup.title = twitterLocalized("velkora_text_twitter_connect_title");
    // A null key falls back to the cannot-connect message.
    popup.message = twitterLocalized(messageKey ? messageKey : kCantConnectMessage);
    popup.okTitle = twitterLocalized("velkora_text_ok_button");
    VelkoraPopups::show(view, popup);
}

void VelkoraTwitterConnector::getUserDetailsFromAccount(const std::shared_ptr<services::Account>& account) {
    // Does not advance the counter: it reuses the attempt started by getUserDetailsWithView,
    // whether it came from the chooser or from the single-account path.
    const uint64_t attempt = identification_;
    signedGet(account, "/1.1/users/show.json", {{"screen_name", account->username()}},
              "Velkora - getUserDetails: Twitter response, HTTP response: %i", nullptr,
              [this, attempt, account](std::optional<Value> reply) {
                  if (attempt != identification_) return;
                  // An error object, a refusal or a drop would otherwise wipe the identity held.
                  if (!reply || !people::idIn(*reply)) return identificationFailed(true);
                  // The identifier after the identity: what the identity replaced includes the old one.
                  updateUserInfoWithTwitterLogin(*reply);
                  if (auto info = VelkoraSessionRecords::current().getUserInfo()) {
                      // Storing the account identifier is what lets withRecordedAccount find this
                      // account again when paging friends.
                      info->setTwitterAccountIdentifier(account->identifier());
                      VelkoraSessionRecords::current().saveUserInfo();
                  }
                  // A caller that went away meanwhile takes nothing: the record gets back what it held.
                  auto target = userDelegate_;
                  // Records whether any target existed. If a target exists but perform reports
                  // that it was not taken, the identity replaced under 3 (the method number
                  // sign-up uses for Twitter) is put back for this id.
                  const bool asked = target.target() != nullptr;
                  if (!target.perform(*reply) && asked)
                      VelkoraIdentityFields::putBackReplaced(3, *people::idIn(*reply));
              });
}

// Returns without saving when there is no record or the details carry no id.
void VelkoraTwitterConnector::updateUserInfoWithTwitterLogin(const Value& details) {
    auto& agent = VelkoraSessionRecords::current();
    auto info = agent.getUserInfo();
    auto id = people::idIn(details);
    if (!info || !id) return;
    // The fields being overwritten are remembered under 3 and this id, so that a refused or failed
    // sign-up can restore them.
    VelkoraIdentityFields::rememberReplaced(3, *id, VelkoraIdentityFields::of(*info));
    info->setTwitterId(*id);
    info->setTwitterName(people::textIn(details, "name"));
    info->setTwitterPhoto(people::textIn(details, "profile_image_url"));
    info->setTwitterLocation(people::textIn(details, "location"));
    agent.saveUserInfo();
}

// The id becomes 0 when missing. With justUid only the id changes; otherwise the Twitter name goes
// into the first name, and the last name and state are cleared.
void VelkoraTwitterConnector::updateUserWithTwitterDetails(const std::shared_ptr<VelkoraUserInternal>& user,
                                                           const Value& details, bool justUid) {
    if (!user) return;
    user->setTwitterId(people::idIn(details).value_or(0));
    if (justUid) return;
    user->setFirstName(people::textIn(details, "name"));
    user->setLastName(std::string());
    user->setCity(people::textIn(details, "location"));
    user->setState(std::string());
    user->setUserPhotoUrl(people::textIn(details, "profile_image_url"));
}

void VelkoraTwitterConnector::signedGet(const std::shared_ptr<services::Account>& account, const std::string& path,
                                        std::vector<std::pair<std::string, std::string>> parameters,
                                        const char* statusLine, const char* limitLine,
                                        std::function<void(std::optional<Value>)> handler) {
    // If no request can be built, the handler runs synchronously with nullopt, not on the main run
    // loop.
    auto serviceType = twitterServiceType();
    std::shared_ptr<services::SocialRequest> request;
    if (serviceType && VelkoraDynamicFrameworkLoader::loadClass("SLRequest", "Social"))
        request = services::SocialRequest::requestForServiceType(
            *serviceType, services::RequestMethodGET,
            services::OutsideEndpoints::url(services::OutsideEndpoints::Service::TwitterApi, path),
            std::move(parameters));
    if (!request) {
        handler(std::nullopt);
        return;
    }
    request->setAccount(account);
    std::weak_ptr<VelkoraTwitterConnector> weak = shared_from_this();
    request->performRequestWithHandler(
        [weak, statusLine, limitLine, handler = std::move(handler)](
            const std::string& data, const foundation::UrlResponse& response, const foundation::ErrorPtr&) {
            // The status and header are copied on the platform queue. The body is captured by
            // value when the main-run-loop task is made.
            const long status = response.statusCode;
            const std::string remaining = response.header("x-rate-limit-remaining");
            onMain(weak, [=](VelkoraTwitterConnector&) {
                Log::line(statusLine, status);
                int64_t left = 0;
                // The parse result is ignored, so a missing or non-numeric header leaves left at
                // 0. A header of "0" and an absent header both log limitLine.
                std::from_chars(remaining.data(), remaining.data() + remaining.size(), left);
                if (limitLine && left == 0) Log::line(limitLine);
                std::optional<Value> parsed;
                // Only a 200 status with a non-empty body is parsed. Any other reply reaches the
                // handler as nullopt.
                if (status == 200 && !data.empty())
                    parsed = foundation::JsonSerialization::JSONObjectWithData(
                        data, foundation::JsonSerialization::ReadingAllowFragments);
                handler(std::move(parsed));
            });
        });
}

// Uses a fresh store each time. The account is null when access is refused, the record names no
// identifier, or no device account matches it.
void VelkoraTwitterConnector::withRecordedAccount(std::function<void(std::shared_ptr<services::Account>)> handler) {
    withAccounts(services::AccountStore::create(),
                 [handler = std::move(handler)](bool granted, std::vector<std::shared_ptr<services::Account>> found) {
                     auto info = VelkoraSessionRecords::current().getUserInfo();
                     const auto wanted = info ? info->twitterAccountIdentifier() : std::nullopt;
                     std::shared_ptr<services::Account> account;
                     if (granted && wanted)
                         for (const auto& a : found)
                             if (a->identifier() == *wanted) account = a;
                     handler(account);
                 });
}

// A paging that has already been superseded is ignored. Advancing paging_ makes any of its later
// replies drop, so the null page is delivered only once.
void VelkoraTwitterConnector::pagingFailed(uint64_t paging) {
    if (paging != paging_) return;
    ++paging_;
    auto target = userDelegate_;
    target.performPage(Value(), false);
}

// -1 asks Twitter for the first cursor page. Advancing paging_ abandons any earlier paging.
void VelkoraTwitterConnector::getUserFriendsIdsWithDelegate(VelkoraConnectorTarget target) {
    userDelegate_ = std::move(target);
    getUserFriendsWithCursor(-1, false, ++paging_);
}

void VelkoraTwitterConnector::getUserFriendsObjectsWithDelegate(VelkoraConnectorTarget target) {
    userDelegate_ = std::move(target);
    // Objects mode starts over: collected ids and the lookup page index are reset.
    friendIds_.clear();
    currentPage_ = 0;
    getUserFriendsWithCursor(-1, true, ++paging_);
}

void VelkoraTwitterConnector::getUserFriendsWithCursor(int64_t cursor, bool objectsMode, uint64_t paging) {
    friendsRequestCursor_ = cursor;
    withRecordedAccount([this, cursor, objectsMode, paging](std::shared_ptr<services::Account> account) {
        if (paging != paging_) return;
        if (!account) return pagingFailed(paging);
        signedGet(account, "/1.1/friends/ids.json",
                  {{"screen_name", account->username()}, {"cursor", foundation::format("%lld", cursor)}},
                  "Velkora - getUserFriends: Twitter response, HTTP response: %i",
                  "Velkora - Reached Twitter API limitation for friend ids API",
                  [this, objectsMode, paging](std::optional<Value> page) {
                      if (paging != paging_) return;
                      const Value* ids = page ? page->get("ids") : nullptr;
                      // A reply without an "ids" array, including a failed or non-200 one, ends
                      // the paging.
                      if (!ids || !ids->isArray()) return pagingFailed(paging);
                      if (objectsMode)
                          handleGetFriendIdsResponse(*page, paging);
                      else
                          handleGetFriendsResponse(*page, paging);
                  });
    });
}

void VelkoraTwitterConnector::handleGetFriendsResponse(const Value& page, uint64_t paging) {
    // Twitter gives 0 as next_cursor on the last page, so a reply of 0 delivers the page with
    // hasMore false and stops.
    const int64_t next = int64In(page, "next_cursor");
    auto target = userDelegate_;
    target.performPage(page, next > 0);
    // Nobody left to hear the next page: asking for it would only spend the account's rate window.
    if (next > 0 && paging == paging_ && userDelegate_.isWaiting()) getUserFriendsWithCursor(next, false, paging);
}

void VelkoraTwitterConnector::handleGetFriendIdsResponse(const Value& page, uint64_t paging) {
    // Ids from every cursor page accumulate here; the target hears nothing until the lookup phase
    // starts.
    if (const auto* ids = page["ids"].asArray()) friendIds_.insert(friendIds_.end(), ids->begin(), ids->end());
    const int64_t next = int64In(page, "next_cursor");
    // When nobody is waiting, the paging stops silently, without a failure page.
    if (!userDelegate_.isWaiting()) return;
    if (next > 0)
        getUserFriendsWithCursor(next, true, paging);
    else
        getUserFriendsUsingLookup(paging);
}

void VelkoraTwitterConnector::getUserFriendsUsingLookup(uint64_t paging) {
    withRecordedAccount([this, paging](std::shared_ptr<services::Account> account) {
        if (paging != paging_) return;
        if (!account) return pagingFailed(paging);
        // Takes the slice from currentPage_*100 up to min(n, that+100). For example, with 250 ids,
        // page 2 covers ids 200 to 249, which is 50 ids.
        const size_t from = static_cast<size_t>(currentPage_) * kLookupPageSize;
        std::string joined;
        for (size_t i = from; i < std::min(friendIds_.size(), from + kLookupPageSize); ++i) {
            if (!joined.empty()) joined += ",";
            joined += friendIds_[i].textOr("");
        }
        signedGet(account, "/1.1/users/lookup.json", {{"user_id", joined}},
                  "Velkora - getUserFriendsUsingLookupWithDelegate: Twitter response, HTTP response: %i",
                  "Velkora - Reached Twitter API limitation for users lookup API",
                  [this, paging](std::optional<Value> reply) {
                      if (paging != paging_) return;
                      // An empty page of ids is answered by an empty list or by Twitter's "no user" error.
                      const bool none = friendIds_.size() <= static_cast<size_t>(currentPage_) * kLookupPageSize;
                      // An empty slice with a failed or non-array reply is turned into an empty
                      // list, so the target still gets its final page.
                      if (none && !(reply && reply->isArray())) reply = Value(foundation::Array{});
                      if (!reply || !reply->isArray()) return pagingFailed(paging);
                      handleGetFriendsUsingLookupResponse(*reply, paging);
                  });
    });
}

void VelkoraTwitterConnector::handleGetFriendsUsingLookupResponse(const Value& reply, uint64_t paging) {
    const int64_t n = static_cast<int64_t>(friendIds_.size());
    // For example, with 250 ids: page 1 gives 250-200=50 and more follow; page 2 gives 250-300,
    // which is negative, so it is the last. With no ids, page 0 is the last.
    const bool hasMore = n - int64_t(kLookupPageSize) * (currentPage_ + 1) > 0;
    auto target = userDelegate_;
    // The array is wrapped under "users", the key retrieveFriendsTwitterUsers reads.
    target.performPage(Value(foundation::Dictionary{{"users", reply}}), hasMore);
    if (hasMore && paging == paging_ && userDelegate_.isWaiting()) {
        // The page index advances only when another lookup really follows.
        ++currentPage_;
        getUserFriendsUsingLookup(paging);
    }
}

// Gives an empty list when the page has no "users" array. The screen name becomes the name, and
// the id becomes 0 when missing.
std::vector<std::shared_ptr<VelkoraTwitterUser>>
VelkoraTwitterConnector::retrieveFriendsTwitterUsers(const Value& page) {
    std::vector<std::shared_ptr<VelkoraTwitterUser>> out;
    const auto* users = page["users"].asArray();
    if (!users) return out;
    for (const auto& u : *users) {
        auto user = std::make_shared<VelkoraTwitterUser>();
        user->setTwitterId(people::idIn(u).value_or(0));
        user->setName(people::textIn(u, "screen_name"));
        user->setPhoto(people::textIn(u, "profile_image_url"));
        out.push_back(std::move(user));
    }
    return out;
}

std::string VelkoraTwitterConnector::tweetText(const std::optional<std::string>& description,
                                               const std::optional<std::string>& link,
                                               const std::optional<std::string>& target,
                                               const std::optional<std::string>& appAccount) {
    // A missing or empty value yields no text at all, including its leading space or @.
    auto piece = [](const std::optional<std::string>& v, const char* fmt) {
        return v && !v->empty() ? foundation::format(fmt, *v) : std::string();
    };
    // For example, target "pal", description "Join", link "L" and account "app" give "@pal Join L
    // via @app". With no target, the text starts with a space: " Join L via @app".
    return foundation::format("%@%@%@%@", piece(target, "@%@"), piece(description, " %@"), piece(link, " %@"),
                              piece(appAccount, " via @%@"));
}

void VelkoraTwitterConnector::sendTweet(ui::ViewController* presenter, const std::optional<std::string>& description,
                                        const std::optional<std::string>& link,
                                        const std::optional<std::string>& target,
                                        std::function<void(bool)> completion) {
    auto serviceType = twitterServiceType();
    std::shared_ptr<ui::ComposeViewController> sheet;
    if (serviceType && VelkoraDynamicFrameworkLoader::loadClass("SLComposeViewController", "Social"))
        sheet = ui::ComposeViewController::composeViewControllerForServiceType(*serviceType);
    // Without a sheet or a presenter, the completion hears false immediately and nothing is shown.
    if (!sheet || !presenter) {
        if (completion) completion(false);
        return;
    }
    // The presenter is held weakly, so the sheet's handler does not keep it alive; it is dismissed
    // only if it still exists.
    std::weak_ptr<ui::Responder> weakPresenter = presenter->weak_from_this();
    sheet->setCompletionHandler([completion, weakPresenter](int result) {
        // Any result other than Done, such as a cancel, reports false. The completion runs before
        // the dismissal.
        if (completion) completion(result == ui::ComposeViewControllerResultDone);
        if (auto p = std::dynamic_pointer_cast<ui::ViewController>(weakPresenter.lock()))
            p->dismissViewController(true);
    });
    sheet->setInitialText(tweetText(description, link, target, VelkoraAppSettings::twitterAppAccount()));
    presenter->presentViewController(sheet, true);
    VelkoraPopups::presentedFormBelongsTo(presenter->view().get(), sheet);
}

// A general invitation with no @target.
void VelkoraTwitterConnector::sendInvitationTweet(ui::ViewController* presenter, std::function<void(bool)> completion) {
    sendTweet(presenter, VelkoraAppSettings::twitterInviteDescription(), VelkoraAppSettings::twitterInviteLink(),
              std::nullopt, std::move(completion));
}

// The friend's name becomes the @target at the start of the tweet.
void VelkoraTwitterConnector::sendInvitationTweet(ui::ViewController* presenter, const std::string& friendName,
                                                  std::function<void(bool)> completion) {
    sendTweet(presenter, VelkoraAppSettings::twitterInviteDescription(), VelkoraAppSettings::twitterInviteLink(),
              friendName, std::move(completion));
}

} // namespace velkora
