// The converters' row lookups: find a row of an open dataset by one, two or
// three key fields given as text. A found row becomes current. Each lookup
// lets pending messages run, so that Cancel stays alive in long runs: the
// messages posted within the program on every lookup, a full pass of the event
// loop (window system, timers) at most once every few milliseconds, as a
// converter may look up millions of rows and an idle pass costs more than
// the lookup itself.
#include <exception>
#include <iostream>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "ui/MessageBox.h"
#include "ui/TfrmMain.h"

void LetMessagesRun() {
    constexpr qint64 kPassEveryMs = 2;
    static QElapsedTimer sincePass;
    if (sincePass.isValid() && sincePass.elapsed() < kPassEveryMs) {
        QCoreApplication::sendPostedEvents();
        return;
    }
    QCoreApplication::processEvents();
    sincePass.start();
}

namespace {

bool LocateKeys(db::DataSet& dataset, const std::string& keyFields,
                const std::vector<std::string>& values) {
    try {
        LetMessagesRun();
        if (!dataset.Active()) {
            AppMessageBox(QStringLiteral("Active=false"), QStringLiteral("Wrong Message"),
                          MB_OK | MB_ICONSTOP);
            return false;
        }
        if (dataset.IsEmpty()) return false;
        dataset.First();
        return dataset.Locate(keyFields, values);
    } catch (const std::exception& e) {
        std::cerr << "Lookup by " << keyFields << " failed: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "Lookup by " << keyFields << " failed\n";
    }
    return false;
}

}  // namespace

bool TfrmMain::Locate1(db::DataSet& dataset, std::string field, std::string value) {
    return LocateKeys(dataset, field, {value});
}

bool TfrmMain::Locate2(db::DataSet& dataset, std::string field1, std::string field2,
                       std::string value1, std::string value2) {
    return LocateKeys(dataset, field1 + ";" + field2, {value1, value2});
}

bool TfrmMain::Locate3(db::DataSet& dataset, std::string field1, std::string field2,
                       std::string field3, std::string value1, std::string value2,
                       std::string value3) {
    return LocateKeys(dataset, field1 + ";" + field2 + ";" + field3, {value1, value2, value3});
}
