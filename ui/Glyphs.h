// The pictures of the main window, drawn here: the two language-name glyphs,
// the door of the close button, and the tick and cross of the table list.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// 34 x 16, the language's name in red on a transparent ground.
QPixmap LanguageGlyph(const QString& name);
// A door, 18 x 18, in colour for the enabled button and greyed for the disabled one.
QIcon DoorGlyph();
// The tick (21 x 24) and the cross (24 x 23) on a white ground; the bottom-left
// pixel is the ground, the colour that the grid leaves transparent.
QPixmap TickPicture();
QPixmap CrossPicture();
