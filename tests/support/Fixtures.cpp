/*
 * Helpers that let tests build SQLite files from SQL text, read them back as strings and set up
 * the main window. Each helper opens its own handle through OpenFile and closes it before
 * returning, so no connection outlives a call. ExecSql opens the file read-write and creates it if
 * needed, while QueryRows opens it read-only. FixtureFolder owns a temporary folder, and its
 * Create variants join schema text read by SqlFile with the test's own SQL. PointWindowAt and
 * TickOnly set the window's controls before a test clicks it.
 */
#include "tests/support/Fixtures.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "db/ConnectionStrings.h"
#include "db/access/Query.h"
#include "ui/TfrmMain.h"

namespace fixtures {

namespace {

// These deleters let unique_ptr close the handle or finalize the statement on every way out,
// including a throw.
struct SqliteCloser {
    void operator()(sqlite3* handle) const { sqlite3_close(handle); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Handle = std::unique_ptr<sqlite3, SqliteCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Handle OpenFile(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // Wrapped before rc is checked, because SQLite can hand back a handle even when opening fails,
    // and that handle still needs closing.
    Handle handle(raw);
    if (rc != SQLITE_OK)
        throw std::runtime_error("fixture: cannot open " + path + ": " +
                                 (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    // With this timeout a locked file is waited on for up to 5000 ms instead of failing at once as
    // busy.
    sqlite3_busy_timeout(raw, 5000);
    return handle;
}

}  // namespace

// Read in binary mode, so the SQL reaches SQLite byte for byte; a missing file throws instead of
// yielding empty text.
std::string SqlFile(const std::string& name) {
    const std::string path = std::string(V2M_SOURCE_DIR) + "/examples/schema/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("fixture: cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void ExecSql(const std::string& path, const std::string& sql) {
    Handle handle = OpenFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    char* error = nullptr;
    // sqlite3_exec runs the statements of `sql` in turn and stops at the first failure, so earlier
    // statements stay applied; the error text it allocates is freed before the throw.
    if (sqlite3_exec(handle.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown failure";
        sqlite3_free(error);
        throw std::runtime_error("fixture: " + path + ": " + message);
    }
}

std::vector<std::vector<std::string>> QueryRows(const std::string& path, const std::string& sql) {
    Handle handle = OpenFile(path, SQLITE_OPEN_READONLY);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error("fixture: " + sql + ": " + sqlite3_errmsg(handle.get()));
    Statement statement(raw);
    std::vector<std::vector<std::string>> rows;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(raw); ++i) {
            // A NULL value gives a null pointer and 0 bytes, hence "". Taking the length from
            // sqlite3_column_bytes keeps any embedded zero bytes.
            const unsigned char* text = sqlite3_column_text(raw, i);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "",
                             static_cast<std::size_t>(sqlite3_column_bytes(raw, i)));
        }
        rows.push_back(std::move(row));
    }
    // The loop also ends on an error code; only SQLITE_DONE means every row was read.
    if (rc != SQLITE_DONE)
        throw std::runtime_error("fixture: " + sql + ": " + sqlite3_errmsg(handle.get()));
    return rows;
}

std::string QueryValue(const std::string& path, const std::string& sql) {
    const auto rows = QueryRows(path, sql);
    // An empty result, or a row without columns, reads as "".
    return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}

std::vector<std::string> ColumnNames(const std::string& path, const std::string& table) {
    std::vector<std::string> names;
    for (const auto& row : QueryRows(path, "SELECT name FROM pragma_table_info('" + table + "')"))
        names.push_back(row[0]);
    return names;
}

// Closed first so the new SQL replaces the old text instead of being appended to it.
void Reopen(db::Query& query, const std::string& sql) {
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(sql);
    query.Open();
}

std::string JetConnectionString(const std::string& path) {
    return db::AccessConnectionString(path, "");
}

// Throws when no temporary folder can be made; the folder and its files go when the FixtureFolder
// is destroyed.
FixtureFolder::FixtureFolder() : dir_(std::make_unique<QTemporaryDir>()) {
    if (!dir_->isValid()) throw std::runtime_error("fixture: no temporary folder");
}

FixtureFolder::~FixtureFolder() = default;

std::string FixtureFolder::Folder() const { return dir_->path().toStdString(); }

std::string FixtureFolder::Path(const std::string& name) const {
    return dir_->filePath(QString::fromStdString(name)).toStdString();
}

std::string FixtureFolder::Create(const std::string& name, const std::string& sql) {
    const std::string path = Path(name);
    // Written first, so that even a database without tables has its header.
    ExecSql(path, "PRAGMA user_version = 1;" + sql);
    return path;
}

std::string FixtureFolder::CreateOld(const std::string& extraSql) {
    return Create("Lodex5.mdb", SqlFile("old.sql") + extraSql);
}

std::string FixtureFolder::CreateNew(const std::string& extraSql) {
    return Create("MARDON.mdb", SqlFile("new.sql") + extraSql);
}

std::string FixtureFolder::CreateTemplate(const std::string& extraSql) {
    // The template's additions run after new.sql, so they can refer to its tables; the test's SQL
    // comes last.
    return Create("DEDuruvi.mdb", SqlFile("new.sql") + SqlFile("template.sql") + extraSql);
}

void PointWindowAt(TfrmMain& window, const std::string& oldPath, const std::string& newPath) {
    // Selects the Access option on both sides before the paths and passwords are filled in.
    window.rbutAccess01->click();
    window.rbutAccess02->click();
    window.edAccessPath01->setText(QString::fromStdString(oldPath));
    window.edAccessPassword01->clear();
    window.edAccessPath02->setText(QString::fromStdString(newPath));
    window.edAccessPassword02->clear();
}

void TickOnly(TfrmMain& window, std::initializer_list<std::string> tables) {
    db::DataSet& list = window.cdsTable;
    list.First();
    // Every row is visited from the first, and each one is edited and posted, so a tick left from
    // earlier is cleared. The list ends back at its first row. Names must match exactly, case
    // included.
    while (!list.Eof()) {
        const std::string name = list.FieldByName("TableName").AsString();
        const bool tick = std::find(tables.begin(), tables.end(), name) != tables.end();
        list.Edit();
        list.FieldByName("CheckSelect").SetAsString(tick ? "1" : "0");
        list.Post();
        list.Next();
    }
    list.First();
}

}  // namespace fixtures
