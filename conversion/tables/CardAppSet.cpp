#include "ui/TfrmMain.h"

void TfrmMain::ConvertCardAppSet() {}
