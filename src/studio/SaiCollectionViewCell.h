#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/ui/CollectionViewCell.h"

namespace kit {
class ImageView;
class Label;
}

namespace tamsola {

class Music;

// One pill of the style pop-up: the style's name on a rounded background. It is highlighted
// when its name is the pop-up's current style (or, with no current style, when it is "全部"),
// and while it is the tapped item.
class SaiCollectionViewCell : public kit::CollectionViewCell {
public:
    static constexpr const char* reuseIdentifier = "sai";
    static constexpr const char* normalBackground = "#e6e6e6";
    static constexpr const char* normalText = "#464646";
    static constexpr const char* highlightedBackground = "#8fe32e";

    explicit SaiCollectionViewCell(const kit::Rect& frame);

    void setSelectName(std::optional<std::string> name) { selectName = std::move(name); }
    // Shows the style and applies the highlight rule.
    void setMusic(std::shared_ptr<Music>);
    void setSelected(bool) override;
    void prepareForReuse() override;
    void layoutSubviews() override;

    bool isShowingHighlight() const { return m_highlightShown; }

    std::shared_ptr<Music> music;
    std::optional<std::string> selectName;
    std::shared_ptr<kit::ImageView> myImageView;
    std::shared_ptr<kit::Label> myLabel;

private:
    void showHighlight(bool);

    bool m_highlightShown { false };
};

}
