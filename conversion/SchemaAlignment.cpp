// The schema step: brings the destination's tables up to the template's.
// Missing tables are created and filled with the template's rows, trailing
// columns that the template has beyond a destination table's count are
// added, and the access-log and camera indexes are made when missing.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include <QProgressBar>

#include "conversion/ConverterLoop.h"
#include "ui/TfrmMain.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmProcess.h"

namespace {

// The column-type text of a template field, as CREATE TABLE or ALTER TABLE
// writes it; "" for a type without a text.
std::string TypeText(const db::Field& field) {
    switch (field.DataType()) {
        case db::FieldType::SmallInt: return " SMALLINT DEFAULT '0'";
        case db::FieldType::Integer: return " INT DEFAULT '0'";
        case db::FieldType::AutoInc: return " INT identity";
        case db::FieldType::Float: return " FLOAT DEFAULT '0'";
        case db::FieldType::DateTime: return " DATETIME";
        case db::FieldType::Memo: return " TEXT";
        case db::FieldType::Blob: return " IMAGE";
        case db::FieldType::Boolean: return " BIT";
        case db::FieldType::String: return " VARCHAR(" + std::to_string(field.Size()) + ")";
        case db::FieldType::Other: break;
    }
    return {};
}

// A table or column name as a statement on `connection` writes it: as it is
// when it is a plain identifier, else quoted the way that database quotes, so
// that a template's name with blanks or punctuation names one object and
// never adds to the statement. SQL Server gets every name quoted: many plain
// words are reserved there (User, Key, Open, File).
std::string Name(db::Connection& connection, const std::string& name) {
    if (connection.backend().IsSqlServer()) return connection.backend().QuoteIdentifier(name);
    auto plain = [](unsigned char c, bool first) {
        return c == '_' || (c < 0x80 && std::isalpha(c)) || (!first && c < 0x80 && std::isdigit(c));
    };
    bool isPlain = !name.empty();
    for (std::size_t i = 0; i < name.size() && isPlain; ++i)
        isPlain = plain(static_cast<unsigned char>(name[i]), i == 0);
    return isPlain ? name : connection.backend().QuoteIdentifier(name);
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

void RunStatement(db::Query& query, const std::string& statement) {
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(statement);
    query.ExecSQL();
    query.Close();
}

// True when an index of this name exists anywhere in the destination.
bool IndexExists(db::DataSet& indexes, const std::string& name) {
    for (indexes.First(); !indexes.Eof(); indexes.Next())
        if (indexes.FieldByName("INDEX_NAME").AsString() == name) return true;
    return false;
}

}  // namespace

void TfrmMain::AlignDestinationSchema(db::Connection& templateConnection,
                                      db::Connection& destinationConnection) {
    auto leave = [this] {
        SetStatusText("");
        TemplateTableNames.clear();
        DestinationTableNames.clear();
    };
    try {
        TemplateTableNames.clear();
        DestinationTableNames.clear();
        templateConnection.GetTableNames(TemplateTableNames);
        destinationConnection.GetTableNames(DestinationTableNames);
        {
            db::Query templateQuery;
            templateQuery.SetConnection(&templateConnection);
            db::Query destinationQuery;
            destinationQuery.SetConnection(&destinationConnection);

            EnsureProgressWindow();
            frmProcess->bCancel = false;
            const int count = static_cast<int>(TemplateTableNames.size());
            frmProcess->prbMain->setMinimum(0);
            frmProcess->prbMain->setMaximum(count);
            frmProcess->prbMain->setValue(0);
            frmProcess->show();

            // Cancel is not looked at between tables: the step is short. A
            // statement that waits for another program's lock is given up by
            // Cancel before it begins (db::Cancelled ends the step): what was
            // done stays, a later run does the rest.
            for (int i = 1; i <= count; ++i) {
                const std::string& table = TemplateTableNames[i - 1];
                try {
                    AlignTableSchema(table, templateQuery, destinationQuery, destinationConnection);
                } catch (const db::Cancelled&) {
                    throw;
                } catch (...) {
                    SchemaFailures.emplace_back(table, LogCurrentFailure(table, "schema step"));
                }
                try {
                    StopIfRowsLost(destinationConnection);
                } catch (const db::RowsLostError& e) {
                    throw db::RowsLostError(db::Reason::In(table, e.Why()), e.LockedOut());
                }
                frmProcess->prbMain->setValue(i);
                SetStatusText("Convert Database " + std::to_string(i) + " / " +
                              std::to_string(count));
                RefreshAndPump(*this);
            }
        }
        TemplateTableNames.clear();
        DestinationTableNames.clear();
        templateConnection.Close();
        destinationConnection.Close();
    } catch (const db::RowsLostError&) {
        // Rows copied into the destination were lost: the run stops and says so.
        leave();
        throw;
    } catch (const db::Cancelled&) {
        // Cancel gave up a wait for another program's lock: the run stops and says so.
        leave();
        throw;
    } catch (...) {
        SchemaFailures.emplace_back(std::string(), LogCurrentFailure("schema step", "ended early"));
    }
    leave();
}

void TfrmMain::AlignTableSchema(const std::string& table, db::Query& templateQuery,
                                db::Query& destinationQuery,
                                db::Connection& destinationConnection) {
    // A table created here, its index and the template's rows arrive in one
    // transaction: a run stopped before its end (the program killed, the
    // power lost) leaves no table, and a later run creates it again with
    // every row. Cancel may give up only the wait for another program's lock
    // at its start, when nothing is done yet; inside it no wait is given up.
    std::optional<db::Connection::Transaction> creation;
    std::optional<db::Connection::KeepWaitingScope> whole;
    bool created = false;
    try {
        templateQuery.Close();
        templateQuery.SQL.Clear();
        templateQuery.SQL.Add(" Select * From " + Name(*templateQuery.GetConnection(), table) + " ");
        templateQuery.Open();

        const bool present =
            std::any_of(DestinationTableNames.begin(), DestinationTableNames.end(),
                        [&](const std::string& name) { return SameNameIgnoringCase(name, table); });
        if (!present) {
            std::string columns;
            for (int j = 0; j < templateQuery.FieldCount(); ++j) {
                const db::Field& field = templateQuery.Fields(j);
                const std::string type = TypeText(field);
                if (!type.empty()) columns += Name(destinationConnection, field.FieldName()) + type + ",";
            }
            columns += " PRIMARY KEY (" + Name(destinationConnection, templateQuery.Fields(0).FieldName()) + ")";
            creation.emplace(destinationConnection);
            whole.emplace(destinationConnection);
            RunStatement(destinationQuery, " CREATE TABLE " + Name(destinationConnection, table) + " ( " + columns + " )");
            created = true;
        } else {
            destinationQuery.Close();
            destinationQuery.SQL.Clear();
            destinationQuery.SQL.Add(" Select * From " + Name(destinationConnection, table) + " WHERE 1 = 2 ");
            destinationQuery.Open();
            const int have = destinationQuery.FieldCount();
            if (templateQuery.FieldCount() > have) {
                // The trailing columns, by position: names are not compared.
                std::string list;
                for (int j = have; j < templateQuery.FieldCount(); ++j) {
                    const db::Field& field = templateQuery.Fields(j);
                    const std::string type = TypeText(field);
                    if (type.empty()) continue;
                    if (!list.empty()) list += ",";
                    list += Name(destinationConnection, field.FieldName()) + type;
                }
                destinationQuery.Close();
                if (!list.empty())
                    RunStatement(destinationQuery, " ALTER TABLE " + Name(destinationConnection, table) + " ADD " + list + " ");
            }
        }
    } catch (const db::Cancelled&) {
        throw;
    } catch (const db::RowsLostError&) {
        throw;
    } catch (...) {
        SchemaFailures.emplace_back(table, LogCurrentFailure(table, "schema"));
    }
    if (!created) {
        whole.reset();
        creation.reset();   // a refused CREATE TABLE: nothing to keep
    }

    try {
        const char* indexName = nullptr;
        const char* column = nullptr;
        std::string convertersIndex;   // the converter's own index on the same column
        if (table == "IOData") {
            indexName = "INDEX_IODate";
            column = "IODate";
            convertersIndex = EnsuredIndexName(table, column);
        } else if (table == "MonitorIPData") {
            indexName = "INDEX_CamerDate";
            column = "CamerDate";
        }
        if (indexName != nullptr) {
            if (!destinationConnection.Connected()) destinationConnection.Open();
            destinationConnection.OpenIndexSchema(ADODataSet1);
            if (!IndexExists(ADODataSet1, indexName) &&
                (convertersIndex.empty() || !IndexExists(ADODataSet1, convertersIndex)))
                RunStatement(destinationQuery, std::string(" CREATE INDEX ") + indexName + " ON " +
                                                   table + " ( " + column + " ) ");
        }
        ADODataSet1.Close();
    } catch (const db::Cancelled&) {
        throw;
    } catch (const db::RowsLostError&) {
        throw;
    } catch (...) {
        LogSwallowed(table, "index", CurrentExceptionText());
    }

    if (!created) return;
    ConverterLoop copy(*this, table, 0);
    try {
        destinationQuery.Close();
        destinationQuery.SQL.Clear();
        destinationQuery.SQL.Add("Select * From " + Name(destinationConnection, table));
        destinationQuery.Open();
        // A template column of a type without a text is missing from the
        // created table: the columns are then paired by name, so that no value
        // lands in the column of its neighbour.
        bool byName = false;
        for (int j = 0; j < templateQuery.FieldCount(); ++j)
            if (templateQuery.Fields(j).DataType() == db::FieldType::Other) byName = true;

        const int rows = templateQuery.RecordCount();
        if (rows > destinationQuery.RecordCount()) {
            templateQuery.First();
            for (int r = 0; r < rows; ++r) {
                try {
                    destinationQuery.Append();
                    for (int j = 0; j < destinationQuery.FieldCount(); ++j) {
                        db::Field& target = destinationQuery.Fields(j);
                        if (target.DataType() == db::FieldType::AutoInc) continue;
                        const db::Field* source =
                            byName ? templateQuery.FindField(target.FieldName())
                                   : (j < templateQuery.FieldCount() ? &templateQuery.Fields(j)
                                                                     : nullptr);
                        if (source != nullptr) target.SetValue(source->Value());
                    }
                    destinationQuery.Post();
                } catch (...) {
                    // The database ended the transaction with this row: the
                    // table and the rows before it are gone with it.
                    if (!creation->Open()) throw;
                    // Named by its table and its first value, the template table's key.
                    copy.TemplateRowRefused(RowName{PT::TemplateRowNotCopied,
                                                    {RowName::Table(table), templateQuery.Fields(0).AsString()}},
                                            CurrentReason());
                    if (destinationQuery.GetState() == db::DataSet::State::Insert)
                        destinationQuery.Cancel();
                }
                templateQuery.Next();
            }
        }
        creation->Commit();
    } catch (const db::Cancelled&) {
        throw;
    } catch (const db::RowsLostError&) {
        throw;
    } catch (...) {
        // The table goes with the rows it could not have: a later run creates both.
        SchemaFailures.emplace_back(table, LogCurrentFailure(table, "row copy", "; the table was not created"));
    }
}
