// What the converters do with a Jet source, through the data-access layer:
// the read-only half of the layer's behaviours, on the real nwind file. (The
// shared conformance suite builds its fixtures from SQL text, which a Jet
// file cannot be made from here.)
#include <gtest/gtest.h>

#include "db/access/Connection.h"
#include "db/access/Query.h"
#include "tests/db/jet/JetTestFiles.h"
#include "tests/support/Fixtures.h"

using namespace db;
using namespace jettest;

namespace {

// Every test reads the one Jet 3 sample through a single Connection; queries are attached to it
// through OpenOn, so they all share that connection's state.
class JetLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_JET_SAMPLES();
        // An OLE DB style Jet connection string, with the sample's path spliced in as the data
        // source and an empty database password.
        source.ConnectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Jet3File() +
                                  ";Persist Security Info=False;Jet OLEDB:Database Password=";
        source.Open();
    }
    // Attaches the query to the shared connection, then opens it on the given SQL through the
    // fixtures helper.
    void OpenOn(Query& q, const std::string& sql) {
        q.SetConnection(&source);
        fixtures::Reopen(q, sql);
    }
    // Members are built in declaration order before SetUp runs, so this setting is already in
    // place when source opens in SetUp, and it is destroyed only after source.
    ScopedEnv charset{"MDB_JET3_CHARSET", nullptr};   // the header's code page
    Connection source;
};

}  // namespace

// Each case searches for a value and, when it is found, checks another field of the row reached.
// "010330" finds OrderID 10330 because the value is compared as the column's number, "lilas" finds
// LILAS without regard to case, and a date string matches a DateTime column. Two fields are joined
// by ';' and take one value each.
TEST_F(JetLayerTest, LocateComparesAsTheColumnsTypeAndTextWithoutCase) {
    Query orders, customers, details;
    OpenOn(orders, " SELECT * FROM Orders ORDER BY OrderID ");
    OpenOn(customers, " SELECT * FROM Customers ");
    OpenOn(details, " SELECT * FROM [Order Details] ");
    struct Case {
        Query* q;
        const char* fields;
        std::vector<std::string> values;
        const char* expectName;
        const char* expect;   // nullptr: not found
    } cases[] = {
        {&orders, "OrderID", {"010330"}, "CustomerID", "LILAS"},
        {&orders, "CustomerID", {"lilas"}, "OrderID", "10283"},          // the first of its orders
        {&orders, "OrderDate", {"1994-11-16"}, "OrderID", "10330"},
        {&orders, "ShipName", {"LILA"}, "OrderID", nullptr},              // whole values only
        {&customers, "CompanyName", {"ALFREDS FUTTERKISTE"}, "CustomerID", "ALFKI"},
        {&details, "OrderID;ProductID", {"10250", "51"}, "Quantity", "35"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " = " + c.values[0]);
        // Each case starts from the same row, whatever row the previous case left the query on.
        c.q->First();
        const bool found = c.q->Locate(c.fields, c.values);
        ASSERT_EQ(found, c.expect != nullptr);
        if (found) {
            EXPECT_EQ(c.q->FieldByName(c.expectName).AsString(), c.expect);
        }
    }
}

TEST_F(JetLayerTest, DayWindowAndNullsReadAsTheLayerSays) {
    size_t sameDay = 0;
    // Counts the exported orders whose fourth column, OrderDate, starts with that day; this is the
    // count the window must return.
    for (const auto& row : Export(Jet3File(), "Orders")) sameDay += row[3].rfind("1994-11-16", 0) == 0;
    Query q;
    q.SetConnection(&source);
    q.SQL.Add(" SELECT * FROM Orders WHERE ( OrderDate >= :date1 AND OrderDate <= :date2 ) ");
    q.SetParameter("date1", DateTime::FromParts(1994, 11, 16));
    // The window runs from midnight to 23:59:59.999 of the same day, so any time on that day falls
    // inside it.
    q.SetParameter("date2", DateTime::FromParts(1994, 11, 16, 23, 59, 59, 999));
    q.Open();
    EXPECT_EQ(static_cast<size_t>(q.RecordCount()), sameDay);
    // Guards against both counts being zero, which would satisfy the equality above without
    // testing anything.
    EXPECT_GT(sameDay, 0u);

    // Null fields read as the layer's defaults: empty text, DateTime 1899-12-30 and integer 0. The
    // lower-case "shipregion" also shows that FieldByName ignores case.
    OpenOn(q, " SELECT * FROM Orders WHERE ShippedDate IS NULL AND ShipRegion IS NULL ");
    ASSERT_FALSE(q.IsEmpty());
    EXPECT_EQ(q.FieldByName("shipregion").AsString(), "");
    EXPECT_EQ(q.FieldByName("ShippedDate").AsDateTime(), DateTime::FromParts(1899, 12, 30));
    EXPECT_EQ(q.FieldByName("ShippedDate").AsInteger(), 0);
}

TEST_F(JetLayerTest, TableAndIndexListsDeclaredFieldsAndMissingTables) {
    std::vector<std::string> names;
    source.GetTableNames(names);
    // Only the nine user tables are listed, and none of the system tables whose names start with
    // MSys.
    EXPECT_EQ(names.size(), 9u);
    for (const auto& n : names) EXPECT_NE(n.rfind("MSys", 0), 0u) << n;

    DataSet indexes;
    source.OpenIndexSchema(indexes);
    // ShipPostalCode is one of the file's indexes, while INDEX_IODate is not, so Locate on the
    // index schema must report false for it.
    EXPECT_TRUE(indexes.Locate("INDEX_NAME", {"ShipPostalCode"}));
    EXPECT_FALSE(indexes.Locate("INDEX_NAME", {"INDEX_IODate"}));

    struct Case {
        const char* name;
        FieldType type;
        int size;
        bool opens;
    } cases[] = {
        {"ProductName", FieldType::String, 40, true},
        {"UnitsInStock", FieldType::SmallInt, 0, true},
        {"Discontinued", FieldType::Boolean, 0, true},
        {"ProductID", FieldType::AutoInc, 0, true},
        {"UnitsInStock", FieldType::Integer, 0, true},    // another integer kind
        {"UnitsInStock", FieldType::String, 10, false},   // another family
        {"NoSuchColumn", FieldType::String, 10, false},
    };
    // A declared field must name an existing column of a compatible class. Another integer kind
    // opens; a text declaration on an integer column, or an unknown column, makes Open throw
    // DbError.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Query q;
        q.SetConnection(&source);
        q.DeclareField(c.name, c.type, c.size);
        q.SQL.Add(" SELECT * FROM Products ");
        if (c.opens) {
            EXPECT_NO_THROW(q.Open());
        } else {
            EXPECT_THROW(q.Open(), DbError);
        }
    }

    Query missing;
    try {
        OpenOn(missing, " SELECT * FROM NoSuchTable ");
        ADD_FAILURE() << "a missing table opened";
    } catch (const DbError& e) {
        // The error must name both the missing table and the file's path.
        EXPECT_NE(std::string(e.what()).find("NoSuchTable"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(Jet3File()), std::string::npos) << e.what();
    }
}

TEST_F(JetLayerTest, ReopeningTheConnectionReadsTheFileAgain) {
    Query q;
    OpenOn(q, " SELECT * FROM Shippers ");
    // Closing the connection deactivates the query. Opening the query again reconnects the
    // connection and reads the three shippers anew.
    source.Close();
    EXPECT_FALSE(q.Active());
    q.Open();
    EXPECT_TRUE(source.Connected());
    EXPECT_EQ(q.RecordCount(), 3);
}
