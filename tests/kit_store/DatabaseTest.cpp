/*
 * Exercises kit::Database and Statement over a real sqlite3 file. The cases cover rows kept across
 * connections, a constraint failure and its error codes, text bound without interpretation, values
 * of each type read back by column name, misuse refused with lastError codes, and a file that
 * cannot be opened. Each failure is checked through lastError, whose code, extended code and
 * message come from sqlite3.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "TemporaryHome.h"
#include "kit/store/Database.h"
#include "kit/store/Files.h"
#include "kit/store/Paths.h"

using kit::Database;
using kit::Paths;
using kit::Statement;
using kit::Value;

namespace {

// "if not exists" lets the second connection run the same statement over the table already in the
// file.
constexpr const char* createUser = "create table if not exists user (username text primary key, password text)";

std::vector<std::pair<std::string, std::string>> users(Database& database)
{
    std::vector<std::pair<std::string, std::string>> rows;
    Statement statement = database.prepare("select * from user");
    while (statement.step() == Statement::Step::Row)
        rows.emplace_back(statement.text("username"), statement.text("password"));
    return rows;
}

class DatabaseTest : public ::testing::Test {
protected:
    TemporaryHome home;
    // The path reads Paths::home() during member initialisation, after home, the member declared
    // before it, has been constructed.
    std::string path { Paths::home() + "/Documents/app.db" };
};

}

TEST_F(DatabaseTest, CreatesTheFileAndKeepsRowsAcrossConnections)
{
    {
        Database database(path);
        ASSERT_TRUE(database.isOpen());
        ASSERT_TRUE(database.exec(createUser));
        // execute binds the list to the '?' placeholders in order.
        ASSERT_TRUE(database.execute("insert into user values (?, ?)", { "2016001", "pw1" }));
        ASSERT_TRUE(database.execute("insert into user values (?, ?)", { "2016002", "" }));
        // changes() counts only the rows changed by the most recent statement, hence 1 after two
        // inserts.
        EXPECT_EQ(database.changes(), 1);
    }
    // The inner scope closes the first connection before the file is checked and opened again.
    EXPECT_TRUE(kit::Files::exists(path));
    Database again(path);
    ASSERT_TRUE(again.exec(createUser));
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(users(again), (Rows { { "2016001", "pw1" }, { "2016002", "" } }));
}

TEST_F(DatabaseTest, DuplicatePrimaryKeyFailsWithItsCodesAndKeepsTheFirstRow)
{
    Database database(path);
    ASSERT_TRUE(database.exec(createUser));
    ASSERT_TRUE(database.execute("insert into user values (?, ?)", { "2016001", "first" }));
    // After a successful statement the error code is 0.
    EXPECT_EQ(database.lastError().code, 0);

    EXPECT_FALSE(database.execute("insert into user values (?, ?)", { "2016001", "second" }));
    // These are SQLITE_CONSTRAINT and its extended form SQLITE_CONSTRAINT_PRIMARYKEY.
    EXPECT_EQ(database.lastError().code, 19);
    EXPECT_EQ(database.lastError().extendedCode, 1555);
    EXPECT_NE(database.lastError().message.find("UNIQUE constraint failed: user.username"), std::string::npos)
        << database.lastError().message;
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(users(database), (Rows { { "2016001", "first" } }));
}

TEST_F(DatabaseTest, BoundTextsAreStoredAsTheyAre)
{
    Database database(path);
    ASSERT_TRUE(database.exec(createUser));
    // Quotes, SQL fragments and '?' are bound, not spliced into the SQL, so each is stored
    // verbatim. The NUL case passes a length of 10 so the string keeps the bytes after the NUL.
    const std::string texts[] = {
        "o'brien",
        "\"quoted\"",
        "x'); drop table user; --",
        "a&b=c",
        "?",
        "王小明",
        std::string("nul\0inside", 10),
    };
    for (const auto& text : texts)
        ASSERT_TRUE(database.execute("insert into user values (?, ?)", { text, text })) << database.lastError().message;

    Statement statement = database.prepare("select password from user where username = ?");
    for (const auto& text : texts) {
        // Resetting before each bind lets the one prepared statement run again.
        statement.reset();
        ASSERT_TRUE(statement.bind({ text }));
        ASSERT_EQ(statement.step(), Statement::Step::Row) << text;
        EXPECT_EQ(statement.column("password"), Value(text));
        // Usernames are unique, so each lookup gives one row and then Done.
        EXPECT_EQ(statement.step(), Statement::Step::Done);
    }
    EXPECT_EQ(users(database).size(), std::size(texts));
}

TEST_F(DatabaseTest, ValuesOfEveryKindComeBackByColumnName)
{
    Database database(path);
    ASSERT_TRUE(database.exec("create table t (i integer, d real, s text, n text, b integer)"));
    ASSERT_TRUE(database.execute("insert into t values (?, ?, ?, ?, ?)",
        { int64_t(-9007199254740993), 2.5, "3", Value(), true }));

    Statement statement = database.prepare("select * from t");
    ASSERT_EQ(statement.step(), Statement::Step::Row);
    EXPECT_EQ(statement.columnCount(), 5);
    // Column indexes start at 0, so index 1 is "d".
    EXPECT_EQ(statement.columnName(1), "d");
    EXPECT_EQ(statement.column("i"), Value(int64_t(-9007199254740993)));
    EXPECT_EQ(statement.column("d"), Value(2.5));
    EXPECT_EQ(statement.column("s"), Value("3"));
    EXPECT_EQ(statement.integer("s"), 3);
    EXPECT_TRUE(statement.isNull("n"));
    // text() gives "" for NULL, so isNull is what tells NULL apart from an empty text.
    EXPECT_EQ(statement.text("n"), "");
    EXPECT_EQ(statement.column("b"), Value(1));
    EXPECT_TRUE(statement.column("no such column").isNil());
    EXPECT_EQ(statement.step(), Statement::Step::Done);
}

TEST_F(DatabaseTest, MisuseIsRefusedWithAnError)
{
    Database database(path);
    ASSERT_TRUE(database.exec(createUser));
    struct Case {
        const char* name;
        std::function<bool()> attempt;
        int code;
    };
    // A wrong placeholder count gives SQLITE_RANGE, and a dictionary cannot be bound
    // (SQLITE_MISMATCH). execute takes exactly one statement: trailing SQL or blank input gives
    // SQLITE_MISUSE.
    const Case cases[] = {
        { "too few parameters", [&] { return database.execute("insert into user values (?, ?)", { "a" }); }, SQLITE_RANGE },
        { "too many parameters", [&] { return database.execute("insert into user values (?, ?)", { "a", "b", "c" }); }, SQLITE_RANGE },
        { "a dictionary", [&] { return database.execute("insert into user values (?, ?)", { "a", Value::dictionary() }); }, SQLITE_MISMATCH },
        { "two statements", [&] { return database.execute("insert into user values ('x', 'y'); drop table user"); }, SQLITE_MISUSE },
        { "syntax", [&] { return database.execute("selec * from user"); }, SQLITE_ERROR },
        { "no table", [&] { return database.exec("select * from nothing"); }, SQLITE_ERROR },
        { "empty", [&] { return database.execute("  "); }, SQLITE_MISUSE },
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.attempt()) << c.name;
        EXPECT_EQ(database.lastError().code, c.code) << c.name << ": " << database.lastError().message;
        EXPECT_FALSE(database.lastError().message.empty()) << c.name;
    }
    EXPECT_TRUE(users(database).empty());
    // The insert succeeding shows the drop in the "two statements" case never ran and that one
    // trailing ';' is accepted.
    EXPECT_TRUE(database.execute("insert into user values (?, ?);", { "a", "b" }));
}

TEST_F(DatabaseTest, AFileThatCannotBeOpenedReportsWhy)
{
    // The folder does not exist, so opening fails with SQLITE_CANTOPEN. Later calls fail too, and
    // prepare on the closed database sets SQLITE_MISUSE.
    Database database(Paths::home() + "/no/such/folder/app.db");
    EXPECT_FALSE(database.isOpen());
    EXPECT_EQ(database.lastError().code, SQLITE_CANTOPEN);
    EXPECT_FALSE(database.exec(createUser));
    EXPECT_FALSE(database.prepare("select 1").isValid());
    EXPECT_EQ(database.lastError().code, SQLITE_MISUSE);
}
