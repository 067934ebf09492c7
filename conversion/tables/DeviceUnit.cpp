#include "ui/TfrmMain.h"

void TfrmMain::ConvertDeviceUnit() {}
