/*
 * A scroll view that holds UTF-8 text and lets the user edit it while it is first responder and
 * editable. Selection ranges and caret positions count UTF-16 units, as `utf16::length` measures
 * them. `becomeFirstResponder` and `resignFirstResponder` consult the delegate, and the `did…`
 * hooks switch `editing_` on and off. Every edit (typing, deleting, replacing) goes through
 * `replaceRange`, which checks `editing_`, asks the delegate, changes the text, moves the caret,
 * resizes the content and notifies. The content size always comes from `sizeThatFits` at the
 * current bounds width.
 */
#include "platform/ui/TextView.h"

#include <algorithm>

#include "platform/ui/CharacterBoundaries.h"
#include "platform/ui/TextLayout.h"

namespace velkora::ui {

TextView::TextView(const Rect& frame) : ScrollView(frame) {
    setBackgroundColor(Color::whiteColor());
    setAlwaysBounceVertical(true);
}

void TextView::setText(std::string text) {
    text_ = std::move(text);
    // The caret goes to the end with an empty selection, counted in UTF-16 units: for a
    // five-letter ASCII string it becomes {5, 0}.
    selectedRange_ = {utf16::length(text_), 0};
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setFont(const Font& f) {
    font_ = f;
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setTextColor(Color c) {
    textColor_ = c;
    setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment a) {
    textAlignment_ = a;
    setNeedsDisplay();
}

void TextView::setEditable(bool e) {
    editable_ = e;
    // Going read-only while editing resigns through the normal path, so the delegate's
    // `textViewShouldEndEditing` is still consulted.
    if (!e && editing_) resignFirstResponder();
}

void TextView::setTextContainerInset(EdgeInsets i) {
    textContainerInset_ = i;
    updateContentSize();
}

void TextView::setSelectedRange(TextRange range) {
    // The range is clamped to the text first, so an out-of-range request and the range it clamps
    // to count as the same; no notification is sent when nothing changes.
    range = clampedTextRange(text_, range);
    if (range == selectedRange_) return;
    selectedRange_ = range;
    if (auto d = delegate()) d->textViewDidChangeSelection(*this);
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> d) {
    delegate_ = d;
    // The same delegate object is also handed to the scroll view, through a shared pointer taken
    // from it; if the delegate is already gone, the scroll view gets an empty one.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // The delegate is asked only for an editable view; a read-only view becomes first responder
    // without asking it.
    if (auto d = delegate(); d && editable_ && !d->textViewShouldBeginEditing(*this)) return false;
    return ScrollView::becomeFirstResponder();
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    // The delegate may veto only while editing; a non-editing first responder always resigns.
    if (auto d = delegate(); d && editing_ && !d->textViewShouldEndEditing(*this)) return false;
    return ScrollView::resignFirstResponder();
}

void TextView::didBecomeFirstResponder() {
    if (!editable_) return;
    // Holds a strong reference so the view stays alive while the delegate callback runs, even if
    // the delegate drops it.
    auto self = sharedView();
    editing_ = true;
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
}

void TextView::didResignFirstResponder() {
    if (!editing_) return;
    auto self = sharedView();
    editing_ = false;
    // Uncommitted marked text does not survive the end of editing.
    markedText_.clear();
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
}

bool TextView::replaceRange(TextRange range, const std::string& text) {
    if (!editing_) return false;
    // Clamped before the delegate sees it, so the delegate always gets a range that lies inside
    // the text.
    range = clampedTextRange(text_, range);
    auto self = sharedView();
    if (auto d = delegate(); d && !d->shouldChangeTextInRange(*this, range, text)) return false;
    replaceTextRange(text_, range, text);
    // The caret lands after the inserted text: replacing {2, 3} with "ab" leaves the caret at {4,
    // 0}.
    selectedRange_ = {range.location + utf16::length(text), 0};
    updateContentSize();
    // Typing at the end keeps the end, where the caret is, in view.
    if (selectedRange_.location >= utf16::length(text_)) scrollRangeToVisible(selectedRange_);
    setNeedsDisplay();
    // Change first, then selection, both after the text, size and scroll position are already
    // updated.
    if (auto d = delegate()) {
        d->textViewDidChange(*this);
        d->textViewDidChangeSelection(*this);
    }
    return true;
}

// Typing replaces the current selection, or inserts at the caret when the selection is empty.
bool TextView::insertText(const std::string& text) { return replaceRange(selectedRange_, text); }

bool TextView::deleteBackward() {
    TextRange r = selectedRange_;
    if (r.length == 0) {
        if (r.location == 0) return false;
        // With no selection, the span from the previous character boundary up to the caret is
        // removed; at the very start there is nothing to delete and false is returned.
        size_t start = previousCharacterBoundary(text_, r.location);
        r = {start, r.location - start};
    }
    return replaceRange(r, "");
}

void TextView::setMarkedText(std::string text) {
    // Outside editing, any marked text is forced to empty, which clears leftovers without
    // triggering a redraw when already empty.
    if (!editing_) text.clear();
    if (text == markedText_) return;
    markedText_ = std::move(text);
    setNeedsDisplay();
}

void TextView::scrollRangeToVisible(TextRange range) {
    // Lines are not tracked here: the end of the text is the only place a range is scrolled to.
    if (range.location + range.length >= utf16::length(text_))
        setContentOffset({contentOffset().x, maxContentOffset().y}, false);
}

Size TextView::sizeThatFits(Size size) const {
    double width = size.width > 0 ? size.width : bounds().width();
    // A width of zero or less uses the bounds width; the text is wrapped in what is left after
    // both insets and a further 10, never below 0: width 320 with insets of 8 wraps at 294.
    Size text = measureText(text_, font_, std::max(0.0, width - textContainerInset_.left - textContainerInset_.right - 10));
    // Empty text still gets one line's height plus the vertical insets.
    double height = std::max(text.height, font_.lineHeight()) + textContainerInset_.top + textContainerInset_.bottom;
    return {width, height};
}

// The content width follows the bounds; only the height comes from the text.
void TextView::updateContentSize() { setContentSize(sizeThatFits({bounds().width(), 0})); }

void TextView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // The bounds width may have changed in layout, so the content size is measured again.
    updateContentSize();
}

}  // namespace velkora::ui
