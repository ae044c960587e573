#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/NotificationCenter.h"
#include "kit/core/ObserverToken.h"
#include "kit/core/Value.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

namespace kit {
class Button;
class Control;
class ImageView;
class StreamPlayer;
}

namespace tamsola {

class CircleButton;
class Music;
class SaiView;
class Slider;

// "选择音乐", the reading flow's second step: the server's background music, all of it or one
// style at a time (chosen in the style pop-up). A tapped row plays a streamed preview and is
// written into the flow dictionaries; "下一步" hands both dictionaries to the picture picker.
class ChooseMusicViewController : public kit::ViewController,
                                  public kit::TableViewDataSource,
                                  public kit::TableViewDelegate {
public:
    static constexpr double rowHeight = 60;

    void setFinallDic(kit::Value dic) { finallDic = std::move(dic); }
    void setUploadDic(kit::Value dic) { uploadDic = std::move(dic); }

    // The music list of the current style ("%@/api/musics.json[?music_style_id=%@]").
    void data();
    void fenlei(kit::View* sender);
    void fenleiData();
    void createSai();
    void coverClick();
    void setValueAction(const kit::Notification&);
    void next();

    // The preview address of a music file: the base URL and the escaped relative path.
    static std::string previewAddress(const kit::Value& fileUrl);

    long numberOfRowsInSection(kit::TableView&, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

    kit::Value finallDic;
    kit::Value uploadDic;
    std::vector<std::shared_ptr<Slider>> musicArr;
    std::vector<std::shared_ptr<Music>> musicTypeArr;
    std::optional<std::string> music_id;
    std::optional<std::string> music_name;
    bool isChoose { false };
    // The preview: the streamed player is the platform's player and its item in one.
    std::shared_ptr<kit::StreamPlayer> player;
    std::shared_ptr<SaiView> sai;
    std::shared_ptr<kit::Control> cover;
    std::shared_ptr<kit::TableView> tableView;
    std::shared_ptr<kit::ImageView> headerImageView;
    std::shared_ptr<CircleButton> cir;
    std::shared_ptr<kit::ImageView> spotView;
    std::shared_ptr<kit::Button> footerButton;

protected:
    void viewDidLoad() override;
    void viewWillAppear(kit::Animated) override;

private:
    void closeSai();

    kit::ObserverToken m_choiceObserver;
};

}
