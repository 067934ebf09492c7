// The holder clean-up after a run: default department, title and type rows
// where a table is empty, the first key (in the table's own order) for every
// holder without one, today for missing birthdays and start dates.
#include "db/access/Variant.h"
#include "tests/conversion/tables/ConverterFixture.h"

namespace {

const char* const kHolders =
    "INSERT INTO HolderData (HolderNo, DepartmentNo, TitleNo, TypeNo, Birthday, StartDate) "
    "VALUES ('a', NULL, '', NULL, NULL, NULL);"
    "INSERT INTO HolderData (HolderNo, DepartmentNo, TitleNo, TypeNo, Birthday, StartDate) "
    "VALUES ('b', '77', 'T', 'Y', '1980-05-06', '2001-02-03');";

const char* const kResult =
    "SELECT HolderNo, DepartmentNo, TitleNo, TypeNo, Birthday, StartDate FROM HolderData "
    "ORDER BY HolderNo";

struct Case {
    const char* name;
    std::string newRows;   // after the schema: lookup rows and statements of the case
    Rows holders;          // "today" stands for today's date
    Rows lookups;          // every row of the three lookup tables that exist
};

std::string Today() { return db::DateTime::Today().ToIso(); }

Rows WithToday(Rows rows) {
    for (auto& row : rows)
        for (auto& value : row)
            if (value == "today") value = Today();
    return rows;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HolderDefaultsTest : public ConverterFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(HolderDefaultsTest, FillsWhatHoldersLack) {
    Connect("", GetParam().newRows + kHolders);
    window->FixHolderDefaults();
    window->FixHolderDefaults();   // a second run changes nothing more
    EXPECT_FALSE(window->adqChk.Active());
    Finish();
    EXPECT_EQ(Select(kResult), WithToday(GetParam().holders));
    Rows lookups;
    for (const char* table : {"DepartmentData", "OccupationTitle", "OccupationType"}) {
        if (Value(std::string("SELECT COUNT(*) FROM sqlite_master WHERE name = '") + table + "'") == "0")
            continue;
        for (auto row : Select(std::string("SELECT * FROM ") + table + " ORDER BY 1")) {
            row.insert(row.begin(), table);
            lookups.push_back(row);
        }
    }
    EXPECT_EQ(lookups, GetParam().lookups);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HolderDefaultsTest,
    ::testing::Values(
        Case{"EmptyTablesGetDefaultRows",
             "",
             {{"a", "1", "1", "1", "today", "today"},
              {"b", "77", "T", "Y", "1980-05-06", "2001-02-03"}},
             {{"DepartmentData", "1", "DepartmentName #1", ""},
              {"OccupationTitle", "1", "OccupationTitleName #1", ""},
              {"OccupationType", "1", "OccupationTypeName #1", ""}}},
        Case{"FirstKeyInTextOrder",
             "INSERT INTO DepartmentData VALUES ('2', 'Two', '');"
             "INSERT INTO DepartmentData VALUES ('10', 'Ten', '');"
             "INSERT INTO OccupationTitle VALUES ('B', 'Bee', '');"
             "INSERT INTO OccupationType VALUES ('Z', 'Zed', '');",
             {{"a", "10", "B", "Z", "today", "today"},
              {"b", "77", "T", "Y", "1980-05-06", "2001-02-03"}},
             {{"DepartmentData", "10", "Ten", ""},
              {"DepartmentData", "2", "Two", ""},
              {"OccupationTitle", "B", "Bee", ""},
              {"OccupationType", "Z", "Zed", ""}}},
        Case{"MissingTitleTableSkipsOnlyItsStep",
             "DROP TABLE OccupationTitle;",
             {{"a", "1", "", "1", "today", "today"},
              {"b", "77", "T", "Y", "1980-05-06", "2001-02-03"}},
             {{"DepartmentData", "1", "DepartmentName #1", ""},
              {"OccupationType", "1", "OccupationTypeName #1", ""}}},
        Case{"KeyWithQuoteStaysOneLiteral",
             "INSERT INTO DepartmentData VALUES ('O''Brien', 'Irish', '');"
             "INSERT INTO OccupationTitle VALUES ('x'' OR ''1''=''1', 'Sly', '');"
             "INSERT INTO OccupationType VALUES ('1', 'One', '');",
             {{"a", "O'Brien", "x' OR '1'='1", "1", "today", "today"},
              {"b", "77", "T", "Y", "1980-05-06", "2001-02-03"}},
             {{"DepartmentData", "O'Brien", "Irish", ""},
              {"OccupationTitle", "x' OR '1'='1", "Sly", ""},
              {"OccupationType", "1", "One", ""}}},
        Case{"TableWithoutRowIdsIsUpdatedWhole",
             "DROP TABLE HolderData;"
             "CREATE TABLE HolderData (HolderNo VARCHAR(20) PRIMARY KEY, DepartmentNo VARCHAR(10), "
             "TitleNo VARCHAR(10), TypeNo VARCHAR(10), Birthday DATETIME, StartDate DATETIME) WITHOUT ROWID;",
             {{"a", "1", "1", "1", "today", "today"},
              {"b", "77", "T", "Y", "1980-05-06", "2001-02-03"}},
             {{"DepartmentData", "1", "DepartmentName #1", ""},
              {"OccupationTitle", "1", "OccupationTitleName #1", ""},
              {"OccupationType", "1", "OccupationTypeName #1", ""}}},
        Case{"RefusedDefaultRowLeavesEmptyText",
             // without a TypeName column the default row is refused
             "DROP TABLE OccupationType;"
             "CREATE TABLE OccupationType (TypeNo VARCHAR(10), Description VARCHAR(40));",
             {{"a", "1", "1", "", "today", "today"},
              {"b", "77", "T", "Y", "1980-05-06", "2001-02-03"}},
             {{"DepartmentData", "1", "DepartmentName #1", ""},
              {"OccupationTitle", "1", "OccupationTitleName #1", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Forty holders with photos, under row ids with gaps and at both ends of the
// range: every one gets its defaults, and no photo changes.
const char* const kManyHolders =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
    "INSERT INTO HolderData (rowid, HolderNo, Photo) SELECT "
    "CASE WHEN i = 1 THEN -9223372036854775808 WHEN i = 40 THEN 9223372036854775807 "
    "WHEN i <= 20 THEN i ELSE 100000 + 7 * i END, 'h' || i, zeroblob(3000 + i) FROM n;";

TEST_F(ConverterFixture, HolderDefaultsReachEveryRowAndKeepPhotos) {
    Connect("", kManyHolders);
    window->FixHolderDefaults();
    Finish();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM HolderData WHERE DepartmentNo = '1' AND TitleNo = '1' AND "
                    "TypeNo = '1' AND Birthday IS NOT NULL AND StartDate IS NOT NULL"),
              "40");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM HolderData WHERE Photo = zeroblob(3000 + substr(HolderNo, 2))"),
              "40");
}

// An update the table cannot take fails once, is logged once, and leaves the
// others to every row.
TEST_F(ConverterFixture, HolderDefaultsGiveUpAFailingUpdateOnce) {
    Connect("", "ALTER TABLE HolderData DROP COLUMN StartDate;" + std::string(kManyHolders));
    ::testing::internal::CaptureStderr();
    window->FixHolderDefaults();
    const std::string log = ::testing::internal::GetCapturedStderr();
    Finish();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM HolderData WHERE DepartmentNo = '1' AND Birthday IS NOT NULL"), "40");
    size_t failures = 0;
    for (size_t at = log.find("no such column"); at != std::string::npos; at = log.find("no such column", at + 1))
        ++failures;
    EXPECT_EQ(failures, 1u) << log;
}

}  // namespace
