#include "app/Application.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

#include <sys/resource.h>

#include "ui/MessageBox.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmProcess.h"

const char* const ApplicationTitle = "VELK4C_DataBase To MARDON-4C_DataBase";

namespace {

// The high priority class; raising the priority is refused to a normal user,
// which is of no consequence.
constexpr int kHighPriorityNice = -10;

}  // namespace

void ShowCurrentException() {
    QString message;
    try {
        throw;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        // Not of our exception class: shown with an empty message.
    }
    std::fprintf(stderr, "%s: %s\n", ApplicationTitle, message.toUtf8().constData());
    if (QCoreApplication::instance() != nullptr && qobject_cast<QApplication*>(QCoreApplication::instance()))
        AppMessageBox(message, QString::fromUtf8(ApplicationTitle), MB_ICONSTOP);
}

bool RunGuarded(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool DeliverGuarded(const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

bool Application::notify(QObject* receiver, QEvent* event) {
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}

int WinMain(int& argc, char** argv) {
    try {
        Application application(argc, argv);
        RunGuarded([&] {
            (void)setpriority(PRIO_PROCESS, 0, kHighPriorityNice);
            QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
            TfrmMain window;
            frmMain = &window;
            window.show();
            QApplication::exec();
            // A progress window left standing by a failed run goes with the program.
            std::unique_ptr<TfrmProcess> leftOver(std::exchange(frmProcess, nullptr));
            frmMain = nullptr;
        });
    } catch (...) {
        // The application object itself could not be made: no box can show.
        std::fprintf(stderr, "%s: the application could not start\n", ApplicationTitle);
    }
    return 0;
}
