#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/Value.h"
#include "kit/ui/TableView.h"
#include "studio/StylePickerViewController.h"

namespace kit {
class StreamPlayer;
}

namespace tamsola {

class Music;
class Slider;

// "选择音乐", the reading flow's second step: the server's background music, all of it or one
// style at a time (chosen in the style pop-up). A tapped row plays a streamed preview and is
// written into the flow dictionaries; "下一步" hands both dictionaries to the picture picker.
class ChooseMusicViewController : public StylePickerViewController,
                                  public kit::TableViewDataSource,
                                  public kit::TableViewDelegate {
public:
    static constexpr double rowHeight = 60;

    // The music list of the current style (every style while none is chosen).
    void data() override;
    void next() override;

    // The preview address of a music file: the base URL and the escaped relative path.
    static std::string previewAddress(const kit::Value& fileUrl);

    long numberOfRowsInSection(kit::TableView&, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void didSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

    std::vector<std::shared_ptr<Slider>> musicArr;
    std::vector<std::shared_ptr<Music>> musicTypeArr;
    std::optional<std::string> music_id;
    std::optional<std::string> music_name;
    // The preview: the streamed player is the platform's player and its item in one.
    std::shared_ptr<kit::StreamPlayer> player;
    std::shared_ptr<kit::TableView> tableView;

protected:
    void viewDidLoad() override;

    std::string stylesAddress() const override;
    std::vector<std::shared_ptr<Music>>& styles() override { return musicTypeArr; }
    const std::optional<std::string>& styleName() const override { return music_name; }
    void setStyle(std::string id, std::string name) override;
};

}
