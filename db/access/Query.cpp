#include "db/access/Query.h"

namespace db {

Query::~Query() = default;
void Query::SetConnection(Connection* connection) { connection_ = connection; }
void Query::SetConnectionString(const std::string&) {}
void Query::Open() { throw DbError("Query::Open: not implemented"); }
long long Query::ExecSQL() { throw DbError("Query::ExecSQL: not implemented"); }
void Query::Close() { DataSet::Close(); }
void Query::SetParameter(const std::string& name, const Variant& value) { params_.emplace_back(name, value); }
void Query::ClearParameters() { params_.clear(); }
void Query::DeclareField(const std::string& name, FieldType type, int size) { declared_.push_back({name, type, size, {}, {}, false}); }
void Query::ApplyUpdate(int, const std::vector<Variant>&, std::vector<Variant>&, const std::vector<bool>&) {}
void Query::ApplyInsert(std::vector<Variant>&, const std::vector<bool>&) {}
void Query::ApplyDelete(int, const std::vector<Variant>&) {}
Connection& Query::Target() { return *connection_; }
void Query::Detached() { connection_ = nullptr; }

}  // namespace db
