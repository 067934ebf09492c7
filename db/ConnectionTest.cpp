#include "ui/TfrmMain.h"

void TfrmMain::btnTestMSSQLClick() {}
