// The form every composer of the platform is drawn as (the mail sheet, the tweet sheet, the feed
// dialog): a bar with a cancel button, the sheet's title and its action button; one row per field
// ("To:", "Subject:"); then the body's text. A person (or a test driving it) taps cancel or the action.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ViewController.h"

namespace velkora::ui {

class Button;
class Control;
class Image;
class ImageView;
class Label;
class TextField;

// Where a sheet the device presents over the whole screen starts its bar: under the status bar, which is
// drawn over the screen's top, so the bar's title and buttons are never covered by it.
double presentedSheetBarTop();

class ComposeSheetViewController : public ViewController {
public:
    const char* className() const override { return "ComposeSheetViewController"; }

    void loadView() override;

    // The bar's buttons, as a tap on them would press them.
    void tapCancel();
    void tapAction();
    const std::shared_ptr<Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<Button>& actionButton() const { return actionButton_; }
    // The text shown in the body (what the sheet holds now).
    std::string shownBody() const;
    // The line under the body (a tweet's characters left); empty when none shows.
    std::string shownFootnote() const;
    // The picture drawn under the body; null when none is.
    const std::shared_ptr<ImageView>& pictureView() const { return picture_; }
    // The text input of the row the person types into; null when the sheet has none.
    const std::shared_ptr<TextField>& editableField() const { return editable_; }

protected:
    ComposeSheetViewController(std::string sheetTitle, std::string actionTitle)
        : sheetTitle_(std::move(sheetTitle)), actionTitle_(std::move(actionTitle)) {}

    // The rows to show: label and value.
    virtual std::vector<std::pair<std::string, std::string>> formFields() const = 0;
    virtual std::string formBody() const = 0;
    // A line under the body ("117" characters left, the attachments); empty for none.
    virtual std::string formFootnote() const { return {}; }
    // A picture the sheet sends along, drawn under the body; null for none (or not yet come).
    virtual std::shared_ptr<Image> formPicture() const { return nullptr; }
    virtual void cancelTapped() = 0;
    virtual void actionTapped() = 0;
    // The row the person types into ("To:" of a mail), -1 for none; told each change of its text.
    virtual int editableFieldIndex() const { return -1; }
    virtual void editableFieldChanged(const std::string& /*text*/) {}

    // Shows the current fields again, once the view is loaded.
    void refreshForm();
    // After the answer was handed over: a sheet whoever asked did not take down (it went while the sheet
    // showed) goes by itself, rather than stay over the screens with buttons that do nothing.
    void goIfLeftUp();
    void setActionEnabled(bool enabled);

private:
    void cancelPressed(Control*) { cancelTapped(); }
    void actionPressed(Control*) { actionTapped(); }

    std::string sheetTitle_, actionTitle_;
    std::shared_ptr<Button> cancelButton_, actionButton_;
    std::shared_ptr<View> rows_;
    double barBottom_ = 0; // the status band and the bar above the form
    std::shared_ptr<Label> body_;
    std::shared_ptr<Label> footnote_;
    std::shared_ptr<ImageView> picture_;
    std::shared_ptr<TextField> editable_;
    bool actionEnabled_ = true;
};

} // namespace velkora::ui
