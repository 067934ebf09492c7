// An open Jet 3 or Jet 4 file read through libmdb, in this process. libmdb
// trusts the file it reads; JetBackend therefore uses this class only inside
// a child process (JetChild.h), so that a damaged file cannot bring the
// program down. The fuzz target uses it directly.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/access/Backend.h"
#include "db/access/Variant.h"

namespace db::jet {

struct JetColumn {
    std::string name;
    int mdbType = 0;        // libmdb's column type code
    FieldType type = FieldType::Other;
    int size = 0;           // characters, for String columns
};

struct JetTable {
    std::string name;
    std::vector<JetColumn> columns;
    std::vector<std::string> keyColumns;   // primary-key columns, in key order
};

struct JetSchema {
    int version = 0;                       // 3 or 4
    std::vector<JetTable> tables;          // user tables, catalog order
    std::vector<IndexInfo> indexes;        // every index of the user tables
};

// The class of a libmdb column type.
FieldType MapJetType(int mdbType, bool autoNumber);

// The database password stored in a Jet header page (the first 128 bytes
// after offset 0x18 at least); "" when the file has none.
std::string StoredJetPassword(const unsigned char* header, std::size_t size);

// The code page that a Jet header page records (two bytes at 0x3C of the
// masked area, beside the sort order at 0x3A); 0 when `size` is short.
int StoredJetCodePage(const unsigned char* header, std::size_t size);

// The character set of Jet 3 text, as an iconv name: MDB_JET3_CHARSET when
// set (libmdb's own setting), else the header's code page when iconv knows
// it, else CP950.
std::string Jet3Charset(int headerCodePage);

class JetFile {
public:
    // Raises DbError when the file cannot be opened as a Jet 3 or Jet 4 file.
    explicit JetFile(const std::string& path);
    // The same over bytes in memory (kept by the caller while this lives).
    JetFile(const void* data, std::size_t size, const std::string& label);
    ~JetFile();
    JetFile(const JetFile&) = delete;
    JetFile& operator=(const JetFile&) = delete;

    int Version() const;
    // Raises DbError when the file has a password and `password` is not it.
    void CheckPassword(const std::string& password) const;
    // Tables (no MSys tables), their columns and keys, and the index names.
    // Raises DbError when a table definition is unreadable or points past
    // the end of the file.
    JetSchema ReadSchema();
    // Every row of a table, in file order, each value of its column's class.
    void ReadRows(const std::string& table,
                  const std::function<void(std::vector<Variant>&)>& sink);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace db::jet
