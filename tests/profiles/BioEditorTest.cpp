// The bio editor: what it refuses, what Done saves, what cancel asks, and one closed notification per close.
#include "ProfilesFixture.h"
#include "people/VelkoraEditAboutViewController.h"
#include "data/VelkoraAppSettings.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TextLayout.h"
#include "support/Taps.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

// Counts every "VelkoraUserAboutPopupClosedNotification" posted while a test runs, so each test
// can check that a close posts exactly one.
class BioEditorTest : public ProfilesTest {
protected:
    void SetUp() override {
        ProfilesTest::SetUp();
        // Registered only after the base SetUp, so the count starts at zero for each test.
        closedObserver_ = foundation::NotificationObserver("VelkoraUserAboutPopupClosedNotification", nullptr,
                                                           [this](const foundation::Notification&) { ++closed_; });
    }
    // Uses non-fatal EXPECTs and returns nullptr on failure, because gtest's fatal ASSERTs can
    // only be used in functions returning void; callers ASSERT on the result.
    std::shared_ptr<VelkoraEditAboutViewController> openEditor() {
        // The editor opens in a started session, whose application name and colour every bar shows.
        holdApplicationData();
        auto editor = std::dynamic_pointer_cast<VelkoraEditAboutViewController>(
            VelkoraScreenRegistry::instance().makeScreen("editAbout"));
        EXPECT_TRUE(editor);
        if (!editor) return nullptr;
        show(editor);
        EXPECT_TRUE(editor->aboutTextView()) << "the interface file did not load";
        // A missing text view means the editor's interface did not load, and every test needs that
        // view.
        return editor->aboutTextView() ? editor : nullptr;
    }
    // Installs a local user with id "me" as the agent's current user, setting the bio (custom
    // string 1) only when one is given, so that a missing bio stays distinct from an empty one.
    void localUser(const std::optional<std::string>& bio) {
        auto me = std::make_shared<VelkoraUserInternal>();
        me->setUserId(std::string("me"));
        me->setFirstName(std::string("Vera"));
        // With std::nullopt the bio is left unset rather than set to "".
        if (bio) me->setCustomString1(*bio);
        VelkoraAgentInternal::instance().setVelkoraUser(me);
    }
    int closed_ = 0;
    foundation::NotificationObserver closedObserver_;
};

// Each case replaces the whole text with before, types typed, then checks whether it was let in
// and what the counter shows. The counter is 140 minus the UTF-16 length of the text: 139+1 is 140
// (accepted, 0 left), 130+11 is 141 (refused, 10 left), and the emoji adds two units, so 139+2 is
// refused (1 left) while 138+2 is accepted (0 left). The line cases stay well under 140:
// "one\ntwo\nthree" is 13 units (127 left), and three 24-character words with two spaces are 74
// (66 left).
TEST_F(BioEditorTest, RefusesTextPast140UnitsOrOnAFourthLine) {
    localUser(std::nullopt);
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    auto& text = *editor->aboutTextView();
    ASSERT_TRUE(text.becomeFirstResponder());
    EXPECT_EQ(text.text(), "") << "the placeholder goes when editing begins";
    // A four-byte UTF-8 sequence that the counter treats as two units, as the cases below rely on.
    const std::string emoji = "\xF0\x9F\x98\x80";
    // Words as people type them, cut to a length.
    auto words = [](size_t n) {
        std::string out;
        while (out.size() < n)
            out += "the quick brown fox jumps over a lazy dog ";
        return out.substr(0, n);
    };
    // A word that takes most of a line: three of them fill the three lines a bio may have.
    const std::string longWord(24, 'w');
    const struct {
        const char* what;
        std::string before, typed;
        bool accepted;
        const char* left;
    } cases[] = {
        {"the 140th character", words(139), "b", true, "0"},
        {"the 141st character", words(140), "b", false, "0"},
        {"a paste past 140", words(130), std::string(11, 'c'), false, "10"},
        {"an emoji counts as two", words(139), emoji, false, "1"},
        {"an emoji that fits", words(138), emoji, true, "0"},
        {"a line break onto the third line", "one\ntwo", "\nthree", true, "127"},
        {"a fourth line after line breaks", "one\ntwo\nthree", "\nfour", false, "127"},
        {"a fourth wrapped line", longWord + " " + longWord + " " + longWord, " " + longWord, false, "66"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The range is given in UTF-16 units, so utf16::length is used rather than size(). This
        // sets the whole text without going through insertText's limits.
        text.replaceRange({0, ui::utf16::length(text.text())}, c.before);
        EXPECT_EQ(text.text(), c.before);
        EXPECT_EQ(text.insertText(c.typed), c.accepted);
        // A refused insert leaves the text exactly as it was before.
        EXPECT_EQ(text.text(), c.accepted ? c.before + c.typed : c.before);
        EXPECT_EQ(editor->numCharsLabel()->text(), c.left);
        // What was let in shows on fewer than four lines, in the width it is drawn in.
        const ui::EdgeInsets in = text.textContainerInset();
        // Measures at the text view's frame width minus its left and right container insets, which
        // is the width the text is actually drawn in.
        const ui::Size shown = ui::measureText(text.text(), text.font(), text.frame().width() - in.left - in.right, 0,
                                               ui::LineBreakMode::WordWrap);
        // The height divided by the line height, truncated, must stay below 4, so at most three
        // lines are shown.
        EXPECT_LT(static_cast<int>(shown.height / text.font().lineHeight()), 4);
    }
    // Editing alone never closes the editor.
    EXPECT_EQ(closed_, 0);
}

TEST_F(BioEditorTest, DoneWithoutTypingSavesNothingAndClosesOnce) {
    startSignedIn();
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    // Without a saved bio the editor shows this placeholder in a colour other than the original
    // text colour.
    EXPECT_EQ(editor->aboutTextView()->text(), "Tell people something about yourself");
    EXPECT_NE(editor->aboutTextView()->textColor(), editor->origTextViewColor());
    // Clears earlier requests so that the count below covers only the Done taps.
    svc.clearRequests();
    editor->doneTapped(nullptr);
    // A second Done must neither save nor close again.
    editor->doneTapped(nullptr);
    settleScreen();
    EXPECT_EQ(count("setUserData"), 0u);
    EXPECT_EQ(closed_, 1);
    // Done over the placeholder leaves the bio unset, not set to "".
    EXPECT_FALSE(VelkoraAgentInternal::instance().velkoraUser()->customString1().has_value());
}

TEST_F(BioEditorTest, DoneSavesTheTextExactlyWithOneNotification) {
    startSignedIn();
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    auto& text = *editor->aboutTextView();
    ASSERT_TRUE(text.becomeFirstResponder());
    // Mixes characters with special meaning in query strings, a line break and the emoji, so the
    // saved text must match byte for byte.
    const std::string bio = "&=?%#+\nsecond line \xF0\x9F\x98\x80";
    ASSERT_TRUE(text.insertText(bio));
    editor->doneTapped(nullptr);
    // Requests are not cleared in this test, so the wait is for at least two setUserData calls in
    // all. The screen is then settled before the stored value is read.
    ASSERT_TRUE(waitFor([&] { return count("setUserData") >= 2; }));
    settleScreen();
    EXPECT_EQ(svc.userColumn(kApp, me_, "custom_string1"), bio);
    EXPECT_EQ(VelkoraAgentInternal::instance().velkoraUser()->customString1(), bio);
    EXPECT_EQ(closed_, 1);
}

// A bio can be taken away: every character deleted with the keyboard, then Done, removes it here and on
// the service.
TEST_F(BioEditorTest, DeletingEveryCharacterThenDoneRemovesTheBio) {
    startSignedIn();
    const std::string old = "Old bio I no longer want";
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    ASSERT_TRUE(me);
    me->setCustomString1(old);
    // Puts the old bio on the service first, so that the removal below can be seen there.
    VelkoraServerApi::setUserData(me);
    ASSERT_TRUE(waitFor([&] { return svc.userColumn(kApp, me_, "custom_string1") == old; }));
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    auto& text = *editor->aboutTextView();
    EXPECT_EQ(text.text(), old);
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(text));
    ASSERT_TRUE(text.isFirstResponder());
    auto& keys = ui::KeyInput::instance();
    // Moves the caret to the end so that backspaces delete backwards through the text. The bio is
    // ASCII, so old.size() backspaces remove every character.
    keys.keyDown(ui::Key::End);
    for (size_t i = 0; i < old.size(); ++i)
        keys.keyDown(ui::Key::Backspace);
    ASSERT_EQ(text.text(), "");
    // Clears earlier requests so that only the Done tap's save is counted.
    svc.clearRequests();
    ASSERT_NO_FATAL_FAILURE(tapView(*editor->doneButton()));
    ASSERT_TRUE(waitFor([&] { return count("setUserData") >= 1; }));
    settleScreen();
    EXPECT_EQ(svc.userColumn(kApp, me_, "custom_string1"), "");
    // value_or("(none)") makes a missing bio fail the check; removal must leave an empty string.
    EXPECT_EQ(VelkoraAgentInternal::instance().velkoraUser()->customString1().value_or("(none)"), "");
    EXPECT_EQ(closed_, 1);
}

TEST_F(BioEditorTest, CancelOverARealTextAsksAndYesClosesOnce) {
    // A bio of three blanks counts as real text: it is shown in the normal colour, and cancel asks
    // before closing.
    localUser(std::string("   "));
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->aboutTextView()->text(), "   ") << "a bio of blanks is shown as it is";
    EXPECT_EQ(editor->aboutTextView()->textColor(), editor->origTextViewColor());
    editor->cancelTapped(nullptr);
    auto question = editor->cancelQuestion();
    ASSERT_TRUE(question) << "asked even when nothing changed";
    EXPECT_EQ(question->titleLabel()->text(), "Discard Changes?");
    EXPECT_EQ(closed_, 0);
    editor->popupOkTapped();
    // The second Yes must not post a second close notification.
    editor->popupOkTapped();
    EXPECT_EQ(closed_, 1);
}

TEST_F(BioEditorTest, CancelOverThePlaceholderOrAnEmptiedTextClosesAtOnce) {
    localUser(std::nullopt);
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    editor->cancelTapped(nullptr);
    EXPECT_FALSE(editor->cancelQuestion());
    EXPECT_EQ(closed_, 1);

    localUser(std::string("Old bio"));
    auto second = openEditor();
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->aboutTextView()->becomeFirstResponder());
    // Removes all 7 units of "Old bio", leaving the text empty.
    second->aboutTextView()->replaceRange({0, 7}, "");
    second->cancelTapped(nullptr);
    EXPECT_FALSE(second->cancelQuestion());
    EXPECT_EQ(closed_, 2);
    // Done on an editor that has already closed neither posts a notification nor saves, so the bio
    // below is still the old one.
    second->doneTapped(nullptr);
    EXPECT_EQ(closed_, 2) << "a closed editor closes no more";
    EXPECT_EQ(VelkoraAgentInternal::instance().velkoraUser()->customString1(), std::string("Old bio"));
}

// Leaving the field and coming back keeps what was typed, whether the saved bio is missing, empty or
// blank; only the placeholder, or blanks, go when editing begins.
TEST_F(BioEditorTest, ComingBackToTheFieldKeepsWhatWasTyped) {
    // Runs once each with a missing, empty and blank saved bio. In all three cases editing begins
    // on an empty field.
    for (const std::optional<std::string>& saved :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("  ")}) {
        SCOPED_TRACE(saved ? "\"" + *saved + "\"" : "no bio");
        localUser(saved);
        auto editor = openEditor();
        ASSERT_TRUE(editor);
        auto& text = *editor->aboutTextView();
        ASSERT_TRUE(text.becomeFirstResponder());
        EXPECT_EQ(text.text(), "");
        ASSERT_TRUE(text.insertText("Tiles and tides"));
        // Resigning and becoming first responder again must not bring back the placeholder or
        // clear the typed text.
        ASSERT_TRUE(text.resignFirstResponder());
        ASSERT_TRUE(text.becomeFirstResponder());
        EXPECT_EQ(text.text(), "Tiles and tides");
        EXPECT_EQ(text.textColor(), editor->origTextViewColor());
        // "Tiles and tides" is 15 units, so 140 - 15 leaves 125.
        EXPECT_EQ(editor->numCharsLabel()->text(), "125");
        editor->doneTapped(nullptr);
        EXPECT_EQ(VelkoraAgentInternal::instance().velkoraUser()->customString1(), std::string("Tiles and tides"));
    }
}

// The placeholder reads at the bio's own size, inset from the box's border as the bio is.
TEST_F(BioEditorTest, ThePlaceholderSitsWhereTheBioWill) {
    localUser(std::nullopt);
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    auto& text = *editor->aboutTextView();
    ASSERT_NE(text.textColor(), editor->origTextViewColor()) << "the placeholder shows";
    const ui::EdgeInsets in = text.textContainerInset();
    EXPECT_GE(in.left, 5);
    EXPECT_EQ(in.left, in.right);
    EXPECT_GE(in.top, 5);
    EXPECT_GE(text.font().pointSize(), 12);
    // Lays out the window before the picture comparison so that frames are final.
    window_->layoutIfNeeded();
    expectLooksLike("bio_editor_placeholder");
}

TEST_F(BioEditorTest, PictureOfTheEditorWithABio) {
    localUser(std::string("Designer by day, quiz hunter by night. Coffee, tiles and the Atlantic."));
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    window_->layoutIfNeeded();
    // The title over the box, the box and its counter keep one margin on each side.
    ASSERT_TRUE(editor->editBioTitleLabel() && editor->numCharsLabel());
    // The title's left edge lines up with the box's, and the counter's right edge lines up with
    // the box's.
    EXPECT_DOUBLE_EQ(editor->editBioTitleLabel()->frame().minX(), editor->aboutTextView()->frame().minX());
    EXPECT_DOUBLE_EQ(editor->numCharsLabel()->frame().maxX(), editor->aboutTextView()->frame().maxX());
    // The kit's bar: the application's colour and name above the title, the title clear of Cancel.
    ASSERT_TRUE(editor->aboveNavBarView() && editor->appNameLabel() && editor->titleLabel() && editor->cancelButton());
    EXPECT_EQ(editor->aboveNavBarView()->backgroundColor(), VelkoraAppSettings::leadingColor());
    EXPECT_NE(editor->aboveNavBarView()->backgroundColor(), ui::Color::black());
    EXPECT_FALSE(editor->appNameLabel()->isHidden());
    EXPECT_EQ(editor->appNameLabel()->text(), "Velkora Demo");
    EXPECT_EQ(editor->titleLabel()->text(), "My Profile");
    // The title must start at least 8 points right of Cancel and end before Done.
    EXPECT_GE(editor->titleLabel()->frame().minX(), editor->cancelButton()->frame().maxX() + 8);
    EXPECT_LE(editor->titleLabel()->frame().maxX(), editor->doneButton()->frame().minX());
    expectLooksLike("bio_editor");
    // The count of characters left reads on the page (4.5:1 and more).
    auto shot = ui::Snapshot::imageOfScreen();
    ASSERT_TRUE(shot);
    const auto& left = *editor->numCharsLabel();
    const ui::Rect r = left.convertRectToView(left.bounds(), nullptr);
    // Samples one pixel just inside the counter's left edge at mid height, converted to image
    // pixels by the snapshot's scale. The text colour, made opaque, must contrast 4.5:1 or more
    // against it.
    const uint32_t page = shot->pixelAt(int((r.minX() + 1) * shot->scale()), int(r.midY() * shot->scale()));
    EXPECT_GE(contrastRatio(opaquePixel(left.textColor()), page), 4.5);
}

} // namespace
