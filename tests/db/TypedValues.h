// Values an operator may type into a connection setting (server, database,
// user, password, path), each holding something that a connection string's
// syntax reads specially. Shared by the connection-string, Access-file and
// SQL Server login tests.
#pragma once

#include <string>
#include <vector>

namespace typed {

struct Value {
    const char* what;
    std::string text;
    const char* oledb;   // as written into an OLE DB string; nullptr: not checked
};

// 128 characters mixing the syntax's special characters with accented and
// CJK letters; no blank at either end.
inline std::string Password128() {
    const char* pieces[] = {"p", ";", "'", "\"", "=", "}", "{", "\xc3\xa9", "\xe5\xaf\x86", " "};
    std::string text = "P";
    for (int i = 1; i < 127; ++i) text += pieces[i % 10];
    return text + "9";
}

inline const std::vector<Value>& Values() {
    static const std::vector<Value> values = {
        {"plain", "MARDON", "MARDON"},
        {"a semicolon that adds a login", "x;User ID=evil;Password=stolen", "\"x;User ID=evil;Password=stolen\""},
        {"a semicolon that names another server", "a;Data Source=10.9.9.9", "\"a;Data Source=10.9.9.9\""},
        {"an equals sign", "a=b", "a=b"},
        {"single quotes around it", "'quoted'", "\"'quoted'\""},
        {"double quotes", "say \"hi\"", "'say \"hi\"'"},
        {"both quotes and a semicolon", "it's \"x\";", "\"it's \"\"x\"\";\""},
        {"braces", "{br}a}ce{", "{br}a}ce{"},
        {"a blank inside", "My Db", "My Db"},
        {"blanks at the ends", "  two  ", "\"  two  \""},
        {"CJK", "\xe4\xb8\xad\xe6\x96\x87\xe8\xb3\x87\xe6\x96\x99\xe5\xba\xab", "\xe4\xb8\xad\xe6\x96\x87\xe8\xb3\x87\xe6\x96\x99\xe5\xba\xab"},
        {"a CJK character beyond the basic plane", "\xf0\xa0\x80\x80\xe5\xad\x97",
         "\xf0\xa0\x80\x80\xe5\xad\x97"},
        {"CJK and an accent", "\xe5\xaf\x86\xe7\xa2\xbc\xc3\xa9", "\xe5\xaf\x86\xe7\xa2\xbc\xc3\xa9"},
        {"ideographic blanks at the ends, which trimming keeps",
         "\xe3\x80\x80\xe5\x85\xa8\xe3\x80\x80", "\xe3\x80\x80\xe5\x85\xa8\xe3\x80\x80"},
        {"empty", "", ""},
        {"128 characters", Password128(), nullptr},
    };
    return values;
}

}  // namespace typed
