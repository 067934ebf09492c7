#include "ui/TfrmMain.h"

void TfrmMain::ConvertHolidayDataType() {}
