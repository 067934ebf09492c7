#include "ui/TfrmMain.h"

void TfrmMain::FixHolderDefaults() {}
