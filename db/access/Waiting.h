// What the caller does while a database call waits. A run sets a handler on
// its connections; while a statement runs, a source is read or a fetch
// waits for the server, the handler is called on the calling thread every
// kWaitTick, so that the window keeps painting and Cancel is seen. The
// handler returns true to have the call abandoned: the backend interrupts
// it and the call raises Cancelled.
//
// SQLite files tick from SQLite's progress callback on the calling thread;
// the Jet and ODBC backends run each call on a worker thread while the
// calling thread ticks (WorkerBackend). The layer itself knows nothing of
// windows.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "db/access/Backend.h"

namespace db {

// Returns true when the call in progress is to be abandoned.
using WhileWaiting = std::function<bool()>;

// A call abandoned at the handler's request.
class Cancelled : public DbError {
public:
    using DbError::DbError;
};

constexpr std::chrono::milliseconds kWaitTick{20};

// Calls the handler when kWaitTick has passed since the call began or since
// the handler's last call.
class WaitTicker {
public:
    void Set(WhileWaiting handler) { handler_ = std::move(handler); }
    bool Active() const { return static_cast<bool>(handler_); }
    // At the start of a call: the first tick comes kWaitTick later.
    void Start() { last_ = std::chrono::steady_clock::now(); }
    // True when the handler asked for the call to be abandoned.
    bool Tick();
    // Calls the handler now.
    bool Now();

private:
    WhileWaiting handler_;
    std::chrono::steady_clock::time_point last_;
};

// Runs `work` on a worker thread while the calling thread calls the
// ticker's handler every kWaitTick. When the handler asks for the work to be
// abandoned, `interrupt` (if any) is called on every tick until the work
// ends; a work that then fails raises Cancelled. Without `interrupt` the
// work always runs to its end. The work's own failure is passed on.
void RunWhileTicking(WaitTicker& ticker, const std::function<void()>& work, const std::function<void()>& interrupt,
                     const std::string& what);

// `inner` behind a backend whose calls run on a worker thread while a
// handler is set (on the calling thread, as they are, while none is).
std::unique_ptr<Backend> WaitOnWorker(std::unique_ptr<Backend> inner);

}  // namespace db
