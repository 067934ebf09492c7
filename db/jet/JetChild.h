// Reading a Jet file in a child process. libmdb is not written for hostile
// input: a damaged file can make it read out of bounds or loop. Each read
// runs in a forked child that sends what it read back through a pipe; a child
// that crashes, fails or stays silent too long becomes a DbError here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "db/jet/JetFile.h"

namespace db::jet {

// Seconds a child may send nothing before it is stopped as hung: 30, or
// V2M_JET_READER_TIMEOUT when set (the tests shorten it).
int ReaderIdleSeconds();

// Bytes of address space a reader child may take beyond what it inherits.
constexpr long long kChildMemoryLimit = 4LL << 30;

// The tables, columns, keys and index names of a Jet file; raises DbError
// when the file cannot be read or the password is not the file's.
JetSchema ReadSchemaIsolated(const std::string& path, const std::string& password);

// Every row of one table, handed to `sink` in this process as it arrives.
// Raises DbError when the table cannot be read whole.
void ReadRowsIsolated(const std::string& path, const std::string& table,
                      const std::function<void(std::vector<Variant>&)>& sink);

// Runs `work` in a reader child and waits for it; raises DbError (naming the
// file at `path`) when it throws, crashes, ends early or stays silent past
// the idle limit. The two reads above are built the same way.
void RunIsolated(const std::string& path, const std::function<void()>& work);

}  // namespace db::jet
