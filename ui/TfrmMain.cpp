#include "ui/TfrmMain.h"

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* owner) : QWidget(owner) {}
TfrmMain::~TfrmMain() = default;
void TfrmMain::FormCreate() {}
void TfrmMain::FormShow() {}
void TfrmMain::FormClose() {}
void TfrmMain::btnCloseClick() {}
void TfrmMain::Panel2Resize() {}
void TfrmMain::pnlFuncResize() {}
void TfrmMain::SetStatusText(const std::string&) {}
QString TfrmMain::StatusText() const { return {}; }
void TfrmMain::showEvent(QShowEvent*) {}
void TfrmMain::closeEvent(QCloseEvent*) {}
bool TfrmMain::eventFilter(QObject*, QEvent*) { return false; }
