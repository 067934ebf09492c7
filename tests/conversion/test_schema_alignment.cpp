// The schema step on SQLite and Jet templates: a template and a destination
// built from SQL text, the step run on the window's two connections, the
// destination read back afterwards.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <QProgressBar>
#include <gtest/gtest.h>

#include "conversion/ConverterLoop.h"
#include "tests/support/Fixtures.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmProcess.h"

namespace {

using fixtures::ColumnNames;
using fixtures::FixtureFolder;
using fixtures::JetConnectionString;
using fixtures::QueryRows;
using fixtures::QueryValue;
using Rows = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

// Each test builds a template and a destination from SQL text in its own folder, runs the schema
// step through the window's two connections, and then reads the destination file directly.
class SchemaAlignment : public ::testing::Test {
protected:
    // The step leaves a progress window behind, and some tests read its bar through frmProcess
    // after the run, so it is released only when the test ends.
    void TearDown() override { FreeProgressWindow(); }

    // Runs the step with the template and destination made from this SQL.
    void Align(const std::string& templateSql, const std::string& destinationSql) {
        // The files take the names the program gives the template and the new database,
        // DEDuruvi.mdb and MARDON.mdb.
        templatePath = folder.Create("DEDuruvi.mdb", templateSql);
        destinationPath = folder.Create("MARDON.mdb", destinationSql);
        AlignFiles();
    }
    // The template is opened on adoDestination2 and the destination on adoDestination1, and the
    // step takes them in that order, template first. Tests that made or changed the files
    // themselves (the case loops, the forked child, the rerun after a kill, the Jet copy) call
    // this directly instead of Align.
    void AlignFiles() {
        window.adoDestination2.ConnectionString = JetConnectionString(templatePath);
        window.adoDestination2.Open();
        window.adoDestination1.ConnectionString = JetConnectionString(destinationPath);
        // Only the destination must be writable, since the step only reads the template.
        window.adoDestination1.RequireWritable = true;
        window.adoDestination1.Open();
        window.AlignDestinationSchema(window.adoDestination2, window.adoDestination1);
    }
    // The column and table names are spliced into the query unquoted, so this suits only plain
    // names like the ones used with it here.
    std::string DeclaredType(const std::string& table, const std::string& column) {
        return QueryValue(destinationPath, "SELECT type FROM pragma_table_info('" + table +
                                               "') WHERE name = '" + column + "'");
    }
    // Only type 'table' is counted, so an index or view of the same name does not make this true.
    bool HasTable(const std::string& table) {
        return QueryValue(destinationPath, "SELECT count(*) FROM sqlite_master WHERE type = "
                                           "'table' AND name = '" + table + "'") == "1";
    }

    FixtureFolder folder;
    TfrmMain window;
    std::string templatePath;
    std::string destinationPath;
};

TEST_F(SchemaAlignment, MissingTableIsCreatedWithEveryTypeAndFilled) {
    // The template stores keys 7 and 9, but the expectations below read 1 and 2. The copy does not
    // carry the identity values over.
    Align("CREATE TABLE Kinds (Id INT identity PRIMARY KEY, Small SMALLINT, Whole INT,"
          " Amount FLOAT, Made DATETIME, Note TEXT, Picture IMAGE, Flag BIT, Name VARCHAR(12));"
          "INSERT INTO Kinds VALUES (7, 1, 100000, 2.5, '2026-03-04 05:06:07', 'long',"
          " x'0102', 1, 'first');"
          "INSERT INTO Kinds VALUES (9, 2, -3, 0, '1999-12-31', NULL, NULL, 0, 'second');",
          "CREATE TABLE Other (A INT);");

    ASSERT_TRUE(HasTable("Kinds"));
    EXPECT_EQ(ColumnNames(destinationPath, "Kinds"),
              (Names{"Id", "Small", "Whole", "Amount", "Made", "Note", "Picture", "Flag", "Name"}));
    // Each declared type text reaches the new table as written, including the length in
    // VARCHAR(12).
    EXPECT_EQ(DeclaredType("Kinds", "Small"), "SMALLINT");
    EXPECT_EQ(DeclaredType("Kinds", "Whole"), "INT");
    EXPECT_EQ(DeclaredType("Kinds", "Amount"), "FLOAT");
    EXPECT_EQ(DeclaredType("Kinds", "Made"), "DATETIME");
    EXPECT_EQ(DeclaredType("Kinds", "Note"), "TEXT");
    EXPECT_EQ(DeclaredType("Kinds", "Picture"), "IMAGE");
    EXPECT_EQ(DeclaredType("Kinds", "Flag"), "BIT");
    EXPECT_EQ(DeclaredType("Kinds", "Name"), "VARCHAR(12)");
    // Every row copied; the auto-increment key is numbered by the database.
    EXPECT_EQ(QueryRows(destinationPath,
                        "SELECT Id, Small, Whole, Amount, Made, Note, hex(Picture), Flag, Name"
                        " FROM Kinds ORDER BY Id"),
              (Rows{{"1", "1", "100000", "2.5", "2026-03-04 05:06:07", "long", "0102", "1", "first"},
                    {"2", "2", "-3", "0.0", "1999-12-31", "", "", "0", "second"}}));
    // The first column is the key.
    EXPECT_EQ(QueryValue(destinationPath,
                         "SELECT name FROM pragma_table_info('Kinds') WHERE pk = 1"),
              "Id");
    // Both connections are closed at the end, and the status text is empty.
    EXPECT_FALSE(window.adoDestination1.Connected());
    EXPECT_FALSE(window.adoDestination2.Connected());
    EXPECT_EQ(window.StatusText(), "");
    // With one template table the bar ends at 1 of 1. The empty-template test below expects a
    // maximum of 0.
    ASSERT_NE(frmProcess, nullptr);
    EXPECT_EQ(frmProcess->prbMain->maximum(), 1);
    EXPECT_EQ(frmProcess->prbMain->value(), 1);
}

TEST_F(SchemaAlignment, ExistingTablesAreExtendedByPositionOnly) {
    struct Case {
        const char* name;
        const char* templateTable;
        const char* destinationTable;
        Names columnsAfter;
    };
    // Columns are compared by count and position only. In the first case x and y stand for a and b
    // despite their names, so only c and d are added.
    const Case cases[] = {
        {"fewer columns: the template's trailing ones are added, whatever the names",
         "CREATE TABLE T (a INT, b VARCHAR(10), c SMALLINT, d DATETIME);",
         "CREATE TABLE T (x INT, y INT);", {"x", "y", "c", "d"}},
        {"a trailing column without a type text is left out, the others still added",
         "CREATE TABLE T (a INT, b GUID, c INT, d BIT);", "CREATE TABLE T (a INT);",
         {"a", "c", "d"}},
        {"only columns without a type text: nothing to add",
         "CREATE TABLE T (a INT, b GUID);", "CREATE TABLE T (a INT);", {"a"}},
        {"equal count: untouched", "CREATE TABLE T (a INT, b INT);",
         "CREATE TABLE T (p VARCHAR(5), q VARCHAR(5));", {"p", "q"}},
        {"more columns: untouched", "CREATE TABLE T (a INT);",
         "CREATE TABLE T (p INT, q INT, r INT);", {"p", "q", "r"}},
        {"a name differing only in case counts as present", "CREATE TABLE Extra (a INT, b INT);",
         "CREATE TABLE EXTRA (a INT, b INT);", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps each case's DEDuruvi.mdb and MARDON.mdb from meeting the
        // previous case's files.
        FixtureFolder own;
        templatePath = own.Create("DEDuruvi.mdb", c.templateTable);
        // One row is inserted so the check at the end can tell that a table that already existed
        // received no template rows. The case-insensitive case inserts into EXTRA, the name it
        // actually created.
        destinationPath = own.Create("MARDON.mdb", std::string(c.destinationTable) +
                                                       "INSERT INTO " +
                                                       (c.columnsAfter.empty() ? "EXTRA" : "T") +
                                                       " DEFAULT VALUES;");
        AlignFiles();
        // An empty column list marks the case-insensitivity case. There, the only table must still
        // be EXTRA, so no second table "Extra" was created.
        if (c.columnsAfter.empty()) {
            EXPECT_EQ(QueryValue(destinationPath, "SELECT group_concat(name) FROM sqlite_master "
                                                  "WHERE type = 'table'"),
                      "EXTRA");
        } else {
            EXPECT_EQ(ColumnNames(destinationPath, "T"), c.columnsAfter);
            // A table that existed gets no row of the template.
            EXPECT_EQ(QueryValue(destinationPath, "SELECT count(*) FROM T"), "1");
        }
    }
}

TEST_F(SchemaAlignment, FirstColumnWithoutTypeTextCreatesNothing) {
    // GUID has no type text. Because it is the first column, which would be the key, the whole
    // table is skipped along with its row.
    Align("CREATE TABLE T (a GUID, b INT); INSERT INTO T VALUES ('g', 1);", "");
    EXPECT_FALSE(HasTable("T"));
}

TEST_F(SchemaAlignment, RowsOfACreatedTablePairColumnsByNameAroundAMissingColumn) {
    // Column b is dropped from the created table. The rows still land correctly because values are
    // paired by name: c gets 'p' and 'q', not the GUID texts next to them.
    Align("CREATE TABLE T (a INT, b GUID, c VARCHAR(5), d INT);"
          "INSERT INTO T VALUES (1, 'g1', 'p', 10);"
          "INSERT INTO T VALUES (2, 'g2', 'q', 20);",
          "");
    ASSERT_EQ(ColumnNames(destinationPath, "T"), (Names{"a", "c", "d"}));
    EXPECT_EQ(QueryRows(destinationPath, "SELECT a, c, d FROM T ORDER BY a"),
              (Rows{{"1", "p", "10"}, {"2", "q", "20"}}));
}

TEST_F(SchemaAlignment, NamesWithBlanksOrPunctuationNameOneObject) {
    // One table name holds SQL text that would drop Keep if it were pasted in unquoted, and one
    // column name holds a closing bracket. The last table has a non-ASCII UTF-8 name. Wide exists
    // with only its first column, so "Due Date" must be added with its blank kept.
    Align("CREATE TABLE \"Order Details\" (\"Order ID\" INT, \"Unit Price\" FLOAT);"
          "INSERT INTO \"Order Details\" VALUES (10248, 14.5);"
          "CREATE TABLE \"x (a INT); DROP TABLE Keep; --\" (\"a]b\" INT, c INT);"
          "INSERT INTO \"x (a INT); DROP TABLE Keep; --\" VALUES (1, 2);"
          "CREATE TABLE Wide (a INT, \"Due Date\" DATETIME);"
          "CREATE TABLE Ums\xC3\xA4tze (Betrag INT); INSERT INTO Ums\xC3\xA4tze VALUES (5);",
          "CREATE TABLE Keep (a INT); CREATE TABLE Wide (a INT);");

    EXPECT_EQ(QueryRows(destinationPath, "SELECT \"Order ID\", \"Unit Price\" FROM \"Order Details\""),
              (Rows{{"10248", "14.5"}}));
    EXPECT_EQ(QueryRows(destinationPath, "SELECT \"a]b\", c FROM \"x (a INT); DROP TABLE Keep; --\""),
              (Rows{{"1", "2"}}));
    EXPECT_EQ(QueryValue(destinationPath, "SELECT Betrag FROM Ums\xC3\xA4tze"), "5");
    // Keep surviving shows the odd table name was handled as one identifier.
    EXPECT_TRUE(HasTable("Keep"));
    EXPECT_EQ(ColumnNames(destinationPath, "Wide"), (Names{"a", "Due Date"}));
}

TEST_F(SchemaAlignment, IndexesAreMadeOnlyWhenNoIndexOfThatNameExists) {
    const std::string templateSql =
        "CREATE TABLE IOData (IONo INT, IODate DATETIME);"
        "CREATE TABLE MonitorIPData (MonitorNo INT, CamerDate DATETIME);";
    // Returns the index's stored CREATE text, so the checks below match the spacing the step
    // writes, "IOData ( IODate )".
    auto indexSql = [&](const std::string& name) {
        return QueryValue(destinationPath,
                          "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = '" + name +
                              "'");
    };

    // Neither index there: both made, the camera table created first.
    Align(templateSql, "CREATE TABLE IOData (IONo INT, IODate DATETIME);");
    EXPECT_NE(indexSql("INDEX_IODate").find("IOData ( IODate )"), std::string::npos);
    EXPECT_NE(indexSql("INDEX_CamerDate").find("MonitorIPData ( CamerDate )"), std::string::npos);

    // An index of that name elsewhere in the database: left as it is.
    FixtureFolder own;
    // In a new folder, INDEX_IODate already exists on another table. SQLite index names are
    // database-wide, and the step must leave that index alone rather than add one on IOData.
    templatePath = own.Create("DEDuruvi.mdb", templateSql);
    destinationPath = own.Create("MARDON.mdb",
                                 "CREATE TABLE IOData (IONo INT, IODate DATETIME);"
                                 "CREATE TABLE Other (IODate DATETIME);"
                                 "CREATE INDEX INDEX_IODate ON Other (IODate);");
    AlignFiles();
    EXPECT_NE(indexSql("INDEX_IODate").find("Other"), std::string::npos);
    EXPECT_EQ(QueryValue(destinationPath,
                         "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                         "tbl_name = 'IOData'"),
              "0");
}

TEST_F(SchemaAlignment, EmptyTemplateAlignsNothingAndClosesBoth) {
    // With an empty template the destination keeps its one column, both connections still end
    // closed, and the bar gets no steps.
    Align("", "CREATE TABLE A (x INT);");
    EXPECT_EQ(ColumnNames(destinationPath, "A"), (Names{"x"}));
    EXPECT_FALSE(window.adoDestination1.Connected());
    EXPECT_FALSE(window.adoDestination2.Connected());
    ASSERT_NE(frmProcess, nullptr);
    EXPECT_EQ(frmProcess->prbMain->maximum(), 0);
}

// The program killed while the step copies a large template table into the
// table it created: the moment the table can be seen in the new database it
// holds every row, and killed before, the new database has no such table.
// A later run creates the table with every row.
TEST_F(SchemaAlignment, AStepKilledDuringTheCopyLeavesTheTableWholeOrAbsent) {
    // The table is made large enough that the copy runs long enough for the parent to stop it
    // partway.
    constexpr int kRows = 200000;
    // 1 << 20 is 1,048,576 bytes of the -wal file.
    constexpr std::uintmax_t kLogMidway = 1 << 20;   // bytes of the log: rows written, none committed
    templatePath = folder.Create(
        "DEDuruvi.mdb",
        "CREATE TABLE MonitorIPData (MonitorNo INT identity PRIMARY KEY, CamerName VARCHAR(40),"
        " CamerIP VARCHAR(20), CamerDate DATETIME);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kRows) +
            ") INSERT INTO MonitorIPData SELECT i, 'camera ' || i, '10.0.0.' || (i % 250), '2026-01-05' FROM n;");
    destinationPath = folder.Create("MARDON.mdb", "CREATE TABLE Other (a INT);");

    // The child runs the step on its own connections. _exit keeps it from running the test
    // framework's exit handling.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AlignFiles();
        _exit(0);
    }
    bool killed = false;
    // WNOHANG returns 0 while the child still runs. The loop ends when the child exits on its own
    // or once it has been killed.
    for (int status = 0; !killed && waitpid(child, &status, WNOHANG) == 0;) {
        std::error_code error;
        // The error_code form reports a missing -wal file as an error instead of throwing, and
        // such a reading is ignored.
        const std::uintmax_t log = std::filesystem::file_size(destinationPath + "-wal", error);
        // The child is killed at whichever comes first: the table becoming visible, or the log
        // passing the midway size.
        if (HasTable("MonitorIPData") || (!error && log >= kLogMidway)) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // If the child finished before either sign appeared, nothing was tested, so the test fails
    // rather than passing vacuously.
    ASSERT_TRUE(killed) << "the step ended before it could be stopped";
    // A visible table must already hold all 200000 rows. Otherwise the table's index must be
    // absent too.
    if (HasTable("MonitorIPData"))
        EXPECT_EQ(QueryValue(destinationPath, "SELECT count(*) FROM MonitorIPData"), std::to_string(kRows));
    else
        EXPECT_EQ(QueryValue(destinationPath, "SELECT count(*) FROM sqlite_master WHERE name = 'INDEX_CamerDate'"),
                  "0");

    // The rerun on the same files must produce the full table and its index, and leave a database
    // that passes integrity_check.
    AlignFiles();
    EXPECT_EQ(QueryValue(destinationPath, "SELECT count(*) FROM MonitorIPData"), std::to_string(kRows));
    EXPECT_EQ(QueryValue(destinationPath, "SELECT count(*) FROM sqlite_master WHERE name = 'INDEX_CamerDate'"), "1");
    EXPECT_EQ(QueryValue(destinationPath, "PRAGMA integrity_check"), "ok");
}

TEST_F(SchemaAlignment, JetTemplateCreatesItsTablesInAnSqliteDestination) {
    const std::string jet = V2M_SHARED_TESTDATA "/jet/DateTest-jet4.mdb";
    // The Jet sample comes from the shared test data and the test is skipped when it is missing.
    if (!std::filesystem::exists(jet)) GTEST_SKIP() << "no Jet sample at " << jet;
    templatePath = folder.Path("DEDuruvi.mdb");
    // The sample is copied so the step opens a private file under the template's name.
    std::filesystem::copy_file(jet, templatePath);
    destinationPath = folder.Create("MARDON.mdb", "CREATE TABLE Other (A INT);");
    AlignFiles();

    ASSERT_TRUE(HasTable("DateTest"));
    EXPECT_EQ(ColumnNames(destinationPath, "DateTest"),
              (Names{"IDCol", "DateTimeCol", "DateCol", "TimeCol", "LongTextCol", "ShortTextCol"}));
    // A Jet short text column arrives as VARCHAR(255) and a long text column as TEXT.
    EXPECT_EQ(DeclaredType("DateTest", "ShortTextCol"), "VARCHAR(255)");
    EXPECT_EQ(DeclaredType("DateTest", "LongTextCol"), "TEXT");
    EXPECT_EQ(QueryValue(destinationPath, "SELECT count(*) FROM DateTest"), "6");
    EXPECT_EQ(QueryValue(destinationPath, "SELECT ShortTextCol FROM DateTest WHERE IDCol = 1"),
              "Hello");
}

}  // namespace
