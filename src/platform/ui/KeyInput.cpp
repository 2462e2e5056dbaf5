#include "platform/ui/KeyInput.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/CharacterBoundaries.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace velkora::ui {

namespace {

TextField* editingField(Responder* r) {
    auto* f = dynamic_cast<TextField*>(r);
    return f && f->isEditing() ? f : nullptr;
}

TextView* editingTextView(Responder* r) {
    auto* t = dynamic_cast<TextView*>(r);
    return t && t->isEditing() && t->isEditable() ? t : nullptr;
}

bool takesFocus(View& v) {
    if (auto* f = dynamic_cast<TextField*>(&v)) return f->isEnabled() && f->canBecomeFirstResponder();
    if (auto* t = dynamic_cast<TextView*>(&v)) return t->isEditable();
    return false;
}

void collectInputs(View& v, std::vector<View*>& out) {
    if (v.isHidden() || v.alpha() < 0.01 || !v.isUserInteractionEnabled()) return;
    if (takesFocus(v)) out.push_back(&v);
    for (auto& sub : v.subviews())
        collectInputs(*sub, out);
}

// UTF-16 index of the start of the line holding `index`, and of its end (before the line break).
size_t lineStart(const std::string& text, size_t index) {
    size_t byte = utf16::byteOffset(text, index);
    size_t nl = byte == 0 ? std::string::npos : text.rfind('\n', byte - 1);
    return nl == std::string::npos ? 0 : utf16::indexOfByte(text, nl + 1);
}

size_t lineEnd(const std::string& text, size_t index) {
    size_t nl = text.find('\n', utf16::byteOffset(text, index));
    return nl == std::string::npos ? utf16::length(text) : utf16::indexOfByte(text, nl);
}

// The caret one line up or down, at the same column where the line is long enough.
size_t lineMove(const std::string& text, size_t caret, bool down) {
    size_t start = lineStart(text, caret), column = caret - start;
    if (down) {
        size_t end = lineEnd(text, caret);
        if (end >= utf16::length(text)) return end;
        size_t next = end + 1;
        return std::min(next + column, lineEnd(text, next));
    }
    if (start == 0) return 0;
    size_t previous = lineStart(text, start - 1);
    return std::min(previous + column, start - 1);
}

bool fieldKey(TextField& f, Key key) {
    const std::string& text = f.text();
    size_t caret = f.caretPosition();
    switch (key) {
    case Key::Return:
        f.pressReturn();
        return true;
    case Key::Backspace:
        f.deleteBackward();
        return true;
    case Key::Delete:
        if (caret < utf16::length(text)) f.replaceRange({caret, nextCharacterBoundary(text, caret) - caret}, "");
        return true;
    case Key::Left:
        f.setCaretPosition(previousCharacterBoundary(text, caret));
        return true;
    case Key::Right:
        f.setCaretPosition(nextCharacterBoundary(text, caret));
        return true;
    case Key::Home:
    case Key::Up:
        f.setCaretPosition(0);
        return true;
    case Key::End:
    case Key::Down:
        f.setCaretPosition(utf16::length(text));
        return true;
    default:
        return false;
    }
}

bool textViewKey(TextView& t, Key key) {
    const std::string& text = t.text();
    TextRange sel = t.selectedRange();
    size_t caret = sel.location;
    switch (key) {
    case Key::Return:
        t.insertText("\n");
        return true;
    case Key::Backspace:
        t.deleteBackward();
        return true;
    case Key::Delete:
        if (sel.length > 0)
            t.replaceRange(sel, "");
        else if (caret < utf16::length(text))
            t.replaceRange({caret, nextCharacterBoundary(text, caret) - caret}, "");
        return true;
    case Key::Left:
        caret = sel.length > 0 ? sel.location : previousCharacterBoundary(text, caret);
        break;
    case Key::Right:
        caret = sel.length > 0 ? sel.end() : nextCharacterBoundary(text, caret);
        break;
    case Key::Up:
        caret = lineMove(text, caret, false);
        break;
    case Key::Down:
        caret = lineMove(text, sel.end(), true);
        break;
    case Key::Home:
        caret = lineStart(text, caret);
        break;
    case Key::End:
        caret = lineEnd(text, sel.end());
        break;
    default:
        return false;
    }
    t.setSelectedRange({caret, 0});
    return true;
}

struct KeyCommandEntry {
    std::weak_ptr<View> view;
    KeyCommands::DismissHandler dismiss;
    KeyCommands::BackHandler back;
};

std::map<const View*, KeyCommandEntry>& keyCommandEntries() {
    static auto* entries = new std::map<const View*, KeyCommandEntry>;
    return *entries;
}

// The entry of a view still alive; an entry left by a view that is gone (its address taken again) is dropped.
KeyCommandEntry* keyCommandEntryFor(const View& view) {
    auto& entries = keyCommandEntries();
    auto it = entries.find(&view);
    if (it == entries.end()) return nullptr;
    auto alive = it->second.view.lock();
    if (alive.get() != &view) {
        entries.erase(it);
        return nullptr;
    }
    return &it->second;
}

KeyCommandEntry& keyCommandEntryMade(View& view) {
    if (auto* e = keyCommandEntryFor(view)) return *e;
    // The entries of views that are gone go as new ones come.
    std::erase_if(keyCommandEntries(), [](const auto& entry) { return entry.second.view.expired(); });
    auto& e = keyCommandEntries()[&view];
    e.view = view.sharedView();
    return e;
}

// A platform dialog (alert, action sheet) closes by its own buttons: Escape its cancel button (the only
// button of one without), Return an alert's first other button (its cancel button when alone).
bool dismissPlatformDialog(View& v, bool confirm) {
    auto* dialog = dynamic_cast<DialogView*>(&v);
    if (!dialog || !dialog->isVisible()) return false;
    int index = dialog->cancelButtonIndex();
    if (!confirm && index < 0 && dialog->numberOfButtons() == 1) index = 0;
    if (confirm) {
        auto* alert = dynamic_cast<AlertView*>(dialog);
        index = !alert ? -1 : alert->firstOtherButtonIndex() >= 0 ? alert->firstOtherButtonIndex() : alert->cancelButtonIndex();
    }
    if (index < 0 || index >= dialog->numberOfButtons()) return false;
    dialog->tapButtonAtIndex(index);
    return true;
}

// Asks the views a person sees, front to back (the windows from the top, in each the later subviews
// before the earlier ones and before their superview), until one answers yes. Hidden views, and the
// on-screen keyboard's window, are not asked.
bool askFrontToBack(View& v, const std::function<bool(View&)>& ask) {
    if (v.isHidden() || v.alpha() < 0.01 || !v.isUserInteractionEnabled()) return false;
    auto keep = v.sharedView();
    auto subviews = v.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (askFrontToBack(**it, ask)) return true;
    return ask(v);
}

bool askWindowsFrontToBack(const std::function<bool(View&)>& ask) {
    auto windows = Application::instance().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->isHidden() || (*it)->windowLevel() >= KeyboardKeys::kWindowLevel) continue;
        if (askFrontToBack(**it, ask)) return true;
    }
    return false;
}

} // namespace

KeyInput& KeyInput::instance() {
    static KeyInput input;
    return input;
}

Responder* KeyInput::focusedInput() {
    Responder* r = Responder::currentFirstResponder();
    if (editingField(r)) return r;
    if (editingTextView(r)) return r;
    return nullptr;
}

bool KeyInput::moveFocus(bool forward) {
    auto* current = dynamic_cast<View*>(focusedInput());
    Window* window = current ? current->window() : Application::instance().keyWindow();
    if (!window) return false;
    auto keep = window->sharedView();
    std::vector<View*> inputs;
    collectInputs(*window, inputs);
    if (inputs.empty()) return false;
    // Reading order: rows from the top (a few points of slack for fields side by side), then left to right.
    std::stable_sort(inputs.begin(), inputs.end(), [window](View* a, View* b) {
        Rect ra = a->convertRectToView(a->bounds(), window), rb = b->convertRectToView(b->bounds(), window);
        if (std::fabs(ra.minY() - rb.minY()) > 4) return ra.minY() < rb.minY();
        return ra.minX() < rb.minX();
    });
    auto at = std::find(inputs.begin(), inputs.end(), current);
    size_t n = inputs.size();
    size_t next;
    if (at == inputs.end())
        next = forward ? 0 : n - 1;
    else {
        size_t i = static_cast<size_t>(at - inputs.begin());
        next = forward ? (i + 1) % n : (i + n - 1) % n;
    }
    if (inputs[next] == current) return false;
    auto target = inputs[next]->sharedView();
    return target->becomeFirstResponder();
}

std::string KeyInput::markedText() const {
    Responder* r = focusedInput();
    if (auto* f = editingField(r)) return f->markedText();
    if (auto* t = editingTextView(r)) return t->markedText();
    return {};
}

void KeyInput::setMarkedText(const std::string& text) {
    Responder* r = focusedInput();
    if (auto* f = editingField(r))
        f->setMarkedText(text);
    else if (auto* t = editingTextView(r))
        t->setMarkedText(text);
}

bool KeyInput::insertText(const std::string& text) {
    Responder* r = focusedInput();
    if (!r) return false;
    auto keep = r->weak_from_this().lock();
    setMarkedText("");
    if (text.empty()) return true;
    // Typed text may hold line breaks (a paste): in a field they are the return key, as on the device.
    if (auto* f = editingField(r)) {
        if (text == "\n" || text == "\r") return fieldKey(*f, Key::Return);
        return f->insertText(text);
    }
    if (auto* t = editingTextView(r)) return t->insertText(text);
    return false;
}

bool KeyInput::keyDown(Key key, unsigned modifiers) {
    Responder* r = focusedInput();
    auto keep = r ? r->weak_from_this().lock() : nullptr;
    // While an input method composes, the keys that end or edit a composition act on it, not the text.
    if (std::string marked = markedText(); !marked.empty()) {
        switch (key) {
        case Key::Return:
            return insertText(marked);
        case Key::Escape:
            setMarkedText("");
            return true;
        case Key::Backspace:
            setMarkedText(
                marked.substr(0, utf16::byteOffset(marked, previousCharacterBoundary(marked, utf16::length(marked)))));
            return true;
        default:
            insertText(marked);
            break;
        }
        r = focusedInput();
    }
    if (key == Key::Tab) return moveFocus((modifiers & KeyModifierShift) == 0);
    // Escape, Alt+Left and a Backspace with nothing to delete from close the dialog in front, else go
    // back a step; Return closes the dialog in front by its default button before it reaches a field.
    const bool editing = editingField(r) || editingTextView(r);
    const bool altLeft = key == Key::Left && (modifiers & KeyModifierAlt);
    const bool back = key == Key::Escape || altLeft || (key == Key::Backspace && !editing);
    if (back || key == Key::Return) {
        const bool confirm = key == Key::Return;
        if (askWindowsFrontToBack([confirm](View& v) {
                return dismissPlatformDialog(v, confirm) || KeyCommands::dismiss(v, confirm);
            }))
            return true;
    }
    if (editing && !altLeft) {
        if (key == Key::Escape) {
            // The first Escape puts the keyboard away; the next goes back.
            r->resignFirstResponder();
            return true;
        }
        if (auto* f = editingField(r)) return fieldKey(*f, key);
        if (auto* t = editingTextView(r)) return textViewKey(*t, key);
    }
    if (back) return askWindowsFrontToBack([](View& v) { return KeyCommands::back(v); });
    return false;
}

// ---- Keys that close and go back

void KeyCommands::setDismissHandler(View& view, DismissHandler handler) {
    keyCommandEntryMade(view).dismiss = std::move(handler);
}

void KeyCommands::setBackHandler(View& view, BackHandler handler) { keyCommandEntryMade(view).back = std::move(handler); }

void KeyCommands::removeHandlers(const View& view) { keyCommandEntries().erase(&view); }

bool KeyCommands::dismiss(View& view, bool confirm) {
    auto* e = keyCommandEntryFor(view);
    if (!e || !e->dismiss) return false;
    auto handler = e->dismiss;  // the handler may remove itself
    return handler(confirm);
}

bool KeyCommands::back(View& view) {
    auto* e = keyCommandEntryFor(view);
    if (!e || !e->back) return false;
    auto handler = e->back;
    return handler();
}

} // namespace velkora::ui
