/*
 * Keeps secrets in a map guarded by m_mutex and keyed by the current Paths::home() as well as the
 * service and account, so after setHome the secrets set under the earlier home are no longer found
 * or removed.
 */
#include "kit/store/MemorySecureStore.h"

#include "kit/store/Paths.h"

namespace kit {

bool MemorySecureStore::setSecret(const std::string& service, const std::string& account, const std::string& secret)
{
    std::lock_guard lock(m_mutex);
    m_secrets[{ Paths::home(), service, account }] = secret;
    return true;
}

std::optional<std::string> MemorySecureStore::secret(const std::string& service, const std::string& account)
{
    std::lock_guard lock(m_mutex);
    auto found = m_secrets.find({ Paths::home(), service, account });
    if (found == m_secrets.end())
        return std::nullopt;
    return found->second;
}

bool MemorySecureStore::removeSecret(const std::string& service, const std::string& account)
{
    std::lock_guard lock(m_mutex);
    return m_secrets.erase({ Paths::home(), service, account }) > 0;
}

}
