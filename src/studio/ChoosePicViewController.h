#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/NotificationCenter.h"
#include "kit/core/ObserverToken.h"
#include "kit/core/Value.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/CollectionViewDataSource.h"
#include "kit/ui/CollectionViewDelegateFlowLayout.h"
#include "kit/ui/ViewController.h"

namespace kit {
class Button;
class Control;
class ImageView;
}

namespace tamsola {

class CircleButton;
class Music;
class SaiView;
class Slider;

// "选择图片", the reading flow's third step: the server's background pictures in a paged grid
// of three columns, all of them or one style at a time (chosen in the style pop-up), with
// pull-down for page 1 and pull-up for the next page. The tapped picture is written into the
// flow dictionaries; "下一步" hands both dictionaries to the reading-mode picker.
class ChoosePicViewController : public kit::ViewController,
                                public kit::CollectionViewDataSource,
                                public kit::CollectionViewDelegateFlowLayout {
public:
    void setFinallDic(kit::Value dic) { finallDic = std::move(dic); }
    void setUploadDic(kit::Value dic) { uploadDic = std::move(dic); }

    // Page 1 of the current style, and the page after the last one loaded.
    void data();
    void data1();
    void createMainCollecionView();
    void createHeader_footer();
    void setupRefresh1();
    void headerRereshing1();
    void footerRereshing1();
    void fenlei(kit::View* sender);
    void fenleiData();
    void createSai();
    void coverClick();
    void setValueAction(const kit::Notification&);
    void next();

    long numberOfItemsInSection(kit::CollectionView&, long section) override;
    std::shared_ptr<kit::CollectionViewCell> cellForItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;
    void didSelectItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;

    kit::Value finallDic;
    kit::Value uploadDic;
    std::vector<std::shared_ptr<Slider>> picArr;
    long page { 2 };
    std::vector<std::shared_ptr<Music>> picTypeArr;
    std::optional<std::string> pic_id;
    std::optional<std::string> pic_name;
    bool isChoose { false };
    std::shared_ptr<SaiView> sai;
    std::shared_ptr<kit::Control> cover;
    std::shared_ptr<kit::CollectionView> collectionView;
    std::shared_ptr<kit::ImageView> headerImageView;
    std::shared_ptr<CircleButton> cir;
    std::shared_ptr<kit::ImageView> spotView;
    std::shared_ptr<kit::Button> footerButton;

protected:
    void viewDidLoad() override;
    void viewWillAppear(kit::Animated) override;

private:
    std::string pageUrl(long number) const;
    // Reloads the grid; a reload leaves no tile selected.
    void reloadGrid();
    void closeSai();

    kit::ObserverToken m_choiceObserver;
};

}
