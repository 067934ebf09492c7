// Records the message boxes shown while it lives, instead of showing them.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "ui/MessageBox.h"

struct RecordedBox {
    QString text;
    QString title;
    int flags;
};

class MessageBoxRecorder {
public:
    MessageBoxRecorder() {
        SetMessageBoxSink([this](const QString& text, const QString& title, int flags) {
            boxes.push_back({text, title, flags});
            if (onShow) onShow(boxes.back());
            return 1;
        });
    }
    ~MessageBoxRecorder() { SetMessageBoxSink({}); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<RecordedBox> boxes;
    // Called as each box is shown, while the program waits for it to be
    // dismissed: a test acts at that moment.
    std::function<void(const RecordedBox&)> onShow;
};
