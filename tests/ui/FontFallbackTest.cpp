// Text in a script the bundled fonts lack is drawn from a font installed on the machine that has it,
// not as boxes; text the bundled fonts draw stays in them.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <string>

#include "platform/ui/Font.h"

using namespace velkora::ui;

namespace {

// Whether any font the machine's own configuration lists has the character.
bool installedFontHas(FcChar32 character) {
    FcConfig* system = FcInitLoadConfigAndFonts();
    if (!system) return false;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* set = FcCharSetCreate();
    FcCharSetAddChar(set, character);
    FcPatternAddCharSet(pattern, FC_CHARSET, set);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* found = FcFontList(system, pattern, objects);
    const bool has = found && found->nfont > 0;
    if (found) FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcCharSetDestroy(set);
    FcPatternDestroy(pattern);
    FcConfigDestroy(system);
    return has;
}

// Lays the text out as the kit does and answers how many of its characters no font drew, and the
// family of the font of its first run.
std::pair<int, std::string> layOut(const std::string& text) {
    PangoLayout* layout = pango_layout_new(fonts::threadContext());
    PangoFontDescription* desc = Font::systemFont(17).newPangoDescription();
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text.c_str(), -1);
    const int unknown = pango_layout_get_unknown_glyphs_count(layout);
    std::string family;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    if (PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it)) {
        PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
        if (const char* f = pango_font_description_get_family(used)) family = f;
        pango_font_description_free(used);
    }
    pango_layout_iter_free(it);
    pango_font_description_free(desc);
    g_object_unref(layout);
    return {unknown, family};
}

}  // namespace

TEST(FontFallback, ScriptsTheBundledFontsLackComeFromAnInstalledFontAndTheRestStaysInDejaVu) {
    struct Probe {
        const char* script;
        const char* text;
        FcChar32 character;
    };
    const Probe probes[] = {
        {"Japanese", "\u65e5\u672c", 0x65E5},
        {"Thai", "\u0e20\u0e32\u0e29\u0e32", 0x0E20},
        {"Devanagari", "\u0939\u093f\u0928\u094d\u0926\u0940", 0x0939},
        {"mathematical script letters", "\U0001D49C\U0001D49E", 0x1D49C},
    };
    int drawable = 0;
    for (const auto& p : probes) {
        SCOPED_TRACE(p.script);
        if (!installedFontHas(p.character)) continue;
        ++drawable;
        EXPECT_EQ(layOut(p.text).first, 0) << p.script << " is drawn as boxes though a font on this machine has it";
    }
    // Latin text is DejaVu's, in a line that mixes scripts too.
    EXPECT_EQ(layOut("Hello \u65e5\u672c").second, "DejaVu Sans");
    EXPECT_EQ(layOut("Hello").first, 0);
    if (drawable == 0) GTEST_SKIP() << "no font on this machine has a script DejaVu Sans lacks";
}
