// The in-memory dataset: the table list's operations, the write rules of the
// fields and a Locate index that stays right through every change.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "db/access/DataSet.h"

namespace {

using db::DataSet;
using db::DbError;
using db::FieldType;

// Rebuilds the three string fields of a table list and leaves the dataset active with no rows;
// calling it again on a used dataset is how the tests check that a rebuild drops earlier rows and
// field state.
void MakeTableList(DataSet& ds) {
    ds.ClearFieldDefs();
    ds.AddFieldDef("TableName", FieldType::String, 100);
    ds.AddFieldDef("Name", FieldType::String, 100);
    ds.AddFieldDef("CheckSelect", FieldType::String, 1);
    ds.CreateDataSet();
    ds.EmptyDataSet();
}

TEST(MemoryDataSet, BuildWalkAndEditLikeTheTableList) {
    DataSet ds;
    int notified = 0;
    // The observer only counts calls, and the test asserts just that some change reached it, not
    // how many times.
    ds.SetObserver([&] { ++notified; });
    MakeTableList(ds);
    EXPECT_TRUE(ds.Active());
    EXPECT_TRUE(ds.IsEmpty());
    for (const char* name : {"DepartmentData", "HolderData", "IOData"}) {
        ds.Append();
        ds.FieldByName("TableName").SetAsString(name);
        ds.FieldByName("CheckSelect").SetAsString(std::string(name) == "IOData" ? "0" : "1");
        ds.Post();
    }
    EXPECT_GT(notified, 0);
    // Three posts give three rows, and since RecNo counts from zero the last appended row reads as
    // 2.
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 2);   // the appended row is current
    std::string walked;
    // First, Eof and Next walk the rows in the order they were appended, so CheckSelect reads 1,
    // 1, 0 for the three names.
    for (ds.First(); !ds.Eof(); ds.Next()) walked += ds.FieldByName("CheckSelect").AsString();
    EXPECT_EQ(walked, "110");
    ds.First();
    ds.Next();
    ds.Edit();
    // Field lookup ignores case, so checkselect finds CheckSelect.
    ds.FieldByName("checkselect").SetAsString("0");
    ds.Post();
    // ValueAt takes the row and then the column, both from zero, so (1, 2) is CheckSelect of
    // HolderData; a position past the data such as (9, 9) reads as empty text instead of throwing.
    EXPECT_EQ(ds.ValueAt(1, 2).toString(), "0");
    EXPECT_EQ(ds.ValueAt(9, 9).toString(), "");
    EXPECT_EQ(ds.FieldByName("Name").AsString(), "");   // never set: NULL

    // A value the field cannot take leaves the row as it was.
    ds.Edit();
    // CheckSelect was defined with size 1, so a two-character value is refused with DbError, and
    // Cancel then leaves the posted 0.
    EXPECT_THROW(ds.FieldByName("CheckSelect").SetAsString("10"), DbError);
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("CheckSelect").AsString(), "0");

    // Rebuilding starts from nothing.
    MakeTableList(ds);
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof());
    // With no rows there is no current row, so Edit and Delete throw; SetAsString throws because
    // neither Edit nor Append is in progress.
    EXPECT_THROW(ds.Edit(), DbError);
    EXPECT_THROW(ds.Delete(), DbError);
    EXPECT_THROW(ds.FieldByName("TableName").SetAsString("x"), DbError);   // not editing
}

TEST(MemoryDataSet, AFieldKeptAcrossARebuildStaysSafeToUse) {
    DataSet ds;
    MakeTableList(ds);
    // The reference is taken before the field definitions are cleared, and the test relies on it
    // staying a valid object afterwards.
    db::Field& check = ds.FieldByName("CheckSelect");
    ds.ClearFieldDefs();
    ds.AddFieldDef("Only", FieldType::String, 5);
    ds.CreateDataSet();
    ds.Append();
    // Once its definition is gone, the old field reports an empty name, reads as NULL and refuses
    // writes, even while a row is being appended.
    EXPECT_EQ(check.FieldName(), "");
    EXPECT_TRUE(check.IsNull());
    EXPECT_THROW(check.SetAsString("1"), DbError);
    ds.Cancel();
    MakeTableList(ds);
    // Rebuilding with a field named CheckSelect again hands back the very same Field object, so
    // the address comparison holds.
    EXPECT_EQ(&check, &ds.FieldByName("CheckSelect"));
}

TEST(MemoryDataSet, AChangeNeitherPostedNorCancelledIsDroppedWhenMovingOn) {
    DataSet ds;
    MakeTableList(ds);
    ds.Append();
    ds.FieldByName("TableName").SetAsString("kept");
    ds.Post();
    // The unary plus turns each capture-free lambda into a plain function pointer, so all three
    // share one initializer-list type; each one moves the cursor while an appended row is still
    // unposted.
    for (auto move : {+[](DataSet& d) { d.First(); }, +[](DataSet& d) { d.Append(); },
                      +[](DataSet& d) { d.Locate("TableName", {"kept"}); }}) {
        ds.Append();
        ds.FieldByName("TableName").SetAsString("dropped");
        move(ds);
        // Cancel after the move has nothing left to undo; the count staying at 1 shows that the
        // move itself discarded the pending row instead of posting it.
        ds.Cancel();
        EXPECT_EQ(ds.RecordCount(), 1);
        EXPECT_FALSE(ds.Locate("TableName", {"dropped"}));
    }
}

TEST(MemoryDataSet, ReadsTurnValuesIntoTheAskedKindOrRaise) {
    DataSet ds;
    db::RowSet rows;
    rows.columns.resize(1);
    rows.columns[0].name = "v";
    const double huge = 1e300;
    for (const db::Variant& v : {db::Variant(45000.5), db::Variant(huge), db::Variant(std::nan("")),
                                 db::Variant(" 12 "), db::Variant("x"), db::Variant(true)})
        rows.rows.push_back({v});
    // Load fills the dataset straight from a RowSet with one column named v and six rows, one
    // value kind per row, without any AddFieldDef.
    ds.Load(rows);
    db::Field& f = ds.Fields(0);
    // 45000.5 days after 30 December 1899 is noon of 15 March 2023.
    EXPECT_EQ(f.AsDateTime(), db::DateTime::FromParts(2023, 3, 15, 12));
    // AsInteger rounds to the nearest whole number, and 45000.5 goes up to 45001.
    EXPECT_EQ(f.AsInteger(), 45001);
    ds.Next();
    // 1e300 days lies past any date and outside the integer range, so both conversions throw.
    EXPECT_THROW(f.AsDateTime(), DbError);
    EXPECT_THROW(f.AsInteger(), DbError);
    ds.Next();
    // NaN has no integer value.
    EXPECT_THROW(f.AsInteger(), DbError);
    ds.Next();
    // Blanks around the digits are ignored when text is read as a number.
    EXPECT_EQ(f.AsInteger(), 12);
    EXPECT_EQ(f.AsFloat(), 12.0);
    ds.Next();
    // The text x reads as neither a number, a boolean nor a date.
    EXPECT_THROW(f.AsInteger(), DbError);
    EXPECT_THROW(f.AsBoolean(), DbError);
    EXPECT_THROW(f.AsDateTime(), DbError);
    ds.Next();
    // true reads as the integer 1 and as the text True.
    EXPECT_EQ(f.AsInteger(), 1);
    EXPECT_EQ(f.AsString(), "True");
}

// A date as a number and a number as a date follow the day-number
// convention both ways (-1.25 is 29 December 1899 06:00).
TEST(MemoryDataSet, DatesAndDayNumbersConvertByTheOneConvention) {
    // wholeDays is the day part truncated toward zero, so -1.25 and -1.0 both give -1 and -2.75
    // gives -2, while the fraction counts forward within that day: -1.25 is day -1 at 06:00.
    const struct Case {
        double days;
        db::DateTime date;
        long long wholeDays;
    } cases[] = {
        {-1.25, db::DateTime::FromParts(1899, 12, 29, 6), -1},
        {-2.75, db::DateTime::FromParts(1899, 12, 28, 18), -2},
        {-1.0, db::DateTime::FromParts(1899, 12, 29), -1},
        {0.25, db::DateTime::FromParts(1899, 12, 30, 6), 0},
        {45000.5, db::DateTime::FromParts(2023, 3, 15, 12), 45000},
    };
    DataSet ds;
    ds.AddFieldDef("d", FieldType::DateTime);
    ds.AddFieldDef("n", FieldType::Float);
    ds.CreateDataSet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        ds.Append();
        // The same number goes into a DateTime field and a Float field. Both must read as the same
        // date, and the DateTime field must give back the exact number and its truncated whole
        // days.
        ds.FieldByName("d").SetAsFloat(c.days);
        ds.FieldByName("n").SetAsFloat(c.days);
        ds.Post();
        EXPECT_EQ(ds.FieldByName("d").AsDateTime(), c.date);
        EXPECT_EQ(ds.FieldByName("n").AsDateTime(), c.date);
        EXPECT_EQ(ds.FieldByName("d").AsFloat(), c.days);
        EXPECT_EQ(ds.FieldByName("d").AsInteger(), c.wholeDays);
    }
}

// The index Locate builds must give the first matching row, exactly as a
// scan would, through appends, edits of key fields and deletes.
TEST(MemoryDataSet, LocateAgreesWithAScanThroughEveryChange) {
    DataSet ds;
    ds.AddFieldDef("Num", FieldType::Integer);
    ds.AddFieldDef("Code", FieldType::String, 10);
    ds.CreateDataSet();
    std::mt19937 random(7);
    // The generator has a fixed seed, so every run replays the same 3000 steps; Num takes 20
    // values and Code 5, which gives enough duplicates that finding the first match matters.
    auto value = [&](int range) { return std::to_string(random() % range); };
    // The scan is the reference answer: the lowest row whose two columns match as text, or -1.
    auto scan = [&](const std::string& num, const std::string& code) {
        for (int r = 0; r < ds.RecordCount(); ++r)
            if (ds.ValueAt(r, 0).toString() == num && ds.ValueAt(r, 1).toString() == code) return r;
        return -1;
    };
    for (int step = 0; step < 3000; ++step) {
        const int action = static_cast<int>(random() % 10);
        // Appending whenever the set is empty keeps the later modulo by RecordCount from ever
        // dividing by zero.
        if (action < 4 || ds.IsEmpty()) {
            ds.Append();
            ds.FieldByName("Num").SetAsString(value(20));
            ds.FieldByName("Code").SetAsString(value(5));
            ds.Post();
        } else if (action < 7) {
            ds.MoveTo(static_cast<int>(random() % ds.RecordCount()));
            ds.Edit();
            // Either key column may change, and its new value is drawn from 5 or 20 values
            // depending on the action, so edits both create and break matches.
            ds.FieldByName(random() % 2 ? "Num" : "Code").SetAsString(value(action == 6 ? 5 : 20));
            ds.Post();
        } else if (action == 7) {
            ds.MoveTo(static_cast<int>(random() % ds.RecordCount()));
            ds.Delete();
        } else {
            const std::string num = value(20), code = value(5);
            const int expected = scan(num, code);
            // The two-field Locate is checked against the scan for the found flag and for the row
            // it lands on. The Locate by Num alone then uses a different field list on the same
            // data.
            const bool found = ds.Locate("Num;Code", {num, code});
            ASSERT_EQ(found, expected >= 0) << "step " << step;
            if (found) {
                ASSERT_EQ(ds.RecNo(), expected) << "step " << step;
            }
            const int byNum = [&] {
                for (int r = 0; r < ds.RecordCount(); ++r)
                    if (ds.ValueAt(r, 0).toString() == num) return r;
                return -1;
            }();
            ASSERT_EQ(ds.Locate("Num", {num}), byNum >= 0) << "step " << step;
            if (byNum >= 0) {
                ASSERT_EQ(ds.RecNo(), byNum) << "step " << step;
            }
        }
    }
}

// A field list Locate has seen names other columns once the fields are
// defined again in another order.
TEST(MemoryDataSet, LocateByTheSameListAfterTheFieldsChangePlace) {
    DataSet ds;
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "first");
        // Each pass defines the same two names in the other order, so Locate must resolve Num;Code
        // to columns by name again after the redefinition.
        ds.ClearFieldDefs();
        for (const char* name : swapped ? std::vector<const char*>{"Code", "Num"}
                                        : std::vector<const char*>{"Num", "Code"})
            ds.AddFieldDef(name, std::string(name) == "Num" ? FieldType::Integer : FieldType::String, 10);
        ds.CreateDataSet();
        for (int n : {1, 2}) {
            ds.Append();
            ds.FieldByName("Num").SetAsInteger(n);
            ds.FieldByName("Code").SetAsString(n == 1 ? "a" : "b");
            ds.Post();
        }
        ASSERT_TRUE(ds.Locate("Num;Code", {"2", "b"}));
        EXPECT_EQ(ds.RecNo(), 1);
        // Values pair with fields in list order, so b against Num and 2 against Code finds
        // nothing.
        EXPECT_FALSE(ds.Locate("Num;Code", {"b", "2"}));
        // Locate, like FieldByName, matches field names without regard to case.
        ASSERT_TRUE(ds.Locate("num", {"1"}));
        EXPECT_EQ(ds.FieldByName("CODE").AsString(), "a");
    }
}

}  // namespace
