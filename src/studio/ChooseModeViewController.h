/*
 * Declares the mode screen as its own grid data source and delegate. The state the flow needs is
 * kept in public fields: the two flow dictionaries, which the previous step sets before pushing;
 * the role list; the choice flag; the resolved music path; and the download with its overlay
 * views.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/core/ObserverToken.h"
#include "kit/core/Value.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/CollectionViewDataSource.h"
#include "kit/ui/CollectionViewDelegate.h"
#include "kit/ui/ViewController.h"

namespace kit {
class Button;
class ImageView;
class Label;
class ProgressView;
class View;
}

namespace tamsola {

class KTDownLoad;
class Slider;

// "模式选择", the reading flow's fourth step: the server's reading roles as tiles. "开始阅读"
// makes sure the chosen background music is on the device (downloading it once, behind an
// overlay with its progress) and opens the recording screen.
class ChooseModeViewController : public kit::ViewController,
                                 public kit::CollectionViewDataSource,
                                 public kit::CollectionViewDelegate {
public:
    // finallDic is read for musicName and file_url in beginRead and passed on in the push.
    void setFinallDic(kit::Value dic) { finallDic = std::move(dic); }
    // Gains reading_role_id on each tap and is passed on to the recording screen.
    void setUploadDic(kit::Value dic) { uploadDic = std::move(dic); }

    // Requests the roles. The grid is built in the reply, not here.
    void data();
    void createHeader();
    void createMainCollectionView();
    void beginRead();

    long numberOfItemsInSection(kit::CollectionView&, long section) override;
    std::shared_ptr<kit::CollectionViewCell> cellForItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;
    void didSelectItemAtIndexPath(kit::CollectionView&, kit::IndexPath) override;

    kit::Value finallDic;
    kit::Value uploadDic;
    // Filled by the roles reply; grid item indexes index it directly.
    std::vector<std::shared_ptr<Slider>> modeArr;
    // Set by the first tap and never cleared. beginRead refuses until it is set.
    bool isChoose { false };
    // Empty until beginRead resolves it from finallDic's musicName.
    std::string filePath;
    std::shared_ptr<KTDownLoad> downLoad;
    std::shared_ptr<kit::CollectionView> collectionView;
    std::shared_ptr<kit::ImageView> headerImageView;
    std::shared_ptr<kit::Button> footerButton;
    // The overlay views are created only when a download starts; until then they are null.
    std::shared_ptr<kit::View> blockView;
    std::shared_ptr<kit::View> dowBaseView;
    std::shared_ptr<kit::Label> dowLabel;
    std::shared_ptr<kit::ProgressView> progress;

protected:
    void viewDidLoad() override;
    void viewWillAppear(kit::Animated) override;

private:
    void pushRecordingScreen(kit::Animated);

    // The download's progress and finished subscriptions, held by the screen.
    kit::ObserverToken m_progressObserver;
    kit::ObserverToken m_finishedObserver;
};

}
