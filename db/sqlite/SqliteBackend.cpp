#include "db/sqlite/SqliteBackend.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>

#include "db/access/SqlReader.h"
#include "db/sqlite/SqliteDialect.h"

namespace db {

namespace {

std::string ColumnText(sqlite3_stmt* stmt, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, i))) : std::string();
}

// A fetched value in its column's class. A value the class cannot hold (a
// text that is no date in a DATETIME column) is kept as it is stored.
Variant FetchValue(sqlite3_stmt* stmt, int i, FieldType type) {
    const int storage = sqlite3_column_type(stmt, i);
    if (storage == SQLITE_NULL) return {};
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
        if (storage == SQLITE_INTEGER) return static_cast<std::int64_t>(sqlite3_column_int64(stmt, i));
        if (storage == SQLITE_FLOAT) {
            const double d = sqlite3_column_double(stmt, i);
            if (d == std::floor(d) && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
            return d;
        }
        break;
    case FieldType::Float:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) return sqlite3_column_double(stmt, i);
        break;
    case FieldType::DateTime:
        if (storage == SQLITE_TEXT) {
            DateTime t;
            const std::string text = ColumnText(stmt, i);
            if (DateTime::Parse(text, t)) return t;
            return text;
        }
        break;
    case FieldType::Boolean:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) return sqlite3_column_double(stmt, i) != 0;
        if (storage == SQLITE_TEXT) {
            std::string text = ColumnText(stmt, i);
            for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (text == "true") return true;
            if (text == "false") return false;
            return ColumnText(stmt, i);
        }
        break;
    case FieldType::Blob: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return Blob{p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, i))) : std::string()};
    }
    case FieldType::Memo:
    case FieldType::String:
        if (storage != SQLITE_BLOB) return ColumnText(stmt, i);
        break;
    case FieldType::Other:
        break;
    }
    switch (storage) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return Blob{p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, i))) : std::string()};
    }
    default: return ColumnText(stmt, i);
    }
}

// Statement text for messages: one line, not endless.
std::string Shorten(const std::string& sql) {
    std::string s;
    bool blank = false;
    for (char c : sql) {
        const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (space && (blank || s.empty())) continue;
        s += space ? ' ' : c;
        blank = space;
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.size() > 200) s = s.substr(0, 200) + "...";
    return s;
}

// Makes a cached statement ready for its next use and lets go of its locks.
class Reset {
public:
    explicit Reset(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Reset(const Reset&) = delete;
    Reset& operator=(const Reset&) = delete;

private:
    sqlite3_stmt* stmt_;
};

class Savepoint {
public:
    explicit Savepoint(sqlite3* db) : db_(db) {
        active_ = sqlite3_exec(db_, "SAVEPOINT v2m_statement", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Savepoint() {
        if (active_) {
            sqlite3_exec(db_, "ROLLBACK TO v2m_statement", nullptr, nullptr, nullptr);
            sqlite3_exec(db_, "RELEASE v2m_statement", nullptr, nullptr, nullptr);
        }
    }
    void Release() {
        if (active_) sqlite3_exec(db_, "RELEASE v2m_statement", nullptr, nullptr, nullptr);
        active_ = false;
    }

private:
    sqlite3* db_;
    bool active_ = false;
};

}  // namespace

bool IsSqliteFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char header[16] = {};
    if (!in.read(header, sizeof header)) return false;
    return std::memcmp(header, "SQLite format 3\0", 16) == 0;
}

void SqliteBackend::StmtDeleter::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

void ConfigureSqlite() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

SqliteBackend::SqliteBackend(const std::string& path, bool writable) : path_(path), writable_(writable) {
    ConfigureSqlite();
    const bool temporary = path == kTemporary;
    const bool memory = path == ":memory:" || temporary;
    if (memory) writable_ = true;
    int flags = writable_ ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (memory) flags |= SQLITE_OPEN_CREATE;
    if (memory && !temporary) flags |= SQLITE_OPEN_MEMORY;
    flags |= SQLITE_OPEN_NOMUTEX;
    // An empty name is SQLite's private temporary database.
    const int rc = sqlite3_open_v2(temporary ? "" : path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError(Reason(Fault::CannotOpen).Database(path).Message(reason));
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (temporary) {
        const std::string cache = "PRAGMA cache_size=-" + std::to_string(kTemporaryCacheKiB);
        sqlite3_exec(db_, cache.c_str(), nullptr, nullptr, nullptr);
    }
    // A file may come from anywhere: its schema runs no functions with side
    // effects, and no statement can write the schema's own records.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // Reading the schema tells a database from any other file.
    char* err = nullptr;
    if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string reason = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError(Reason(Fault::CannotOpen).Database(path).Message(reason));
    }
    if (writable_ && sqlite3_db_readonly(db_, "main") == 1) {
        // SQLite falls back to reading a file it may not write.
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError(Reason(Fault::FileReadOnly).Database(path));
    }
    if (writable_ && !memory) {
        // Every statement commits on its own (autocommit); WAL with NORMAL sync
        // keeps that cheap and a committed row survives a crash of the program.
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        // The log is copied into the file by Commit, not inside the commit
        // that fills it, so that a caller waiting for it keeps ticking.
        sqlite3_wal_hook(db_, &SqliteBackend::WalCommitted, this);
        batching_ = true;
        // SQLite keeps its journal beside the file: a file that may be written
        // in a folder that may not takes no write. A change of the header,
        // rolled back, tells it now instead of at every row of a run.
        const std::string failed = WriteRefused();
        if (!failed.empty()) {
            sqlite3_close(db_);
            db_ = nullptr;
            throw DbError(Reason(Fault::CannotOpenForWriting).Database(path).Message(failed));
        }
        // Rows that an earlier connection left in the log (another program
        // kept it from copying them in) are taken for this one's own: the
        // file alone does not hold them.
        int logged = -1, copied = -1;
        if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) == SQLITE_OK &&
            copied < logged)
            ownFrames_ = logged;
    }
    if (const char* set = std::getenv("V2M_SQLITE_LOCK_WAIT_MS")) {
        const int milliseconds = std::atoi(set);
        if (milliseconds > 0) lockWait_ = std::chrono::milliseconds(milliseconds);
    }
    sqlite3_busy_handler(db_, &SqliteBackend::Busy, this);
}

std::string SqliteBackend::WriteRefused() {
    std::string reason;
    bool busy = false;
    auto run = [&](const char* sql) {
        if (!reason.empty() || busy) return;
        char* err = nullptr;
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err) & 0xFF;
        // Another connection writing now is no refusal: the file takes writes.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) busy = true;
        else if (rc != SQLITE_OK) reason = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
    };
    sqlite3_busy_timeout(db_, 0);
    sqlite3_stmt* raw = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &raw, nullptr) == SQLITE_OK &&
        sqlite3_step(raw) == SQLITE_ROW)
        version = sqlite3_column_int(raw, 0);
    sqlite3_finalize(raw);
    run("BEGIN IMMEDIATE");
    run(("PRAGMA user_version = " + std::to_string(version)).c_str());
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // The constructor's busy handler takes over the waits from here.
    return reason;
}

SqliteBackend::~SqliteBackend() {
    try {
        Commit();
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    columns_.clear();
    cache_.clear();
    // Back to a plain rollback journal, so that the file alone is the whole
    // database again (to copy, or to read from a folder that cannot be
    // written). Another connection still open keeps it in WAL mode.
    // Another program's lock is not waited for here: the file then stays in
    // WAL mode until that program is done with it.
    if (db_ && batching_) {
        sqlite3_busy_timeout(db_, 0);
        sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    if (db_) sqlite3_close_v2(db_);
}

void SqliteBackend::SetLockWait(int milliseconds) { lockWait_ = std::chrono::milliseconds(milliseconds); }

void SqliteBackend::SetWhileLocked(std::function<bool()> handler) {
    lockTicker_.Set(std::move(handler));
    lockTickerThread_ = std::this_thread::get_id();
}

int SqliteBackend::Busy(void* self, int count) { return static_cast<SqliteBackend*>(self)->WaitForLock(count) ? 1 : 0; }

bool SqliteBackend::WaitForLock(int count) {
    // How often the lock is tried again: well within the handler's tick.
    constexpr std::chrono::milliseconds kRetry{5};
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) {
        lockWaitStart_ = now;
        lockTicker_.Start();
        gaveUp_ = GaveUp::No;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - lockWaitStart_);
    if (lockedOut_ || waited >= lockWait_) {
        gaveUp_ = GaveUp::TimedOut;
        return false;
    }
    // A commit that runs on a worker thread (RunWhileTicking) only waits:
    // the calling thread ticks meanwhile.
    if (lockTicker_.Active() && std::this_thread::get_id() == lockTickerThread_) {
        try {
            if (lockTicker_.Tick() && !committing_) {
                gaveUp_ = GaveUp::Cancelled;
                return false;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: while waiting for a lock: %s\n", path_.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "%s: while waiting for a lock: unknown failure\n", path_.c_str());
        }
    }
    std::this_thread::sleep_for(std::min(kRetry, lockWait_ - waited));
    return true;
}

void SqliteBackend::LockFailure(const std::string& what, const std::string& sql) {
    if ((sqlite3_errcode(db_) & 0xFF) != SQLITE_BUSY) return;
    const GaveUp why = std::exchange(gaveUp_, GaveUp::No);
    if (why == GaveUp::No) return;
    if (why == GaveUp::Cancelled)
        throw Cancelled(Reason(Fault::WaitGivenUp).Detail(what).Database(path_).Statement(Shorten(sql)));
    if (!writable_)
        throw DbError(Reason(Fault::LockedOutReading).Database(path_).Wait(lockWait_.count()).Statement(Shorten(sql)));
    // The new database is held by another program: every later statement
    // that needs the lock would wait as long again.
    lockedOut_ = true;
    LoseRows(Reason(Fault::LockedOut).Database(path_).Wait(lockWait_.count()));
}

void SqliteBackend::Fail(const std::string& what, const std::string& sql) {
    LockFailure(what, sql);
    Reason why(Fault::EngineRefused);
    why.Detail(what).Database(path_).Message(sqlite3_errmsg(db_));
    if (!sql.empty()) why.Statement(Shorten(sql));
    if (sqlite3_errcode(db_) == SQLITE_INTERRUPT) throw Cancelled(why);
    throw DbError(why);
}

void SqliteBackend::SetWhileWaiting(std::function<bool()> handler) {
    ticker_.Set(std::move(handler));
    // SQLite calls Progress every so many steps of a statement's program:
    // often enough to tick every few tens of milliseconds, rarely enough to
    // cost nothing that can be measured.
    constexpr int kSteps = 4000;
    if (ticker_.Active())
        sqlite3_progress_handler(db_, kSteps, &SqliteBackend::Progress, this);
    else
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

int SqliteBackend::Progress(void* self) {
    auto* backend = static_cast<SqliteBackend*>(self);
    try {
        // A write inside a batch is never interrupted: SQLite would roll the
        // whole batch back, rows posted earlier included.
        return backend->ticker_.Tick() && backend->mayAbandon_ ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: while waiting: %s\n", backend->path_.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: while waiting: unknown failure\n", backend->path_.c_str());
    }
    return 0;
}

void SqliteBackend::Interrupt() { sqlite3_interrupt(db_); }

sqlite3_stmt* SqliteBackend::Prepared(const std::string& sql, const std::string& original) {
    const auto found = cache_.find(sql);
    if (found != cache_.end()) {
        found->second.reused = true;
        return found->second.stmt.get();
    }
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                           &tail) != SQLITE_OK)
        Fail("statement refused", original);
    Stmt stmt(raw);
    if (!stmt) Fail("empty statement", original);
    for (; tail && *tail; ++tail)
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            Fail("several statements where one was expected", original);
    // The program sends the same few statements over and over (one per
    // posted row): keep them prepared. Statements with a value of their own
    // in the text (one per card, one per controller) are used once: when the
    // cache is full they go first, so that they never push out the few that
    // every row uses.
    if (cache_.size() >= kCachedStatements) {
        for (auto it = cache_.begin(); it != cache_.end();) {
            if (it->second.reused) {
                it->second.reused = false;
                ++it;
                continue;
            }
            columns_.erase(it->second.stmt.get());
            it = cache_.erase(it);
        }
        if (cache_.size() >= kCachedStatements / 2) {
            columns_.clear();
            cache_.clear();
        }
    }
    return cache_.emplace(sql, CachedStmt{std::move(stmt)}).first->second.stmt.get();
}

void SqliteBackend::Bind(sqlite3_stmt* stmt, const Params& params, const std::string& original) {
    int positional = 0;
    for (const auto& [name, value] : params) {
        int index = 0;
        if (name.empty()) {
            index = ++positional;
        } else {
            const std::string key = name[0] == ':' ? name : ":" + name;
            index = sqlite3_bind_parameter_index(stmt, key.c_str());
            if (index == 0) continue;  // a parameter this statement does not use
        }
        if (index > sqlite3_bind_parameter_count(stmt)) continue;
        int rc = SQLITE_OK;
        switch (value.kind()) {
        case Variant::Kind::Null: rc = sqlite3_bind_null(stmt, index); break;
        case Variant::Kind::Integer: rc = sqlite3_bind_int64(stmt, index, value.asInt()); break;
        case Variant::Kind::Float: rc = sqlite3_bind_double(stmt, index, value.asFloat()); break;
        case Variant::Kind::Bool: rc = sqlite3_bind_int(stmt, index, value.asBool() ? 1 : 0); break;
        case Variant::Kind::Text:
            // Not copied: every caller resets or finalizes the statement
            // before its parameters go, and a text is bound on every row.
            rc = sqlite3_bind_text(stmt, index, value.asText().data(),
                                   static_cast<int>(value.asText().size()), SQLITE_STATIC);
            break;
        case Variant::Kind::DateTime: {
            // Dates are stored and compared as their one ISO text form, which
            // sorts in time order: "YYYY-MM-DD", then " HH:MM:SS", then ".fff".
            // A day window from D at 00:00 ("D") to D at 23:59:59.999
            // ("D 23:59:59.999") therefore holds every value of day D, stored
            // as a date alone, with seconds or with milliseconds.
            const std::string text = value.asDateTime().ToIso();
            rc = sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case Variant::Kind::Blob:
            rc = sqlite3_bind_blob(stmt, index, value.asBlob().bytes.data(),
                                   static_cast<int>(value.asBlob().bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        if (rc != SQLITE_OK) Fail("cannot bind parameter " + (name.empty() ? "?" : name), original);
    }
}

const std::vector<ColumnInfo>& SqliteBackend::Columns(sqlite3_stmt* stmt) {
    const int n = sqlite3_column_count(stmt);
    // A statement kept prepared reads the same columns each time (the one
    // read back after every posted row above all), unless the schema has
    // changed since: then a name or a declared type differs.
    CachedColumns& cached = columns_[stmt];
    bool same = static_cast<int>(cached.columns.size()) == n;
    for (int i = 0; same && i < n; ++i) {
        const char* decl = sqlite3_column_decltype(stmt, i);
        same = cached.columns[static_cast<size_t>(i)].name == sqlite3_column_name(stmt, i) &&
               cached.declared[static_cast<size_t>(i)] == (decl ? decl : "");
    }
    if (same) return cached.columns;
    cached.columns.assign(static_cast<size_t>(n), ColumnInfo{});
    cached.declared.assign(static_cast<size_t>(n), std::string());
    for (int i = 0; i < n; ++i) {
        ColumnInfo& c = cached.columns[static_cast<size_t>(i)];
        c.name = sqlite3_column_name(stmt, i);
        const char* decl = sqlite3_column_decltype(stmt, i);
        cached.declared[static_cast<size_t>(i)] = decl ? decl : "";
        c.type = ClassifyDeclaredType(decl ? decl : "", c.size);
        const char* table = sqlite3_column_table_name(stmt, i);
        const char* origin = sqlite3_column_origin_name(stmt, i);
        const char* dbName = sqlite3_column_database_name(stmt, i);
        if (table && origin) {
            c.baseTable = table;
            c.baseColumn = origin;
            const char* type = nullptr;
            const char* collation = nullptr;
            int notNull = 0, primaryKey = 0, autoInc = 0;
            if (sqlite3_table_column_metadata(db_, dbName, table, origin, &type, &collation, &notNull,
                                              &primaryKey, &autoInc) == SQLITE_OK) {
                if (autoInc) c.type = FieldType::AutoInc;
                c.noCase = collation && sqlite3_stricmp(collation, "NOCASE") == 0;
            }
        }
    }
    return cached.columns;
}

RowSet SqliteBackend::Select(const std::string& sql, const Params& params) {
    ticker_.Start();
    mayAbandon_ = true;
    gaveUp_ = GaveUp::No;
    BeforeStatement(sql);
    const auto translated = TranslateStatement(sql);
    const std::string& text = translated.size() == 1 ? translated[0] : sql;
    sqlite3_stmt* const raw = Prepared(text, sql);
    const Reset reset(raw);
    Bind(raw, params, sql);

    RowSet result;
    // The first step comes before the columns are read: a statement kept
    // prepared is prepared again there when the schema has changed since.
    int rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("cannot read rows", sql);
    const int n = sqlite3_column_count(raw);
    result.columns = Columns(raw);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(raw)) {
        std::vector<Variant> row;
        row.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) row.push_back(FetchValue(raw, i, result.columns[static_cast<size_t>(i)].type));
        result.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) Fail("cannot read rows", sql);
    return result;
}

// A statement read forward: prepared for this cursor alone (the kept
// statements are reset by their next use), with its own copy of the
// parameters, which stay bound while it lives.
class SqliteCursor : public RowCursor {
public:
    SqliteCursor(SqliteBackend& owner, const std::string& sql, Params params)
        : owner_(owner), sql_(sql), params_(std::move(params)) {
        owner_.ticker_.Start();
        owner_.mayAbandon_ = true;
        owner_.BeforeStatement(sql);
        const auto translated = TranslateStatement(sql);
        const std::string& text = translated.size() == 1 ? translated[0] : sql;
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(owner_.db_, text.c_str(), static_cast<int>(text.size()), &raw, &tail) != SQLITE_OK)
            owner_.Fail("statement refused", sql);
        stmt_.reset(raw);
        if (!stmt_) owner_.Fail("empty statement", sql);
        for (; tail && *tail; ++tail)
            if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
                owner_.Fail("several statements where one was expected", sql);
        owner_.Bind(raw, params_, sql);
        Step();
        columns_ = owner_.Columns(raw);
        owner_.columns_.erase(raw);
        fetched_ = std::chrono::steady_clock::now();
    }
    ~SqliteCursor() override = default;

    std::vector<ColumnInfo>& Columns() override { return columns_; }

    bool Fetch(std::vector<std::vector<Variant>>& rows, size_t max) override {
        if (rc_ != SQLITE_ROW) return false;
        // A fetch that follows the last one at once (a snapshot read in many
        // short fetches) goes on with the same wait, which ticks as one long
        // call would; one that comes after other work (the next rows of a
        // source read forward) is a wait of its own.
        if (std::chrono::steady_clock::now() - fetched_ > kAtOnce) owner_.ticker_.Start();
        owner_.mayAbandon_ = true;
        sqlite3_stmt* const raw = stmt_.get();
        const size_t n = columns_.size();
        for (size_t fetched = 0; fetched < max && rc_ == SQLITE_ROW; ++fetched) {
            std::vector<Variant> row;
            row.reserve(n);
            for (size_t i = 0; i < n; ++i) row.push_back(FetchValue(raw, static_cast<int>(i), columns_[i].type));
            rows.push_back(std::move(row));
            Step();
        }
        fetched_ = std::chrono::steady_clock::now();
        return true;
    }

private:
    void Step() {
        rc_ = sqlite3_step(stmt_.get());
        if (rc_ != SQLITE_ROW && rc_ != SQLITE_DONE) {
            rc_ = SQLITE_DONE;
            owner_.Fail("cannot read rows", sql_);
        }
        if (rc_ == SQLITE_DONE) sqlite3_reset(stmt_.get());   // lets go of the read lock at once
    }

    SqliteBackend& owner_;
    std::string sql_;
    Params params_;
    SqliteBackend::Stmt stmt_;
    std::vector<ColumnInfo> columns_;
    int rc_ = SQLITE_DONE;
    static constexpr std::chrono::milliseconds kAtOnce{1};
    std::chrono::steady_clock::time_point fetched_;   // when the last fetch (or the open) ended
};

std::unique_ptr<RowCursor> SqliteBackend::OpenCursor(const std::string& sql, const Params& params) {
    return std::make_unique<SqliteCursor>(*this, sql, params);
}

long long SqliteBackend::CountRows(const std::string& sql, const Params& params) {
    const auto translated = TranslateStatement(sql);
    if (translated.size() > 1) return -1;
    const std::string& text = translated.empty() ? sql : translated[0];
    std::string inner = text;
    while (!inner.empty() && (std::isspace(static_cast<unsigned char>(inner.back())) || inner.back() == ';'))
        inner.pop_back();
    std::vector<Variant> row;
    // Counted without the columns where it can be: SQLite then reads only the
    // tables that decide the number of rows (no lookup of a holder per event).
    const std::string counting = CountingForm(inner);
    if (!counting.empty()) {
        try {
            if (ReadRow("SELECT COUNT(*) FROM (" + counting + "\n)", params, {FieldType::Integer}, row))
                return row[0].isNull() ? 0 : row[0].asInt();
        } catch (const Cancelled&) {
            throw;
        } catch (const RowsLostError&) {
            throw;
        } catch (const DbError&) {
            // A clause that names a column of the list (an alias in WHERE): counted as it stands.
        }
    }
    if (!ReadRow("SELECT COUNT(*) FROM (" + inner + "\n)", params, {FieldType::Integer}, row)) return -1;
    return row[0].isNull() ? 0 : row[0].asInt();
}

bool SqliteBackend::ReadRow(const std::string& sql, const Params& params, const std::vector<FieldType>& types,
                            std::vector<Variant>& row) {
    ticker_.Start();
    mayAbandon_ = true;
    gaveUp_ = GaveUp::No;
    BeforeStatement(sql);
    sqlite3_stmt* const raw = Prepared(sql, sql);
    const Reset reset(raw);
    Bind(raw, params, sql);
    int rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("cannot read rows", sql);
    if (rc == SQLITE_DONE || sqlite3_column_count(raw) != static_cast<int>(types.size())) return false;
    row.clear();
    row.reserve(types.size());
    for (size_t i = 0; i < types.size(); ++i) row.push_back(FetchValue(raw, static_cast<int>(i), types[i]));
    rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("cannot read rows", sql);
    return rc == SQLITE_DONE;
}

bool SqliteBackend::StoresAsGiven(const std::string& table) {
    const auto known = storesAsGiven_.find(table);
    if (known != storesAsGiven_.end()) return known->second;
    bool plain = false;
    sqlite3_stmt* raw = nullptr;
    // Each column's declared type, default, key position and whether it is hidden or generated.
    if (sqlite3_prepare_v2(db_, "SELECT type, dflt_value, pk, hidden FROM pragma_table_xinfo(?)", -1, &raw,
                           nullptr) == SQLITE_OK) {
        Stmt columns(raw);
        sqlite3_bind_text(raw, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        int keys = 0;
        bool integerKey = false;
        int rc;
        plain = true;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
            int size = 0;
            const FieldType cls = ClassifyDeclaredType(type ? type : "", size);
            if (cls == FieldType::Other || cls == FieldType::AutoInc) plain = false;
            if (sqlite3_column_type(raw, 1) != SQLITE_NULL || sqlite3_column_int(raw, 3) != 0) plain = false;
            if (sqlite3_column_int(raw, 2) > 0) {
                ++keys;
                integerKey = type && sqlite3_stricmp(type, "INTEGER") == 0;
            }
        }
        // An INTEGER PRIMARY KEY is the row id: it is given a value when none is set.
        if (rc != SQLITE_DONE || (keys == 1 && integerKey)) plain = false;
    }
    if (plain && sqlite3_prepare_v2(db_,
                                    "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                    "tbl_name = ? COLLATE NOCASE",
                                    -1, &raw, nullptr) == SQLITE_OK) {
        Stmt triggers(raw);
        sqlite3_bind_text(raw, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        plain = sqlite3_step(raw) == SQLITE_ROW && sqlite3_column_int(raw, 0) == 0;
    }
    storesAsGiven_.emplace(table, plain);
    return plain;
}

long long SqliteBackend::Execute(const std::string& sql, const Params& params) {
    // A statement that may change the schema: what is known of tables goes.
    if (!storesAsGiven_.empty() || !keyColumns_.empty() || !keysCollatedOtherwise_.empty()) {
        SqlReader word(sql);
        if (word.Keyword("CREATE") || word.Keyword("ALTER") || word.Keyword("DROP")) {
            storesAsGiven_.clear();
            keyColumns_.clear();
            keysCollatedOtherwise_.clear();
        }
    }
    ticker_.Start();
    mayAbandon_ = !inBatch_;
    gaveUp_ = GaveUp::No;
    BeforeStatement(sql);
    if (batching_ && !inBatch_ && sqlite3_get_autocommit(db_)) {
        // Taking the write lock now means no statement of the batch can
        // later find the database locked.
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail("cannot write", sql);
        inBatch_ = true;
        batchStart_ = std::chrono::steady_clock::now();
        batchStatements_ = 0;
        batchChanges_ = sqlite3_total_changes64(db_);
    }
    long long changed = 0;
    try {
        changed = ExecuteNow(sql, params);
    } catch (const Cancelled&) {
        // Only a statement that opened its batch is abandoned: nothing else goes with it.
        if (sqlite3_get_autocommit(db_)) inBatch_ = held_ = false;
        throw;
    } catch (const DbError& e) {
        if (inBatch_ && sqlite3_get_autocommit(db_)) {
            // SQLite rolled the whole transaction back (disk full, I/O error).
            inBatch_ = false;
            held_ = false;
            if (batchStatements_ > 0)
                LoseRows(Reason(Fault::RolledBack).Cause(e.Why()));
        }
        throw;
    }
    if (inBatch_ && (++batchStatements_ >= kBatchStatements ||
                     std::chrono::steady_clock::now() - batchStart_ >= std::chrono::milliseconds(kBatchMs)))
        Commit();
    return changed;
}

long long SqliteBackend::ExecuteNow(const std::string& sql, const Params& params) {
    const auto translated = TranslateStatement(sql);
    long long changed = 0;
    auto runAll = [&](const std::string& text) {
        const char* start = text.c_str();
        const char* end = start + text.size();
        while (start < end) {
            const char* tail = nullptr;
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(db_, start, static_cast<int>(end - start), &raw, &tail) != SQLITE_OK)
                Fail("statement refused", sql);
            Stmt stmt(raw);
            start = tail;
            if (!stmt) continue;  // blanks or a comment
            Bind(stmt.get(), params, sql);
            int rc;
            while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) Fail("statement failed", sql);
            changed += sqlite3_changes(db_);
        }
    };
    if (translated.empty()) {
        const size_t last = sql.find_last_not_of(" \t\r\n;");
        const bool several = last != std::string::npos && sql.find(';') < last;
        if (!several) {
            sqlite3_stmt* const raw = Prepared(sql, sql);
            const Reset reset(raw);
            Bind(raw, params, sql);
            int rc;
            while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) Fail("statement failed", sql);
            return sqlite3_changes64(db_);
        }
        // Several statements in one text run as one: all or nothing.
        if (sqlite3_get_autocommit(db_)) {
            Savepoint savepoint(db_);
            runAll(sql);
            savepoint.Release();
        } else {
            runAll(sql);
        }
    } else {
        Savepoint savepoint(db_);
        for (const auto& statement : translated) runAll(statement);
        savepoint.Release();
    }
    return changed;
}

std::vector<std::string> SqliteBackend::TableNames() {
    std::vector<std::string> names;
    const RowSet rows = Select(
        "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' "
        "ESCAPE '\\' ORDER BY rowid",
        {});
    for (const auto& row : rows.rows) names.push_back(row[0].toString());
    return names;
}

std::vector<IndexInfo> SqliteBackend::Indexes() {
    std::vector<IndexInfo> list;
    const RowSet rows = Select(
        "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite\\_%' "
        "ESCAPE '\\' ORDER BY rowid",
        {});
    for (const auto& row : rows.rows) list.push_back({row[0].toString(), row[1].toString()});
    return list;
}

std::vector<std::string> SqliteBackend::IndexNames() {
    std::vector<std::string> names;
    for (auto& index : Indexes()) names.push_back(index.name);
    return names;
}

std::vector<std::string> SqliteBackend::KeyColumns(const std::string& table) {
    // Asked at every open of a query on the table: once per card or day of a long run.
    const auto known = keyColumns_.find(table);
    if (known != keyColumns_.end()) return known->second;
    const RowSet rows = Select("SELECT name, pk FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", {{"", table}});
    std::vector<std::string> names;
    for (const auto& row : rows.rows) names.push_back(row[0].toString());
    keyColumns_.emplace(table, names);
    return names;
}

void SqliteBackend::DescribeColumns(const std::string& table, std::vector<ColumnInfo>& columns) {
    // Only a snapshot that may be written lets go of large values by its key.
    if (ReadOnly()) return;
    // Asked at every open of a query on the table, as the key is.
    auto known = keysCollatedOtherwise_.find(table);
    if (known == keysCollatedOtherwise_.end()) {
        std::vector<std::string> names;
        // The collation of each column of the primary key's index (none for
        // an INTEGER PRIMARY KEY, which is the row id), beside the column's own.
        RowSet rows;
        try {
            rows = Select(
                "SELECT x.name, x.coll FROM pragma_index_list(?1) AS l, pragma_index_xinfo(l.name) AS x "
                "WHERE l.origin = 'pk' AND x.key = 1 AND x.cid >= 0",
                {{"", table}});
        } catch (const Cancelled&) {
            throw;
        } catch (const RowsLostError&) {
            throw;
        } catch (const DbError&) {
            // Not known: every column is taken for one the key compares otherwise.
            for (const ColumnInfo& c : columns) names.push_back(c.name);
        }
        for (const auto& row : rows.rows) {
            const std::string column = row[0].toString();
            const std::string keyCollation = row[1].toString();
            const char* collation = nullptr;
            if (sqlite3_table_column_metadata(db_, nullptr, table.c_str(), column.c_str(), nullptr, &collation,
                                              nullptr, nullptr, nullptr) != SQLITE_OK ||
                !collation || sqlite3_stricmp(collation, keyCollation.c_str()) != 0)
                names.push_back(column);
        }
        known = keysCollatedOtherwise_.emplace(table, std::move(names)).first;
    }
    for (ColumnInfo& c : columns)
        for (const std::string& name : known->second)
            if (sqlite3_stricmp(c.name.c_str(), name.c_str()) == 0) c.keyCollatedOtherwise = true;
}

Variant SqliteBackend::LastInsertId() {
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db_);
    if (id == 0) return {};
    return static_cast<std::int64_t>(id);
}

void SqliteBackend::Commit() {
    // The caller's transaction is committed by its end alone.
    if (held_) return;
    CommitBatch();
    if (checkpointDue_) Checkpoint();
}

void SqliteBackend::BeginTransaction() {
    if (held_) throw DbError(Reason::Program("a transaction is open already on " + path_));
    Commit();
    ticker_.Start();
    mayAbandon_ = false;
    gaveUp_ = GaveUp::No;
    const char* const begin = "BEGIN IMMEDIATE";
    if (sqlite3_exec(db_, begin, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("cannot write", begin);
    inBatch_ = true;
    held_ = true;
    batchStart_ = std::chrono::steady_clock::now();
    batchStatements_ = 0;
    batchChanges_ = sqlite3_total_changes64(db_);
}

void SqliteBackend::CommitTransaction() {
    if (!std::exchange(held_, false)) throw DbError(Reason::Program("no transaction is open on " + path_));
    if (!inBatch_ || sqlite3_get_autocommit(db_)) {
        inBatch_ = false;
        throw DbError(Reason(Fault::TransactionRolledBack).Database(path_));
    }
    Commit();
}

void SqliteBackend::RollbackTransaction() {
    // What was learnt of the tables created or changed inside holds no more.
    storesAsGiven_.clear();
    keyColumns_.clear();
    keysCollatedOtherwise_.clear();
    if (!std::exchange(held_, false)) return;
    inBatch_ = false;
    batchPosted_.clear();   // given up by the caller, not lost
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteBackend::InTransaction() const { return held_ && !sqlite3_get_autocommit(db_); }

int SqliteBackend::WalCommitted(void* self, sqlite3*, const char*, int pages) {
    auto* backend = static_cast<SqliteBackend*>(self);
    // Called after each commit of this connection: its rows end at the log's last frame.
    backend->ownFrames_ = pages;
    if (pages >= kCheckpointPages) backend->checkpointDue_ = true;
    return SQLITE_OK;
}

int SqliteBackend::CopyLog(int mode, int* logged, int* copied) {
    int rc = SQLITE_OK;
    int inLog = -1, done = -1;
    const auto copy = [&] { rc = sqlite3_wal_checkpoint_v2(db_, nullptr, mode, &inLog, &done); };
    if (ticker_.Active())
        RunWhileTicking(ticker_, copy, {}, path_);
    else
        copy();
    // The frames of this connection's commits are all in the file.
    if (inLog >= 0 && (done >= inLog || done >= ownFrames_)) ownFrames_ = 0;
    if (logged != nullptr) *logged = inLog;
    if (copied != nullptr) *copied = done;
    return rc;
}

void SqliteBackend::Checkpoint() {
    checkpointDue_ = false;
    // Committed rows are safe in the log whatever becomes of the copy: a
    // copy that cannot be made now is made by a later one.
    CopyLog(SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

namespace {

// SQLite's result when another connection is in the way.
bool OtherConnection(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }

}  // namespace

void SqliteBackend::MakeFileComplete() {
    Commit();
    if (!batching_) return;   // in memory, or read only: nothing beside the file
    const auto wait = lockedOut_ ? std::chrono::milliseconds(0)
                                 : std::min(lockWait_, std::chrono::milliseconds(kCompleteWaitMs));
    const auto start = std::chrono::steady_clock::now();
    // Each try fails at once where another program is in the way; the loop
    // waits between tries, the caller ticking.
    sqlite3_busy_handler(db_, nullptr, nullptr);
    struct RestoreBusy {
        SqliteBackend& self;
        ~RestoreBusy() { sqlite3_busy_handler(self.db_, &SqliteBackend::Busy, &self); }
    } restore{*this};
    ticker_.Start();
    int rc = SQLITE_OK;
    for (;;) {
        int logged = -1, done = -1;
        rc = CopyLog(SQLITE_CHECKPOINT_TRUNCATE, &logged, &done);
        // A log that could not be emptied (another program writes) may
        // still have been copied whole.
        if (rc == SQLITE_OK || (OtherConnection(rc) && logged >= 0 && logged == done)) {
            // Refused while another connection has the file open, which then
            // stays in WAL mode with the log copied in: the file alone holds
            // every row, and nothing is gained by waiting.
            std::string mode;
            sqlite3_exec(
                db_, "PRAGMA journal_mode=DELETE",
                [](void* out, int n, char** values, char**) {
                    if (n > 0 && values[0]) *static_cast<std::string*>(out) = values[0];
                    return 0;
                },
                &mode, nullptr);
            if (AsciiLower(mode) == "delete") sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
            return;
        }
        // Only another program's reader may let go within the wait, and only
        // rows of this connection are worth waiting for.
        if (!OtherConnection(rc) || ownFrames_ == 0 || std::chrono::steady_clock::now() - start >= wait) break;
        ticker_.Tick();
        std::this_thread::sleep_for(kWaitTick);
    }
    const bool other = OtherConnection(rc);
    const bool beside = ownFrames_ > 0;
    throw FileNotCompleteError(
        Reason(Fault::LogNotCopied)
            .Database(path_)
            .Message(sqlite3_errmsg(db_))
            .Detail(std::string(other ? " (another program is reading it)" : "") +
                    (beside ? "; its rows are safe in the log beside it" : "; the file holds every row this connection wrote")),
        other ? FileNotCompleteError::Cause::OtherProgram : FileNotCompleteError::Cause::WriteFailed, beside);
}

void SqliteBackend::NotePosted(const std::string& table, bool appended) {
    // Outside a batch the row is committed already, or never batched.
    if (!inBatch_) return;
    auto rows = std::find_if(batchPosted_.rbegin(), batchPosted_.rend(),
                             [&](const PostedRows& r) { return r.table == table; });
    PostedRows& entry = rows != batchPosted_.rend() ? *rows : batchPosted_.emplace_back(PostedRows{table});
    ++(appended ? entry.appended : entry.updated);
}

void SqliteBackend::CommitBatch() {
    if (!inBatch_) return;
    inBatch_ = false;
    if (sqlite3_get_autocommit(db_)) {
        // SQLite rolled the batch back on its own (a full disk or an I/O
        // error met by a statement that is not a write).
        if (batchStatements_ > 0)
            LoseRows(Reason(Fault::TransactionRolledBack).Database(path_));
        batchPosted_.clear();
        return;
    }
    // Writing the log of a batch that changed many rows (a statement that
    // updates a whole table) or that ran for long (rows with photos) takes a
    // while: the caller keeps ticking meanwhile.
    constexpr sqlite3_int64 kManyChanges = 10000;
    constexpr auto kLongBatch = std::chrono::milliseconds(kBatchMs / 2);
    int rc = SQLITE_OK;
    const auto commit = [&] { rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); };
    // A commit may wait for other programs' readers to let go of the file
    // (without WAL); Cancel does not give that wait up.
    gaveUp_ = GaveUp::No;
    committing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{committing_};
    if (ticker_.Active() && (sqlite3_total_changes64(db_) - batchChanges_ >= kManyChanges ||
                             std::chrono::steady_clock::now() - batchStart_ >= kLongBatch))
        RunWhileTicking(ticker_, commit, {}, path_);
    else
        commit();
    if (rc != SQLITE_OK) {
        const bool locked = (rc & 0xFF) == SQLITE_BUSY && gaveUp_ == GaveUp::TimedOut;
        const std::string reason = sqlite3_errmsg(db_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (locked) {
            lockedOut_ = true;
            LoseRows(Reason(Fault::LockedOutCommit).Database(path_).Wait(lockWait_.count()));
        }
        LoseRows(Reason(Fault::CommitFailed).Database(path_).Message(reason));
    }
    batchPosted_.clear();
}

void SqliteBackend::LoseRows(const Reason& why) {
    if (!rowsLost_) rowsLost_ = why;
    for (const PostedRows& rows : batchPosted_) {
        auto kept = std::find_if(lost_.begin(), lost_.end(), [&](const PostedRows& r) { return r.table == rows.table; });
        if (kept == lost_.end()) kept = lost_.insert(lost_.end(), PostedRows{rows.table});
        kept->appended += rows.appended;
        kept->updated += rows.updated;
    }
    batchPosted_.clear();
    throw RowsLostError(why, lockedOut_);
}

std::unique_ptr<Backend> OpenSqliteBackend(const std::string& path, bool writable) {
    return std::make_unique<SqliteBackend>(path, writable);
}

}  // namespace db
