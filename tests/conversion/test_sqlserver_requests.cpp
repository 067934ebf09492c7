// What converting costs a SQL Server destination in requests, through the
// window's own converters and the real FreeTDS driver against the scripted
// stand-in, whose tables are those of the example schema (examples/schema/
// new.sql) and whose catalogue says which columns have defaults: at most one
// request for each appended or updated row and each event, beside a few for
// each table, and one parameter declaration for each statement text.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/conversion/tables/SqlServerStandIn.h"

namespace {

struct ColumnDef {
    std::string name;
    std::string type;   // the listener's type names: "varchar", "int" ...
    int size = 0;
    bool key = false;
    bool defaulted = false;
};
using Schema = std::map<std::string, std::vector<ColumnDef>>;

// The destination tables of the example schema.
Schema ExampleSchema() {
    // Reads the whole schema script into memory. If the file cannot be opened, nothing is inserted
    // and the text stays empty, so the schema comes back with no tables.
    std::ifstream file(std::string(V2M_SOURCE_DIR) + "/examples/schema/new.sql");
    std::stringstream text;
    text << file.rdbuf();
    Schema schema;
    // A table body runs from the opening parenthesis to the first ");" with no semicolon between
    // them. Each body is then split into lines, one column or key clause per line.
    const std::regex table(R"(CREATE TABLE (\w+) \(([^;]*)\);)");
    // Captures the name, the type, an optional parenthesised size and the rest of the line, with a
    // trailing comma and blanks dropped. For "  CardNo VARCHAR(20) NOT NULL," this gives CardNo,
    // VARCHAR, 20 and " NOT NULL".
    const std::regex column(R"(^\s*(\w+) (\w+)(?:\((\d+)\))?(.*?),?\s*$)");
    // Tried before the column pattern on each line. A line like "PRIMARY KEY (a)" would also match
    // the column pattern, as a column named PRIMARY of type KEY.
    const std::regex tableKey(R"(^\s*PRIMARY KEY \(([^)]*)\))");
    const std::string all = text.str();
    for (std::sregex_iterator t(all.begin(), all.end(), table), end; t != end; ++t) {
        // The first sighting of a table name creates its entry. A second CREATE TABLE with the
        // same name appends to the same column list.
        std::vector<ColumnDef>& columns = schema[(*t)[1]];
        std::stringstream lines((*t)[2].str());
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, tableKey)) {
                std::stringstream names(m[1].str());
                // Splits "a, b" on commas and strips leading blanks only. Only columns already
                // pushed are searched, so a key clause marks columns declared above it.
                for (std::string name; std::getline(names, name, ',');) {
                    name.erase(0, name.find_first_not_of(' '));
                    for (ColumnDef& c : columns)
                        if (c.name == name) c.key = true;
                }
            } else if (std::regex_match(line, m, column)) {
                // The type is lower-cased to the listener's names, so VARCHAR becomes varchar.
                // Size is 0 when the type has no length.
                ColumnDef c{m[1], QString::fromStdString(m[2]).toLower().toStdString(),
                            m[3].matched ? std::stoi(m[3]) : 0};
                // An inline PRIMARY KEY or DEFAULT anywhere after the type sets the flag. The
                // whole remainder is searched, not a fixed position.
                c.key = m[4].str().find("PRIMARY KEY") != std::string::npos;
                c.defaulted = m[4].str().find("DEFAULT") != std::string::npos;
                columns.push_back(c);
            }
        }
    }
    return schema;
}

QJsonArray ListenerColumns(const std::vector<ColumnDef>& columns) {
    QJsonArray list;
    for (const ColumnDef& c : columns) {
        QJsonObject column{{"name", QString::fromStdString(c.name)}, {"type", QString::fromStdString(c.type)}};
        // Size is sent only when nonzero, so int columns carry name and type alone.
        if (c.size) column["size"] = c.size;
        list.append(column);
    }
    return list;
}

// A listener rule: the request text is searched with `match`, and the items of `reply` are
// answered in order.
QJsonObject Reply(const std::string& match, const QJsonArray& items) {
    return {{"match", QString::fromStdString(match)}, {"reply", items}};
}

QJsonObject RowsItem(const QJsonArray& columns, const QJsonArray& rows = {}) {
    return {{"rows", QJsonObject{{"columns", columns}, {"rows", rows}}}};
}

// n unnamed bigint columns, used as the shape of the identity and changed-count replies below.
QJsonArray IntColumns(int n) {
    QJsonArray columns;
    for (int i = 0; i < n; ++i) columns.append(QJsonObject{{"name", ""}, {"type", "bigint"}});
    return columns;
}

// Everything the stand-in answers about `table` holding `rows` (values of
// its first columns, the others NULL): its rows, its catalogue, its key,
// and its inserts and updates, with or without the row read back.
void AddTable(QJsonArray& rules, const std::string& table, const std::vector<ColumnDef>& columns,
              const std::vector<QJsonArray>& rows = {}) {
    const QJsonArray listenerColumns = ListenerColumns(columns);
    QJsonArray values;
    // Each row is padded with nulls up to the column count. A row longer than the columns is kept
    // as it is.
    for (QJsonArray row : rows) {
        while (row.size() < static_cast<int>(columns.size())) row.append(QJsonValue());
        values.append(row);
    }
    rules.append(Reply("^ SELECT \\* FROM " + table + " ", {RowsItem(listenerColumns, values)}));
    // A table with a key reads the sizes of its large values in their place.
    QJsonArray sizedColumns;
    for (QJsonValue column : listenerColumns) {
        QJsonObject c = column.toObject();
        // Image columns become int columns with the same rows. A keyed table's select then reads
        // sizes where the values would be.
        if (c["type"] == "image") c = QJsonObject{{"name", c["name"]}, {"type", "int"}};
        sizedColumns.append(c);
    }
    rules.append(Reply("^SELECT \\[.* FROM " + table + " ", {RowsItem(sizedColumns, values)}));
    QJsonArray catalogue;
    for (const ColumnDef& c : columns) {
        // Only varchar columns get a collation and code page. Each catalogue row has seven values,
        // in the order of catalogueColumns; the adds column is 1 when the column has a DEFAULT.
        const bool text = c.type == "varchar";
        catalogue.append(QJsonArray{QString::fromStdString(c.name), QString::fromStdString(c.type),
                                    text ? QJsonValue("SQL_Latin1_General_CP1_CI_AS") : QJsonValue(),
                                    text ? QJsonValue(1252) : QJsonValue(), 1252, c.defaulted ? 1 : 0, 0});
    }
    const QJsonArray catalogueColumns = {
        QJsonObject{{"name", "name"}, {"type", "nvarchar"}, {"size", 128}},
        QJsonObject{{"name", "t"}, {"type", "nvarchar"}, {"size", 128}},
        QJsonObject{{"name", "c"}, {"type", "nvarchar"}, {"size", 128}},
        QJsonObject{{"name", "cp"}, {"type", "int"}},      QJsonObject{{"name", "dbcp"}, {"type", "int"}},
        QJsonObject{{"name", "adds"}, {"type", "int"}},    QJsonObject{{"name", "triggers"}, {"type", "int"}}};
    QJsonObject declarations = Reply("sys\\.columns", {RowsItem(catalogueColumns, catalogue)});
    // All tables share one sys.columns pattern. `with` must match exactly "[table]", so CardData's
    // rule does not answer for a table whose name is a prefix of it.
    declarations["with"] = QString::fromStdString("^\\[" + table + "\\]$");
    rules.append(declarations);
    QJsonArray keys;
    // KEY_SEQ counts key columns from 1 in declaration order. A table with no key gets no sp_pkeys
    // rule at all.
    int sequence = 0;
    for (const ColumnDef& c : columns)
        if (c.key) keys.append(QJsonArray{"MARDON", "dbo", QString::fromStdString(table), QString::fromStdString(c.name), ++sequence, "PK"});
    if (!keys.isEmpty()) {
        QJsonArray keyColumns;
        for (const char* name : {"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME", "PK_NAME"})
            keyColumns.append(QJsonObject{{"name", name}, {"type", "nvarchar"}, {"size", 128}});
        // Inserting at index 4 gives TABLE_QUALIFIER, TABLE_OWNER, TABLE_NAME, COLUMN_NAME,
        // KEY_SEQ, PK_NAME, the order of the values in each key row.
        keyColumns.insert(4, QJsonObject{{"name", "KEY_SEQ"}, {"type", "smallint"}});
        // The trailing space-or-end stops the rule for one table from answering a table whose name
        // it begins.
        rules.append(Reply("^sp_pkeys .*@table_name=" + table + "( |$)", {RowsItem(keyColumns, keys)}));
    }
    const QJsonObject count{{"count", 1}};
    const QJsonArray identity = {QJsonArray{QJsonValue(), 1}};
    const QJsonArray changed = {QJsonArray{1}};
    const std::string quoted = "\\[" + table + "\\]";
    // The read-back rule is added before the plain INSERT rule, whose pattern also matches such a
    // statement. The read-back reply adds an empty result in the table's columns after the count
    // and identity row.
    rules.append(Reply("^INSERT INTO " + quoted + ".*SELECT \\* FROM",
                       {count, RowsItem(IntColumns(2), identity), RowsItem(listenerColumns)}));
    rules.append(Reply("^INSERT INTO " + quoted, {count, RowsItem(IntColumns(2), identity)}));
    // Same arrangement for updates, with a one-value changed row of 1 in place of the identity
    // row.
    rules.append(Reply("^UPDATE " + quoted + ".*SELECT \\* FROM",
                       {count, RowsItem(IntColumns(1), changed), RowsItem(listenerColumns)}));
    rules.append(Reply("^UPDATE " + quoted, {count, RowsItem(IntColumns(1), changed)}));
}

// For example ("D", 7) gives "D007". Every index used here fits in the 16-byte buffer.
std::string Numbered(const char* prefix, int i) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%03d", prefix, i);
    return text;
}

constexpr int kRows = 100;
constexpr int kEvents = 300;

class SqlServerRequests : public sql_server_test::StandInFixture {
protected:
    // What one converter sent: requests that write a row, the others, and
    // the declarations of each statement text.
    struct Sent {
        int rowRequests = 0;
        int otherRequests = 0;
        std::map<std::string, std::set<std::string>> declarations;
        std::string firstWrite;
    };

    // Every table of the schema is scripted, empty unless `rows` names it. The new script replaces
    // the listener's previous one.
    void SetTables(const std::map<std::string, std::vector<QJsonArray>>& rows) {
        QJsonArray rules;
        for (const auto& [table, columns] : schema)
            AddTable(rules, table, columns, rows.count(table) ? rows.at(table) : std::vector<QJsonArray>{});
        // The card lookup of the access log reads the card numbers alone.
        QJsonArray cards;
        // Only the first value of each card row is returned, as the card number.
        if (rows.count("CardData"))
            for (const QJsonArray& row : rows.at("CardData")) cards.append(QJsonArray{row[0]});
        // Prepended so these rules come before AddTable's generic " SELECT * FROM table " rule,
        // which would also match these texts.
        rules.prepend(Reply("^ SELECT CardNo FROM CardData ",
                            {RowsItem({QJsonObject{{"name", "CardNo"}, {"type", "varchar"}, {"size", 20}}}, cards)}));
        // The access log's day windows.
        rules.prepend(Reply("^ SELECT \\* FROM IOData WHERE",
                            {RowsItem(ListenerColumns(schema.at("IOData")))}));
        server->SetScript(sql_server_test::Script(rules));
    }

    // Counts only requests after those already recorded, so each phase sees its own converter
    // alone. Login and other kinds are ignored.
    Sent Convert(void (TfrmMain::*converter)()) {
        const size_t before = server->Requests().size();
        (window.get()->*converter)();
        Sent sent;
        const std::vector<QJsonObject> requests = server->Requests();
        for (size_t i = before; i < requests.size(); ++i) {
            const QString kind = requests[i].value("kind").toString();
            if (kind != "batch" && kind != "rpc") continue;
            const QString text = requests[i].value("text").toString();
            // A write is an INSERT or an UPDATE of a bracketed table. Every other batch or RPC
            // counts as other.
            const bool write = text.startsWith("INSERT INTO") || text.startsWith("UPDATE [");
            (write ? sent.rowRequests : sent.otherRequests)++;
            if (write && sent.firstWrite.empty()) sent.firstWrite = text.toStdString();
            // Only sp_executesql calls carry a declaration. Each text collects the distinct
            // declarations it was sent with.
            if (requests[i].value("proc").toString() == "sp_executesql")
                sent.declarations[text.toStdString()].insert(requests[i].value("declaration").toString().toStdString());
        }
        return sent;
    }

    void ExpectOneDeclarationEach(const Sent& sent) {
        for (const auto& [text, declarations] : sent.declarations)
            EXPECT_EQ(declarations.size(), 1u) << text;
    }

    Schema schema = ExampleSchema();
};

TEST_F(SqlServerRequests, OneRequestForEachRowAndOneDeclarationForEachStatement) {
    std::string oldRows;
    std::vector<QJsonArray> departments, holders, cards;
    for (int i = 1; i <= kRows; ++i) {
        const std::string department = Numbered("D", i), holder = Numbered("H", i), card = Numbered("C", i);
        // Names of 3 to 27 characters, some with no department.
        const std::string name = "N" + std::string(2 + i % 25, static_cast<char>('a' + i % 26));
        oldRows += InsertRow("DepartmentData", {{"DepartmentNo", "'" + department + "'"},
                                                {"DepartmentName", "'" + name + "'"}});
        oldRows += InsertRow("HolderData", {{"HolderNo", "'" + holder + "'"}, {"JobTitle", "'" + holder + "'"},
                                            {"HolderName", "'" + name + "'"},
                                            {"DepartmentNo", i % 3 ? "'" + department + "'" : "NULL"}});
        oldRows += InsertRow("CardData", {{"CardNo", "'" + card + "'"}, {"CardID", "'" + std::to_string(i * 7919) + "'"},
                                          {"GetCardHolder", "'" + holder + "'"}});
        departments.push_back({QString::fromStdString(department)});
        holders.push_back({QString::fromStdString(holder)});
        cards.push_back({QString::fromStdString(card)});
    }
    for (int e = 0; e < kEvents; ++e) {
        char when[40];
        // e/100 picks day 1 to 3, and e%100 spreads to 08:00 to 09:39, so no two events share a
        // day and time. For e=165 this gives '2024-03-02', '09:45:00'. Three days means
        // kEvents/100 windows.
        std::snprintf(when, sizeof when, "'2024-03-%02d', '%02d:%02d:00'", 1 + e / 100, 8 + e % 100 / 60, e % 60);
        // Gates cycle through 7-1 to 7-8. Holders and cards cycle through the 100 numbered rows.
        oldRows += "INSERT INTO IOData (IODate, IOTime, IOGateNo, HolderNo, CardNo) VALUES (" + std::string(when) +
                   ", '7-" + std::to_string(1 + e % 8) + "', '" + Numbered("H", 1 + e % kRows) + "', '" +
                   Numbered("C", 1 + e % kRows) + "');";
    }
    if (!ConnectToStandIn(oldRows, sql_server_test::Script({})))
        GTEST_SKIP() << "FreeTDS ODBC driver (tdsodbc) not installed";
    const std::vector<QJsonArray> devices = {{7}};
    std::vector<QJsonArray> doors;
    // One device numbered 7 and four doors on channels 1 to 4, each naming device 7.
    for (int channel = 1; channel <= 4; ++channel) doors.push_back({channel, QJsonValue(), QJsonValue(), 7, channel});

    struct Phase {
        const char* what;
        void (TfrmMain::*converter)();
        std::map<std::string, std::vector<QJsonArray>> destination;
        bool emptied;
        int rows;
        int windows;     // day windows opened
        bool readBack;   // the table has a default: a posted row is read back in its own request
    };
    // Phases run in order on one window and one source. Only the destination's scripted rows and
    // the delete box change between them.
    const Phase phases[] = {
        {"departments appended", &TfrmMain::ConvertDepartmentData, {}, false, kRows, 0, false},
        {"departments updated", &TfrmMain::ConvertDepartmentData, {{"DepartmentData", departments}}, false, kRows, 0, false},
        {"holders appended", &TfrmMain::ConvertHolderData, {{"DepartmentData", departments}}, false, kRows, 0, true},
        {"holders updated", &TfrmMain::ConvertHolderData,
         {{"DepartmentData", departments}, {"HolderData", holders}}, false, kRows, 0, true},
        {"cards appended", &TfrmMain::ConvertCardData, {{"HolderData", holders}}, false, kRows, 0, false},
        {"events appended to an emptied table", &TfrmMain::ConvertIOData,
         {{"HolderData", holders}, {"CardData", cards}, {"DeviceUnit", devices}, {"DoorUnit", doors}}, true, kEvents,
         kEvents / 100, false},
        {"events appended through day windows", &TfrmMain::ConvertIOData,
         {{"HolderData", holders}, {"CardData", cards}, {"DeviceUnit", devices}, {"DoorUnit", doors}}, false, kEvents,
         kEvents / 100, false},
    };
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.what);
        SetTables(phase.destination);
        window->cbxDelete->setChecked(phase.emptied);
        const Sent sent = Convert(phase.converter);
        // Exactly one write request for each source row or event.
        EXPECT_EQ(sent.rowRequests, phase.rows);
        // The converter's statements, each table's catalogue and key, the
        // index on the event date, the emptying, and one request for each
        // day window.
        EXPECT_LE(sent.otherRequests - phase.windows, phase.emptied ? 15 : 14);
        // The first write carries a SELECT * FROM exactly when the phase's table has a defaulted
        // column.
        EXPECT_EQ(sent.firstWrite.find("SELECT * FROM") != std::string::npos, phase.readBack) << sent.firstWrite;
        ExpectOneDeclarationEach(sent);
    }
}

}  // namespace
