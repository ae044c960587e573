#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "kit/core/Value.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Statement.h"

struct sqlite3;

namespace kit {

// One connection to an SQLite file, closed when the object ends. Values only ever reach SQL as
// bound parameters (text, integer, double, nil). Every failure is kept in lastError(). One
// thread at a time uses a connection; it stays in place (no moves) while statements refer to it.
class Database {
public:
    // Opens the file for reading and writing, creating it when missing; see isOpen().
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool isOpen() const { return m_handle != nullptr; }

    // Runs SQL without parameters, several statements allowed (schema set-up).
    [[nodiscard]] bool exec(std::string_view sql);
    // Prepares one statement, binds the parameters in order and runs it to the end (rows it
    // returns are skipped).
    [[nodiscard]] bool execute(std::string_view sql, std::initializer_list<Value> parameters = {});
    // One statement; a statement that failed to prepare reports isValid() false.
    Statement prepare(std::string_view sql);

    const DatabaseError& lastError() const { return m_lastError; }
    int64_t lastInsertRowId() const;
    int changes() const;
    sqlite3* handle() const { return m_handle; }

private:
    friend class Statement;
    void recordError(int code);
    void recordError(int code, std::string message);

    sqlite3* m_handle { nullptr };
    DatabaseError m_lastError;
};

}
