/*
 * Presents a Jet database file as a read-only SQLite backend. The schema is read up front through
 * jet::ReadSchemaIsolated, and each table's rows are copied into a private SQLite database the
 * first time a statement names it. Before each statement runs, its first word must be SELECT or
 * WITH and its words are scanned for table names to load. A trial prepare then lets the authorizer
 * reject any write hidden inside a query. Loading raises a flag that the authorizer honours, so
 * only a load may create and fill tables, and it runs in a savepoint so that a failed or
 * interrupted load leaves no partial table.
 */
#include "db/jet/JetBackend.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iostream>

#include "db/access/Text.h"
#include "db/jet/JetChild.h"
#include "db/sqlite/SqliteBackend.h"

namespace db {

namespace {

// The declared SQLite type that the SQLite backend maps back onto the
// column's class; text compares without regard to case, as in Jet.
std::string DeclaredType(const jet::JetColumn& c) {
    // String uses the column's size, so a size of 50 gives VARCHAR(50) COLLATE NOCASE; Other and
    // any unlisted value fall through to JETOTHER.
    switch (c.type) {
    case FieldType::SmallInt: return "SMALLINT";
    case FieldType::Integer: return "INT";
    case FieldType::AutoInc: return "INT IDENTITY";
    case FieldType::Float: return "FLOAT";
    case FieldType::DateTime: return "DATETIME";
    case FieldType::Memo: return "TEXT COLLATE NOCASE";
    case FieldType::Blob: return "IMAGE";
    case FieldType::Boolean: return "BIT";
    case FieldType::String: return "VARCHAR(" + std::to_string(c.size) + ") COLLATE NOCASE";
    case FieldType::Other: break;
    }
    return "JETOTHER";
}

// The position after a "--" or "/* */" comment that starts at i; i when none does.
std::size_t PastComment(const std::string& sql, std::size_t i) {
    const std::size_t n = sql.size();
    // With fewer than two characters left no comment can start, so i is returned, which callers
    // take as no comment here.
    if (i + 1 >= n) return i;
    if (sql[i] == '-' && sql[i + 1] == '-') {
        // A line comment stops before its newline, which the caller then skips as an ordinary
        // character; an unterminated comment runs to the end of the text.
        const std::size_t end = sql.find('\n', i);
        return end == std::string::npos ? n : end;
    }
    if (sql[i] == '/' && sql[i + 1] == '*') {
        const std::size_t end = sql.find("*/", i + 2);
        return end == std::string::npos ? n : end + 2;
    }
    return i;
}

// The names a statement may mean as tables: bare words and [bracketed],
// "quoted" or `quoted` names, outside string literals and comments.
std::vector<std::string> NamesIn(const std::string& sql) {
    std::vector<std::string> names;
    const std::size_t n = sql.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (c == '\'') {   // string literal
            for (++i; i < n; ++i) {
                if (sql[i] == '\'') {
                    // A doubled quote inside a literal is an escaped quote and does not end it;
                    // the ++i after the loop steps past the closing quote, or past the end of an
                    // unterminated literal, which ends the outer loop.
                    if (i + 1 < n && sql[i + 1] == '\'') ++i;
                    else break;
                }
            }
            ++i;
        } else if (const std::size_t after = PastComment(sql, i); after != i) {
            i = after;
        } else if (c == '[' || c == '"' || c == '`') {
            // Brackets close with ']' and take no doubling; the two quote styles close with
            // themselves, and a doubled closer yields one character, so "a""b" gives the name a"b.
            const char close = c == '[' ? ']' : static_cast<char>(c);
            std::string name;
            for (++i; i < n; ++i) {
                if (sql[i] == close) {
                    if (close != ']' && i + 1 < n && sql[i + 1] == close) {
                        name += close;
                        ++i;
                    } else {
                        break;
                    }
                } else {
                    name += sql[i];
                }
            }
            ++i;
            names.push_back(name);
        } else if (std::isalnum(c) || c == '_' || c == '$' || c >= 0x80) {
            const std::size_t start = i;
            while (i < n) {
                const unsigned char d = static_cast<unsigned char>(sql[i]);
                if (!(std::isalnum(d) || d == '_' || d == '$' || d >= 0x80)) break;
                ++i;
            }
            names.push_back(sql.substr(start, i - start));
        } else {
            ++i;
        }
    }
    return names;
}

// The first word of a statement, after blanks, comments and parentheses.
std::string FirstWord(const std::string& sql) {
    std::size_t i = 0;
    const std::size_t n = sql.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        // Leading '(' is skipped so that a parenthesised query such as "(SELECT ...)" still yields
        // SELECT.
        if (std::isspace(c) || c == '(') {
            ++i;
        } else if (const std::size_t after = PastComment(sql, i); after != i) {
            i = after;
        } else {
            break;
        }
    }
    // Only letters are taken, so "select*" gives "select" and a statement starting with any other
    // character gives "".
    std::size_t e = i;
    while (e < n && std::isalpha(static_cast<unsigned char>(sql[e]))) ++e;
    return sql.substr(i, e - i);
}

// The tables of a Jet file in a private SQLite database, held in memory up to
// a bound and in a temporary file beyond it, so that a long access log does
// not have to fit in memory. Each table is read from the file the first time
// a statement names it.
class JetBackend : public SqliteBackend {
public:
    // Sorting happens before byName_ is built, so byName_[i], loaded_[i] and schema_.tables[i]
    // always refer to the same table; stable_sort keeps catalog order among names that differ only
    // in case.
    JetBackend(std::string path, jet::JetSchema schema)
        : SqliteBackend(kTemporary, true), path_(std::move(path)), schema_(std::move(schema)),
          loaded_(schema_.tables.size(), false) {
        // Listed by name as the Jet provider lists them, not in catalog order.
        std::stable_sort(schema_.tables.begin(), schema_.tables.end(),
                         [](const jet::JetTable& a, const jet::JetTable& b) { return AsciiLower(a.name) < AsciiLower(b.name); });
        for (std::size_t i = 0; i < schema_.tables.size(); ++i) byName_.push_back(AsciiLower(schema_.tables[i].name));
        // Every later prepare on this handle, including the backend's own, passes through
        // Authorize with this object as context.
        sqlite3_set_authorizer(handle(), &Authorize, this);
        // A failure, also one met while rows are fetched, names the Jet file.
        NameInMessages(path_);
    }

    std::vector<std::string> TableNames() override {
        std::vector<std::string> names;
        for (const auto& t : schema_.tables) names.push_back(t.name);
        return names;
    }
    std::vector<IndexInfo> Indexes() override { return schema_.indexes; }
    std::vector<std::string> IndexNames() override {
        std::vector<std::string> names;
        for (const auto& i : schema_.indexes) names.push_back(i.name);
        return names;
    }
    std::vector<std::string> KeyColumns(const std::string& table) override {
        // The match ignores ASCII case; a name matching no table gives an empty list.
        const std::string key = AsciiLower(table);
        for (std::size_t i = 0; i < byName_.size(); ++i)
            if (byName_[i] == key) return schema_.tables[i].keyColumns;
        return {};
    }
    bool ReadOnly() const override { return true; }
    std::string Describe() const override { return path_; }
    // The load of a table stops at its next row; a statement at its next step.
    void Interrupt() override {
        // The flag is set before SQLite is interrupted so that a running load sees it at its next
        // row, where SQLite's own interrupt would not reach.
        interrupted_ = true;
        SqliteBackend::Interrupt();
    }

protected:
    void BeforeStatement(const std::string& sql) override {
        // Cleared at each statement so that an earlier interrupt does not cancel this statement's
        // loads.
        interrupted_ = false;
        const std::string word = AsciiLower(FirstWord(sql));
        if (word != "select" && word != "with")
            throw DbError(Reason(Fault::JetReadOnly)
                              .Database(path_)
                              .Detail(word.empty() ? std::string("statement") : FirstWord(sql)));
        // A word that merely equals a table's name, such as a column or alias of that name, loads
        // that table as well.
        for (const auto& name : NamesIn(sql)) {
            const std::string key = AsciiLower(name);
            for (std::size_t i = 0; i < byName_.size(); ++i)
                if (!loaded_[i] && byName_[i] == key) Load(i);
        }
        // A statement that starts as a query but writes ("WITH ... DELETE")
        // is stopped by the authorizer when it is prepared.
        sqlite3_stmt* probe = nullptr;
        // The probe is only prepared, never stepped; prepare errors other than SQLITE_AUTH are
        // left for the real run to report.
        const int rc = sqlite3_prepare_v2(handle(), sql.c_str(), static_cast<int>(sql.size()), &probe, nullptr);
        sqlite3_finalize(probe);
        if (rc == SQLITE_AUTH) throw DbError(Reason(Fault::JetReadOnly).Database(path_));
    }

private:
    // Writes are refused; only loading a table may create and fill it.
    static int Authorize(void* self, int action, const char*, const char* arg2, const char*, const char*) {
        // While loading, every action passes so that CREATE TABLE and INSERT succeed.
        if (static_cast<JetBackend*>(self)->loading_) return SQLITE_OK;
        switch (action) {
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_FUNCTION:
        case SQLITE_RECURSIVE:
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT: return SQLITE_OK;
        case SQLITE_PRAGMA: return arg2 ? SQLITE_DENY : SQLITE_OK;
        default: return SQLITE_DENY;
        }
    }

    void Exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(handle(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // The message is copied before sqlite3_free releases it.
            const std::string why = message ? message : "unknown error";
            sqlite3_free(message);
            throw DbError(Reason(Fault::JetUnreadable).Database(path_).Detail("cannot load it: " + why));
        }
    }

    // A table that its private copy refused.
    DbError Unloadable(const std::string& table) {
        // sqlite3_errmsg reports the handle's latest error, so this must be built right after the
        // failing call.
        return DbError(Reason(Fault::JetUnreadable)
                           .Database(path_)
                           .Table(table)
                           .Detail(std::string("cannot load it: ") + sqlite3_errmsg(handle())));
    }

    void Load(std::size_t index) {
        const jet::JetTable& table = schema_.tables[index];
        // The destructor clears loading_ on every exit, including a throw from the reader or an
        // insert.
        struct Loading {
            bool& flag;
            explicit Loading(bool& f) : flag(f) { flag = true; }
            ~Loading() { flag = false; }
        } loading(loading_);

        // For a table T with columns A (Integer) and B (String, size 10) this builds CREATE TABLE
        // T (A INT, B VARCHAR(10) COLLATE NOCASE) and INSERT INTO T VALUES (?,?), names quoted by
        // QuoteIdentifier.
        std::string create = "CREATE TABLE " + QuoteIdentifier(table.name) + " (";
        std::string insert = "INSERT INTO " + QuoteIdentifier(table.name) + " VALUES (";
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            create += (c ? ", " : "") + QuoteIdentifier(table.columns[c].name) + " " + DeclaredType(table.columns[c]);
            insert += c ? ",?" : "?";
        }
        create += ")";
        insert += ")";

        // The savepoint lets a failure undo both the new table and the rows already inserted.
        Exec("SAVEPOINT jet_load");
        try {
            Exec(create);
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(handle(), insert.c_str(), -1, &raw, nullptr) != SQLITE_OK)
                throw Unloadable(table.name);
            std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, &sqlite3_finalize);
            const std::size_t width = table.columns.size();
            jet::ReadRowsIsolated(path_, table.name, [&](std::vector<Variant>& row) {
                // Checked once per row, so an interrupt ends the load within one row and surfaces
                // as Cancelled through the reader.
                if (interrupted_) throw Cancelled(Reason(Fault::Abandoned).Database(path_).Table(table.name));
                if (row.size() != width)
                    throw DbError(Reason(Fault::JetUnreadable).Database(path_).Table(table.name).Detail("row of wrong width"));
                // SQLite parameters are numbered from 1, hence c + 1.
                for (std::size_t c = 0; c < width; ++c) Bind(raw, static_cast<int>(c + 1), row[c]);
                if (sqlite3_step(raw) != SQLITE_DONE)
                    throw Unloadable(table.name);
                // Reset lets the same prepared insert run for the next row; every binding is
                // overwritten before the next step.
                sqlite3_reset(raw);
            });
            Exec("RELEASE jet_load");
        } catch (...) {
            // The rollback's own result is ignored so that the original exception is the one
            // passed on.
            sqlite3_exec(handle(), "ROLLBACK TO jet_load; RELEASE jet_load", nullptr, nullptr, nullptr);
            throw;
        }
        // Set only after the release, so a failed load is tried again by the next statement that
        // names the table.
        loaded_[index] = true;
    }

    static void Bind(sqlite3_stmt* stmt, int i, const Variant& v) {
        switch (v.kind()) {
        case Variant::Kind::Null: sqlite3_bind_null(stmt, i); break;
        case Variant::Kind::Integer: sqlite3_bind_int64(stmt, i, v.asInt()); break;
        case Variant::Kind::Float: sqlite3_bind_double(stmt, i, v.asFloat()); break;
        case Variant::Kind::Text:
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the source text may go away after
            // the call.
            sqlite3_bind_text(stmt, i, v.asText().data(), static_cast<int>(v.asText().size()), SQLITE_TRANSIENT);
            break;
        // Booleans are stored as 0 or 1.
        case Variant::Kind::Bool: sqlite3_bind_int(stmt, i, v.asBool() ? 1 : 0); break;
        case Variant::Kind::DateTime: {
            // Dates are stored as their ISO text, for example "2001-02-03 04:05:06".
            const std::string iso = v.asDateTime().ToIso();
            sqlite3_bind_text(stmt, i, iso.data(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
            break;
        }
        case Variant::Kind::Blob:
            sqlite3_bind_blob(stmt, i, v.asBlob().bytes.data(), static_cast<int>(v.asBlob().bytes.size()),
                              SQLITE_TRANSIENT);
            break;
        }
    }

    std::string path_;
    jet::JetSchema schema_;
    std::vector<std::string> byName_;   // folded table names
    std::vector<bool> loaded_;
    bool loading_ = false;
    // Atomic because Interrupt may be called from another thread while a load runs, as
    // WorkerBackend does from the calling thread.
    std::atomic<bool> interrupted_{false};
};

}  // namespace

bool IsJetFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[0x15] = {};
    // A file shorter than 0x15 bytes cannot be a Jet file and gives false.
    if (!in.read(head, sizeof head)) return false;
    // With its NUL the pattern is 20 bytes and ends at offset 0x13, so the byte read at 0x14
    // follows it directly.
    static const char magic[] = "\x00\x01\x00\x00Standard Jet DB";
    if (std::memcmp(head, magic, sizeof magic) != 0) return false;   // includes the closing NUL
    return head[0x14] == 0 || head[0x14] == 1;                        // Jet 3, Jet 4
}

std::unique_ptr<Backend> OpenJetBackend(const std::string& path, const std::string& password) {
    // Checked before the schema is read, so a file of another kind fails as NotADatabase rather
    // than inside the reader.
    if (!IsJetFile(path)) throw DbError(Reason(Fault::NotADatabase).Database(path));
    return std::make_unique<JetBackend>(path, jet::ReadSchemaIsolated(path, password));
}

}  // namespace db
