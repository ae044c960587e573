#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/core/NotificationCenter.h"
#include "kit/core/ObserverToken.h"
#include "kit/core/Value.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

namespace kit {
class Button;
class Control;
class Label;
class ProgressHUD;
}

namespace tamsola {

class Login;
class SlideCollectionReusableView;
class Slider;
class TouchView;

// The home screen: its own green bar with the side-menu button and the title, three tabs over a
// horizontal pager (hot articles by grade, recommended readings, rankings), and the waiting
// overlay. Sign-in creates it with the signed-in user and the upload fields of the reading
// flow; the navigation controller owns it until logout pops back to sign-in. It observes the
// other screens' notifications for its whole life.
class MainViewController : public kit::ViewController,
                           public virtual kit::ScrollViewDelegate,
                           public kit::CollectionViewDataSource,
                           public kit::CollectionViewDelegate,
                           public kit::TableViewDataSource,
                           public kit::TableViewDelegate {
public:
    MainViewController(std::shared_ptr<Login> login, kit::Value uploadDic);
    ~MainViewController() override;

    std::shared_ptr<Login> login;
    kit::Value uploadDic;

    std::shared_ptr<kit::View> navView;
    std::shared_ptr<TouchView> ceButton;
    std::shared_ptr<kit::Label> titleLabel;
    std::shared_ptr<TouchView> SaiButton;
    std::shared_ptr<TouchView> searchButton;
    std::shared_ptr<TouchView> recommendSelectButton;
    std::shared_ptr<kit::View> buttonView;
    std::shared_ptr<kit::Button> hotButton;
    std::shared_ptr<kit::Button> recButton;
    std::shared_ptr<kit::Button> beaButton;
    std::shared_ptr<kit::View> spotView;
    std::shared_ptr<kit::ScrollView> scrollView;
    std::shared_ptr<kit::View> hotBaseView;
    std::shared_ptr<kit::View> recBaseView;
    std::shared_ptr<kit::View> beaBaseView;
    std::shared_ptr<kit::ProgressHUD> hud;
    bool Rankflag { false };

    // The articles tab.
    std::shared_ptr<kit::CollectionView> collectionView;
    std::shared_ptr<SlideCollectionReusableView> resView;
    std::vector<std::shared_ptr<Slider>> sliderArr;
    std::vector<std::string> titleGroup;
    std::vector<std::string> imageUrlGroup;
    std::vector<std::shared_ptr<Slider>> classArr;
    std::vector<std::shared_ptr<Slider>> artArr;
    int64_t page3 { 0 };
    kit::Value grade_id;

    // The reading lists of the recommended tab, the ranking and the readings overlay.
    std::shared_ptr<kit::TableView> recoTableView;
    std::shared_ptr<kit::TableView> rankTableView;
    std::shared_ptr<kit::TableView> STTableView;
    std::vector<std::shared_ptr<Login>> reco_Arr;
    std::vector<std::shared_ptr<Login>> reco_Arr1;
    std::vector<std::shared_ptr<Login>> reco_Arr2;
    int64_t page { 0 };

    // The shell.
    void createNav();
    void createScrollView();
    void mb();
    void ceAction(kit::View* sender);
    void navButtonAction(kit::Control& sender);
    void searchButtonAction(kit::View* sender);
    void SaiButtonAction(kit::View* sender);
    void recommendSelectButtonAction(kit::View* sender);
    void popToLogin(const kit::Notification&);
    void changeTitle(const kit::Notification&);
    void changeTitle2(const kit::Notification&);
    void scrollsToTopAction(const kit::Notification&);
    void refreshZan(const kit::Notification&);
    void refreshZanMine(const kit::Notification&);
    void refreshZanRank(const kit::Notification&);
    void refreshPin(const kit::Notification&);

    // The articles tab.
    void data();
    void getClassData();
    void getArtData();
    void getArtDataRefresh();
    void refreshCollectionView(const kit::Notification&);
    void pushReadPageFromSlider(const kit::Notification&);
    void createCollectionView();
    void setupRefresh4();
    void headerRereshing4();
    void footerRereshing4();

    // The recommended tab, the ranking and the readings overlay.
    void getRecoData();
    void createRecRead();
    void getRankData();
    void mineDataHandel();
    void hideSTRead(const kit::Notification&);
    void handelMineData(const kit::Notification&);
    void rankTableViewReloadData(const kit::Notification&);
    void recommendTableViewReloadData(const kit::Notification&);

    // The pager.
    void scrollViewDidScroll(kit::ScrollView&) override;

    // The article grid.
    long numberOfItemsInSection(kit::CollectionView&, long section) override;
    std::shared_ptr<kit::CollectionViewCell> cellForItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;
    std::shared_ptr<kit::CollectionReusableView> viewForSupplementaryElementOfKind(kit::CollectionView&, const std::string& kind, kit::IndexPath) override;
    void didSelectItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;

    // The reading lists.
    long numberOfRowsInSection(kit::TableView&, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(kit::Animated) override;

private:
    void openArticle(std::shared_ptr<Slider>);
    void closeStartupOverlay();
    static std::vector<std::shared_ptr<Slider>> slidersFromReply(const kit::Value& reply);

    std::weak_ptr<kit::ProgressHUD> m_startupHud;
    std::vector<kit::ObserverToken> m_observers;
};

}
