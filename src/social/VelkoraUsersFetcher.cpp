/*
 * Lists of users are loaded here and handed to a delegate, held weakly, that is told of each batch
 * of new data and then once that the list is finished. The social-network fetcher gathers friend
 * ids from the Facebook or Twitter connector page by page, sends them to the service in slices of
 * at most kPageSize ids, and passes each answered slice to the delegate before sending the next.
 * It finishes when every id is sent and the network has no more, or when the service refuses a
 * slice. The favorites fetcher asks once for following or followers and answers once.
 */
#include "social/VelkoraUsersFetcher.h"

#include <algorithm>

#include "data/VelkoraSessionRecords.h"
#include "platform/foundation/Log.h"
#include "server/VelkoraServerApi.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraSocialConnectors.h"
#include "social/VelkoraTwitterConnector.h"

namespace velkora {

using foundation::Log;
using foundation::Value;

VelkoraUsersFetcher::~VelkoraUsersFetcher() {
    VelkoraServerApi::clearUserDelegate(this);
}

void VelkoraUsersFetcher::loadUsersWithDelegate(std::weak_ptr<VelkoraUsersFetcherDelegate> delegate) {
    delegate_ = std::move(delegate);
    // The base version only stores the delegate: it requests nothing and never calls tellFinished,
    // so a delegate waiting on it would wait forever.
    Log::line("Velkora - You're not supposed to use this method, it's abstract!");
}

void VelkoraUsersFetcher::tellDelegate() {
    // A delegate that is already gone is told nothing; the fetcher carries on regardless.
    if (auto d = delegate_.lock()) d->handleNewData(*this);
}

void VelkoraUsersFetcher::tellFinished() {
    if (auto d = delegate_.lock()) d->usersFetcherFinished(*this);
}

// A reply that is not an array gives an empty list, and elements that are not user objects are
// dropped: [user, 5, user] yields 2 users.
std::vector<VelkoraUserPtr> VelkoraUsersFetcher::usersOf(const Value& reply) {
    std::vector<VelkoraUserPtr> out;
    if (const auto* array = reply.asArray())
        for (const auto& v : *array)
            if (auto user = v.asObject<VelkoraUserInternal>()) out.push_back(std::move(user));
    return out;
}

std::shared_ptr<VelkoraSNUserFetcher> VelkoraSNUserFetcher::create() {
    return std::shared_ptr<VelkoraSNUserFetcher>(new VelkoraSNUserFetcher());
}

VelkoraSNUserFetcher::~VelkoraSNUserFetcher() {
    if (auto c = VelkoraSocialConnectors::twitter()) c->removeDelegate(this);
    if (auto c = VelkoraSocialConnectors::facebook()) c->removeDelegate(this);
}

// This text names the network in getSocialNetworkFriends; value 2 and anything else unlisted fall
// to "N/A".
std::string VelkoraSNUserFetcher::socialNetworkStr() const {
    switch (socialNetwork_) {
    case 0:
        return "facebook";
    case 1:
        return "twitter";
    case 3:
        return "linkedin";
    default:
        return "N/A";
    }
}

void VelkoraSNUserFetcher::loadUsersWithDelegate(std::weak_ptr<VelkoraUsersFetcherDelegate> delegate) {
    delegate_ = std::move(delegate);
    users_.clear();
    pagingLastSentLength_ = 0;
    // A new list starts sending from its first id.
    pagingLastSentOffset_ = 0;
    idsFromSocialNetwork_.clear();
    networkDone_ = false;
    // A new list has not failed: an earlier load's failure says nothing of it.
    failed_ = false;
    // Only 0 and 1 have an import; any other network finishes at once with no users.
    if (socialNetwork_ == 0)
        importFromFacebook();
    else if (socialNetwork_ == 1)
        importFromTwitter();
    else
        tellFinished();
}

void VelkoraSNUserFetcher::importFromFacebook() {
    auto connector = VelkoraSocialConnectors::facebook();
    // Without a connector the list finishes empty.
    if (!connector) return tellFinished();
    auto self = std::static_pointer_cast<VelkoraSNUserFetcher>(shared_from_this());
    std::weak_ptr<VelkoraSNUserFetcher> weak = self;
    // The page callback holds the fetcher weakly, so a page arriving after the fetcher is gone is
    // dropped.
    connector->getUserFriendsWithDelegate(VelkoraConnectorTarget::pages(self, [weak](const Value& page, bool more) {
        if (auto s = weak.lock()) s->fbGotFriends(page, more);
    }));
}

void VelkoraSNUserFetcher::importFromTwitter() {
    auto connector = VelkoraSocialConnectors::twitter();
    if (!connector) return tellFinished();
    auto self = std::static_pointer_cast<VelkoraSNUserFetcher>(shared_from_this());
    std::weak_ptr<VelkoraSNUserFetcher> weak = self;
    connector->getUserFriendsIdsWithDelegate(VelkoraConnectorTarget::pages(self, [weak](const Value& page, bool more) {
        if (auto s = weak.lock()) s->twitterGotFriends(page, more);
    }));
}

void VelkoraSNUserFetcher::twitterGotFriends(const Value& page, bool hasMore) {
    // A failure ends with a null page that has no more after it.
    networkDone_ = !hasMore;
    // `held` is counted before this page's ids are appended, so it says whether the sending chain
    // had run out of ids.
    const auto held = static_cast<int32_t>(idsFromSocialNetwork_.size());
    const int32_t offset = pagingLastSentOffset_;
    const auto* ids = page["ids"].asArray();
    Log::line("Velkora - Twitter got friends: pagingOffset=%d, sendNow=%d, received %d", offset, offset >= held ? 1 : 0,
              ids ? static_cast<int32_t>(ids->size()) : 0);
    if (ids) idsFromSocialNetwork_.insert(idsFromSocialNetwork_.end(), ids->begin(), ids->end());
    // Caught up (or nothing sent yet): the chain restarts at the first id not sent, never at 0 again.
    if (offset >= held) sendIdsPageToVelkoraServer(offset);
}

void VelkoraSNUserFetcher::fbGotFriends(const Value& page, bool hasMore) {
    auto ids = VelkoraFBConnector::retrieveFriendsIds(page);
    std::string joined;
    for (const auto& id : ids) {
        if (!joined.empty()) joined += ',';
        joined += id.textOr("");
    }
    Log::line("Velkora - hasMore=%d, got these ids=%@", hasMore ? 1 : 0, joined);
    idsFromSocialNetwork_.insert(idsFromSocialNetwork_.end(), ids.begin(), ids.end());
    networkDone_ = !hasMore;
    // Facebook's ids go in pages too: thousands in one request exceed the request line the service takes.
    if (hasMore) return;
    if (idsFromSocialNetwork_.empty())
        tellFinished();
    else
        sendIdsPageToVelkoraServer(0);
}

void VelkoraSNUserFetcher::sendIdsPageToVelkoraServer(int32_t offset) {
    pagingLastSentOffset_ = offset;
    const int32_t left = static_cast<int32_t>(idsFromSocialNetwork_.size()) - offset;
    if (left < 1) {
        Log::line("Velkora - Not sending a page. offset is %d, ids left %d", offset, left);
        // Every id was sent and the network has no more: the list is complete, empty or not.
        if (networkDone_) tellFinished();
        return;
    }
    // With 250 ids and offset 200, left is 50, so the slice is min(50, kPageSize).
    const int32_t count = std::min(left, kPageSize);
    pagingLastSentLength_ = count;
    Log::line("Velkora - Sending a page. starting %d size %d", offset, count);
    std::string joined;
    for (int32_t i = offset; i < offset + count; ++i) {
        if (!joined.empty()) joined += ',';
        // Ids that are not text join as empty entries between the commas.
        joined += idsFromSocialNetwork_[static_cast<size_t>(i)].textOr("");
    }
    auto self = std::static_pointer_cast<VelkoraSNUserFetcher>(shared_from_this());
    VelkoraServerApi::getSocialNetworkFriends(VelkoraCallback(self, &VelkoraSNUserFetcher::gotVelkoraFriends,
                                                              &VelkoraSNUserFetcher::velkoraFriendsFailed),
                                              socialNetworkStr(), joined);
}

void VelkoraSNUserFetcher::gotVelkoraFriends(const Value& reply) {
    // users_ holds only this slice's users and is replaced on each answer, so the delegate has to
    // take them in handleNewData.
    users_ = usersOf(reply);
    tellDelegate();
    // The next slice starts where the answered one ended: offset 0 with length L continues at L.
    sendIdsPageToVelkoraServer(pagingLastSentOffset_ + pagingLastSentLength_);
}

// A page the service refuses ends the list: the later pages would leave a gap the person cannot see.
void VelkoraSNUserFetcher::velkoraFriendsFailed(const foundation::ErrorPtr&) {
    // failed_ is set before the delegate is told, so it can be read in usersFetcherFinished.
    failed_ = true;
    tellFinished();
}

std::shared_ptr<VelkoraFavoritesUsersFetcher> VelkoraFavoritesUsersFetcher::create() {
    return std::shared_ptr<VelkoraFavoritesUsersFetcher>(new VelkoraFavoritesUsersFetcher());
}

VelkoraFavoritesUsersFetcher::~VelkoraFavoritesUsersFetcher() = default;

void VelkoraFavoritesUsersFetcher::loadUsersWithDelegate(std::weak_ptr<VelkoraUsersFetcherDelegate> delegate) {
    delegate_ = std::move(delegate);
    VelkoraUserPtr other = velkoraUser_;
    auto me = VelkoraSessionRecords::current().velkoraUser();
    // A fetcher pointed at the signed-in user passes null instead, the same request as when no
    // user is set.
    if (other && me && other->userId() == me->userId()) other = nullptr;
    auto self = std::static_pointer_cast<VelkoraFavoritesUsersFetcher>(shared_from_this());
    VelkoraCallback callback(self, &VelkoraFavoritesUsersFetcher::gotUsers, &VelkoraFavoritesUsersFetcher::usersFailed);
    if (showFollowing_)
        VelkoraServerApi::getFollowing(callback, false, other);
    else
        VelkoraServerApi::getFollowers(callback, false, other);
}

void VelkoraFavoritesUsersFetcher::gotUsers(const Value& reply) {
    // Success clears an earlier load's failure; the whole list goes to the delegate at once,
    // followed by the finish.
    failed_ = false;
    users_ = usersOf(reply);
    tellDelegate();
    tellFinished();
}

void VelkoraFavoritesUsersFetcher::usersFailed(const foundation::ErrorPtr&) {
    failed_ = true;
    tellFinished();
}

} // namespace velkora
