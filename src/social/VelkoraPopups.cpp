#include "social/VelkoraPopups.h"

#include <atomic>

namespace velkora {

namespace {

std::atomic<VelkoraPopups::Presenter>& presenterSlot() {
    static std::atomic<VelkoraPopups::Presenter> slot{nullptr};
    return slot;
}

} // namespace

void VelkoraPopups::setPresenter(Presenter presenter) {
    presenterSlot().store(presenter);
}

VelkoraPopups::Presenter VelkoraPopups::presenter() {
    return presenterSlot().load();
}

std::shared_ptr<VelkoraDefaultOKPopupView> VelkoraPopups::show(ui::View* host, const Popup& popup, Answer answer) {
    auto presenter = presenterSlot().load();
    auto shown = presenter && host ? presenter(host, popup, answer) : nullptr;
    if (!shown && answer) answer(false);
    return shown;
}

} // namespace velkora
