// Operator cards: fourteen slot rows that mirror the last gated controller,
// a slot without card or PIN deleted, a slot the source lacks left alone.
#include <map>
#include <string>

#include "tests/conversion/tables/ConverterFixture.h"
#include "tests/conversion/tables/GatedControllers.h"

namespace {

// The column stem of slot 1 to 14.
std::string Stem(int slot) {
    if (slot <= 3) return "MasterCard" + std::to_string(slot);
    if (slot <= 6) return "EngineerCard" + std::to_string(slot - 3);
    return "OperatorCard" + std::to_string(slot - 6);
}

// A CRCardData row: the slots given as {PIN, card ID}; the others empty.
std::string Cards(int controller, const std::map<int, std::pair<std::string, std::string>>& given) {
    std::string columns = "ControllerNo";
    std::string values = std::to_string(controller);
    for (const auto& [slot, pinAndId] : given) {
        columns += ", " + Stem(slot) + "Pin, " + Stem(slot) + "ID";
        values += ", '" + pinAndId.first + "', '" + pinAndId.second + "'";
    }
    return "INSERT INTO CRCardData (" + columns + ") VALUES (" + values + ");";
}

std::string OperatorSource() {
    std::string sql = kControllers;
    sql += Cards(1, {{1, {"1111", "12345"}},
                     {2, {"2222", "98765432109876543210"}},   // the last 16 characters
                     {3, {"3333", "1"}},
                     {4, {"4444", "4"}},
                     {12, {"1212", "12"}},
                     {14, {"1414", "14"}}});
    sql += Cards(2, {{1, {"1010", "7"}},
                     {3, {"", "3"}},                     // no PIN
                     {4, {"   ", "4"}},                  // a PIN of blanks
                     {5, {"5555", "0000"}},              // a card of zeros
                     {6, {"6666", ""}},                  // no card
                     {7, {" 77 ", " 0000000000000077 "}},
                     {12, {"2121", "21"}}});
    std::map<int, std::pair<std::string, std::string>> all;
    for (int slot = 1; slot <= 14; ++slot) all[slot] = {"9", "9"};
    for (int controller : kUngatedControllers) sql += Cards(controller, all);
    return sql;
}

// Slots held before: 1, 3 and 13 of an earlier run, and 15 and 0, which are
// no slots.
const char* const kHeld =
    "INSERT INTO KV480Operator VALUES (0, 'p0', 'c0', 'other');"
    "INSERT INTO KV480Operator VALUES (1, 'p1', 'c1', 'old');"
    "INSERT INTO KV480Operator VALUES (3, 'p3', 'c3', 'old');"
    "INSERT INTO KV480Operator VALUES (13, 'p13', 'c13', 'old');"
    "INSERT INTO KV480Operator VALUES (15, 'p15', 'c15', 'other');";

// A source without the operator cards 5 to 8 (slots 11 to 14).
std::string WithoutLastOperatorCards() {
    std::string sql;
    for (int slot = 11; slot <= 14; ++slot)
        sql += "ALTER TABLE CRCardData DROP COLUMN " + Stem(slot) + "Pin;"
               "ALTER TABLE CRCardData DROP COLUMN " + Stem(slot) + "ID;";
    return sql;
}

struct Case {
    const char* name;
    std::string oldSchemaChange;
    bool emptyFirst;
    Rows expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KV480OperatorTest : public ConverterFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(KV480OperatorTest, SlotRowsMirrorTheLastGatedController) {
    Connect(OperatorSource() + GetParam().oldSchemaChange, std::string(kDevices) + kHeld);
    window->cbxDelete->setChecked(GetParam().emptyFirst);
    window->ConvertKV480Operator();
    EXPECT_FALSE(window->adqKV480Operator.Active());
    Finish();
    EXPECT_EQ(Select("SELECT * FROM KV480Operator ORDER BY OperatorNo"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KV480OperatorTest,
    ::testing::Values(
        Case{"AllSlots",
             "",
             false,
             {{"0", "p0", "c0", "other"},
              {"1", "1010", "0000000000000007", "MasterCard"},
              {"7", "77", "0000000000000077", "OperatorCard"},
              {"12", "2121", "0000000000000021", "OperatorCard"},
              {"15", "p15", "c15", "other"}}},
        Case{"Emptied",
             "",
             true,
             {{"1", "1010", "0000000000000007", "MasterCard"},
              {"7", "77", "0000000000000077", "OperatorCard"},
              {"12", "2121", "0000000000000021", "OperatorCard"}}},
        // Slots 11 to 14 cannot be read: their rows stay as they were.
        Case{"SourceLacksSlots",
             WithoutLastOperatorCards(),
             false,
             {{"0", "p0", "c0", "other"},
              {"1", "1010", "0000000000000007", "MasterCard"},
              {"7", "77", "0000000000000077", "OperatorCard"},
              {"13", "p13", "c13", "old"},
              {"15", "p15", "c15", "other"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// One gated controller: each slot's card text, what makes a slot valid, and a
// slot that the destination refuses, which leaves no row half written.
TEST_F(KV480OperatorTest, CardTextValidityAndARefusedSlot) {
    Connect(std::string(kControllers) + Cards(1, {{1, {"1111", "12345"}},
                                                  {2, {"2222", "98765432109876543210"}},
                                                  {3, {"3333", "1234567890123456"}},
                                                  {7, {"12345678901", "7"}},   // PIN too long
                                                  {8, {"8888", "8"}},
                                                  {4, {"4444", "00000000000000000"}},
                                                  {5, {"5", ""}},
                                                  {6, {"", "6"}}}),
            kDevices);
    window->ConvertKV480Operator();
    Finish();
    const Rows expected = {{"1", "1111", "0000000000012345", "MasterCard"},
                           {"2", "2222", "5432109876543210", "MasterCard"},
                           {"3", "3333", "1234567890123456", "MasterCard"},
                           {"8", "8888", "0000000000000008", "OperatorCard"}};
    EXPECT_EQ(Select("SELECT * FROM KV480Operator ORDER BY OperatorNo"), expected);
}

}  // namespace
