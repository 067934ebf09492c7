// The cost a backend whose calls wait on a worker thread adds to each call
// while a handler is set (a conversion run): a trivial in-memory backend
// called directly and through WaitOnWorker. Prints "name: value unit" lines.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "db/access/Waiting.h"

namespace {

using Clock = std::chrono::steady_clock;

// Answers every call at once, or after keeping the processor busy for
// `busy` (a server's round trip, without the sleep's own uneven delay).
class Trivial : public db::Backend {
public:
    explicit Trivial(std::chrono::microseconds busy = {}) : busy(busy) {}
    db::RowSet Select(const std::string&, const db::Params&) override { return {}; }
    long long Execute(const std::string&, const db::Params&) override {
        const auto until = Clock::now() + busy;
        while (Clock::now() < until) {
        }
        return ++calls;
    }
    std::vector<std::string> TableNames() override { return {}; }
    std::vector<std::string> IndexNames() override { return {}; }
    std::vector<std::string> KeyColumns(const std::string&) override { return {}; }
    db::Variant LastInsertId() override { return {}; }
    bool ReadOnly() const override { return false; }
    std::string Describe() const override { return "trivial"; }

    std::chrono::microseconds busy;
    long long calls = 0;
};

// Microseconds per Execute on `backend`, over `calls` calls.
double PerCall(db::Backend& backend, int calls) {
    const db::Params params;
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) backend.Execute("UPDATE T SET a = 1", params);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
}

// Prints the cost of a call of `busy` directly, through a worker backend
// without a handler and with one, and what the worker adds.
void Measure(const char* name, std::chrono::microseconds busy, int calls) {
    Trivial direct(busy);
    const double bare = PerCall(direct, calls);
    std::unique_ptr<db::Backend> worker = db::WaitOnWorker(std::make_unique<Trivial>(busy));
    const double noHandler = PerCall(*worker, calls);
    worker->SetWhileWaiting([] { return false; });
    PerCall(*worker, calls / 100);   // warm up
    const double withHandler = PerCall(*worker, calls);
    std::printf("waiting.%s.direct_call: %.3f us\n", name, bare);
    std::printf("waiting.%s.worker_call_without_handler: %.3f us\n", name, noHandler);
    std::printf("waiting.%s.worker_call_with_handler: %.3f us\n", name, withHandler);
    std::printf("waiting.%s.worker_overhead_per_call: %.3f us\n", name, withHandler - bare);
}

}  // namespace

int main() {
    Measure("instant", std::chrono::microseconds(0), 200000);
    Measure("busy_200us", std::chrono::microseconds(200), 5000);
    Measure("busy_3ms", std::chrono::microseconds(3000), 300);
    return 0;
}
