// Long texts laid out: a word longer than many lines, a paragraph of tens of kilobytes, many paragraphs.
// Lines keep within the width and break inside a word only where the word does not fit; the text shown is
// the text given; points and ranges map back to the text's own UTF-16 indexes; lines follow each other at
// the same pitch all the way down.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <hb.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/ui/CharacterBoundaries.h"
#include "platform/ui/TextLayout.h"

namespace long_text_layout_test {
// How many glyphs HarfBuzz has shaped in this program (see hb_shape_full below).
std::atomic<unsigned long long> shapedGlyphs{0};
} // namespace long_text_layout_test

// Every shaping Pango asks of HarfBuzz passes here on its way: the work a layout does is counted, not timed.
extern "C" hb_bool_t hb_shape_full(hb_font_t* font, hb_buffer_t* buffer, const hb_feature_t* features,
                                   unsigned int featureCount, const char* const* shapers) {
    using Shape = hb_bool_t (*)(hb_font_t*, hb_buffer_t*, const hb_feature_t*, unsigned int, const char* const*);
    static const auto next = reinterpret_cast<Shape>(dlsym(RTLD_NEXT, "hb_shape_full"));
    long_text_layout_test::shapedGlyphs += hb_buffer_get_length(buffer);
    return next(font, buffer, features, featureCount, shapers);
}

namespace long_text_layout_test {

using velkora::ui::AttributedString;
using velkora::ui::Font;
using velkora::ui::LineBreakMode;
using velkora::ui::ParagraphStyle;
using velkora::ui::TextAlignment;
using velkora::ui::TextLayout;
using velkora::ui::TextLayoutOptions;
namespace attr = velkora::ui::attr;
namespace utf16 = velkora::ui::utf16;

constexpr double kWidth = 230;

TextLayoutOptions wrapped(double width, int lines = 0, LineBreakMode mode = LineBreakMode::WordWrap) {
    TextLayoutOptions o;
    o.width = width;
    o.numberOfLines = lines;
    o.lineBreakMode = mode;
    return o;
}

std::string repeatedTo(const std::string& piece, size_t bytes) {
    std::string out;
    while (out.size() < bytes)
        out += piece;
    return out;
}

double unwrappedWidth(const std::string& text, const Font& font) {
    return TextLayout(text, font, wrapped(0)).size().width;
}

// The shown lines, as text.
std::vector<std::string> lineTexts(const TextLayout& layout, const std::string& text) {
    std::vector<std::string> out;
    for (const auto& line : layout.lines())
        out.push_back(utf16::substring(text, line.range));
    return out;
}

// Each line starts where the one before ended and the lines hold the whole text.
void expectLinesCoverTheText(const TextLayout& layout, const std::string& text) {
    size_t next = 0;
    for (const auto& line : layout.lines()) {
        // A line break between paragraphs belongs to no line.
        if (line.range.location == next + 1 && utf16::substring(text, {next, 1}) == "\n") ++next;
        ASSERT_EQ(line.range.location, next);
        next = line.range.end();
    }
    EXPECT_EQ(next, utf16::length(text));
}

TEST(LongTextLayoutTest, ALongWordBreaksOnlyWhereTheNextCharacterWouldNotFit) {
    const Font font = Font::systemFont(17);
    // Longer than a paragraph Pango is given whole, and than a block of paragraphs.
    const std::string word = repeatedTo("abcdefghijklmnopqrstuvwxyz", 40 * 1024);
    TextLayout layout(word, font, wrapped(kWidth));
    ASSERT_GT(layout.lineCount(), 1000);
    EXPECT_EQ(layout.lineCount(), layout.totalLineCount());
    expectLinesCoverTheText(layout, word);
    EXPECT_EQ(layout.visibleText(), word);
    const auto lines = lineTexts(layout, word);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const auto& frame = layout.lines()[i].frame;
        ASSERT_LE(frame.maxX(), kWidth + 1e-6) << "line " << i;
        ASSERT_GT(frame.width(), 0) << "line " << i;
        // Only every few lines is measured again: each line is a word's piece that the next letter would
        // push past the width.
        if (i % 97 != 0) continue;
        EXPECT_LE(unwrappedWidth(lines[i], font), kWidth + 1e-6) << "line " << i;
        EXPECT_GT(unwrappedWidth(lines[i] + lines[i + 1].substr(0, 1), font), kWidth) << "line " << i;
    }
}

TEST(LongTextLayoutTest, WordsOfALongParagraphBreakBetweenWordsAndFillTheirLines) {
    const Font font = Font::systemFont(17);
    // Longer than a piece of a long paragraph, so its lines come from several.
    const std::string text = repeatedTo("the quick brown fox jumps over a lazy dog while everyone watches ", 48 * 1024);
    TextLayout layout(text, font, wrapped(kWidth));
    expectLinesCoverTheText(layout, text);
    const auto lines = lineTexts(layout, text);
    ASSERT_GT(lines.size(), 1000u);
    const double pitch = layout.lines()[1].frame.y() - layout.lines()[0].frame.y();
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_EQ(lines[i].back(), ' ') << "line " << i << " \"" << lines[i] << "\"";
        ASSERT_LE(layout.lines()[i].frame.maxX(), kWidth + 1e-6) << "line " << i;
        // One pitch from the first line to the last, wherever the paragraph was taken up in pieces.
        ASSERT_NEAR(layout.lines()[i + 1].frame.y() - layout.lines()[i].frame.y(), pitch, 0.01) << "line " << i;
        if (i % 97 != 0) continue;
        // The next word would not have fitted.
        const std::string withNext = lines[i] + lines[i + 1].substr(0, lines[i + 1].find(' '));
        EXPECT_GT(unwrappedWidth(withNext, font), kWidth) << "line " << i;
    }
}

// A word many lines long is shaped about twice in all (its measure, then its lines), as prose is, however
// long: Pango breaking it alone shaped it again for every place it tried, five times and more; a word after
// a short paragraph was left to Pango whole, and so were words alone on lines just short of 2 KB.
TEST(LongTextLayoutTest, ALongWordIsShapedAboutTwiceAsProseIs) {
    const Font font = Font::systemFont(17);
    const std::string word = repeatedTo("abcdefghijklmnopqrstuvwxyz", 64 * 1024);
    const std::string prose = repeatedTo("We met at the harbour before the rain. Nobody had brought a coat.\n", 64 * 1024);
    auto glyphsPerByte = [&](const std::string& text) {
        const unsigned long long before = shapedGlyphs;
        TextLayout layout(text, font, wrapped(kWidth));
        EXPECT_GT(layout.lineCount(), 2000);
        return double(shapedGlyphs - before) / double(text.size());
    };
    const double proseCost = glyphsPerByte(prose);
    ASSERT_GT(proseCost, 0.9) << "no shaping was counted";
    // Lines of words just short of 2 KB each, and of 300 bytes: paragraphs Pango was given whole.
    const std::string lines2K = repeatedTo(word.substr(0, 2040) + "\n", 64 * 1024);
    const std::string lines300 = repeatedTo(word.substr(0, 300) + "\n", 64 * 1024);
    for (const std::string& text : {word, "Look:\n" + word, word + " " + word, lines2K, lines300}) {
        SCOPED_TRACE(text.substr(0, 8));
        EXPECT_LE(glyphsPerByte(text), proseCost * 1.25) << "prose: " << proseCost;
    }
}

// A word wider than many lines inside a long paragraph of words: the line before it ends after the blank
// (which takes no width, as at any wrapped line's end), the word fills lines of its own, and its last part
// shares its line with the words after it; aligned lines map points and ranges to their characters.
TEST(LongTextLayoutTest, AWordOfManyLinesInsideAParagraphFillsLinesOfItsOwn) {
    const Font font = Font::systemFont(17);
    const std::string words = repeatedTo("the quick brown fox jumps over a lazy dog ", 3 * 1024);
    const std::string word = repeatedTo("abcdefghijklmnopqrstuvwxyz0123456789", 12 * 1024);
    const std::string text = words + word + " and the words after it";
    const size_t wordAt = utf16::indexOfByte(text, words.size());
    for (TextAlignment alignment : {TextAlignment::Natural, TextAlignment::Center, TextAlignment::Right}) {
        SCOPED_TRACE(int(alignment));
        ParagraphStyle style;
        style.alignment = alignment;
        const AttributedString s(text, {{attr::Font, font}, {attr::ParagraphStyle, style}});
        TextLayout layout(s, wrapped(kWidth));
        expectLinesCoverTheText(layout, text);
        const auto& lines = layout.lines();
        size_t first = 0;
        while (first < lines.size() && lines[first].range.location != wordAt)
            ++first;
        ASSERT_LT(first, lines.size()) << "the word starts no line";
        ASSERT_GT(first, 0u);
        const std::string before = utf16::substring(text, lines[first - 1].range);
        ASSERT_EQ(before.back(), ' ');
        EXPECT_NEAR(lines[first - 1].frame.width(), unwrappedWidth(before.substr(0, before.size() - 1), font), 0.01);
        const double pitch = lines[1].frame.y() - lines[0].frame.y();
        size_t i = first;
        for (; i + 1 < lines.size() && lines[i].range.end() < wordAt + word.size(); ++i) {
            const auto& line = lines[i];
            ASSERT_NEAR(lines[i + 1].frame.y() - line.frame.y(), pitch, 0.01) << "line " << i;
            ASSERT_LE(line.frame.width(), kWidth + 1e-6) << "line " << i;
            if (alignment == TextAlignment::Center) {
                ASSERT_NEAR(line.frame.midX(), kWidth / 2, 0.01) << "line " << i;
            }
            if (alignment == TextAlignment::Right) {
                ASSERT_NEAR(line.frame.maxX(), kWidth, 0.01) << "line " << i;
            }
            if (alignment == TextAlignment::Natural) {
                ASSERT_NEAR(line.frame.x(), 0, 0.01) << "line " << i;
            }
            if ((i - first) % 53 != 0) continue;
            const std::string shown = utf16::substring(text, line.range);
            EXPECT_NEAR(unwrappedWidth(shown, font), line.frame.width(), 1e-6) << "line " << i;
            EXPECT_GT(unwrappedWidth(shown + text.substr(utf16::byteOffset(text, line.range.end()), 1), font), kWidth)
                << "line " << i;
            const double middle = line.frame.midY();
            EXPECT_EQ(layout.characterIndexAtPoint({line.frame.x() + 0.5, middle}), line.range.location) << "line " << i;
            EXPECT_EQ(layout.characterIndexAtPoint({line.frame.maxX() - 0.5, middle}), line.range.end() - 1) << "line " << i;
            const auto boxes = layout.rectsForRange({line.range.location + 1, 2});
            ASSERT_EQ(boxes.size(), 1u) << "line " << i;
            EXPECT_NEAR(boxes[0].x(), line.frame.x() + unwrappedWidth(shown.substr(0, 1), font), 0.5) << "line " << i;
        }
        ASSERT_GT(i - first, 400u);
        // The word's last part, then the words after it that fit.
        EXPECT_TRUE(utf16::substring(text, lines[i].range).ends_with("9 and the ")) << utf16::substring(text, lines[i].range);
        EXPECT_EQ(utf16::substring(text, lines.back().range), "words after it");
    }
}

// A long word after a short paragraph, and a long word of letters with accents (some of them combining
// marks): the word's lines are filled by whole characters as a person sees them, never split from a mark.
TEST(LongTextLayoutTest, LongWordsBreakBetweenWholeCharacters) {
    const Font font = Font::systemFont(17);
    const std::string accented = "Look:\n" + repeatedTo("ab\u00E9c\u0301d\u00F1o\u0308", 24 * 1024) + "\nEnd.";
    TextLayout layout(accented, font, wrapped(kWidth));
    expectLinesCoverTheText(layout, accented);
    const auto lines = lineTexts(layout, accented);
    ASSERT_GT(lines.size(), 500u);
    EXPECT_EQ(lines.front(), "Look:");
    EXPECT_EQ(lines.back(), "End.");
    const double pitch = layout.lines()[1].frame.y() - layout.lines()[0].frame.y();
    for (size_t i = 1; i + 2 < lines.size(); ++i) {
        ASSERT_FALSE(lines[i + 1].starts_with("\u0301") || lines[i + 1].starts_with("\u0308")) << "line " << i + 1;
        ASSERT_LE(layout.lines()[i].frame.maxX(), kWidth + 1e-6) << "line " << i;
        ASSERT_NEAR(layout.lines()[i + 1].frame.y() - layout.lines()[i].frame.y(), pitch, 0.01) << "line " << i;
        if (i % 61 != 0) continue;
        // The next character with its mark would not have fitted.
        const std::string next = utf16::substring(lines[i + 1], {0, velkora::ui::nextCharacterBoundary(lines[i + 1], 0)});
        EXPECT_GT(unwrappedWidth(lines[i] + next, font), kWidth) << "line " << i << " + \"" << next << "\"";
    }
}

// Pango shapes nothing of a run of a few hundred kilobytes: such a text once showed as one empty line.
TEST(LongTextLayoutTest, AParagraphOfHundredsOfKilobytesIsShown) {
    const Font font = Font::systemFont(17);
    const std::string text = repeatedTo("all work and no play makes a dull day ", 256 * 1024);
    TextLayout layout(text, font, wrapped(1000));
    ASSERT_GT(layout.lineCount(), 1000);
    for (int i : {0, layout.lineCount() / 2, layout.lineCount() - 2})
        EXPECT_GT(layout.lines()[size_t(i)].frame.width(), 900) << "line " << i;
}

// Many paragraphs: lines keep one pitch from the first to the last, with line spacing and with a line
// height multiple, and the height is the lines' pitch times their count.
TEST(LongTextLayoutTest, ManyParagraphsFollowEachOtherAtOnePitch) {
    const Font font = Font::systemFont(15);
    const std::string text =
        repeatedTo("We met at the harbour before the rain and ran for the old market.\nThe sea was calm.\n", 64 * 1024) +
        "The end.";
    ParagraphStyle spaced;
    spaced.lineSpacing = 6;
    ParagraphStyle multiple;
    multiple.lineHeightMultiple = 1.5;
    for (const ParagraphStyle& style : {ParagraphStyle{}, spaced, multiple}) {
        SCOPED_TRACE(style.lineSpacing);
        const AttributedString s(text, {{attr::Font, font}, {attr::ParagraphStyle, style}});
        TextLayout layout(s, wrapped(kWidth));
        expectLinesCoverTheText(layout, text);
        const auto& lines = layout.lines();
        ASSERT_GT(lines.size(), 2000u);
        // The pitch of two short lines laid out alone.
        TextLayout two(AttributedString("a\nb", {{attr::Font, font}, {attr::ParagraphStyle, style}}), wrapped(kWidth));
        ASSERT_EQ(two.lineCount(), 2);
        const double pitch = two.lines()[1].frame.y() - two.lines()[0].frame.y();
        for (size_t i = 1; i < lines.size(); ++i)
            ASSERT_NEAR(lines[i].frame.y() - lines[i - 1].frame.y(), pitch, 0.01) << "line " << i;
        EXPECT_NEAR(layout.size().height, lines.back().frame.maxY(), 1e-6);
    }
}

// Far into a long text, a point maps to the character drawn there and a range to the boxes of its line,
// in UTF-16 indexes (the emoji before count two each).
TEST(LongTextLayoutTest, PointsAndRangesFarIntoALongTextMapToItsOwnIndexes) {
    const Font font = Font::systemFont(17);
    const std::string paragraph = "\xF0\x9F\x98\x80 smile and wave, boys, smile and wave\n";
    const std::string word = repeatedTo("0123456789", 8 * 1024);
    const std::string text = repeatedTo(paragraph, 40 * 1024) + word + "\n" + repeatedTo(paragraph, 4 * 1024);
    TextLayout layout(text, font, wrapped(kWidth));
    expectLinesCoverTheText(layout, text);
    const auto& lines = layout.lines();
    const size_t wordAt = utf16::indexOfByte(text, text.find(word));
    size_t insideWord = 0;
    while (insideWord < lines.size() && !lines[insideWord].range.contains(wordAt + word.size() / 2))
        ++insideWord;
    ASSERT_LT(insideWord, lines.size());
    // The text ends with a line break: its last line is empty.
    for (size_t i : {lines.size() / 3, insideWord, lines.size() - 3, lines.size() - 2}) {
        SCOPED_TRACE(i);
        const auto& line = lines[i];
        const double middle = line.frame.midY();
        EXPECT_EQ(layout.characterIndexAtPoint({line.frame.x() + 0.5, middle}), line.range.location);
        const auto boxes = layout.rectsForRange({line.range.location, 2});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NEAR(boxes[0].y(), line.frame.y(), 1e-6);
        EXPECT_NEAR(boxes[0].x(), line.frame.x(), 0.5);
        // The start of the box of the line's first characters holds a point that maps to the first.
        EXPECT_EQ(layout.characterIndexAtPoint({boxes[0].x() + 1, middle}), line.range.location);
    }
    // A range across a paragraph's end has a box on each line it touches.
    EXPECT_GT(layout.rectsForRange({wordAt - 10, 40}).size(), 1u);
}

// A long text cut to a few lines shows its start (tail) or its end (head), in the width.
TEST(LongTextLayoutTest, ALongTextCutToAFewLinesShowsItsEnds) {
    const Font font = Font::systemFont(17);
    const std::string word = repeatedTo("abcdefghijklmnopqrstuvwxyz", 300 * 1024) + "END";
    TextLayout three(word, font, wrapped(kWidth, 3, LineBreakMode::TruncateTail));
    ASSERT_EQ(three.lineCount(), 3);
    EXPECT_TRUE(three.isTruncated());
    const std::string shown = three.visibleText();
    EXPECT_TRUE(shown.ends_with("\u2026"));
    EXPECT_TRUE(word.starts_with(shown.substr(0, shown.size() - 3)));
    for (const auto& line : three.lines())
        EXPECT_LE(line.frame.maxX(), kWidth + 1e-6);
    // The cut line holds what fits: one more letter would not.
    const std::string cutLine = utf16::substring(word, three.lines()[2].range);
    EXPECT_GT(unwrappedWidth(cutLine + word.substr(three.lines()[2].range.end(), 1) + "\u2026", font), kWidth);

    const std::string prose = repeatedTo("Nobody had brought a coat.\n", 200 * 1024) + "The boats came in.";
    for (LineBreakMode mode : {LineBreakMode::TruncateHead, LineBreakMode::TruncateMiddle}) {
        TextLayout one(prose, font, wrapped(kWidth, 1, mode));
        ASSERT_EQ(one.lineCount(), 1);
        const std::string cut = one.visibleText();
        EXPECT_TRUE(cut.ends_with(mode == LineBreakMode::TruncateHead ? "The boats came in." : "came in.")) << cut;
        EXPECT_NE(cut.find("\u2026"), std::string::npos) << cut;
        EXPECT_EQ(cut.find('\n'), std::string::npos) << cut;
        EXPECT_LE(one.lines()[0].frame.maxX(), kWidth + 1e-6);
        EXPECT_GT(one.lines()[0].frame.width(), kWidth - 40);
        if (mode == LineBreakMode::TruncateMiddle) {
            EXPECT_TRUE(cut.starts_with("Nobody had")) << cut;
        }
    }
}

} // namespace long_text_layout_test
