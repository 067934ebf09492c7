// The behaviours every backend of the data-access layer must show, as two
// typed GoogleTest suites: DataAccessRead (any backend) and DataAccessWrite
// (backends that write). A backend's test file instantiates them with its
// own environment type:
//
//   struct MyEnv {
//       // A connection string to a fresh database built from these
//       // statements (CREATE TABLE, CREATE VIEW, INSERT ... VALUES).
//       std::string Create(const std::vector<std::string>& statements);
//
//       // Quirks, each optional (the default is given):
//       // text compares without regard to case (Jet, SQL Server)
//       static constexpr bool kTextIgnoresCase = false;
//       // the engine takes the program's schema statements as they stand
//       // (TRUNCATE TABLE, ALTER TABLE ... ADD of several columns, INT identity)
//       static constexpr bool kTakesProgramDialect = true;
//       // a date stored without a time of day lies inside a day window
//       // (false where the engine keeps such fixture dates as plain text)
//       static constexpr bool kDateOnlyValuesInWindow = true;
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Mine, DataAccessRead, ::testing::Types<MyEnv>);
//   INSTANTIATE_TYPED_TEST_SUITE_P(Mine, DataAccessWrite, ::testing::Types<MyEnv>);
//
// The fixture statements are written in the dialect the program sends:
// INT, SMALLINT, FLOAT, DATETIME, BIT, TEXT, IMAGE, VARCHAR(n), dates as
// 'YYYY-MM-DD HH:MM:SS' texts, booleans as 1 and 0.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "db/access/Connection.h"
#include "db/access/DataSet.h"
#include "db/access/Query.h"
#include "tests/support/Fixtures.h"

namespace conformance {

using db::DateTime;
using db::DbError;
using db::FieldType;

// The small database most cases read: devices and their modules, events
// with dates in every stored form, and holders.
inline std::vector<std::string> ReadFixture() {
    // Device 1 and Device 7 have names that differ only in case. Device 7 leaves every column
    // after Kind NULL. Module holds the swapped pair (2,3) and (3,2), and a duplicate (3,2). The
    // Event dates run from one second before 2024-03-05 to the next midnight, and some carry
    // fractional seconds.
    return {
        "CREATE TABLE Device (DeviceNo INT, DeviceName VARCHAR(20), Kind SMALLINT, Rate FLOAT, "
        "Installed DATETIME, LinkFlag BIT, Notes TEXT, Picture IMAGE, PRIMARY KEY (DeviceNo))",
        "INSERT INTO Device VALUES (1, 'Front door', 3, 1.5, '2024-03-05 08:30:00', 1, 'first', NULL)",
        "INSERT INTO Device VALUES (2, 'Back door', 3, 2, '2024-03-06', 0, NULL, NULL)",
        "INSERT INTO Device VALUES (7, 'front door', 4, NULL, NULL, NULL, NULL, NULL)",
        "CREATE TABLE Module (DeviceNo INT, ModuleID INT, ModuleName VARCHAR(10))",
        "INSERT INTO Module VALUES (2, 3, 'two-three')",
        "INSERT INTO Module VALUES (3, 2, 'three-two')",
        "INSERT INTO Module VALUES (3, 2, 'second')",
        "CREATE TABLE Event (EventNo INT, IODate DATETIME, CardNo VARCHAR(10), PRIMARY KEY (EventNo))",
        "INSERT INTO Event VALUES (1, '2024-03-04 23:59:59', 'A')",
        "INSERT INTO Event VALUES (2, '2024-03-05', 'B')",
        "INSERT INTO Event VALUES (3, '2024-03-05 00:00:01', 'C')",
        "INSERT INTO Event VALUES (4, '2024-03-05 13:14:15.678', 'D')",
        "INSERT INTO Event VALUES (5, '2024-03-05 23:59:59.999', 'E')",
        "INSERT INTO Event VALUES (6, '2024-03-06', 'F')",
        "CREATE TABLE Holder (HolderNo VARCHAR(20), JobTitle VARCHAR(20))",
        "INSERT INTO Holder VALUES ('H1', 'Boss')",
        "CREATE VIEW DeviceView AS SELECT DeviceNo, DeviceName FROM Device",
    };
}

// The quirks of an environment, with their defaults when it names none.
#define V2M_CONFORMANCE_QUIRK(name, fallback)                                                     \
    template <class Env, class = void>                                                            \
    struct name##Of : std::integral_constant<bool, fallback> {};                                  \
    template <class Env>                                                                          \
    struct name##Of<Env, std::void_t<decltype(Env::name)>> : std::integral_constant<bool, Env::name> {};
// Each use declares a trait nameOf<Env>. The void_t partial specialization is chosen only when
// Env::name is well-formed, and then it takes that member's value; otherwise the trait holds the
// fallback. For example, an Env without kTextIgnoresCase gives kTextIgnoresCaseOf<Env>::value ==
// false.
V2M_CONFORMANCE_QUIRK(kTextIgnoresCase, false)
V2M_CONFORMANCE_QUIRK(kTakesProgramDialect, true)
V2M_CONFORMANCE_QUIRK(kDateOnlyValuesInWindow, true)
#undef V2M_CONFORMANCE_QUIRK

template <class Env>
class DataAccessTest : public ::testing::Test {
protected:
    // Opens conn on a fresh database built from the statements.
    void Connect(db::Connection& conn, const std::vector<std::string>& statements, bool writable = false) {
        // The environment builds the database and returns the connection string. The writable flag
        // is set ahead of Open; only the write suite passes true.
        conn.ConnectionString = env_.Create(statements);
        conn.RequireWritable = writable;
        conn.Open();
    }
    // Binding and reopening happen together, so a test can reuse one query object for several
    // statements.
    void OpenOn(db::Query& q, db::Connection& conn, const std::string& sql) {
        q.SetConnection(&conn);
        fixtures::Reopen(q, sql);
    }
    // A throwaway query runs statements that return no rows. A refused statement raises DbError
    // out of ExecSQL.
    void Exec(db::Connection& conn, const std::string& sql) {
        db::Query q;
        q.SetConnection(&conn);
        q.SQL.Add(sql);
        q.ExecSQL();
    }
    // The values of one column over all rows, as text, in the query's order.
    static std::vector<std::string> Column(db::Query& q, const std::string& field) {
        // The walk starts at First, so the query is left at Eof. The navigation test relies on
        // this. An empty result gives an empty vector.
        std::vector<std::string> out;
        for (q.First(); !q.Eof(); q.Next()) out.push_back(q.FieldByName(field).AsString());
        return out;
    }
    // GoogleTest builds a new fixture for each test, so each test gets its own environment.
    Env env_;
};

// The two empty subclasses exist only to give separate suite names, so a backend that cannot write
// instantiates only the read suite.
template <class Env>
class DataAccessRead : public DataAccessTest<Env> {};
template <class Env>
class DataAccessWrite : public DataAccessTest<Env> {};

// Every test defined with TYPED_TEST_P must appear in the matching REGISTER_TYPED_TEST_SUITE_P
// list at the end of its section.
TYPED_TEST_SUITE_P(DataAccessRead);
TYPED_TEST_SUITE_P(DataAccessWrite);

// ------------------------------------------------------------------ reading

TYPED_TEST_P(DataAccessRead, FieldsHaveTheirClassSizeAndValue) {
    db::Connection conn;
    this->Connect(conn, ReadFixture());
    db::Query q;
    this->OpenOn(q, conn, " SELECT * FROM Device ");
    // A size of 0 means the size is not checked; only the VARCHAR column carries one.
    struct Case {
        const char* field;
        FieldType type;
        int size;
        const char* text;
    } cases[] = {
        {"DeviceNo", FieldType::Integer, 0, "1"},
        {"DeviceName", FieldType::String, 20, "Front door"},
        {"Kind", FieldType::SmallInt, 0, "3"},
        {"Rate", FieldType::Float, 0, "1.5"},
        {"Installed", FieldType::DateTime, 0, "2024-03-05 08:30:00"},
        {"LinkFlag", FieldType::Boolean, 0, "True"},
        {"Notes", FieldType::Memo, 0, "first"},
        {"Picture", FieldType::Blob, 0, ""},
    };
    // Device has eight columns in declared order, so cases[i] lines up with Fields(i).
    ASSERT_EQ(q.FieldCount(), 8);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.field);
        db::Field& f = q.FieldByName(c.field);
        // Lookup by name and lookup by index must return the same Field object, not copies.
        EXPECT_EQ(&f, &q.Fields(static_cast<int>(i)));
        EXPECT_EQ(f.FieldName(), c.field);
        EXPECT_EQ(f.DataType(), c.type);
        if (c.size) {
            EXPECT_EQ(f.Size(), c.size);
        }
        EXPECT_EQ(f.AsString(), c.text);
    }
    // The typed accessors agree with the text: the DATETIME reads as 08:30 that day, BIT 1 reads
    // as true and SMALLINT reads as 3.
    EXPECT_EQ(q.FieldByName("Installed").AsDateTime(), DateTime::FromParts(2024, 3, 5, 8, 30));
    EXPECT_TRUE(q.FieldByName("LinkFlag").AsBoolean());
    EXPECT_EQ(q.FieldByName("Kind").AsInteger(), 3);
}

TYPED_TEST_P(DataAccessRead, NullReadsAsEmptyZeroZeroDateAndFalse) {
    db::Connection conn;
    this->Connect(conn, ReadFixture());
    db::Query q;
    this->OpenOn(q, conn, " SELECT * FROM Device WHERE DeviceNo = 7 ");
    // Device 7 is the only row whose later columns are all NULL.
    ASSERT_EQ(q.RecordCount(), 1);
    for (const char* name : {"Rate", "Installed", "LinkFlag", "Notes", "Picture"}) {
        SCOPED_TRACE(name);
        db::Field& f = q.FieldByName(name);
        EXPECT_TRUE(f.IsNull());
        EXPECT_EQ(f.AsString(), "");
        EXPECT_EQ(f.AsInteger(), 0);
        // A NULL date reads as 1899-12-30, the zero point of the date scale.
        EXPECT_EQ(f.AsDateTime(), DateTime::FromParts(1899, 12, 30));
        EXPECT_FALSE(f.AsBoolean());
    }
}

TYPED_TEST_P(DataAccessRead, FieldsByNameIgnoreCaseAndMissingOnesRaise) {
    db::Connection conn;
    this->Connect(conn, ReadFixture());
    db::Query q;
    this->OpenOn(q, conn, " SELECT * FROM Device ");
    // Names match without regard to case, so both spellings return one Field.
    EXPECT_EQ(&q.FieldByName("DEVICENO"), &q.FieldByName("deviceno"));
    // FindField returns nullptr for an unknown name, where FieldByName and an out-of-range index
    // raise DbError.
    EXPECT_EQ(q.FindField("NoSuchField"), nullptr);
    EXPECT_THROW(q.FieldByName("NoSuchField"), DbError);
    EXPECT_THROW(q.Fields(99), DbError);
}

TYPED_TEST_P(DataAccessRead, NavigationOverRowsAndOverAnEmptyResult) {
    db::Connection conn;
    this->Connect(conn, ReadFixture());
    db::Query q;
    this->OpenOn(q, conn, " SELECT * FROM Device ORDER BY DeviceNo ");
    EXPECT_TRUE(q.Active());
    EXPECT_FALSE(q.IsEmpty());
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(this->Column(q, "DeviceNo"), (std::vector<std::string>{"1", "2", "7"}));
    EXPECT_TRUE(q.Eof());
    q.Last();
    EXPECT_EQ(q.FieldByName("DeviceNo").AsInteger(), 7);
    q.Prior();
    EXPECT_EQ(q.FieldByName("DeviceNo").AsInteger(), 2);
    EXPECT_FALSE(q.Eof());
    // From row 2, the first Prior reaches row 1. The second Prior, already on row 1, sets Bof and
    // stays there.
    q.Prior();
    q.Prior();
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.FieldByName("DeviceNo").AsInteger(), 1);

    // Over an empty result the fields still exist and read empty, and Locate returns false. Only
    // on a closed query does Locate raise (344).
    this->OpenOn(q, conn, " SELECT * FROM Device WHERE DeviceNo > 100 ");
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(q.FieldByName("DeviceName").AsString(), "");
    EXPECT_FALSE(q.Locate("DeviceNo", {"1"}));
    q.Close();
    EXPECT_FALSE(q.Active());
    EXPECT_THROW(q.Locate("DeviceNo", {"1"}), DbError);
}

TYPED_TEST_P(DataAccessRead, LocateMatchesWholeValuesAsTheColumnsType) {
    db::Connection conn;
    this->Connect(conn, ReadFixture());
    db::Query devices, modules, computed;
    this->OpenOn(devices, conn, " SELECT * FROM Device ORDER BY DeviceNo ");
    this->OpenOn(computed, conn, " SELECT DeviceNo, DeviceNo * 2 AS Twice FROM Device ");
    this->OpenOn(modules, conn, " SELECT * FROM Module ");
    // The environment's case quirk decides whether 'FRONT DOOR' finds row 1 or nothing.
    const bool noCase = kTextIgnoresCaseOf<TypeParam>::value;
    struct Case {
        db::Query* q;
        const char* fields;
        std::vector<std::string> values;
        const char* expectName;   // field whose value identifies the found row
        const char* expect;       // nullptr: not found
    } cases[] = {
        {&devices, "DeviceNo", {"7"}, "DeviceName", "front door"},
        {&devices, "DeviceNo", {"007"}, "DeviceName", "front door"},    // numbers as numbers
        {&devices, "DeviceNo", {" 2 "}, "DeviceName", "Back door"},
        {&devices, "DeviceNo", {"5"}, "DeviceName", nullptr},
        {&devices, "DeviceNo", {"x"}, "DeviceName", nullptr},            // not a number: no row
        {&devices, "DeviceName", {"Back door"}, "DeviceNo", "2"},
        {&devices, "DeviceName", {"Back"}, "DeviceNo", nullptr},         // whole values only
        {&devices, "DeviceName", {"FRONT DOOR"}, "DeviceNo", noCase ? "1" : nullptr},
        {&devices, "Installed", {"2024-03-06"}, "DeviceNo", "2"},        // dates as dates
        {&devices, "Installed", {"2024-03-05T08:30"}, "DeviceNo", "1"},
        {&devices, "Rate", {"2.0"}, "DeviceNo", "2"},
        {&devices, "LinkFlag", {"False"}, "DeviceNo", "2"},
        {&devices, "Rate", {""}, "DeviceNo", "7"},                       // "" finds NULL in a number column
        {&modules, "DeviceNo;ModuleID", {"3", "2"}, "ModuleName", "three-two"},   // first of two matches
        {&modules, "deviceno;moduleid", {"2", "3"}, "ModuleName", "two-three"},
        {&modules, "DeviceNo;ModuleID", {"2", "2"}, "ModuleName", nullptr},
        {&computed, "Twice", {"14"}, "DeviceNo", "7"},                 // a computed column
    };
    // The given text is converted to the column's type before it is compared. So '007' and ' 2 '
    // match the integers 7 and 2, '2.0' matches the float 2, the ISO text with T matches 08:30:00,
    // and '' matches only row 7's NULL Rate. A semicolon list pairs names with values in order;
    // (3,2) has two rows and the first, 'three-two', wins.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " = " + c.values[0]);
        c.q->First();
        const bool found = c.q->Locate(c.fields, c.values);
        if (!c.expect) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(c.q->FieldByName(c.expectName).AsString(), c.expect);
    }
    EXPECT_THROW(devices.Locate("NoSuchField", {"1"}), DbError);
    // Two field names given with one value is a count mismatch, and it raises like an unknown
    // field.
    EXPECT_THROW(devices.Locate("DeviceNo;Kind", {"1"}), DbError);
}

TYPED_TEST_P(DataAccessRead, DayWindowSelectsExactlyThatDay) {
    db::Connection conn;
    this->Connect(conn, ReadFixture());
    db::Query q;
    q.SetConnection(&conn);
    // The window runs from 00:00:00 to 23:59:59.999 on 2024-03-05.
    q.SQL.Add(" SELECT * FROM Event WHERE ( IODate >= :date1 AND IODate <= :date2 ) ORDER BY EventNo ");
    q.SetParameter("date1", DateTime::FromParts(2024, 3, 5));
    q.SetParameter("date2", DateTime::FromParts(2024, 3, 5, 23, 59, 59, 999));
    q.Open();
    // A (23:59:59 the day before) and F (the next midnight) fall outside. C, D and E fall inside;
    // E equals the upper bound and passes <=. B is stored as a bare date, so it falls at midnight
    // and counts only where the engine keeps it as a date.
    if (kDateOnlyValuesInWindowOf<TypeParam>::value) {
        EXPECT_EQ(this->Column(q, "CardNo"), (std::vector<std::string>{"B", "C", "D", "E"}));
    } else {
        EXPECT_EQ(this->Column(q, "CardNo"), (std::vector<std::string>{"C", "D", "E"}));
    }
    // Locate on a date with milliseconds matches D exactly.
    EXPECT_TRUE(q.Locate("IODate", {"2024-03-05 13:14:15.678"}));
    EXPECT_EQ(q.FieldByName("CardNo").AsString(), "D");
}

TYPED_TEST_P(DataAccessRead, ProgramDialectStatementsRun) {
    db::Connection conn;
    this->Connect(conn, ReadFixture());
    db::Query q;
    this->OpenOn(q, conn,
                 " SELECT Event.*,Holder.JobTitle AS JobTitle   FROM Holder RIGHT JOIN Event ON "
                 "Holder.HolderNo = Event.CardNo ORDER BY EventNo");
    // The RIGHT JOIN keeps all six events. No card A to F equals the holder 'H1', so JobTitle is
    // NULL and reads as "".
    EXPECT_EQ(q.RecordCount(), 6);
    EXPECT_EQ(q.FieldByName("JobTitle").AsString(), "");
    // Boolean literals work in either case. Kind 3 with LinkFlag 1 leaves only device 1. LinkFlag
    // false gives device 2, because device 7's NULL matches neither.
    this->OpenOn(q, conn, " SELECT * FROM Device WHERE ((Kind=3 OR Kind=9) AND LinkFlag = true) ");
    EXPECT_EQ(this->Column(q, "DeviceNo"), (std::vector<std::string>{"1"}));
    this->OpenOn(q, conn, " SELECT * FROM Device WHERE LinkFlag = FALSE ");
    EXPECT_EQ(this->Column(q, "DeviceNo"), (std::vector<std::string>{"2"}));
}

TYPED_TEST_P(DataAccessRead, TableAndIndexListsAndRefusedStatements) {
    db::Connection conn;
    auto statements = ReadFixture();
    this->Connect(conn, statements);
    std::vector<std::string> names;
    conn.GetTableNames(names);
    for (const char* t : {"Device", "Module", "Event", "Holder", "DeviceView"})
        EXPECT_NE(std::find(names.begin(), names.end(), t), names.end()) << t;
    // rfind with position 0 matches only at the start, so this checks that no listed name begins
    // with sqlite_.
    for (const auto& n : names) EXPECT_NE(n.rfind("sqlite_", 0), 0u) << n;

    db::DataSet indexes;
    conn.OpenIndexSchema(indexes);
    EXPECT_NE(indexes.FindField("INDEX_NAME"), nullptr);

    db::Query q;
    q.SetConnection(&conn);
    q.SQL.Add(" SELECT * FROM NoSuchTable ");
    // A failed Open raises DbError whose message names the missing table, and the query stays
    // inactive (451).
    try {
        q.Open();
        ADD_FAILURE() << "a missing table opened";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("NoSuchTable"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(q.Active());
}

TYPED_TEST_P(DataAccessRead, DeclaredFieldsMustMatchTheTableByTypeFamily) {
    db::Connection conn;
    this->Connect(conn, ReadFixture());
    struct Case {
        const char* name;
        FieldType type;
        bool opens;
    } cases[] = {
        {"DeviceNo", FieldType::Integer, true},
        {"devicename", FieldType::String, true},
        {"Kind", FieldType::SmallInt, true},
        // another kind of the same family: integers (bit included), texts
        {"Kind", FieldType::Integer, true},
        {"DeviceNo", FieldType::SmallInt, true},
        {"LinkFlag", FieldType::SmallInt, true},
        {"Kind", FieldType::Boolean, true},
        {"Notes", FieldType::String, true},
        {"DeviceName", FieldType::Memo, true},
        // another family
        {"Rate", FieldType::Integer, false},
        {"DeviceName", FieldType::Integer, false},
        {"Installed", FieldType::String, false},
        {"Picture", FieldType::String, false},
        {"Kind", FieldType::DateTime, false},
        {"Missing", FieldType::String, false},
    };
    // Each pass declares DeviceNo plus one field before Open. Open accepts a declared type of the
    // same family as the column: integers including SMALLINT and BIT, or texts including TEXT. A
    // float, date or blob column refuses a type from another family, and so does a name the table
    // lacks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::Query q;
        q.SetConnection(&conn);
        q.DeclareField("DeviceNo", FieldType::Integer);
        q.DeclareField(c.name, c.type);
        q.SQL.Add(" SELECT * FROM Device ");
        if (c.opens) {
            EXPECT_NO_THROW(q.Open());
        } else {
            // A refused Open leaves the query closed, so no half-checked result is browsable.
            EXPECT_THROW(q.Open(), DbError);
            EXPECT_FALSE(q.Active());
        }
    }
}

TYPED_TEST_P(DataAccessRead, ClosingTheConnectionClosesItsQueries) {
    db::Connection conn;
    this->Connect(conn, ReadFixture());
    db::Query q;
    this->OpenOn(q, conn, " SELECT * FROM Device ");
    // Closing the connection also deactivates every query bound to it.
    conn.Close();
    EXPECT_FALSE(conn.Connected());
    EXPECT_FALSE(q.Active());
    conn.Close();   // closing a closed connection does nothing
    q.Open();       // a query opens its connection again
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(q.RecordCount(), 3);
}

REGISTER_TYPED_TEST_SUITE_P(DataAccessRead, FieldsHaveTheirClassSizeAndValue, NullReadsAsEmptyZeroZeroDateAndFalse,
                            FieldsByNameIgnoreCaseAndMissingOnesRaise, NavigationOverRowsAndOverAnEmptyResult,
                            LocateMatchesWholeValuesAsTheColumnsType, DayWindowSelectsExactlyThatDay,
                            ProgramDialectStatementsRun, TableAndIndexListsAndRefusedStatements,
                            DeclaredFieldsMustMatchTheTableByTypeFamily, ClosingTheConnectionClosesItsQueries);

// ------------------------------------------------------------------ writing

// The table that writes go to: a key, defaults, and every column class.
inline std::vector<std::string> WriteFixture() {
    // Card has a key, and Status and Counter have defaults written as quoted '0'. Its rows set
    // only three columns. Plain has no key.
    return {
        "CREATE TABLE Card (CardNo VARCHAR(10), HolderNo VARCHAR(5), Status SMALLINT DEFAULT '0', "
        "Counter INT DEFAULT '0', Amount FLOAT, Issued DATETIME, Active BIT, Memo TEXT, Photo IMAGE, "
        "PRIMARY KEY (CardNo))",
        "INSERT INTO Card (CardNo, HolderNo, Status) VALUES ('C1', 'H1', 1)",
        "INSERT INTO Card (CardNo, HolderNo, Status) VALUES ('C2', 'H2', 2)",
        "CREATE TABLE Plain (Name VARCHAR(10), Amount INT)",
        "INSERT INTO Plain VALUES ('a', 1)",
        "INSERT INTO Plain VALUES ('b', 2)",
    };
}

TYPED_TEST_P(DataAccessWrite, TextWritesFollowTheColumnsClass) {
    db::Connection conn;
    this->Connect(conn, WriteFixture(), true);
    struct Case {
        const char* field;
        const char* text;
        bool accepted;
        const char* reads;   // AsString after the row is read again
        bool null;
    } cases[] = {
        {"Counter", "007", true, "7", false},
        {"Counter", "", true, "", true},
        {"Counter", "12abc", false, "", false},
        {"Counter", "99999999999", false, "", false},
        {"Status", "40000", false, "", false},
        {"Status", "-5", true, "-5", false},
        {"Amount", "2.25", true, "2.25", false},
        {"Amount", "", true, "", true},
        {"Amount", "two", false, "", false},
        {"Issued", "2024-02-29 07:08:09", true, "2024-02-29 07:08:09", false},
        {"Issued", "2024-02-29T07:08:09.5", true, "2024-02-29 07:08:09.500", false},
        {"Issued", "", true, "", true},
        {"Issued", "2023-02-29", false, "", false},
        {"Active", "True", true, "True", false},
        {"Active", "0", true, "False", false},
        {"Active", "", true, "", true},
        {"Active", "maybe", false, "", false},
        {"HolderNo", "", true, "", false},          // text keeps the empty text
        {"HolderNo", "12345", true, "12345", false},
        {"HolderNo", "123456", false, "", false},   // longer than the column
        {"Memo", "any length of text at all", true, "any length of text at all", false},
    };
    db::Query q;
    this->OpenOn(q, conn, " SELECT * FROM Card ");
    // All cases edit row C1 in turn, so accepted values carry into later cases. For example,
    // Counter is "" (NULL) when "12abc" is refused, so before reads "". Refused text raises at
    // SetAsString, already before Post, and Cancel restores before. "99999999999" overflows INT,
    // "40000" is above SMALLINT's 32767, 2023 has no February 29, and "123456" is six characters
    // in VARCHAR(5).
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- \"" + c.text + "\"");
        ASSERT_TRUE(q.Locate("CardNo", {"C1"}));
        const std::string before = q.FieldByName(c.field).AsString();
        q.Edit();
        if (!c.accepted) {
            try {
                q.FieldByName(c.field).SetAsString(c.text);
                ADD_FAILURE() << "accepted";
            } catch (const DbError& e) {   // the message names the field and its table
                EXPECT_NE(std::string(e.what()).find(std::string(c.field) + " of Card"), std::string::npos) << e.what();
            }
            q.Cancel();
            EXPECT_EQ(q.FieldByName(c.field).AsString(), before);
            continue;
        }
        q.FieldByName(c.field).SetAsString(c.text);
        q.Post();
        db::Query check;
        // A separate query reads what the database stored rather than the edit buffer. "" becomes
        // NULL in number, date and BIT columns but stays an empty non-NULL text in VARCHAR, and .5
        // seconds reads back as .500.
        this->OpenOn(check, conn, " SELECT * FROM Card WHERE CardNo = 'C1' ");
        EXPECT_EQ(check.FieldByName(c.field).AsString(), c.reads);
        EXPECT_EQ(check.FieldByName(c.field).IsNull(), c.null);
    }
}

TYPED_TEST_P(DataAccessWrite, EditPostUpdatesOnlyThatRow) {
    db::Connection conn;
    this->Connect(conn, WriteFixture(), true);
    // Plain has no key, so Post must still find its row without one.
    for (const char* table : {"Card", "Plain"}) {   // by key, and without one
        SCOPED_TRACE(table);
        const bool card = std::string(table) == "Card";
        const char* keyField = card ? "CardNo" : "Name";
        const char* valueField = card ? "Counter" : "Amount";
        db::Query q;
        this->OpenOn(q, conn, std::string(" SELECT * FROM ") + table + " ");
        ASSERT_TRUE(q.Locate(keyField, {card ? "C2" : "b"}));
        q.Edit();
        q.FieldByName(valueField).SetAsInteger(42);
        q.Post();
        // Post returns the query to Browse.
        EXPECT_EQ(q.GetState(), db::DataSet::State::Browse);
        db::Query check;
        this->OpenOn(check, conn, std::string(" SELECT * FROM ") + table + " ORDER BY " + keyField);
        // Only the located row changes: C1 keeps its default Counter 0, and 'a' keeps Amount 1.
        EXPECT_EQ(this->Column(check, valueField), (std::vector<std::string>{card ? "0" : "1", "42"}));
    }
}

TYPED_TEST_P(DataAccessWrite, AppendStoresSetColumnsAndReadsBackDefaults) {
    db::Connection conn;
    this->Connect(conn, WriteFixture(), true);
    db::Query q;
    this->OpenOn(q, conn, " SELECT * FROM Card ");
    q.Append();
    q.FieldByName("CardNo").SetAsString("C3");
    q.FieldByName("Issued").SetAsDateTime(DateTime::FromParts(2024, 1, 2, 3, 4, 5));
    q.Post();
    // The row holds what the database stored: the defaults of the unset columns.
    EXPECT_EQ(q.FieldByName("Counter").AsString(), "0");
    EXPECT_EQ(q.FieldByName("Status").AsString(), "0");
    EXPECT_TRUE(q.FieldByName("Amount").IsNull());
    EXPECT_EQ(q.RecordCount(), 3);
    // A posted row stays in the snapshot and is found by Locate.
    q.First();
    ASSERT_TRUE(q.Locate("CardNo", {"C3"}));
    EXPECT_EQ(q.FieldByName("Issued").AsDateTime(), DateTime::FromParts(2024, 1, 2, 3, 4, 5));

    // Posted rows are committed, at the latest, when their query closes.
    q.Close();
    // A second connection with the same string must see the row after the first query has closed.
    db::Connection other;
    other.ConnectionString = conn.ConnectionString;
    other.Open();
    db::Query check;
    this->OpenOn(check, other, " SELECT * FROM Card WHERE CardNo = 'C3' ");
    EXPECT_EQ(check.RecordCount(), 1);   // visible to another connection
    EXPECT_EQ(check.FieldByName("Issued").AsString(), "2024-01-02 03:04:05");
}

TYPED_TEST_P(DataAccessWrite, RefusedPostRaisesAndDropsThePendingRow) {
    db::Connection conn;
    this->Connect(conn, WriteFixture(), true);
    db::Query q;
    this->OpenOn(q, conn, " SELECT * FROM Card ");
    q.Append();
    q.FieldByName("CardNo").SetAsString("C1");   // the key exists already
    q.FieldByName("HolderNo").SetAsString("dup");
    // C1 already exists, so the key refuses the row. The query returns to Browse and the count
    // stays 2.
    EXPECT_THROW(q.Post(), DbError);
    EXPECT_EQ(q.GetState(), db::DataSet::State::Browse);
    EXPECT_EQ(q.RecordCount(), 2);
    // The next row is not poisoned by the refused one.
    q.Append();
    q.FieldByName("CardNo").SetAsString("C4");
    q.Post();
    // A row abandoned half-way is dropped, never posted by the next lookup.
    q.Append();
    q.FieldByName("CardNo").SetAsString("C5");
    EXPECT_THROW(q.FieldByName("Counter").SetAsString("bad"), DbError);
    // Locate drops the half-filled C5 row instead of posting it, and so finds no C5.
    EXPECT_FALSE(q.Locate("CardNo", {"C5"}));
    db::Query check;
    this->OpenOn(check, conn, " SELECT * FROM Card ORDER BY CardNo ");
    EXPECT_EQ(this->Column(check, "CardNo"), (std::vector<std::string>{"C1", "C2", "C4"}));
    // C4's HolderNo was never set; it is stored NULL and reads "".
    EXPECT_EQ(this->Column(check, "HolderNo"), (std::vector<std::string>{"H1", "H2", ""}));
}

TYPED_TEST_P(DataAccessWrite, LocateFollowsEditsAppendsAndDeletes) {
    db::Connection conn;
    this->Connect(conn, WriteFixture(), true);
    db::Query q;
    this->OpenOn(q, conn, " SELECT * FROM Card ");
    ASSERT_TRUE(q.Locate("HolderNo", {"H2"}));   // builds the lookup on HolderNo
    q.Edit();
    q.FieldByName("HolderNo").SetAsString("H9");
    q.Post();
    // The lookup built on HolderNo must follow the posted edit, so H2 is gone and H9 finds C2.
    EXPECT_FALSE(q.Locate("HolderNo", {"H2"}));
    ASSERT_TRUE(q.Locate("HolderNo", {"H9"}));
    EXPECT_EQ(q.FieldByName("CardNo").AsString(), "C2");
    q.Append();
    q.FieldByName("CardNo").SetAsString("C3");
    q.FieldByName("HolderNo").SetAsString("H1");
    q.Post();
    ASSERT_TRUE(q.Locate("HolderNo", {"H1"}));
    EXPECT_EQ(q.FieldByName("CardNo").AsString(), "C1");   // the first in order
    // After C1 is deleted, the H1 lookup moves on to the appended C3.
    q.Delete();
    ASSERT_TRUE(q.Locate("HolderNo", {"H1"}));
    EXPECT_EQ(q.FieldByName("CardNo").AsString(), "C3");
    db::Query check;
    this->OpenOn(check, conn, " SELECT * FROM Card ORDER BY CardNo ");
    EXPECT_EQ(this->Column(check, "CardNo"), (std::vector<std::string>{"C2", "C3"}));
}

TYPED_TEST_P(DataAccessWrite, SchemaStatementsOfTheProgramRun) {
    // Skipped where the engine does not take the program's dialect, which these CREATE, ALTER and
    // TRUNCATE forms need.
    if (!kTakesProgramDialectOf<TypeParam>::value) GTEST_SKIP() << "the engine speaks another dialect";
    db::Connection conn;
    this->Connect(conn, WriteFixture(), true);
    this->Exec(conn, " CREATE TABLE NewTable ( ID INT identity,Kind SMALLINT DEFAULT '0',Num INT DEFAULT '0',"
                     "Rate FLOAT DEFAULT '0',Stamp DATETIME,Notes TEXT,Pic IMAGE,Flag BIT,Name VARCHAR(20), "
                     "PRIMARY KEY (ID) )");
    this->Exec(conn, " ALTER TABLE NewTable ADD Extra INT DEFAULT '0',Seq INT identity,Label VARCHAR(8) ");
    this->Exec(conn, " CREATE INDEX INDEX_Stamp ON NewTable ( Stamp ) ");
    db::Query q;
    this->OpenOn(q, conn, " SELECT * FROM NewTable ");
    struct Case {
        const char* field;
        FieldType type;
        int size;
    } cases[] = {
        {"ID", FieldType::AutoInc, 0},   {"Kind", FieldType::SmallInt, 0}, {"Num", FieldType::Integer, 0},
        {"Rate", FieldType::Float, 0},   {"Stamp", FieldType::DateTime, 0}, {"Notes", FieldType::Memo, 0},
        {"Pic", FieldType::Blob, 0},     {"Flag", FieldType::Boolean, 0},  {"Name", FieldType::String, 20},
        {"Extra", FieldType::Integer, 0}, {"Seq", FieldType::AutoInc, 0},  {"Label", FieldType::String, 8},
    };
    // The expected columns are the nine from CREATE followed by the three from ALTER, in that
    // order. Both identity columns read back as AutoInc.
    ASSERT_EQ(q.FieldCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].field);
        EXPECT_EQ(q.Fields(static_cast<int>(i)).FieldName(), cases[i].field);
        EXPECT_EQ(q.Fields(static_cast<int>(i)).DataType(), cases[i].type);
        if (cases[i].size) {
            EXPECT_EQ(q.Fields(static_cast<int>(i)).Size(), cases[i].size);
        }
    }
    for (const char* name : {"first", "second"}) {
        q.Append();
        q.FieldByName("Name").SetAsString(name);
        q.Post();
    }
    // Identity values are given by the database and read back.
    EXPECT_EQ(q.FieldByName("Name").AsString(), "second");
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(q.FieldByName("Seq").AsInteger(), 2);
    EXPECT_EQ(q.FieldByName("Kind").AsString(), "0");

    db::DataSet indexes;
    conn.OpenIndexSchema(indexes);
    // The created index shows up under its name in the index schema.
    EXPECT_TRUE(indexes.Locate("INDEX_NAME", {"INDEX_Stamp"}));

    // TRUNCATE empties the table, as the reopened query shows.
    this->Exec(conn, " TRUNCATE TABLE NewTable ");
    this->OpenOn(q, conn, " SELECT * FROM NewTable ");
    EXPECT_TRUE(q.IsEmpty());
}

TYPED_TEST_P(DataAccessWrite, AddedColumnsShowAndARefusedAdditionAddsNone) {
    db::Connection conn;
    this->Connect(conn, WriteFixture(), true);
    db::Query q;

    // Columns added to a table that was read before come with it the next time.
    this->OpenOn(q, conn, " SELECT * FROM Plain ");
    EXPECT_EQ(q.FieldCount(), 2);
    this->Exec(conn, " ALTER TABLE Plain ADD Added DATETIME ");
    this->OpenOn(q, conn, " SELECT * FROM Plain ");
    ASSERT_EQ(q.FieldCount(), 3);
    EXPECT_EQ(q.Fields(2).DataType(), FieldType::DateTime);
    // The added DATETIME column is NULL for the rows that existed before.
    EXPECT_TRUE(q.Fields(2).IsNull());

    // A refused addition adds none of its columns.
    db::Query bad;
    bad.SetConnection(&conn);
    // Plain already has Amount, so the statement is refused. The count staying at 3 shows that
    // Fine was not added either.
    bad.SQL.Add(" ALTER TABLE Plain ADD Fine INT,Amount INT ");
    EXPECT_THROW(bad.ExecSQL(), DbError);
    this->OpenOn(q, conn, " SELECT * FROM Plain ");
    EXPECT_EQ(q.FieldCount(), 3);
}

TYPED_TEST_P(DataAccessWrite, DateParametersAndBlobs) {
    db::Connection conn;
    this->Connect(conn, WriteFixture(), true);
    db::Query exec;
    exec.SetConnection(&conn);
    exec.SQL.Add(" UPDATE Card SET Issued = :date1 WHERE Issued IS NULL ");
    exec.SetParameter("date1", DateTime::FromParts(2025, 6, 7));
    // C1 and C2 both have a NULL Issued, so the UPDATE touches two rows and ExecSQL returns that
    // count.
    EXPECT_EQ(exec.ExecSQL(), 2);

    const std::string path = ::testing::TempDir() + "conformance_blob.bin";
    // The length argument keeps embedded zero bytes that a plain C string would cut off.
    const std::string bytes("\x00\xff\x10 photo\n", 10);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is loaded.
    std::ofstream(path, std::ios::binary) << bytes;
    db::Query q;
    this->OpenOn(q, conn, " SELECT * FROM Card ORDER BY CardNo ");
    EXPECT_EQ(q.FieldByName("Issued").AsDateTime(), DateTime::FromParts(2025, 6, 7));
    q.Edit();
    q.FieldByName("Photo").Clear();
    q.FieldByName("Photo").LoadFromFile(path);
    q.Post();
    q.Next();
    q.Edit();
    // A missing file raises DbError. Cancel then leaves C2's Photo NULL (797).
    EXPECT_THROW(q.FieldByName("Photo").LoadFromFile(path + ".missing"), DbError);
    q.Cancel();
    std::remove(path.c_str());

    db::Query check;
    this->OpenOn(check, conn, " SELECT * FROM Card ORDER BY CardNo ");
    ASSERT_EQ(check.FieldByName("Photo").Value().kind(), db::Variant::Kind::Blob);
    // C1's Photo reads back as a blob whose bytes match the file's exactly.
    EXPECT_EQ(check.FieldByName("Photo").Value().asBlob().bytes, bytes);
    check.Next();
    EXPECT_TRUE(check.FieldByName("Photo").IsNull());
}

REGISTER_TYPED_TEST_SUITE_P(DataAccessWrite, TextWritesFollowTheColumnsClass, EditPostUpdatesOnlyThatRow,
                            AppendStoresSetColumnsAndReadsBackDefaults, RefusedPostRaisesAndDropsThePendingRow,
                            LocateFollowsEditsAppendsAndDeletes, SchemaStatementsOfTheProgramRun,
                            AddedColumnsShowAndARefusedAdditionAddsNone,
                            DateParametersAndBlobs);

}  // namespace conformance
