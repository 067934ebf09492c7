// The ODBC backend's own code (binding, fetching, type classes, catalogue
// calls, errors) through a real ODBC driver: SQLite's, registered privately.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "db/odbc/OdbcBackend.h"
#include "tests/db/odbc/OdbcTestDrivers.h"

namespace {

using db::FieldType;
using db::Variant;

// Registers the driver only on the first call, since RegisterDrivers returns at once on later
// calls. Returns the library path, which is empty when the SQLite ODBC driver is not installed.
std::string RegisterSqliteDriver() {
    // FreeTDS is left out on purpose: the SQL Server path must then find its
    // library without the registered name.
    odbc_test::RegisterDrivers({{"V2M SQLite3", odbc_test::SqliteOdbcLibrary()}});
    return odbc_test::SqliteOdbcLibrary();
}

class OdbcOverSqlite : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips the test when no library was found, because the driver name would then be missing
        // from odbcinst.ini.
        if (RegisterSqliteDriver().empty()) GTEST_SKIP() << "SQLite ODBC driver (libsqliteodbc) not installed";
        // mkstemp creates an empty file with a unique name. Only the name is kept, and the SQLite
        // driver opens that file as the database.
        char name[] = "/tmp/v2m-odbc-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = name;
        // The Raw opener takes an ODBC connection string as it is, naming the driver registered
        // above.
        db_ = db::OpenOdbcBackendRaw("Driver={V2M SQLite3};Database=" + path_);
    }
    void TearDown() override {
        // The backend is released before its database file is removed.
        db_.reset();
        if (!path_.empty()) std::remove(path_.c_str());
    }

    std::string path_;
    std::unique_ptr<db::Backend> db_;
};

// SQLite's declared types must map onto the layer's classes: TEXT to Memo, IMAGE to Blob, BIT to
// Boolean, VARCHAR(20) to a String of size 20, and the AUTOINCREMENT key to AutoInc. Each column
// must also report T as its base table.
TEST_F(OdbcOverSqlite, ColumnsFallIntoTheirTypeClasses) {
    db_->Execute("CREATE TABLE T (id INTEGER PRIMARY KEY AUTOINCREMENT, s SMALLINT, i INT, f FLOAT, "
                 "d DATETIME, m TEXT, b IMAGE, k BIT, v VARCHAR(20))", {});
    const db::RowSet r = db_->Select("SELECT * FROM T", {});
    const struct {
        const char* name;
        FieldType type;
        int size;
    } expected[] = {{"id", FieldType::AutoInc, 0}, {"s", FieldType::SmallInt, 0}, {"i", FieldType::Integer, 0},
                    {"f", FieldType::Float, 0},    {"d", FieldType::DateTime, 0}, {"m", FieldType::Memo, 0},
                    {"b", FieldType::Blob, 0},     {"k", FieldType::Boolean, 0},  {"v", FieldType::String, 20}};
    ASSERT_EQ(r.columns.size(), std::size(expected));
    for (size_t i = 0; i < r.columns.size(); ++i) {
        EXPECT_EQ(r.columns[i].name, expected[i].name);
        EXPECT_EQ(r.columns[i].type, expected[i].type) << expected[i].name;
        EXPECT_EQ(r.columns[i].size, expected[i].size) << expected[i].name;
        EXPECT_EQ(r.columns[i].baseTable, "T") << expected[i].name;
    }
    EXPECT_TRUE(r.rows.empty());
}

TEST_F(OdbcOverSqlite, ValuesSurviveTheRoundTripThroughParameters) {
    db_->Execute("CREATE TABLE T (id INTEGER PRIMARY KEY AUTOINCREMENT, i INT, f FLOAT, d DATETIME, "
                 "m TEXT, b IMAGE, k BIT, v VARCHAR(20))", {});
    // Over 20000 bytes plus non-ASCII text, so the value has to be fetched back in several pieces.
    const std::string longText = std::string(20000, 'x') + "門禁";   // read in several pieces
    std::string bytes(70000, '\0');
    // 70000 bytes where byte i is i*7 mod 256; since 7 and 256 share no factor, every byte value,
    // zero included, occurs.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    // Milliseconds are included to check that the fraction survives the round trip.
    const db::DateTime when = db::DateTime::FromParts(2024, 2, 29, 13, 45, 6, 789);

    const struct {
        const char* what;
        db::Params params;
    } rows[] = {
        {"every kind", {{"i", -2147483647}, {"f", 2.5}, {"d", when}, {"m", longText},
                        {"b", db::Blob{bytes}}, {"k", true}, {"v", "中文 and ASCII"}}},
        {"NULL in every column", {{"i", Variant()}, {"f", Variant()}, {"d", Variant()}, {"m", Variant()},
                                  {"b", Variant()}, {"k", Variant()}, {"v", Variant()}}},
        {"empty text and blob, false", {{"i", 0}, {"f", 0.0}, {"d", db::DateTime::FromParts(1899, 12, 30)},
                                        {"m", ""}, {"b", db::Blob{}}, {"k", false}, {"v", ""}}},
    };
    // Each row is inserted, fetched back by its new id through a positional parameter, and
    // compared column by column with what was bound. The rows hold full values, NULL in every
    // column, and empty text, an empty blob, false and zero, which must stay distinct from NULL.
    for (const auto& row : rows) {
        EXPECT_EQ(db_->Execute("INSERT INTO T (i, f, d, m, b, k, v) VALUES (:i, :f, :d, :m, :b, :k, :v)",
                               row.params), 1) << row.what;
        const Variant id = db_->LastInsertId();
        ASSERT_EQ(id.kind(), Variant::Kind::Integer) << row.what;
        const db::RowSet r = db_->Select("SELECT i, f, d, m, b, k, v FROM T WHERE id = ?", {{"", id}});
        ASSERT_EQ(r.rows.size(), 1u) << row.what;
        // The parameters follow the SELECT's column order, so column c pairs with parameter c.
        for (size_t c = 0; c < row.params.size(); ++c)
            EXPECT_EQ(r.rows[0][c], row.params[c].second) << row.what << ", column " << r.columns[c].name;
    }
}

TEST_F(OdbcOverSqlite, ExecuteCountsTheRowsItChanged) {
    db_->Execute("CREATE TABLE T (k INT PRIMARY KEY, v VARCHAR(10))", {});
    // A single multi-row INSERT reports all three rows.
    EXPECT_EQ(db_->Execute("INSERT INTO T VALUES (1, 'a'), (2, 'b'), (3, 'b')", {}), 3);
    EXPECT_EQ(db_->Execute("UPDATE T SET v = 'c' WHERE v = :v", {{"v", "b"}}), 2);
    // An UPDATE that matches nothing reports 0 rather than an error.
    EXPECT_EQ(db_->Execute("UPDATE T SET v = 'c' WHERE k = 99", {}), 0);
    EXPECT_EQ(db_->Execute("DELETE FROM T", {}), 3);
}

TEST_F(OdbcOverSqlite, DayWindowSelectsThatDayOnly) {
    db_->Execute("CREATE TABLE IOData (n INT, IODate DATETIME)", {});
    // Midnight and 23:59:59.500 of March 1 must fall inside the window; midnight of March 2 and
    // the last second of February 29 must not.
    const db::DateTime days[] = {db::DateTime::FromParts(2024, 3, 1, 0, 0, 0),
                                 db::DateTime::FromParts(2024, 3, 1, 23, 59, 59, 500),
                                 db::DateTime::FromParts(2024, 3, 2, 0, 0, 0),
                                 db::DateTime::FromParts(2024, 2, 29, 23, 59, 59)};
    for (int i = 0; i < 4; ++i)
        db_->Execute("INSERT INTO IOData VALUES (?, ?)", {{"", i}, {"", days[i]}});
    const db::RowSet r = db_->Select(
        " SELECT n FROM IOData WHERE IODate >= :date1 AND IODate <= :date2 ORDER BY n ",
        {{"date1", db::DateTime::FromParts(2024, 3, 1)},
         {"date2", db::DateTime::FromParts(2024, 3, 1, 23, 59, 59, 999)}});
    // Only n = 0 and n = 1 match, in that order.
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0], Variant(0));
    EXPECT_EQ(r.rows[1][0], Variant(1));
}

TEST_F(OdbcOverSqlite, CatalogueListsTablesViewsIndexesAndKeys) {
    db_->Execute("CREATE TABLE Door (DeviceNo INT, DoorNo INT, Name VARCHAR(10), PRIMARY KEY (DeviceNo, DoorNo))", {});
    db_->Execute("CREATE TABLE Auto (id INTEGER PRIMARY KEY AUTOINCREMENT, v INT)", {});
    db_->Execute("CREATE TABLE Plain (v INT)", {});
    db_->Execute("CREATE INDEX INDEX_Two ON Door (Name, DeviceNo)", {});
    db_->Execute("CREATE INDEX INDEX_V ON Plain (v)", {});
    db_->Execute("CREATE VIEW DoorView AS SELECT * FROM Door", {});
    // SQLite's sequence table then exists but must not appear in TableNames, while the view must.
    db_->Execute("INSERT INTO Auto (v) VALUES (1)", {});   // creates SQLite's own sequence table

    std::vector<std::string> tables = db_->TableNames();
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, (std::vector<std::string>{"Auto", "Door", "DoorView", "Plain"}));

    std::vector<std::pair<std::string, std::string>> indexes;
    // Index names starting with sqlite_ are left out of the comparison.
    for (const auto& i : db_->Indexes())
        if (i.name.rfind("sqlite_", 0) != 0) indexes.emplace_back(i.name, i.table);
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, (std::vector<std::pair<std::string, std::string>>{{"INDEX_Two", "Door"},
                                                                          {"INDEX_V", "Plain"}}));

    // Composite key columns keep their order in the key, and a table without a primary key reports
    // none.
    EXPECT_EQ(db_->KeyColumns("Door"), (std::vector<std::string>{"DeviceNo", "DoorNo"}));
    EXPECT_EQ(db_->KeyColumns("Auto"), (std::vector<std::string>{"id"}));
    EXPECT_TRUE(db_->KeyColumns("Plain").empty());
}

TEST_F(OdbcOverSqlite, RefusedStatementRaisesTheDriversDiagnostic) {
    try {
        db_->Execute("INSERT INTO Missing VALUES (1)", {});
        FAIL() << "no error";
    } catch (const db::DbError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("Missing"), std::string::npos) << m;          // the statement
        EXPECT_NE(m.find("no such table"), std::string::npos) << m;    // the driver's text
    }
    // A syntax error throws as well.
    EXPECT_THROW(db_->Select("SELEC 1", {}), db::DbError);
    // The connection is still usable afterwards.
    EXPECT_EQ(db_->Select("SELECT 1", {}).rows.size(), 1u);
}

// The password in the connection string must appear in the message only as ***, while the driver
// name stays readable.
TEST(OdbcConnect, FailureNamesTheConnectionButNeverThePassword) {
    RegisterSqliteDriver();
    try {
        db::OpenOdbcBackendRaw("Driver={No Such Driver};Database=/tmp/x.db;PWD=hunter2");
        FAIL() << "no error";
    } catch (const db::DbError& e) {
        const std::string m = e.what();
        EXPECT_EQ(m.find("hunter2"), std::string::npos) << m;
        EXPECT_NE(m.find("No Such Driver"), std::string::npos) << m;
        EXPECT_NE(m.find("PWD=***"), std::string::npos) << m;
    }
}

// FreeTDS is not registered in this program's driver list: the SQL Server
// path loads its library itself and reaches the network (nothing listens on
// port 1 of this machine), instead of stopping at "driver not found".
TEST(OdbcConnect, FindsFreeTdsWithoutItsRegisteredName) {
    // Only SQLite is registered, so FreeTDS cannot be found under a registered name.
    RegisterSqliteDriver();
    if (odbc_test::FreeTdsLibrary().empty()) GTEST_SKIP() << "FreeTDS ODBC driver (tdsodbc) not installed";
    try {
        db::OpenOdbcBackend("Provider=SQLOLEDB.1;Password=s3cr3t-pw;Persist Security Info=True;"
                            "User ID=sa;Initial Catalog=MARDON;Data Source=127.0.0.1,1;Connect Timeout=5");
        FAIL() << "no error";
    } catch (const db::DbError& e) {
        const std::string m = e.what();
        // IM002 is ODBC's state for a data source or driver that was not found, so its absence
        // shows that the driver was reached.
        EXPECT_EQ(m.find("IM002"), std::string::npos) << m;
        EXPECT_EQ(m.find("s3cr3t-pw"), std::string::npos) << m;
        // The message must name the server and the database, while the password stays out of it.
        EXPECT_NE(m.find("SQL Server 127.0.0.1,1, database MARDON"), std::string::npos) << m;
    }
}

}  // namespace
