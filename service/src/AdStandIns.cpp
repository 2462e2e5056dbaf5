// The stand-ins around promoted applications:
//   /appstore/lookup?id=N    the store lookup: "resultCount" and "results" of the deals, each deal known by
//                            a nine-digit store id
//   /appstore/artwork/N[.size].png   an application's artwork (its own icon where it has one), the same
//                            picture in every size
//   /adnet/ad?sdk_key=...    the ad network's HTML ad for "package_name" ([free-|native-]<appId>), a banner
//                            or ("size=INTER") a full-screen one: artwork, name, category and developer,
//                            description and an install button, linking to /adnet/click; an unknown key
//                            or an app without deals gets an empty page
//   /adnet/click?id=N        302 to the deal's store address, "itms-apps://.../id<N>?mt=8"
//   /adnet/banner/N.png      a deal's picture
//   /adnet/art/N.banner.png, /adnet/art/N.inter.png   a deal's artwork for the banner and the interstitial
//   /video/vi/<id>/hqdefault.jpg, /video/embed/<id>   a video's still and its embed page
#include <sstream>

#include "Commands.h"
#include "OutsideRoutes.h"
#include "Pictures.h"

namespace velkora::service {

namespace {

// The store ids of the deals: this base plus the deal's row id, nine digits.
constexpr int64_t kStoreIdBase = 600000000;

LocalReply html(int status, const std::string& page) {
    return {status, page, "text/html; charset=utf-8", false, {}};
}

LocalReply picture(const std::string& key) {
    return {200, outside::picturePng(key), "image/png", false, {}};
}

struct Deal {
    int64_t storeId = 0;
    Json data;
};

std::optional<Deal> dealByStoreId(Database& db, const std::string& text) {
    auto storeId = parseInteger(text);
    if (!storeId || *storeId <= kStoreIdBase || *storeId > 999999999) return std::nullopt;
    auto data = db.scalarText("SELECT data FROM app_deals WHERE id = ?", {*storeId - kStoreIdBase});
    if (!data) return std::nullopt;
    Json json = Json::parse(*data, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    return Deal{*storeId, json};
}

LocalReply lookup(OutsideRequest& r) {
    Json results = Json::array();
    if (auto deal = dealByStoreId(r.db, r.params.value("id"))) {
        // The store's artwork in its own sizes: the kit asks for the 114-pixel icon by its file name.
        std::string artwork = r.baseUrl + "/appstore/artwork/" + std::to_string(deal->storeId);
        results.push_back({{"trackId", deal->storeId},
                           {"trackName", deal->data.value("name", "")},
                           {"description", deal->data.value("description", "")},
                           {"artworkUrl60", artwork + ".60.png"},
                           {"artworkUrl512", artwork + ".png"},
                           {"sellerName", deal->data.value("developer", "")},
                           {"trackViewUrl", "https://apps.example/app/id" + std::to_string(deal->storeId)}});
    }
    return outside::json(200, Json{{"resultCount", results.size()}, {"results", results}}.dump());
}

// The bytes of the application's own icon where the promotion names one of the service's pictures (as
// the seed writes it, or by the service's address), so the store shows the icon the promotion shows.
std::optional<LocalReply> ownIcon(OutsideRequest& r, const Json& deal) {
    const std::string icon = deal.value("icon", "");
    std::string path;
    for (const std::string& base : {std::string(kServiceAddressMark), r.baseUrl}) {
        const std::string prefix = base + kPicturesPrefix + "/";
        if (icon.rfind(prefix, 0) == 0) path = icon.substr(prefix.size());
    }
    if (path.empty()) return std::nullopt;
    auto picture = findPicture(r.db, path);
    if (!picture) return std::nullopt;
    return LocalReply{200, std::move(picture->bytes), std::move(picture->contentType), false, {}};
}

LocalReply answerAppStore(OutsideRequest& r) {
    if (r.path == "lookup") return lookup(r);
    // "artwork/<store id>[.<size>].png": one picture per application, whatever the size asked: its own
    // icon, else artwork of its own colours (a flat square of one colour reads as an icon not loaded).
    if (r.path.rfind("artwork/", 0) == 0 && r.path.size() > 12 && r.path.ends_with(".png")) {
        std::string id = r.path.substr(8);
        id = id.substr(0, id.find('.'));
        if (auto deal = dealByStoreId(r.db, id))
            if (auto icon = ownIcon(r, deal->data)) return *icon;
        return {200, outside::adArtPng("artwork/" + id, 128, 128), "image/png", false, {}};
    }
    return outside::json(404, R"({"errorMessage":"Invalid value(s) for key(s): [path]"})");
}

LocalReply banner(OutsideRequest& r) {
    if (r.params.value("sdk_key") != kAdNetworkSdkKey) return html(200, "");
    std::string appId = r.params.value("package_name");
    for (const char* prefix : {"native-", "free-"})
        if (appId.rfind(prefix, 0) == 0) appId.erase(0, std::string(prefix).size());
    std::vector<int64_t> ids;
    Statement s = r.db.prepare("SELECT id FROM app_deals WHERE app_id = ? ORDER BY position, id");
    s.bindAll({appId});
    while (s.step())
        ids.push_back(s.integer(0));
    if (ids.empty()) return html(200, "");
    // Each request shows the next deal, round the list.
    int64_t id = ids[static_cast<size_t>(r.db.nextSequence("adnet_banner") % static_cast<int64_t>(ids.size()))];
    auto deal = dealByStoreId(r.db, std::to_string(kStoreIdBase + id));
    if (!deal) return html(200, "");
    std::string name = outside::escapeHtml(deal->data.value("name", ""));
    std::string base = outside::escapeHtml(r.baseUrl);
    std::string click = base + "/adnet/click?id=" + std::to_string(deal->storeId);
    const bool interstitial = r.params.value("size") == "INTER";
    // The banner is its artwork at the banner's size, flush with its slot; the interstitial has margins.
    const int artWidth = interstitial ? 288 : 320, artHeight = interstitial ? 160 : 50;
    std::string byLine = deal->data.value("category", "");
    if (std::string developer = deal->data.value("developer", ""); !developer.empty())
        byLine += (byLine.empty() ? "" : " \u00B7 ") + developer;
    const bool costsNothing = deal->data.value("isFree", false) || deal->data.value("price", "").empty();
    const std::string action = costsNothing ? "Install free" : "Install \u00B7 " + deal->data.value("price", "");
    // The banner's text keeps off the edges its artwork is flush with; the interstitial's body has margins.
    const std::string inset = interstitial ? "" : " style=\"padding:0 12px\"";
    std::ostringstream page;
    page << "<html><head><title>" << name << "</title></head><body style=\"margin:" << (interstitial ? 16 : 0)
         << "px\"><div class=\"banner\"><a href=\"" << click << "\"><img src=\"" << base << "/adnet/art/"
         << deal->storeId << "." << (interstitial ? "inter" : "banner") << ".png\" width=\"" << artWidth
         << "\" height=\"" << artHeight << "\" alt=\"" << name << "\"/></a><h2" << inset << ">" << name << "</h2>"
         << "<p style=\"color:#6B7280;font-size:13px" << (interstitial ? "" : ";padding:0 12px") << "\">"
         << outside::escapeHtml(byLine) << "</p><p" << inset << ">"
         << outside::escapeHtml(deal->data.value("description", "")) << "</p><a href=\"" << click
         << "\" style=\"display:block;background-color:#1A7F45;color:#FFFFFF;text-decoration:none;"
            "text-align:center;font-weight:bold;padding:12px;border-radius:8px"
         << (interstitial ? "" : ";margin:0 12px 12px") << "\">" << outside::escapeHtml(action)
         << "</a></div></body></html>";
    return html(200, page.str());
}

LocalReply answerAdNetwork(OutsideRequest& r) {
    if (r.path == "ad") return banner(r);
    if (r.path == "click") {
        auto deal = dealByStoreId(r.db, r.params.value("id"));
        if (!deal) return html(404, "<html><body>No such ad</body></html>");
        LocalReply reply = html(302, "");
        reply.headers.emplace_back("Location",
                                   "itms-apps://apps.example/app/id" + std::to_string(deal->storeId) + "?mt=8");
        return reply;
    }
    if (r.path.rfind("banner/", 0) == 0) return picture(r.path);
    // "art/<store id>.banner.png" and "art/<store id>.inter.png": the deal's artwork at twice the size the
    // page draws it, so it stays sharp on a screen of two pixels a point.
    if (r.path.rfind("art/", 0) == 0 && r.path.ends_with(".png")) {
        const std::string name = r.path.substr(4, r.path.size() - 8);
        const size_t dot = name.find('.');
        const std::string kind = dot == std::string::npos ? "" : name.substr(dot + 1);
        if (kind != "banner" && kind != "inter") return html(404, "");
        const bool inter = kind == "inter";
        return {200, outside::adArtPng("art/" + name.substr(0, dot), inter ? 576 : 640, inter ? 320 : 100),
                "image/png", false, {}};
    }
    return html(404, "");
}

LocalReply answerVideo(OutsideRequest& r) {
    const std::string& p = r.path;
    if (p.rfind("vi/", 0) == 0 && p.size() > 18 && p.compare(p.size() - 14, 14, "/hqdefault.jpg") == 0)
        return {200, outside::stillPng("video/" + p.substr(3, p.size() - 17)), "image/png", false, {}};
    if (p.rfind("embed/", 0) == 0 && p.size() > 6) {
        std::string id = outside::escapeHtml(p.substr(6));
        // The player shows the video's still until it plays.
        return html(200, "<html><head><title>Video " + id + "</title></head><body style=\"margin:0\"><video poster=\"" +
                             outside::escapeHtml(r.baseUrl) + "/video/vi/" + id +
                             "/hqdefault.jpg\" width=\"320\" height=\"180\" controls></video></body></html>");
    }
    return html(404, "");
}

void noSchema(Database&) {}

} // namespace

OutsideRoute appStoreLookupRoute() {
    return {"/appstore", noSchema, answerAppStore, nullptr};
}

OutsideRoute adNetworkRoute() {
    return {"/adnet", noSchema, answerAdNetwork, nullptr};
}

OutsideRoute videoRoute() {
    return {"/video", noSchema, answerVideo, nullptr};
}

} // namespace velkora::service
