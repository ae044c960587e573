/*
 * Wraps an SQLite prepared statement. The constructor maps each result column's name to its index,
 * bind() turns Values into SQLite parameters, step() moves through the rows, and the column
 * readers turn the current row back into Values. Failures are handed to the owning Database's
 * recordError() rather than returned in detail. A default or moved-from statement has a null
 * handle, and every method then does nothing or gives an empty result.
 */
#include "kit/store/Statement.h"

#include <utility>

#include <sqlite3.h>

#include "kit/store/Database.h"

namespace kit {

Statement::Statement(Database& database, sqlite3_stmt* handle)
    : m_database(&database)
    , m_handle(handle)
{
    // Column names are known once the statement is prepared, so the map is filled here. With
    // duplicate names, emplace keeps the first index.
    int count = sqlite3_column_count(m_handle);
    for (int i = 0; i < count; ++i) {
        if (const char* name = sqlite3_column_name(m_handle, i))
            m_columns.emplace(name, i);
    }
}

Statement::~Statement()
{
    // Finalising a null handle, as a moved-from statement has, does nothing in SQLite.
    sqlite3_finalize(m_handle);
}

// The source is left with a null database and handle, so its destructor finalises nothing.
Statement::Statement(Statement&& other) noexcept
    : m_database(std::exchange(other.m_database, nullptr))
    , m_handle(std::exchange(other.m_handle, nullptr))
    , m_columns(std::move(other.m_columns))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // The statement this object held is finalised before it takes over the other's.
        sqlite3_finalize(m_handle);
        m_database = std::exchange(other.m_database, nullptr);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_columns = std::move(other.m_columns);
    }
    return *this;
}

int Statement::parameterCount() const
{
    return m_handle ? sqlite3_bind_parameter_count(m_handle) : 0;
}

bool Statement::bind(std::initializer_list<Value> parameters)
{
    if (!m_handle)
        return false;
    // The count is checked before anything is bound, so a wrong count binds no parameter. For
    // example, two values for a statement with three "?" record SQLITE_RANGE with "the statement
    // takes 3 parameters, 2 given".
    if (static_cast<int>(parameters.size()) != parameterCount()) {
        m_database->recordError(SQLITE_RANGE, "the statement takes " + std::to_string(parameterCount()) + " parameters, " + std::to_string(parameters.size()) + " given");
        return false;
    }
    // SQLite numbers parameters from 1. A failed bind stops the loop and leaves the earlier
    // parameters bound.
    int index = 1;
    for (const auto& value : parameters) {
        if (!bind(index++, value))
            return false;
    }
    return true;
}

bool Statement::bind(int index, const Value& value)
{
    if (!m_handle)
        return false;
    int rc = SQLITE_OK;
    switch (value.type()) {
    case Value::Type::Nil:
        rc = sqlite3_bind_null(m_handle, index);
        break;
    case Value::Type::Integer:
    case Value::Type::Boolean:
        // Booleans are bound as integers through integerValue().
        rc = sqlite3_bind_int64(m_handle, index, value.integerValue());
        break;
    case Value::Type::Double:
        rc = sqlite3_bind_double(m_handle, index, value.doubleValue());
        break;
    case Value::Type::Text:
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value may go away before step().
        rc = sqlite3_bind_text64(m_handle, index, value.text().data(), value.text().size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    case Value::Type::Array:
    case Value::Type::Dictionary:
        m_database->recordError(SQLITE_MISMATCH, "arrays and dictionaries cannot be bound");
        return false;
    }
    if (rc != SQLITE_OK) {
        m_database->recordError(rc);
        return false;
    }
    return true;
}

Statement::Step Statement::step()
{
    if (!m_handle)
        return Step::Error;
    int rc = sqlite3_step(m_handle);
    if (rc == SQLITE_ROW)
        return Step::Row;
    if (rc == SQLITE_DONE)
        return Step::Done;
    // Every result other than a row or done, such as a busy database or a broken constraint, is
    // recorded on the database.
    m_database->recordError(rc);
    return Step::Error;
}

void Statement::reset()
{
    if (m_handle)
        sqlite3_reset(m_handle);
}

int Statement::columnCount() const
{
    return m_handle ? sqlite3_column_count(m_handle) : 0;
}

std::string Statement::columnName(int index) const
{
    const char* name = m_handle ? sqlite3_column_name(m_handle, index) : nullptr;
    return name ? name : "";
}

Value Statement::column(int index) const
{
    // An out-of-range index gives nil. This includes the -1 that columnIndex() returns for an
    // unknown name.
    if (!m_handle || index < 0 || index >= columnCount())
        return {};
    switch (sqlite3_column_type(m_handle, index)) {
    case SQLITE_INTEGER:
        return Value(static_cast<int64_t>(sqlite3_column_int64(m_handle, index)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(m_handle, index));
    case SQLITE_TEXT:
    // Text is also read as a blob, so the string gets exactly sqlite3_column_bytes bytes, embedded
    // zeros included. A null pointer gives an empty string. The pointer is fetched before the size
    // is read.
    case SQLITE_BLOB: {
        const void* bytes = sqlite3_column_blob(m_handle, index);
        int size = sqlite3_column_bytes(m_handle, index);
        return Value(std::string(static_cast<const char*>(bytes), bytes ? static_cast<size_t>(size) : 0));
    }
    // SQLITE_NULL lands here as nil.
    default:
        return {};
    }
}

int Statement::columnIndex(std::string_view name) const
{
    auto found = m_columns.find(name);
    return found == m_columns.end() ? -1 : found->second;
}

Value Statement::column(std::string_view name) const
{
    return column(columnIndex(name));
}

std::string Statement::text(std::string_view name) const
{
    Value value = column(name);
    // A text comes back as it is, nil as an empty string, and any other value as its
    // description().
    return value.isText() ? value.text() : value.isNil() ? std::string()
                                                         : value.description();
}

int64_t Statement::integer(std::string_view name) const
{
    return column(name).integerValue();
}

bool Statement::isNull(std::string_view name) const
{
    return column(name).isNil();
}

}
