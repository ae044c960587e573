#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kit/core/NotificationCenter.h"
#include "kit/core/ObserverToken.h"
#include "kit/ui/SearchBarDelegate.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"
#include "models/ReadingEntryLists.h"
#include "models/ReadingListLoader.h"

namespace kit {
class Label;
class SearchBar;
}

namespace tamsola {

class Login;
class RecoReadListDataSource;
class TouchView;

// Search of the submitted readings while the user types: its own green bar with the back control
// and the search bar (the keyboard opens with the screen), and the results as recommended-reading
// cards, pulled down to search again and up for the next page; "暂无数据" when a typed search
// finds nothing. A tapped result opens its detail page, whose praise makes this screen search its
// text again ("刷新搜索页tableView"). The home screen creates it, sets `login` and pushes it; the
// navigation controller owns it until the back control pops it.
//
// Every change of the text sends the first page at once and nothing is cancelled; a reply for a
// text that is no longer the bar's text is not applied, so the results always belong to the text
// on screen. The results page through a ReadingListLoader; their rows (RecoReadListDataSource)
// count themselves and reload the table when the results change.
class SearchViewController : public kit::ViewController,
                             public kit::SearchBarDelegate,
                             public kit::TableViewDelegate {
public:
    static constexpr const char* reuseIdentifier = "search";
    static constexpr const char* emptyTip = "暂无数据";

    ~SearchViewController() override;
    void didCreate() override;

    void setLogin(std::shared_ptr<Login>);

    std::shared_ptr<Login> login;
    // The page the next pull-up asks for.
    int64_t page { 0 };
    // The results: reco_Arr ... comment_Read_Arr, under rule set R.
    std::shared_ptr<ReadingEntryLists> entryLists { std::make_shared<ReadingEntryLists>(RuleSet::R) };
    std::shared_ptr<kit::View> naviView;
    std::shared_ptr<TouchView> backButton;
    std::shared_ptr<kit::SearchBar> searchBar;
    std::shared_ptr<kit::TableView> tableView;
    std::shared_ptr<kit::Label> tipLabel;

    void searchBarTextDidChange(kit::SearchBar&, const std::string& text) override;
    void headerRereshing();
    void refreshHeader();
    void footerRereshing();
    void refreshFooter();
    void refreshTableView(const kit::Notification&);
    void backButtonAction(kit::View* sender);

    void didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void scrollViewWillBeginDragging(kit::ScrollView&) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(kit::Animated) override;

private:
    enum class FirstPage {
        Typed,
        Pulled,
    };
    // Sends the first page for the bar's text; its reply replaces the results.
    void searchFirstPage(FirstPage);
    void showEmptyTip();

    std::unique_ptr<ReadingListLoader> m_loader;
    std::shared_ptr<RecoReadListDataSource> m_rows;
    kit::ObserverToken m_praiseObserver;
};

}
