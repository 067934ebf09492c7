#include "db/access/Waiting.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace db {

bool WaitTicker::Tick() {
    if (!handler_) return false;
    if (std::chrono::steady_clock::now() - last_ < kWaitTick) return false;
    return Now();
}

bool WaitTicker::Now() {
    last_ = std::chrono::steady_clock::now();
    return handler_ && handler_();
}

namespace {

// A thread that runs the works handed to it, one at a time, while the thread
// that handed one waits for its end calling the ticker's handler every
// kWaitTick. The thread starts with the first work and is joined when the
// worker is destroyed, so that a backend making many short calls pays for
// one thread, not one per call.
class TickingWorker {
public:
    TickingWorker() = default;
    ~TickingWorker() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        handed_.notify_one();
        if (thread_.joinable()) thread_.join();
    }
    TickingWorker(const TickingWorker&) = delete;
    TickingWorker& operator=(const TickingWorker&) = delete;

    // See RunWhileTicking. However this function is left, the work has ended first.
    void Run(WaitTicker& ticker, const std::function<void()>& work, const std::function<void()>& interrupt,
             const std::string& what) {
        // A handler that calls the same backend again would hand a second
        // work while the first one runs.
        if (running_) throw DbError(Reason::Program(what + " is busy with another call"));
        running_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{running_};
        if (!thread_.joinable()) thread_ = std::thread([this] { Serve(); });
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            work_ = &work;
        }
        handed_.notify_one();
        ticker.Start();
        auto tick = std::chrono::steady_clock::now() + kWaitTick;
        SpinUntil([this] { return work_ == nullptr; });
        bool abandon = false;
        std::exception_ptr handlerFailure;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!ended_.wait_until(lock, tick, [this] { return work_ == nullptr; })) {
            lock.unlock();
            try {
                abandon = ticker.Now() || abandon;
            } catch (...) {
                // The work cannot be left running: it is stopped, and the
                // handler's failure passed on once it has ended.
                if (!handlerFailure) handlerFailure = std::current_exception();
                abandon = true;
            }
            // Asked again on every tick, in case the first came before the
            // work had started its statement.
            if (abandon && interrupt) {
                try {
                    interrupt();
                } catch (...) {
                    if (!handlerFailure) handlerFailure = std::current_exception();
                }
            }
            tick = std::chrono::steady_clock::now() + kWaitTick;
            lock.lock();
        }
        const std::exception_ptr failure = std::exchange(failure_, nullptr);
        lock.unlock();
        if (handlerFailure) std::rethrow_exception(handlerFailure);
        if (failure) {
            if (abandon && interrupt) throw Cancelled(Reason(Fault::Abandoned).Database(what));
            std::rethrow_exception(failure);
        }
    }

private:
    // Waking a sleeping thread costs tens of microseconds, more than a short
    // call itself (an in-memory lookup, a row read from a local engine) and a
    // good part of a server's round trip. Each side therefore first watches
    // for the other's answer for this long, yielding the processor meanwhile,
    // before it sleeps: at most this much processor time for each call.
    static constexpr std::chrono::microseconds kSpin{1000};

    template <class Ready>
    static void SpinUntil(Ready ready) {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }

    void Serve() {
        for (;;) {
            SpinUntil([this] { return work_ != nullptr || stopping_; });
            std::unique_lock<std::mutex> lock(mutex_);
            handed_.wait(lock, [this] { return work_ != nullptr || stopping_; });
            if (work_ == nullptr) return;
            const std::function<void()>& work = *work_;
            lock.unlock();
            std::exception_ptr failure;
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            failure_ = failure;
            work_ = nullptr;
            lock.unlock();
            ended_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable handed_;   // a work was handed, or the worker stops
    std::condition_variable ended_;    // the work handed has ended
    // The work handed, until it ends; changed under the mutex, also read
    // without it while a side watches for the other's answer.
    std::atomic<const std::function<void()>*> work_{nullptr};
    std::exception_ptr failure_;       // how the last work failed
    std::atomic<bool> stopping_{false};   // changed under the mutex, like work_
    bool running_ = false;             // Run is waiting for a work (calling thread only)
    std::thread thread_;
};

}  // namespace

void RunWhileTicking(WaitTicker& ticker, const std::function<void()>& work, const std::function<void()>& interrupt,
                     const std::string& what) {
    TickingWorker worker;
    worker.Run(ticker, work, interrupt, what);
}

namespace {

// Runs the calls of a backend whose calls block (a server's answer, a Jet
// file read in a child process) on one long-lived worker thread, one call at
// a time, while the calling thread calls the handler every kWaitTick. The backend
// is used by one thread at a time: the caller waits for every call to end,
// also an abandoned one, before it returns.
class WorkerBackend : public Backend {
public:
    explicit WorkerBackend(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {}

    RowSet Select(const std::string& sql, const Params& params) override {
        return Call([&] { return inner_->Select(sql, params); });
    }
    long long Execute(const std::string& sql, const Params& params) override {
        return Call([&] { return inner_->Execute(sql, params); });
    }
    std::unique_ptr<RowCursor> OpenCursor(const std::string& sql, const Params& params) override {
        return std::make_unique<Cursor>(*this, Call([&] { return inner_->OpenCursor(sql, params); }));
    }
    long long CountRows(const std::string& sql, const Params& params) override {
        return Call([&] { return inner_->CountRows(sql, params); });
    }
    RowSet SelectFor(const std::string& sql, const Params& params, const ParamColumns& columns) override {
        return Call([&] { return inner_->SelectFor(sql, params, columns); });
    }
    long long ExecuteFor(const std::string& sql, const Params& params, const ParamColumns& columns) override {
        return Call([&] { return inner_->ExecuteFor(sql, params, columns); });
    }
    void DescribeColumns(const std::string& table, std::vector<ColumnInfo>& columns) override {
        Call([&] {
            inner_->DescribeColumns(table, columns);
            return true;
        });
    }
    std::vector<ColumnInfo> DeclaredColumns(const std::string& table) override {
        return Call([&] { return inner_->DeclaredColumns(table); });
    }
    std::string SizeOf(const std::string& quotedColumn) const override { return inner_->SizeOf(quotedColumn); }
    std::vector<std::string> TableNames() override { return Call([&] { return inner_->TableNames(); }); }
    std::vector<std::string> IndexNames() override { return Call([&] { return inner_->IndexNames(); }); }
    std::vector<IndexInfo> Indexes() override { return Call([&] { return inner_->Indexes(); }); }
    std::vector<std::string> KeyColumns(const std::string& table) override {
        return Call([&] { return inner_->KeyColumns(table); });
    }
    std::string RowIdColumn() const override { return inner_->RowIdColumn(); }
    Variant LastInsertId() override { return inner_->LastInsertId(); }
    bool StoresAsGiven(const std::string& table) override {
        return Call([&] { return inner_->StoresAsGiven(table); });
    }
    bool ReadRow(const std::string& sql, const Params& params, const std::vector<FieldType>& types,
                 std::vector<Variant>& row) override {
        return Call([&] { return inner_->ReadRow(sql, params, types, row); });
    }
    void AsStored(const ColumnInfo& column, Variant& value) const override { inner_->AsStored(column, value); }
    bool ChangeAndRead(const std::string& sql, const Params& params, const ParamColumns& columns,
                       const std::string& readSql, const Params& readParams, const ParamColumns& readColumns,
                       long long& changed, RowSet& stored) override {
        return Call([&] {
            return inner_->ChangeAndRead(sql, params, columns, readSql, readParams, readColumns, changed, stored);
        });
    }
    std::string InsertedIdentity() const override { return inner_->InsertedIdentity(); }
    bool ReadOnly() const override { return inner_->ReadOnly(); }
    bool IsSqlServer() const override { return inner_->IsSqlServer(); }
    std::string QuoteIdentifier(const std::string& name) const override { return inner_->QuoteIdentifier(name); }
    void Commit() override {
        Call([&] {
            inner_->Commit();
            return true;
        });
    }
    void BeginTransaction() override {
        Call([&] {
            inner_->BeginTransaction();
            return true;
        });
    }
    void CommitTransaction() override {
        Call([&] {
            inner_->CommitTransaction();
            return true;
        });
    }
    void RollbackTransaction() override {
        Call([&] {
            inner_->RollbackTransaction();
            return true;
        });
    }
    bool InTransaction() const override { return inner_->InTransaction(); }
    void MakeFileComplete() override {
        Call([&] {
            inner_->MakeFileComplete();
            return true;
        });
    }
    std::optional<Reason> RowsLost() const override { return inner_->RowsLost(); }
    void NotePosted(const std::string& table, bool appended) override { inner_->NotePosted(table, appended); }
    std::vector<PostedRows> LostRows() const override { return inner_->LostRows(); }
    bool LockedOut() const override { return inner_->LockedOut(); }
    std::string Describe() const override { return inner_->Describe(); }
    void SetWhileWaiting(std::function<bool()> handler) override { ticker_.Set(std::move(handler)); }
    // The inner backend waits on the worker thread, where no handler may run;
    // the calling thread ticks meanwhile anyway.
    void SetWhileLocked(std::function<bool()>) override {}
    void Interrupt() override { inner_->Interrupt(); }

private:
    // The inner backend's cursor, fetched on the worker too.
    class Cursor : public RowCursor {
    public:
        Cursor(WorkerBackend& owner, std::unique_ptr<RowCursor> inner) : owner_(owner), inner_(std::move(inner)) {}
        std::vector<ColumnInfo>& Columns() override { return inner_->Columns(); }
        bool Fetch(std::vector<std::vector<Variant>>& rows, size_t max) override {
            return owner_.Call([&] { return inner_->Fetch(rows, max); });
        }

    private:
        WorkerBackend& owner_;
        std::unique_ptr<RowCursor> inner_;
    };

    template <class Work>
    auto Call(Work work) -> decltype(work()) {
        if (!ticker_.Active()) return work();
        std::optional<decltype(work())> result;
        worker_.Run(ticker_, [&] { result.emplace(work()); }, [this] { inner_->Interrupt(); }, inner_->Describe());
        return std::move(*result);
    }

    std::unique_ptr<Backend> inner_;
    WaitTicker ticker_;
    TickingWorker worker_;   // stopped before the backend it calls is closed
};

}  // namespace

std::unique_ptr<Backend> WaitOnWorker(std::unique_ptr<Backend> inner) {
    return std::make_unique<WorkerBackend>(std::move(inner));
}

}  // namespace db
