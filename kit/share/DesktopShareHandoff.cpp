/*
 * Hands an address to an external opener program. open() appends the address to the opener's
 * argument vector and calls run() on a detached thread; run() spawns the program without a shell
 * and waits for it. The outcome, an empty text for exit status 0 or otherwise a reason, is posted
 * to the main run loop for the completion.
 */
#include "kit/share/DesktopShareHandoff.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kit/core/RunLoop.h"
#include "kit/core/Value.h"

extern char** environ;

namespace kit {

DesktopShareHandoff::DesktopShareHandoff()
    : m_opener { "xdg-open" }
{
}

DesktopShareHandoff::DesktopShareHandoff(std::vector<std::string> opener)
    : m_opener(std::move(opener))
{
}

std::string DesktopShareHandoff::run(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return "no URL opener";
    std::vector<char*> arguments;
    for (auto& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads stdin from /dev/null and inherits no descriptors above stderr, so it holds
    // none of the app's files open.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    int result = posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself rather than setting errno.
    if (result != 0)
        return format("%@ could not be started: %@", argv[0], std::strerror(result));

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return format("%@ could not be waited for: %@", argv[0], std::strerror(errno));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    if (WIFEXITED(status))
        return format("%@ exited with status %d", argv[0], WEXITSTATUS(status));
    return format("%@ ended by signal %d", argv[0], WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void DesktopShareHandoff::open(const std::string& address, Completion completion)
{
    auto argv = m_opener;
    argv.push_back(address);
    // The thread captures copies and not this, so it does not depend on the handoff object staying
    // alive.
    std::thread([argv = std::move(argv), completion = std::move(completion)] {
        std::string error = run(argv);
        RunLoop::main().post([completion, error] { completion(error.empty(), error); });
    }).detach();
}

}
