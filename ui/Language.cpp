#include "ui/TfrmMain.h"

void TfrmMain::ApplyLanguage(QWidget*) {}
void TfrmMain::btnEngClick() {}
void TfrmMain::btnBIG5Click() {}
void TfrmMain::btnGBClick() {}
