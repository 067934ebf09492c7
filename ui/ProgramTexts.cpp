/*
 * Looks up the program's texts and words table and row names in a language. The text list is
 * expanded into a table whose rows follow the enum PT, with three UTF-8 columns each. TableTitle
 * pairs a table's index in TableNames with the same row of the language table. RowName::In words a
 * row by its kind and fills a text's blanks with its values, each worded in the same language.
 */
#include "ui/ProgramTexts.h"

#include <array>
#include <cstddef>

#include "ui/LangText.h"

namespace {

const std::array<std::array<const char*, 3>, static_cast<std::size_t>(PT::Count)> kTexts = {{
#define V2M_PROGRAM_TEXT_ROW(name, english, traditional, simplified) {{english, traditional, simplified}},
    V2M_PROGRAM_TEXTS(V2M_PROGRAM_TEXT_ROW)
#undef V2M_PROGRAM_TEXT_ROW
}};

// 0 English, 1 traditional, 2 simplified Chinese; any other is English.
int Known(int language) { return language >= 0 && language <= 2 ? language : 0; }

// at() throws std::out_of_range for an id not below PT::Count.
const char* Utf8(PT id, int language) { return kTexts.at(static_cast<std::size_t>(id))[Known(language)]; }

// Row `row` of the language table in `language`, UTF-8.
QString LangRowIn(std::size_t row, int language) {
    return row < LangText.size() ? DecodeLang(LangText[row][Known(language)], Known(language)) : QString();
}

}  // namespace

QString ProgramText(PT id, int language) { return QString::fromUtf8(Utf8(id, language)); }

QString ProgramText(PT id) { return ProgramText(id, LangIndex); }

QString TableTitle(const std::string& tableName, int language) {
    const QString name = QString::fromStdString(tableName);
    // The list's captions are the language table's first rows.
    for (std::size_t i = 0; i < TableNames.size(); ++i) {
        if (TableNames[i].empty() || TableNames[i] != tableName) continue;
        const QString caption = LangRowIn(i, language);
        if (caption.isEmpty() || caption == name) return name;
        return caption + QStringLiteral(" (") + name + QLatin1Char(')');
    }
    return name;
}

QString TableTitle(const std::string& tableName) { return TableTitle(tableName, LangIndex); }

RowName RowName::Caption(int captionRow) {
    RowName name;
    name.kind_ = Kind::Caption;
    name.captionRow_ = captionRow;
    return name;
}

RowName RowName::Table(std::string table) {
    RowName name(std::move(table));
    name.kind_ = Kind::Table;
    return name;
}

std::string RowName::In(int language) const {
    switch (kind_) {
    case Kind::Text: return value_;
    case Kind::Caption:
        // A negative row gives an empty text in every language.
        return captionRow_ < 0 ? std::string() : LangRowIn(static_cast<std::size_t>(captionRow_), language).toStdString();
    case Kind::Table: return TableTitle(value_, language).toStdString();
    case Kind::Filled: break;
    }
    const std::string text = Utf8(text_, language);
    std::string filled;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // n is the blank's value index, so "%2" gives 1. A '%' at the end, or one before anything
        // but a digit that has a value, stays as written. The filled value is appended and is not
        // scanned again.
        const std::size_t n = i + 1 < text.size() ? static_cast<std::size_t>(text[i + 1] - '1') : values_.size();
        if (text[i] == '%' && n < values_.size()) {
            filled += values_[n].In(language);
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

QString RowName::Shown() const { return QString::fromStdString(In(LangIndex)); }
