/*
 * Drives the interface loader with JSON files that describe views, their properties and
 * constraints, which objects fill an owner's outlets, and which selectors its controls call.
 * Owners list their outlet and action names in registerInterfaceBindings. The loader builds the
 * objects, binds them by those names and then calls awakeFromInterface; an error anywhere refuses
 * the whole file. Files are found by name under the interfaces path, with an iPad_ variant chosen
 * on tablets. The loader is a singleton, so the fixture resets it around each test, points it at
 * the shipped test files and registers TestCell.
 */
#include "platform/ui/InterfaceLoader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "BuildPaths.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace velkora::ui {
namespace {

// The shipped test files, under the data folder the build passes in as VELKORA_TEST_DATA_DIR.
const std::string kInterfaces = (std::filesystem::path(VELKORA_TEST_DATA_DIR) / "interfaces").string();

// A popup that loads its body from a file, as the kit's dialogs do.
class TestPopup : public View, public InterfaceOwner {
public:
    // Each name here is what a file's outlet or selector must spell; a file that names any other
    // is refused, as the faulty-file cases show.
    void registerInterfaceBindings(InterfaceBindings& b) override {
        b.outlet("toplevelView", toplevelView);
        b.outlet("titleLabel", titleLabel);
        b.outlet("okButton", okButton);
        b.outlet("titleTopSpaceConstraint", titleTopSpaceConstraint);
        // The action is bound to this object; once the popup is destroyed, the loader no longer
        // calls it.
        b.action("okTapped:", this, &TestPopup::okTapped);
    }
    void okTapped(Control* sender) {
        ++taps;
        lastSender = sender;
    }
    ViewPtr toplevelView;
    std::shared_ptr<Label> titleLabel;
    std::shared_ptr<Button> okButton;
    std::shared_ptr<LayoutConstraint> titleTopSpaceConstraint;
    int taps = 0;
    // Only compared with the tapped button; never dereferenced.
    Control* lastSender = nullptr;
};

// A cell class whose objects carry outlets of their own.
class TestCell : public View, public InterfaceOwner {
public:
    void registerInterfaceBindings(InterfaceBindings& b) override {
        b.outlet("nameLabel", nameLabel);
        b.outlet("lineView", lineView);
        b.outlet("lineTopConstraint", lineTopConstraint);
    }
    // Runs after the outlets are bound, so awoken is true only if nameLabel was already filled.
    void awakeFromInterface() override { awoken = nameLabel != nullptr; }
    std::shared_ptr<Label> nameLabel;
    // A weak outlet: the cell's own subviews keep the line alive, and the outlet only points at
    // it.
    std::weak_ptr<View> lineView;
    std::shared_ptr<LayoutConstraint> lineTopConstraint;
    bool awoken = false;
};

// Registers only titleLabel; the controller's view is found without this class naming it.
class TestScreenController : public ViewController, public InterfaceOwner {
public:
    using ViewController::ViewController;
    void registerInterfaceBindings(InterfaceBindings& b) override { b.outlet("titleLabel", titleLabel); }
    std::shared_ptr<Label> titleLabel;
};

// A slot whose constraints place a bar inside it, as an answer button's share bar is placed.
class TestSlot : public View, public InterfaceOwner {
public:
    void registerInterfaceBindings(InterfaceBindings& b) override {
        b.outlet("toplevelView", toplevelView);
        b.outlet("slotView", slotView);
        b.outlet("barView", barView);
        b.outlet("barTrailingConstraint", barTrailingConstraint);
    }
    ViewPtr toplevelView, slotView, barView;
    std::shared_ptr<LayoutConstraint> barTrailingConstraint;
};

class InterfaceLoaderTest : public ::testing::Test {
protected:
    // The reset comes first so that nothing from an earlier test remains and the path and class
    // set next are not cleared. Registering TestCell makes a file's "TestCell" class build this
    // type.
    void SetUp() override {
        loader().reset();
        loader().setInterfacesPath(kInterfaces);
        loader().registerClass<TestCell>("TestCell");
    }
    void TearDown() override {
        // Some tests switch to tablet or to no idiom at all, so Phone is put back for the next
        // test.
        Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
        loader().reset();
    }
    static InterfaceLoader& loader() { return InterfaceLoader::instance(); }
};

TEST_F(InterfaceLoaderTest, BuildsTheTreeBindsOutletsActionsAndNamedConstraints) {
    auto popup = std::make_shared<TestPopup>();
    // The returned vector holds the file's top-level objects; here that is one body view.
    auto objects = loader().loadNibNamed("TestPopup", popup.get());
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_TRUE(popup->toplevelView && popup->titleLabel && popup->okButton && popup->titleTopSpaceConstraint);
    EXPECT_EQ(popup->toplevelView, objects[0]);
    EXPECT_EQ(popup->titleLabel->superview(), objects[0].get());
    EXPECT_EQ(popup->titleLabel->text(), "Phone title");
    ASSERT_TRUE(popup->titleLabel->font());
    EXPECT_TRUE(popup->titleLabel->font()->isBold());
    EXPECT_EQ(popup->titleLabel->font()->pointSize(), 15);
    EXPECT_EQ(popup->toplevelView->backgroundColor(), Color::fromHex("#202020"));
    EXPECT_EQ(popup->okButton->titleForState(ControlStateHighlighted), "OK!");
    EXPECT_EQ(popup->titleTopSpaceConstraint->identifier(), "titleTop");
    EXPECT_EQ(popup->titleTopSpaceConstraint->constant(), 12);
    // Views that the file places by constraints stop translating their mask, while the top-level
    // view keeps it.
    EXPECT_FALSE(popup->titleLabel->translatesAutoresizingMaskIntoConstraints());
    EXPECT_TRUE(popup->toplevelView->translatesAutoresizingMaskIntoConstraints());

    // The file's constraints lay the body out, and the named one moves it.
    auto body = popup->toplevelView;
    body->layoutIfNeeded();
    EXPECT_EQ(popup->titleLabel->frame(), Rect(10, 12, 260, 21));
    EXPECT_EQ(popup->okButton->frame(), Rect(0, 41, 140, 40));
    // The button hangs off the title, so raising titleTop from 12 to 30 moves it down by 18, from
    // 41 to 59.
    popup->titleTopSpaceConstraint->setConstant(30);
    body->layoutIfNeeded();
    EXPECT_EQ(popup->okButton->frame().y(), 59);

    popup->okButton->tap();
    EXPECT_EQ(popup->taps, 1);
    EXPECT_EQ(popup->lastSender, popup->okButton.get());
    // The owner is watched: once it is gone its actions no longer run.
    auto button = popup->okButton;
    popup.reset();
    // There is nothing left to read here: the check is that the tap completes while the owner is
    // destroyed.
    button->tap();
}

TEST_F(InterfaceLoaderTest, TabletLoadsTheVariantAndFallsBackWhenThereIsNone) {
    struct Case {
        // No idiom at all is taken as a phone, as the nullopt case shows.
        std::optional<UserInterfaceIdiom> idiom;
        std::string name, file, title;
    } cases[] = {
        {UserInterfaceIdiom::Phone, "TestPopup", "TestPopup.json", "Phone title"},
        {UserInterfaceIdiom::Pad, "TestPopup", "iPad_TestPopup.json", "Tablet title"},
        {UserInterfaceIdiom::Pad, "iPad_TestPopup", "iPad_TestPopup.json", "Tablet title"},
        {std::nullopt, "TestPopup", "TestPopup.json", "Phone title"}, // cannot answer: a phone
        {UserInterfaceIdiom::Pad, "TestCell", "TestCell.json", ""},
        {UserInterfaceIdiom::Pad, "iPad_TestCell", "TestCell.json", ""},
    };
    // On a tablet the iPad_ file is preferred, and an explicit iPad_TestPopup name is used as it
    // stands. TestCell has no variant, so both TestCell and iPad_TestCell fall back to
    // TestCell.json.
    for (const auto& c : cases) {
        Device::current().setUserInterfaceIdiom(c.idiom);
        std::string path = loader().pathForInterface(c.name);
        EXPECT_EQ(path, kInterfaces + "/" + c.file) << c.name;
        // An empty title marks the cell file, whose objects bind no popup outlets, so only its
        // path is checked.
        if (c.title.empty()) continue;
        auto popup = std::make_shared<TestPopup>();
        ASSERT_EQ(loader().loadNibNamed(c.name, popup.get()).size(), 1u) << c.name;
        EXPECT_EQ(popup->titleLabel->text(), c.title);
    }
    EXPECT_EQ(loader().pathForInterface("Missing"), "");
    // A name with .. is refused even though it would lead back into the same folder.
    EXPECT_EQ(loader().pathForInterface("../interfaces/TestCell"), "");
}

TEST_F(InterfaceLoaderTest, CellFileGivesItsFirstObjectWithItsOwnOutlets) {
    // The first top-level object, built as a TestCell because SetUp registered that class name.
    auto cell = std::dynamic_pointer_cast<TestCell>(loader().loadFirstObject("TestCell"));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->awoken);
    ASSERT_TRUE(cell->nameLabel && cell->lineTopConstraint);
    auto line = cell->lineView.lock();
    ASSERT_TRUE(line);
    cell->layoutIfNeeded();
    EXPECT_EQ(line->frame(), Rect(0, 36, 320, 1));
    EXPECT_EQ(line->frame().maxY(), 37);
    cell->lineTopConstraint->setConstant(20);
    cell->layoutIfNeeded();
    EXPECT_EQ(line->frame().maxY(), 49);
}

TEST_F(InterfaceLoaderTest, ControllerViewComesFromItsViewOutlet) {
    auto controller = std::make_shared<TestScreenController>("TestScreen");
    auto view = controller->view();
    ASSERT_TRUE(view);
    // Asking for view() loads the interface named in the constructor, TestScreen, and returns its
    // 320 by 480 view.
    EXPECT_EQ(view->frame(), Rect(0, 0, 320, 480));
    ASSERT_TRUE(controller->titleLabel);
    EXPECT_EQ(controller->titleLabel->superview(), view.get());
}

// Each faulty file is refused as a whole: a line naming the file and the culprit, no objects, and
// nothing bound to the owner.
TEST_F(InterfaceLoaderTest, FaultyFilesFailLoudlyAndBindNothing) {
    // Every case starts with this good label bound to titleLabel. Because it comes first, finding
    // the outlet still unset afterwards shows that the whole file was refused, not just the bad
    // object.
    const std::string good = R"({"class": "Label", "id": "t", "outlet": "titleLabel"})";
    struct Case {
        std::string objects, expected;
    } cases[] = {
        {good + R"(, {"class": "Spinner"})", "Velkora (E) - interface file Broken.json: unknown class Spinner"},
        {good + R"(, {"class": "Label", "outlet": "subtitleLabel"})",
         "Velkora (E) - interface file Broken.json: unknown outlet subtitleLabel"},
        {good + R"(, {"class": "Button", "actions": [{"selector": "cancelTapped:"}]})",
         "Velkora (E) - interface file Broken.json: unknown action cancelTapped:"},
        {good + R"(, {"class": "View", "outlet": "okButton"})",
         "Velkora (E) - interface file Broken.json: cannot hold its object in outlet okButton"},
        {good + R"(, {"class": "View", "constraints": [{"first": "nobody", "firstAttribute": "top"}]})",
         "Velkora (E) - interface file Broken.json: unknown object id nobody"},
        {good + R"(, {"class": "View", "properties": {"text": "x"}})",
         "Velkora (E) - interface file Broken.json: unknown property View.text"},
        {good + R"(, {"class": "Label", "properties": {"numberOfLines": "two"}})",
         "Velkora (E) - interface file Broken.json: has a bad value for property numberOfLines"},
        {good + R"(, {"class": "Button", "properties": {"font": {"size": -2}}})",
         "Velkora (E) - interface file Broken.json: has a bad value for property font"},
        {good + R"(, {"class": "View", "constraints": [{"firstAttribute": "middle"}]})",
         "Velkora (E) - interface file Broken.json: has a constraint with a bad firstAttribute: middle"},
        {good + R"(, {"class": "View", "action": []})",
         "Velkora (E) - interface file Broken.json: has an unknown key action"},
        {good + R"(, {"class": "View", "actions": [{"selector": "okTapped:"}]})",
         "has an action on a view that is not a control: okTapped:"},
        {good + R"(, {"class": "Label", "id": "t"})", "uses an id twice: t"},
        {good + R"(, {"class": "View", "frame": [0, 0, 10]})", "has a bad frame for View"},
    };
    // The last three expectations are only the tail of the message; log.contains matches any part
    // of a captured line.
    for (const auto& c : cases) {
        foundation::Log::Capture log;
        auto popup = std::make_shared<TestPopup>();
        // Each case's objects are wrapped into a full file text, with Broken.json as the name used
        // in messages.
        auto objects = loader().loadFromText(R"({"objects": [)" + c.objects + "]}", "Broken.json", popup.get());
        EXPECT_TRUE(objects.empty()) << c.objects;
        EXPECT_TRUE(log.contains(c.expected))
            << c.expected << "\n got: " << (log.lines().empty() ? "" : log.lines()[0]);
        EXPECT_FALSE(popup->titleLabel) << c.objects;
    }
    foundation::Log::Capture log;
    // The text stops right after the array opens, so it is not a JSON object at all.
    EXPECT_TRUE(loader().loadFromText("{\"objects\": [", "Cut.json", nullptr).empty());
    EXPECT_TRUE(log.contains("Velkora (E) - interface file Cut.json is not a JSON object"));
    EXPECT_TRUE(loader().loadNibNamed("NoSuchFile", nullptr).empty());
    EXPECT_TRUE(log.contains("Velkora (E) - interface file NoSuchFile not found"));
    // Without an owner, an owner's outlet is unknown too.
    EXPECT_TRUE(loader().loadFromText(R"({"objects": [)" + good + "]}", "NoOwner.json", nullptr).empty());
    EXPECT_TRUE(log.contains("Velkora (E) - interface file NoOwner.json: unknown outlet titleLabel"));
}

// A class that loads its body from a file when it is made from one; this one names itself in its body.
class SelfLoading : public View, public InterfaceOwner {
public:
    void registerInterfaceBindings(InterfaceBindings&) override {}
    // Each SelfLoading built from a file loads a file that builds another SelfLoading, a chain
    // that never ends by itself; only the loader's depth limit stops it.
    void awakeFromInterface() override {
        body =
            InterfaceLoader::instance().loadFromText(R"({"objects": [{"class": "SelfLoading"}]})", "Loop.json", this);
    }
    std::vector<ViewPtr> body;
};

TEST_F(InterfaceLoaderTest, FilesLoadedWhileLoadingEndEvenWhenTheyLoop) {
    loader().registerClass<SelfLoading>("SelfLoading");
    foundation::Log::Capture log;
    // A refusal deep down does not reach the top: the outer load, and each load above the refused
    // one, still returns its object.
    auto objects = loader().loadFromText(R"({"objects": [{"class": "SelfLoading"}]})", "Loop.json", nullptr);
    ASSERT_EQ(objects.size(), 1u);
    // Follows body[0] downward and counts the objects whose body was loaded. Fifteen are, and the
    // next load is the one refused with the logged message.
    int levels = 0;
    for (auto v = std::dynamic_pointer_cast<SelfLoading>(objects[0]); v && !v->body.empty();
         v = std::dynamic_pointer_cast<SelfLoading>(v->body[0]))
        ++levels;
    EXPECT_EQ(levels, 15);
    EXPECT_TRUE(log.contains("Velkora (E) - interface file Loop.json loads interface files 16 levels deep"));
}

TEST_F(InterfaceLoaderTest, DeepNestingIsRefused) {
    std::string text = R"({"objects": [)";
    // A hundred views nested through subviews and closed by as many ]} pairs; the file is refused
    // with a message rather than built.
    for (int i = 0; i < 100; ++i)
        text += R"({"subviews": [)";
    for (int i = 0; i < 100; ++i)
        text += "]}";
    text += "]}";
    foundation::Log::Capture log;
    EXPECT_TRUE(loader().loadFromText(text, "Deep.json", nullptr).empty());
    EXPECT_TRUE(log.contains("Deep.json nests views too deeply"));
}

// A file loaded again and again (a cell per row) gives new objects each time, and a file that changed
// on disk is read anew, a broken one refused on every load.
TEST_F(InterfaceLoaderTest, FileLoadedAgainGivesNewObjectsAndFollowsChangesOnDisk) {
    auto first = std::dynamic_pointer_cast<TestCell>(loader().loadFirstObject("TestCell"));
    // The same file loaded twice gives separate cells with separate labels, so changing one leaves
    // the other as it was.
    auto second = std::dynamic_pointer_cast<TestCell>(loader().loadFirstObject("TestCell"));
    ASSERT_TRUE(first && second && first->nameLabel && second->nameLabel);
    EXPECT_NE(first, second);
    EXPECT_NE(first->nameLabel, second->nameLabel);
    first->nameLabel->setText("changed");
    EXPECT_NE(second->nameLabel->text(), "changed");

    // The name comes from gtest's random seed and the fixture's address, giving this run a folder
    // of its own.
    auto folder = std::filesystem::temp_directory_path() /
                  ("velkora-interfaces-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(folder);
    loader().setInterfacesPath(folder.string());
    auto write = [&](const std::string& text) {
        // The file is written atomically, so each load reads either the old text or the new one,
        // never part of both.
        ASSERT_TRUE(foundation::writeFileAtomically((folder / "Changing.json").string(), text));
    };
    auto titleOf = [&] {
        auto popup = std::make_shared<TestPopup>();
        loader().loadNibNamed("Changing", popup.get());
        return popup->titleLabel ? popup->titleLabel->text() : std::string("(none)");
    };
    const std::string file =
        R"({"objects": [{"class": "Label", "outlet": "titleLabel", "properties": {"text": "%"}}]})";
    auto withTitle = [&](const std::string& title) {
        std::string text = file;
        // The % in the template is replaced by the title; for example, "One" gives a label whose
        // text is "One".
        return text.replace(text.find('%'), 1, title);
    };
    write(withTitle("One"));
    EXPECT_EQ(titleOf(), "One");
    write(withTitle("Second"));
    EXPECT_EQ(titleOf(), "Second");
    write("{\"objects\": [");
    // Checked twice: a broken file is refused on every load, and the earlier "Second" is not
    // served from memory instead.
    for (int i = 0; i < 2; ++i) {
        foundation::Log::Capture log;
        EXPECT_EQ(titleOf(), "(none)");
        EXPECT_TRUE(log.contains("Changing.json is not a JSON object"));
    }

    // A file looked for before it was there is found once it is; another folder's file of the same name is
    // that folder's, and so is the first one's again.
    const auto other = folder / "other";
    std::filesystem::create_directories(other);
    // The miss is not remembered: once the file is written, the next lookup finds it.
    EXPECT_EQ(loader().pathForInterface("Late"), "");
    ASSERT_TRUE(foundation::writeFileAtomically((folder / "Late.json").string(), withTitle("Late")));
    EXPECT_EQ(loader().pathForInterface("Late"), (folder / "Late.json").string());
    ASSERT_TRUE(foundation::writeFileAtomically((other / "Late.json").string(), withTitle("Other")));
    // After a folder switch, lookups answer from the new folder, and after switching back, from
    // the first one again.
    loader().setInterfacesPath(other.string());
    EXPECT_EQ(loader().pathForInterface("Late"), (other / "Late.json").string());
    EXPECT_EQ(titleOf(), "(none)"); // "Changing" is only in the first folder
    loader().setInterfacesPath(folder.string());
    EXPECT_EQ(loader().pathForInterface("Late"), (folder / "Late.json").string());
    std::filesystem::remove_all(folder);
}

// The view holding constraints about its subviews keeps following its own frame: only the subviews are
// placed by them. Were it placed too, nothing would fix its size, and a bar's new width could as well widen it.
TEST_F(InterfaceLoaderTest, AViewHoldingConstraintsOnItsSubviewsKeepsItsFrame) {
    auto owner = std::make_shared<TestSlot>();
    ASSERT_EQ(loader().loadNibNamed("TestSlot", owner.get()).size(), 1u);
    ASSERT_TRUE(owner->slotView && owner->barView && owner->barTrailingConstraint);
    // The slot holds constraints about the bar but keeps its mask, so its frame stays its own,
    // while the bar is placed by its constraints.
    EXPECT_TRUE(owner->slotView->translatesAutoresizingMaskIntoConstraints());
    EXPECT_FALSE(owner->barView->translatesAutoresizingMaskIntoConstraints());
    owner->toplevelView->layoutIfNeeded();
    // The constants go up and down, so the bar both widens and narrows.
    for (double trailing : {20.0, 277.6, 60.0, 300.0}) {
        SCOPED_TRACE(trailing);
        owner->barTrailingConstraint->setConstant(trailing);
        owner->toplevelView->layoutIfNeeded();
        EXPECT_EQ(owner->slotView->frame(), Rect(0, 10, 320, 44));
        // The bar's width is the slot's 320, less 20, less the trailing constant: 277.6 gives
        // 22.4, and 300 gives 0.
        EXPECT_NEAR(owner->barView->frame().width(), 300 - trailing, 1e-6);
    }
    // The root grows: the slot follows its mask and the bar its constraints.
    owner->toplevelView->setFrame({0, 0, 400, 200});
    owner->toplevelView->layoutIfNeeded();
    EXPECT_EQ(owner->slotView->frame().width(), 400);
    // 400 - 20 - 300 = 80: the slot widened with the root, and the bar's trailing constant is
    // still 300 from the last pass of the loop.
    EXPECT_NEAR(owner->barView->frame().width(), 80, 1e-6);
}

} // namespace
} // namespace velkora::ui
