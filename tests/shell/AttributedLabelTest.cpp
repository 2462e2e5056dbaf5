// The attributed label: links found off the main loop with UTF-16 ranges, taps reported by kind, and its
// drawing (link and active attributes, backgrounds, strike-out, truncation, vertical alignment).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <velkora_service/Service.h>

#include "WidgetSnapshot.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"
#include "server/utils/RequestText.h"
#include "shell/VelkoraAttributedLabel.h"

namespace velkora::testing {
namespace {

using ui::TextRange;

// Delegate that fills only the callbacks named in its list and records each report as kind and
// value, so a test sees which method a tap reached.
struct Reports : VelkoraAttributedLabelDelegate {
    std::vector<std::string> seen;
    // Which methods answer: "url", "phone", "generic".
    explicit Reports(std::initializer_list<std::string> answers = {"url", "phone", "generic"}) {
        for (const auto& a : answers) {
            if (a == "url")
                attributedLabelDidSelectLinkWithURL = [this](VelkoraAttributedLabel&, const std::string& u) {
                    seen.push_back("url:" + u);
                };
            if (a == "phone")
                attributedLabelDidSelectLinkWithPhoneNumber = [this](VelkoraAttributedLabel&, const std::string& p) {
                    seen.push_back("phone:" + p);
                };
            if (a == "generic")
                attributedLabelDidSelectLinkWithTextCheckingResult = [this](VelkoraAttributedLabel&,
                                                                            const ui::TextCheckingResult& r) {
                    // The generic report records only the start of the link's range.
                    seen.push_back("generic:" + std::to_string(r.range.location));
                };
        }
    }
};

// Each test gets a 320 by 200 white key window holding a 300 by 60 label at 10,10 with a font of
// size 14, plus a touch driver for taps on that window.
class AttributedLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        loop().useTestClock(1000);
        window = ui::Window::create({0, 0, 320, 200});
        window->setBackgroundColor(ui::Color::whiteColor());
        window->makeKeyAndVisible();
        driver = std::make_unique<ui::TouchDriver>(window);
        label = VelkoraAttributedLabel::create({10, 10, 300, 60});
        label->setFont(ui::Font::systemFont(14));
        // Zero lets the text wrap over as many lines as it needs; the sizing test relies on the
        // same meaning.
        label->setNumberOfLines(0);
        window->addSubview(label);
    }
    // Background work is drained before the main loop is reset, so no detection result posted late
    // can land in the next test's loop.
    void TearDown() override {
        ui::TouchRouter::instance().reset();
        window->setHidden(true);
        foundation::DispatchQueue::global().waitUntilIdle();
        loop().reset();
    }
    static foundation::RunLoop& loop() { return foundation::RunLoop::main(); }
    // Whatever the detector posted by now has landed.
    static void settleDetection() {
        // The marker goes onto the main loop only once the global queue is idle, so anything the
        // detection posted there is queued ahead of it; runUntil stops once the marker runs, with
        // a limit of 20.
        foundation::DispatchQueue::global().waitUntilIdle();
        bool done = false;
        loop().post([&] { done = true; });
        loop().runUntil([&] { return done; }, 20);
    }
    // A point of the window over the character at `index`.
    ui::Point pointOver(size_t index) const {
        // Scans the bounds row by row in steps of one and returns the first point over index; half
        // a unit is added to x so the touch falls inside that column.
        for (double y = 0; y < label->bounds().height(); y += 1)
            for (double x = 0; x < label->bounds().width(); x += 1)
                if (label->characterIndexAtPoint({x, y}) == index)
                    return label->convertPointToView({x + 0.5, y}, nullptr);
        // Non-fatal: the test goes on with a zero point.
        ADD_FAILURE() << "no point over index " << index;
        return {};
    }
    // Inside the 300 by 60 bounds but past the end of the text; the tap test checks that no
    // character lies there.
    ui::Point pointOutsideText() const { return label->convertPointToView({295, 55}, nullptr); }

    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::TouchDriver> driver;
    std::shared_ptr<VelkoraAttributedLabel> label;
};

// A comment as the service serves it, with an emoji, a combining accent, an address and a phone number.
std::string servedComment() {
    // Runs the service in the test process: creates a user and a topic, adds the comment and asks
    // for the topic.
    service::Service svc;
    EXPECT_TRUE(svc.start());
    std::string user = svc.createUser(service::Service::kDemoAppId);
    int64_t topic = svc.addTopic(service::Service::kDemoAppId, "Links");
    svc.addTopicComment(service::Service::kDemoAppId, topic, user,
                        "Cafe\xCC\x81 \xF0\x9F\x98\x80 see https://velkora.example/menu or call +1 555 123 4567");
    // The getTopic query is built against the endpoint and passed through tagRequestText; its part
    // after the endpoint is appended to the service's API path and handed to answer directly.
    std::string text = tagRequestText(
        svc.endpoint() + "?command=getTopic&clientType=1&build=2.5.7&appId=" + service::Service::kDemoAppId +
        "&userId=" + user + "&topicId=" + std::to_string(topic) + "&clean=1");
    auto reply = nlohmann::json::parse(
        svc.answer("GET", "/VelkoraServer2/api" + text.substr(svc.endpoint().size())).body, nullptr, false);
    // value() gives an empty string when the text is missing, which the test then rejects.
    return reply["topic"]["comments"][0].value("text", std::string());
}

TEST_F(AttributedLabelTest, DetectedLinksLandLaterWithUtf16RangesAndTapsReportByKind) {
    std::string comment = servedComment();
    ASSERT_FALSE(comment.empty());
    label->setDataDetectorTypes(ui::DataDetectorTypes::All);
    label->setText(comment);
    EXPECT_TRUE(label->links().empty()) << "found off the main loop, never inside setText";
    settleDetection();
    // Exactly two links, the URL first and the phone number second, as they come in the text.
    ASSERT_EQ(label->links().size(), 2u);
    // "Cafe" + accent (5 units), blank, emoji (2 units), " see " ...
    const auto& url = label->links()[0];
    EXPECT_EQ(url.resultType, ui::TextCheckingType::Link);
    // Using the comment above, 5 + 1 + 2 + 5 = 13 UTF-16 units come before the URL, and the URL
    // runs 28 units.
    EXPECT_EQ(url.range, (TextRange{13, 28}));
    EXPECT_EQ(ui::utf16::substring(comment, url.range), "https://velkora.example/menu");
    const auto& phone = label->links()[1];
    EXPECT_EQ(phone.resultType, ui::TextCheckingType::PhoneNumber);
    EXPECT_EQ(ui::utf16::substring(comment, phone.range), "+1 555 123 4567");
    // Drawn with the link attributes.
    EXPECT_EQ(label->attributedText()->colorAt(url.range.location), ui::Color::rgba(0, 0, 1));

    auto reports = std::make_shared<Reports>();
    label->setDelegate(reports);
    // Each tap lands a few units inside its link, away from the edges.
    driver->tap(pointOver(url.range.location + 3));
    driver->tap(pointOver(phone.range.location + 2));
    EXPECT_EQ(reports->seen, (std::vector<std::string>{"url:https://velkora.example/menu", "phone:+1 555 123 4567"}));

    // With only the generic method, every kind comes through it.
    auto generic = std::make_shared<Reports>(std::initializer_list<std::string>{"generic"});
    label->setDelegate(generic);
    driver->tap(pointOver(url.range.location + 3));
    // 13 is the URL link's start, so the generic method received the URL tap.
    EXPECT_EQ(generic->seen, (std::vector<std::string>{"generic:13"}));
}

// Taps on links added by hand: a replacement result, two overlapping URLs, an empty range, and a
// release away from the link.
TEST_F(AttributedLabelTest, TapsFollowTheirRules) {
    label->setText(std::string("Mira and Tomas liked your post about sailing"));
    // "Mira", units 0 to 3, added as a replacement result rather than a URL.
    label->addLinkWithTextCheckingResult(ui::TextCheckingResult::replacement({0, 4}, "u-mira"));
    // "Tomas", units 9 to 13; the next link covers 11 to 20, so 11 to 13 belong to both.
    label->addLinkToURL("https://a.example", {9, 5});
    label->addLinkToURL("https://b.example", {11, 10}); // overlaps the one before
    // A zero-length range at 30, which no index can hit.
    label->addLinkToURL("https://empty.example", {30, 0});
    auto reports = std::make_shared<Reports>();
    label->setDelegate(reports);

    struct Case {
        const char* name;
        size_t down;
        std::optional<ui::Point> releaseElsewhere;
        std::vector<std::string> seen;
    };
    // Index 1 falls in "Mira", 12 in both URL links, 17 only in the second, and 10 in the first,
    // but that finger leaves before release.
    const Case cases[] = {
        {"a replacement reaches only the generic method", 1, std::nullopt, {"generic:0"}},
        {"of overlapping links the first wins", 12, std::nullopt, {"url:https://a.example"}},
        {"the second link past the overlap", 17, std::nullopt, {"url:https://b.example"}},
        {"released elsewhere reports nothing", 10, pointOutsideText(), {}},
    };
    for (const auto& c : cases) {
        reports->seen.clear();
        ui::Point at = pointOver(c.down);
        driver->down(at);
        // Touching down makes the link active before any release.
        EXPECT_TRUE(label->activeLink()) << c.name;
        // Moving out first and releasing outside the text cancels the tap.
        if (c.releaseElsewhere) driver->move(*c.releaseElsewhere);
        driver->up(c.releaseElsewhere.value_or(at));
        EXPECT_EQ(reports->seen, c.seen) << c.name;
        // Every case, reported or not, ends with no active link and no inactive text kept.
        EXPECT_FALSE(label->activeLink()) << c.name;
        EXPECT_FALSE(label->inactiveAttributedText()) << c.name;
    }
    EXPECT_FALSE(label->linkAtCharacterIndex(30)) << "an empty link holds nothing";
    // Left of the label and below the last line both give kTextNotFound.
    EXPECT_EQ(label->characterIndexAtPoint({-5, 5}), ui::kTextNotFound);
    EXPECT_EQ(label->characterIndexAtPoint({295, 55}), ui::kTextNotFound);

    // Empty active attributes change no drawing while touched, and the tap still reports.
    label->setActiveLinkAttributes({});
    reports->seen.clear();
    auto before = label->attributedText();
    ui::Point at = pointOver(10);
    driver->down(at);
    // The attributed text object stays the same while touched.
    EXPECT_EQ(label->attributedText(), before);
    driver->up(at);
    EXPECT_EQ(reports->seen, (std::vector<std::string>{"url:https://a.example"}));
}

// Setting new text before the old text's detection lands must discard the old search's result.
TEST_F(AttributedLabelTest, AReplacedTextGetsNoLinksFromTheSearchOfTheOldOne) {
    label->setDataDetectorTypes(ui::DataDetectorTypes::Link);
    label->setText(std::string("old https://old.example/page"));
    label->setText(std::string("new text, and https://new.example later"));
    settleDetection();
    ASSERT_EQ(label->links().size(), 1u);
    EXPECT_EQ(label->links()[0].url, "https://new.example");
    // "new text, and " is 14 units and the URL 19, so the detected link stops before " later".
    EXPECT_EQ(label->links()[0].range, (TextRange{14, 19}));
}

// A label never given text must size, place, hit-test and draw like a plain label.
TEST_F(AttributedLabelTest, ALabelWithoutTextActsPlain) {
    auto plain = ui::Label::create({0, 0, 120, 40});
    auto bare = VelkoraAttributedLabel::create({0, 0, 120, 40});
    EXPECT_EQ(bare->sizeThatFits({120, 0}), plain->sizeThatFits({120, 0}));
    EXPECT_EQ(bare->textRectForBounds(bare->bounds(), 1), plain->textRectForBounds(plain->bounds(), 1));
    EXPECT_EQ(bare->characterIndexAtPoint({10, 10}), ui::kTextNotFound);
    EXPECT_FALSE(bare->linkAtPoint({10, 10}));
    auto shot = ui::Snapshot::imageOfView(*bare);
    ASSERT_TRUE(shot);
    // Fully transparent at its center: neither a background nor any text is drawn.
    EXPECT_EQ(shot->colorAt(60, 20).a, 0) << "nothing drawn";
}

// Measures sizeThatFits at width 100 for one, two and unlimited lines, then checks where the text
// rect sits for each vertical alignment.
TEST_F(AttributedLabelTest, SizeThatFitsHonoursTheNumberOfLinesAndAlignmentPlacesShortText) {
    label->setText(std::string("A long comment that wraps over several lines of this narrow label, again and again."));
    // Set by the one-line case, which must therefore come first in the list.
    double oneLine = 0;
    struct Case {
        int lines;
        int expectedLines; // 0: more than two
    };
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{0, 0}}) {
        label->setNumberOfLines(c.lines);
        ui::Size size = label->sizeThatFits({100, 0});
        if (c.lines == 1) {
            oneLine = size.height;
            // With one line the text does not wrap, so the asked width exceeds the 100 offered.
            EXPECT_GT(size.width, 100) << "one line asks for its whole width";
        } else {
            EXPECT_LE(size.width, 100);
        }
        if (c.expectedLines) {
            // Each expected line may differ from the one-line height by up to one unit.
            EXPECT_NEAR(size.height, oneLine * c.expectedLines, c.expectedLines) << c.lines;
        } else {
            // Unlimited lines must need more than three one-line heights for this long text.
            EXPECT_GT(size.height, oneLine * 3) << c.lines;
        }
    }

    label->setNumberOfLines(1);
    label->setText(std::string("Short"));
    ui::Rect bounds{0, 0, 200, 100};
    double h = label->sizeThatFits({200, 0}).height;
    struct Place {
        int alignment;
        double y;
    };
    // Alignment 0 centres with the gap floored, 1 sits at the top and 2 at the bottom; for h = 17,
    // centre gives floor(83 / 2) = 41 and bottom gives 83.
    for (const Place& p : {Place{0, std::floor((100 - h) / 2)}, Place{1, 0}, Place{2, 100 - h}}) {
        label->setVerticalAlignment(p.alignment);
        EXPECT_DOUBLE_EQ(label->textRectForBounds(bounds, 1).y(), p.y) << p.alignment;
    }
}

// ---- Pictures

std::shared_ptr<ui::View> board(double height) {
    auto view = ui::View::create({0, 0, 320, height});
    view->setBackgroundColor(ui::Color::whiteColor());
    return view;
}

// Adds to parent a label with a font of size 15, setting the text last, after font and line count.
std::shared_ptr<VelkoraAttributedLabel> addLabel(ui::View& parent, ui::Rect frame, const std::string& text,
                                                 int lines = 1) {
    auto l = VelkoraAttributedLabel::create(frame);
    l->setFont(ui::Font::systemFont(15));
    l->setNumberOfLines(lines);
    l->setText(text);
    parent.addSubview(l);
    return l;
}

// Compares a drawing of three kinds of link, with the URL as the active link, against the
// reference picture "label_links".
TEST(AttributedLabelPictures, LinksAndTheActiveLink) {
    auto view = board(70);
    auto l =
        addLabel(*view, {10, 10, 300, 50}, "Mira commented on your photo: see velkora.example or call 555 0101", 2);
    l->addLinkWithTextCheckingResult(ui::TextCheckingResult::replacement({0, 4}, "u-mira"));
    // "velkora.example" starts at unit 34 and runs 15; "555 0101" starts at 58 and runs 8.
    l->addLinkToURL("https://velkora.example", {34, 15});
    l->addLinkToPhoneNumber("555 0101", {58, 8});
    // links()[1] is the URL, the second link added, so the picture shows the active attributes on
    // it.
    l->setActiveLink(l->links()[1]);
    expectMatchesReference(ui::Snapshot::imageOfView(*view, 2), "label_links");
}

TEST(AttributedLabelPictures, BackgroundsAndStrikeOut) {
    auto view = board(50);
    // The tag's range takes a space each side of the word, so its box keeps off the letters.
    auto l = addLabel(*view, {10, 10, 300, 30}, "Tags:  sailing    old price 12.99");
    // Attributes are added to a copy, so they take effect only when that copy is set back on the
    // label.
    ui::AttributedString text = *l->attributedText();
    text.addAttributes({{kVelkoraBackgroundFillColor, ui::Color::rgba(0.85, 0.93, 1)},
                        {kVelkoraBackgroundStrokeColor, ui::Color::rgba(0.2, 0.4, 0.8)},
                        {kVelkoraBackgroundLineWidth, 1.0},
                        {kVelkoraBackgroundCornerRadius, 4.0}},
                       {6, 9});
    // Units 18 to 32, "old price 12.99", are struck out and drawn in red.
    text.addAttributes({{kVelkoraStrikeOutAttribute, true}, {ui::attr::ForegroundColor, ui::Color::rgba(0.8, 0, 0)}},
                       {18, 15});
    l->setText(text);
    expectMatchesReference(ui::Snapshot::imageOfView(*view, 2), "label_background_strike");
}

// Draws two tail-truncated lines of the same text together, one with the default ellipsis and one
// with the token " [more]".
TEST(AttributedLabelPictures, TailTruncationWithTheEllipsisAndACustomToken) {
    auto view = board(70);
    const std::string text = "This comment is far too long to fit on one line of the label";
    auto ellipsis = addLabel(*view, {10, 5, 200, 25}, text);
    ellipsis->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    ellipsis->setText(text);
    auto token = VelkoraAttributedLabel::create({10, 38, 200, 25});
    token->setFont(ui::Font::systemFont(15));
    token->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    token->setTruncationTokenString(std::string(" [more]"));
    token->setText(text);
    view->addSubview(token);
    expectMatchesReference(ui::Snapshot::imageOfView(*view, 2), "label_truncation");
}

// A token of words after a cut ("[more]") follows the last whole word that fits, never part of one: "fa
// [more]" reads as a word that is not in the text. Only a first word too long for the line is cut inside.
TEST(AttributedLabelTruncation, AWordTokenFollowsAWholeWordWhereOneFits) {
    const std::string token = " [more]";
    const struct {
        const char* what;
        std::string text;
        double width;
        int lines;
        bool wholeWord;
    } cases[] = {
        {"one line", "This comment is far too long to fit on one line of the label", 200, 1, true},
        {"the second of two lines", "This comment is far too long to fit on two lines of the label at all", 200, 2,
         true},
        {"a narrower line", "This comment is far too long to fit on one line of the label", 150, 1, true},
        {"a first word longer than the line", "Supercalifragilisticexpialidocious words follow", 120, 1, false},
    };
    // Each case lays out the text with the token on its own and checks where the cut fell.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::TextLayoutOptions o;
        o.width = c.width;
        o.numberOfLines = c.lines;
        o.lineBreakMode = ui::LineBreakMode::TruncateTail;
        o.truncationToken = token;
        ui::TextLayout layout(c.text, ui::Font::systemFont(15), o);
        ASSERT_TRUE(layout.isTruncated());
        const std::string shown = layout.visibleText();
        ASSERT_TRUE(shown.ends_with(token)) << shown;
        // kept is what remains before the token; it must be a non-empty prefix shorter than the
        // text, so text[kept.size()] is in range.
        const std::string kept = shown.substr(0, shown.size() - token.size());
        ASSERT_FALSE(kept.empty()) << shown;
        ASSERT_TRUE(c.text.starts_with(kept)) << shown;
        ASSERT_LT(kept.size(), c.text.size());
        // After a whole-word cut, the next character of the text is a blank: if kept were "This
        // comment is far", text[19] is ' '. Only the case with a long first word expects a cut
        // inside a word.
        EXPECT_EQ(c.text[kept.size()] == ' ', c.wholeWord) << shown;
        EXPECT_NE(kept.back(), ' ') << "no blank before the token: " << shown;
    }
}

TEST(AttributedLabelPictures, VerticalAlignments) {
    auto view = board(90);
    for (int alignment = 0; alignment < 3; ++alignment) {
        // Three 96-wide labels placed 102 apart, one per alignment value 0 to 2, on grey so each
        // label's box shows in the picture.
        auto l = VelkoraAttributedLabel::create({10.0 + alignment * 102, 5, 96, 80});
        l->setBackgroundColor(ui::Color::rgba(0.93, 0.93, 0.93));
        l->setFont(ui::Font::systemFont(15));
        l->setVerticalAlignment(alignment);
        l->setTextAlignment(ui::TextAlignment::Center);
        l->setText("Align " + std::to_string(alignment));
        view->addSubview(l);
    }
    expectMatchesReference(ui::Snapshot::imageOfView(*view, 2), "label_vertical_alignment");
}

} // namespace
} // namespace velkora::testing
