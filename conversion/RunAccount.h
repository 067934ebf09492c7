// The account of a run, table by table: how many rows each converter read
// from the old database and what became of each of them (written, passed
// over by one of the converter's rules, or not converted), in the table's
// own unit; the closing lines of the run's log; and the part of the run's
// last box that names rows not converted and what followed from them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "db/access/Backend.h"
#include "db/access/Reason.h"
#include "ui/ProgramTexts.h"

class TfrmMain;

// The converters' own reasons to pass a source row over.
enum class Rule {
    ControllerFilter,     // controller not of a converted type, or not linked
    DeviceGate,           // controller not in the new database
    DoorUnknown,          // door not in the new database
    GateOutOfRange,       // reader number beyond the devices and channels
    HolderNotInOld,       // card whose holder the old database lacks
    HolderUnknown,        // holder not in the new database
    CardUnknown,          // card not in the new database
    Placeholder,          // holder "????" or card "XXXX"
    DuplicateEvent,       // event already in the new database
    AlreadyStored,        // row already in the new database, left as it is
    KeptAsWritten,        // number kept as an earlier controller or run wrote it
    NoHolderNumber,       // holder without a number
    MonthBeforeCurrent,   // holiday month before the current one
    NoHolidays,           // holiday month without a holiday
    ModuleUnknown,        // module not recognised
    SlotEmpty,            // operator slot without card or PIN (its row removed)
};
constexpr std::size_t kRuleCount = static_cast<std::size_t>(Rule::SlotEmpty) + 1;

// How the log names a rule.
const char* RuleText(Rule rule);

// A failure as the run's last box names it: what failed as the operator
// knows it (a row, a day), the photo file when a holder's photo failed, and
// why; the row and the reason are worded when the box is shown, in the
// window's language (the log has them in English).
struct Failure {
    RowName row;
    std::string photo;
    db::Reason reason;
};

// One table of a run. Counts are in the table's unit: rows, or a controller's
// doors or slots, or a card's devices. What was read adds up to what was
// written, passed over and not converted.
struct TableAccount {
    std::string table;
    std::string unit = "rows";
    // A converter read rows for this table (its account closes the log).
    bool counted = false;
    long long read = 0;         // including rows the source statement leaves out
    long long notReached = 0;   // left unread by Cancel or a failure of the table
    long long appended = 0;
    long long updated = 0;
    std::array<long long, kRuleCount> passedOver{};
    // Given up because their work failed.
    long long notConverted = 0;
    // Of those: written, then lost when the new database rolled back their commit.
    long long rolledBack = 0;
    // Rows the run writes of its own beside the converters (map 1, port 1, a
    // holder default's row), not read from the old database.
    long long writtenBeside = 0;
    // Rows the run was to write so that the table refused (a holder default's row).
    long long besideNotConverted = 0;
    std::optional<Failure> firstReason;
    std::vector<std::string> skippedDays;   // the first few access-log days that could not be read
    long long daysSkipped = 0;
    // Template rows that the schema step could not copy into the table; not
    // rows of the old database, so outside what was read.
    long long templateRowsRefused = 0;
    // Holders written without the photo that could not be converted.
    long long photosNotConverted = 0;
    std::optional<Failure> firstPhoto;
    // Of the holders' defaults (department, title, type, birthday, start
    // date), those that the holder clean-up could not give every holder.
    long long defaultsNotFilled = 0;
    std::optional<Failure> firstDefault;

    long long PassedOver() const;
    // Rows of it were given up (rows, days, template rows or rows written beside).
    bool RowsGivenUp() const {
        return notConverted > 0 || daysSkipped > 0 || templateRowsRefused > 0 || besideNotConverted > 0;
    }
    // Work failed for some of it: the run's last box names it.
    bool Lost() const { return RowsGivenUp() || photosNotConverted > 0 || defaultsNotFilled > 0; }
    // Keeps the failure of `where` as the first reason, unless one is kept already.
    void KeepFirstReason(const RowName& where, const db::Reason& reason) {
        if (!firstReason) firstReason = Failure{where, {}, reason};
    }
};

// The account of `table` in the run under way, made on first use.
TableAccount& AccountOf(TfrmMain& form, const std::string& table);

// "1 row", "2 rows", "1 door": a count in a unit named in the plural.
std::string Units(long long count, const std::string& unit);

// The closing line of the log for one table:
// "IOData: 307 rows read from the old database: 305 written (305 appended,
// 0 updated), 2 passed over (1 controller not in the new database, ...),
// 0 not converted"; for a table that the run writes only beside the
// converters: "1 row written, not read from the old database".
std::string AccountLine(const TableAccount& account);
// Writes the closing line of every table whose rows were counted, or that
// the run wrote beside the converters, to the run's log.
void LogAccounts(const TfrmMain& form);
// The rows of `lost` (posted, then lost with the commits the new database
// rolled back) leave what each table wrote and are counted as not
// converted, `reason` their first reason where the table has none.
void CountRolledBack(TfrmMain& form, const std::vector<db::PostedRows>& lost, const std::optional<db::Reason>& reason);

// A row that the run writes of its own beside the converters (`row` names
// it as the operator knows it: a holder default's row) that `table` refused:
// counted for the run's last box, `reason` its first reason where the table
// has none. Neither this nor the next counts a write that Cancel gave up (a
// db::Cancelled being handled): it failed for no fault of its own.
void CountBesideRowRefused(TfrmMain& form, const std::string& table, const RowName& row, const db::Reason& reason);
// `count` of the holders' defaults that the holder clean-up could not give
// every holder, counted for HolderData; `what` names the first in the window's
// language ("" when it cannot tell), `reason` why it failed.
void CountDefaultsNotFilled(TfrmMain& form, long long count, const RowName& what, const db::Reason& reason);

// Some work of the run was given up (rows, days or photos).
bool RowsLost(const TfrmMain& form);
// A reason as the box shows it (ShortReason), in the window's language
// (ui/ReasonText.h): the run's new and old databases named by their labels,
// "new database (MARDON-4C): " and the engine's message as it came.
QString BoxReason(const TfrmMain& form, const db::Reason& reason);
// "row: reason" (and the photo), cut short as BoxReason cuts.
QString FailureText(const TfrmMain& form, const Failure& failure);
// "table: text" in the window's language, the table as the table list names it.
QString TableLine(const std::string& table, const QString& text);
// The box's section of what was given up, in the window's language, empty
// when nothing was: one line per table (how many, the days that could not be
// read, the first reason), the photos not converted, then, when rows were
// not converted, the rows of every table passed over for want of a
// controller, door, holder or card in the new database, which such a
// failure may have caused. The holders' defaults not filled in have a line
// of their own.
QString RowsNotConvertedSection(const TfrmMain& form);
