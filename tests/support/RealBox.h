// Runs `action` with the real message boxes and closes the first one it
// brings up, noting what the operator would see of it.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

struct SeenBox {
    bool shown = false;
    QSize size;                  // the frame's size
    bool buttonInReach = false;  // OK is visible and inside the box
    QString text;                // what the box itself shows
    QString details;             // what Show Details shows
    QFont textFont;              // the font the box's text is drawn in
    std::vector<std::pair<QString, QFont>> buttons;   // each button's text and font

    // Within a 1024 x 768 screen, and within this one when it is smaller.
    bool FitsASmallScreen() const {
        const QSize screen = QApplication::primaryScreen()->availableGeometry().size().boundedTo(QSize(1024, 768));
        return shown && size.width() <= screen.width() && size.height() <= screen.height();
    }
};

inline SeenBox AnswerRealBox(const std::function<void()>& action) {
    SeenBox seen;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        look.stop();
        seen.shown = true;
        seen.size = box->frameGeometry().size();
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        seen.buttonInReach = ok != nullptr && ok->isVisible() &&
                             box->rect().contains(QRect(ok->mapTo(box, QPoint(0, 0)), ok->size()));
        seen.text = box->text();
        seen.details = box->detailedText();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) seen.textFont = label->font();
        for (QAbstractButton* button : box->buttons()) seen.buttons.emplace_back(button->text(), button->font());
        box->close();
    });
    look.start();
    action();
    return seen;
}
