#include "db/access/DataSet.h"
#include "db/access/Text.h"
#include "db/access/TextRules.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace db {

namespace {

const Variant kNull;

bool IsIntegerClass(FieldType t) {
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::AutoInc;
}

// Characters, not bytes, of a UTF-8 text.
size_t CharCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool TextToInteger(const std::string& raw, std::int64_t& out) {
    const std::string text = TrimControls(raw);
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (!errno && *end == 0) {
        out = v;
        return true;
    }
    // "7.0" is a whole number too.
    double d = 0;
    end = nullptr;
    d = std::strtod(text.c_str(), &end);
    if (*end || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.2e18) return false;
    out = static_cast<std::int64_t>(d);
    return true;
}

bool TextToFloat(const std::string& raw, double& out) {
    const std::string text = TrimControls(raw);
    if (text.empty()) return false;
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (*end || !std::isfinite(d)) return false;
    // strtod also reads hexadecimal and "infinity"; a column takes decimal numbers only.
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' && c != 'e' &&
            c != 'E')
            return false;
    out = d;
    return true;
}

bool TextToBool(const std::string& raw, bool& out) {
    const std::string text = AsciiLower(TrimControls(raw));
    if (text == "true" || text == "yes" || text == "on") return out = true, true;
    if (text == "false" || text == "no" || text == "off") return out = false, true;
    std::int64_t n = 0;
    if (TextToInteger(text, n)) return out = n != 0, true;
    return false;
}

// A day number as a date/time (DateTime::FromDayNumber); raises outside
// the years 100 to 9999.
DateTime FromDays(double days) {
    DateTime t;
    if (!DateTime::FromDayNumber(days, t)) throw DbError(Reason(Fault::DayOutOfRange).Value(Variant(days).toString()));
    return t;
}

// True when the text has more characters than a sized string column holds;
// the characters are counted only when the bytes are already too many.
bool LongerThanColumn(const std::string& text, const ColumnInfo& column) {
    return column.type == FieldType::String && column.size > 0 && text.size() > static_cast<size_t>(column.size) &&
           CharCount(text) > static_cast<size_t>(column.size);
}

// A text as its column compares it, appended to `key`: without trailing
// blanks where the collation ignores them, case folded where it ignores case
// (A-Z only, or every letter where the collation folds Unicode).
void AppendTextKey(std::string& key, const std::string& text, const ColumnInfo& column) {
    if (column.noCase && column.unicodeCase) {
        key += FoldCase(column.padIgnored ? WithoutTrailingBlanks(text) : text);
        return;
    }
    const size_t start = key.size();
    if (column.padIgnored)
        key += WithoutTrailingBlanks(text);
    else
        key += text;
    if (column.noCase)
        for (size_t i = start; i < key.size(); ++i) key[i] = AsciiLowerChar(key[i]);
}

void AppendInteger(std::string& key, std::int64_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    key.append(digits, end);
}

// Ends the key part that began at `start` with its length, so that a key of
// several parts is never the key of other parts.
void EndKeyPart(std::string& key, size_t start) {
    const auto length = static_cast<std::uint32_t>(key.size() - start);
    key.append(reinterpret_cast<const char*>(&length), sizeof length);
}

void AppendTextPart(std::string& key, const std::string& text, const ColumnInfo& column) {
    const size_t start = key.size();
    key += 's';
    AppendTextKey(key, text, column);
    EndKeyPart(key, start);
}

// A value as a whole key part for Locate, appended to `key`: two values give
// the same part exactly when they are equal in their column's class. A column
// of no known class (an expression, an untyped column) compares values by
// their text.
void AppendKeyPart(std::string& key, const Variant& v, const ColumnInfo& column) {
    if (column.type == FieldType::Other && !v.isNull()) return AppendTextPart(key, v.toString(), column);
    const size_t start = key.size();
    switch (v.kind()) {
    case Variant::Kind::Text: return AppendTextPart(key, v.asText(), column);
    case Variant::Kind::Null: key += 'n'; break;
    case Variant::Kind::Integer:
        key += 'i';
        AppendInteger(key, v.asInt());
        break;
    case Variant::Kind::Float: {
        const double d = v.asFloat();
        if (d == std::floor(d) && std::fabs(d) < 9.2e18) {
            key += 'i';
            AppendInteger(key, static_cast<std::int64_t>(d));
            break;
        }
        char buf[40];
        std::snprintf(buf, sizeof buf, "f%.17g", d);
        key += buf;
        break;
    }
    case Variant::Kind::Bool: key += v.asBool() ? "b1" : "b0"; break;
    case Variant::Kind::DateTime:
        key += 'd';
        AppendInteger(key, v.asDateTime().msec);
        break;
    case Variant::Kind::Blob:
        key += 'x';
        key += v.asBlob().bytes;
        break;
    }
    EndKeyPart(key, start);
}

// The range of an integer column: its declared type where the server names
// one (TINYINT 0 to 255, BIGINT 64 bits), else its class.
void IntegerRange(const ColumnInfo& c, std::int64_t& lo, std::int64_t& hi) {
    if (c.typeName == "tinyint") {
        lo = 0, hi = 255;
    } else if (c.typeName == "bigint") {
        lo = INT64_MIN, hi = INT64_MAX;
    } else if (c.type == FieldType::SmallInt || c.typeName == "smallint") {
        lo = SHRT_MIN, hi = SHRT_MAX;
    } else {
        lo = INT_MIN, hi = INT_MAX;
    }
}

// Raises when a date/time column of a server type cannot hold the value.
template <typename Refusal>
void CheckDateRange(const DateTime& d, const ColumnInfo& c, const Refusal& refusal) {
    DateTime lo, hi;
    const char* range = nullptr;
    if (c.typeName == "datetime") {
        lo = DateTime::FromParts(1753, 1, 1), hi = DateTime::FromParts(9999, 12, 31, 23, 59, 59, 997);
        range = "DATETIME column holds 1753-01-01 to 9999-12-31";
    } else if (c.typeName == "smalldatetime") {
        lo = DateTime::FromParts(1900, 1, 1), hi = DateTime::FromParts(2079, 6, 6, 23, 59, 29, 998);
        range = "SMALLDATETIME column holds 1900-01-01 to 2079-06-06";
    }
    if (range && (d < lo || hi < d))
        throw DbError(refusal(Fault::DateOutOfRange).Value(d.ToIso()).Detail(range));
}


}  // namespace

// ---------------------------------------------------------------- Field

// A Field kept by a caller outlives a reopen with fewer columns: it then
// reads as a nameless NULL and refuses writes, never reading past the row.
namespace {
const ColumnInfo kNoColumn;
}

const ColumnInfo& DataSet::Column(int index) const {
    return index < static_cast<int>(columns_.size()) ? columns_[index] : kNoColumn;
}

const std::string& Field::FieldName() const { return owner_->Column(index_).name; }
FieldType Field::DataType() const { return owner_->Column(index_).type; }
int Field::Size() const { return owner_->Column(index_).size; }

bool Field::IsNull() const { return owner_->Current(index_).isNull(); }
Variant Field::Value() const { return owner_->Current(index_); }
std::string Field::AsString() const { return owner_->Current(index_).toString(); }

long long Field::AsInteger() const {
    const Variant& v = owner_->Current(index_);
    switch (v.kind()) {
    case Variant::Kind::Null: return 0;
    case Variant::Kind::Integer: return v.asInt();
    case Variant::Kind::Float:
        if (!std::isfinite(v.asFloat()) || std::fabs(v.asFloat()) > 9.2e18) break;
        return std::llround(v.asFloat());
    case Variant::Kind::Bool: return v.asBool() ? 1 : 0;
    case Variant::Kind::DateTime: return v.asDateTime().WholeDays();
    case Variant::Kind::Text: {
        std::int64_t n = 0;
        if (TextToInteger(v.asText(), n)) return n;
        break;
    }
    case Variant::Kind::Blob: break;
    }
    throw DbError(Reason(Fault::NotOfType).Column(FieldName()).Value(v.toString().substr(0, 50)).Type(FieldType::Integer));
}

double Field::AsFloat() const {
    const Variant& v = owner_->Current(index_);
    switch (v.kind()) {
    case Variant::Kind::Null: return 0;
    case Variant::Kind::Integer: return static_cast<double>(v.asInt());
    case Variant::Kind::Float: return v.asFloat();
    case Variant::Kind::Bool: return v.asBool() ? 1 : 0;
    case Variant::Kind::DateTime: return v.asDateTime().DayNumber();
    case Variant::Kind::Text: {
        double d = 0;
        if (TextToFloat(v.asText(), d)) return d;
        break;
    }
    case Variant::Kind::Blob: break;
    }
    throw DbError(Reason(Fault::NotOfType).Column(FieldName()).Value(v.toString().substr(0, 50)).Type(FieldType::Float));
}

DateTime Field::AsDateTime() const {
    const Variant& v = owner_->Current(index_);
    switch (v.kind()) {
    case Variant::Kind::Null: return DateTime{};
    case Variant::Kind::DateTime: return v.asDateTime();
    case Variant::Kind::Integer: return FromDays(static_cast<double>(v.asInt()));
    case Variant::Kind::Float: return FromDays(v.asFloat());
    case Variant::Kind::Text: {
        DateTime t;
        if (DateTime::Parse(v.asText(), t)) return t;
        break;
    }
    default: break;
    }
    throw DbError(Reason(Fault::NotOfType).Column(FieldName()).Value(v.toString().substr(0, 50)).Type(FieldType::DateTime));
}

bool Field::AsBoolean() const {
    const Variant& v = owner_->Current(index_);
    switch (v.kind()) {
    case Variant::Kind::Null: return false;
    case Variant::Kind::Bool: return v.asBool();
    case Variant::Kind::Integer: return v.asInt() != 0;
    case Variant::Kind::Float: return v.asFloat() != 0;
    case Variant::Kind::Text: {
        bool b = false;
        if (TextToBool(v.asText(), b)) return b;
        break;
    }
    default: break;
    }
    throw DbError(Reason(Fault::NotOfType).Column(FieldName()).Value(v.toString().substr(0, 50)).Type(FieldType::Boolean));
}

void Field::SetAsString(const std::string& text) { SetValue(Variant(text)); }
void Field::SetAsInteger(long long value) { SetValue(Variant(static_cast<std::int64_t>(value))); }
void Field::SetAsFloat(double value) { SetValue(Variant(value)); }
void Field::SetAsDateTime(DateTime value) { SetValue(Variant(value)); }
void Field::SetAsBoolean(bool value) { SetValue(Variant(value)); }
void Field::SetValue(Variant value) { owner_->SetCurrent(index_, owner_->Coerce(index_, std::move(value))); }
void Field::Clear() { owner_->SetCurrent(index_, Variant()); }

void Field::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const auto unreadable = [&] { return DbError(Reason(Fault::FileUnreadable).Column(FieldName()).File(path)); };
    if (!in) throw unreadable();
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw unreadable();
    SetValue(Variant(Blob{std::move(bytes)}));
}

// ---------------------------------------------------------------- DataSet

// Rows by their key on a list of columns, built on the first Locate with
// those columns and kept up to date by every post. An open-addressing table
// from key to the first row holding it: a lookup touches one slot and one
// key, however many rows there are.
struct DataSet::LocateIndex {
    struct Slot {
        std::uint64_t hash = 0;
        int first = kEmpty;   // first row with the key, or kEmpty / kGone
        int count = 0;        // rows with the key
        // A short key is kept in the slot too, so that a lookup reads only
        // the slot; a longer one is compared with keys[first].
        unsigned char length = kLong;
        char text[15] = {};

        bool Holds(const std::string& key, const std::vector<std::string>& keys) const {
            if (length != kLong) return key.size() == length && std::memcmp(text, key.data(), length) == 0;
            return keys[first] == key;
        }
        void Keep(const std::string& key) {
            length = key.size() <= sizeof text ? static_cast<unsigned char>(key.size()) : kLong;
            if (length != kLong) std::memcpy(text, key.data(), key.size());
        }
    };
    static constexpr unsigned char kLong = 255;
    static constexpr int kEmpty = -1;
    static constexpr int kGone = -2;

    std::string name;                // the field positions, as "1;3;"
    std::string fieldsText;          // the field list it was first asked for by
    std::vector<int> columns;
    std::vector<std::string> keys;   // per row
    std::vector<Slot> slots;         // size is a power of two
    size_t filled = 0;               // slots not empty (tombstones included)

    static std::uint64_t Hash(const std::string& key) { return std::hash<std::string>{}(key); }

    // The slot holding key, or -1.
    long Find(const std::string& key, std::uint64_t hash) const {
        if (slots.empty()) return -1;
        const size_t mask = slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots[i];
            if (slot.first == kEmpty) return -1;
            if (slot.first >= 0 && slot.hash == hash && slot.Holds(key, keys)) return static_cast<long>(i);
        }
    }

    int FirstRow(const std::string& key) const {
        const long i = Find(key, Hash(key));
        return i < 0 ? -1 : slots[i].first;
    }

    void Grow() {
        size_t size = 16;
        while (size < (keys.size() + 1) * 2) size *= 2;
        std::vector<Slot> old;
        old.swap(slots);
        slots.assign(size, Slot{});
        filled = 0;
        for (const Slot& slot : old)
            if (slot.first >= 0) Place(slot);
    }

    void Place(const Slot& entry) {
        const size_t mask = slots.size() - 1;
        size_t i = entry.hash & mask;
        while (slots[i].first >= 0) i = (i + 1) & mask;
        if (slots[i].first == kEmpty) ++filled;
        slots[i] = entry;
    }

    // keys[row] already holds key.
    void Add(int row, const std::string& key) {
        const std::uint64_t hash = Hash(key);
        const long i = Find(key, hash);
        if (i >= 0) {
            ++slots[i].count;
            slots[i].first = std::min(slots[i].first, row);
            return;
        }
        if ((filled + 1) * 2 > slots.size()) Grow();
        Slot slot;
        slot.hash = hash;
        slot.first = row;
        slot.count = 1;
        slot.Keep(key);
        Place(slot);
    }

    // Called while keys[row] still holds key.
    void Remove(int row, const std::string& key) {
        const long i = Find(key, Hash(key));
        if (i < 0) return;
        Slot& slot = slots[i];
        if (--slot.count == 0) {
            slot.first = kGone;
            return;
        }
        if (slot.first == row) {
            int next = row + 1;
            while (next < static_cast<int>(keys.size()) && keys[next] != key) ++next;
            slot.first = next;
        }
    }
};

DataSet::DataSet() = default;
DataSet::~DataSet() = default;

void DataSet::Close() {
    state_ = State::Inactive;
    rows_.clear();
    ForgetHeld();
    readAgain_.clear();
    current_ = -1;
    eof_ = bof_ = true;
    Notify();
}

void DataSet::Notify() {
    if (observer_) observer_();
}

void DataSet::RefuseWhenForward(const char* what) const {
    if (forward_)
        throw DbError(Reason::Program(std::string(what) + ": " +
                                      (Describe().empty() ? std::string("the query") : Describe()) + " is read forward only"));
}

void DataSet::First() {
    CancelPending();
    if (windowStart_ > 0) RefuseWhenForward("First");
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    Notify();
}

void DataSet::Next() {
    CancelPending();
    if (forward_ && !eof_ && current_ + 1 >= static_cast<int>(rows_.size())) {
        // The next rows replace the window; the last row stays current at the end.
        std::vector<std::vector<Variant>> next;
        if (FetchMore(next)) {
            windowStart_ += static_cast<long long>(rows_.size());
            rows_.Assign(std::move(next), true);
            current_ = -1;
        }
    }
    if (current_ + 1 < static_cast<int>(rows_.size())) {
        ++current_;
        bof_ = false;
    } else {
        eof_ = true;
    }
    Notify();
}

void DataSet::Prior() {
    CancelPending();
    RefuseWhenForward("Prior");
    if (current_ > 0) {
        --current_;
        eof_ = false;
    } else {
        bof_ = true;
    }
    Notify();
}

void DataSet::Last() {
    CancelPending();
    RefuseWhenForward("Last");
    current_ = static_cast<int>(rows_.size()) - 1;
    eof_ = true;
    bof_ = rows_.empty();
    Notify();
}

bool DataSet::Eof() const { return !Active() || eof_; }
bool DataSet::Bof() const { return !Active() || bof_; }
bool DataSet::IsEmpty() const { return rows_.empty() && state_ != State::Insert; }
int DataSet::RecordCount() const {
    return static_cast<int>(counted_ >= 0 ? counted_ : static_cast<long long>(rows_.size()));
}
int DataSet::RecNo() const { return current_ < 0 ? -1 : static_cast<int>(windowStart_ + current_); }

void DataSet::MoveTo(int row) {
    CheckActive();
    RefuseWhenForward("MoveTo");
    CancelPending();
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        throw DbError(Reason::Program("row " + std::to_string(row) + " is out of range"));
    current_ = row;
    eof_ = bof_ = false;
    Notify();
}

void DataSet::CheckActive() const {
    if (!Active()) throw DbError(Reason::Program("dataset is not open"));
}

// A change that was neither posted nor cancelled (its row failed half-way)
// is dropped when the dataset moves on: a failed row is skipped, never
// written half-filled.
void DataSet::CancelPending() {
    if (state_ == State::Edit || state_ == State::Insert) Cancel();
}

bool DataSet::Locate(const std::string& keyFields, const std::vector<std::string>& values) {
    CheckActive();
    CancelPending();
    RefuseWhenForward("Locate");
    // A field list seen before names the columns of its index: converters
    // look up by the same list row after row.
    LocateIndex* index = nullptr;
    for (auto& candidate : indexes_)
        if (candidate->fieldsText == keyFields) index = candidate.get();
    // The field list: names joined by ";".
    std::vector<int> columns;
    std::string list;
    for (size_t begin = 0; !index && begin <= keyFields.size();) {
        size_t end = keyFields.find(';', begin);
        if (end == std::string::npos) end = keyFields.size();
        const std::string name = TrimControls(keyFields.substr(begin, end - begin));
        begin = end + 1;
        if (end == keyFields.size() && name.empty() && !columns.empty()) break;   // a closing ";"
        Field* field = FindField(name);
        if (!field) throw DbError(Reason(Fault::NoSuchField).Column(name).Table(Describe()));
        columns.push_back(field->Index());
        list += std::to_string(field->Index()) + ";";
    }
    const std::vector<int>& used = index ? index->columns : columns;
    if (used.empty() || used.size() != values.size())
        throw DbError(Reason::Program("Locate: " + std::to_string(used.size()) + " fields but " +
                                      std::to_string(values.size()) + " values"));

    // Each value as its column stores it: "007" finds 7 in a numeric column,
    // "" finds NULL where an empty text stores NULL. A value that its
    // column cannot hold matches no row.
    std::string key;
    for (size_t i = 0; i < used.size(); ++i) {
        const ColumnInfo& column = columns_[used[i]];
        if ((column.type == FieldType::String || column.type == FieldType::Memo) && column.codePage.empty()) {
            // A text for a text column: as Coerce would keep it, without the copy.
            if (LongerThanColumn(values[i], column)) return false;
            AppendTextPart(key, values[i], column);
            continue;
        }
        Variant v;
        try {
            v = Coerce(used[i], Variant(values[i]));
        } catch (const DbError&) {
            return false;
        }
        AppendKeyPart(key, v, columns_[used[i]]);
    }

    for (auto& candidate : indexes_)
        if (!index && candidate->name == list) index = candidate.get();
    if (!index) {
        auto built = std::make_unique<LocateIndex>();
        built->name = list;
        built->fieldsText = keyFields;
        built->columns = columns;
        const auto build = [&] {
            built->keys.reserve(rows_.size());
            for (size_t r = 0; r < rows_.size(); ++r) built->keys.push_back(RowKey(*built, static_cast<int>(r)));
            built->Grow();
            for (size_t r = 0; r < rows_.size(); ++r) built->Add(static_cast<int>(r), built->keys[r]);
        };
        // Values not held are read again from the database: on this thread.
        const bool readsAgain = std::any_of(columns.begin(), columns.end(), [&](int c) {
            return std::find(lazyColumns_.begin(), lazyColumns_.end(), c) != lazyColumns_.end();
        });
        if (readsAgain)
            build();
        else
            RunOverRows(rows_.size(), build);
        indexes_.push_back(std::move(built));
        index = indexes_.back().get();
    }
    const int found = index->FirstRow(key);
    if (found < 0) return false;
    current_ = found;
    eof_ = bof_ = false;
    Notify();
    return true;
}

std::string DataSet::RowKey(const LocateIndex& index, int row) {
    // A held value is decoded on its own: an index may be built on a worker
    // thread while a view reads the row it keeps decoded.
    std::string key;
    for (int c : index.columns)
        AppendKeyPart(key, NotHeld(row, c) ? StoredValue(row, c) : rows_.Value(row, c), columns_[c]);
    return key;
}

void DataSet::DropIndexes() { indexes_.clear(); }

void DataSet::UpdateIndexes(int row, const std::vector<Variant>& values) {
    for (auto& index : indexes_) {
        std::string key;
        for (int c : index->columns) AppendKeyPart(key, values[c], columns_[c]);
        if (row == static_cast<int>(index->keys.size())) {
            index->keys.push_back(std::move(key));
            index->Add(row, index->keys.back());
            continue;
        }
        if (index->keys[row] == key) continue;
        index->Remove(row, index->keys[row]);
        index->keys[row] = std::move(key);
        index->Add(row, index->keys[row]);
    }
}

void DataSet::Edit() {
    CheckActive();
    if (state_ == State::Edit) return;
    CancelPending();
    RefuseWhenForward("Edit");
    if (current_ < 0 || current_ >= static_cast<int>(rows_.size()))
        throw DbError(Reason::Program("Edit: no current row"));
    buffer_ = rows_.Row(current_);
    // Large values not held are read only when a field asks for one: an
    // edit that sets them, or sets other fields, needs none of them.
    changed_.assign(columns_.size(), false);
    state_ = State::Edit;
}

void DataSet::Append() {
    CheckActive();
    CancelPending();
    RefuseWhenForward("Append");
    buffer_.assign(columns_.size(), Variant());
    changed_.assign(columns_.size(), false);
    state_ = State::Insert;
    Notify();
}

void DataSet::Post() {
    if (state_ != State::Edit && state_ != State::Insert) {
        CheckActive();
        return;
    }
    try {
        if (state_ == State::Edit) {
            if (std::find(changed_.begin(), changed_.end(), true) != changed_.end()) {
                // Values the edit did not read stay not held (NULL in the buffer).
                const bool unread = std::any_of(lazyColumns_.begin(), lazyColumns_.end(),
                                                [&](int c) { return !changed_[c] && NotHeld(current_, c); });
                ApplyUpdate(current_, rows_.Row(current_), buffer_, changed_);
                ForgetReadAgain();
                UpdateIndexes(current_, buffer_);
                const bool dropped = DropLargeValues(current_, buffer_) || unread;
                rows_.Replace(current_, std::move(buffer_));
                if (!dropped_.empty()) dropped_[current_] = dropped;
            }
        } else {
            ApplyInsert(buffer_, changed_);
            const int row = static_cast<int>(rows_.size());
            UpdateIndexes(row, buffer_);
            const bool dropped = DropLargeValues(row, buffer_);
            rows_.Append(std::move(buffer_));
            if (!lazyColumns_.empty()) dropped_.push_back(dropped);
            current_ = row;
            eof_ = bof_ = false;
        }
    } catch (...) {
        // A refused row is dropped, so that it cannot block the rows after it.
        Cancel();
        throw;
    }
    buffer_.clear();
    changed_.clear();
    state_ = State::Browse;
    Notify();
}

void DataSet::Cancel() {
    if (state_ == State::Edit || state_ == State::Insert) state_ = State::Browse;
    buffer_.clear();
    changed_.clear();
    Notify();
}

void DataSet::Delete() {
    CheckActive();
    CancelPending();
    RefuseWhenForward("Delete");
    if (current_ < 0 || current_ >= static_cast<int>(rows_.size())) throw DbError(Reason::Program("Delete: no current row"));
    ApplyDelete(current_, rows_.Row(current_));
    rows_.Erase(current_);
    if (!dropped_.empty()) dropped_.erase(dropped_.begin() + current_);
    ForgetReadAgain();
    DropIndexes();
    if (current_ >= static_cast<int>(rows_.size())) current_ = static_cast<int>(rows_.size()) - 1;
    eof_ = bof_ = rows_.empty();
    if (!rows_.empty()) eof_ = false;
    Notify();
}

Field& DataSet::FieldByName(const std::string& name) {
    Field* field = FindField(name);
    if (!field) throw DbError(Reason(Fault::NoSuchField).Column(name).Table(Describe()));
    return *field;
}

Field* DataSet::FindField(const std::string& name) {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : fields_[it->second].get();
}

Field& DataSet::Fields(int index) {
    if (index < 0 || index >= FieldCount()) throw DbError(Reason::Program("no field at position " + std::to_string(index)));
    return *fields_[index];
}

int DataSet::FieldCount() const { return static_cast<int>(columns_.size()); }

void DataSet::ClearFieldDefs() {
    if (Active()) Close();
    columns_.clear();
    byName_.clear();
}

void DataSet::AddFieldDef(const std::string& name, FieldType type, int size) {
    ColumnInfo column;
    column.name = name;
    column.type = type;
    column.size = size;
    columns_.push_back(column);
}

void DataSet::ForgetHeld() {
    buffer_.clear();
    changed_.clear();
    windowStart_ = 0;
    counted_ = -1;
    lazyColumns_.clear();
    dropped_.clear();
    ForgetReadAgain();
    DropIndexes();
}

void DataSet::CreateDataSet() {
    RowSet empty;
    empty.columns = columns_;
    Load(std::move(empty));
}

void DataSet::EmptyDataSet() {
    CheckActive();
    CancelPending();
    rows_.clear();
    dropped_.clear();
    ForgetReadAgain();
    DropIndexes();
    current_ = -1;
    eof_ = bof_ = true;
    Notify();
}

void DataSet::Load(RowSet rows) {
    // A window read forward is kept as it came.
    RowStore held;
    held.Assign(std::move(rows.rows), forward_);
    Load(std::move(rows.columns), std::move(held));
}

void DataSet::Load(std::vector<ColumnInfo> columns, RowStore rows) {
    columns_ = std::move(columns);
    rows_ = std::move(rows);
    byName_.clear();
    // Field objects are kept for the dataset's life, so that a reference to
    // one stays valid across a reopen.
    while (fields_.size() < columns_.size())
        fields_.push_back(std::make_unique<Field>(*this, static_cast<int>(fields_.size())));
    for (size_t i = 0; i < columns_.size(); ++i) {
        byName_.emplace(columns_[i].name, static_cast<int>(i));   // the first of a name wins
    }
    ForgetHeld();
    state_ = State::Browse;
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    Notify();
}

const Variant& DataSet::ValueAt(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 ||
        column >= static_cast<int>(columns_.size()))
        return kNull;
    return rows_.Ref(row, column);
}

const Variant& DataSet::Current(int column) {
    if (column >= static_cast<int>(columns_.size())) return kNull;
    if (state_ == State::Edit && !changed_[column] && NotHeld(current_, column))
        return StoredValue(current_, column);
    if (state_ == State::Edit || state_ == State::Insert) return buffer_[column];
    if (current_ < 0 || current_ >= static_cast<int>(rows_.size())) return kNull;
    return StoredValue(current_, column);
}

bool DataSet::NotHeld(int row, int column) const {
    return !dropped_.empty() && dropped_[row] &&
           std::find(lazyColumns_.begin(), lazyColumns_.end(), column) != lazyColumns_.end();
}

const Variant& DataSet::StoredValue(int row, int column) {
    if (!NotHeld(row, column)) return rows_.Ref(row, column);
    // Only the last row read again is kept.
    if (readAgainRow_ != row) {
        ForgetReadAgain();
        readAgain_ = rows_.Row(row);
        ReadLargeValues(row, readAgain_);
        readAgainRow_ = row;
    }
    return readAgain_[column];
}

bool DataSet::DropLarge(std::vector<Variant>& values, const std::vector<int>& columns) {
    bool dropped = false;
    for (int c : columns) {
        Variant& v = values[c];
        const size_t size = v.kind() == Variant::Kind::Blob   ? v.asBlob().bytes.size()
                            : v.kind() == Variant::Kind::Text ? v.asText().size()
                                                              : 0;
        if (size <= kLargeValue) continue;
        v = Variant();
        dropped = true;
    }
    return dropped;
}

bool DataSet::DropLargeValues(int row, std::vector<Variant>& values) {
    return !lazyColumns_.empty() && CanReadAgain(row, values) && DropLarge(values, lazyColumns_);
}

void DataSet::SetCurrent(int column, Variant value) {
    if (column >= static_cast<int>(columns_.size())) throw DbError(Reason::Program("the field is no longer in the dataset"));
    if (state_ != State::Edit && state_ != State::Insert)
        throw DbError(Reason::Program("field " + columns_[column].name + ": dataset is not in edit or insert mode"));
    buffer_[column] = std::move(value);
    changed_[column] = true;
}

void DataSet::ApplyUpdate(int, const std::vector<Variant>&, std::vector<Variant>&, const std::vector<bool>&) {}
void DataSet::ApplyInsert(std::vector<Variant>&, const std::vector<bool>&) {}
void DataSet::ApplyDelete(int, const std::vector<Variant>&) {}
std::string DataSet::Describe() const { return {}; }

Variant DataSet::Coerce(int column, Variant value) const {
    const ColumnInfo& c = Column(column);
    const FieldType t = c.type;
    const Variant::Kind k = value.kind();
    if (k == Variant::Kind::Null) return value;
    // Built only for a message: a value is coerced on every row.
    auto refusal = [&](Fault fault) { return Reason(fault).Column(c.name).Table(Describe()); };
    auto shown = [&] {
        std::string text = value.kind() == Variant::Kind::Blob ? "(binary data)" : value.toString();
        if (text.size() > 50) {
            size_t cut = 50;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;   // whole characters
            text = text.substr(0, cut) + "...";
        }
        return text;
    };
    auto unfit = [&]() -> DbError {
        return DbError(refusal(Fault::DoesNotFit).Value(shown()).Type(t));
    };
    // Blank text: nothing but control characters and spaces. Asked only
    // where a blank stores NULL (not for text columns: a value is coerced on
    // every row).
    const auto emptyText = [&] {
        return k == Variant::Kind::Text &&
               std::all_of(value.asText().begin(), value.asText().end(), IsControlOrBlank);
    };

    if (IsIntegerClass(t)) {
        if (emptyText()) return Variant();
        std::int64_t n = 0;
        switch (k) {
        case Variant::Kind::Integer: n = value.asInt(); break;
        case Variant::Kind::Float:
            if (!std::isfinite(value.asFloat()) || std::fabs(value.asFloat()) > 9.2e18) throw unfit();
            n = std::llround(value.asFloat());
            break;
        case Variant::Kind::Bool: n = value.asBool() ? 1 : 0; break;
        case Variant::Kind::Text:
            if (!TextToInteger(value.asText(), n)) throw unfit();
            break;
        default: throw unfit();
        }
        std::int64_t lo = 0, hi = 0;
        IntegerRange(c, lo, hi);
        if (n < lo || n > hi) throw unfit();
        return n;
    }
    switch (t) {
    case FieldType::Float:
        if (emptyText()) return Variant();
        switch (k) {
        case Variant::Kind::Integer: return static_cast<double>(value.asInt());
        case Variant::Kind::Float: return value;
        case Variant::Kind::Bool: return value.asBool() ? 1.0 : 0.0;
        case Variant::Kind::Text: {
            double d = 0;
            if (!TextToFloat(value.asText(), d)) throw unfit();
            return d;
        }
        default: throw unfit();
        }
    case FieldType::DateTime: {
        if (emptyText()) return Variant();
        DateTime d;
        switch (k) {
        case Variant::Kind::DateTime: d = value.asDateTime(); break;
        case Variant::Kind::Integer: d = FromDays(static_cast<double>(value.asInt())); break;
        case Variant::Kind::Float: d = FromDays(value.asFloat()); break;
        case Variant::Kind::Text:
            if (!DateTime::Parse(value.asText(), d)) throw unfit();
            break;
        default: throw unfit();
        }
        CheckDateRange(d, c, refusal);
        return d;
    }
    case FieldType::Boolean:
        if (emptyText()) return Variant();
        switch (k) {
        case Variant::Kind::Bool: return value;
        case Variant::Kind::Integer: return value.asInt() != 0;
        case Variant::Kind::Float: return value.asFloat() != 0;
        case Variant::Kind::Text: {
            bool b = false;
            if (!TextToBool(value.asText(), b)) throw unfit();
            return b;
        }
        default: throw unfit();
        }
    case FieldType::String:
    case FieldType::Memo: {
        if (k == Variant::Kind::Blob) throw unfit();
        // The text itself is passed on, not a copy of it.
        if (k != Variant::Kind::Text) value = Variant(value.toString());
        const std::string& text = value.asText();
        if (!c.codePage.empty()) {
            // An 8-bit column: every character must exist in its code page,
            // and its size counts bytes of that code page.
            const long bytes = EncodedLength(text, c.codePage);
            if (bytes < 0) {
                throw DbError(refusal(Fault::CodePageCannotHold).Value(shown()).CodePage(c.codePage));
            }
            if (t == FieldType::String && c.size > 0 && bytes > c.size)
                throw DbError(refusal(Fault::TooLongBytes).Limit(c.size).CodePage(c.codePage).Length(bytes));
            return value;
        }
        if (LongerThanColumn(text, c))
            throw DbError(refusal(Fault::TooLong).Limit(c.size).Length(static_cast<long long>(CharCount(text))));
        return value;
    }
    case FieldType::Blob:
        if (k == Variant::Kind::Blob) return value;
        if (k == Variant::Kind::Text) return Blob{value.asText()};
        throw unfit();
    default: return value;
    }
}

}  // namespace db
