// The standard error box for a failure that no handler caught.
#include <stdexcept>

#include <QEvent>
#include <gtest/gtest.h>

#include "app/Application.h"
#include "tests/support/MessageBoxRecorder.h"

namespace {

// Each case throws something different through RunGuarded, which returns false: a standard
// exception shows its what() text ("Disk full", "row 41"), while a thrown int or string literal
// shows an empty text; every box carries the application title and the stop icon.
TEST(StandardErrorBox, ShowsWhatEscapedWithTheApplicationTitle) {
    struct Case {
        const char* what;
        std::function<void()> fail;
        QString shown;
    };
    const Case cases[] = {
        {"a library exception", [] { throw std::runtime_error("Disk full"); }, "Disk full"},
        {"a logic error", [] { throw std::out_of_range("row 41"); }, "row 41"},
        {"an int", [] { throw 42; }, QString()},
        {"a string", [] { throw "raw text"; }, QString()},
    };
    for (const Case& c : cases) {
        // The recorder is made anew per case so that each case sees only its own box; the ASSERT
        // ends the test before boxes[0] is read from an empty list.
        MessageBoxRecorder boxes;
        EXPECT_FALSE(RunGuarded(c.fail)) << c.what;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes.boxes[0].text, c.shown) << c.what;
        EXPECT_EQ(boxes.boxes[0].title, "VELK4C_DataBase To MARDON-4C_DataBase");
        EXPECT_EQ(boxes.boxes[0].flags, MB_ICONSTOP);
    }
}

// A handler that fails while an event is delivered: the failure comes back
// through the event system to the application object, which shows it.
class FailingReceiver : public QObject {
public:
    // QEvent::User throws an int and QEvent::User + 1 a runtime_error; every other type goes on to
    // QObject::event.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw 7;
        if (e->type() == QEvent::User + 1) throw std::runtime_error("handler failed");
        return QObject::event(e);
    }
};

TEST(StandardErrorBox, FailureInAnEventHandler) {
    FailingReceiver receiver;
    struct Case {
        int type;
        QString shown;
    };
    for (Case c : {Case{QEvent::User, QString()}, Case{QEvent::User + 1, "handler failed"}}) {
        MessageBoxRecorder boxes;
        QEvent event(static_cast<QEvent::Type>(c.type));
        // notify delivers the event straight to the receiver, so the throw leaves notify and
        // DeliverGuarded catches it and returns false; the int shows an empty text, the
        // runtime_error its message.
        EXPECT_FALSE(DeliverGuarded([&] { return qApp->notify(&receiver, &event); }));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, c.shown);
        EXPECT_EQ(boxes.boxes[0].flags, MB_ICONSTOP);
    }
}

// A callable that returns normally is run, RunGuarded returns true, and no box is recorded.
TEST(StandardErrorBox, NothingShownWhenNothingFails) {
    MessageBoxRecorder boxes;
    bool ran = false;
    EXPECT_TRUE(RunGuarded([&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
