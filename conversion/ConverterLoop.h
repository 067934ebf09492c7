// The common converter loop: the frame that every table converter runs in,
// and the statement pieces that several converters share. A converter states
// its table, caption row, write cursor, source statement and row work; the
// loop does the emptying, the opening and closing of the queries, the progress
// bar and status text, Cancel, the catch-alls, the message pump and the
// table's account (conversion/RunAccount.h): rows read, appended or updated
// where UpdateOrAppend and Post write them, failed, and passed over where the
// converter says so with one call naming its rule.
//
// The usual converter:
//
//   void TfrmMain::ConvertUserData() {
//       ConverterLoop loop(*this, "UserData", 15);
//       loop.Run([&] {
//           loop.Empty(adqUserData);
//           loop.OpenWriteCursor(adqUserData);
//           loop.OpenSource(" SELECT * FROM UserRightsData ORDER BY LoginID");
//           loop.ForEachRow(
//               [&] {
//                   const std::string loginId = loop.Text("LoginID");
//                   if (loginId == ...) return loop.PassOver(Rule::...);
//                   loop.UpdateOrAppend(adqUserData, {"UserID"}, {loginId}, [&](bool) {
//                       adqUserData.FieldByName("UserID").SetAsString(loginId);
//                       ...
//                   });
//               },
//               // A failed row is named as the operator knows it.
//               [&] { return RowName{PT::RowLogin, {loop.Text("LoginID")}}; });
//       }, {&adqUserData, &adqMain});
//   }
//
// Converters that take the steps in another order call them in that order
// inside Run: the holder converter opens its department lookup before Empty,
// the card application-set converter calls OpenWriteCursor per card inside
// its row work, the access-log converter after OpenSource.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "conversion/RunAccount.h"
#include "db/access/DataSet.h"
#include "db/access/Query.h"

class TfrmMain;

// ---- shared statement pieces ----

// Trims leading and trailing bytes of code 0 to 32.
std::string TrimText(const std::string& text);
// The text value of a field: its text (NULL reads "") trimmed of bytes 0 to 32.
std::string TextValue(const db::Field& field);

// `text` filled out with blanks on the right to `width` characters; a longer
// text is left as it is.
std::string PadRight(const std::string& text, std::size_t width);

// `value` in decimal with at least `width` digits after its sign, zeros
// first: (7, 2) gives "07", (-3, 4) gives "-0003".
std::string ZeroPadded(long long value, std::size_t width);

// Up to `count` characters of `text` from character `from` (0-based); a UTF-8
// sequence counts as one character and is never split.
std::string Characters(const std::string& text, std::size_t from, std::size_t count);

// `text` read as a decimal whole number: blanks, an optional sign, then
// digits only, within the 64-bit range. False (and `value` untouched) when it
// is not one.
bool ReadWholeNumber(const std::string& text, long long& value);
// The same within the 32-bit range, or `fallback` when it is not one.
int WholeNumberOr(const std::string& text, int fallback);
// Writes a text that is a copy of another field's value (the display copy
// of a name in ShowText, a Description taken from a name) cut to the
// column's width in whole characters, so that a narrower copy column never
// costs the row. Values that are no copies are written whole (SetAsString).
void SetCopyText(db::Field& field, const std::string& text);

// " DELETE FROM T ", or " TRUNCATE TABLE T " for a SQL Server destination.
std::string EmptyingStatement(const std::string& table, bool sqlServer);
// " SELECT * FROM T ".
std::string WriteCursorStatement(const std::string& table);

// The Controller filter line (two blanks before WHERE, one blank at the end).
extern const char* const kControllerFilter;
// The controller statement: every controller that passes the filter.
extern const char* const kControllerStatement;
// The Device gate's statement on the destination's DeviceUnit.
extern const char* const kDeviceGateStatement;

// The controller join over a per-controller table of the old database (T2)
// and ControllerData (T1). `furtherLines` are appended byte for byte, after
// the join condition and before the ORDER BY piece; `order` is what follows
// "  ORDER BY " (for example "T1.ControllerNo,TimerNo").
std::string ControllerJoin(const std::string& table, const std::vector<std::string>& furtherLines,
                           const std::string& order);

// The count of the rows that the controller join over `table` reads without
// its ORDER BY, with `furtherLines` as in ControllerJoin.
std::string ControllerJoinCount(const std::string& table, const std::vector<std::string>& furtherLines);

// ---- the loop ----

class ConverterLoop {
public:
    static constexpr std::chrono::milliseconds kRepaintInterval{50};

    // `table`: the destination table (for the emptying, the write cursor and
    // the log); `captionRow`: the language row that heads the status text.
    ConverterLoop(TfrmMain& form, std::string table, int captionRow);

    // Refresh and pump, then `body` inside the converter's
    // catch-all (a failure is logged with the table and ends the converter
    // quietly), then, outside it, Close of each query of `closeAtEnd` in order.
    // Lost rows are never swallowed: a db::RowsLostError reaches the run.
    void Run(const std::function<void()>& body, std::initializer_list<db::Query*> closeAtEnd);

    // Emptying: when cbxDelete is ticked, runs the emptying statement of the
    // table (or of `table` when given) on `query` over adoDestination1.
    // True when it did.
    bool Empty(db::Query& query, const std::string& table = {});
    // The emptying statement of `table` on `query`, whatever cbxDelete says
    // (the device converter empties DoorUnit on every run).
    void EmptyTable(db::Query& query, const std::string& table);
    // Runs `statement` on `query` over adoDestination1, then closes `query`.
    void Execute(db::Query& query, const std::string& statement);
    // The write cursor: `query` on adoDestination1 with " SELECT * FROM T " (or the
    // given statement), opened. It becomes the cursor that a failed row's
    // pending change is cancelled on.
    void OpenWriteCursor(db::Query& query, const std::string& statement = {});
    // A lookup query on adoDestination1, opened and, unless `first`
    // is false, moved to its first row.
    void OpenLookup(db::Query& query, const std::string& statement, bool first = true);
    // The Device gate's lookup: adqDeviceUnit on its statement, first row.
    void OpenDeviceGate();
    // The Device gate: the destination's DeviceUnit (as opened by
    // OpenDeviceGate) holds a device of this number.
    bool InDeviceGate(const std::string& controllerNo);

    // The source read: adqMain on adoSource with `statement`, opened on its
    // first row; total = its record count; the bar set to 0..total and the
    // progress window shown.
    void OpenSource(const std::string& statement);

    // The row loop: for each source row, while Cancel is not pressed: count it,
    // run `rowWork` inside the per-row catch-all (a failure is logged with
    // the table, the row as `rowName` names it (ui/ProgramTexts.h: in
    // English; the box words it in its own language) and the reason, the row's
    // units that its work had not yet accounted for are counted as not
    // converted, and a pending change of the write cursor is cancelled), Next,
    // then bar and status text, refresh and pump at most every
    // kRepaintInterval and after the last row. `rowName` reads the current
    // source row and is called only when a row fails.
    // When the destination lost rows posted earlier, the loop stops with a
    // db::RowsLostError, whatever the row work caught itself.
    void ForEachRow(const std::function<void()>& rowWork, const std::function<RowName()>& rowName);

    // The text value of a field of the current source row (adqMain).
    // Raises db::DbError when the source has no such field.
    std::string Text(const std::string& field);

    // Update-or-append on one to three key fields of `cursor` (values as
    // text, whole-value match): Edit the row found or Append a new one, call
    // `setFields(found)`, Post, counted as updated or appended. On any
    // failure the pending change is cancelled and the failure passed on.
    void UpdateOrAppend(db::Query& cursor, const std::vector<std::string>& keyFields,
                        const std::vector<std::string>& keyValues,
                        const std::function<void(bool found)>& setFields);

    // Makes sure the destination finds `table`'s rows by `column` without
    // reading the whole table: a converter that opens one card's or one
    // day's rows for each row of its source would otherwise read the table
    // each time, and its cost would grow with the table. An index is created
    // only when no index of the table starts with the column; one that
    // cannot be created (no right to) is logged, and the converter goes on.
    void EnsureIndex(const std::string& column);

    // The progress window's Cancel was pressed.
    bool Cancelled() const;
    // Refresh the main window and let pending messages run.
    void Pump();

    int Counter() const { return counter_; }
    int Total() const { return total_; }
    const std::string& Table() const { return table_; }
    TfrmMain& Form() { return form_; }

    // Writes a swallowed failure to the run's log: the table, what was being done, the reason.
    void Log(const std::string& where, const std::string& reason) const;

    // ---- the account of the table (conversion/RunAccount.h) ----
    // Each source row stands for `units` of `unit` ("doors": a controller's
    // four doors); one row by default. Set before the first row.
    void CountRowsAs(long long units, const std::string& unit);
    // Rows that the source statement leaves out by `rule`: the count of
    // `countStatement` (a SELECT COUNT(*) on the old database, wider than the
    // source statement) beyond the source's rows and those counted before.
    // Call after OpenSource, from the narrowest rule to the widest.
    void LeftOutBy(Rule rule, const std::string& countStatement);
    // The rows of the old `sourceTable` (or ControllerData) that the
    // Controller filter leaves out: its rows beyond those counted so far.
    void LeftOutByControllerFilter(const std::string& sourceTable);
    // The source row under way passed over by `rule`: those of its units
    // that are not yet accounted for.
    void PassOver(Rule rule);
    // `units` of `table` (the loop's table when empty) passed over by `rule`.
    void PassOverUnits(Rule rule, long long units, const std::string& table = {});
    // Each source row also stands for `units` of `unit` of another table
    // (DeviceUnit's row for DoorUnit: the controller's four doors): read
    // with the row, not converted or not reached with it when it fails or
    // Cancel gives it up, not reached when Cancel or a failure of the table
    // leaves it unread. Set before the first row.
    void CountRowsAlsoAs(const std::string& table, long long units, const std::string& unit);
    // Posts the pending row of `query`, counted as appended or updated for
    // `table` (the loop's table when empty).
    void Post(db::Query& query, const std::string& table = {});
    // Posts the pending row of `query`, a row of `table` that the run writes
    // of its own beside the converters (map 1, port 1), not read from the old
    // database: counted as such.
    void PostBeside(db::Query& query, const std::string& table);
    // A failure of the row `where` swallowed at the cost of `count` units of
    // `table` (the loop's table when empty): logged in English, and counted
    // (the first kept as it is) for the run's last box. A wait
    // that Cancel gave up (db::Cancelled being handled) did nothing: the
    // units are counted as not reached instead of read.
    void RowsFailed(const RowName& where, const db::Reason& reason, long long count = 1,
                    const std::string& table = {});
    // An access-log day whose rows could not be read: logged, and named in
    // the run's last box; its events are counted with CountNotConverted.
    void DaySkipped(const std::string& day, const db::Reason& reason);
    // `count` more rows of the loop's table not converted, without a log line.
    void CountNotConverted(long long count = 1);
    // A template row that the schema step could not copy into the loop's
    // table: logged, and named in the run's last box beside its rows.
    void TemplateRowRefused(const RowName& where, const db::Reason& reason);
    // A holder written without its photo, which could not be converted: counted
    // and, the first one, named in the run's last box (the log has its line).
    void PhotoNotConverted(const Failure& photo);

private:
    void ShowProgress();
    void ShowStatus();
    // The operator chose a SQL Server destination.
    bool SqlServerDestination() const;
    // The account of the loop's table, or of `table` when given.
    TableAccount& Account(const std::string& table = {});
    // The units of the loop's table (or of `table`) written, passed over or
    // not converted so far.
    long long Accounted(const std::string& table = {});
    // The rows that Cancel, a failure of the table or lost rows left unread:
    // counted as not reached.
    void CountNotReached();
    // The failed row as `rowName` names it.
    RowName NameOfRow(const std::function<RowName()>& rowName);

    TfrmMain& form_;
    std::string table_;
    int captionRow_;
    std::size_t account_;   // the loop's table in form_.Accounts
    long long unitsPerRow_ = 1;
    long long leftOut_ = 0;   // source rows that the statement's rules left out
    long long rowAccounted_ = 0;   // Accounted() when the row under way began
    // The other table that each source row also stands for (CountRowsAlsoAs).
    std::string alsoTable_;
    std::size_t alsoAccount_ = 0;   // its place in form_.Accounts
    long long alsoUnits_ = 0;
    long long alsoAccounted_ = 0;  // Accounted(alsoTable_) when the row under way began
    db::Query* writeCursor_ = nullptr;
    int counter_ = 0;
    int total_ = 0;
};

// The name of the index that ConverterLoop::EnsureIndex makes on a table's
// column ("IOData_IODate"); the schema step makes none of its own beside it.
std::string EnsuredIndexName(const std::string& table, const std::string& column);

// The progress window of a run: created (with no owner) when none exists;
// freed and the global pointer cleared.
void EnsureProgressWindow();
void FreeProgressWindow();
// Refresh the main window and let pending messages run.
void RefreshAndPump(TfrmMain& form);

// While it lives, a statement that waits on one of the run's connections
// refreshes the window and lets pending messages run every few tens of
// milliseconds, and a Cancel pressed meanwhile may abandon it (see
// ConverterLoop::Run).
class PumpWhileWaiting {
public:
    explicit PumpWhileWaiting(TfrmMain& form);
    ~PumpWhileWaiting();
    PumpWhileWaiting(const PumpWhileWaiting&) = delete;
    PumpWhileWaiting& operator=(const PumpWhileWaiting&) = delete;

private:
    TfrmMain& form_;
};

// Raises db::RowsLostError when the destination lost rows posted earlier (a
// commit that failed, a full disk).
void StopIfRowsLost(const db::Connection& destination);

// Logs a failure swallowed by a catch-all outside the loop (the run, the
// schema step): "velk2mardon: <table>: <where>: <reason>" on stderr and in
// the run's log file.
void LogSwallowed(const std::string& table, const std::string& where, const std::string& reason);
// The reason of the exception being handled: the data layer's own, or an
// outside failure's text as it came.
db::Reason CurrentReason();
// The same in English, for the log.
std::string CurrentExceptionText();
// Logs the failure being handled as LogSwallowed does, `note` after its
// reason, and gives its reason.
db::Reason LogCurrentFailure(const std::string& table, const std::string& where, const std::string& note = {});
// True inside the handling of a db::Cancelled: a call given up by Cancel.
bool GivenUpByCancel();
// A reason as a box shows it: on one line, without the statement it names
// and the folders of the files it names (the log has the whole reason), and
// cut to a hundred-odd characters.
std::string ShortReason(std::string reason);

// Gives the memory a run freed back to the system, so that the idle program
// returns to about its size before the run.
void ReturnFreedMemory();

// Drops an edit or append that a failed write left pending on `query`, so
// that nothing half-filled is posted later through it.
void CancelPendingChange(db::Query& query);
