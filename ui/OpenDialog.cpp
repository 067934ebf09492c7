/*
 * Shows Qt's own open-file dialog for one existing file, or hands the whole request to a test hook
 * kept in a function-local static that every OpenDialog shares. Execute turns Filter into Qt's
 * filter form and starts in InitialDir. An absolute FileName whose folder exists then moves the
 * start folder and preselects its name. A confirmed choice is written back to FileName.
 */
#include "ui/OpenDialog.h"

#include <algorithm>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace {

OpenDialog::Hook& TestHook() {
    static OpenDialog::Hook hook;
    return hook;
}

// "Description|patterns|Description|patterns" into Qt's "Description (patterns);;...".
QString QtFilter(const std::string& filter) {
    // Parts are read in pairs, and an odd trailing part is dropped. "Access|*.mdb;*.accdb" becomes
    // "Access (*.mdb *.accdb)", while "Access File (*.mdb)|*.mdb" keeps its description as "Access
    // File (*.mdb)".
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed().replace(';', ' ');
        entries << (description.contains('(') ? description
                                              : description + " (" + patterns + ")");
    }
    return entries.join(";;");
}

// The name after the last "\", "/" or ":".
QString NamePart(const QString& path) {
    // With no separator, last stays -1 and the whole path comes back. "C:\data\a.mdb" gives
    // "a.mdb".
    int last = -1;
    for (QChar separator : {QChar('\\'), QChar('/'), QChar(':')})
        last = std::max(last, static_cast<int>(path.lastIndexOf(separator)));
    return path.mid(last + 1);
}

}  // namespace

bool OpenDialog::Execute() {
    if (TestHook()) return TestHook()(*this);

    QFileDialog dialog(parent_);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog, which speaks the window's language (ui/Language.cpp).
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!Filter.empty()) dialog.setNameFilter(QtFilter(Filter));

    // Folders that are not on this computer (such as the Windows defaults)
    // leave the dialog where it would start anyway.
    QString folder = QString::fromStdString(InitialDir);
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog.setDirectory(folder);
    QString file = QString::fromStdString(FileName);
    if (!file.isEmpty()) {
        QFileInfo info(file);
        // This runs after InitialDir, so such a file name overrides the start folder; any other
        // name only has its name part preselected.
        if (info.isAbsolute() && info.dir().exists()) {
            dialog.setDirectory(info.dir());
            dialog.selectFile(info.fileName());
        } else {
            dialog.selectFile(NamePart(file));
        }
    }

    // A cancel leaves FileName as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    FileName = QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString();
    return true;
}

// An empty hook brings back the real dialog.
void OpenDialog::SetHook(Hook hook) { TestHook() = std::move(hook); }
