#include "ui/TfrmMain.h"

void TfrmMain::AlignDestinationSchema(db::Connection&, db::Connection&) {}
void TfrmMain::AlignTableSchema(const std::string&, db::Query&, db::Query&, db::Connection&) {}
