// The quiz feature's first screen: the user's points and coins, and four rows (play, buy coins, the
// leaderboard, sounds on or off).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/VelkoraDefaultOKPopupView.h"
#include "shell/VelkoraGeneralFeatureViewController.h"

namespace velkora {

namespace ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class LayoutConstraint;
class Switch;
} // namespace ui

// Implemented by the profile screen; a cell forwards its play button's tap here.
class VelkoraQuizProfileTableCellDelegate {
public:
    virtual ~VelkoraQuizProfileTableCellDelegate() = default;
    virtual void playGameClicked() = 0;
};

// One row of the profile table, loaded from an interface file. The same cell kind serves all four
// rows and switches between play button, plain title with arrow, and sounds switch.
class VelkoraQuizProfileTableCell : public ui::TableViewCell, public ui::InterfaceOwner {
public:
    // Used both when the cell sets itself up and when the table dequeues, so one pool of cells is
    // shared by all rows.
    static constexpr const char* kReuseIdentifier = "velkoraquizprofilecell";

    VelkoraQuizProfileTableCell() = default;
    const char* className() const override { return "VelkoraQuizProfileTableCell"; }
    // The first object of "VelkoraQuizProfileTableCell" ("iPad_" on a tablet), set up.
    static std::shared_ptr<VelkoraQuizProfileTableCell> initFromNib();

    // Runs once after loading. It sets the reuse identifier, backgrounds, sounds captions and
    // style; initFromNib calls it.
    void myInit();
    // isButton true shows only the play button, carrying the title; false shows the title label
    // with its arrow.
    void updateWithTitle(const std::string& title, bool isButton);
    // muted true sets the switch off; the first call that finds a face creates the switch.
    void setSoundsFlag(bool muted);
    // Action of the play button; the sender is not used.
    void playGameClicked(ui::Control* sender);

    // Held weakly so the cell does not keep its controller alive.
    void setDelegate(std::weak_ptr<VelkoraQuizProfileTableCellDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::ImageView>& moreImage() const { return moreImage_; }
    const std::shared_ptr<ui::Button>& playGameButton() const { return playGameButton_; }
    const std::shared_ptr<ui::ImageView>& seperatorLineImage() const { return seperatorLineImage_; }
    const std::shared_ptr<ui::LayoutConstraint>& seperatorLineTopSpaceToSuperviewConstraint() const {
        return seperatorLineTopSpaceToSuperviewConstraint_;
    }
    const std::shared_ptr<ui::LayoutConstraint>& seperatorLineTopSpaceToButtonConstraint() const {
        return seperatorLineTopSpaceToButtonConstraint_;
    }
    const std::shared_ptr<ui::View>& soundsOffView() const { return soundsOffView_; }
    const std::shared_ptr<ui::Label>& soundsOffLabel() const { return soundsOffLabel_; }
    const std::shared_ptr<ui::View>& soundsOnView() const { return soundsOnView_; }
    const std::shared_ptr<ui::Label>& soundsOnLabel() const { return soundsOnLabel_; }
    // The sounds row's on/off control: the same switch as every other setting of the kit.
    const std::shared_ptr<ui::Switch>& soundsSwitch() const { return soundsSwitch_; }

    void registerInterfaceBindings(ui::InterfaceBindings& bindings) override;

private:
    std::weak_ptr<VelkoraQuizProfileTableCellDelegate> delegate_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::ImageView> moreImage_;
    std::shared_ptr<ui::Button> playGameButton_;
    std::shared_ptr<ui::ImageView> seperatorLineImage_;
    // Two alternative anchors for the separator's top. updateWithTitle ranks them by priority for
    // plain rows.
    std::shared_ptr<ui::LayoutConstraint> seperatorLineTopSpaceToSuperviewConstraint_;
    std::shared_ptr<ui::LayoutConstraint> seperatorLineTopSpaceToButtonConstraint_;
    // Fixed on and off faces from the interface. setSoundsFlag keeps them hidden and uses a face's
    // frame to place the switch.
    std::shared_ptr<ui::View> soundsOffView_;
    std::shared_ptr<ui::Label> soundsOffLabel_;
    std::shared_ptr<ui::View> soundsOnView_;
    std::shared_ptr<ui::Label> soundsOnLabel_;
    // Made in code by setSoundsFlag, not bound from the interface; null until the cell first shows
    // the sounds row.
    std::shared_ptr<ui::Switch> soundsSwitch_;
};

// Acts in one object as the table's data source and delegate, the cells' delegate and the popup's
// delegate.
class VelkoraQuizProfileViewController : public VelkoraGeneralFeatureViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate,
                                         public VelkoraQuizProfileTableCellDelegate,
                                         public VelkoraDefaultOKPopupViewDelegate {
public:
    // Style-sheet identifier for this screen and its cells.
    static constexpr uint32_t kScreenId = 29;
    // Rows 0 to 3 are play, purchase, leaderboard and sounds. The count sizes the title array and
    // the title-key and height tables.
    static constexpr int kRowCount = 4;

    // From "VelkoraQuizProfileView" ("iPad_" on a tablet), with the profile button shown or not.
    static std::shared_ptr<VelkoraQuizProfileViewController> initFromNib(bool showProfileButton);
    ~VelkoraQuizProfileViewController() override;
    const char* className() const override { return "VelkoraQuizProfileViewController"; }

    void viewDidLoad() override;
    // Refreshes both panels each time the screen is about to show.
    void viewWillAppear(bool animated) override;
    // In test mode, checks the coin packs' product ids and may show a warning popup.
    void viewDidAppear(bool animated) override;

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override;
    // 64 for row 0, 44 for every other row.
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override;
    // Returns no index path for row 0, so the play row cannot be selected; other rows pass through
    // unchanged.
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView& table,
                                                          const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override;

    void playGameClicked() override;
    void openPurchaseView();
    void openLeaderboardView();
    void switchSoundsFlag();
    // Shows the saved mute flag on the given cell; a null cell is ignored.
    void setCellSoundsFlag(VelkoraQuizProfileTableCell* cell);
    // The points and coins panels: numbers and titles.
    void updatePanels();
    // Each sets its number label from the current user, or to 0 when there is none.
    void updateUserScore();
    void updateUserCoins();

    // The not-ready popup needs no reaction, so both callbacks are empty.
    void popupOkTapped() override {}
    void popupCancelTapped() override {}

    // Stored as given; 0 by default.
    int32_t quizId() const { return quizId_; }
    void setQuizId(int32_t id) { quizId_ = id; }
    const std::array<std::string, kRowCount>& quizProfileTableTitles() const { return quizProfileTableTitles_; }
    const std::shared_ptr<ui::View>& totalPointsView() const { return totalPointsView_; }
    const std::shared_ptr<ui::Label>& totalPointsNumberLabel() const { return totalPointsNumberLabel_; }
    const std::shared_ptr<ui::Label>& totalPointsTitleLabel() const { return totalPointsTitleLabel_; }
    const std::shared_ptr<ui::View>& coinsView() const { return coinsView_; }
    const std::shared_ptr<ui::Label>& coinsNumberLabel() const { return coinsNumberLabel_; }
    const std::shared_ptr<ui::Label>& coinsTitleLabel() const { return coinsTitleLabel_; }
    const std::shared_ptr<ui::TableView>& quizProfileTable() const { return quizProfileTable_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }

    void registerInterfaceBindings(ui::InterfaceBindings& bindings) override;

private:
    // Private: the screen is obtained through initFromNib, which also sets the profile button
    // flag.
    explicit VelkoraQuizProfileViewController(std::string nibName);
    // Pushes onto this screen's navigation controller, passing on the feature tab delegate and the
    // title.
    void push(const std::shared_ptr<VelkoraGeneralFeatureViewController>& screen, const std::string& title);
    void showNotReadyPopupInTestMode();

    int32_t quizId_ = 0;
    // Filled in viewDidLoad and indexed by row.
    std::array<std::string, kRowCount> quizProfileTableTitles_;
    std::shared_ptr<ui::View> totalPointsView_;
    std::shared_ptr<ui::Label> totalPointsNumberLabel_;
    std::shared_ptr<ui::Label> totalPointsTitleLabel_;
    std::shared_ptr<ui::View> coinsView_;
    std::shared_ptr<ui::Label> coinsNumberLabel_;
    std::shared_ptr<ui::Label> coinsTitleLabel_;
    std::shared_ptr<ui::TableView> quizProfileTable_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
    // Registered in viewDidLoad. Two refresh a single number and two redo both panels.
    foundation::NotificationObserver scoreObserver_, coinsObserver_, accountObserver_, userDataObserver_;
};

} // namespace velkora
