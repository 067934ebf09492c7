#include "ui/MessageBox.h"

#include <vector>

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWindow>

#include "ui/LangText.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

namespace {

MessageBoxSink& Sink() {
    static MessageBoxSink sink;
    return sink;
}

// The application's visible windows that stay on top of the others (the
// progress window): a box must not hide under them. The flag is changed on
// the native window only, so the widgets keep their own flags and are never
// hidden and shown again.
class TopMostLowered {
public:
    TopMostLowered();
    ~TopMostLowered();
    TopMostLowered(const TopMostLowered&) = delete;
    TopMostLowered& operator=(const TopMostLowered&) = delete;

private:
    std::vector<QPointer<QWidget>> lowered_;
};

TopMostLowered::TopMostLowered() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || !(widget->windowFlags() & Qt::WindowStaysOnTopHint)) continue;
        QWindow* window = widget->windowHandle();
        if (window == nullptr) continue;
        window->setFlag(Qt::WindowStaysOnTopHint, false);
        lowered_.emplace_back(widget);
    }
}

TopMostLowered::~TopMostLowered() {
    for (const QPointer<QWidget>& widget : lowered_) {
        if (widget.isNull()) continue;
        if (QWindow* window = widget->windowHandle())
            window->setFlag(Qt::WindowStaysOnTopHint, true);
    }
}

// A box taller than the screen would put its button out of reach. A text of
// more lines than this (a long line counting as the lines it wraps to) shows
// its first lines and its last one; the whole text is under "Show Details...",
// which scrolls.
constexpr int kShownLines = 18;
constexpr int kCharactersPerLine = 60;

int ShownLines(const QString& line) { return 1 + static_cast<int>(line.size()) / kCharactersPerLine; }

// The part of `text` that the box itself shows; empty when it shows it all.
QString ShortenedText(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    int total = 0;
    for (const QString& line : lines) total += ShownLines(line);
    if (total <= kShownLines) return {};
    int room = kShownLines - 2 - ShownLines(lines.back());
    QStringList shown;
    for (const QString& line : lines) {
        room -= ShownLines(line);
        if (room < 0) break;
        shown << line;
    }
    shown << ProgramText(PT::WholeTextUnderDetails) << QString() << lines.back();
    return shown.join(QLatin1Char('\n'));
}

int ShowBox(const QString& text, const QString& title, int flags, QWidget* owner) {
    QMessageBox box(owner);
    box.setWindowTitle(title);
    // Chinese in the face of the window's language, the whole box in that one
    // face: a face of the other script lacks some characters, and each would
    // come from a fallback face of another weight. Qt's own buttons take it over.
    const QString face = LanguageFace();
    if (!face.isEmpty()) {
        QFont font = box.font();
        font.setFamilies({face});
        box.setFont(font);
    }
    const QString shortened = ShortenedText(text);
    if (shortened.isEmpty()) {
        box.setText(text);
    } else {
        box.setText(shortened);
        box.setDetailedText(text);
    }
    if (flags & MB_ICONSTOP)
        box.setIcon(QMessageBox::Critical);
    else if (flags & MB_ICONINFORMATION)
        box.setIcon(QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return 1;  // OK
}

}  // namespace

void SetMessageBoxSink(MessageBoxSink sink) { Sink() = std::move(sink); }

int AppMessageBox(const QString& text, const QString& title, int flags) {
    QPointer<QWidget> front = QApplication::activeWindow();
    if (front.isNull()) front = frmMain;

    int result;
    {
        TopMostLowered lowered;
        result = Sink() ? Sink()(text, title, flags) : ShowBox(text, title, flags, front);
    }

    // The application comes to the front again.
    if (!front.isNull() && front->isVisible() && QApplication::activeWindow() != front) {
        front->raise();
        front->activateWindow();
    }
    return result;
}
