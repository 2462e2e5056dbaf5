// The rooms below the screens speak to the person through the shell's popups: a message with OK, or a
// question answered OK or Cancel. The shell says how they are drawn; until it has, nothing is shown and a
// question is answered Cancel at once, so whoever asked is never left waiting.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace velkora {

namespace ui {
class ActionSheet;
class ComposeSheetViewController;
class View;
} // namespace ui
class VelkoraDefaultOKPopupView;

class VelkoraPopups {
public:
    struct Popup {
        std::string title;
        std::string message;
        std::string okTitle;
        // Empty for a message with OK alone.
        std::string cancelTitle;
        // OK undoes or takes something away (its face says so); otherwise it is a positive answer.
        bool okDestroys = false;
        // The message wraps onto as many lines as it needs.
        bool messageWraps = false;
        // While it shows, touches outside the popup reach nothing else.
        bool holdsTouches = false;
        // The view of the screen that asked, when the popup is centred on another view: it goes with that
        // screen, answered Cancel, as whoever asked still waits for its one answer.
        ui::View* askedBy = nullptr;
    };
    // Called once: true for OK, false for Cancel, for a popup closed without a button (a rotation, a tap
    // outside) and for one that could not be shown.
    using Answer = std::function<void(bool ok)>;
    using Presenter = std::shared_ptr<VelkoraDefaultOKPopupView> (*)(ui::View* host, const Popup& popup, Answer answer);

    static void setPresenter(Presenter presenter);
    static Presenter presenter();
    // Shows the popup over `host` and gives it back; null when no presenter was set or there is no host,
    // and then the answer has been Cancel before this returns.
    static std::shared_ptr<VelkoraDefaultOKPopupView> show(ui::View* host, const Popup& popup, Answer answer = {});

    // Whatever is shown for a screen (a popup, a notice, a menu, a picker) belongs to the view it was shown
    // for, and goes when that view's screen goes: left over the screens after it, it would take their
    // touches, and its answer would act for a screen that is no longer there.
    // `withoutChoice`: the screen stays (another tab, its popover closed) and hears that nothing was chosen,
    // as after a tap outside; otherwise the screen is going and hears nothing.
    using Closer = std::function<void(bool withoutChoice)>;
    // `shown` is what shows: the entry lasts as long as it does, or until `forget`.
    static void belongToView(ui::View* owner, std::weak_ptr<const void> shown, Closer close);
    static void forget(const void* shown);
    // Closes what belongs to the view or to a view inside it, and anything whose view is gone.
    static void closeShownFor(const ui::View& view, bool withoutChoice);
    // How many shown things belong to the view or a view inside it.
    static size_t shownFor(const ui::View& view);
    // The menu, shown in the view and belonging to it. When the view's screen goes, the menu goes with no
    // choice made; `answerWhenGone`: its delegate outlives the screen and someone waits for its one answer,
    // so it hears Cancel (else it hears nothing).
    static void showSheetIn(const std::shared_ptr<ui::ActionSheet>& sheet, ui::View* view, bool answerWhenGone = false);
    // A form of the device's (a mail, a tweet) presented for the screen whose view is `owner`: it goes with
    // the screen, unanswered when the screen is going, as its Cancel when the screen stays.
    static void presentedFormBelongsTo(ui::View* owner, const std::shared_ptr<ui::ComposeSheetViewController>& form);

    VelkoraPopups() = delete;
};

} // namespace velkora
