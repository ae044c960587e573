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
#include "models/ReadingEntryLists.h"
#include "models/ReadingListLoader.h"

namespace kit {
class Button;
class Control;
class Label;
class ProgressHUD;
}

namespace tamsola {

class Login;
class RankingListDataSource;
class ReadingListDataSource;
class ReadingsListDataSource;
class RecoReadListDataSource;
class SlideCollectionReusableView;
class Slider;
class TouchView;

// The three reading lists of the home screen, by the suffix of their lists: the recommended tab
// (none), the readings overlay (1) and the ranking (2).
enum class ReadingList {
    Recommended,
    Readings,
    Ranking,
};

// The home screen: its own green bar with the side-menu button and the title, three tabs over a
// horizontal pager (hot articles by grade, recommended readings, rankings), the readings overlay
// that the side menu lays over the tabs, and the waiting overlay. Sign-in creates it with the
// signed-in user and the upload fields of the reading flow; the navigation controller owns it
// until logout pops back to sign-in. It observes the other screens' notifications for its whole
// life.
//
// Its definition is split by concern: the shell (MainViewController.cpp: bar, tabs, pager,
// waiting overlay, notifications, the detail page a tapped reading opens), the articles tab
// (MainViewControllerArticles.cpp), the recommended tab (MainViewControllerRecommended.cpp), the
// ranking (MainViewControllerRankings.cpp) and the readings overlay
// (MainViewControllerReadings.cpp). Each reading list keeps its entries in a ReadingEntryLists,
// pages through a ReadingListLoader with its own policy, and gives its table its own data
// source, which counts the rows and reloads the table when the entries change; the screen is
// the data source of the article grid.
class MainViewController : public kit::ViewController,
                           public virtual kit::ScrollViewDelegate,
                           public kit::CollectionViewDataSource,
                           public kit::CollectionViewDelegate {
public:
    MainViewController(std::shared_ptr<Login> login, kit::Value uploadDic);
    ~MainViewController() override;
    void didCreate() override;

    std::shared_ptr<Login> login;
    kit::Value uploadDic;

    // The shell.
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

    // The pager.
    void scrollViewDidScroll(kit::ScrollView&) override;

    // The entries of one of the three reading lists.
    ReadingEntryLists& readingLists(ReadingList);

    // The articles tab (MainViewControllerArticles.cpp).
    std::shared_ptr<kit::CollectionView> collectionView;
    std::shared_ptr<SlideCollectionReusableView> resView;
    std::vector<std::shared_ptr<Slider>> sliderArr;
    std::vector<std::string> titleGroup;
    std::vector<std::string> imageUrlGroup;
    std::vector<std::shared_ptr<Slider>> classArr;
    std::vector<std::shared_ptr<Slider>> artArr;
    int64_t page3 { 0 };
    kit::Value grade_id;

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

    long numberOfItemsInSection(kit::CollectionView&, long section) override;
    std::shared_ptr<kit::CollectionViewCell> cellForItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;
    std::shared_ptr<kit::CollectionReusableView> viewForSupplementaryElementOfKind(kit::CollectionView&, const std::string& kind, kit::IndexPath) override;
    void didSelectItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;

    // The recommended tab (MainViewControllerRecommended.cpp; its rows: RecoReadListDataSource).
    // entryLists holds its lists reco_Arr ... comment_Read_Arr, under rule set R.
    std::shared_ptr<kit::TableView> recoTableView;
    std::shared_ptr<ReadingEntryLists> entryLists { std::make_shared<ReadingEntryLists>(RuleSet::R) };
    int64_t page { 0 };
    kit::Value recIDDict;

    void getRecoData();
    void getRecoData1();
    void recommendTableViewReloadData(const kit::Notification&);
    void createRecRead();
    void setupRefresh1();
    void headerRereshing1();
    void footerRereshing1();

    // The ranking (MainViewControllerRankings.cpp; its rows: RankingListDataSource).
    // entryLists2 holds its lists reco_Arr2 ... comment_Read_Arr2, under rule set M.
    std::shared_ptr<kit::TableView> rankTableView;
    std::shared_ptr<ReadingEntryLists> entryLists2 { std::make_shared<ReadingEntryLists>(RuleSet::M) };
    int64_t page2 { 0 };
    kit::Value IDDict;

    void getRankData();
    void getRankDataRefresh();
    void rankTableViewReloadData(const kit::Notification&);
    void createRank();
    void setupRefresh2();
    void headerRereshing2();
    void footerRereshing2();

    // The readings overlay (MainViewControllerReadings.cpp; its rows: ReadingsListDataSource).
    // entryLists1 holds its lists reco_Arr1 ... comment_Read_Arr1, under rule set M.
    std::shared_ptr<kit::View> ceSTView;
    std::shared_ptr<kit::TableView> STTableView;
    std::shared_ptr<ReadingEntryLists> entryLists1 { std::make_shared<ReadingEntryLists>(RuleSet::M) };
    int64_t page1 { 0 };

    void mineDataHandel();
    void mineDataHandelRefresh();
    void hideSTRead(const kit::Notification&);
    void handelMineData(const kit::Notification&);
    void createSTRead();
    void setupRefresh();
    void headerRereshing();
    void footerRereshing();

protected:
    void viewDidLoad() override;
    void viewWillAppear(kit::Animated) override;

private:
    // The shell: a tapped reading of a list opens its detail page.
    void openReading(ReadingList, const ReadingEntry&);
    void setRowTaps(ReadingListDataSource&, ReadingList);

    // The articles tab.
    void openArticle(std::shared_ptr<Slider>);
    void closeStartupOverlay();

    // The recommended tab, the ranking and the readings overlay.
    void createRecoLoader();
    void createRankLoader();
    void createSTLoader();

    std::unique_ptr<ReadingListLoader> m_recoLoader;
    std::unique_ptr<ReadingListLoader> m_rankLoader;
    std::unique_ptr<ReadingListLoader> m_STLoader;
    std::shared_ptr<RecoReadListDataSource> m_recoRows;
    std::shared_ptr<RankingListDataSource> m_rankRows;
    std::shared_ptr<ReadingsListDataSource> m_STRows;
    std::weak_ptr<kit::ProgressHUD> m_startupHud;
    std::vector<kit::ObserverToken> m_observers;
};

}
