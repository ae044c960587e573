/*
 * Records each address it is given, then posts the completion to the main run loop; the hand-off
 * succeeds when no error was set.
 */
#include "kit/testing/RecordingShareHandoff.h"

#include "kit/core/RunLoop.h"

namespace kit {

void RecordingShareHandoff::open(const std::string& address, Completion completion)
{
    m_addresses.push_back(address);
    RunLoop::main().post([completion = std::move(completion), error = m_error] { completion(error.empty(), error); });
}

}
