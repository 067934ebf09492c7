// A window connected straight to a fixture old database and a fixture new
// database, so that one converter (or the holder clean-up) can be called on
// its own and the destination read afterwards.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "tests/support/Fixtures.h"
#include "ui/TfrmMain.h"

class ConverterFixture : public ::testing::Test {
protected:
    // Builds both databases (schema plus the given rows) and opens the
    // window's source and destination connections on them.
    void Connect(const std::string& oldRows, const std::string& newRows) {
        ConnectFiles(folder.CreateOld(oldRows), folder.CreateNew(newRows));
    }
    void ConnectFiles(const std::string& oldFile, const std::string& newFile) {
        oldPath = oldFile;
        newPath = newFile;
        window->adoSource.ConnectionString = fixtures::JetConnectionString(oldPath);
        window->adoSource.Open();
        window->adoDestination1.ConnectionString = fixtures::JetConnectionString(newPath);
        window->adoDestination1.RequireWritable = true;
        window->adoDestination1.Open();
    }
    void ByJobTitle(bool on) {
        (on ? window->rtnJobTitle : window->rtnHolderNo)->setChecked(true);
    }
    // Closes the connections, so that everything written is on disk.
    void Finish() {
        window->adoSource.Close();
        window->adoDestination1.Close();
    }
    std::vector<std::vector<std::string>> Select(const std::string& sql) const {
        return fixtures::QueryRows(newPath, sql);
    }
    std::string Value(const std::string& sql) const { return fixtures::QueryValue(newPath, sql); }

    fixtures::FixtureFolder folder;
    std::unique_ptr<TfrmMain> window = std::make_unique<TfrmMain>();
    std::string oldPath;
    std::string newPath;
};

using Rows = std::vector<std::vector<std::string>>;

// "INSERT INTO table (c1, c2 ...) VALUES (v1, v2 ...);" from column and SQL
// literal pairs; the table's other columns stay NULL.
inline std::string InsertRow(const std::string& table,
                             const std::vector<std::pair<std::string, std::string>>& values) {
    std::string columns, literals;
    for (const auto& [column, literal] : values) {
        columns += (columns.empty() ? "" : ", ") + column;
        literals += (literals.empty() ? "" : ", ") + literal;
    }
    return "INSERT INTO " + table + " (" + columns + ") VALUES (" + literals + ");";
}

// The rows of several tables of expected rows, one after the other.
inline Rows Joined(std::initializer_list<Rows> parts) {
    Rows rows;
    for (const Rows& part : parts) rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}
