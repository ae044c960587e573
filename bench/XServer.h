// A private X session for benchmarks that measure the application in one: a virtual X server
// (Xvfb) and a session bus, as a desktop session has. Header only.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

// A server process that writes one line (its address) to a descriptor it is told of once it is
// ready; stopped on destruction.
class ServerProcess {
public:
    // `arguments` holds "{fd}" where the descriptor's number goes.
    explicit ServerProcess(std::vector<std::string> arguments)
    {
        int fds[2];
        if (arguments.empty() || pipe(fds) != 0)
            return;
        for (auto& argument : arguments) {
            if (auto at = argument.find("{fd}"); at != std::string::npos)
                argument.replace(at, 4, std::to_string(fds[1]));
        }
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            std::vector<char*> argv;
            for (auto& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return;
        }
        char buffer[512] {};
        ssize_t n = 0;
        for (ssize_t got; n < ssize_t(sizeof buffer) - 1 && (got = read(fds[0], buffer + n, sizeof buffer - 1 - size_t(n))) > 0;) {
            n += got;
            if (buffer[n - 1] == '\n')
                break;
        }
        close(fds[0]);
        m_line.assign(buffer, size_t(n));
        while (!m_line.empty() && (m_line.back() == '\n' || m_line.back() == '\r'))
            m_line.pop_back();
    }
    ~ServerProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& line() const { return m_line; }

private:
    pid_t m_pid { -1 };
    std::string m_line;
};

// Xvfb on a free display with a screen of the given pixels; running() says whether that worked
// (Xvfb may not be installed).
class XServer {
public:
    explicit XServer(const char* screen = "1280x1024x24")
        : m_process({ "Xvfb", "-displayfd", "{fd}", "-screen", "0", screen, "-nolisten", "tcp" })
    {
        if (!m_process.line().empty() && m_process.line()[0] >= '0' && m_process.line()[0] <= '9')
            m_display = ":" + m_process.line();
    }
    bool running() const { return !m_display.empty(); }
    const std::string& display() const { return m_display; }

private:
    ServerProcess m_process;
    std::string m_display;
};

// A session bus of its own (a desktop session always has one; without it, libraries that look
// for one start a bus that outlives them).
class SessionBus {
public:
    SessionBus()
        : m_process({ "dbus-daemon", "--session", "--nofork", "--print-address={fd}" })
    {
    }
    bool running() const { return !m_process.line().empty(); }
    const std::string& address() const { return m_process.line(); }

private:
    ServerProcess m_process;
};

// An X display with its session bus.
struct XSession {
    XServer x;
    SessionBus bus;
    bool running() const { return x.running() && bus.running(); }
};

// Points SDL at an X session (or, given none, at its dummy driver) for as long as it lives.
class VideoTarget {
public:
    explicit VideoTarget(const XSession* session)
    {
        save("DISPLAY", m_display);
        save("SDL_VIDEODRIVER", m_driver);
        save("DBUS_SESSION_BUS_ADDRESS", m_bus);
        if (!session) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        } else {
            setenv("DISPLAY", session->x.display().c_str(), 1);
            setenv("DBUS_SESSION_BUS_ADDRESS", session->bus.address().c_str(), 1);
            unsetenv("SDL_VIDEODRIVER");
        }
    }
    ~VideoTarget()
    {
        restore("DISPLAY", m_display);
        restore("SDL_VIDEODRIVER", m_driver);
        restore("DBUS_SESSION_BUS_ADDRESS", m_bus);
    }

private:
    struct Saved {
        bool set { false };
        std::string value;
    };
    static void save(const char* name, Saved& saved)
    {
        if (const char* value = std::getenv(name)) {
            saved.set = true;
            saved.value = value;
        }
    }
    static void restore(const char* name, const Saved& saved)
    {
        if (saved.set)
            setenv(name, saved.value.c_str(), 1);
        else
            unsetenv(name);
    }
    Saved m_display;
    Saved m_driver;
    Saved m_bus;
};

}
