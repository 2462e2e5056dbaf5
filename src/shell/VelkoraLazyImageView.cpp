/*
 * Loads a picture by address into an image view, trying in turn the memory cache of scaled copies,
 * the host's own fetcher, the disk-cache fetcher and a plain download. Each load, cancel and
 * picture set moves a token on; host answers, decoded downloads and restart timers compare their
 * token before acting, so a late answer from a replaced load is dropped. A failed plain download
 * is restarted by a timer up to kMaxRestarts times, while other failures go straight to
 * failForGood, which tells the delegate. getImage starts a load from outside; load is the shared
 * path that restarts also take.
 */
#include "shell/VelkoraLazyImageView.h"

#include <cstdio>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/InterfaceLoader.h"
#include "session/VelkoraAgentInternal.h"
#include "shell/VelkoraResizedImagesCache.h"

namespace velkora {

namespace {

// Interface files name the class; it is known from the start of the process.
const bool kRegistered = (VelkoraLazyImageView::registerClass(), true);

// A fetcher may be the one calling us: it goes on the next turn of the loop, not under its own feet.
template <typename T> void releaseLater(std::shared_ptr<T>& object) {
    // An empty pointer has nothing to keep alive, so nothing is posted.
    if (!object) return;
    // The posted task holds the fetcher until it has run, so a fetcher whose own callback led here
    // is not destroyed while still on the stack.
    foundation::RunLoop::main().post([keep = std::move(object)] {});
    object.reset();
}

} // namespace

// What the host answers for one load. It forwards only while that load is the view's current one, and
// always on the main loop, whatever thread the host answers on.
class VelkoraLazyImageView::HostRequest : public VelkoraImageFetcherDelegate {
public:
    // The token is the view's loadToken_ when the request was made. The id is the one the host
    // uses to match cancels to requests.
    HostRequest(std::weak_ptr<VelkoraLazyImageView> view, uint64_t token, std::string id)
        : view_(std::move(view)), token_(token), id_(std::move(id)) {}

    void imageFetcherDidFinish(const void* sender, const std::shared_ptr<ui::Image>& image) override {
        forward([sender, image](VelkoraLazyImageView& v) { v.imageFetcherDidFinish(sender, image); });
    }
    void imageFetcherGotError(const void* sender, const foundation::ErrorPtr& error) override {
        forward([sender, error](VelkoraLazyImageView& v) { v.imageFetcherGotError(sender, error); });
    }
    std::string imageFetcherDelegateId() const override { return id_; }

private:
    void forward(std::function<void(VelkoraLazyImageView&)> answer) {
        // The check happens at delivery, not when the host answers. For example, an answer for
        // token 4 that arrives after getImage moved the token to 5 reaches nothing.
        auto deliver = [view = view_, token = token_, answer = std::move(answer)] {
            auto v = view.lock();
            if (v && v->isCurrent(token)) answer(*v);
        };
        // On the main loop the answer is delivered at once rather than a turn later.
        if (foundation::RunLoop::main().isLoopThread()) {
            deliver();
        } else {
            foundation::RunLoop::main().post(std::move(deliver));
        }
    }

    std::weak_ptr<VelkoraLazyImageView> view_;
    uint64_t token_;
    std::string id_;
};

// The hasClass check makes repeated calls harmless.
void VelkoraLazyImageView::registerClass() {
    auto& loader = ui::InterfaceLoader::instance();
    if (!loader.hasClass("VelkoraLazyImageView")) loader.registerClass<VelkoraLazyImageView>("VelkoraLazyImageView");
}

VelkoraLazyImageView::~VelkoraLazyImageView() {
    (void)kRegistered;
    if (cachedImageFetcher_) cachedImageFetcher_->cancel();
    if (imageFetcher_) imageFetcher_->cancel();
    if (restartTimer_) restartTimer_->invalidate();
    // The host is told to cancel through the same request object it was handed.
    if (hostRequest_) {
        if (auto host = VelkoraAgentInternal::instance().imageFetcher()) host->cancelDelegate(hostRequest_);
    }
    // The view's scaled copy leaves the memory cache along with the view.
    if (usingResizedImagesCache_ && imageURL_)
        VelkoraResizedImagesCache::instance().removeImageWithKey(*imageURL_, resizeTarget_);
}

bool VelkoraLazyImageView::isImageInCache(const std::string& url) const {
    // This is false whenever the disk cache is off, whatever the cache holds.
    return usingCache_ && VelkoraCachedImageFetcher::isCacheHit(url);
}

// Only a load asked for from outside starts the restart count and the last error afresh. Restarts
// go through load and keep both.
void VelkoraLazyImageView::getImage(const std::string& url) {
    restarts_ = 0;
    lastError_.reset();
    load(url);
}

void VelkoraLazyImageView::load(const std::string& url) {
    // The spinner starts before the empty check, so an empty address only cancels, stops the
    // spinner and leaves the current picture.
    if (showActivityIndicator_) startActivityIndicator();
    cancelPreviousCalls();
    if (url.empty()) {
        stopActivityIndicator();
        return;
    }
    auto self = sharedAs<VelkoraLazyImageView>();
    if (usingResizedImagesCache_) {
        // Set before the lookup so that setImage later stores the downloaded picture under this
        // same key.
        imageURL_ = url;
        // A memory hit goes through the base setImage: nothing is re-inserted, loading_ stays
        // false and the delegate is not told.
        if (auto scaled = VelkoraResizedImagesCache::instance().getImageWithKey(url, resizeTarget_)) {
            stopActivityIndicator();
            ui::ImageView::setImage(scaled);
            return;
        }
    }
    loading_ = true;
    if (auto host = VelkoraAgentInternal::instance().imageFetcher()) {
        // The request carries the token that cancelPreviousCalls has just moved on.
        hostRequest_ = std::make_shared<HostRequest>(self, loadToken_, imageFetcherDelegateId());
        // A false answer means the host takes no part, and the load falls through to the disk
        // cache or a plain download.
        if (host->fetchImage(url, hostRequest_)) return;
    }
    if (usingCache_) {
        cachedImageFetcher_ = VelkoraCachedImageFetcher::create(std::weak_ptr<VelkoraCachedImageFetcherDelegate>(self));
        cachedImageFetcher_->getImage(url);
        return;
    }
    imageFetcher_ = VelkoraUrlFetcher::create(std::weak_ptr<VelkoraUrlFetcherDelegate>(self));
    imageFetcher_->getDataUrl(url);
}

void VelkoraLazyImageView::cancelPreviousCalls() {
    ++loadToken_;
    loading_ = false;
    if (auto host = VelkoraAgentInternal::instance().imageFetcher()) {
        // The host hears of the view by its delegate id; a view that never asked it still has one.
        auto request =
            hostRequest_ ? hostRequest_
                         : std::make_shared<HostRequest>(sharedAs<VelkoraLazyImageView>(), 0, imageFetcherDelegateId());
        host->cancelDelegate(request);
    }
    hostRequest_.reset();
    if (restartTimer_) {
        restartTimer_->invalidate();
        restartTimer_.reset();
    }
    if (imageFetcher_) imageFetcher_->cancel();
    // A cancelled fetcher may be the caller of this very code, so it is released on the next turn.
    releaseLater(imageFetcher_);
    if (cachedImageFetcher_) cachedImageFetcher_->cancel();
    releaseLater(cachedImageFetcher_);
}

void VelkoraLazyImageView::imageFetcherGotError(const void* /*sender*/, const foundation::ErrorPtr& error) {
    foundation::Log::line("Velkora - lazy image failed to fetch image using external delegate; Error: %@",
                          error ? error->description() : std::string("(null)"));
    lastError_ = error;
    // Host failures are never restarted.
    failForGood();
}

void VelkoraLazyImageView::imageFetcherDidFinish(const void* /*sender*/, const std::shared_ptr<ui::Image>& image) {
    stopActivityIndicator();
    setImage(image);
    tellDelegate();
}

std::string VelkoraLazyImageView::imageFetcherDelegateId() const {
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<const void*>(this));
    return text;
}

void VelkoraLazyImageView::cachedImageGotError(VelkoraCachedImageFetcher& /*fetcher*/,
                                               const foundation::ErrorPtr& error) {
    foundation::Log::line("Velkora - lazy image failed to downloaded (cache %d)", error ? error->code : 0);
    lastError_ = error;
    failForGood();
}

void VelkoraLazyImageView::cachedImageDidFinish(VelkoraCachedImageFetcher& /*fetcher*/,
                                                const std::shared_ptr<ui::Image>& image, bool cacheHit) {
    loading_ = false;
    stopActivityIndicator();
    // An empty picture counts as a failure with no error.
    if (!image) {
        lastError_.reset();
        failForGood();
        return;
    }
    // Set even on a cache miss that is not shown.
    imageLoaded_ = true;
    // With the flag off, the picture is shown and the delegate told. With it on, a cache hit is
    // shown silently, and a miss only tells the delegate.
    if (!setImageOnlyOnCacheHit_) {
        setImage(image);
        tellDelegate();
    } else if (cacheHit) {
        setImage(image);
    } else {
        tellDelegate();
    }
}

void VelkoraLazyImageView::urlGotError(VelkoraUrlFetcher& fetcher, const foundation::ErrorPtr& error) {
    lastError_ = error;
    // Only plain-download errors take the restart path.
    plainDownloadFailed(fetcher.requestUrl());
}

void VelkoraLazyImageView::urlDidFinishWithData(VelkoraUrlFetcher& fetcher, const std::vector<uint8_t>& data) {
    std::weak_ptr<VelkoraLazyImageView> view = sharedAs<VelkoraLazyImageView>();
    // The token and address are taken now. The bytes are decoded on a global queue, and the result
    // is handled back on the main loop.
    uint64_t token = loadToken_;
    std::string url = fetcher.requestUrl();
    foundation::DispatchQueue::global().async([view, token, url, data] {
        auto image = ui::Image::fromData(data);
        foundation::RunLoop::main().post([view, token, url, image] {
            auto v = view.lock();
            // Nothing happens if the view is gone or a newer load has begun.
            if (!v || !v->isCurrent(token)) return;
            // Bytes that are not a picture are a failed download: the placeholder stays.
            if (!image) {
                v->lastError_.reset();
                v->plainDownloadFailed(url);
                return;
            }
            v->stopActivityIndicator();
            v->setImage(image);
            v->tellDelegate();
        });
    });
}

void VelkoraLazyImageView::plainDownloadFailed(const std::string& url) {
    foundation::Log::line("Velkora - lazy image failed to downloaded: %@", url);
    // With kMaxRestarts 3, the first try and three restarts fail and the fourth failure ends the
    // load, four tries in all.
    if (disableRetries_ || restarts_ >= kMaxRestarts) {
        failForGood();
        return;
    }
    // restarts_ moves on only when the timer fires, so a load cancelled before then keeps its
    // count.
    int used = restarts_ + 1;
    std::weak_ptr<VelkoraLazyImageView> view = sharedAs<VelkoraLazyImageView>();
    uint64_t token = loadToken_;
    restartTimer_ = foundation::Timer::scheduled(kRestartDelay, false, [view, token, url, used](foundation::Timer&) {
        auto v = view.lock();
        if (!v || !v->isCurrent(token)) return;
        v->restartTimer_.reset();
        v->restarts_ = used;
        v->load(url);
    });
}

void VelkoraLazyImageView::setImage(std::shared_ptr<ui::Image> image) {
    stopActivityIndicator();
    // Moving the token drops every answer still under way, including the one that delivered this
    // picture.
    cancelPreviousCalls();
    if (usingResizedImagesCache_ && imageURL_ && image) {
        auto& cache = VelkoraResizedImagesCache::instance();
        cache.insertImage(image, *imageURL_, resizeTarget_);
        // The scaled copy is shown when the cache gives one; otherwise the original picture is.
        if (auto scaled = cache.getImageWithKey(*imageURL_, resizeTarget_)) image = std::move(scaled);
    }
    ui::ImageView::setImage(std::move(image));
}

void VelkoraLazyImageView::startActivityIndicator() {
    // The old spinner is removed so that repeated loads do not stack them.
    if (activityIndicator_) activityIndicator_->removeFromSuperview();
    activityIndicator_ = ui::ActivityIndicatorView::create(ui::ActivityIndicatorViewStyle::Gray);
    ui::Rect b = bounds();
    activityIndicator_->setCenter({b.midX(), b.midY()});
    activityIndicator_->setHidesWhenStopped(true);
    activityIndicator_->startAnimating();
    addSubview(activityIndicator_);
}

void VelkoraLazyImageView::stopActivityIndicator() {
    if (activityIndicator_) activityIndicator_->stopAnimating();
}

ui::Size VelkoraLazyImageView::getSizeInPixels() const {
    ui::Rect f = frame();
    double scale = contentScaleFactor();
    // The frame size times the scale factor: 100 by 50 points at scale 2 gives 200 by 100.
    return {f.width() * scale, f.height() * scale};
}

void VelkoraLazyImageView::tellDelegate() {
    // The delegate is weak. If it is gone or its function is empty, nothing is called.
    if (auto d = delegate(); d && d->imageDidFinish) d->imageDidFinish(*this);
}

void VelkoraLazyImageView::failForGood() {
    loading_ = false;
    stopActivityIndicator();
    if (auto d = delegate(); d && d->imageDidFail) d->imageDidFail(*this);
}

} // namespace velkora
