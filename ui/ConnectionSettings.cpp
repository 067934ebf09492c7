// The settings of both databases: Access or SQL Server mode per side, the
// integrated-security rule and the browse buttons of the Access paths.
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

#include "ui/OpenDialog.h"
#include "ui/TfrmMain.h"

namespace {

// Marks an edit that is not in use.
const QColor kSkyBlue(166, 202, 240);

// The controls of one side, source or destination.
struct Side {
    QRadioButton* access;
    QRadioButton* sql;
    QLabel* lblAccessPath;
    QLineEdit* edAccessPath;
    QLabel* lblAccessPassword;
    QLineEdit* edAccessPassword;
    QPushButton* btnOpenAccess;
    QLabel* lblSQLIP;
    QLineEdit* edSQLIP;
    QCheckBox* chkWinSec;
    QLabel* lblSQLID;
    QLineEdit* edSQLID;
    QLabel* lblSQLPassword;
    QLineEdit* edSQLPassword;
    QLabel* lblSQLDatabase;
    QLineEdit* edSQLDatabase;
};

Side Source(TfrmMain& w) {
    return {w.rbutAccess01,   w.rbutMSQL01,      w.lblAccessPath01, w.edAccessPath01,
            w.lblAccessPassword01, w.edAccessPassword01, w.btnOpenAccess01, w.lblSQLIP01,
            w.edSQLIP01,      w.chkWinSec01,     w.lblSQLID01,      w.edSQLID01,
            w.lblSQLPassword01, w.edSQLPassword01, w.lblSQLDatabase01, w.edSQLDatabase01};
}

Side Destination(TfrmMain& w) {
    return {w.rbutAccess02,   w.rbutMSQL02,      w.lblAccessPath02, w.edAccessPath02,
            w.lblAccessPassword02, w.edAccessPassword02, w.btnOpenAccess02, w.lblSQLIP02,
            w.edSQLIP02,      w.chkWinSec02,     w.lblSQLID02,      w.edSQLID02,
            w.lblSQLPassword02, w.edSQLPassword02, w.lblSQLDatabase02, w.edSQLDatabase02};
}

void SetVisible(std::initializer_list<QWidget*> widgets, bool visible) {
    for (QWidget* widget : widgets)
        if (widget != nullptr) widget->setVisible(visible);
}

// In use: the system window colour and editable; not in use: sky blue and read-only.
void SetInUse(std::initializer_list<QLineEdit*> edits, bool inUse) {
    for (QLineEdit* edit : edits) {
        if (edit == nullptr) continue;
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Base,
                         inUse ? QApplication::palette(edit).color(QPalette::Base) : kSkyBlue);
        edit->setPalette(colours);
        edit->setReadOnly(!inUse);
    }
}

void SetChecked(QRadioButton* option, bool checked) {
    if (option != nullptr) option->setChecked(checked);
}

void AccessMode(const Side& s) {
    SetVisible({s.edAccessPath, s.edAccessPassword, s.lblAccessPath, s.lblAccessPassword,
                s.btnOpenAccess},
               true);
    SetVisible({s.lblSQLIP, s.lblSQLID, s.lblSQLPassword, s.lblSQLDatabase, s.edSQLIP,
                s.chkWinSec, s.edSQLID, s.edSQLPassword, s.edSQLDatabase},
               false);
    SetChecked(s.access, true);
    SetInUse({s.edAccessPath, s.edAccessPassword}, true);
    if (s.btnOpenAccess != nullptr) s.btnOpenAccess->setEnabled(true);
    SetChecked(s.sql, false);
    SetInUse({s.edSQLIP, s.edSQLID, s.edSQLPassword, s.edSQLDatabase}, false);
}

// SQL Server mode of one side: the Access rows hidden, the server rows shown
// and in use; the caller then applies the integrated-security rule of both sides.
void SqlServerMode(const Side& s) {
    SetVisible({s.edAccessPath, s.edAccessPassword, s.lblAccessPath, s.lblAccessPassword,
                s.btnOpenAccess},
               false);
    SetVisible({s.lblSQLIP, s.lblSQLID, s.lblSQLPassword, s.lblSQLDatabase, s.edSQLIP,
                s.chkWinSec, s.edSQLID, s.edSQLPassword, s.edSQLDatabase},
               true);
    SetChecked(s.access, false);
    SetInUse({s.edAccessPath, s.edAccessPassword}, false);
    if (s.btnOpenAccess != nullptr) s.btnOpenAccess->setEnabled(false);
    SetChecked(s.sql, true);
    SetInUse({s.edSQLIP, s.edSQLID, s.edSQLPassword, s.edSQLDatabase}, true);
}

// With integrated security the login is not used; without it the operator
// types the login next, so the focus goes to the user edit when it is shown.
void IntegratedSecurityRule(const Side& s) {
    if (s.chkWinSec == nullptr) return;
    if (s.chkWinSec->isChecked()) {
        SetInUse({s.edSQLID, s.edSQLPassword}, false);
        SetInUse({s.edSQLDatabase}, true);
    } else {
        SetInUse({s.edSQLID, s.edSQLPassword, s.edSQLDatabase}, true);
        if (s.edSQLID != nullptr && s.edSQLID->isVisibleTo(s.edSQLID->window()))
            s.edSQLID->setFocus(Qt::OtherFocusReason);
    }
}

// The folder part of a path: up to and including its last "\", "/" or ":".
std::string FolderPart(const std::string& path) {
    std::size_t last = path.find_last_of("\\/:");
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    QFileInfo info(QString::fromStdString(path));
    return info.exists() && !info.isDir();
}

// Starts the dialog at the current file, else at the default file, else at
// the root of drive C; a confirmed file becomes the path.
void Browse(OpenDialog* dialog, QLineEdit* path, const std::string& defaultFolder,
            const std::string& defaultFile, const std::string& fallbackFile) {
    if (dialog == nullptr || path == nullptr) return;
    std::string current = path->text().toStdString();   // untrimmed, as typed
    if (FileExists(current)) {
        dialog->InitialDir = FolderPart(current);
        dialog->FileName = current;
    } else if (FileExists(defaultFile)) {
        dialog->InitialDir = defaultFolder;
        dialog->FileName = defaultFile;
    } else {
        dialog->FileName = fallbackFile;
    }
    if (dialog->Execute()) path->setText(QString::fromStdString(dialog->FileName));
}

}  // namespace

void TfrmMain::rbutAccess01Click() { AccessMode(Source(*this)); }

void TfrmMain::rbutMSQL01Click() {
    SqlServerMode(Source(*this));
    IntegratedSecurityRule(Source(*this));
    IntegratedSecurityRule(Destination(*this));
}

void TfrmMain::rbutAccess02Click() { AccessMode(Destination(*this)); }

void TfrmMain::rbutMSQL02Click() {
    SqlServerMode(Destination(*this));
    IntegratedSecurityRule(Source(*this));
    IntegratedSecurityRule(Destination(*this));
}

void TfrmMain::chkWinSec01MouseUp() { IntegratedSecurityRule(Source(*this)); }

void TfrmMain::chkWinSec02MouseUp() { IntegratedSecurityRule(Destination(*this)); }

void TfrmMain::btnOpenAccess01Click() {
    Browse(opdAccess01.get(), edAccessPath01, "C:\\Program Files\\VELK4C-V3\\",
           "C:\\Program Files\\VELK4C-V3\\Lodex5.mdb", "C:\\Lodex5.mdb");
}

void TfrmMain::btnOpenAccess02Click() {
    Browse(opdAccess02.get(), edAccessPath02, "C:\\Program Files\\MARDON-4C\\",
           "C:\\Program Files\\MARDON-4C\\MARDON.mdb", "C:\\MARDON.mdb");
}
