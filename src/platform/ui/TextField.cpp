/*
 * Implements a single-line text field whose text is stored as UTF-8, while ranges and the caret
 * are counted in UTF-16 units. Around the text it handles the caret, marked text, optional left
 * and right views and an inset that depends on the border. The first-responder calls ask the
 * delegate first, then set the editing flag, tell the delegate and send the editing events. Each
 * text change made while editing goes through replaceRange, which clamps the range, lets the
 * delegate refuse, edits the string and moves the caret.
 */
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/CharacterBoundaries.h"
#include "platform/ui/TextLayout.h"

namespace velkora::ui {

// Pulls a UTF-16 range inside the text: the start is capped at the length and the length at what
// remains. On a 5-unit text, {7, 3} becomes {5, 0} and {3, 10} becomes {3, 2}.
TextRange clampedTextRange(const std::string& text, TextRange range) {
    size_t length = utf16::length(text);
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    return range;
}

// The clamped UTF-16 bounds become byte offsets before the replace, so the edit covers exactly the
// UTF-8 bytes of those units.
void replaceTextRange(std::string& text, TextRange range, const std::string& replacement) {
    range = clampedTextRange(text, range);
    size_t a = utf16::byteOffset(text, range.location);
    size_t b = utf16::byteOffset(text, range.location + range.length);
    text.replace(a, b - a, replacement);
}

TextField::TextField(const Rect& frame) : Control(frame) {
    setOpaque(false);
    setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

void TextField::setText(std::string text) {
    text_ = std::move(text);
    // With no stored caret, the caret reads as the end of the new text.
    caret_.reset();
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string p) {
    placeholder_ = std::move(p);
    setNeedsDisplay();
}

void TextField::setFont(const Font& f) {
    font_ = f;
    setNeedsDisplay();
}

void TextField::setTextColor(Color c) {
    textColor_ = c;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment a) {
    textAlignment_ = a;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle s) {
    borderStyle_ = s;
    setNeedsDisplay();
}

void TextField::setBackground(std::shared_ptr<Image> image) {
    background_ = std::move(image);
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool s) {
    traits_.secureTextEntry = s;
    setNeedsDisplay();
}

void TextField::setLeftView(ViewPtr v) {
    // The old view leaves at once; the new one is added only by layoutSubviews, when its mode
    // shows it.
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(v);
    setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode m) {
    leftViewMode_ = m;
    setNeedsLayout();
}

void TextField::setRightView(ViewPtr v) {
    if (rightView_) rightView_->removeFromSuperview();
    rightView_ = std::move(v);
    setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode m) {
    rightViewMode_ = m;
    setNeedsLayout();
}

// Any other mode hides the view.
bool TextField::modeShows(TextFieldViewMode mode, bool editing) {
    switch (mode) {
    case TextFieldViewMode::Always: return true;
    case TextFieldViewMode::WhileEditing: return editing;
    case TextFieldViewMode::UnlessEditing: return !editing;
    default: return false;
    }
}

bool TextField::isLeftViewShown() const { return leftView_ && modeShows(leftViewMode_, editing_); }
bool TextField::isRightViewShown() const { return rightView_ && modeShows(rightViewMode_, editing_); }

// Each side view keeps its own bounds size, sits against its edge of the field and is centred
// vertically.
Rect TextField::leftViewRectForBounds(const Rect& b) const {
    if (!leftView_) return {};
    Size s = leftView_->bounds().size;
    return {b.minX(), b.midY() - s.height / 2, s.width, s.height};
}

Rect TextField::rightViewRectForBounds(const Rect& b) const {
    if (!rightView_) return {};
    Size s = rightView_->bounds().size;
    return {b.maxX() - s.width, b.midY() - s.height / 2, s.width, s.height};
}

Rect TextField::textRectForBounds(const Rect& b) const {
    // A bordered field insets the text by 7 on each side, and a side view that is shown replaces
    // that inset with its own width. For example, a 20-wide left view in a 100-wide bordered field
    // leaves the text 73 wide, starting at x = 20.
    double inset = borderStyle_ == TextBorderStyle::None ? 0 : 7;
    double left = isLeftViewShown() ? leftViewRectForBounds(b).width() : inset;
    double right = isRightViewShown() ? rightViewRectForBounds(b).width() : inset;
    return {b.minX() + left, b.minY(), std::max(0.0, b.width() - left - right), b.height()};
}

Font TextField::fittingFont() const {
    // Shrinking applies only to text shown at rest: it is skipped while editing, for empty or
    // secure text, and when the option is off.
    if (!adjustsFontSizeToFitWidth_ || editing_ || text_.empty() || isSecureTextEntry()) return font_;
    const double width = textRectForBounds(bounds()).width();
    const double full = measureText(text_, font_, 0, 1).width;
    if (full <= width || full <= 0) return font_;
    // With no minimum set, the floor is 4 points, or the font's own size when that is smaller.
    const double minimum = minimumFontSize_ > 0 ? minimumFontSize_ : std::min(font_.pointSize(), 4.0);
    // Widths grow with the size: step down half a point at a time until it fits.
    double size = std::floor(font_.pointSize() * width / full * 2) / 2;
    while (size > minimum && measureText(text_, font_.withSize(size), 0, 1).width > width) size -= 0.5;
    // The result never goes below the minimum, even if the text still overflows there.
    return font_.withSize(std::max(size, minimum));
}

void TextField::layoutSubviews() {
    Control::layoutSubviews();
    // Adds and frames a view that is shown; removes a hidden one only when it is still this
    // field's subview.
    auto place = [this](const ViewPtr& v, bool shown, const Rect& r) {
        if (!v) return;
        if (!shown) {
            if (v->superview() == this) v->removeFromSuperview();
            return;
        }
        if (v->superview() != this) addSubview(v);
        v->setFrame(r);
    };
    place(leftView_, isLeftViewShown(), leftViewRectForBounds(bounds()));
    place(rightView_, isRightViewShown(), rightViewRectForBounds(bounds()));
}

Size TextField::sizeThatFits(Size) const {
    // Measures the placeholder when the text is empty. The 14 covers the 7-point inset on both
    // sides of a bordered field, and the height is at least one line.
    Size s = measureText(text_.empty() ? placeholder_ : text_, font_, 0, 1);
    return {s.width + (borderStyle_ == TextBorderStyle::None ? 0 : 14), std::max(s.height, font_.lineHeight())};
}

std::string TextField::dumpText() const {
    // Secure text is dumped as one bullet per UTF-16 unit, so its characters are not shown.
    if (traits_.secureTextEntry) {
        std::string dots;
        for (size_t i = 0, n = utf16::length(text_); i < n; ++i) dots += "\u2022";
        return dots;
    }
    return text_;
}

bool TextField::canBecomeFirstResponder() const { return isEnabled() && isUserInteractionEnabled(); }

bool TextField::becomeFirstResponder() {
    // A field that is already first responder answers true without asking the delegate again.
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    return Control::becomeFirstResponder();
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
    return Control::resignFirstResponder();
}

void TextField::didBecomeFirstResponder() {
    auto self = sharedView();
    editing_ = true;
    // With clearsOnBeginEditing, the old text is dropped as editing starts, before the delegate is
    // told.
    if (clearsOnBeginEditing_) text_.clear();
    setNeedsLayout();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
}

void TextField::didResignFirstResponder() {
    auto self = sharedView();
    editing_ = false;
    // Marked text that was never committed is dropped when editing ends.
    markedText_.clear();
    setNeedsLayout();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
}

bool TextField::replaceRange(TextRange range, const std::string& replacement) {
    // Outside editing, no change is made and the call answers false.
    if (!editing_) return false;
    range = clampedTextRange(text_, range);
    auto self = sharedView();
    // The delegate sees the clamped range, the same range that is then replaced.
    if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, replacement)) return false;
    replaceTextRange(text_, range, replacement);
    // A caret that was moved stays after what was typed; one at the end stays at the end.
    if (caret_) caret_ = range.location + utf16::length(replacement);
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    return true;
}

// Typing inserts at the caret with an empty range, so nothing is overwritten.
bool TextField::insertText(const std::string& text) { return replaceRange({caretPosition(), 0}, text); }

bool TextField::deleteBackward() {
    size_t caret = caretPosition();
    if (caret == 0) return false;
    // Deletes from the previous character boundary up to the caret, rather than a single UTF-16
    // unit.
    size_t start = previousCharacterBoundary(text_, caret);
    return replaceRange({start, caret - start}, "");
}

size_t TextField::caretPosition() const {
    size_t length = utf16::length(text_);
    // A stored caret past the end, as after the text shrinks, reads as the end.
    return caret_ ? std::min(*caret_, length) : length;
}

// A position at or past the end stores no caret, so the caret follows the end as text is added.
void TextField::setCaretPosition(size_t position) {
    // Never inside a character: back to its start.
    if (position >= utf16::length(text_)) caret_.reset();
    else caret_ = utf16::indexOfByte(text_, utf16::byteOffset(text_, position));
    setNeedsDisplay();
}

void TextField::setMarkedText(std::string text) {
    // Outside editing, marked text is cleared instead of set; an unchanged value returns without a
    // redraw.
    if (!editing_) text.clear();
    if (text == markedText_) return;
    markedText_ = std::move(text);
    setNeedsDisplay();
}

bool TextField::clearText() {
    // The delegate may refuse the clear; the changed event goes out only while editing.
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return false;
    auto self = sharedView();
    text_.clear();
    setNeedsDisplay();
    if (editing_) sendActionsForControlEvents(ControlEventEditingChanged);
    return true;
}

bool TextField::pressReturn() {
    auto self = sharedView();
    bool answer = true;
    // Without a delegate, return counts as accepted and the did-end-on-exit event is sent.
    if (auto d = delegate()) answer = d->textFieldShouldReturn(*this);
    if (answer) sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    return answer;
}

}  // namespace velkora::ui
