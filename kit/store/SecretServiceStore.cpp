/*
 * Keeps secrets in the Secret Service through libsecret, with a SecretMap in memory as the
 * fallback. Each public call holds m_mutex. Each libsecret call starts asynchronously and is
 * driven by runBounded on a private main context until it finishes, or until the deadline plus a
 * grace period after cancelling runs out. A failed or unanswered call makes giveUp turn
 * m_available off for good, so later calls use memory only. Items carry the home folder, and
 * secret() moves an item found under the older service-and-account schema to the current one.
 */
#include "kit/store/SecretServiceStore.h"

#include <cstdlib>
#include <initializer_list>

#include <libsecret/secret.h>

#include "kit/core/Log.h"
#include "kit/store/Paths.h"

namespace kit {

namespace {

SecretSchema textSchema(const char* name, std::initializer_list<const char*> attributes)
{
    // Zero-initialised, so the attribute slots after those given stay null and end the list.
    SecretSchema schema {};
    schema.name = name;
    schema.flags = SECRET_SCHEMA_NONE;
    size_t i = 0;
    for (const char* attribute : attributes)
        schema.attributes[i++] = { attribute, SECRET_SCHEMA_ATTRIBUTE_STRING };
    return schema;
}

// Items of this installation: the home folder, the service and the account.
const SecretSchema* schema()
{
    static const SecretSchema s_schema = textSchema("org.tamsola.InstallationSecret", { "home", "service", "account" });
    return &s_schema;
}

// Items written before secrets were kept apart by installation: service and account only.
const SecretSchema* legacySchema()
{
    static const SecretSchema s_schema = textSchema("org.tamsola.SecureStore", { "service", "account" });
    return &s_schema;
}

// The attribute table libsecret takes; the texts stay owned by the caller. Without a home the
// table names a legacy item.
struct Attributes {
    Attributes(const std::string* home, const std::string& service, const std::string& account)
        : table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        if (home)
            g_hash_table_insert(table, const_cast<char*>("home"), const_cast<char*>(home->c_str()));
        g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
        g_hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    }
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    GHashTable* table;
};

struct Pending {
    GAsyncResult* result { nullptr };
};

void finished(GObject*, GAsyncResult* result, void* data)
{
    // Takes a reference so the result outlives the callback; the function that reads it unrefs it.
    static_cast<Pending*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean wake(gpointer)
{
    // Does nothing: the timer exists only to make the blocking iteration return when the wait is
    // up.
    return G_SOURCE_REMOVE;
}

bool hasSessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

// After cancelling, the call has this long to report back before runBounded stops waiting.
constexpr gint64 cancellationGrace = 500 * G_TIME_SPAN_MILLISECOND;

}

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds deadline)
    : m_deadline(deadline)
    , m_available(hasSessionBus())
{
}

bool SecretServiceStore::isPersistent() const
{
    std::lock_guard lock(m_mutex);
    return m_available;
}

void SecretServiceStore::giveUp()
{
    if (m_available)
        log("secure store: no Secret Service; secrets are kept in memory only");
    m_available = false;
}

GAsyncResult* SecretServiceStore::runBounded(const Start& start)
{
    // A fresh context made thread default receives libsecret's callback, so iterating it runs only
    // this call's events.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    auto* pending = new Pending;

    start(cancellable, finished, pending);

    // E.g. a 2000 ms deadline: with no result by then, the call is cancelled and given 500 ms
    // more, after which the loop ends with no result.
    gint64 deadline = g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(m_deadline).count();
    bool cancelled = false;
    while (!pending->result) {
        gint64 now = g_get_monotonic_time();
        if (now >= deadline) {
            if (cancelled)
                break;
            g_cancellable_cancel(cancellable);
            cancelled = true;
            deadline = now + cancellationGrace;
        }
        // Rounds up so the timer never fires early: 1500 µs left waits 2 ms.
        guint waitMs = static_cast<guint>((deadline - now + 999) / 1000);
        GSource* timer = g_timeout_source_new(waitMs);
        g_source_set_callback(timer, wake, nullptr, nullptr);
        g_source_attach(timer, context);
        g_main_context_iteration(context, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
    }

    g_main_context_pop_thread_default(context);
    GAsyncResult* result = pending->result;
    if (!result) {
        // The call is still out and will write into these when it ends, if ever: leave them be.
        return nullptr;
    }
    delete pending;
    g_object_unref(cancellable);
    g_main_context_unref(context);
    return result;
}

bool SecretServiceStore::store(Items items, GHashTable* attributes, const std::string& label, const std::string& secret)
{
    const SecretSchema* itemSchema = items == Items::Legacy ? legacySchema() : schema();
    GAsyncResult* result = runBounded([&](GCancellable* cancellable, auto callback, void* data) {
        secret_password_storev(itemSchema, attributes, SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), cancellable, callback, data);
    });
    GError* error = nullptr;
    bool stored = result && secret_password_store_finish(result, &error);
    if (result)
        g_object_unref(result);
    if (error)
        g_error_free(error);
    return stored;
}

SecretServiceStore::Lookup SecretServiceStore::lookup(Items items, GHashTable* attributes)
{
    const SecretSchema* itemSchema = items == Items::Legacy ? legacySchema() : schema();
    GAsyncResult* result = runBounded([&](GCancellable* cancellable, auto callback, void* data) {
        secret_password_lookupv(itemSchema, attributes, cancellable, callback, data);
    });
    GError* error = nullptr;
    // Both a miss and an error give null here; `answered` below tells them apart.
    gchar* found = result ? secret_password_lookup_finish(result, &error) : nullptr;
    if (result)
        g_object_unref(result);
    Lookup answer;
    answer.answered = result && !error;
    if (found)
        answer.secret = std::string(found);
    secret_password_free(found);
    if (error)
        g_error_free(error);
    return answer;
}

bool SecretServiceStore::clear(Items items, GHashTable* attributes, bool& cleared)
{
    const SecretSchema* itemSchema = items == Items::Legacy ? legacySchema() : schema();
    GAsyncResult* result = runBounded([&](GCancellable* cancellable, auto callback, void* data) {
        secret_password_clearv(itemSchema, attributes, cancellable, callback, data);
    });
    GError* error = nullptr;
    // `cleared` says whether an item went away; the return says whether the service answered,
    // which it also does when nothing matched.
    cleared = result && secret_password_clear_finish(result, &error);
    if (result)
        g_object_unref(result);
    bool answered = result && !error;
    if (error)
        g_error_free(error);
    return answered;
}

bool SecretServiceStore::setSecret(const std::string& service, const std::string& account, const std::string& secret)
{
    std::lock_guard lock(m_mutex);
    if (m_available) {
        std::string home = Paths::home();
        Attributes attributes(&home, service, account);
        // The keyring label, e.g. "sync (primary)" for service "sync" and account "primary".
        if (store(Items::OfThisInstallation, attributes.table, service + " (" + account + ")", secret))
            return true;
        // A failed store, timeouts included, switches to memory for this and every later call.
        giveUp();
    }
    m_memory.set(service, account, secret);
    return true;
}

std::optional<std::string> SecretServiceStore::secret(const std::string& service, const std::string& account)
{
    std::lock_guard lock(m_mutex);
    if (m_available) {
        std::string home = Paths::home();
        Attributes attributes(&home, service, account);
        Lookup own = lookup(Items::OfThisInstallation, attributes.table);
        if (own.answered && own.secret)
            return own.secret;
        // Answered but not found is no failure, so the legacy item is tried next.
        if (own.answered) {
            // An item from before installations were kept apart becomes this installation's.
            Attributes legacy(nullptr, service, account);
            Lookup old = lookup(Items::Legacy, legacy.table);
            if (old.answered && old.secret) {
                bool cleared = false;
                // The legacy item is cleared only once the copy is stored, so a failed store
                // leaves it to be found again; the secret is returned either way.
                if (store(Items::OfThisInstallation, attributes.table, service + " (" + account + ")", *old.secret))
                    clear(Items::Legacy, legacy.table, cleared);
                return old.secret;
            }
            // Neither schema holds it: no secret, and memory is not consulted.
            if (old.answered)
                return std::nullopt;
        }
        // Any lookup left unanswered ends in memory mode.
        giveUp();
    }
    return m_memory.find(service, account);
}

bool SecretServiceStore::removeSecret(const std::string& service, const std::string& account)
{
    std::lock_guard lock(m_mutex);
    // Memory is cleared whether or not the service is in use; the result is true when memory or
    // the service held the secret.
    bool removed = m_memory.remove(service, account);
    if (m_available) {
        std::string home = Paths::home();
        Attributes attributes(&home, service, account);
        bool cleared = false;
        // Only this installation's item is cleared; a legacy item stays.
        if (!clear(Items::OfThisInstallation, attributes.table, cleared))
            giveUp();
        removed = removed || cleared;
    }
    return removed;
}

}
