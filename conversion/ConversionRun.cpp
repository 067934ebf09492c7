#include "ui/TfrmMain.h"

void TfrmMain::btnExchangClick() {}
