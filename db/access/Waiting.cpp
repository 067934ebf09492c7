#include "db/access/Waiting.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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

void RunWhileTicking(WaitTicker& ticker, const std::function<void()>& work, const std::function<void()>& interrupt,
                     const std::string& what) {
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ended.notify_one();
    });
    // However this function is left, the work has ended first.
    struct Join {
        std::thread& thread;
        ~Join() {
            if (thread.joinable()) thread.join();
        }
    } join{worker};
    bool abandon = false;
    std::exception_ptr handlerFailure;
    ticker.Start();
    std::unique_lock<std::mutex> lock(mutex);
    while (!ended.wait_for(lock, kWaitTick, [&] { return done; })) {
        lock.unlock();
        try {
            abandon = ticker.Now() || abandon;
        } catch (...) {
            // The work cannot be left running: it is stopped, and the
            // handler's failure passed on once it has ended.
            handlerFailure = std::current_exception();
            abandon = true;
        }
        // Asked again on every tick, in case the first came before the
        // work had started its statement.
        if (abandon && interrupt) interrupt();
        lock.lock();
    }
    lock.unlock();
    worker.join();
    if (handlerFailure) std::rethrow_exception(handlerFailure);
    if (failure) {
        if (abandon && interrupt) throw Cancelled("the call on " + what + " was abandoned");
        std::rethrow_exception(failure);
    }
}

namespace {

// Runs the calls of a backend whose calls block (a server's answer, a Jet
// file read in a child process) on a worker thread, one call at a time,
// while the calling thread calls the handler every kWaitTick. The backend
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
    bool ReadOnly() const override { return inner_->ReadOnly(); }
    bool IsSqlServer() const override { return inner_->IsSqlServer(); }
    std::string QuoteIdentifier(const std::string& name) const override { return inner_->QuoteIdentifier(name); }
    void Commit() override {
        Call([&] {
            inner_->Commit();
            return true;
        });
    }
    std::string RowsLost() const override { return inner_->RowsLost(); }
    std::string Describe() const override { return inner_->Describe(); }
    void SetWhileWaiting(std::function<bool()> handler) override { ticker_.Set(std::move(handler)); }
    void Interrupt() override { inner_->Interrupt(); }

private:
    template <class Work>
    auto Call(Work work) -> decltype(work()) {
        if (!ticker_.Active()) return work();
        std::optional<decltype(work())> result;
        RunWhileTicking(ticker_, [&] { result.emplace(work()); }, [this] { inner_->Interrupt(); },
                        inner_->Describe());
        return std::move(*result);
    }

    std::unique_ptr<Backend> inner_;
    WaitTicker ticker_;
};

}  // namespace

std::unique_ptr<Backend> WaitOnWorker(std::unique_ptr<Backend> inner) {
    return std::make_unique<WorkerBackend>(std::move(inner));
}

}  // namespace db
