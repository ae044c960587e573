#pragma once

#include <memory>

namespace kit {
class RefreshView;
}

namespace tamsola {

// The end of a pull on a reading list that does not wait for its reply: the pull control stops
// refreshing 2 seconds after the pull, whatever the reply did (the rows reload by themselves when
// the reply changes them). The owner screen stays alive until then.
class PullEnd {
public:
    static constexpr double delay = 2;

    static void after(std::shared_ptr<void> owner, std::shared_ptr<kit::RefreshView> pulled);
};

}
