/*
 * Writes and reads OLE DB connection strings of "key=value;" pairs. OleDbValue quotes a value only
 * when it needs quotes. ParseOleDb scans the text one piece at a time: it skips blank pieces,
 * reads a quoted value with its doubled quotes, or takes an unquoted value up to the next ";".
 * OleDbLookup searches from the end, so when a key repeats, the last value wins.
 */
#include "db/access/ConnectionSyntax.h"

#include "db/access/Text.h"
#include "db/access/Variant.h"

namespace db {

namespace {

bool BlankAtAnEnd(const std::string& value) {
    // An empty value has no ends, so it counts as having no blank at an end.
    return !value.empty() && (IsControlOrBlank(value.front()) || IsControlOrBlank(value.back()));
}

// The value in quotes, each quote inside it doubled.
std::string Quoted(const std::string& value, char quote) {
    // Example: value a"b with quote " gives "a""b".
    std::string out(1, quote);
    for (char c : value) {
        out += c;
        if (c == quote) out += quote;
    }
    return out + quote;
}

}  // namespace

std::string OleDbValue(const std::string& value) {
    if (value.find_first_of(";\"'") == std::string::npos && !BlankAtAnEnd(value)) return value;
    // A value holding both kinds of quote takes double quotes, with each double quote inside
    // doubled.
    const bool useSingle = value.find('"') != std::string::npos && value.find('\'') == std::string::npos;
    return Quoted(value, useSingle ? '\'' : '"');
}

std::vector<ConnectionPair> ParseOleDb(const std::string& text) {
    std::vector<ConnectionPair> pairs;
    const size_t n = text.size();
    size_t pos = 0;
    while (pos < n) {
        const size_t semicolon = text.find(';', pos);
        const size_t eq = text.find('=', pos);
        // A "=" that only appears after the next ";" belongs to a later piece, so this piece has
        // none.
        if (eq == std::string::npos || (semicolon != std::string::npos && semicolon < eq)) {
            // Only blanks may stand between two ";" (or after the last one).
            const size_t end = semicolon == std::string::npos ? n : semicolon;
            // "a=1;;b=2" passes, while "a=1;x;b=2" raises.
            if (!TrimControls(text.substr(pos, end - pos)).empty())
                throw DbError(Reason(Fault::MalformedConnectionString).Detail("a part has no \"=\""));
            pos = end + 1;
            continue;
        }
        ConnectionPair pair;
        // An empty key (text "=x") is not refused.
        pair.key = AsciiLower(TrimControls(text.substr(pos, eq - pos)));
        size_t v = eq + 1;
        while (v < n && IsControlOrBlank(text[v])) ++v;
        // A quote opens a quoted value only as the first non-blank character after "=".
        if (v < n && (text[v] == '"' || text[v] == '\'')) {
            const char quote = text[v];
            size_t i = v + 1;
            for (;; ++i) {
                if (i >= n)
                    throw DbError(Reason(Fault::MalformedConnectionString)
                                      .Detail("the value of \"" + pair.key + "\" has no closing quote"));
                if (text[i] != quote) {
                    pair.value += text[i];
                } else if (i + 1 < n && text[i + 1] == quote) {
                    pair.value += quote;
                    ++i;
                } else {
                    break;
                }
            }
            // After the closing quote only blanks may come before ";" or the end of the text.
            ++i;
            while (i < n && IsControlOrBlank(text[i])) ++i;
            if (i < n && text[i] != ';')
                throw DbError(Reason(Fault::MalformedConnectionString)
                                  .Detail("text after the quoted value of \"" + pair.key + "\""));
            // At the end of the text pos becomes n+1, which ends the loop.
            pos = i + 1;
        } else {
            const size_t end = text.find(';', v);
            // Example: "a= 1 ;" gives the value "1", since the blanks are trimmed.
            pair.value = TrimControls(text.substr(v, end == std::string::npos ? std::string::npos : end - v));
            pos = end == std::string::npos ? n : end + 1;
        }
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

std::string OleDbLookup(const std::vector<ConnectionPair>& pairs, const std::string& key) {
    const std::string wanted = AsciiLower(key);
    // Matching keys from ParseOleDb relies on them being lower case already.
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
        if (it->key == wanted) return it->value;
    return {};
}

}  // namespace db
