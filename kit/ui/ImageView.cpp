/*
 * Draws its image into the bounds using the content mode. It ignores touches by default and
 * reports the image's size as its fitting size. It reports its bounds as an opaque area only when
 * an opaque image is sure to cover them completely.
 */
#include "kit/ui/ImageView.h"

#include "kit/render/Image.h"
#include "kit/render/Painter.h"

namespace kit {

ImageView::ImageView()
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<Image> image)
    : m_image(std::move(image))
{
    setUserInteractionEnabled(false);
    // The frame is set to the image's size at the origin. With a null image the frame keeps its
    // default.
    if (m_image)
        setFrame({ { 0, 0 }, m_image->size() });
}

void ImageView::setImage(std::shared_ptr<Image> image)
{
    // Only the pointer is compared, so a different Image object with the same pixels still causes
    // a redraw.
    if (image == m_image)
        return;
    m_image = std::move(image);
    setNeedsDisplay();
}

void ImageView::setImageNamed(const std::string& name)
{
    setImage(Image::named(name));
}

Size ImageView::sizeThatFits(Size) const
{
    return m_image ? m_image->size() : Size {};
}

Rect ImageView::opaqueContentRect() const
{
    // An opaque picture stretched over the bounds, or filling them under a clip, covers them.
    bool covers = contentMode() == ContentMode::ScaleToFill || (contentMode() == ContentMode::ScaleAspectFill && clipsToBounds());
    // A view alpha below 1 lets what is behind show through, so no opaque area is reported.
    if (!m_image || !m_image->isOpaque() || !covers || alpha() < 1)
        return {};
    return bounds();
}

void ImageView::draw(Painter& painter)
{
    if (m_image)
        painter.drawImage(*m_image, bounds(), contentMode());
}

}
