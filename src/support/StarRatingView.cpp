/*
 * Five image views are made in the constructor; each setStarNumber lays them out and picks their
 * images.
 */
#include "support/StarRatingView.h"

namespace tamsola {

StarRatingView::StarRatingView(const kit::Rect& frame)
    : kit::View(frame)
{
    for (auto* star : { &star1, &star2, &star3, &star4, &star5 }) {
        *star = kit::make<kit::ImageView>();
        addSubview(*star);
    }
}

void StarRatingView::setStarNumber(int64_t n)
{
    m_starNumber = n;
    double w = frame().width(), h = frame().height();
    int k = 0;
    for (auto* star : { &star1, &star2, &star3, &star4, &star5 }) {
        (*star)->setFrame({ k * w / 5, 0, w / 5, h });
        if (n >= 0 && n <= 5)
            (*star)->setImageNamed(k < n ? "icon_star_24color" : "icon_star_24gray");
        ++k;
    }
}

}
