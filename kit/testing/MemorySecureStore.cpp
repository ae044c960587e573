/*
 * Implements the in-memory secret store: every call holds the one mutex around the SecretMap, so
 * calls from different threads never interleave on it. setSecret always reports success, and
 * removeSecret returns whatever the map's remove reports.
 */
#include "kit/testing/MemorySecureStore.h"

namespace kit {

bool MemorySecureStore::setSecret(const std::string& service, const std::string& account, const std::string& secret)
{
    std::lock_guard lock(m_mutex);
    m_secrets.set(service, account, secret);
    return true;
}

std::optional<std::string> MemorySecureStore::secret(const std::string& service, const std::string& account)
{
    std::lock_guard lock(m_mutex);
    return m_secrets.find(service, account);
}

bool MemorySecureStore::removeSecret(const std::string& service, const std::string& account)
{
    std::lock_guard lock(m_mutex);
    return m_secrets.remove(service, account);
}

}
