#include "ui/TfrmMain.h"

void TfrmMain::ConvertModuleUnit() {}
