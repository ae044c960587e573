/*
 * Builds a streamed TransferOrder from the request and starts a Transfer whose handlers forward
 * each event to the delegate. The handlers hold both the connection and the delegate, and Transfer
 * releases them after the last event or a cancel, which is what keeps the two alive while the
 * request runs. cancel and isRunning only act on the stored transfer id.
 */
#include "kit/net/URLConnection.h"

#include "kit/net/Transfer.h"

namespace kit {

std::shared_ptr<URLConnection> URLConnection::connectionWithRequest(const URLRequest& request, std::shared_ptr<URLConnectionDelegate> delegate)
{
    // The object must be owned by a shared_ptr before start runs, because start calls
    // shared_from_this.
    std::shared_ptr<URLConnection> connection(new URLConnection(request));
    connection->start(std::move(delegate));
    return connection;
}

void URLConnection::start(std::shared_ptr<URLConnectionDelegate> delegate)
{
    TransferOrder transferSpec;
    transferSpec.url = m_request.url;
    transferSpec.method = m_request.httpMethod.empty() ? "GET" : m_request.httpMethod;
    transferSpec.headers = m_request.headers;
    transferSpec.body = m_request.httpBody;
    // A method other than GET always sends a body, even an empty one; a GET sends one only when
    // the request carries bytes.
    transferSpec.hasBody = !m_request.httpBody.empty() || transferSpec.method != "GET";
    transferSpec.streamData = true;
    transferSpec.maximumBytes = m_request.maximumBytes;
    transferSpec.deadline = m_request.deadline;
    transferSpec.bodyFile = m_request.bodyFile;

    auto self = shared_from_this();
    Transfer::Handlers handlers;
    handlers.response = [self, delegate](const URLResponse& response) {
        if (delegate)
            delegate->didReceiveResponse(*self, response);
    };
    handlers.data = [self, delegate](std::string_view piece) {
        if (delegate)
            delegate->didReceiveData(*self, piece);
    };
    // The body argument is ignored: with streamData set, its pieces have already gone to
    // didReceiveData.
    handlers.finish = [self, delegate](const URLResponse&, std::string) {
        if (delegate)
            delegate->connectionDidFinishLoading(*self);
    };
    handlers.fail = [self, delegate](const URLError& error) {
        if (delegate)
            delegate->didFailWithError(*self, error);
    };
    m_transfer = Transfer::start(std::move(transferSpec), m_request.timeoutInterval, std::move(handlers));
}

void URLConnection::cancel()
{
    Transfer::cancel(m_transfer);
}

bool URLConnection::isRunning() const
{
    return Transfer::isActive(m_transfer);
}

}
