// Whether the texts of a view read on what is drawn behind them, measured in a picture of that view.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "support/SnapshotCompare.h"

namespace velkora::testing {

// Every text the view shows outside its buttons reads on what is behind it (the colour most of the label's
// own area has in the picture, taken of `root` at any scale): 4.5:1 at the least, small grey times too.
// `part`, when given, limits the check to the texts of that view inside `root`.
inline void expectTextsReadable(const ui::View& root, const ui::Image& picture, const std::string& name,
                                const ui::View* part = nullptr) {
    std::vector<const ui::View*> pending{part ? part : &root};
    while (!pending.empty()) {
        const ui::View* v = pending.back();
        pending.pop_back();
        if (v->isHidden() || v->alpha() < 0.01 || dynamic_cast<const ui::Button*>(v)) continue;
        for (const auto& sub : v->subviews())
            pending.push_back(sub.get());
        const auto* label = dynamic_cast<const ui::Label*>(v);
        if (!label || label->text().empty()) continue;
        const ui::Rect r = label->convertRectToView(label->bounds(), &root);
        std::map<uint32_t, int> seen;
        const double k = picture.scale();
        for (int y = std::max(0, int(r.minY() * k)); y < int(r.maxY() * k) && y < picture.pixelHeight(); ++y)
            for (int x = std::max(0, int(r.minX() * k)); x < int(r.maxX() * k) && x < picture.pixelWidth(); ++x)
                ++seen[picture.pixelAt(x, y) | 0xff000000u];
        if (seen.empty()) continue;
        const uint32_t behind =
            std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
                ->first;
        EXPECT_GE(contrastRatio(behind, opaquePixel(label->textColor())), 4.5)
            << name << ": " << label->text() << std::hex << " (#" << (opaquePixel(label->textColor()) & 0xffffffu)
            << " on #" << (behind & 0xffffffu) << ")";
    }
}

} // namespace velkora::testing
