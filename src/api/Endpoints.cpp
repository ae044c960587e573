#include "api/Endpoints.h"

#include "support/Settings.h"

namespace tamsola::api {

std::string address(const Endpoint& endpoint, std::string_view query, std::string_view id)
{
    std::string path(endpoint.path);
    if (auto at = path.find("{id}"); at != std::string::npos)
        path.replace(at, 4, id);
    std::string result = Settings::serverUrl() + path;
    if (!query.empty()) {
        result += '?';
        result += query;
    }
    return result;
}

}
