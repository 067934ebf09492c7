// The convert button: tests the connections again, aligns the destination's
// schema with the template, converts every ticked table in the list's order
// under the progress window, fixes up the holder defaults and ends with "OK!!"
// (or with the tables and rows that could not be converted, and why).
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCursor>

#include "conversion/ConverterLoop.h"
#include "conversion/ConverterTable.h"
#include "conversion/RunLog.h"
#include "ui/MessageBox.h"
#include "ui/Panel.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmProcess.h"

namespace {

// The hourglass and the run flag, given back however the handler is left.
class RunScope {
public:
    RunScope(bool& running) : running_(running) {
        running_ = true;
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~RunScope() {
        QApplication::restoreOverrideCursor();
        running_ = false;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    bool& running_;
};

// "" when nothing failed. Otherwise each table whose converter ended by a
// failure outside its rows, with the reason, then the rows given up one by
// one (conversion/RunAccount.cpp). After Cancel only the tables that failed
// as a whole are named.
std::string RunFailures(const TfrmMain& form, bool cancelled) {
    const auto& failed = form.FailedTables;
    const std::string rows = cancelled ? std::string() : RowsNotConvertedSection(form);
    std::string text;
    if (!failed.empty()) {
        text = "These tables were not converted:\n";
        for (const auto& [table, reason] : failed) text += "\n" + table + ": " + ShortReason(reason);
    }
    if (!rows.empty()) text += (text.empty() ? "" : "\n\n") + rows;
    return text;
}

// The closing line of a box that names failures: where the log is.
std::string LogLine(const std::string& logPath) {
    return logPath.empty() ? std::string() : "\n\nThe log of this run: " + logPath;
}

void ShowRunResult(const TfrmMain& form, bool cancelled, const std::string& logPath) {
    const std::string failures = RunFailures(form, cancelled);
    if (failures.empty())
        AppMessageBox(QStringLiteral("OK!!"), QStringLiteral("System Message"), MB_OK | MB_ICONINFORMATION);
    else
        AppMessageBox(QString::fromStdString(failures + (cancelled ? std::string() : LogLine(logPath))),
                      QStringLiteral("System Message"), MB_OK | MB_ICONSTOP);
}

}  // namespace

void TfrmMain::btnExchangClick() {
    // The panels are disabled while a run lasts; a second run never starts inside one.
    if (runInProgress_) return;
    {
        RunScope scope(runInProgress_);
        RunLog log;
        PumpWhileWaiting pump(*this);
        std::string table = "run";   // what the run was doing, for the log and the box
        // The log ends with the account of every table converted, once,
        // before the last box, however the run ends.
        bool accountLogged = false;
        auto logAccounts = [&] {
            if (std::exchange(accountLogged, true)) return;
            try {
                LogAccounts(*this);
            } catch (...) {
                LogSwallowed("run", "account", CurrentExceptionText());
            }
        };
        // Rows that the destination took and then lost end the run with a box
        // naming the table and the reason; the rows committed before stay.
        bool lostShown = false;
        auto reportLostRows = [&](const db::RowsLostError& e) {
            LogSwallowed(table, "run stopped", e.what());
            logAccounts();
            FreeProgressWindow();
            if (lostShown) return;
            lostShown = true;
            // What the run had already given up is named too, and the log.
            std::string text = table + ": " + e.what();
            const std::string earlier = RunFailures(*this, false);
            if (!earlier.empty()) text += "\n\n" + earlier;
            text += LogLine(log.Path());
            AppMessageBox(QString::fromStdString(text), QStringLiteral("Wrong Message"), MB_OK | MB_ICONSTOP);
        };
        auto closeConnections = [&] {
            for (db::Connection* connection : {&adoSource, &adoDestination1, &adoDestination2}) {
                try {
                    connection->Close();
                } catch (const db::RowsLostError& e) {
                    reportLostRows(e);
                } catch (...) {
                    LogSwallowed(table, "closing a connection", CurrentExceptionText());
                }
            }
        };
        FailedTables.clear();
        Accounts.clear();
        try {
            bShowConnectMsg = false;
            try {
                btnTestMSSQLClick();
            } catch (...) {
                LogSwallowed("connection test", "failure ignored", CurrentExceptionText());
            }
            bShowConnectMsg = true;
            Panel1->setEnabled(false);
            Panel2->setEnabled(false);

            try {
                if (bConnectOK) {
                    if (adoDestination2.Connected()) {
                        table = "schema step";
                        AlignDestinationSchema(adoDestination2, adoDestination1);
                    }
                    table = "progress window";
                    EnsureProgressWindow();
                    // A Cancel pressed during the schema step is dropped; a close
                    // of the main window is not.
                    if (frmProcess != nullptr) frmProcess->bCancel = closeRequested_;
                    table = "destination";
                    adoDestination1.ConnectionString = strDestination1;
                    adoDestination1.Open();

                    cdsTable.First();
                    while (!cdsTable.Eof()) {
                        if (cdsTable.FieldByName("CheckSelect").AsString() == "1") {
                            if (frmProcess != nullptr && frmProcess->bCancel) break;
                            table = cdsTable.FieldByName("TableName").AsString();
                            for (const ConverterEntry& entry : kConverters) {
                                if (table == entry.tableName) {
                                    (this->*entry.convert)();
                                    StopIfRowsLost(adoDestination1);
                                    break;
                                }
                            }
                        }
                        cdsTable.Next();
                    }

                    table = "holder clean-up";
                    FixHolderDefaults();
                    StopIfRowsLost(adoDestination1);
                    table = "run";
                    cdsTable.First();
                    const bool cancelled = frmProcess != nullptr && frmProcess->bCancel;
                    FreeProgressWindow();
                    logAccounts();
                    ShowRunResult(*this, cancelled, log.Path());
                }
                FreeProgressWindow();
                adoSource.Close();
                adoDestination1.Close();
                adoDestination2.Close();
            } catch (const db::RowsLostError& e) {
                reportLostRows(e);
                closeConnections();
            } catch (...) {
                // The rest of the run is skipped; the progress window stays for the next run.
                LogSwallowed(table, "run ended early", CurrentExceptionText());
                logAccounts();
            }

            Panel1->setEnabled(true);
            Panel2->setEnabled(true);
            SetStatusText("");
        } catch (...) {
            LogSwallowed(table, "failure ignored", CurrentExceptionText());
        }

        closeConnections();
        ReturnFreedMemory();
    }
    // The window was closed during the run: close it now that the run has ended.
    if (closeRequested_) {
        closeRequested_ = false;
        close();
    }
}
