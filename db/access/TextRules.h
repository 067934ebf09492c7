// How a database server compares and stores text: case folding over all of
// Unicode, and the test whether an 8-bit code page can hold a text.
#pragma once

#include <string>

namespace db {

// The text with every letter in lower case (Unicode's simple case mapping:
// "É" becomes "é"); bytes that are not valid UTF-8 are kept as they are.
std::string FoldCase(const std::string& utf8);

// The text without its trailing blanks.
std::string WithoutTrailingBlanks(const std::string& text);

// The number of bytes the text takes in `codePage` (an iconv name such as
// "CP1252"); -1 when the code page cannot hold one of its characters. Raises
// DbError when the code page is unknown on this machine.
long EncodedLength(const std::string& utf8, const std::string& codePage);

}  // namespace db
