// The convert button: tests the connections again, aligns the destination's
// schema with the template, converts every ticked table in the list's order
// under the progress window, fixes up the holder defaults and ends with "OK!!"
// (or with the tables and rows that could not be converted, and why; or,
// when a step outside the converters stops it, with the step and the reason).
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QStringList>

#include "conversion/ConverterLoop.h"
#include "conversion/ConverterTable.h"
#include "conversion/RunLog.h"
#include "db/ConnectionStrings.h"
#include "ui/MessageBox.h"
#include "ui/Panel.h"
#include "ui/ProgramTexts.h"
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

// Empty when nothing failed. Otherwise each table whose converter ended by a
// failure outside its rows, with the reason, then the rows given up one by
// one (conversion/RunAccount.cpp); after a Cancel too, since those rows
// failed before it.
QString RunFailures(const TfrmMain& form) {
    const auto& failed = form.FailedTables;
    const QString rows = RowsNotConvertedSection(form);
    QString text;
    if (!failed.empty()) {
        text = ProgramText(PT::TablesNotConverted) + QLatin1Char('\n');
        for (const auto& [table, reason] : failed)
            text += QLatin1Char('\n') + TableLine(table, BoxReason(form, reason));
    }
    if (!form.SchemaFailures.empty()) {
        text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + ProgramText(PT::TablesNotAligned) + QLatin1Char('\n');
        for (const auto& [table, reason] : form.SchemaFailures)
            text += QLatin1Char('\n') + (table.empty() ? BoxReason(form, reason) : TableLine(table, BoxReason(form, reason)));
    }
    if (!rows.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + rows;
    return text;
}

// The closing line of a box that names failures: where the log is.
QString LogLine(const std::string& logPath) {
    return logPath.empty() ? QString() : QStringLiteral("\n\n") + ProgramText(PT::LogOfRun).arg(QString::fromStdString(logPath));
}

// What the run knows of the template when the schema step had none: where it
// was looked for. Empty when the template was used.
QString TemplateNote(const TfrmMain& form) {
    if (form.adoDestination2.Connected()) return {};
    const std::string path = db::TemplatePath(db::TrimSetting(form.edAccessPath02->text().toStdString()));
    std::error_code failed;
    const bool exists = std::filesystem::exists(path, failed);
    RunLog::Write(std::string("velk2mardon: schema step: skipped, the template ") + path +
                  (exists ? " could not be opened" : " was not found"));
    return ProgramText(exists ? PT::TemplateNotOpened : PT::TemplateNotFound).arg(QString::fromStdString(path));
}

// Before the run's last box: the new database's file holds every row on its
// own, so that the operator may copy it alone while the box is up (the
// connections stay open until the box is dismissed). What keeps it from
// being so is logged; where rows of the run stay beside the file, the
// returned note names the cause and tells the operator to copy the log file
// with it. Rows lost at the last commit are told by the box of lost rows.
QString CompleteNewDatabaseFile(TfrmMain& form) {
    const char* const where = "making its file complete before the last box";
    const std::string path = db::TrimSetting(form.edAccessPath02->text().toStdString());
    const QString file = QString::fromStdString(path), log = QString::fromStdString(path + "-wal");
    try {
        form.adoDestination1.MakeFileComplete();
        return {};
    } catch (const db::RowsLostError& e) {
        LogSwallowed("new database", where, e.what());
        return {};
    } catch (const db::FileNotCompleteError& e) {
        LogSwallowed("new database", where, e.what());
        // Every row of the run is in the file: the operator need do nothing.
        if (!e.RowsBeside()) return {};
        if (e.WhatKeptIt() == db::FileNotCompleteError::Cause::OtherProgram)
            return ProgramText(PT::FileNotComplete).arg(file, log);
        return ProgramText(PT::FileNotWritten).arg(file, log, QString::fromStdString(e.EngineMessage()));
    } catch (...) {
        const db::Reason reason = LogCurrentFailure("new database", where);
        return ProgramText(PT::FileNotWritten).arg(file, log, BoxReason(form, reason));
    }
}

// Everything that comes before the run's last box, whichever box that is,
// done once: the progress window freed, the new database's file made
// complete, and the log closed by the account of every table converted.
class BeforeLastBox {
public:
    explicit BeforeLastBox(TfrmMain& form) : form_(form) {}

    // The note on the new database's file for the box: empty when the file
    // is complete on its own.
    const QString& operator()() {
        if (!std::exchange(done_, true)) {
            FreeProgressWindow();
            fileNote_ = CompleteNewDatabaseFile(form_);
            // Rows of the commits the new database rolled back were not converted after all.
            CountRolledBack(form_, form_.adoDestination1.LostRows(), form_.adoDestination1.RowsLost());
            LogAccounts(form_);
        }
        return fileNote_;
    }

private:
    TfrmMain& form_;
    bool done_ = false;
    QString fileNote_;
};

// `fileNote`: the new database's file is not complete on its own (see
// CompleteNewDatabaseFile); "OK!!" then carries it.
void ShowRunResult(const TfrmMain& form, bool cancelled, const QString& templateNote, const QString& fileNote,
                   const std::string& logPath) {
    const QString failures = RunFailures(form);
    if (failures.isEmpty()) {
        AppMessageBox(fileNote.isEmpty() ? QStringLiteral("OK!!") : QStringLiteral("OK!!\n\n") + fileNote,
                      QStringLiteral("System Message"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    QString text = cancelled ? ProgramText(PT::RunCancelled) + QStringLiteral("\n\n") : QString();
    text += failures;
    if (!fileNote.isEmpty()) text += QStringLiteral("\n\n") + fileNote;
    if (!templateNote.isEmpty()) text += QStringLiteral("\n\n") + templateNote;
    AppMessageBox(text + LogLine(logPath), ProgramText(PT::TitleNotAllConverted), MB_OK | MB_ICONSTOP);
}

// A step of the run's own as a box names it; empty for a converter's table.
QString OwnStep(const std::string& step) {
    if (step == "schema step") return ProgramText(PT::StepSchema);
    if (step == "progress window") return ProgramText(PT::StepProgressWindow);
    if (step == "destination") return ProgramText(PT::StepReopen);
    if (step == "holder clean-up") return ProgramText(PT::StepHolderCleanUp);
    if (step == "run") return ProgramText(PT::StepRun);
    return {};
}

// What the run was doing at `step`, for the box of a run stopped there.
QString StepText(const std::string& step) {
    const QString own = OwnStep(step);
    return own.isEmpty() ? ProgramText(PT::StepConverting).arg(TableTitle(step)) : own;
}

// "step: text", or "table: text" while a converter ran.
QString StepLine(const std::string& step, const QString& text) {
    const QString own = OwnStep(step);
    return own.isEmpty() ? TableLine(step, text) : ProgramText(PT::TableAndReason).arg(own, text);
}

// The log's account of a Cancel: the table it stopped, how many of its rows
// were done (as its account line has them: read, a row whose wait Cancel gave
// up not among them) of those it was to read, and the ticked tables that were
// not reached.
struct CancelNote {
    std::string table;   // "" when the Cancel came before the first table
    long long rowsDone = 0;
    long long rowsToRead = 0;
    std::string unit = "rows";
    std::vector<std::string> notReached;

    void Write() const {
        std::string line = "velk2mardon: run: cancelled";
        if (!table.empty())
            line += " in " + table + " after " + std::to_string(rowsDone) + " of " + Units(rowsToRead, unit);
        line += "; ticked tables not reached: ";
        if (notReached.empty()) line += "none";
        for (std::size_t i = 0; i < notReached.size(); ++i) line += (i == 0 ? "" : ", ") + notReached[i];
        RunLog::Write(line);
    }
};

}  // namespace

void TfrmMain::btnExchangClick() {
    // The panels are disabled while a run lasts; a second run never starts inside one.
    if (runInProgress_) return;
    {
        RunScope scope(runInProgress_);
        RunLog log;
        PumpWhileWaiting pump(*this);
        std::string table = "run";   // what the run was doing, for the log and the box
        // A run stopped before its end: one box with what stopped it, what had
        // already failed, and the log. What was converted before stays.
        bool stopShown = false;
        BeforeLastBox beforeLastBox(*this);
        // Where the template was looked for when the schema step had none (made once the connections are tested).
        QString templateNote;
        // `lostRows`: `why` tells of rows the new database lost already.
        auto stopped = [&](const QString& why, bool lostRows) {
            const QString fileNote = beforeLastBox();
            if (stopShown) return;
            stopShown = true;
            QString text = why;
            // Rows lost at the commit before this box.
            const std::optional<db::Reason> lost = adoDestination1.RowsLost();
            if (!lostRows && lost)
                text += QStringLiteral("\n\n") + ProgramText(PT::RowsLost) + QLatin1Char('\n') +
                        ProgramText(PT::Reason).arg(BoxReason(*this, *lost));
            if (!fileNote.isEmpty()) text += QStringLiteral("\n\n") + fileNote;
            const QString earlier = RunFailures(*this);
            if (!earlier.isEmpty()) text += QStringLiteral("\n\n") + earlier;
            if (!templateNote.isEmpty()) text += QStringLiteral("\n\n") + templateNote;
            AppMessageBox(text + LogLine(log.Path()), ProgramText(PT::TitleRunStopped), MB_OK | MB_ICONSTOP);
        };
        // Rows that the destination took and then lost, or a lock of another
        // program that outlasted the wait: the run stops; the rows committed before stay.
        auto reportLostRows = [&](const db::RowsLostError& e) {
            LogSwallowed(table, "run stopped", e.what());
            const bool locked = e.LockedOut();
            QString text = ProgramText(locked ? PT::DestinationLocked : PT::RowsLost) + QStringLiteral("\n\n") +
                           StepLine(table, BoxReason(*this, e.Why()));
            if (locked) text += QStringLiteral("\n\n") + ProgramText(PT::CloseOtherProgram);
            stopped(text, true);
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
        bool resultShown = false;
        FailedTables.clear();
        SchemaFailures.clear();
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
                    templateNote = TemplateNote(*this);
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

                    auto cancelPressed = [] { return frmProcess != nullptr && frmProcess->bCancel; };
                    CancelNote cancel;
                    cdsTable.First();
                    while (!cdsTable.Eof()) {
                        if (cdsTable.FieldByName("CheckSelect").AsString() == "1") {
                            const std::string name = cdsTable.FieldByName("TableName").AsString();
                            if (cancelPressed()) {
                                cancel.notReached.push_back(name);
                            } else {
                                table = name;
                                for (const ConverterEntry& entry : kConverters) {
                                    if (table == entry.tableName) {
                                        (this->*entry.convert)();
                                        StopIfRowsLost(adoDestination1);
                                        break;
                                    }
                                }
                                if (cancelPressed()) {
                                    const TableAccount& account = AccountOf(*this, table);
                                    cancel.table = table;
                                    cancel.rowsDone = account.read;
                                    cancel.rowsToRead = account.read + account.notReached;
                                    cancel.unit = account.unit;
                                }
                            }
                        }
                        cdsTable.Next();
                    }
                    const bool cancelled = cancelPressed();
                    if (cancelled) cancel.Write();

                    table = "holder clean-up";
                    FixHolderDefaults();
                    // Before the check of lost rows: making the file complete commits.
                    const QString fileNote = beforeLastBox();
                    StopIfRowsLost(adoDestination1);
                    table = "run";
                    cdsTable.First();
                    ShowRunResult(*this, cancelled, templateNote, fileNote, log.Path());
                    resultShown = true;
                }
                FreeProgressWindow();
                adoSource.Close();
                adoDestination1.Close();
                adoDestination2.Close();
            } catch (const db::RowsLostError& e) {
                reportLostRows(e);
                closeConnections();
            } catch (const db::Cancelled& e) {
                // Outside the converters only a wait for another program's lock
                // is given up by Cancel (the schema step's): nothing further is done.
                LogSwallowed(table, "run stopped", std::string("Cancel gave up the wait: ") + e.what());
                stopped(ProgramText(PT::DestinationLocked) + QStringLiteral("\n\n") +
                        ProgramText(PT::CloseOtherProgram), false);
                closeConnections();
            } catch (...) {
                // A step outside the converters failed: the rest of the run is
                // skipped, the box names the step; what was converted stays.
                // After the last box only the log hears of it.
                const db::Reason reason = LogCurrentFailure(table, resultShown ? "after the last box" : "run stopped");
                if (!resultShown)
                    stopped(ProgramText(PT::StepFailed).arg(StepText(table)) + QLatin1Char('\n') +
                            ProgramText(PT::Reason).arg(BoxReason(*this, reason)) +
                            QStringLiteral("\n\n") + ProgramText(PT::ConvertedStays), false);
                closeConnections();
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
