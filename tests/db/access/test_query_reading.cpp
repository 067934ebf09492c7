// How a query holds what it reads: a source read forward (the same rows and
// count as a snapshot, never all held), a count abandoned by Cancel, and
// large values of a write cursor read again when asked for.
#include <sqlite3.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/access/Connection.h"
#include "db/access/Query.h"
#include "tests/db/jet/JetTestFiles.h"
#include "tests/db/sqlite/SqliteTestEnv.h"

namespace {

using testenv::SqliteFiles;

// Every row from the current one on, its values joined by "|".
std::vector<std::string> RowsOf(db::Query& q) {
    std::vector<std::string> rows;
    for (; !q.Eof(); q.Next()) {
        std::string row;
        for (int c = 0; c < q.FieldCount(); ++c) row += q.Fields(c).AsString() + "|";
        rows.push_back(row);
    }
    return rows;
}

void OpenOn(db::Query& q, db::Connection& conn, const std::string& sql, bool forward,
            const db::Params& params = {}) {
    q.SetConnection(&conn);
    q.SQL.Clear();
    q.SQL.Add(sql);
    for (const auto& [name, value] : params) q.SetParameter(name, value);
    q.SetForwardOnly(forward);
    q.Open();
    q.First();
}

// 2,500 events of 30 days over 40 holders, a holder number no holder has.
std::string EventsFile(SqliteFiles& files) {
    std::vector<std::string> sql = {
        "CREATE TABLE HolderData (HolderNo VARCHAR(20) PRIMARY KEY, JobTitle VARCHAR(20))",
        "CREATE TABLE IOData (IODate DATETIME, IOTime VARCHAR(8), HolderNo VARCHAR(20), CardNo VARCHAR(20))",
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39) "
        "INSERT INTO HolderData SELECT 'H' || i, 'T' || i FROM n",
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2499) "
        "INSERT INTO IOData SELECT date('2026-01-01', '+' || (i % 30) || ' days'), "
        "printf('%02d:00:00', i % 24), 'H' || (i % 41), 'C' || i FROM n"};
    return files.MakeFile(sql);
}

TEST(QueryReadForward, GivesTheRowsAndCountOfASnapshotWithoutHoldingThem) {
    SqliteFiles files;
    db::Connection conn;
    conn.ConnectionString = SqliteFiles::JetString(EventsFile(files));
    conn.Open();
    const struct {
        const char* sql;
        db::Params params;
    } cases[] = {
        {" SELECT IOData.*,HolderData.JobTitle AS JobTitle FROM HolderData RIGHT JOIN IOData ON "
         "HolderData.HolderNo = IOData.HolderNo ",
         {}},
        {" SELECT * FROM IOData ORDER BY CardNo DESC; ", {}},
        {" SELECT * FROM IOData WHERE IODate >= :date1 AND IODate <= :date2 -- one day",
         {{"date1", db::DateTime::FromParts(2026, 1, 2)}, {"date2", db::DateTime::FromParts(2026, 1, 2, 23, 59)}}},
        {" SELECT * FROM IOData WHERE CardNo = 'none' ", {}},
        // Counted without their columns, or as they stand where the list or
        // a clause decides the number of rows.
        {" SELECT IOData.CardNo, HolderData.JobTitle FROM IOData LEFT JOIN HolderData ON "
         "HolderData.HolderNo = IOData.HolderNo WHERE IOData.IODate = :date1 -- a comment",
         {{"date1", db::DateTime::FromParts(2026, 1, 3)}}},
        {" SELECT a.* FROM IOData a LEFT JOIN IOData b ON b.HolderNo = a.HolderNo WHERE a.IODate = "
         "'2026-01-01' ",
         {}},
        {" SELECT DISTINCT HolderNo FROM IOData ", {}},
        {" SELECT HolderNo, COUNT(*) FROM IOData GROUP BY HolderNo ", {}},
        {" SELECT CardNo AS c FROM IOData WHERE c LIKE 'C1%' ", {}},
        {" SELECT * FROM IOData LIMIT 10 OFFSET 5 ", {}},
    };
    for (const auto& c : cases) {
        db::Query snapshot, forward;
        OpenOn(snapshot, conn, c.sql, false, c.params);
        OpenOn(forward, conn, c.sql, true, c.params);
        EXPECT_EQ(forward.RecordCount(), snapshot.RecordCount()) << c.sql;
        EXPECT_EQ(forward.IsEmpty(), snapshot.IsEmpty()) << c.sql;
        if (snapshot.RecordCount() > 1500) {
            // Only the first rows are read yet.
            EXPECT_FALSE(snapshot.ValueAt(1500, 3).isNull());
            EXPECT_TRUE(forward.ValueAt(1500, 3).isNull());
        }
        const std::vector<std::string> expected = RowsOf(snapshot);
        EXPECT_EQ(RowsOf(forward), expected) << c.sql;
        EXPECT_EQ(forward.RecordCount(), static_cast<int>(expected.size())) << c.sql;
    }

    // Read forward, it cannot go back or change rows.
    db::Query forward;
    OpenOn(forward, conn, " SELECT * FROM IOData ", true);
    for (int i = 0; i < 1200; ++i) forward.Next();
    EXPECT_EQ(forward.RecNo(), 1200);
    EXPECT_EQ(forward.FieldByName("CardNo").AsString(), "C1200");
    EXPECT_THROW(forward.Prior(), db::DbError);
    EXPECT_THROW(forward.First(), db::DbError);
    EXPECT_THROW(forward.Locate("CardNo", {"C1"}), db::DbError);
    EXPECT_THROW(forward.Edit(), db::DbError);
    EXPECT_THROW(forward.Append(), db::DbError);
}

TEST(QueryReadForward, AJetTableReadOnTheWorkerGivesTheSnapshotsRows) {
    SKIP_WITHOUT_JET_SAMPLES();
    jettest::ScopedEnv charset{"MDB_JET3_CHARSET", "CP1252"};
    db::Connection conn;
    conn.ConnectionString = SqliteFiles::JetString(jettest::Jet3File());
    conn.Open();
    int ticks = 0;
    conn.SetWhileWaiting([&] {
        ++ticks;
        return false;
    });
    const char* sql = " SELECT * FROM [Order Details] ORDER BY OrderID DESC, ProductID ";
    db::Query snapshot, forward;
    OpenOn(forward, conn, sql, true);
    OpenOn(snapshot, conn, sql, false);
    EXPECT_EQ(forward.RecordCount(), 2155);
    EXPECT_EQ(RowsOf(forward), RowsOf(snapshot));
}

TEST(QueryReadForward, CancelStopsTheCountAndLeavesTheConnectionUsable) {
    SqliteFiles files;
    db::Connection conn;
    conn.ConnectionString = SqliteFiles::JetString(EventsFile(files));
    conn.Open();
    int ticks = 0;
    conn.SetWhileWaiting([&] { return ++ticks >= 3; });
    db::Query q;
    {
        db::Connection::AbandonScope allow(conn, true);
        // Counting 15 billion rows would take hours.
        EXPECT_THROW(OpenOn(q, conn, " SELECT * FROM IOData a, IOData b, IOData c ", true), db::Cancelled);
    }
    EXPECT_GE(ticks, 3);
    EXPECT_FALSE(q.Active());
    conn.SetWhileWaiting({});
    OpenOn(q, conn, " SELECT * FROM HolderData ", true);
    EXPECT_EQ(q.RecordCount(), 40);
}

// A blob of `size` bytes, each one its position's low byte plus `seed`.
std::string Bytes(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i + static_cast<size_t>(seed)) & 0xFF);
    return bytes;
}

std::string StoredPhoto(const std::string& path, const std::string& table, const std::string& no) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string bytes = "(none)";
    sqlite3_prepare_v2(db, ("SELECT Photo FROM " + table + " WHERE No = ?").c_str(), -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, no.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
        bytes = p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, 0))) : "(null)";
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return bytes;
}

TEST(QueryLargeValues, AreReadAgainWhenAskedForAndWrittenAsBefore) {
    {
        SqliteFiles files;
        const std::string table = "Keyed";
        const std::string path = files.MakeFile(
            {"CREATE TABLE " + table + " (No VARCHAR(10) PRIMARY KEY, Name VARCHAR(20), Photo IMAGE, Note TEXT)",
             "INSERT INTO " + table + " VALUES ('A', 'a', randomblob(5000), 'short')",
             "INSERT INTO " + table + " VALUES ('B', 'b', x'0102', printf('%.3000c', 'n'))",
             "INSERT INTO " + table + " VALUES ('C', 'c', NULL, NULL)"});
        const std::string photoA = StoredPhoto(path, table, "A");
        db::Connection conn;
        conn.ConnectionString = SqliteFiles::JetString(path);
        conn.RequireWritable = true;
        conn.Open();
        db::Query q;
        OpenOn(q, conn, " SELECT * FROM " + table + " ", false);
        const int photo = q.FieldByName("Photo").Index();
        const int note = q.FieldByName("Note").Index();

        // Held only while asked for: the snapshot keeps none of the large values.
        EXPECT_TRUE(q.ValueAt(0, photo).isNull());
        EXPECT_TRUE(q.ValueAt(1, note).isNull());
        EXPECT_EQ(q.ValueAt(1, photo).asBlob().bytes, std::string("\x01\x02"));
        ASSERT_TRUE(q.Locate("No", {"A"}));
        EXPECT_EQ(q.FieldByName("Photo").Value().asBlob().bytes, photoA);
        EXPECT_EQ(q.FieldByName("Note").AsString(), "short");
        ASSERT_TRUE(q.Locate("No", {"B"}));
        EXPECT_EQ(q.FieldByName("Note").AsString(), std::string(3000, 'n'));

        // An edit keeps the values it does not change and writes those it does.
        ASSERT_TRUE(q.Locate("No", {"A"}));
        q.Edit();
        EXPECT_EQ(q.FieldByName("Photo").Value().asBlob().bytes, photoA);
        q.FieldByName("Name").SetAsString("a2");
        q.Post();
        ASSERT_TRUE(q.Locate("No", {"B"}));
        q.Edit();
        q.FieldByName("Photo").SetValue(db::Blob{Bytes(6000, 1)});
        q.Post();
        EXPECT_TRUE(q.ValueAt(q.RecNo(), photo).isNull());
        q.Append();
        q.FieldByName("No").SetAsString("D");
        q.FieldByName("Photo").SetValue(db::Blob{Bytes(7000, 2)});
        q.Post();
        EXPECT_TRUE(q.ValueAt(q.RecNo(), photo).isNull());
        ASSERT_TRUE(q.Locate("No", {"C"}));
        q.Delete();
        ASSERT_TRUE(q.Locate("No", {"D"}));
        EXPECT_EQ(q.FieldByName("Photo").Value().asBlob().bytes, Bytes(7000, 2));
        ASSERT_TRUE(q.Locate("No", {"B"}));
        EXPECT_EQ(q.FieldByName("Photo").Value().asBlob().bytes, Bytes(6000, 1));
        EXPECT_EQ(q.FieldByName("Name").AsString(), "b");
        ASSERT_TRUE(q.Locate("No", {"A"}));
        EXPECT_EQ(q.FieldByName("Name").AsString(), "a2");
        q.Close();
        conn.Close();

        EXPECT_EQ(StoredPhoto(path, table, "A"), photoA);
        EXPECT_EQ(StoredPhoto(path, table, "B"), Bytes(6000, 1));
        EXPECT_EQ(StoredPhoto(path, table, "C"), "(none)");
        EXPECT_EQ(StoredPhoto(path, table, "D"), Bytes(7000, 2));
    }
}

// Large values are let go of only where the row's key finds that row again
// by what the snapshot holds. Elsewhere they stay held: a row id may be given
// to another row once its row is deleted, and a key read back otherwise than
// it is stored (a date in another ISO form, a key collated otherwise than its
// column) may find no row, or more than one.
TEST(QueryLargeValues, AreHeldWhereTheKeyMayNotFindTheRowAgain) {
    const struct Case {
        const char* name;
        const char* create;
        const char* keys[2];   // the two rows' keys, as SQL literals
        bool letGo;
        bool idGivenAgain = false;   // a row deleted and another appended by another cursor
    } cases[] = {
        {"whole-number key", "CREATE TABLE T (No INT PRIMARY KEY, Photo IMAGE)", {"1", "2"}, true},
        {"row id only", "CREATE TABLE T (No VARCHAR(10), Photo IMAGE)", {"'a'", "'b'"}, false, true},
        {"date/time key in another ISO form", "CREATE TABLE T (No DATETIME PRIMARY KEY, Photo IMAGE)",
         {"'2020-01-02T08:00'", "'2020-01-03T08:00'"}, false},
        {"key collated otherwise than its column",
         "CREATE TABLE T (No VARCHAR(10) COLLATE NOCASE, Photo IMAGE, PRIMARY KEY (No COLLATE BINARY))",
         {"'a'", "'A'"}, false},
        {"floating-point key", "CREATE TABLE T (No FLOAT PRIMARY KEY, Photo IMAGE)", {"0.5", "1.5"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SqliteFiles files;
        // Row i's photo: 3,000 times the digit i + 1.
        const std::string path = files.MakeFile(
            {c.create, std::string("INSERT INTO T VALUES (") + c.keys[0] + ", CAST(printf('%.3000c', '1') AS BLOB))",
             std::string("INSERT INTO T VALUES (") + c.keys[1] + ", CAST(printf('%.3000c', '2') AS BLOB))"});
        db::Connection conn;
        conn.ConnectionString = SqliteFiles::JetString(path);
        conn.RequireWritable = true;
        conn.Open();
        db::Query q;
        OpenOn(q, conn, " SELECT * FROM T ", false);
        const int photo = q.FieldByName("Photo").Index();
        EXPECT_EQ(q.ValueAt(0, photo).isNull(), c.letGo);
        EXPECT_EQ(q.ValueAt(1, photo).isNull(), c.letGo);

        if (c.idGivenAgain) {
            // Another cursor deletes the last row and appends one, which
            // SQLite gives the deleted row's id.
            db::Query other;
            OpenOn(other, conn, " SELECT * FROM T ", false);
            other.MoveTo(1);
            other.Delete();
            other.Append();
            other.FieldByName("No").SetAsString("3");
            other.FieldByName("Photo").SetValue(db::Blob{std::string(3000, '9')});
            other.Post();
            other.Close();
        }
        for (int row = 0; row < 2; ++row) {
            q.MoveTo(row);
            EXPECT_EQ(q.FieldByName("Photo").Value().asBlob().bytes, std::string(3000, static_cast<char>('1' + row)))
                << "row " << row;
        }
        q.Close();
        conn.Close();
    }
}

}  // namespace
