#pragma once

#include <chrono>
#include <functional>
#include <mutex>

#include "kit/store/SecretMap.h"
#include "kit/store/SecureStore.h"

typedef struct _GAsyncResult GAsyncResult;
typedef struct _GCancellable GCancellable;
typedef struct _GObject GObject;
typedef struct _GHashTable GHashTable;

namespace kit {

// Secrets in the desktop's Secret Service (GNOME Keyring, KeePassXC, ...) through libsecret,
// under the attributes "home" (the installation), "service" and "account". An item of an
// earlier version, under "service" and "account" only, is still found: the first installation
// that asks for it takes it over (it is stored again under its home and the old item removed).
//
// Every call waits at most `deadline` for the service (plus a short grace for the cancellation),
// so a missing or hung service never holds up the main thread for long. Without a session bus
// (DBUS_SESSION_BUS_ADDRESS unset) the service is not tried at all; once a call fails or runs
// out of time the service is given up for the rest of the process. From then on secrets are
// kept in memory only, never written anywhere.
class SecretServiceStore final : public SecureStore {
public:
    explicit SecretServiceStore(std::chrono::milliseconds deadline = std::chrono::milliseconds(2000));

    bool setSecret(const std::string& service, const std::string& account, const std::string& secret) override;
    std::optional<std::string> secret(const std::string& service, const std::string& account) override;
    bool removeSecret(const std::string& service, const std::string& account) override;
    // True until the service has been given up.
    bool isPersistent() const override;

private:
    using Start = std::function<void(GCancellable*, void (*)(GObject*, GAsyncResult*, void*), void*)>;
    // Runs one asynchronous libsecret call to its end or to the deadline. Null when the call did
    // not finish; the caller owns the result.
    GAsyncResult* runBounded(const Start&);
    void giveUp();
    struct Lookup {
        bool answered { false };
        std::optional<std::string> secret;
    };
    enum class Items {
        OfThisInstallation,
        Legacy,
    };
    // One call each; false or an unanswered lookup when the service did not answer in time.
    bool store(Items, GHashTable* attributes, const std::string& label, const std::string& secret);
    Lookup lookup(Items, GHashTable* attributes);
    bool clear(Items, GHashTable* attributes, bool& cleared);

    mutable std::mutex m_mutex;
    std::chrono::milliseconds m_deadline;
    bool m_available { true };
    SecretMap m_memory;
};

}
