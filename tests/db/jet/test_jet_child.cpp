// The reader child: whatever goes wrong inside it becomes a DbError here.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "db/jet/JetChild.h"
#include "tests/db/jet/JetTestFiles.h"

TEST(JetReaderChild, FailuresOfTheChildBecomeErrors) {
    jettest::ScopedEnv timeout("V2M_JET_READER_TIMEOUT", "1");
    struct Case {
        const char* name;
        std::function<void()> work;
        const char* message;   // part of the error; nullptr: no error
    } cases[] = {
        {"finishes", [] {}, nullptr},
        {"throws",
         [] { throw db::DbError(db::Reason(db::Fault::JetUnreadable).Database("F").Table("X").Detail("damaged")); },
         "cannot read table X of Jet file F: damaged"},
        {"crashes", [] { std::raise(SIGSEGV); }, "signal 11"},
        {"aborts", [] { std::abort(); }, "signal 6"},
        {"hangs", [] { ::pause(); }, "stopped answering"},
        {"leaves", [] { _exit(0); }, "ended early"},
        // The child's memory is limited, so a runaway allocation fails.
        {"allocates without end", [] { std::vector<char> v(64LL << 30, 1); }, "bad_alloc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            db::jet::RunIsolated("reading test", c.work);
            EXPECT_EQ(c.message, nullptr);
        } catch (const db::DbError& e) {
            ASSERT_NE(c.message, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}
