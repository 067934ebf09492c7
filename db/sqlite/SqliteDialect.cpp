#include "db/sqlite/SqliteDialect.h"

#include <algorithm>
#include <cctype>

#include "db/access/SqlReader.h"
#include "db/access/Text.h"

namespace db {

namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && (std::isspace(static_cast<unsigned char>(s[e - 1])) || s[e - 1] == ';')) --e;
    return s.substr(b, e - b);
}

// Splits at the commas that are outside parentheses, quotes and brackets.
std::vector<std::string> SplitTopLevel(const std::string& s) {
    std::vector<std::string> items;
    std::string cur;
    int depth = 0;
    SqlReader::QuoteTracker quotes;
    for (char c : s) {
        if (quotes.Plain(c)) {
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                --depth;
            } else if (c == ',' && depth == 0) {
                items.push_back(cur);
                cur.clear();
                continue;
            }
        }
        cur += c;
    }
    if (!Trim(cur).empty() || !items.empty()) items.push_back(cur);
    return items;
}

// "Name INT identity[(1,1)] rest" -> column name and rest; false when not an identity column.
bool MatchIdentity(const std::string& item, std::string& column, std::string& rest) {
    SqlReader t(item);
    column = t.Name();
    if (column.empty()) return false;
    if (!t.Keyword("INT") && !t.Keyword("INTEGER")) return false;
    if (!t.Keyword("IDENTITY")) return false;
    t.Group();   // an optional (seed, increment)
    rest = t.Rest();
    return true;
}

// "PRIMARY KEY (a, b)" -> the column names, upper case; false for any other item.
bool MatchPrimaryKey(const std::string& item, std::vector<std::string>& columns) {
    SqlReader t(item);
    if (!t.Keyword("PRIMARY") || !t.Keyword("KEY")) return false;
    t.SkipBlanks();
    const size_t open = t.Pos();
    if (!t.Group() || !t.OnlyEndLeft()) return false;
    const std::string inside = item.substr(open + 1, t.Pos() - open - 2);
    columns.clear();
    for (auto& c : SplitTopLevel(inside)) columns.push_back(AsciiUpper(SqlReader::Unquote(Trim(c))));
    return true;
}

// Numbers an identity column that is not the table's row id: a row inserted
// without a value gets the next number.
std::string IdentityTrigger(const std::string& table, const std::string& column) {
    const std::string t = QuoteName(SqlReader::Unquote(table)), c = QuoteName(SqlReader::Unquote(column));
    return "CREATE TRIGGER " + QuoteName(SqlReader::Unquote(table) + "_" + SqlReader::Unquote(column) + "_identity") +
           " AFTER INSERT ON " + t + " WHEN NEW." + c + " IS NULL BEGIN UPDATE " + t + " SET " + c +
           " = (SELECT coalesce(max(" + c + "), 0) + 1 FROM " + t + ") WHERE rowid = NEW.rowid; END";
}

std::vector<std::string> TranslateCreate(const std::string& table, const std::string& body) {
    auto items = SplitTopLevel(body);
    // The table's key, when it is given as a separate PRIMARY KEY (cols) item.
    int pkItem = -1;
    std::vector<std::string> pkColumns;
    for (size_t i = 0; i < items.size(); ++i) {
        std::vector<std::string> columns;
        if (MatchPrimaryKey(items[i], columns)) {
            pkItem = static_cast<int>(i);
            pkColumns = columns;
        }
    }
    std::vector<std::string> triggers;
    bool changed = false;
    for (size_t i = 0; i < items.size(); ++i) {
        std::string column, rest;
        if (!MatchIdentity(items[i], column, rest)) continue;
        changed = true;
        const bool isKey = pkColumns.size() == 1 && pkColumns[0] == AsciiUpper(SqlReader::Unquote(column));
        if (isKey && pkItem >= 0) {
            // The identity key becomes SQLite's own row id.
            items[i] = " " + column + " INTEGER PRIMARY KEY AUTOINCREMENT" + rest;
            items.erase(items.begin() + pkItem);
            if (static_cast<int>(i) > pkItem) --i;
            pkItem = -1;
        } else {
            items[i] = " " + column + " INT identity" + rest;
            triggers.push_back(IdentityTrigger(table, column));
        }
    }
    if (!changed) return {};
    std::string sql = "CREATE TABLE " + table + " (";
    for (size_t i = 0; i < items.size(); ++i) sql += (i ? "," : "") + items[i];
    sql += ")";
    std::vector<std::string> out{sql};
    out.insert(out.end(), triggers.begin(), triggers.end());
    return out;
}

std::vector<std::string> TranslateAlter(const std::string& table, std::string list) {
    SqlReader t(list);
    if (t.Keyword("COLUMN")) list = t.Rest();   // SQLite's own form
    std::vector<std::string> out;
    // SQLite gives the rows already there a new column's default; Jet and
    // SQL Server leave them NULL and give the default to new rows only.
    std::string nulls;
    for (auto& item : SplitTopLevel(list)) {
        std::string column, rest;
        if (MatchIdentity(item, column, rest)) {
            out.push_back("ALTER TABLE " + table + " ADD COLUMN " + column + " INT identity" + rest);
            // Rows already there are numbered as they stand.
            out.push_back("UPDATE " + table + " SET " + column + " = rowid");
            out.push_back(IdentityTrigger(table, column));
        } else {
            out.push_back("ALTER TABLE " + table + " ADD COLUMN " + Trim(item));
            SqlReader definition(item);
            const std::string name = definition.Name();
            if (!name.empty() && definition.ContainsWord("DEFAULT") && !definition.ContainsWord("NOT"))
                nulls += (nulls.empty() ? "" : ", ") + name + " = NULL";
        }
    }
    if (!nulls.empty()) out.push_back("UPDATE " + table + " SET " + nulls);
    return out;
}

// The end of the clause that starts at `from`: the first WHERE, GROUP,
// ORDER, HAVING or LIMIT outside quotes and parentheses, or the end.
// `joinsAfter` tells whether another join or a compound follows in it.
size_t ClauseEnd(const std::string& sql, size_t from, bool& joinsAfter) {
    joinsAfter = false;
    int depth = 0;
    SqlReader::QuoteTracker quotes;
    for (size_t p = from; p < sql.size(); ++p) {
        const char c = sql[p];
        if (!quotes.Plain(c)) continue;
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) joinsAfter = true;
        if (depth != 0 || (p > 0 && SqlReader::IsNameChar(sql[p - 1])) || !SqlReader::IsNameChar(c)) continue;
        SqlReader word(sql, p);
        if (word.Keyword("WHERE") || word.Keyword("GROUP") || word.Keyword("ORDER") || word.Keyword("HAVING") ||
            word.Keyword("LIMIT"))
            return p;
        if (word.Keyword("JOIN") || word.Keyword("UNION") || word.Keyword("EXCEPT") || word.Keyword("INTERSECT") ||
            word.Keyword("USING"))
            joinsAfter = true;
    }
    return sql.size();
}

// A table of a FROM clause with its optional alias, as written, from `pos`;
// the position after it, or npos when no table stands there.
size_t TableWithAlias(const std::string& sql, size_t pos, std::string& written) {
    SqlReader t(sql, pos);
    t.SkipBlanks();
    const size_t begin = t.Pos();
    if (t.Name().empty()) return std::string::npos;
    size_t end = t.Pos();
    SqlReader next(sql, end);
    const bool as = next.Keyword("AS");
    if (!next.Keyword("RIGHT") && !next.Keyword("LEFT") && !next.Keyword("ON") && !next.Keyword("OUTER") &&
        !next.Keyword("JOIN")) {
        SqlReader alias(sql, end);
        if (as) alias.Keyword("AS");
        if (!alias.Name().empty()) end = alias.Pos();
    }
    written = sql.substr(begin, end - begin);
    return end;
}

// "SELECT list FROM A RIGHT JOIN B ON cond ..." as "SELECT list FROM B LEFT
// JOIN A ON cond ...": the same rows, but SQLite plans the RIGHT JOIN with A
// as the outer loop and scans B for each row of A, where the LEFT JOIN looks
// each row of B up in A's index. A bare "*" becomes "A.*, B.*" so that the
// columns keep their order. Only a single join of two tables is rewritten;
// "" for any other statement.
std::string RightJoinAsLeftJoin(const std::string& sql) {
    SqlReader t(sql);
    if (!t.Keyword("SELECT") || !SqlReader(sql, t.Pos()).ContainsWord("RIGHT")) return {};
    const size_t listBegin = t.Pos();
    const size_t from = SqlReader(sql, listBegin).FindTopLevel("FROM");
    if (from == std::string::npos) return {};
    std::string left, right;
    const size_t afterLeft = TableWithAlias(sql, from + 4, left);
    if (afterLeft == std::string::npos) return {};
    SqlReader join(sql, afterLeft);
    if (!join.Keyword("RIGHT")) return {};
    join.Keyword("OUTER");
    if (!join.Keyword("JOIN")) return {};
    const size_t afterRight = TableWithAlias(sql, join.Pos(), right);
    if (afterRight == std::string::npos) return {};
    SqlReader on(sql, afterRight);
    if (!on.Keyword("ON")) return {};
    const size_t condition = on.Pos();
    bool joinsAfter = false;
    const size_t end = ClauseEnd(sql, condition, joinsAfter);
    if (joinsAfter || Trim(sql.substr(condition, end - condition)).empty()) return {};

    std::string list = sql.substr(listBegin, from - listBegin);
    if (Trim(list) == "*") {
        auto nameOf = [](const std::string& table) {
            SqlReader r(table);
            const std::string name = r.Name();
            SqlReader a(table, r.Pos());
            a.Keyword("AS");
            const std::string alias = a.Name();
            return alias.empty() ? name : alias;
        };
        list = " " + nameOf(left) + ".*, " + nameOf(right) + ".* ";
    }
    return sql.substr(0, listBegin) + list + "FROM " + right + " LEFT JOIN " + left + " ON" +
           sql.substr(condition);
}

}  // namespace

std::string CountingForm(const std::string& sql) {
    SqlReader t(sql);
    if (!t.Keyword("SELECT") || t.Keyword("DISTINCT")) return {};
    const size_t listBegin = t.Pos();
    const size_t from = SqlReader(sql, listBegin).FindTopLevel("FROM");
    if (from == std::string::npos) return {};
    // A function in the list may make it an aggregate.
    if (sql.find('(', listBegin) < from) return {};
    const SqlReader rest(sql, from);
    for (const char* word : {"GROUP", "HAVING", "WINDOW", "UNION", "INTERSECT", "EXCEPT", "ORDER", "LIMIT",
                             "OFFSET"})
        if (rest.ContainsWord(word)) return {};
    // A comment to the end of the line would take the LIMIT with it.
    return "SELECT 1 " + sql.substr(from) + "\nLIMIT -1";
}

std::vector<std::string> TranslateStatement(const std::string& sql) {
    SqlReader t(sql);
    if (t.Keyword("SELECT")) {
        std::string rewritten = RightJoinAsLeftJoin(sql);
        if (rewritten.empty()) return {};
        return {std::move(rewritten)};
    }
    if (t.Keyword("TRUNCATE")) {
        if (!t.Keyword("TABLE")) return {};
        const std::string table = t.Name();
        if (table.empty() || !t.OnlyEndLeft()) return {};
        return {"DELETE FROM " + table};
    }
    if (t.Keyword("ALTER")) {
        if (!t.Keyword("TABLE")) return {};
        const std::string table = t.Name();
        if (table.empty() || !t.Keyword("ADD")) return {};
        return TranslateAlter(table, t.Rest());
    }
    if (t.Keyword("CREATE")) {
        if (!t.Keyword("TABLE")) return {};
        const std::string table = t.Name();
        if (table.empty()) return {};
        t.SkipBlanks();
        const size_t open = t.Pos();
        if (!t.Group() || !t.OnlyEndLeft()) return {};
        return TranslateCreate(table, sql.substr(open + 1, t.Pos() - open - 2));
    }
    return {};
}

FieldType ClassifyDeclaredType(const std::string& declared, int& size) {
    size = 0;
    const std::string t = AsciiUpper(Trim(declared));
    if (t.empty()) return FieldType::Other;
    if (t.find("IDENTITY") != std::string::npos) return FieldType::AutoInc;
    std::string base = t.substr(0, t.find_first_of(" (\t"));
    auto sizeInParens = [&t]() {
        const size_t open = t.find('(');
        if (open == std::string::npos) return 0;
        try {
            return std::max(0, std::stoi(t.substr(open + 1)));
        } catch (...) {
            return 0;
        }
    };
    if (base == "SMALLINT" || base == "TINYINT" || base == "INT2") return FieldType::SmallInt;
    if (base == "INT" || base == "INTEGER" || base == "INT4" || base == "LONG" || base == "BIGINT" ||
        base == "MEDIUMINT")
        return FieldType::Integer;
    if (base == "FLOAT" || base == "REAL" || base == "DOUBLE") return FieldType::Float;
    if (base == "DATETIME" || base == "DATE" || base == "TIMESTAMP" || base == "SMALLDATETIME" ||
        base == "DATETIME2")
        return FieldType::DateTime;
    if (base == "TEXT" || base == "MEMO" || base == "NTEXT" || base == "LONGTEXT" || base == "CLOB")
        return FieldType::Memo;
    if (base == "IMAGE" || base == "BLOB" || base == "LONGBINARY" || base == "VARBINARY")
        return FieldType::Blob;
    if (base == "BIT" || base == "BOOLEAN" || base == "BOOL" || base == "YESNO") return FieldType::Boolean;
    if (base == "VARCHAR" || base == "CHAR" || base == "NVARCHAR" || base == "NCHAR" ||
        base == "CHARACTER" || base == "NVARCHAR2" || base == "VARCHAR2") {
        size = sizeInParens();
        if (size == 0) size = 255;
        return FieldType::String;
    }
    return FieldType::Other;
}

}  // namespace db
