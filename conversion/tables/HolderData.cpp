#include "ui/TfrmMain.h"

void TfrmMain::ConvertHolderData() {}
