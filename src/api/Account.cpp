/*
 * Builds the sign-in request and reads its reply, judging success by which fields the JSON object
 * carries.
 */
#include "api/Account.h"

#include "api/Endpoints.h"
#include "kit/net/RequestManager.h"
#include "kit/net/Url.h"

namespace tamsola::api {

namespace {

constexpr double loginTimeoutSeconds = 15;

bool hasValue(const kit::Value& reply, const char* key)
{
    // A key whose value is nil counts as absent.
    return reply.contains(key) && !reply[key].isNil();
}

}

kit::URLRequest loginRequest(const std::string& userId, const std::string& password)
{
    kit::URLRequest request(address(endpoint::login), loginTimeoutSeconds);
    request.httpMethod = methodName(endpoint::login.method);
    // Both values are escaped, so characters such as "&" and "=" in a password stay inside its
    // field.
    request.httpBody = "user_id=" + kit::net::escapeComponent(userId) + "&password=" + kit::net::escapeComponent(password);
    request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
    return request;
}

LoginReply loginReply(std::string_view body)
{
    LoginReply reply;
    // A body that does not parse gives a nil value, which is no dictionary, so signedIn stays
    // false.
    reply.json = kit::RequestManager::parseJsonDocument(body).value_or(kit::Value());
    const kit::Value& json = reply.json;
    reply.signedIn = json.isDictionary() && !json.contains("text") && hasValue(json, "id") && hasValue(json, "name") && hasValue(json, "is_teacher");
    return reply;
}

}
