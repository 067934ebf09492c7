#include "ui/TfrmMain.h"

bool TfrmMain::Locate1(db::DataSet&, std::string, std::string) { return false; }
bool TfrmMain::Locate2(db::DataSet&, std::string, std::string, std::string, std::string) { return false; }
bool TfrmMain::Locate3(db::DataSet&, std::string, std::string, std::string, std::string, std::string, std::string) { return false; }
