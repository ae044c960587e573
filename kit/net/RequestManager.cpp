/*
 * Builds TransferOrders for GET, form-encoded POST and PUT, and multipart uploads, and starts each
 * through Transfer with the manager's time-out and response kind. The finish handler checks a
 * reply in order: a 2xx status, then for JSON replies the MIME type, then the parse; only a reply
 * passing every check reaches success, and any failing one reaches failure with a URLError. Either
 * callback may be empty, and then that outcome is dropped.
 */
#include "kit/net/RequestManager.h"

#include "kit/net/Transfer.h"
#include "kit/net/Url.h"

namespace kit {

namespace {

void startRequest(TransferOrder transferSpec, double timeout, ResponseKind kind, RequestManager::Success success, RequestManager::Failure failure)
{
    Transfer::Handlers handlers;
    handlers.finish = [kind, success, failure](const URLResponse& response, std::string body) {
        // Status comes first: a 404 with a JSON body fails as BadStatus carrying the code and
        // never reaches the content-type check.
        if (response.statusCode < 200 || response.statusCode > 299) {
            if (failure)
                failure(URLError(URLError::Code::BadStatus, {}, response.statusCode));
            return;
        }
        RequestManager::Reply reply { response, std::move(body), {} };
        // For other response kinds the body passes through unchecked and reply.json stays empty.
        if (kind == ResponseKind::Json) {
            if (!RequestManager::isJsonMimeType(response.mimeType)) {
                if (failure)
                    failure(URLError(URLError::Code::UnacceptableContentType, response.mimeType));
                return;
            }
            auto json = RequestManager::parseJsonDocument(reply.body);
            if (!json) {
                if (failure)
                    failure(URLError(URLError::Code::CannotParseResponse));
                return;
            }
            reply.json = std::move(*json);
        }
        if (success)
            success(reply);
    };
    // Errors from the transfer itself are passed on unchanged.
    handlers.fail = [failure](const URLError& error) {
        if (failure)
            failure(error);
    };
    Transfer::start(std::move(transferSpec), timeout, std::move(handlers));
}

TransferOrder formRequest(const std::string& url, const char* method, const Value& parameters)
{
    TransferOrder transferSpec;
    transferSpec.url = url;
    transferSpec.method = method;
    transferSpec.body = net::formEncode(parameters);
    transferSpec.hasBody = true;
    // The parameters go form-encoded in the body, so every form request sends this content type.
    transferSpec.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return transferSpec;
}

}

void RequestManager::get(const std::string& url, Success success, Failure failure) const
{
    TransferOrder transferSpec;
    transferSpec.url = url;
    startRequest(std::move(transferSpec), m_timeoutInterval, m_responseKind, std::move(success), std::move(failure));
}

void RequestManager::post(const std::string& url, const Value& parameters, Success success, Failure failure) const
{
    startRequest(formRequest(url, "POST", parameters), m_timeoutInterval, m_responseKind, std::move(success), std::move(failure));
}

void RequestManager::put(const std::string& url, const Value& parameters, Success success, Failure failure) const
{
    startRequest(formRequest(url, "PUT", parameters), m_timeoutInterval, m_responseKind, std::move(success), std::move(failure));
}

void RequestManager::postMultipart(const std::string& url, const Value& parameters, std::vector<FilePart> files, Success success, Failure failure) const
{
    TransferOrder transferSpec;
    transferSpec.url = url;
    transferSpec.method = "POST";
    transferSpec.multipart = true;
    // An upload may take long on a slow network: it has the idle time-out only.
    transferSpec.deadline = 0;
    if (auto entries = parameters.dictionaryEntries()) {
        for (auto& [name, value] : *entries) {
            MultipartPart part;
            part.name = name;
            // A nil value becomes empty text; any other value is sent as its description string.
            part.text = value.isNil() ? std::string() : value.description();
            transferSpec.parts.push_back(std::move(part));
        }
    }
    for (auto& file : files) {
        MultipartPart part;
        part.name = file.name;
        part.isFile = true;
        // Files are given by path; their bytes are not read here.
        part.filePath = file.path;
        part.fileName = file.fileName;
        part.mimeType = file.mimeType;
        transferSpec.parts.push_back(std::move(part));
    }
    startRequest(std::move(transferSpec), m_timeoutInterval, m_responseKind, std::move(success), std::move(failure));
}

std::optional<Value> RequestManager::parseJsonDocument(std::string_view body)
{
    // Value::parseJson also refuses documents nested too deeply to build.
    auto value = Value::parseJson(body);
    // Only an array or a dictionary at the top is accepted: a body that parses to a bare value
    // such as 42 is refused and fails as CannotParseResponse.
    if (!value || !(value->isArray() || value->isDictionary()))
        return std::nullopt;
    return value;
}

bool RequestManager::isJsonMimeType(std::string_view mimeType)
{
    // The type is compared against exactly these three strings.
    return mimeType == "application/json" || mimeType == "text/json" || mimeType == "text/javascript";
}

}
