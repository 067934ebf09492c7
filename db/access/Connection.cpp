/*
 * Keeps one Backend per opened Connection and hands the caller's wait handler to it. Open closes
 * any backend, runs the login through RunWhileWaiting, stores the new backend and describes it,
 * then passes the handler on. Every handler call goes through CallHandler, which sets inHandler_;
 * while it is set, backend() and Close refuse to run. Close closes each attached Query, commits,
 * drops the backend and then raises the first failure. A Transaction keeps the backend pointer it
 * began on and compares it with the current one, so a close or reopen since then counts as its
 * end.
 */
#include "db/access/Connection.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include "db/access/DataSet.h"
#include "db/access/Query.h"

namespace db {

Connection::~Connection() {
    try {
        // A destructor must not throw, so a failure of Close is only logged here.
        Close();
    } catch (const std::exception& e) {
        std::cerr << "closing a connection: " << e.what() << "\n";
    }
    // Every query still attached is told the connection is gone, also after a failed Close.
    for (Query* query : queries_) query->Detached();
}

void Connection::Open() {
    // Close raises while the handler runs, so Open cannot replace a backend that is in a call.
    Close();
    // A login that waits for the server (one that does not answer, until the
    // login time-out) keeps the handler called. It is never abandoned
    // halfway: it runs to its end, the handler only keeps the caller alive.
    std::unique_ptr<Backend> opened;
    // The login fills a local, so backend_ stays null until the login has fully succeeded.
    RunWhileWaiting([&] { opened = OpenBackend(ConnectionString, RequireWritable); });
    backend_ = std::move(opened);
    // Kept in described_ so that Describe still names this database after Close.
    described_ = backend_->Describe();
    // Each Open makes a new backend, so the kept handler has to be passed to it again.
    PassWhileWaiting();
}

void Connection::SetWhileWaiting(WhileWaiting handler) {
    whileWaiting_ = std::move(handler);
    PassWhileWaiting();
}

void Connection::RunWhileWaiting(const std::function<void()>& work) {
    // With no handler, or when called from inside the handler, the work runs at once on this
    // thread instead of starting a second ticker.
    if (!whileWaiting_ || inHandler_) {
        work();
        return;
    }
    WaitTicker ticker;
    ticker.Set([this] { return CallHandler(); });
    RunWhileTicking(ticker, work, {}, backend_ ? backend_->Describe() : std::string());
}

void Connection::PassWhileWaiting() {
    if (!backend_) return;
    if (!whileWaiting_) {
        backend_->SetWhileWaiting({});
        backend_->SetWhileLocked({});
        return;
    }
    // A wait is abandoned only when the handler asks and an AbandonScope allows it; a lock wait is
    // given up unless a KeepWaitingScope is alive.
    backend_->SetWhileWaiting([this] { return CallHandler() && abandonable_; });
    backend_->SetWhileLocked([this] { return CallHandler() && !keepWaiting_; });
}

bool Connection::CallHandler() {
    inHandler_ = true;
    // The flag is cleared even when the handler throws.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inHandler_};
    return whileWaiting_();
}

void Connection::Close() {
    if (!backend_) return;
    if (inHandler_)
        throw DbError(Reason::Program("cannot close " + backend_->Describe() + " while a statement waits on it"));
    std::exception_ptr failure;
    // Every query is closed even after one fails; only the first failure is kept for rethrow.
    for (Query* query : queries_) {
        try {
            query->Close();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    try {
        backend_->Commit();
    } catch (const RowsLostError&) {
        if (!failure) failure = std::current_exception();
    } catch (const DbError& e) {
        std::cerr << "closing " << backend_->Describe() << ": " << e.what() << "\n";
    }
    // The backend goes before the rethrow, so the connection counts as closed even when Close
    // raises.
    backend_.reset();
    if (failure) std::rethrow_exception(failure);
}

Connection::Transaction::Transaction(Connection& connection)
    : connection_(connection), backend_(&connection.backend()) {
    backend_->BeginTransaction();
}

Connection::Transaction::~Transaction() {
    // A connection closed or opened anew meanwhile took the transaction with it.
    if (ended_ || connection_.backend_.get() != backend_) return;
    try {
        connection_.backend().RollbackTransaction();
    } catch (const std::exception& e) {
        std::cerr << "rolling back a transaction on " << backend_->Describe() << ": " << e.what() << "\n";
    }
}

void Connection::Transaction::Commit() {
    if (ended_) throw DbError(Reason::Program("the transaction has ended already"));
    // Set before the checks, so the transaction is over even when Commit raises.
    ended_ = true;
    if (connection_.backend_.get() != backend_)
        throw DbError(Reason::Program("the connection closed before its transaction was committed"));
    connection_.backend().CommitTransaction();
}

bool Connection::Transaction::Open() const {
    return !ended_ && connection_.backend_.get() == backend_ && backend_->InTransaction();
}

void Connection::MakeFileComplete() {
    if (backend_) backend().MakeFileComplete();
}

void Connection::GetTableNames(std::vector<std::string>& names) { names = backend().TableNames(); }

void Connection::OpenIndexSchema(DataSet& into) {
    RowSet rows;
    ColumnInfo name;
    name.name = "INDEX_NAME";
    name.type = FieldType::String;
    name.size = 128;
    ColumnInfo table = name;
    table.name = "TABLE_NAME";
    rows.columns = {name, table};
    for (const auto& index : backend().Indexes()) rows.rows.push_back({Variant(index.name), Variant(index.table)});
    into.Load(std::move(rows));
}

Backend& Connection::backend() {
    if (!backend_) throw DbError(Reason::Program("the connection is not open"));
    // The backend is in the middle of a call that waits: nothing may use it meanwhile.
    if (inHandler_)
        throw DbError(Reason::Program("the connection to " + backend_->Describe() + " is busy with another statement"));
    return *backend_;
}

void Connection::Attach(Query* query) {
    // Attaching the same query twice keeps one entry.
    if (std::find(queries_.begin(), queries_.end(), query) == queries_.end()) queries_.push_back(query);
}

void Connection::Detach(Query* query) { queries_.erase(std::remove(queries_.begin(), queries_.end(), query), queries_.end()); }

}  // namespace db
