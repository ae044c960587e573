#pragma once

#include <memory>
#include <optional>
#include <string>

namespace kit {

// The platform's credential store: one secret per service and account of this installation
// (the sandbox home folder, Paths::home()), so that two installations of the application never
// see each other's secrets. Secrets never go to logs or to plain files. shared() is the store
// the application uses: the Secret Service (SecretServiceStore) unless a test put another in
// its place.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    // True when the secret is kept (for the process at least; see isPersistent()).
    virtual bool setSecret(const std::string& service, const std::string& account, const std::string& secret) = 0;
    virtual std::optional<std::string> secret(const std::string& service, const std::string& account) = 0;
    // True when a secret was there.
    virtual bool removeSecret(const std::string& service, const std::string& account) = 0;
    // Whether secrets outlive the process.
    virtual bool isPersistent() const = 0;

    static std::shared_ptr<SecureStore> shared();
    static void setShared(std::shared_ptr<SecureStore>);
};

}
