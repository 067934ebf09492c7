// The libmdb reader on the two real Jet files, checked against mdb-export.
#include <gtest/gtest.h>
#include <mdbtools.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "db/jet/JetFile.h"
#include "tests/db/jet/JetTestFiles.h"

using db::DateTime;
using db::FieldType;
using db::Variant;
using db::jet::JetFile;
using namespace jettest;

namespace {

// Writes each byte as two upper-case hex digits, the form that ExpectSame compares blobs against;
// b holds the two digits plus the terminator snprintf writes.
std::string Hex(const std::string& bytes) {
    std::string s;
    char b[3];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X", c);
        s += b;
    }
    return s;
}

// Drops the milliseconds and formats the value as year-month-day hour:minute:second, the text that
// ExpectSame compares DateTime values against.
std::string DateText(DateTime t) {
    int y, mo, d, h, mi, s, ms;
    t.Split(y, mo, d, h, mi, s, ms);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return buf;
}

// Collects every row that ReadRows hands to the callback; push_back copies each row, because the
// callback receives only a reference.
std::vector<std::vector<Variant>> Rows(JetFile& file, const std::string& table) {
    std::vector<std::vector<Variant>> rows;
    file.ReadRows(table, [&](std::vector<Variant>& row) { rows.push_back(row); });
    return rows;
}

// The row whose first column holds `key`; none when no row does.
std::vector<Variant> RowWithKey(const std::vector<std::vector<Variant>>& rows, const Variant& key) {
    // Keys are compared through toString, so an integer Variant key matches whatever kind the
    // first column holds, as long as the text is the same.
    for (const auto& row : rows)
        if (!row.empty() && row[0].toString() == key.toString()) return row;
    // Records a failure without stopping the test. The empty row returned then makes the callers'
    // at() throw instead of reading past its end.
    ADD_FAILURE() << "no row " << key.toString();
    return {};
}

// One value against mdb-export's text of it, by the column's type.
void ExpectSame(const db::jet::JetColumn& column, const Variant& mine, const std::string& theirs,
                const std::string& where) {
    SCOPED_TRACE(where + "." + column.name);
    // This check treats an exported text of "\x01" as NULL, and the reader's value must then be
    // null as well.
    if (theirs == "\x01") {
        EXPECT_TRUE(mine.isNull()) << mine.toString();
        return;
    }
    // ASSERT ends this value's check here, so the type switch below never reads a null Variant.
    ASSERT_FALSE(mine.isNull()) << "mdb-export has " << theirs;
    switch (column.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc: EXPECT_EQ(std::to_string(mine.asInt()), theirs); break;
    case FieldType::Float: {
        const double expected = std::strtod(theirs.c_str(), nullptr);
        // The tolerance is relative, with a floor of 1.0: for 32.38 the allowed difference is
        // about 3.2e-5, and for 0.05 it stays at 1e-6.
        EXPECT_NEAR(mine.asFloat(), expected, 1e-6 * std::max(1.0, std::fabs(expected)));
        break;
    }
    case FieldType::DateTime: EXPECT_EQ(DateText(mine.asDateTime()), theirs); break;
    case FieldType::Boolean: EXPECT_EQ(mine.asBool() ? "1" : "0", theirs); break;
    case FieldType::Blob: EXPECT_EQ(Hex(mine.asBlob().bytes), theirs); break;
    // Text, memo and every other class not handled above are compared as exact text.
    default: EXPECT_EQ(mine.asText(), theirs); break;
    }
}

}  // namespace

// Only the LONGINT case depends on the auto-number flag. Byte and 16-bit integers share SmallInt,
// money and numeric read as Float, and replication IDs and binary fall into Other.
TEST(JetReader, ColumnTypesFallIntoTheLayersClasses) {
    struct Case {
        int mdbType;
        bool autoNumber;
        FieldType expected;
    } cases[] = {
        {MDB_TEXT, false, FieldType::String},      {MDB_MEMO, false, FieldType::Memo},
        {MDB_BYTE, false, FieldType::SmallInt},    {MDB_INT, false, FieldType::SmallInt},
        {MDB_LONGINT, false, FieldType::Integer},  {MDB_LONGINT, true, FieldType::AutoInc},
        {MDB_FLOAT, false, FieldType::Float},      {MDB_DOUBLE, false, FieldType::Float},
        {MDB_MONEY, false, FieldType::Float},      {MDB_NUMERIC, false, FieldType::Float},
        {MDB_DATETIME, false, FieldType::DateTime}, {MDB_BOOL, false, FieldType::Boolean},
        {MDB_OLE, false, FieldType::Blob},         {MDB_REPID, false, FieldType::Other},
        {MDB_BINARY, false, FieldType::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(db::jet::MapJetType(c.mdbType, c.autoNumber), c.expected) << c.mdbType;
}

TEST(JetReader, ListsUserTablesWithColumnsKeysAndIndexes) {
    SKIP_WITHOUT_JET_SAMPLES();
    ScopedEnv unset("MDB_JET3_CHARSET", nullptr);
    JetFile nwind(Jet3File());
    const auto schema = nwind.ReadSchema();
    EXPECT_EQ(schema.version, 3);
    std::vector<std::string> names;
    for (const auto& t : schema.tables) names.push_back(t.name);
    // Tables come in the file's order, not sorted, and the list ends with the table whose name has
    // a non-ASCII letter.
    EXPECT_EQ(names, (std::vector<std::string>{"Order Details", "Orders", "Products", "Shippers", "Categories",
                                               "Customers", "Employees", "Suppliers", "Umsätze"}));

    std::map<std::string, const db::jet::JetTable*> byName;
    for (const auto& t : schema.tables) byName[t.name] = &t;
    struct Col {
        const char* table;
        int position;
        const char* name;
        FieldType type;
        int size;
    } columns[] = {
        {"Orders", 0, "OrderID", FieldType::AutoInc, 0},     {"Order Details", 0, "OrderID", FieldType::Integer, 0},
        {"Orders", 1, "CustomerID", FieldType::String, 5},   {"Orders", 3, "OrderDate", FieldType::DateTime, 0},
        {"Orders", 7, "Freight", FieldType::Float, 0},       {"Order Details", 3, "Quantity", FieldType::SmallInt, 0},
        {"Order Details", 4, "Discount", FieldType::Float, 0}, {"Products", 9, "Discontinued", FieldType::Boolean, 0},
        {"Employees", 14, "Photo", FieldType::Blob, 0},      {"Employees", 15, "Notes", FieldType::Memo, 0},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(std::string(c.table) + "." + c.name);
        // at() throws for an unknown table or for a position past the last column, which fails the
        // test instead of reading beyond the vector.
        const auto& col = byName.at(c.table)->columns.at(static_cast<size_t>(c.position));
        EXPECT_EQ(col.name, c.name);
        EXPECT_EQ(col.type, c.type);
        // Among these cases, only the text column reports a non-zero size.
        EXPECT_EQ(col.size, c.size);
    }
    // The columns of a composite primary key are listed in the key's own order.
    EXPECT_EQ(byName.at("Order Details")->keyColumns, (std::vector<std::string>{"OrderID", "ProductID"}));
    EXPECT_TRUE(byName.at("Employees")->keyColumns == std::vector<std::string>{"EmployeeID"});

    std::vector<std::string> indexes;
    for (const auto& i : schema.indexes) {
        indexes.push_back(i.table + "/" + i.name);
        EXPECT_NE(i.name[0], '.') << "hidden relationship halves are not listed";
    }
    // Only a few known indexes are looked for, so other indexes in the file do not fail the test.
    for (const char* wanted : {"Orders/PrimaryKey", "Orders/OrderDate", "Products/CategoriesProducts"})
        EXPECT_NE(std::find(indexes.begin(), indexes.end(), wanted), indexes.end()) << wanted;

    JetFile dates(Jet4File());
    const auto jet4 = dates.ReadSchema();
    EXPECT_EQ(jet4.version, 4);
    ASSERT_EQ(jet4.tables.size(), 1u);
    EXPECT_EQ(jet4.tables[0].name, "DateTest");
    EXPECT_EQ(jet4.tables[0].columns[5].type, FieldType::String);
    EXPECT_EQ(jet4.tables[0].columns[5].size, 255);   // characters, not bytes
    EXPECT_EQ(jet4.tables[0].columns[4].type, FieldType::Memo);
    // The Jet 4 sample has no indexes at all.
    EXPECT_TRUE(jet4.indexes.empty());
}

// For both sample files, every table's rows must match mdb-export's, in the same row order and
// column by column.
TEST(JetReader, EveryValueOfEveryTableMatchesMdbExport) {
    SKIP_WITHOUT_JET_SAMPLES();
    // The header's code page here, CP1252 for mdb-export.
    ScopedEnv unset("MDB_JET3_CHARSET", nullptr);
    for (const std::string& path : {Jet3File(), Jet4File()}) {
        JetFile file(path);
        for (const auto& table : file.ReadSchema().tables) {
            SCOPED_TRACE(table.name);
            const auto mine = Rows(file, table.name);
            const auto theirs = Export(path, table.name);
            // Row counts are checked first, so the loop below can index both sides by the same r.
            ASSERT_EQ(mine.size(), theirs.size());
            for (size_t r = 0; r < mine.size(); ++r) {
                // Each exported row must have exactly one text per schema column.
                ASSERT_EQ(theirs[r].size(), table.columns.size());
                for (size_t c = 0; c < table.columns.size(); ++c) {
                    // mdb-export prints dates only from 1900 to 2037; the others
                    // are checked in DatesKeepYearsBefore1900AndUpTo9999.
                    if (table.columns[c].type == FieldType::DateTime && !mine[r][c].isNull() &&
                        (mine[r][c].asDateTime() < DateTime::FromParts(1900, 3, 1) ||
                         !(mine[r][c].asDateTime() < DateTime::FromParts(2038, 1, 1))))
                        continue;
                    ExpectSame(table.columns[c], mine[r][c], theirs[r][c], table.name + " row " + std::to_string(r));
                }
            }
        }
    }
}

TEST(JetReader, DatesKeepYearsBefore1900AndUpTo9999) {
    SKIP_WITHOUT_JET_SAMPLES();
    JetFile file(Jet4File());
    const auto rows = Rows(file, "DateTest");
    // IDCol, DateTimeCol, DateCol, TimeCol, LongTextCol, ShortTextCol.
    const std::vector<std::vector<std::string>> expected = {
        {"1", "2021-12-02", "2021-12-02", "2021-12-02", "Hello"},
        {"2", "9999-01-01", "9999-01-01", "9999-01-01", "Year 9999"},
        {"3", "1898-01-01", "1899-01-01", "1900-01-01", "Pre-1900 years"},
        {"4", "0632-01-01", "0633-01-01", "0634-01-01", "Pre-1000 years"},
        {"5", "2021-12-02", "2021-12-02", "2021-12-02", "Escaped new line \\r\\n in field"},
        {"6", "2021-12-02", "2021-12-02", "2021-12-02", "New line\r\nin field"},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r][0].asInt(), std::stoll(expected[r][0]));
        // Columns 1 to 3 are the three date columns, and each must come back as a DateTime, not as
        // text or a number.
        for (int c = 1; c <= 3; ++c) {
            ASSERT_EQ(rows[r][c].kind(), Variant::Kind::DateTime);
            EXPECT_EQ(rows[r][c].asDateTime().ToIso(), expected[r][c]) << "row " << r << " col " << c;
        }
        // Row 5 keeps its backslashes as literal characters, while row 6 holds a real carriage
        // return and line feed.
        EXPECT_EQ(rows[r][4].asText(), expected[r][4]);
    }
}

TEST(JetReader, Jet3TextIsReadInTheCodePageOfTheHeader) {
    SKIP_WITHOUT_JET_SAMPLES();
    ScopedEnv unset("MDB_JET3_CHARSET", nullptr);
    // These unmodified bytes serve below as the base of each rewritten copy.
    const std::string original = ReadBytes(Jet3File());
    // nwind was written on a Western European system: its header records 1252.
    EXPECT_EQ(db::jet::StoredJetCodePage(reinterpret_cast<const unsigned char*>(original.data()), original.size()),
              1252);
    {
        JetFile nwind(Jet3File());
        EXPECT_EQ(nwind.ReadSchema().tables.back().name, "Umsätze");
        // Order 10332 is the row whose ShipCity and ShipRegion hold accented letters.
        const auto order = RowWithKey(Rows(nwind, "Orders"), Variant(std::int64_t{10332}));
        EXPECT_EQ(order.at(10).asText(), "Montréal");   // ShipCity
        EXPECT_EQ(order.at(11).asText(), "Québec");     // ShipRegion
        EXPECT_EQ(RowWithKey(Rows(nwind, "Customers"), Variant("FRANK")).at(5).asText(), "München");   // City
    }

    // Copies whose header names another code page, with "Québec" and the
    // column name "ShipRegion" rewritten as GBK bytes of the same length
    // (北京市); the bytes of "Umsätze" stay as they are.
    const std::string gbk = "\xb1\xb1\xbe\xa9\xca\xd0";
    // Returns a copy whose header records codePage and whose text has been rewritten. Each
    // replacement is as long as what it replaces, so no offset in the file moves. The search
    // resumes at the spot just replaced, and the new bytes never match again, so the loop ends.
    auto copyRecording = [&](int codePage) {
        std::string bytes = original;
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"Qu\xe9" "bec", gbk},
                                       {"\x0aShipRegion", "\x0aShip" + gbk}})
            for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at))
                bytes.replace(at, from.size(), to);
        // The header stores the code page XOR a mask: XOR in the change.
        bytes[0x3c] = static_cast<char>(bytes[0x3c] ^ (1252 & 0xff) ^ (codePage & 0xff));
        // The same XOR is applied to the high byte. 1252 is 0x04E4, so changing it to 936 (0x03A8)
        // XORs 0xE4^0xA8 into the low byte and 0x04^0x03 into this one.
        bytes[0x3d] = static_cast<char>(bytes[0x3d] ^ (1252 >> 8) ^ (codePage >> 8 & 0xff));
        return bytes;
    };
    // Each case gives the name that the last table must read as, and the text that order 10332's
    // region, and the renamed Orders column, must read as.
    struct Case {
        int codePage;
        const char* variable;   // MDB_JET3_CHARSET
        std::string table, region;
    } cases[] = {
        {936, nullptr, "Ums鋞ze", "北京市"},
        {950, nullptr, "Ums酹ze", "控儔庈"},
        {1252, nullptr, "Umsätze", "±±¾©ÊÐ"},
        {0, nullptr, "Ums酹ze", "控儔庈"},       // none recorded: Big5
        {4242, nullptr, "Ums酹ze", "控儔庈"},    // one iconv does not know: Big5
        {936, "CP1252", "Umsätze", "±±¾©ÊÐ"},    // libmdb's own setting wins
        {1252, "CP950", "Ums酹ze", "控儔庈"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code page " + std::to_string(c.codePage) + ", MDB_JET3_CHARSET " +
                     (c.variable ? c.variable : "unset"));
        ScopedEnv variable("MDB_JET3_CHARSET", c.variable);
        const std::string bytes = copyRecording(c.codePage);
        // Confirms that the XOR edit left the header holding exactly the wanted code page before
        // anything is read.
        ASSERT_EQ(db::jet::StoredJetCodePage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                  c.codePage);
        JetFile file(bytes.data(), bytes.size(), "copy");
        const auto schema = file.ReadSchema();
        EXPECT_EQ(schema.tables.back().name, c.table);
        // Table 1 is Orders, and its column 11 is the renamed region column.
        EXPECT_EQ(schema.tables.at(1).columns.at(11).name, "Ship" + c.region);   // Orders
        EXPECT_EQ(RowWithKey(Rows(file, "Orders"), Variant(std::int64_t{10332})).at(11).asText(), c.region);
    }

    {
        ScopedEnv variable("MDB_JET3_CHARSET", "NO-SUCH-CHARSET");
        // When the variable names a charset that cannot be opened, opening a Jet 3 file throws
        // DbError.
        EXPECT_THROW(JetFile file(Jet3File()), db::DbError);
        // Jet 4 text is Unicode whatever the variable and the header say.
        JetFile file(Jet4File());
        // Column 5 of the first row is its short text.
        EXPECT_EQ(Rows(file, "DateTest")[0][5].asText(), "Hello");
    }
}

TEST(JetReader, PasswordIsReadFromTheHeader) {
    SKIP_WITHOUT_JET_SAMPLES();
    // Both files have no password: the masked bytes decode to nothing.
    for (const std::string& path : {Jet3File(), Jet4File()}) {
        const std::string bytes = ReadBytes(path);
        EXPECT_EQ(db::jet::StoredJetPassword(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), "")
            << path;
    }
    // The stored form is the password XOR the mask, so XOR-ing a password
    // into a file without one stores it.
    struct Case {
        std::string file;
        std::string plain;      // bytes as the file keeps them
        std::string expected;   // as UTF-8
    } cases[] = {
        {Jet3File(), "abc", "abc"},
        {Jet4File(), std::string("G\0e\0h\0e\0i\0m\0001\0", 14), "Geheim1"},
        {Jet4File(), std::string("\xc6\x5b\xbc\x78", 4), "\xe5\xaf\x86\xe7\xa2\xbc"},   // 密碼
    };
    // Jet 4 keeps the password at two bytes a character, so the seven letters take 14 bytes;
    // "\0001" is a zero byte followed by '1'. The last case's four bytes are two characters, which
    // come back as six bytes of UTF-8. The loop XORs them into the header from offset 0x42.
    for (const auto& c : cases) {
        std::string bytes = ReadBytes(c.file);
        for (size_t i = 0; i < c.plain.size(); ++i) bytes[0x42 + i] ^= c.plain[i];
        EXPECT_EQ(db::jet::StoredJetPassword(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                  c.expected);
        JetFile file(bytes.data(), bytes.size(), "copy");
        // CheckPassword must accept exactly the decoded password, and reject both the empty
        // password and one with an extra character.
        EXPECT_NO_THROW(file.CheckPassword(c.expected));
        EXPECT_THROW(file.CheckPassword(""), db::DbError);
        EXPECT_THROW(file.CheckPassword(c.expected + "x"), db::DbError);
    }
}

TEST(JetReader, MemosAreReadWholeAcrossPages) {
    SKIP_WITHOUT_JET_SAMPLES();
    // Row 1's memo "Hello" is stored inline; point it instead at a chain of
    // long-value pages appended to a copy, holding far more than 64 KiB.
    std::string bytes = ReadBytes(Jet4File());
    // The inline memo as the row holds it: a length word whose top byte carries a flag, eight zero
    // bytes, then the 7 bytes of marker plus "Hello".
    const std::string inlineMemo = std::string("\x07\x00\x00\x80", 4) + std::string(8, '\0') + "\xff\xfeHello";
    // The memo's position in the file; its length and page pointer are rewritten there below.
    const size_t header = bytes.find(inlineMemo);
    ASSERT_NE(header, std::string::npos);

    // Twenty-five pages of 4096 bytes, each carrying 4000 bytes of the stored memo.
    const size_t page = 4096, chunk = 4000, pages = 25;
    std::string text;
    // Letters A to Z repeat until the text reaches 99998 bytes, so that with the two-byte marker
    // the stored memo is 100000 bytes, exactly 25 chunks of 4000.
    for (size_t i = 0; text.size() < pages * chunk - 2; ++i) text += static_cast<char>('A' + i % 26);
    const std::string stored = "\xff\xfe" + text;   // compressed Unicode: one byte a character
    // bytes.size() / page is the page number the first appended page gets; the rest follow in
    // order.
    const size_t first = bytes.size() / page;
    // Writes v little-endian, four bytes at offset at.
    auto put32 = [](std::string& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    };
    for (size_t k = 0; k < pages; ++k) {
        std::string pg(page, '\0');
        pg[0] = 0x01;
        pg[1] = 0x01;
        // Each page carries the LVAL tag at offset 4.
        pg.replace(4, 4, "LVAL");
        pg[12] = 1;   // one row, from `start` to the end of the page
        const std::string part = stored.substr(k * chunk, chunk);
        // The row is a 4-byte next pointer followed by the part, running from start to the page's
        // end: 4096 - 4 - 4000 = 92.
        const size_t start = page - 4 - part.size();
        // start is stored little-endian at offsets 14 and 15.
        pg[14] = static_cast<char>(start & 0xff);
        pg[15] = static_cast<char>(start >> 8);
        // The next pointer is the following page's number shifted left by 8, with row 0 in the low
        // byte; the last page stores 0, which ends the chain.
        put32(pg, start, k + 1 < pages ? static_cast<uint32_t>((first + k + 1) << 8) : 0);
        pg.replace(start + 4, part.size(), part);
        bytes += pg;
    }
    // Replaces the inline length with the full 100000 bytes and clears the top byte.
    put32(bytes, header, static_cast<uint32_t>(stored.size()));   // length, flags 0: a page chain
    // Points the memo at row 0 of the first appended page.
    put32(bytes, header + 4, static_cast<uint32_t>(first << 8));

    JetFile file(bytes.data(), bytes.size(), "long memo");
    const auto rows = Rows(file, "DateTest");
    ASSERT_EQ(rows[0][4].kind(), Variant::Kind::Text);
    // The text is over 65536 bytes, beyond what a 16-bit length can hold.
    EXPECT_GT(text.size(), 65536u);
    EXPECT_EQ(rows[0][4].asText().size(), text.size());
    EXPECT_EQ(rows[0][4].asText(), text);
    // The second row is unchanged, showing that the appended pages did not disturb the other rows.
    EXPECT_EQ(rows[1][4].asText(), "Year 9999");

    // A chain that loops or leaves the file is an error, not a hang.
    std::string looped = bytes;
    // The third appended page's row starts at (first + 2) * page + 92; its next pointer is made to
    // name the first page, which closes a loop.
    put32(looped, (first + 2) * page + page - 4 - chunk, static_cast<uint32_t>(first << 8));   // third -> first
    JetFile loops(looped.data(), looped.size(), "looped memo");
    EXPECT_THROW(Rows(loops, "DateTest"), db::DbError);
    std::string outside = bytes;
    // Points the chain at a page seven past the last appended one, outside the file.
    put32(outside, header + 4, static_cast<uint32_t>((first + pages + 7) << 8));
    JetFile past(outside.data(), outside.size(), "memo past the end");
    EXPECT_THROW(Rows(past, "DateTest"), db::DbError);
}

