#include "ui/TfrmMain.h"

void TfrmMain::ConvertHolderPhoto() {}
