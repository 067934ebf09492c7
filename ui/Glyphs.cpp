/*
 * Draws the main window's pictures at run time with QPainter rather than loading them. The tick
 * and the cross start from an opaque white ground whose bottom-left pixel their strokes never
 * reach, so the grid can take that pixel as its transparent colour. The language glyph and the
 * door start fully transparent instead. The door icon gets two pixmaps: a coloured one for the
 * Normal mode and a grey one for Disabled.
 */
#include "ui/Glyphs.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kGround(Qt::white);

QPixmap Blank(int width, int height, const QColor& ground) {
    QPixmap picture(width, height);
    picture.fill(ground);
    return picture;
}

// Every colour has a grey twin, so the two icon modes share the shapes and differ only in palette.
void DrawDoor(QPainter& p, bool greyed) {
    QColor frame = greyed ? QColor(128, 128, 128) : QColor(64, 32, 0);
    QColor leaf = greyed ? QColor(192, 192, 192) : QColor(176, 96, 32);
    QColor opening = greyed ? QColor(224, 224, 224) : QColor(0, 0, 0);
    QColor knob = greyed ? QColor(160, 160, 160) : QColor(255, 215, 0);
    // The frame with the dark opening, and the leaf swung half open.
    p.setPen(frame);
    p.setBrush(opening);
    p.drawRect(3, 1, 11, 15);
    QPolygon door;
    door << QPoint(4, 2) << QPoint(10, 4) << QPoint(10, 17) << QPoint(4, 16);
    p.setBrush(leaf);
    p.drawPolygon(door);
    p.setPen(Qt::NoPen);
    p.setBrush(knob);
    p.drawEllipse(QPoint(8, 10), 1, 1);
    // The floor.
    p.setPen(frame);
    p.drawLine(1, 17, 16, 17);
}

}  // namespace

QPixmap LanguageGlyph(const QString& name) {
    QPixmap picture(34, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    QFont font;
    // The families are tried in this order, so the name is drawn in the first one that is
    // installed.
    font.setFamilies({"AR PL UMing TW", "AR PL UMing CN", "AR PL SungtiL GB", "Noto Sans CJK TC",
                      "Noto Sans CJK SC"});
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(QColor(255, 0, 0));
    p.drawText(picture.rect(), Qt::AlignCenter, name);
    return picture;
}

QIcon DoorGlyph() {
    QIcon icon;
    for (bool greyed : {false, true}) {
        QPixmap picture(18, 18);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        // Antialiasing is off so the 18 x 18 pixel shapes keep hard edges.
        p.setRenderHint(QPainter::Antialiasing, false);
        DrawDoor(p, greyed);
        p.end();
        icon.addPixmap(picture, greyed ? QIcon::Disabled : QIcon::Normal);
    }
    return icon;
}

QPixmap TickPicture() {
    QPixmap picture = Blank(21, 24, kGround);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0, 128, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(3, 12);
    tick.lineTo(8, 18);
    tick.lineTo(18, 5);
    p.drawPath(tick);
    return picture;
}

QPixmap CrossPicture() {
    QPixmap picture = Blank(24, 23, kGround);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(255, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(6, 5, 18, 17);
    p.drawLine(18, 5, 6, 17);
    return picture;
}
