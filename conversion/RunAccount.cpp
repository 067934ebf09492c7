#include "conversion/RunAccount.h"

#include <numeric>

#include "conversion/ConverterLoop.h"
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
    return "?";
}

long long TableAccount::PassedOver() const {
    return std::accumulate(passedOver.begin(), passedOver.end(), 0LL);
}

TableAccount& AccountOf(TfrmMain& form, const std::string& table) {
    for (TableAccount& account : form.Accounts)
        if (account.table == table) return account;
    TableAccount account;
    account.table = table;
    form.Accounts.push_back(std::move(account));
    return form.Accounts.back();
}

namespace {

// "rule: n, rule: n" over the rules in `rules` that passed rows over.
template <typename Rules>
std::string RuleCounts(const TableAccount& account, const Rules& rules) {
    std::string text;
    for (const Rule rule : rules) {
        const long long n = account.passedOver[static_cast<std::size_t>(rule)];
        if (n > 0) text += (text.empty() ? "" : ", ") + std::string(RuleText(rule)) + ": " + std::to_string(n);
    }
    return text;
}

std::array<Rule, kRuleCount> AllRules() {
    std::array<Rule, kRuleCount> rules{};
    for (std::size_t i = 0; i < kRuleCount; ++i) rules[i] = static_cast<Rule>(i);
    return rules;
}

// The rules that a failure of an earlier table can bring about: its row is
// missing in the new database, so the rows that look it up are passed over.
const Rule kConsequences[] = {Rule::DeviceGate, Rule::DoorUnknown, Rule::HolderUnknown, Rule::CardUnknown};

// One line of a table whose rows were given up one by one.
std::string NotConvertedLine(const TableAccount& rows) {
    std::string line = rows.table + ": " + std::to_string(rows.notConverted) + " not converted";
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

std::string PhotoLine(const TableAccount& rows) {
    return rows.table + ": " + std::to_string(rows.photosNotConverted) +
           (rows.photosNotConverted == 1 ? " photo" : " photos") + " not converted; first: " +
           ShortReason(rows.firstPhoto);
}

}  // namespace

std::string AccountLine(const TableAccount& account) {
    const long long written = account.appended + account.updated;
    std::string line = std::to_string(account.read) + " " + account.unit + " read from the old database";
    if (account.notReached > 0) line += ", " + std::to_string(account.notReached) + " not reached";
    line += ": " + std::to_string(written) + " written (" + std::to_string(account.appended) + " appended, " +
            std::to_string(account.updated) + " updated), " + std::to_string(account.PassedOver()) + " passed over";
    const std::string rules = RuleCounts(account, AllRules());
    if (!rules.empty()) line += " (" + rules + ")";
    line += ", " + std::to_string(account.notConverted) + " not converted";
    if (account.photosNotConverted > 0)
        line += "; " + std::to_string(account.photosNotConverted) + " written without their photo";
    return line;
}

void LogAccounts(const TfrmMain& form) {
    for (const TableAccount& account : form.Accounts) {
        if (!account.counted) continue;
        std::string line = AccountLine(account);
        for (const auto& [table, reason] : form.FailedTables)
            if (table == account.table) line += "; stopped: " + ShortReason(reason);
        LogSwallowed(account.table, "account", line);
    }
}

bool RowsLost(const TfrmMain& form) {
    for (const TableAccount& account : form.Accounts)
        if (account.Lost()) return true;
    return false;
}

std::string RowsNotConvertedSection(const TfrmMain& form) {
    if (!RowsLost(form)) return {};
    std::string text = "Rows not converted:\n";
    bool rowsFailed = false;
    for (const TableAccount& rows : form.Accounts) {
        rowsFailed |= rows.notConverted > 0 || rows.daysSkipped > 0;
        // A failure that cost no row (a reader table of the access log that
        // no event needed) is in the log only.
        if (rows.notConverted > 0 || rows.daysSkipped > 0) text += "\n" + NotConvertedLine(rows);
        if (rows.photosNotConverted > 0) text += "\n" + PhotoLine(rows);
    }
    // A photo not converted keeps no other row out.
    if (!rowsFailed) return text;
    std::string followed;
    for (const TableAccount& rows : form.Accounts) {
        const std::string rules = RuleCounts(rows, kConsequences);
        if (!rules.empty()) followed += "\n" + rows.table + ": " + rules;
    }
    if (!followed.empty())
        text += "\n\nPassed over because the new database lacks their controller, door, holder or card:\n" +
                followed;
    return text;
}
