/*
 * Checks the text and layout helpers of VelkoraUtils: which strings pass as e-mail addresses and
 * how blanks around them are trimmed, how numbers and prices are formatted for a given locale, and
 * which screen width, row width and height are picked from a VelkoraScreenState by device kind,
 * status-bar orientation and popover display.
 */
#include <gtest/gtest.h>

#include "data/VelkoraUtils.h"

using namespace velkora;

TEST(VelkoraUtils, EmailCheck) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"ann@example.com", true},
        {"a.b_c%d+e-f@x-y.z.org", true},
        {"ann@example.info", true},
        {"ann@example.museu", true},
        {"ann@example.c", false},
        {"annexample.com", false},
        {" ann@example.com", true},
        {"ann@example.com ", true},
        {"@example.com", false},
        {"ann@.com", false},
        {"ann@com", false},
        {"ann@ex ample.com", false},
        {"ann@@example.com", false},
        {"ann@example.c0m", false},
        {"", false},
        {"ann@example.com\n", true},
        {"änn@example.com", false},
        {"ann@..com", true},
    };
    // Together the cases show that blanks at either end are ignored, the part after the last dot
    // must be at least two letters, and the local part must be ASCII, while two dots in a row
    // after the @ still pass.
    for (const auto& c : cases) EXPECT_EQ(VelkoraUtils::isValidEmail(c.text), c.valid) << c.text;
    // Real addresses: top-level parts of any length from two letters, and the blank autocomplete adds.
    for (const char* real :
         {"ana@firm.studio", "ana@shop.online", "ana@museum.museum", "ana@x.org ", " ana@x.travel\t"})
        EXPECT_TRUE(VelkoraUtils::isValidEmail(real)) << real;
    // Trimming removes spaces and newlines at both ends; all blanks leave an empty string.
    EXPECT_EQ(VelkoraUtils::trimmedEmail(" ana@x.org \n"), "ana@x.org");
    EXPECT_EQ(VelkoraUtils::trimmedEmail("   "), "");
}

TEST(VelkoraUtils, NumbersAndPricesInAGivenLocale) {
    // The locale alone picks the currency sign, its place, the grouping and the decimal mark.
    EXPECT_EQ(VelkoraUtils::displayNumberAsCurrency(1234.5, "en_US"), "$1,234.50");
    EXPECT_EQ(VelkoraUtils::displayNumberAsCurrency(0.99, "en_US"), "$0.99");
    EXPECT_EQ(VelkoraUtils::displayNumberAsCurrency(1234.5, "de_DE"), "1.234,50\u00a0€");
    // Yen has no minor unit, so 1234.6 is rounded to 1,235.
    EXPECT_EQ(VelkoraUtils::displayNumberAsCurrency(1234.6, "ja_JP"), "￥1,235");
    EXPECT_EQ(VelkoraUtils::displayNumberAsDecimal(1234567, "en_US"), "1,234,567");
    // French grouping uses U+202F, a narrow no-break space, and a comma as the decimal mark.
    EXPECT_EQ(VelkoraUtils::displayNumberAsDecimal(1234567.25, "fr_FR"), "1\u202f234\u202f567,25");
    // Without a locale argument the text depends on the machine's locale, so only non-emptiness is
    // checked.
    EXPECT_FALSE(VelkoraUtils::displayNumberAsDecimal(1234567).empty());
}

TEST(VelkoraUtils, ScreenSizesFollowTheOrientation) {
    // The phone in orientation 1 keeps the screen's 320×568 as given.
    VelkoraScreenState phone{false, false, 1, 320, 568};
    EXPECT_EQ(VelkoraUtils::widthAdjustedForInterfaceOrientation(false, phone), 320);
    EXPECT_EQ(VelkoraUtils::heightAdjustedForInterfaceOrientation(phone), 568);
    // Orientations 0, 3 and 4 count as landscape on the phone: width and height swap whatever the
    // first argument is.
    for (int landscape : {0, 3, 4}) {
        phone.statusBarOrientation = landscape;
        EXPECT_EQ(VelkoraUtils::widthAdjustedForInterfaceOrientation(false, phone), 568);
        EXPECT_EQ(VelkoraUtils::widthAdjustedForInterfaceOrientation(true, phone), 568);
        EXPECT_EQ(VelkoraUtils::heightAdjustedForInterfaceOrientation(phone), 320);
    }
    VelkoraScreenState tablet{true, false, 2, 768, 1024};
    // On the tablet the first argument decides the width: false gives 450, true the full 768.
    EXPECT_EQ(VelkoraUtils::widthAdjustedForInterfaceOrientation(false, tablet), 450);
    EXPECT_EQ(VelkoraUtils::widthAdjustedForInterfaceOrientation(true, tablet), 768);
    EXPECT_EQ(VelkoraUtils::heightAdjustedForInterfaceOrientation(tablet), 1024);
    // A list's rows keep the tablet's readable column; the sidebar's narrower screen and a phone keep theirs.
    EXPECT_EQ(VelkoraUtils::rowWidthAdjustedForInterfaceOrientation(true, tablet), 480);
    EXPECT_EQ(VelkoraUtils::rowWidthAdjustedForInterfaceOrientation(false, tablet), 450);
    phone.statusBarOrientation = 3;
    EXPECT_EQ(VelkoraUtils::rowWidthAdjustedForInterfaceOrientation(true, phone), 568);
    // In a popover the tablet reports 320 by 460, whichever argument is passed.
    tablet.showsInPopover = true;
    EXPECT_EQ(VelkoraUtils::widthAdjustedForInterfaceOrientation(true, tablet), 320);
    EXPECT_EQ(VelkoraUtils::rowWidthAdjustedForInterfaceOrientation(true, tablet), 320);
    EXPECT_EQ(VelkoraUtils::heightAdjustedForInterfaceOrientation(tablet), 460);
}
