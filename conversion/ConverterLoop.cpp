/*
 * Converts one table at a time from the source connection to the destination connections and keeps
 * each table's account of what became of every source row. A ConverterLoop is built for one table.
 * Run wraps the converter's body, which typically empties the table, opens lookups, a write cursor
 * and the source, then hands per-row work to ForEachRow. Before each row's work, ForEachRow adds
 * to the read count and takes a snapshot of Accounted. When the work throws, the units it did not
 * account for are charged as not converted, or as not reached when Cancel gave up a wait. Cancel
 * comes from frmProcess->bCancel, which is checked between rows and, through PumpWhileWaiting,
 * during waits on a connection.
 */
#include "conversion/ConverterLoop.h"
#include "conversion/RunLog.h"
#include "db/access/Text.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QRadioButton>

#include "ui/LangText.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmProcess.h"

// ControllerJoinBody uses this filter, and kControllerStatement repeats the same condition in
// full, so a change to one must also be made to the other for both to pick the same controllers.
const char* const kControllerFilter =
    "  WHERE ((ControllerType='KV480X' OR ControllerType='KV480Y' OR ControllerType='KV480Z') "
    "AND LinkFlag = true) ";

const char* const kControllerStatement =
    " SELECT * FROM ControllerData WHERE ((ControllerType='KV480X' OR ControllerType='KV480Y' "
    "OR ControllerType='KV480Z') AND LinkFlag = true) ";

// OpenDeviceGate opens adqDeviceUnit with this statement, so InDeviceGate finds only devices
// numbered 99 or less.
const char* const kDeviceGateStatement = " SELECT * FROM DeviceUnit WHERE DeviceNo<=99 ";

std::string TrimText(const std::string& text) { return db::TrimControls(text); }

std::string TextValue(const db::Field& field) { return TrimText(field.AsString()); }

// Pads with spaces up to width and never cuts: "ab" at width 4 gives "ab  ", while a text longer
// than width comes back whole.
std::string PadRight(const std::string& text, std::size_t width) {
    if (text.size() >= width) return text;
    return text + std::string(width - text.size(), ' ');
}

// The magnitude of a negative value is worked out as -(value+1)+1 in unsigned arithmetic, so the
// least long long does not overflow. Width counts digits only and the sign goes before the zeros:
// -5 at width 3 gives "-005".
std::string ZeroPadded(long long value, std::size_t width) {
    std::string digits = std::to_string(value < 0 ? -(value + 1) + 1ULL : value + 0ULL);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return (value < 0 ? "-" : "") + digits;
}

// Counts UTF-8 characters, not bytes, because next steps over continuation bytes (10xxxxxx). A
// start or count that runs past the end is clipped: in "aéb", from 1 with count 1 gives the two
// bytes of "é".
std::string Characters(const std::string& text, std::size_t from, std::size_t count) {
    auto next = [&](std::size_t at) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        return at;
    };
    std::size_t begin = 0;
    for (std::size_t n = 0; n < from && begin < text.size(); ++n) begin = next(begin);
    std::size_t end = begin;
    for (std::size_t n = 0; n < count && end < text.size(); ++n) end = next(end);
    return text.substr(begin, end - begin);
}

// Accepts leading spaces, one optional sign, and then digits only; a trailing space or an empty
// digit part fails. On failure value is left untouched. The limit for a negative number is one
// greater, so "-9223372036854775808" is still read.
bool ReadWholeNumber(const std::string& text, long long& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == text.size()) return false;
    const unsigned long long limit =
        static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + (negative ? 1 : 0);
    unsigned long long magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // magnitude*10+digit stays within limit exactly when magnitude <= (limit-digit)/10, so the
        // check is made before the multiplication could wrap.
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    // The negation is done in unsigned arithmetic, so a magnitude of 2^63 becomes the least long
    // long without signed overflow.
    value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    return true;
}

// An unreadable text, or one outside int, gives fallback: "3000000000" returns fallback even
// though it reads as a long long.
int WholeNumberOr(const std::string& text, int fallback) {
    long long value = 0;
    if (!ReadWholeNumber(text, value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(value);
}

// A string field is cut to its declared size in characters, not bytes. A non-string field, or a
// size of 0, takes the whole text.
void SetCopyText(db::Field& field, const std::string& text) {
    const int width = field.DataType() == db::FieldType::String ? field.Size() : 0;
    field.SetAsString(width > 0 ? Characters(text, 0, static_cast<std::size_t>(width)) : text);
}

std::string EmptyingStatement(const std::string& table, bool sqlServer) {
    return sqlServer ? " TRUNCATE TABLE " + table + " " : " DELETE FROM " + table + " ";
}

std::string WriteCursorStatement(const std::string& table) {
    return " SELECT * FROM " + table + " ";
}

namespace {

// The controller join from its FROM piece to its further lines.
std::string ControllerJoinBody(const std::string& table, const std::vector<std::string>& furtherLines) {
    std::string sql = PadRight("   FROM " + table + " T2,ControllerData T1", 65);
    sql += kControllerFilter;
    sql += "    AND ( T1.ControllerNo = T2.ControllerNo" + std::string(20, ' ') + ") ";
    for (const std::string& line : furtherLines) sql += line;
    return sql;
}

}  // namespace

// Returns only T2's columns, for rows whose controller is a linked KV480X, KV480Y or KV480Z. The
// order text is put after ORDER BY unchecked.
std::string ControllerJoin(const std::string& table, const std::vector<std::string>& furtherLines,
                           const std::string& order) {
    return PadRight(" SELECT T2.*", 65) + ControllerJoinBody(table, furtherLines) +
           PadRight("  ORDER BY " + order, 65);
}

// Has the same FROM and WHERE as ControllerJoin, so with the same further lines its count equals
// the number of rows that join reads.
std::string ControllerJoinCount(const std::string& table, const std::vector<std::string>& furtherLines) {
    return " SELECT COUNT(*)" + ControllerJoinBody(table, furtherLines);
}

void LogSwallowed(const std::string& table, const std::string& where, const std::string& reason) {
    RunLog::Write("velk2mardon: " + table + ": " + where + ": " + reason);
}

// Must be called only inside a catch handler: the bare throw rethrows the exception being handled,
// and outside a handler it calls std::terminate. A DbError keeps its own reason, and every other
// failure becomes an Outside reason.
db::Reason CurrentReason() {
    try {
        throw;
    } catch (const db::DbError& e) {
        return e.Why();
    } catch (const std::exception& e) {
        return db::Reason::Outside(e.what());
    } catch (...) {
        return db::Reason::Outside("unknown failure");
    }
}

std::string CurrentExceptionText() { return CurrentReason().Words(); }

// The note is appended directly after the reason's words, so it must bring its own separator.
db::Reason LogCurrentFailure(const std::string& table, const std::string& where, const std::string& note) {
    db::Reason reason = CurrentReason();
    LogSwallowed(table, where, reason.Words() + note);
    return reason;
}

namespace {

// The statement keywords that open the statement text a failure may carry.
bool StartsWithStatement(const std::string& text) {
    static const char* const kKeywords[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE", "ALTER",
                                            "DROP",   "TRUNCATE", "PRAGMA", "WITH"};
    for (const char* keyword : kKeywords)
        if (text.compare(0, std::strlen(keyword), keyword) == 0) return true;
    return false;
}

}  // namespace

// Makes a failure text fit one status line. Line breaks and tabs become spaces, statement text is
// cut out, and directories are dropped from paths. The result is then cut to 110 characters and
// given "..." only when something was cut.
std::string ShortReason(std::string reason) {
    constexpr std::size_t kReasonCharacters = 110;
    for (char& c : reason)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    // "... [SELECT ...]" at the end (SQLite).
    const std::size_t bracket = reason.rfind(" [");
    // The text is cut only when it ends with ']' and the bracket opens with a statement keyword,
    // so a bracketed diagnostic that holds no statement stays.
    if (bracket != std::string::npos && reason.back() == ']' &&
        StartsWithStatement(TrimText(reason.substr(bracket + 2))))
        reason.erase(bracket);
    // "statement refused: SELECT ...: [state] ..." and the like (SQL Server).
    for (const char* lead : {"statement refused: ", "cannot describe the result of ", "cannot fetch the rows of "}) {
        const std::size_t at = reason.find(lead);
        if (at == std::string::npos) continue;
        const std::size_t statement = at + std::strlen(lead);
        const std::size_t diagnostics = reason.find(": [", statement);
        // Example: "statement refused: SELECT * FROM X: [42S02] bad" becomes "statement refused:
        // [42S02] bad". With "cannot fetch the rows of ...", the trailing " of" is dropped as
        // well.
        if (diagnostics == std::string::npos || !StartsWithStatement(TrimText(reason.substr(statement)))) continue;
        std::string kept = reason.substr(0, statement);
        while (!kept.empty() && (kept.back() == ' ' || kept.back() == ':')) kept.pop_back();
        if (kept.size() >= 3 && kept.compare(kept.size() - 3, 3, " of") == 0) kept.resize(kept.size() - 3);
        reason = kept + reason.substr(diagnostics);
    }
    // A file is named by its name alone.
    for (std::size_t at = reason.find(" /"); at != std::string::npos; at = reason.find(" /", at + 1)) {
        const std::size_t end = reason.find_first_of(" :,;)", at + 1);
        const std::size_t slash = reason.rfind('/', end == std::string::npos ? std::string::npos : end - 1);
        reason.erase(at + 1, slash - at);
    }
    const std::string kept = Characters(reason, 0, kReasonCharacters);
    return kept.size() < reason.size() ? kept + "..." : kept;
}

// The window is made only once. The global raw pointer owns it until FreeProgressWindow is called.
void EnsureProgressWindow() {
    if (frmProcess == nullptr) frmProcess = std::make_unique<TfrmProcess>().release();
}

// After this call frmProcess is null, so Cancelled() and the wait handler report no Cancel. When
// no window exists it does nothing.
void FreeProgressWindow() {
    // Takes the window back from the global pointer and frees it here.
    std::unique_ptr<TfrmProcess> window(std::exchange(frmProcess, nullptr));
}

void StopIfRowsLost(const db::Connection& destination) {
    if (const auto lost = destination.RowsLost()) throw db::RowsLostError(*lost, destination.LockedOut());
}

// processEvents lets a click on Cancel be handled while a conversion runs, which is how bCancel
// becomes true.
void RefreshAndPump(TfrmMain& form) {
    form.update();
    QCoreApplication::processEvents();
}

// All three connections get the same handler. It repaints, pumps events and returns true once
// Cancel has been pressed. The form is captured by reference, so it must outlive this object.
PumpWhileWaiting::PumpWhileWaiting(TfrmMain& form) : form_(form) {
    const auto handler = [&form] {
        RefreshAndPump(form);
        return frmProcess != nullptr && frmProcess->bCancel;
    };
    for (db::Connection* connection : {&form.adoSource, &form.adoDestination1, &form.adoDestination2})
        connection->SetWhileWaiting(handler);
}

// An empty handler is set on each connection, so waits after this scope no longer pump the form.
PumpWhileWaiting::~PumpWhileWaiting() {
    for (db::Connection* connection : {&form_.adoSource, &form_.adoDestination1, &form_.adoDestination2})
        connection->SetWhileWaiting({});
}

// The index is the element's offset in form_.Accounts, so AccountOf must return an element of that
// container itself.
ConverterLoop::ConverterLoop(TfrmMain& form, std::string table, int captionRow)
    : form_(form), table_(std::move(table)), captionRow_(captionRow) {
    // Held by its place: the accounts of other tables may be made meanwhile.
    account_ = static_cast<std::size_t>(&AccountOf(form_, table_) - form_.Accounts.data());
}

void ConverterLoop::Log(const std::string& where, const std::string& reason) const {
    LogSwallowed(table_, where, reason);
}

// An empty name or this loop's own table resolves by the stored index, and the also-table by its
// own index. Any other name is looked up again on each call.
TableAccount& ConverterLoop::Account(const std::string& table) {
    if (table.empty() || table == table_) return form_.Accounts[account_];
    // Counted on every row (CountRowsAlsoAs): held by its place too.
    if (table == alsoTable_) return form_.Accounts[alsoAccount_];
    return AccountOf(form_, table);
}

// This sums every outcome of a table's units except writtenBeside. The difference taken before and
// after a row's work tells how many of that row's units the work accounted for.
long long ConverterLoop::Accounted(const std::string& table) {
    const TableAccount& account = Account(table);
    return account.appended + account.updated + account.PassedOver() + account.notConverted;
}

// Read, not reached and passed over counts all multiply by this number, so it must be set before
// rows are read or counted as left out.
void ConverterLoop::CountRowsAs(long long units, const std::string& unit) {
    unitsPerRow_ = units;
    Account().unit = unit;
}

// Example: the statement counts 1000 rows, total_ is 900, leftOut_ is 0, and there are 2 units per
// row. Then 100 rows are left out, and read and passed over each grow by 200. This relies on
// total_ already being set by OpenSource. Repeated calls add only new growth, and any failure
// other than Cancel is logged and ignored.
void ConverterLoop::LeftOutBy(Rule rule, const std::string& countStatement) {
    db::Query count;
    try {
        count.SetConnection(&form_.adoSource);
        count.SQL.Add(countStatement);
        count.Open();
        const long long rows = count.Eof() ? 0 : count.Fields(0).AsInteger();
        const long long leftOut = rows - total_ - leftOut_;
        if (leftOut <= 0) return;
        leftOut_ += leftOut;
        Account().read += leftOut * unitsPerRow_;
        PassOverUnits(rule, leftOut * unitsPerRow_);
    } catch (const db::Cancelled&) {
        throw;
    } catch (...) {
        Log("counting the rows left out (" + std::string(RuleText(rule)) + ")", CurrentExceptionText());
    }
}

// Counts the whole source table, so the rows the controller join does not read are passed over
// under ControllerFilter.
void ConverterLoop::LeftOutByControllerFilter(const std::string& sourceTable) {
    LeftOutBy(Rule::ControllerFilter, " SELECT COUNT(*) FROM " + sourceTable + " ");
}

// Passes over only the units of the current row that its work has not yet accounted for. With 3
// units per row and 1 already appended, 2 are passed over. When none remain, PassOverUnits ignores
// the result of 0 or less.
void ConverterLoop::PassOver(Rule rule) { PassOverUnits(rule, unitsPerRow_ - (Accounted() - rowAccounted_)); }

void ConverterLoop::PassOverUnits(Rule rule, long long units, const std::string& table) {
    if (units > 0) Account(table).passedOver[static_cast<std::size_t>(rule)] += units;
}

// Only one also-table is held, and a later call replaces the earlier one. ForEachRow and
// CountNotReached use alsoUnits_ for it on every row.
void ConverterLoop::CountRowsAlsoAs(const std::string& table, long long units, const std::string& unit) {
    TableAccount& account = Account(table);
    alsoAccount_ = static_cast<std::size_t>(&account - form_.Accounts.data());
    alsoTable_ = table;
    alsoUnits_ = units;
    account.counted = true;
    account.unit = unit;
}

void ConverterLoop::Post(db::Query& query, const std::string& table) {
    // The state is read before Post, since it decides between appended (Insert) and updated (any
    // other state).
    const bool appending = query.GetState() == db::DataSet::State::Insert;
    query.Post();
    TableAccount& account = Account(table);
    ++(appending ? account.appended : account.updated);
}

// This counts as writtenBeside, which Accounted leaves out, so it does not reduce what a failed
// row is charged.
void ConverterLoop::PostBeside(db::Query& query, const std::string& table) {
    query.Post();
    ++Account(table).writtenBeside;
}

// Returns false outside a catch handler. Inside one, it returns true only when the exception being
// handled is db::Cancelled.
bool GivenUpByCancel() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return false;
    try {
        std::rethrow_exception(current);
    } catch (const db::Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Must be called from a catch handler. A wait given up by Cancel moves count from read, for
// counted accounts, to notReached. Any other failure adds count to notConverted and keeps the
// first reason.
void ConverterLoop::RowsFailed(const RowName& where, const db::Reason& reason, long long count,
                               const std::string& table) {
    const std::string& name = table.empty() ? table_ : table;
    if (GivenUpByCancel()) {
        // A wait for another program's lock that Cancel gave up: nothing of
        // the row was done, and Cancel, not the row, stopped it.
        LogSwallowed(name, where.English(), "not converted, Cancel gave up the wait: " + reason.Words());
        TableAccount& rows = Account(table);
        if (rows.counted) rows.read -= count;
        rows.notReached += count;
        return;
    }
    LogSwallowed(name, where.English(), reason.Words());
    TableAccount& rows = Account(table);
    rows.KeepFirstReason(where, reason);
    rows.notConverted += count;
}

// Only the first three days are named, but daysSkipped counts every one.
void ConverterLoop::DaySkipped(const std::string& day, const db::Reason& reason) {
    const RowName where{PT::RowDay, {day}};
    Log(where.English(), "the day's rows could not be read, its events are skipped: " + reason.Words());
    TableAccount& rows = Account();
    rows.KeepFirstReason(where, reason);
    constexpr std::size_t kDaysNamed = 3;
    if (rows.skippedDays.size() < kDaysNamed) rows.skippedDays.push_back(day);
    ++rows.daysSkipped;
}

void ConverterLoop::CountNotConverted(long long count) { Account().notConverted += count; }

void ConverterLoop::TemplateRowRefused(const RowName& where, const db::Reason& reason) {
    Log(where.English(), reason.Words());
    TableAccount& rows = Account();
    rows.KeepFirstReason(where, reason);
    ++rows.templateRowsRefused;
}

void ConverterLoop::PhotoNotConverted(const Failure& photo) {
    TableAccount& account = Account();
    if (!account.firstPhoto) account.firstPhoto = photo;
    ++account.photosNotConverted;
}

void ConverterLoop::Pump() { RefreshAndPump(form_); }

bool ConverterLoop::Cancelled() const { return frmProcess != nullptr && frmProcess->bCancel; }

// Steps in order: the account is marked counted, events are pumped, and the body runs with
// abandoning allowed. A RowsLostError counts unreached rows and propagates at once, skipping the
// closes. Cancelled ends the body quietly. Any other failure is logged, and it is added to
// FailedTables unless Cancel was pressed.
void ConverterLoop::Run(const std::function<void()>& body,
                        std::initializer_list<db::Query*> closeAtEnd) {
    // A converter ran: its account closes the run's log.
    Account().counted = true;
    Pump();
    try {
        // A Cancel pressed while a statement of the converter's own steps
        // waits (the source, a lookup, the emptying) abandons that statement.
        db::Connection::AbandonScope source(form_.adoSource, true);
        db::Connection::AbandonScope destination(form_.adoDestination1, true);
        body();
    } catch (const db::RowsLostError&) {
        CountNotReached();
        throw;
    } catch (const db::Cancelled&) {
        // Ends the converter as a Cancel before its first row does.
    } catch (...) {
        const db::Reason reason = CurrentReason();
        Log("conversion stopped", reason.Words());
        // A statement abandoned by Cancel is no failure of the table.
        if (!Cancelled()) form_.FailedTables.emplace_back(table_, reason);
    }
    CountNotReached();
    // The closes stand outside the catch-all: a failure here reaches the run.
    for (db::Query* query : closeAtEnd) query->Close();
    StopIfRowsLost(form_.adoDestination1);
}

// Example: total_ 500, counter_ 200 and 2 units per row make notReached grow by 600. When counter_
// has reached total_, nothing is added.
void ConverterLoop::CountNotReached() {
    if (total_ <= counter_) return;
    Account().notReached += (total_ - counter_) * unitsPerRow_;
    if (!alsoTable_.empty()) Account(alsoTable_).notReached += (total_ - counter_) * alsoUnits_;
}

// Emptying happens only when the delete box exists and is checked. The return value tells the
// converter whether it starts with an empty table.
bool ConverterLoop::Empty(db::Query& query, const std::string& table) {
    if (form_.cbxDelete == nullptr || !form_.cbxDelete->isChecked()) return false;
    EmptyTable(query, table.empty() ? table_ : table);
    return true;
}

bool ConverterLoop::SqlServerDestination() const {
    return form_.rbutMSQL02 != nullptr && form_.rbutMSQL02->isChecked();
}

void ConverterLoop::EmptyTable(db::Query& query, const std::string& table) {
    Execute(query, EmptyingStatement(table, SqlServerDestination()));
}

// The query is closed before and after and always runs on adoDestination1, so it leaves no result
// open, whatever connection it had before.
void ConverterLoop::Execute(db::Query& query, const std::string& statement) {
    query.SetConnection(&form_.adoDestination1);
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(statement);
    query.ExecSQL();
    query.Close();
}

std::string EnsuredIndexName(const std::string& table, const std::string& column) { return table + "_" + column; }

// Any existing index whose first key column is column counts, whatever its name, and only
// otherwise is table_column created. A failure other than Cancel is logged, and the conversion
// goes on without the index.
void ConverterLoop::EnsureIndex(const std::string& column) {
    const bool sqlServer = SqlServerDestination();
    const std::string indexName = EnsuredIndexName(table_, column);
    // Table and column are the converters' own names, never user input.
    const std::string existing =
        sqlServer ? " SELECT COUNT(*) FROM sys.index_columns ic JOIN sys.columns c ON c.object_id = ic.object_id"
                    " AND c.column_id = ic.column_id WHERE ic.object_id = OBJECT_ID(N'" + table_ +
                        "') AND ic.key_ordinal = 1 AND c.name = N'" + column + "' "
                  : " SELECT COUNT(*) FROM pragma_index_list('" + table_ + "') AS l, pragma_index_info(l.name) AS i"
                    " WHERE i.seqno = 0 AND i.name = '" + column + "' COLLATE NOCASE ";
    const std::string create = sqlServer ? " CREATE INDEX [" + indexName + "] ON [" + table_ + "] ([" + column + "]) "
                                         : " CREATE INDEX IF NOT EXISTS " + indexName + " ON " + table_ + " (" + column + ") ";
    db::Query query;
    try {
        query.SetConnection(&form_.adoDestination1);
        query.SQL.Add(existing);
        query.Open();
        const bool indexed = !query.Eof() && query.Fields(0).AsInteger() > 0;
        query.Close();
        if (indexed) return;
        query.SQL.Clear();
        query.SQL.Add(create);
        query.ExecSQL();
    } catch (const db::Cancelled&) {
        throw;
    } catch (...) {
        Log("index on " + column, "none could be made, each lookup by " + column + " reads the whole table: " +
                                      CurrentExceptionText());
    }
}

// Remembering the query lets ForEachRow cancel its pending change after a row fails. An empty
// statement reads the whole table.
void ConverterLoop::OpenWriteCursor(db::Query& query, const std::string& statement) {
    writeCursor_ = &query;
    query.SetConnection(&form_.adoDestination1);
    query.Reopen(statement.empty() ? WriteCursorStatement(table_) : statement);
}

void ConverterLoop::OpenLookup(db::Query& query, const std::string& statement, bool first) {
    query.SetConnection(&form_.adoDestination1);
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(statement);
    query.Open();
    if (first) query.First();
}

void ConverterLoop::OpenDeviceGate() { OpenLookup(form_.adqDeviceUnit, kDeviceGateStatement); }

// OpenDeviceGate must have opened adqDeviceUnit first, or nothing is found against its rows.
bool ConverterLoop::InDeviceGate(const std::string& controllerNo) {
    return form_.Locate1(form_.adqDeviceUnit, "DeviceNo", controllerNo);
}

// total_ set here drives the progress bar and the status text, CountNotReached, and the arithmetic
// in LeftOutBy.
void ConverterLoop::OpenSource(const std::string& statement) {
    db::Query& source = form_.adqMain;
    source.SetConnection(&form_.adoSource);
    source.Close();
    source.SQL.Clear();
    source.SQL.Add(statement);
    // Read forward: a source of millions of events is never held whole.
    source.SetForwardOnly(true);
    source.Open();
    source.First();
    total_ = source.RecordCount();
    ShowProgress();
}

void ConverterLoop::ShowProgress() {
    if (frmProcess == nullptr) return;
    frmProcess->prbMain->setMinimum(0);
    frmProcess->prbMain->setMaximum(total_);
    frmProcess->prbMain->setValue(0);
    frmProcess->show();
}

void ConverterLoop::ShowStatus() {
    form_.SetStatusText(LangRow(captionRow_) + " " + std::to_string(counter_) + " / " +
                        std::to_string(total_));
}

// Each row adds to counter_ and read, and takes the Accounted snapshots, before its work runs.
// After the work, lost destination rows stop the loop with an exception that Run handles.
void ConverterLoop::ForEachRow(const std::function<void()>& rowWork,
                               const std::function<RowName()>& rowName) {
    db::Query& source = form_.adqMain;
    // The bar, the status text and the window are brought up to date at most
    // every kRepaintInterval and after the last row: painting every row of a
    // long table would cost more than converting it.
    auto shown = std::chrono::steady_clock::now();
    int shownCounter = counter_;
    auto show = [&] {
        if (frmProcess != nullptr) frmProcess->prbMain->setValue(counter_);
        ShowStatus();
        Pump();
        shown = std::chrono::steady_clock::now();
        shownCounter = counter_;
    };
    while (!source.Eof()) {
        if (Cancelled()) break;
        ++counter_;
        Account().read += unitsPerRow_;
        rowAccounted_ = Accounted();
        if (!alsoTable_.empty()) {
            Account(alsoTable_).read += alsoUnits_;
            alsoAccounted_ = Accounted(alsoTable_);
        }
        try {
            // A row in progress always finishes: its statements are not abandoned.
            db::Connection::AbandonScope keepSource(form_.adoSource, false);
            db::Connection::AbandonScope keepDestination(form_.adoDestination1, false);
            rowWork();
        } catch (...) {
            const db::Reason reason = CurrentReason();
            // What the row's work had not accounted for is lost with it (or,
            // when Cancel gave up a wait, not reached).
            RowsFailed(NameOfRow(rowName), reason, std::max(0LL, unitsPerRow_ - (Accounted() - rowAccounted_)));
            if (!alsoTable_.empty()) {
                const long long rest = alsoUnits_ - (Accounted(alsoTable_) - alsoAccounted_);
                if (rest > 0) RowsFailed(NameOfRow(rowName), reason, rest, alsoTable_);
            }
            // The failed row's pending change must not be posted with the next one.
            if (writeCursor_ != nullptr) {
                try {
                    CancelPendingChange(*writeCursor_);
                } catch (...) {
                    Log(NameOfRow(rowName).English() + ": cancel", CurrentExceptionText());
                }
            }
        }
        StopIfRowsLost(form_.adoDestination1);
        // The next rows of the source may be read here: a Cancel pressed
        // meanwhile abandons that read and ends the loop as Cancel does.
        try {
            source.Next();
        } catch (const db::Cancelled&) {
            break;
        }
        if (source.Eof() || std::chrono::steady_clock::now() - shown >= kRepaintInterval) show();
    }
    // Left by Cancel: the rows done so far are shown.
    if (counter_ != shownCounter) show();
}

// Falls back in stages: the caller's key name first, then the first column's name and value, and
// last the row's counter.
RowName ConverterLoop::NameOfRow(const std::function<RowName()>& rowName) {
    try {
        return rowName();
    } catch (...) {
        // Its key cannot be read (the column is missing): the row's first value.
    }
    try {
        const db::Field& first = form_.adqMain.Fields(0);
        return RowName{PT::RowOfFirstValue, {first.FieldName(), TextValue(first)}};
    } catch (...) {
        return RowName{PT::RowOfSource, {std::to_string(counter_)}};   // not even that can be read
    }
}

std::string ConverterLoop::Text(const std::string& field) {
    return TextValue(form_.adqMain.FieldByName(field));
}

// The number of key values must be at least the number of key fields, or at() throws out_of_range.
// setFields learns whether an existing row is being edited. On any failure the pending change is
// cancelled before the failure is rethrown, so the caller's catch charges the row.
void ConverterLoop::UpdateOrAppend(db::Query& cursor, const std::vector<std::string>& keyFields,
                                   const std::vector<std::string>& keyValues,
                                   const std::function<void(bool found)>& setFields) {
    bool found = false;
    switch (keyFields.size()) {
        case 1:
            found = form_.Locate1(cursor, keyFields[0], keyValues.at(0));
            break;
        case 2:
            found = form_.Locate2(cursor, keyFields[0], keyFields[1], keyValues.at(0),
                                  keyValues.at(1));
            break;
        case 3:
            found = form_.Locate3(cursor, keyFields[0], keyFields[1], keyFields[2],
                                  keyValues.at(0), keyValues.at(1), keyValues.at(2));
            break;
        default:
            throw db::DbError(db::Reason::Program("update-or-append on " + table_ + ": one to three key fields"));
    }
    try {
        if (found)
            cursor.Edit();
        else
            cursor.Append();
        setFields(found);
        Post(cursor);
    } catch (...) {
        CancelPendingChange(cursor);
        throw;
    }
}

// malloc_trim(0) asks glibc's allocator to hand freed heap memory back to the system where it can.
void ReturnFreedMemory() { malloc_trim(0); }

// Does nothing on a closed query or one in Browse state, so it can be called after any failure.
void CancelPendingChange(db::Query& query) {
    if (query.Active() && query.GetState() != db::DataSet::State::Browse) query.Cancel();
}
