// What the alert and the action sheet share: a title, buttons by index with a cancel button, and a
// window of alert level of their own while they show.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace velkora::ui {

class ScrollView;
class Window;

class DialogView : public View {
public:
    DialogView();

    const std::string& title() const { return title_; }
    void setTitle(std::string t);

    // Answers the new button's index.
    int addButtonWithTitle(std::string title);
    int numberOfButtons() const { return int(buttonTitles_.size()); }
    // Empty for an index out of range.
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelButtonIndex_; }
    void setCancelButtonIndex(int index) { cancelButtonIndex_ = index; }
    // The answer the question leads to (Buy, Allow): in bold. None unless set.
    int preferredButtonIndex() const { return preferredButtonIndex_; }
    void setPreferredButtonIndex(int index) { preferredButtonIndex_ = index; }
    bool isVisible() const { return window_ != nullptr; }
    // The buttons as views, in index order (made when the dialog shows).
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }

    // What the dialog is about, on the screen under it: it stays lit while the rest of the screen dims,
    // so the person sees which of many the choices are for, wherever it moves while the dialog shows. Set
    // while shown, it takes effect at once; none (or one no longer on a window) dims the whole screen.
    void setSubject(std::weak_ptr<View> subject);
    std::shared_ptr<View> subject() const { return subject_.lock(); }
    // Where the screen is left undimmed now, in screen points; empty when all of it dims.
    Rect litRect() const;

    // A tap on a button: the delegate hears of the click, then the dialog goes away with that index.
    void tapButtonAtIndex(int index);
    // From code: the dialog goes away without a click.
    void dismissWithClickedButtonIndex(int index, bool animated);

protected:
    // Shows in its own window above everything, centred (or along the bottom for a sheet).
    void presentInOwnWindow(bool alongBottom);
    virtual void clicked(int /*index*/) {}
    virtual void willDismiss(int /*index*/) {}
    virtual void didDismiss(int /*index*/) {}
    virtual void willPresent() {}
    virtual void didPresent() {}
    std::shared_ptr<Label> messageLabel_;

private:
    void buildButtons();
    // Along the bottom, as a phone's sheet: the title and the choices in one rounded group, Cancel apart in
    // its own below a gap, in bold, so it never reads as one more choice.
    void buildSheetButtons();
    std::shared_ptr<Button> makeDialogButton(int index, const Rect& frame);
    void placeForPerson();
    void dimAroundSubject();
    void layOutSheet(double sheetWidth, double mostHeight);

    std::string title_;
    std::vector<std::string> buttonTitles_;
    int cancelButtonIndex_ = -1;
    int preferredButtonIndex_ = -1;
    std::shared_ptr<Label> titleLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::shared_ptr<Window> window_;
    bool alongBottom_ = false;
    foundation::NotificationObserver turnObserver_;
    std::shared_ptr<ScrollView> choicesGroup_;
    std::shared_ptr<View> cancelGroup_;
    std::vector<std::shared_ptr<View>> sheetHairlines_; // one per choice, empty where none stands above it
    std::weak_ptr<View> subject_;
    std::shared_ptr<View> dimView_;
};

}  // namespace velkora::ui
