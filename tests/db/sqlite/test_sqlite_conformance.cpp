/*
 * Instantiates the shared data-access read and write conformance suites for the SQLite test
 * environment.
 */
#include "tests/db/sqlite/SqliteTestEnv.h"
#include "tests/support/Conformance.h"

namespace conformance {

INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, DataAccessRead, ::testing::Types<testenv::SqliteEnv>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, DataAccessWrite, ::testing::Types<testenv::SqliteEnv>);

}  // namespace conformance
