/*
 * Keys each secret by the current Paths::home() with the service and account, so after setHome the
 * earlier home's secrets are neither found nor removed; callers do the locking.
 */
#include "kit/store/SecretMap.h"

#include "kit/store/Paths.h"

namespace kit {

void SecretMap::set(const std::string& service, const std::string& account, const std::string& secret)
{
    m_secrets[{ Paths::home(), service, account }] = secret;
}

std::optional<std::string> SecretMap::find(const std::string& service, const std::string& account) const
{
    auto found = m_secrets.find({ Paths::home(), service, account });
    if (found == m_secrets.end())
        return std::nullopt;
    return found->second;
}

bool SecretMap::remove(const std::string& service, const std::string& account)
{
    return m_secrets.erase({ Paths::home(), service, account }) > 0;
}

}
