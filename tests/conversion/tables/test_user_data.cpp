// User accounts: updated by login, appended when new, every one a supervisor
// with its password as it was; the destination's other accounts stay.
#include "tests/conversion/tables/ConverterFixture.h"

namespace {

// The source accounts cover several edge cases: a login that differs from a destination one only
// by case, padding that comes out trimmed as ops, a NULL password that reads back empty, and
// doubled quotes stored as single apostrophes.
const char* const kOld =
    "INSERT INTO UserRightsData VALUES ('admin', 'Administrator', 'admin');"
    "INSERT INTO UserRightsData VALUES ('Guard', 'Night guard', '');"
    "INSERT INTO UserRightsData VALUES (' ops ', 'Ops', NULL);"
    "INSERT INTO UserRightsData VALUES ('o''neil', 'O''Neil', 'it''s');";

// Both destination accounts have Supervisor 0, so a 0 in the results marks a row the run left
// alone.
const char* const kNew =
    "INSERT INTO UserData VALUES ('guard', 'Old name', 'old', 0);"
    "INSERT INTO UserData VALUES ('other', 'Other', 'x', 0);";

// The destination's UserID compared without regard to case, as Jet and SQL
// Server compare text.
const char* const kNoCase =
    "DROP TABLE UserData;"
    "CREATE TABLE UserData (UserID VARCHAR(20) COLLATE NOCASE PRIMARY KEY, "
    "UserName VARCHAR(40), UserPassword VARCHAR(20), Supervisor SMALLINT);";

struct Case {
    const char* name;
    bool noCase;
    bool emptyFirst;
    Rows expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UserDataTest : public ConverterFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(UserDataTest, UpdatesAndAppendsByLogin) {
    // With noCase the table is recreated before kNew's rows go in, so those rows land in the
    // NOCASE table.
    Connect(kOld, std::string(GetParam().noCase ? kNoCase : "") + kNew);
    window->cbxDelete->setChecked(GetParam().emptyFirst);
    window->ConvertUserData();
    EXPECT_FALSE(window->adqUserData.Active());
    EXPECT_FALSE(window->adqMain.Active());
    Finish();
    // COLLATE BINARY overrides the column's NOCASE ordering, so Guard sorts before admin and guard
    // in every case.
    EXPECT_EQ(Select("SELECT UserID, UserName, UserPassword, Supervisor FROM UserData "
                     "ORDER BY UserID COLLATE BINARY"),
              GetParam().expected);
}

// CaseCounts keeps guard and adds Guard beside it. CaseIgnored matches guard to Guard and
// overwrites it with the old account. EmptiedFirst also removes other.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserDataTest,
    ::testing::Values(
        Case{"CaseCounts",
             false,
             false,
             {{"Guard", "Night guard", "", "1"},
              {"admin", "Administrator", "admin", "1"},
              {"guard", "Old name", "old", "0"},
              {"o'neil", "O'Neil", "it's", "1"},
              {"ops", "Ops", "", "1"},
              {"other", "Other", "x", "0"}}},
        Case{"CaseIgnored",
             true,
             false,
             {{"Guard", "Night guard", "", "1"},
              {"admin", "Administrator", "admin", "1"},
              {"o'neil", "O'Neil", "it's", "1"},
              {"ops", "Ops", "", "1"},
              {"other", "Other", "x", "0"}}},
        Case{"EmptiedFirst",
             false,
             true,
             {{"Guard", "Night guard", "", "1"},
              {"admin", "Administrator", "admin", "1"},
              {"o'neil", "O'Neil", "it's", "1"},
              {"ops", "Ops", "", "1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
