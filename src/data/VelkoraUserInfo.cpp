/*
 * Stores the signed-in user's record through the keyed archiver and keeps per-account marks apart
 * when the account changes. The marks are last-viewed and deleted change numbers per user, plus
 * liked object keys. The helpers turn those maps into foundation dictionaries and back.
 * encodeWithCoder writes every field under a fixed key, and initWithCoder reads the same keys into
 * a new object, so a renamed key loses its stored value on the next read. idsOfArchive reads only
 * the user and app ids. switchAccountMarks moves the current marks into otherAccountsMarks_ and
 * restores the next account's.
 */
#include "data/VelkoraUserInfo.h"

#include <mutex>

#include "data/VelkoraStickerPack.h"

namespace velkora {

using foundation::KeyedArchiver;
using foundation::KeyedUnarchiver;

namespace {

foundation::Value changeNumbersToValue(const VelkoraUserInfo::ChangeNumbersMap& map) {
    foundation::Dictionary d;
    d.reserve(map.size());
    // Keys become the map's users and values are the change numbers, taken in map iteration order.
    for (const auto& [user, number] : map) d.appendUnchecked(user, foundation::Value(number));
    return d;
}

std::optional<VelkoraUserInfo::ChangeNumbersMap> changeNumbersFromValue(const foundation::Value& v) {
    const foundation::Dictionary* d = v.asDictionary();
    // Returning nullopt rather than an empty map keeps "never written" apart from "written but
    // empty".
    if (!d) return std::nullopt;
    VelkoraUserInfo::ChangeNumbersMap map;
    for (const auto& [user, number] : *d)
        if (auto n = number.toInt64()) map[user] = static_cast<int32_t>(*n);
    return map;
}

foundation::Value accountMarksToValue(const VelkoraUserInfo::AccountMarksMap& accounts) {
    foundation::Dictionary d;
    for (const auto& [account, marks] : accounts) {
        foundation::Dictionary entry;
        // Only marks that are present are written, so a field absent before encoding is still
        // absent after decoding.
        if (marks.lastViewed) entry.appendUnchecked("lastViewed", changeNumbersToValue(*marks.lastViewed));
        if (marks.deleted) entry.appendUnchecked("deleted", changeNumbersToValue(*marks.deleted));
        if (marks.liked) {
            foundation::Array liked;
            for (const auto& key : *marks.liked) liked.push_back(foundation::Value(key));
            entry.appendUnchecked("liked", foundation::Value(std::move(liked)));
        }
        d.appendUnchecked(account, foundation::Value(std::move(entry)));
    }
    return d;
}

VelkoraUserInfo::AccountMarksMap accountMarksFromValue(const foundation::Value& v) {
    VelkoraUserInfo::AccountMarksMap accounts;
    const foundation::Dictionary* d = v.asDictionary();
    if (!d) return accounts;
    for (const auto& [account, entry] : *d) {
        // Entries with an empty account name, or that are not dictionaries, are dropped.
        if (account.empty() || !entry.asDictionary()) continue;
        VelkoraUserInfo::AccountMarks marks;
        marks.lastViewed = changeNumbersFromValue(entry["lastViewed"]);
        marks.deleted = changeNumbersFromValue(entry["deleted"]);
        if (const foundation::Array* liked = entry["liked"].asArray()) {
            // A liked array that is present but empty still yields an empty set, not an absent
            // one. Items that are not strings are skipped.
            marks.liked.emplace();
            for (const auto& key : *liked)
                if (const std::string* text = key.asString()) marks.liked->insert(*text);
        }
        accounts[account] = std::move(marks);
    }
    return accounts;
}

}  // namespace

void VelkoraUserInfo::switchAccountMarks(const OptString& from, const OptString& to) {
    // Equal values, including both absent, change nothing; the sticker packs are kept too.
    if (from == to) return;
    // Marks kept from before accounts had marks of their own were made by the account signed in then,
    // which is the one leaving now: they go aside with it.
    if (from && !from->empty()) {
        // operator[] creates the entry, so it is erased below when nothing was moved into it. The
        // store then holds only accounts with something to restore.
        AccountMarks& leaving = otherAccountsMarks_[*from];
        leaving.lastViewed = std::move(usersLastViewedChangeNumbersMap_);
        leaving.deleted = std::move(usersDeletedChangeNumbersMap_);
        leaving.liked = std::move(objectsMeLiked_);
        if (!leaving.lastViewed && !leaving.deleted && !leaving.liked) otherAccountsMarks_.erase(*from);
    }
    // The moved-from optionals are reset explicitly. Also, when from is absent or empty, the
    // current marks are cleared here without being set aside.
    usersLastViewedChangeNumbersMap_.reset();
    usersDeletedChangeNumbersMap_.reset();
    objectsMeLiked_.reset();
    // The packs held are the leaving account's, and so are the stickers it sent lately: the service keeps
    // which packs each account owns, and the next account's come back from it with that account's data.
    stickerPacksMap_.reset();
    if (!to || to->empty()) return;
    auto it = otherAccountsMarks_.find(*to);
    // An account never seen before starts with no marks.
    if (it == otherAccountsMarks_.end()) return;
    usersLastViewedChangeNumbersMap_ = std::move(it->second.lastViewed);
    usersDeletedChangeNumbersMap_ = std::move(it->second.deleted);
    objectsMeLiked_ = std::move(it->second.liked);
    // The restored entry is removed, so an account's marks live either in the current fields or in
    // the store, never both.
    otherAccountsMarks_.erase(it);
}

void VelkoraUserInfo::clearTwitterIdentity() {
    twitterId_ = 0;
    twitterName_.reset();
    twitterPhoto_.reset();
    twitterLocation_.reset();
    twitterAccountIdentifier_.reset();
}

void VelkoraUserInfo::clearFacebookIdentity() {
    fbId_ = 0;
    fbFirstName_.reset();
    fbLastName_.reset();
    fbLocation_.reset();
    fbPhoto_.reset();
}

void VelkoraUserInfo::clearEmailIdentity() {
    emailId_ = std::string();
    emailName_.reset();
    emailPhoto_.reset();
}

void VelkoraUserInfo::resetUserInfoSource() {
    // When several identities are connected, the first check that passes wins. With
    // isTwitterConnected and isFacebookConnected both true, the result is 2.
    if (isTwitterConnected())
        userInfoSource_ = 2;
    else if (isFacebookConnected())
        userInfoSource_ = 1;
    else if (isEmailConnected())
        userInfoSource_ = 3;
    else
        userInfoSource_ = 0;
}

void VelkoraUserInfo::encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeString(userId_, "userId");
    coder.encodeString(deviceId_, "deviceId");
    coder.encodeInt32(messagesChangeNumber_, "messagesChangeNumber");
    coder.encodeInt32(feedChangeNumber_, "feedChangeNumber");
    coder.encodeInt32(likesChangeNumber_, "likesChangeNumber");
    coder.encodeBool(welcomePopupWasDisplayed_, "welcomePopupWasDisplayed");
    // The maps are written only when present; initWithCoder turns a missing key back into nullopt.
    if (usersLastViewedChangeNumbersMap_)
        coder.encodeObject(changeNumbersToValue(*usersLastViewedChangeNumbersMap_), "usersLastViewedChangeNumbersMap");
    if (usersDeletedChangeNumbersMap_)
        coder.encodeObject(changeNumbersToValue(*usersDeletedChangeNumbersMap_), "usersDeletedChangeNumbersMap");
    coder.encodeString(deviceToken_, "deviceToken");
    coder.encodeBool(isPrivateMode_, "privateMode");
    coder.encodeBool(findYourFriendsWasDisplayed_, "findYourFriendsWasDisplayed");
    coder.encodeString(appId_, "appId");
    coder.encodeInt32(lastViewedFeedMessageNumber_, "lastViewedFeedMessageNumber");
    coder.encodeInt32(lastViewedLikeNumber_, "lastViewedLikeNumber");
    coder.encodeDouble(lastTimeVisitedShopping_, "lastTimeVisitedShopping");
    coder.encodeInt64(twitterId_, "velkoraTwitterId");
    coder.encodeString(twitterName_, "velkoraTwitterName");
    coder.encodeString(twitterPhoto_, "velkoraTwitterPhoto");
    coder.encodeString(twitterLocation_, "velkoraTwitterLocation");
    coder.encodeString(twitterAccountIdentifier_, "velkoraTwitterAccountIdentifier");
    coder.encodeInt64(fbId_, "velkoraFacebookId");
    coder.encodeString(fbFirstName_, "velkoraFacebookFirstName");
    coder.encodeString(fbLastName_, "velkoraFacebookLastName");
    coder.encodeString(fbLocation_, "velkoraFacebookLocation");
    coder.encodeString(fbPhoto_, "velkoraFacebookPhoto");
    coder.encodeString(emailId_, "velkoraEmailId");
    coder.encodeString(emailName_, "velkoraEmailName");
    coder.encodeString(emailPhoto_, "velkoraEmailPhoto");
    coder.encodeInt32(userInfoSource_, "velkoraUserInfoSource");
    coder.encodeBool(dontShowRadarOverlayView_, "velkoraDontShowRadarOverlayView");
    coder.encodeStringSet(objectsMeLiked_, "velkoraObjectsMeLiked");
    coder.encodeBool(joinedFeedSent_, "velkoraJoinedFeedSent");
    coder.encodeBool(migratedTo220_, "velkoraMigratedTo220");
    coder.encodeBool(playQuizOnMute_, "velkoraPlayQuizOnMute");
    // Null packs are skipped. The map is written only when present, and initWithCoder checks for
    // the key, so "no map" and "empty map" survive the round trip.
    if (stickerPacksMap_) {
        std::map<int64_t, std::shared_ptr<const foundation::Codable>> packs;
        for (const auto& [id, pack] : *stickerPacksMap_)
            if (pack) packs[id] = pack;
        coder.encodeCodableMapByNumber(packs, "stickerPacksMap");
    }
    // An empty store is not written; reading a missing key gives an empty store.
    if (!otherAccountsMarks_.empty())
        coder.encodeObject(accountMarksToValue(otherAccountsMarks_), "velkoraOtherAccountsMarks");
    coder.encodeInt32(nAdsShownInPeriod_, "velkoraNumAdsShownInPeriod");
    coder.encodeDouble(lastAdsPeriodResetTime_, "velkoraLastAdsPeriodResetTime");
}

std::shared_ptr<VelkoraUserInfo> VelkoraUserInfo::initWithCoder(const KeyedUnarchiver& coder) {
    auto r = std::make_shared<VelkoraUserInfo>();
    r->userId_ = coder.decodeString("userId");
    r->deviceId_ = coder.decodeString("deviceId");
    // Records of older versions had no device id: the user id stood for both.
    if (!r->deviceId_ || r->deviceId_->empty()) r->deviceId_ = r->userId_;
    r->messagesChangeNumber_ = coder.decodeInt32("messagesChangeNumber");
    r->feedChangeNumber_ = coder.decodeInt32("feedChangeNumber");
    r->likesChangeNumber_ = coder.decodeInt32("likesChangeNumber");
    r->welcomePopupWasDisplayed_ = coder.decodeBool("welcomePopupWasDisplayed");
    r->usersLastViewedChangeNumbersMap_ = changeNumbersFromValue(coder.decodeObject("usersLastViewedChangeNumbersMap"));
    r->usersDeletedChangeNumbersMap_ = changeNumbersFromValue(coder.decodeObject("usersDeletedChangeNumbersMap"));
    r->deviceToken_ = coder.decodeString("deviceToken");
    r->isPrivateMode_ = coder.decodeBool("privateMode");
    r->findYourFriendsWasDisplayed_ = coder.decodeBool("findYourFriendsWasDisplayed");
    r->appId_ = coder.decodeString("appId");
    r->lastViewedFeedMessageNumber_ = coder.decodeInt32("lastViewedFeedMessageNumber");
    r->lastViewedLikeNumber_ = coder.decodeInt32("lastViewedLikeNumber");
    r->lastTimeVisitedShopping_ = coder.decodeDouble("lastTimeVisitedShopping");
    r->twitterId_ = coder.decodeInt64("velkoraTwitterId");
    r->twitterName_ = coder.decodeString("velkoraTwitterName");
    r->twitterPhoto_ = coder.decodeString("velkoraTwitterPhoto");
    r->twitterLocation_ = coder.decodeString("velkoraTwitterLocation");
    r->twitterAccountIdentifier_ = coder.decodeString("velkoraTwitterAccountIdentifier");
    r->fbId_ = coder.decodeInt64("velkoraFacebookId");
    r->fbFirstName_ = coder.decodeString("velkoraFacebookFirstName");
    r->fbLastName_ = coder.decodeString("velkoraFacebookLastName");
    r->fbLocation_ = coder.decodeString("velkoraFacebookLocation");
    r->fbPhoto_ = coder.decodeString("velkoraFacebookPhoto");
    r->emailId_ = coder.decodeString("velkoraEmailId");
    r->emailName_ = coder.decodeString("velkoraEmailName");
    r->emailPhoto_ = coder.decodeString("velkoraEmailPhoto");
    r->userInfoSource_ = coder.decodeInt32("velkoraUserInfoSource");
    r->dontShowRadarOverlayView_ = coder.decodeBool("velkoraDontShowRadarOverlayView");
    r->objectsMeLiked_ = coder.decodeStringSet("velkoraObjectsMeLiked");
    r->joinedFeedSent_ = coder.decodeBool("velkoraJoinedFeedSent");
    r->migratedTo220_ = coder.decodeBool("velkoraMigratedTo220");
    r->playQuizOnMute_ = coder.decodeBool("velkoraPlayQuizOnMute");
    if (coder.containsValueForKey("stickerPacksMap")) {
        // The sticker-pack class is registered before its map is decoded. Objects that do not come
        // back as VelkoraStickerPack are dropped by the cast.
        VelkoraStickerPack::registerForArchiving();
        StickerPacksMap packs;
        for (auto& [id, object] : coder.decodeCodableMapByNumber("stickerPacksMap"))
            if (auto pack = std::dynamic_pointer_cast<VelkoraStickerPack>(object)) packs[id] = std::move(pack);
        r->stickerPacksMap_ = std::move(packs);
    }
    r->otherAccountsMarks_ = accountMarksFromValue(coder.decodeObject("velkoraOtherAccountsMarks"));
    r->nAdsShownInPeriod_ = coder.decodeInt32("velkoraNumAdsShownInPeriod");
    r->lastAdsPeriodResetTime_ = coder.decodeDouble("velkoraLastAdsPeriodResetTime");
    // This field has no key in the archive, so every decoded record starts with it off.
    r->isAppDealsDisabled_ = false;
    return r;
}

std::shared_ptr<VelkoraUserInfo> VelkoraUserInfo::idsOfArchive(const foundation::ArchiveReading& record) {
    auto r = std::make_shared<VelkoraUserInfo>();
    // Only the two root keys are read, without decoding the rest of the record. A record that
    // cannot be read gives nullptr rather than an empty object.
    const bool read =
        record.readRootKeys(kClassName, {"userId", "appId"}, [&](const KeyedUnarchiver& coder) {
            r->userId_ = coder.decodeString("userId");
            r->appId_ = coder.decodeString("appId");
        });
    return read ? r : nullptr;
}

void VelkoraUserInfo::registerForArchiving() {
    static std::once_flag once;
    // call_once makes repeated or concurrent calls register both classes only once.
    std::call_once(once, [] {
        foundation::registerCodableClass<VelkoraUserInfo>();
        VelkoraStickerPack::registerForArchiving();
    });
}

}  // namespace velkora
