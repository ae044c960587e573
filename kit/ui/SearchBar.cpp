/*
 * Builds a search bar from a rounded white TextField and a magnifier glyph, drawn over a tint
 * colour or a background image, and passes the field's events on to the bar's weakly held
 * SearchBarDelegate. An inner SearchFieldDelegate, owned by the bar, turns begin-editing and
 * return events into delegate calls, and didCreate adds a target for text edits. Text, placeholder
 * and first-responder status go straight to the field. A focus request made while the bar has no
 * window is remembered and carried out from didMoveToWindow.
 */
#include "kit/ui/SearchBar.h"

#include "kit/render/Image.h"
#include "kit/render/Painter.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/SearchBarDelegate.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextFieldDelegate.h"

namespace kit {

// Forwards the inner field's events to the bar's delegate.
class SearchFieldDelegate : public TextFieldDelegate {
public:
    // Keeps a plain pointer back to the bar; the bar owns this object through m_fieldDelegate.
    explicit SearchFieldDelegate(SearchBar* bar)
        : m_bar(bar)
    {
    }
    bool textFieldShouldBeginEditing(TextField&) override
    {
        auto delegate = m_bar->delegate().lock();
        // With no delegate, or one that has been destroyed, editing may begin; otherwise the
        // delegate decides.
        return !delegate || delegate->searchBarShouldBeginEditing(*m_bar);
    }
    void textFieldDidBeginEditing(TextField&) override
    {
        if (auto delegate = m_bar->delegate().lock())
            delegate->searchBarTextDidBeginEditing(*m_bar);
    }
    bool textFieldShouldReturn(TextField&) override
    {
        if (auto delegate = m_bar->delegate().lock())
            delegate->searchBarSearchButtonClicked(*m_bar);
        // Reports the search button to the delegate, if there is one, and answers true in both
        // cases.
        return true;
    }

private:
    SearchBar* m_bar;
};

SearchBar::SearchBar()
    : SearchBar(Rect { 0, 0, 320, 44 })
{
}

SearchBar::SearchBar(const Rect& frame)
    : View(frame)
{
    m_field = make<TextField>();
    m_field->setFont(Font::systemFont(14));
    m_field->setBackgroundColor(Color::white());
    m_field->setCornerRadius(5);
    m_field->setTextInsets(26, 6);
    // The field's delegate is set here, while the text-change target, which relies on weakSelf, is
    // added in didCreate.
    m_fieldDelegate = std::make_shared<SearchFieldDelegate>(this);
    m_field->setDelegate(m_fieldDelegate);
    addSubview(m_field);
    m_glyph = make<ImageView>(Image::named("search_glyph"));
    addSubview(m_glyph);
}

void SearchBar::didCreate()
{
    // The target captures a weak pointer, so the field's stored closure does not keep the bar
    // alive; an edit that arrives after the bar is gone is ignored.
    std::weak_ptr<SearchBar> weak = weakSelf<SearchBar>();
    m_field->addTarget(ControlEvent::EditingChanged, [weak](Control&) {
        auto bar = weak.lock();
        if (!bar)
            return;
        if (auto delegate = bar->delegate().lock())
            delegate->searchBarTextDidChange(*bar, bar->text());
    });
}

std::string SearchBar::text() const
{
    return m_field->text();
}

void SearchBar::setText(std::string text)
{
    m_field->setText(std::move(text));
}

std::string SearchBar::placeholder() const
{
    return m_field->placeholder();
}

void SearchBar::setPlaceholder(std::string placeholder)
{
    m_field->setPlaceholder(std::move(placeholder));
}

void SearchBar::setBarTintColor(const Color& color)
{
    m_barTintColor = color;
    setNeedsDisplay();
}

void SearchBar::setBackgroundImage(std::shared_ptr<Image> image)
{
    m_background = std::move(image);
    setNeedsDisplay();
}

bool SearchBar::becomeFirstResponder()
{
    // Without a window the field cannot take focus yet, so the request is stored and the call
    // reports failure.
    if (!window()) {
        m_pendingFocus = true;
        return false;
    }
    return m_field->becomeFirstResponder();
}

bool SearchBar::resignFirstResponder()
{
    // Clearing the pending request stops a later move into a window from focusing a bar that was
    // asked to resign.
    m_pendingFocus = false;
    return m_field->resignFirstResponder();
}

void SearchBar::didMoveToWindow()
{
    // The stored request is carried out only once, because the flag is cleared before the field is
    // focused.
    if (window() && m_pendingFocus) {
        m_pendingFocus = false;
        m_field->becomeFirstResponder();
    }
}

void SearchBar::layoutSubviews()
{
    Rect b = bounds();
    // In a 44-point bar the field is 28 high at y 8 and 16 points narrower than the bar; a
    // 20-point bar gets a 20-point field at y 0. The glyph is a 13-point square centred
    // vertically, 8 points inside the field's left edge.
    double height = std::min(28.0, b.height());
    m_field->setFrame({ 8, (b.height() - height) / 2, std::max(0.0, b.width() - 16), height });
    m_glyph->setFrame({ 16, b.height() / 2 - 6.5, 13, 13 });
}

void SearchBar::draw(Painter& painter)
{
    // When a background image is set it replaces the tint fill.
    if (m_background)
        painter.drawImage(*m_background, bounds());
    else
        painter.fillRect(bounds(), m_barTintColor);
}

}
