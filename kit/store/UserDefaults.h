#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "kit/core/Value.h"

namespace kit {

// The application's preferences: small values by key, kept in the property-list file
// "<domain>.plist" in a preferences folder. Changes live in memory until synchronize() (or the
// end of the object) hands the file to FileWriteQueue, which writes it atomically in the
// background, in order with every other queued write, and before the process ends; a reader of
// the file sees the new version at once. A write that cannot be made (no folder for the file,
// values that are no property list) is logged. Thread-safe.
//
// standard() is the application's own domain in the current home's Library/Preferences; it
// follows Paths::setHome(), so tests that move the home get a fresh, separate store.
class UserDefaults {
public:
    static UserDefaults& standard();
    // The domain standard() uses, normally the bundle identifier.
    static void setStandardDomain(std::string);
    static std::string standardDomain();

    UserDefaults(std::string domain, std::string preferencesFolder);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Nil when absent.
    Value objectForKey(const std::string& key) const;
    // The text stored under key; absent also when the value there is not a text.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Setting nil removes the key, as removeObjectForKey does.
    void setObject(const Value&, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Queues the file's write with the pending changes. False when they cannot be written as a
    // property list.
    bool synchronize();
    // Forgets every value of the domain and deletes its file (queued after its writes).
    void removePersistentDomain();

    std::string domain() const;
    std::string filePath() const;

private:
    std::string filePathLocked() const { return m_folder + "/" + m_domain + ".plist"; }
    void loadLocked();
    bool writeLocked();
    void rebind(std::string domain, std::string preferencesFolder);

    mutable std::mutex m_mutex;
    std::string m_domain;
    std::string m_folder;
    Value m_values { Value::dictionary() };
    bool m_dirty { false };
};

}
