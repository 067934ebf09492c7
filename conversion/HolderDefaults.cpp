// After every run: the holders get a department, a title and a type (the
// first row of each table, added when the table is empty), and a birthday and
// a start date (today) where they have none.
#include "conversion/ConverterLoop.h"
#include "ui/TfrmMain.h"

namespace {

struct LookupTable {
    const char* table;
    const char* key;           // the key column, also the holder's column
    const char* name;
    const char* defaultName;   // the name of the default row "1"
};

const LookupTable kLookupTables[] = {
    {"DepartmentData", "DepartmentNo", "DepartmentName", "DepartmentName #1"},
    {"OccupationTitle", "TitleNo", "TitleName", "OccupationTitleName #1"},
    {"OccupationType", "TypeNo", "TypeName", "OccupationTypeName #1"},
};

const char* const kDateUpdates[] = {
    " UPDATE HolderData SET Birthday = :date1 WHERE Birthday IS NULL ",
    " UPDATE HolderData SET StartDate = :date1 WHERE StartDate IS NULL ",
};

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

}  // namespace

void TfrmMain::FixHolderDefaults() {
    auto setStatement = [this](const std::string& statement) {
        adqChk.Close();
        adqChk.SQL.Clear();
        adqChk.SQL.Add(statement);
    };
    try {
        adqChk.Close();
        adqChk.SetConnection(&adoDestination1);
        adqChk.ClearParameters();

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
                    } catch (...) {
                        LogSwallowed(lookup.table, "default row", CurrentExceptionText());
                        CancelPendingChange(adqChk);
                    }
                }
                adqChk.First();
                const std::string key =
                    adqChk.IsEmpty() ? std::string() : TextValue(adqChk.FieldByName(lookup.key));
                const bool sqlServer = adoDestination1.backend().IsSqlServer();
                setStatement(std::string(" UPDATE HolderData SET ") + lookup.key + " = " +
                             QuotedLiteral(key, sqlServer) + " WHERE ( " + lookup.key + " = '' OR " +
                             lookup.key + " IS NULL ) ");
                adqChk.ExecSQL();
                adqChk.Close();
            } catch (...) {
                LogSwallowed("HolderData", std::string("default ") + lookup.key,
                             CurrentExceptionText());
            }
        }

        const db::DateTime today = db::DateTime::Today();
        for (const char* update : kDateUpdates) {
            try {
                setStatement(update);
                adqChk.ClearParameters();
                adqChk.SetParameter("date1", today);
                adqChk.ExecSQL();
            } catch (...) {
                LogSwallowed("HolderData", "default dates", CurrentExceptionText());
            }
        }
        adqChk.ClearParameters();
    } catch (...) {
        LogSwallowed("HolderData", "holder defaults", CurrentExceptionText());
    }
    adqChk.Close();
}
