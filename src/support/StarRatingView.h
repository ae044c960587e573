#pragma once

#include <cstdint>
#include <memory>

#include "kit/ui/ImageView.h"

namespace tamsola {

// A row of five stars showing a rating of 0 to 5. Shows nothing until the first
// setStarNumber(); every call lays the stars out again from the current frame.
class StarRatingView : public kit::View {
public:
    explicit StarRatingView(const kit::Rect& frame);

    // 0 to 5 lights that many stars; any other number changes no image.
    void setStarNumber(int64_t n);
    int64_t starNumber() const { return m_starNumber; }

    std::shared_ptr<kit::ImageView> star1;
    std::shared_ptr<kit::ImageView> star2;
    std::shared_ptr<kit::ImageView> star3;
    std::shared_ptr<kit::ImageView> star4;
    std::shared_ptr<kit::ImageView> star5;

private:
    int64_t m_starNumber { 0 };
};

}
