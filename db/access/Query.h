// A statement on a connection. Open makes a static, updatable snapshot of its
// rows; Post of an edited row updates that one row in its table, Post of an
// appended row inserts the columns that were set and reads back what was stored.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/access/Connection.h"
#include "db/access/DataSet.h"

namespace db {

class Query : public DataSet {
public:
    Query() = default;
    ~Query() override;

    // The statement text, built as lines.
    class SqlText {
    public:
        void Clear() { text_.clear(); }
        void Add(const std::string& line) { text_ += text_.empty() ? line : "\n" + line; }
        const std::string& Text() const { return text_; }
    private:
        std::string text_;
    } SQL;

    void SetConnection(Connection* connection);
    Connection* GetConnection() const { return connection_; }
    // A query may carry a connection string of its own instead of a connection.
    void SetConnectionString(const std::string& connectionString);

    void Open();          // raises DbError
    // Set before Open: the rows are read forward as Next asks for them and
    // never all held; RecordCount is counted by the database. The query
    // then cannot move back, Locate or write.
    void SetForwardOnly(bool forward) { forward_ = forward; }
    long long ExecSQL();  // raises DbError; rows changed
    void Close() override;
    // Closes and opens the query on a new statement. Rows posted through it
    // before are not committed here but with the connection's next batch:
    // a write cursor opened anew for every card or every day of a long
    // table would otherwise commit once for each of them.
    void Reopen(const std::string& statement);

    // Named parameter (":date1") for the next Open or ExecSQL.
    void SetParameter(const std::string& name, const Variant& value);
    void ClearParameters();

    // Declared fields: the query opens only when its result has each of
    // them with the same type class (matching by name, any case).
    void DeclareField(const std::string& name, FieldType type, int size = 0);

protected:
    void ApplyUpdate(int row, const std::vector<Variant>& original, std::vector<Variant>& values,
                     const std::vector<bool>& changed) override;
    void ApplyInsert(std::vector<Variant>& values, const std::vector<bool>& changed) override;
    void ApplyDelete(int row, const std::vector<Variant>& values) override;

    std::string Describe() const override;
    bool FetchMore(std::vector<std::vector<Variant>>& rows) override;
    void ReadLargeValues(int row, std::vector<Variant>& values) override;
    bool CanReadAgain(int row, const std::vector<Variant>& values) const override;
    void RunOverRows(size_t rows, const std::function<void()>& work) override;

private:
    friend class Connection;
    Connection& Target();
    void Detached();
    // The condition that finds one snapshot row in table_, and its values.
    std::string RowCondition(int row, const std::vector<Variant>& original, Params& params,
                             ParamColumns& targets) const;
    // " WHERE k = ? AND ..." on the primary key with the row's values; "" when
    // the table has no key or a key value is NULL.
    std::string KeyCondition(const Backend& backend, const std::vector<Variant>& values, Params& params,
                             ParamColumns& targets) const;
    // " WHERE c = ? AND d IS NULL ..." on the values of the columns (those of
    // `only` when given) that an equality can find: not long or
    // floating-point ones.
    std::string ValuesCondition(const Backend& backend, const std::vector<Variant>& values,
                                const std::vector<bool>* only, Params& params, ParamColumns& targets) const;
    // Adds to `where`, whose values are params from `first` on, that exactly
    // one row of `table` (quoted) meets it.
    static void OnlyOneRow(const std::string& table, std::string& where, Params& params, ParamColumns& targets,
                           size_t first);
    // The condition that finds an inserted row again: by its key, else by
    // the values set where exactly one row holds them; "" when none.
    std::string InsertedRowCondition(const Backend& backend, const std::string& table,
                                     const std::vector<Variant>& values, const std::vector<bool>& changed,
                                     Params& params, ParamColumns& targets) const;
    Backend& Writer();
    // The columns of `declared` (the table's, in order) whose values a
    // snapshot need not read: large values, where the rows are found again by
    // `keys` and the backend can give the sizes of values instead.
    std::vector<int> SizedOnly(const Backend& backend, const std::vector<ColumnInfo>& declared,
                               const std::vector<std::string>& keys) const;
    // A value's size read in its place: an empty value stands for itself
    // (false); another is left out, NULL in its place (true).
    static bool SizeInPlaceOfValue(const ColumnInfo& column, Variant& value);
    // A key column that the key compares otherwise than the column does:
    // the key's values may then find other rows too.
    bool KeyMayFindOthers() const;
    void Release();   // lets go of the snapshot and what was learnt of its table

    // Rows fetched at a time when reading forward, and when a snapshot is
    // read (fewer where its large values are let go of after each fetch).
    static constexpr size_t kForwardRows = 1000;
    static constexpr size_t kSnapshotRows = 256;
    static constexpr size_t kSnapshotRowsWithLargeValues = 16;

    Connection* connection_ = nullptr;
    std::unique_ptr<RowCursor> cursor_;   // while reading forward
    std::unique_ptr<Connection> own_;
    Params params_;
    std::vector<ColumnInfo> declared_;
    std::string table_;   // the single table of " SELECT * FROM T ", for writes
    std::vector<int> keyColumns_;       // primary-key columns of table_ in the snapshot
    // The INSERT text last built, for the backend and the columns it was
    // built for: rows posted one after another set the same columns.
    const Backend* insertBackend_ = nullptr;
    std::vector<bool> insertChanged_;
    std::string insertSql_;
    Params insertParams_;
    ParamColumns insertTargets_;
    bool byRowId_ = false;              // rows are told apart by rowIds_ (no primary key)
    // Per snapshot row, when byRowId_ (a day of the access log holds tens of
    // thousands): the row id, or kNoRowId when none is known.
    std::vector<std::int64_t> rowIds_;
    static constexpr std::int64_t kNoRowId = INT64_MIN;
    static std::int64_t RowIdOf(const Variant& id) {
        return id.kind() == Variant::Kind::Integer ? id.asInt() : kNoRowId;
    }
};

}  // namespace db
