// The application object: start-up, the message loop, and the standard box
// for a failure that no handler caught.
#pragma once

#include <functional>

#include <QApplication>

extern const char* const ApplicationTitle;   // "VELK4C_DataBase To MARDON-4C_DataBase"

// Shows the exception being handled in the standard error box: the message of
// a std::exception (db::DbError among them), an empty message for anything
// else; titled with the application title, with the stop icon. Call only
// inside a catch block.
void ShowCurrentException();

// Runs `step`; a failure that escapes it is shown in the standard box.
// Returns false when it failed.
bool RunGuarded(const std::function<void()>& step);

// Delivers an event through `deliver`; a failure that escapes the receiver's
// handler is shown in the standard box and the event counts as not handled.
bool DeliverGuarded(const std::function<bool()>& deliver);

// Reports a failure that escapes an event handler instead of letting it end
// the program.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The program: priority, title, the main window and the message loop, under
// the two guards. Returns 0, also after a failure.
int WinMain(int& argc, char** argv);
