// The Jet backend on the two real files: statements of the converters' kind
// run on SQLite over the file's tables; nothing can be written.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "db/access/Connection.h"
#include "db/access/Query.h"
#include "db/jet/JetBackend.h"
#include "tests/db/jet/JetTestFiles.h"

using namespace db;
using namespace jettest;

namespace {

std::string JetString(const std::string& path, const std::string& password = {}) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path +
           ";Persist Security Info=False;Jet OLEDB:Database Password=" + password;
}

// Turns column `c` of every row into its string form, in row order, so whole columns can be
// compared with a single EXPECT_EQ.
std::vector<std::string> Column(const RowSet& rows, size_t c) {
    std::vector<std::string> values;
    for (const auto& row : rows.rows) values.push_back(row[c].toString());
    return values;
}

class JetBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The Jet tests need the shared sample files, so the check comes before anything touches
        // Jet3File.
        SKIP_WITHOUT_JET_SAMPLES();
        nwind = OpenBackend(JetString(Jet3File()), false);
    }
    // Names of the tables already copied into the backend's SQLite database, sorted. Tests use it
    // to see which Jet tables a call has loaded.
    std::vector<std::string> Loaded() {
        return Column(nwind->Select("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", {}), 0);
    }
    // Members are built before SetUp runs, so the variable is unset before OpenBackend and put
    // back when the fixture is destroyed.
    ScopedEnv charset{"MDB_JET3_CHARSET", nullptr};   // the header's code page
    std::unique_ptr<Backend> nwind;
};

}  // namespace

// IsJetFile must look at where the file's text sits, not just whether it appears anywhere, and
// must return false rather than throw for a file that does not exist.
TEST(JetBackendOpen, RecognisesJetFilesAndRefusesThemForWriting) {
    SKIP_WITHOUT_JET_SAMPLES();
    EXPECT_TRUE(IsJetFile(Jet3File()));
    EXPECT_TRUE(IsJetFile(Jet4File()));
    QTemporaryDir dir;
    const std::string text = dir.filePath("text.mdb").toStdString();
    WriteBytes(text, "Standard Jet DB but not at the start of the file");
    // The copy keeps all of the Jet 4 file except 15 bytes replaced from offset 4, so only those
    // bytes separate it from a file that is accepted.
    const std::string ace = DamagedCopy(dir, Jet4File(), "ace.accdb", [](std::string& b) { b.replace(4, 15, "Standard ACE DB"); });
    EXPECT_FALSE(IsJetFile(text));
    EXPECT_FALSE(IsJetFile(ace));
    EXPECT_FALSE(IsJetFile(dir.filePath("missing.mdb").toStdString()));

    for (const std::string& path : {Jet3File(), Jet4File()}) {
        // Both files must open for reading. Opening for writing must raise a DbError whose message
        // says "read only"; if it opens instead, the case fails.
        EXPECT_NO_THROW(OpenBackend(JetString(path), false)) << path;
        try {
            OpenBackend(JetString(path), true);
            ADD_FAILURE() << "a Jet file opened for writing: " << path;
        } catch (const DbError& e) {
            EXPECT_NE(std::string(e.what()).find("read only"), std::string::npos) << e.what();
        }
    }
}

TEST_F(JetBackendTest, ListsTablesAndIndexesWithoutReadingAnyTable) {
    // By name, as the Jet provider lists them.
    EXPECT_EQ(nwind->TableNames(), (std::vector<std::string>{"Categories", "Customers", "Employees", "Order Details",
                                                             "Orders", "Products", "Shippers", "Suppliers",
                                                             "Umsätze"}));
    // IndexNames holds the names of indexes from all tables, so only membership is checked.
    const auto indexes = nwind->IndexNames();
    EXPECT_NE(std::find(indexes.begin(), indexes.end(), "PrimaryKey"), indexes.end());
    EXPECT_NE(std::find(indexes.begin(), indexes.end(), "OrderDate"), indexes.end());
    // Asked in lower case but answered in the file's own spelling, so the table lookup ignores
    // case.
    EXPECT_EQ(nwind->KeyColumns("order details"), (std::vector<std::string>{"OrderID", "ProductID"}));
    EXPECT_TRUE(nwind->ReadOnly());
    // After TableNames, IndexNames and KeyColumns the SQLite side is still empty: catalog queries
    // come from the file itself, not from loaded tables.
    EXPECT_TRUE(Loaded().empty());

    // A statement reads the tables it names, and only those.
    nwind->Select(" SELECT * FROM Shippers ", {});
    EXPECT_EQ(Loaded(), std::vector<std::string>{"Shippers"});
    // No row matches, yet the table is still loaded: loading depends on the tables a statement
    // names, not on the rows it returns.
    nwind->Select("SELECT * FROM [Order Details] WHERE 1 = 2", {});
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"Order Details", "Shippers"}));
}

TEST_F(JetBackendTest, RowCountsMatchTheFile) {
    struct Case {
        const char* table;
        size_t rows;
    } cases[] = {{"Order Details", 2155}, {"Orders", 830}, {"Products", 77}, {"Shippers", 3}, {"Categories", 8},
                 {"Customers", 91},       {"Employees", 9}, {"Suppliers", 29}, {"Umsätze", 830}};
    for (const auto& c : cases) {
        // Each count is checked twice, once through the backend and once through mdb-export, so
        // the expected numbers are tied to the file and not just to this backend.
        EXPECT_EQ(nwind->Select(std::string("SELECT * FROM [") + c.table + "]", {}).rows.size(), c.rows) << c.table;
        EXPECT_EQ(Export(Jet3File(), c.table).size(), c.rows) << c.table;
    }
}

TEST_F(JetBackendTest, ColumnsComeBackInTheirClassesWithTheirValues) {
    const RowSet rows = nwind->Select(
        "SELECT OrderID, CustomerID, OrderDate, Freight FROM Orders WHERE OrderID = 10330", {});
    ASSERT_EQ(rows.rows.size(), 1u);
    // Each pair is a column class and its size. Only the text column (CustomerID) has a size, 5;
    // the others expect 0.
    const std::vector<std::pair<FieldType, int>> classes = {
        {FieldType::AutoInc, 0}, {FieldType::String, 5}, {FieldType::DateTime, 0}, {FieldType::Float, 0}};
    for (size_t c = 0; c < classes.size(); ++c) {
        EXPECT_EQ(rows.columns[c].type, classes[c].first) << rows.columns[c].name;
        EXPECT_EQ(rows.columns[c].size, classes[c].second) << rows.columns[c].name;
    }
    // The text column is flagged to compare without regard to case, as the joins test below needs.
    EXPECT_TRUE(rows.columns[1].noCase);
    EXPECT_EQ(rows.rows[0][0], Variant(10330));
    EXPECT_EQ(rows.rows[0][1], Variant("LILAS"));
    EXPECT_EQ(rows.rows[0][2], Variant(DateTime::FromParts(1994, 11, 16)));
    EXPECT_EQ(rows.rows[0][3], Variant(12.75));

    const RowSet products = nwind->Select("SELECT Quantity, Discount FROM [Order Details] WHERE OrderID = 10250 "
                                          "AND ProductID = 51", {});
    EXPECT_EQ(products.columns[0].type, FieldType::SmallInt);
    EXPECT_EQ(products.rows.at(0)[0], Variant(35));
    EXPECT_NEAR(products.rows.at(0)[1].asFloat(), 0.15, 1e-6);

    // Whole OLE objects and memos, as libmdb reads them through mdb-export.
    const RowSet employees = nwind->Select("SELECT Photo, Notes, BirthDate FROM Employees ORDER BY EmployeeID", {});
    EXPECT_EQ(employees.columns[0].type, FieldType::Blob);
    EXPECT_EQ(employees.columns[1].type, FieldType::Memo);
    const auto exported = Export(Jet3File(), "Employees");
    ASSERT_EQ(employees.rows.size(), exported.size());
    // mdb-export writes binary as hex, two characters per byte, so the photo's byte count times
    // two must equal the exported field's length.
    EXPECT_EQ(employees.rows[0][0].asBlob().bytes.size() * 2, exported[0][14].size());
    EXPECT_EQ(employees.rows[0][1].asText(), exported[0][15]);
    EXPECT_EQ(employees.rows[0][2], Variant(DateTime::FromParts(1948, 12, 8)));

    // Dates before 1900 and up to 9999 survive the trip through SQLite.
    auto dates = OpenBackend(JetString(Jet4File()), false);
    const RowSet d = dates->Select("SELECT DateTimeCol, LongTextCol FROM DateTest WHERE IDCol IN (2, 3, 4) "
                                   "ORDER BY IDCol", {});
    EXPECT_EQ(d.columns[0].type, FieldType::DateTime);
    EXPECT_EQ(d.columns[1].type, FieldType::Memo);
    // Rows come back in IDCol order 2, 3, 4. The years 9999, 1898 and 0632 test both ends of the
    // date range.
    EXPECT_EQ(Column(d, 0), (std::vector<std::string>{"9999-01-01", "1898-01-01", "0632-01-01"}));
    EXPECT_EQ(d.rows[1][0], Variant(DateTime::FromParts(1898, 1, 1)));
}

TEST_F(JetBackendTest, BooleansReadTrueAndFalseAndCompareWithTrue) {
    const RowSet rows = nwind->Select("SELECT Discontinued FROM Products WHERE ProductID IN (1, 5)", {});
    EXPECT_EQ(rows.columns[0].type, FieldType::Boolean);
    EXPECT_EQ(Column(rows, 0), (std::vector<std::string>{"False", "True"}));
    size_t exported = 0;
    // Adds one for each exported row whose flag column is "1"; the bool converts to 0 or 1.
    for (const auto& row : Export(Jet3File(), "Products")) exported += row[9] == "1";
    // The comparison with the literal true must select the same rows that mdb-export marks as "1".
    const RowSet discontinued = nwind->Select(" SELECT * FROM Products WHERE (Discontinued = true) ", {});
    EXPECT_EQ(discontinued.rows.size(), exported);
    EXPECT_GT(exported, 0u);
}

TEST_F(JetBackendTest, JoinsOrderAndCompareTextWithoutRegardToCase) {
    // The converters' shapes: a comma join with an ORDER BY, and a RIGHT JOIN
    // that keeps rows without a match.
    const RowSet joined = nwind->Select(
        " SELECT T2.*   FROM Orders T2,Customers T1  WHERE ( T1.CustomerID = T2.CustomerID ) "
        "  AND T1.Country = 'germany'  ORDER BY T1.CustomerID,T2.OrderID ", {});
    ASSERT_FALSE(joined.rows.empty());
    // The filter used 'germany' in lower case and still matched; ORDER BY puts ALFKI first.
    EXPECT_EQ(joined.rows.front()[1], Variant("ALFKI"));
    for (size_t r = 1; r < joined.rows.size(); ++r) {
        const auto& a = joined.rows[r - 1];
        const auto& b = joined.rows[r];
        // Each pair of neighbouring rows must follow the ORDER BY: CustomerID ascending, then
        // OrderID ascending within the same customer.
        EXPECT_TRUE(a[1].asText() < b[1].asText() || (a[1] == b[1] && a[0].asInt() < b[0].asInt()));
    }

    const RowSet right = nwind->Select(
        "SELECT Orders.*, Customers.CompanyName AS JobTitle FROM Customers RIGHT JOIN Orders "
        "ON Customers.CustomerID = Orders.CustomerID ORDER BY Orders.OrderID", {});
    // 830 is the full Orders count from RowCountsMatchTheFile, so the RIGHT JOIN keeps every
    // order, including any without a customer.
    EXPECT_EQ(right.rows.size(), 830u);

    struct Case {
        const char* where;
        size_t rows;
    } cases[] = {
        {"CustomerID = 'alfki'", 1},
        {"CustomerID = 'ALFKI'", 1},
        {"City = 'BERLIN'", 1},
        {"CompanyName LIKE 'alfreds%'", 1},
        {"CustomerID IN ('alfki', 'Anatr')", 2},
    };
    // The table is named in upper case, and each literal differs in case from the stored value.
    // Each must still find exactly its rows.
    for (const auto& c : cases)
        EXPECT_EQ(nwind->Select(std::string("SELECT * FROM CUSTOMERS WHERE ") + c.where, {}).rows.size(), c.rows)
            << c.where;
    const RowSet ordered = nwind->Select("SELECT ContactTitle FROM Customers WHERE ContactTitle LIKE 'o%' "
                                         "ORDER BY ContactTitle", {});
    EXPECT_EQ(ordered.rows.front()[0], Variant("Order Administrator"));
}

TEST_F(JetBackendTest, WritesAreRefusedAndChangeNothing) {
    const std::vector<std::string> statements = {
        " DELETE FROM Shippers ",
        " TRUNCATE TABLE Shippers ",
        "UPDATE Shippers SET Phone = ''",
        "INSERT INTO Shippers (ShipperID, CompanyName) VALUES (9, 'x')",
        " CREATE TABLE Extra ( ID INT identity, PRIMARY KEY (ID) )",
        " ALTER TABLE Shippers ADD Extra INT DEFAULT '0' ",
        " CREATE INDEX INDEX_IODate ON Orders ( OrderDate ) ",
        "DROP TABLE Shippers",
        "ATTACH DATABASE '/tmp/v2m-jet-attach.db' AS other",
        "WITH x AS (SELECT 1) DELETE FROM Shippers",
    };
    // Every write, including one inside a WITH clause and an ATTACH, must be refused with a
    // DbError that names the Jet file's path.
    for (const auto& sql : statements) {
        try {
            nwind->Execute(sql, {});
            ADD_FAILURE() << "ran on a Jet file: " << sql;
        } catch (const DbError& e) {
            EXPECT_NE(std::string(e.what()).find(Jet3File()), std::string::npos) << e.what();
        }
    }
    // All three shippers still have a non-empty phone, so the UPDATE that cleared it did not run.
    EXPECT_EQ(nwind->Select("SELECT * FROM Shippers WHERE Phone <> ''", {}).rows.size(), 3u);
    // Still nine tables: neither Extra was created nor Shippers dropped.
    EXPECT_EQ(nwind->TableNames().size(), 9u);
    const auto indexes = nwind->IndexNames();
    EXPECT_EQ(std::find(indexes.begin(), indexes.end(), "INDEX_IODate"), indexes.end());

    // A post through a query is refused as well, and the snapshot keeps its row.
    Connection source;
    source.ConnectionString = JetString(Jet3File());
    source.Open();
    Query q;
    q.SetConnection(&source);
    q.SQL.Add(" SELECT * FROM Shippers ");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 3);
    // Through the Query path the edit is refused at Post. The field then shows the stored value
    // again, not the "000" that was set.
    q.Edit();
    q.FieldByName("Phone").SetAsString("000");
    EXPECT_THROW(q.Post(), DbError);
    EXPECT_EQ(q.FieldByName("Phone").AsString(), "(503) 555-9831");
    q.Append();
    q.FieldByName("CompanyName").SetAsString("New");
    EXPECT_THROW(q.Post(), DbError);
    // The refused append leaves no extra row in the snapshot.
    EXPECT_EQ(q.RecordCount(), 3);
}

TEST(JetBackendPassword, AFileWithAPasswordOpensOnlyWithIt) {
    SKIP_WITHOUT_JET_SAMPLES();
    QTemporaryDir dir;
    const std::string locked = DamagedCopy(dir, Jet4File(), "locked.mdb", [](std::string& b) {
        // Twelve bytes: each letter of "secret" followed by a zero byte. They are XORed into the
        // copy from offset 0x42. The open below succeeds with "secret", so the backend must read
        // the password from those bytes.
        const std::string plain("s\0e\0c\0r\0e\0t\0", 12);
        for (size_t i = 0; i < plain.size(); ++i) b[0x42 + i] ^= plain[i];
    });
    EXPECT_NO_THROW(OpenBackend(JetString(locked, "secret"), false));
    // An empty password, one differing only in case, and one with an extra character must all be
    // refused, so the match is exact and case-sensitive.
    for (const char* wrong : {"", "Secret", "secret2"}) {
        try {
            OpenBackend(JetString(locked, wrong), false);
            ADD_FAILURE() << "opened with password '" << wrong << "'";
        } catch (const DbError& e) {
            EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
            // "secret2" contains "secret", so the error must not echo the password that was tried
            // either.
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << "the message shows the password";
        }
    }
    // A file without a password opens whatever password is given.
    EXPECT_NO_THROW(OpenBackend(JetString(Jet4File(), "anything"), false));
}

TEST(JetBackendDamage, DamagedCopiesAreRefusedAtOpen) {
    SKIP_WITHOUT_JET_SAMPLES();
    QTemporaryDir dir;
    // Sets the reader timeout for this test, so a damaged file that hangs the reader ends the case
    // as an error instead of stalling the test.
    ScopedEnv timeout("V2M_JET_READER_TIMEOUT", "5");
    for (const std::string& source : {Jet3File(), Jet4File()}) {
        // Jet 3 uses 2048-byte pages and Jet 4 4096-byte pages, so the cuts below fall on page
        // boundaries of each format.
        const size_t page = source == Jet3File() ? 2048 : 4096;
        struct Case {
            const char* name;
            std::function<void(std::string&)> damage;
        } cases[] = {
            {"empty", [](std::string& b) { b.clear(); }},
            {"header-only", [](std::string& b) { b.resize(0x20); }},
            {"first-page", [&](std::string& b) { b.resize(page); }},
            {"half", [](std::string& b) { b.resize(b.size() / 2 / 4096 * 4096); }},
            {"no-last-page", [&](std::string& b) { b.resize(b.size() - page); }},
            {"catalog-zeroed", [&](std::string& b) { std::fill(b.begin() + 2 * page, b.begin() + 3 * page, '\0'); }},
            {"catalog-garbage",
             [&](std::string& b) {
                 // A fixed pattern that depends only on the index, so each run damages the same
                 // bytes in the same way.
                 for (size_t i = 2 * page; i < 3 * page; ++i) b[i] = static_cast<char>(i * 7919 >> 3);
             }},
            {"format-byte", [](std::string& b) { b[0x14] = 1 - b[0x14]; }},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(source + " " + c.name);
            const std::string path = DamagedCopy(dir, source, c.name, c.damage);
            try {
                // Any open that succeeds counts as a failure. The per-table reads only check that
                // a damaged file which did open raises DbError, not a crash, and their errors are
                // ignored.
                auto backend = OpenBackend(JetString(path), false);
                // What opened must still fail cleanly, table by table.
                for (const auto& table : backend->TableNames()) {
                    try {
                        backend->Select("SELECT * FROM [" + table + "]", {});
                    } catch (const DbError&) {
                    }
                }
                ADD_FAILURE() << "a damaged file opened";
            } catch (const DbError& e) {
                // The open error must name the damaged copy's path.
                EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            }
        }
    }
}
