#include "platform/ui/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/CharacterBoundaries.h"
#include "platform/ui/Utf16.h"

namespace velkora::ui {

namespace {

constexpr double kScale = PANGO_SCALE;

guint16 channel(double v) { return guint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

// UTF-16 indexes of byte offsets, and byte offsets of UTF-16 indexes, asked for in increasing order, each
// found from the one before: runs and lines are met in text order, so the whole text is walked once, not
// once for every run or line.
class TextLayoutUnitCursor {
public:
    explicit TextLayoutUnitCursor(const std::string& text) : text_(text) {}
    size_t indexOfByte(size_t byte) {
        if (byte < byte_) byte_ = units_ = 0; // asked out of order: from the start, as the plain walk does
        while (byte_ < text_.size()) {
            size_t n = utf16::sequenceLength(static_cast<unsigned char>(text_[byte_]));
            if (byte_ + n > byte) break;
            units_ += n == 4 ? 2 : 1;
            byte_ += n;
        }
        return units_;
    }
    size_t byteOffset(size_t index) {
        if (index < units_) byte_ = units_ = 0;
        while (byte_ < text_.size()) {
            size_t n = utf16::sequenceLength(static_cast<unsigned char>(text_[byte_]));
            size_t u = n == 4 ? 2 : 1;
            if (units_ + u > index) break;
            units_ += u;
            byte_ += n;
        }
        return std::min(byte_, text_.size());
    }

private:
    const std::string& text_;
    size_t byte_ = 0, units_ = 0;
};

// A run of the attributed string on byte offsets.
struct TextLayoutRunBytes {
    size_t start = 0, end = 0;
    const Attributes* attributes = nullptr;
};

std::vector<TextLayoutRunBytes> textLayoutRunBytes(const AttributedString& text) {
    std::vector<TextLayoutRunBytes> out;
    TextLayoutUnitCursor bytes(text.string());
    for (const auto& run : text.runs()) {
        size_t a = bytes.byteOffset(run.range.location);
        size_t b = bytes.byteOffset(run.range.end());
        if (b > a) out.push_back({a, b, &run.attributes});
    }
    return out;
}

// The Pango attributes of one run, clipped to [a, b) (byte offsets in the layout's own text).
void textLayoutAppendRunAttributes(std::vector<PangoAttribute*>& out, const Attributes& at, size_t a, size_t b) {
    auto add = [&](PangoAttribute* attribute) {
        attribute->start_index = guint(a);
        attribute->end_index = guint(b);
        out.push_back(attribute);
    };
    if (auto* f = attributeAs<Font>(at, attr::Font)) {
        PangoFontDescription* d = f->newPangoDescription();
        add(pango_attr_font_desc_new(d));
        pango_font_description_free(d);
    }
    if (auto* c = attributeAs<Color>(at, attr::ForegroundColor)) {
        add(pango_attr_foreground_new(channel(c->r), channel(c->g), channel(c->b)));
        add(pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(c->a))));
    }
    if (auto* c = attributeAs<Color>(at, attr::BackgroundColor); c && !c->isClear()) {
        add(pango_attr_background_new(channel(c->r), channel(c->g), channel(c->b)));
        add(pango_attr_background_alpha_new(std::max<guint16>(1, channel(c->a))));
    }
    if (auto* u = attributeAs<double>(at, attr::Underline); u && *u != 0)
        add(pango_attr_underline_new(*u >= 2 ? PANGO_UNDERLINE_DOUBLE : PANGO_UNDERLINE_SINGLE));
    if (auto* u = attributeAs<bool>(at, attr::Underline); u && *u)
        add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (auto* st = attributeAs<double>(at, attr::Strikethrough); st && *st != 0)
        add(pango_attr_strikethrough_new(TRUE));
    if (auto* k = attributeAs<double>(at, attr::Kern); k && *k != 0)
        add(pango_attr_letter_spacing_new(int(std::lround(*k * kScale))));
    if (auto* r = attributeAs<double>(at, attr::BaselineOffset); r && *r != 0)
        add(pango_attr_rise_new(int(std::lround(*r * kScale))));
}

// The bytes of the paragraph break at `i` (a line feed, a carriage return with or without a line feed, or a
// paragraph separator), 0 where there is none.
size_t textLayoutParagraphBreakLength(const std::string& s, size_t i) {
    if (s[i] == '\n') return 1;
    if (s[i] == '\r') return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
    if (s.compare(i, 3, "\xE2\x80\xA9") == 0) return 3;
    return 0;
}

// Pango measures a run it cannot fit on a line again from the run's start for every line it breaks off, and
// fails to shape a run of a few hundred kilobytes at all; its runs end where attributes change. In a long
// paragraph, no-op attributes end a run every few dozen characters: where a line may break, else between
// two characters a caret can stand between (never inside one drawn character). Lines still break only
// where the text allows, and a shorter paragraph is handed over untouched. A word such a paragraph breaks
// inside (a link, a code, a key held down) is broken without a hyphen: a hyphen Pango adds where a line
// ends on a run's end is not counted in the line's width, and overflowed it.
constexpr size_t kTextLayoutLongParagraphBytes = 2048;
constexpr size_t kTextLayoutRunCharactersAtBreak = 32;
constexpr size_t kTextLayoutRunCharactersAnywhere = 48;
// A word of this many bytes or more in a long paragraph is cut into lines by hand when it is wider than a
// line (see `layOutLongWords`); Pango breaks shorter ones.
constexpr size_t kTextLayoutLongWordBytes = 32;

// A paragraph up to kTextLayoutLongParagraphBytes long is handed to Pango whole, unless it holds a run of
// this many bytes with no blank: Pango breaking such a word shapes it again for every place it tries, and
// lines of words just short of a long paragraph cost many times prose. Such a paragraph is laid out in the
// ways made for long ones.
constexpr size_t kTextLayoutLongRunInShortParagraphBytes = 256;

// Whether the paragraph [start, end) of `s` is laid out in the ways made for long paragraphs.
bool textLayoutLongParagraph(const std::string& s, size_t start, size_t end) {
    if (end - start > kTextLayoutLongParagraphBytes) return true;
    if (end - start < kTextLayoutLongRunInShortParagraphBytes) return false;
    size_t run = 0;
    for (size_t i = start; i < end; ++i) {
        if (s[i] == ' ' || s[i] == '\t')
            run = 0;
        else if (++run >= kTextLayoutLongRunInShortParagraphBytes)
            return true;
    }
    return false;
}

// `pieceOfLongParagraph`: the bytes start with a part of a long paragraph laid out piece by piece (the
// paragraphs after it, if any, are judged by their own length).
void textLayoutAppendRunSplits(std::vector<PangoAttribute*>& out, const std::string& s, size_t start, size_t end,
                               bool pieceOfLongParagraph) {
    size_t p = start;
    while (p < end) {
        size_t q = p;
        size_t breakBytes = 0;
        while (q < end && (breakBytes = textLayoutParagraphBreakLength(s, q)) == 0)
            ++q;
        if (q - p > kTextLayoutLongParagraphBytes || (pieceOfLongParagraph && p == start)) {
            PangoAttribute* noHyphens = pango_attr_insert_hyphens_new(FALSE);
            noHyphens->start_index = guint(p - start);
            noHyphens->end_index = guint(q - start);
            out.push_back(noHyphens);
            const char* text = s.data() + p;
            const int bytes = int(q - p);
            const long chars = g_utf8_strlen(text, bytes);
            // Plain ASCII needs no analysis: a line may break after a space, and a caret stands between any
            // two of its characters (the paragraph holds no carriage return and line feed).
            const bool ascii = chars == bytes && std::none_of(text, text + bytes, [](char ch) {
                                   return static_cast<unsigned char>(ch) >= 0x80;
                               });
            std::vector<PangoLogAttr> attrs(ascii ? 0 : size_t(chars) + 1);
            if (!ascii)
                pango_get_log_attrs(text, bytes, -1, pango_language_from_string("en"), attrs.data(),
                                    int(attrs.size()));
            auto lineBreakBefore = [&](long c) {
                return ascii ? text[c - 1] == ' ' && text[c] != ' ' : bool(attrs[size_t(c)].is_line_break);
            };
            auto caretBefore = [&](long c) { return ascii || attrs[size_t(c)].is_cursor_position; };
            size_t byte = 0, runStart = 0, count = 0;
            for (long c = 0; c < chars; ++c) {
                if (c > 0 && ((count >= kTextLayoutRunCharactersAtBreak && lineBreakBefore(c)) ||
                              (count >= kTextLayoutRunCharactersAnywhere && caretBefore(c)))) {
                    PangoAttribute* split = pango_attr_fallback_new(TRUE);
                    split->start_index = guint(p - start + runStart);
                    split->end_index = guint(p - start + byte);
                    out.push_back(split);
                    runStart = byte;
                    count = 0;
                }
                byte += utf16::sequenceLength(static_cast<unsigned char>(text[byte]));
                ++count;
            }
        }
        p = q + breakBytes;
    }
}

// The Pango attributes of the bytes [start, end) of an attributed string, on offsets from `start`.
// `firstRun` is where the search of the runs begins, and is left at the first run that reaches past
// `start`: pieces of one text asked for in order walk its runs once.
PangoAttrList* pangoAttributes(const std::string& s, const std::vector<TextLayoutRunBytes>& runs, size_t& firstRun,
                               size_t start, size_t end, bool pieceOfLongParagraph) {
    std::vector<PangoAttribute*> attributes;
    while (firstRun < runs.size() && runs[firstRun].end <= start)
        ++firstRun;
    for (size_t i = firstRun; i < runs.size() && runs[i].start < end; ++i)
        textLayoutAppendRunAttributes(attributes, *runs[i].attributes, std::max(runs[i].start, start) - start,
                            std::min(runs[i].end, end) - start);
    textLayoutAppendRunSplits(attributes, s, start, end, pieceOfLongParagraph);
    // In order of their starts, each insertion is an append.
    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const PangoAttribute* a, const PangoAttribute* b) { return a->start_index < b->start_index; });
    PangoAttrList* list = pango_attr_list_new();
    for (PangoAttribute* a : attributes)
        pango_attr_list_insert(list, a);
    return list;
}

// A text past this size is laid out in blocks of whole paragraphs, each a Pango layout of its own: Pango
// counts the characters from the start of its text for every paragraph it lays out, so one layout of many
// paragraphs costs the square of its length. A long paragraph starts a block of its own, so that it is laid
// out in the ways made for long paragraphs. Breaks are taken only before a paragraph that has text, so no
// block is an empty line of its own.
constexpr size_t kTextLayoutBlockBytes = 4 * 1024;

struct TextLayoutByteRange {
    size_t start = 0, end = 0;
};

// Where the paragraph that starts at `from` ends: at the next paragraph break, else at the text's end.
size_t textLayoutParagraphEnd(const std::string& s, size_t from) {
    while (from < s.size() && textLayoutParagraphBreakLength(s, from) == 0)
        ++from;
    return from;
}

std::vector<TextLayoutByteRange> textLayoutBlocks(const std::string& s) {
    if (s.size() <= kTextLayoutBlockBytes) return {{0, s.size()}};
    std::vector<TextLayoutByteRange> out;
    size_t start = 0, paragraph = 0;
    size_t end = textLayoutParagraphEnd(s, 0);
    while (end < s.size()) {
        const size_t next = end + textLayoutParagraphBreakLength(s, end);
        const size_t nextEnd = textLayoutParagraphEnd(s, next);
        const bool nextHasText = nextEnd > next;
        const bool longHere = textLayoutLongParagraph(s, paragraph, end);
        const bool longNext = textLayoutLongParagraph(s, next, nextEnd);
        if (nextHasText && (end - start >= kTextLayoutBlockBytes || longHere || longNext)) {
            out.push_back({start, end});
            start = next;
        }
        paragraph = next;
        end = nextEnd;
    }
    out.push_back({start, s.size()});
    return out;
}

// Paragraphs longer than this are laid out piece by piece, pieces of this size.
constexpr size_t kTextLayoutPieceBytes = 16 * 1024;

// A word of ASCII letters and digits only has no place to break a line inside and a caret may stand between
// any two of its characters; a line may break before it after blanks, unless an opening bracket comes before
// them. For such a word, sets `attrs` (from `lead` characters before the word to its end) as Pango would
// and returns true, with no analysis of the text.
bool textLayoutPlainWord(const std::string& s, size_t paragraphStart, const TextLayoutByteRange& word,
                         std::vector<PangoLogAttr>& attrs, size_t lead) {
    if (!std::all_of(s.begin() + long(word.start), s.begin() + long(word.end),
                     [](char ch) { return g_ascii_isalnum(ch); }))
        return false;
    size_t before = word.start;
    while (before > paragraphStart && (s[before - 1] == ' ' || s[before - 1] == '\t'))
        --before;
    if (before == word.start && before > paragraphStart) return false;
    if (before > paragraphStart && (static_cast<unsigned char>(s[before - 1]) >= 0x80 ||
                                    std::strchr("([{", s[before - 1]) != nullptr))
        return false;
    if (attrs.size() != lead + (word.end - word.start) + 1) return false;
    std::fill(attrs.begin(), attrs.end(), PangoLogAttr{});
    for (size_t i = lead; i < attrs.size(); ++i)
        attrs[i].is_cursor_position = 1;
    attrs[lead].is_line_break = word.start > paragraphStart ? 1 : 0;
    return true;
}

// Whether [start, end) of `s` is one paragraph with nothing read right to left and no direction marks.
bool textLayoutOneLeftToRightParagraph(const std::string& s, size_t start, size_t end) {
    for (size_t i = start; i < end;) {
        const auto byte = static_cast<unsigned char>(s[i]);
        if (byte < 0x80) {
            if (textLayoutParagraphBreakLength(s, i) != 0) return false;
            ++i;
            continue;
        }
        const gunichar c = g_utf8_get_char_validated(s.data() + i, gssize(end - i));
        if (c == gunichar(-1) || c == gunichar(-2)) return false;
        if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
            (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200E || c == 0x200F ||
            (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2029)
            return false;
        i += utf16::sequenceLength(byte);
    }
    return true;
}

// Clipping breaks lines between words only: a word too long for its line runs past the edge and is cut
// there, rather than split with a hyphen into pieces that read as other words.
PangoWrapMode wrapModeFor(LineBreakMode mode) {
    switch (mode) {
    case LineBreakMode::CharWrap:
        return PANGO_WRAP_CHAR;
    case LineBreakMode::Clip:
        return PANGO_WRAP_WORD;
    default:
        return PANGO_WRAP_WORD_CHAR;
    }
}

PangoAlignment alignmentFor(TextAlignment a) {
    switch (a) {
    case TextAlignment::Center: return PANGO_ALIGN_CENTER;
    case TextAlignment::Right: return PANGO_ALIGN_RIGHT;
    default: return PANGO_ALIGN_LEFT;
    }
}

bool truncates(LineBreakMode m) {
    return m == LineBreakMode::TruncateHead || m == LineBreakMode::TruncateTail || m == LineBreakMode::TruncateMiddle;
}

struct Geometry {
    double x = 0;      // where lines start (the smaller of the two head indents)
    double width = 0;  // the width lines wrap in (0: none)
    double indent = 0; // the first line's indent relative to the others
    double top = 0, bottom = 0;
};

// The text with each line feed as a space, its attributes kept.
AttributedString textLayoutNewlinesAsSpaces(const AttributedString& text) {
    std::string spaced = text.string();
    std::replace(spaced.begin(), spaced.end(), '\n', ' ');
    AttributedString out;
    TextLayoutUnitCursor bytes(spaced);
    for (const auto& run : text.runs()) {
        const size_t a = bytes.byteOffset(run.range.location);
        const size_t b = bytes.byteOffset(run.range.end());
        out.append(AttributedString(spaced.substr(a, b - a), run.attributes));
    }
    return out;
}

// Character boundaries (byte offsets) of a UTF-8 text, including 0 and its length.
std::vector<size_t> characterStarts(const std::string& s) {
    std::vector<size_t> out;
    for (size_t i = 0; i < s.size(); i += utf16::sequenceLength(static_cast<unsigned char>(s[i]))) out.push_back(i);
    out.push_back(s.size());
    return out;
}

}  // namespace

struct TextLayout::Impl {
    AttributedString text;
    TextLayoutOptions options;
    LineBreakMode mode = LineBreakMode::WordWrap;
    TextAlignment alignment = TextAlignment::Natural;
    Geometry geo;
    // The text's layouts, one per block of paragraphs, top to bottom.
    struct Block {
        PangoLayout* layout = nullptr;
        size_t byte = 0; // where the block's text starts in `text`
        int y = 0;       // its top, in Pango units from the first block's
        int lines = -1;  // how many of its lines are the text's (-1: all)
        double x = 0;    // where its lines go right of where Pango puts them (a line laid out unwrapped, aligned)
    };
    std::vector<Block> blocks;
    // The Pango line of each shown line that is not cut, and its block.
    struct ShownLine {
        PangoLayoutLine* line = nullptr;
        size_t block = 0;
    };
    std::vector<ShownLine> shown;
    // The last shown line when it was cut, with the token; its characters come from `cutText`.
    PangoLayout* cut = nullptr;
    AttributedString cutText;
    size_t cutKeptPrefixUnits = 0;  // for mapping points back: the leading characters kept (tail cut)
    size_t cutFirstIndex = 0;       // index in `text` of the cut line's first character
    bool wrapped = true;            // laid out in the width (else one unwrapped line, placed by hand)
    double lineHeightMultiple = 0;  // the paragraph style's, for placing blocks

    ~Impl() {
        for (Block& b : blocks)
            g_object_unref(b.layout);
        if (cut) g_object_unref(cut);
    }

    // A layout with the text's settings and no text yet.
    PangoLayout* emptyLayout(const ParagraphStyle& style, bool wrap) const {
        PangoContext* ctx = fonts::threadContext();
        if (!ctx) return nullptr;
        PangoLayout* l = pango_layout_new(ctx);
        PangoFontDescription* d = options.defaultFont.newPangoDescription();
        pango_layout_set_font_description(l, d);
        pango_font_description_free(d);
        if (style.lineHeightMultiple > 0) pango_layout_set_line_spacing(l, float(style.lineHeightMultiple));
        else if (style.lineSpacing + style.lineSpacingAdjustment > 0)
            pango_layout_set_spacing(l, int(std::lround((style.lineSpacing + style.lineSpacingAdjustment) * kScale)));
        if (wrap && geo.width > 0) {
            pango_layout_set_width(l, int(std::lround(geo.width * kScale)));
            pango_layout_set_wrap(l, wrapModeFor(mode));
            pango_layout_set_indent(l, int(std::lround(geo.indent * kScale)));
            pango_layout_set_alignment(l, alignmentFor(alignment));
            pango_layout_set_justify(l, alignment == TextAlignment::Justified);
        }
        return l;
    }

    // The bytes [start, end) of `s` in a layout of their own.
    PangoLayout* newLayout(const AttributedString& s, const std::vector<TextLayoutRunBytes>& runs, size_t& firstRun,
                           size_t start, size_t end, bool wrap, bool pieceOfLongParagraph = false) const {
        PangoLayout* l = emptyLayout(s.paragraphStyleAt(0).value_or(ParagraphStyle{}), wrap);
        if (!l) return nullptr;
        pango_layout_set_text(l, s.string().data() + start, int(end - start));
        PangoAttrList* attrs = pangoAttributes(s.string(), runs, firstRun, start, end, pieceOfLongParagraph);
        pango_layout_set_attributes(l, attrs);
        pango_attr_list_unref(attrs);
        return l;
    }

    PangoLayout* newLayout(const AttributedString& s, bool wrap) const {
        auto runs = textLayoutRunBytes(s);
        size_t first = 0;
        return newLayout(s, runs, first, 0, s.string().size(), wrap);
    }

    // Lays the whole text out in blocks, each placed below the one before as Pango places a layout's
    // next line: a line's height and the spacing below it, or the line height times the multiple.
    void layOutBlocks(bool wrap) {
        const std::string& s = text.string();
        auto runs = textLayoutRunBytes(text);
        lineHeightMultiple = text.paragraphStyleAt(0).value_or(ParagraphStyle{}).lineHeightMultiple;
        size_t firstRun = 0;
        int y = 0;
        for (const TextLayoutByteRange& range : textLayoutBlocks(s)) {
            size_t start = range.start;
            // A long paragraph starts its block.
            const TextLayoutByteRange first{range.start, textLayoutParagraphEnd(s, range.start)};
            const bool longFirst = textLayoutLongParagraph(s, first.start, first.end);
            if (longFirst && wrap && geo.width > 0 && geo.indent == 0 &&
                textLayoutOneLeftToRightParagraph(s, first.start, first.end))
                start = layOutLongParagraph(first, runs, firstRun, y);
            if (!appendBlock(newLayout(text, runs, firstRun, start, range.end, wrap, longFirst), start, y)) return;
        }
    }

    // Appends a layout of the text from `byte` as the next block at `y`, with its first `lines` lines
    // (all when negative), and moves `y` to where the line after them goes. False when there is no layout.
    bool appendBlock(PangoLayout* l, size_t byte, int& y, int lines = -1) {
        if (!l) return false;
        blocks.push_back({l, byte, y, lines});
        PangoLayoutIter* it = pango_layout_get_iter(l);
        for (int index = 0; (lines < 0 || index < lines) && pango_layout_iter_next_line(it); ++index) {
        }
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        PangoLayoutLine* last = pango_layout_iter_get_line_readonly(it);
        pango_layout_iter_free(it);
        if (lines >= 0 && lines < pango_layout_get_line_count(l)) {
            // The first line left out: the next block starts with it, at its top.
            y += logical.y;
        } else if (lineHeightMultiple > 0) {
            int height = 0;
            pango_layout_line_get_height(last, &height);
            y += logical.y + int(std::lround(lineHeightMultiple * height));
        } else {
            y += logical.y + logical.height + pango_layout_get_spacing(l);
        }
        return true;
    }

    // A long paragraph read left to right, with no first-line indent: its lines do not depend on where
    // they are laid out from, so it is laid out in parts (see `layOutPieces` and `layOutLongWords`).
    // Returns where its rest starts, which is laid out with what follows it.
    size_t layOutLongParagraph(const TextLayoutByteRange& paragraph, const std::vector<TextLayoutRunBytes>& runs,
                               size_t& firstRun, int& y) {
        const std::string& s = text.string();
        size_t pos = paragraph.start;
        // Words are broken inside only where lines wrap by words, falling back on characters.
        if (wrapModeFor(mode) == PANGO_WRAP_WORD_CHAR) {
            auto blank = [&](size_t i) { return s[i] == ' ' || s[i] == '\t'; };
            for (size_t a = paragraph.start; a < paragraph.end && pos < paragraph.end;) {
                while (a < paragraph.end && blank(a))
                    ++a;
                size_t b = a;
                while (b < paragraph.end && !blank(b))
                    ++b;
                if (b - a >= kTextLayoutLongWordBytes) pos = layOutLongWords({a, b}, paragraph, pos, runs, firstRun, y);
                a = b;
            }
        }
        return layOutPieces({pos, paragraph.end}, runs, firstRun, y);
    }

    // When Pango must break a line inside a word, it shapes the word's text again for every place it tries,
    // so a word many lines long costs several times its length. Such a word is cut here instead: the
    // advances of its characters are measured once, it is cut greedily into lines as wide as fit, between
    // two characters a caret can stand between, and each of those lines is laid out alone. Its last part,
    // which fits a line, stays with the text after it. Pango breaks the same way (a word wider than a line
    // starts a line of its own and is filled character by character), so the lines are those of the
    // paragraph laid out whole.
    //
    // `word` holds no blanks; the lines of the paragraph up to `pos` are laid out and `pos` starts a line.
    // Returns where the lines still to be laid out start.
    size_t layOutLongWords(const TextLayoutByteRange& word, const TextLayoutByteRange& paragraph, size_t pos,
                           const std::vector<TextLayoutRunBytes>& runs, size_t& firstRun, int& y) {
        const std::string& s = text.string();
        // Where lines may break and carets stand, from a few characters before (some rules look back).
        size_t from = word.start - std::min<size_t>(word.start - paragraph.start, 16);
        while (from > paragraph.start && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80)
            --from;
        const char* t = s.data() + from;
        const int bytes = int(word.end - from);
        const long chars = g_utf8_strlen(t, bytes);
        std::vector<PangoLogAttr> attrs(size_t(chars) + 1);
        if (!textLayoutPlainWord(s, paragraph.start, word, attrs, word.start - from))
            pango_get_log_attrs(t, bytes, -1, pango_language_from_string("en"), attrs.data(), int(attrs.size()));
        // The byte offset (in `s`) of every character, and of the end.
        std::vector<size_t> offsets;
        offsets.reserve(attrs.size());
        for (size_t b = from; b < word.end; b += utf16::sequenceLength(static_cast<unsigned char>(s[b])))
            offsets.push_back(b);
        offsets.push_back(word.end);
        if (offsets.size() != attrs.size()) return pos;
        size_t c = size_t(std::lower_bound(offsets.begin(), offsets.end(), word.start) - offsets.begin());
        const size_t last = offsets.size() - 1;
        while (c < last) {
            // The stretch from `c` to the next place a line may break.
            size_t e = c + 1;
            while (e < last && !attrs[e].is_line_break)
                ++e;
            const bool startsALine = attrs[c].is_line_break || offsets[c] == pos;
            if (startsALine && offsets[e] - offsets[c] >= kTextLayoutLongWordBytes)
                pos = layOutLongWord(c, e, offsets, attrs, pos, runs, firstRun, y);
            c = e;
        }
        return pos;
    }

    // The characters [c, e) (indexes into `offsets` and `attrs`) cannot break but between characters; when
    // they are wider than a line, the lines they fill are laid out here, after the lines before them.
    size_t layOutLongWord(size_t c, size_t e, const std::vector<size_t>& offsets,
                          const std::vector<PangoLogAttr>& attrs, size_t pos, const std::vector<TextLayoutRunBytes>& runs,
                          size_t& firstRun, int& y) {
        const std::vector<int> widths = advances(runs, firstRun, offsets[c], offsets[e]);
        if (widths.size() != e - c) return pos;
        const long lineWidth = std::lround(geo.width * kScale);
        // Where the line that starts at character `from` ends when filled with whole clusters: at `e` when
        // the rest fits.
        auto fill = [&](size_t from) {
            long width = 0;
            for (size_t k = from; k < e;) {
                size_t next = k + 1;
                long cluster = widths[k - c];
                for (; next < e && !attrs[next].is_cursor_position; ++next)
                    cluster += widths[next - c];
                if (width > 0 && width + cluster > lineWidth) return k;
                width += cluster;
                k = next;
            }
            return e;
        };
        const size_t firstEnd = fill(c);
        if (firstEnd == e) return pos;
        // The lines before the word, which starts a line of its own. They are laid out up to the end of the
        // word's first line and kept up to its start, so that the line before it ends as a line that wraps
        // does (Pango gives its last blank no width).
        if (pos < offsets[c]) pos = layOutPieces({pos, offsets[c]}, runs, firstRun, y);
        if (pos < offsets[c]) {
            PangoLayout* before = newLayout(text, runs, firstRun, pos, offsets[firstEnd], true, true);
            int kept = 0;
            bool found = false;
            if (before) {
                for (GSList* l = pango_layout_get_lines_readonly(before); l && !found; l = l->next, ++kept)
                    found = size_t(static_cast<PangoLayoutLine*>(l->data)->start_index) == offsets[c] - pos;
            }
            if (!found) {
                if (before) g_object_unref(before);
                before = newLayout(text, runs, firstRun, pos, offsets[c], true, true);
            }
            if (!appendBlock(before, pos, y, found ? kept - 1 : -1)) return offsets[c];
        }
        // Each line the word fills, alone and unwrapped (Pango shapes a wrapped line twice), placed as its
        // alignment places it. Should a line be too wide after all (the characters around a cut may be
        // shaped differently on a line of their own), it ends a cluster earlier.
        size_t lineStart = c;
        for (size_t end = firstEnd; end < e; end = fill(lineStart)) {
            PangoLayout* l = nullptr;
            PangoRectangle logical{};
            while (true) {
                l = newLayout(text, runs, firstRun, offsets[lineStart], offsets[end], false);
                if (!l) return offsets[lineStart];
                pango_layout_get_extents(l, nullptr, &logical);
                size_t shorter = end - 1;
                while (shorter > lineStart && !attrs[shorter].is_cursor_position)
                    --shorter;
                if (logical.width <= lineWidth || shorter == lineStart) break;
                g_object_unref(l);
                end = shorter;
            }
            appendBlock(l, offsets[lineStart], y);
            const double room = geo.width - logical.width / kScale;
            if (alignment == TextAlignment::Center) blocks.back().x = room / 2;
            else if (alignment == TextAlignment::Right) blocks.back().x = room;
            lineStart = end;
        }
        // The last part fits a line: it stays with the text after it.
        return offsets[lineStart];
    }

    // The advance of each character of the bytes [start, end) of the text, in Pango units, as a line shows
    // them; none where they cannot be found without laying the text out (letter spacing is added then).
    std::vector<int> advances(const std::vector<TextLayoutRunBytes>& runs, size_t firstRun, size_t start,
                              size_t end) const {
        std::vector<int> out;
        PangoContext* context = fonts::threadContext();
        if (!context) return out;
        const std::string& s = text.string();
        const PangoShapeFlags flags =
            pango_context_get_round_glyph_positions(context) ? PANGO_SHAPE_ROUND_POSITIONS : PANGO_SHAPE_NONE;
        // A window at a time: HarfBuzz shapes no run of hundreds of kilobytes.
        for (size_t pos = start; pos < end;) {
            size_t stop = std::min(end, pos + kTextLayoutLongParagraphBytes);
            while (stop > pos + 1 && stop < end && (static_cast<unsigned char>(s[stop]) & 0xC0) == 0x80)
                --stop;
            PangoAttrList* attributes = pangoAttributes(s, runs, firstRun, pos, stop, false);
            PangoFontDescription* d = options.defaultFont.newPangoDescription();
            PangoAttribute* font = pango_attr_font_desc_new(d);
            pango_font_description_free(d);
            font->start_index = 0;
            font->end_index = guint(stop - pos);
            pango_attr_list_insert_before(attributes, font);
            const char* t = s.data() + pos;
            const int length = int(stop - pos);
            GList* items = pango_itemize(context, t, 0, length, attributes, nullptr);
            bool spaced = false;
            for (GList* i = items; i; i = i->next) {
                auto* item = static_cast<PangoItem*>(i->data);
                for (GSList* a = item->analysis.extra_attrs; a; a = a->next)
                    spaced = spaced || static_cast<PangoAttribute*>(a->data)->klass->type == PANGO_ATTR_LETTER_SPACING;
                if (!spaced) {
                    PangoGlyphString* glyphs = pango_glyph_string_new();
                    pango_shape_with_flags(t + item->offset, item->length, t, length, &item->analysis, glyphs, flags);
                    const size_t at = out.size();
                    out.resize(at + size_t(item->num_chars));
                    pango_glyph_string_get_logical_widths(glyphs, t + item->offset, item->length,
                                                          item->analysis.level, out.data() + at);
                    pango_glyph_string_free(glyphs);
                }
                pango_item_free(item);
            }
            g_list_free(items);
            pango_attr_list_unref(attributes);
            if (spaced) return {};
            pos = stop;
        }
        return out;
    }

    // A paragraph of hundreds of kilobytes is laid out piece by piece, each piece's lines but its last
    // kept (the last may have ended only where the piece did) and the next piece starting where that
    // line starts: Pango's work on one layout grows faster than its text. Only a paragraph whose lines do
    // not depend on where it starts (see `layOutLongParagraph`). The pieces are appended to `blocks`;
    // returns where the rest of the range starts.
    size_t layOutPieces(const TextLayoutByteRange& range, const std::vector<TextLayoutRunBytes>& runs,
                        size_t& firstRun, int& y) {
        const std::string& s = text.string();
        size_t pos = range.start;
        while (range.end - pos > kTextLayoutPieceBytes) {
            size_t end = pos + kTextLayoutPieceBytes;
            while (end > pos && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
                --end;
            PangoLayout* l = newLayout(text, runs, firstRun, pos, end, true, true);
            if (!l) return pos;
            const int count = pango_layout_get_line_count(l);
            if (count < 3) {
                // Lines of more than a piece: the rest goes whole.
                g_object_unref(l);
                return pos;
            }
            const size_t lastStart = size_t(pango_layout_get_line_readonly(l, count - 1)->start_index);
            appendBlock(l, pos, y, count - 1);
            pos += lastStart;
        }
        return pos;
    }

    // How many bytes from the start (or from the end) of `s` one line of the width can show, with room to
    // spare: laid out in the width, the text up to the end of its third line (from the end: from the start
    // of its third line from the bottom) is wider than one line. Found on ever longer pieces of the text,
    // so a long text is not laid out whole.
    size_t cutReach(const AttributedString& s, bool fromEnd) const {
        const std::string& str = s.string();
        const auto runs = textLayoutRunBytes(s);
        for (size_t n = 4096;; n *= 2) {
            size_t start = 0, end = str.size();
            if (n < str.size()) {
                if (fromEnd) {
                    start = str.size() - n;
                    while (start < str.size() && (static_cast<unsigned char>(str[start]) & 0xC0) == 0x80)
                        ++start;
                } else {
                    end = n;
                    while (end > 0 && (static_cast<unsigned char>(str[end]) & 0xC0) == 0x80)
                        --end;
                }
            }
            size_t firstRun = 0;
            PangoLayout* l = newLayout(s, runs, firstRun, start, end, true);
            if (!l) return str.size();
            const int count = pango_layout_get_line_count(l);
            size_t reach = str.size();
            if (count >= 4) {
                PangoLayoutLine* line = pango_layout_get_line_readonly(l, fromEnd ? count - 3 : 2);
                reach = fromEnd ? str.size() - (start + size_t(line->start_index))
                                : size_t(line->start_index + line->length);
            }
            g_object_unref(l);
            if (count >= 4 || (start == 0 && end == str.size())) return reach;
        }
    }

    double singleLineWidth(const AttributedString& s) const {
        PangoLayout* l = newLayout(s, false);
        if (!l) return 0;
        PangoRectangle logical;
        pango_layout_get_extents(l, nullptr, &logical);
        g_object_unref(l);
        return logical.width / kScale;
    }
};

TextLayout::TextLayout(const std::string& text, const Font& font, const TextLayoutOptions& options)
    : TextLayout(AttributedString(text, {{attr::Font, font}}), [&] {
          TextLayoutOptions o = options;
          o.defaultFont = font;
          return o;
      }()) {}

TextLayout::TextLayout(const AttributedString& text, const TextLayoutOptions& options) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.text = text;
    m.options = options;
    auto style = text.paragraphStyleAt(0).value_or(ParagraphStyle{});
    m.mode = options.lineBreakMode.value_or(style.lineBreakMode);
    m.alignment = options.alignment.value_or(style.alignment);
    double lead = std::min(style.firstLineHeadIndent, style.headIndent);
    m.geo.x = lead;
    m.geo.indent = style.firstLineHeadIndent - style.headIndent;
    m.geo.top = style.paragraphSpacingBefore;
    m.geo.bottom = style.paragraphSpacing;
    if (options.width > 0) {
        double right = style.tailIndent > 0 ? style.tailIndent : options.width + style.tailIndent;
        m.geo.width = std::max(1.0, right - lead);
    }
    // A one-line text that is cut is laid out unwrapped: the cut decides what is shown.
    bool oneCutLine = options.numberOfLines == 1 && truncates(m.mode);
    // Unwrapped, the text still breaks at its own line breaks.
    bool wrapped = !oneCutLine;
    m.wrapped = wrapped;
    m.layOutBlocks(wrapped);
    if (m.blocks.empty()) return;

    // Where each laid-out line sits.
    struct Placed {
        size_t start = 0, length = 0; // bytes of `text`
        PangoRectangle logical{};     // from the first block's top
        int baseline = 0;
        PangoLayoutLine* line = nullptr;
        size_t block = 0;
    };
    std::vector<Placed> placed;
    for (size_t b = 0; b < m.blocks.size(); ++b)
        totalLines_ += m.blocks[b].lines >= 0 ? m.blocks[b].lines : pango_layout_get_line_count(m.blocks[b].layout);
    if (text.empty()) totalLines_ = 0;
    int shown = options.numberOfLines > 0 ? std::min(totalLines_, options.numberOfLines) : totalLines_;
    for (size_t b = 0; b < m.blocks.size() && (placed.empty() || int(placed.size()) < shown); ++b) {
        const Impl::Block& block = m.blocks[b];
        PangoLayoutIter* it = pango_layout_get_iter(block.layout);
        int taken = 0;
        do {
            if (block.lines >= 0 && taken++ == block.lines) break;
            Placed p;
            p.line = pango_layout_iter_get_line_readonly(it);
            p.block = b;
            p.start = block.byte + size_t(p.line->start_index);
            p.length = size_t(p.line->length);
            pango_layout_iter_get_line_extents(it, nullptr, &p.logical);
            p.logical.y += block.y;
            p.baseline = block.y + pango_layout_iter_get_baseline(it);
            placed.push_back(p);
        } while (int(placed.size()) < shown && pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
    }
    if (text.empty()) placed.clear();

    const std::string& s = text.string();
    bool mustCut = shown < totalLines_ || (oneCutLine && options.width > 0 && !placed.empty() &&
                                            placed[0].logical.width / kScale > m.geo.width + 0.001);
    mustCut = mustCut && truncates(m.mode) && options.width > 0 && shown > 0;
    double height = 0, width = 0;
    TextLayoutUnitCursor units(s);
    for (int i = 0; i < int(placed.size()) && i < shown; ++i) {
        const Placed& p = placed[size_t(i)];
        bool last = i == shown - 1;
        if (last && mustCut) break;
        Line line;
        size_t a = units.indexOfByte(p.start);
        size_t b = units.indexOfByte(p.start + p.length);
        line.range = {a, b - a};
        line.frame = Rect(m.geo.x + m.blocks[p.block].x + p.logical.x / kScale, m.geo.top + p.logical.y / kScale,
                          p.logical.width / kScale, p.logical.height / kScale);
        line.baseline = m.geo.top + p.baseline / kScale;
        if (!wrapped && m.geo.width > 0) {
            if (m.alignment == TextAlignment::Center) line.frame.origin.x += (m.geo.width - line.frame.width()) / 2;
            else if (m.alignment == TextAlignment::Right) line.frame.origin.x += m.geo.width - line.frame.width();
        }
        lines_.push_back(line);
        m.shown.push_back({p.line, p.block});
        height = line.frame.maxY() - m.geo.top;
        width = std::max(width, line.frame.maxX());
    }

    if (mustCut) {
        const Placed& p = placed[size_t(shown - 1)];
        size_t firstIndex = utf16::indexOfByte(s, p.start);
        // Exactly one line shown cuts as asked; a cut after several lines is always at the tail.
        LineBreakMode kind = shown == 1 ? m.mode : LineBreakMode::TruncateTail;
        AttributedString rest = text.substring({firstIndex, text.length() - firstIndex});
        std::string rs = rest.string();
        // The cut line is one line: a tail cut ends at the first line break, the others read across them.
        if (kind == LineBreakMode::TruncateTail) {
            auto nl = rs.find('\n');
            if (nl != std::string::npos) rest = rest.substring({0, utf16::indexOfByte(rs, nl)});
        } else if (rs.find('\n') != std::string::npos) {
            rest = textLayoutNewlinesAsSpaces(rest);
        }
        const size_t restLength = rest.length();
        size_t tokenAt = kind == LineBreakMode::TruncateHead ? 0 : kind == LineBreakMode::TruncateMiddle ? rest.length() / 2 : (rest.length() > 0 ? rest.length() - 1 : 0);
        AttributedString token(options.truncationToken, rest.empty() ? Attributes{} : rest.attributesAt(tokenAt));
        // Only the characters one line can hold are tried: the ends of a long rest, so that each try lays
        // out a line's worth of text rather than the whole rest.
        rs = rest.string();
        const size_t fromStart = kind == LineBreakMode::TruncateHead ? 0 : m.cutReach(rest, false);
        const size_t fromEnd = kind == LineBreakMode::TruncateTail ? 0 : m.cutReach(rest, true);
        if (fromStart + fromEnd < rs.size()) {
            AttributedString ends = rest.substring({0, utf16::indexOfByte(rs, fromStart)});
            const size_t tailFrom = utf16::indexOfByte(rs, rs.size() - fromEnd);
            ends.append(rest.substring({tailFrom, rest.length() - tailFrom}));
            rest = std::move(ends);
        }
        rs = rest.string();
        auto starts = characterStarts(rs);
        size_t chars = starts.size() - 1;
        // The candidate that keeps n characters.
        auto candidate = [&](size_t n, size_t* keptPrefix) {
            size_t head = 0, tail = 0;
            if (kind == LineBreakMode::TruncateTail) head = n;
            else if (kind == LineBreakMode::TruncateHead) tail = n;
            else {
                head = (n + 1) / 2;
                tail = n / 2;
            }
            AttributedString out;
            if (head > 0) {
                size_t end = starts[head];
                while (kind == LineBreakMode::TruncateTail && end > 0 && rs[end - 1] == ' ') --end;
                out.append(rest.substring({0, utf16::indexOfByte(rs, end)}));
            }
            if (keptPrefix) *keptPrefix = out.length();
            out.append(token);
            if (tail > 0) {
                size_t from = utf16::indexOfByte(rs, starts[chars - tail]);
                out.append(rest.substring({from, rest.length() - from}));
            }
            return out;
        };
        size_t lo = 0, hi = chars;
        // Largest n whose candidate fits; the whole rest fits only when no cut was needed after all.
        if (m.singleLineWidth(candidate(0, nullptr)) > m.geo.width) {
            hi = 0;
        } else {
            while (lo < hi) {
                size_t mid = (lo + hi + 1) / 2;
                if (m.singleLineWidth(candidate(mid, nullptr)) <= m.geo.width) lo = mid;
                else hi = mid - 1;
            }
        }
        // A token of words (" [more]") after part of a word reads as a word that is not in the text: the
        // cut goes back to the end of the last whole word, when one fits. The bare ellipsis shows the cut
        // itself and may end inside a word.
        const bool wordToken = !options.truncationToken.empty() && options.truncationToken != "\u2026";
        if (kind == LineBreakMode::TruncateTail && wordToken && lo > 0 && lo < chars) {
            auto blank = [&](size_t i) { return rs[starts[i]] == ' ' || rs[starts[i]] == '\t'; };
            size_t wordStart = lo;
            while (wordStart > 0 && !blank(wordStart - 1) && !blank(lo))
                --wordStart;
            if (wordStart > 0) lo = wordStart;
        }
        m.cutText = candidate(lo, &m.cutKeptPrefixUnits);
        m.cutFirstIndex = firstIndex;
        m.cut = m.newLayout(m.cutText, false);
        PangoRectangle logical;
        pango_layout_get_extents(m.cut, nullptr, &logical);
        double w = logical.width / kScale;
        double x = m.geo.x;
        if (m.alignment == TextAlignment::Center) x += (m.geo.width - w) / 2;
        else if (m.alignment == TextAlignment::Right) x += m.geo.width - w;
        Line line;
        line.range = {firstIndex, kind == LineBreakMode::TruncateTail ? m.cutKeptPrefixUnits : restLength};
        line.frame = Rect(x, m.geo.top + p.logical.y / kScale, w, logical.height / kScale);
        line.baseline = line.frame.y() + pango_layout_get_baseline(m.cut) / kScale;
        line.truncated = true;
        lines_.push_back(line);
        height = line.frame.maxY() - m.geo.top;
        width = std::max(width, line.frame.maxX());
        truncated_ = true;
    }
    if (!lines_.empty()) size_ = {width, m.geo.top + height + m.geo.bottom};
}

TextLayout::~TextLayout() = default;

Size TextLayout::sizeThatFits() const { return {std::ceil(size_.width - 1e-9), std::ceil(size_.height - 1e-9)}; }

std::string TextLayout::visibleText() const {
    std::string out;
    const std::string& s = impl_->text.string();
    for (const auto& line : lines_) {
        if (line.truncated) out += impl_->cutText.string();
        else out += utf16::substring(s, line.range);
    }
    return out;
}

size_t TextLayout::characterIndexAtPoint(Point p) const {
    const Impl& m = *impl_;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (p.y < line.frame.minY() || p.y >= line.frame.maxY()) continue;
        if (p.x < line.frame.minX() || p.x > line.frame.maxX()) return kTextNotFound;
        int index = 0, trailing = 0;
        if (line.truncated) {
            pango_layout_xy_to_index(m.cut, int((p.x - line.frame.x()) * kScale), int((p.y - line.frame.y()) * kScale),
                                     &index, &trailing);
            size_t unit = utf16::indexOfByte(m.cutText.string(), size_t(index));
            // Inside the kept start of a tail cut the characters are the text's own; the token hides the rest.
            if (unit < m.cutKeptPrefixUnits) return m.cutFirstIndex + unit;
            return kTextNotFound;
        }
        const Impl::Block& block = m.blocks[m.shown[i].block];
        pango_layout_xy_to_index(block.layout, int((p.x - m.geo.x - block.x) * kScale),
                                 int((p.y - m.geo.top) * kScale) - block.y, &index, &trailing);
        return utf16::indexOfByte(m.text.string(), block.byte + size_t(index));
    }
    return kTextNotFound;
}

std::vector<Rect> TextLayout::rectsForRange(TextRange range) const {
    const Impl& m = *impl_;
    std::vector<Rect> out;
    // Lines come in text order: their byte offsets are found in one walk of the text.
    TextLayoutUnitCursor bytes(m.text.string());
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        size_t a = std::max(range.location, line.range.location), b = std::min(range.end(), line.range.end());
        if (b <= a) continue;
        PangoLayoutLine* pl = nullptr;
        size_t startByte = 0, endByte = 0;
        double x0 = 0;
        if (line.truncated) {
            // Only the kept start of a tail cut shows the text's own characters.
            const std::string& cs = m.cutText.string();
            size_t from = a - line.range.location, to = b - line.range.location;
            if (from >= m.cutKeptPrefixUnits) continue;
            to = std::min(to, m.cutKeptPrefixUnits);
            pl = pango_layout_get_line_readonly(m.cut, 0);
            startByte = utf16::byteOffset(cs, from);
            endByte = utf16::byteOffset(cs, to);
            x0 = line.frame.x();
        } else {
            pl = m.shown[i].line;
            const Impl::Block& block = m.blocks[m.shown[i].block];
            startByte = bytes.byteOffset(a) - block.byte;
            endByte = bytes.byteOffset(b) - block.byte;
            x0 = m.wrapped ? m.geo.x + block.x : line.frame.x();
        }
        if (!pl) continue;
        int* ranges = nullptr;
        int n = 0;
        // Ranges are measured from the layout's left edge (alignment included).
        pango_layout_line_get_x_ranges(pl, int(startByte), int(endByte), &ranges, &n);
        for (int k = 0; k < n; ++k) {
            double left = ranges[2 * k] / kScale, right = ranges[2 * k + 1] / kScale;
            out.push_back(Rect(x0 + left, line.frame.y(), right - left, line.frame.height()));
        }
        g_free(ranges);
    }
    return out;
}

void TextLayout::draw(cairo_t* cr, Point origin) const {
    const Impl& m = *impl_;
    if (!cr || m.blocks.empty()) return;
    cairo_save(cr);
    const Color& c = m.options.defaultColor;
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.truncated) {
            cairo_move_to(cr, origin.x + line.frame.x(), origin.y + line.baseline);
            pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(m.cut, 0));
            continue;
        }
        PangoLayoutLine* pl = m.shown[i].line;
        PangoRectangle own;
        pango_layout_line_get_extents(pl, nullptr, &own);
        cairo_move_to(cr, origin.x + line.frame.x() - own.x / kScale, origin.y + line.baseline);
        pango_cairo_show_layout_line(cr, pl);
    }
    cairo_restore(cr);
}

Size measureText(const AttributedString& text, double width, int numberOfLines, std::optional<LineBreakMode> mode) {
    TextLayoutOptions o;
    o.width = width;
    o.numberOfLines = numberOfLines;
    o.lineBreakMode = mode;
    return TextLayout(text, o).sizeThatFits();
}

Size measureText(const std::string& text, const Font& font, double width, int numberOfLines,
                 std::optional<LineBreakMode> mode) {
    TextLayoutOptions o;
    o.width = width;
    o.numberOfLines = numberOfLines;
    o.lineBreakMode = mode;
    return TextLayout(text, font, o).sizeThatFits();
}

namespace {

// The UTF-16 indexes where Pango lets a caret stand, in order (0 and the end included).
std::vector<size_t> caretStops(std::string_view text) {
    std::vector<size_t> stops{0};
    if (text.empty()) return stops;
    const long chars = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
    std::vector<PangoLogAttr> attrs(static_cast<size_t>(chars) + 1);
    pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_from_string("en"), attrs.data(),
                        static_cast<int>(attrs.size()));
    size_t units = 0, byte = 0;
    for (long c = 0; c < chars; ++c) {
        size_t n = utf16::sequenceLength(static_cast<unsigned char>(text[byte]));
        units += n == 4 ? 2 : 1;
        byte += n;
        if (attrs[static_cast<size_t>(c) + 1].is_cursor_position) stops.push_back(units);
    }
    if (stops.back() != units) stops.push_back(units);
    return stops;
}

} // namespace

size_t previousCharacterBoundary(std::string_view text, size_t index) {
    auto stops = caretStops(text);
    size_t best = 0;
    for (size_t s : stops)
        if (s < index) best = s;
    return best;
}

size_t nextCharacterBoundary(std::string_view text, size_t index) {
    auto stops = caretStops(text);
    for (size_t s : stops)
        if (s > index) return s;
    return stops.back();
}

}  // namespace velkora::ui
