#include "db/access/Connection.h"

namespace db {

Connection::~Connection() { Close(); }
void Connection::Open() { backend_ = OpenBackend(ConnectionString, RequireWritable); }
void Connection::Close() { backend_.reset(); }
void Connection::GetTableNames(std::vector<std::string>& names) { names = backend().TableNames(); }
void Connection::OpenIndexSchema(DataSet&) { throw DbError("OpenIndexSchema: not implemented"); }
Backend& Connection::backend() {
    if (!backend_) throw DbError("connection is not open");
    return *backend_;
}
void Connection::Attach(Query* query) { queries_.push_back(query); }
void Connection::Detach(Query*) {}

}  // namespace db
