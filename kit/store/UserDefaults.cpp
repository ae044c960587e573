/*
 * Keeps one domain's preferences as a dictionary Value in memory, guarded by one mutex, and
 * mirrors it to "<folder>/<domain>.plist". The file is read only when the object is made or
 * rebound to another domain or folder. Setters only change the dictionary and mark it dirty.
 * writeLocked() hands the XML text to FileWriteQueue, so no method here touches the disk for
 * writing. Every method ending in Locked expects the caller to hold m_mutex.
 */
#include "kit/store/UserDefaults.h"

#include "kit/core/Log.h"
#include "kit/store/FileWriteQueue.h"
#include "kit/store/Files.h"
#include "kit/store/Paths.h"
#include "kit/store/PropertyList.h"

namespace kit {

namespace {

std::mutex s_standardMutex;
std::string s_standardDomain { "org.tamsola.Tamsola" };

}

UserDefaults& UserDefaults::standard()
{
    // The static object is made on first use with the domain and folder of that moment. Each later
    // call rebinds it, so a changed standardDomain() or Paths::preferences() takes effect on the
    // next call.
    static UserDefaults defaults(standardDomain(), Paths::preferences());
    defaults.rebind(standardDomain(), Paths::preferences());
    return defaults;
}

void UserDefaults::setStandardDomain(std::string domain)
{
    std::lock_guard lock(s_standardMutex);
    s_standardDomain = std::move(domain);
}

std::string UserDefaults::standardDomain()
{
    std::lock_guard lock(s_standardMutex);
    return s_standardDomain;
}

UserDefaults::UserDefaults(std::string domain, std::string preferencesFolder)
    : m_domain(std::move(domain))
    , m_folder(std::move(preferencesFolder))
{
    // The queue must outlive the defaults: their end may still hand it a write.
    (void)FileWriteQueue::shared();
    std::lock_guard lock(m_mutex);
    loadLocked();
}

UserDefaults::~UserDefaults()
{
    std::lock_guard lock(m_mutex);
    // A failed write has been logged; nobody is left to tell.
    if (m_dirty)
        (void)writeLocked();
}

void UserDefaults::rebind(std::string domain, std::string preferencesFolder)
{
    std::lock_guard lock(m_mutex);
    // With the same domain and folder, the loaded values and pending changes stay as they are.
    if (domain == m_domain && preferencesFolder == m_folder)
        return;
    // A failed write has been logged; the caller asked for the other domain, not for this one.
    if (m_dirty)
        (void)writeLocked();
    // The old domain's pending changes are already queued, so loading the new domain's file cannot
    // lose them.
    m_domain = std::move(domain);
    m_folder = std::move(preferencesFolder);
    loadLocked();
}

std::string UserDefaults::domain() const
{
    std::lock_guard lock(m_mutex);
    return m_domain;
}

std::string UserDefaults::filePath() const
{
    std::lock_guard lock(m_mutex);
    return filePathLocked();
}

void UserDefaults::loadLocked()
{
    // Starts empty and clean. A missing or unreadable file, or one whose top level is not a
    // dictionary, leaves the domain empty.
    m_values = Value::dictionary();
    m_dirty = false;
    if (auto stored = PropertyList::readFile(filePathLocked()); stored && stored->isDictionary())
        m_values = *stored;
}

Value UserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return m_values[key].copy();
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    Value value = m_values[key];
    if (!value.isText())
        return std::nullopt;
    return value.text();
}

void UserDefaults::setObject(const Value& value, const std::string& key)
{
    std::lock_guard lock(m_mutex);
    if (value.isNil())
        m_values.remove(key);
    else
        m_values.set(key, value.copy());
    // The store is marked dirty even when an absent key is removed, so the next synchronize()
    // queues the file again.
    m_dirty = true;
}

void UserDefaults::removeObjectForKey(const std::string& key)
{
    setObject(Value(), key);
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    // When nothing changed since the last load or write, this returns true without queueing
    // anything.
    if (!m_dirty)
        return true;
    return writeLocked();
}

void UserDefaults::removePersistentDomain()
{
    std::lock_guard lock(m_mutex);
    m_values = Value::dictionary();
    // Cleared so that neither synchronize() nor the destructor writes the forgotten values back
    // after the removal.
    m_dirty = false;
    FileWriteQueue::shared().remove(filePathLocked());
}

bool UserDefaults::writeLocked()
{
    // Only the last folder is made: a home that has gone away is not brought back.
    std::string path = filePathLocked();
    // A folder that is missing and cannot be made is only logged; the write below is still handed
    // to the queue.
    if (!Files::isDirectory(m_folder) && !Files::createDirectory(m_folder, Files::Intermediates::No))
        log("user defaults: cannot make the folder %@, so %@ cannot be written", m_folder, path);
    auto text = PropertyList::xml(m_values);
    if (!text) {
        log("user defaults: %@ not written, its values are no property list", path);
        // m_dirty stays set, so the destructor or a later synchronize() tries again.
        return false;
    }
    // m_dirty is cleared once the write is queued, not once it is written. A later synchronize()
    // with no new changes therefore queues nothing.
    FileWriteQueue::shared().writeAtomically(path, std::move(*text));
    m_dirty = false;
    return true;
}

}
