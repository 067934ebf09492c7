// The connection test: builds the three connection strings from the settings,
// checks on SQL Server that the named database exists, opens the source, the
// template and the destination in that order and reports the outcome.
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include "conversion/ConverterLoop.h"
#include "conversion/RunLog.h"
#include "db/ConnectionStrings.h"
#include "ui/LangText.h"
#include "ui/MessageBox.h"
#include "ui/Panel.h"
#include "ui/ProgramTexts.h"
#include "ui/ReasonText.h"
#include "ui/TfrmMain.h"

namespace {

constexpr int kRowConnectOK = 30;
constexpr int kRowSystemMessage = 31;
constexpr int kRowConnectError = 32;
constexpr int kRowDoesNotExist = 33;

// The settings controls of one side and what the test builds for it.
struct Side {
    const char* name;      // "VELK4C" or "Mardon4C", as the boxes say
    PT label;              // the reason line: which database, the old or the new
    QRadioButton* access;
    QCheckBox* winSec;
    QLineEdit* accessPath;
    QLineEdit* accessPassword;
    QLineEdit* server;
    QLineEdit* password;
    QLineEdit* user;
    QLineEdit* database;
    std::string& connectionString;
    db::Connection& connection;
};

std::string Setting(const QLineEdit* edit) { return db::TrimSetting(edit->text().toStdString()); }

enum class StepOutcome { Opened, DatabaseMissing };

// Builds the side's string and opens its connection; on SQL Server the
// database must be listed on the server first. Raises when anything fails.
StepOutcome OpenSide(Side& side, db::Query& adqTest) {
    if (side.access->isChecked()) {
        side.connectionString =
            db::AccessConnectionString(Setting(side.accessPath), Setting(side.accessPassword));
    } else {
        db::SqlServerSettings sql;
        sql.server = Setting(side.server);
        sql.password = Setting(side.password);
        sql.user = Setting(side.user);
        sql.database = Setting(side.database);
        sql.integratedSecurity = side.winSec->isChecked();
        side.connectionString = db::SqlServerProbeString(sql);
        adqTest.Close();
        adqTest.SetConnectionString(side.connectionString);
        adqTest.SQL.Clear();
        adqTest.SQL.Add(db::DatabaseExistsQuery(sql.database));
        adqTest.Open();
        if (adqTest.IsEmpty()) return StepOutcome::DatabaseMissing;
        side.connectionString = db::SqlServerConnectionString(sql);
    }
    adqTest.Close();
    side.connection.Close();
    side.connection.ConnectionString = side.connectionString;
    side.connection.Open();
    return StepOutcome::Opened;
}

// True when both paths name one existing file, however each is spelled (a
// link, "..", another folder's name for it): the same device and inode.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code failed;   // a path that names no file is no match
    return std::filesystem::equivalent(a, b, failed) && !failed;
}

QString Text(const std::string& bytes) { return DecodeLang(bytes); }

// Why a database could not be opened, in the window's language (the engine's
// message as it came), cut short; the box's line names the database already.
QString SideReason(const db::Reason& reason) {
    const QString text = ReasonText(reason, [](const std::string&, const QString& said) { return said; });
    return QString::fromStdString(ShortReason(text.toStdString()));
}

// The box of a failed test: the spec's line, then the reason below it.
void ErrorBox(const std::string& bytes, const QString& reason = {}) {
    QString text = Text(bytes);
    if (!reason.isEmpty()) text += QStringLiteral("\n\n") + reason;
    AppMessageBox(text, QStringLiteral("Wrong Message"), MB_OK | MB_ICONSTOP);
}

}  // namespace

void TfrmMain::btnTestMSSQLClick() {
    auto closeAll = [this] {
        adoSource.Close();
        adoDestination1.Close();
        adoDestination2.Close();
    };
    auto enableSettings = [this](bool enabled) {
        gbVelk4c->setEnabled(enabled);
        gbMardon->setEnabled(enabled);
        pnlFunc->setEnabled(enabled);
    };
    // Ends the test after a failed or refused step of a side.
    auto fail = [&](const std::string& message, const QString& reason) {
        try {
            closeAll();
        } catch (const std::exception& e) {
            RunLog::Write(std::string("Connection test: closing the connections failed: ") + e.what());
        }
        enableSettings(true);
        ErrorBox(message, reason);
    };
    // Runs one side's step; false when the test must end.
    auto step = [&](Side side) {
        try {
            if (OpenSide(side, adqTest) == StepOutcome::Opened) return true;
            fail(LangRow(kRowDoesNotExist) + " (" + side.name + ")", {});
        } catch (...) {
            const db::Reason reason = CurrentReason();
            RunLog::Write(std::string("Connection test: ") + side.name + ": " + reason.Words());
            fail(std::string(side.name) + " " + LangRow(kRowConnectError),
                 ProgramText(side.label).arg(SideReason(reason)));
        }
        return false;
    };

    bConnectOK = false;
    closeAll();
    enableSettings(false);

    if (!step({"VELK4C", PT::OldDatabase, rbutAccess01, chkWinSec01, edAccessPath01, edAccessPassword01,
               edSQLIP01, edSQLPassword01, edSQLID01, edSQLDatabase01, strSource, adoSource}))
        return;

    // The old database is only read: the same file given as the template or
    // as the new database would be written into itself.
    const std::string sourceFile = rbutAccess01->isChecked() ? Setting(edAccessPath01) : std::string();
    auto refuseSourceFile = [&](const std::string& path, const char* what, const QString& reason) {
        if (sourceFile.empty() || !SameFile(path, sourceFile)) return false;
        RunLog::Write(std::string("Connection test: Mardon4C: the ") + what + " " + path +
                      " is the old database's file " + sourceFile);
        fail(std::string("Mardon4C ") + LangRow(kRowConnectError), ProgramText(PT::NewDatabase).arg(reason));
        return true;
    };

    const std::string templatePath = db::TemplatePath(Setting(edAccessPath02));
    const QString templateName = QString::fromStdString(std::filesystem::path(templatePath).filename().string());
    if (refuseSourceFile(templatePath, "template", ProgramText(PT::TemplateIsOld).arg(templateName))) return;
    // The template is optional: whatever goes wrong with it is passed over.
    try {
        strDestination2 = "";
        std::error_code ignored;
        if (std::filesystem::is_regular_file(templatePath, ignored))
            strDestination2 = db::TemplateConnectionString(templatePath);
        if (!strDestination2.empty()) {
            adoDestination2.Close();
            adoDestination2.ConnectionString = strDestination2;
            adoDestination2.Open();
        }
    } catch (const std::exception& e) {
        RunLog::Write(std::string("Connection test: template not used: ") + e.what());
        adoDestination2.Close();
    } catch (...) {
        RunLog::Write("Connection test: template not used");
        adoDestination2.Close();
    }

    // The destination is written: a read-only kind of file is refused.
    adoDestination1.RequireWritable = true;
    if (rbutAccess02->isChecked() &&
        refuseSourceFile(Setting(edAccessPath02), "new database", ProgramText(PT::NewIsOld)))
        return;
    if (!step({"Mardon4C", PT::NewDatabase, rbutAccess02, chkWinSec02, edAccessPath02, edAccessPassword02,
               edSQLIP02, edSQLPassword02, edSQLID02, edSQLDatabase02, strDestination1, adoDestination1}))
        return;

    enableSettings(true);
    try {
        cdsTable.First();
        if (bShowConnectMsg)
            AppMessageBox(Text(LangRow(kRowConnectOK)), Text(LangRow(kRowSystemMessage)), MB_OK);
        bShowConnectMsg = true;
        bConnectOK = true;
    } catch (const std::exception& e) {
        RunLog::Write(std::string("Connection test: ") + e.what());
    } catch (...) {
        RunLog::Write("Connection test: the table list or the box failed");
    }
}
