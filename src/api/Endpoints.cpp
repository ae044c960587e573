/*
 * Builds request addresses from the endpoint table and maps a request's method and path back to
 * its table entry. address replaces the first "{id}" in the path and puts the configured server
 * URL in front. endpointFor walks `all` in table order, compares the method's name and checks the
 * path with pathMatches, so the first matching entry wins.
 */
#include "api/Endpoints.h"

#include "support/Settings.h"

namespace tamsola::api {

std::string address(const Endpoint& endpoint, std::string_view query, std::string_view id)
{
    std::string path(endpoint.path);
    // Only the first "{id}" is replaced; 4 is its length. An empty id leaves a path such as
    // "/api/results/.json".
    if (auto at = path.find("{id}"); at != std::string::npos)
        path.replace(at, 4, id);
    std::string result = Settings::serverUrl() + path;
    if (!query.empty()) {
        result += '?';
        result += query;
    }
    return result;
}

namespace {

bool pathMatches(std::string_view pattern, std::string_view path)
{
    auto at = pattern.find("{id}");
    if (at == std::string_view::npos)
        return pattern == path;
    std::string_view before = pattern.substr(0, at);
    std::string_view after = pattern.substr(at + 4);
    // The id part must be at least one character long. For example, with pattern
    // "/api/results/{id}.json" and path "/api/results/42.json", before is "/api/results/", after
    // is ".json" and the id is "42". "/api/results/.json" is refused because its size equals
    // before plus after.
    if (path.size() <= before.size() + after.size() || !path.starts_with(before) || !path.ends_with(after))
        return false;
    std::string_view id = path.substr(before.size(), path.size() - before.size() - after.size());
    return id.find_first_not_of("0123456789") == std::string_view::npos;
}

}

std::string_view methodName(Method method)
{
    switch (method) {
    case Method::Get:
        return "GET";
    case Method::Post:
        return "POST";
    case Method::Put:
        return "PUT";
    }
    // Reached only for a value outside the enum; it gives an empty name.
    return {};
}

const Endpoint* endpointFor(std::string_view method, std::string_view path)
{
    for (const Endpoint& endpoint : all) {
        if (methodName(endpoint.method) == method && pathMatches(endpoint.path, path))
            return &endpoint;
    }
    return nullptr;
}

}
