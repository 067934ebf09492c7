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

// The font of a language as text: name (in the language's code page),
// character set, size in points, style bits (1 bold, 2 italic, 4 underline,
// 8 strike-out) and colour ("0x" and hexadecimal, blue-green-red).
struct FontRecord {
    std::string name;
    std::string charset;
    std::string size;
    std::string style;
    std::string color;
};
extern const std::array<FontRecord, 3> LangFonts;

// The parsed record: what a window's font takes from it.
struct ParsedFont {
    QString name;
    int charset = 0;
    int pointSize = 0;
    int style = 0;
    unsigned color = 0;
};
// Parses a record of `language`; raises std::invalid_argument on a malformed number.
ParsedFont ParseFontRecord(const FontRecord& record, int language);
class QFont;
// `font` with the record's name, size and style; a style above 15 leaves the
// style of `font` as it was.
QFont FontFromRecord(const ParsedFont& record, QFont font);
// The face the current language draws Chinese in: the name of its window
// font (細明體, 宋体), for which the installed Ming face of that script stands
// in; empty in English. A window drawing Chinese in it takes every character
// of a line from that one face.
QString LanguageFace();
