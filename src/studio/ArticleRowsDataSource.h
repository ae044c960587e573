#pragma once

#include <memory>
#include <string>

#include "kit/ui/TableView.h"

namespace tamsola {

class Slider;

// The two rows of an article: the title row (a ReadTableViewCell under "read": title, name and
// count) and the text row (a ReadContentTableViewCell under "content": the whole text). The
// article page shows them as white cards on its grey; the recording screen and the detail page of
// a reading show them in white over a picture (the cells' isFinall form). The title row is 80
// high; the text row is as high as the text set in the system font of textFontSize within the
// table's width, plus extraHeight. Rows do nothing when tapped. The screen keeps it; its table
// holds it weakly.
class ArticleRowsDataSource final : public kit::TableViewDataSource,
                                    public kit::TableViewDelegate {
public:
    enum class Look {
        Page,
        OverPicture,
    };
    struct Style {
        Look look { Look::Page };
        double textFontSize { 18 };
        double extraHeight { 0 };
    };

    static constexpr double titleRowHeight = 80;
    static constexpr const char* titleRowIdentifier = "read";
    static constexpr const char* textRowIdentifier = "content";

    // The rows of `title` (title, name, count) and `text` (content), one record or two.
    ArticleRowsDataSource(std::shared_ptr<Slider> title, std::shared_ptr<Slider> text, Style);
    // Registers both cells on the table and serves it as its data source and delegate.
    static std::shared_ptr<ArticleRowsDataSource> attach(kit::TableView&, std::shared_ptr<Slider> title, std::shared_ptr<Slider> text, Style);

    // The text row's height before extraHeight.
    static double textHeight(const std::string& text, double tableWidth, double fontSize);
    // The height of the text as the text row's label sets it (its own font, the card's width).
    static double labelTextHeight(const std::string& text, double tableWidth);

    const Style& style() const { return m_style; }

    long numberOfRowsInSection(kit::TableView&, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    double heightForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

private:
    std::shared_ptr<Slider> m_title;
    std::shared_ptr<Slider> m_text;
    Style m_style;
};

}
