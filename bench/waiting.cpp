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

// Answers every call at once.
class Trivial : public db::Backend {
public:
    db::RowSet Select(const std::string&, const db::Params&) override { return {}; }
    long long Execute(const std::string&, const db::Params&) override { return ++calls; }
    std::vector<std::string> TableNames() override { return {}; }
    std::vector<std::string> IndexNames() override { return {}; }
    std::vector<std::string> KeyColumns(const std::string&) override { return {}; }
    db::Variant LastInsertId() override { return {}; }
    bool ReadOnly() const override { return false; }
    std::string Describe() const override { return "trivial"; }

    long long calls = 0;
};

// Microseconds per Execute on `backend`, over `calls` calls.
double PerCall(db::Backend& backend, int calls) {
    const db::Params params;
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) backend.Execute("UPDATE T SET a = 1", params);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
}

}  // namespace

int main() {
    const int calls = 200000;
    Trivial direct;
    const double bare = PerCall(direct, calls);

    std::unique_ptr<db::Backend> worker = db::WaitOnWorker(std::make_unique<Trivial>());
    const double noHandler = PerCall(*worker, calls);
    worker->SetWhileWaiting([] { return false; });
    PerCall(*worker, 1000);   // warm up
    const double withHandler = PerCall(*worker, calls);

    std::printf("waiting.direct_call: %.3f us\n", bare);
    std::printf("waiting.worker_call_without_handler: %.3f us\n", noHandler);
    std::printf("waiting.worker_call_with_handler: %.3f us\n", withHandler);
    std::printf("waiting.worker_overhead_per_call: %.3f us\n", withHandler - bare);
    return 0;
}
