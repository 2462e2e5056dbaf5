/*
 * Builds a table row's view: a content view filling the cell, an optional background, selected
 * background and accessory view, labels and an image created on first use, and a drawn chevron for
 * disclosure rows. Selection and highlight both end in setSelected, which works out whether the
 * cell is lit and then puts the selected background in or out. layoutSubviews first reserves room
 * on the right for the accessory and narrows the content view by that much. It then places the
 * image and labels inside the content view according to the style.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/GraphicsContext.h"

namespace velkora::ui {

namespace table_view_cell_detail {

// The chevron at a row's right edge that says the row opens another screen.
class DisclosureChevronView : public View {
public:
    static constexpr double kWidth = 9;
    static constexpr double kHeight = 14;
    DisclosureChevronView() : View(Rect(0, 0, kWidth, kHeight)) {
        setBackgroundColor(Color::clear());
        setUserInteractionEnabled(false);
    }
    const char* className() const override { return "TableViewCellDisclosureChevron"; }
    void drawRect(GraphicsContext& context, const Rect& /*rect*/) override {
        // Grey enough to be seen on a white row (3:1 and more), pale enough to stay behind the row's text.
        context.setStrokeColor(Color::fromHex("#8A8F99"));
        context.setLineWidth(2);
        context.setLineCap(LineCap::Round);
        context.setLineJoin(LineJoin::Round);
        context.beginPath();
        // The path runs from the top left to the middle of the right edge and back to the bottom
        // left; the 1.5 and 2 insets keep the 2-point rounded stroke inside the 9 by 14 bounds.
        context.moveTo({1.5, 1.5});
        context.lineTo({kWidth - 2, kHeight / 2});
        context.lineTo({1.5, kHeight - 1.5});
        context.strokePath();
    }
};

// Finds the chevron among the cell's direct subviews by its type, so the cell keeps no field for
// it; null until one is added.
std::shared_ptr<DisclosureChevronView> disclosureChevronOf(const View& cell) {
    for (const auto& v : cell.subviews())
        if (auto mark = std::dynamic_pointer_cast<DisclosureChevronView>(v)) return mark;
    return nullptr;
}

}  // namespace table_view_cell_detail

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    // The content view starts as the cell's whole bounds and follows the cell's size through its
    // autoresizing mask; layoutSubviews later narrows it for the accessory.
    contentView_ = View::create(bounds());
    contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(contentView_);
    setBackgroundColor(Color::whiteColor());
}

// Created on first access, so a cell that never asks has no label; setNeedsLayout lets the next
// layout pass give it a frame.
const std::shared_ptr<Label>& TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = Label::create();
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    // A Default-style cell has no detail label: every call answers null and nothing is created.
    if (style_ == TableViewCellStyle::Default) return nullptr;
    if (!detailTextLabel_) {
        detailTextLabel_ = Label::create();
        detailTextLabel_->setTextColor(Color::white(0.5));
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

const std::shared_ptr<ImageView>& TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = ImageView::create();
        contentView_->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

void TableViewCell::setBackgroundView(ViewPtr v) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    if (backgroundView_) insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(ViewPtr v) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(v);
    setNeedsLayout();
    // Applies the current state again so that a new view shows at once on a cell that is already
    // lit; otherwise it stays out of the view tree until setSelected lights the cell.
    if (selected_ || highlighted_) setSelected(selected_);
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType t) {
    accessoryType_ = t;
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(ViewPtr v) {
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(v);
    if (accessoryView_) addSubview(accessoryView_);
    setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool /*animated*/) {
    selected_ = selected;
    // Lit when selected or highlighted, unless the selection style is None; a highlighted cell
    // that is not selected is still lit.
    bool lit = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    // The selected background lies just above the background view, below the content.
    if (selectedBackgroundView_) {
        if (lit && selectedBackgroundView_->superview() != this) {
            selectedBackgroundView_->setFrame(bounds());
            insertSubviewBelow(selectedBackgroundView_, contentView_.get());
        } else if (!lit) {
            selectedBackgroundView_->removeFromSuperview();
        }
    }
    if (textLabel_) textLabel_->setHighlighted(lit);
    if (detailTextLabel_) detailTextLabel_->setHighlighted(lit);
    if (imageView_) imageView_->setHighlighted(lit);
    setNeedsDisplay();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
    highlighted_ = highlighted;
    // Highlight has no display of its own: setSelected runs again with the selected state
    // unchanged and works out the lit state from both flags.
    setSelected(selected_, animated);
}

void TableViewCell::setEditing(bool editing, bool /*animated*/) {
    editing_ = editing;
    // Leaving editing also drops any delete confirmation the cell was showing.
    if (!editing) showingDeleteConfirmation_ = false;
    setNeedsLayout();
}

void TableViewCell::layoutSubviews() {
    View::layoutSubviews();
    Rect b = bounds();
    double accessoryWidth = 0;
    if (accessoryView_) {
        Rect a = accessoryView_->frame();
        // A custom accessory takes its own width plus 10. For example, a 24-wide view reserves 34,
        // ends 10 in from the right edge and is centred vertically.
        accessoryWidth = a.width() + 10;
        accessoryView_->setFrame({b.maxX() - accessoryWidth, b.midY() - a.height() / 2, a.width(), a.height()});
    } else if (accessoryType_ != TableViewCellAccessoryType::None) {
        // An accessory type without a view reserves a fixed 33 points, whatever the type.
        accessoryWidth = 33;
    }
    // A row that opens another screen shows it with a chevron in the room kept for the accessory.
    auto chevron = table_view_cell_detail::disclosureChevronOf(*this);
    // A custom accessory view wins over the disclosure type, so no chevron shows then.
    const bool wantsChevron = !accessoryView_ && accessoryType_ == TableViewCellAccessoryType::DisclosureIndicator;
    if (wantsChevron && !chevron) {
        chevron = std::make_shared<table_view_cell_detail::DisclosureChevronView>();
        addSubview(chevron);
    }
    // An existing chevron is hidden rather than removed when it is not wanted, so a reused cell
    // can show it again without a new view.
    if (chevron) {
        chevron->setHidden(!wantsChevron);
        const double w = table_view_cell_detail::DisclosureChevronView::kWidth;
        const double h = table_view_cell_detail::DisclosureChevronView::kHeight;
        chevron->setFrame({b.maxX() - 15 - w, b.midY() - h / 2, w, h});
    }
    // Narrowing the content view keeps the labels out from under the accessory; a 320-wide cell
    // with a disclosure indicator gets a 287-wide content view.
    contentView_->setFrame({0, 0, b.width() - accessoryWidth, b.height()});
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);

    // The built-in labels and image, when the cell uses them: image on the left, text beside it.
    Rect c = contentView_->bounds();
    double x = 15 + indentationLevel_ * indentationWidth_;
    if (imageView_ && imageView_->image()) {
        Size s = ImageView::sizeOfImage(imageView_->image());
        imageView_->setFrame({x, c.midY() - s.height / 2, s.width, s.height});
        // An image pushes the text past it plus a 15-point gap; a 29-wide image at indentation
        // level 0 starts the text at x = 59.
        x += s.width + 15;
    }
    // Keeps a 15-point right margin and stops at zero, so a narrow cell gets empty frames rather
    // than negative ones.
    double width = std::max(0.0, c.width() - x - 15);
    if (style_ == TableViewCellStyle::Subtitle && detailTextLabel_) {
        // Subtitle stacks the labels: the title in the 20 points above the vertical middle, the
        // detail in the 18 points below it.
        if (textLabel_) textLabel_->setFrame({x, c.midY() - 20, width, 20});
        detailTextLabel_->setFrame({x, c.midY(), width, 18});
    } else if (detailTextLabel_ && style_ == TableViewCellStyle::Value1) {
        // The value at the right end keeps the room its text needs (never more than half the row); the text
        // has the rest, so a row without a value, or with a short one, shows its text whole in large type.
        constexpr double kGap = 8;
        double detailWidth = 0;
        if (!detailTextLabel_->text().empty())
            detailWidth = std::min(width / 2, std::ceil(detailTextLabel_->sizeThatFits({0, 0}).width));
        const double textWidth = std::max(0.0, width - detailWidth - (detailWidth > 0 ? kGap : 0));
        if (textLabel_) textLabel_->setFrame({x, 0, textWidth, c.height()});
        detailTextLabel_->setFrame({x + width - detailWidth, 0, detailWidth, c.height()});
        detailTextLabel_->setTextAlignment(TextAlignment::Right);
    } else if (detailTextLabel_ && style_ == TableViewCellStyle::Value2) {
        if (textLabel_) textLabel_->setFrame({x, 0, width / 2, c.height()});
        detailTextLabel_->setFrame({x + width / 2, 0, width / 2, c.height()});
        detailTextLabel_->setTextAlignment(TextAlignment::Left);
    } else if (textLabel_) {
        // Reached for Default style, or for any style whose detail label was never created: the
        // text takes the whole line.
        textLabel_->setFrame({x, 0, width, c.height()});
    }
}

}  // namespace velkora::ui
