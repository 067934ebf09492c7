#include "db/access/Query.h"
#include "db/access/Text.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "db/access/LargeValues.h"
#include "db/access/SqlReader.h"

namespace db {

namespace {

// The table of " SELECT * FROM T ", optionally with a WHERE or ORDER BY
// after it; "" for any other statement (which then cannot be written through).
std::string SingleTable(const std::string& sql) {
    SqlReader t(sql);
    if (!t.Keyword("SELECT") || !t.Char('*') || !t.Keyword("FROM")) return {};
    const std::string table = t.Name();
    if (table.empty()) return {};
    if (!t.OnlyEndLeft()) {
        SqlReader rest(sql, t.Pos());
        if (!rest.Keyword("WHERE") && !rest.Keyword("ORDER")) return {};
        if (rest.ContainsWord("JOIN") || rest.ContainsWord("UNION")) return {};
    }
    return SqlReader::Unquote(table);
}

// What follows "SELECT *" in a statement that SingleTable took for one
// table: " FROM T" and the clauses after it.
std::string AfterSelectStar(const std::string& sql) {
    SqlReader text(sql);
    text.Keyword("SELECT");
    text.Char('*');
    return sql.substr(text.Pos());
}

// Where each of the key's columns stands among `columns` (by name, in any
// case); empty when one of them is not there.
std::vector<int> KeyPositions(const std::vector<ColumnInfo>& columns, const std::vector<std::string>& keys) {
    std::vector<int> positions;
    for (const std::string& key : keys) {
        const auto found = std::find_if(columns.begin(), columns.end(),
                                        [&](const ColumnInfo& c) { return AsciiLower(c.name) == AsciiLower(key); });
        if (found == columns.end()) return {};
        positions.push_back(static_cast<int>(found - columns.begin()));
    }
    return positions;
}

// Where the columns of large values (pictures, long texts) stand.
std::vector<int> LargeColumns(const std::vector<ColumnInfo>& columns) {
    std::vector<int> large;
    for (size_t c = 0; c < columns.size(); ++c)
        if (columns[c].type == FieldType::Blob || columns[c].type == FieldType::Memo)
            large.push_back(static_cast<int>(c));
    return large;
}

// Adds " column = ?" (the value then a parameter compared with `target`), or
// " column IS NULL", to a WHERE being built.
void AddEquality(std::string& where, const std::string& column, const Variant& value, const ColumnInfo* target,
                 Params& params, ParamColumns& targets) {
    where += (where.empty() ? " WHERE " : " AND ") + column;
    if (value.isNull()) {
        where += " IS NULL";
    } else {
        where += " = ?";
        params.emplace_back("", value);
        targets.push_back(target);
    }
}

// Column kinds that hold the same values. A declared field takes any kind of
// its family, as databases of other releases and engines differ in exactly
// this: any integer (bit included), any text, floating point and decimal,
// date and time, binary.
int TypeFamily(FieldType type) {
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Boolean: return 1;
    case FieldType::Memo:
    case FieldType::String: return 2;
    case FieldType::Float: return 3;
    case FieldType::DateTime: return 4;
    case FieldType::Blob: return 5;
    case FieldType::Other: break;
    }
    return 0;
}

}  // namespace

Query::~Query() {
    // An open cursor goes before the connection it reads from.
    cursor_.reset();
    if (connection_) connection_->Detach(this);
}

void Query::SetConnection(Connection* connection) {
    if (connection_ == connection) return;
    cursor_.reset();
    if (connection_) connection_->Detach(this);
    connection_ = connection;
    if (connection_) connection_->Attach(this);
    if (own_ && connection != own_.get()) own_.reset();
}

void Query::SetConnectionString(const std::string& connectionString) {
    auto own = std::make_unique<Connection>();
    own->ConnectionString = connectionString;
    SetConnection(own.get());
    own_ = std::move(own);
}

Connection& Query::Target() {
    if (!connection_) throw DbError(Reason::Program("query has no connection"));
    if (!connection_->Connected()) connection_->Open();
    return *connection_;
}

void Query::Detached() {
    Close();
    connection_ = nullptr;
}

void Query::RunOverRows(size_t rows, const std::function<void()>& work) {
    // Below this many rows the work ends sooner than a worker thread starts.
    constexpr size_t kManyRows = 50000;
    if (connection_ && rows >= kManyRows)
        connection_->RunWhileWaiting(work);
    else
        work();
}

std::string Query::Describe() const {
    if (!table_.empty()) return table_;
    return {};
}

void Query::Open() {
    if (Active()) return;
    Backend& backend = Target().backend();
    const std::string sql = SQL.Text();
    table_ = SingleTable(sql);
    insertBackend_ = nullptr;
    insertChanged_.clear();
    insertSql_.clear();
    keyColumns_.clear();
    rowIds_.clear();
    byRowId_ = false;
    cursor_.reset();

    std::vector<std::string> keys;
    if (!table_.empty() && !forward_) keys = backend.KeyColumns(table_);
    // What the table declares comes before its rows: a server without
    // multiple active result sets takes no other statement while rows of a
    // result are pending.
    const std::vector<ColumnInfo> declared =
        table_.empty() ? std::vector<ColumnInfo>() : backend.DeclaredColumns(table_);
    // Large values that a snapshot would not hold are not read at all, only
    // their sizes, where the server can give them.
    const std::vector<int> sized = forward_ ? std::vector<int>() : SizedOnly(backend, declared, keys);
    std::unique_ptr<RowCursor> cursor;
    if (!forward_ && !table_.empty() && keys.empty() && !backend.RowIdColumn().empty() && !backend.ReadOnly()) {
        // No primary key: read each row's hidden row id with it, so that an
        // update or delete reaches exactly that row.
        const std::string quoted = backend.QuoteIdentifier(table_);
        const std::string withId =
            "SELECT " + quoted + "." + backend.RowIdColumn() + ", " + quoted + ".*" + AfterSelectStar(sql);
        try {
            cursor = backend.OpenCursor(withId, params_);
            byRowId_ = true;
        } catch (const Cancelled&) {
            throw;
        } catch (const DbError&) {
            // a view, or a table without row ids: read it plainly
        }
    }
    const long long counted = forward_ ? backend.CountRows(sql, params_) : -1;
    if (!cursor && !sized.empty()) {
        std::string list;
        for (size_t c = 0; c < declared.size(); ++c) {
            const std::string name = backend.QuoteIdentifier(declared[c].name);
            const bool size = std::find(sized.begin(), sized.end(), static_cast<int>(c)) != sized.end();
            list += (c ? ", " : "") + (size ? backend.SizeOf(name) + " AS " + name : name);
        }
        cursor = backend.OpenCursor("SELECT " + list + AfterSelectStar(sql), params_);
        if (cursor->Columns().size() != declared.size())
            throw DbError(Reason(Fault::ColumnsNotDeclared).Table(table_));
    }
    if (!cursor) cursor = backend.OpenCursor(sql, params_);
    RowSet rows;
    rows.columns = cursor->Columns();
    if (byRowId_) rows.columns.erase(rows.columns.begin());
    for (int c : sized) rows.columns[c] = declared[c];   // sizes in place of the values
    if (!table_.empty()) backend.DescribeColumns(table_, rows.columns);

    for (const auto& declared : declared_) {
        const auto found = std::find_if(rows.columns.begin(), rows.columns.end(), [&](const ColumnInfo& c) {
            return AsciiLower(c.name) == AsciiLower(declared.name);
        });
        if (found == rows.columns.end())
            throw DbError(Reason(Fault::DeclaredFieldMissing).Table(table_).Column(declared.name));
        if (found->type != declared.type && TypeFamily(found->type) != TypeFamily(declared.type))
            throw DbError(Reason(Fault::DeclaredFieldOtherType).Table(table_).Column(declared.name));
    }
    keyColumns_ = KeyPositions(rows.columns, keys);

    if (forward_ && counted >= 0) {
        // The first rows now, the others as Next comes to them.
        cursor->Fetch(rows.rows, kForwardRows);
        cursor_ = std::move(cursor);
        Load(std::move(rows));
        counted_ = counted;
        return;
    }

    // A snapshot to write through holds no large value (a picture, a long
    // text) of a row that its key finds again: each is read again when asked
    // for. Rows told apart by row id alone hold theirs (another row may be
    // given the id of a deleted one).
    std::vector<int> lazy;
    if (!table_.empty() && !backend.ReadOnly() && MayLetGoOfLargeValues(rows.columns, keyColumns_))
        lazy = LargeColumns(rows.columns);
    if (std::any_of(sized.begin(), sized.end(),
                    [&](int c) { return std::find(lazy.begin(), lazy.end(), c) == lazy.end(); }))
        throw DbError(Reason(Fault::LargeValueLost).Table(table_));
    std::vector<bool> dropped;
    RowStore held;
    std::vector<std::vector<Variant>> batch;
    // Where only sizes are read, the rows of a fetch are small.
    const size_t perFetch = lazy.empty() || !sized.empty() ? kSnapshotRows : kSnapshotRowsWithLargeValues;
    while (cursor->Fetch(batch, perFetch)) {
        for (auto& row : batch) {
            if (byRowId_) {
                rowIds_.push_back(RowIdOf(row.front()));
                row.erase(row.begin());
            }
            bool leftOut = false;
            for (int c : sized) leftOut |= SizeInPlaceOfValue(rows.columns[c], row[c]);
            if (!lazy.empty()) {
                const bool large = KeyFindsRowAgain(rows.columns, keyColumns_, row) && DropLarge(row, lazy);
                dropped.push_back(large || leftOut);
            }
            held.Append(std::move(row));
        }
        batch.clear();
    }
    cursor.reset();
    Load(std::move(rows.columns), std::move(held));
    lazyColumns_ = std::move(lazy);
    dropped_ = std::move(dropped);
}

std::vector<int> Query::SizedOnly(const Backend& backend, const std::vector<ColumnInfo>& declared,
                                  const std::vector<std::string>& keys) const {
    if (table_.empty() || keys.empty() || backend.ReadOnly() || backend.SizeOf("x").empty() ||
        !MayLetGoOfLargeValues(declared, KeyPositions(declared, keys)))
        return {};
    return LargeColumns(declared);
}

bool Query::SizeInPlaceOfValue(const ColumnInfo& column, Variant& value) {
    if (value.isNull()) return false;
    if (value.kind() == Variant::Kind::Integer && value.asInt() == 0) {
        value = column.type == FieldType::Blob ? Variant(Blob{}) : Variant(std::string());
        return false;
    }
    value = Variant();
    return true;
}

bool Query::FetchMore(std::vector<std::vector<Variant>>& rows) {
    if (!cursor_) return false;
    if (cursor_->Fetch(rows, kForwardRows)) return true;
    cursor_.reset();
    return false;
}

bool Query::KeyMayFindOthers() const {
    return std::any_of(keyColumns_.begin(), keyColumns_.end(),
                       [&](int c) { return columns_[c].keyCollatedOtherwise; });
}

bool Query::CanReadAgain(int, const std::vector<Variant>& values) const {
    return KeyFindsRowAgain(columns_, keyColumns_, values);
}

void Query::ReadLargeValues(int row, std::vector<Variant>& values) {
    Backend& backend = Writer();
    std::string list;
    for (int c : lazyColumns_) list += (list.empty() ? "" : ", ") + backend.QuoteIdentifier(columns_[c].name);
    Params params;
    ParamColumns targets;
    const std::string where = RowCondition(row, values, params, targets);
    RowSet stored =
        backend.SelectFor("SELECT " + list + " FROM " + backend.QuoteIdentifier(table_) + where, params, targets);
    if (stored.rows.size() != 1 || stored.rows[0].size() != lazyColumns_.size())
        throw DbError(Reason(Fault::LargeValueRowGone).Column(list).Table(table_));
    for (size_t i = 0; i < lazyColumns_.size(); ++i) values[lazyColumns_[i]] = std::move(stored.rows[0][i]);
}

long long Query::ExecSQL() {
    Backend& backend = Target().backend();
    // Rows posted before are committed first, so that a statement abandoned
    // while it waits takes nothing else with it.
    backend.Commit();
    const long long changed = backend.Execute(SQL.Text(), params_);
    backend.Commit();
    return changed;
}

void Query::Close() {
    // The rows posted through this query are committed when it closes; it
    // is closed also when that fails, and the failure passed on.
    std::exception_ptr failure;
    try {
        if (connection_ && connection_->Connected() && !table_.empty()) connection_->backend().Commit();
    } catch (...) {
        failure = std::current_exception();
    }
    Release();
    if (failure) std::rethrow_exception(failure);
}

void Query::Reopen(const std::string& statement) {
    Release();
    SQL.Clear();
    SQL.Add(statement);
    Open();
}

void Query::Release() {
    cursor_.reset();
    // Letting go of a million rows takes a tenth of a second.
    RowStore rows;
    rows.swap(rows_);
    RunOverRows(rows.size(), [&rows] { RowStore().swap(rows); });
    DataSet::Close();
    table_.clear();
    keyColumns_.clear();
    rowIds_.clear();
    byRowId_ = false;
}

void Query::SetParameter(const std::string& name, const Variant& value) {
    if (name.empty() || name == ":") throw DbError(Reason::Program("a parameter needs a name"));
    const std::string key = AsciiLower(name[0] == ':' ? name.substr(1) : name);
    for (auto& p : params_) {
        if (AsciiLower(p.first) == key) {
            p.second = value;
            return;
        }
    }
    params_.emplace_back(name[0] == ':' ? name.substr(1) : name, value);
}

void Query::ClearParameters() { params_.clear(); }

void Query::DeclareField(const std::string& name, FieldType type, int size) {
    ColumnInfo column;
    column.name = name;
    column.type = type;
    column.size = size;
    // Declaring a field again replaces its declaration.
    for (ColumnInfo& existing : declared_) {
        if (AsciiLower(existing.name) == AsciiLower(name)) {
            existing = column;
            return;
        }
    }
    declared_.push_back(column);
}

Backend& Query::Writer() {
    if (table_.empty()) throw DbError(Reason::Program("cannot write: the query is not a SELECT * of one table"));
    if (!connection_ || !connection_->Connected())
        throw DbError(Reason::Program("cannot write " + table_ + ": not connected"));
    Backend& backend = connection_->backend();
    if (backend.ReadOnly()) throw DbError(Reason(Fault::ReadOnlyDatabase).Table(table_));
    return backend;
}

std::string Query::RowCondition(int row, const std::vector<Variant>& original, Params& params,
                                ParamColumns& targets) const {
    const Backend& backend = connection_->backend();
    std::string where;
    auto add = [&](const std::string& column, const Variant& value, const ColumnInfo* target) {
        AddEquality(where, column, value, target, params, targets);
    };
    if (!keyColumns_.empty()) {
        for (int c : keyColumns_) add(backend.QuoteIdentifier(columns_[c].name), original[c], &columns_[c]);
    } else if (byRowId_) {
        static const Variant kNoId;
        if (rowIds_[row] == kNoRowId)
            add(backend.RowIdColumn(), kNoId, nullptr);
        else
            add(backend.RowIdColumn(), Variant(rowIds_[row]), nullptr);
    } else {
        // Neither key nor row id: the row is the one holding all its values.
        return ValuesCondition(backend, original, nullptr, params, targets);
    }
    return where;
}

std::string Query::ValuesCondition(const Backend& backend, const std::vector<Variant>& values,
                                   const std::vector<bool>* only, Params& params, ParamColumns& targets) const {
    std::string where;
    for (size_t c = 0; c < columns_.size(); ++c) {
        const FieldType t = columns_[c].type;
        if ((only && !(*only)[c]) || t == FieldType::Blob || t == FieldType::Memo || t == FieldType::Float) continue;
        AddEquality(where, backend.QuoteIdentifier(columns_[c].name), values[c], &columns_[c], params, targets);
    }
    return where;
}

void Query::OnlyOneRow(const std::string& table, std::string& where, Params& params, ParamColumns& targets,
                       size_t first) {
    const Params whereParams(params.begin() + static_cast<long>(first), params.end());
    const ParamColumns whereTargets(targets.begin() + static_cast<long>(first), targets.end());
    where += (where.empty() ? " WHERE " : " AND ") + ("(SELECT COUNT(*) FROM " + table + where + ") = 1");
    params.insert(params.end(), whereParams.begin(), whereParams.end());
    targets.insert(targets.end(), whereTargets.begin(), whereTargets.end());
}

void Query::ApplyUpdate(int row, const std::vector<Variant>& original, std::vector<Variant>& values,
                        const std::vector<bool>& changed) {
    Backend& backend = Writer();
    Params params;
    ParamColumns targets;
    std::string set;
    for (size_t c = 0; c < columns_.size(); ++c) {
        if (!changed[c]) continue;
        set += (set.empty() ? "" : ", ") + backend.QuoteIdentifier(columns_[c].name) + " = ?";
        params.emplace_back("", values[c]);
        targets.push_back(&columns_[c]);
    }
    const std::string table = backend.QuoteIdentifier(table_);
    std::string where = RowCondition(row, original, params, targets);
    // Neither key nor row id, or a key whose columns compare otherwise than
    // the key (more than one row may then hold its values): the row is
    // changed only where exactly one row holds them, which the same
    // statement makes sure of.
    const bool byValues = (keyColumns_.empty() && !byRowId_) || KeyMayFindOthers();
    if (byValues) {
        OnlyOneRow(table, where, params, targets, static_cast<size_t>(std::count(changed.begin(), changed.end(), true)));
    }
    // Where the server may change the row (a trigger, a default), it is read
    // back by its key in the same request; as for an insert, not by a
    // backend that tells rows apart by row id.
    Params readParams;
    ParamColumns readTargets;
    const std::string readWhere = backend.StoresAsGiven(table_) || !backend.RowIdColumn().empty()
                                      ? std::string()
                                      : KeyCondition(backend, values, readParams, readTargets);
    const std::string update = "UPDATE " + table + " SET " + set + where;
    long long n = 0;
    RowSet stored;
    const bool read = !readWhere.empty() && backend.ChangeAndRead(update, params, targets,
                                                                   "SELECT * FROM " + table + readWhere, readParams,
                                                                   readTargets, n, stored);
    if (!read) n = backend.ExecuteFor(update, params, targets);
    if (n != 1 && n != -1)
        throw DbError(Reason(byValues ? Fault::UpdateRowAmbiguous : Fault::UpdateRowGone).Table(table_));
    backend.NotePosted(table_, false);
    // The row holds what the database stored.
    for (size_t c = 0; c < columns_.size(); ++c)
        if (changed[c]) backend.AsStored(columns_[c], values[c]);
    if (read && stored.rows.size() == 1 && stored.columns.size() == columns_.size()) values = std::move(stored.rows[0]);
}

std::string Query::KeyCondition(const Backend& backend, const std::vector<Variant>& values, Params& params,
                                ParamColumns& targets) const {
    std::string where;
    for (int c : keyColumns_) {
        if (values[c].isNull()) return {};
        where += (where.empty() ? " WHERE " : " AND ") + backend.QuoteIdentifier(columns_[c].name) + " = ?";
        params.emplace_back("", values[c]);
        targets.push_back(&columns_[c]);
    }
    return where;
}

std::string Query::InsertedRowCondition(const Backend& backend, const std::string& table,
                                        const std::vector<Variant>& values, const std::vector<bool>& changed,
                                        Params& params, ParamColumns& targets) const {
    if (!keyColumns_.empty() || byRowId_) return KeyCondition(backend, values, params, targets);
    // Neither key nor row id: the row holding the values that were set,
    // where exactly one row holds them.
    std::string where = ValuesCondition(backend, values, &changed, params, targets);
    if (!where.empty()) OnlyOneRow(table, where, params, targets, 0);
    return where;
}

void Query::ApplyInsert(std::vector<Variant>& values, const std::vector<bool>& changed) {
    Backend& backend = Writer();
    // Kept from row to row with their room: a posted row allocates none.
    Params& params = insertParams_;
    ParamColumns& targets = insertTargets_;
    params.clear();
    targets.clear();
    if (insertBackend_ != &backend || insertChanged_ != changed || insertSql_.empty()) {
        const std::string table = backend.QuoteIdentifier(table_);
        std::string names, marks;
        for (size_t c = 0; c < columns_.size(); ++c) {
            if (!changed[c]) continue;
            names += (names.empty() ? "" : ", ") + backend.QuoteIdentifier(columns_[c].name);
            marks += marks.empty() ? "?" : ", ?";
        }
        insertSql_ = names.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                                   : "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
        insertBackend_ = &backend;
        insertChanged_ = changed;
    }
    // Where the database may add to the row, it is read back in the same
    // request as the INSERT when the backend can: by the identity the
    // INSERT gave, else by its key.
    const bool asGiven = backend.StoresAsGiven(table_);
    // Needed only to read the row back, which a table storing rows as given skips.
    const std::string table = asGiven ? std::string() : backend.QuoteIdentifier(table_);
    const auto identity = std::find_if(columns_.begin(), columns_.end(),
                                       [](const ColumnInfo& c) { return c.type == FieldType::AutoInc; });
    Params readParams;
    ParamColumns readTargets;
    std::string readWhere;
    if (!asGiven && backend.RowIdColumn().empty()) {
        if (identity != columns_.end() && !backend.InsertedIdentity().empty())
            readWhere = " WHERE " + backend.QuoteIdentifier(identity->name) + " = " + backend.InsertedIdentity();
        else
            readWhere = InsertedRowCondition(backend, table, values, changed, readParams, readTargets);
    }
    // The row's values are lent to the statement and given back after it,
    // failed or not: a posted row is not copied on its way to the database.
    for (size_t c = 0; c < columns_.size(); ++c) {
        if (!changed[c]) continue;
        params.emplace_back("", std::move(values[c]));
        targets.push_back(&columns_[c]);
    }
    const auto giveBack = [&] {
        size_t p = 0;
        for (size_t c = 0; c < columns_.size() && p < params.size(); ++c)
            if (changed[c]) values[c] = std::move(params[p++].second);
    };
    RowSet stored;
    bool read = false;
    try {
        long long n = 0;
        read = !readWhere.empty() && backend.ChangeAndRead(insertSql_, params, targets,
                                                           "SELECT * FROM " + table + readWhere, readParams,
                                                           readTargets, n, stored);
        if (!read) backend.ExecuteFor(insertSql_, params, targets);
    } catch (...) {
        giveBack();
        throw;
    }
    backend.NotePosted(table_, true);
    giveBack();
    for (size_t c = 0; c < columns_.size(); ++c)
        if (changed[c]) backend.AsStored(columns_[c], values[c]);
    // The row as read back in the request of its INSERT (never by row id).
    if (read) {
        if (stored.rows.size() == 1 && stored.columns.size() == columns_.size()) values = std::move(stored.rows[0]);
        return;
    }
    // Read back what the database stored: defaults and identity values.
    const Variant id = backend.LastInsertId();
    // A table that adds nothing to a row stores the values as they were set.
    if (asGiven) {
        if (byRowId_) rowIds_.push_back(RowIdOf(id));
        return;
    }
    try {
        if (!backend.RowIdColumn().empty() && !id.isNull()) {
            const std::string rowId = backend.RowIdColumn();
            // The row read as the snapshot holds its columns: no column
            // descriptions are built for it, as a row is posted many times.
            std::vector<FieldType> types{FieldType::Integer};
            for (const ColumnInfo& c : columns_) types.push_back(c.type);
            std::vector<Variant> row;
            if (backend.ReadRow("SELECT " + rowId + ", * FROM " + table + " WHERE " + rowId + " = ?", {{"", id}},
                                types, row)) {
                row.erase(row.begin());
                values = std::move(row);
            }
        } else {
            std::string where;
            Params keyParams;
            ParamColumns keyTargets;
            if (identity != columns_.end() && !id.isNull()) {
                where = " WHERE " + backend.QuoteIdentifier(identity->name) + " = ?";
                keyParams.emplace_back("", id);
                keyTargets.push_back(&*identity);
            } else {
                where = InsertedRowCondition(backend, table, values, changed, keyParams, keyTargets);
            }
            if (!where.empty()) {
                RowSet stored = backend.SelectFor("SELECT * FROM " + table + where, keyParams, keyTargets);
                if (stored.rows.size() == 1 && stored.columns.size() == columns_.size())
                    values = std::move(stored.rows[0]);
            }
        }
    } catch (const DbError&) {
        // The row is stored; it keeps the values that were set.
    }
    if (byRowId_) rowIds_.push_back(RowIdOf(id));
}

void Query::ApplyDelete(int row, const std::vector<Variant>& values) {
    Backend& backend = Writer();
    Params params;
    ParamColumns targets;
    const std::string where = RowCondition(row, values, params, targets);
    const std::string table = backend.QuoteIdentifier(table_);
    if ((keyColumns_.empty() && !byRowId_) || KeyMayFindOthers()) {
        const RowSet count = backend.SelectFor("SELECT COUNT(*) FROM " + table + where, params, targets);
        const std::string n = count.rows.empty() ? "0" : count.rows[0][0].toString();
        if (n != "1") throw DbError(Reason(Fault::RowsHoldValues).Table(table_).Value(n));
    }
    const long long n = backend.ExecuteFor("DELETE FROM " + table + where, params, targets);
    if (n != 1 && n != -1) throw DbError(Reason(Fault::DeleteRowGone).Table(table_));
    if (byRowId_) rowIds_.erase(rowIds_.begin() + row);
}

}  // namespace db
