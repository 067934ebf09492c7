#include "ui/TfrmMain.h"

void TfrmMain::ConvertCardData() {}
