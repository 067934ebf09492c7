#include "ui/TfrmMain.h"

void TfrmMain::ConvertKV480Operator() {}
