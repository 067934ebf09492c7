// The RIGHT JOIN of the card and access-log source statements runs as the
// equivalent LEFT JOIN, which SQLite plans as an index lookup per row.
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversion/tables/CardData.h"
#include "db/sqlite/SqliteDialect.h"
#include "tests/db/sqlite/SqliteTestEnv.h"

namespace {

using testenv::SqliteFiles;

// Runs sql on db and gives one string per result row, in order: for a column of 0 or more, that
// column's text; for a negative column, every column as name=value; pairs. A NULL value reads as
// the text NULL. A failed prepare is recorded as a test failure and yields an empty list, since
// the step loop runs only with a statement.
std::vector<std::string> Column0(sqlite3* db, const std::string& sql, int column) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << sql;
    std::vector<std::string> out;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        if (column >= 0) {
            const auto* text = sqlite3_column_text(stmt, column);
            out.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
            continue;
        }
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* text = sqlite3_column_text(stmt, i);
            row += std::string(sqlite3_column_name(stmt, i)) + "=" + (text ? reinterpret_cast<const char*>(text) : "NULL") + ";";
        }
        out.push_back(row);
    }
    // sqlite3_finalize accepts a null statement, so this also runs after a failed prepare.
    sqlite3_finalize(stmt);
    return out;
}

// Source tables with the rows an outer join must keep: holder H3 with no card, card C2 whose
// holder H9 has no row, card C3 with no holder, two cards of H1, and an access event whose holder
// matches no HolderData row. Entry 0 is the HolderData definition, which one pass of the first
// test replaces.
const char* const kOldTables[] = {
    "CREATE TABLE HolderData (HolderNo VARCHAR(20) PRIMARY KEY, JobTitle VARCHAR(20))",
    "CREATE TABLE CardData (CardNo VARCHAR(20) PRIMARY KEY, CardID VARCHAR(20), GetCardHolder VARCHAR(20))",
    "CREATE TABLE IOData (IODate DATETIME, IOTime VARCHAR(8), IOGateNo VARCHAR(10), HolderNo VARCHAR(20), "
    "CardNo VARCHAR(20))",
    "INSERT INTO HolderData VALUES ('H1', 'J1'), ('H2', 'J2'), ('H3', NULL)",
    "INSERT INTO CardData VALUES ('C1', '11', 'H1'), ('C2', '22', 'H9'), ('C3', '33', NULL), ('C4', '44', 'H1')",
    "INSERT INTO IOData VALUES ('2024-01-02', '08:00:00', '1-1', 'H2', 'C1'), "
    "('2024-01-02', '08:01:00', '1-2', '?\?\?\?', 'C2'), ('2024-01-03', '09:00:00', '2-1', 'H1', 'C4')",
};

TEST(SqliteDialect, RightJoinsRunAsLeftJoinsWithTheSameRowsAndAnIndexLookup) {
    SqliteFiles files;
    const std::vector<std::string> setup(std::begin(kOldTables), std::end(kOldTables));
    // Two passes: with the empty entry HolderData loses its primary key and gets a NOCASE column,
    // so no index on it exists; with the other it keeps the key and IOData gains an index on
    // HolderNo. Each pass must still show a search of HolderData per row.
    for (const char* index : {"", "CREATE INDEX IOHolder ON IOData (HolderNo)"}) {
        SCOPED_TRACE(index);
        std::vector<std::string> statements = setup;
        // The Jet backend's in-memory tables have no index: SQLite then builds one for the statement.
        if (*index == 0) statements[0] = "CREATE TABLE HolderData (HolderNo VARCHAR(20) COLLATE NOCASE, JobTitle VARCHAR(20))";
        else statements.push_back(index);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(files.MakeFile(statements).c_str(), &db), SQLITE_OK);
        // ordered marks a statement whose row order is fixed; the others are compared after
        // sorting both results, since the rewrite may return the same rows in another order.
        struct Case {
            std::string sql;
            const char* inner;   // the table looked up per row
            bool ordered;
        } cases[] = {
            {CardSourceStatement(true), "HolderData", true},
            {CardSourceStatement(false), "HolderData", true},
            {" SELECT IOData.*,HolderData.HolderNo AS JobTitle                              "
             "   FROM HolderData RIGHT JOIN IOData ON HolderData.HolderNo = IOData.HolderNo ",
             "HolderData", false},
            {"SELECT * FROM HolderData H RIGHT OUTER JOIN CardData AS C ON H.HolderNo = C.GetCardHolder ORDER BY 3",
             "HolderData", true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sql);
            // A handled RIGHT JOIN gives exactly one rewritten statement, and it must read LEFT
            // JOIN.
            const std::vector<std::string> translated = db::TranslateStatement(c.sql);
            ASSERT_EQ(translated.size(), 1u);
            EXPECT_NE(translated[0].find("LEFT JOIN"), std::string::npos) << translated[0];
            // The original statement runs unchanged too, so the rewrite is checked against the
            // rows and column names SQLite itself gives for the RIGHT JOIN.
            auto before = Column0(db, c.sql, -1), after = Column0(db, translated[0], -1);
            if (!c.ordered) {
                std::sort(before.begin(), before.end());
                std::sort(after.begin(), after.end());
            }
            EXPECT_EQ(after, before);
            // A failed prepare gives an empty list on both sides, which would compare equal; every
            // case here returns at least three rows.
            EXPECT_GE(after.size(), 3u);
            // Each plan line: its parent's id (column 1) and its text (column 3).
            const std::vector<std::string> plan = Column0(db, "EXPLAIN QUERY PLAN " + translated[0], 3);
            bool searched = false;
            for (const std::string& line : plan) {
                EXPECT_EQ(line.find(std::string("SCAN ") + c.inner), std::string::npos) << line;
                // The last case names HolderData by its alias, so its plan line reads SEARCH H.
                if (line.find(std::string("SEARCH ") + c.inner) != std::string::npos ||
                    line.find("SEARCH H ") != std::string::npos)
                    searched = true;
            }
            EXPECT_TRUE(searched);
        }
        sqlite3_close(db);
    }
}

TEST(SqliteDialect, OtherSelectsAreLeftAsTheyAre) {
    const char* const kept[] = {
        "SELECT * FROM HolderData LEFT JOIN CardData ON HolderData.HolderNo = CardData.GetCardHolder",
        "SELECT * FROM A RIGHT JOIN B ON A.x = B.x RIGHT JOIN C ON B.y = C.y",
        "SELECT * FROM A RIGHT JOIN B ON A.x = B.x, C",
        "SELECT 'FROM A RIGHT JOIN B ON a' FROM T",
        "SELECT * FROM A RIGHT JOIN B USING (x)",
        "SELECT * FROM T WHERE Name = 'RIGHT'",
    };
    // An empty result means the statement stays as it is: here a LEFT JOIN, two RIGHT JOINs, a
    // join followed by a comma table, the words inside a string literal, a USING clause and RIGHT
    // as a value.
    for (const char* sql : kept) EXPECT_TRUE(db::TranslateStatement(sql).empty()) << sql;
}

// The access log is counted without looking each event's holder up: its
// holders are unique, so the join cannot add rows and SQLite leaves it out.
TEST(SqliteDialect, TheAccessLogIsCountedWithoutItsHolderLookup) {
    SqliteFiles files;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(files.MakeFile({std::begin(kOldTables), std::end(kOldTables)}).c_str(), &db), SQLITE_OK);
    // The same access-log statement as in the first test.
    const std::vector<std::string> translated = db::TranslateStatement(
        " SELECT IOData.*,HolderData.HolderNo AS JobTitle FROM HolderData RIGHT JOIN IOData ON "
        "HolderData.HolderNo = IOData.HolderNo ");
    ASSERT_EQ(translated.size(), 1u);
    // CountingForm gives a statement with the same number of rows, or an empty string where the
    // statement must be counted as it stands.
    const std::string counting = db::CountingForm(translated[0]);
    ASSERT_FALSE(counting.empty());
    // Three rows, one per IOData event, the event whose holder has no row included.
    EXPECT_EQ(Column0(db, "SELECT COUNT(*) FROM (" + counting + ")", 0), std::vector<std::string>{"3"});
    for (const std::string& line : Column0(db, "EXPLAIN QUERY PLAN SELECT COUNT(*) FROM (" + counting + ")", 3))
        EXPECT_EQ(line.find("HolderData"), std::string::npos) << line;
    sqlite3_close(db);

    // Where the list or a clause decides the number of rows, the statement is counted as it stands.
    const char* const asTheyStand[] = {
        "SELECT DISTINCT HolderNo FROM IOData",
        "SELECT COUNT(*) FROM IOData",
        "SELECT HolderNo FROM IOData GROUP BY HolderNo",
        "SELECT * FROM IOData ORDER BY CardNo",
        "SELECT * FROM IOData LIMIT 2",
        "SELECT HolderNo FROM IOData UNION SELECT HolderNo FROM HolderData",
        "DELETE FROM IOData",
    };
    // Each of these has DISTINCT, an aggregate, GROUP BY, ORDER BY, LIMIT or UNION, or is no
    // SELECT at all, and each must get an empty counting form.
    for (const char* sql : asTheyStand) EXPECT_EQ(db::CountingForm(sql), "") << sql;
}

}  // namespace
