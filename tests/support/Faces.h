// The faces that draw a text, as the font engine picks them character by
// character (a face that lacks a character hands it to a fallback face), by
// their names in lower case: a face found through a substitute is named so.
#pragma once

#include <set>
#include <string>

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>

inline std::set<std::string> FacesDrawing(const QString& text, const QFont& font) {
    std::set<std::string> faces;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) continue;
        QTextLayout layout(line, font);
        layout.beginLayout();
        while (layout.createLine().isValid()) {
        }
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) faces.insert(run.rawFont().familyName().toLower().toStdString());
    }
    return faces;
}
