/*
 * Schedules the end of a pull on the main run loop after `delay` seconds, and holds both the owner
 * and the control until it runs.
 */
#include "lists/PullEnd.h"

#include "kit/core/RunLoop.h"
#include "kit/ui/RefreshView.h"

namespace tamsola {

void PullEnd::after(std::shared_ptr<void> owner, std::shared_ptr<kit::RefreshView> pulled)
{
    kit::RunLoop::main().postAfter(delay, [owner = std::move(owner), pulled = std::move(pulled)] { pulled->endRefreshing(); });
}

}
