#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kit/core/Value.h"

namespace tamsola {
class Slider;
}

namespace tamsola::api {

// The records of a banners, grades or articles reply, one per dictionary of the list, on the main
// thread (none when the reply was not a list).
using Sliders = std::vector<std::shared_ptr<Slider>>;
using SlidersReply = std::function<void(Sliders)>;
// The request failed and no reply of its address is kept.
using NoReply = std::function<void()>;

// The articles tab's requests, by the cached GET.
void banners(SlidersReply, NoReply = {});
void grade(SlidersReply, NoReply = {});

// Whose article list: the home screen's own ("library_id=1&student_id=1"), or a grade picked in
// the header ("library_id=1" alone).
enum class ArticleList {
    Home,
    GradePicked,
};

// One page of a grade's articles. None is asked for a grade id that is not a whole number:
// false, and neither callback runs.
[[nodiscard]] bool articles(ArticleList, const kit::Value& gradeId, int64_t page, SlidersReply, NoReply = {});

// The records of a reply's dictionaries. The entries are taken out of the reply (shared with the
// caller, which must be done with it): it is left an empty array.
Sliders slidersFromReply(const kit::Value& reply);

}
