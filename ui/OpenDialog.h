// The browse dialog for an Access file: filter, initial folder, file name.
#pragma once

#include <functional>
#include <string>

class QWidget;

class OpenDialog {
public:
    explicit OpenDialog(QWidget* parent) : parent_(parent) {}

    std::string Filter;       // "Access File (*.mdb)|*.mdb"
    std::string InitialDir;
    std::string FileName;

    // Shows the dialog; true when the operator confirmed a file (then in FileName).
    bool Execute();

    // Tests replace the dialog; the hook sees the dialog as it would open.
    using Hook = std::function<bool(OpenDialog&)>;
    static void SetHook(Hook hook);

private:
    QWidget* parent_;
};
