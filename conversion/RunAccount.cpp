/*
 * Keeps the run's per-table account in the form's Accounts and turns it into text. Converters and
 * the run's other steps reach an account through AccountOf and raise its counts; CountRolledBack,
 * CountBesideRowRefused and CountDefaultsNotFilled move or add rows that were given up, keeping
 * the first reason. At the end, LogAccounts writes one English line per table to the log, ordered
 * by conversion position. RowsNotConvertedSection builds the last box's part in the window's
 * language, worded through ProgramText.
 */
#include "conversion/RunAccount.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include <QStringList>

#include "conversion/ConverterLoop.h"
#include "conversion/ConverterTable.h"
#include "db/access/DataSet.h"
#include "ui/ProgramTexts.h"
#include "ui/ReasonText.h"
#include "ui/TfrmMain.h"

const char* RuleText(Rule rule) {
    switch (rule) {
    case Rule::ControllerFilter: return "controller not of a converted type or not linked";
    case Rule::DeviceGate: return "controller not in the new database";
    case Rule::DoorUnknown: return "door not in the new database";
    case Rule::GateOutOfRange: return "reader number out of range";
    case Rule::HolderNotInOld: return "holder not in the old database";
    case Rule::HolderUnknown: return "holder not in the new database";
    case Rule::CardUnknown: return "card not in the new database";
    case Rule::Placeholder: return "holder \"????\" or card \"XXXX\"";
    case Rule::DuplicateEvent: return "event already in the new database";
    case Rule::AlreadyStored: return "already in the new database";
    case Rule::KeptAsWritten: return "kept as written before";
    case Rule::NoHolderNumber: return "no holder number";
    case Rule::MonthBeforeCurrent: return "month before the current one";
    case Rule::NoHolidays: return "month without holidays";
    case Rule::ModuleUnknown: return "module not recognised";
    case Rule::SlotEmpty: return "slot without card or PIN";
    }
    // Reached only by a value outside the enumerators that the switch lists.
    return "?";
}

long long TableAccount::PassedOver() const {
    // Sums the count of every rule, so what was read equals this plus written plus not converted.
    return std::accumulate(passedOver.begin(), passedOver.end(), 0LL);
}

// Tables are matched by exact name; the first call for a name appends an empty account with unit
// "rows", so later calls find and raise the same one.
TableAccount& AccountOf(TfrmMain& form, const std::string& table) {
    for (TableAccount& account : form.Accounts)
        if (account.table == table) return account;
    TableAccount account;
    account.table = table;
    form.Accounts.push_back(std::move(account));
    return form.Accounts.back();
}

namespace {

// "rule: n, rule: n" over the rules that passed rows over.
std::string RuleCounts(const TableAccount& account) {
    std::string text;
    for (std::size_t rule = 0; rule < kRuleCount; ++rule) {
        const long long n = account.passedOver[rule];
        if (n > 0) text += (text.empty() ? "" : ", ") + std::string(RuleText(static_cast<Rule>(rule))) + ": " +
                           std::to_string(n);
    }
    return text;
}

// The rules that a failure of an earlier table can bring about: its row is
// missing in the new database, so the rows that look it up are passed over.
struct Consequence {
    Rule rule;
    PT text;
};
// Only these four rules count as consequences of another table's failure; ConsequenceLine reads
// the passedOver slots of just these.
const Consequence kConsequences[] = {{Rule::DeviceGate, PT::NoController},
                                     {Rule::DoorUnknown, PT::NoDoor},
                                     {Rule::HolderUnknown, PT::NoHolder},
                                     {Rule::CardUnknown, PT::NoCard}};

// "; first: row: reason", empty when no failure was kept.
QString FirstText(const TfrmMain& form, const std::optional<Failure>& first) {
    return first ? ProgramText(PT::FirstReason).arg(FailureText(form, *first)) : QString();
}

// One line of a table whose rows were given up one by one.
QString NotConvertedLine(const TfrmMain& form, const TableAccount& rows) {
    // Rows, template rows and rows written beside that were given up are shown as one count.
    QString line =
        ProgramText(PT::CountNotConverted).arg(rows.notConverted + rows.templateRowsRefused + rows.besideNotConverted);
    if (rows.rolledBack > 0) line += ProgramText(PT::LostWithCommit).arg(rows.rolledBack);
    if (rows.daysSkipped > 0) {
        QStringList days;
        for (const std::string& day : rows.skippedDays) days << QString::fromStdString(day);
        const QString named = days.join(ProgramText(PT::ListSeparator));
        // skippedDays holds only the first few days, so the rest are counted. For example,
        // daysSkipped 5 with 3 names gives more = 2, and the DaysSkippedMore text names three days
        // and adds "2".
        const long long more = rows.daysSkipped - static_cast<long long>(rows.skippedDays.size());
        if (more > 0)
            line += ProgramText(PT::DaysSkippedMore).arg(named, QString::number(more));
        else
            line += ProgramText(rows.daysSkipped == 1 ? PT::DaySkipped : PT::DaysSkipped).arg(named);
    }
    return TableLine(rows.table, line + FirstText(form, rows.firstReason));
}

QString PhotoLine(const TfrmMain& form, const TableAccount& rows) {
    // The singular text takes no number, so arg is applied only for the plural.
    const QString count = rows.photosNotConverted == 1
                              ? ProgramText(PT::PhotoNotConverted)
                              : ProgramText(PT::PhotosNotConverted).arg(rows.photosNotConverted);
    return TableLine(rows.table, count + FirstText(form, rows.firstPhoto));
}

QString DefaultsLine(const TfrmMain& form, const TableAccount& rows) {
    return TableLine(rows.table,
                     ProgramText(PT::DefaultsNotFilled).arg(rows.defaultsNotFilled) + FirstText(form, rows.firstDefault));
}

// The rows of `rows` passed over for want of what a failure kept out; empty when none.
QString ConsequenceLine(const TableAccount& rows) {
    QStringList counts;
    for (const Consequence& c : kConsequences) {
        // Rules index passedOver by their enum value, the same way RuleCounts reads it.
        const long long n = rows.passedOver[static_cast<std::size_t>(c.rule)];
        if (n > 0) counts << ProgramText(c.text).arg(n);
    }
    return counts.isEmpty() ? QString() : TableLine(rows.table, counts.join(ProgramText(PT::ListSeparator)));
}

}  // namespace

std::string Units(long long count, const std::string& unit) {
    // Drops a final 's' only for a count of exactly 1: Units(1, "doors") gives "1 door", Units(2,
    // "doors") gives "2 doors", and Units(1, "template rows") gives "1 template row".
    const bool one = count == 1 && !unit.empty() && unit.back() == 's';
    return std::to_string(count) + " " + (one ? unit.substr(0, unit.size() - 1) : unit);
}

namespace {

// ", n not converted (m lost with a rolled-back commit)".
std::string NotConvertedText(const TableAccount& account) {
    std::string text = ", " + std::to_string(account.notConverted) + " not converted";
    if (account.rolledBack > 0) text += " (" + std::to_string(account.rolledBack) + " lost with a rolled-back commit)";
    return text;
}

// `line` and "2 of the holders' defaults not filled in", when some were not.
std::string WithDefaults(const std::string& line, const TableAccount& account) {
    if (account.defaultsNotFilled == 0) return line;
    return line + (line.empty() ? "" : "; ") + std::to_string(account.defaultsNotFilled) +
           " of the holders' defaults not filled in";
}

}  // namespace

std::string AccountLine(const TableAccount& account) {
    // Built for both kinds of account; a counted table appends it only when something was written
    // or refused beside.
    std::string beside = Units(account.writtenBeside, account.unit) + " written, not read from the old database";
    if (account.besideNotConverted > 0) beside += ", " + std::to_string(account.besideNotConverted) + " not converted";
    // A table that the run writes only beside the converters.
    if (!account.counted) {
        // An account not counted was never read from the old database, so its line starts from
        // what was written beside.
        std::string line = beside;
        if (account.notReached > 0) line += ", " + std::to_string(account.notReached) + " not reached";
        if (account.notConverted > 0) line += NotConvertedText(account);
        // Only defaults of the holder clean-up: no rows of the table's own.
        if (account.writtenBeside == 0 && account.besideNotConverted == 0 && account.notReached == 0 &&
            account.notConverted == 0)
            line.clear();
        return WithDefaults(line, account);
    }
    // Written includes updates, and passed over is the sum of all rule counts.
    const long long written = account.appended + account.updated;
    std::string line = Units(account.read, account.unit) + " read from the old database";
    if (account.notReached > 0) line += ", " + std::to_string(account.notReached) + " not reached";
    line += ": " + std::to_string(written) + " written (" + std::to_string(account.appended) + " appended, " +
            std::to_string(account.updated) + " updated), " + std::to_string(account.PassedOver()) + " passed over";
    const std::string rules = RuleCounts(account);
    if (!rules.empty()) line += " (" + rules + ")";
    line += NotConvertedText(account);
    if (account.photosNotConverted > 0)
        line += "; " + std::to_string(account.photosNotConverted) + " written without their photo";
    if (account.templateRowsRefused > 0)
        line += "; " + Units(account.templateRowsRefused, "template rows") + " not copied";
    // Rows written beside come after what was read, so a counted table's read and written figures
    // stay apart from them.
    if (account.writtenBeside > 0 || account.besideNotConverted > 0) line += "; " + beside;
    return WithDefaults(line, account);
}

namespace {

// Where a table's line stands among the closing lines: in the order a run
// converts the tables (the schema step may have made an account earlier),
// the tables that the device converter fills beside its own right after it,
// the holder clean-up's last.
std::size_t ConversionPosition(const std::string& table) {
    // Tables that the device step fills beside its own, in the order their lines follow
    // DeviceUnit.
    static const char* const kBesideDevices[] = {"DeviceUnit", "DoorUnit", "MapData", "DevicePort"};
    std::size_t beside = 0;
    while (beside < std::size(kBesideDevices) && table != kBesideDevices[beside]) ++beside;
    // Each beside table borrows DeviceUnit's place in kConverters.
    const std::string& converted = beside < std::size(kBesideDevices) ? std::string("DeviceUnit") : table;
    std::size_t position = 0;
    // A table not in kConverters gets a position equal to the number of converters and sorts after
    // all of them.
    for (const ConverterEntry& entry : kConverters) {
        if (converted == entry.tableName) break;
        ++position;
    }
    // Positions are spread by four, so the beside tables fit between two converters. If DeviceUnit
    // is at position 3, its key is 12, DoorUnit is 13, DevicePort is 15, and the next converter is
    // 16.
    return std::size(kBesideDevices) * position + (beside < std::size(kBesideDevices) ? beside : 0);
}

}  // namespace

void LogAccounts(const TfrmMain& form) {
    std::vector<const TableAccount*> accounts;
    // Accounts with nothing to report (never counted, nothing written beside, nothing given up)
    // write no line.
    for (const TableAccount& account : form.Accounts)
        if (account.counted || account.writtenBeside > 0 || account.notConverted > 0 || account.notReached > 0 ||
            account.besideNotConverted > 0 || account.defaultsNotFilled > 0)
            accounts.push_back(&account);
    // A stable sort keeps accounts with equal keys, such as unknown tables, in the order they were
    // made.
    std::stable_sort(accounts.begin(), accounts.end(), [](const TableAccount* a, const TableAccount* b) {
        return ConversionPosition(a->table) < ConversionPosition(b->table);
    });
    for (const TableAccount* entry : accounts) {
        const TableAccount& account = *entry;
        std::string line = AccountLine(account);
        // Each failure kept for the table by exact name adds its own "stopped" clause.
        for (const auto& [table, reason] : form.FailedTables)
            if (table == account.table) line += "; stopped: " + ShortReason(reason.Words());
        LogSwallowed(account.table, "account", line);
    }
}

void CountRolledBack(TfrmMain& form, const std::vector<db::PostedRows>& lost, const std::optional<db::Reason>& reason) {
    for (const db::PostedRows& rows : lost) {
        // The data layer names the table as the write cursor's statement did.
        auto same = std::find_if(form.Accounts.begin(), form.Accounts.end(),
                                 [&](const TableAccount& a) { return db::NameNoCaseEqual()(a.table, rows.table); });
        if (same == form.Accounts.end()) continue;   // rows the account never counted as written
        TableAccount& account = *same;
        // Lost rows come off appended first, then updated, then writtenBeside. For example, 7 lost
        // against appended 4, updated 1 and writtenBeside 10 take 4, 1 and 2, leaving 0.
        long long left = rows.appended + rows.updated;
        for (long long* written : {&account.appended, &account.updated, &account.writtenBeside}) {
            const long long taken = std::min(left, *written);
            *written -= taken;
            left -= taken;
        }
        // Whatever is still left after all three counts reach zero is not counted as lost here.
        const long long lostHere = rows.appended + rows.updated - left;
        account.notConverted += lostHere;
        account.rolledBack += lostHere;
        // The rolled-back rows have no single row to name, so the reason is kept with an empty
        // RowName.
        if (lostHere > 0 && reason) account.KeepFirstReason({}, *reason);
    }
}

void CountBesideRowRefused(TfrmMain& form, const std::string& table, const RowName& row, const db::Reason& reason) {
    // A write that Cancel gave up is not counted.
    if (GivenUpByCancel()) return;
    TableAccount& account = AccountOf(form, table);
    account.KeepFirstReason(row, reason);
    ++account.besideNotConverted;
}

void CountDefaultsNotFilled(TfrmMain& form, long long count, const RowName& what, const db::Reason& reason) {
    // A zero or negative count changes nothing; only the first call's what and reason are kept.
    if (count <= 0 || GivenUpByCancel()) return;
    TableAccount& account = AccountOf(form, "HolderData");
    if (!account.firstDefault) account.firstDefault = Failure{what, {}, reason};
    account.defaultsNotFilled += count;
}

bool RowsLost(const TfrmMain& form) {
    for (const TableAccount& account : form.Accounts)
        if (account.Lost()) return true;
    return false;
}

namespace {

// The reason in the window's language, the run's new and old databases
// named by their labels, not cut.
QString WholeReason(const TfrmMain& form, const db::Reason& reason) {
    return ReasonText(reason, [&form](const std::string& database, const QString& text) {
        // A reason that names no database keeps its text as it is; any other database is worded by
        // AnyDatabase.
        if (database.empty()) return text;
        if (database == form.adoDestination1.Describe()) return ProgramText(PT::InNewDatabase).arg(text);
        if (database == form.adoSource.Describe()) return ProgramText(PT::InOldDatabase).arg(text);
        return AnyDatabase(database, text);
    });
}

// Cuts through ShortReason, which works on std::string, so the text goes there and back.
QString Short(const QString& text) { return QString::fromStdString(ShortReason(text.toStdString())); }

}  // namespace

QString BoxReason(const TfrmMain& form, const db::Reason& reason) { return Short(WholeReason(form, reason)); }

QString FailureText(const TfrmMain& form, const Failure& failure) {
    // Wrapped from the inside out, first the photo and then the row, and cut only once at the end,
    // so the reason is what gets cut.
    QString why = WholeReason(form, failure.reason);
    if (!failure.photo.empty()) why = ProgramText(PT::PhotoReason).arg(QString::fromStdString(failure.photo), why);
    if (!failure.row.Empty()) why = ProgramText(PT::TableAndReason).arg(failure.row.Shown(), why);
    return Short(why);
}

QString TableLine(const std::string& table, const QString& text) {
    return ProgramText(PT::TableAndReason).arg(TableTitle(table), text);
}

QString RowsNotConvertedSection(const TfrmMain& form) {
    // Empty when no table lost rows, photos or defaults, so the box leaves the section out.
    if (!RowsLost(form)) return {};
    QString text = ProgramText(PT::RowsNotConverted) + QLatin1Char('\n');
    bool rowsFailed = false;
    for (const TableAccount& rows : form.Accounts) {
        const bool failed = rows.RowsGivenUp();
        rowsFailed |= failed;
        // A failure that cost no row (a reader table of the access log that
        // no event needed) is in the log only.
        if (failed) text += QLatin1Char('\n') + NotConvertedLine(form, rows);
        if (rows.photosNotConverted > 0) text += QLatin1Char('\n') + PhotoLine(form, rows);
        if (rows.defaultsNotFilled > 0) text += QLatin1Char('\n') + DefaultsLine(form, rows);
    }
    // A photo not converted keeps no other row out.
    if (!rowsFailed) return text;
    QString followed;
    for (const TableAccount& rows : form.Accounts) {
        // Each table's rows passed over for a missing controller, door, holder or card, whichever
        // table's failure caused it.
        const QString line = ConsequenceLine(rows);
        if (!line.isEmpty()) followed += QLatin1Char('\n') + line;
    }
    if (!followed.isEmpty())
        text += QStringLiteral("\n\n") + ProgramText(PT::PassedOverForWant) + QLatin1Char('\n') + followed;
    return text;
}
