#pragma once

#include "kit/core/Value.h"

namespace tamsola {

// Hears the rating sheet's confirmation: the score is the last star tapped (an integer number,
// 1 to 5), or nil when no star has been tapped yet.
class TeacherVoteViewDelegate {
public:
    virtual ~TeacherVoteViewDelegate() = default;
    virtual void certainButtonClickWithScore(const kit::Value& score) = 0;
};

}
