#pragma once

#include "server/HttpLimits.h"

#include <httplib.h>

#include <memory>
#include <string>
#include <string_view>

namespace standin {

// The HTTP library's routing and replies, with the stand-in's own connection handling. One
// thread holds every connection while it is idle or its request is still arriving (epoll), with
// the deadlines of HttpLimits; a request is handed to a worker only once it is wholly in, so slow
// or idle clients never hold a worker that a complete request needs. Requests whose end could be
// read two ways are refused before the library sees them (RequestFramer). It can also answer
// bytes without a socket (serveBytes), which is how the request handling is fuzzed. Routes and
// handlers are the owner's, as with httplib::Server; the library's own listen() is not used.
class HttpServer : public httplib::Server {
public:
    using Limits = HttpLimits;

    explicit HttpServer(Limits limits = Limits());
    ~HttpServer() override;

    // Listens on host:port (port 0: a free one) and serves until stop(). Returns the port, or -1.
    int start(const std::string& host, int port);
    // Closes the listener and every connection, and waits for the workers to finish their
    // requests. Owner's thread only.
    void stop();

    // Answers the requests in `input` as one connection would (keep-alive, pipelined), and
    // returns every byte that would be sent back. No socket is involved.
    std::string serveBytes(std::string_view input);

    // For handlers, about the connection their request came on (nothing outside a handler):
    // dropConnection() sends no reply at all and closes; closeAfterReply() closes once the reply
    // is out (draining what the client still sends for a moment, so that it gets the reply).
    static void dropConnection();
    static void closeAfterReply();
    static bool connectionDropped();

private:
    class Loop;

    bool processRequest(httplib::Stream& stream, bool last, bool& closed);

    Limits m_limits;
    std::unique_ptr<Loop> m_loop;
};

}
