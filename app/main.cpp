#include <QApplication>

#include "ui/LangText.h"
#include "ui/TfrmMain.h"

int main(int argc, char** argv) {
    InitLangText();
    QApplication app(argc, argv);
    TfrmMain window;
    frmMain = &window;
    window.show();
    int rc = app.exec();
    frmMain = nullptr;
    FreeLangText();
    (void)rc;
    return 0;
}
