#include "ui/TfrmMain.h"

void TfrmMain::ConvertDepartmentData() {}
