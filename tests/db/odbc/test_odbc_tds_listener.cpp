// The scripted TDS listener of the tests, driven through the real FreeTDS
// driver: the login it records and a result set it serves.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "db/odbc/OdbcBackend.h"
#include "tests/db/odbc/OdbcTestDrivers.h"
#include "tests/support/TdsListener.h"

namespace {

TEST(TdsListener, AnswersTheLoginAndASelectThroughFreeTds) {
    if (odbc_test::FreeTdsLibrary().empty()) GTEST_SKIP() << "FreeTDS ODBC driver (tdsodbc) not installed";
    // The reply's columns come from the script, not the statement: three columns are served though
    // only two are named. The second row is all NULL.
    tds_test::TdsListener server(R"({"rules": [{"match": "SELECT Id, Name FROM T", "reply": [{"rows": {
        "columns": [{"name": "Id", "type": "int"}, {"name": "Name", "type": "nvarchar", "size": 20},
                    {"name": "At", "type": "datetime"}],
        "rows": [[1, "門禁", "2024-02-29 13:45:06.790"], [2, null, null]]}}]}]})");
    // The login fields checked below are the ones in the string that OledbString builds for the
    // listener.
    auto db = db::OpenOdbcBackend(server.OledbString());
    EXPECT_TRUE(db->IsSqlServer());

    const db::RowSet r = db->Select("SELECT Id, Name FROM T WHERE Id > :id", {{"id", db::Variant(0)}});
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.columns[1].name, "Name");
    EXPECT_EQ(r.rows[0][0].asInt(), 1);
    EXPECT_EQ(r.rows[0][1].asText(), "門禁");
    EXPECT_EQ(r.rows[0][2].asDateTime().ToIso(), "2024-02-29 13:45:06.790");
    EXPECT_TRUE(r.rows[1][1].isNull());

    const auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    // The first recorded request is the login, before any statement.
    const QJsonObject login = requests.front();
    EXPECT_EQ(login.value("kind").toString(), "login");
    EXPECT_EQ(login.value("user").toString(), "sa");
    EXPECT_EQ(login.value("password").toString(), "pa55word");
    EXPECT_EQ(login.value("database").toString(), "MARDON");
    EXPECT_EQ(login.value("server").toString(), "127.0.0.1");

    const QJsonObject select = server.LastRequestWith("SELECT Id, Name FROM T");
    // A statement with a bound parameter is expected to reach the server as an rpc carrying its
    // values, and the last of those values is the 0 bound to :id.
    EXPECT_EQ(select.value("kind").toString(), "rpc") << select.value("text").toString().toStdString();
    const QJsonArray params = select.value("params").toArray();
    ASSERT_FALSE(params.isEmpty());
    EXPECT_EQ(params.last().toObject().value("value").toInt(), 0);

    // A new script answers the next request; a rule used up gives way to the next one.
    server.SetScript(R"({"rules": [
        {"match": "FROM T", "times": 1, "reply": [{"rows": {"columns": [{"name": "n", "type": "bigint"}], "rows": [[5000000000]]}}]},
        {"match": "FROM T", "reply": [{"error": {"number": 208, "message": "Invalid object name 'T'."}}]}]})");
    // The first rule has "times": 1, so it answers only this request. 5000000000 exceeds 32 bits,
    // which checks that bigint is read whole.
    EXPECT_EQ(db->Select("SELECT n FROM T", {}).rows.at(0).at(0).asInt(), 5000000000LL);
    // With the first rule used up, the same text meets the second rule, and error 208's message
    // must reach the DbError text.
    try {
        db->Select("SELECT n FROM T", {});
        ADD_FAILURE() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid object name 'T'."), std::string::npos) << e.what();
    }
}

}  // namespace
