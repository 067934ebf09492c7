// SQL Server through the FreeTDS driver. Without a server the failures are
// checked against local sockets; V2M_TEST_SQLSERVER (a "Provider=SQLOLEDB.1;..."
// string naming a database the test may write to) adds a run against a real one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "db/odbc/OdbcBackend.h"
#include "tests/db/odbc/OdbcTestDrivers.h"

namespace {

using db::Variant;

// The driver is registered before the library path is checked, so the returned flag alone tells
// the caller whether a FreeTDS library was found; the tests skip or fail on false.
bool RegisterFreeTds() {
    const std::string library = odbc_test::FreeTdsLibrary();
    odbc_test::RegisterDrivers({{"FreeTDS", library}});
    return !library.empty();
}

TEST(SqlServerConnect, FailsWithTheDriversTextWithinTheLoginTimeout) {
    if (!RegisterFreeTds()) GTEST_SKIP() << "FreeTDS ODBC driver (tdsodbc) not installed";
    // A case with listening false has nothing accepting on the port; with listening true, the case
    // names say the server accepts but never answers. The SQL login password holds a quoted
    // semicolon.
    const struct {
        const char* what;
        bool listening;
        const char* security;
    } cases[] = {
        {"nothing listens, SQL login", false, "Password=\"pa55;word\";Persist Security Info=True;User ID=sa"},
        {"server never answers, SQL login", true, "Password=\"pa55;word\";Persist Security Info=True;User ID=sa"},
        {"server never answers, integrated security", true, "Integrated Security=SSPI;Persist Security Info=False"},
    };
    for (const auto& c : cases) {
        // Each case gets its own local port, and that port's number goes into the Data Source and
        // into the expected message.
        odbc_test::LocalPort port(c.listening);
        // The connection string is in the SQLOLEDB form the backend maps to FreeTDS, with Connect
        // Timeout=2 so that the login gives up early.
        const std::string oledb = std::string("Provider=SQLOLEDB.1;") + c.security +
                                  ";Initial Catalog=MARDON;Data Source=127.0.0.1," +
                                  std::to_string(port.port()) + ";Connect Timeout=2";
        const auto start = std::chrono::steady_clock::now();
        try {
            db::OpenOdbcBackend(oledb);
            // Reaching this line means the open succeeded, which every case counts as a failure.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const db::DbError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("[FreeTDS]"), std::string::npos) << c.what << ": " << m;
            EXPECT_NE(m.find("127.0.0.1," + std::to_string(port.port())), std::string::npos) << m;
            // The search is for "pa55" rather than the whole password, so a message showing only
            // the part before the quoted semicolon still fails.
            EXPECT_EQ(m.find("pa55"), std::string::npos) << c.what << ": " << m;
        }
        // Generous bound: the point is that the open ends, not how fast.
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The thirty seconds are measured across the whole try block, so both a returned error and
        // a hang count toward it.
        EXPECT_LT(seconds, 30.0) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Against a real server, when one is named.

class RealSqlServer : public ::testing::Test {
protected:
    // Without V2M_TEST_SQLSERVER the test is skipped. Once a server is named, a missing FreeTDS
    // driver is a failure, not a skip. The leftover table is dropped first so each test starts
    // without it.
    void SetUp() override {
        const char* oledb = std::getenv("V2M_TEST_SQLSERVER");
        if (!oledb || !*oledb)
            GTEST_SKIP() << "skipped: set V2M_TEST_SQLSERVER to a \"Provider=SQLOLEDB.1;...\" string "
                            "naming a SQL Server database to run this test";
        ASSERT_TRUE(RegisterFreeTds());
        oledb_ = oledb;
        db_ = db::OpenOdbcBackend(oledb_);
        Drop();
    }
    void TearDown() override {
        // db_ stays null when SetUp skipped or failed before opening, so nothing is dropped then.
        if (db_) Drop();
    }
    // A DbError is swallowed because the table is usually absent, both before the first test and
    // after a drop.
    void Drop() {
        try {
            db_->Execute("DROP TABLE V2MOdbcCheck", {});
        } catch (const db::DbError&) {
        }
    }

    // Kept so the second test can append another Initial Catalog to the same string.
    std::string oledb_;
    std::unique_ptr<db::Backend> db_;
};

TEST_F(RealSqlServer, RunsTheStatementsOfAConversion) {
    EXPECT_TRUE(db_->IsSqlServer());
    EXPECT_FALSE(db_->ReadOnly());

    // The schema step's DDL, as sent to any destination.
    db_->Execute(" CREATE TABLE V2MOdbcCheck ( Id INT identity, No INT DEFAULT '0', Small SMALLINT DEFAULT '0',"
                 " Amount FLOAT DEFAULT '0', Name VARCHAR(20), Note TEXT, Photo IMAGE, Flag BIT,"
                 " IODate DATETIME, PRIMARY KEY (Id) )", {});
    db_->Execute(" ALTER TABLE V2MOdbcCheck ADD Extra INT DEFAULT '0',Memo2 TEXT ", {});
    db_->Execute(" CREATE INDEX INDEX_IODate ON V2MOdbcCheck ( IODate ) ", {});

    const db::RowSet shape = db_->Select(" Select * From V2MOdbcCheck WHERE 1 = 2 ", {});
    // These are in column order: Id's identity reads as AutoInc, TEXT as Memo, IMAGE as Blob. The
    // two columns from the ALTER, Extra and Memo2, come last.
    const db::FieldType types[] = {db::FieldType::AutoInc, db::FieldType::Integer, db::FieldType::SmallInt,
                                   db::FieldType::Float,   db::FieldType::String,  db::FieldType::Memo,
                                   db::FieldType::Blob,    db::FieldType::Boolean, db::FieldType::DateTime,
                                   db::FieldType::Integer, db::FieldType::Memo};
    ASSERT_EQ(shape.columns.size(), std::size(types));
    for (size_t i = 0; i < shape.columns.size(); ++i)
        EXPECT_EQ(shape.columns[i].type, types[i]) << shape.columns[i].name;
    // Column 4 is Name, declared VARCHAR(20).
    EXPECT_EQ(shape.columns[4].size, 20);

    // Rows with parameters, the identity read back after each insert.
    const db::DateTime day = db::DateTime::FromParts(2024, 3, 1, 8, 30, 0);
    long long firstId = 0;
    // Two inserts, each expected to affect one row. The blob string is built with an explicit
    // length of 3 so its NUL byte is kept, and the 9000-character note is longer than 8000.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(db_->Execute("INSERT INTO V2MOdbcCheck (No, Name, Note, Photo, Flag, IODate) "
                               "VALUES (?, ?, ?, ?, ?, ?)",
                               {{"", i}, {"", "門禁 " + std::to_string(i)}, {"", std::string(9000, 'n')},
                                {"", db::Blob{std::string("\0\1\2", 3)}}, {"", true}, {"", day}}),
                  1);
        // With SQL Server's default identity step of 1, the second insert's id is the first plus
        // one.
        const Variant id = db_->LastInsertId();
        ASSERT_EQ(id.kind(), Variant::Kind::Integer);
        if (i == 0) firstId = id.asInt();
        else EXPECT_EQ(id.asInt(), firstId + 1);
    }
    // The named window spans all of that day, so both rows stored at 08:30 match, and ORDER BY No
    // puts i == 1 at index 1.
    const db::RowSet rows = db_->Select(
        " SELECT No, Name, Photo, IODate FROM V2MOdbcCheck WHERE IODate >= :date1 AND IODate <= :date2 ORDER BY No ",
        {{"date1", db::DateTime::FromParts(2024, 3, 1)},
         {"date2", db::DateTime::FromParts(2024, 3, 1, 23, 59, 59)}});
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[1][1], Variant("門禁 1"));
    EXPECT_EQ(rows.rows[1][2], Variant(db::Blob{std::string("\0\1\2", 3)}));
    EXPECT_EQ(rows.rows[1][3], Variant(day));
    // A null Variant clears the photo of one row. No row has No = 99, so the next update affects 0
    // rows.
    EXPECT_EQ(db_->Execute("UPDATE V2MOdbcCheck SET Photo = ? WHERE No = 1", {{"", Variant()}}), 1);
    EXPECT_EQ(db_->Execute("UPDATE V2MOdbcCheck SET No = 5 WHERE No = 99", {}), 0);

    // A posted row read back in the request of its INSERT: the table's
    // defaults and identity change what is stored.
    EXPECT_FALSE(db_->StoresAsGiven("V2MOdbcCheck"));
    // ChangeAndRead fills inserted with the INSERT's count and stored with the rows that
    // InsertedIdentity's text selects.
    long long inserted = 0;
    db::RowSet stored;
    ASSERT_TRUE(db_->ChangeAndRead("INSERT INTO V2MOdbcCheck (Name) VALUES (?)", {{"", "read back"}}, {},
                                   "SELECT * FROM V2MOdbcCheck WHERE Id = " + db_->InsertedIdentity(), {}, {},
                                   inserted, stored));
    EXPECT_EQ(inserted, 1);
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(stored.rows[0][0], db_->LastInsertId());
    // The indexes follow the table's column order: 0 Id, 1 No, which gets its default 0, and 4
    // Name.
    EXPECT_EQ(stored.rows[0][1], Variant(0));   // No, its default
    EXPECT_EQ(stored.rows[0][4], Variant("read back"));

    // Catalogue.
    const auto tables = db_->TableNames();
    EXPECT_NE(std::find(tables.begin(), tables.end(), "V2MOdbcCheck"), tables.end());
    // Names from the system catalogue, such as sysobjects, must not be listed as user tables.
    EXPECT_EQ(std::find(tables.begin(), tables.end(), "sysobjects"), tables.end());
    const auto indexes = db_->IndexNames();
    EXPECT_NE(std::find(indexes.begin(), indexes.end(), "INDEX_IODate"), indexes.end());
    EXPECT_EQ(db_->KeyColumns("V2MOdbcCheck"), (std::vector<std::string>{"Id"}));

    // Emptying as the converters do it on SQL Server.
    db_->Execute(" TRUNCATE TABLE V2MOdbcCheck ", {});
    EXPECT_TRUE(db_->Select("SELECT * FROM V2MOdbcCheck", {}).rows.empty());
}

// Besides finding master, this checks that an open naming a missing database throws, and that a
// misspelt statement ("SELEC") throws rather than being ignored.
TEST_F(RealSqlServer, FindsItsDatabaseAndRefusesAMissingOne) {
    const db::RowSet r = db_->Select(" SELECT name FROM master.dbo.sysdatabases WHERE name = 'master' ", {});
    EXPECT_EQ(r.rows.size(), 1u);
    EXPECT_TRUE(db_->Select(" SELECT name FROM master.dbo.sysdatabases WHERE name = 'V2MNoSuchDb' ", {})
                    .rows.empty());
    EXPECT_THROW(db::OpenOdbcBackend(oledb_ + ";Initial Catalog=V2MNoSuchDb"), db::DbError);
    EXPECT_THROW(db_->Execute("SELEC 1", {}), db::DbError);
}

}  // namespace
