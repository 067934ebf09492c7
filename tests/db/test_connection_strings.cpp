// The connection strings, the existence query and the template path, byte for byte.
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "db/ConnectionStrings.h"
#include "db/access/ConnectionSyntax.h"
#include "db/access/Connection.h"
#include "db/access/Variant.h"
#include "tests/db/TypedValues.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SharedTestData.h"

namespace {

// TrimSetting strips every byte below 33 from both ends and keeps the inside as is; the third case
// is built with an explicit length because it starts with a NUL, which would end a plain literal,
// and the multibyte text of the last case is kept whole once its blanks are gone.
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
    // The settings fields in order are server, password, login, database and the
    // integrated-security flag, as the expected strings show: the first value lands in Data
    // Source, the second in Password, the third in User ID, the fourth in Initial Catalog.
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
    // Probe strings always name the master catalog and the others the given database; with
    // integrated security neither password nor login appears. The access string keeps an empty
    // password key, and the template string has no password key and ends in a blank.
    for (const Case& c : cases) EXPECT_EQ(c.built, c.expected) << c.use;
}

// Quotes in the name are doubled inside an N'' literal, so the name can never end the literal: "'"
// becomes N'''' and a name shaped like a condition stays one literal. The leading and trailing
// blanks belong to the query.
TEST(ConnectionStrings, ExistenceQueryIsAUnicodeLiteralWithQuotesDoubled) {
    struct Case {
        std::string name;
        std::string query;
    } cases[] = {
        {"MARDON", " SELECT name FROM master.dbo.sysdatabases WHERE name = N'MARDON' "},
        {"", " SELECT name FROM master.dbo.sysdatabases WHERE name = N'' "},
        {"x' OR '1'='1",
         " SELECT name FROM master.dbo.sysdatabases WHERE name = N'x'' OR ''1''=''1' "},
        {"'", " SELECT name FROM master.dbo.sysdatabases WHERE name = N'''' "},
        {"\xe4\xb8\xad'\xe6\x96\x87",
         " SELECT name FROM master.dbo.sysdatabases WHERE name = N'\xe4\xb8\xad''\xe6\x96\x87' "},
    };
    for (const Case& c : cases) EXPECT_EQ(db::DatabaseExistsQuery(c.name), c.query) << c.name;
}

// TemplatePath keeps everything up to the last slash or backslash and puts DEDuruvi.mdb after it;
// a drive prefix with no separator stays in front, and a path with neither, the empty one
// included, gives the bare file name.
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

// Every typed value stands in every field of every string and is read back
// by the database layer's parser as exactly that value, under exactly the
// keywords the string was built with: no value adds or replaces a keyword.
TEST(ConnectionStrings, EveryTypedValueIsReadBackAsTyped) {
    using Keys = std::set<std::string>;
    // The keys each kind of string must parse to, in the lower case the parser reports them in.
    const Keys access = {"provider", "data source", "persist security info", "jet oledb:database password"};
    const Keys templ = {"provider", "data source", "persist security info"};
    const Keys login = {"provider", "password", "persist security info", "user id", "initial catalog", "data source"};
    const Keys integrated = {"provider", "integrated security", "persist security info", "initial catalog",
                             "data source"};
    // typed::Values supplies awkward texts; where v.oledb is set, it is the quoted form OleDbValue
    // must give for v.text.
    for (const typed::Value& v : typed::Values()) {
        if (v.oledb) {
            EXPECT_EQ(db::OleDbValue(v.text), v.oledb) << v.what;
        }
        // The same text fills every field, so any field quoted wrongly breaks the parse or changes
        // the key set.
        const db::SqlServerSettings withLogin{v.text, v.text, v.text, v.text, false};
        const db::SqlServerSettings windows{v.text, v.text, v.text, v.text, true};
        const struct {
            const char* use;
            std::string built;
            Keys keys;
            std::vector<std::pair<std::string, std::string>> values;
        } cases[] = {
            {"access", db::AccessConnectionString(v.text, v.text), access,
             {{"data source", v.text}, {"jet oledb:database password", v.text}}},
            {"template", db::TemplateConnectionString(v.text), templ, {{"data source", v.text}}},
            {"probe, login", db::SqlServerProbeString(withLogin), login,
             {{"password", v.text}, {"user id", v.text}, {"initial catalog", "master"}, {"data source", v.text}}},
            {"database, login", db::SqlServerConnectionString(withLogin), login,
             {{"password", v.text}, {"user id", v.text}, {"initial catalog", v.text}, {"data source", v.text}}},
            {"database, integrated", db::SqlServerConnectionString(windows), integrated,
             {{"initial catalog", v.text}, {"data source", v.text}}},
        };
        for (const auto& c : cases) {
            std::vector<db::ConnectionPair> pairs;
            // Parsing must not throw for any typed value.
            ASSERT_NO_THROW(pairs = db::ParseOleDb(c.built)) << v.what << ", " << c.use;
            Keys keys;
            for (const auto& pair : pairs) keys.insert(pair.key);
            EXPECT_EQ(keys, c.keys) << v.what << ", " << c.use << ": " << c.built;
            // The size check catches a repeated key, which the set comparison alone would hide.
            EXPECT_EQ(pairs.size(), c.keys.size()) << v.what << ", " << c.use << ": " << c.built;
            // Each field reads back as the typed text; the probe's catalog stays master whatever
            // the database field holds.
            for (const auto& [key, value] : c.values)
                EXPECT_EQ(db::OleDbLookup(pairs, key), value) << v.what << ", " << c.use << ", " << key;
        }
    }
}

TEST(ConnectionStrings, ReaderRefusesABrokenStringWithoutRepeatingItsValues) {
    // Each string is broken in another way; the parser must throw DbError, and its message must
    // hold neither the value text nor the stray part, so a password never reaches an error text.
    const char* cases[] = {
        "Provider=SQLOLEDB.1;Password=\"s3cr3t;User ID=sa",      // no closing quote
        "Provider=SQLOLEDB.1;Password=\"s3cr3t\"x;User ID=sa",   // text after the closing quote
        "Provider=SQLOLEDB.1;Password=s3cr3t;t0p;User ID=sa",    // a part without "="
    };
    for (const char* text : cases) {
        try {
            db::ParseOleDb(text);
            // Reached only when the parser accepted a broken string.
            ADD_FAILURE() << text << ": no error";
        } catch (const db::DbError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << message;
            EXPECT_EQ(message.find("t0p"), std::string::npos) << message;
        }
    }
    // Blank parts and a trailing ";" are no error.
    EXPECT_EQ(db::ParseOleDb(" ; Provider = X ;; ").size(), 1u);
}

// A path may hold any character a file name may hold: each typed value names
// a folder, and the connection opens the file inside it, never the file at
// the place where a ";" or a quote would have cut the path.
TEST(ConnectionStrings, EveryTypedPathOpensThatFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString() + "/";
    for (const typed::Value& v : typed::Values()) {
        // Empty texts and those over 200 bytes cannot name a folder, so they are skipped.
        if (v.text.empty() || v.text.size() > 200) continue;   // no folder of that name
        // Each value's folder holds a MARDON.mdb with the table Target.
        const std::string path = root + v.text + "/MARDON.mdb";
        std::filesystem::create_directory(root + v.text);
        fixtures::ExecSql(path, "CREATE TABLE Target (A INT);");
        // cut is the path up to the first semicolon, quote or double quote after the root, where a
        // reader splitting on those would end the path; a Decoy table there makes opening the
        // wrong file show as a wrong table list.
        const std::string cut = path.substr(0, path.find_first_of(";'\"", root.size()));
        // A path without those characters has no cut, and an earlier value may already have made
        // the same cut file.
        if (cut != path && !std::filesystem::exists(cut))
            fixtures::ExecSql(cut, "CREATE TABLE Decoy (A INT);");

        db::Connection destination;
        // The destination is opened writable, and the password field takes the same text, so both
        // fields of the string carry it.
        destination.RequireWritable = true;
        destination.ConnectionString = db::AccessConnectionString(path, v.text);
        ASSERT_NO_THROW(destination.Open()) << v.what;
        std::vector<std::string> tables;
        destination.GetTableNames(tables);
        EXPECT_EQ(tables, std::vector<std::string>{"Target"}) << v.what;
    }

    // The rest opens a real sample file through a symlink in a folder whose name holds a semicolon
    // and quotes, and runs only when the samples exist.
    if (!HaveJetSamples()) return;   // a real Jet file behind such a path, read only
    const std::string jetFolder = root + "\xe4\xb8\xad;'x'";
    std::filesystem::create_directory(jetFolder);
    std::filesystem::create_symlink(JetSamplesFolder() + "/DateTest-jet4.mdb", jetFolder + "/DateTest.mdb");
    db::Connection source;
    source.ConnectionString = db::AccessConnectionString(jetFolder + "/DateTest.mdb", "");
    ASSERT_NO_THROW(source.Open());
    std::vector<std::string> tables;
    source.GetTableNames(tables);
    // At least one table shows the sample itself was opened.
    EXPECT_FALSE(tables.empty());
}

}  // namespace
