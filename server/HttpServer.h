#pragma once

#include "server/HttpLimits.h"

#include <httplib.h>

#include <string>
#include <string_view>

namespace standin {

// The HTTP library's server with the stand-in's own connection handling, sized for a class of
// phones: TCP_NODELAY on every connection, a wide listen backlog, a worker pool, long keep-alive,
// and read deadlines, so that clients that send slowly or not at all cannot hold the workers.
// It can also answer bytes without a socket (serveBytes), which is how the request handling is
// fuzzed. Routes and handlers are the owner's, as with httplib::Server.
class HttpServer : public httplib::Server {
public:
    using Limits = HttpLimits;

    explicit HttpServer(Limits limits = Limits());

    // After bind_to_port or bind_to_any_port: listens again with the configured backlog.
    void widenBacklog();

    // Answers the requests in `input` as one connection would (keep-alive, pipelined), and
    // returns every byte that would be sent back. No socket is involved.
    std::string serveBytes(std::string_view input);

    // For handlers, about the connection their request came on (nothing outside a handler):
    // dropConnection() sends no reply at all and closes; closeAfterReply() closes once the reply
    // is out, without reading the rest of the request's body.
    static void dropConnection();
    static void closeAfterReply();
    static bool connectionDropped();

private:
    bool process_and_close_socket(socket_t sock) override;

    Limits m_limits;
};

}
