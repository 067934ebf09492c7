#include "ui/TfrmProcess.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include "ui/LangText.h"
#include "ui/TfrmMain.h"

TfrmProcess* frmProcess = nullptr;

TfrmProcess::TfrmProcess(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("frmProcess");
    setWindowTitle("Data Process");   // never seen: the window has no caption bar
    setFixedSize(419, 79);
    ApplyLanguageFace();
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0, 255, 255));   // aqua
    setPalette(colours);
    setAutoFillBackground(true);
    // The run frees the window; it must never keep the program alive on its own.
    setAttribute(Qt::WA_QuitOnClose, false);

    prbMain = new QProgressBar(this);
    prbMain->setObjectName("prbMain");
    prbMain->setGeometry(19, 25, 380, 23);
    prbMain->setRange(0, 100);
    prbMain->setValue(0);
    prbMain->setTextVisible(false);

    btnCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Cancel",
                                this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(172, 51, 85, 25);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    FormCreate();
    bCancel = false;
    // Freed with its owner instead of by the run, it must not be left behind as frmProcess.
    connect(this, &QObject::destroyed, [self = this] {
        if (frmProcess == self) frmProcess = nullptr;
    });

    // Centred on the main window, or on the screen when there is none.
    QWidget* main = frmMain != nullptr ? static_cast<QWidget*>(frmMain)
                                       : (owner != nullptr ? owner->window() : nullptr);
    QRect area = main != nullptr ? main->frameGeometry() : QRect();
    if (!area.isValid() && screen() != nullptr) area = screen()->availableGeometry();
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));

    // The window belongs to the main window, as a dialog does: the window
    // system gives it no taskbar or window-switcher entry of its own.
    if (main != nullptr && main != this && main->windowHandle() != nullptr) {
        create();
        windowHandle()->setTransientParent(main->windowHandle());
    }

    show();
}

// No border, no caption bar and no close command: the window stays on top
// and goes away only when the run frees it.
void TfrmProcess::FormCreate() {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::CustomizeWindowHint);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
}

void TfrmProcess::btnCancelClick() { bCancel = true; }

void TfrmProcess::ApplyLanguageFace() {
    const QString name = QStringLiteral("MS Sans Serif");
    QFont font(name, 10);
    const QString face = LanguageFace();
    if (!face.isEmpty()) font.setFamilies({name, face});
    setFont(font);
}

// Close requests of the operator or the window manager (Alt+F4) are refused.
void TfrmProcess::closeEvent(QCloseEvent* event) { event->ignore(); }

// Escape presses Cancel, as on a dialog.
void TfrmProcess::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnCancel->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
