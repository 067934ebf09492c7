// After every run: the holders get a department, a title and a type (the
// first row of each table, added when the table is empty), and a birthday and
// a start date (today) where they have none. What fails is logged, and
// counted for the run's last box: a default row for its table, a default
// that not every holder got for HolderData; the other defaults are still given.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/ConverterLoop.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

namespace {

struct LookupTable {
    const char* table;
    const char* key;           // the key column, also the holder's column
    const char* name;
    const char* defaultName;   // the name of the default row "1"
    PT row;                    // names a row of the table, "title 1"
    PT holderDefault;          // names the default the holders get
};

const LookupTable kLookupTables[] = {
    {"DepartmentData", "DepartmentNo", "DepartmentName", "DepartmentName #1", PT::RowDepartment, PT::DefaultDepartment},
    {"OccupationTitle", "TitleNo", "TitleName", "OccupationTitleName #1", PT::RowTitle, PT::DefaultTitle},
    {"OccupationType", "TypeNo", "TypeName", "OccupationTypeName #1", PT::RowType, PT::DefaultType},
};

struct DateUpdate {
    const char* statement;
    PT holderDefault;
};

const DateUpdate kDateUpdates[] = {
    {" UPDATE HolderData SET Birthday = :date1 WHERE Birthday IS NULL ", PT::DefaultBirthday},
    {" UPDATE HolderData SET StartDate = :date1 WHERE StartDate IS NULL ", PT::DefaultStartDate},
};

constexpr long long kDefaults = std::size(kLookupTables) + std::size(kDateUpdates);

// The key as a literal between single quotes: a quote inside it is doubled,
// so that no key can end the literal early or change the statement. On SQL
// Server the literal is a Unicode one (N'...'), which keeps every character.
std::string QuotedLiteral(const std::string& text, bool unicode) {
    std::string out = unicode ? "N'" : "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// Rows updated together when the new database is SQLite: about a megabyte of
// photos, which the page cache keeps until the batch commits.
constexpr int kHolderWindowRows = 16;

}  // namespace

void TfrmMain::FixHolderDefaults() {
    auto setStatement = [this](const std::string& statement) {
        adqChk.Close();
        adqChk.SQL.Clear();
        adqChk.SQL.Add(statement);
    };
    // The updates to make, each with what to call it when it fails.
    struct Update {
        std::string statement;
        std::string what;
        PT holderDefault;
        bool dated;   // takes today as :date1
        bool failed;
    };
    // The defaults counted so far as not given to every holder.
    long long notFilled = 0;
    auto defaultNotFilled = [&](const std::string& where, PT holderDefault) {
        const db::Reason reason = LogCurrentFailure("HolderData", where);
        CountDefaultsNotFilled(*this, 1, RowName(holderDefault, {}), reason);
        ++notFilled;
    };
    // A failure of the clean-up itself: the defaults not counted yet are not
    // known to be given (a failed commit takes the updates back).
    auto restNotFilled = [&] {
        const db::Reason reason = LogCurrentFailure("HolderData", "holder defaults");
        CountDefaultsNotFilled(*this, kDefaults - notFilled, {}, reason);
        notFilled = kDefaults;
    };
    try {
        adqChk.Close();
        adqChk.SetConnection(&adoDestination1);
        adqChk.ClearParameters();
        const bool sqlServer = adoDestination1.backend().IsSqlServer();

        std::vector<Update> updates;
        for (const LookupTable& lookup : kLookupTables) {
            try {
                setStatement(std::string(" SELECT * FROM ") + lookup.table + " ORDER BY " +
                             lookup.key + " ");
                adqChk.Open();
                if (adqChk.IsEmpty()) {
                    try {
                        adqChk.Append();
                        adqChk.FieldByName(lookup.key).SetAsString("1");
                        adqChk.FieldByName(lookup.name).SetAsString(lookup.defaultName);
                        adqChk.FieldByName("Description").SetAsString("");
                        adqChk.Post();
                        ++AccountOf(*this, lookup.table).writtenBeside;
                    } catch (...) {
                        CountBesideRowRefused(*this, lookup.table, RowName(lookup.row, {"1"}),
                                              LogCurrentFailure(lookup.table, "default row"));
                        CancelPendingChange(adqChk);
                    }
                }
                adqChk.First();
                const std::string key =
                    adqChk.IsEmpty() ? std::string() : TextValue(adqChk.FieldByName(lookup.key));
                adqChk.Close();
                updates.push_back({std::string(" UPDATE HolderData SET ") + lookup.key + " = " +
                                       QuotedLiteral(key, sqlServer) + " WHERE ( " + lookup.key +
                                       " = '' OR " + lookup.key + " IS NULL ) ",
                                   std::string("default ") + lookup.key, lookup.holderDefault, false, false});
            } catch (...) {
                // Without the table's first key the holders get none.
                defaultNotFilled(std::string("default ") + lookup.key, lookup.holderDefault);
            }
        }
        for (const DateUpdate& update : kDateUpdates)
            updates.push_back({update.statement, "default dates", update.holderDefault, true, false});

        const db::DateTime today = db::DateTime::Today();
        // Runs each update not given up yet, over the whole table through
        // adqChk, or straight on the backend over the rows whose row ids are
        // from `window->first` to `window->last`, in the batch of the window's
        // other updates.
        struct Window {
            std::int64_t first, last;
        };
        auto runUpdates = [&](const Window* window) {
            for (Update& update : updates) {
                if (update.failed) continue;
                try {
                    if (window == nullptr) {
                        setStatement(update.statement);
                        adqChk.ClearParameters();
                        if (update.dated) adqChk.SetParameter("date1", today);
                        adqChk.ExecSQL();
                    } else {
                        db::Params params{{"first", window->first}, {"last", window->last}};
                        if (update.dated) params.emplace_back("date1", today);
                        adoDestination1.backend().Execute(
                            update.statement + " AND rowid >= :first AND rowid <= :last ", params);
                    }
                } catch (...) {
                    // What fails for some rows (a column the table lacks, a
                    // refused value) would fail for the rest: given up, logged once.
                    update.failed = true;
                    defaultNotFilled(update.what, update.holderDefault);
                }
            }
        };

        // SQLite writes a changed row whole, its photo too: an update over the
        // whole table rewrote every photo once for each update, in a single
        // transaction as large as the table. Made a few rows at a time, all
        // updates of those rows in one batch, a row is written about once and
        // no transaction grows with the table. The next window's row ids are
        // read from the table's b-tree, which is ordered by them.
        bool whole = sqlServer;
        if (!whole) {
            const std::string limit = " ORDER BY rowid LIMIT " + std::to_string(kHolderWindowRows) + " ) ";
            const std::string firstWindow = " SELECT MIN(rowid), MAX(rowid) FROM ( SELECT rowid FROM HolderData" + limit;
            const std::string nextWindow =
                " SELECT MIN(rowid), MAX(rowid) FROM ( SELECT rowid FROM HolderData WHERE rowid > :last" + limit;
            bool started = false;
            Window window{0, 0};
            auto shown = std::chrono::steady_clock::now();
            for (;;) {
                if (std::chrono::steady_clock::now() - shown >= ConverterLoop::kRepaintInterval) {
                    RefreshAndPump(*this);
                    shown = std::chrono::steady_clock::now();
                }
                try {
                    const db::RowSet bounds =
                        started ? adoDestination1.backend().Select(nextWindow, {{"last", window.last}})
                                : adoDestination1.backend().Select(firstWindow, {});
                    if (bounds.rows.empty() || bounds.rows[0][0].isNull()) break;
                    window = {bounds.rows[0][0].asInt(), bounds.rows[0][1].asInt()};
                } catch (...) {
                    // A table without row ids is updated whole.
                    if (!started) whole = true;
                    else restNotFilled();
                    break;
                }
                started = true;
                runUpdates(&window);
                if (std::all_of(updates.begin(), updates.end(), [](const Update& u) { return u.failed; })) break;
            }
            adoDestination1.backend().Commit();
        }
        if (whole) runUpdates(nullptr);
    } catch (...) {
        restNotFilled();
    }
    adqChk.ClearParameters();
    adqChk.Close();
}
