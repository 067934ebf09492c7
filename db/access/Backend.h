// The small interface that each database engine implements. Everything the
// program sees of a result set (snapshot, edit, append, post, Locate, field
// conversions) is written once above it, in DataSet and Query.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/access/Text.h"
#include "db/access/Variant.h"

namespace db {

struct ColumnInfo {
    std::string name;
    FieldType type = FieldType::Other;
    int size = 0;           // characters, for String columns
    std::string baseTable;  // table the column is read from; "" when computed or unknown
    std::string baseColumn; // its name in that table; "" when computed or unknown
    bool noCase = false;    // text compares without regard to case (the column's collation)
    // What a server's declaration adds (SQL Server); empty or false elsewhere.
    std::string typeName;      // the declared type, lower case: "tinyint", "datetime", "varchar" ...
    std::string codePage;      // 8-bit text column: the code page it stores (iconv name, "CP1252");
                               // size then counts bytes of it
    bool padIgnored = false;   // trailing blanks do not count when text is compared
    bool unicodeCase = false;  // with noCase: every letter is folded, not only A-Z
    // A primary-key column whose key compares values by another collation
    // than the column does (SQLite: PRIMARY KEY (c COLLATE NOCASE) on a
    // column of its own collation): the column's comparison may then find
    // more than the one row.
    bool keyCollatedOtherwise = false;
};

struct IndexInfo {
    std::string name;
    std::string table;
};

// All rows of one statement, each value of its column's class.
struct RowSet {
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<Variant>> rows;
};

// The rows of one statement, read forward as they are fetched.
class RowCursor {
public:
    virtual ~RowCursor() = default;
    // The result's columns, known once the cursor is open.
    virtual std::vector<ColumnInfo>& Columns() = 0;
    // Appends up to `max` further rows to `rows`; false (and nothing
    // appended) once every row has been fetched.
    virtual bool Fetch(std::vector<std::vector<Variant>>& rows, size_t max) = 0;
};

// A cursor over rows already held (for a backend that reads a result whole).
class HeldRows : public RowCursor {
public:
    explicit HeldRows(RowSet rows) : rows_(std::move(rows)) {}
    std::vector<ColumnInfo>& Columns() override { return rows_.columns; }
    bool Fetch(std::vector<std::vector<Variant>>& rows, size_t max) override {
        size_t n = 0;
        for (; n < max && next_ < rows_.rows.size(); ++n) rows.push_back(std::move(rows_.rows[next_++]));
        if (next_ == rows_.rows.size()) std::vector<std::vector<Variant>>().swap(rows_.rows);
        return n > 0;
    }

private:
    RowSet rows_;
    size_t next_ = 0;
};

// Statement parameters. A named entry binds ":name" in the statement text; an
// entry with an empty name binds the next "?" placeholder, in order.
using Params = std::vector<std::pair<std::string, Variant>>;
// For each entry of Params, the column its value is compared with or written
// to; nullptr where none is known.
using ParamColumns = std::vector<const ColumnInfo*>;

// Rows of one table posted through a result set (appended, or changed).
struct PostedRows {
    std::string table;
    long long appended = 0;
    long long updated = 0;
};

// The database's file could not be made to hold every committed row on its
// own (Backend::MakeFileComplete); what kept it from that, and whether rows
// of this connection are still in the log beside the file, where they are
// safe.
class FileNotCompleteError : public DbError {
public:
    enum class Cause {
        OtherProgram,   // another program reads an older state of the database, or writes
        WriteFailed,    // the file could not be written (a full disk, an I/O error)
    };
    FileNotCompleteError(Reason reason, Cause cause, bool rowsBeside)
        : DbError(std::move(reason)), cause_(cause), rowsBeside_(rowsBeside) {}
    Cause WhatKeptIt() const { return cause_; }
    // The engine's own words for it ("disk I/O error").
    const std::string& EngineMessage() const { return Why().message; }
    // Rows that this connection committed are in the log beside the file
    // only; false when the file holds every one of them.
    bool RowsBeside() const { return rowsBeside_; }

private:
    Cause cause_;
    bool rowsBeside_;
};

// A backend whose calls wait runs behind WorkerBackend (Waiting.cpp), which
// forwards every call: a call added here is added there too.
class Backend {
public:
    virtual ~Backend() = default;

    // A statement that returns rows; every row is fetched.
    virtual RowSet Select(const std::string& sql, const Params& params) = 0;
    // The same rows, fetched as they are asked for: a backend that can read
    // forward holds no more of them than the fetch asks for. The cursor is
    // closed before the backend.
    virtual std::unique_ptr<RowCursor> OpenCursor(const std::string& sql, const Params& params) {
        return std::make_unique<HeldRows>(Select(sql, params));
    }
    // The number of rows the statement gives, counted without holding them;
    // -1 when the backend cannot count them so.
    virtual long long CountRows(const std::string& sql, const Params& params) {
        (void)sql;
        (void)params;
        return -1;
    }
    // A statement without rows; the number of rows it changed (-1 when unknown).
    virtual long long Execute(const std::string& sql, const Params& params) = 0;

    // The same, with the column of each parameter, so that a backend can send
    // a value as that column's own type.
    virtual RowSet SelectFor(const std::string& sql, const Params& params, const ParamColumns&) {
        return Select(sql, params);
    }
    virtual long long ExecuteFor(const std::string& sql, const Params& params, const ParamColumns&) {
        return Execute(sql, params);
    }
    // Adds what the table's declaration tells of its columns (collation, code
    // page, declared type) to the columns of a " SELECT * FROM table ".
    virtual void DescribeColumns(const std::string& /*table*/, std::vector<ColumnInfo>& /*columns*/) {}
    // The columns of a table in order as its declaration gives them (name,
    // class, declared type), read before any of its rows, so that a
    // statement can leave out what it need not read; empty where the
    // backend does not read declarations. Raises DbError when the
    // declaration cannot be read.
    virtual std::vector<ColumnInfo> DeclaredColumns(const std::string& /*table*/) { return {}; }
    // An expression for the size in bytes of a column's value (NULL for
    // NULL), read in place of a large value that need not be sent; "" where
    // the backend has none.
    virtual std::string SizeOf(const std::string& /*quotedColumn*/) const { return {}; }

    // User tables and views, never the engine's own.
    virtual std::vector<std::string> TableNames() = 0;
    // The names of every index of the database.
    virtual std::vector<std::string> IndexNames() = 0;
    // Every index with its table; by default the names alone.
    virtual std::vector<IndexInfo> Indexes() {
        std::vector<IndexInfo> list;
        for (auto& name : IndexNames()) list.push_back({name, {}});
        return list;
    }
    // The primary-key columns of a table; empty when it has none.
    virtual std::vector<std::string> KeyColumns(const std::string& table) = 0;
    // A hidden row identifier that updates may use ("rowid" on SQLite); "" when none.
    virtual std::string RowIdColumn() const { return {}; }
    // The identity (or row id) given to the last inserted row; NULL when none.
    virtual Variant LastInsertId() = 0;
    // True when a row inserted into the table holds exactly the values given,
    // each in its column's class as AsStored makes it, and NULL in the columns
    // not given: no default, identity, trigger or conversion of the
    // database's own adds to it, so it need not be read back.
    virtual bool StoresAsGiven(const std::string& table) {
        (void)table;
        return false;
    }
    // Makes a value written to the column what the column then holds (a
    // server's rounding of a date, its padding of fixed-length text).
    virtual void AsStored(const ColumnInfo& column, Variant& value) const {
        (void)column;
        (void)value;
    }
    // Runs a change (an INSERT or UPDATE) and `readSql`, the SELECT of the row
    // it wrote, in one request: the change's markers take `params`, then the
    // SELECT's take `readParams`. `changed` is the change's row count and
    // `stored` what the SELECT read. False, running nothing, where the backend
    // cannot; the caller then reads the row itself.
    virtual bool ChangeAndRead(const std::string& sql, const Params& params, const ParamColumns& columns,
                               const std::string& readSql, const Params& readParams,
                               const ParamColumns& readColumns, long long& changed, RowSet& stored) {
        (void)sql, (void)params, (void)columns, (void)readSql, (void)readParams, (void)readColumns;
        (void)changed, (void)stored;
        return false;
    }
    // For a readSql of ChangeAndRead after an INSERT: the expression that is
    // the identity the INSERT gave ("SCOPE_IDENTITY()"); "" when none.
    virtual std::string InsertedIdentity() const { return {}; }
    // The one row of a statement, each value in the class given at its
    // position in `types`; false when the statement gives no row, more than
    // one, or another number of columns.
    virtual bool ReadRow(const std::string& sql, const Params& params, const std::vector<FieldType>& types,
                         std::vector<Variant>& row) {
        RowSet rows = Select(sql, params);
        if (rows.rows.size() != 1 || rows.columns.size() != types.size()) return false;
        row = std::move(rows.rows[0]);
        return true;
    }

    virtual bool ReadOnly() const = 0;
    virtual bool IsSqlServer() const { return false; }
    // The name in double quotes, a quote inside it doubled.
    virtual std::string QuoteIdentifier(const std::string& name) const { return QuoteName(name); }
    // Makes every posted row durable; called before a run ends, a Cancel, a close.
    // Raises RowsLostError when rows posted earlier are lost.
    virtual void Commit() {}
    // A transaction that the caller opens and ends (Connection::Transaction):
    // the statements and posted rows up to its end arrive in the database
    // together or not at all; Commit does not end it. A statement that fails
    // inside it is undone alone, unless the database ends the whole
    // transaction with it (InTransaction then turns false). Begin raises
    // Cancelled when the handler gives up a wait for another program's lock
    // that it needs (nothing was done), DbError when it cannot be had.
    virtual void BeginTransaction() { throw DbError(Reason::Program("cannot open a transaction on " + Describe())); }
    // Raises RowsLostError or DbError when the work cannot be committed: it
    // is then rolled back.
    virtual void CommitTransaction() {}
    // Undoes the transaction's work; nothing when the database ended it already.
    virtual void RollbackTransaction() {}
    // The caller's transaction is open and the database has not ended it.
    virtual bool InTransaction() const { return false; }
    // Makes the database's own file hold every row committed so far, so that
    // a copy of the file alone is the whole database (SQLite: its
    // write-ahead log copied in and the file back to a rollback journal);
    // rows not yet committed are committed first (RowsLostError when they
    // are lost). The connection stays open and may still write. Nothing for
    // a backend without such a file. Raises FileNotCompleteError when
    // another program keeps it from being done within a short wait, or the
    // file cannot be written; the rows then stay safe beside the file.
    virtual void MakeFileComplete() {}
    // Why rows posted earlier were lost on this connection (RowsLostError);
    // none while every posted row is safe.
    virtual std::optional<Reason> RowsLost() const { return {}; }
    // A row of `table` posted through a result set by the statement just
    // run: a backend that commits in batches keeps it with the batch under
    // way, so that a batch it loses says what it held (LostRows).
    virtual void NotePosted(const std::string& table, bool appended) {
        (void)table;
        (void)appended;
    }
    // The rows posted through result sets that were lost since the
    // connection opened (batches rolled back), table by table; empty while
    // every posted row is safe.
    virtual std::vector<PostedRows> LostRows() const { return {}; }
    // Another program held the database's lock longer than a write may wait
    // (the rows lost, if any, were lost for that reason).
    virtual bool LockedOut() const { return false; }
    // What the connection reaches (file or server) for messages; never a password.
    virtual std::string Describe() const = 0;

    // What the calling thread does while a call waits (see Waiting.h): the
    // handler is called every few tens of milliseconds and returns true to
    // have the call abandoned. An empty handler removes it.
    virtual void SetWhileWaiting(std::function<bool()> handler) { (void)handler; }
    // What the calling thread does while a call waits for a lock that another
    // program holds: called like the handler above, it returns true when the
    // operator asked to stop, whether or not the call may be abandoned (a
    // call that waits for a lock has done nothing yet). An empty handler
    // removes it.
    virtual void SetWhileLocked(std::function<bool()> handler) { (void)handler; }
    // Asks the call in progress to stop soon; any thread may call it.
    virtual void Interrupt() {}
};

// Opens the backend that a connection string names. A destination passes
// writable = true: a read-only kind (a Jet file) is then refused. Raises
// DbError when nothing can be opened; a missing file is never created.
std::unique_ptr<Backend> OpenBackend(const std::string& connectionString, bool writable);

}  // namespace db
