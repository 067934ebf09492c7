#include "ui/OpenDialog.h"

bool OpenDialog::Execute() { return false; }
void OpenDialog::SetHook(Hook) {}
