// The progress window: a frameless, always-on-top window with a progress
// bar and Cancel, centred on the main window. It offers no close of its own.
#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;

class TfrmProcess : public QWidget {
    Q_OBJECT
public:
    explicit TfrmProcess(QWidget* owner = nullptr);

    QProgressBar* prbMain = nullptr;
    QPushButton* btnCancel = nullptr;
    bool bCancel = false;

    void FormCreate();
    void btnCancelClick();
    // Its own font, with Chinese in the face of the window's language.
    void ApplyLanguageFace();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The one progress window, or nullptr when none exists.
extern TfrmProcess* frmProcess;
