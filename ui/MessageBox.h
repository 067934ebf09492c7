// Every message box of the program goes through here: top-most windows are
// lowered before it and restored after it, and the application comes to the
// front afterwards. Tests install a sink that records the boxes instead.
#pragma once

#include <functional>

#include <QString>

enum MessageBoxFlags {
    MB_OK = 0x00,
    MB_ICONSTOP = 0x10,
    MB_ICONINFORMATION = 0x40,
};

int AppMessageBox(const QString& text, const QString& title, int flags);

using MessageBoxSink = std::function<int(const QString& text, const QString& title, int flags)>;
// An empty sink restores the real boxes.
void SetMessageBoxSink(MessageBoxSink sink);
