// Holders under both key options: empty keys skipped, a shared job title
// giving one row, untouched fields kept on update, a department the
// destination lacks left empty, an old number that is no whole number
// written with a NULL SequenceNo.
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include <QLabel>

#include "conversion/tables/HolderData.h"
#include "tests/conversion/tables/ConverterFixture.h"

namespace {

// HolderNo, JobTitle, HolderName, DepartmentNo, Password, PhotoFileName, AppSetData;
// read in HolderNo order: '', ' 4 ', '1', '2', 'A5'.
const char* const kOld =
    "INSERT INTO HolderData VALUES ('1', 'T1', 'Ann', '10', 'p1', '', '');"
    "INSERT INTO HolderData VALUES ('2', 'T1', 'Bob', '99', 'p2', '', '');"
    "INSERT INTO HolderData VALUES ('', 'T3', 'Cy', '10', 'p3', '', '');"
    "INSERT INTO HolderData VALUES (' 4 ', '', ' Dee ', ' 10 ', 'p4', '', '');"
    "INSERT INTO HolderData VALUES ('A5', ' T5 ', 'Eve', '', 'p5', '', '');";

// A department, and holder 1 as an earlier conversion left it, with fields
// that the converter does not write.
const char* const kNew =
    "INSERT INTO DepartmentData VALUES ('10', 'Ten', '');"
    "INSERT INTO HolderData (HolderNo, HolderName, ShowText, Birthday, DepartmentNo, TitleNo, "
    "TypeNo, Enabled, PIN, PunchCard, Email, SequenceNo) VALUES ('1', 'Old', 'Old', "
    "'1980-01-02', '', 'X', 'Y', 0, 'old', 0, 'ann@example.org', 100);";

const char* const kHolders =
    "SELECT HolderNo, HolderName, ShowText, DepartmentNo, PunchCard, SequenceNo, PIN, "
    "Birthday, TitleNo, TypeNo, Enabled, Email FROM HolderData ORDER BY HolderNo";

struct Case {
    const char* name;
    bool byJobTitle;
    Rows expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HolderDataTest : public ConverterFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(HolderDataTest, ConvertsUnderKeyOption) {
    Connect(kOld, kNew);
    ByJobTitle(GetParam().byJobTitle);
    window->ConvertHolderData();
    EXPECT_FALSE(window->adqHolder.Active());
    EXPECT_FALSE(window->adqDepartment.Active());
    EXPECT_TRUE(window->imgPhoto->pixmap().isNull());
    Finish();
    EXPECT_EQ(Select(kHolders), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HolderDataTest,
    ::testing::Values(
        Case{"ByHolderNo",
             false,
             {
                 // updated: written fields replaced, the others kept
                 {"1", "Ann", "Ann", "10", "1", "1", "p1", "1980-01-02", "X", "Y", "0",
                  "ann@example.org"},
                 {"2", "Bob", "Bob", "", "1", "2", "p2", "", "", "", "1", ""},
                 {"4", "Dee", "Dee", "10", "1", "4", "p4", "", "", "", "1", ""},
                 {"A5", "Eve", "Eve", "", "1", "", "p5", "", "", "", "1", ""},
             }},
        Case{"ByJobTitle",
             true,
             {
                 // holder 1 is no job title: left as it was
                 {"1", "Old", "Old", "", "0", "100", "old", "1980-01-02", "X", "Y", "0",
                  "ann@example.org"},
                 // Bob (HolderNo 2) came after Ann and overwrote her row
                 {"T1", "Bob", "Bob", "", "1", "2", "p2", "", "", "", "1", ""},
                 {"T3", "Cy", "Cy", "10", "1", "", "p3", "", "", "", "1", ""},
                 {"T5", "Eve", "Eve", "", "1", "", "p5", "", "", "", "1", ""},
             }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HolderDataTest, EmptyingFirstLeavesOnlyConvertedFields) {
    // The earlier row of holder 1 is gone with its birthday; the departments
    // are still found.
    Connect(kOld, kNew);
    window->cbxDelete->setChecked(true);
    window->ConvertHolderData();
    Finish();
    EXPECT_EQ(Select("SELECT HolderNo, DepartmentNo, Birthday FROM HolderData ORDER BY HolderNo"),
              (Rows{{"1", "10", ""}, {"2", "", ""}, {"4", "10", ""}, {"A5", "", ""}}));
}

TEST_F(HolderDataTest, DestinationWithoutDeclaredFieldWritesNothing) {
    const std::string newFile = folder.Create(
        "MARDON.mdb", "CREATE TABLE DepartmentData (DepartmentNo VARCHAR(10), DepartmentName "
                      "VARCHAR(40), Description VARCHAR(40));"
                      "CREATE TABLE HolderData (HolderNo VARCHAR(20), HolderName VARCHAR(40));");
    ConnectFiles(folder.CreateOld(kOld), newFile);
    window->ConvertHolderData();
    EXPECT_FALSE(window->adqHolder.Active());
    Finish();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM HolderData"), "0");
}

// The new schema's HolderData with some columns changed as `from` -> `to`.
std::string HolderSchemaWith(std::initializer_list<std::pair<const char*, const char*>> changes) {
    std::string sql = fixtures::SqlFile("new.sql");
    for (const auto& [from, to] : changes) {
        const auto at = sql.find(from);
        if (at == std::string::npos) throw std::runtime_error(std::string("not in new.sql: ") + from);
        sql.replace(at, std::string(from).size(), to);
    }
    return sql;
}

// Databases of other releases and SQL Server schemas give HolderData other
// integer and text kinds than declared: the holders are converted all the
// same. Only a column of another family keeps the cursor from opening.
TEST_F(HolderDataTest, ColumnsOfAnotherKindOfTheSameFamilyAreWritten) {
    const std::string otherKinds = folder.Create(
        "MARDON.mdb", HolderSchemaWith({{"Enabled SMALLINT DEFAULT 1", "Enabled BIT DEFAULT 1"},
                                        {"PunchCard SMALLINT", "PunchCard INT"},
                                        {"CheckMark SMALLINT", "CheckMark TINYINT"},
                                        {"SequenceNo INT", "SequenceNo BIGINT"},
                                        {"HolderName VARCHAR(40)", "HolderName NVARCHAR(40)"},
                                        {"Description VARCHAR(40)", "Description TEXT"}}));
    ConnectFiles(folder.CreateOld(kOld), otherKinds);
    window->ConvertHolderData();
    Finish();
    EXPECT_EQ(Select("SELECT HolderNo, HolderName, PunchCard, SequenceNo, Enabled FROM HolderData "
                     "ORDER BY HolderNo"),
              (Rows{{"1", "Ann", "1", "1", "1"},
                    {"2", "Bob", "1", "2", "1"},
                    {"4", "Dee", "1", "4", "1"},
                    {"A5", "Eve", "1", "", "1"}}));
}

TEST_F(HolderDataTest, AColumnOfAnotherFamilyWritesNothing) {
    const std::string textDate = folder.Create(
        "MARDON.mdb", HolderSchemaWith({{"Birthday DATETIME", "Birthday VARCHAR(20)"}}));
    ConnectFiles(folder.CreateOld(kOld), textDate);
    window->ConvertHolderData();
    Finish();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM HolderData"), "0");
}

// ShowText is a display copy of the name, narrower than HolderName: a name
// too long for it is cut there, in whole characters, and the holder is
// written. A name too long for HolderName itself still fails its row.
TEST_F(HolderDataTest, ANameLongerThanItsDisplayCopyIsCutThereOnly) {
    const std::string longName = "Alexandra Montgomery-Smith";         // 26 characters
    const std::string chinese = "\xE9\x99\xB3\xE5\xA4\xA7\xE6\x96\x87";   // 3 characters
    const std::string wide = chinese + chinese + chinese + chinese + chinese + chinese;   // 18
    const std::string tooLong(41, 'x');
    Connect("INSERT INTO HolderData VALUES ('1', '', '" + longName + "', '', '', '', '');"
            "INSERT INTO HolderData VALUES ('2', '', '" + wide + "', '', '', '', '');"
            "INSERT INTO HolderData VALUES ('3', '', '" + tooLong + "', '', '', '', '');",
            "");
    window->ConvertHolderData();
    Finish();
    EXPECT_EQ(Select("SELECT HolderNo, HolderName, ShowText FROM HolderData ORDER BY HolderNo"),
              (Rows{{"1", longName, longName.substr(0, 16)},
                    {"2", wide, wide.substr(0, 16 * 3)}}));
}

TEST(SequenceNoText, KeepsWholeNumbersOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"17", "17"},          {"-3", "-3"},         {"007", "007"}, {"", ""},
        {"A5", ""},            {"1.5", ""},          {"12 3", ""},   {"+", ""},
        {"2147483647", "2147483647"}, {"2147483648", ""},
    };
    for (const auto& [old, stored] : cases) EXPECT_EQ(SequenceNoText(old), stored) << old;
}

}  // namespace
