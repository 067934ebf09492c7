// How a database server compares and stores text: case folding over all of
// Unicode, and the test whether an 8-bit code page can hold a text.
#pragma once

#include <cstddef>
#include <string>

namespace db {

// One code point of UTF-8 at `i`, moving `i` past it; -1 (and `i` past one
// byte) where the bytes are no valid sequence: a broken or overlong sequence,
// a surrogate, a value beyond U+10FFFF.
long DecodeUtf8(const std::string& utf8, std::size_t& i);

// Appends the UTF-8 form of the code point `c`.
void AppendUtf8(std::string& out, char32_t c);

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
