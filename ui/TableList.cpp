#include "ui/TfrmMain.h"

void TfrmMain::RebuildTableList() {}
bool TfrmMain::dgdTableWindowProc(QEvent*) { return false; }
void TfrmMain::dgdTableTitleClick(int) {}
void TfrmMain::dgdTableDblClick() {}
void TfrmMain::dgdTableDrawColumnCell(QPainter*, const QRect&, int) {}
void TfrmMain::SetUpTableGrid() {}
void TfrmMain::ApplyTableListColumns() {}
