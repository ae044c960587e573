/*
 * Wraps one prepared statement. The constructor compiles the SQL or throws, and the bind calls
 * fill its "?" slots and return the statement so calls chain. step and run execute it, and the
 * column readers read the current row. Optional binds and reads map an empty optional to SQL NULL
 * in both directions.
 */
#include "server/SqliteStatement.h"

#include <sqlite3.h>
#include <stdexcept>

namespace standin {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql)
    : m_db(db)
{
    // The explicit length lets a string_view that is not null-terminated be compiled; only its
    // first statement is prepared.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

SqliteStatement& SqliteStatement::bind(int index, int64_t value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the bound view may go out of scope before
    // step.
    sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<int64_t>& value)
{
    return value ? bind(index, *value) : bindNull(index);
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::string>& value)
{
    return value ? bind(index, std::string_view(*value)) : bindNull(index);
}

SqliteStatement& SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

bool SqliteStatement::step()
{
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other code, such as a constraint failure or a busy timeout, throws with the connection's
    // message.
    throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(m_db));
}

void SqliteStatement::run()
{
    // Steps to the end and discards any rows; meant for statements that write.
    while (step()) { }
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

int64_t SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

std::string SqliteStatement::text(int column) const
{
    auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // The length is read after the text call so it counts the bytes returned. A NULL column reads
    // as an empty string, and embedded zero bytes are kept.
    return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

std::optional<int64_t> SqliteStatement::optionalInteger(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return integer(column);
}

std::optional<std::string> SqliteStatement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

}
