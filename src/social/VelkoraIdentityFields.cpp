/*
 * Snapshots the Twitter, Facebook and email identity fields of a user record and writes one
 * provider's group back: method 1 is the email group, 2 the Facebook group and 3 the Twitter
 * group. A process-wide map keeps, per method, one snapshot taken before a replacement together
 * with the id that replaced it. `takeReplaced` hands a snapshot back only for the matching id, and
 * consumes the entry either way. `putBackReplaced` restores that snapshot onto the current
 * session's record and saves it.
 */
#include "social/VelkoraIdentityFields.h"

#include <map>
#include <utility>

#include "data/VelkoraSessionRecords.h"
#include "data/VelkoraUserInfo.h"

namespace velkora {

namespace {

// The id the replacement brought in, paired with the fields as they were before it.
struct Replaced {
    int64_t id = 0;
    VelkoraIdentityFields before;
};

// A function-local static built on first use; keyed by method, so a second `rememberReplaced` for
// the same method overwrites the first.
std::map<int32_t, Replaced>& replacedByMethod() {
    static std::map<int32_t, Replaced> m;
    return m;
}

} // namespace

VelkoraIdentityFields VelkoraIdentityFields::of(const VelkoraUserInfo& info) {
    VelkoraIdentityFields f;
    f.twitterId = info.twitterId();
    f.twitterName = info.twitterName();
    f.twitterPhoto = info.twitterPhoto();
    f.twitterLocation = info.twitterLocation();
    f.twitterAccountIdentifier = info.twitterAccountIdentifier();
    f.fbId = info.fbId();
    f.fbFirstName = info.fbFirstName();
    f.fbLastName = info.fbLastName();
    f.fbLocation = info.fbLocation();
    f.fbPhoto = info.fbPhoto();
    f.emailId = info.emailId();
    f.emailName = info.emailName();
    f.emailPhoto = info.emailPhoto();
    f.userInfoSource = info.userInfoSource();
    return f;
}

// Only the chosen method's group is written, and an unknown method writes none, but
// `userInfoSource` is set back in every case.
void VelkoraIdentityFields::restore(VelkoraUserInfo& info, int32_t method) const {
    switch (method) {
    case 1:
        info.setEmailId(emailId);
        info.setEmailName(emailName);
        info.setEmailPhoto(emailPhoto);
        break;
    case 2:
        info.setFbId(fbId);
        info.setFbFirstName(fbFirstName);
        info.setFbLastName(fbLastName);
        info.setFbLocation(fbLocation);
        info.setFbPhoto(fbPhoto);
        break;
    case 3:
        info.setTwitterId(twitterId);
        info.setTwitterName(twitterName);
        info.setTwitterPhoto(twitterPhoto);
        info.setTwitterLocation(twitterLocation);
        info.setTwitterAccountIdentifier(twitterAccountIdentifier);
        break;
    default:
        break;
    }
    info.setUserInfoSource(userInfoSource);
}

// Unlike `restore`, this leaves `userInfoSource` alone; an unknown method changes nothing.
void VelkoraIdentityFields::adopt(const VelkoraIdentityFields& o, int32_t method) {
    if (method == 1) {
        emailId = o.emailId;
        emailName = o.emailName;
        emailPhoto = o.emailPhoto;
    } else if (method == 2) {
        fbId = o.fbId;
        fbFirstName = o.fbFirstName;
        fbLastName = o.fbLastName;
        fbLocation = o.fbLocation;
        fbPhoto = o.fbPhoto;
    } else if (method == 3) {
        twitterId = o.twitterId;
        twitterName = o.twitterName;
        twitterPhoto = o.twitterPhoto;
        twitterLocation = o.twitterLocation;
        twitterAccountIdentifier = o.twitterAccountIdentifier;
    }
}

void VelkoraIdentityFields::clearTwitter(VelkoraUserInfo& info) { info.clearTwitterIdentity(); }

void VelkoraIdentityFields::clearFacebook(VelkoraUserInfo& info) { info.clearFacebookIdentity(); }

void VelkoraIdentityFields::clearEmail(VelkoraUserInfo& info) { info.clearEmailIdentity(); }

void VelkoraIdentityFields::rememberReplaced(int32_t method, int64_t newId, const VelkoraIdentityFields& before) {
    replacedByMethod()[method] = Replaced{newId, before};
}

// The entry is erased before the id check, so a mismatch discards it too: after remembering (2,
// 42), `takeReplaced(2, 7)` returns none and a later `takeReplaced(2, 42)` also returns none.
std::optional<VelkoraIdentityFields> VelkoraIdentityFields::takeReplaced(int32_t method, int64_t id) {
    auto& m = replacedByMethod();
    auto it = m.find(method);
    if (it == m.end()) return std::nullopt;
    Replaced r = std::move(it->second);
    m.erase(it);
    if (r.id != id) return std::nullopt;
    return r.before;
}

// The snapshot is taken out first, so it is consumed even when there is no record; nothing is
// saved without both a snapshot and a record.
void VelkoraIdentityFields::putBackReplaced(int32_t method, int64_t id) {
    auto before = takeReplaced(method, id);
    auto& agent = VelkoraSessionRecords::current();
    auto info = agent.getUserInfo();
    if (!before || !info) return;
    before->restore(*info, method);
    agent.saveUserInfo();
}

void VelkoraIdentityFields::forgetReplaced() {
    replacedByMethod().clear();
}

} // namespace velkora
