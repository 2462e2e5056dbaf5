/*
 * Computes feed row heights from copied texts and recorded layout numbers, touching no view.
 * `velkoraFeedRowHeight` starts from the layout's separator bottom and adds each sentence label's
 * growth over its height in the layout file. It then adjusts by kind: the topic block for kinds 5
 * and 6, the post block for kinds 2 and 3, and the picture for kind 4. Every measurement goes
 * through `velkoraMeasureLabelText`, which holds the result within the width and 1000 points.
 */
#include "feed/VelkoraFeedCellMeasure.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Utf16.h"

namespace velkora {

namespace {
constexpr double kMaxLabelHeight = 1000;
// Texts shorter than this measure as "123456", so an empty or short text still measures one line
// tall instead of zero.
constexpr size_t kShortestMeasuredText = 6;
} // namespace

ui::Size velkoraMeasureLabelText(const std::string& text, const ui::Font& font, ui::LineBreakMode mode, double width) {
    // The appended "A" measures one character more than is shown, so a text that exactly fills its
    // last line can measure one line taller.
    const std::string measured = ui::utf16::length(text) < kShortestMeasuredText ? std::string("123456") : text + "A";
    ui::Size size = ui::measureText(measured, font, std::max(0.0, width), 0, mode);
    // Height is capped at 1000 and width at the non-negative budget, whatever the text.
    size.height = std::min(size.height, kMaxLabelHeight);
    size.width = std::min(size.width, std::max(0.0, width));
    return size;
}

ui::Size velkoraMeasureLabelText(const ui::AttributedString& text, ui::LineBreakMode mode, double width) {
    ui::Size size = ui::measureText(text, std::max(0.0, width), 0, mode);
    size.height = std::min(size.height, kMaxLabelHeight);
    size.width = std::min(size.width, std::max(0.0, width));
    return size;
}

double velkoraLabelWidth(const VelkoraFeedCellText& text, const VelkoraFeedLabelGeometry& label) {
    return text.widthBase - label.horizontalInsets;
}

double velkoraDescriptionLabelLeading(const VelkoraFeedCellText& text, const VelkoraFeedCellGeometry& g) {
    // Without a photo the title moves into the photo's place.
    return text.hasTopicPhoto ? g.origDescriptionLabelLeading : -g.photoWidth;
}

double velkoraDescriptionWidth(const VelkoraFeedCellText& text, const VelkoraFeedCellGeometry& g) {
    // Example: widthBase 320, leading 8, photo 60, insets 30 gives 222. Without a photo the
    // leading is -60, giving 290.
    return text.widthBase - velkoraDescriptionLabelLeading(text, g) - g.photoWidth - g.descriptionFixedInsets;
}

double velkoraDescriptionViewHeight(const VelkoraFeedCellText& text, const VelkoraFeedCellGeometry& g) {
    // With a photo the block is the photo's height whatever the title. Kind 6 adds its two label
    // frames. Only the remaining case measures the title.
    if (text.hasTopicPhoto) return g.photoHeight;
    if (g.kind == 6) return g.descriptionLabelFrameHeight + g.commentLabelFrameHeight;
    return velkoraMeasureLabelText(text.description, g.description.font, g.description.lineBreakMode,
                                   velkoraDescriptionWidth(text, g))
        .height;
}

double velkoraPostDescriptionHeight(const VelkoraFeedCellText& text, const VelkoraFeedCellGeometry& g) {
    const ui::Size s = velkoraMeasureLabelText(text.postDescription, g.postDescription.font,
                                               g.postDescription.lineBreakMode, std::max(1.0, g.postDescriptionWidth));
    // Rounded up, then capped at the description label's height in the layout file.
    return std::min(std::ceil(s.height), g.postDescription.origHeight);
}

double velkoraPostBlockHeight(const VelkoraFeedCellText& text, const VelkoraFeedCellGeometry& g) {
    // A post with a picture, or a layout with no description label height, keeps the full block.
    if (text.hasPostPicture || g.postDescription.origHeight <= 0) return g.postBlockHeight;
    double height = velkoraPostDescriptionHeight(text, g);
    if (text.hasPostSubText) height += g.postSubTextGap + g.postSubTextHeight;
    // Example: block 100, description 40, gap 4, sub-text 16 gives 60. Texts taller than the block
    // still give 100.
    return std::min(height, g.postBlockHeight);
}

double velkoraFeedRowHeight(const VelkoraFeedCellText& text, const VelkoraFeedCellGeometry& g) {
    // Kind 1 rows have a fixed height, whatever their texts.
    if (g.kind == 1) return g.separatorBottom;
    auto growth = [&](const std::string& sentence, const VelkoraFeedLabelGeometry& label) {
        ui::Size s = velkoraMeasureLabelText(sentence, label.font, label.lineBreakMode, velkoraLabelWidth(text, label));
        // Negative when the text needs less than the label's layout height, so the row shrinks.
        return s.height + label.extraHeight - label.origHeight;
    };
    double height = growth(text.activity, g.activity) + g.separatorBottom;
    if (g.kind == 3 || g.kind == 7) height += growth(text.poster, g.poster);
    if (g.kind == 5 || g.kind == 6) height += velkoraDescriptionViewHeight(text, g) - g.origDescriptionViewHeight;
    if (g.kind == 2 || g.kind == 3)
        height -= text.hasPostBlock ? g.postBlockHeight - velkoraPostBlockHeight(text, g) : g.postBlockHeight;
    // A kind 4 row drops its picture's height when the object has no picture.
    if (g.kind == 4 && !text.hasPicture) height -= g.pictureHeight;
    return height;
}

} // namespace velkora
