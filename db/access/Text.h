// Small text helpers of the data-access layer, shared by its backends.
#pragma once

#include <string>

namespace db {

// The letter in lower case when it is one of A-Z; any other byte as it is.
inline char AsciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Letters A-Z / a-z only: names of tables, columns and keywords.
inline std::string AsciiLower(std::string text) {
    for (char& c : text) c = AsciiLowerChar(c);
    return text;
}

inline std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A byte of code 0 to 32: a blank or a control character.
inline bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Without its leading and trailing bytes of code 0 to 32 (blanks and control
// characters); bytes of multi-byte characters are never touched.
inline std::string TrimControls(std::string text) {
    std::string::size_type begin = 0;
    std::string::size_type end = text.size();
    while (begin < end && IsControlOrBlank(text[begin])) ++begin;
    while (end > begin && IsControlOrBlank(text[end - 1])) --end;
    // In place: a value read on every row is trimmed without a second copy.
    text.erase(end);
    text.erase(0, begin);
    return text;
}

// A name in double quotes, a quote inside it doubled.
inline std::string QuoteName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace db
