#pragma once

#include "server/SqliteStatement.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace standin {

// An open SQLite connection (RAII). Not thread-safe: the owner serialises access.
class SqliteDatabase {
public:
    explicit SqliteDatabase(const std::filesystem::path& file);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    SqliteStatement prepare(std::string_view sql) { return SqliteStatement(m_db, sql); }
    // Runs statements without parameters (schema, transactions).
    void execute(const char* sql);
    int64_t lastInsertId() const;
    int changes() const;

private:
    sqlite3* m_db { nullptr };
};

}
