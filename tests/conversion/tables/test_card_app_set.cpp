// Card application sets: one row per converted card and device of the device
// gate's set, the number from the holder's string; rows only added, never
// changed; the card number normalised through a 64-bit integer.
#include "conversion/tables/CardAppSet.h"
#include "tests/conversion/tables/ConverterFixture.h"
#include "tests/conversion/tables/SqlServerStandIn.h"

namespace {

TEST(CardAppSetNumbers, CardNumberThroughA64BitIntegerAndFifteenDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"007", "7"},
        {"12345", "12345"},
        {"  12", "12"},
        {"+5", "5"},
        {"-42", "-42"},
        {"", "0"},
        {"12 ", "0"},           // blanks after the digits
        {"A12", "0"},
        {"1.5", "0"},
        {"999999999999999", "999999999999999"},   // 15 digits stay as they are
        {"1000000000000000", "1E15"},
        {"1234567890123456", "1.23456789012346E15"},
        {"1234567890123445", "1.23456789012345E15"},   // half rounds away from zero
        {"9999999999999999", "1E16"},
        {"9223372036854775807", "9.22337203685478E18"},
        {"-9223372036854775808", "-9.22337203685478E18"},
        {"9223372036854775808", "0"},   // beyond the 64-bit range
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(NormalisedCardNumber(text), number) << text;
}

TEST(CardAppSetNumbers, TwoCharactersPerDeviceFromTheHolderString) {
    struct Case {
        const char* appSets;
        long long deviceNo;
        const char* number;
    };
    for (const Case& c : {Case{"0102", 1, "1"}, Case{"0102", 2, "2"}, Case{"0102", 3, "0"},
                          Case{"0102", 0, "1"}, Case{"0102", -7, "1"}, Case{"0107", 2, "7"},
                          Case{"010", 2, "0"}, Case{"01A2", 2, "0"}, Case{"", 1, "0"},
                          Case{"0102", 1LL << 62, "0"},
                          // Characters, not bytes: the third and fourth are "12".
                          Case{"\xE5\x8D\xA1" "912", 2, "12"}})
        EXPECT_EQ(AppSetNumber(c.appSets, c.deviceNo), c.number) << c.appSets << " " << c.deviceNo;
}

TEST(CardAppSetStatements, SourcePiecesAndTheIndexedPerCardQuery) {
    const std::string sql = CardAppSetSourceStatement();
    ASSERT_EQ(sql.size(), 4u * 61);
    EXPECT_EQ(sql.substr(0, 61), " SELECT T2.CardNo,T1.AppSetData" + std::string(30, ' '));
    EXPECT_EQ(sql.substr(61, 61), "   FROM CardData T2,HolderData T1" + std::string(28, ' '));
    EXPECT_EQ(sql.substr(122, 61), "  WHERE ( T1.HolderNo = T2.GetCardHolder                   ) ");
    EXPECT_EQ(sql.substr(183), "  ORDER BY T2.CardNo" + std::string(41, ' '));

    const std::string perCard = CardAppSetStatement("7");
    EXPECT_EQ(perCard, " SELECT * FROM CardAppSet WHERE CardNo = 7 ");
    // Each card's rows are found through an index, not by reading the table.
    fixtures::FixtureFolder folder;
    const std::string path = folder.CreateNew();
    const std::string plan = fixtures::QueryRows(path, "EXPLAIN QUERY PLAN" + perCard).at(0).back();
    EXPECT_NE(plan.find("USING"), std::string::npos) << plan;
    EXPECT_NE(plan.find("INDEX"), std::string::npos) << plan;
}

// Holders with strings "0102", "07" and "A1"; card 007 of the first holder,
// cards 2 and 3 of the others, card 4 of a holder the old database lacks,
// card 5 that the destination lacks, and a card number of 17 digits.
const char* const kOld =
    "INSERT INTO HolderData (HolderNo, AppSetData) VALUES ('H1', '0102');"
    "INSERT INTO HolderData (HolderNo, AppSetData) VALUES ('H2', ' 07 ');"
    "INSERT INTO HolderData (HolderNo, AppSetData) VALUES ('H3', 'A1');"
    "INSERT INTO CardData (CardNo, GetCardHolder) VALUES ('007', 'H1');"
    "INSERT INTO CardData (CardNo, GetCardHolder) VALUES ('2', 'H2');"
    "INSERT INTO CardData (CardNo, GetCardHolder) VALUES ('3', 'H3');"
    "INSERT INTO CardData (CardNo, GetCardHolder) VALUES ('4', 'nobody');"
    "INSERT INTO CardData (CardNo, GetCardHolder) VALUES ('5', 'H1');"
    "INSERT INTO CardData (CardNo, GetCardHolder) VALUES ('12345678901234567', 'H1');";

// Devices 0 to 3 pass the gate, 100 does not. Card 7 already has a row with
// another number on device 1, card 2 the very row it would get on device 2.
const char* const kNewRows =
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (2);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (0);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (1);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (3);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (100);"
    "INSERT INTO CardData (CardNo) VALUES ('7');"
    "INSERT INTO CardData (CardNo) VALUES ('2');"
    "INSERT INTO CardData (CardNo) VALUES ('3');"
    "INSERT INTO CardData (CardNo) VALUES ('12345678901234567');"
    "INSERT INTO CardAppSet VALUES ('7', 1, 5);"
    "INSERT INTO CardAppSet VALUES ('2', 2, 0);";

// The same destination with CardNo of integer type in CardData and CardAppSet.
const char* const kIntegerCardNo =
    "DROP TABLE CardData;"
    "CREATE TABLE CardData (CardNo INT PRIMARY KEY, CardID VARCHAR(16), HolderNo VARCHAR(20),"
    " CardFlag SMALLINT, CardTypeNo SMALLINT, CardStopUse SMALLINT, ExecAPB SMALLINT,"
    " EffectiveDate DATETIME, ExpireDate DATETIME);"
    "DROP TABLE CardAppSet;"
    "CREATE TABLE CardAppSet (CardNo INT, DeviceNo INT, AppSetNo INT);"
    "CREATE INDEX CardAppSet_CardNo ON CardAppSet (CardNo);";

const char* const kRows =
    "SELECT CardNo, DeviceNo, AppSetNo FROM CardAppSet ORDER BY CAST(CardNo AS INT), DeviceNo, "
    "AppSetNo";

const Rows kExpected = {
    {"2", "0", "7"}, {"2", "1", "7"}, {"2", "2", "0"}, {"2", "3", "0"},
    {"3", "0", "0"}, {"3", "1", "0"}, {"3", "2", "0"}, {"3", "3", "0"},
    {"7", "0", "1"}, {"7", "1", "1"}, {"7", "1", "5"}, {"7", "2", "2"}, {"7", "3", "0"},
};

class CardAppSetTest : public ConverterFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(CardAppSetTest, AddsOneRowPerCardAndDeviceAndNeverChangesOne) {
    const bool integerCardNo = GetParam();
    Connect(kOld, (integerCardNo ? std::string(kIntegerCardNo) : std::string()) + kNewRows);
    window->ConvertCardAppSet();
    for (db::Query* q : {&window->adqCard, &window->adqDeviceUnit, &window->adqCardAppSet,
                         &window->adqMain})
        EXPECT_FALSE(q->Active());
    EXPECT_EQ(Select(kRows), kExpected);

    // Again: nothing new. Then the first holder's string changes: a row with
    // the new number beside the old one.
    window->ConvertCardAppSet();
    EXPECT_EQ(Select(kRows), kExpected);
    fixtures::ExecSql(oldPath, "UPDATE HolderData SET AppSetData = '0302' WHERE HolderNo = 'H1';");
    window->ConvertCardAppSet();
    Finish();
    Rows changed = kExpected;
    changed.insert(changed.begin() + 9, {"7", "0", "3"});
    changed.insert(changed.begin() + 11, {"7", "1", "3"});
    EXPECT_EQ(Select(kRows), changed);
}

// Each card's rows are read through an index on CardNo: one is made when
// no index of the table starts with CardNo, and none is added beside one.
struct IndexCase {
    const char* indexes;     // the destination's indexes on CardAppSet
    const char* leading;     // indexes starting with CardNo afterwards
    const char* all;         // indexes of the table afterwards
};

class CardAppSetIndexTest : public ConverterFixture, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(CardAppSetIndexTest, MadeOnlyWhereNoneStartsWithTheCardNumber) {
    const IndexCase& c = GetParam();
    Connect(kOld, std::string(kNewRows) + "DROP INDEX CardAppSet_CardNo;" + c.indexes);
    window->ConvertCardAppSet();
    Finish();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM pragma_index_list('CardAppSet') l, pragma_index_info(l.name) i "
                    "WHERE i.seqno = 0 AND i.name = 'CardNo'"),
              c.leading);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM pragma_index_list('CardAppSet')"), c.all);
    EXPECT_EQ(Select(kRows), kExpected);
}

INSTANTIATE_TEST_SUITE_P(Indexes, CardAppSetIndexTest,
                         ::testing::Values(IndexCase{"", "1", "1"},
                                           IndexCase{"CREATE INDEX ByCard ON CardAppSet (cardno, DeviceNo);", "1", "1"},
                                           IndexCase{"CREATE INDEX ByDevice ON CardAppSet (DeviceNo, CardNo);", "1", "2"}));

INSTANTIATE_TEST_SUITE_P(CardNoColumn, CardAppSetTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Integer" : "Text"; });

using CardAppSetPostTest = ConverterFixture;

TEST_F(CardAppSetPostTest, RefusedRowSkipsOnlyThatDevice) {
    Connect("INSERT INTO HolderData (HolderNo, AppSetData) VALUES ('H1', '010203');"
            "INSERT INTO CardData (CardNo, GetCardHolder) VALUES ('1', 'H1');"
            "INSERT INTO CardData (CardNo, GetCardHolder) VALUES ('2', 'H1');",
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (1);"
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (2);"
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (3);"
            "INSERT INTO CardData (CardNo) VALUES ('1');"
            "INSERT INTO CardData (CardNo) VALUES ('2');"
            "DROP TABLE CardAppSet;"
            "CREATE TABLE CardAppSet (CardNo VARCHAR(20), DeviceNo INT CHECK (DeviceNo <> 2),"
            " AppSetNo INT);");
    window->cbxDelete->setChecked(true);
    window->ConvertCardAppSet();
    Finish();
    EXPECT_EQ(Select("SELECT CardNo, DeviceNo, AppSetNo FROM CardAppSet ORDER BY 1, 2"),
              (Rows{{"1", "1", "1"}, {"1", "3", "3"}, {"2", "1", "1"}, {"2", "3", "3"}}));
}

// On SQL Server: the per-card statement compares CardNo with a number as
// written; only the missing row is added.
class CardAppSetSqlServerTest : public sql_server_test::StandInFixture {};

TEST_F(CardAppSetSqlServerTest, SendsThePerCardStatementAsWritten) {
    using sql_server_test::Answer;
    const std::string script = sql_server_test::Script(
        {Answer("FROM DeviceUnit", {{"DeviceNo", "int"}}, {{1}, {2}}),
         Answer("FROM CardData", {{"CardNo", "nvarchar"}}, {{"7"}}),
         Answer("FROM CardAppSet", {{"CardNo", "nvarchar"}, {"DeviceNo", "int"}, {"AppSetNo", "int"}},
                {{"7", 1, 1}}),
         Answer("FROM sys.index_columns", {{"n", "int"}}, {{1}})});
    if (!ConnectToStandIn("INSERT INTO HolderData (HolderNo, AppSetData) VALUES ('H1', '0102');"
                          "INSERT INTO CardData (CardNo, GetCardHolder) VALUES ('007', 'H1');",
                          script))
        GTEST_SKIP() << "FreeTDS ODBC driver (tdsodbc) not installed";
    window->cbxDelete->setChecked(true);
    window->ConvertCardAppSet();

    EXPECT_EQ(Statements(), (std::vector<std::string>{
                                " TRUNCATE TABLE CardAppSet ",
                                " SELECT COUNT(*) FROM sys.index_columns ic JOIN sys.columns c ON c.object_id = "
                                "ic.object_id AND c.column_id = ic.column_id WHERE ic.object_id = "
                                "OBJECT_ID(N'CardAppSet') AND ic.key_ordinal = 1 AND c.name = N'CardNo' ",
                                " SELECT * FROM DeviceUnit WHERE DeviceNo<=99 ",
                                " SELECT * FROM CardData ",
                                " SELECT * FROM CardAppSet WHERE CardNo = 7 "}));
    EXPECT_EQ(Inserts("CardAppSet"), (Rows{{"7", "2", "2"}}));
}

}  // namespace
