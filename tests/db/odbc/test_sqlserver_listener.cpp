// What SQL Server does that other databases do not, through the real FreeTDS
// driver against the scripted TDS listener: statements that wait too long,
// comparisons by collation, trigger results, date types, code pages and the
// integer and time types.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "db/access/Connection.h"
#include "db/access/Query.h"
#include "db/odbc/OdbcBackend.h"
#include "tests/db/odbc/OdbcTestDrivers.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TdsListener.h"

namespace {

using tds_test::TdsListener;

// A rule answering what the catalogue says of a table's columns; `columns`
// is a JSON list of [name, type, collation, code page] rows, the database's
// code page follows each.
std::string DeclarationsRule(const std::string& rows) {
    return R"({"match": "sys\\.columns", "reply": [{"rows": {"columns": [
        {"name": "name", "type": "nvarchar", "size": 128}, {"name": "t", "type": "nvarchar", "size": 128},
        {"name": "c", "type": "nvarchar", "size": 128}, {"name": "cp", "type": "int"},
        {"name": "dbcp", "type": "int"}], "rows": )" +
           rows + "}}]}";
}

// A rule answering the driver's primary-key call for `table` with `column`.
std::string KeyRule(const std::string& table, const std::string& column) {
    return R"({"match": "^sp_pkeys .*@table_name=)" + table + R"~(( |$)", "reply": [{"rows": {"columns": [
        {"name": "TABLE_QUALIFIER", "type": "nvarchar", "size": 128}, {"name": "TABLE_OWNER", "type": "nvarchar", "size": 128},
        {"name": "TABLE_NAME", "type": "nvarchar", "size": 128}, {"name": "COLUMN_NAME", "type": "nvarchar", "size": 128},
        {"name": "KEY_SEQ", "type": "smallint"}, {"name": "PK_NAME", "type": "nvarchar", "size": 128}],
        "rows": [["MARDON", "dbo", ")~" + table + R"(", ")" + column + R"(", 1, "PK"]]}}]})";
}

// The answer to a change: `before` (a trigger's results), then the row that
// tells the statement's identity (inserts) and count, then `after` (the row
// read back in the same batch).
std::string ChangeRule(const std::string& match, const std::string& before, bool insert, int identity = 0,
                       const std::string& after = {}) {
    std::string tail = insert ? R"({"rows": {"columns": [{"name": "", "type": "bigint"},
                                   {"name": "", "type": "bigint"}], "rows": [[)" +
                                    std::to_string(identity) + ", 1]]}}"
                              : R"({"rows": {"columns": [{"name": "", "type": "bigint"}], "rows": [[1]]}})";
    return R"({"match": ")" + match + R"(", "reply": [)" + before + R"({"count": 1}, )" + tail +
           (after.empty() ? "" : ", " + after) + "]}";
}

std::string Script(const std::vector<std::string>& rules, const std::string& collation = "SQL_Latin1_General_CP1_CI_AS") {
    std::string list;
    for (const auto& rule : rules) list += (list.empty() ? "" : ",") + rule;
    return R"({"database": "MARDON", "collation": ")" + collation + R"(", "rules": [)" + list + "]}";
}

class SqlServerListener : public ::testing::Test {
protected:
    void SetUp() override {
        if (odbc_test::FreeTdsLibrary().empty()) GTEST_SKIP() << "FreeTDS ODBC driver (tdsodbc) not installed";
    }
    // Starts the listener on `script` and connects to it.
    void Start(const std::string& script, const std::string& extra = {}) {
        query.Close();
        connection.Close();
        server = std::make_unique<TdsListener>(script);
        connection.ConnectionString = server->OledbString(extra);
        connection.RequireWritable = true;
        connection.Open();
        query.SetConnection(&connection);
    }
    void Open(const std::string& sql) { fixtures::Reopen(query, sql); }
    // The parameters of the last request whose text contains `part`.
    QJsonArray ParamsOf(const std::string& part) const {
        return server->LastRequestWith(part).value("params").toArray();
    }
    // The type and value (text) of parameter `index` after the statement and its declaration.
    std::pair<std::string, std::string> Param(const QJsonArray& params, int index) const {
        const QJsonObject p = params.at(index + 2).toObject();
        const QJsonValue v = p.value("value");
        const QString text = v.isObject() ? v.toObject().value("text").toString()
                                          : v.isString() ? v.toString() : QString::number(v.toDouble(), 'f', 0);
        return {p.value("type").toString().toStdString(), text.toStdString()};
    }

    std::unique_ptr<TdsListener> server;
    db::Connection connection;
    db::Query query;
};

TEST_F(SqlServerListener, AStatementThatWaitsTooLongFailsAndTheConnectionGoesOn) {
    Start(Script({R"({"match": "TRUNCATE TABLE CardData", "reply": [{"delay": 20}, {"done": true}]})",
                  R"({"match": "SELECT 1", "reply": [{"rows": {"columns": [{"name": "n", "type": "int"}], "rows": [[1]]}}]})"}),
          "Command Timeout=1");
    try {
        connection.backend().Execute(" TRUNCATE TABLE CardData ", {});
        ADD_FAILURE() << "no time-out";
    } catch (const db::DbError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("TRUNCATE TABLE CardData"), std::string::npos) << m;
        EXPECT_NE(m.find("within 1 s"), std::string::npos) << m;
        EXPECT_NE(m.find("Timeout expired"), std::string::npos) << m;
    }
    const auto requests = server->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().value("kind").toString(), "attention");   // the driver cancelled it
    EXPECT_EQ(connection.backend().Select("SELECT 1", {}).rows.at(0).at(0).asInt(), 1);
}

TEST_F(SqlServerListener, LocateComparesAsTheColumnsCollation) {
    Start(Script({DeclarationsRule(R"([["HolderNo", "char", "Latin1_General_CI_AS", 1252, 1252],
                                      ["Name", "nvarchar", "Latin1_General_CI_AS", 1252, 1252],
                                      ["Code", "varchar", "Latin1_General_CS_AS", 1252, 1252]])"),
                  R"({"match": "SELECT \\* FROM HolderData", "reply": [{"rows": {"columns": [
                      {"name": "HolderNo", "type": "char", "size": 10, "collation": "Latin1_General_CI_AS"},
                      {"name": "Name", "type": "nvarchar", "size": 20, "collation": "Latin1_General_CI_AS"},
                      {"name": "Code", "type": "varchar", "size": 10, "collation": "Latin1_General_CS_AS"}],
                      "rows": [["1", "ÉMILE", "A1"], ["2", "Zoë", "a1"], ["3", "x", "b "]]}}]})"}));
    Open(" SELECT * FROM HolderData ");
    EXPECT_EQ(query.FieldByName("HolderNo").AsString(), "1         ");   // as the server returns it
    const struct {
        const char* field;
        const char* value;
        int row;   // -1: not found
    } cases[] = {
        {"HolderNo", "1", 0},     // CHAR padding ignored
        {"HolderNo", "2 ", 1},
        {"Name", "émile", 0},     // case-insensitive, beyond ASCII
        {"Name", "ZOË", 1},
        {"Name", "Zoe", -1},      // accents still count
        {"Code", "a1", 1},        // case-sensitive collation keeps A1 and a1 apart
        {"Code", "A1", 0},
        {"Code", "B", -1},
        {"Code", "b", 2},         // trailing blanks ignored on VARCHAR too
    };
    for (const auto& c : cases) {
        const bool found = query.Locate(c.field, {c.value});
        EXPECT_EQ(found, c.row >= 0) << c.field << " = " << c.value;
        if (found && c.row >= 0) {
            EXPECT_EQ(query.RecNo(), c.row) << c.field << " = " << c.value;
        }
    }
}

// A posted row is read back in the request that writes it, past what a
// trigger returns; the local copy then holds what the server stored.
TEST_F(SqlServerListener, TriggerResultsAreNotTakenForTheStatementsOwn) {
    const std::string trigger = R"({"rows": {"columns": [{"name": "AuditNo", "type": "int"}], "rows": [[0]]}, "inproc": true}, )";
    const std::string columns = R"([{"name": "Id", "type": "int", "identity": true}, {"name": "Name", "type": "nvarchar", "size": 20}])";
    auto stored = [&](const std::string& rows) { return R"({"rows": {"columns": )" + columns + R"(, "rows": )" + rows + "}}"; };
    Start(Script({KeyRule("T", "Id"),
                  ChangeRule("^INSERT", trigger, true, 7, stored(R"([[7, "NEW"]])")),
                  ChangeRule("^UPDATE", trigger, false, 0, stored(R"([[1, "CHANGED"]])")),
                  R"({"match": "SELECT \\* FROM T", "reply": [)" + stored(R"([[1, "old"]])") + "]}"}));
    Open(" SELECT * FROM T ");
    const size_t before = server->Texts().size();
    query.Append();
    query.FieldByName("Name").SetAsString("new");
    query.Post();
    EXPECT_EQ(query.FieldByName("Id").AsInteger(), 7);
    EXPECT_EQ(query.FieldByName("Name").AsString(), "NEW");   // as the trigger left it
    EXPECT_NE(server->Texts().back().find("WHERE [Id] = SCOPE_IDENTITY()"), std::string::npos);

    query.First();
    query.Edit();
    query.FieldByName("Name").SetAsString("changed");
    EXPECT_NO_THROW(query.Post());
    EXPECT_EQ(query.FieldByName("Name").AsString(), "CHANGED");
    const QJsonArray update = ParamsOf("UPDATE");
    EXPECT_EQ(Param(update, 2).second, "1");   // the key of the row read back
    EXPECT_EQ(server->Texts().size(), before + 2);   // one request for each post
}

TEST_F(SqlServerListener, DatesGoAsTheirColumnsTypeAndDatetimeKeepsItsRange) {
    // No primary key: the row is found by all its values.
    Start(Script({DeclarationsRule(R"([["At", "datetime", null, null, 1252], ["Minute", "smalldatetime", null, null, 1252],
                                      ["Day", "date", null, null, 1252], ["Stamp", "datetime2", null, null, 1252],
                                      ["Note", "int", null, null, 1252]])"),
                  R"({"match": "SELECT \\* FROM DoorUnit", "reply": [{"rows": {"columns": [
                      {"name": "At", "type": "datetime"}, {"name": "Minute", "type": "smalldatetime"},
                      {"name": "Day", "type": "date"}, {"name": "Stamp", "type": "datetime2", "scale": 7},
                      {"name": "Note", "type": "int"}],
                      "rows": [["2024-01-02 10:00:00.007", "2024-01-02 23:59:00", "2024-01-02", "2024-01-02 10:00:00.0070000", 1]]}}]})",
                  ChangeRule("^UPDATE", "", false)}));
    Open(" SELECT * FROM DoorUnit ");
    const size_t before = server->Texts().size();
    query.Edit();
    query.FieldByName("Note").SetAsInteger(2);
    query.FieldByName("Minute").SetAsString("2024-01-02 23:59:59");   // rounds to the minute within its day
    query.Post();

    const QJsonArray update = ParamsOf("UPDATE");
    const std::pair<std::string, std::string> expected[] = {
        {"varchar(19)", "2024-01-02T23:59:00"},             // Minute, the new value
        {"int", "2"},                                       // Note
        {"varchar(23)", "2024-01-02T10:00:00.007"},         // At, as DATETIME holds it
        {"varchar(19)", "2024-01-02T23:59:00"},             // Minute, the old value
        {"date", "2024-01-02"},                             // Day
        {"datetime2(7)", "2024-01-02 10:00:00.0070000"},    // Stamp
        {"int", "1"},                                       // Note, the old value
    };
    // The old values come twice: the same statement makes sure that exactly
    // one row holds them.
    ASSERT_EQ(update.size(), static_cast<int>(std::size(expected)) + 5 + 2);
    for (size_t i = 0; i < std::size(expected) + 5; ++i) {
        const auto [type, value] = Param(update, static_cast<int>(i));
        const auto& want = expected[i < std::size(expected) ? i : i - 5];
        EXPECT_EQ(type.substr(0, type.find('(')), want.first.substr(0, want.first.find('('))) << i;
        EXPECT_EQ(value, want.second) << i;
    }
    EXPECT_EQ(server->Texts().size(), before + 1);   // one request

    query.Edit();
    for (const char* before : {"1752-12-31", "1600-01-01 12:00:00"}) {
        try {
            query.FieldByName("At").SetAsString(before);
            ADD_FAILURE() << before << " accepted";
        } catch (const db::DbError& e) {
            EXPECT_NE(std::string(e.what()).find("1753-01-01"), std::string::npos) << e.what();
        }
    }
    EXPECT_NO_THROW(query.FieldByName("Day").SetAsString("1600-01-01"));
    query.Cancel();
}

TEST_F(SqlServerListener, EightBitColumnsTakeOnlyTheirCodePageCountedInBytes) {
    const struct {
        const char* collation;   // the column's; the database's is Latin 1 unless `sameAsDatabase`
        int codePage;
        bool sameAsDatabase;
        const char* value;
        const char* error;   // "" when stored
    } cases[] = {
        {"SQL_Latin1_General_CP1_CI_AS", 1252, true, "張三", "code page CP1252"},
        {"SQL_Latin1_General_CP1_CI_AS", 1252, true, "ÄÖÜäöüßéèê", ""},            // 10 characters, 10 bytes
        {"Chinese_PRC_CI_AS", 936, true, "張三張三張三", "12 bytes"},              // 6 characters, 12 bytes
        {"Chinese_PRC_CI_AS", 936, true, "張三李四王五", "12 bytes"},
        {"Chinese_PRC_CI_AS", 936, true, "張三李四", ""},
        {"Chinese_PRC_CI_AS", 936, false, "張三李四", ""},   // sent as Unicode: the driver's 8-bit text is Latin 1
    };
    for (const auto& c : cases) {
        const std::string cp = std::to_string(c.codePage);
        const std::string dbCp = c.sameAsDatabase ? cp : "1252";
        const std::string dbCollation = c.sameAsDatabase ? c.collation : "SQL_Latin1_General_CP1_CI_AS";
        Start(Script({DeclarationsRule(R"([["Id", "int", null, null, )" + dbCp + R"(], ["Name", "varchar", ")" + c.collation +
                                       R"(", )" + cp + ", " + dbCp + R"(], ["Wide", "nvarchar", ")" + c.collation + R"(", )" +
                                       cp + ", " + dbCp + "]]"),
                      KeyRule("HolderData", "Id"),
                      R"({"match": "SELECT \\* FROM HolderData", "reply": [{"rows": {"columns": [
                          {"name": "Id", "type": "int"}, {"name": "Name", "type": "varchar", "size": 10},
                          {"name": "Wide", "type": "nvarchar", "size": 10}], "rows": []}}]})",
                      ChangeRule("^INSERT", "", true, 0)},
                     dbCollation));
        Open(" SELECT * FROM HolderData ");
        query.Append();
        query.FieldByName("Id").SetAsInteger(1);
        query.FieldByName("Wide").SetAsString(c.value);   // a Unicode column takes any text
        try {
            query.FieldByName("Name").SetAsString(c.value);
            EXPECT_STREQ(c.error, "") << c.value << " accepted";
            query.Post();
            const QJsonArray insert = ParamsOf("INSERT");
            // The 8-bit column's value goes as 8-bit text where the driver
            // sends it in the column's code page, else as Unicode.
            EXPECT_EQ(Param(insert, 1).first.substr(0, c.sameAsDatabase ? 7 : 8),
                      c.sameAsDatabase ? "varchar" : "nvarchar") << c.value;
            EXPECT_EQ(Param(insert, 1).second, c.value);
            EXPECT_EQ(Param(insert, 2).first.substr(0, 8), "nvarchar") << c.value;
        } catch (const db::DbError& e) {
            const std::string m = e.what();
            EXPECT_NE(std::string(c.error), "") << m;
            EXPECT_NE(m.find(c.error), std::string::npos) << m;
            EXPECT_NE(m.find("field Name"), std::string::npos) << m;
            query.Cancel();
        }
    }
}

TEST_F(SqlServerListener, TinyintBigintAndTimeKeepTheirRanges) {
    Start(Script({R"({"match": "SELECT \\* FROM ModuleUnit", "reply": [{"rows": {"columns": [
        {"name": "Small", "type": "tinyint"}, {"name": "Big", "type": "bigint"}, {"name": "At", "type": "time", "scale": 7}],
        "rows": [[5, 5000000000, "13:45:06.1234567"]]}}]})"}));
    Open(" SELECT * FROM ModuleUnit ");
    EXPECT_EQ(query.FieldByName("Big").AsInteger(), 5000000000LL);
    int y, mo, d, h, mi, s, ms;
    query.FieldByName("At").AsDateTime().Split(y, mo, d, h, mi, s, ms);
    EXPECT_EQ(h * 10000000 + mi * 100000 + s * 1000 + ms, 134506123);

    query.Edit();
    const struct {
        const char* field;
        const char* value;
        bool taken;
    } cases[] = {
        {"Small", "255", true}, {"Small", "256", false}, {"Small", "-1", false}, {"Small", "32767", false},
        {"Big", "6000000000", true}, {"Big", "-9223372036854775807", true}, {"Big", "99999999999999999999", false},
    };
    for (const auto& c : cases) {
        bool taken = true;
        try {
            query.FieldByName(c.field).SetAsString(c.value);
        } catch (const db::DbError&) {
            taken = false;
        }
        EXPECT_EQ(taken, c.taken) << c.field << " = " << c.value;
    }
    query.Cancel();
}

// The catalogue's answer with what a server adds to each column (1: a
// default, identity ...) and the table's trigger count after the five
// columns of DeclarationsRule.
std::string PlainDeclarationsRule(const std::string& rows) {
    return R"({"match": "sys\\.columns", "reply": [{"rows": {"columns": [
        {"name": "name", "type": "nvarchar", "size": 128}, {"name": "t", "type": "nvarchar", "size": 128},
        {"name": "c", "type": "nvarchar", "size": 128}, {"name": "cp", "type": "int"},
        {"name": "dbcp", "type": "int"}, {"name": "adds", "type": "int"}, {"name": "triggers", "type": "int"}],
        "rows": )" + rows + "}}]}";
}

// Each parameter is declared by the column it meets, whatever the length of
// its value or whether it is NULL: one statement text, one declaration (and
// so one plan on the server). Parameters without a column have one
// declaration for their kind of value.
TEST_F(SqlServerListener, EachParameterIsDeclaredByItsColumn) {
    const std::string columns = R"([{"name": "Name", "type": "nvarchar", "size": 40},
        {"name": "Code", "type": "varchar", "size": 20}, {"name": "Note", "type": "ntext"},
        {"name": "Small", "type": "tinyint"}, {"name": "Num", "type": "int"}, {"name": "Big", "type": "bigint"},
        {"name": "Flag", "type": "bit"}, {"name": "Amount", "type": "float"}, {"name": "At", "type": "datetime"},
        {"name": "Minute", "type": "smalldatetime"}, {"name": "Day", "type": "date"}])";
    Start(Script({DeclarationsRule(R"([["Name", "nvarchar", "Latin1_General_CI_AS", 1252, 1252],
            ["Code", "varchar", "Latin1_General_CI_AS", 1252, 1252], ["Note", "ntext", "Latin1_General_CI_AS", 1252, 1252],
            ["Small", "tinyint", null, null, 1252], ["Num", "int", null, null, 1252], ["Big", "bigint", null, null, 1252],
            ["Flag", "bit", null, null, 1252], ["Amount", "float", null, null, 1252], ["At", "datetime", null, null, 1252],
            ["Minute", "smalldatetime", null, null, 1252], ["Day", "date", null, null, 1252]])"),
                  R"({"match": "SELECT \\* FROM Mixed", "reply": [{"rows": {"columns": )" + columns + R"(, "rows": []}}]})",
                  ChangeRule("^INSERT", "", true, 0)}));
    Open(" SELECT * FROM Mixed ");
    const char* const rows[][11] = {
        {"Ann", "A1", "x", "1", "2", "3", "1", "1.5", "2024-01-02 10:00:00", "2024-01-02 10:00", "2024-01-02"},
        {"Bartholomew Fitzgerald-Smythe", "A-000000000000000001", "a longer note", "255", "-2147483648",
         "5000000000", "0", "-0.25", "2024-12-31 23:59:59.999", "2024-12-31 23:59:59", "2024-12-31"},
        {"", "", "", "", "", "", "", "", "", "", ""},   // NULL in every column but the texts
        {"Zoë 張三", "B", "", "0", "", "", "", "", "", "", ""},
    };
    for (const auto& row : rows) {
        query.Append();
        for (int c = 0; c < 11; ++c) query.Fields(c).SetAsString(row[c]);
        query.Post();
    }
    // The INSERT is the same text each time; the row read back after it
    // (no key: by the values set) says IS NULL where a value is NULL.
    std::map<std::string, std::set<std::string>> declarations;
    for (const QJsonObject& r : server->Requests())
        if (r.value("text").toString().startsWith("INSERT"))
            declarations[r.value("text").toString().toStdString()].insert(r.value("declaration").toString().toStdString());
    const std::string inserted =
        "@P1 NVARCHAR(40),@P2 VARCHAR(20),@P3 NVARCHAR(MAX),@P4 TINYINT,@P5 INT,@P6 BIGINT,@P7 BIT,"
        "@P8 FLOAT,@P9 VARCHAR(23),@P10 VARCHAR(19),@P11 DATE";
    ASSERT_FALSE(declarations.empty());
    for (const auto& [text, declared] : declarations) {
        ASSERT_EQ(declared.size(), 1u) << text;
        EXPECT_EQ(declared.begin()->substr(0, inserted.size()), inserted) << text;
    }
    const QJsonArray last = ParamsOf("INSERT");
    EXPECT_EQ(Param(last, 0).second, "Zoë 張三");
    EXPECT_TRUE(last.at(2 + 4).toObject().value("value").isNull());   // Num, a typed NULL

    // Without a column: one declaration for texts of any length up to 4000
    // characters, one for dates; a longer text is declared MAX, never cut.
    db::Backend& backend = connection.backend();
    const std::string longText(4001, 'x');
    for (const db::Variant& value : {db::Variant("a"), db::Variant("a somewhat longer text"), db::Variant(longText)})
        backend.Select("SELECT Free WHERE a = ?", {{"", value}});
    backend.Select("SELECT Day WHERE a = ?", {{"", db::DateTime::FromParts(2024, 1, 2)}});
    std::vector<std::string> free;
    for (const QJsonObject& r : server->Requests())
        if (r.value("text").toString().startsWith("SELECT Free") || r.value("text").toString().startsWith("SELECT Day"))
            free.push_back(r.value("declaration").toString().toStdString());
    EXPECT_EQ(free, (std::vector<std::string>{"@P1 NVARCHAR(4000)", "@P1 NVARCHAR(4000)", "@P1 NVARCHAR(MAX)",
                                               "@P1 DATETIME2"}));
    EXPECT_EQ(Param(ParamsOf("SELECT Free"), 0).second.size(), 4001u);

    // A value longer than its column is declared MAX, so that the server
    // refuses it rather than the driver cutting it short unseen.
    db::ColumnInfo narrow;
    narrow.name = "Name";
    narrow.type = db::FieldType::String;
    narrow.size = 5;
    narrow.typeName = "nvarchar";
    backend.SelectFor("SELECT Narrow WHERE Name = ?", {{"", db::Variant("abcdefghi")}}, {&narrow});
    EXPECT_EQ(server->LastRequestWith("SELECT Narrow").value("declaration").toString(), "@P1 NVARCHAR(MAX)");
    EXPECT_EQ(Param(ParamsOf("SELECT Narrow"), 0).second, "abcdefghi");
}

// Where nothing on the server adds to a row, a posted row is not read back,
// and the local copy holds what the server stores: dates rounded as the
// column rounds them, fixed-length text filled out with blanks.
TEST_F(SqlServerListener, ARowThatNothingChangesIsKeptAsTheServerStoresIt) {
    Start(Script({PlainDeclarationsRule(R"([["Id", "int", null, null, 1252, 0, 0],
            ["At", "datetime", null, null, 1252, 0, 0], ["Minute", "smalldatetime", null, null, 1252, 0, 0],
            ["Code", "char", "Latin1_General_CI_AS", 1252, 1252, 0, 0], ["Wide", "nchar", "Latin1_General_CI_AS", 1252, 1252, 0, 0]])"),
                  KeyRule("Plain", "Id"),
                  R"({"match": "SELECT \\* FROM Plain", "reply": [{"rows": {"columns": [{"name": "Id", "type": "int"},
                      {"name": "At", "type": "datetime"}, {"name": "Minute", "type": "smalldatetime"},
                      {"name": "Code", "type": "char", "size": 6}, {"name": "Wide", "type": "nchar", "size": 4}], "rows": []}}]})",
                  ChangeRule("^INSERT", "", true, 0), ChangeRule("^UPDATE", "", false)}));
    Open(" SELECT * FROM Plain ");
    const size_t before = server->Texts().size();
    query.Append();
    query.FieldByName("Id").SetAsInteger(1);
    query.FieldByName("At").SetAsString("2024-01-02 23:59:59.999");
    query.FieldByName("Minute").SetAsString("2024-01-02 23:59:59");
    query.FieldByName("Code").SetAsString("ab");
    query.FieldByName("Wide").SetAsString("張");
    query.Post();
    EXPECT_EQ(query.FieldByName("At").AsDateTime(), db::DateTime::FromParts(2024, 1, 2, 23, 59, 59, 997));
    EXPECT_EQ(query.FieldByName("Minute").AsDateTime(), db::DateTime::FromParts(2024, 1, 2, 23, 59));
    EXPECT_EQ(query.FieldByName("Code").AsString(), "ab    ");
    EXPECT_EQ(query.FieldByName("Wide").AsString(), "張   ");
    EXPECT_EQ(server->Texts().size(), before + 1);
    EXPECT_EQ(server->Texts().back().find("SELECT *"), std::string::npos);   // nothing read back

    query.Edit();
    query.FieldByName("At").SetAsString("2024-01-03 10:00:00.001");
    query.Post();
    EXPECT_EQ(server->Texts().size(), before + 2);
    EXPECT_TRUE(query.Locate("At", {"2024-01-03 10:00:00"}));
    EXPECT_FALSE(query.Locate("At", {"2024-01-03 10:00:00.001"}));
}

// Statements made one after another on one connection each get their own
// answer, also after one that left results unread or was refused, and a
// statement with fewer parameters sends only its own.
TEST_F(SqlServerListener, EachStatementReadsItsOwnAnswerAfterOneLeftResultsUnread) {
    const std::string intColumn = R"([{"name": "n", "type": "int"}])";
    Start(Script({R"({"match": "SELECT first", "reply": [{"rows": {"columns": )" + intColumn +
                      R"(, "rows": [[1]]}}, {"rows": {"columns": )" + intColumn + R"(, "rows": [[99]]}}, {"count": 5}]})",
                  R"({"match": "SELECT refused", "reply": [{"error": {"number": 208, "message": "Invalid object name."}}]})",
                  R"({"match": "SELECT second", "reply": [{"rows": {"columns": )" + intColumn + R"(, "rows": [[2]]}}]})"}));
    db::Backend& backend = connection.backend();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const db::RowSet first = backend.Select("SELECT first WHERE a = ? AND b = ?", {{"", 7}, {"", "x"}});
        ASSERT_EQ(first.rows.size(), 1u);
        EXPECT_EQ(first.rows[0][0].asInt(), 1);
        EXPECT_THROW(backend.Select("SELECT refused", {}), db::DbError);
        const db::RowSet second = backend.Select("SELECT second WHERE a = ?", {{"", 8}});
        ASSERT_EQ(second.rows.size(), 1u);
        EXPECT_EQ(second.rows[0][0].asInt(), 2);
        EXPECT_EQ(ParamsOf("SELECT second").size(), 3u);   // the statement, its declaration, one value
    }
}

}  // namespace

// A row appended to a table without a key, whose catalogue shows a default,
// is read back in the request of its INSERT by the values that were set,
// where exactly one row holds them; a later change then finds the row by
// what the server stored. Where the read finds no row (another row holds
// the same values), the row keeps the values that were set.
TEST_F(SqlServerListener, AKeylessRowWithADefaultIsReadBackByItsValues) {
    const std::string columns = R"([{"name": "DeviceNo", "type": "int"}, {"name": "DoorNo", "type": "int"},
        {"name": "Flag", "type": "bit"}])";
    auto rows = [&](const std::string& values) { return R"({"rows": {"columns": )" + columns + R"(, "rows": )" + values + "}}"; };
    const std::string notFound = R"({"match": "^UPDATE .*\\[Flag\\] IS NULL", "reply": [{"count": 0},
        {"rows": {"columns": [{"name": "", "type": "bigint"}], "rows": [[0]]}}]})";
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "read back" : "not read back");
        Start(Script({PlainDeclarationsRule(R"([["DeviceNo", "int", null, null, 1252, 0, 0],
                          ["DoorNo", "int", null, null, 1252, 0, 0], ["Flag", "bit", null, null, 1252, 1, 0]])"),
                      R"({"match": "^ SELECT \\* FROM DoorUnit", "reply": [)" + rows("[]") + "]}",
                      ChangeRule("^INSERT", "", true, 0, rows(found ? "[[7, 2, true]]" : "[]")), notFound,
                      ChangeRule("^UPDATE", "", false)}));
        Open(" SELECT * FROM DoorUnit ");
        const size_t before = server->Texts().size();
        query.Append();
        query.FieldByName("DeviceNo").SetAsInteger(7);
        query.FieldByName("DoorNo").SetAsInteger(2);
        query.Post();
        EXPECT_EQ(server->Texts().size(), before + 1);   // one request
        const std::string insert = server->Texts().back();
        EXPECT_NE(insert.find("SELECT * FROM [DoorUnit] WHERE [DeviceNo] = @P3 AND [DoorNo] = @P4 AND "
                              "(SELECT COUNT(*) FROM [DoorUnit] WHERE [DeviceNo] = @P5 AND [DoorNo] = @P6) = 1"),
                  std::string::npos)
            << insert;
        EXPECT_EQ(query.FieldByName("Flag").IsNull(), !found);
        if (!found) continue;

        // The listener refuses a change that looks for the row with Flag NULL.
        query.Edit();
        query.FieldByName("DoorNo").SetAsInteger(3);
        EXPECT_NO_THROW(query.Post());
        EXPECT_NE(server->Texts().back().find("[Flag] = @P"), std::string::npos) << server->Texts().back();
    }
}

// A snapshot of a table with a key reads the sizes of its large values, not
// the values: the catalogue first (no other statement can run while rows are
// pending), then the rows; a value is read by its row's key when a field asks
// for it, and an edit that does not ask for it costs only its own request.
TEST_F(SqlServerListener, ASnapshotReadsTheSizesOfLargeValuesAndEachValueByItsKeyWhenAsked) {
    const std::string photo(6000, 'a');   // 3,000 bytes, as hex
    Start(Script({PlainDeclarationsRule(R"([["HolderNo", "varchar", "SQL_Latin1_General_CP1_CI_AS", 1252, 1252, 0, 0],
                      ["Photo", "image", null, null, 1252, 0, 0],
                      ["Name", "nvarchar", "SQL_Latin1_General_CP1_CI_AS", 1252, 1252, 0, 0]])"),
                  KeyRule("HolderData", "HolderNo"),
                  R"({"match": "^SELECT \\[HolderNo\\], DATALENGTH\\(\\[Photo\\]\\) AS \\[Photo\\], \\[Name\\] FROM HolderData ",
                      "reply": [{"rows": {"columns": [{"name": "HolderNo", "type": "varchar", "size": 10},
                      {"name": "Photo", "type": "int"}, {"name": "Name", "type": "nvarchar", "size": 20}],
                      "rows": [["1", 3000, "a"], ["2", null, "b"], ["3", 0, "c"]]}}]})",
                  R"({"match": "^SELECT \\[Photo\\] FROM \\[HolderData\\] WHERE \\[HolderNo\\] = @P1$",
                      "reply": [{"rows": {"columns": [{"name": "Photo", "type": "image"}], "rows": [[")" + photo + R"("]]}}]})",
                  ChangeRule("^UPDATE", "", false)}));
    Open(" SELECT * FROM HolderData ");
    const std::vector<std::string> opened = server->Texts();
    const auto at = [&](const char* part) {
        return std::find_if(opened.begin(), opened.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; }) -
               opened.begin();
    };
    EXPECT_LT(at("sys.columns"), at("DATALENGTH"));
    EXPECT_LT(at("DATALENGTH"), static_cast<long>(opened.size()));
    EXPECT_EQ(query.FieldByName("Photo").DataType(), db::FieldType::Blob);
    ASSERT_EQ(query.RecordCount(), 3);

    // An edit of another field: one request, no photo read.
    query.Edit();
    query.FieldByName("Name").SetAsString("A");
    query.Post();
    ASSERT_EQ(server->Texts().size(), opened.size() + 1);
    EXPECT_EQ(server->Texts().back().rfind("UPDATE", 0), 0u) << server->Texts().back();

    // The photo, read when asked for, in a request of its own.
    EXPECT_EQ(query.FieldByName("Photo").AsString(), std::string(3000, '\xaa'));
    EXPECT_EQ(server->Texts().size(), opened.size() + 2);
    query.Next();
    EXPECT_TRUE(query.FieldByName("Photo").IsNull());
    query.Next();
    EXPECT_FALSE(query.FieldByName("Photo").IsNull());
    EXPECT_EQ(query.FieldByName("Photo").AsString(), "");
    EXPECT_EQ(server->Texts().size(), opened.size() + 2);   // NULL and empty values are held
}

TEST_F(SqlServerListener, ACatalogueThatCannotBeReadFailsTheOpen) {
    Start(Script({R"({"match": "sys\\.columns", "reply": [{"error": {"number": 229,
                      "message": "The SELECT permission was denied on the object 'columns'."}}]})",
                  R"({"match": "SELECT \\* FROM HolderData", "reply": [{"rows": {"columns": [{"name": "HolderNo", "type": "int"}],
                      "rows": [[1]]}}]})"}));
    try {
        Open(" SELECT * FROM HolderData ");
        ADD_FAILURE() << "opened without its catalogue";
    } catch (const db::DbError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("catalogue"), std::string::npos) << m;
        EXPECT_NE(m.find("HolderData"), std::string::npos) << m;
        EXPECT_NE(m.find("permission was denied"), std::string::npos) << m;
    }
}

// Without multiple active result sets a statement cannot run while rows of
// another are pending: the cursor then holds the rows it has left.
TEST_F(SqlServerListener, AStatementRunsWhileACursorHasRowsPending) {
    Start(Script({R"({"match": "SELECT many", "reply": [{"rows": {"columns": [{"name": "n", "type": "int"}],
                      "rows": [[1], [2], [3]]}}]})",
                  R"({"match": "SELECT other", "reply": [{"rows": {"columns": [{"name": "n", "type": "int"}], "rows": [[9]]}}]})"}));
    db::Backend& backend = connection.backend();
    std::unique_ptr<db::RowCursor> cursor = backend.OpenCursor("SELECT many", {});
    std::vector<std::vector<db::Variant>> rows;
    ASSERT_TRUE(cursor->Fetch(rows, 1));
    EXPECT_EQ(backend.Select("SELECT other", {}).rows.at(0).at(0).asInt(), 9);
    while (cursor->Fetch(rows, 1)) {
    }
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][0].asInt(), 3);
}

// A query read forward on SQL Server is counted by the server (an ORDER BY
// has no place in the count) and its rows come as they are read.
TEST_F(SqlServerListener, AQueryReadForwardIsCountedByTheServer) {
    Start(Script({R"({"match": "^SELECT COUNT_BIG\\(\\*\\) FROM \\( SELECT \\* FROM IOData WHERE IODate > @P1\\s*\\n\\) AS counted$",
                      "reply": [{"rows": {"columns": [{"name": "", "type": "bigint"}], "rows": [[3]]}}]})",
                  R"({"match": "^ SELECT \\* FROM IOData WHERE IODate > @P1 ORDER BY IODate $", "reply": [{"rows": {"columns": [
                      {"name": "IODate", "type": "datetime"}], "rows": [["2024-01-01"], ["2024-01-02"], ["2024-01-03"]]}}]})"}));
    query.SetForwardOnly(true);
    query.SQL.Clear();
    query.SQL.Add(" SELECT * FROM IOData WHERE IODate > :date1 ORDER BY IODate ");
    query.SetParameter("date1", db::DateTime::FromParts(2020, 1, 1));
    query.Open();
    EXPECT_EQ(query.RecordCount(), 3);
    int rows = 0;
    for (; !query.Eof(); query.Next()) ++rows;
    EXPECT_EQ(rows, 3);
}
