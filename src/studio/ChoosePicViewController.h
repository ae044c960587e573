#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/Value.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/CollectionViewDataSource.h"
#include "kit/ui/CollectionViewDelegateFlowLayout.h"
#include "studio/StylePickerViewController.h"

namespace tamsola {

class Music;
class Slider;

// "选择图片", the reading flow's third step: the server's background pictures in a paged grid
// of three columns, all of them or one style at a time (chosen in the style pop-up), with
// pull-down for page 1 and pull-up for the next page. The tapped picture is written into the
// flow dictionaries; "下一步" hands both dictionaries to the reading-mode picker.
class ChoosePicViewController : public StylePickerViewController,
                                public kit::CollectionViewDataSource,
                                public kit::CollectionViewDelegateFlowLayout {
public:
    // Page 1 of the current style, and the page after the last one loaded.
    void data() override;
    void data1();
    void createMainCollecionView();
    void createHeader_footer();
    void setupRefresh1();
    void headerRereshing1();
    void footerRereshing1();
    void next() override;

    long numberOfItemsInSection(kit::CollectionView&, long section) override;
    std::shared_ptr<kit::CollectionViewCell> cellForItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;
    void didSelectItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;

    std::vector<std::shared_ptr<Slider>> picArr;
    long page { 2 };
    std::vector<std::shared_ptr<Music>> picTypeArr;
    std::optional<std::string> pic_id;
    std::optional<std::string> pic_name;
    std::shared_ptr<kit::CollectionView> collectionView;

protected:
    void viewDidLoad() override;

    std::string stylesAddress() const override;
    std::vector<std::shared_ptr<Music>>& styles() override { return picTypeArr; }
    const std::optional<std::string>& styleName() const override { return pic_name; }
    void setStyle(std::string id, std::string name) override;

private:
    // Reloads the grid; a reload leaves no tile selected.
    void reloadGrid();
};

}
