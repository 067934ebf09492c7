// The embedded SQLite database: a file (read only or read and write) or an
// in-memory database. It accepts the statements of the Jet and SQL Server
// dialect that the program sends (see SqliteDialect.h).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "db/access/Backend.h"
#include "db/access/Waiting.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// True when the file starts with SQLite's header ("SQLite format 3\0").
bool IsSqliteFile(const std::string& path);

class SqliteBackend : public Backend {
public:
    // path may be ":memory:" or kTemporary (always created, writable). A file
    // is never created: a missing file or one that is not a database raises
    // DbError.
    // A writable file is put in WAL mode. A lock held by another program is
    // waited for (see SetWhileLocked and kLockWaitMs).
    SqliteBackend(const std::string& path, bool writable);
    ~SqliteBackend() override;
    SqliteBackend(const SqliteBackend&) = delete;
    SqliteBackend& operator=(const SqliteBackend&) = delete;

    RowSet Select(const std::string& sql, const Params& params) override;
    // A statement of its own, stepped as rows are fetched; SELECT COUNT(*)
    // over the statement.
    std::unique_ptr<RowCursor> OpenCursor(const std::string& sql, const Params& params) override;
    long long CountRows(const std::string& sql, const Params& params) override;
    long long Execute(const std::string& sql, const Params& params) override;
    std::vector<std::string> TableNames() override;
    std::vector<std::string> IndexNames() override;
    std::vector<IndexInfo> Indexes() override;
    std::vector<std::string> KeyColumns(const std::string& table) override;
    // Marks the key columns that the primary key compares by another
    // collation than the column's own.
    void DescribeColumns(const std::string& table, std::vector<ColumnInfo>& columns) override;
    std::string RowIdColumn() const override { return "rowid"; }
    Variant LastInsertId() override;
    // A table with no default, no row-id alias, no hidden or generated
    // column, no trigger, and a declared type of a known class for every
    // column; known per table until a statement changes the schema.
    bool StoresAsGiven(const std::string& table) override;
    bool ReadRow(const std::string& sql, const Params& params, const std::vector<FieldType>& types,
                 std::vector<Variant>& row) override;
    bool ReadOnly() const override { return !writable_; }
    void Commit() override;
    // The caller's transaction is a commit batch that only its end commits:
    // begun with the write lock (BEGIN IMMEDIATE), so that no statement
    // inside waits for another program; rows posted before are committed
    // first. A failed commit, or SQLite rolling the whole transaction back,
    // loses its rows as a batch's (RowsLostError).
    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    bool InTransaction() const override;
    // A file written in WAL mode: the log copied in and the file back to a
    // rollback journal; later writes keep to the rollback journal. Another
    // program's reader that keeps rows of this connection in the log is
    // waited for up to kCompleteWaitMs (no longer than a lock is, and not at
    // all once a lock's wait ran out); a log that holds none of them, or a
    // file that cannot be written, is not waited for. A file whose log was
    // copied whole stays in WAL mode, without raising or waiting, while
    // another program has it open. A later write goes through the rollback
    // journal, synced whole.
    void MakeFileComplete() override;
    static constexpr int kCompleteWaitMs = 2000;
    std::optional<Reason> RowsLost() const override { return rowsLost_; }
    // Kept per table for the batch under way; a batch rolled back adds its
    // rows to LostRows.
    void NotePosted(const std::string& table, bool appended) override;
    std::vector<PostedRows> LostRows() const override { return lost_; }
    bool LockedOut() const override { return lockedOut_; }
    std::string Describe() const override { return path_; }
    // The handler runs from SQLite's progress callback on the calling thread;
    // a call it abandons is interrupted and raises Cancelled.
    void SetWhileWaiting(std::function<bool()> handler) override;
    // While a statement waits for another program's lock, the handler runs
    // every kWaitTick on the thread that set it; when it asks to stop, the
    // wait is given up and the statement raises Cancelled. A commit's wait
    // is never given up that way: the rows of its batch would be lost.
    void SetWhileLocked(std::function<bool()> handler) override;
    void Interrupt() override;

    // How long a statement waits for another connection's lock. When a
    // writable file's wait runs out, the statement raises RowsLostError
    // ("locked by another program") and the connection waits no more: each
    // later statement that finds the lock fails at once.
    void SetLockWait(int milliseconds);

    // The raw handle, owned by this object.
    sqlite3* handle() const { return db_; }
    const std::string& path() const { return path_; }

    // A private database of this connection's own that lives in memory up to
    // kTemporaryCacheKiB and in a temporary file beyond, deleted on close.
    static constexpr const char* kTemporary = ":temporary:";
    static constexpr int kTemporaryCacheKiB = 32 * 1024;
    // Milliseconds the opening of a file waits for a lock held by another connection.
    static constexpr int kBusyTimeoutMs = 5000;
    // Milliseconds a statement waits for such a lock, as long as a SQL
    // Server statement may take; V2M_SQLITE_LOCK_WAIT_MS, read at each
    // open, sets another wait (the tests shorten it).
    static constexpr int kLockWaitMs = 30000;
    // Writes to a file are committed in batches: when a batch has run this
    // long or holds this many statements, and whenever Commit is called.
    static constexpr int kBatchMs = 200;
    static constexpr int kBatchStatements = 2000;

protected:
    // Called before every statement with the text as the program sent it.
    virtual void BeforeStatement(const std::string& sql) { (void)sql; }
    // The name that messages give the database from now on (a private
    // copy's messages name the file it copies).
    void NameInMessages(std::string name) { path_ = std::move(name); }

private:
    friend class SqliteCursor;
    struct StmtDeleter {
        void operator()(sqlite3_stmt* stmt) const;
    };
    using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

    // One statement, prepared once and kept; reset it after use.
    sqlite3_stmt* Prepared(const std::string& sql, const std::string& original);
    void Bind(sqlite3_stmt* stmt, const Params& params, const std::string& original);
    long long ExecuteNow(const std::string& sql, const Params& params);
    [[noreturn]] void Fail(const std::string& what, const std::string& sql);
    // Why a write transaction cannot be had on the file; "" when it can.
    std::string WriteRefused();

    static int Progress(void* self);
    // SQLite's busy handler: true while the lock is to be waited for.
    static int Busy(void* self, int count);
    bool WaitForLock(int count);
    // A statement failed because its wait for a lock was given up: raises
    // Cancelled, or the lock's failure; returns when that was not the cause.
    void LockFailure(const std::string& what, const std::string& sql);
    // Why the last wait for a lock ended without it.
    enum class GaveUp { No, TimedOut, Cancelled };
    GaveUp gaveUp_ = GaveUp::No;
    std::chrono::milliseconds lockWait_{kLockWaitMs};
    std::chrono::steady_clock::time_point lockWaitStart_;
    WaitTicker lockTicker_;
    std::thread::id lockTickerThread_;   // the handler runs only on this thread
    bool lockedOut_ = false;   // a wait ran out: no further wait on this connection
    bool committing_ = false;  // the wait in progress is a commit's
    // The commit batch, committed.
    void CommitBatch();
    // Notes when the write-ahead log has grown enough to be copied into the file.
    static int WalCommitted(void* self, sqlite3* db, const char* name, int pages);
    // Copies the log into the file (a checkpoint of `mode`; the log's pages
    // and those copied into `logged` and `copied` when given), on a worker
    // thread while the caller ticks; SQLite's result.
    int CopyLog(int mode, int* logged, int* copied);
    // Copies what it can of the log into the file now.
    void Checkpoint();
    // The log's frames up to the last one this connection committed, while
    // the file may not hold them all; 0 once it does.
    int ownFrames_ = 0;
    static constexpr int kCheckpointPages = 1000;
    bool checkpointDue_ = false;

    std::string path_;
    bool writable_ = false;
    WaitTicker ticker_;
    bool mayAbandon_ = true;   // the call in progress may be interrupted
    sqlite3* db_ = nullptr;
    bool batching_ = false;   // a writable file
    bool inBatch_ = false;
    bool held_ = false;       // the batch is the caller's transaction: committed at its end alone
    std::chrono::steady_clock::time_point batchStart_;
    int batchStatements_ = 0;
    long long batchChanges_ = 0;   // the connection's total of changed rows when the batch began
    std::optional<Reason> rowsLost_;   // why posted rows were lost, once they were
    std::vector<PostedRows> batchPosted_;   // rows posted in the batch under way
    std::vector<PostedRows> lost_;          // rows posted in the batches lost
    [[noreturn]] void LoseRows(const Reason& why);
    static constexpr size_t kCachedStatements = 64;
    struct CachedStmt {
        Stmt stmt;
        bool reused = false;   // asked for again since it was prepared
    };
    std::unordered_map<std::string, CachedStmt> cache_;
    // What is known of each table, until a statement changes the schema.
    std::unordered_map<std::string, bool> storesAsGiven_;
    std::unordered_map<std::string, std::vector<std::string>> keyColumns_;
    std::unordered_map<std::string, std::vector<std::string>> keysCollatedOtherwise_;
    // The columns of a kept statement, with their declared types as SQLite gives them.
    struct CachedColumns {
        std::vector<ColumnInfo> columns;
        std::vector<std::string> declared;
    };
    std::unordered_map<sqlite3_stmt*, CachedColumns> columns_;
    const std::vector<ColumnInfo>& Columns(sqlite3_stmt* stmt);
};

std::unique_ptr<Backend> OpenSqliteBackend(const std::string& path, bool writable);

// SQLite's process-wide settings, made before its first use (once SQLite
// has started they can no longer change, and this does nothing): no memory
// statistics, which take a lock on every allocation of every statement.
void ConfigureSqlite();

}  // namespace db
