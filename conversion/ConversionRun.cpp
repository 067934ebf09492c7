// The convert button: tests the connections again, aligns the destination's
// schema with the template, converts every ticked table in the list's order
// under the progress window, fixes up the holder defaults and ends with "OK!!"
// (or with the tables that could not be converted, and why).
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCursor>

#include "conversion/ConverterLoop.h"
#include "conversion/ConverterTable.h"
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

// "OK!!" when every ticked table converted; otherwise each table whose
// converter ended by a failure outside its rows, with the reason.
void ShowRunResult(const std::vector<std::pair<std::string, std::string>>& failed) {
    if (failed.empty()) {
        AppMessageBox(QStringLiteral("OK!!"), QStringLiteral("System Message"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    QString text = QStringLiteral("These tables were not converted:");
    for (const auto& [table, reason] : failed)
        text += QStringLiteral("\n\n") + QString::fromStdString(table) + QStringLiteral(": ") +
                QString::fromStdString(reason);
    AppMessageBox(text, QStringLiteral("System Message"), MB_OK | MB_ICONSTOP);
}

}  // namespace

void TfrmMain::btnExchangClick() {
    // The panels are disabled while a run lasts; a second run never starts inside one.
    if (runInProgress_) return;
    {
        RunScope scope(runInProgress_);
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
            AppMessageBox(QString::fromStdString(table + ": " + e.what()),
                          QStringLiteral("Wrong Message"), MB_OK | MB_ICONSTOP);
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

                    FailedTables.clear();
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
                    FreeProgressWindow();
                    ShowRunResult(FailedTables);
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
