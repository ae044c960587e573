#pragma once

#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "kit/store/SecureStore.h"

namespace kit {

// Secrets in this process's memory only, gone when the object ends. Tests use it in place of the
// Secret Service; SecretServiceStore falls back to it when no service can be reached.
class MemorySecureStore final : public SecureStore {
public:
    bool setSecret(const std::string& service, const std::string& account, const std::string& secret) override;
    std::optional<std::string> secret(const std::string& service, const std::string& account) override;
    bool removeSecret(const std::string& service, const std::string& account) override;
    bool isPersistent() const override { return false; }

private:
    std::mutex m_mutex;
    // By installation (home folder), service and account.
    std::map<std::tuple<std::string, std::string, std::string>, std::string> m_secrets;
};

}
