/*
 * Holds the process-wide store behind a mutex. shared() makes a SecretServiceStore the first time
 * it finds none, and setShared() replaces the store, even with null.
 */
#include "kit/store/SecureStore.h"

#include <mutex>

#include "kit/store/SecretServiceStore.h"

namespace kit {

namespace {

std::mutex s_mutex;
std::shared_ptr<SecureStore> s_shared;

}

std::shared_ptr<SecureStore> SecureStore::shared()
{
    std::lock_guard lock(s_mutex);
    if (!s_shared)
        s_shared = std::make_shared<SecretServiceStore>();
    return s_shared;
}

void SecureStore::setShared(std::shared_ptr<SecureStore> store)
{
    std::lock_guard lock(s_mutex);
    s_shared = std::move(store);
}

}
