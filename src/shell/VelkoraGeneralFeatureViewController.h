// The base of every full screen of the kit: the top panel (leading colour, application icon and name,
// title, back, the app button and the profile button with the inbox badge), the rule that trades the
// panel for the navigation bar when the container asks, back and close handed to the container, and the
// style-sheet hooks of the shared elements under the screen's own id.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/ViewController.h"
#include "session/VelkoraFeatureScreenFace.h"

namespace velkora {

namespace ui {
class ActionSheet;
class Button;
class Control;
class ImageView;
class Label;
class LayoutConstraint;
class TextView;
class View;
} // namespace ui

class VelkoraGeneralFeatureViewController : public ui::ViewController,
                                            public ui::InterfaceOwner,
                                            public VelkoraFeatureScreenFace {
public:
    explicit VelkoraGeneralFeatureViewController(std::string nibName = {});
    ~VelkoraGeneralFeatureViewController() override;

    const char* className() const override { return "VelkoraGeneralFeatureViewController"; }

    // The container owns the stack that owns this screen, so the screen holds it weakly: a strong
    // pointer back would keep a closed sidebar alive. Set before the view loads.
    std::shared_ptr<VelkoraGeneralFeatureViewControllerDelegate> featureTabDelegate() const {
        return featureTabDelegate_.lock();
    }
    void setFeatureTabDelegate(std::weak_ptr<VelkoraGeneralFeatureViewControllerDelegate> d) override {
        featureTabDelegate_ = std::move(d);
    }

    // Set by the subclass before the view loads.
    const std::string& titleText() const override { return titleText_; }
    void setTitleText(std::string t) override { titleText_ = std::move(t); }
    bool shouldShowProfileButton() const { return shouldShowProfileButton_; }
    void setShouldShowProfileButton(bool b) { shouldShowProfileButton_ = b; }
    uint32_t styleScreenIdentifier() const { return styleScreenIdentifier_; }
    void setStyleScreenIdentifier(uint32_t id) { styleScreenIdentifier_ = id; }

    // Outlets, filled from the subclass's interface file.
    const std::shared_ptr<ui::View>& topPanelView() const { return topPanelView_; }
    const std::shared_ptr<ui::LayoutConstraint>& topPanelViewTopSpaceConstraint() const {
        return topPanelViewTopSpaceConstraint_;
    }
    const std::shared_ptr<ui::View>& velkoraContentView() const { return velkoraContentView_; }
    const std::shared_ptr<ui::LayoutConstraint>& velkoraContentViewTopSpaceConstraint() const {
        return velkoraContentViewTopSpaceConstraint_;
    }
    const std::shared_ptr<ui::View>& aboveNavBarView() const { return aboveNavBarView_; }
    const std::shared_ptr<ui::ImageView>& navBarImageView() const { return navBarImageView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::ImageView>& appIconView() const { return appIconView_; }
    const std::shared_ptr<ui::Label>& appNameLabel() const { return appNameLabel_; }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<ui::Button>& appButton() const { return appButton_; }
    const std::shared_ptr<ui::ImageView>& closePanelImage() const { return closePanelImage_; }
    const std::shared_ptr<ui::ImageView>& buttonsPanelImageView() const { return buttonsPanelImageView_; }
    const std::shared_ptr<ui::ImageView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<ui::Button>& sendButton() const { return sendButton_; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<ui::TextView>& textField() const { return textField_; }
    const std::shared_ptr<ui::View>& profileButtonView() const { return profileButtonView_; }
    const std::shared_ptr<ui::View>& profileBadgeView() const { return profileBadgeView_; }
    const std::shared_ptr<ui::Label>& profileBadgeLabel() const { return profileBadgeLabel_; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    void viewDidLayoutSubtree() override;
    void viewDidAppear(bool animated) override;
    // At the root of a tab there is nothing to go back to: the back button does not show.
    bool isAtRootOfTab() const;
    // A screen that leaves its stack, or is dismissed with it, takes the dialogs it showed with it. One that
    // stays but no longer shows (its tab was switched away, its popover closed, a screen pushed over it)
    // has them closed as a tap outside would: nothing typed is lost, and the screen asks again.
    void viewDidDisappear(bool animated) override;
    void didMoveToParentViewController(ui::ViewController* parent) override;
    // The screen was taken off its stack or dismissed, by the kit or by the host: its questions and popups
    // go, and a screen that acts for the person (follows a topic, reads a chat) stops. The screen may still
    // be held a while (a reply on its way); it acts no more for that.
    virtual void screenWasTakenAway();
    // Shows a menu from this screen's view: it belongs to the screen and goes, with no choice made, when the
    // screen is taken away or released. (Whatever is shown in or for the screen's view belongs to it the
    // same way: popups, notices, questions, the picture source's menu, the account chooser.)
    void showActionSheet(const std::shared_ptr<ui::ActionSheet>& sheet);
    int preferredStatusBarStyle() const override;

    // Actions of the panel and the text bar.
    virtual void backTapped(ui::Control* sender);
    virtual void appTapped(ui::Control* sender);
    virtual void profileButtonClicked(ui::Control* sender);
    virtual void sendTapped(ui::Control* sender);
    virtual void cancelTapped(ui::Control* sender);
    // What a screen with a text bar does with a text that is not empty.
    virtual void sendCallback(const std::string& /*text*/) {}
    // A strip of the content that is for writing (a message bar at the column's foot) rather than for
    // reading: its buttons sit nearer the column's edges than the texts do, so the bar's title does not
    // follow them on a tablet.
    virtual const ui::View* writingStrip() const { return nullptr; }
    // The log-in screen for an anonymous user, the own profile otherwise, pushed on this screen's stack.
    void openMyProfile();

    void badgeNumberChanged(const foundation::Notification& notification);
    void orientationDidChange(const foundation::Notification& notification);
    // Moves the content into the hidden panel's place: it starts where the navigation bar ends, right at
    // the view's top when the view lies below the bar.
    void resetVelkoraContentViewTopSpace();
    // Removes from `container` every constraint that names `view`.
    static void removeConstraintsForView(const ui::View* view, ui::View* container);
    // A length measured on the screen (what a keyboard covers), in `view`'s own points: a view in a column
    // drawn at a tablet's size counts fewer of its own points than the screen does.
    static double inOwnPoints(const ui::View& view, double screenLength);
    // No promoted-application banner pops in over a feature screen.
    bool velkoraShouldPopinAds() const override { return false; }

    // Subclasses add their own outlets and actions and call this.
    void registerInterfaceBindings(ui::InterfaceBindings& bindings) override;

private:
    // Closes everything shown in or for this screen's view.
    void closeWhatItShows(bool withoutChoice);
    // It no longer shows and will not by itself: another tab is chosen, or the stack it is in left the
    // window (its popover closed).
    bool leftWithItsContainer() const;
    // Another screen was pushed over it on its stack: it shows again only when that one goes.
    bool coveredOnItsStack() const;
    bool isTopPanelHiddenByContainer() const;
    // Opened from the menu in a tablet's popover.
    bool isInPopover() const;
    void startPanelAtTheTop();
    void showInboxBadge();
    // Widens the back button to its title with room on either side, and moves the panel's texts clear.
    void fitBackButtonToItsTitle();
    void fitCancelButtonToItsTitle();
    void endTitleBeforeBarButtons();
    void paintStatusBarPlaceInBarColour();
    void styleSharedElements();
    // On a tablet: the columns the interface file marks are drawn at the tablet's size.
    void drawColumnsAtTabletSize();
    // The application's icon and name in the bar, the icon placed before the name when the file has none.
    void showApplicationInBar();
    // The title, and what a screen shows in its place, starts at the bar's left.
    void placeTitleAtTheStart();
    std::vector<ui::View*> barTexts() const;
    std::optional<double> barTextsStart() const;
    // On a tablet, the bar's texts start at the left edge of the column the content stands in.
    void alignBarWithContentColumn();
    const ui::View& readContent(const ui::View& root) const;

    std::weak_ptr<VelkoraGeneralFeatureViewControllerDelegate> featureTabDelegate_;
    std::string titleText_;
    bool shouldShowProfileButton_ = false;
    uint32_t styleScreenIdentifier_ = 0;

    std::shared_ptr<ui::View> topPanelView_;
    std::shared_ptr<ui::LayoutConstraint> topPanelViewTopSpaceConstraint_;
    std::shared_ptr<ui::View> velkoraContentView_;
    std::shared_ptr<ui::LayoutConstraint> velkoraContentViewTopSpaceConstraint_;
    std::shared_ptr<ui::View> aboveNavBarView_;
    std::shared_ptr<ui::ImageView> navBarImageView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::ImageView> appIconView_;
    std::shared_ptr<ui::Label> appNameLabel_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::Button> appButton_;
    std::shared_ptr<ui::ImageView> closePanelImage_;
    std::shared_ptr<ui::ImageView> buttonsPanelImageView_;
    std::shared_ptr<ui::ImageView> backgroundView_;
    std::shared_ptr<ui::Button> sendButton_;
    std::shared_ptr<ui::Button> cancelButton_;
    std::shared_ptr<ui::TextView> textField_;
    std::shared_ptr<ui::View> profileButtonView_;
    std::shared_ptr<ui::View> profileBadgeView_;
    std::shared_ptr<ui::Label> profileBadgeLabel_;
    // What a screen shows in the title's place instead of the title label, and where the bar's texts start
    // as the interface file has them.
    std::vector<std::weak_ptr<ui::View>> titleStandIns_;
    std::optional<double> barTextsHome_;

    foundation::NotificationObserver badgeObserver_;
    foundation::NotificationObserver orientationObserver_;
};

} // namespace velkora
