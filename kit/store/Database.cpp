/*
 * Wraps an SQLite connection. The constructor opens or creates the file; exec runs SQL text of any
 * number of statements; prepare compiles exactly one statement into a Statement; and execute
 * prepares, binds and steps one statement to its end. Failures return false or an invalid
 * Statement and leave the primary code, the extended code and the message in m_lastError.
 */
#include "kit/store/Database.h"

#include <sqlite3.h>

namespace kit {

Database::Database(const std::string& path)
{
    sqlite3* handle = nullptr;
    // SQLITE_OPEN_CREATE creates the file when it does not exist.
    int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may return a handle even on failure, carrying the message. It is closed, and
        // m_handle stays null, so later calls report misuse.
        m_lastError = { rc, handle ? sqlite3_extended_errcode(handle) : rc,
            handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc) };
        sqlite3_close(handle);
        return;
    }
    // Errors after this carry extended codes, which recordError splits.
    sqlite3_extended_result_codes(handle, 1);
    m_handle = handle;
}

Database::~Database()
{
    // sqlite3_close_v2 accepts null and puts off the close until every statement is finalized.
    sqlite3_close_v2(m_handle);
}

void Database::recordError(int code)
{
    if (!m_handle) {
        recordError(code, sqlite3_errstr(code));
        return;
    }
    // & 0xff gives the primary code: SQLITE_CONSTRAINT_UNIQUE (2067) gives SQLITE_CONSTRAINT (19).
    m_lastError = { sqlite3_errcode(m_handle) & 0xff, sqlite3_extended_errcode(m_handle), sqlite3_errmsg(m_handle) };
    // When the connection itself reports no error, the code the caller passed is used.
    if (m_lastError.code == SQLITE_OK)
        m_lastError = { code & 0xff, code, sqlite3_errstr(code) };
}

void Database::recordError(int code, std::string message)
{
    m_lastError = { code & 0xff, code, std::move(message) };
}

bool Database::exec(std::string_view sql)
{
    if (!m_handle) {
        recordError(SQLITE_MISUSE, "database is not open");
        return false;
    }
    // Copied because a string_view need not end in a terminator, and sqlite3_exec needs one.
    std::string text(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(m_handle, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        m_lastError = { rc & 0xff, sqlite3_extended_errcode(m_handle), message ? message : sqlite3_errstr(rc) };
        // The message was already copied into m_lastError, so SQLite's allocation can be freed.
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool Database::execute(std::string_view sql, std::initializer_list<Value> parameters)
{
    Statement statement = prepare(sql);
    if (!statement.isValid() || !statement.bind(parameters))
        return false;
    // Rows are stepped over and dropped; true comes only at Done.
    for (;;) {
        switch (statement.step()) {
        case Statement::Step::Row:
            continue;
        case Statement::Step::Done:
            return true;
        case Statement::Step::Error:
            return false;
        }
    }
}

Statement Database::prepare(std::string_view sql)
{
    if (!m_handle) {
        recordError(SQLITE_MISUSE, "database is not open");
        return {};
    }
    sqlite3_stmt* handle = nullptr;
    const char* tail = nullptr;
    // The length is passed, so the text needs no terminator.
    int rc = sqlite3_prepare_v2(m_handle, sql.data(), static_cast<int>(sql.size()), &handle, &tail);
    if (rc != SQLITE_OK) {
        recordError(rc);
        sqlite3_finalize(handle);
        return {};
    }
    // Text with only whitespace or comments prepares without error but gives no handle.
    if (!handle) {
        recordError(SQLITE_MISUSE, "no statement in the text");
        return {};
    }
    // tail points just past the first statement. "SELECT 1;;" passes, while "SELECT 1; SELECT 2"
    // is rejected rather than silently cut short.
    std::string_view rest(tail, static_cast<size_t>(sql.data() + sql.size() - tail));
    if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
        sqlite3_finalize(handle);
        recordError(SQLITE_MISUSE, "more than one statement in the text");
        return {};
    }
    return Statement(*this, handle);
}

int64_t Database::lastInsertRowId() const
{
    // 0 when the database is not open; changes below does the same.
    return m_handle ? sqlite3_last_insert_rowid(m_handle) : 0;
}

int Database::changes() const
{
    return m_handle ? sqlite3_changes(m_handle) : 0;
}

}
