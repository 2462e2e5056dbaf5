/*
 * Ties each shown thing to the view it was shown for, in a process-wide list of weak pointers to
 * both plus a closer. `closeShownFor` takes the matching entries out and then runs their closers.
 * `showSheetIn` and `presentedFormBelongsTo` register closers for action sheets and compose forms.
 * `show` goes through a presenter function pointer, and answers Cancel itself when there is none.
 */
#include "social/VelkoraPopups.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/ComposeSheet.h"
#include "platform/ui/View.h"

namespace velkora {

namespace {

// Atomic, so storing and loading the pointer never tear across threads; null until `setPresenter`.
std::atomic<VelkoraPopups::Presenter>& presenterSlot() {
    static std::atomic<VelkoraPopups::Presenter> slot{nullptr};
    return slot;
}

// Both pointers are weak, so the list keeps neither the view nor the shown thing alive.
struct Belonging {
    std::weak_ptr<ui::View> owner;
    std::weak_ptr<const void> shown;
    VelkoraPopups::Closer close;
};

std::vector<Belonging>& belongings() {
    static std::vector<Belonging> all;
    return all;
}

bool within(const Belonging& b, const ui::View& view) {
    auto owner = b.owner.lock();
    return owner && owner->isDescendantOfView(&view);
}

} // namespace

// Any earlier entry for the same shown thing is dropped first, so it has at most one closer. A
// null owner, an expired shown thing or an empty closer registers nothing.
void VelkoraPopups::belongToView(ui::View* owner, std::weak_ptr<const void> shown, Closer close) {
    if (!owner || shown.expired() || !close) return;
    auto key = shown.lock().get();
    forget(key);
    belongings().push_back({owner->sharedView(), std::move(shown), std::move(close)});
}

// Also sweeps out every entry whose shown thing has already gone.
void VelkoraPopups::forget(const void* shown) {
    std::erase_if(belongings(), [&](const Belonging& b) {
        auto s = b.shown.lock();
        return !s || s.get() == shown;
    });
}

void VelkoraPopups::closeShownFor(const ui::View& view, bool withoutChoice) {
    // Taken out first: a closer may show or close something else, which changes the list.
    std::vector<Belonging> going;
    std::erase_if(belongings(), [&](Belonging& b) {
        if (b.shown.expired()) return true;
        // An entry whose owner view is gone is closed whatever view was passed.
        const bool orphan = b.owner.expired();
        if (!orphan && !within(b, view)) return false;
        going.push_back(std::move(b));
        return true;
    });
    for (auto& b : going)
        if (auto keep = b.shown.lock()) b.close(withoutChoice && !b.owner.expired());
}

// Expired entries are not counted, but they stay in the list.
size_t VelkoraPopups::shownFor(const ui::View& view) {
    return static_cast<size_t>(std::count_if(belongings().begin(), belongings().end(), [&](const Belonging& b) {
        return !b.shown.expired() && within(b, view);
    }));
}

void VelkoraPopups::showSheetIn(const std::shared_ptr<ui::ActionSheet>& sheet, ui::View* view, bool answerWhenGone) {
    if (!sheet) return;
    sheet->showInView(view);
    // `showInView` may fail to show the sheet; then nothing is registered.
    if (!sheet->isVisible()) return;
    std::weak_ptr<ui::ActionSheet> weak = sheet;
    belongToView(view, std::weak_ptr<const void>(sheet), [weak, answerWhenGone](bool withoutChoice) {
        auto s = weak.lock();
        if (!s || !s->isVisible()) return;
        // No choice made: the same as Cancel for whoever still waits for the answer.
        if (withoutChoice || answerWhenGone) s->tapButtonAtIndex(s->cancelButtonIndex());
        // If the Cancel tap already closed the sheet, stop. Otherwise the delegate is cleared so
        // the dismissal cannot give a second answer.
        if (!s->isVisible()) return;
        s->setDelegate({});
        s->dismissWithClickedButtonIndex(s->cancelButtonIndex(), false);
    });
}

void VelkoraPopups::presentedFormBelongsTo(ui::View* owner, const std::shared_ptr<ui::ComposeSheetViewController>& form) {
    // A form not yet presented is not registered.
    if (!form || !form->presentingViewController()) return;
    std::weak_ptr<ui::ComposeSheetViewController> weak = form;
    belongToView(owner, std::weak_ptr<const void>(form), [weak](bool withoutChoice) {
        auto f = weak.lock();
        if (!f) return;
        if (withoutChoice) f->tapCancel();
        // Skips the dismissal when Cancel has already started one.
        if (f->presentingViewController() && !f->isBeingDismissed()) f->dismissViewController(false);
    });
}

void VelkoraPopups::setPresenter(Presenter presenter) {
    presenterSlot().store(presenter);
}

VelkoraPopups::Presenter VelkoraPopups::presenter() {
    return presenterSlot().load();
}

std::shared_ptr<VelkoraDefaultOKPopupView> VelkoraPopups::show(ui::View* host, const Popup& popup, Answer answer) {
    auto presenter = presenterSlot().load();
    // The presenter runs only with a host; otherwise the answer gets false once, before returning
    // null.
    auto shown = presenter && host ? presenter(host, popup, answer) : nullptr;
    if (!shown && answer) answer(false);
    return shown;
}

} // namespace velkora
