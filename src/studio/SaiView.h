#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/Value.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/CollectionViewDataSource.h"
#include "kit/ui/CollectionViewDelegateFlowLayout.h"

namespace tamsola {

class Music;

// The style pop-up of the music and picture pickers: the styles as pills in a scrolling grid
// between two hairlines, the current one highlighted. A tapped style is announced as
// notification::styleChosen (object: the style's id and name, both texts); the picker that
// opened the pop-up removes it, the pop-up never closes itself.
class SaiView : public kit::View,
                public kit::CollectionViewDataSource,
                public kit::CollectionViewDelegateFlowLayout {
public:
    static constexpr int64_t allStylesId = 10000;
    static constexpr const char* allStylesName = "全部";

    explicit SaiView(const kit::Rect& frame);
    void didCreate() override;

    void setSelectName(std::optional<std::string> name) { selectName = std::move(name); }
    void setMusicTypeArr(std::vector<std::shared_ptr<Music>> styles);

    // The pickers' style list from a styles reply: "全部" (id 10000, empty created_at) first,
    // then one style per object of the reply array that has an id and a name.
    static std::vector<std::shared_ptr<Music>> stylesFromReply(const kit::Value& reply);

    long numberOfItemsInSection(kit::CollectionView&, long section) override;
    std::shared_ptr<kit::CollectionViewCell> cellForItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;
    kit::EdgeInsets insetForSectionAtIndex(kit::CollectionView&, kit::CollectionViewFlowLayout&, long section) override;
    void didSelectItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;

    std::vector<std::shared_ptr<Music>> musicTypeArr;
    std::optional<std::string> selectName;
    std::shared_ptr<kit::CollectionView> collectionView;
    std::shared_ptr<kit::View> lineView1;
    std::shared_ptr<kit::View> lineView2;
};

}
