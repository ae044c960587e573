/*
 * Wraps one SQLite connection: it opens it with foreign keys enforced and a busy wait, runs
 * parameterless SQL, and reports the last insert id and change count. Errors become runtime_error
 * carrying SQLite's message.
 */
#include "server/SqliteDatabase.h"

#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace standin {

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file)
{
    if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK) {
        // The message is copied before sqlite3_close frees the handle it lives in.
        std::string message = sqlite3_errmsg(m_db);
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open database " + file.string() + ": " + message);
    }
    // A locked database is retried for up to 2000 ms before a statement fails as busy.
    sqlite3_busy_timeout(m_db, 2000);
    execute("PRAGMA foreign_keys = ON");
}

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close(m_db);
}

void SqliteDatabase::execute(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite allocates the message; it is copied, then freed before the throw.
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("sqlite: " + message);
    }
}

int64_t SqliteDatabase::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::changes() const
{
    return sqlite3_changes(m_db);
}

}
