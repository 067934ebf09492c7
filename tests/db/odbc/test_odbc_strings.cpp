// The SQL Server connection strings turned into FreeTDS's, password masking,
// and the parameters of a statement turned into ODBC markers.
#include <gtest/gtest.h>

#include "db/odbc/OdbcBackend.h"
#include "db/odbc/OdbcParameters.h"

namespace {

// what labels the case in failure output; odbc is the exact string expected, compared character
// for character.
struct MappingCase {
    const char* what;
    const char* oledb;
    const char* odbc;
};

// The output order is always Driver, Server, Port, TDS_Version, Database, then UID/PWD or
// Trusted_Connection, then ClientCharset. A key missing from the input is left out, as with
// Database when there is no Initial Catalog. With SSPI the login is dropped. With a port, the
// instance and any tcp: prefix are dropped, so "tcp:db01\SQLEXPRESS, 1433" gives Server=db01 and
// Port=1433. "." and "(local)" become localhost.
const MappingCase kMappings[] = {
    {"SQL login, as the connection test builds it",
     "Provider=SQLOLEDB.1;Password=secret;Persist Security Info=True;User ID=sa;"
     "Initial Catalog=MARDON;Data Source=127.0.0.1",
     "Driver=FreeTDS;Server=127.0.0.1;TDS_Version=7.4;Database=MARDON;UID=sa;PWD=secret;ClientCharset=UTF-8;"},
    {"integrated security: Kerberos, no user or password",
     "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
     "Initial Catalog=master;Data Source=db01",
     "Driver=FreeTDS;Server=db01;TDS_Version=7.4;Database=master;Trusted_Connection=Yes;ClientCharset=UTF-8;"},
    {"integrated security ignores a login that is present",
     "Provider=SQLOLEDB.1;Integrated Security=SSPI;User ID=sa;Password=pw;Data Source=db01",
     "Driver=FreeTDS;Server=db01;TDS_Version=7.4;Trusted_Connection=Yes;ClientCharset=UTF-8;"},
    {"named instance",
     "Provider=SQLOLEDB.1;Password=p;User ID=u;Initial Catalog=MARDON;Data Source=db01\\SQLEXPRESS",
     "Driver=FreeTDS;Server=db01\\SQLEXPRESS;TDS_Version=7.4;Database=MARDON;UID=u;PWD=p;ClientCharset=UTF-8;"},
    {"port",
     "Provider=SQLOLEDB.1;Password=p;User ID=u;Initial Catalog=MARDON;Data Source=10.0.0.5,1533",
     "Driver=FreeTDS;Server=10.0.0.5;Port=1533;TDS_Version=7.4;Database=MARDON;UID=u;PWD=p;ClientCharset=UTF-8;"},
    {"a port wins over an instance name, prefix tcp: dropped",
     "Provider=SQLOLEDB.1;Password=p;User ID=u;Data Source=tcp:db01\\SQLEXPRESS, 1433",
     "Driver=FreeTDS;Server=db01;Port=1433;TDS_Version=7.4;UID=u;PWD=p;ClientCharset=UTF-8;"},
    {"the local server by its short names",
     "Provider=SQLOLEDB.1;Password=p;User ID=u;Data Source=.\\SQLEXPRESS",
     "Driver=FreeTDS;Server=localhost\\SQLEXPRESS;TDS_Version=7.4;UID=u;PWD=p;ClientCharset=UTF-8;"},
    {"(local)",
     "Provider=SQLOLEDB.1;Password=p;User ID=u;Data Source=(local)",
     "Driver=FreeTDS;Server=localhost;TDS_Version=7.4;UID=u;PWD=p;ClientCharset=UTF-8;"},
    {"keywords in any case with blanks around them",
     "provider=SQLOLEDB.1; user id = u ;PASSWORD=p; initial catalog = My Db ;DATA SOURCE=db01",
     "Driver=FreeTDS;Server=db01;TDS_Version=7.4;Database=My Db;UID=u;PWD=p;ClientCharset=UTF-8;"},
    {"a password holding ; } and = reaches the driver whole",
     "Provider=SQLOLEDB.1;Password=\"a;b}c=d\";Persist Security Info=True;User ID=u;Data Source=db01",
     "Driver=FreeTDS;Server=db01;TDS_Version=7.4;UID=u;PWD={a;b}c=d};ClientCharset=UTF-8;"},
    {"an empty password",
     "Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=u;Initial Catalog=X;Data Source=db01",
     "Driver=FreeTDS;Server=db01;TDS_Version=7.4;Database=X;UID=u;PWD=;ClientCharset=UTF-8;"},
    {"Chinese database name",
     "Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=門禁資料;Data Source=db01",
     "Driver=FreeTDS;Server=db01;TDS_Version=7.4;Database=門禁資料;Trusted_Connection=Yes;ClientCharset=UTF-8;"},
};

TEST(SqlOledbToOdbc, MapsEveryPartOfTheString) {
    for (const auto& c : kMappings) EXPECT_EQ(db::SqlOledbToOdbc(c.oledb), c.odbc) << c.what;
}

// In the first case, "secret" has no "=", so it is masked together with the password and does not
// survive as a segment of its own. A braced PWD is masked whole, including its inner semicolon. A
// string without a password comes back unchanged.
TEST(MaskPasswords, HidesEveryPasswordAndKeepsTheRest) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Password=top;secret;Persist Security Info=True;User ID=sa;Data Source=h",
         "Provider=SQLOLEDB.1;Password=***;Persist Security Info=True;User ID=sa;Data Source=h"},
        {"Driver=X;Database=/tmp/a.db;PWD={x;y}", "Driver=X;Database=/tmp/a.db;PWD=***"},
        {"Driver=X;Database=/tmp/a.db", "Driver=X;Database=/tmp/a.db"},
    };
    for (const auto& c : cases) EXPECT_EQ(db::MaskPasswords(c.in), c.out) << c.in;
}

// params are listed in the order given, while expectedValues is in the order the "?" markers
// appear in expectedSql.
struct BindCase {
    const char* what;
    const char* sql;
    db::Params params;
    const char* expectedSql;
    std::vector<db::Variant> expectedValues;
};

TEST(BindParameters, TurnsNamesAndMarkersIntoOdbcMarkers) {
    const db::Variant d1(db::DateTime::FromParts(2024, 3, 1));
    const db::Variant d2(db::DateTime::FromParts(2024, 3, 1, 23, 59, 59, 999));
    // Traced: ":A, :a, :b" with {":b", 2} and {"a", 1} gives 1, 1, 2, because names match in any
    // case and a leading colon is optional. Unnamed values fill the "?" markers in order, wherever
    // the named ones sit in the list. A null Variant becomes literal NULL and is left out of the
    // values. A colon followed by a digit, a doubled colon, or a colon inside quotes, brackets or
    // comments does not start a name.
    const BindCase cases[] = {
        {"named dates in order", " SELECT * FROM IOData WHERE IODate >= :date1 AND IODate <= :date2 ",
         {{"date1", d1}, {"date2", d2}},
         " SELECT * FROM IOData WHERE IODate >= ? AND IODate <= ? ", {d1, d2}},
        {"names in any case, one used twice, given with or without colon",
         "SELECT :A, :a, :b", {{":b", 2}, {"a", 1}}, "SELECT ?, ?, ?", {1, 1, 2}},
        {"quotes, brackets and comments are left alone",
         "SELECT ':x', 'it''s :x', \"c:x\", [d:x] -- :x\n, /* :x */ :x",
         {{"x", 5}}, "SELECT ':x', 'it''s :x', \"c:x\", [d:x] -- :x\n, /* :x */ ?", {5}},
        {"markers take the unnamed values in order",
         "UPDATE T SET a = ?, b = ? WHERE k = :k", {{"", "one"}, {"k", 9}, {"", 2}},
         "UPDATE T SET a = ?, b = ? WHERE k = ?", {"one", 2, 9}},
        {"NULL is written into the text, so it fits any column",
         "INSERT INTO T (a, b) VALUES (?, ?)", {{"", db::Variant()}, {"", 3}},
         "INSERT INTO T (a, b) VALUES (NULL, ?)", {3}},
        {"a time, a scope qualifier and a path are not names",
         "SELECT '12:30', 12:30, x::y FROM T", {}, "SELECT '12:30', 12:30, x::y FROM T", {}},
    };
    for (const auto& c : cases) {
        const auto bound = db::odbc::BindParameters(c.sql, c.params);
        EXPECT_EQ(bound.sql, c.expectedSql) << c.what;
        EXPECT_EQ(bound.values, c.expectedValues) << c.what;
    }
}

// The first call has a name with no value. The second has two markers but only one unnamed value.
TEST(BindParameters, RefusesAMissingValue) {
    EXPECT_THROW(db::odbc::BindParameters("SELECT :date1", {{"date2", 1}}), db::DbError);
    EXPECT_THROW(db::odbc::BindParameters("SELECT ?, ?", {{"", 1}}), db::DbError);
}

}  // namespace
