/*
 * Keeps each user record's quick-read copies (the place's numbers, the id's hash, the anonymous
 * mark) in step with the fields they mirror, and derives picture addresses from the stored one.
 * setLocation and setUserId refresh their copies, and both name setters recompute the anonymous
 * mark and advance one process-wide counter that namesGeneration reads. getSizedPhotoUrl picks its
 * rule by the host of the stored address.
 */
#include "data/VelkoraUserInternal.h"

#include <atomic>
#include <cctype>
#include <functional>
#include <string_view>

#include "platform/foundation/Log.h"
#include "platform/services/OutsideEndpoints.h"

namespace velkora {

namespace {

// Where the pictures of the two social networks live; the graph address serves a Facebook user's
// picture at a requested size.
constexpr std::string_view kTwitterImageHost = "twimg.com";
constexpr std::string_view kFacebookCdnHosts[] = {"fbcdn.net", "fbsbx.com", "akamaihd.net"};

// The host of an address, lower-cased ("" when the text has no scheme).
std::string hostOfUrl(std::string_view url) {
    size_t start = url.find("://");
    if (start == std::string_view::npos) return {};
    start += 3;
    size_t end = url.find_first_of("/?#", start);
    std::string_view authority = url.substr(start, end == std::string_view::npos ? url.npos : end - start);
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (size_t colon = authority.find(':'); colon != std::string_view::npos) authority = authority.substr(0, colon);
    std::string host(authority);
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

// A suffix match only at a label boundary: "pbs.twimg.com" and "twimg.com" match "twimg.com", but
// "nottwimg.com" does not.
bool hostIs(std::string_view host, std::string_view domain) {
    if (host.size() < domain.size()) return false;
    if (host.compare(host.size() - domain.size(), domain.size(), domain) != 0) return false;
    return host.size() == domain.size() || host[host.size() - domain.size() - 1] == '.';
}

// An absent text is blank; only the six ASCII space characters count as blanks.
bool isBlankText(const OptionalText& t) {
    if (!t) return true;
    for (char c : *t) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
    }
    return true;
}

}  // namespace

// Starts at the hash of the empty view, the same value setUserId gives for no id, so hash() agrees
// before any id is set.
VelkoraUserInternal::VelkoraUserInternal() : userIdHash_(std::hash<std::string_view>()(std::string_view())) {}

void VelkoraUserInternal::setLocation(std::shared_ptr<const VelkoraLocation> location) {
    location_ = std::move(location);
    // Without a location the copy is zeroed; place() returns null in that case regardless.
    place_ = location_ ? Place{location_->latitude(), location_->longitude(), location_->distance()} : Place{};
}

void VelkoraUserInternal::setUserId(OptionalText userId) {
    userId_ = std::move(userId);
    hasUserId_ = userId_.has_value();
    userIdHash_ = std::hash<std::string_view>()(userId_ ? std::string_view(*userId_) : std::string_view());
}

namespace {
// Shared by all users: the release increment pairs with the acquire load in namesGeneration.
std::atomic<uint64_t> namesSet{0};
} // namespace

uint64_t VelkoraUserInternal::namesGeneration() {
    return namesSet.load(std::memory_order_acquire);
}

void VelkoraUserInternal::setFirstName(OptionalText firstName) {
    firstName_ = std::move(firstName);
    // Both names are tested again, since clearing either one may make the user anonymous.
    isAnonymous_ = isBlankText(firstName_) && isBlankText(lastName_);
    namesSet.fetch_add(1, std::memory_order_release);
}

void VelkoraUserInternal::setLastName(OptionalText lastName) {
    lastName_ = std::move(lastName);
    isAnonymous_ = isBlankText(firstName_) && isBlankText(lastName_);
    namesSet.fetch_add(1, std::memory_order_release);
}

std::shared_ptr<VelkoraUserInternal> VelkoraUserInternal::copy() const {
    // The member-wise copy would share the location; the copy gets its own.
    auto c = std::make_shared<VelkoraUserInternal>(*this);
    if (location_) c->location_ = location_->copy();
    return c;
}

bool VelkoraUserInternal::isEqual(const VelkoraUserInternal* other) const {
    if (!other) return false;
    if (other == this) return true;
    // Two distinct records without ids are never equal.
    return userId_ && other->userId_ && *userId_ == *other->userId_;
}

bool VelkoraUserInternal::isKnownGender() const { return gender_ && !gender_->empty(); }

bool VelkoraUserInternal::isTestUser() const { return userId_ && userId_->starts_with("test"); }

bool VelkoraUserInternal::isAppOwner() const { return userId_ && userId_->starts_with("_OWNER"); }

bool VelkoraUserInternal::hasPhoto(int32_t localUserInfoSource) const {
    if (isAnonymous()) return false;
    // Source 1 with a Facebook id counts as having a photo even with no stored address.
    if (localUserInfoSource == 1 && facebookId_ > 0) return true;
    return userPhotoUrl_ && !userPhotoUrl_->empty();
}

OptionalText VelkoraUserInternal::getSizedPhotoUrl(float width, float height) const {
    if (!userPhotoUrl_) return userPhotoUrl_;
    const std::string host = hostOfUrl(*userPhotoUrl_);
    if (hostIs(host, kTwitterImageHost)) {
        std::string full = *userPhotoUrl_;
        static constexpr std::string_view kNormal = "_normal";
        // Every "_normal" is removed, e.g. ".../abc_normal.jpg" becomes ".../abc.jpg"; the search
        // resumes at the same index because the text after it has shifted left.
        for (size_t at = full.find(kNormal); at != std::string::npos; at = full.find(kNormal, at)) {
            full.erase(at, kNormal.size());
        }
        return full;
    }
    bool facebookPhoto = false;
    for (auto cdn : kFacebookCdnHosts) facebookPhoto = facebookPhoto || hostIs(host, cdn);
    // The graph address is used only for a real Facebook id and a picture held on one of the CDN
    // hosts.
    if (facebookId_ > 0 && facebookId_ != kFacebookUnknownId && facebookPhoto) {
        std::string picture = foundation::format("%@/%lld/picture", services::OutsideEndpoints::base(services::OutsideEndpoints::Service::FacebookGraph), facebookId_);
        // Truncation toward zero of a float outside int's range is undefined; clamp first.
        auto whole = [](float v) {
            // NaN gives 0, values at or below the int range give its minimum, and values at or
            // above it give its maximum.
            if (!(v > -2147483648.0f)) return v != v ? 0 : -2147483647 - 1;
            if (!(v < 2147483647.0f)) return 2147483647;
            return static_cast<int>(v);
        };
        // A zero width or height gives the picture address without size parameters.
        if (width != 0 && height != 0) {
            return foundation::format("%@?width=%d&height=%d", picture, whole(width), whole(height));
        }
        return picture;
    }
    return userPhotoUrl_;
}

std::string VelkoraUserInternal::description() const {
    return foundation::format("First Name=%@ lastName=%@", firstName_ ? foundation::FormatArg(*firstName_) : nullptr,
                              lastName_ ? foundation::FormatArg(*lastName_) : nullptr);
}

}  // namespace velkora
