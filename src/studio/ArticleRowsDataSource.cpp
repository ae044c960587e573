/*
 * Serves a table the two rows of an article from two records: row 0 is the title cell showing the
 * title record, and any other row is the text cell showing the text record. attach builds the
 * source, registers both cell classes under their identifiers and installs it as data source and
 * delegate. The static casts in cellForRowAtIndexPath rely on that registration. The style's look
 * chooses between card colours and clear backgrounds. The text row's height comes from measuring
 * the text record's content two ways and keeping the larger.
 */
#include "studio/ArticleRowsDataSource.h"

#include <algorithm>

#include "kit/render/TextLayout.h"
#include "models/Slider.h"
#include "studio/ReadContentTableViewCell.h"
#include "studio/ReadTableViewCell.h"
#include "support/AddColor.h"

namespace tamsola {

ArticleRowsDataSource::ArticleRowsDataSource(std::shared_ptr<Slider> title, std::shared_ptr<Slider> text, Style style)
    : m_title(std::move(title))
    , m_text(std::move(text))
    , m_style(style)
{
}

std::shared_ptr<ArticleRowsDataSource> ArticleRowsDataSource::attach(kit::TableView& table, std::shared_ptr<Slider> title,
    std::shared_ptr<Slider> text, Style style)
{
    // The returned pointer is the owning reference the screen must keep.
    auto rows = std::make_shared<ArticleRowsDataSource>(std::move(title), std::move(text), style);
    table.registerClass<ReadTableViewCell>(titleRowIdentifier);
    table.registerClass<ReadContentTableViewCell>(textRowIdentifier);
    table.setDataSource(rows);
    table.setDelegate(rows);
    return rows;
}

double ArticleRowsDataSource::textHeight(const std::string& text, double tableWidth, double fontSize)
{
    // Wraps the text at the full table width in the system font of the given size; the result is
    // the height the wrapped lines take.
    return kit::TextLayout::measure(text, kit::Font::systemFont(fontSize), { tableWidth, 10000 }).height;
}

long ArticleRowsDataSource::numberOfRowsInSection(kit::TableView&, long)
{
    // Always two rows, whether or not either record is null.
    return 2;
}

std::shared_ptr<kit::TableViewCell> ArticleRowsDataSource::cellForRowAtIndexPath(kit::TableView& table, kit::IndexPath indexPath)
{
    // This flag drives both the cells' isFinall form and the background choice below.
    bool overPicture = m_style.look == Look::OverPicture;
    std::shared_ptr<kit::TableViewCell> cell;
    if (indexPath.row == 0) {
        auto titleCell = std::static_pointer_cast<ReadTableViewCell>(table.dequeueReusableCellWithIdentifier(titleRowIdentifier, indexPath));
        titleCell->setRead(m_title);
        titleCell->setIsFinall(overPicture);
        cell = titleCell;
    } else {
        auto textCell = std::static_pointer_cast<ReadContentTableViewCell>(table.dequeueReusableCellWithIdentifier(textRowIdentifier, indexPath));
        textCell->setRead(m_text);
        textCell->setIsFinall(overPicture);
        cell = textCell;
    }
    // Rows never show a selection highlight.
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
    // Over a picture, both the cell and its content view are cleared so the picture behind the
    // table shows through. In the Page look only the content view is coloured.
    if (overPicture) {
        cell->setBackgroundColor(kit::Color::clear());
        cell->contentView()->setBackgroundColor(kit::Color::clear());
    } else {
        cell->contentView()->setBackgroundColor(AddColor::readBgColor());
    }
    return cell;
}

double ArticleRowsDataSource::labelTextHeight(const std::string& text, double tableWidth)
{
    // The label's width is the table's width less 34, in ReadContentTableViewCell's label font
    // size. For example, a 375-wide table sets the text 341 wide.
    return kit::TextLayout::measure(text, kit::Font::systemFont(ReadContentTableViewCell::labelFontSize), { tableWidth - 34, 10000 }).height;
}

double ArticleRowsDataSource::heightForRowAtIndexPath(kit::TableView& table, kit::IndexPath indexPath)
{
    // The title row's height does not depend on its content.
    if (indexPath.row == 0)
        return titleRowHeight;
    // A null text record measures as an empty string, so the row gets the height of empty text
    // plus extraHeight.
    std::string text = m_text ? m_text->content.text() : std::string();
    double width = table.bounds().width();
    double measured = textHeight(text, width, m_style.textFontSize) + m_style.extraHeight;
    // The row is measured at the table's width, while the label sets its text narrower, in its
    // own font: on narrow screens that can take a line more than the measure gives, and the row
    // then grows to hold the label's whole text rather than cut its last line.
    return std::max(measured, labelTextHeight(text, width));
}

}
