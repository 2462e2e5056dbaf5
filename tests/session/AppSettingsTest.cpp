/*
 * Checks what VelkoraAppSettings reports from the bundle's info dictionary and from the session's
 * application data. Each case replaces the dictionary through setInfo, which also resets the
 * settings, so every answer is worked out from the new input. Icon files are written as square
 * PNGs of different sizes, so the chosen file can be told apart by its pixel width. TearDown
 * restores the image search paths, the image cache, the info dictionary and the settings, so tests
 * that run later see none of these changes.
 */
#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "data/VelkoraAppData.h"

using namespace velkora;
using foundation::Array;
using foundation::Dictionary;
using foundation::Value;

namespace {

class AppSettingsTest : public velkora::testing::SessionTest {
protected:
    // The icons are looked for in this test's folder only while it runs: the kit's own pictures come
    // back for the tests after it.
    void TearDown() override {
        ui::Image::resetImageSearchPaths();
        ui::Image::clearNamedCache();
        foundation::Bundle::main().setInfoDictionary(Value());
        VelkoraAppSettings::resetForTests();
        SessionTest::TearDown();
    }
    // Resets the settings after swapping the dictionary, so their next answers start from the new
    // dictionary.
    void setInfo(Value info) {
        foundation::Bundle::main().setInfoDictionary(std::move(info));
        VelkoraAppSettings::resetForTests();
    }
    // The side length sets the pixel width that appLogo() later reports, so each file can be told
    // apart: 10, 20 or 30.
    void writeIcon(const std::string& name, int side) {
        auto image = ui::Image::create(side, side);
        ASSERT_TRUE(image);
        ASSERT_TRUE(image->writePng(root_ + "/icons/" + name));
    }
};

TEST_F(AppSettingsTest, IconChoiceFollowsTheRetinaRuleThenTheFirstFile) {
    std::filesystem::create_directories(root_ + "/icons");
    writeIcon("Icon.png", 10);
    writeIcon("Icon@2x.png", 20);
    writeIcon("Icon-72@2x.png", 30);
    // Images are looked up only in this test's folder.
    ui::Image::setImageSearchPaths({root_ + "/icons"});
    setInfo(Dictionary{{"CFBundleIconFiles", Array{"Icon.png", "Icon@2x.png", "Icon-72@2x.png"}}});
    ASSERT_TRUE(VelkoraAppSettings::appLogo());
    EXPECT_EQ(VelkoraAppSettings::appLogo()->pixelWidth(), 30);

    setInfo(Dictionary{{"CFBundleIconFiles", Array{"Icon.png", "Icon-72@2x.png"}}});
    EXPECT_EQ(VelkoraAppSettings::appLogo()->pixelWidth(), 30);
    setInfo(Dictionary{{"CFBundleIconFiles", Array{"Icon.png"}}});
    EXPECT_EQ(VelkoraAppSettings::appLogo()->pixelWidth(), 10);
    setInfo(Dictionary{{"CFBundleIcons",
                        Dictionary{{"CFBundlePrimaryIcon", Dictionary{{"CFBundleIconFiles", Array{"Icon@2x.png"}}}}}}});
    EXPECT_EQ(VelkoraAppSettings::appLogo()->pixelWidth(), 20);
}

// Only the first scheme of the first URL type counts. "fb123" gives "123"; the same scheme in
// second place, in a second type, in an empty array or as a bare string gives nothing. Either way
// a log line records the result.
TEST_F(AppSettingsTest, FacebookIdComesOnlyFromTheFirstSchemeOfTheFirstType) {
    struct Case {
        Value types;
        std::optional<std::string> want;
    } cases[] = {
        {Array{Dictionary{{"CFBundleURLSchemes", Array{"fb123"}}}}, "123"},
        {Array{Dictionary{{"CFBundleURLSchemes", Array{"myapp", "fb123"}}}}, std::nullopt},
        {Array{Dictionary{{"CFBundleURLSchemes", Array{"myapp"}}}, Dictionary{{"CFBundleURLSchemes", Array{"fb123"}}}},
         std::nullopt},
        {Array{}, std::nullopt},
        {Value("fb123"), std::nullopt},
    };
    for (auto& c : cases) {
        // A capture per case, so each check sees only that case's log output.
        foundation::Log::Capture log;
        setInfo(Dictionary{{"CFBundleURLTypes", c.types}});
        EXPECT_EQ(VelkoraAppSettings::facebookAppId(), c.want);
        EXPECT_TRUE(log.contains(c.want ? "Velkora - fbAppId = 123" : "Velkora - Cannot find fbAppId in plist"));
    }
}

TEST_F(AppSettingsTest, UnitsColoursAndAnswersBeforeAnyConfiguration) {
    // The answers before any application data: miles, no name, change number 0, menu on the left.
    EXPECT_EQ(VelkoraAppSettings::distanceUnits(), "mi");
    EXPECT_FALSE(VelkoraAppSettings::appName());
    EXPECT_EQ(VelkoraAppSettings::changeNumber(), 0);
    EXPECT_FALSE(VelkoraAppSettings::menuOpensToRight());
    // In miles, 3200 gives 2.0. With units set to 1 the same 3200 gives 3.2 in km.
    EXPECT_FLOAT_EQ(VelkoraAppSettings::distanceInUnits(3200), 2.0f);
    // No application data yet: the kit's blue, not black bars. Data whose colour is 0 chose black.
    const ui::Color kitBlue = ui::Color::rgba(0x1F / 255.0, 0x6F / 255.0, 0xC5 / 255.0, 1.0);
    EXPECT_EQ(VelkoraAppSettings::leadingColor(), kitBlue);

    auto data = std::make_shared<VelkoraAppData>();
    VelkoraAgentInternal::instance().setAppData(data);
    // Fresh data has colour 0, which turns the bars black instead of the kit's blue.
    EXPECT_EQ(VelkoraAppSettings::leadingColor(), ui::Color::rgba(0, 0, 0, 1.0));
    data->setDistanceUnits(1);
    // The colour is packed as red, green and blue bytes: 51, 102 and 153 read back as 0.2, 0.4 and
    // 0.6 (51/255 = 0.2) with alpha 1.
    data->setLeadingColor((51 << 16) | (102 << 8) | 153);
    data->setAppName(std::string("Demo"));
    // Set again after the changes, so the settings read the updated data.
    VelkoraAgentInternal::instance().setAppData(data);
    EXPECT_EQ(VelkoraAppSettings::distanceUnits(), "km");
    EXPECT_FLOAT_EQ(VelkoraAppSettings::distanceInUnits(3200), 3.2f);
    EXPECT_EQ(VelkoraAppSettings::appName(), "Demo");
    ui::Color c = VelkoraAppSettings::leadingColor();
    EXPECT_DOUBLE_EQ(c.r, 0.2);
    EXPECT_DOUBLE_EQ(c.g, 0.4);
    EXPECT_DOUBLE_EQ(c.b, 0.6);
    EXPECT_DOUBLE_EQ(c.a, 1.0);
    auto label = std::make_shared<ui::Label>();
    // Gives the label the same colour that leadingColor() returns.
    VelkoraAppSettings::setLeadingColor(*label);
    EXPECT_EQ(label->textColor(), c);

    EXPECT_FALSE(VelkoraAppSettings::displayTestUsers());
    // Test users are shown only once the session is in test mode.
    VelkoraAgentInternal::instance().setTestMode(true);
    EXPECT_TRUE(VelkoraAppSettings::displayTestUsers());
}

} // namespace
