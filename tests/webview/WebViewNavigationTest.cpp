// Loading, following links and redirects, going back, stopping and failing, against the service's pages.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "WebViewFixture.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"

namespace velkora::testing {

namespace {

using Events = std::vector<std::string>;

// One load of the terms page must produce exactly three delegate calls: the question about the
// address, the start and the finish. links() gives each href resolved against base(), while
// bodyInnerHtml() still holds the relative "/pages/privacy" as the page wrote it.
TEST_F(WebViewTest, ServicePageGivesItsTitleLinksInnerHtmlAndHeight) {
    std::string terms = base() + service::kTermsPagePath;
    load(terms);

    EXPECT_EQ(delegate().events, (Events{"should 5 " + terms, "start", "finish"}));
    EXPECT_EQ(view().documentTitle(), "Terms of Use");
    ASSERT_EQ(view().links().size(), 2u);
    EXPECT_EQ(view().links()[0].href, base() + "/pages/privacy");
    EXPECT_EQ(view().links()[0].text, "Privacy Policy");
    EXPECT_EQ(view().links()[1].href, base() + "/pages/rules");
    EXPECT_EQ(view().firstLinkHref(), base() + "/pages/privacy");
    // rfind(text, 0) can only match at position 0, so comparing its result with 0 is a starts-with
    // check; any other start gives npos and fails.
    EXPECT_EQ(view().bodyInnerHtml().rfind("<h1>Terms of Use</h1>", 0), 0u) << view().bodyInnerHtml();
    EXPECT_NE(view().bodyInnerHtml().find("<a href=\"/pages/privacy\">Privacy Policy</a>"), std::string::npos);

    // The height is the text's at the view's width: a narrower view wraps into more lines.
    double wide = view().documentHeight();
    EXPECT_GT(wide, 150);
    // Cutting the width to 160 must raise the height by more than half: for example, a 200-point
    // page must grow past 300.
    view().setFrame({0, 0, 160, 480});
    EXPECT_GT(view().documentHeight(), wide * 1.5);
    // sizeThatFits with a height of 0 is expected to give the same laid-out height for that width
    // as documentHeight().
    EXPECT_EQ(view().sizeThatFits({160, 0}).height, view().documentHeight());
}

// The view is put in a key, visible window so that TouchDriver can deliver a real tap to the
// link's box on screen.
TEST_F(WebViewTest, TappedLinkRedirectsToAFramedPageAndBackWalksTheHistory) {
    auto window = ui::Window::create({0, 0, 320, 480});
    window->addSubview(view_);
    window->makeKeyAndVisible();
    std::string terms = base() + service::kTermsPagePath;
    load(terms);
    // Clearing here leaves only the tap's calls to compare, not those of the first load.
    delegate().events.clear();

    // The second link ("Community Rules") goes to the page's old address, which moved.
    auto boxes = view().rectsForLink(1);
    ASSERT_FALSE(boxes.empty());
    ui::TouchDriver driver(window);
    // The tap lands in the centre of the link's first box, so a link wrapped over two lines is
    // still hit.
    driver.tap(boxes.front().center());
    driver.wait(0.5);
    settle();

    std::string community = base() + service::kCommunityPagePath;
    std::string video = base() + "/video/embed/welcome";
    // The redirect to the community page is asked about but gets no second "start". The embedded
    // video frame is asked about and started before the page reports "finish loading" and then
    // "finish".
    EXPECT_EQ(delegate().events, (Events{"should 0 " + base() + "/pages/rules", "start", "should 5 " + community,
                                         "should 5 " + video, "start",
                                         // the page is done, its frame is not yet
                                         "finish loading", "finish"}))
        << ::testing::PrintToString(delegate().events);
    EXPECT_EQ(view().documentTitle(), "Community Rules");
    EXPECT_EQ(view().request().url, community);
    ASSERT_EQ(view().document().boxes().size(), 1u);
    EXPECT_EQ(view().document().boxes()[0].source, video);
    // Exactly one request for the frame's source shows that laying out the page did not fetch the
    // video twice.
    EXPECT_EQ(service().requestsFor("/video/embed/welcome").size(), 1u);

    ASSERT_TRUE(view().canGoBack());
    delegate().events.clear();
    view().goBack();
    settle();
    // Going back from the community page lands on terms with no entry for the old rules address,
    // so the redirect did not leave its own history entry.
    EXPECT_EQ(delegate().events, (Events{"should 2 " + terms, "start", "finish"}));
    EXPECT_EQ(view().documentTitle(), "Terms of Use");
    EXPECT_FALSE(view().canGoBack());

    // A new page after going back drops the pages that were ahead.
    view().setLocation("/pages/privacy");
    settle();
    EXPECT_EQ(view().documentTitle(), "Privacy Policy");
    view().goBack();
    settle();
    EXPECT_EQ(view().documentTitle(), "Terms of Use");
    EXPECT_FALSE(view().canGoBack());
}

// The delay fault holds back the reply for terms, so the first goBack is still in flight when
// stopLoading ends it. The title and canGoBack still show privacy, so the history position moves
// only when a step back actually arrives.
TEST_F(WebViewTest, StepBackThatNeverArrivesKeepsThePlaceInTheHistory) {
    load(base() + service::kTermsPagePath);
    view().setLocation(service::kPrivacyPagePath);
    settle();
    service().addFault({"/pages/terms", service::Fault::Kind::Delay, "", 0, 0.5, 1});
    view().goBack();
    view().stopLoading();
    EXPECT_EQ(view().documentTitle(), "Privacy Policy");
    ASSERT_TRUE(view().canGoBack());
    view().goBack();
    settle();
    EXPECT_EQ(view().documentTitle(), "Terms of Use");
    EXPECT_FALSE(view().canGoBack());
}

// addWebPage's last argument is where the page moves to, so "loop" redirects to itself. Each
// redirect is asked about and requested once. With a limit of 3, the test expects one question and
// a start, 3 more questions, 4 requests and then the failure.
TEST_F(WebViewTest, RedirectLoopEndsAfterTwentyHops) {
    service().addWebPage("loop", "Loop", "", "loop");
    std::string loop = base() + "/pages/loop";
    load(loop);
    Events expected{"should 5 " + loop, "start"};
    expected.insert(expected.end(), ui::WebView::kMaximumRedirects, "should 5 " + loop);
    expected.push_back("fail UrlConnectionErrorDomain -1007");
    EXPECT_EQ(delegate().events, expected);
    EXPECT_EQ(service().requestsFor("/pages/loop").size(), size_t(ui::WebView::kMaximumRedirects + 1));
}

// A plain http listener on loopback that never answers: a connection the kernel took for it shows that
// something tried to reach it.
class PlainListener {
public:
    // The address is zeroed, so its port is 0 and the kernel chooses a free one; getsockname then
    // reads back the chosen port. If any step fails, the function returns early and base_ stays
    // empty, which each test checks first.
    PlainListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        base_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    ~PlainListener() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Copying is deleted so that two objects can never close the same descriptor.
    PlainListener(const PlainListener&) = delete;
    PlainListener& operator=(const PlainListener&) = delete;
    const std::string& base() const { return base_; } // empty when no socket could listen
    // The socket is non-blocking, so accept returns at once. It gives -1 when no connection is
    // queued, and also when fd_ is -1. A queued connection is taken and closed, so each call can
    // report a given connection only once.
    bool reached() const {
        int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) return false;
        ::close(client);
        return true;
    }

private:
    // This stays -1 unless socket() succeeds, and the destructor closes only a descriptor that is
    // not negative.
    int fd_ = -1;
    std::string base_;
};

// The https page redirects to the plain listener. The load must fail right after it starts, with
// no question asked about the plain address. Since reached() finds no queued connection, the
// request, which carries an Authorization header, never went to the plain address.
TEST_F(WebViewTest, RedirectFromHttpsToPlainHttpIsRefused) {
    // The plain listener stands where the page would move to; nothing may reach it.
    PlainListener listener;
    ASSERT_FALSE(listener.base().empty());
    std::string plain = listener.base() + "/landing";
    service().addWebPage("downgrade", "Moved", "", plain);

    auto request = foundation::UrlRequest::get(base() + "/pages/downgrade");
    request.headers.emplace_back("Authorization", "Bearer secret");
    view().loadRequest(request);
    settle();
    EXPECT_EQ(delegate().events,
              (Events{"should 5 " + base() + "/pages/downgrade", "start", "fail UrlConnectionErrorDomain -1002"}));
    EXPECT_FALSE(listener.reached());
}

TEST_F(WebViewTest, HttpsPageLoadsNothingOverPlainHttp) {
    PlainListener listener;
    ASSERT_FALSE(listener.base().empty());
    const std::string secure = base() + "/adnet/banner/7.png";
    service().addWebPage("mixed", "Mixed",
                         "<p>Before</p><img src=\"" + listener.base() + "/picture.png\">"
                         "<iframe src=\"" + listener.base() + "/frame\"></iframe>"
                         "<img src=\"" + secure + "\"><p>After</p>",
                         "");
    const std::string page = base() + "/pages/mixed";
    load(page);
    // Finishing the page does not wait for pictures, so the test waits until picturesLoading()
    // turns false before it checks them.
    ASSERT_TRUE(waitFor([&] { return !view().picturesLoading(); }));
    // The page, its text and its secure picture are all there; the plain frame is not even asked about.
    EXPECT_EQ(delegate().events, (Events{"should 5 " + page, "start", "finish"}));
    EXPECT_NE(view().bodyInnerHtml().find("After"), std::string::npos);
    EXPECT_TRUE(view().pictureFor(secure));
    EXPECT_FALSE(view().pictureFor(listener.base() + "/picture.png"));
    EXPECT_FALSE(listener.reached());
}

// The HTML is loaded from a string, so no question comes before the "start"; clearing the events
// after loading removes that start. A tap on the javascript: link, on plain words or on empty
// space returns false and produces no delegate call. Only the web link returns true and is asked
// about.
TEST_F(WebViewTest, TapsAwayFromLinksAndOnScriptLinksGoNowhere) {
    view().loadHTMLString("<p>plain words</p><p><a href=\"javascript:alert(1)\">run me</a></p>"
                          "<p><a href=\"" +
                              base() + "/pages/terms\">terms</a></p>",
                          base());
    delegate().events.clear();
    ASSERT_FALSE(view().rectsForLink(0).empty());
    EXPECT_FALSE(view().tapAt(view().rectsForLink(0).front().center()));
    // Adding kMargin on each axis places the point inside the first word of the text.
    EXPECT_FALSE(view().tapAt({ui::WebView::kMargin + 2, ui::WebView::kMargin + 4})); // "plain"
    EXPECT_FALSE(view().tapAt({300, 470}));                                           // under the text
    EXPECT_TRUE(delegate().events.empty()) << ::testing::PrintToString(delegate().events);
    EXPECT_TRUE(view().tapAt(view().rectsForLink(1).front().center()));
    EXPECT_EQ(delegate().events.front(), "should 0 " + base() + "/pages/terms");
    // Settling lets the load started by the tap finish before the fixture is torn down.
    settle();
}

// The ad network's banner leads through its click address to the store's address of another application.
struct StoreHopCase {
    const char* name;
    bool refuse; // as the kit does: stop, hand the address to the application, answer no
    Events tail; // the calls after the click address was asked for
};

// The fixture is run once for each StoreHopCase given by INSTANTIATE_TEST_SUITE_P below.
class WebViewStoreHopTest : public WebViewTest, public ::testing::WithParamInterface<StoreHopCase> {};

// The click address is fetched directly, so its redirect's Location can be read without following
// it. The view then loads the click address, and the decide hook either refuses the itms address
// or lets the view try it. Each case's tail is the final call, and the view ends with no load
// running, still showing the banner.
TEST_P(WebViewStoreHopTest, StoreAddressBehindTheBannerLink) {
    const StoreHopCase& c = GetParam();
    std::string ad = base() + "/adnet/ad?sdk_key=" + service::kAdNetworkSdkKey +
                     "&package_name=native-velkora-demo&format=html&size=BANNER&platform=ios&hudid=00ff";
    load(ad);
    ASSERT_GE(view().bodyInnerHtml().size(), 100u);
    std::string click = view().firstLinkHref();
    ASSERT_EQ(click.rfind(base() + "/adnet/click?id=", 0), 0u) << click;
    std::string store = fetch(click).response.header("Location");
    ASSERT_EQ(store.rfind("itms-apps://", 0), 0u) << store;

    delegate().events.clear();
    delegate().decide = [&](ui::WebView& v, const foundation::UrlRequest& r, int) {
        // Any scheme that contains "itms" is caught. Every other address, and every address in the
        // allowing case, is let through.
        if (!c.refuse || foundation::urlScheme(r.url).find("itms") == std::string::npos) return true;
        v.stopLoading();
        ui::Application::instance().openURL(r.url);
        return false;
    };
    view().setLocation(click);
    settle();

    Events expected{"should 5 " + click, "start", "should 5 " + store};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(delegate().events, expected);
    // Only the refusing hook passes the store address to openURL; in the allowing case nothing may
    // be opened.
    EXPECT_EQ(ui::Application::instance().openedURLs(),
              c.refuse ? std::vector<std::string>{store} : std::vector<std::string>{});
    EXPECT_FALSE(view().isLoading());
    // The banner stays what the view shows.
    EXPECT_EQ(view().firstLinkHref(), click);
}

// The name lambda makes the test names end in "/refused" and "/allowed".
INSTANTIATE_TEST_SUITE_P(Hops, WebViewStoreHopTest,
                         ::testing::Values(StoreHopCase{"refused", true, {"fail UrlConnectionErrorDomain -999"}},
                                           StoreHopCase{"allowed", false, {"fail WebKitErrorDomain 102"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The port is bound and then closed again, so the load fails with a connection error and adds no
// history entry. A missing page on the service still finishes normally, with its error page shown
// as content.
TEST_F(WebViewTest, ClosedPortFailsAndErrorPagesAreContent) {
    // A port that was just free and is closed again.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(fd);
    std::string closed = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/pages/terms";

    load(closed);
    EXPECT_EQ(delegate().events, (Events{"should 5 " + closed, "start", "fail UrlConnectionErrorDomain -1004"}));
    EXPECT_FALSE(view().canGoBack());

    delegate().events.clear();
    load(base() + "/pages/nowhere");
    EXPECT_EQ(delegate().events.back(), "finish");
    EXPECT_EQ(view().documentTitle(), "Not Found");
    EXPECT_NE(view().bodyInnerHtml().find("There is no page at"), std::string::npos);
}

// The service drops the connection of the first requests for the page, before any byte of a reply.
struct DroppedCase {
    const char* name;
    int drops;
    std::string last;
    size_t requests;
};

class WebViewDroppedTest : public WebViewTest, public ::testing::WithParamInterface<DroppedCase> {};

TEST_P(WebViewDroppedTest, ConnectionLostBeforeTheReplyIsAskedOnceMore) {
    const DroppedCase& c = GetParam();
    // Idle connections are closed first, so the first request cannot reuse a connection left open
    // from earlier work.
    foundation::UrlConnection::closeIdleConnections();
    service().addFault({"/pages/terms", service::Fault::Kind::Drop, "", 0, 0, c.drops});
    load(base() + service::kTermsPagePath);
    EXPECT_EQ(delegate().events.back(), c.last);
    EXPECT_EQ(service().requestsFor("/pages/terms").size(), c.requests);
}

// One drop is retried and finishes, which makes two requests. With two drops the retry is dropped
// too and the load fails, still after two requests, so a lost connection is asked about only once
// more.
INSTANTIATE_TEST_SUITE_P(Drops, WebViewDroppedTest,
                         ::testing::Values(DroppedCase{"once", 1, "finish", 2},
                                           DroppedCase{"twice", 2, "fail UrlConnectionErrorDomain -1005", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The delay keeps the load running, so stopLoading acts on a live load. It ends the load at once
// and reports cancellation; a second call finds nothing to stop and reports nothing.
TEST_F(WebViewTest, StoppingEndsTheLoadWithCancelled) {
    service().addFault({"/pages/terms", service::Fault::Kind::Delay, "", 0, 0.5, 1});
    view().loadRequest(foundation::UrlRequest::get(base() + service::kTermsPagePath));
    EXPECT_TRUE(view().isLoading());
    view().stopLoading();
    EXPECT_FALSE(view().isLoading());
    view().stopLoading(); // nothing more to stop: nothing more heard
    EXPECT_EQ(delegate().events,
              (Events{"should 5 " + base() + service::kTermsPagePath, "start", "fail UrlConnectionErrorDomain -999"}));
    // Nothing of the stopped load arrives later.
    loop().runUntil([] { return foundation::UrlConnection::activeCount() == 0; }, 10);
    EXPECT_EQ(delegate().events.size(), 3u);
    EXPECT_TRUE(view().documentTitle().empty());
}

// Releasing the view mid-load must close its connections. The delegate keeps only the question and
// the start.
TEST_F(WebViewTest, ViewLetGoMidLoadEndsItsLoads) {
    view().loadRequest(foundation::UrlRequest::get(base() + service::kCommunityPagePath));
    ASSERT_TRUE(view().isLoading());
    view_.reset();
    EXPECT_TRUE(waitFor([] { return foundation::UrlConnection::activeCount() == 0; }));
    EXPECT_EQ(delegate().events.size(), 2u); // asked and started; nothing after
}

// A delegate that refuses the first request stops everything before it starts: one call, no load
// running, and the service sees no request for the page.
TEST_F(WebViewTest, RefusedFirstRequestLoadsNothing) {
    delegate().decide = [](ui::WebView&, const foundation::UrlRequest&, int) { return false; };
    view().loadRequest(foundation::UrlRequest::get(base() + service::kTermsPagePath));
    EXPECT_FALSE(view().isLoading());
    EXPECT_EQ(delegate().events.size(), 1u);
    EXPECT_TRUE(service().requestsFor("/pages/terms").empty());
}

// The HTML is loaded from a string, so the first call is "start" with no question before it. The
// file frame is asked about but never started; the web frame is asked about, starts and loads.
TEST_F(WebViewTest, FilesAndOtherSchemesAreNeverRead) {
    view().loadHTMLString("<p>first</p><iframe src=\"file:///etc/hostname\"></iframe>"
                          "<iframe src=\"" +
                              base() + "/pages/privacy\"></iframe>",
                          "file:///etc/");
    settle();
    // The file frame is asked about but never started; the web frame loads.
    EXPECT_EQ(delegate().events,
              (Events{"start", "should 5 file:///etc/hostname", "should 5 " + base() + "/pages/privacy", "start",
                      "finish loading", "finish"}));

    delegate().events.clear();
    // Navigating straight to the file address is asked about and started, then fails. The page
    // already shown stays, as the inner-HTML check that follows confirms.
    view().setLocation("file:///etc/hostname");
    EXPECT_EQ(delegate().events, (Events{"should 5 file:///etc/hostname", "start", "fail WebKitErrorDomain 102"}));
    EXPECT_EQ(view().bodyInnerHtml().rfind("<p>first</p>", 0), 0u);
}

} // namespace

} // namespace velkora::testing
