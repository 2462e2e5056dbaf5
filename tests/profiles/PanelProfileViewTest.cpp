// The own-profile block: rows by the application's sign-up kind and the record's identities, the bio
// and its height, the inbox badge, each control reaching its delegate, and pictures.
#include <set>

#include "ProfilesFixture.h"
#include "people/VelkoraPanelProfileView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "data/VelkoraAppData.h"
#include "session/VelkoraPanelProfileViewFace.h"
#include "data/VelkoraUserInfo.h"

namespace velkora::testing {

namespace {

// Records each delegate call as a string in arrival order, so a test can compare the exact calls
// one control caused. The messages call carries its title, and the switch call carries the new
// state.
struct Heard : VelkoraPanelProfileViewDelegate {
    std::vector<std::string> calls;
    void updateWithVelkoraUser(const std::shared_ptr<VelkoraUserInternal>&) override { calls.push_back("update"); }
    void editAboutClicked() override { calls.push_back("editAbout"); }
    void fbConnectClickedInView(ui::View*) override { calls.push_back("fbConnect"); }
    void fbSignoutClickedInView(ui::View*) override { calls.push_back("fbSignout"); }
    void twConnectClickedInView(ui::View*) override { calls.push_back("twConnect"); }
    void twSignoutClickedInView(ui::View*) override { calls.push_back("twSignout"); }
    void emailSignoutClickedInView(ui::View*) override { calls.push_back("emailSignout"); }
    void settingsClicked() override { calls.push_back("settings"); }
    void messagesClicked(const std::string& title) override { calls.push_back("messages:" + title); }
    void privateModeSwitchedValue(bool on) override { calls.push_back(on ? "switch:on" : "switch:off"); }
};

// Before each test: a fresh record for kApp, new application data with e-mail sign-up left at its
// default, and a user with id "me" named Vera set as the kit's user. Tests change these before
// building a block.
class PanelProfileViewTest : public ProfilesTest {
protected:
    void SetUp() override {
        ProfilesTest::SetUp();
        // Creates the record that record() dereferences.
        VelkoraAgentInternal::instance().initUserInfo(kApp);
        appData_ = std::make_shared<VelkoraAppData>();
        VelkoraAgentInternal::instance().setAppData(appData_);
        me_ = std::make_shared<VelkoraUserInternal>();
        me_->setUserId(std::string("me"));
        me_->setFirstName(std::string("Vera"));
        VelkoraAgentInternal::instance().setVelkoraUser(me_);
    }
    VelkoraUserInfo& record() { return *VelkoraAgentInternal::instance().userInfo(); }
    // A block at the phone's width in a window, drawn for the current record.
    std::shared_ptr<VelkoraPanelProfileView> block(bool withMessages = true) {
        // Passing false leaves the messages row out of the block, as the sidebar test checks.
        auto b = VelkoraPanelProfileView::initFromNibWithMessages(withMessages);
        EXPECT_TRUE(b);
        if (!b) return nullptr;
        // The width is fixed at 320 before the redraw, so the block lays out and measures the bio
        // at phone width while keeping the file's height. Each call makes a new full-screen window
        // and moves the block down to y 20.
        b->setFrame({0, 0, 320, b->frame().height()});
        b->updateWithVelkoraUser(nullptr);
        window_ = ui::Window::createFullScreen();
        window_->setBackgroundColor(ui::Color::fromHex("#F2F3F5"));
        b->setFrame({0, 20, 320, b->frame().height()});
        window_->addSubview(b);
        window_->makeKeyAndVisible();
        window_->layoutIfNeeded();
        return b;
    }
    double measuredBio(const VelkoraPanelProfileView& b, const std::string& text) {
        // Measures at 320 − 16 − 62 = 242 points wide with no line limit, using the label's own
        // font and line-break mode, so the expected height is computed the same way the block's
        // label is measured.
        return ui::measureText(text, *b.aboutLabel()->font(), 320 - 16 - 62, 0, b.aboutLabel()->lineBreakMode()).height;
    }
    std::shared_ptr<VelkoraAppData> appData_;
    std::shared_ptr<VelkoraUserInternal> me_;
};

TEST_F(PanelProfileViewTest, EmailSignUpShowsTheSettingsRowInsteadOfNetworksWhateverTheRecordHolds) {
    record().setFbId(1234);
    record().setTwitterId(99);
    appData_->setEmailSignUpEnabled(true);
    auto b = block();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->fbView()->superview(), nullptr);
    EXPECT_EQ(b->twView()->superview(), nullptr);
    EXPECT_FALSE(b->settingsView()->isHidden());
    EXPECT_NE(b->settingsView()->superview(), nullptr);
    expectLooksLike("panel_profile_email");
}

// The bio's box stands apart from the first row under it by the space it keeps from the block's top, as
// the blocks of the screen stand apart: whichever row comes first, and however long the bio is.
TEST_F(PanelProfileViewTest, TheBioBoxKeepsAGapAboveTheFirstRow) {
    // The two cases cover both possible first rows (Facebook and settings) and both an empty bio
    // and a bio that wraps.
    const struct {
        const char* what;
        bool emailSignUp;
        const char* bio;
    } cases[] = {{"networks, no bio", false, ""},
                 {"e-mail sign-up, a bio of three lines", true,
                  "Designer by day, quiz hunter by night. Coffee, tiles and the Atlantic, and a long walk on "
                  "Sundays."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        appData_->setEmailSignUpEnabled(c.emailSignUp);
        me_->setCustomString1(std::string(c.bio));
        auto b = block();
        ASSERT_TRUE(b && b->aboutLabel() && b->aboutLabel()->superview());
        const ui::View& box = *b->aboutLabel()->superview();
        const ui::View& first = c.emailSignUp ? *b->settingsView() : *b->fbView();
        ASSERT_TRUE(first.superview() && !first.isHidden());
        // All three rects are converted to window coordinates, so the box, the row and the block
        // are compared in one space.
        const ui::Rect boxIn = box.convertRectToView(box.bounds(), nullptr);
        const ui::Rect rowIn = first.convertRectToView(first.bounds(), nullptr);
        const ui::Rect blockIn = box.superview()->convertRectToView(box.superview()->bounds(), nullptr);
        // This is the gap from the block's top to the box's top; it must be at least 8. The gap
        // from the box's bottom to the first row's top must equal it within half a point. For
        // example, a box from 10 to 90 needs the row to start at 100.
        const double above = boxIn.minY() - blockIn.minY();
        EXPECT_GE(above, 8);
        EXPECT_NEAR(rowIn.minY() - boxIn.maxY(), above, 0.5) << "the box sits on the row under it";
        // Hides this pass's window, so the next pass's new window is the only one showing.
        window_->setHidden(true);
    }
}

TEST_F(PanelProfileViewTest, EachRowLeadsWithAPictureOfItsOwn) {
    appData_->setEmailSignUpEnabled(true);
    auto b = block();
    ASSERT_TRUE(b);
    const struct {
        const char* row;
        ui::View* view;
    } rows[] = {
        {"settings", b->settingsView().get()},
        {"privacy", b->privacyView().get()},
        {"messages", b->messagesView().get()},
    };
    // The set is keyed by image object. Its size equals the row count only when no two rows share
    // one image instance.
    std::set<const ui::Image*> pictures;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        ASSERT_TRUE(r.view);
        const ui::ImageView* icon = nullptr;
        // textStart begins at the row's width, so a row with no visible label only fails if its
        // picture reaches past the row itself. When a row holds several visible image views, the
        // last one is the one checked.
        double textStart = r.view->bounds().width();
        for (const auto& sub : r.view->subviews()) {
            if (sub->isHidden()) continue;
            if (auto* v = dynamic_cast<const ui::ImageView*>(sub.get())) icon = v;
            if (dynamic_cast<const ui::Label*>(sub.get())) textStart = std::min(textStart, sub->frame().minX());
        }
        ASSERT_TRUE(icon) << "a row without a picture";
        ASSERT_TRUE(icon->image()) << "an empty picture frame";
        EXPECT_LE(icon->frame().maxX(), textStart) << "the picture stays left of the text";
        pictures.insert(icon->image().get());
    }
    EXPECT_EQ(pictures.size(), std::size(rows)) << "each row has a picture of its own";
}

// The record has a Facebook id and name but no Twitter id, and it is in private mode. The Facebook
// row should therefore show the name with Sign Out, and the Twitter row its connect invitation.
TEST_F(PanelProfileViewTest, NetworkRowsShowTheConnectedNameOrTheConnectInvitation) {
    record().setFbId(1234);
    record().setFbFirstName(std::string("Vera"));
    record().setFbLastName(std::string("Viewer"));
    record().setIsPrivateMode(true);
    me_->setCustomString1(std::string("Designer by day, quiz hunter by night."));
    auto b = block();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->settingsView()->superview(), nullptr);
    EXPECT_EQ(b->fbNameLabel()->text(), "Vera Viewer");
    EXPECT_FALSE(b->fbSignoutButton()->isHidden());
    EXPECT_TRUE(b->fbConnectButton()->isHidden());
    EXPECT_TRUE(b->twNameLabel()->isHidden());
    EXPECT_FALSE(b->twConnectButton()->isHidden());
    {
        // The network's mark beside its connect row: no empty slot before "Connect with Twitter".
        int marks = 0;
        // Counts the visible image views in the Twitter row that hold an image. Exactly one means
        // the network's mark is drawn and there is no empty frame.
        for (const auto& v : b->twView()->subviews())
            if (auto mark = std::dynamic_pointer_cast<ui::ImageView>(v); mark && !mark->isHidden() && mark->image())
                ++marks;
        EXPECT_EQ(marks, 1);
    }
    EXPECT_FALSE(b->privateModeSwitch()->isOn()) << "the switch shares activity: off in private mode";
    EXPECT_EQ(b->fbSignoutButton()->titleForState(ui::ControlStateNormal), "Sign Out");
    expectLooksLike("panel_profile_networks");
}

TEST_F(PanelProfileViewTest, AConnectedNetworksNameHasTheWeightOfEveryOtherRow) {
    record().setFbId(1234);
    record().setFbFirstName(std::string("Vera"));
    record().setFbLastName(std::string("Viewer"));
    record().setTwitterId(99);
    // The phone pass runs first. becomeTablet is called only before the second pass, and each pass
    // builds a new block.
    for (const bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        if (tablet) becomeTablet();
        auto b = block();
        ASSERT_TRUE(b);
        ASSERT_FALSE(b->fbNameLabel()->isHidden());
        ASSERT_FALSE(b->twNameLabel()->isHidden());
        const ui::Font& row = *b->messagesLabel()->font();
        // Both name labels and the Facebook connect label must match the messages row's font in
        // boldness and point size.
        for (const auto& label : {b->fbNameLabel(), b->twNameLabel(), b->fbConnectLabel()}) {
            SCOPED_TRACE(label->text());
            EXPECT_EQ(label->font()->isBold(), row.isBold());
            EXPECT_EQ(label->font()->pointSize(), row.pointSize());
        }
    }
}

TEST_F(PanelProfileViewTest, TheBioIsMeasuredWithALetterAtEachEndAndNeverBelowTheFilesHeight) {
    auto b = block();
    ASSERT_TRUE(b);
    const double minimum = b->minAboutLabelHeight();
    ASSERT_GT(minimum, 0);
    // No bio: the placeholder in dark grey at the file's height.
    EXPECT_EQ(b->aboutLabel()->text(), "Tell people something about yourself");
    EXPECT_EQ(b->aboutLabel()->textColor(), ui::Color::white(1.0 / 3.0));
    // "A" is added at each end so leading and trailing blanks count in the measurement; the result
    // gets 1 point more and is never below the file's minimum. With no bio, "AA" is measured.
    EXPECT_EQ(b->aboutLabelHeightConstraint()->constant(), std::max(minimum, measuredBio(*b, "AA") + 1));

    const std::string spaces = "     ";
    const std::string longBio(300, 'w');
    const std::string words =
        "A bio long enough to wrap onto several lines of the block, so the label grows to fit it.";
    // Three bios: five spaces, which must be shown and measured as "A     A"; a sentence that
    // wraps; and 300 w's with no place to break.
    for (const std::string& bio : {spaces, words, longBio}) {
        me_->setCustomString1(bio);
        // updateAboutText reads me_'s custom string and applies both the text and the original
        // colour.
        b->updateAboutText();
        EXPECT_EQ(b->aboutLabel()->text(), bio) << "shown as it is, blanks too";
        EXPECT_EQ(b->aboutLabel()->textColor(), b->origAboutTextViewColor());
        EXPECT_EQ(b->aboutLabelHeightConstraint()->constant(), std::max(minimum, measuredBio(*b, "A" + bio + "A") + 1));
    }
    // The loop ended with the 300-character bio, so the height must now exceed the minimum.
    EXPECT_GT(b->aboutLabelHeightConstraint()->constant(), minimum) << "a long bio grows the label";
    // The editor's closed notification redraws the bio.
    me_->setCustomString1(std::string("New"));
    // Only the notification is posted, with no direct update call, so the block itself must redraw
    // the bio.
    foundation::NotificationCenter::defaultCenter().post("VelkoraUserAboutPopupClosedNotification");
    EXPECT_EQ(b->aboutLabel()->text(), "New");
}

TEST_F(PanelProfileViewTest, OnlyTheInboxBadgeNotificationChangesTheBadge) {
    auto b = block();
    ASSERT_TRUE(b);
    b->messagesBadgeNumberLabel()->setText("7");
    b->messagesBadgeView()->setHidden(false);
    // Sends tabId as a long long inside the userInfo dictionary.
    auto post = [](int tab) {
        foundation::NotificationCenter::defaultCenter().post(
            "VelkoraBadgeNumberChangedNotification", nullptr,
            foundation::Value(foundation::Dictionary{{"tabId", foundation::Value(static_cast<long long>(tab))}}));
    };
    // Tabs 2 and 0 must leave the badge at "7" and visible. Only tab 1 resets the label to "0" and
    // hides the badge.
    post(2);
    post(0);
    EXPECT_EQ(b->messagesBadgeNumberLabel()->text(), "7");
    EXPECT_FALSE(b->messagesBadgeView()->isHidden());
    post(1);
    EXPECT_EQ(b->messagesBadgeNumberLabel()->text(), "0");
    EXPECT_TRUE(b->messagesBadgeView()->isHidden());
}

TEST_F(PanelProfileViewTest, EachControlReachesItsDelegateAndNobodyOnceTheDelegateIsGone) {
    // With a Twitter id set, the Twitter row shows its Sign Out button, so that button is in the
    // table below.
    record().setTwitterId(99);
    auto b = block();
    ASSERT_TRUE(b);
    auto heard = std::make_shared<Heard>();
    b->setDelegate(heard);
    const struct {
        ui::Control* control;
        unsigned event;
        const char* call;
    } cases[] = {
        {b->editAboutButton().get(), ui::ControlEventTouchUpInside, "editAbout"},
        {b->fbConnectButton().get(), ui::ControlEventTouchUpInside, "fbConnect"},
        {b->twSignoutButton().get(), ui::ControlEventTouchUpInside, "twSignout"},
        {b->messagesButton().get(), ui::ControlEventTouchUpInside, "messages:Messages"},
        {b->privateModeSwitch().get(), ui::ControlEventValueChanged, "switch:on"},
    };
    for (const auto& c : cases) {
        heard->calls.clear();
        c.control->sendActionsForControlEvents(c.event);
        EXPECT_EQ(heard->calls, std::vector<std::string>{c.call});
    }
    // The settings row exists only with e-mail sign-up, so the flag is set and the block redrawn
    // before the settings button is tapped.
    appData_->setEmailSignUpEnabled(true);
    b->updateWithVelkoraUser(nullptr);
    heard->calls.clear();
    b->settingsButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(heard->calls, std::vector<std::string>{"settings"});
    // Drops the test's only reference to the delegate. The tap that follows must reach nobody and
    // must not fail.
    heard.reset();
    b->editAboutButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside); // nobody to tell
}

TEST_F(PanelProfileViewTest, TheSidebarGetsABlockWithoutTheMessagesRowByName) {
    // make(false) must return the block itself, without the messages row, and its view() is the
    // same object. Building it by the name "panelProfileView" with false must give the same kind
    // of block.
    auto face = VelkoraPanelProfileViewFace::make(false);
    ASSERT_TRUE(face);
    auto b = std::dynamic_pointer_cast<VelkoraPanelProfileView>(face);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->messagesView()->superview(), nullptr);
    EXPECT_EQ(face->view().get(), b.get());
    auto named = VelkoraScreenRegistry::instance().makeObject<VelkoraPanelProfileViewFace>("panelProfileView",
                                                                                           foundation::Value(false));
    ASSERT_TRUE(named);
    EXPECT_EQ(std::dynamic_pointer_cast<VelkoraPanelProfileView>(named)->messagesView()->superview(), nullptr);
}

} // namespace

} // namespace velkora::testing
