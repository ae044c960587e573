#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

// A loopback HTTP server for the network tests: canned replies by path, every request recorded
// (multipart parts in the order they came), a path "/hold" that holds its reply ("late" or the
// one set for it) until released, and a chunked reply without a length.
class FixtureServer {
public:
    struct Part {
        std::string name;
        std::string fileName;
        std::string contentType;
        std::string content;
    };
    struct Received {
        std::string method;
        std::string target;
        std::string contentType;
        std::string body;
        std::vector<Part> parts;
    };
    struct Reply {
        int status { 200 };
        std::string contentType;
        std::string body;
    };

    FixtureServer();
    ~FixtureServer();

    std::string url(const std::string& path) const;
    void setReply(const std::string& path, Reply reply);
    std::vector<Received> received();
    void release();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// A loopback port where nobody listens (bound, never listening): connections are refused.
class RefusingPort {
public:
    RefusingPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(m_socket); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    int m_socket { -1 };
    int m_port { 0 };
};

// A loopback port that accepts each connection and closes it without a reply.
class DroppingPort {
public:
    DroppingPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                int client = ::accept(m_socket, nullptr, nullptr);
                if (client < 0)
                    return;
                char buffer[4096];
                (void)::recv(client, buffer, sizeof buffer, 0);
                ::close(client);
            }
        });
    }
    ~DroppingPort()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    int m_socket { -1 };
    int m_port { 0 };
    std::thread m_thread;
};
