// The converters' lookups on a real query: closed, empty, unknown field,
// duplicates, key order, and the message pumps that keep Cancel alive.
#include <string>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "db/ConnectionStrings.h"
#include "tests/support/Fixtures.h"
#include "tests/support/MessageBoxRecorder.h"
#include "ui/TfrmMain.h"

namespace {

// Each test gets a fresh temporary database with five ModuleUnit rows, a connection opened on it,
// and a query bound to that connection but not yet opened. Rows 1 and 2 hold the same DeviceNo and
// ModuleID values in swapped columns. Rows 3 and 4 are twins that differ only in Caption.
struct LookupHelpers : ::testing::Test {
    // Members are destroyed in reverse order of declaration, so the query and the connection go
    // before the temporary directory removes the database file.
    QTemporaryDir dir;
    TfrmMain window;
    db::Connection connection;
    db::Query query;
    MessageBoxRecorder boxes;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        std::string path = dir.filePath("MARDON.mdb").toStdString();
        fixtures::ExecSql(path,
                       "CREATE TABLE ModuleUnit (Id INT PRIMARY KEY, DeviceNo INT, ModuleID INT,"
                       " Caption VARCHAR(20), Kind VARCHAR(10));"
                       "INSERT INTO ModuleUnit VALUES (1, 2, 3, 'swapped', 'x');"
                       "INSERT INTO ModuleUnit VALUES (2, 3, 2, 'wanted', 'x');"
                       "INSERT INTO ModuleUnit VALUES (3, 5, 1, 'later twin', 'door');"
                       "INSERT INTO ModuleUnit VALUES (4, 5, 1, 'first twin', 'door');"
                       "INSERT INTO ModuleUnit VALUES (5, 5, 1, 'reader', 'reader');");
        connection.ConnectionString = db::AccessConnectionString(path, "");
        connection.Open();
        query.SetConnection(&connection);
    }

    void Open(const std::string& sql) { fixtures::Reopen(query, sql); }

    // Caption identifies the row where a lookup left the cursor.
    std::string Current() { return query.FieldByName("Caption").AsString(); }
};

// The query is never opened, so each of the three helpers must show exactly one box and return
// false; three calls give three boxes.
TEST_F(LookupHelpers, ClosedQueryShowsTheBoxOncePerCallAndFails) {
    EXPECT_FALSE(window.Locate1(query, "DeviceNo", "3"));
    EXPECT_FALSE(window.Locate2(query, "DeviceNo", "ModuleID", "3", "2"));
    EXPECT_FALSE(window.Locate3(query, "DeviceNo", "ModuleID", "Kind", "3", "2", "x"));
    ASSERT_EQ(boxes.boxes.size(), 3u);
    for (const RecordedBox& box : boxes.boxes) {
        EXPECT_EQ(box.text, "Active=false");
        EXPECT_EQ(box.title, "Wrong Message");
        EXPECT_EQ(box.flags, 0x10);
    }
}

TEST_F(LookupHelpers, EmptyQueryOrUnknownFieldFailsWithoutABox) {
    // Id < 0 matches no row, so the query opens empty and every lookup misses.
    Open("SELECT * FROM ModuleUnit WHERE Id < 0");
    EXPECT_FALSE(window.Locate1(query, "DeviceNo", "3"));
    EXPECT_FALSE(window.Locate2(query, "DeviceNo", "ModuleID", "3", "2"));
    EXPECT_FALSE(window.Locate3(query, "DeviceNo", "ModuleID", "Kind", "3", "2", "x"));

    Open("SELECT * FROM ModuleUnit ORDER BY Id");
    // An unknown field name in any position makes the helper fail quietly, with no box.
    EXPECT_FALSE(window.Locate1(query, "NoSuchField", "3"));
    EXPECT_FALSE(window.Locate2(query, "DeviceNo", "NoSuchField", "3", "2"));
    EXPECT_FALSE(window.Locate3(query, "DeviceNo", "ModuleID", "NoSuchField", "3", "2", "x"));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LookupHelpers, FindsTheFirstRowWhoseKeysMatchAsAWhole) {
    // Descending Id order puts row 4 ('first twin') before row 3, so "first" means first in the
    // query's order rather than the lowest Id.
    Open("SELECT * FROM ModuleUnit ORDER BY Id DESC");
    struct Case {
        const char* what;
        // A captureless lambda converts to this function pointer, so each case can pick its own
        // helper and arguments.
        bool (*lookup)(TfrmMain&, db::DataSet&);
        bool found;
        const char* current;
    } cases[] = {
        {"two keys in their order, not swapped",
         [](TfrmMain& w, db::DataSet& d) { return w.Locate2(d, "DeviceNo", "ModuleID", "3", "2"); },
         true, "wanted"},
        {"the swapped pair is the other row",
         [](TfrmMain& w, db::DataSet& d) { return w.Locate2(d, "DeviceNo", "ModuleID", "2", "3"); },
         true, "swapped"},
        {"twins: the first in the query's order",
         [](TfrmMain& w, db::DataSet& d) { return w.Locate1(d, "Kind", "door"); }, true,
         "first twin"},
        {"three keys",
         [](TfrmMain& w, db::DataSet& d) {
             return w.Locate3(d, "DeviceNo", "ModuleID", "Kind", "5", "1", "reader");
         },
         true, "reader"},
        {"a number given with leading zeros",
         [](TfrmMain& w, db::DataSet& d) { return w.Locate1(d, "ModuleID", "002"); }, true,
         "wanted"},
        {"a prefix is not a match",
         [](TfrmMain& w, db::DataSet& d) { return w.Locate1(d, "Caption", "want"); }, false,
         nullptr},
        {"no such key",
         [](TfrmMain& w, db::DataSet& d) { return w.Locate2(d, "DeviceNo", "ModuleID", "3", "3"); },
         false, nullptr},
    };
    for (const Case& c : cases) {
        query.Last();   // the search starts from the first row wherever the query stands
        EXPECT_EQ(c.lookup(window, query), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(Current(), c.current) << c.what;
        }
    }
    // Misses leave no box either; only a closed query raises one.
    EXPECT_TRUE(boxes.boxes.empty());
}

// A call is queued before each lookup. It runs only if the lookup pumps pending messages, and this
// must happen on the open query and on the closed one, where the lookup returns early.
TEST_F(LookupHelpers, PendingMessagesRunDuringTheLookup) {
    Open("SELECT * FROM ModuleUnit ORDER BY Id");
    for (bool closed : {false, true}) {
        if (closed) query.Close();
        bool ran = false;
        // A queued connection on the application object posts the lambda to the event queue
        // instead of calling it at once.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
        window.Locate1(query, "DeviceNo", "3");
        EXPECT_TRUE(ran) << (closed ? "closed query" : "open query");
    }
}

}  // namespace
