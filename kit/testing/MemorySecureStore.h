#pragma once

#include <mutex>

#include "kit/store/SecretMap.h"
#include "kit/store/SecureStore.h"

namespace kit {

// Secrets in this process's memory only, gone when the object ends: the credential store tests
// put in place of the Secret Service.
class MemorySecureStore final : public SecureStore {
public:
    bool setSecret(const std::string& service, const std::string& account, const std::string& secret) override;
    std::optional<std::string> secret(const std::string& service, const std::string& account) override;
    bool removeSecret(const std::string& service, const std::string& account) override;
    bool isPersistent() const override { return false; }

private:
    std::mutex m_mutex;
    SecretMap m_secrets;
};

}
