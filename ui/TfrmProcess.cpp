#include "ui/TfrmProcess.h"

TfrmProcess* frmProcess = nullptr;

TfrmProcess::TfrmProcess(QWidget* owner) : QWidget(owner) {}
void TfrmProcess::FormCreate() {}
void TfrmProcess::btnCancelClick() { bCancel = true; }
void TfrmProcess::closeEvent(QCloseEvent*) {}
void TfrmProcess::keyPressEvent(QKeyEvent*) {}
