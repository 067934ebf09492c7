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

const char* Utf8(PT id, int language) {
    const auto& row = kTexts.at(static_cast<std::size_t>(id));
    return row[language >= 0 && language <= 2 ? language : 0];
}

}  // namespace

QString ProgramText(PT id, int language) { return QString::fromUtf8(Utf8(id, language)); }

QString ProgramText(PT id) { return ProgramText(id, LangIndex); }

std::string FilledText(PT id, const std::vector<std::string>& values) {
    const std::string text = Utf8(id, LangIndex);
    std::string filled;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t n = i + 1 < text.size() ? static_cast<std::size_t>(text[i + 1] - '1') : values.size();
        if (text[i] == '%' && n < values.size()) {
            filled += values[n];
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

QString TableTitle(const std::string& tableName) {
    const QString name = QString::fromStdString(tableName);
    for (std::size_t i = 0; i < TableNames.size() && i < TableCaptions.size(); ++i) {
        if (TableNames[i].empty() || TableNames[i] != tableName) continue;
        const QString caption = DecodeLang(TableCaptions[i]);
        if (caption.isEmpty() || caption == name) return name;
        return caption + QStringLiteral(" (") + name + QLatin1Char(')');
    }
    return name;
}
