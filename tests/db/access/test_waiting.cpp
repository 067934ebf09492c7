// A statement that waits calls its connection's handler on the calling
// thread every few tens of milliseconds, and is abandoned when the handler
// asks for it inside a scope that allows it, on every kind of backend.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "db/access/Connection.h"
#include "db/access/Query.h"
#include "db/access/Waiting.h"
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
        int calls = 0;
        bool elsewhere = false;
        const auto caller = std::this_thread::get_id();
        conn.SetWhileWaiting([&] {
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            return ++calls >= 3;   // Cancel after the third tick
        });
        // Opened while the handler is set: the login runs while it ticks.
        conn.Open();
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

// A backend whose Execute runs the test's work and notes the thread it ran
// on, and how many calls that thread had made.
class Scripted : public db::Backend {
public:
    std::function<long long()> work = [] { return 1LL; };
    std::vector<std::thread::id> threads;
    std::vector<int> callsOnThread;
    std::atomic<bool> interrupted{false};

    long long Execute(const std::string&, const db::Params&) override {
        static thread_local int calls = 0;
        threads.push_back(std::this_thread::get_id());
        callsOnThread.push_back(++calls);
        return work();
    }
    db::RowSet Select(const std::string&, const db::Params&) override { return {}; }
    std::vector<std::string> TableNames() override { return {}; }
    std::vector<std::string> IndexNames() override { return {}; }
    std::vector<std::string> KeyColumns(const std::string&) override { return {}; }
    db::Variant LastInsertId() override { return {}; }
    bool ReadOnly() const override { return false; }
    std::string Describe() const override { return "scripted"; }
    void Interrupt() override { interrupted = true; }

    // Waits until interrupted (then fails) or until `limit` has passed.
    long long WaitForInterrupt(std::chrono::milliseconds limit) {
        const auto until = Clock::now() + limit;
        while (!interrupted && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (interrupted) throw db::DbError(db::Reason::Outside("interrupted"));
        return 7;
    }
};

TEST(WhileWaiting, AWorkerBackendPassesOnHowEachCallEnds) {
    const auto longCall = std::chrono::milliseconds(200);
    struct Case {
        const char* name;
        bool abandon;          // the handler asks for the call to be abandoned
        bool handlerThrows;
        bool workIgnoresInterrupt;
        bool workFails;
        const char* outcome;   // "7", "failed", "Cancelled" or "handler"
    };
    const Case cases[] = {
        {"runs to its end", false, false, false, false, "7"},
        {"its failure passed on", false, false, false, true, "failed"},
        {"abandoned", true, false, false, false, "Cancelled"},
        {"abandon asked, the work ends anyway", true, false, true, false, "7"},
        {"the handler fails: the work is stopped first", false, true, false, false, "handler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<Scripted>();
        Scripted& inner = *owned;
        const auto backend = db::WaitOnWorker(std::move(owned));
        inner.work = [&]() -> long long {
            if (c.workFails) throw db::DbError(db::Reason::Outside("failed"));
            if (c.workIgnoresInterrupt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                return 7;
            }
            return inner.WaitForInterrupt(c.abandon || c.handlerThrows ? std::chrono::milliseconds(5000) : longCall);
        };
        int ticks = 0;
        backend->SetWhileWaiting([&] {
            ++ticks;
            if (c.handlerThrows) throw std::runtime_error("handler");
            return c.abandon;
        });
        std::string outcome;
        try {
            outcome = std::to_string(backend->Execute("x", {}));
        } catch (const db::Cancelled&) {
            outcome = "Cancelled";
        } catch (const db::DbError& e) {
            outcome = e.what();
        } catch (const std::runtime_error& e) {
            outcome = e.what();
        }
        EXPECT_EQ(outcome, c.outcome);
        if (!c.workFails) {
            EXPECT_GE(ticks, 1);
        }
        EXPECT_EQ(inner.interrupted.load(), c.abandon || c.handlerThrows);
    }
}

TEST(WhileWaiting, AWorkerBackendRunsItsCallsOnOneThreadWhileAHandlerIsSet) {
    auto owned = std::make_unique<Scripted>();
    Scripted& inner = *owned;
    const auto backend = db::WaitOnWorker(std::move(owned));
    const auto caller = std::this_thread::get_id();
    backend->SetWhileWaiting([] { return false; });
    for (int i = 0; i < 50; ++i) EXPECT_EQ(backend->Execute("x", {}), 1);
    ASSERT_EQ(inner.threads.size(), 50u);
    EXPECT_NE(inner.threads[0], caller);
    EXPECT_EQ(inner.callsOnThread.back(), 50);   // not 50 threads, each with its first call
    // Without a handler a call runs on the calling thread.
    backend->SetWhileWaiting({});
    backend->Execute("x", {});
    EXPECT_EQ(inner.threads.back(), caller);
}

}  // namespace
