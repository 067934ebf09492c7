// A result set held by the client: rows, a current row, fields by name or
// position, edit / append / post / delete, Locate. Query adds the database
// behind it; used on its own it is the in-memory dataset (the table list, the
// index list of a connection).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/access/Backend.h"
#include "db/access/RowStore.h"
#include "db/access/Text.h"
#include "db/access/Variant.h"

namespace db {

class DataSet;

// Field names compare without regard to ASCII case, without a lower-case
// copy per lookup (fields are looked up by name on every row).
struct NameNoCaseHash {
    size_t operator()(const std::string& name) const {
        size_t h = 14695981039346656037ull;
        for (char c : name) h = (h ^ static_cast<unsigned char>(AsciiLowerChar(c))) * 1099511628211ull;
        return h;
    }
};
struct NameNoCaseEqual {
    bool operator()(const std::string& a, const std::string& b) const {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (AsciiLowerChar(a[i]) != AsciiLowerChar(b[i])) return false;
        return true;
    }
};

// One column of a dataset; reads and writes the current row (or the row
// being edited or appended).
class Field {
public:
    Field(DataSet& owner, int index) : owner_(&owner), index_(index) {}

    const std::string& FieldName() const;
    FieldType DataType() const;
    int Size() const;
    int Index() const { return index_; }

    bool IsNull() const;
    Variant Value() const;
    std::string AsString() const;        // NULL reads ""
    long long AsInteger() const;         // NULL reads 0; unfit text raises
    double AsFloat() const;              // NULL reads 0
    DateTime AsDateTime() const;         // NULL reads 30 December 1899
    bool AsBoolean() const;              // NULL reads false

    // An empty text stores NULL in a numeric, boolean or date/time column;
    // a text the column's type cannot take raises DbError.
    void SetAsString(const std::string& text);
    void SetAsInteger(long long value);
    void SetAsFloat(double value);
    void SetAsDateTime(DateTime value);
    void SetAsBoolean(bool value);
    void SetValue(Variant value);
    void Clear();                                 // stores NULL (clears a blob)
    void LoadFromFile(const std::string& path);   // blob: the whole file

private:
    DataSet* owner_;
    int index_;
};

class DataSet {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    DataSet();
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    bool Active() const { return state_ != State::Inactive; }
    State GetState() const { return state_; }
    virtual void Close();

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    int RecordCount() const;
    int RecNo() const;          // 0-based current row; -1 when none
    // Reading forward: only the rows around the current one are held, and
    // the dataset cannot move back, Locate or change rows.
    bool ForwardOnly() const { return forward_; }
    void MoveTo(int row);       // makes row (0-based) current

    // Whole-value match on one field or several joined by ";"; each value is
    // compared as its column's type; text as the database compares it. The
    // first match becomes current. Raises DbError for an unknown field.
    bool Locate(const std::string& keyFields, const std::vector<std::string>& values);

    // An edit or append is pending until Post or Cancel. Moving, Locate, Edit
    // or Append while one is pending drops it: a row that failed half-way is
    // skipped, never posted half-filled by the next lookup.
    void Edit();
    void Append();
    void Post();      // a refused post raises and cancels the pending change
    void Cancel();
    void Delete();

    Field& FieldByName(const std::string& name);   // raises DbError when missing
    Field* FindField(const std::string& name);     // nullptr when missing
    Field& Fields(int index);
    int FieldCount() const;
    const std::vector<ColumnInfo>& Columns() const { return columns_; }

    // The in-memory dataset: field definitions, create, empty.
    void ClearFieldDefs();
    void AddFieldDef(const std::string& name, FieldType type, int size = 0);
    void CreateDataSet();
    void EmptyDataSet();
    // Fills the dataset with a row set and opens it on its first row.
    void Load(RowSet rows);

    // For views (the table-list grid): a value of any row held, without
    // moving (NULL for a large value not held and a row not read yet).
    const Variant& ValueAt(int row, int column) const;
    // Called after every change of rows, values or current row.
    void SetObserver(std::function<void()> observer) { observer_ = std::move(observer); }

protected:
    // Hooks for a dataset backed by a database. The default keeps the change
    // in memory. They raise on refusal; on success, the row holds what was stored.
    virtual void ApplyUpdate(int row, const std::vector<Variant>& original,
                             std::vector<Variant>& values, const std::vector<bool>& changed);
    virtual void ApplyInsert(std::vector<Variant>& values, const std::vector<bool>& changed);
    virtual void ApplyDelete(int row, const std::vector<Variant>& values);
    // Converts a value into the class of column i, as a write does; raises
    // DbError when the column cannot take it.
    Variant Coerce(int column, Variant value) const;
    void Notify();
    void CheckActive() const;
    // Drops an edit or append that was neither posted nor cancelled.
    void CancelPending();
    // The table or statement for messages; "" for an in-memory dataset.
    virtual std::string Describe() const;
    // Runs work over all `rows` rows that uses no database (an index built,
    // rows freed); a dataset on a connection keeps its caller's handler
    // running meanwhile when there are many.
    virtual void RunOverRows(size_t rows, const std::function<void()>& work) {
        (void)rows;
        work();
    }

    // Reading forward: rows_ holds a window of the rows, which FetchMore
    // fills with the next ones; false when none is left.
    virtual bool FetchMore(std::vector<std::vector<Variant>>& rows) {
        (void)rows;
        return false;
    }
    // Large values (long texts, pictures) of the columns in lazyColumns_
    // may be let go of, also in the row being edited: such a value is read
    // again through ReadLargeValues when a field asks for it. CanReadAgain
    // tells whether a row can be found again to read it.
    virtual void ReadLargeValues(int row, std::vector<Variant>& values) {
        (void)row;
        (void)values;
    }
    virtual bool CanReadAgain(int row, const std::vector<Variant>& values) const {
        (void)row;
        (void)values;
        return false;
    }
    // Lets go of the large values of a row about to be held as `row` (when
    // CanReadAgain); true when it did.
    bool DropLargeValues(int row, std::vector<Variant>& values);
    // Opens the dataset on rows already held, on its first row.
    void Load(std::vector<ColumnInfo> columns, RowStore rows);
    // Lets go of the values of `columns` larger than kLargeValue; true when it did.
    static bool DropLarge(std::vector<Variant>& values, const std::vector<int>& columns);
    static constexpr size_t kLargeValue = 1024;   // bytes

    std::vector<ColumnInfo> columns_;
    RowStore rows_;
    State state_ = State::Inactive;
    bool forward_ = false;
    long long windowStart_ = 0;   // the row number of rows_[0] when reading forward
    long long counted_ = -1;      // the record count, when the rows are not all held
    std::vector<int> lazyColumns_;
    std::vector<bool> dropped_;   // per row, while lazyColumns_ is not empty: a value is not held

private:
    friend class Field;
    struct LocateIndex;

    const Variant& Current(int column);
    // A value of a row as stored, read again when it is not held.
    const Variant& StoredValue(int row, int column);
    void ForgetReadAgain() { readAgainRow_ = -1; }
    void RefuseWhenForward(const char* what) const;
    const ColumnInfo& Column(int index) const;
    void SetCurrent(int column, Variant value);
    void DropIndexes();
    // Lets go of what was held for the rows (edit buffer, window, values not
    // held, indexes) when the rows go: on Close and Load.
    void ForgetHeld();
    // Keys the indexes by `values`, the values of `row` as it is now held.
    void UpdateIndexes(int row, const std::vector<Variant>& values);
    std::string RowKey(const LocateIndex& index, int row);
    // True when a value of a row is let go of, to be read again.
    bool NotHeld(int row, int column) const;

    std::vector<std::unique_ptr<Field>> fields_;
    std::unordered_map<std::string, int, NameNoCaseHash, NameNoCaseEqual> byName_;   // name -> position
    int current_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    std::vector<Variant> buffer_;    // row being edited or appended
    std::vector<bool> changed_;
    std::vector<std::unique_ptr<LocateIndex>> indexes_;
    std::function<void()> observer_;
    int readAgainRow_ = -1;              // the row whose large values readAgain_ holds
    std::vector<Variant> readAgain_;
};

}  // namespace db
