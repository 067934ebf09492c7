/*
 * Rewrites a statement's text in one pass from left to right. SkipQuoted copies quoted runs and
 * comments unchanged, and each "?" or ":name" outside them is resolved to an entry of params. The
 * place lambda then writes either the word NULL or a "?" marker; for a marker it also appends the
 * value and its entry, so values and sources stay parallel to the markers in the output text.
 */
#include "db/odbc/OdbcParameters.h"
#include "db/access/Text.h"

#include <cctype>

namespace db::odbc {

namespace {

bool NameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Copies a quoted run or a comment that starts at i into out; returns the
// position after it, or i when none starts there.
size_t SkipQuoted(const std::string& sql, size_t i, std::string& out) {
    const char c = sql[i];
    // A close of 0 means no quoted run starts at i, so only the two comment forms remain to check.
    char close = 0;
    if (c == '\'' || c == '"') close = c;
    else if (c == '[') close = ']';
    if (close) {
        size_t j = i + 1;
        while (j < sql.size()) {
            if (sql[j] == close) {
                // A doubled closing character stays inside the run.
                if (j + 1 < sql.size() && sql[j + 1] == close) {
                    j += 2;
                    continue;
                }
                ++j;
                break;
            }
            ++j;
        }
        out.append(sql, i, j - i);
        return j;
    }
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
        // A line comment stops before its newline; the caller then copies the newline as an
        // ordinary character.
        size_t j = sql.find('\n', i);
        j = j == std::string::npos ? sql.size() : j;
        out.append(sql, i, j - i);
        return j;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
        size_t j = sql.find("*/", i + 2);
        j = j == std::string::npos ? sql.size() : j + 2;
        out.append(sql, i, j - i);
        return j;
    }
    return i;
}

}  // namespace

BoundStatement BindParameters(const std::string& sql, const Params& params,
                              const std::function<bool(size_t entry)>& typedNull) {
    BoundStatement bound;
    bound.sql.reserve(sql.size());
    size_t nextUnnamed = 0;

    // Takes an entry index; a NULL that is not typed becomes text and adds no value, so values may
    // be fewer than params.
    auto place = [&bound, &params, &typedNull](size_t entry) {
        const Variant& value = params[entry].second;
        if (value.isNull() && !(typedNull && typedNull(entry))) {
            bound.sql += "NULL";
        } else {
            bound.sql += '?';
            bound.values.push_back(value);
            bound.sources.push_back(entry);
        }
    };

    size_t i = 0;
    while (i < sql.size()) {
        const size_t after = SkipQuoted(sql, i, bound.sql);
        if (after != i) {
            i = after;
            continue;
        }
        const char c = sql[i];
        if (c == '?') {
            while (nextUnnamed < params.size() && !params[nextUnnamed].first.empty()) ++nextUnnamed;
            if (nextUnnamed >= params.size())
                throw DbError(Reason::Program("statement has more \"?\" markers than values: " + sql));
            place(nextUnnamed++);
            ++i;
            continue;
        }
        // A colon right after a name character or another colon is no parameter, so "t:x" and
        // "a::b" stay as text.
        const bool afterName = i > 0 && (NameChar(sql[i - 1]) || sql[i - 1] == ':');
        if (c == ':' && !afterName && i + 1 < sql.size() && NameStart(sql[i + 1])) {
            size_t j = i + 1;
            while (j < sql.size() && NameChar(sql[j])) ++j;
            const std::string name = AsciiLower(sql.substr(i + 1, j - i - 1));
            // params.size() marks "not found". The first entry whose name matches wins; "ID" in
            // the text matches a value given as ":id".
            size_t entry = params.size();
            for (size_t k = 0; k < params.size(); ++k) {
                const std::string given = AsciiLower(params[k].first);
                if (!given.empty() && (given == name || given == ":" + name)) {
                    entry = k;
                    break;
                }
            }
            if (entry == params.size())
                throw DbError(Reason::Program("no value for parameter :" + sql.substr(i + 1, j - i - 1)));
            place(entry);
            i = j;
            continue;
        }
        bound.sql += c;
        ++i;
    }
    return bound;
}

}  // namespace db::odbc
