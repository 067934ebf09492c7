// What a SQL Server receives when the operator's settings are turned into a
// connection: the login record (user, password, database) and the existence
// query, read by a recording TDS listener through the real FreeTDS driver.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "db/ConnectionStrings.h"
#include "db/access/Connection.h"
#include "db/odbc/OdbcBackend.h"
#include "tests/db/TypedValues.h"
#include "tests/db/odbc/OdbcTestDrivers.h"
#include "tests/support/Fixtures.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TdsListener.h"
#include "ui/TfrmMain.h"

namespace {

#define SKIP_WITHOUT_FREETDS() \
    if (odbc_test::FreeTdsLibrary().empty()) GTEST_SKIP() << "FreeTDS ODBC driver (tdsodbc) not installed"

std::string Text(const QJsonObject& request, const char* field) {
    return request.value(field).toString().toStdString();
}

std::vector<QJsonObject> Logins(const tds_test::TdsListener& server) {
    std::vector<QJsonObject> logins;
    for (const auto& r : server.Requests())
        if (Text(r, "kind") == "login") logins.push_back(r);
    return logins;
}

// Each typed value as user, password and database at once (an empty login
// name is refused before any login): the login record holds it intact, in
// UTF-16, the password as the protocol obscures it.
TEST(SqlServerLogin, TheLoginRecordHoldsEachTypedValueIntact) {
    SKIP_WITHOUT_FREETDS();
    tds_test::TdsListener server;
    for (const typed::Value& v : typed::Values()) {
        const size_t before = Logins(server).size();
        const std::string user = v.text.empty() ? "sa" : v.text;
        const db::SqlServerSettings settings{"127.0.0.1," + std::to_string(server.Port()), v.text, user,
                                             v.text, false};
        try {
            db::OpenOdbcBackend(db::SqlServerConnectionString(settings));
        } catch (const std::exception& e) {
            ADD_FAILURE() << v.what << ": " << e.what();
            continue;
        }
        const std::vector<QJsonObject> logins = Logins(server);
        ASSERT_EQ(logins.size(), before + 1) << v.what;
        const QJsonObject& login = logins.back();
        EXPECT_EQ(Text(login, "user"), user) << v.what;
        EXPECT_EQ(Text(login, "password"), v.text) << v.what;
        EXPECT_EQ(Text(login, "database"), v.text) << v.what;
        EXPECT_EQ(Text(login, "server"), "127.0.0.1") << v.what;
    }
}

// Settings that can reach no login other than the one typed: a server field
// that names the listener after a ";" reaches no server at all; a value that
// the driver's syntax cannot carry ("};") and an empty login name (the driver
// would try the Kerberos login) are refused before any login; a refused
// login's message never holds the password.
TEST(SqlServerLogin, NoSettingReachesAnotherServerOrLoginAndPasswordsStayMasked) {
    SKIP_WITHOUT_FREETDS();
    tds_test::TdsListener server(R"({"login_error": {"number": 18456, "message": "Login failed for user."}})");
    const std::string listener = "127.0.0.1," + std::to_string(server.Port());
    const std::string password = typed::Password128();
    const struct {
        const char* what;
        db::SqlServerSettings settings;
        bool reachesListener;
    } cases[] = {
        {"a server field naming the listener after a semicolon",
         {"db.invalid;Data Source=" + listener, password, "sa", "MARDON", false}, false},
        {"a password holding \"};\"", {listener, "pa}; Data Source=x", "sa", "MARDON", false}, false},
        {"a database holding \"};\"", {listener, password, "sa", "M};ARDON", false}, false},
        {"an empty login name", {listener, password, "", "MARDON", false}, false},
        {"a refused login", {listener, password, "sa", "MARDON", false}, true},
    };
    for (const auto& c : cases) {
        const size_t before = Logins(server).size();
        try {
            db::OpenOdbcBackend(db::SqlServerConnectionString(c.settings) + ";Connect Timeout=3");
            ADD_FAILURE() << c.what << ": connected";
        } catch (const db::DbError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.find(c.settings.password), std::string::npos) << c.what << ": " << message;
            // The server's refusal is known by its state, not by its words.
            if (c.reachesListener) EXPECT_EQ(e.Why().fault, db::Fault::LoginRefused) << message;
        }
        EXPECT_EQ(Logins(server).size(), before + (c.reachesListener ? 1 : 0)) << c.what;
    }
}

// The connection test as the operator runs it against a SQL Server
// destination: the existence query names the typed database as a Unicode
// literal, and the connection then opens that same database.
TEST(SqlServerLogin, TheExistenceQueryAndTheConnectionNameTheSameDatabase) {
    SKIP_WITHOUT_FREETDS();
    const std::string database = "\xe4\xb8\xad\xe6\x96\x87'\xe8\xb3\x87\xe6\x96\x99;Data Source=x";
    const std::string user = "\xe7\x94\xa8\xe6\x88\xb6";
    const std::string password = "\xe5\xaf\x86\xe7\xa2\xbc\xc3\xa9;\"x}";
    tds_test::TdsListener server(
        R"({"rules": [{"match": "sysdatabases", "reply": [{"rows": {"columns": [{"name": "name", "type": "nvarchar", "size": 128}], "rows": [["x"]]}}]}]})");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string sourcePath = dir.filePath("Lodex5.mdb").toStdString();
    fixtures::ExecSql(sourcePath, "CREATE TABLE DepartmentData (DepartmentNo INT, Name TEXT);");
    TfrmMain window;
    MessageBoxRecorder boxes;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.edAccessPath01->setText(QString::fromStdString(sourcePath));
    window.edAccessPath02->setText(dir.filePath("MARDON.mdb"));
    window.rbutMSQL02->click();
    window.chkWinSec02->setChecked(false);
    window.edSQLIP02->setText(QString::fromStdString(" 127.0.0.1," + std::to_string(server.Port()) + " "));
    window.edSQLID02->setText(QString::fromStdString(user));
    window.edSQLPassword02->setText(QString::fromStdString(password));
    window.edSQLDatabase02->setText(QString::fromStdString(" " + database + "\t"));

    QTest::mouseClick(window.btnTestMSSQL, Qt::LeftButton);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].flags, 0) << boxes.boxes[0].text.toStdString();   // the success box
    EXPECT_TRUE(window.bConnectOK);

    const std::vector<QJsonObject> logins = Logins(server);
    ASSERT_GE(logins.size(), 2u);
    EXPECT_EQ(Text(logins[0], "database"), "master");
    for (const auto& login : logins) {
        EXPECT_EQ(Text(login, "user"), user);
        EXPECT_EQ(Text(login, "password"), password);
    }
    EXPECT_EQ(Text(logins.back(), "database"), database);
    EXPECT_EQ(Text(server.LastRequestWith("sysdatabases"), "text"), db::DatabaseExistsQuery(database));
    EXPECT_EQ(db::DatabaseExistsQuery(database),
              " SELECT name FROM master.dbo.sysdatabases WHERE name = N'\xe4\xb8\xad\xe6\x96\x87''"
              "\xe8\xb3\x87\xe6\x96\x99;Data Source=x' ");
}

// A login that waits for a server that does not answer keeps the
// connection's handler called on the calling thread until the login time-out;
// it is not cut short, even where calls may be abandoned.
TEST(SqlServerLogin, ALoginThatWaitsKeepsTheHandlerCalledUntilItEnds) {
    SKIP_WITHOUT_FREETDS();
    odbc_test::LocalPort server(true);   // accepts the connection, never answers the login
    db::Connection conn;
    conn.ConnectionString = db::SqlServerConnectionString({"127.0.0.1," + std::to_string(server.port()), "pw", "sa",
                                                           "MARDON", false}) +
                            ";Connect Timeout=1";
    int calls = 0;
    bool elsewhere = false;
    const auto caller = std::this_thread::get_id();
    conn.SetWhileWaiting([&] {
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
        ++calls;
        return true;
    });
    db::Connection::AbandonScope allow(conn, true);
    const auto start = std::chrono::steady_clock::now();
    try {
        conn.Open();
        ADD_FAILURE() << "connected to a server that does not answer";
    } catch (const db::Cancelled& e) {
        ADD_FAILURE() << "the login was abandoned: " << e.what();
    } catch (const db::DbError&) {
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_GE(calls, 10);   // about one every 20 ms for a second
    EXPECT_FALSE(elsewhere);
    EXPECT_FALSE(conn.Connected());
}

}  // namespace
