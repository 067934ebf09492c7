// The connection strings, the existence query and the template path, byte for byte.
#include <string>

#include <gtest/gtest.h>

#include "db/ConnectionStrings.h"

namespace {

TEST(ConnectionStrings, TrimSettingRemovesCodesUpToBlankOnBothEnds) {
    struct Case {
        std::string text;
        std::string trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {std::string("\0\x01 a b \x1f\x20", 8), "a b"},
        {"!x!", "!x!"},                                   // 33 is kept
        {"\x7f" "x", "\x7f" "x"},                          // DEL is not below 33
        {"  \xe8\xb3\x87\xe6\x96\x99  ", "\xe8\xb3\x87\xe6\x96\x99"},   // UTF-8 kept whole
    };
    for (const Case& c : cases) EXPECT_EQ(db::TrimSetting(c.text), c.trimmed) << c.text;
}

TEST(ConnectionStrings, EachModeGivesItsString) {
    db::SqlServerSettings windows{"10.0.0.5", "pw", "sa", "VELK4C", true};
    db::SqlServerSettings login{"10.0.0.5", "pw", "sa", "VELK4C", false};
    struct Case {
        const char* use;
        std::string built;
        std::string expected;
    } cases[] = {
        {"access", db::AccessConnectionString("/data/Lodex5.mdb", "secret"),
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/Lodex5.mdb;Persist Security "
         "Info=False;Jet OLEDB:Database Password=secret"},
        {"access without password", db::AccessConnectionString("C:\\a\\b.mdb", ""),
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\a\\b.mdb;Persist Security "
         "Info=False;Jet OLEDB:Database Password="},
        {"probe, integrated", db::SqlServerProbeString(windows),
         "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial "
         "Catalog=master;Data Source=10.0.0.5"},
        {"probe, login", db::SqlServerProbeString(login),
         "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial "
         "Catalog=master;Data Source=10.0.0.5"},
        {"database, integrated", db::SqlServerConnectionString(windows),
         "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial "
         "Catalog=VELK4C;Data Source=10.0.0.5"},
        {"database, login", db::SqlServerConnectionString(login),
         "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial "
         "Catalog=VELK4C;Data Source=10.0.0.5"},
        {"template", db::TemplateConnectionString("/data/DEDuruvi.mdb"),
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/DEDuruvi.mdb;Persist Security "
         "Info=False "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.built, c.expected) << c.use;
}

TEST(ConnectionStrings, ExistenceQueryDoublesQuotesInTheName) {
    struct Case {
        std::string name;
        std::string query;
    } cases[] = {
        {"MARDON", " SELECT name FROM master.dbo.sysdatabases WHERE name = N'MARDON' "},
        {"", " SELECT name FROM master.dbo.sysdatabases WHERE name = N'' "},
        {"x' OR '1'='1",
         " SELECT name FROM master.dbo.sysdatabases WHERE name = N'x'' OR ''1''=''1' "},
        {"'", " SELECT name FROM master.dbo.sysdatabases WHERE name = N'''' "},
    };
    for (const Case& c : cases) EXPECT_EQ(db::DatabaseExistsQuery(c.name), c.query) << c.name;
}

TEST(ConnectionStrings, TemplateLiesInTheFolderOfTheDestinationPath) {
    struct Case {
        std::string destination;
        std::string templatePath;
    } cases[] = {
        {"C:\\Program Files\\MARDON-4C\\MARDON.mdb", "C:\\Program Files\\MARDON-4C\\DEDuruvi.mdb"},
        {"/home/op/mardon/MARDON.mdb", "/home/op/mardon/DEDuruvi.mdb"},
        {"C:MARDON.mdb", "C:DEDuruvi.mdb"},
        {"/a\\b/c.mdb", "/a\\b/DEDuruvi.mdb"},   // the last separator of any kind
        {"/a/b\\c.mdb", "/a/b\\DEDuruvi.mdb"},
        {"MARDON.mdb", "DEDuruvi.mdb"},
        {"", "DEDuruvi.mdb"},
        {"/data/", "/data/DEDuruvi.mdb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::TemplatePath(c.destination), c.templatePath) << c.destination;
}

}  // namespace
