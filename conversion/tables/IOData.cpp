#include "ui/TfrmMain.h"

void TfrmMain::ConvertIOData() {}
