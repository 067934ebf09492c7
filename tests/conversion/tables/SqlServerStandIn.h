// A converter's destination on the scripted SQL Server stand-in: a window
// whose source is a fixture file and whose destination is the listener,
// which answers the reads of the named tables and records every statement.
#pragma once

#include <string>
#include <vector>

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>

#include "tests/conversion/tables/ConverterFixture.h"
#include "tests/db/odbc/OdbcTestDrivers.h"
#include "tests/support/TdsListener.h"

namespace sql_server_test {

struct Column {
    const char* name;
    const char* type;   // the listener's type names: "int", "nvarchar" ...
    int size = 0;       // characters of a text column; nvarchar defaults to 40
};

// A rule: statements that contain `match` (a regular expression) read
// `columns` with `rows`.
inline QJsonObject Answer(const std::string& match, const std::vector<Column>& columns,
                          const std::vector<QJsonArray>& rows = {}) {
    QJsonArray cols;
    for (const Column& c : columns) {
        QJsonObject col{{"name", c.name}, {"type", c.type}};
        if (c.size > 0)
            col["size"] = c.size;
        else if (std::string(c.type) == "nvarchar")
            col["size"] = 40;
        cols.append(col);
    }
    QJsonArray values;
    for (const QJsonArray& row : rows) values.append(row);
    const QJsonObject set{{"columns", cols}, {"rows", values}};
    return {{"match", QString::fromStdString(match)},
            {"reply", QJsonArray{QJsonObject{{"rows", set}}}}};
}

// The script: the given answers, and no primary key for any table.
inline std::string Script(QJsonArray rules) {
    rules.append(Answer("sp_pkeys", {{"TABLE_QUALIFIER", "nvarchar"},
                                     {"TABLE_OWNER", "nvarchar"},
                                     {"TABLE_NAME", "nvarchar"},
                                     {"COLUMN_NAME", "nvarchar"},
                                     {"KEY_SEQ", "smallint"},
                                     {"PK_NAME", "nvarchar"}}));
    return QJsonDocument(QJsonObject{{"rules", rules}}).toJson().toStdString();
}

class StandInFixture : public ConverterFixture {
protected:
    // Source: a fixture file with `oldRows`; destination: the listener on
    // `script`, as a SQL Server destination.
    bool ConnectToStandIn(const std::string& oldRows, const std::string& script) {
        if (odbc_test::FreeTdsLibrary().empty()) return false;
        server = std::make_unique<tds_test::TdsListener>(script);
        oldPath = folder.CreateOld(oldRows);
        window->adoSource.ConnectionString = fixtures::JetConnectionString(oldPath);
        window->adoSource.Open();
        window->adoDestination1.ConnectionString = server->OledbString();
        window->adoDestination1.Open();
        window->rbutMSQL02->setChecked(true);
        return true;
    }
    // The statements of the program's own text (they start with a blank),
    // each up to its first line break: the driver's additions are left out.
    std::vector<std::string> Statements() const {
        std::vector<std::string> texts;
        for (const std::string& text : server->Texts())
            if (!text.empty() && text[0] == ' ') texts.push_back(text.substr(0, text.find('\n')));
        return texts;
    }
    // The parameter values of every insert into `table`, as text.
    std::vector<std::vector<std::string>> Inserts(const std::string& table) const {
        std::vector<std::vector<std::string>> rows;
        for (const QJsonObject& request : server->Requests()) {
            if (request.value("text").toString().indexOf(
                    QString::fromStdString("INSERT INTO [" + table + "]")) != 0)
                continue;
            std::vector<std::string> row;
            // sp_executesql's own first two: the statement and its
            // declarations; then the INSERT's values, and those of the row
            // read back after it in the same request.
            const QJsonArray params = request.value("params").toArray();
            const QString insert = request.value("text").toString().section("\n;", 0, 0);
            const int values = static_cast<int>(insert.count("@P"));
            for (int i = 2; i < params.size() && i < 2 + values; ++i) {
                const QJsonValue value = params[i].toObject().value("value");
                row.push_back(value.isDouble() ? std::to_string(value.toInteger())
                                               : value.toString().toStdString());
            }
            rows.push_back(row);
        }
        return rows;
    }

    std::unique_ptr<tds_test::TdsListener> server;
};

}  // namespace sql_server_test
