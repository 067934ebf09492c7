// The data-access layer's conformance suites over the ODBC backend, with
// SQLite's ODBC driver behind it (registered for this program only).
#include "tests/db/odbc/OdbcTestDrivers.h"
#include "tests/db/sqlite/SqliteTestEnv.h"
#include "tests/support/Conformance.h"

namespace {

struct OdbcSqliteEnv {
    static constexpr bool kTextIgnoresCase = false;
    OdbcSqliteEnv() {
        if (odbc_test::SqliteOdbcLibrary().empty())
            throw std::runtime_error("the SQLite ODBC driver (libsqliteodbc) is not installed");
        odbc_test::RegisterDrivers({{"V2M SQLite3", odbc_test::SqliteOdbcLibrary()}});
    }
    std::string Create(const std::vector<std::string>& statements) {
        return "Driver={V2M SQLite3};Database=" + files.MakeFile(statements);
    }
    testenv::SqliteFiles files;
};

}  // namespace

namespace conformance {

INSTANTIATE_TYPED_TEST_SUITE_P(Odbc, DataAccessRead, ::testing::Types<OdbcSqliteEnv>);
INSTANTIATE_TYPED_TEST_SUITE_P(Odbc, DataAccessWrite, ::testing::Types<OdbcSqliteEnv>);

}  // namespace conformance
