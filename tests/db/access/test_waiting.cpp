// A statement that waits calls its connection's handler on the calling
// thread every few tens of milliseconds, and is abandoned when the handler
// asks for it inside a scope that allows it, on every kind of backend.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "db/access/Connection.h"
#include "db/access/Query.h"
#include "tests/db/jet/JetTestFiles.h"
#include "tests/db/odbc/OdbcTestDrivers.h"
#include "tests/db/sqlite/SqliteTestEnv.h"
#include "tests/support/Fixtures.h"

namespace {

using testenv::SqliteFiles;
using Clock = std::chrono::steady_clock;

// The numbers 1 to `rows` as the table c(x), made one by one.
std::string Counter(long long rows) {
    return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT " + std::to_string(rows) + ")";
}

// Counts `rows` rows one by one: a statement that keeps the engine busy.
std::string Busy(long long rows) { return Counter(rows) + " SELECT count(*) FROM c"; }

struct Kind {
    const char* name;
    std::function<std::string(SqliteFiles&)> connectionString;   // "" when not available here
    const char* table;   // a table of the database and its row count
    int rows;
};

const Kind kKinds[] = {
    {"SQLite file", [](SqliteFiles& files) { return SqliteFiles::JetString(files.MakeFile({"CREATE TABLE T (a INT)"})); },
     "T", 0},
    {"Jet file",
     [](SqliteFiles&) { return HaveJetSamples() ? fixtures::JetConnectionString(jettest::Jet3File()) : std::string(); },
     "Order Details", 2155},
    {"ODBC",
     [](SqliteFiles& files) {
         odbc_test::RegisterDrivers({{"V2M SQLite3", odbc_test::SqliteOdbcLibrary()}});
         if (odbc_test::SqliteOdbcLibrary().empty()) return std::string();
         return "Driver={V2M SQLite3};Database=" + files.MakeFile({"CREATE TABLE T (a INT)"});
     },
     "T", 0},
};

TEST(WhileWaiting, TheHandlerRunsOnTheCallingThreadAndMayAbandonTheCall) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        SqliteFiles files;
        db::Connection conn;
        conn.ConnectionString = kind.connectionString(files);
        if (conn.ConnectionString.empty()) continue;
        conn.Open();
        int calls = 0;
        bool elsewhere = false;
        const auto caller = std::this_thread::get_id();
        conn.SetWhileWaiting([&] {
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            return ++calls >= 3;   // Cancel after the third tick
        });
        db::Query q;
        q.SetConnection(&conn);

        // A table is read as without a handler (the Jet file's from its reader child).
        q.SQL.Add(std::string(" SELECT * FROM [") + kind.table + "] ");
        q.Open();
        EXPECT_EQ(q.RecordCount(), kind.rows);
        q.Close();
        q.SQL.Clear();

        // Outside a scope that allows it, the call goes on to its end.
        q.SQL.Add(Busy(3000000));
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), "3000000");
        EXPECT_GE(calls, 3);
        q.Close();

        // Inside one, it is abandoned soon after the handler asks.
        calls = 0;
        q.SQL.Clear();
        q.SQL.Add(Busy(4000000000LL));
        const auto start = Clock::now();
        {
            db::Connection::AbandonScope allow(conn, true);
            EXPECT_THROW(q.Open(), db::Cancelled);
        }
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(calls, 3);
        EXPECT_FALSE(elsewhere);
        EXPECT_FALSE(q.Active());

        // The connection serves the next statement; without a handler nothing ticks.
        conn.SetWhileWaiting({});
        calls = 0;
        q.SQL.Clear();
        q.SQL.Add(Busy(500000));
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), "500000");
        EXPECT_EQ(calls, 0);
    }
}

TEST(WhileWaiting, AnAbandonedStatementTakesNoPostedRowWithIt) {
    SqliteFiles files;
    const std::string path = files.MakeFile({"CREATE TABLE T (a INT)", "CREATE TABLE Big (x INT)"});
    db::Connection conn;
    conn.ConnectionString = SqliteFiles::JetString(path);
    conn.RequireWritable = true;
    conn.Open();
    conn.SetWhileWaiting([] { return true; });
    db::Connection::AbandonScope allow(conn, true);
    db::Query cursor, statement;
    cursor.SetConnection(&conn);
    statement.SetConnection(&conn);
    cursor.SQL.Add(" SELECT * FROM T ");
    cursor.Open();
    for (int i = 1; i <= 3; ++i) {
        cursor.Append();
        cursor.FieldByName("a").SetAsInteger(i);
        cursor.Post();
    }
    // Posted rows wait in a batch; the long statement is abandoned.
    statement.SQL.Add("INSERT INTO Big " + Counter(4000000000LL) + " SELECT x FROM c");
    EXPECT_THROW(statement.ExecSQL(), db::Cancelled);
    conn.Close();
    EXPECT_EQ(fixtures::QueryValue(path, "SELECT group_concat(a) FROM T"), "1,2,3");
    EXPECT_EQ(fixtures::QueryValue(path, "SELECT count(*) FROM Big"), "0");
}

}  // namespace
