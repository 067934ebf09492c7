// The schema step, the holder clean-up and a converter with SQL Server as the
// destination: the real FreeTDS driver against the scripted TDS listener,
// which records the statements the program sends.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonObject>
#include <QRadioButton>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "conversion/ConverterLoop.h"
#include "tests/db/odbc/OdbcTestDrivers.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TdsListener.h"
#include "ui/TfrmMain.h"

namespace {

using tds_test::TdsListener;

class SqlServerDestination : public ::testing::Test {
protected:
    void SetUp() override {
        if (odbc_test::FreeTdsLibrary().empty()) GTEST_SKIP() << "FreeTDS ODBC driver (tdsodbc) not installed";
    }
    void TearDown() override { FreeProgressWindow(); }

    // The destination connection on a listener answering `rules` (a JSON list).
    void ConnectDestination(const std::string& rules) {
        server = std::make_unique<TdsListener>(R"({"database": "MARDON", "rules": )" + rules + "}");
        window.adoDestination1.ConnectionString = server->OledbString();
        window.adoDestination1.RequireWritable = true;
        window.adoDestination1.Open();
    }
    // A batch or RPC began with `text` (a change is followed by the reading of its count).
    bool Sent(const std::string& text) const {
        const auto texts = server->Texts();
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(text, 0) == 0; });
    }
    std::string AllSent() const {
        std::string all;
        for (const auto& t : server->Texts()) all += t + "\n";
        return all;
    }

    fixtures::FixtureFolder folder;
    TfrmMain window;
    std::unique_ptr<TdsListener> server;
};

TEST_F(SqlServerDestination, SchemaStepQuotesReservedWords) {
    window.adoDestination2.ConnectionString = fixtures::JetConnectionString(folder.Create(
        "DEDuruvi.mdb", "CREATE TABLE User (Key INT, Open VARCHAR(5));"
                        "CREATE TABLE File (Id INT, Key INT);"));
    window.adoDestination2.Open();
    ConnectDestination(R"([
        {"match": "^sp_tables", "reply": [{"rows": {"columns": [
            {"name": "TABLE_QUALIFIER", "type": "nvarchar", "size": 128}, {"name": "TABLE_OWNER", "type": "nvarchar", "size": 128},
            {"name": "TABLE_NAME", "type": "nvarchar", "size": 128}, {"name": "TABLE_TYPE", "type": "nvarchar", "size": 128},
            {"name": "REMARKS", "type": "nvarchar", "size": 128}],
            "rows": [["MARDON", "dbo", "File", "TABLE", null]]}}]},
        {"match": "From \\[File\\] WHERE 1 = 2", "reply": [{"rows": {"columns": [{"name": "Id", "type": "int"}], "rows": []}}]}])");

    window.AlignDestinationSchema(window.adoDestination2, window.adoDestination1);

    EXPECT_TRUE(Sent(" CREATE TABLE [User] ( [Key] INT DEFAULT '0',[Open] VARCHAR(5), PRIMARY KEY ([Key]) )"))
        << AllSent();
    EXPECT_TRUE(Sent(" ALTER TABLE [File] ADD [Key] INT DEFAULT '0' ")) << AllSent();
}

// A table the schema step creates goes to the server with the template's
// rows in one transaction: BEGIN before the CREATE TABLE; the table, its
// index and every INSERT in the server's transaction; COMMIT after the last
// row. A row the server refuses is left out and the others are committed;
// a server that ends the transaction with a row (a deadlock) ends the copy,
// leaving nothing to roll back; a copy or a commit that fails otherwise is
// rolled back.
TEST_F(SqlServerDestination, ATableCreatedFromTheTemplateArrivesWithItsRowsInOneTransaction) {
    const std::string templatePath = folder.Create(
        "DEDuruvi.mdb",
        "CREATE TABLE MonitorIPData (MonitorNo INT identity PRIMARY KEY, CamerName VARCHAR(40), CamerDate DATETIME);"
        "INSERT INTO MonitorIPData VALUES (1, 'Lobby camera', '2026-01-05 08:00:00');"
        "INSERT INTO MonitorIPData VALUES (2, 'Gate camera', '2026-01-06');"
        "INSERT INTO MonitorIPData VALUES (3, 'Yard camera', '2026-01-07');");
    const std::string created = R"({"match": "^Select \\* From \\[MonitorIPData\\]$", "reply": [{"rows": {"columns": [
        {"name": "MonitorNo", "type": "int", "identity": true}, {"name": "CamerName", "type": "varchar", "size": 40},
        {"name": "CamerDate", "type": "datetime"}], "rows": []}}]})";
    const std::string gateRefused = R"({"match": "^INSERT INTO \\[MonitorIPData\\]", "with": "Gate", "reply": [
        {"error": {"number": 2627, "message": "Violation of PRIMARY KEY constraint"}}]})";
    const std::string gateDeadlocked = R"({"match": "^INSERT INTO \\[MonitorIPData\\]", "with": "Gate", "reply": [
        {"error": {"number": 1205, "class": 13, "message": "chosen as the deadlock victim"}},
        {"end_transaction": true}]})";
    const std::string tableRefused = R"({"match": "^Select \\* From \\[MonitorIPData\\]$", "reply": [
        {"error": {"number": 229, "class": 14, "message": "The SELECT permission was denied"}}]})";
    const std::string commitRefused = R"({"match": "^COMMIT TRANSACTION$", "reply": [
        {"error": {"number": 3930, "message": "The current transaction cannot be committed"}}]})";
    struct Case {
        const char* name;
        std::string rules;
        int inserts;
        const char* end;   // the last statement of the transaction; "" when the server ended it
    } cases[] = {
        {"every row", "[" + created + "]", 3, "COMMIT TRANSACTION"},
        {"a row refused", "[" + gateRefused + "," + created + "]", 3, "COMMIT TRANSACTION"},
        {"the server ends the transaction with a row", "[" + gateDeadlocked + "," + created + "]", 2, ""},
        {"the copy fails", "[" + tableRefused + "]", 0, "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"},
        {"the commit fails", "[" + commitRefused + "," + created + "]", 3, "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.adoDestination2.ConnectionString = fixtures::JetConnectionString(templatePath);
        window.adoDestination2.Open();
        ConnectDestination(c.rules);
        window.AlignDestinationSchema(window.adoDestination2, window.adoDestination1);

        // The requests from the transaction's start on, each with whether it was sent in it.
        std::vector<std::pair<std::string, bool>> sent;
        std::string transaction;
        for (const QJsonObject& r : server->Requests()) {
            const std::string text = r.value("text").toString().toStdString();
            if (text == "BEGIN TRANSACTION") transaction = "open";
            if (transaction.empty() || r.value("kind") == "login") continue;
            const std::string descriptor = r.value("transaction").toString().toStdString();
            if (transaction == "open" && !descriptor.empty()) transaction = descriptor;
            sent.emplace_back(text.substr(0, text.find('\n')), !descriptor.empty() && descriptor == transaction);
        }
        ASSERT_GE(sent.size(), 2u) << AllSent();
        EXPECT_FALSE(sent[0].second);   // BEGIN itself goes outside any transaction
        EXPECT_EQ(sent[1].first, " CREATE TABLE [MonitorIPData] ( [MonitorNo] INT identity,[CamerName] VARCHAR(40),"
                                 "[CamerDate] DATETIME, PRIMARY KEY ([MonitorNo]) )")
            << AllSent();
        int inserts = 0;
        bool index = false;
        size_t last = 0;   // the last request sent in the transaction
        for (size_t i = 1; i < sent.size(); ++i) {
            if (!sent[i].second) continue;
            last = i;
            inserts += sent[i].first.rfind("INSERT INTO [MonitorIPData]", 0) == 0;
            index |= sent[i].first == " CREATE INDEX INDEX_CamerDate ON MonitorIPData ( CamerDate ) ";
        }
        EXPECT_TRUE(index) << AllSent();
        EXPECT_EQ(inserts, c.inserts) << AllSent();
        if (*c.end) {
            EXPECT_EQ(sent[last].first, c.end) << AllSent();
        } else {
            EXPECT_FALSE(Sent("COMMIT") || Sent("IF @@TRANCOUNT > 0 ROLLBACK")) << AllSent();
        }
        // Nothing of the table is sent after its transaction.
        for (size_t i = last + 1; i < sent.size(); ++i)
            EXPECT_EQ(sent[i].first.find("MonitorIPData"), std::string::npos) << sent[i].first;
        window.adoDestination1.Close();
    }
}

TEST_F(SqlServerDestination, HolderCleanUpWritesTheKeyAsAUnicodeLiteral) {
    ConnectDestination(R"([
        {"match": "SELECT \\* FROM DepartmentData ORDER BY DepartmentNo", "reply": [{"rows": {"columns": [
            {"name": "DepartmentNo", "type": "nvarchar", "size": 10}, {"name": "DepartmentName", "type": "nvarchar", "size": 20},
            {"name": "Description", "type": "nvarchar", "size": 20}], "rows": [["總部", "Head office", ""]]}}]}])");
    window.FixHolderDefaults();
    EXPECT_TRUE(Sent(" UPDATE HolderData SET DepartmentNo = N'總部' WHERE ( DepartmentNo = '' OR DepartmentNo IS NULL ) "))
        << AllSent();
}

TEST_F(SqlServerDestination, ARefusedTruncateEndsTheConverterAndIsKeptForTheRunsBox) {
    window.adoSource.ConnectionString =
        fixtures::JetConnectionString(folder.CreateOld("INSERT INTO DepartmentData VALUES ('1', 'Sales');"));
    window.adoSource.Open();
    ConnectDestination(R"([{"match": "TRUNCATE TABLE DepartmentData", "reply": [{"error": {"number": 4712, "class": 16,
        "message": "Cannot truncate table 'DepartmentData' because it is being referenced by a FOREIGN KEY constraint."}}]}])");
    window.cbxDelete->setChecked(true);
    window.rbutMSQL02->setChecked(true);

    window.ConvertDepartmentData();

    ASSERT_EQ(window.FailedTables.size(), 1u);
    EXPECT_EQ(window.FailedTables[0].first, "DepartmentData");
    EXPECT_NE(window.FailedTables[0].second.message.find("FOREIGN KEY constraint"), std::string::npos)
        << window.FailedTables[0].second.Words();
    // The box names the server's database as the new one; the server's message follows.
    window.btnEngClick();
    EXPECT_EQ(BoxReason(window, window.FailedTables[0].second).toStdString(),
              "new database (MARDON-4C): [23000] [FreeTDS][SQL Server]Cannot truncate table 'DepartmentData' "
              "because it is be...");
    EXPECT_FALSE(Sent(" SELECT * FROM DepartmentData ")) << AllSent();   // nothing converted
}

// A catalogue that cannot be read stops the converter; the box says so in
// the window's words and names the server's database as the new one, the
// server's message following as it came.
TEST_F(SqlServerDestination, ACatalogueThatCannotBeReadIsSaidInTheWindowsLanguage) {
    window.adoSource.ConnectionString =
        fixtures::JetConnectionString(folder.CreateOld("INSERT INTO DepartmentData VALUES ('1', 'Sales');"));
    window.adoSource.Open();
    ConnectDestination(R"([{"match": "sys\\.columns", "reply": [{"error": {"number": 229, "class": 14,
        "message": "The SELECT permission was denied on the object 'columns'."}}]}])");
    window.rbutMSQL02->setChecked(true);

    window.ConvertDepartmentData();

    ASSERT_EQ(window.FailedTables.size(), 1u);
    const db::Reason& reason = window.FailedTables[0].second;
    EXPECT_EQ(reason.fault, db::Fault::CatalogueUnread) << reason.Words();
    window.btnBIG5Click();
    EXPECT_EQ(BoxReason(window, reason).toStdString(),
              u8"無法讀取 DepartmentData 的欄位定義：新資料庫（MARDON-4C）：[42000] [FreeTDS][SQL Server]The SELECT "
              u8"permission was denied on the...");
    window.btnGBClick();
    EXPECT_EQ(BoxReason(window, reason).toStdString().rfind(u8"无法读取 DepartmentData 的栏位定义：", 0), 0u);
    window.btnEngClick();
    EXPECT_EQ(reason.Words().rfind("cannot read what the catalogue declares of the columns of DepartmentData: SQL "
                                   "Server 127.0.0.1,",
                                   0),
              0u)
        << reason.Words();
}

}  // namespace
