// A connection to a database, chosen by its connection string: an SQLite
// file, a Jet file (read only) or SQL Server over ODBC.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/access/Backend.h"
#include "db/access/Waiting.h"

namespace db {

class DataSet;
class Query;

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::string ConnectionString;
    // A connection that writes (the destination) refuses a read-only kind at open.
    bool RequireWritable = false;

    // Raises DbError; opening an open connection reopens it. While a handler
    // is set, the login runs while it keeps being called (see RunWhileWaiting).
    void Open();
    // Closes every query (committing its rows) and the connection, also when
    // one of them fails; then raises the first failure. Closing a closed
    // connection does nothing.
    void Close();
    bool Connected() const { return backend_ != nullptr; }
    // Why rows posted on this connection were lost since it opened; none
    // while every posted row is safe (see RowsLostError).
    std::optional<Reason> RowsLost() const { return backend_ ? backend_->RowsLost() : std::nullopt; }
    // The rows posted through result sets that the connection lost, table by
    // table (see Backend::LostRows); empty when closed.
    std::vector<PostedRows> LostRows() const { return backend_ ? backend_->LostRows() : std::vector<PostedRows>(); }
    // Another program held the lock longer than a write may wait (see Backend::LockedOut).
    bool LockedOut() const { return backend_ && backend_->LockedOut(); }
    // The database as the connection's failures name it (its file, or the
    // server and database); when closed, the one it reached when last open
    // ("" before that), which a failure to open it again names.
    std::string Describe() const { return backend_ ? backend_->Describe() : described_; }

    // Makes the database's file complete on its own while the connection
    // stays open (see Backend::MakeFileComplete); nothing when closed.
    void MakeFileComplete();

    // Table and view names, system tables excluded, in the engine's order.
    void GetTableNames(std::vector<std::string>& names);
    // The index list of the whole database into a dataset with the column
    // "INDEX_NAME" (and "TABLE_NAME"), opened on its first row.
    void OpenIndexSchema(DataSet& into);

    Backend& backend();        // raises DbError when not connected

    // What the calling thread does while a call of this connection waits
    // (see Waiting.h); kept across Close and Open. The handler's wish to
    // abandon a call is followed only inside an AbandonScope that allows it.
    // An empty handler removes it.
    void SetWhileWaiting(WhileWaiting handler);
    // Runs `work`, which does not use the database, on a worker thread while
    // the handler keeps being called (at once, on this thread, without one).
    void RunWhileWaiting(const std::function<void()>& work);

private:
    // Sets one of the connection's flags while it lives; the earlier value
    // comes back with its end.
    class FlagScope {
    public:
        FlagScope(bool& flag, bool value) : flag_(flag), before_(std::exchange(flag, value)) {}
        ~FlagScope() { flag_ = before_; }
        FlagScope(const FlagScope&) = delete;
        FlagScope& operator=(const FlagScope&) = delete;

    private:
        bool& flag_;
        bool before_;
    };

public:
    // While it lives, a call of the connection is abandoned (or not) when the
    // handler asks for it; the earlier setting comes back with its end.
    class AbandonScope : FlagScope {
    public:
        AbandonScope(Connection& connection, bool allow) : FlagScope(connection.abandonable_, allow) {}
    };

    // While it lives, the handler's wish to stop does not give up a wait for
    // another program's lock either (work that is done whole, as the schema
    // step); the wait then lasts until the lock comes or the wait runs out.
    class KeepWaitingScope : FlagScope {
    public:
        explicit KeepWaitingScope(Connection& connection) : FlagScope(connection.keepWaiting_, true) {}
    };

    // While it lives, a transaction on the connection (see
    // Backend::BeginTransaction): what is done until Commit arrives in the
    // database whole or not at all. Ended without Commit (a failure, a
    // Cancel, the program killed) it leaves nothing. Raises as Begin does.
    class Transaction {
    public:
        explicit Transaction(Connection& connection);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // Raises as Backend::CommitTransaction does; the transaction is over either way.
        void Commit();
        // False once it ended, also when the database ended it of its own.
        bool Open() const;

    private:
        Connection& connection_;
        Backend* backend_;   // the connection's backend when it began
        bool ended_ = false;
    };

private:
    friend class Query;
    void Attach(Query* query);
    void Detach(Query* query);

    void PassWhileWaiting();
    // The handler, called with inHandler_ set; true when it asks to abandon.
    bool CallHandler();

    std::unique_ptr<Backend> backend_;
    std::string described_;
    std::vector<Query*> queries_;   // closed when the connection closes
    WhileWaiting whileWaiting_;
    bool abandonable_ = false;
    bool keepWaiting_ = false;
    bool inHandler_ = false;        // the handler runs inside a call of this connection
};

}  // namespace db
