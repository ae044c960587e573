#pragma once

#include <string>
#include <vector>

#include "kit/share/ShareHandoff.h"

namespace kit {

// Opens the address with the desktop's URL opener, started directly as an argument vector
// (opener..., address) without a shell, on a worker thread. The hand-off counts only when the
// opener was found and exited with status 0.
class DesktopShareHandoff final : public ShareHandoff {
public:
    // The opener is "xdg-open" unless one (a program name or path, then its arguments) is given.
    DesktopShareHandoff();
    explicit DesktopShareHandoff(std::vector<std::string> opener);

    void open(const std::string& address, Completion) override;
    const std::vector<std::string>& opener() const { return m_opener; }

    // Runs argv[0] (looked up in PATH) with argv and waits for it; returns an empty text when
    // it exited with status 0, else the reason.
    static std::string run(const std::vector<std::string>& argv);

private:
    std::vector<std::string> m_opener;
};

}
