// Departments: updated by number, appended when new, the name also as
// Description; the destination's other departments stay unless emptied first.
#include "tests/conversion/tables/ConverterFixture.h"

namespace {

const char* const kOld =
    "INSERT INTO DepartmentData VALUES ('1', 'Sales');"
    "INSERT INTO DepartmentData VALUES ('2', '');"
    // ' 3' and '3' share the text value 3: the later one (in DepartmentNo
    // order) overwrites what the earlier wrote.
    "INSERT INTO DepartmentData VALUES (' 3', 'Alpha');"
    "INSERT INTO DepartmentData VALUES ('3', ' Beta ');";

const char* const kNew =
    "INSERT INTO DepartmentData VALUES ('1', 'Old name', 'Old description');"
    "INSERT INTO DepartmentData VALUES ('9', 'Keep', 'Kept description');";

struct Case {
    const char* name;
    bool emptyFirst;
    Rows expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DepartmentDataTest : public ConverterFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(DepartmentDataTest, UpdatesAndAppendsByNumber) {
    Connect(kOld, kNew);
    window->cbxDelete->setChecked(GetParam().emptyFirst);
    window->ConvertDepartmentData();
    EXPECT_FALSE(window->adqDepartment.Active());
    EXPECT_FALSE(window->adqMain.Active());
    Finish();
    EXPECT_EQ(Select("SELECT DepartmentNo, DepartmentName, Description FROM DepartmentData "
                   "ORDER BY DepartmentNo"),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DepartmentDataTest,
    ::testing::Values(
        Case{"Kept",
             false,
             {{"1", "Sales", "Sales"}, {"2", "", ""}, {"3", "Beta", "Beta"}, {"9", "Keep", "Kept description"}}},
        Case{"EmptiedFirst",
             true,
             {{"1", "Sales", "Sales"}, {"2", "", ""}, {"3", "Beta", "Beta"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
