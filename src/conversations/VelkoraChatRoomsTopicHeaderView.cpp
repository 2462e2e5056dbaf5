/*
 * Fills a chat-room topic's header and sizes it to the table's rows. initFromNib loads the parts
 * from the interface file, binds them through registerInterfaceBindings and styles them, starting
 * with the web view, media view and refresh strip hidden. updateWithTopic then fills the parts
 * from a topic: it measures the title, shows the body in the web view (html or link) or as a still
 * in the media view (image or video), and sets up the like button.
 * didFinishLoadingWithRefreshComments later gives the web view its shown height and shows or hides
 * the strip offering new or earlier comments, whose tap goes to the delegate as one or the other.
 * Buttons forward their taps to the weakly held delegate, and the video helpers turn a YouTube
 * address into player and still addresses through videoIdOf.
 */
#include "conversations/VelkoraChatRoomsTopicHeaderView.h"

#include <algorithm>
#include <cctype>

#include "conversations/VelkoraChatRoomsTopicCells.h"
#include "feed/VelkoraCountBesideIcon.h"
#include "platform/services/OutsideEndpoints.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/WebView.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "data/VelkoraAppSettings.h"
#include "shell/VelkoraLazyImageView.h"
#include "session/VelkoraStyleSheetCustomizer.h"

namespace velkora {

namespace {

// The refresh strip has two competing top-space constraints, one to the web view and one to the
// media view. The one raised to high wins, so the strip hangs under whichever view is shown.
constexpr double kPriorityLow = 700;
constexpr double kPriorityHigh = 800;

// The topic's description starts on the title's margin: a page of its own (with its <body>) keeps its own
// margins, a bare fragment gets none of the page's default inset.
std::string onTitlesMargin(const std::string& html) {
    // Only the all-lower and all-upper spellings of the tag are found. A fragment such as
    // "<p>Hi</p>" comes back wrapped in a page whose body has zero margin.
    if (html.find("<body") != std::string::npos || html.find("<BODY") != std::string::npos) return html;
    return "<html><body style=\"margin:0px\">" + html + "</body></html>";
}

// Outlets missing from the interface file are null. These helpers read such a constraint as 0 and
// drop writes to it, so callers need no checks.
double constantOf(const std::shared_ptr<ui::LayoutConstraint>& c) {
    return c ? c->constant() : 0;
}
void setConstant(const std::shared_ptr<ui::LayoutConstraint>& c, double v) {
    if (c) c->setConstant(v);
}
void setPriority(const std::shared_ptr<ui::LayoutConstraint>& c, double p) {
    if (c) c->setPriority(p);
}

// Only the text's character is lowered before comparing, so the part must be given in lower case.
// For example, "m.YouTube.com/watch" matches "youtube".
bool containsIgnoringCase(const std::string& text, const std::string& part) {
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return it != text.end();
}

// The address goes into a page as text: nothing in it may become markup.
std::string escapedForHtml(const std::string& text) {
    // Each of the five markup characters becomes its entity and every other byte is copied as is.
    // For example, a"b<c becomes a&quot;b&lt;c.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

VelkoraChatRoomsTopicHeaderView::~VelkoraChatRoomsTopicHeaderView() {
    if (webView_ && webView_->isLoading()) webView_->stopLoading();
    if (topicTitleLikeButton_) topicTitleLikeButton_->setDelegate({});
}

// The header must be held by a shared_ptr, because the like button's delegate is a weak_ptr made
// from it. Every part is null-checked, so a file lacking one still loads.
std::shared_ptr<VelkoraChatRoomsTopicHeaderView> VelkoraChatRoomsTopicHeaderView::initFromNib() {
    registerChatRoomsViewClasses();
    auto header = std::make_shared<VelkoraChatRoomsTopicHeaderView>();
    ui::InterfaceLoader::instance().loadNibNamed(velkoraChatRoomsInterface("VelkoraChatRoomsTopicHeaderView"),
                                                 header.get());
    if (header->toplevelSubview_) {
        header->addSubview(header->toplevelSubview_);
        // The header takes the size the file gives its top-level view. resetViewFrame later
        // corrects the width to the rows'.
        header->setFrame(header->toplevelSubview_->frame());
        // The table gives its header the rows' width: the parts follow it.
        header->toplevelSubview_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    }
    if (header->topicTitleLabel_) {
        VelkoraAppSettings::setLeadingColor(*header->topicTitleLabel_);
        header->topicTitleLabel_->setNumberOfLines(0);
        header->topicTitleLabel_->setLineBreakMode(ui::LineBreakMode::WordWrap);
    }
    if (header->topicTitleLikeButton_)
        header->topicTitleLikeButton_->setDelegate(std::weak_ptr<VelkoraLikeButtonDelegate>(header));
    if (header->topicTitleCommentsButton_ && header->topicTitleCommentsButton_->titleLabel()) {
        header->topicTitleCommentsButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        spaceCountFromIcon(*header->topicTitleCommentsButton_);
    }
    if (header->shareButton_) header->shareButton_->setHidden(true);
    // "Latest" ends on the header's right margin, mirroring the title's left one, not somewhere inside its
    // button.
    if (header->scrollButton_)
        header->scrollButton_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    if (header->webView_) {
        // All bits set turns on every data-detector type the web view knows.
        header->webView_->setDataDetectorTypes(~0u);
        header->webView_->setScalesPageToFit(false);
        header->webView_->setHidden(true);
    }
    if (header->refreshCommentsView_) header->refreshCommentsView_->setHidden(true);
    if (header->dataView_) header->dataView_->setHidden(true);
    // The strip is hidden yet this flag says shown. As a result, the first
    // didFinishLoadingWithRefreshComments call with nothing to offer still takes its branch: it
    // marks the strip hidden and pulls the footer line up by the strip's height.
    header->isRefreshViewHidden_ = false;
    // The web view starts with no height. Only didFinishLoadingWithRefreshComments gives it one.
    setConstant(header->webViewHeightConstraint_, 0);
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeChatroomHeaderTitle(header->topicTitleLabel_.get(), kScreenId);
    style.customizeChatroomHeaderTitleSeparatorView(header->topicTitleLineImageView_.get(), kScreenId);
    style.customizeChatroomHeaderScrollButton(header->scrollButton_.get(), kScreenId);
    style.customizeChatroomHeaderCommentsButton(header->topicTitleCommentsButton_.get(), kScreenId);
    return header;
}

// Each key must match the interface file's spelling exactly, "titleLableHeightConstraint"
// included. Action keys carry the trailing colon the file uses.
void VelkoraChatRoomsTopicHeaderView::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("toplevelSubview", toplevelSubview_);
    b.outlet("topicTitleLabel", topicTitleLabel_);
    b.outlet("titleLabelWidthConstraint", titleLabelWidthConstraint_);
    b.outlet("titleLableHeightConstraint", titleLableHeightConstraint_);
    b.outlet("titleLabelLeadingSpaceConstraint", titleLabelLeadingSpaceConstraint_);
    b.outlet("titleLabelTrailingSpaceConstraint", titleLabelTrailingSpaceConstraint_);
    b.outlet("topicTitleButtonsView", topicTitleButtonsView_);
    b.outlet("topicTitleLikeButton", topicTitleLikeButton_);
    b.outlet("topicTitleCommentsButton", topicTitleCommentsButton_);
    b.outlet("topicTitleLineImageView", topicTitleLineImageView_);
    b.outlet("webView", webView_);
    b.outlet("webViewHeightConstraint", webViewHeightConstraint_);
    b.outlet("dataView", dataView_);
    b.outlet("dataImageView", dataImageView_);
    b.outlet("dataPlayButton", dataPlayButton_);
    b.outlet("refreshCommentsViewTopSpaceToWebViewConstraint", refreshCommentsViewTopSpaceToWebViewConstraint_);
    b.outlet("refreshCommentsViewTopSpaceToDataViewConstraint", refreshCommentsViewTopSpaceToDataViewConstraint_);
    b.outlet("refreshCommentsView", refreshCommentsView_);
    b.outlet("refreshCommentsLabel", refreshCommentsLabel_);
    b.outlet("refreshImageView", refreshImageView_);
    b.outlet("loadEarlierCommentsLabel", loadEarlierCommentsLabel_);
    b.outlet("topicFooterLineImageView", topicFooterLineImageView_);
    b.outlet("topicFooterLineViewTopSpaceConstraint", topicFooterLineViewTopSpaceConstraint_);
    b.outlet("shareButton", shareButton_);
    b.outlet("activityIndicator", activityIndicator_);
    b.outlet("scrollButton", scrollButton_);
    b.action("shareClicked:", this, &VelkoraChatRoomsTopicHeaderView::shareClicked);
    b.action("commentsClicked:", this, &VelkoraChatRoomsTopicHeaderView::commentsClicked);
    b.action("scrollToLastCommentClicked:", this, &VelkoraChatRoomsTopicHeaderView::scrollToLastCommentClicked);
    b.action("playClicked:", this, &VelkoraChatRoomsTopicHeaderView::playClicked);
    b.action("refreshCommentsClicked:", this, &VelkoraChatRoomsTopicHeaderView::refreshCommentsClicked);
}

// Answers false on every path that reaches a return. A missing title or text reads as empty, and a
// missing content type is treated as "text/html".
bool VelkoraChatRoomsTopicHeaderView::updateWithTopic(const VelkoraChatRoomsTopicPtr& topic) {
    if (!topic) return false;
    const std::string title = topic->title().value_or("");
    const std::string text = topic->text().value_or("");
    const std::string kind = topic->contentType().value_or("text/html");
    if (topicTitleLabel_) {
        topicTitleLabel_->setText(title);
        auto d = delegate_.lock();
        // The title gets the rows' width less its two side margins; with no delegate, the feature
        // width is assumed. For example, rows 320 wide with margins 15 and 15 give 290.
        const double width =
            velkoraChatRoomsWidth(d ? d->isOpenedAsFeature() : true) -
            (constantOf(titleLabelLeadingSpaceConstraint_) + constantOf(titleLabelTrailingSpaceConstraint_));
        const ui::Font font = topicTitleLabel_->font() ? *topicTitleLabel_->font() : ui::Font::boldSystemFont(17);
        ui::Size size = ui::measureText(title, font, std::max(0.0, width), 0, topicTitleLabel_->lineBreakMode());
        size.height = std::min(size.height, 1000.0);
        setConstant(titleLableHeightConstraint_, size.height + 5);
        setConstant(titleLabelWidthConstraint_, std::min(size.width + 5, width));
    }
    showCommentsCount(topic->commentsNumber());
    // Both priorities drop to low before the kind raises one. A later call with another kind
    // therefore leaves only the new view's constraint high.
    setPriority(refreshCommentsViewTopSpaceToWebViewConstraint_, kPriorityLow);
    setPriority(refreshCommentsViewTopSpaceToDataViewConstraint_, kPriorityLow);

    // An html topic keeps these defaults: type OTHER and empty data. A kind matching none of the
    // four branches changes neither view's visibility.
    int32_t likeType = VelkoraLikeObject::OTHER;
    std::string likeData;
    auto showWeb = [&] {
        if (webView_) webView_->setHidden(false);
        if (dataView_) dataView_->setHidden(true);
        setPriority(refreshCommentsViewTopSpaceToWebViewConstraint_, kPriorityHigh);
    };
    if (kind == "text/html") {
        showWeb();
        if (webView_) webView_->loadHTMLString(onTitlesMargin(text));
    } else if (kind == "link") {
        showWeb();
        // A link loads its text as the address of a GET request, and that address is also what
        // gets liked.
        if (webView_) webView_->loadRequest(foundation::UrlRequest::get(text));
        likeData = text;
    } else if (kind == "image") {
        if (webView_) webView_->setHidden(true);
        if (dataView_) dataView_->setHidden(false);
        if (dataPlayButton_) dataPlayButton_->setHidden(true);
        setPriority(refreshCommentsViewTopSpaceToDataViewConstraint_, kPriorityHigh);
        if (dataImageView_) dataImageView_->getImage(text);
        likeType = VelkoraLikeObject::IMAGE;
        likeData = text;
    } else if (kind == "video") {
        // A video shows its still under the play button, which plays it: an embedded player drawn as an
        // empty frame, which a tap does not start, would leave the person nothing to see or do.
        if (webView_) webView_->setHidden(true);
        if (dataView_) dataView_->setHidden(false);
        if (dataPlayButton_) dataPlayButton_->setHidden(false);
        setPriority(refreshCommentsViewTopSpaceToDataViewConstraint_, kPriorityHigh);
        // getVideoImageUrl returns the address unchanged when it finds no id, so a changed result
        // means a still exists. Otherwise the topic's photo is used, or failing that the address
        // itself.
        const std::string still = getVideoImageUrl(text);
        if (dataImageView_) dataImageView_->getImage(still != text ? still : topic->photoUrl().value_or(text));
        likeType = VelkoraLikeObject::VIDEO;
        likeData = text;
    }
    if (topicTitleLikeButton_) {
        // An object topic is liked by the data and type chosen above, under its title. Any other
        // topic lets the button read the topic itself.
        if (topic->isObject())
            topicTitleLikeButton_->updateLikeObject(likeData, likeType, topic->title());
        else
            topicTitleLikeButton_->updateLikeObjectFromChatRoomsWithTopic(topic);
    }
    // The frame is reset and laid out now, so the header's height already reflects the new title
    // when the table reads it.
    resetViewFrame();
    layoutIfNeeded();
    return false;
}

std::string VelkoraChatRoomsTopicHeaderView::videoIdOf(const std::string& address) {
    if (!containsIgnoringCase(address, "youtube")) return {};
    const auto v = address.find("v=");
    if (v == std::string::npos) return {};
    const auto end = address.find('&', v + 2);
    // end - v - 2 is the count of characters between "v=" and the '&'. With no '&', the substring
    // runs to the end.
    std::string id = address.substr(v + 2, end == std::string::npos ? std::string::npos : end - v - 2);
    // The id becomes part of a page and an address: anything but its own alphabet is no id.
    const bool safe = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
    return safe ? id : std::string();
}

// A known id gives a page holding a fixed 320 by 240 player frame for the embed address. Otherwise
// the page says the escaped address is unavailable.
std::string VelkoraChatRoomsTopicHeaderView::getVideoEmbeddedHtml(const std::string& address) {
    const std::string id = videoIdOf(address);
    if (!id.empty()) {
        const std::string embed =
            services::OutsideEndpoints::url(services::OutsideEndpoints::Service::VideoService, "/embed/" + id);
        return "<html><head><meta name = \"viewport\" content = \"initial-scale = 1.0, user-scalable = no\"/></head>"
               "<body style=\"margin-top:0px;margin-left:0px\"><iframe id=\"ytplayer\" type=\"text/html\" "
               "width=\"320\" height=\"240\" src=\"" +
               escapedForHtml(embed) + "\" frameborder=\"0\"></iframe></body></html>";
    }
    return "<html>        <head>            <meta name = \"viewport\" content = \"initial-scale = 1.0, "
           "user-scalable = no\"/>        </head>        <body style=\"margin-top:0px;margin-left:0px\">            "
           "Movie '" +
           escapedForHtml(address) + "' is unavailable        </body>    </html>";
}

// The player is the embed address on the video service. Without an id, the address is returned as
// given.
std::string VelkoraChatRoomsTopicHeaderView::getVideoPlayerUrl(const std::string& address) {
    const std::string id = videoIdOf(address);
    if (id.empty()) return address;
    return services::OutsideEndpoints::url(services::OutsideEndpoints::Service::VideoService, "/embed/" + id);
}

// The still is "/vi/<id>/hqdefault.jpg" on the video service. Without an id, the address comes
// back unchanged, which updateWithTopic relies on to fall back to the topic's photo.
std::string VelkoraChatRoomsTopicHeaderView::getVideoImageUrl(const std::string& address) {
    const std::string id = videoIdOf(address);
    if (id.empty()) return address;
    return services::OutsideEndpoints::url(services::OutsideEndpoints::Service::VideoService,
                                           "/vi/" + id + "/hqdefault.jpg");
}

void VelkoraChatRoomsTopicHeaderView::didFinishLoadingWithRefreshComments(bool newComments, bool earlierComments,
                                                                          const std::string& label) {
    if (activityIndicator_) activityIndicator_->stopAnimating();
    // The words take the room they show in: the blank lines after the last paragraph would stand as a gap
    // between the words and the comments.
    if (webView_ && !webView_->isHidden()) setConstant(webViewHeightConstraint_, webView_->shownHeight());
    const bool show = newComments || earlierComments;
    // The flag equals show only when the strip's state differs from the wanted one, so the strip
    // and footer line change only on a real switch. For example, shown with new comments and
    // called again with only earlier ones, nothing changes: the label text and isRefresh_ stay as
    // before.
    if (isRefreshViewHidden_ == show && refreshCommentsView_) {
        refreshCommentsView_->setHidden(!show);
        isRefreshViewHidden_ = refreshCommentsView_->isHidden();
        if (show) {
            setConstant(topicFooterLineViewTopSpaceConstraint_, 0);
            // Remembers which offer is shown, so refreshCommentsClicked sends the tap to the
            // matching delegate call. Hiding the strip leaves the last value in place.
            isRefresh_ = newComments;
            if (newComments) {
                if (loadEarlierCommentsLabel_) loadEarlierCommentsLabel_->setHidden(true);
                if (refreshCommentsLabel_) {
                    refreshCommentsLabel_->setHidden(false);
                    refreshCommentsLabel_->setText(label);
                    VelkoraAppSettings::setLeadingColor(*refreshCommentsLabel_);
                }
                if (refreshImageView_) refreshImageView_->setHidden(false);
            } else {
                if (loadEarlierCommentsLabel_) {
                    loadEarlierCommentsLabel_->setHidden(false);
                    loadEarlierCommentsLabel_->setText(label);
                    VelkoraAppSettings::setLeadingColor(*loadEarlierCommentsLabel_);
                }
                if (refreshCommentsLabel_) refreshCommentsLabel_->setHidden(true);
                if (refreshImageView_) refreshImageView_->setHidden(true);
            }
        } else {
            // The negative constant pulls the footer line up over the hidden strip by the strip's
            // full height.
            setConstant(topicFooterLineViewTopSpaceConstraint_, -refreshCommentsView_->frame().height());
        }
    }
    setNeedsLayout();
    // resetViewFrame lays the parts out and takes the new height from the footer line, so the
    // hidden or shown strip is counted.
    resetViewFrame();
}

// Lays out in two passes. The first runs at the rows' width so wrapped text finds its height. The
// second runs after the height is cut to the footer line's bottom: a line at y 300 and 1 high
// gives 301.
void VelkoraChatRoomsTopicHeaderView::resetViewFrame() {
    if (!toplevelSubview_) return;
    // The header spans the table's rows: its parts, and the height found from them, are laid out at the
    // rows' width rather than at the width of the file it came from.
    auto d = delegate_.lock();
    ui::Rect f = toplevelSubview_->frame();
    f.size.width = velkoraChatRoomsWidth(d ? d->isOpenedAsFeature() : true);
    toplevelSubview_->setFrame(f);
    toplevelSubview_->layoutIfNeeded();
    f = toplevelSubview_->frame();
    if (topicFooterLineImageView_) f.size.height = topicFooterLineImageView_->frame().maxY();
    toplevelSubview_->setFrame(f);
    toplevelSubview_->layoutIfNeeded();
    // Keeps the header's origin and takes the top-level view's laid-out size.
    setFrame(ui::Rect(frame().origin.x, frame().origin.y, f.width(), f.height()));
}

// Only the like object is used; the text and flag are ignored. The saved delegate is restored
// afterwards, even if it was not this header.
void VelkoraChatRoomsTopicHeaderView::likeObject(const VelkoraLikeObjectPtr& likeObject, const OptionalText&, bool) {
    if (!topicTitleLikeButton_ || !likeObject) return;
    // Rebinding would report again: the button is deaf to us for the call.
    auto keep = topicTitleLikeButton_->delegate();
    topicTitleLikeButton_->setDelegate({});
    topicTitleLikeButton_->updateLikeObject(likeObject);
    topicTitleLikeButton_->setDelegate(std::weak_ptr<VelkoraLikeButtonDelegate>(keep));
}

void VelkoraChatRoomsTopicHeaderView::shareClicked(ui::Control* sender) {
    if (auto d = delegate_.lock()) d->shareClicked(sender);
}
void VelkoraChatRoomsTopicHeaderView::commentsClicked(ui::Control* sender) {
    if (auto d = delegate_.lock()) d->commentsClicked(sender);
}
void VelkoraChatRoomsTopicHeaderView::scrollToLastCommentClicked(ui::Control* sender) {
    if (auto d = delegate_.lock()) d->scrollToLastCommentClicked(sender);
}
void VelkoraChatRoomsTopicHeaderView::playClicked(ui::Control* sender) {
    if (auto d = delegate_.lock()) d->playVideoClicked(sender);
}
// The tap goes to new comments or earlier comments by the isRefresh_ value set when the strip was
// last shown.
void VelkoraChatRoomsTopicHeaderView::refreshCommentsClicked(ui::Control*) {
    auto d = delegate_.lock();
    if (!d) return;
    if (isRefresh_)
        d->newCommentsClicked();
    else
        d->loadEarlierCommentsClicked();
}

void VelkoraChatRoomsTopicHeaderView::showCommentsCount(int32_t count) {
    if (!topicTitleCommentsButton_) return;
    const std::string text = countWritten(count);
    // The same text for the normal and highlighted states keeps the count on the button while it
    // is pressed.
    topicTitleCommentsButton_->setTitle(text, ui::ControlStateNormal);
    topicTitleCommentsButton_->setTitle(text, ui::ControlStateHighlighted);
}

} // namespace velkora
