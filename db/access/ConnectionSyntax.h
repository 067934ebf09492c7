// Writing and reading values of the OLE DB connection-string syntax
// ("Key=Value;..." with quoted values) that the program builds and opens.
#pragma once

#include <string>
#include <vector>

namespace db {

// A value as written into an OLE DB string. A value that holds no ";", no
// quote and no blank or control character at either end stands as it is;
// any other is enclosed in double quotes, or in single quotes when it holds a
// double quote but no single quote, the enclosing quote doubled inside.
std::string OleDbValue(const std::string& value);

struct ConnectionPair {
    std::string key;    // lower case (ASCII), without surrounding blanks
    std::string value;  // unquoted; an unquoted value without surrounding blanks
};

// The pairs of an OLE DB string, in order. Raises DbError on a piece without
// "=", an unclosed quote or text after a closing quote; the message never
// repeats a value, since values hold passwords.
std::vector<ConnectionPair> ParseOleDb(const std::string& text);

// The value of the last pair named key (any case); "" when there is none.
std::string OleDbLookup(const std::vector<ConnectionPair>& pairs, const std::string& key);

}  // namespace db
