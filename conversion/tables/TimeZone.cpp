#include "ui/TfrmMain.h"

void TfrmMain::ConvertTimeZone() {}
