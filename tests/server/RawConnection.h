#pragma once

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// A connection of our own to a loopback port, for requests no HTTP client would send and for
// clients that send slowly or not at all.
class RawConnection {
public:
    explicit RawConnection(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "cannot connect";
    }
    ~RawConnection() { ::close(m_fd); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(size_t(sent));
        }
        return true;
    }

    // Everything the server sends until it closes the connection, or until `limit` passes.
    std::string receiveAll(std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
    {
        std::string received;
        auto until = std::chrono::steady_clock::now() + limit;
        char buffer[16384];
        while (std::chrono::steady_clock::now() < until) {
            pollfd fd { m_fd, POLLIN, 0 };
            if (::poll(&fd, 1, 50) <= 0)
                continue;
            ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                m_closed = true;
                break;
            }
            received.append(buffer, size_t(got));
        }
        return received;
    }
    bool closedByServer() const { return m_closed; }

private:
    int m_fd { -1 };
    bool m_closed { false };
};

// The status of the first reply in `reply`, or 0.
inline int statusOf(const std::string& reply)
{
    if (!reply.starts_with("HTTP/1.1 ") || reply.size() < 12)
        return 0;
    return std::stoi(reply.substr(9, 3));
}
