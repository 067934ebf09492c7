#include "ui/TfrmMain.h"

void TfrmMain::rbutAccess01Click() {}
void TfrmMain::rbutMSQL01Click() {}
void TfrmMain::rbutAccess02Click() {}
void TfrmMain::rbutMSQL02Click() {}
void TfrmMain::chkWinSec01MouseUp() {}
void TfrmMain::chkWinSec02MouseUp() {}
void TfrmMain::btnOpenAccess01Click() {}
void TfrmMain::btnOpenAccess02Click() {}
