// Fixture databases built from SQL text in a temporary folder: the old
// product's database, the new one and the template, as SQLite files named as
// the window expects them (Lodex5.mdb, MARDON.mdb, DEDuruvi.mdb). The SQL
// lives in examples/schema/: old.sql (every source table with the columns
// the converters read), new.sql (every destination table with the columns
// the converters write) and template.sql (what the template adds to new.sql).
//
//   FixtureFolder folder;
//   auto oldPath = folder.CreateOld("INSERT INTO DepartmentData VALUES ('1', 'Sales');");
//   auto newPath = folder.CreateNew();
//   PointWindowAt(window, oldPath, newPath);
//   TickOnly(window, {"DepartmentData"});
//   window.btnExchang->click();
//   EXPECT_EQ(QueryValue(newPath, "SELECT DepartmentName FROM DepartmentData"), "Sales");
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class QTemporaryDir;
class TfrmMain;
namespace db {
class Query;
}

namespace fixtures {

// Closes `query`, gives it `sql` alone and opens it again.
void Reopen(db::Query& query, const std::string& sql);

// The text of examples/schema/<name>.
std::string SqlFile(const std::string& name);

// Creates (or extends) the SQLite file at `path` by running `sql`. Raises
// std::runtime_error with SQLite's message when a statement fails.
void ExecSql(const std::string& path, const std::string& sql);

// Every row of `sql` on the file, each value as text (NULL reads "").
std::vector<std::vector<std::string>> QueryRows(const std::string& path, const std::string& sql);
// The first value of the first row, "" when there is none.
std::string QueryValue(const std::string& path, const std::string& sql);
// The names of the columns of a table, in order.
std::vector<std::string> ColumnNames(const std::string& path, const std::string& table);

// The Jet-provider connection string of a file, without password.
std::string JetConnectionString(const std::string& path);

class FixtureFolder {
public:
    FixtureFolder();
    ~FixtureFolder();
    FixtureFolder(const FixtureFolder&) = delete;
    FixtureFolder& operator=(const FixtureFolder&) = delete;

    // The folder, and a file's path inside it.
    std::string Folder() const;
    std::string Path(const std::string& name) const;

    // A database `name` in the folder made from `sql`; its path.
    std::string Create(const std::string& name, const std::string& sql);
    // Lodex5.mdb: the old schema, then `extraSql` (rows of the test).
    std::string CreateOld(const std::string& extraSql = {});
    // MARDON.mdb: the new schema, then `extraSql`.
    std::string CreateNew(const std::string& extraSql = {});
    // DEDuruvi.mdb: the new schema, the template's additions, then `extraSql`.
    std::string CreateTemplate(const std::string& extraSql = {});

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// Sets both sides of the window to Access files at these paths, without password.
void PointWindowAt(TfrmMain& window, const std::string& oldPath, const std::string& newPath);
// Ticks exactly the named tables of the table list (every other one unticked).
void TickOnly(TfrmMain& window, std::initializer_list<std::string> tables);

}  // namespace fixtures
