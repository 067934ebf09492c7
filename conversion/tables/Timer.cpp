#include "ui/TfrmMain.h"

void TfrmMain::ConvertTimer() {}
