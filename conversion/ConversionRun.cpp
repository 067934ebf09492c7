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

// One line of a table whose rows were given up one by one.
std::string NotConvertedLine(const TfrmMain::NotConvertedRows& rows) {
    std::string line = rows.table + ": " + std::to_string(rows.count) + " not converted";
    if (rows.daysSkipped > 0) {
        line += rows.daysSkipped == 1 ? "; day " : "; days ";
        for (std::size_t i = 0; i < rows.skippedDays.size(); ++i)
            line += (i == 0 ? "" : ", ") + rows.skippedDays[i];
        const long long more = rows.daysSkipped - static_cast<long long>(rows.skippedDays.size());
        if (more > 0) line += " and " + std::to_string(more) + " more";
        line += " could not be read";
    }
    return line + "; first: " + ShortReason(rows.firstReason);
}

// "" when nothing failed. Otherwise each table whose converter ended by a
// failure outside its rows, with the reason, then each table with rows given
// up one by one. After Cancel only the tables that failed as a whole are named.
std::string RunFailures(const TfrmMain& form, bool cancelled) {
    const auto& failed = form.FailedTables;
    // A failure that cost no row (a reader table of the access log that no
    // event needed) is in the log only.
    std::vector<const TfrmMain::NotConvertedRows*> lost;
    for (const TfrmMain::NotConvertedRows& rows : form.NotConverted)
        if (rows.count > 0 || rows.daysSkipped > 0) lost.push_back(&rows);
    const bool rowsFailed = !cancelled && !lost.empty();
    std::string text;
    if (failed.empty() && !rowsFailed) return text;
    if (!failed.empty()) {
        text = "These tables were not converted:\n";
        for (const auto& [table, reason] : failed) text += "\n" + table + ": " + ShortReason(reason);
    }
    if (rowsFailed) {
        if (!text.empty()) text += "\n\n";
        text += "Rows not converted:\n";
        for (const TfrmMain::NotConvertedRows* rows : lost) text += "\n" + NotConvertedLine(*rows);
    }
    return text;
}

// The closing line of a box that names failures: where the log is.
std::string LogLine(const std::string& logPath) {
    return logPath.empty() ? std::string() : "\n\nThe log of this run: " + logPath;
}

// Before the run's last box: the new database's file holds every row on its
// own, so that the operator may copy it alone while the box is up (the
// connections stay open until the box is dismissed). Where another program
// keeps it from being so, its rows stay safe beside it; that is logged.
void CompleteNewDatabaseFile(TfrmMain& form) {
    try {
        form.adoDestination1.MakeFileComplete();
    } catch (...) {
        LogSwallowed("new database", "making its file complete before the last box", CurrentExceptionText());
    }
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
        // Rows that the destination took and then lost end the run with a box
        // naming the table and the reason; the rows committed before stay.
        bool lostShown = false;
        auto reportLostRows = [&](const db::RowsLostError& e) {
            LogSwallowed(table, "run stopped", e.what());
            FreeProgressWindow();
            if (lostShown) return;
            lostShown = true;
            CompleteNewDatabaseFile(*this);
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
        NotConverted.clear();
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
                    CompleteNewDatabaseFile(*this);
                    StopIfRowsLost(adoDestination1);
                    table = "run";
                    cdsTable.First();
                    const bool cancelled = frmProcess != nullptr && frmProcess->bCancel;
                    FreeProgressWindow();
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
