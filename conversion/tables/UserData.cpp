#include "ui/TfrmMain.h"

void TfrmMain::ConvertUserData() {}
