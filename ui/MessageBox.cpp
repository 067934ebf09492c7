#include "ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/TfrmProcess.h"

namespace {

MessageBoxSink& Sink() {
    static MessageBoxSink sink;
    return sink;
}

// The progress window stays on top of everything; a box must not hide under it.
void SetProcessTopMost(bool topMost) {
    if (frmProcess == nullptr || !frmProcess->isVisible()) return;
    frmProcess->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
    frmProcess->show();
}

}  // namespace

void SetMessageBoxSink(MessageBoxSink sink) { Sink() = std::move(sink); }

int AppMessageBox(const QString& text, const QString& title, int flags) {
    if (Sink()) return Sink()(text, title, flags);

    SetProcessTopMost(false);
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(text);
    if (flags & MB_ICONSTOP)
        box.setIcon(QMessageBox::Critical);
    else if (flags & MB_ICONINFORMATION)
        box.setIcon(QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    SetProcessTopMost(true);
    if (QWidget* main = QApplication::activeWindow()) {
        main->raise();
        main->activateWindow();
    }
    return 1;  // OK
}
