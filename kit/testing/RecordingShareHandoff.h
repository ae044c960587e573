#pragma once

#include <string>
#include <vector>

#include "kit/share/ShareHandoff.h"

namespace kit {

// The hand-off for tests: keeps every address it was given and answers, through the main
// queue, with the outcome the test chose (handed off by default).
class RecordingShareHandoff final : public ShareHandoff {
public:
    void open(const std::string& address, Completion) override;

    const std::vector<std::string>& addresses() const { return m_addresses; }
    // An empty error means the hand-off succeeds.
    void setFailure(std::string error) { m_error = std::move(error); }

private:
    std::vector<std::string> m_addresses;
    std::string m_error;
};

}
