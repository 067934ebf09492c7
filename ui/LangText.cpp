/*
 * Defines the language globals, starting in language 1, and reads one language-table row in the
 * current language.
 */
#include "ui/LangText.h"

int LangIndex = 1;
std::vector<std::array<std::string, 3>> LangText;
std::vector<std::string> TableNames;
std::vector<std::string> TableCaptions;
void InitLangText() {}
void FreeLangText() {}
const std::string& LangRow(int row) { return LangText.at(row).at(LangIndex); }
QString DecodeLang(const std::string& bytes, int) { return QString::fromLatin1(bytes.c_str()); }
