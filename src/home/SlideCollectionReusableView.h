#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/ui/BannerView.h"
#include "kit/ui/CollectionReusableView.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/CollectionViewDelegateFlowLayout.h"

namespace tamsola {

class Slider;

// The articles grid's header: a looping banner of featured articles over a 40-point strip of
// grade tabs. The banner keeps the first non-empty lists it is given; a banner tap and a grade
// tap travel to the home screen as notifications.
class SlideCollectionReusableView : public kit::CollectionReusableView,
                                    public kit::CollectionViewDataSource,
                                    public kit::CollectionViewDelegateFlowLayout,
                                    public kit::BannerViewDelegate {
public:
    static constexpr const char* reuseIdentifier = "slider";
    static constexpr double stripHeight = 40;
    static constexpr double stripReloadDelay = 2;

    explicit SlideCollectionReusableView(const kit::Rect& frame);
    void didCreate() override;

    void setUrlGroup(std::vector<std::string>);
    void setTitleGroup(std::vector<std::string>);
    void setClassArr(std::vector<std::shared_ptr<Slider>>);
    void applyLayoutAttributes(const kit::CollectionViewLayoutAttributes&) override;

    // The grade strip.
    long numberOfItemsInSection(kit::CollectionView&, long section) override;
    std::shared_ptr<kit::CollectionViewCell> cellForItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;
    kit::Size sizeForItemAtIndexPath(kit::CollectionView&, kit::CollectionViewFlowLayout&, kit::IndexPath) override;
    void didSelectItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;

    // The banner.
    void didSelectItemAtIndex(kit::BannerView&, long index) override;

    // A grade tab's width: its name in the 13-point system font, plus 10.
    static double tabWidth(const std::string& name);

    std::vector<std::string> urlGroup;
    std::vector<std::string> titleGroup;
    std::vector<std::shared_ptr<Slider>> classArr;
    std::shared_ptr<kit::BannerView> slider;
    std::shared_ptr<kit::CollectionView> collectionView;
    std::shared_ptr<kit::CollectionViewFlowLayout> layout;

private:
    std::shared_ptr<Slider> gradeAt(long item) const;
};

}
