#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "kit/core/Value.h"
#include "kit/store/Forward.h"

struct sqlite3_stmt;

namespace kit {

// A prepared statement of a Database, finalised when the object ends; it must not outlive its
// database. Bind every "?" in order, then step() through the rows and read columns by name or
// index. Failures go to the database's lastError().
class Statement {
public:
    enum class Step {
        Row,
        Done,
        Error,
    };

    Statement() = default;
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return m_handle != nullptr; }
    int parameterCount() const;

    // Binds texts, integers, doubles (booleans as 0 or 1) and nil. Arrays and dictionaries are
    // refused, as is a count that differs from the statement's parameters.
    [[nodiscard]] bool bind(std::initializer_list<Value> parameters);
    [[nodiscard]] bool bind(int index, const Value&);
    Step step();
    // Back to before the first row, keeping the bindings.
    void reset();

    int columnCount() const;
    std::string columnName(int index) const;
    // The current row's value: integer, double, text (blobs as their bytes) or nil. An unknown
    // name gives nil.
    Value column(int index) const;
    Value column(std::string_view name) const;
    std::string text(std::string_view name) const;
    int64_t integer(std::string_view name) const;
    bool isNull(std::string_view name) const;

private:
    friend class Database;
    Statement(Database&, sqlite3_stmt*);
    int columnIndex(std::string_view name) const;

    Database* m_database { nullptr };
    sqlite3_stmt* m_handle { nullptr };
    std::map<std::string, int, std::less<>> m_columns;
};

}
