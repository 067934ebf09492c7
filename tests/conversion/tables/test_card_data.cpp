// Cards: the 16-character identifier, the link to the holder under both key
// options, an existing card's other fields kept.
#include "conversion/tables/CardData.h"
#include "tests/conversion/tables/ConverterFixture.h"

namespace {

// CardIdentifier keeps the last 16 characters and pads on the left with zeros: "12345" gets eleven
// zeros, and the 20 characters of "ABCD1234567890123456" lose "ABCD"; the three-byte sequence
// counts as one character, so its two-character string gets fourteen zeros.
TEST(CardIdentifier, IsSixteenCharactersFilledWithZeros) {
    const std::pair<const char*, const char*> cases[] = {
        {"12345", "0000000000012345"},
        {"", "0000000000000000"},
        {"1234567890123456", "1234567890123456"},
        {"ABCD1234567890123456", "1234567890123456"},
        {"\xE5\x8D\xA1" "1", "00000000000000\xE5\x8D\xA1" "1"},   // a character is never split
    };
    for (const auto& [id, stored] : cases) EXPECT_EQ(CardIdentifier(id), stored) << id;
}

// Three pieces, each padded with blanks to 87 characters; only the select list differs, taking the
// holder number or the job title under the alias JobTitle, and the FROM piece is 86 characters
// plus one blank.
TEST(CardSourceStatement, PadsEachPieceTo87Characters) {
    for (bool byHolderNo : {true, false}) {
        const std::string sql = CardSourceStatement(byHolderNo);
        ASSERT_EQ(sql.size(), 3u * 87);
        // find_last_not_of(' ') + 1 is the length without the padding, and only that length is
        // compared with the expected text's.
        EXPECT_EQ(sql.substr(0, 87).find_last_not_of(' ') + 1,
                  std::string(byHolderNo ? " SELECT CardData.*,HolderData.HolderNo AS JobTitle"
                                         : " SELECT CardData.*,HolderData.JobTitle AS JobTitle")
                      .size());
        EXPECT_EQ(sql.substr(87, 87),
                  "   FROM HolderData RIGHT JOIN CardData ON HolderData.HolderNo = "
                  "CardData.GetCardHolder" +
                      std::string(1, ' '));
        EXPECT_EQ(sql.substr(174).find_last_not_of(' ') + 1,
                  std::string("  ORDER BY CardData.CardNo").size());
    }
}

// Old holders 1 (job title T1) and 2 (no job title); cards of holder 1, of
// holder 2, of a holder that the old database lacks, and one with blanks
// around its number.
const char* const kOld =
    "INSERT INTO HolderData VALUES ('1', 'T1', 'Ann', '', '', '', '');"
    "INSERT INTO HolderData VALUES ('2', '', 'Bob', '', '', '', '');"
    "INSERT INTO CardData VALUES ('C1', '12345', '1');"
    "INSERT INTO CardData VALUES ('C2', '', '2');"
    "INSERT INTO CardData VALUES ('C3', '98765432109876543210', 'nobody');"
    "INSERT INTO CardData VALUES (' C4 ', ' 7 ', '1');";

// The destination holds both holders under both keys, and card C1 from an
// earlier conversion.
const char* const kNew =
    "INSERT INTO HolderData (HolderNo) VALUES ('1');"
    "INSERT INTO HolderData (HolderNo) VALUES ('2');"
    "INSERT INTO HolderData (HolderNo) VALUES ('T1');"
    "INSERT INTO CardData VALUES ('C1', 'old', 'zz', 0, 5, 1, 1, '2020-01-01', '2030-12-31');";

const char* const kCards =
    "SELECT CardNo, CardID, HolderNo, CardFlag, CardTypeNo, CardStopUse, ExecAPB, "
    "EffectiveDate, ExpireDate FROM CardData ORDER BY CardNo";

struct Case {
    const char* name;
    bool byJobTitle;
    Rows expected;
};

// Gives gtest the case name in failure messages instead of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CardDataTest : public ConverterFixture, public ::testing::WithParamInterface<Case> {};

// Both queries are closed after the conversion, and Finish closes the connections so the writes
// are on disk before Select reads the new file.
TEST_P(CardDataTest, LinksCardsToConvertedHolders) {
    Connect(kOld, kNew);
    ByJobTitle(GetParam().byJobTitle);
    window->ConvertCardData();
    EXPECT_FALSE(window->adqCard.Active());
    EXPECT_FALSE(window->adqHolder.Active());
    Finish();
    EXPECT_EQ(Select(kCards), GetParam().expected);
}

// C1 keeps the card type, stop, APB and dates of its earlier row while its ID and holder are
// rewritten; C3's holder is missing, so HolderNo stays empty with flag 0, and its ID keeps the
// last 16 digits; C4's blanks are dropped from number and ID. By job title, C2's holder has an
// empty title, so it links to no holder and gets flag 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardDataTest,
    ::testing::Values(
        Case{"ByHolderNo",
             false,
             {
                 {"C1", "0000000000012345", "1", "1", "5", "1", "1", "2020-01-01", "2030-12-31"},
                 {"C2", "0000000000000000", "2", "1", "0", "0", "0", "", ""},
                 {"C3", "5432109876543210", "", "0", "0", "0", "0", "", ""},
                 {"C4", "0000000000000007", "1", "1", "0", "0", "0", "", ""},
             }},
        Case{"ByJobTitle",
             true,
             {
                 {"C1", "0000000000012345", "T1", "1", "5", "1", "1", "2020-01-01", "2030-12-31"},
                 {"C2", "0000000000000000", "", "0", "0", "0", "0", "", ""},
                 {"C3", "5432109876543210", "", "0", "0", "0", "0", "", ""},
                 {"C4", "0000000000000007", "T1", "1", "0", "0", "0", "", ""},
             }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
