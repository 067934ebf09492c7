// What only the SQLite backend does: opening files, locks, commits, and the
// identity columns it emulates.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "db/access/Connection.h"
#include "db/access/Query.h"
#include "db/jet/JetBackend.h"
#include "db/sqlite/SqliteBackend.h"
#include "tests/db/sqlite/SqliteTestEnv.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Fixtures.h"

namespace {

using testenv::SqliteFiles;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Opens `conn` on the file at `path` for writing.
void OpenWritable(db::Connection& conn, const std::string& path) {
    conn.ConnectionString = SqliteFiles::JetString(path);
    conn.RequireWritable = true;
    conn.Open();
}

// The SQLite backend under `conn`, for its own settings (the lock's wait).
db::SqliteBackend& Sqlite(db::Connection& conn) { return dynamic_cast<db::SqliteBackend&>(conn.backend()); }

std::string OpenError(const std::string& connectionString, bool writable) {
    db::Connection conn;
    conn.ConnectionString = connectionString;
    conn.RequireWritable = writable;
    try {
        conn.Open();
    } catch (const db::DbError& e) {
        EXPECT_FALSE(conn.Connected());
        return e.what();
    }
    return "opened";
}

TEST(SqliteOpen, FilesThatAreNoDatabaseFailAndStayAsTheyWere) {
    SqliteFiles files;
    const std::string header("SQLite format 3\0", 16);
    struct Case {
        const char* name;
        const char* content;   // nullptr: no file; "dir": a folder
        size_t size;
    } cases[] = {
        {"missing.mdb", nullptr, 0},
        {"folder.mdb", "dir", 0},
        {"text.mdb", "just some text, not a database", 30},
        {"empty.mdb", "", 0},
        {"damaged.mdb", nullptr, 1},   // SQLite's header, then rubbish
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.Path(c.name);
        if (c.content && std::string(c.content) == "dir") {
            std::filesystem::create_directory(path);
        } else if (c.content) {
            std::ofstream(path, std::ios::binary) << std::string(c.content, c.size);
        } else if (c.size) {
            std::ofstream(path, std::ios::binary) << header << std::string(4000, '\x5a');
        }
        const bool existed = std::filesystem::exists(path);
        const std::string before = existed && !std::filesystem::is_directory(path) ? ReadAll(path) : "";
        for (bool writable : {false, true}) {
            const std::string error = OpenError(SqliteFiles::JetString(path), writable);
            EXPECT_NE(error, "opened");
            EXPECT_NE(error.find(path), std::string::npos) << error;
        }
        EXPECT_EQ(std::filesystem::exists(path), existed);
        if (existed && !std::filesystem::is_directory(path)) {
            EXPECT_EQ(ReadAll(path), before);
        }
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    }
}

TEST(SqliteOpen, ConnectionStringsAreReadLikeTheProvidersRead) {
    SqliteFiles files;
    const std::string path = files.MakeFile({"CREATE TABLE T (a INT)"});
    for (const std::string& s : {
             SqliteFiles::JetString(path, "secret"),   // a password is ignored for SQLite
             "provider=microsoft.jet.oledb.4.0; data source = " + path + " ;",
             "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + path + "\";Mode=Share Deny None",
         }) {
        SCOPED_TRACE(s);
        EXPECT_EQ(OpenError(s, true), "opened");
    }
    EXPECT_NE(OpenError("Provider=Nonsense;Data Source=" + path, false).find("Nonsense"), std::string::npos);
    EXPECT_NE(OpenError("Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False", false), "opened");
}

TEST(SqliteOpen, AJetFileIsNeverOpenedForWriting) {
    const std::string jet = std::string(V2M_SHARED_TESTDATA) + "/jet/DateTest-jet4.mdb";
    if (!db::IsJetFile(jet)) GTEST_SKIP() << "no Jet reader in this build";
    const std::string before = ReadAll(jet);
    const std::string error = OpenError(SqliteFiles::JetString(jet), true);
    EXPECT_NE(error.find("read only"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(jet), before);
}

TEST(SqliteOpen, AFileThatMayNotBeWrittenIsRefusedAsADestination) {
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    SqliteFiles files;
    const std::string path = files.MakeFile({"CREATE TABLE T (a INT)"});
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_NE(OpenError(SqliteFiles::JetString(path), true).find("read only"), std::string::npos);
    EXPECT_EQ(OpenError(SqliteFiles::JetString(path), false), "opened");
}

TEST(SqliteWrite, AReadOnlyConnectionRefusesWritesAndKeepsTheSnapshot) {
    SqliteFiles files;
    const std::string path = files.MakeFile({"CREATE TABLE T (a INT, b VARCHAR(5))", "INSERT INTO T VALUES (1, 'x')"});
    db::Connection conn;
    conn.ConnectionString = SqliteFiles::JetString(path);
    conn.Open();
    db::Query q;
    q.SetConnection(&conn);
    q.SQL.Add(" SELECT * FROM T ");
    q.Open();
    q.Edit();
    q.FieldByName("b").SetAsString("y");
    EXPECT_THROW(q.Post(), db::DbError);
    EXPECT_EQ(q.FieldByName("b").AsString(), "x");
    q.SQL.Clear();
    q.SQL.Add(" DELETE FROM T ");
    EXPECT_THROW(q.ExecSQL(), db::DbError);
}

TEST(SqliteWrite, ALockedDatabaseFailsThePostWithItsFileAndWritesNothing) {
    SqliteFiles files;
    const std::string path = files.MakeFile({"CREATE TABLE T (a INT, PRIMARY KEY (a))"});
    db::Connection conn;
    OpenWritable(conn, path);
    Sqlite(conn).SetLockWait(50);
    db::Query q;
    q.SetConnection(&conn);
    q.SQL.Add(" SELECT * FROM T ");
    q.Open();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    q.Append();
    q.FieldByName("a").SetAsInteger(1);
    try {
        q.Post();
        ADD_FAILURE() << "posted into a locked database";
    } catch (const db::DbError& e) {
        EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_EQ(q.GetState(), db::DataSet::State::Browse);
    EXPECT_EQ(q.RecordCount(), 0);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    q.Append();
    q.FieldByName("a").SetAsInteger(2);
    q.Post();
    q.Close();
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("a").AsInteger(), 2);
}

// Another program's connection to the file, holding what `begin` takes
// (a write transaction, or a read one) until it goes.
class OtherProgram {
public:
    OtherProgram(const std::string& path, const std::vector<std::string>& statements) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        for (const auto& sql : statements) EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    ~OtherProgram() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

private:
    sqlite3* db_ = nullptr;
};

void Exec(db::Connection& conn, const std::string& sql) {
    db::Query q;
    q.SetConnection(&conn);
    q.SQL.Add(sql);
    q.ExecSQL();
}

// While another program holds the write lock, the handler keeps being called;
// a wait that runs out is no failure of one statement: the rows committed
// before stay, the connection says rows were lost, and no later statement
// waits again.
TEST(SqliteLock, AWaitThatRunsOutStopsWritingAndKeepsTheCommittedRows) {
    SqliteFiles files;
    const std::string path = files.MakeFile({"CREATE TABLE T (a INT)"});
    db::Connection conn;
    OpenWritable(conn, path);
    auto& backend = Sqlite(conn);
    backend.SetLockWait(300);
    int calls = 0;
    conn.SetWhileWaiting([&] {
        ++calls;
        return false;
    });
    Exec(conn, " INSERT INTO T VALUES (1) ");
    {
        OtherProgram other(path, {"BEGIN IMMEDIATE"});
        try {
            Exec(conn, " INSERT INTO T VALUES (2) ");
            ADD_FAILURE() << "wrote into a locked database";
        } catch (const db::RowsLostError& e) {
            EXPECT_NE(std::string(e.what()).find("locked by another program"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_GT(calls, 0);
        ASSERT_TRUE(conn.RowsLost());
        EXPECT_EQ(conn.RowsLost()->fault, db::Fault::LockedOut);
        // However long the wait now is, the next write does not wait.
        backend.SetLockWait(60000);
        const int before = calls;
        EXPECT_THROW(Exec(conn, " INSERT INTO T VALUES (3) "), db::RowsLostError);
        EXPECT_EQ(calls, before);
    }
    conn.Close();
    EXPECT_EQ(fixtures::QueryValue(path, "SELECT group_concat(a) FROM T"), "1");
}

// Cancel gives a lock's wait up at once, also inside a row whose statements
// are never abandoned (the statement waited and did nothing): nothing is
// lost. Work that is done whole keeps waiting.
TEST(SqliteLock, CancelGivesUpTheWaitOfAStatementThatMayNotBeAbandoned) {
    SqliteFiles files;
    const std::string path = files.MakeFile({"CREATE TABLE T (a INT)"});
    db::Connection conn;
    OpenWritable(conn, path);
    int calls = 0;
    bool cancel = true;
    conn.SetWhileWaiting([&] { return ++calls >= 3 && cancel; });
    const db::Connection::AbandonScope row(conn, false);
    {
        OtherProgram other(path, {"BEGIN IMMEDIATE"});
        EXPECT_THROW(Exec(conn, " INSERT INTO T VALUES (1) "), db::Cancelled);
        EXPECT_EQ(calls, 3);
        EXPECT_FALSE(conn.RowsLost());
    }
    cancel = false;
    Exec(conn, " INSERT INTO T VALUES (2) ");
    // Work done whole waits on, whatever the handler wishes, until the wait runs out.
    {
        const db::Connection::KeepWaitingScope whole(conn);
        Sqlite(conn).SetLockWait(200);
        cancel = true;
        calls = 0;
        OtherProgram other(path, {"BEGIN IMMEDIATE"});
        EXPECT_THROW(Exec(conn, " INSERT INTO T VALUES (3) "), db::RowsLostError);
        EXPECT_GT(calls, 3);
    }
    conn.Close();
    EXPECT_EQ(fixtures::QueryValue(path, "SELECT group_concat(a) FROM T"), "2");
}

// Without WAL a commit waits for other programs' readers. Cancel does not
// give that wait up (the batch would go); a wait that runs out loses the
// batch and says so, and what was committed before stays.
TEST(SqliteLock, AReaderThatKeepsACommitFromFinishingStopsWriting) {
    SqliteFiles files;
    const std::string path = files.MakeFile({"CREATE TABLE T (a INT)"});
    db::Connection conn;
    OpenWritable(conn, path);
    auto& backend = Sqlite(conn);
    ASSERT_EQ(sqlite3_exec(backend.handle(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    backend.SetLockWait(300);
    int calls = 0;
    conn.SetWhileWaiting([&] {
        ++calls;
        return true;
    });
    Exec(conn, " INSERT INTO T VALUES (1) ");
    {
        OtherProgram reader(path, {"BEGIN", "SELECT count(*) FROM T"});
        backend.Execute(" INSERT INTO T VALUES (2) ", {});
        try {
            backend.Commit();
            ADD_FAILURE() << "committed past a reader";
        } catch (const db::RowsLostError& e) {
            EXPECT_NE(std::string(e.what()).find("locked by another program"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("rolled back"), std::string::npos) << e.what();
        }
        EXPECT_GT(calls, 0);
    }
    conn.Close();
    EXPECT_EQ(fixtures::QueryValue(path, "SELECT group_concat(a) FROM T"), "1");
}

TEST(SqliteWrite, AfterItsLastConnectionTheFileIsWholeOnItsOwn) {
    SqliteFiles files;
    const std::string path = files.MakeFile({"CREATE TABLE T (a INT)"});
    {
        db::Connection conn;
        OpenWritable(conn, path);
        db::Query q;
        q.SetConnection(&conn);
        q.SQL.Add(" INSERT INTO T VALUES (1) ");
        q.ExecSQL();
        EXPECT_TRUE(std::filesystem::exists(path + "-wal"));
    }
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_EQ(fixtures::QueryValue(path, "PRAGMA journal_mode"), "delete");
}

// While the connection stays open its file is made whole on its own: a copy
// of the file alone holds every posted row. Another program that has the file
// open keeps it in WAL mode, with the log copied in; one that reads an older
// state keeps the log from being copied: after a short wait that is named,
// and the rows stay safe beside the file. The connection writes on after.
TEST(SqliteWrite, WhileOpenTheFileIsMadeWholeForACopyOfItAlone) {
    SqliteFiles files;
    const std::string path = files.MakeFile({"CREATE TABLE T (a INT PRIMARY KEY)"});
    const auto copyAlone = [&] {
        const std::string copy = files.Path("copy.mdb");
        for (const char* part : {"", "-wal", "-shm"}) std::filesystem::remove(copy + part);
        std::filesystem::copy_file(path, copy);
        return fixtures::QueryValue(copy, "SELECT group_concat(a) FROM T");
    };
    db::Connection conn;
    OpenWritable(conn, path);
    Sqlite(conn).SetLockWait(300);
    db::Query q;
    q.SetConnection(&conn);
    q.SQL.Add(" SELECT * FROM T ");
    q.Open();
    const auto post = [&](int a) {
        q.Append();
        q.FieldByName("a").SetAsInteger(a);
        q.Post();
    };
    {
        OtherProgram open(path, {"SELECT count(*) FROM T"});
        post(1);
        conn.MakeFileComplete();
        EXPECT_EQ(copyAlone(), "1");
        EXPECT_EQ(fixtures::QueryValue(path, "PRAGMA journal_mode"), "wal");
        OtherProgram reader(path, {"BEGIN", "SELECT count(*) FROM T"});
        post(2);
        try {
            conn.MakeFileComplete();
            ADD_FAILURE() << "the log was copied past a reader";
        } catch (const db::FileNotCompleteError& e) {
            EXPECT_NE(std::string(e.what()).find("another program is reading it"), std::string::npos) << e.what();
            EXPECT_EQ(e.WhatKeptIt(), db::FileNotCompleteError::Cause::OtherProgram);
            EXPECT_TRUE(e.RowsBeside());
        }
    }
    conn.MakeFileComplete();
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_EQ(fixtures::QueryValue(path, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(copyAlone(), "1,2");
    post(3);
    q.Close();
    EXPECT_EQ(copyAlone(), "1,2,3");
    conn.Close();
}

// What keeps the file from being made complete is said by its kind, and
// only rows of the connection's own are waited for: another program's rows
// that a reader keeps in the log are not (the wait would be the full
// kCompleteWaitMs, the lock's wait being long). A file that cannot be
// written keeps the connection's rows in the log, which a later try copies.
TEST(SqliteWrite, MakingTheFileCompleteNamesWhatKeptItFromBeingSo) {
    SqliteFiles files;
    const std::string path = files.MakeFile({"CREATE TABLE T (a INT PRIMARY KEY, b BLOB)"});
    db::Connection conn;
    OpenWritable(conn, path);
    Sqlite(conn).SetLockWait(60000);
    {
        OtherProgram reader(path, {"BEGIN", "SELECT count(*) FROM T"});
        OtherProgram writer(path, {"INSERT INTO T VALUES (1, NULL)"});
        const auto start = std::chrono::steady_clock::now();
        try {
            conn.MakeFileComplete();
            ADD_FAILURE() << "the log was copied past a reader";
        } catch (const db::FileNotCompleteError& e) {
            EXPECT_EQ(e.WhatKeptIt(), db::FileNotCompleteError::Cause::OtherProgram);
            EXPECT_FALSE(e.RowsBeside()) << e.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(db::SqliteBackend::kCompleteWaitMs))
            << "waited for rows that are not the connection's";
    }
    // Opened again: in WAL mode, the file back to a rollback journal since.
    OpenWritable(conn, path);
    db::Query q;
    q.SetConnection(&conn);
    q.SQL.Add(" SELECT * FROM T ");
    q.Open();
    for (int a = 2; a <= 200; ++a) {
        q.Append();
        q.FieldByName("a").SetAsInteger(a);
        q.FieldByName("b").SetAsString(std::string(1000, 'x'));
        q.Post();
    }
    conn.backend().Commit();
    {
        FileSizeLimit full(static_cast<rlim_t>(std::filesystem::file_size(path)));
        try {
            conn.MakeFileComplete();
            ADD_FAILURE() << "the log was copied into a file that cannot grow";
        } catch (const db::FileNotCompleteError& e) {
            EXPECT_EQ(e.WhatKeptIt(), db::FileNotCompleteError::Cause::WriteFailed) << e.what();
            EXPECT_FALSE(e.EngineMessage().empty());
            EXPECT_TRUE(e.RowsBeside()) << e.what();
        }
    }
    conn.MakeFileComplete();
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    q.Close();
    conn.Close();
    EXPECT_EQ(fixtures::QueryValue(path, "SELECT count(*) FROM T"), "200");
}

// A batch the database rolls back says what it held, table by table: the
// rows appended and changed through result sets since the last commit.
// Rows committed before are not among them.
TEST(SqliteWrite, ALostBatchSaysWhatItHeld) {
    SqliteFiles files;
    const std::string path =
        files.MakeFile({"CREATE TABLE T (a INT PRIMARY KEY, b INT)", "CREATE TABLE U (a INT PRIMARY KEY)"});
    db::Connection conn;
    OpenWritable(conn, path);
    auto& backend = Sqlite(conn);
    // Without WAL a reader keeps the commit from finishing.
    ASSERT_EQ(sqlite3_exec(backend.handle(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    backend.SetLockWait(200);
    db::Query t, u;
    for (db::Query* q : {&t, &u}) q->SetConnection(&conn);
    t.SQL.Add(" SELECT * FROM T ");
    u.SQL.Add(" SELECT * FROM U ");
    t.Open();
    u.Open();
    const auto append = [](db::Query& q, int a) {
        q.Append();
        q.FieldByName("a").SetAsInteger(a);
        q.Post();
    };
    append(t, 1);
    backend.Commit();
    {
        OtherProgram reader(path, {"BEGIN", "SELECT count(*) FROM T"});
        append(t, 2);
        append(t, 3);
        append(u, 1);
        t.First();
        t.Edit();
        t.FieldByName("b").SetAsInteger(7);
        t.Post();
        EXPECT_TRUE(conn.LostRows().empty());
        EXPECT_THROW(backend.Commit(), db::RowsLostError);
    }
    const std::vector<db::PostedRows> lost = conn.LostRows();
    ASSERT_EQ(lost.size(), 2u);
    EXPECT_EQ(lost[0].table, "T");
    EXPECT_EQ(lost[0].appended, 2);
    EXPECT_EQ(lost[0].updated, 1);
    EXPECT_EQ(lost[1].table, "U");
    EXPECT_EQ(lost[1].appended, 1);
    EXPECT_EQ(lost[1].updated, 0);
    t.Close();
    u.Close();
    conn.Close();
    EXPECT_EQ(fixtures::QueryValue(path, "SELECT group_concat(a) || ';' || ifnull(group_concat(b), '') FROM T"), "1;");
}

// A key that compares otherwise than its column ('a' and 'A' two keys, one
// value to the column): a change or delete that would reach both rows is
// refused and changes neither; a row that its values find alone is changed.
TEST(SqliteWrite, AKeyCollatedOtherwiseThanItsColumnChangesOnlyItsOwnRow) {
    SqliteFiles files;
    const std::string path = files.MakeFile(
        {"CREATE TABLE T (No VARCHAR(10) COLLATE NOCASE, Name VARCHAR(10), PRIMARY KEY (No COLLATE BINARY))",
         "INSERT INTO T VALUES ('a', 'x'), ('A', 'y'), ('b', 'z')"});
    db::Connection conn;
    OpenWritable(conn, path);
    db::Query q;
    q.SetConnection(&conn);
    q.SQL.Add(" SELECT * FROM T ");
    q.Open();
    q.MoveTo(0);
    q.Edit();
    q.FieldByName("Name").SetAsString("w");
    EXPECT_THROW(q.Post(), db::DbError);
    q.MoveTo(0);
    EXPECT_THROW(q.Delete(), db::DbError);
    q.MoveTo(2);
    q.Edit();
    q.FieldByName("Name").SetAsString("w");
    q.Post();
    q.Close();
    conn.Close();
    EXPECT_EQ(fixtures::QueryValue(path, "SELECT group_concat(No || '=' || Name) FROM T"), "a=x,A=y,b=w");
}

// Rows are committed in batches; a program that dies keeps every row that
// was committed, and the file stays sound.
TEST(SqliteWrite, AProgramThatDiesKeepsItsCommittedRows) {
    SqliteFiles files;
    const std::string path = files.MakeFile({"CREATE TABLE T (a INT)"});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        db::Connection conn;
        OpenWritable(conn, path);
        db::Query q;
        q.SetConnection(&conn);
        q.SQL.Add(" SELECT * FROM T ");
        q.Open();
        for (int i = 0; i < 3; ++i) {
            q.Append();
            q.FieldByName("a").SetAsInteger(i);
            q.Post();
        }
        q.Close();   // commits
        q.Open();
        q.Append();
        q.FieldByName("a").SetAsInteger(99);
        q.Post();    // left in the open batch
        _exit(0);    // no destructor, no close: as a crash
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));

    db::Connection conn;
    conn.ConnectionString = SqliteFiles::JetString(path);
    conn.Open();
    db::Query q;
    q.SetConnection(&conn);
    q.SQL.Add(" SELECT * FROM T ORDER BY a ");
    q.Open();
    std::vector<long long> values;
    for (q.First(); !q.Eof(); q.Next()) values.push_back(q.FieldByName("a").AsInteger());
    EXPECT_EQ(values, (std::vector<long long>{0, 1, 2}));
    fixtures::Reopen(q, "PRAGMA integrity_check");
    EXPECT_EQ(q.Fields(0).AsString(), "ok");
}

// A transaction the caller opens: a table created in it and every row
// posted through it, more than a batch holds, reach other programs at its
// Commit or, ended without it, not at all; rows posted before it are
// committed at its start and stay. A row the database refuses inside it
// takes only itself. Where SQLite ends the whole transaction of its own (a
// write interrupted inside it), the transaction says it is no longer open.
TEST(SqliteWrite, ACallersTransactionArrivesWholeOrNotAtAll) {
    constexpr int kRows = db::SqliteBackend::kBatchStatements + 500;
    enum class End { Commit, Dropped, EndedBySqlite };
    for (const End end : {End::Commit, End::Dropped, End::EndedBySqlite}) {
        SCOPED_TRACE(static_cast<int>(end));
        SqliteFiles files;
        const std::string path = files.MakeFile({"CREATE TABLE Before (a INT)"});
        const auto tableT = [&] {
            return fixtures::QueryValue(path, "SELECT count(*) FROM sqlite_master WHERE name = 'T'");
        };
        db::Connection conn;
        OpenWritable(conn, path);
        db::Query before;
        before.SetConnection(&conn);
        before.SQL.Add(" SELECT * FROM Before ");
        before.Open();
        before.Append();
        before.FieldByName("a").SetAsInteger(1);
        before.Post();   // left in the open batch
        {
            db::Connection::Transaction transaction(conn);
            EXPECT_EQ(fixtures::QueryValue(path, "SELECT count(*) FROM Before"), "1");
            Exec(conn, " CREATE TABLE T (k INT, PRIMARY KEY (k)) ");
            db::Query q;
            q.SetConnection(&conn);
            q.SQL.Add(" SELECT * FROM T ");
            q.Open();
            int refused = 0;
            for (int i = 0; i < kRows; ++i) {
                q.Append();
                q.FieldByName("k").SetAsInteger(i == 7 ? 6 : i);
                try {
                    q.Post();
                } catch (const db::DbError&) {
                    q.Cancel();
                    ++refused;
                }
            }
            q.Close();
            EXPECT_EQ(refused, 1);
            EXPECT_TRUE(transaction.Open());
            EXPECT_EQ(tableT(), "0");
            if (end == End::Commit) transaction.Commit();
            if (end == End::EndedBySqlite) {
                sqlite3* handle = Sqlite(conn).handle();
                sqlite3_progress_handler(handle, 1, [](void*) { return 1; }, nullptr);
                EXPECT_THROW(Exec(conn, " INSERT INTO T VALUES (-1) "), db::DbError);
                sqlite3_progress_handler(handle, 0, nullptr, nullptr);
                EXPECT_FALSE(transaction.Open());
            }
            EXPECT_FALSE(end == End::Commit && transaction.Open());
        }
        EXPECT_EQ(tableT(), end == End::Commit ? "1" : "0");
        if (end == End::Commit) {
            EXPECT_EQ(fixtures::QueryValue(path, "SELECT count(*) FROM T"), std::to_string(kRows - 1));
        }
        // The connection writes on in its batches.
        Exec(conn, " INSERT INTO Before VALUES (2) ");
        conn.Close();
        EXPECT_EQ(fixtures::QueryValue(path, "SELECT group_concat(a) FROM Before"), "1,2");
    }
}

TEST(SqliteDialect, IdentityColumnsNumberOldAndNewRows) {
    SqliteFiles files;
    const std::string path =
        files.MakeFile({"CREATE TABLE T (Name VARCHAR(10))", "INSERT INTO T VALUES ('a')", "INSERT INTO T VALUES ('b')"});
    db::Connection conn;
    OpenWritable(conn, path);
    db::Query q;
    q.SetConnection(&conn);
    q.SQL.Add(" ALTER TABLE T ADD Seq INT identity,Kind SMALLINT DEFAULT '0' ");
    q.ExecSQL();
    q.SQL.Clear();
    q.SQL.Add(" CREATE TABLE K ( Code VARCHAR(4),Num INT identity, PRIMARY KEY (Code) )");
    q.ExecSQL();
    q.SQL.Clear();
    q.SQL.Add(" CREATE TABLE A ( Id INT identity,Code VARCHAR(4), PRIMARY KEY (Id) )");
    q.ExecSQL();
    std::vector<std::string> names;
    conn.GetTableNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"T", "K", "A"}));   // SQLite's own tables left out

    struct Case {
        const char* table;
        const char* textField;
        const char* identity;
        long long expected;
    } cases[] = {{"T", "Name", "Seq", 3}, {"K", "Code", "Num", 1}, {"A", "Code", "Id", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        fixtures::Reopen(q, std::string(" SELECT * FROM ") + c.table + " ");
        EXPECT_EQ(q.FieldByName(c.identity).DataType(), db::FieldType::AutoInc);
        q.Append();
        q.FieldByName(c.textField).SetAsString("new");
        q.Post();
        EXPECT_EQ(q.FieldByName(c.identity).AsInteger(), c.expected);
    }
    fixtures::Reopen(q, " SELECT * FROM T ORDER BY Seq ");
    std::vector<std::string> order;
    for (q.First(); !q.Eof(); q.Next()) order.push_back(q.FieldByName("Name").AsString() + q.FieldByName("Seq").AsString());
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "b2", "new3"}));
}

// As on Jet and SQL Server, a column added with a default leaves the rows
// already there NULL and gives the default to new rows only; a NOT NULL
// column gives it to every row.
TEST(SqliteDialect, AddedColumnsLeaveExistingRowsNullAndDefaultNewOnes) {
    struct Case {
        const char* alter;
        const char* existing;   // the added columns of the old row, then of a new row
        const char* added;
    } cases[] = {
        {" ALTER TABLE T ADD Kind SMALLINT DEFAULT '0',Num INT DEFAULT '0',Note VARCHAR(5) ", "||",
         "0|0|"},
        {" ALTER TABLE T ADD Kind SMALLINT DEFAULT '0' ", "", "0"},
        {"ALTER TABLE T ADD COLUMN Kind INT DEFAULT 5", "", "5"},
        {"ALTER TABLE T ADD COLUMN Kind INT NOT NULL DEFAULT 5", "5", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alter);
        SqliteFiles files;
        const std::string path = files.MakeFile({"CREATE TABLE T (Name VARCHAR(10))", "INSERT INTO T VALUES ('old')"});
        db::Connection conn;
        OpenWritable(conn, path);
        db::Query q;
        q.SetConnection(&conn);
        q.SQL.Add(c.alter);
        q.ExecSQL();
        q.SQL.Clear();
        q.SQL.Add(" SELECT * FROM T ");
        q.Open();
        q.Append();
        q.FieldByName("Name").SetAsString("new");
        q.Post();
        auto added = [&q] {
            std::string values;
            for (int i = 1; i < q.FieldCount(); ++i) values += (i > 1 ? "|" : "") + q.Fields(i).AsString();
            return values;
        };
        q.First();
        EXPECT_EQ(added(), c.existing);
        q.Next();
        EXPECT_EQ(added(), c.added);
    }
}

TEST(SqliteDialect, WideTablesOfTheSchemaStepAreCreatedAndExtended) {
    SqliteFiles files;
    db::Connection conn;
    OpenWritable(conn, files.MakeFile({"CREATE TABLE Other (a INT)"}));
    std::string create = " CREATE TABLE Wide ( ID INT identity,";
    for (int i = 0; i < 1500; ++i) create += "C" + std::to_string(i) + " VARCHAR(20),";
    create += " PRIMARY KEY (ID) )";
    std::string alter = " ALTER TABLE Wide ADD ";
    for (int i = 0; i < 100; ++i) alter += (i ? "," : "") + std::string("D") + std::to_string(i) + " INT DEFAULT '0'";
    db::Query q;
    q.SetConnection(&conn);
    for (const auto& sql : {create, alter}) {
        q.SQL.Clear();
        q.SQL.Add(sql);
        q.ExecSQL();
    }
    q.SQL.Clear();
    q.SQL.Add(" SELECT * FROM Wide ");
    q.Open();
    EXPECT_EQ(q.FieldCount(), 1601);
    EXPECT_EQ(q.Fields(0).DataType(), db::FieldType::AutoInc);
    EXPECT_EQ(q.Fields(1600).FieldName(), "D99");
}

TEST(SqliteValues, DatesStoredByOtherToolsReadAsDates) {
    SqliteFiles files;
    const std::string path = files.MakeFile({
        "CREATE TABLE D (n INT, d DATETIME)",
        "INSERT INTO D VALUES (1, '2024-03-05T06:07:08')",
        "INSERT INTO D VALUES (2, '2024-03-05 06:07')",
        "INSERT INTO D VALUES (3, '06:07:08')",
        "INSERT INTO D VALUES (4, 'not a date')",
    });
    db::Connection conn;
    conn.ConnectionString = SqliteFiles::JetString(path);
    conn.Open();
    db::Query q;
    q.SetConnection(&conn);
    q.SQL.Add(" SELECT * FROM D ORDER BY n ");
    q.Open();
    const db::DateTime expected[] = {db::DateTime::FromParts(2024, 3, 5, 6, 7, 8),
                                     db::DateTime::FromParts(2024, 3, 5, 6, 7),
                                     db::DateTime::FromParts(1899, 12, 30, 6, 7, 8)};
    for (const auto& e : expected) {
        EXPECT_EQ(q.FieldByName("d").AsDateTime(), e);
        q.Next();
    }
    // A stored text that is no date is kept as it is, and raises when read as one.
    EXPECT_EQ(q.FieldByName("d").AsString(), "not a date");
    EXPECT_THROW(q.FieldByName("d").AsDateTime(), db::DbError);
}

// A posted row holds what the database stored, whether it is read back
// (defaults, row-id keys, triggers, untyped columns) or not (a table that
// adds nothing to a row): the snapshot equals the table read again.
TEST(SqliteWrite, AnAppendedRowHoldsWhatTheTableStored) {
    const std::string columns = "i INT, s SMALLINT, f FLOAT, d DATETIME, v VARCHAR(10), t TEXT, b IMAGE, x BIT";
    const char* const tables[] = {
        "CREATE TABLE Plain (%)",
        "CREATE TABLE WithDefault (%, n INT DEFAULT 7)",
        "CREATE TABLE WithRowIdKey (k INTEGER PRIMARY KEY, %)",
        "CREATE TABLE WithTrigger (%, n INT)",
        "CREATE TABLE Untyped (%, u)",
    };
    std::vector<std::string> statements;
    for (const char* table : tables) {
        std::string sql = table;
        sql.replace(sql.find('%'), 1, columns);
        statements.push_back(sql);
    }
    statements.push_back("CREATE TRIGGER Numbered AFTER INSERT ON WithTrigger BEGIN "
                         "UPDATE WithTrigger SET n = 42 WHERE rowid = NEW.rowid; END");
    SqliteFiles files;
    db::Connection conn;
    OpenWritable(conn, files.MakeFile(statements));
    for (const char* name : {"Plain", "WithDefault", "WithRowIdKey", "WithTrigger", "Untyped"}) {
        SCOPED_TRACE(name);
        db::Query q;
        q.SetConnection(&conn);
        q.SQL.Add(std::string(" SELECT * FROM ") + name + " ");
        q.Open();
        for (int row = 0; row < 2; ++row) {
            q.Append();
            q.FieldByName("i").SetAsString("007");
            q.FieldByName("f").SetAsString("2.5");
            q.FieldByName("d").SetAsString("2024-02-29 13:45:00");
            q.FieldByName("v").SetAsString("text");
            q.FieldByName("b").SetAsString("bytes");
            q.FieldByName("x").SetAsString("true");
            if (q.FindField("u")) q.FieldByName("u").SetAsString("12");
            q.Post();
        }
        std::vector<std::vector<db::Variant>> posted;
        for (q.First(); !q.Eof(); q.Next()) {
            posted.emplace_back();
            for (int c = 0; c < q.FieldCount(); ++c) posted.back().push_back(q.Fields(c).Value());
        }
        q.Close();
        q.Open();
        std::vector<std::vector<db::Variant>> stored;
        for (q.First(); !q.Eof(); q.Next()) {
            stored.emplace_back();
            for (int c = 0; c < q.FieldCount(); ++c) stored.back().push_back(q.Fields(c).Value());
        }
        EXPECT_EQ(posted, stored);
        ASSERT_EQ(stored.size(), 2u);
    }
}

}  // namespace
