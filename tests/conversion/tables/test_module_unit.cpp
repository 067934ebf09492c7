// Modules: recognised by type (any case) and model, appended with their
// number and place on the map, or updated in place; modules of controllers
// that the filter leaves out are not read.
#include "tests/conversion/tables/ConverterFixture.h"

namespace {

// Controllers 4 (unlinked) and 5 (KV200) are filtered out, so their modules are never read. Of
// controller 1's modules, only IDs 1, 2, 6 and 13 are expected to be recognised: 'C', '' and 'H'
// with '1' are not, and 'A' with '02' differs from 'A' with '01' only by model. ' e ' matches
// after trimming, and 'a' and 'j' match in lower case.
const char* const kOld =
    "INSERT INTO ControllerData (ControllerNo, ControllerType, LinkFlag) VALUES (1, 'KV480X', 1);"
    "INSERT INTO ControllerData (ControllerNo, ControllerType, LinkFlag) VALUES (3, 'KV480Y', 1);"
    "INSERT INTO ControllerData (ControllerNo, ControllerType, LinkFlag) VALUES (4, 'KV480Z', 0);"
    "INSERT INTO ControllerData (ControllerNo, ControllerType, LinkFlag) VALUES (5, 'KV200', 1);"
    "INSERT INTO CRModuleData VALUES (3, 2, 'a', '01');"
    "INSERT INTO CRModuleData VALUES (1, 1, 'A', '01');"
    "INSERT INTO CRModuleData VALUES (1, 2, 'B', '01');"
    "INSERT INTO CRModuleData VALUES (1, 3, 'A', '02');"
    "INSERT INTO CRModuleData VALUES (1, 4, 'C', '01');"
    "INSERT INTO CRModuleData VALUES (1, 5, '', '01');"
    "INSERT INTO CRModuleData VALUES (1, 6, ' e ', '01');"
    "INSERT INTO CRModuleData VALUES (1, 7, 'H', '1');"
    "INSERT INTO CRModuleData VALUES (1, 13, 'j', '01');"
    "INSERT INTO CRModuleData VALUES (4, 1, 'A', '01');"
    "INSERT INTO CRModuleData VALUES (5, 1, 'A', '01');";

// Module 2 of controller 1 from an earlier conversion, placed on map 5; a
// module that the old database lacks.
const char* const kNew =
    "INSERT INTO ModuleUnit VALUES (42, 'OLD', 1, 0, 2, 'S1', 1, 5, 'X', 999, 888, 'old');"
    "INSERT INTO ModuleUnit VALUES (900, 'KEEP', 9, 1, 1, 'S9', 1, 1, '1', 10, 40, 'kept');";

// The brackets make a single-blank serial distinguishable from an empty one.
const char* const kModules =
    "SELECT ModuleNo, ModuleName, DeviceNo, ModuleEnabled, ModuleID, '[' || ModuleSERIAL || ']', "
    "ModuleTypeNo, MapNo, Site, ShowLeft, ShowTop, Description FROM ModuleUnit "
    "ORDER BY DeviceNo, ModuleID";

class ModuleUnitTest : public ConverterFixture {};

TEST_F(ModuleUnitTest, AppendsRecognisedModulesAndUpdatesKnownOnes) {
    Connect(kOld, kNew);
    window->ConvertModuleUnit();
    EXPECT_FALSE(window->adqModuleUnit.Active());
    EXPECT_FALSE(window->adqMain.Active());
    Finish();
    // Appended modules get ModuleNo device × 100 + ID (101, 106, 113, 302), MapNo 1, Site 1, a
    // blank serial and the model name as description. The updated row keeps its map place and
    // description but takes the new name, type and enabled flag.
    EXPECT_EQ(Select(kModules),
              (Rows{
                  {"101", "PQM20", "1", "1", "1", "[ ]", "101", "1", "1", "1290", "160", "PQM20"},
                  // Found: the row counter (second source row), the map place kept.
                  {"2", "GPX-24", "1", "1", "2", "[]", "202", "5", "X", "999", "888", "old"},
                  {"106", "ZNP-3R", "1", "1", "6", "[ ]", "203", "1", "1", "1290", "310", "ZNP-3R"},
                  {"113", "PQM53", "1", "1", "13", "[ ]", "106", "1", "1", "1450", "160", "PQM53"},
                  {"302", "PQM20", "3", "1", "2", "[ ]", "101", "1", "1", "4010", "70", "PQM20"},
                  {"900", "KEEP", "9", "1", "1", "[S9]", "1", "1", "1", "10", "40", "kept"},
              }));
}

// The first run appends into an empty table. The second finds each module by device and ID and
// overwrites ModuleNo with the source row counter, which also counts unrecognised rows: controller
// 1's module 13 is the eighth row read and controller 3's module 2 the ninth.
TEST_F(ModuleUnitTest, EmptiedFirstAndConvertedAgainUpdatesByRowCounter) {
    Connect(kOld, kNew);
    window->cbxDelete->setChecked(true);
    window->ConvertModuleUnit();
    window->cbxDelete->setChecked(false);
    window->ConvertModuleUnit();
    Finish();
    // After the update, each serial is empty rather than blank, and module 2 has its own computed
    // place (top 190, 30 below module 1).
    EXPECT_EQ(Select("SELECT ModuleNo, DeviceNo, ModuleID, '[' || ModuleSERIAL || ']', ShowLeft, "
                     "ShowTop FROM ModuleUnit ORDER BY DeviceNo, ModuleID"),
              (Rows{
                  {"1", "1", "1", "[]", "1290", "160"},
                  {"2", "1", "2", "[]", "1290", "190"},
                  {"6", "1", "6", "[]", "1290", "310"},
                  {"8", "1", "13", "[]", "1450", "160"},
                  {"9", "3", "2", "[]", "4010", "70"},
              }));
}

}  // namespace
