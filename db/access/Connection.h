// A connection to a database, chosen by its connection string: an SQLite
// file, a Jet file (read only) or SQL Server over ODBC.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/access/Backend.h"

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

    void Open();               // raises DbError; opening an open connection reopens it
    // Closes every query (committing its rows) and the connection, also when
    // one of them fails; then raises the first failure. Closing a closed
    // connection does nothing.
    void Close();
    bool Connected() const { return backend_ != nullptr; }
    // Why rows posted on this connection were lost since it opened; "" while
    // every posted row is safe (see RowsLostError).
    std::string RowsLost() const { return backend_ ? backend_->RowsLost() : std::string(); }

    // Table and view names, system tables excluded, in the engine's order.
    void GetTableNames(std::vector<std::string>& names);
    // The index list of the whole database into a dataset with the column
    // "INDEX_NAME" (and "TABLE_NAME"), opened on its first row.
    void OpenIndexSchema(DataSet& into);

    Backend& backend();        // raises DbError when not connected

private:
    friend class Query;
    void Attach(Query* query);
    void Detach(Query* query);

    std::unique_ptr<Backend> backend_;
    std::vector<Query*> queries_;   // closed when the connection closes
};

}  // namespace db
