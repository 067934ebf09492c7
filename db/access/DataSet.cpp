#include "db/access/DataSet.h"

namespace db {

namespace {
[[noreturn]] void NotYet(const char* what) { throw DbError(std::string(what) + ": not implemented"); }
const Variant kNull;
const std::string kEmpty;
}  // namespace

struct DataSet::LocateIndex {};

const std::string& Field::FieldName() const { return index_ < (int)owner_->columns_.size() ? owner_->columns_[index_].name : kEmpty; }
FieldType Field::DataType() const { return owner_->columns_[index_].type; }
int Field::Size() const { return owner_->columns_[index_].size; }
bool Field::IsNull() const { return true; }
Variant Field::Value() const { return {}; }
std::string Field::AsString() const { return {}; }
long long Field::AsInteger() const { return 0; }
double Field::AsFloat() const { return 0; }
DateTime Field::AsDateTime() const { return {}; }
bool Field::AsBoolean() const { return false; }
void Field::SetAsString(const std::string&) { NotYet("SetAsString"); }
void Field::SetAsInteger(long long) { NotYet("SetAsInteger"); }
void Field::SetAsFloat(double) { NotYet("SetAsFloat"); }
void Field::SetAsDateTime(DateTime) { NotYet("SetAsDateTime"); }
void Field::SetAsBoolean(bool) { NotYet("SetAsBoolean"); }
void Field::SetValue(const Variant&) { NotYet("SetValue"); }
void Field::Clear() { NotYet("Clear"); }
void Field::LoadFromFile(const std::string&) { NotYet("LoadFromFile"); }

DataSet::DataSet() = default;
DataSet::~DataSet() = default;
void DataSet::Close() { state_ = State::Inactive; }
void DataSet::First() {}
void DataSet::Next() {}
void DataSet::Prior() {}
void DataSet::Last() {}
bool DataSet::Eof() const { return true; }
bool DataSet::Bof() const { return true; }
bool DataSet::IsEmpty() const { return true; }
int DataSet::RecordCount() const { return 0; }
int DataSet::RecNo() const { return -1; }
void DataSet::MoveTo(int) {}
bool DataSet::Locate(const std::string&, const std::vector<std::string>&) { NotYet("Locate"); }
void DataSet::Edit() { NotYet("Edit"); }
void DataSet::Append() { NotYet("Append"); }
void DataSet::Post() { NotYet("Post"); }
void DataSet::Cancel() {}
void DataSet::Delete() { NotYet("Delete"); }
Field& DataSet::FieldByName(const std::string& name) { NotYet(("FieldByName " + name).c_str()); }
Field* DataSet::FindField(const std::string&) { return nullptr; }
Field& DataSet::Fields(int) { NotYet("Fields"); }
int DataSet::FieldCount() const { return 0; }
void DataSet::ClearFieldDefs() {}
void DataSet::AddFieldDef(const std::string&, FieldType, int) {}
void DataSet::CreateDataSet() {}
void DataSet::EmptyDataSet() {}
void DataSet::Load(RowSet) {}
const Variant& DataSet::ValueAt(int, int) const { return kNull; }
void DataSet::ApplyUpdate(int, const std::vector<Variant>&, std::vector<Variant>&, const std::vector<bool>&) {}
void DataSet::ApplyInsert(std::vector<Variant>&, const std::vector<bool>&) {}
void DataSet::ApplyDelete(int, const std::vector<Variant>&) {}
Variant DataSet::Coerce(int, const Variant& value) const { return value; }
void DataSet::Notify() { if (observer_) observer_(); }

}  // namespace db
