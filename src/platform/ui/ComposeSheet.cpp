/*
 * Draws the full-screen compose form that subclasses fill through the virtual formFields,
 * formBody, formFootnote and formPicture: a tinted bar with cancel, title and action, one row per
 * field, then the body text, an optional picture and a footnote. loadView builds every view once
 * and ends by calling refreshForm. refreshForm rebuilds the rows and places everything below them
 * from barBottom_, so it must run after loadView; before the view loads it does nothing. The
 * editable text field is the one row view that survives a refresh, so typing in it is not
 * interrupted. tapCancel and tapAction load the view first, then fire the same events a real tap
 * would.
 */
#include "platform/ui/ComposeSheet.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TextField.h"

namespace velkora::ui {

namespace {

// The bar's height below the status band, and the least height of a field row; a row grows past
// kRowHeight when its value wraps.
constexpr double kBarHeight = 44;
constexpr double kRowHeight = 40;
const Color kBarColor = Color::fromHex("#F2F2F5");
const Color kLineColor = Color::fromHex("#C8C7CC");
const Color kTint = Color::fromHex("#1E6FD9");
// The fields' names and the footnote: a grey that still reads on the white form (5.2:1).
const Color kComposeSheetSecondaryText = Color::fromHex("#6D6D72");

// A half-unit hairline across the whole width at y; callers pass a bottom edge minus 0.5 so the
// line sits inside the view above it.
std::shared_ptr<View> line(double y, double width) {
    auto v = View::create({0, y, width, 0.5});
    v->setBackgroundColor(kLineColor);
    return v;
}

// Tinted title that turns to the line colour when disabled; only the action button is bold.
std::shared_ptr<Button> barButton(const std::string& title, const Rect& frame, bool bold) {
    auto b = Button::create(ButtonType::Custom, frame);
    b->setTitle(title);
    b->setTitleColor(kTint);
    b->setTitleColor(kLineColor, ControlStateDisabled);
    b->titleLabel()->setFont(bold ? Font::boldSystemFont(16) : Font::systemFont(16));
    return b;
}

} // namespace

// Worked example: a 320×20 status frame and a sideways 20×320 one both give 20.
double presentedSheetBarTop() {
    const Rect status = Application::instance().statusBarFrame();
    // On its side the status bar is a strip along an edge: its thickness is its shorter side.
    return std::min(status.width(), status.height());
}

void ComposeSheetViewController::loadView() {
    Rect screen = Screen::main().bounds();
    auto root = View::create(screen);
    root->setBackgroundColor(Color::whiteColor());
    double width = screen.size.width;

    // The bar's colour runs up under the status bar; its texts and buttons start below it.
    const double top = presentedSheetBarTop();
    // barBottom_ counts the status band plus the bar (top 20 gives 64); refreshForm places the
    // rows and body from it.
    barBottom_ = top + kBarHeight;
    auto bar = View::create({0, 0, width, barBottom_});
    bar->setBackgroundColor(kBarColor);
    // The title leaves 80 on each side, room for the 72-wide buttons at x 4 and width − 76.
    auto title = Label::create({80, top, width - 160, kBarHeight});
    title->setText(sheetTitle_);
    title->setFont(Font::boldSystemFont(17));
    title->setTextAlignment(TextAlignment::Center);
    bar->addSubview(title);
    cancelButton_ = barButton("Cancel", {4, top, 72, kBarHeight}, false);
    actionButton_ = barButton(actionTitle_, {width - 76, top, 72, kBarHeight}, true);
    // Applies a setActionEnabled call made before the view existed, which only stored
    // actionEnabled_.
    actionButton_->setEnabled(actionEnabled_);
    auto self = std::static_pointer_cast<ComposeSheetViewController>(shared_from_this());
    cancelButton_->addTarget(self, &ComposeSheetViewController::cancelPressed, ControlEventTouchUpInside);
    actionButton_->addTarget(self, &ComposeSheetViewController::actionPressed, ControlEventTouchUpInside);
    bar->addSubview(cancelButton_);
    bar->addSubview(actionButton_);
    bar->addSubview(line(barBottom_ - 0.5, width));
    root->addSubview(bar);

    // Zero height for now; refreshForm sizes it to the rows it adds.
    rows_ = View::create({0, barBottom_, width, 0});
    root->addSubview(rows_);
    // 200 is provisional; refreshForm sets the real frame from the measured text.
    body_ = Label::create({12, barBottom_, width - 24, 200});
    body_->setFont(Font::systemFont(15));
    body_->setNumberOfLines(0);
    body_->setLineBreakMode(LineBreakMode::WordWrap);
    root->addSubview(body_);
    // Stays hidden until formPicture returns an image.
    picture_ = ImageView::create(Rect{12, 0, width - 24, 0});
    picture_->setContentMode(ContentMode::ScaleAspectFit);
    picture_->setHidden(true);
    root->addSubview(picture_);
    footnote_ = Label::create({12, 0, width - 24, 24});
    footnote_->setFont(Font::systemFont(13));
    footnote_->setTextColor(kComposeSheetSecondaryText);
    root->addSubview(footnote_);
    setView(root);
    refreshForm();
}

void ComposeSheetViewController::refreshForm() {
    if (!isViewLoaded()) return;
    double width = view()->bounds().size.width;
    // Iterates over a copy because removing views changes the live subview list; editable_ is
    // skipped so a field being typed in keeps its place and text.
    for (const auto& sub : std::vector<ViewPtr>(rows_->subviews()))
        if (sub != editable_) sub->removeFromSuperview();
    double y = 0;
    const auto fields = formFields();
    // The names' column as wide as its widest name, so the values keep all the room there is; a value
    // longer than a line (two addresses, a long sender) goes on over more lines, never cut.
    double nameWidth = 0;
    // Worked example: if "Subject:" measures 56 and is the widest name, valueX = 12 + 56 + 10 = 78
    // for every row.
    for (const auto& field : fields) {
        auto probe = Label::create({0, 0, width, kRowHeight});
        probe->setText(field.first);
        probe->setFont(Font::systemFont(15));
        nameWidth = std::max(nameWidth, std::ceil(measureLabel(*probe, {width, kRowHeight}).width));
    }
    const double valueX = 12 + nameWidth + 10;
    int index = 0;
    const int editableIndex = editableFieldIndex();
    // Read once before the loop, because moving the field between rows below must not change the
    // decision.
    const bool typing = editable_ && editable_->isFirstResponder();
    for (const auto& [name, value] : fields) {
        auto shown = Label::create({valueX, y, width - valueX - 12, kRowHeight});
        shown->setText(value);
        shown->setFont(Font::systemFont(15));
        shown->setNumberOfLines(0);
        shown->setLineBreakMode(LineBreakMode::WordWrap);
        const double valueHeight = measureLabel(*shown, {width - valueX - 12, 1000}).height;
        // Eleven above and below the text, never under 40: an 18-high line gives 40, a 54-high
        // wrap gives 76.
        const double rowHeight = std::max(kRowHeight, std::ceil(valueHeight) + 22);
        shown->setFrame({valueX, y, width - valueX - 12, rowHeight});
        auto label = Label::create({12, y, nameWidth, kRowHeight});
        label->setText(name);
        label->setTextColor(kComposeSheetSecondaryText);
        label->setFont(Font::systemFont(15));
        rows_->addSubview(label);
        // The row the person fills, while it is empty or being typed in, takes typing, as a device's mail
        // composer does; the field outlives a refresh so typing is never cut short.
        if (index++ == editableIndex && (value.empty() || typing)) {
            // The field is made once and captures the controller weakly, so the field the
            // controller holds does not keep the controller alive.
            if (!editable_) {
                editable_ = TextField::create({valueX, y, width - valueX - 12, kRowHeight});
                editable_->setFont(Font::systemFont(15));
                editable_->setKeyboardType(KeyboardType::EmailAddress);
                std::weak_ptr<ComposeSheetViewController> weak =
                    std::static_pointer_cast<ComposeSheetViewController>(shared_from_this());
                editable_->addAction(
                    [weak](Control* c) {
                        auto self = weak.lock();
                        // Only a TextField sender reaches editableFieldChanged, and only while the
                        // controller still exists.
                        if (auto* field = dynamic_cast<TextField*>(c); self && field)
                            self->editableFieldChanged(field->text());
                    },
                    ControlEventEditingChanged, "composeFieldChanged");
            }
            editable_->setFrame({valueX, y, width - valueX - 12, kRowHeight});
            // While the person types, the field keeps what they typed even if the subclass's value
            // lags behind.
            if (!typing) editable_->setText(value);
            rows_->addSubview(editable_);
        } else {
            // index was already advanced, so index − 1 is this row: when the editable row now has
            // a value and no one is typing, the field leaves and a plain label shows instead.
            if (editable_ && index - 1 == editableIndex) editable_->removeFromSuperview();
            rows_->addSubview(shown);
        }
        y += rowHeight;
        rows_->addSubview(line(y - 0.5, width));
    }
    rows_->setFrame({0, barBottom_, width, y});
    // The body sits 4 below the rows, and its frame starts 8 lower again.
    double bodyTop = barBottom_ + y + 4;
    double bottom = view()->bounds().size.height;
    std::string note = formFootnote();
    // The footnote takes 28 only when there is text to show.
    double noteHeight = note.empty() ? 0 : 28;
    // The text from the top of its area, as far as it goes.
    body_->setText(formBody());
    // Worked example: bottom 480, bodyTop 108 and a note give 480 − 108 − 28 − 8 = 336; the body
    // is never taller than that.
    double available = std::max(0.0, bottom - bodyTop - noteHeight - 8);
    double needed = measureLabel(*body_, {width - 24, available}).height;
    body_->setFrame({12, bodyTop + 8, width - 24, std::min(available, std::ceil(needed))});
    // The picture under the text, as wide as the text at most and no taller than it needs.
    auto picture = formPicture();
    picture_->setImage(picture);
    picture_->setHidden(!picture);
    // A zero-sized image would divide by zero in the scale, so it keeps its old frame.
    if (picture && picture->size().width > 0 && picture->size().height > 0) {
        const double top = body_->frame().maxY() + 12;
        const double room = std::max(0.0, bottom - noteHeight - 8 - top);
        const Size natural = picture->size();
        // The tighter of two fits, width − 24 across and at most 180 (or less room) high: a
        // 600×400 image on a 320 screen gives min(0.493, 0.45) = 0.45, so 270×180.
        const double scale = std::min((width - 24) / natural.width, std::min(room, 180.0) / natural.height);
        const Size shown{std::floor(natural.width * scale), std::floor(natural.height * scale)};
        picture_->setFrame({12, top, shown.width, shown.height});
    }
    footnote_->setText(note);
    footnote_->setHidden(note.empty());
    // Pinned 4 above the bottom; zero height and hidden when there is no note.
    footnote_->setFrame({12, bottom - noteHeight - 4, width - 24, noteHeight});
}

// Stored as well so that a later loadView applies it.
void ComposeSheetViewController::setActionEnabled(bool enabled) {
    actionEnabled_ = enabled;
    if (actionButton_) actionButton_->setEnabled(enabled);
}

void ComposeSheetViewController::goIfLeftUp() {
    // Only when something still presents the sheet and no dismissal is under way, so a caller that
    // dismissed it already is not dismissed twice.
    if (presentingViewController() && !isBeingDismissed()) dismissViewController(true);
}

void ComposeSheetViewController::tapCancel() {
    // Forces the view to load, so the buttons exist before their actions are sent.
    view();
    cancelButton_->sendActionsForControlEvents(ControlEventTouchUpInside);
}

void ComposeSheetViewController::tapAction() {
    view();
    // A disabled action button does nothing, as a real tap on it would.
    if (actionButton_->isEnabled()) actionButton_->sendActionsForControlEvents(ControlEventTouchUpInside);
}

std::string ComposeSheetViewController::shownBody() const {
    // Before loading, the subclass's body is returned directly.
    return body_ ? body_->text() : formBody();
}

std::string ComposeSheetViewController::shownFootnote() const {
    // Empty when the footnote is hidden or not yet built.
    return footnote_ && !footnote_->isHidden() ? footnote_->text() : std::string();
}

} // namespace velkora::ui
