#pragma once

#include <memory>

namespace tamsola {

class Slider;

// What a filter choice list tells the filter screen that opened it: the chosen record and the
// row (the screen's section index) that the screen gave the list.
class RankSelectDetailControllerDelegate {
public:
    virtual ~RankSelectDetailControllerDelegate() = default;
    virtual void rankSelectDetailControllerSendModel(std::shared_ptr<Slider> model, long row) = 0;
};

}
