// The language table: 40 rows of three 8-bit texts (English, Big5, GB),
// the current language, and the table names and captions of the table list.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <QString>

// 0 English, 1 traditional Chinese (Big5, the start), 2 simplified Chinese (GB).
extern int LangIndex;
// Row n, column LangIndex: the text of row n in the current language.
extern std::vector<std::array<std::string, 3>> LangText;
// Entries 0 to 16: the destination table names and their captions.
extern std::vector<std::string> TableNames;
extern std::vector<std::string> TableCaptions;

void InitLangText();
void FreeLangText();

// Row `row` of the language table in the current language (bytes).
const std::string& LangRow(int row);
// Bytes of a language's code page (1252, 950, 936) decoded for display.
QString DecodeLang(const std::string& bytes, int language);
inline QString DecodeLang(const std::string& bytes) { return DecodeLang(bytes, LangIndex); }
