#include "db/odbc/OdbcBackend.h"
#include "db/access/ConnectionSyntax.h"
#include "db/access/SqlReader.h"
#include "db/access/Text.h"
#include "db/access/TextRules.h"
#include "db/access/Waiting.h"

#include <glob.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "db/odbc/OdbcHandle.h"
#include "db/odbc/OdbcParameters.h"
#include "db/odbc/OdbcText.h"
#include "db/sqlite/SqliteDialect.h"

namespace db {

namespace odbc {

std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::string text;
    for (SQLSMALLINT i = 1;; ++i) {
        std::string state, message;
        if (!SQL_SUCCEEDED(DiagRec(type, handle, i, state, message))) break;
        const std::string record = "[" + state + "] " + message;
        if (text.find(record) != std::string::npos) continue;   // drivers repeat themselves
        if (!text.empty()) text += "; ";
        text += record;
    }
    return text.empty() ? "no diagnostic from the driver" : text;
}

std::string FirstSqlState(SQLSMALLINT type, SQLHANDLE handle) {
    std::string state, message;
    if (!SQL_SUCCEEDED(DiagRec(type, handle, 1, state, message))) return {};
    return state;
}

bool HasServerError(SQLSMALLINT type, SQLHANDLE handle, SQLINTEGER number) {
    std::string state, message;
    SQLINTEGER native = 0;
    for (SQLSMALLINT i = 1; SQL_SUCCEEDED(DiagRec(type, handle, i, state, message, &native)); ++i)
        if (native == number) return true;
    return false;
}

}  // namespace odbc

namespace {

using odbc::DbcHandle;
using odbc::EnvHandle;
using odbc::StmtHandle;

// ---------------------------------------------------------------------------
// Connection strings

// The keywords that start a new pair; a piece between ";" that names none of
// them belongs to the value before it (a password may hold a ";").
const std::set<std::string>& KnownKeys() {
    static const std::set<std::string> keys = {
        "provider", "data source", "server", "address", "addr", "network address",
        "initial catalog", "database", "user id", "uid", "user", "password", "pwd",
        "integrated security", "trusted_connection", "persist security info",
        "connect timeout", "connection timeout", "timeout", "command timeout", "application name", "app",
        "workstation id", "wsid", "current language", "language", "auto translate",
        "packet size", "network library", "network", "use encryption for data",
        "driver", "dsn", "servername", "port", "tds_version", "clientcharset",
        "client_charset", "realm", "serverspn", "encryption", "jet oledb:database password",
        "mode", "extended properties"};
    return keys;
}

struct Pair {
    std::string key;      // lower case, trimmed
    std::string written;  // the keyword as written
    std::string value;    // as written
};

// The pairs of a "key=value;..." string, in order.
std::vector<Pair> SplitPairs(const std::string& text) {
    std::vector<Pair> pairs;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        const size_t eq = piece.find('=');
        const std::string key = eq == std::string::npos ? "" : AsciiLower(TrimControls(piece.substr(0, eq)));
        if (eq != std::string::npos && KnownKeys().count(key)) {
            pairs.push_back({key, piece.substr(0, eq), piece.substr(eq + 1)});
        } else if (!pairs.empty()) {
            pairs.back().value += ";" + piece;
        }
        start = end + 1;
    }
    return pairs;
}

std::string Unquote(const std::string& raw) {
    const std::string v = TrimControls(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        std::string out;
        const char q = v.front();
        for (size_t i = 1; i + 1 < v.size(); ++i) {
            out += v[i];
            if (v[i] == q && v[i + 1] == q) ++i;
        }
        return out;
    }
    return v;
}

bool IsTrue(const std::string& value) {
    const std::string v = AsciiLower(TrimControls(value));
    return v == "sspi" || v == "true" || v == "yes";
}

struct SqlServerSettings {
    std::string host;       // name or address, with "\instance" when one is named
    std::string port;       // "" for the default or the instance's port
    std::string database;
    std::string user;
    std::string password;
    bool integrated = false;
    int loginTimeout = 15;  // seconds
    int commandTimeout = 30;  // seconds a statement may wait for the server; 0: no limit
};

SqlServerSettings ParseSqlOledb(const std::string& text) {
    SqlServerSettings s;
    std::string server;
    for (const auto& [key, value] : ParseOleDb(text)) {
        if (key == "data source" || key == "server" || key == "address" || key == "addr" ||
            key == "network address")
            server = value;
        else if (key == "initial catalog" || key == "database")
            s.database = value;
        else if (key == "user id" || key == "uid" || key == "user")
            s.user = value;
        else if (key == "password" || key == "pwd")
            s.password = value;
        else if (key == "integrated security" || key == "trusted_connection")
            s.integrated = IsTrue(value);
        else if (key == "connect timeout" || key == "connection timeout" || key == "timeout" ||
                 key == "command timeout") {
            try {
                const int t = std::stoi(value);
                if (t >= 0) (key == "command timeout" ? s.commandTimeout : s.loginTimeout) = t;
            } catch (const std::exception&) {
            }
        }
    }

    if (AsciiLower(server.substr(0, 4)) == "tcp:") server = TrimControls(server.substr(4));
    const size_t comma = server.rfind(',');
    if (comma != std::string::npos) {
        const std::string port = TrimControls(server.substr(comma + 1));
        if (!port.empty() && std::all_of(port.begin(), port.end(),
                                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            s.port = port;
            server = TrimControls(server.substr(0, comma));
        }
    }
    std::string host = server, instance;
    const size_t slash = server.find('\\');
    if (slash != std::string::npos) {
        host = TrimControls(server.substr(0, slash));
        instance = TrimControls(server.substr(slash + 1));
    }
    const std::string lowHost = AsciiLower(host);
    if (host.empty() || host == "." || lowHost == "(local)" || lowHost == "(localhost)") host = "localhost";
    // A port, when given, names the server's listener; the instance is then not asked for.
    s.host = instance.empty() || !s.port.empty() ? host : host + "\\" + instance;
    return s;
}

// A value of FreeTDS's connection string. FreeTDS reads a value that starts
// with "{" up to the first "};" and takes everything between as it stands (a
// doubled "}" is not undone), any other value up to the next ";". So a value
// holding ";", starting with "{" or with a blank at an end goes in braces, and
// one holding "};" cannot be passed at all: refused rather than cut short.
std::string FreeTdsValue(const std::string& value, const char* what) {
    const bool blankAtAnEnd = TrimControls(value).size() != value.size();
    if (value.find(';') == std::string::npos && value.rfind('{', 0) != 0 && !blankAtAnEnd) return value;
    if (value.find("};") != std::string::npos)
        throw DbError(Reason(Fault::UnsendableSetting).Detail(what));
    return "{" + value + "}";
}

std::string BuildOdbcString(const SqlServerSettings& s, const std::string& driver) {
    std::string out = "Driver=" + FreeTdsValue(driver, "driver path") + ";Server=" +
                      FreeTdsValue(s.host, "server name") + ";";
    if (!s.port.empty()) out += "Port=" + s.port + ";";
    // A fixed protocol version: with "auto" FreeTDS falls back to Sybase's
    // login when a server does not answer, and that fallback can hang past
    // every time-out. SQL Server answers 7.4 with the version it speaks.
    out += "TDS_Version=7.4;";
    if (!s.database.empty()) out += "Database=" + FreeTdsValue(s.database, "database name") + ";";
    if (s.integrated)
        out += "Trusted_Connection=Yes;";
    else if (s.user.empty())   // FreeTDS would try the Kerberos login instead
        throw DbError(Reason(Fault::NoLoginName));
    else
        out += "UID=" + FreeTdsValue(s.user, "login name") + ";PWD=" + FreeTdsValue(s.password, "password") +
               ";";
    return out + "ClientCharset=UTF-8;";
}

// The FreeTDS library itself, for a machine where tdsodbc did not register
// its driver name with unixODBC.
std::string FreeTdsLibrary() {
    for (const char* pattern : {"/usr/lib/*/odbc/libtdsodbc.so", "/usr/lib/odbc/libtdsodbc.so",
                                "/usr/local/lib/libtdsodbc.so", "/usr/lib64/libtdsodbc.so"}) {
        glob_t g{};
        if (glob(pattern, 0, nullptr, &g) == 0 && g.gl_pathc > 0) {
            std::string path = g.gl_pathv[0];
            globfree(&g);
            return path;
        }
        globfree(&g);
    }
    return {};
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    if (what.empty()) return text;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// ---------------------------------------------------------------------------
// Values

int Utf16Units(const std::string& utf8) {
    int n = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++n;       // one per code point
        if ((c & 0xF8) == 0xF0) ++n;       // and a surrogate pair beyond the BMP
    }
    return n;
}

FieldType ClassOf(SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT scale, bool autoInc,
                  const std::string& typeName) {
    const std::string name = AsciiLower(typeName);
    if (name.find("identity") != std::string::npos) return FieldType::AutoInc;   // "int identity"
    if (name == "image" || name == "blob" || name == "longblob" || name == "varbinary")
        return FieldType::Blob;
    if (name == "text" || name == "ntext" || name == "memo" || name == "longtext")
        return FieldType::Memo;
    switch (sqlType) {
    case SQL_BIT:
        return FieldType::Boolean;
    case SQL_TINYINT:
    case SQL_SMALLINT:
        return autoInc ? FieldType::AutoInc : FieldType::SmallInt;
    case SQL_INTEGER:
    case SQL_BIGINT:
        return autoInc ? FieldType::AutoInc : FieldType::Integer;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        if (autoInc && scale == 0) return FieldType::AutoInc;
        return FieldType::Float;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return FieldType::Float;
    case SQL_DATETIME:
    case SQL_TIME:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case -154:   // SQL Server time
    case -155:   // SQL Server datetimeoffset
        return FieldType::DateTime;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        return FieldType::Memo;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        return size == 0 || size > 8000 ? FieldType::Memo : FieldType::String;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return FieldType::Blob;
    default:
        return FieldType::Other;
    }
}

bool IsTimeOnly(SQLSMALLINT sqlType) {
    return sqlType == SQL_TYPE_TIME || sqlType == SQL_TIME || sqlType == -154;
}

// Values bound to the markers of one statement; they must outlive its execution.
struct ParamBuffer {
    std::string bytes;
    std::int64_t integer = 0;
    double real = 0;
    unsigned char bit = 0;
    SQL_TIMESTAMP_STRUCT stamp{};
    SQL_DATE_STRUCT date{};
    SQLLEN indicator = 0;
};

// What SQL Server's catalogue says of a table's columns, in column order:
// name, declared type, collation, the collation's code page, the code page
// of the database's own collation (in which the driver sends 8-bit text);
// then whether the server may change a value posted to the column (1: an
// identity, computed or defaulted column, one of a type whose stored value is
// not known here such as DECIMAL, REAL, TIME or DATETIME2, or fixed or 8-bit
// text that drops trailing blanks with ANSI_PADDING off), and the number of
// the table's triggers, plus 1 when it is not a user table; last the
// column's size in bytes (-1 for the MAX types).
const char* const kColumnDeclarations =
    "SELECT c.name, CAST(TYPE_NAME(c.system_type_id) AS NVARCHAR(128)), "
    "CAST(c.collation_name AS NVARCHAR(128)), "
    "CAST(COLLATIONPROPERTY(c.collation_name, 'CodePage') AS INT), "
    "CAST(COLLATIONPROPERTY(CAST(DATABASEPROPERTYEX(DB_NAME(), 'Collation') AS NVARCHAR(128)), 'CodePage') AS INT), "
    "CAST(CASE WHEN c.is_identity = 1 OR c.is_computed = 1 OR c.default_object_id <> 0 OR c.is_rowguidcol = 1 "
    "OR (c.is_ansi_padded = 0 AND TYPE_NAME(c.system_type_id) IN ('char', 'varchar', 'binary', 'varbinary')) "
    "OR TYPE_NAME(c.system_type_id) NOT IN ('tinyint', 'smallint', 'int', 'bigint', 'bit', 'float', 'char', "
    "'varchar', 'nchar', 'nvarchar', 'text', 'ntext', 'varbinary', 'image', 'datetime', 'smalldatetime') "
    "THEN 1 ELSE 0 END AS INT), "
    "CAST((SELECT COUNT(*) FROM sys.triggers t WHERE t.parent_id = c.object_id) "
    "+ CASE WHEN OBJECTPROPERTY(c.object_id, 'IsUserTable') = 1 THEN 0 ELSE 1 END AS INT), "
    "CAST(c.max_length AS INT) "
    "FROM sys.columns c WHERE c.object_id = OBJECT_ID(?) ORDER BY c.column_id";

bool IsEightBitText(const std::string& typeName) {
    return typeName == "char" || typeName == "varchar" || typeName == "text";
}

// The class of a column as the catalogue declares it, where a result would
// give the same: whole numbers, text, long text and binaries (`bytes` is
// the declared size, -1 for MAX, 0 when not known); Other for the rest.
FieldType DeclaredClass(const std::string& typeName, long long bytes) {
    if (typeName == "tinyint" || typeName == "smallint") return FieldType::SmallInt;
    if (typeName == "int" || typeName == "bigint") return FieldType::Integer;
    if (typeName == "text" || typeName == "ntext") return FieldType::Memo;
    if (typeName == "image" || typeName == "varbinary" || typeName == "binary") return FieldType::Blob;
    if (typeName == "char" || typeName == "varchar" || typeName == "nchar" || typeName == "nvarchar")
        return bytes == -1 ? FieldType::Memo : FieldType::String;
    return FieldType::Other;
}

// SQL Server compares text without regard to trailing blanks, and without
// regard to case under its default collations; the table's declaration may
// say otherwise (DescribeColumns).
void CompareTextAsServer(ColumnInfo& column) {
    const bool text = column.type == FieldType::String || column.type == FieldType::Memo;
    column.noCase = column.padIgnored = column.unicodeCase = text;
}

// A date/time as a DATETIME or SMALLDATETIME column stores it: rounded to
// the column's steps (1/300 s, or minutes) but never past the end of its day.
DateTime ServerDate(const DateTime& value, bool smallDateTime) {
    int y, mo, d, h, mi, s, ms;
    value.Split(y, mo, d, h, mi, s, ms);
    const long long msInDay = ((h * 60LL + mi) * 60 + s) * 1000 + ms;
    if (smallDateTime) {
        long long minutes = msInDay / 60000;
        if (msInDay % 60000 >= 29999) ++minutes;   // 29.999 s rounds up, as the server rounds
        minutes = std::min(minutes, 24LL * 60 - 1);
        return DateTime::FromParts(y, mo, d, static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
    }
    long long ticks = (msInDay * 3 + 5) / 10;   // 1/300 s, rounded
    ticks = std::min(ticks, 300LL * 86400 - 1);
    const long long shownMs = (ticks * 10 + 1) / 3;   // .000, .003, .007
    const long long seconds = shownMs / 1000;
    return DateTime::FromParts(y, mo, d, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                               static_cast<int>(seconds % 60), static_cast<int>(shownMs % 1000));
}

// The text of that value in the ISO 8601 form that SQL Server reads the same
// under every language and date format; its length is fixed by the type.
std::string ServerDateText(const DateTime& value, bool smallDateTime) {
    int y, mo, d, h, mi, s, ms;
    ServerDate(value, smallDateTime).Split(y, mo, d, h, mi, s, ms);
    char text[40];
    if (smallDateTime)
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00", y, mo, d, h, mi);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
    return text;
}

// The first keyword of a statement, upper case, past blanks, comments and "(".
std::string FirstKeyword(const std::string& sql) {
    size_t i = 0;
    while (i < sql.size()) {
        const unsigned char c = sql[i];
        if (c <= 32 || c == '(' || c == ';') {
            ++i;
        } else if (sql.compare(i, 2, "--") == 0) {
            i = sql.find('\n', i);
            if (i == std::string::npos) return {};
        } else if (sql.compare(i, 2, "/*") == 0) {
            i = sql.find("*/", i + 2);
            if (i == std::string::npos) return {};
            i += 2;
        } else {
            break;
        }
    }
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    return word;
}

// ---------------------------------------------------------------------------
// The backend

class OdbcBackend : public Backend {
public:
    OdbcBackend(EnvHandle env, DbcHandle dbc, std::string description, std::string secret, int commandTimeout)
        : env_(std::move(env)), dbc_(std::move(dbc)), description_(std::move(description)),
          secret_(std::move(secret)), commandTimeout_(commandTimeout) {
        char name[256] = {};
        SQLSMALLINT length = 0;
        if (SQL_SUCCEEDED(SQLGetInfo(dbc_.get(), SQL_DBMS_NAME, name, sizeof name, &length))) {
            const std::string dbms = AsciiLower(name);
            sqlServer_ = dbms.find("sql server") != std::string::npos;
            sqlite_ = dbms.find("sqlite") != std::string::npos;
        }
    }

    RowSet Select(const std::string& sql, const Params& params) override { return SelectFor(sql, params, {}); }

    RowSet SelectFor(const std::string& sql, const Params& params, const ParamColumns& columns) override {
        Statement stmt = NewStatement();
        const SQLSMALLINT count = RunForRows(stmt, sql, params, columns);
        if (count == 0) return {};
        return Fetch(stmt, sql, count);
    }

    std::unique_ptr<RowCursor> OpenCursor(const std::string& sql, const Params& params) override {
        Statement stmt = NewStatement();
        const SQLSMALLINT count = RunForRows(stmt, sql, params, {});
        // The values were sent with the statement; their buffers go now.
        SQLFreeStmt(stmt.get(), SQL_RESET_PARAMS);
        return std::make_unique<Cursor>(*this, std::move(stmt), sql, count);
    }

    // Counted by the server without sending the rows; -1 where the
    // statement cannot be counted so (columns of the same name).
    long long CountRows(const std::string& sql, const Params& params) override {
        if (!sqlServer_) return -1;
        std::string inner = TrimControls(sql);
        while (!inner.empty() && inner.back() == ';') inner = TrimControls(inner.substr(0, inner.size() - 1));
        // SQL Server takes no ORDER BY in a derived table, and needs none to count.
        const size_t order = SqlReader(inner).FindTopLevel("ORDER", "BY");
        if (order != std::string::npos) inner.erase(order);
        try {
            const RowSet counted = Select("SELECT COUNT_BIG(*) FROM (" + inner + "\n) AS counted", params);
            if (counted.rows.size() == 1 && counted.rows[0].size() == 1 &&
                counted.rows[0][0].kind() == Variant::Kind::Integer)
                return counted.rows[0][0].asInt();
        } catch (const Cancelled&) {
            throw;
        } catch (const DbError&) {
            // counted as the rows come
        }
        return -1;
    }

    long long Execute(const std::string& sql, const Params& params) override { return ExecuteFor(sql, params, {}); }

    long long ExecuteFor(const std::string& sql, const Params& params, const ParamColumns& columns) override {
        try {
            return ExecuteTranslated(sql, params, columns);
        } catch (const DbError&) {
            NoteEndedTransaction();
            throw;
        }
    }

    long long ExecuteTranslated(const std::string& sql, const Params& params, const ParamColumns& columns) {
        const std::vector<std::string> translated = Translate(sql);
        if (translated.size() == 1) return ExecuteOne(translated[0], params, columns);
        if (translated.empty()) return ExecuteOne(sql, params, columns);
        // One statement of the program's dialect that the engine runs as
        // several: all of them or none (the caller's transaction holds them
        // with the rest of its work).
        std::optional<Transaction> transaction;
        if (!inTransaction_) transaction.emplace(dbc_.get());
        long long rows = 0;
        for (const auto& statement : translated) rows += std::max(0LL, ExecuteOne(statement, params, columns));
        if (transaction) transaction->Commit();
        return rows;
    }

    // Runs one statement. With `readSql` (SQL Server, a change) that SELECT
    // runs after it in the same batch and its rows go to `stored`; `params`
    // and `columns` then hold the SELECT's after the change's own.
    long long ExecuteOne(const std::string& sql, const Params& params, const ParamColumns& columns,
                         const std::string& readSql = {}, RowSet* stored = nullptr) {
        const std::string keyword = FirstKeyword(sql);
        const bool insert = keyword == "INSERT";
        const bool change = keyword == "UPDATE" || keyword == "DELETE";
        if (keyword == "CREATE" || keyword == "ALTER" || keyword == "DROP") {
            declarations_.clear();
            keys_.clear();
        }
        std::string text = sql;
        // On SQL Server the identity and the count are read in the same batch:
        // a parameterised statement runs in a scope of its own, which a later
        // SCOPE_IDENTITY() would not see, and NOCOUNT may hide the count.
        if (sqlServer_ && insert)
            text += "\n;SELECT CAST(SCOPE_IDENTITY() AS BIGINT), CAST(@@ROWCOUNT AS BIGINT)";
        else if (sqlServer_ && change)
            text += "\n;SELECT CAST(@@ROWCOUNT AS BIGINT)";
        const bool reading = sqlServer_ && (insert || change) && stored && !readSql.empty();
        if (reading) text += "\n;" + readSql;
        if (insert) lastId_ = Variant();

        Statement stmt = NewStatement();
        std::vector<ParamBuffer> buffers;
        const SQLRETURN ran = Run(stmt, text, params, columns, buffers);
        SQLLEN rows = -1;
        if (ran != SQL_NO_DATA) SQLRowCount(stmt.get(), &rows);
        else rows = 0;

        if (sqlServer_ && (insert || change)) {
            // Every result of the batch in order: triggers may return result
            // sets and counts of their own, all before the batch's own last
            // results: the row that tells the statement's identity and
            // count, then the row read back.
            std::vector<RowSet> results;
            for (SQLRETURN r = SQL_SUCCESS; r != SQL_NO_DATA; r = SQLMoreResults(stmt.get())) {
                if (!SQL_SUCCEEDED(r) && odbc::FirstSqlState(SQL_HANDLE_STMT, stmt.get()) == "HY010")
                    break;   // the driver ended the batch with the change of no rows
                if (!SQL_SUCCEEDED(r)) Fail("statement refused: " + Shorten(sql), SQL_HANDLE_STMT, stmt.get());
                SQLSMALLINT count = 0;
                SQLNumResultCols(stmt.get(), &count);
                if (count > 0) results.push_back(Fetch(stmt, sql, count));
            }
            if (reading && results.size() >= 2) {
                *stored = std::move(results.back());
                results.pop_back();
            }
            if (!results.empty() && !results.back().rows.empty() &&
                results.back().columns.size() == (insert ? 2u : 1u)) {
                const auto& row = results.back().rows.front();
                if (insert) lastId_ = row[0];
                const Variant& n = row.back();
                if (n.kind() == Variant::Kind::Integer) rows = static_cast<SQLLEN>(n.asInt());
            }
        }
        return rows;
    }

    bool ChangeAndRead(const std::string& sql, const Params& params, const ParamColumns& columns,
                       const std::string& readSql, const Params& readParams, const ParamColumns& readColumns,
                       long long& changed, RowSet& stored) override {
        const std::string keyword = FirstKeyword(sql);
        if (!sqlServer_ || (keyword != "INSERT" && keyword != "UPDATE")) return false;
        Params all;
        all.reserve(params.size() + readParams.size());
        all.insert(all.end(), params.begin(), params.end());
        all.insert(all.end(), readParams.begin(), readParams.end());
        ParamColumns allColumns(columns);
        allColumns.resize(params.size(), nullptr);
        allColumns.insert(allColumns.end(), readColumns.begin(), readColumns.end());
        stored = RowSet();
        try {
            changed = ExecuteOne(sql, all, allColumns, readSql, &stored);
        } catch (const DbError&) {
            NoteEndedTransaction();
            throw;
        }
        return true;
    }

    std::string InsertedIdentity() const override { return sqlServer_ ? "SCOPE_IDENTITY()" : std::string(); }

    // A user table to which nothing on the server adds: no identity,
    // computed or defaulted column, no trigger, and only types whose stored
    // value AsStored knows.
    bool StoresAsGiven(const std::string& table) override {
        const RowSet* declared = Declarations(table);
        if (!declared || declared->rows.empty()) return false;
        return std::all_of(declared->rows.begin(), declared->rows.end(), [](const std::vector<Variant>& row) {
            return row.size() >= 7 && row[5].kind() == Variant::Kind::Integer && row[5].asInt() == 0 &&
                   row[6].kind() == Variant::Kind::Integer && row[6].asInt() == 0;
        });
    }

    void AsStored(const ColumnInfo& column, Variant& value) const override {
        if (!sqlServer_ || value.isNull()) return;
        const std::string& type = column.typeName;
        if (value.kind() == Variant::Kind::DateTime) {
            if (type == "datetime" || type == "smalldatetime") {
                value = ServerDate(value.asDateTime(), type == "smalldatetime");
            } else if (type == "date") {
                int y, mo, d, h, mi, s, ms;
                value.asDateTime().Split(y, mo, d, h, mi, s, ms);
                value = DateTime::FromParts(y, mo, d);
            }
        } else if (value.kind() == Variant::Kind::Text && (type == "char" || type == "nchar") && column.size > 0) {
            // Fixed-length text is filled out with blanks to the column's
            // size: characters, or bytes of the code page of a CHAR column.
            const std::string& text = value.asText();
            const long used = type == "char" && !column.codePage.empty() ? EncodedLength(text, column.codePage)
                                                                          : Utf16Units(text);
            if (used >= 0 && used < column.size) value = Variant(text + std::string(column.size - used, ' '));
        }
    }

    std::vector<std::string> TableNames() override {
        std::vector<std::string> names;
        for (const auto& t : Tables()) names.push_back(t.name);
        return names;
    }

    std::vector<std::string> IndexNames() override {
        std::vector<std::string> names;
        for (auto& index : Indexes()) names.push_back(std::move(index.name));
        return names;
    }

    std::vector<IndexInfo> Indexes() override {
        std::vector<IndexInfo> list;
        for (const auto& t : Tables()) {
            if (t.view) continue;
            Statement stmt = NewStatement();
            const SQLRETURN r = odbc::Statistics(stmt.get(), t.schema, t.name);
            if (!SQL_SUCCEEDED(r)) Fail("cannot list the indexes of " + t.name, SQL_HANDLE_STMT, stmt.get());
            std::set<std::string> seen;   // one row per column of an index
            for (const auto& row : Fetch(stmt, "index list", 0).rows) {
                if (row.size() < 6 || row[5].isNull()) continue;   // the table's own statistics
                std::string index = row[5].toString();
                if (seen.insert(index).second) list.push_back({std::move(index), t.name});
            }
        }
        return list;
    }

    // Read once per table and connection: a write cursor reopened for every
    // card or day would otherwise ask each time.
    std::vector<std::string> KeyColumns(const std::string& table) override {
        const std::string key = AsciiLower(table);
        const auto known = keys_.find(key);
        if (known != keys_.end()) return known->second;
        std::vector<std::string> columns = ReadKeyColumns(table);
        keys_.emplace(key, columns);
        return columns;
    }

    std::vector<std::string> ReadKeyColumns(const std::string& table) {
        Statement stmt = NewStatement();
        const SQLRETURN r = odbc::PrimaryKeys(stmt.get(), table);
        if (!SQL_SUCCEEDED(r)) Fail("cannot read the primary key of " + table, SQL_HANDLE_STMT, stmt.get());
        std::map<long long, std::string> bySequence;
        for (const auto& row : Fetch(stmt, "primary key", 0).rows) {
            if (row.size() < 5 || row[3].isNull()) continue;
            const long long seq = row[4].kind() == Variant::Kind::Integer
                                      ? row[4].asInt()
                                      : static_cast<long long>(bySequence.size() + 1);
            bySequence[seq] = row[3].toString();
        }
        std::vector<std::string> columns;
        for (auto& [seq, name] : bySequence) columns.push_back(std::move(name));
        return columns;
    }

    std::string RowIdColumn() const override { return sqlite_ ? "rowid" : std::string(); }

    // The catalogue's rows on a SQL Server table (kColumnDeclarations), read
    // once per table and connection; nullptr on other servers. Raises when
    // the catalogue cannot be read: a table's declaration decides how its
    // values are sent and whether a posted row is read back.
    const RowSet* Declarations(const std::string& table) {
        if (!sqlServer_) return nullptr;
        const std::string key = AsciiLower(table);
        auto found = declarations_.find(key);
        if (found == declarations_.end()) {
            RowSet declared;
            try {
                declared = Select(kColumnDeclarations, {{"", Variant(QuoteIdentifier(table))}});
            } catch (const Cancelled&) {
                throw;
            } catch (const DbError& e) {
                throw DbError(Reason(Fault::CatalogueUnread).Table(table).Cause(e.Why()));
            }
            found = declarations_.emplace(key, std::move(declared)).first;
        }
        return &found->second;
    }

    std::vector<ColumnInfo> DeclaredColumns(const std::string& table) override {
        std::vector<ColumnInfo> columns;
        const RowSet* declared = Declarations(table);
        if (!declared) return columns;
        for (const auto& row : declared->rows) {
            if (row.size() < 2) return {};
            ColumnInfo column;
            column.name = row[0].toString();
            column.typeName = AsciiLower(row[1].toString());
            const long long bytes = row.size() > 7 && row[7].kind() == Variant::Kind::Integer ? row[7].asInt() : 0;
            column.type = DeclaredClass(column.typeName, bytes);
            CompareTextAsServer(column);   // as a result describes text
            column.baseTable = table;
            column.baseColumn = column.name;
            columns.push_back(std::move(column));
        }
        return columns;
    }

    std::string SizeOf(const std::string& quotedColumn) const override {
        return sqlServer_ ? "DATALENGTH(" + quotedColumn + ")" : std::string();
    }

    void DescribeColumns(const std::string& table, std::vector<ColumnInfo>& columns) override {
        // Without a catalogue the columns keep the driver's description.
        const RowSet* declared = Declarations(table);
        if (!declared) return;
        for (const auto& row : declared->rows) {
            if (row.size() < 5) continue;
            const std::string name = AsciiLower(row[0].toString());
            const auto column = std::find_if(columns.begin(), columns.end(),
                                             [&](const ColumnInfo& c) { return AsciiLower(c.name) == name; });
            if (column == columns.end()) continue;
            column->typeName = AsciiLower(row[1].toString());
            // "_CI" folds case; "_CS", "_BIN" and "_BIN2" keep it. Blanks and
            // Unicode folding are as Fetch set them for every text column.
            const std::string collation = AsciiUpper(row[2].toString());
            if (!collation.empty()) column->noCase = collation.find("_CI") != std::string::npos;
            const long long codePage = row[3].kind() == Variant::Kind::Integer ? row[3].asInt() : 0;
            if (IsEightBitText(column->typeName) && codePage > 0)
                column->codePage = codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage);
            if (row[4].kind() == Variant::Kind::Integer)
                databaseCodePage_ = row[4].asInt() > 0 ? "CP" + std::to_string(row[4].asInt()) : std::string();
        }
    }

    Variant LastInsertId() override {
        if (sqlServer_) return lastId_;
        if (sqlite_) {
            const RowSet r = Select("SELECT last_insert_rowid()", {});
            if (!r.rows.empty() && !r.rows[0].empty()) return r.rows[0][0];
        }
        return Variant();
    }

    bool ReadOnly() const override { return false; }
    bool IsSqlServer() const override { return sqlServer_; }

    std::string QuoteIdentifier(const std::string& name) const override {
        if (!sqlServer_) return Backend::QuoteIdentifier(name);
        return "[" + Replace(name, "]", "]]") + "]";
    }

    // Every statement commits on its own (ODBC's auto-commit), but inside
    // the caller's transaction.
    void Commit() override {}

    // The caller's transaction, in statements of its own, as the engine
    // takes them (the driver keeps auto-commit on).
    void BeginTransaction() override {
        if (inTransaction_) throw DbError(Reason::Program(description_ + ": a transaction is open already"));
        ExecuteOne("BEGIN TRANSACTION", {}, {});
        inTransaction_ = true;
    }
    void CommitTransaction() override {
        if (!std::exchange(inTransaction_, false))
            throw DbError(Reason(Fault::TransactionRolledBack).Database(description_));
        try {
            ExecuteOne("COMMIT TRANSACTION", {}, {});
        } catch (const DbError&) {
            // Whatever the server kept of it goes: no later statement may join it.
            try {
                ExecuteOne(RollbackStatement(), {}, {});
            } catch (const DbError&) {
            }
            throw;
        }
    }
    void RollbackTransaction() override {
        if (!std::exchange(inTransaction_, false)) return;
        ExecuteOne(RollbackStatement(), {}, {});
    }
    bool InTransaction() const override { return inTransaction_; }

    std::string Describe() const override { return description_; }

    // Cancels the statement lent last, which is the one a waiting call runs.
    // The driver manager refuses a handle that has been freed meanwhile.
    void Interrupt() override {
        const SQLHANDLE h = latest_;
        if (h != SQL_NULL_HANDLE) SQLCancel(h);
    }

private:
    // Auto-commit off for the object's life; without Commit the work is rolled back.
    class Transaction {
    public:
        explicit Transaction(SQLHDBC dbc) : dbc_(dbc) {
            SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        }
        ~Transaction() {
            if (!done_) SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
            SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void Commit() {
            if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT)))
                throw DbError(Reason(Fault::ServerRefused).Detail("commit").Message(odbc::Diagnostics(SQL_HANDLE_DBC, dbc_)));
            done_ = true;
        }

    private:
        SQLHDBC dbc_;
        bool done_ = false;
    };

    std::string RollbackStatement() const {
        return sqlServer_ ? "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION" : "ROLLBACK TRANSACTION";
    }

    // A change that failed inside the caller's transaction may have ended
    // it on the server (a deadlock, XACT_ABORT, a severe error: all of it
    // rolled back): asked then, at the cost of one request per failed change.
    void NoteEndedTransaction() noexcept {
        if (!inTransaction_ || !sqlServer_) return;
        try {
            const RowSet count = Select("SELECT @@TRANCOUNT", {});
            inTransaction_ = !count.rows.empty() && !count.rows[0].empty() &&
                             count.rows[0][0].kind() == Variant::Kind::Integer && count.rows[0][0].asInt() > 0;
        } catch (...) {
            inTransaction_ = false;   // no answer: nothing of it can be relied on
        }
    }

    // SQLite behind ODBC takes the program's statements the way the SQLite
    // backend does; SQL Server runs them as they are.
    std::vector<std::string> Translate(const std::string& sql) const {
        if (!sqlite_) return {};
        return TranslateStatement(sql);
    }

    struct TableEntry {
        std::string schema;
        std::string name;
        bool view = false;
    };

    static std::string Shorten(const std::string& sql) {
        const std::string t = TrimControls(sql);
        return t.size() > 200 ? t.substr(0, 200) + "..." : t;
    }

    [[noreturn]] void Fail(const std::string& what, SQLSMALLINT type, SQLHANDLE handle) const {
        const bool timedOut = odbc::FirstSqlState(type, handle) == "HYT00";
        throw DbError(Reason(timedOut ? Fault::ServerNoAnswer : Fault::ServerRefused)
                          .Database(Scrub(description_))
                          .Detail(Scrub(what))
                          .Message(Scrub(odbc::Diagnostics(type, handle)))
                          .Limit(commandTimeout_));
    }

    std::string Scrub(const std::string& text) const { return Replace(text, secret_, "***"); }

    // A statement handle lent for one call. The connection keeps one handle
    // and lends it again, reset, rather than making and freeing one for each
    // statement of every row; a call made while it is lent gets one of its own.
    class Statement {
    public:
        Statement(OdbcBackend& backend, StmtHandle handle) : backend_(backend), handle_(std::move(handle)) {}
        ~Statement() { backend_.GiveBack(std::move(handle_)); }
        Statement(Statement&& other) noexcept : backend_(other.backend_), handle_(std::move(other.handle_)) {}
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        SQLHSTMT get() const { return handle_.get(); }

    private:
        OdbcBackend& backend_;
        StmtHandle handle_;
    };

    // The rows of one statement, fetched as they are asked for. Without
    // multiple active result sets (FreeTDS) no other statement can run on
    // the connection while rows of a result are pending: a statement made
    // meanwhile first has the cursor fetch and hold the rows left.
    class Cursor : public RowCursor {
    public:
        Cursor(OdbcBackend& owner, Statement stmt, std::string sql, SQLSMALLINT count)
            : owner_(owner), sql_(std::move(sql)) {
            if (count == 0) return;   // no rows
            owner_.DescribeResult(stmt, sql_, count, columns_, types_);
            stmt_.emplace(std::move(stmt));
            owner_.pending_ = this;
        }
        ~Cursor() override { Finish(); }
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;

        std::vector<ColumnInfo>& Columns() override { return columns_; }

        bool Fetch(std::vector<std::vector<Variant>>& rows, size_t max) override {
            size_t n = 0;
            for (; n < max && next_ < held_.size(); ++n) rows.push_back(std::move(held_[next_++]));
            if (next_ == held_.size() && next_ > 0) {
                std::vector<std::vector<Variant>>().swap(held_);
                next_ = 0;
            }
            if (n == 0 && failure_) {
                const Reason failure = *failure_;
                failure_.reset();
                throw DbError(failure);
            }
            if (!stmt_) return n > 0;
            owner_.latest_ = stmt_->get();
            try {
                for (std::vector<Variant> row; n < max; ++n) {
                    if (!owner_.FetchRow(*stmt_, sql_, columns_, types_, row)) {
                        Finish();
                        break;
                    }
                    rows.push_back(std::move(row));
                }
            } catch (...) {
                Finish();
                throw;
            }
            return n > 0;
        }

        // Fetches and holds the rows left, so that the connection is free; a
        // failure is raised by the fetch that would have read those rows.
        void HoldRest() {
            try {
                for (std::vector<Variant> row; stmt_ && owner_.FetchRow(*stmt_, sql_, columns_, types_, row);)
                    held_.push_back(std::move(row));
            } catch (const DbError& e) {
                failure_ = e.Why();
            }
            Finish();
        }

    private:
        void Finish() {
            stmt_.reset();
            if (owner_.pending_ == this) owner_.pending_ = nullptr;
        }

        OdbcBackend& owner_;
        std::string sql_;
        std::optional<Statement> stmt_;   // while rows are pending
        std::vector<ColumnInfo> columns_;
        std::vector<SQLSMALLINT> types_;
        std::vector<std::vector<Variant>> held_;   // rows fetched for another statement's sake
        size_t next_ = 0;
        std::optional<Reason> failure_;
    };

    Statement NewStatement() {
        if (pending_) pending_->HoldRest();
        StmtHandle handle = std::move(spare_);
        if (!handle) {
            SQLHANDLE h = SQL_NULL_HANDLE;
            if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_.get(), &h)))
                Fail("cannot prepare a statement", SQL_HANDLE_DBC, dbc_.get());
            handle = StmtHandle::Adopt(h);
            // A statement that waits longer than this for the server (a lock
            // held by another session, a lost network link) is cancelled and fails.
            SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(commandTimeout_)), 0);
        }
        latest_ = handle.get();
        return Statement(*this, std::move(handle));
    }

    // Keeps a handle whose call has ended for the next statement: its
    // results are discarded and its parameters (which point into the ended
    // call's buffers) and columns unbound. A handle that cannot be reset, or
    // a second one, is freed.
    void GiveBack(StmtHandle handle) {
        if (spare_ || !handle) return;
        const SQLHSTMT h = handle.get();
        if (SQL_SUCCEEDED(SQLFreeStmt(h, SQL_CLOSE)) && SQL_SUCCEEDED(SQLFreeStmt(h, SQL_RESET_PARAMS)) &&
            SQL_SUCCEEDED(SQLFreeStmt(h, SQL_UNBIND)))
            spare_ = std::move(handle);
    }

    std::vector<TableEntry> Tables() {
        Statement stmt = NewStatement();
        const SQLRETURN r = odbc::Tables(stmt.get(), "'TABLE','VIEW'");
        if (!SQL_SUCCEEDED(r)) Fail("cannot list the tables", SQL_HANDLE_STMT, stmt.get());
        std::vector<TableEntry> tables;
        for (const auto& row : Fetch(stmt, "table list", 0).rows) {
            if (row.size() < 4) continue;
            TableEntry t{row[1].toString(), row[2].toString(), false};
            const std::string type = AsciiLower(row[3].toString());
            const std::string schema = AsciiLower(t.schema);
            if (type != "table" && type != "view") continue;
            if (schema == "sys" || schema == "information_schema") continue;
            if (sqlite_ && AsciiLower(t.name).rfind("sqlite_", 0) == 0) continue;
            t.view = type == "view";
            tables.push_back(std::move(t));
        }
        return tables;
    }

    // Binds the values of the statement's markers and runs it. Returns the
    // driver's result (SQL_NO_DATA for a change of no rows); raises on failure.
    SQLRETURN Run(Statement& stmt, const std::string& sql, const Params& params, const ParamColumns& columns,
                  std::vector<ParamBuffer>& buffers) {
        // On SQL Server a NULL that meets a known column is a parameter of
        // that column's declaration, so that the text stays the same.
        const auto typedNull = [&](size_t entry) { return sqlServer_ && entry < columns.size() && columns[entry]; };
        const odbc::BoundStatement bound = odbc::BindParameters(sql, params, typedNull);
        buffers.resize(bound.values.size());
        for (size_t i = 0; i < bound.values.size(); ++i) {
            const size_t source = bound.sources[i];
            Bind(stmt, i, bound.values[i], buffers[i], source < columns.size() ? columns[source] : nullptr);
        }
        const SQLRETURN r = odbc::ExecDirect(stmt.get(), bound.sql);
        if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA)
            Fail("statement refused: " + Shorten(sql), SQL_HANDLE_STMT, stmt.get());
        return r;
    }

    // Runs a statement that returns rows and moves past the row counts
    // that come before them (statements ahead of a SELECT); the number of
    // columns of its rows, 0 when it gives none.
    SQLSMALLINT RunForRows(Statement& stmt, const std::string& sql, const Params& params,
                           const ParamColumns& columns) {
        std::vector<ParamBuffer> buffers;
        const std::vector<std::string> translated = Translate(sql);
        Run(stmt, translated.size() == 1 ? translated[0] : sql, params, columns, buffers);
        for (;;) {
            SQLSMALLINT count = 0;
            SQLNumResultCols(stmt.get(), &count);
            if (count > 0) return count;
            const SQLRETURN r = SQLMoreResults(stmt.get());
            if (r == SQL_NO_DATA) return 0;
            if (!SQL_SUCCEEDED(r)) Fail("statement refused: " + Shorten(sql), SQL_HANDLE_STMT, stmt.get());
        }
    }

    // The declared type's first word is `type`.
    static bool DeclaredAs(const std::string& declared, const char* type) {
        const size_t n = std::strlen(type);
        return declared.compare(0, n, type) == 0 && (declared.size() == n || declared[n] == ' ');
    }

    // A value of the column's class, standing in for a NULL when the
    // parameter's declaration is worked out.
    static Variant Placeholder(FieldType type) {
        switch (type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::AutoInc: return Variant(std::int64_t{0});
        case FieldType::Float: return Variant(0.0);
        case FieldType::Boolean: return Variant(false);
        case FieldType::DateTime: return Variant(DateTime::FromParts(1900, 1, 1));
        case FieldType::Blob: return Variant(Blob{});
        default: return Variant(std::string());
        }
    }

    // Binds one value; `column` is the column it meets, when known. On SQL
    // Server the value then goes as that column's type, and the driver's
    // declaration of the parameter (sp_executesql's "@P1 NVARCHAR(40),...")
    // follows the column, never the value: the server compiles one plan for
    // each declaration text, so a size taken from each value would give one
    // statement a plan per length. A parameter without a column has one
    // declaration for its kind of value.
    void Bind(Statement& stmt, size_t index, const Variant& given, ParamBuffer& b, const ColumnInfo* column) {
        const bool isNull = given.isNull();   // only where bound as a typed NULL
        Variant placeholder;
        const Variant& value = isNull && column ? (placeholder = Placeholder(column->type)) : given;
        SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR, digits = 0;
        static const std::string kUndeclared;
        const bool byColumn = sqlServer_ && column;
        const std::string& declared = byColumn ? column->typeName : kUndeclared;
        SQLULEN size = 0;
        SQLPOINTER data = nullptr;
        SQLLEN length = 0;
        switch (value.kind()) {
        case Variant::Kind::Integer:
            b.integer = value.asInt();
            cType = SQL_C_SBIGINT, sqlType = SQL_BIGINT, size = 19, data = &b.integer;
            // "int identity" is how the driver names an identity column.
            if (DeclaredAs(declared, "int")) sqlType = SQL_INTEGER, size = 10;
            else if (DeclaredAs(declared, "smallint")) sqlType = SQL_SMALLINT, size = 5;
            else if (DeclaredAs(declared, "tinyint")) sqlType = SQL_TINYINT, size = 3;
            b.indicator = sizeof b.integer;
            break;
        case Variant::Kind::Float:
            b.real = value.asFloat();
            cType = SQL_C_DOUBLE, sqlType = SQL_DOUBLE, size = 15, data = &b.real;
            b.indicator = sizeof b.real;
            break;
        case Variant::Kind::Bool:
            b.bit = value.asBool() ? 1 : 0;
            cType = SQL_C_BIT, sqlType = SQL_BIT, size = 1, data = &b.bit;
            b.indicator = sizeof b.bit;
            break;
        case Variant::Kind::DateTime: {
            // SQLite keeps dates as their ISO text; compare them in that form.
            // The driver sends every date/time as DATETIME2, which a DATETIME
            // column no longer equals from compatibility level 130: the text
            // of the column's own value (of a fixed length) is converted by
            // the server to the column's type instead.
            if (sqlite_ || declared == "datetime" || declared == "smalldatetime") {
                b.bytes = sqlite_ ? value.asDateTime().ToIso()
                                  : ServerDateText(value.asDateTime(), declared == "smalldatetime");
                size = b.bytes.size();
                data = b.bytes.data(), length = static_cast<SQLLEN>(b.bytes.size());
                b.indicator = length;
                break;
            }
            int y, mo, d, h, mi, s, ms;
            value.asDateTime().Split(y, mo, d, h, mi, s, ms);
            if (declared == "date") {
                b.date.year = static_cast<SQLSMALLINT>(y);
                b.date.month = static_cast<SQLUSMALLINT>(mo);
                b.date.day = static_cast<SQLUSMALLINT>(d);
                cType = SQL_C_TYPE_DATE, sqlType = SQL_TYPE_DATE, size = 10, data = &b.date;
                b.indicator = sizeof b.date;
                break;
            }
            b.stamp.year = static_cast<SQLSMALLINT>(y);
            b.stamp.month = static_cast<SQLUSMALLINT>(mo);
            b.stamp.day = static_cast<SQLUSMALLINT>(d);
            b.stamp.hour = static_cast<SQLUSMALLINT>(h);
            b.stamp.minute = static_cast<SQLUSMALLINT>(mi);
            b.stamp.second = static_cast<SQLUSMALLINT>(s);
            b.stamp.fraction = static_cast<SQLUINTEGER>(ms) * 1000000u;
            cType = SQL_C_TYPE_TIMESTAMP, sqlType = SQL_TYPE_TIMESTAMP, size = 23, digits = 3;
            data = &b.stamp;
            b.indicator = sizeof b.stamp;
            break;
        }
        case Variant::Kind::Blob:
            b.bytes = value.asBlob().bytes;
            cType = SQL_C_BINARY, sqlType = SQL_LONGVARBINARY;
            size = std::max<SQLULEN>(1, b.bytes.size());
            data = b.bytes.data(), length = static_cast<SQLLEN>(b.bytes.size());
            b.indicator = length;
            break;
        case Variant::Kind::Text:
        default: {
            b.bytes = value.kind() == Variant::Kind::Text ? value.asText() : value.toString();
            // SQL Server receives text as Unicode (the driver converts from the
            // client's UTF-8), so that it reaches any column without loss;
            // except for an 8-bit column in the code page that the driver
            // sends 8-bit text in: there the value goes as the column's own
            // type, so that the server can seek its index. Values that the
            // code page cannot hold never get here (the field refuses them).
            const bool eightBit = IsEightBitText(declared) && !databaseCodePage_.empty() &&
                                  column->codePage == databaseCodePage_;
            const bool wide = sqlServer_ && !eightBit;
            // The length as the declaration counts it, and the most that a
            // declaration other than MAX can hold.
            const SQLULEN count = eightBit ? b.bytes.size() : static_cast<SQLULEN>(Utf16Units(b.bytes));
            const SQLULEN most = wide ? 4000 : 8000;
            const bool textColumn =
                byColumn && (column->type == FieldType::String || column->type == FieldType::Memo);
            // The size declared: the column's (MAX for a long column, and for
            // a value longer than the column, which the driver would
            // otherwise cut short unseen: the server then refuses it); on SQL
            // Server without a column the most short text; else the value's.
            SQLULEN declaredSize = std::max<SQLULEN>(1, count);
            bool fits = count <= most;
            if (textColumn) {
                declaredSize = column->type == FieldType::String && column->size > 0 ? column->size : 0;
                fits = declaredSize > 0 && declaredSize <= most && count <= declaredSize;
            } else if (sqlServer_) {
                declaredSize = most;
            }
            size = fits ? declaredSize : std::max<SQLULEN>(1, count);
            sqlType = fits ? (wide ? SQL_WVARCHAR : SQL_VARCHAR) : (wide ? SQL_WLONGVARCHAR : SQL_LONGVARCHAR);
            data = b.bytes.data(), length = static_cast<SQLLEN>(b.bytes.size());
            b.indicator = length;
            break;
        }
        }
        if (isNull) b.indicator = SQL_NULL_DATA;
        const SQLRETURN r = SQLBindParameter(stmt.get(), static_cast<SQLUSMALLINT>(index + 1),
                                             SQL_PARAM_INPUT, cType, sqlType, size, digits, data,
                                             length, &b.indicator);
        if (!SQL_SUCCEEDED(r)) Fail("cannot bind a parameter", SQL_HANDLE_STMT, stmt.get());
    }

    // Reads a long value in pieces; false when it is NULL.
    bool GetLong(Statement& stmt, SQLUSMALLINT column, SQLSMALLINT cType, std::string& out,
                 const std::string& what) {
        out.clear();
        char buffer[8192];
        const size_t room = cType == SQL_C_CHAR ? sizeof buffer - 1 : sizeof buffer;
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN r = SQLGetData(stmt.get(), column, cType, buffer, sizeof buffer, &indicator);
            if (r == SQL_NO_DATA) return true;
            if (!SQL_SUCCEEDED(r)) Fail("cannot read " + what, SQL_HANDLE_STMT, stmt.get());
            if (indicator == SQL_NULL_DATA) return false;
            const bool more = indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) > room;
            out.append(buffer, more ? room : static_cast<size_t>(indicator));
            if (!more || r == SQL_SUCCESS) return true;
        }
    }

    // Fetches every row of the current result. For a catalogue result
    // (count 0) all its columns are read as text or integers.
    RowSet Fetch(Statement& stmt, const std::string& sql, SQLSMALLINT count) {
        RowSet set;
        std::vector<SQLSMALLINT> sqlTypes;
        DescribeResult(stmt, sql, count, set.columns, sqlTypes);
        for (std::vector<Variant> row; FetchRow(stmt, sql, set.columns, sqlTypes, row);) set.rows.push_back(std::move(row));
        return set;
    }

    // The columns of the current result, and the SQL type of each.
    void DescribeResult(Statement& stmt, const std::string& sql, SQLSMALLINT count, std::vector<ColumnInfo>& columns,
                        std::vector<SQLSMALLINT>& sqlTypes) {
        if (count == 0) SQLNumResultCols(stmt.get(), &count);
        for (SQLUSMALLINT c = 1; c <= count; ++c) {
            std::string name;
            SQLSMALLINT type = 0, scale = 0, nullable = 0;
            SQLULEN size = 0;
            if (!SQL_SUCCEEDED(odbc::DescribeCol(stmt.get(), c, name, type, size, scale, nullable)))
                Fail("cannot describe the result of " + Shorten(sql), SQL_HANDLE_STMT, stmt.get());
            SQLLEN autoInc = SQL_FALSE;
            SQLColAttribute(stmt.get(), c, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoInc);
            std::string typeName, baseTable, baseColumn;
            odbc::ColAttributeText(stmt.get(), c, SQL_DESC_TYPE_NAME, typeName);
            odbc::ColAttributeText(stmt.get(), c, SQL_DESC_BASE_TABLE_NAME, baseTable);
            odbc::ColAttributeText(stmt.get(), c, SQL_DESC_BASE_COLUMN_NAME, baseColumn);
            ColumnInfo info;
            info.name = name;
            info.type = ClassOf(type, size, scale, autoInc == SQL_TRUE, typeName);
            if (info.type == FieldType::String) info.size = static_cast<int>(size);
            info.baseTable = baseTable;
            info.baseColumn = baseColumn;
            if (sqlServer_) {
                info.typeName = AsciiLower(typeName);
                CompareTextAsServer(info);
            }
            columns.push_back(std::move(info));
            sqlTypes.push_back(type);
        }
    }

    // The next row of the current result into `row`; false when none is left.
    bool FetchRow(Statement& stmt, const std::string& sql, const std::vector<ColumnInfo>& columns,
                  const std::vector<SQLSMALLINT>& sqlTypes, std::vector<Variant>& row) {
        const SQLRETURN r = SQLFetch(stmt.get());
        if (r == SQL_NO_DATA) return false;
        if (!SQL_SUCCEEDED(r)) Fail("cannot fetch the rows of " + Shorten(sql), SQL_HANDLE_STMT, stmt.get());
        row.clear();
        row.reserve(columns.size());
        for (SQLUSMALLINT c = 1; c <= columns.size(); ++c)
            row.push_back(Read(stmt, c, columns[c - 1], sqlTypes[c - 1]));
        return true;
    }

    Variant Read(Statement& stmt, SQLUSMALLINT c, const ColumnInfo& column, SQLSMALLINT sqlType) {
        const std::string what = "column " + column.name;
        SQLLEN indicator = 0;
        auto get = [&](SQLSMALLINT cType, void* target, SQLLEN size) {
            const SQLRETURN r = SQLGetData(stmt.get(), c, cType, target, size, &indicator);
            if (!SQL_SUCCEEDED(r)) Fail("cannot read " + what, SQL_HANDLE_STMT, stmt.get());
            return indicator != SQL_NULL_DATA;
        };
        switch (column.type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::AutoInc: {
            std::int64_t v = 0;
            return get(SQL_C_SBIGINT, &v, sizeof v) ? Variant(v) : Variant();
        }
        case FieldType::Float: {
            double v = 0;
            return get(SQL_C_DOUBLE, &v, sizeof v) ? Variant(v) : Variant();
        }
        case FieldType::Boolean: {
            unsigned char v = 0;
            return get(SQL_C_BIT, &v, sizeof v) ? Variant(v != 0) : Variant();
        }
        case FieldType::DateTime: {
            if (IsTimeOnly(sqlType)) {
                // As text, which keeps the fractions of a second that the
                // driver's time structure has no room for.
                std::string text;
                if (!GetLong(stmt, c, SQL_C_CHAR, text, what)) return Variant();
                DateTime t;
                if (!DateTime::Parse(text, t)) Fail("cannot read " + what + " as a time: " + text, SQL_HANDLE_STMT, stmt.get());
                return Variant(t);
            }
            SQL_TIMESTAMP_STRUCT t{};
            if (!get(SQL_C_TYPE_TIMESTAMP, &t, sizeof t)) return Variant();
            return Variant(DateTime::FromParts(t.year, t.month, t.day, t.hour, t.minute, t.second,
                                               static_cast<int>(t.fraction / 1000000u)));
        }
        case FieldType::Blob: {
            std::string bytes;
            if (!GetLong(stmt, c, SQL_C_BINARY, bytes, what)) return Variant();
            return Variant(Blob{std::move(bytes)});
        }
        default: {
            // Catalogue results report small integers (sequence numbers) as such.
            std::string text;
            if (!GetLong(stmt, c, SQL_C_CHAR, text, what)) return Variant();
            return Variant(std::move(text));
        }
        }
    }

    EnvHandle env_;
    DbcHandle dbc_;
    std::string description_;
    std::string secret_;       // the password, kept only to keep it out of messages
    int commandTimeout_;       // seconds; 0: no limit
    bool sqlServer_ = false;
    bool sqlite_ = false;
    bool inTransaction_ = false;   // the caller's transaction is open on the server
    Variant lastId_;
    std::atomic<SQLHANDLE> latest_{SQL_NULL_HANDLE};   // the statement lent last
    StmtHandle spare_;         // the statement handle kept for the next call; freed before the connection
    Cursor* pending_ = nullptr;   // the cursor whose rows are pending on the connection
    std::map<std::string, RowSet> declarations_;   // lower-case table -> its column declarations
    std::map<std::string, std::vector<std::string>> keys_;   // lower-case table -> its primary-key columns
    std::string databaseCodePage_;   // of the database's collation, as "CP1252"; "" while unknown
};

// SQL Server's error of a login it refused (user name or password).
constexpr SQLINTEGER kLoginFailed = 18456;

// Connects with one ODBC string; on failure the SQLSTATE and the diagnostic.
struct Attempt {
    EnvHandle env;
    DbcHandle dbc;
    bool ok = false;
    std::string state;
    std::string diagnostic;
    bool loginRefused = false;
};

Attempt Connect(const std::string& odbcString, int loginTimeout) {
    Attempt a;
    SQLHANDLE env = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        a.diagnostic = "cannot start the ODBC driver manager";
        return a;
    }
    a.env = EnvHandle::Adopt(env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHANDLE dbc = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        a.diagnostic = odbc::Diagnostics(SQL_HANDLE_ENV, env);
        return a;
    }
    a.dbc = DbcHandle(odbc::Handle<SQL_HANDLE_DBC>::Adopt(dbc));
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(loginTimeout)), 0);
    const SQLRETURN r = odbc::DriverConnect(dbc, odbcString);
    if (!SQL_SUCCEEDED(r)) {
        a.state = odbc::FirstSqlState(SQL_HANDLE_DBC, dbc);
        a.diagnostic = odbc::Diagnostics(SQL_HANDLE_DBC, dbc);
        a.loginRefused = odbc::HasServerError(SQL_HANDLE_DBC, dbc, kLoginFailed);
        return a;
    }
    a.dbc.SetConnected();
    a.ok = true;
    return a;
}

std::string PasswordOf(const std::string& connectionString) {
    std::string password;
    for (const auto& pair : SplitPairs(connectionString))
        if (pair.key == "pwd" || pair.key == "password") password = Unquote(pair.value);
    return password;
}

}  // namespace

std::string MaskPasswords(const std::string& connectionString) {
    std::string out;
    bool first = true;
    for (const auto& pair : SplitPairs(connectionString)) {
        const bool secret = pair.key == "pwd" || pair.key == "password";
        out += (first ? "" : ";") + pair.written + "=" + (secret ? "***" : pair.value);
        first = false;
    }
    return out;
}

std::string SqlOledbToOdbc(const std::string& connectionString) {
    return BuildOdbcString(ParseSqlOledb(connectionString), "FreeTDS");
}

std::unique_ptr<Backend> OpenOdbcBackend(const std::string& connectionString) {
    const SqlServerSettings s = ParseSqlOledb(connectionString);
    std::string description = "SQL Server " + s.host + (s.port.empty() ? "" : "," + s.port);
    if (!s.database.empty()) description += ", database " + s.database;

    Attempt a = Connect(BuildOdbcString(s, "FreeTDS"), s.loginTimeout);
    if (!a.ok && a.state == "IM002") {
        // The driver name is not registered: load the FreeTDS library directly.
        const std::string library = FreeTdsLibrary();
        if (!library.empty()) a = Connect(BuildOdbcString(s, library), s.loginTimeout);
    }
    if (!a.ok) {
        throw DbError(Reason(a.loginRefused ? Fault::LoginRefused : Fault::ConnectFailed)
                          .Database(Replace(description, s.password, "***"))
                          .Message(Replace(a.diagnostic, s.password, "***")));
    }
    return std::make_unique<OdbcBackend>(std::move(a.env), std::move(a.dbc), description, s.password,
                                         s.commandTimeout);
}

std::unique_ptr<Backend> OpenOdbcBackendRaw(const std::string& odbcConnectionString) {
    const std::string password = PasswordOf(odbcConnectionString);
    const std::string description = "ODBC " + MaskPasswords(odbcConnectionString);
    Attempt a = Connect(odbcConnectionString, 15);
    if (!a.ok)
        throw DbError(Reason(a.loginRefused ? Fault::LoginRefused : Fault::ConnectFailed)
                          .Database(Replace(description, password, "***"))
                          .Message(Replace(a.diagnostic, password, "***")));
    return std::make_unique<OdbcBackend>(std::move(a.env), std::move(a.dbc), description, password,
                                         SqlServerSettings{}.commandTimeout);
}

}  // namespace db
